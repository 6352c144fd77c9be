/*
 * Creates the script engine's subsystems, drives them one frame at a time and tears them down
 * again. The constructor only registers the core with the process and the graphics services and
 * prepares settings and banks; Init then builds the subsystems, resets them and loads the common
 * save. StartScript starts a script, and RunFrame steps it and puts the core into the bottom layer
 * of the screen, where Draw passes on to the stage. Subsystem pointers are null before Init and
 * after Shutdown, so the forwarders answer null, zero or a default then.
 */
#include "script/engine/engine_core.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "foundation/app/window.h"
#include "foundation/core/exceptions.h"
#include "graphics/display/layer_container.h"
#include "graphics/display/screen_canvas.h"
#include "graphics/display/screen_fader.h"
#include "graphics/display/surface_sprite.h"
#include "graphics/sprites/spd_object.h"
#include "graphics/stage/graphic_layer_manager.h"
#include "graphics/transitions/screen_transitions.h"
#include "platform/text/text.h"
#include "platform/window/window_system.h"
#include "script/engine/dwarf.h"
#include "script/engine/engine_application.h"
#include "script/engine/engine_document.h"
#include "script/engine/engine_settings.h"
#include "script/engine/game_state_core.h"
#include "script/engine/system_variables.h"
#include "script/messages/backlog.h"
#include "script/messages/document_manager.h"
#include "script/messages/message_window.h"
#include "script/vm/variable_memory.h"
#include "sound_input/input/input_manager.h"
#include "sound_input/sound/audio_manager.h"
#include "sound_input/sound/sound_master.h"

namespace {

// Not owned. The core constructed last takes this slot, and its destructor empties it.
TEngineCore* gEngineCore = nullptr;

// Each code needs its text in the table set up by InstallEngineErrorTexts. 0x100B is thrown
// together with a text, the definition's name; the others are thrown bare.
constexpr int32_t kErrorMemoryMap = 0x100B;
constexpr int32_t kErrorGraphic = 0x2001;
constexpr int32_t kErrorDoc = 0x2002;
constexpr int32_t kErrorAudio = 0x2003;
constexpr int32_t kErrorCore = 0x2004;

// One of the fader's boxes is in the fader's layer of the screen already.
bool FaderBoxOnScreen(const TScreenFader& fader) {
    // Asks the current screen's layers. Without a screen or the fader's layer the answer is false,
    // which makes JoinLayer add the box.
    TScreenLayers* screen = TScreenLayers::Current();
    const TLayerContainer::Layer* layer = screen ? screen->GetLayer(fader.GetLayer()) : nullptr;
    if (layer == nullptr) return false;
    for (const TGraphicObject* object : *layer) {
        // Compares addresses, so only this fader's own two boxes count.
        if (object == &fader.ColorBox() || object == &fader.AddColorBox()) return true;
    }
    return false;
}

}  // namespace

void InstallEngineErrorTexts() {
    InstallErrorTexts(kEngineErrorTexts);
}

TEngineCore* GetEngineCore() {
    return gEngineCore;
}

TEngineSettings* GetEngineSettings() {
    return gEngineCore ? gEngineCore->GetSettings() : nullptr;
}

gMusic* GetMusic() {
    return gEngineCore ? gEngineCore->GetMusic() : nullptr;
}

gDoc* GetDoc() {
    return gEngineCore ? gEngineCore->GetDoc() : nullptr;
}

gCore* GetGameStateCore() {
    return gEngineCore ? gEngineCore->GetCore() : nullptr;
}

TInputManager* GetEngineInput() {
    return gEngineCore ? gEngineCore->GetInputManager() : nullptr;
}

gDocFrame* GetDocFrame() {
    return gEngineCore ? gEngineCore->GetCurrentDocFrame() : nullptr;
}

// The subsystems wait for Init because the factories are virtual: called from here they would
// reach this class's versions and never a subclass's.
TEngineCore::TEngineCore() : bankSet_(std::make_unique<TBankSet>()) {
    gEngineCore = this;
    SetEngineServices(this);
    SetStageServices(this);
    for (const TTransitionMaker& maker : ScreenTransitionMakers())
        TDwarfList::RegisterCreator(maker.code, maker.make);
    settings_ = std::make_unique<TEngineSettings>();
    loader_.SetSurfaceBank(&bankSet_->GetSurfaceBank());
    // Every script the bank loads finds or adds its already-read table in gCore's list.
    bankSet_->GetScriptBank().SetReadCheckSource([this](std::u16string_view name, int32_t readMarks) {
        // core_ is read at each call, not captured, so a script loaded before Init has made the
        // core gets null, and a core made by a later Init is picked up.
        return core_ ? core_->FindOrAddReadCheck(name, readMarks) : nullptr;
    });
}

