#pragma once
// GameApplication: the engine application of the raising game. It configures the engine for the game
// (settings defaults, picture and archive filters, the program's settings file, the keys of pad 0,
// the fifteen system sounds), paces the frames at 16 ms, maps the script's option variables onto the
// sound and text settings, and hands the script hook to the root game task (task 0). One exists per
// process; the shell owns it. Main thread only.
//
// Each frame: wait for the 16 ms boundary, take the text-sprite pool back to its first sprite, run the
// engine frame (input with the skip-held rule, the tasks, the picture), then mark the whole screen for
// redrawing.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "game/ui/game_options.h"
#include "script/engine/engine_application.h"
#include "sound_input/sound/channel_bank.h"

class PadRef;
class RootGameTask;
class TextSpritePool;
class TGcaFilter;
class TProfileBase;

// What tells the programs that run the game application apart.
struct GameIdentity {
    std::u16string title;         // instance name, shell title and window caption
    std::u16string windowClass;   // main window class
    int iconId = 0;               // icon of the window class (large and small)
    std::u16string settingsFile;  // in the program folder
    // Makes the program's root task on the engine core, with the windows its commands open; null:
    // the game's RootGameTask with every game window.
    std::function<std::unique_ptr<RootGameTask>(TEngineCore* engine)> makeRootTask;
};

// The game program's own: "Tessaly+", "VELTRA TSY CLASS", icon 103, "game.ini".
GameIdentity TessalyIdentity();

class GameApplication : public TEngineApplication {
  public:
    static constexpr uint32_t kFrameMilliseconds = 16;
    static constexpr int kSystemSoundCount = 15;
    static constexpr int kTextSpritePoolSize = 512;
    static constexpr int kRootTaskId = 0;
    static constexpr int32_t kGcaOpenArchives = 2;
    // The key of the program's settings file (section "Status") that holds the password of the GCA
    // archives; absent or empty, archives open with the archive format's default key.
    static constexpr std::u16string_view kArchivePasswordKey = u"ArchivePassword";

    // The program of the identity (its settings file and root task) on an engine core of the
    // caller's, or the default one: the menu sounds, 10 save slots, 4 hide-text triggers,
    // variables-only saves.
    explicit GameApplication(GameIdentity identity);
    GameApplication(GameIdentity identity, std::unique_ptr<TEngineCore> core);
    // The game program with another settings file.
    explicit GameApplication(std::u16string settingsFile = u"game.ini");
    GameApplication(std::u16string settingsFile, std::unique_ptr<TEngineCore> core);
    ~GameApplication() override;

    // The engine, then the system sounds, the keys of pad 0, the pad refs, the root task of the
    // identity and the options host of the screens; false when the engine does not start.
    bool Init(TInstanceHandle instance, TWindow* mainWindow) override;
    // BMP and ARGB, then GCA (2 open archives), JPEG and PNG, and the sound factory: a file is offered
    // to PNG, JPEG, GCA, ARGB and BMP in that order.
    bool SetupFileSystem() override;
    // The settings file, section "Status", handed to the engine's reader or writer; false when it
    // cannot be opened. Loading also gives the GCA filter its password.
    bool LoadSettings(TProfileBase* store) override;
    bool SaveSettings(TProfileBase* store) override;
    // The engine's input, then the skip-held flag: set while pad bit 8 (either Ctrl) or the middle
    // mouse button is held, cleared otherwise.
    bool UpdateInput() override;
    // The engine's reactions, then a released system key goes to OnSysKeyUp.
    intptr_t OnWindowMessage(TWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    // Runs ApplyOptions.
    bool AfterInit() override;
    // To task 0's RootGameTask::OnScriptHook with the hook record; 1 when there is no task 0.
    int OnScriptHook(int32_t code, int32_t count, int32_t unused) override;
    // The paced frame; false (with the main window's CloseRequested set) when the engine frame fails.
    bool RunFrame() override;
    // Terminate: the options host taken back, the system sounds emptied, the engine's Terminate, the
    // pad refs freed.
    void KillAllAndClear() override;

    // Alt+Enter switches between a window and full screen; always true.
    virtual bool OnSysKeyUp(uintptr_t virtualKey, intptr_t keyData);

    // The option variables onto the mutes and volumes of music, effects and voices and onto the text
    // interval. Values outside a table leave that option as it is. Always true.
    bool ApplyOptions();
    // Plays system sound n (0-14); the value goes to the bank's play operation. Others are ignored.
    void PlaySystemSe(int n, int value);

    TChannelBank& GetSystemSounds() { return systemSounds_; }
    TextSpritePool& TextSprites() { return *textSprites_; }
    // Whether Init got the game started; shared with the shell, which outlives the application.
    const std::shared_ptr<bool>& StartedFlag() const { return started_; }
    // The due time of the next frame (0 before the first).
    uint32_t GetNextFrameTime() const { return nextFrame_; }
    // The settings file's full name (through the file manager).
    std::u16string SettingsPath() const;
    const std::u16string& GetSettingsFile() const { return identity_.settingsFile; }
    const GameIdentity& Identity() const { return identity_; }
    // What the options window asks of the program: the display mode (switched as Alt+Enter does)
    // and ApplyOptions.
    GameOptionsHost& OptionsHost() { return optionsHost_; }

  protected:
    // The first part of the frame: waits for the frame's 16 ms boundary on the tick clock.
    virtual void WaitForFrameTime();
    // The engine's frame (input, tasks, the picture shown); false when it fails.
    virtual bool RunEngineFrame();

  private:
    // The options host's calls on the application. A separate object, since the host's SetWindowed
    // answers nothing where the application's answers whether the display came up.
    class Options : public GameOptionsHost {
      public:
        explicit Options(GameApplication& application) : application_(application) {}
        bool IsWindowed() const override { return application_.IsWindowed(); }
        void SetWindowed(bool windowed) override { application_.SetWindowed(windowed); }
        void ApplyGameOptions() override { application_.ApplyOptions(); }

      private:
        GameApplication& application_;
    };

    void LoadSystemSounds();
    void BindPadKeys();
    // The pads of devices 0 and 1 for the game's windows (registered with GetPad), and back.
    void CreatePadRefs();
    void FreePadRefs();
    bool OpenSettings(TProfileBase& profile) const;

    GameIdentity identity_;
    Options optionsHost_{*this};
    TChannelBank systemSounds_;
    std::unique_ptr<TextSpritePool> textSprites_;
    std::unique_ptr<PadRef> pads_[2];
    std::shared_ptr<bool> started_ = std::make_shared<bool>(false);
    TGcaFilter* archives_ = nullptr;  // owned by the file manager
    uint32_t nextFrame_ = 0;
};

// The process's game application, null when none exists.
GameApplication* GetGameApplication();
