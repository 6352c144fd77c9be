#pragma once
// The engine's application object, in three layers over the shell's timed task list:
// - TWindowApplication: the main window, the screen size and depth, the window mode, the file
//   manager and the settings hooks;
// - TMediaApplication: the input manager, the display device, the sound device, the nested pause,
//   switching between full screen and a window, the reactions to the main window's messages;
// - TEngineApplication: the engine core, the screen canvas with its layers, the engine's sound
//   master, the cursor sprite, the frame and its presentation, and the script hook.
// The shell calls Init once the main window exists, RunFrame once per idle turn, and KillAllAndClear
// (the application's Terminate) after the main loop.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/app/app_shell.h"
#include "graphics/display/display_device.h"
#include "graphics/display/screen_canvas.h"
#include "graphics/sprites/texture_set.h"
#include "platform/window/window_system.h"
#include "sound_input/input/input_manager.h"
#include "sound_input/sound/audio_manager.h"
#include "sound_input/sound/sound_master.h"

class TEngineCore;
class TEngineSettings;
class TFileManager;
class TProfileBase;
class TWindow;

class TWindowApplication : public TShellApplication, public TInputOwner {
  public:
    static constexpr int32_t kDefaultWidth = 640;
    static constexpr int32_t kDefaultHeight = 480;
    static constexpr int32_t kDefaultBits = 32;
    // The section of the settings store that holds the window keys.
    static constexpr std::u16string_view kStatusSection = u"Status";

    TWindowApplication() = default;
    ~TWindowApplication() override;

    uint32_t CurrentTime() override { return GetTime(); }
    virtual uint32_t GetTime();
    TWindow* GetWindow() const override { return window_; }
    virtual int32_t GetWidth() const { return width_; }
    virtual int32_t GetHeight() const { return height_; }
    virtual int32_t GetBitsPerPixel() const { return bits_; }
    bool IsWindowed() const override { return windowed_; }
    virtual bool IsFullScreen() const { return !windowed_; }

    // Clock reset, the file system and the settings (once), the input method off, the client size.
    bool Init(TInstanceHandle instance, TWindow* mainWindow) override;
    // A file manager (made when there is none) on the program folder with the BMP and ARGB filters.
    virtual bool SetupFileSystem();
    // Nothing to read or write without a store: true.
    virtual bool LoadSettings(TProfileBase* store);
    virtual bool SaveSettings(TProfileBase* store);
    // Terminate: the settings, the input method back, every task ended.
    void KillAllAndClear() override;

    TFileManager* GetFileManager() const { return fileManager_.get(); }
    TInstanceHandle GetInstance() const { return instance_; }

  protected:
    // SetupFileSystem and LoadSettings, the first time only. A second read would take the file's
    // values as the defaults of the "Q8Status" keys, and the write at exit would then drop them.
    void PrepareFilesAndSettings();
    // One line on stderr when a write to the store failed: the settings of this run are not saved,
    // and why (the file is read-only, its folder cannot be written...).
    static void ReportUnsavedSettings(const TProfileBase& store);

    TInstanceHandle instance_ = 0;
    TWindow* window_ = nullptr;
    int32_t width_ = kDefaultWidth;
    int32_t height_ = kDefaultHeight;
    int32_t bits_ = kDefaultBits;
    // The program starts full screen unless the settings say otherwise.
    bool windowed_ = false;
    std::unique_ptr<TFileManager> fileManager_;
    TImeGuard imeGuard_;

  private:
    bool settingsPrepared_ = false;
};

class TMediaApplication : public TWindowApplication {
  public:
    static constexpr int kPadCount = 2;
    static constexpr int32_t kSoundRate = 44100;
    static constexpr int16_t kSoundBits = 16;
    // Sent by the window around its modal message boxes.
    static constexpr uint32_t kModalBegin = platform::WM_BEFORE_MESSAGE_BOX;
    static constexpr uint32_t kModalEnd = platform::WM_AFTER_MESSAGE_BOX;
    // Longest "WindowPos" value read.
    static constexpr size_t kWindowPosLength = 259;

    // Makes a resource manager the file manager.
    TMediaApplication();
    ~TMediaApplication() override;

    bool Init(TInstanceHandle instance, TWindow* mainWindow) override;
    // Input, the tasks, then (unless the window is minimised) the picture.
    bool RunFrame() override;
    void KillAllAndClear() override;
    // Section "Status": "WindowPos" ("x,y" of the outer corner, empty: centred) and "Windowed".
    // Saving reports on stderr when the store could not be written.
    bool LoadSettings(TProfileBase* store) override;
    bool SaveSettings(TProfileBase* store) override;