TEngineCore::~TEngineCore() {
    // In a destructor this runs TEngineCore's own Shutdown, not a subclass's override. After an
    // earlier Shutdown it finds null pointers and does nothing.
    Shutdown();
    settings_.reset();
    // The banks are emptied while the core is still registered and the bank set still reachable:
    // SPD definitions give their textures back through the engine services as they are deleted.
    loader_.SetSurfaceBank(nullptr);
    bankSet_->ClearAll();
    bankSet_.reset();
    // Each registration is withdrawn only if it is still this core's. If core B was constructed
    // after core A, deleting A leaves B registered.
    if (GetEngineServices() == this) SetEngineServices(nullptr);
    if (GetStageServices() == this) SetStageServices(nullptr);
    if (gEngineCore == this) gEngineCore = nullptr;
}

// ---- drawable face ----

TPoint TEngineCore::GetSize() const {
    return graphic_ ? graphic_->GetSize() : TPoint(0, 0);
}

TRect TEngineCore::GetLocalRect() const {
    return graphic_ ? graphic_->GetLocalRect() : TRect(0, 0, 0, 0);
}

void TEngineCore::Draw(TBitmap32& target) {
    if (!IsVisible() || graphic_ == nullptr) return;
    graphic_->Draw(target);
}

// ---- factories ----

std::unique_ptr<gMemory> TEngineCore::NewMemory() {
    return std::make_unique<gMemory>();
}

std::unique_ptr<gGraphic> TEngineCore::NewGraphic() {
    return std::make_unique<gGraphic>();
}

std::unique_ptr<gDoc> TEngineCore::NewDoc() {
    return std::make_unique<TEngineDocument>(*this);
}

std::unique_ptr<gDocFrame> TEngineCore::NewDocFrame(int32_t index) {
    return std::make_unique<gDocFrame>(index);
}

std::unique_ptr<gDocLog> TEngineCore::NewLogFrame() {
    return std::make_unique<gDocLog>();
}

std::unique_ptr<gMusic> TEngineCore::NewAudio() {
    return std::make_unique<gMusic>();
}

std::unique_ptr<gCore> TEngineCore::NewGCore() {
    return std::make_unique<gCore>();
}

// ---- lifecycle ----

bool TEngineCore::Init(TWindow* window, TScreenCanvas* screen, TSoundMaster* soundMaster,
                       TInputManager* input) {
    window_ = window;
    screen_ = screen;
    soundMaster_ = soundMaster;
    input_ = input;
    // Only TError is turned into a message box and false; any other exception passes through to
    // the caller.
    try {
        CreateSubsystems();
        OnInit();
        ResetAll();
        // Comes after ResetAll, because a reset after it would put the variable memory back to its
        // initial values.
        core_->ReadCommonSave();
        return true;
    } catch (TError& error) {
        ShowErrorBox(error.GetMessage());
        return false;
    }
}

void TEngineCore::CreateSubsystems() {
    memory_ = NewMemory();
    // A factory that answers null fails with the same error as a definition that does not load;
    // the order of the test keeps the null pointer from being used. The graphic, document and core
    // steps below follow the same pattern.
    if (memory_ == nullptr || !memory_->LoadDefinition(settings_->memName))
        ThrowErrorText(kErrorMemoryMap, settings_->memName);
    // Shutdown leaves this object alone, so a second Init reuses it. The memory gets only a plain
    // pointer to it.
    if (systemVariables_ == nullptr) systemVariables_ = std::make_unique<TEngineSystemVariables>(*this);
    memory_->SetSystemSource(systemVariables_.get());

    graphic_ = NewGraphic();
    if (graphic_ == nullptr || !graphic_->Init(settings_->screenWidth, settings_->screenHeight))
        ThrowError(kErrorGraphic);

    doc_ = NewDoc();
    if (doc_ == nullptr || !doc_->Init()) ThrowError(kErrorDoc);
    // The stage gets a plain pointer into the document manager, which Shutdown must take back
    // before deleting it. If NewDoc answers a class that is not also a TStageWindows, the cast
    // gives null.
    graphic_->SetWindows(dynamic_cast<TStageWindows*>(doc_.get()));

    music_ = NewAudio();
    // A null audio manager skips this block and ends in the error below. The settings and window
    // are handed over before its Init runs.
    if (music_ != nullptr) {
        // The audio manager reads the player's sound options from this block; the CD player reports
        // to the main window.
        music_->SetSettings(std::make_unique<TEngineMixerSettings>(*settings_));
        music_->SetWindow(window_);
    }
    if (music_ == nullptr || !music_->Init(soundMaster_)) ThrowError(kErrorAudio);

    // Init's caller must pass a sound master that is not null, since it is dereferenced here.
    soundMaster_->SetVolume(settings_->status.volume);

    core_ = NewGCore();
    if (core_ == nullptr || !core_->Init()) ThrowError(kErrorCore);
}

