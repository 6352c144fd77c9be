#pragma once
// The engine core: the one container of the script engine's subsystems, reachable through
// GetEngineCore(). It owns the settings block, the bank set, the variable memory, the graphic layer
// manager, the document manager, the audio manager and the game-state core; it creates them through
// overridable factories, starts and stops them in a fixed order, runs the script engine's frame,
// carries the script hook from the interpreter to the application and offers the short forwarders the
// rest of the engine uses. It is also a drawable: drawing the core draws the graphic layer manager.
// The core registers itself as the graphics library's engine services while it exists.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "graphics/display/graphic_object.h"
#include "graphics/sprites/engine_services.h"
#include "graphics/sprites/graphic_loader.h"
#include "graphics/stage/stage_services.h"
#include "script/engine/bank_set.h"

class TBitmap32;
class TEngineSettings;
class TImgDispTable;
class TInputManager;
class TLayerContainer;
class TScreenCanvas;
class TSoundMaster;
class TSpriteObject;
class TSurfaceSprite;
class TSystemVariableSource;
class TWindow;
class gCore;
class gDoc;
class gDocFrame;
class gDocLog;
class gGraphic;
class gMemory;
class gMusic;

// The texts of the engine's errors (codes 0x1001-0x1012, 0x2001-0x2004) become the table TError
// formats its messages from. The engine application's constructor calls this.
void InstallEngineErrorTexts();

class TEngineCore : public TGraphicObject, public TEngineServices, public TStageServices {
  public:
    // The script hook: (a, b, c, datum). The application passes itself as the datum.
    using HookCallback = int (*)(int32_t a, int32_t b, int32_t c, void* datum);

    TEngineCore();
    ~TEngineCore() override;
    TEngineCore(const TEngineCore&) = delete;
    TEngineCore& operator=(const TEngineCore&) = delete;

    // ---- drawable face ----
    // The graphic layer manager's size; (0, 0) without it.
    TPoint GetSize() const override;
    TRect GetLocalRect() const override;
    // The core's size is the screen's.
    void SetSize(int32_t /*width*/, int32_t /*height*/) override {}
    // Draws the graphic layer manager while the core is visible.
    void Draw(TBitmap32& target) override;
    int16_t GetKind() const override { return kKindEngineCore; }
    std::unique_ptr<TGraphicObject> Clone() const override { return nullptr; }

    // ---- factories (a subclass may answer its own classes) ----
    virtual std::unique_ptr<gMemory> NewMemory();
    virtual std::unique_ptr<gGraphic> NewGraphic();
    // The engine's document manager (TEngineDocument), which makes its windows through the two
    // factories below.
    virtual std::unique_ptr<gDoc> NewDoc();
    // Message window `index` (0-7) and the backlog window of the document manager.
    virtual std::unique_ptr<gDocFrame> NewDocFrame(int32_t index);
    virtual std::unique_ptr<gDocLog> NewLogFrame();
    virtual std::unique_ptr<gMusic> NewAudio();
    virtual std::unique_ptr<gCore> NewGCore();

    // ---- lifecycle ----
    // Creates and starts the subsystems in order: memory (definition "MemName"; TError 0x100B with
    // the name), graphic (0x2001), document (0x2002), audio (0x2003), the master volume from
    // "Volume", game-state core (0x2004), OnInit, ResetAll, the common save. A TError from any step
    // is shown in an OK box of the window with its caption and Init answers false; what was created
    // stays for Shutdown.
    virtual bool Init(TWindow* window, TScreenCanvas* screen, TSoundMaster* soundMaster,
                      TInputManager* input);
    virtual void SetHook(HookCallback callback, void* datum);
    // Runs inside Init before the first reset; empty here.
    virtual void OnInit() {}
    // gCore, gGraphic, gDoc reset; gMusic stops everything; gMemory back to its initial values; the
    // banks cleared. Missing subsystems are skipped.
    virtual void ResetAll();
    // Thread 0 on the script (empty: the setting "Name") at the label (empty: "START"), then the first
    // snapshot. False without gCore; a script that cannot start raises TError 0x1008.
    virtual bool StartScript(std::u16string_view name = {}, std::u16string_view label = {});
    // Writes the common save and deletes the subsystems in order; safe to run twice.
    virtual void Shutdown();
    // One host frame of the script engine; false without gCore or when the script is over. The
    // frame's message windows (or the open log view) then join the graphic layer manager, and the
    // core joins layer 0 of the screen canvas once, so what the frame registered is presented.
    virtual bool RunFrame(uint32_t now);
    // Calls the hook with (a, b, c, datum); nothing (answer 0) without one.
    virtual int CallHook(int32_t a, int32_t b, int32_t c);
    // The script's game request: the hook gets (code, count, 0), and the record (up to three
    // integers, the missing ones 0) can be read through GetHookRecord while the hook runs, since
    // the hook's values are 32-bit and cannot carry the record's address.
    int CallHookWithRecord(int32_t code, int32_t count, const int32_t* record);
    // The record of the game request whose hook call is running, or null.
    const int32_t* GetHookRecord() const { return hookRecord_; }
    // True unless the graphic layer manager's movie plays.
    virtual bool IsMovieStopped();
    // Game-clock suspension reason 1 (the application's pause) and a playing movie with it.
    virtual void PauseGame();
    virtual void ResumeGame();
    // Game-clock suspension reason 0; SuspendCore answers false without gCore.
    virtual bool SuspendCore();
    virtual void ResumeCore();
    // The main window's full-screen question; false without a window.
    virtual bool IsFullScreen();
    // Adds the core to layer 0 of the container (the second argument is not used), then lets the
    // graphic layer manager's screen fader put its box into its layer of the screen, so a fade
    // stays on screen in every frame after the one it started in.
    virtual void JoinLayer(TLayerContainer& container, int32_t unused = 0);