    virtual bool UpdateInput();
    // Puts the frame on the back surface; nothing here.
    virtual bool Present() { return true; }
    // Whether the picture the last Present left on the back surface is the one the display shows
    // already, so that presenting it would change nothing on the screen. The media application
    // cannot tell: false.
    virtual bool PictureUnchanged() const { return false; }
    // Told whether the display now shows the back surface's picture (true) or may no longer show
    // the last picture presented (false: a failed present, lost surfaces, a new mode, a repaint).
    virtual void PictureShown(bool /*shown*/) {}
    // Nested: only the first Pause pauses sound and input and answers true; the matching last Resume
    // resumes them. A Resume without a Pause does nothing.
    virtual bool Pause();
    virtual void Resume();
    // (Re)creates the display: full screen falls back to a window; false only when the window fails
    // too. The window position known before stays known.
    virtual bool SetDisplayMode(bool windowed, int32_t width, int32_t height, int32_t bits);
    virtual bool SetWindowed(bool windowed);
    // Re-creates the display when its surfaces are lost and the window is in the foreground.
    virtual bool RestoreSurfaces();
    // Make the screen usable for system boxes and dialogs, and back.
    virtual void BeginGdi();
    virtual void EndGdi();
    // The platform's message box over the main window, between BeginGdi and EndGdi.
    virtual int ShowMessageBox(std::u16string_view text, std::u16string_view caption, uint32_t flags);
    virtual void OnActivateApp(bool active);
    virtual intptr_t OnMoveOrSize();
    virtual void OnEnterSizeMove() { Pause(); }
    virtual void OnExitSizeMove() { Resume(); }
    virtual void OnPaint(platform::DeviceContext dc);
    virtual void OnModalBegin() { BeginGdi(); }
    virtual void OnModalEnd() { EndGdi(); }
    // The application's hook on the main window; it sees each message before the window does.
    virtual intptr_t OnWindowMessage(TWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

    void BeginModal() override { BeginGdi(); }
    void EndModal() override { EndGdi(); }

    TInputManager& GetInputManager() { return inputManager_; }
    TDDrawDevice& GetDisplay() { return display_; }
    int32_t GetPauseCount() const { return pauseCount_; }
    bool IsPaused() const { return pauseCount_ > 0; }
    bool IsGdiMode() const { return gdiMode_; }
    bool IsWindowPositionKnown() const { return windowPositionKnown_; }
    platform::Point GetWindowPosition() const { return {windowX_, windowY_}; }

  protected:
    // Whether the main window shows nothing (minimised, or gone).
    bool IsWindowHidden() const;
    // Whether the display's surfaces were taken away (their contents are gone).
    bool SurfacesLost() const;
    // The "Status" keys alone, without the report.
    bool SaveStatusKeys(TProfileBase* store);

    TInputManager inputManager_;
    int padCount_ = kPadCount;
    TDDrawDevice display_;
    bool windowPositionKnown_ = false;
    int32_t windowX_ = 0;
    int32_t windowY_ = 0;
    bool gdiClipper_ = false;
    bool gdiMode_ = false;
    int32_t pauseCount_ = 0;
    bool resumeSampling_ = false;

  private:
    static void MessageHook(TWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                            uintptr_t user);
    // Adds or removes WS_CAPTION and has the frame recomputed.
    void SetCaptionStyle(bool caption);

    TWindow* hookedWindow_ = nullptr;
};

// The engine's sound master: muted when its own flag or the setting "Mute" is set; its effective
// volume is the setting "Volume" times its own volume / 255.
// The settings are the process's engine core's; without a core only its own values count.
class TEngineSoundMaster : public TSoundMaster {
  public:
    TEngineSoundMaster() = default;
    bool IsMuted(bool effective = true) const override;
    int32_t GetVolume(bool effective = true) const override;
};

// The player's sound options as the audio manager reads and writes them: the "Q8Status" mutes and
// volumes of a settings block ("Mute"/"Volume", "SeMute"/"SeVolume", "BgmMute"/"BgmVolume",
// "CdMute"/"CdVolume", "VoiceMute"/"VoiceVolume" for mixer types 0-4). The engine core gives one over
// its own block to the audio manager; the block outlives it.
class TEngineMixerSettings : public TMixerSettings {
  public:
    explicit TEngineMixerSettings(TEngineSettings& settings) : settings_(settings) {}
    bool GetMute(int32_t type) const override;
    int32_t GetVolume(int32_t type) const override;
    void SetMute(int32_t type, bool mute) override;
    void SetVolume(int32_t type, int32_t volume) override;