void TEngineCore::ShowErrorBox(const std::u16string& text) {
    if (window_ != nullptr) {
        window_->MessageBoxModal(text, window_->GetCaption(), platform::MB_OK);
        return;
    }
    // Before the main window exists the box has no owner; the settings' title stands for its caption.
    platform::MessageBox(nullptr, text, settings_->title, platform::MB_OK);
}

// The datum is kept as a plain pointer and handed back unchanged at each call, so it must stay
// valid while the hook is set. A null callback turns the hook off.
void TEngineCore::SetHook(HookCallback callback, void* datum) {
    hook_ = callback;
    hookDatum_ = datum;
}

void TEngineCore::ResetAll() {
    if (core_) core_->Reset();
    // The stage gives its pictures back before the banks are emptied.
    if (graphic_) graphic_->ClearStage();
    if (doc_) doc_->Reset();
    if (music_) music_->StopAll();
    if (memory_) memory_->Reset();
    // The bank set needs no null test: it exists from the constructor to the destructor, and only
    // its contents go here.
    bankSet_->ClearAll();
}

bool TEngineCore::StartScript(std::u16string_view name, std::u16string_view label) {
    if (core_ == nullptr) return false;
    core_->Start(name, label);
    // Reached only if Start returns; an error it raises goes to the caller and no snapshot is
    // taken.
    core_->TakeSnapshot();
    return true;
}

void TEngineCore::Shutdown() {
    if (core_) {
        // The save is written first, while the variable memory and the other subsystems still
        // exist. As core_ is null afterwards, a second Shutdown does not write it again.
        core_->WriteCommonSave();
        core_->ReleaseAll();
        core_.reset();
    }
    if (memory_) {
        memory_->Clear();
        memory_.reset();
    }
    if (music_) {
        music_->Release();
        music_.reset();
    }
    if (doc_) {
        // Takes back the plain pointer the stage got in CreateSubsystems before its target is
        // deleted.
        if (graphic_) graphic_->SetWindows(nullptr);
        doc_->Clear();
        doc_.reset();
    }
    // The stage's objects give their bank references back as it goes.
    graphic_.reset();
}

bool TEngineCore::RunFrame(uint32_t now) {
    if (core_ == nullptr) return false;
    const bool running = core_->Run(now);
    // A frame to be shown has built its layer lists; the last frame of a script that ended is
    // composed all the same.
    if (!running && graphic_) graphic_->BuildLayerLists(true);
    if (screen_ != nullptr) {
        // The application empties the screen's layers each frame; a caller that does not must not
        // see the core drawn twice.
        TLayerContainer::Layer* bottom = screen_->Layers().GetLayer(0);
        // If the core is already in the layer, JoinLayer is skipped as a whole, including its step
        // for the fader's box. Without a bottom layer nothing joins.
        if (bottom != nullptr && std::find(bottom->begin(), bottom->end(), this) == bottom->end())
            JoinLayer(screen_->Layers());
    }
    return running;
}

int TEngineCore::CallHook(int32_t a, int32_t b, int32_t c) {
    if (hook_ == nullptr) return 0;
    return hook_(a, b, c, hookDatum_);
}

int TEngineCore::CallHookWithRecord(int32_t code, int32_t count, const int32_t* record) {
    // The hook sees this copy, not the caller's array. A count of 2 with 7, 8 gives 7, 8, 0; a
    // count of 5 keeps the first three values, yet the hook is still told 5. A null record gives
    // three zeros, so GetHookRecord is not null while the hook runs.
    std::array<int32_t, 3> copy{};
    for (int32_t i = 0; record != nullptr && i < count && i < 3; ++i)
        copy[static_cast<size_t>(i)] = record[i];
    // Nested calls (a hook that runs the script again) see their own record and give the outer
    // one back afterwards.
    struct Restore {
        const int32_t*& slot;
        const int32_t* outer;
        ~Restore() { slot = outer; }
    } restore{hookRecord_, hookRecord_};
    // The pointer is valid only during the hook call, because copy lives on this stack frame.
    // restore is declared after copy and so is destroyed first, putting the outer record back even
    // if the hook throws.
    hookRecord_ = copy.data();
    return CallHook(code, count, 0);
}