    // ---- forwarders ----
    TEngineSettings* GetSettings() { return settings_.get(); }
    gMemory* GetMemory() { return memory_.get(); }
    gGraphic* GetGraphic() { return graphic_.get(); }
    gDoc* GetDoc() { return doc_.get(); }
    // The document manager's current message window (its FrameNo), or null.
    gDocFrame* GetCurrentDocFrame();
    // Message window `index` (0-7), or null.
    gDocFrame* GetDocFrameAt(int32_t index);
    gMusic* GetMusic() { return music_.get(); }
    gCore* GetCore() { return core_.get(); }
    TWindow* GetWindow() { return window_; }
    TScreenCanvas* GetScreen() { return screen_; }
    TSoundMaster* GetSoundMaster() { return soundMaster_; }
    TInputManager* GetInputManager() { return input_; }

    ScriptBank* GetScriptBank() { return &bankSet_->GetScriptBank(); }
    SurfaceBank* GetSurfaceBank() override { return &bankSet_->GetSurfaceBank(); }
    SpdBank* GetSpdBank() override { return &bankSet_->GetSpdBank(); }
    AlphaChBank* GetAlphaChBank() override { return &bankSet_->GetAlphaChBank(); }
    TBankSet* GetBankSet() { return bankSet_.get(); }

    // The game-state core's warning; without it one line "warning 0x%04x: <text>" (UTF-8) on the
    // error output.
    void Warning(int32_t code, std::u16string_view text) override;

    TGraphicLoader* GetGraphicLoader() override { return &loader_; }
    // The graphic loader's forwarders: the picture of the specifier from the surface bank (one
    // reference) into the sprite (false leaves it unchanged); the specifier's sprite object (the
    // caller owns it) or null; the picture cached without a reference.
    bool LoadPictureInto(TSurfaceSprite& sprite, std::u16string_view spec) {
        return loader_.LoadInto(sprite, spec);
    }
    std::unique_ptr<TSpriteObject> CreateGraphicObject(std::u16string_view spec) {
        return loader_.CreateGraphicObject(spec);
    }
    bool PreloadPicture(std::u16string_view spec) { return loader_.Preload(spec); }
    // Gives back the bank reference an object holds (kinds 1 and 10: its picture; kind 20: its SPD
    // definition); the object itself stays the caller's. Null does nothing.
    void ReleaseGraphicObject(TGraphicObject* object) { ::ReleaseGraphicObject(object); }
    // gCore's game clock; 0 without it.
    uint32_t GetGameTime() override;
    // gCore's image-shown table, or null without gCore.
    TImgDispTable* GetImgDispTable();
    // Marks the picture name in gCore's image-shown table (the graphic loader's every creation).
    void MarkImageShown(std::u16string_view text) override;

    // ---- the stage's services ----
    gGraphic* GetStage() override { return graphic_.get(); }
    bool IsSkipping() override;
    // The setting "ScreenEffect".
    bool IsScreenEffectOn() override;
    void ClearHold() override;
    void FlushInput() override;
    void ReleaseHeldGraphics() override;
    Dwarf* CreateGraphicDwarf(int32_t code, Thread* thread) override;

  protected:
    // Shows an engine error in an OK box: the window's modal box with its caption, or the
    // platform's box when there is no window yet.
    virtual void ShowErrorBox(const std::u16string& text);

  private:
    void CreateSubsystems();

    TScreenCanvas* screen_ = nullptr;
    TSoundMaster* soundMaster_ = nullptr;
    TInputManager* input_ = nullptr;
    HookCallback hook_ = nullptr;
    void* hookDatum_ = nullptr;
    const int32_t* hookRecord_ = nullptr;
    // PauseGame stopped a playing movie, which ResumeGame starts again.
    bool moviePaused_ = false;
    TGraphicLoader loader_;
    std::unique_ptr<TBankSet> bankSet_;
    TWindow* window_ = nullptr;
    std::unique_ptr<TEngineSettings> settings_;
    // The memory's system variables read the subsystems through this; it outlives the memory.
    std::unique_ptr<TSystemVariableSource> systemVariables_;
    std::unique_ptr<gMemory> memory_;
    std::unique_ptr<gGraphic> graphic_;
    std::unique_ptr<gDoc> doc_;
    std::unique_ptr<gMusic> music_;
    std::unique_ptr<gCore> core_;
};

// The process's engine core, or null.
TEngineCore* GetEngineCore();
// The engine core's settings block, or null without a core.
TEngineSettings* GetEngineSettings();
gMusic* GetMusic();
gDoc* GetDoc();
// The engine core's game-state core and input manager, or null.
gCore* GetGameStateCore();
TInputManager* GetEngineInput();
// The current message window of the engine core's document manager, or null.
gDocFrame* GetDocFrame();