  private:
    // The option's fields, or null for a type outside 0-4.
    bool* Mute(int32_t type) const;
    int32_t* Volume(int32_t type) const;

    TEngineSettings& settings_;
};

class TEngineApplication : public TMediaApplication {
  public:
    // Layers of the screen canvas.
    static constexpr int32_t kScreenLayers = 256;

    // Installs the engine's error texts; makes a default engine core when given none.
    explicit TEngineApplication(std::unique_ptr<TEngineCore> core = nullptr);
    ~TEngineApplication() override;

    // The screen layers at "ScreenSize" as the settings block stands before the file is read, then
    // the settings, window, display, input and sound, the engine core, the hook and the cursor sprite.
    bool Init(TInstanceHandle instance, TWindow* mainWindow) override;
    // A resource manager with the GCE (4 open archives), JPEG and PNG filters over the BMP and ARGB
    // ones, so a file is offered to PNG, JPEG, GCE, ARGB and BMP in that order.
    bool SetupFileSystem() override;
    // The "Status" keys, then the engine settings on the same store (saving reports on stderr when
    // the store could not be written).
    bool LoadSettings(TProfileBase* store) override;
    bool SaveSettings(TProfileBase* store) override;
    bool RunFrame() override;
    // SPD animation steps, the composed canvas (or a full-screen movie), the cursor sprite. When
    // the canvas, the cursor and the movie are as they were in the picture the display shows,
    // nothing is written to the back surface.
    bool Present() override;
    bool PictureUnchanged() const override { return pictureUnchanged_; }
    void PictureShown(bool shown) override;
    // On success the screen canvas draws into the display's new back surface.
    bool SetDisplayMode(bool windowed, int32_t width, int32_t height, int32_t bits) override;
    // The media application's Terminate, then the engine core's shutdown.
    void KillAllAndClear() override;

    virtual bool BeforeInit() { return true; }
    virtual bool AfterInit() { return true; }
    // The script hook; nothing here (0).
    virtual int OnScriptHook(int32_t a, int32_t b, int32_t c);

    TEngineCore* GetEngineCore() const { return engineCore_; }
    TScreenCanvas& GetScreen() { return screen_; }
    TChipSprite& GetCursorSprite() { return cursorSprite_; }
    TEngineSoundMaster& GetSoundMaster() { return soundMaster_; }
    // The cursor sprite is shown while the shell's cursor-hiding flag is set: the system cursor
    // leaves the client area to it.
    bool IsCursorSpriteShown() const { return IsCursorHidden(); }
    platform::Point GetMouseOffset() const { return {mouseOffsetX_, mouseOffsetY_}; }

  private:
    // What Present draws over the canvas on the back surface: a movie's frame and the cursor sprite
    // with everything its draw reads.
    struct SurfaceOverlay {
        bool movieOpen = false;
        bool cursorShown = false;
        bool cursorVisible = false;
        TPoint cursorPosition;
        const TBitmap32* cursorPicture = nullptr;
        TRect cursorSource;
        uint32_t cursorFlag = 0;
        uint32_t cursorKey = 0;
        bool operator==(const SurfaceOverlay&) const = default;
    };

    static int HookCallback(int32_t a, int32_t b, int32_t c, void* datum);
    void LoadCursorSprite();

    TEngineCore* engineCore_ = nullptr;
    TScreenCanvas screen_;
    TEngineSoundMaster soundMaster_;
    TTextureSet textureSet_;
    int32_t mouseOffsetX_ = 0;
    int32_t mouseOffsetY_ = 0;
    TChipSprite cursorSprite_;
    // The overlay of the picture on the display (valid while shownValid_), the one of the picture
    // the last Present drew, and whether that Present found both unchanged.
    SurfaceOverlay shownOverlay_;
    SurfaceOverlay drawnOverlay_;
    bool shownValid_ = false;
    bool pictureUnchanged_ = false;
    // Declared last, so the core goes first and the members it points at outlive it.
    std::unique_ptr<TEngineCore> ownedCore_;
};