bool TEngineCore::IsMovieStopped() {
    if (graphic_ == nullptr) return true;
    return graphic_->IsMovieStopped();
}

void TEngineCore::PauseGame() {
    // ResumeGame must pass the same reason. SuspendCore and ResumeCore use a different one, so the
    // two pairs cannot be mixed.
    if (core_) core_->Suspend(gCore::kReasonApplication);
    if (graphic_ && graphic_->IsMoviePlaying()) {
        graphic_->GetMoviePlayer().Pause();
        // Set only when a movie was playing, and not cleared by a second pause; only ResumeGame
        // clears it.
        moviePaused_ = true;
    }
}

void TEngineCore::ResumeGame() {
    // Only a movie this pause stopped goes on: one the script stopped stays stopped.
    if (graphic_ && moviePaused_) graphic_->GetMoviePlayer().Resume();
    // Cleared even when there was no movie to resume, so another ResumeGame without a pause leaves
    // the player alone.
    moviePaused_ = false;
    if (core_) core_->Resume(gCore::kReasonApplication);
}

bool TEngineCore::SuspendCore() {
    if (core_ == nullptr) return false;
    core_->Suspend(gCore::kReasonEngine);
    return true;
}

void TEngineCore::ResumeCore() {
    if (core_) core_->Resume(gCore::kReasonEngine);
}

bool TEngineCore::IsFullScreen() {
    return window_ != nullptr && window_->IsFullScreen();
}

void TEngineCore::JoinLayer(TLayerContainer& container, int32_t /*unused*/) {
    // The core joins the given container, while the fader check below looks at the current
    // screen's layers. Without a graphic layer manager the core still joins, but Draw shows
    // nothing.
    container.AddBackTo(0, this);
    if (graphic_ == nullptr) return;
    TScreenFader& fader = graphic_->GetFader();
    // A fade started during this frame's script step has put its box there already.
    if (!FaderBoxOnScreen(fader)) fader.AddToLayer();
}

// ---- forwarders ----

gDocFrame* TEngineCore::GetCurrentDocFrame() {
    return doc_ ? doc_->CurrentFrame() : nullptr;
}

gDocFrame* TEngineCore::GetDocFrameAt(int32_t index) {
    return doc_ ? doc_->GetFrame(index) : nullptr;
}

void TEngineCore::Warning(int32_t code, std::u16string_view text) {
    if (core_) {
        core_->Warning(code, text);
        return;
    }
    // Used before Init has made the core and after Shutdown. The code is padded to four digits:
    // 0x12 prints as 0x0012.
    std::fprintf(stderr, "warning 0x%04x: %s\n", static_cast<unsigned>(code),
                 platform::Utf16ToUtf8(gCore::WarningText(code, text)).c_str());
}

uint32_t TEngineCore::GetGameTime() {
    return core_ ? core_->GetGameTime() : 0;
}

TImgDispTable* TEngineCore::GetImgDispTable() {
    return core_ ? &core_->GetImgDispTable() : nullptr;
}

void TEngineCore::MarkImageShown(std::u16string_view text) {
    if (core_) core_->MarkImageShown(text);
}

// ---- the stage's services ----

bool TEngineCore::IsSkipping() {
    return core_ && core_->IsSkipping();
}

bool TEngineCore::IsScreenEffectOn() {
    // Without a settings block effects count as on. That can happen in the destructor, where
    // settings_ is gone while the core is still registered as the stage's services.
    return settings_ == nullptr || settings_->status.screenEffect;
}

void TEngineCore::ClearHold() {
    if (core_) core_->SetHold(false);
}

void TEngineCore::FlushInput() {
    if (input_) input_->FlushInput();
}

void TEngineCore::ReleaseHeldGraphics() {
    if (core_ && core_->GetDwarfList()) core_->GetDwarfList()->ReleaseHeld();
}

Dwarf* TEngineCore::CreateGraphicDwarf(int32_t code, Thread* thread) {
    // Callers must be ready for null, which is the answer without a game-state core or without its
    // dwarf list.
    if (core_ == nullptr || core_->GetDwarfList() == nullptr) return nullptr;
    return core_->GetDwarfList()->CreateGraphicWithThread(code, thread);
}
