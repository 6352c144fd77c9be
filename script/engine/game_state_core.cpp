#include "script/engine/game_state_core.h"

#include <cstdio>
#include <iterator>
#include <string>

#include "foundation/app/window.h"
#include "foundation/core/exceptions.h"
#include "graphics/display/layer_container.h"
#include "graphics/stage/graphic_layer_manager.h"
#include "platform/text/text.h"
#include "platform/time/clock.h"
#include "platform/window/window_system.h"
#include "script/commands/script_commands.h"
#include "script/engine/dwarf.h"
#include "script/engine/engine_core.h"
#include "script/engine/engine_settings.h"
#include "script/messages/document_manager.h"
#include "script/messages/message_window.h"
#include "script/ui/log_viewer.h"
#include "script/ui/menu.h"
#include "script/ui/menu_dwarf.h"
#include "script/ui/submenu_dwarf.h"
#include "script/ui/text_mode_buttons.h"
#include "script/ui/text_output.h"
#include "script/ui/timed_dwarfs.h"
#include "script/vm/script_bank.h"
#include "script/vm/script_value.h"
#include "sound_input/input/input_manager.h"

namespace {

// The main window's Yes/No box with the setting "Product" as caption (the platform's box before
// the window exists).
int AskYesNo(std::u16string_view text) {
    TEngineCore* core = GetEngineCore();
    TWindow* window = core ? core->GetWindow() : nullptr;
    const TEngineSettings* settings = GetEngineSettings();
    const std::u16string caption = settings ? settings->product : std::u16string();
    if (window != nullptr) return window->MessageBoxModal(text, caption, platform::MB_YESNO);
    return platform::MessageBox(nullptr, text, caption, platform::MB_YESNO);
}

}  // namespace

gCore::gCore() {
    InstallScriptCommands(commands_);
    // Dwarfs loaded from a save find their threads in this core's slots.
    SetDwarfThreadLookup([this](int32_t number) { return GetThread(number); });
}

gCore::~gCore() {
    ReleaseAll();
    SetDwarfThreadLookup({});
}

bool gCore::Init() {
    if (menu_ == nullptr) menu_ = std::make_unique<Menu>();
    if (dwarfList_ == nullptr) dwarfList_ = std::make_unique<TDwarfList>(this);
    if (textOut_ == nullptr) textOut_ = std::make_unique<TextOutDwarf>();
    if (click_ == nullptr) click_ = std::make_unique<ClickDwarf>();
    if (clickGoto_ == nullptr) clickGoto_ = std::make_unique<ClickGotoDwarf>();
    if (menuDwarf_ == nullptr) menuDwarf_ = std::make_unique<MenuDwarf>();
    if (soundWait_ == nullptr) soundWait_ = std::make_unique<SoundWaitDwarf>();
    if (wait_ == nullptr) wait_ = std::make_unique<WaitDwarf>();
    if (logView_ == nullptr) logView_ = std::make_unique<LogViewDwarf>();
    if (quake_ == nullptr) quake_ = std::make_unique<QuakeDwarf>();
    if (media_ == nullptr) media_ = std::make_unique<MediaDwarf>();
    if (textOff_ == nullptr) textOff_ = std::make_unique<TextOffDwarf>();
    if (textSkip_ == nullptr) textSkip_ = std::make_unique<TextSkipDwarf>();
    if (textAuto_ == nullptr) textAuto_ = std::make_unique<TextAutoDwarf>();
    if (bgmFade_ == nullptr) bgmFade_ = std::make_unique<BgmFadeDwarf>();
    if (seFades_.empty()) {
        seFades_.reserve(kSeFadeCount);
        for (int32_t channel = 0; channel < kSeFadeCount; ++channel)
            seFades_.push_back(std::make_unique<SeFadeDwarf>(channel));
    }
    if (transitionWait_ == nullptr) transitionWait_ = std::make_unique<TransitionWaitDwarf>();
    if (submenu_ == nullptr) submenu_ = std::make_unique<SubmenuDwarf>();
    totalGameTime_ = 0;
    // The list of pictures whose showing is kept; the common save read after Init restores the bits.
    if (const TEngineSettings* settings = GetEngineSettings(); settings && !settings->imgDisp.empty())
        imgDisp_.Load(settings->imgDisp);
    gateTable_ = nullptr;
    gateMark_ = -1;

    click_->LoadIcons();
    logView_->LoadGraphics();
    textOff_->LoadGraphics();
    textSkip_->LoadGraphics();
    textAuto_->LoadGraphics();
    submenu_->LoadGraphics();
    menuDwarf_->LoadSounds();
    // The message-window buttons run for the whole game: Reset and loading keep them listed.
    for (Dwarf* transient : {static_cast<Dwarf*>(logView_.get()), static_cast<Dwarf*>(textOff_.get()),
                             static_cast<Dwarf*>(textSkip_.get()), static_cast<Dwarf*>(textAuto_.get()),
                             static_cast<Dwarf*>(submenu_.get())})
        AddDwarf(transient);
    Reset();
    return true;
}

void gCore::Start(std::u16string_view name, std::u16string_view label) {
    const TEngineSettings* settings = GetEngineSettings();
    std::u16string scriptName(name);
    if (scriptName.empty() && settings != nullptr) scriptName = settings->name;
    const std::u16string startLabel = label.empty() ? std::u16string(u"START") : std::u16string(label);
    // The slot of thread 0 is taken while a script runs: starting again needs a Reset first.
    if (!CreateThread(0, scriptName, startLabel, 0)) ThrowErrorText(kErrorThreadLoad, scriptName);
}

void gCore::ReleaseAll() {
    if (dwarfList_) dwarfList_->ReleaseAll();
    KillAllThreads();
    // The loaded scripts and the skip gate point into the list: they are gone before it empties.
    gateTable_ = nullptr;
    gateMark_ = -1;
    readChecks_.Clear();
    if (click_) click_->ReleaseIcons();
    if (logView_) logView_->ReleaseGraphics();
    if (textOff_) textOff_->ReleaseGraphics();
    if (textSkip_) textSkip_->ReleaseGraphics();
    if (textAuto_) textAuto_->ReleaseGraphics();
    if (submenu_) submenu_->ReleaseGraphics();
    if (menuDwarf_) menuDwarf_->ReleaseAll();
    if (menu_) menu_->Clear();
}

void gCore::Reset() {
    random_.Seed(static_cast<uint32_t>(platform::WallTime()));
    quit_ = false;
    result_ = 0;
    select_ = 0;
    cursor_ = true;
    title_.clear();
    saveCounter_ = 0;
    playTime_ = 0;
    lastTick_ = 0;
    skipSuspend_ = kSkipSuspendScript;
    unreadStop_ = false;
    if (const TEngineSettings* settings = GetEngineSettings()) SetTitle(settings->title);
    SetCursor(true);

    suspended_.fill(false);
    clock_ = platform::TimeGetTime();
    suspendedAt_ = 0;
    clockOffset_ = 0;

    frameFlag_ = true;
    presentRequested_ = true;
    gateTable_ = nullptr;
    gateMark_ = -1;
    hold_ = false;
    submenuEnabled_ = false;
    recordEnabled_ = 0;
    stockRequest_ = 0;
    snapshotPending_ = false;

    recordInfo1_.reset();
    recordInfo2_.reset();
    recordCode1_ = 0;
    recordCode2_ = 0;
    if (menu_) menu_->Clear();

    actor_ = 0;
    threadNo_ = 0;
    KillAllThreads();
    if (dwarfList_) dwarfList_->RemoveNonTransient();

    if (textOut_) textOut_->Reset();
    if (click_) click_->Reset();
    if (clickGoto_) clickGoto_->Reset();
    if (menuDwarf_) menuDwarf_->SetDefaults();
    if (soundWait_) soundWait_->Reset();
    if (wait_) wait_->Reset();
    if (logView_) logView_->Reset();
    if (quake_) quake_->Reset();
    if (media_) media_->Reset();
    if (textOff_) textOff_->Reset();
    if (textSkip_) textSkip_->Reset();
    if (textAuto_) textAuto_->Reset();
    if (bgmFade_) bgmFade_->Reset();
    for (const std::unique_ptr<SeFadeDwarf>& fade : seFades_) fade->Reset();
    if (transitionWait_) transitionWait_->Reset();
    if (submenu_) submenu_->Reset();
}

bool gCore::Run(uint32_t /*now*/) {
    TEngineCore* core = GetEngineCore();
    gGraphic* graphic = core ? core->GetGraphic() : nullptr;
    TInputManager* input = core ? core->GetInputManager() : nullptr;
    presentRequested_ = false;
    if (graphic != nullptr) graphic->ClearAll();
    // Lets the sound refill threads run while a script takes many turns in one host frame.
    platform::Sleep(0);

    int32_t heldTurns = 0;
    while (!quit_) {
        if (restart_) {
            restart_ = false;
            ReturnToTitle(false);
        }
        const uint32_t now = UpdateClock();
        if (now >= lastTick_ + kPlayTimeStepMs) {
            lastTick_ = now;
            playTime_ += 10;
            totalGameTime_ += 10;
        }

        // A turn that steps no thread (the core is suspended, or the selected slot is empty while
        // other threads exist) ends the host frame whatever the frame flag and hold say: nothing
        // that could end the loop changes before the host's next frame, which would keep the host
        // in Run for ever. So does the last of kHeldTurnsPerFrame turns in a row in which the
        // selected thread stays held by a Dwarf: a Dwarf that works over several turns of one frame
        // (text going out at once) is done long before, and one that changes nothing on the screen
        // (a transition in a stretch where no pixel moves) would otherwise keep the host in Run for
        // ever on a clock that stands still within the frame, or spinning until the clock moves.
        bool stepped = false;
        bool held = false;
        if (!IsSuspended()) {
            // A decide press while skip mode is on interrupts skipping.
            const TEngineSettings* settings = GetEngineSettings();
            if (settings != nullptr && settings->status.skipMessage && input != nullptr && textSkip_ &&
                (input->GetCombined().PressedBits() & settings->decideMask) != 0)
                textSkip_->RequestStop();
            Thread* thread = GetCurrentThread();
            if (thread != nullptr) {
                held = thread->Skip();
                if (!StepThread(*thread)) return false;
                stepped = true;
            } else if (threadCount_ == 0) {
                // No thread left at all: the script is over.
                return false;
            }
        }

        if (dwarfList_) dwarfList_->RunAll();
        // Held in this turn and held again for the next one: the thread could not run.
        if (held) {
            const Thread* current = GetCurrentThread();
            if (current != nullptr && current->Skip() && ++heldTurns >= kHeldTurnsPerFrame) stepped = false;
        } else {
            heldTurns = 0;
        }

        if (snapshotPending_) {
            snapshotPending_ = false;
            TakeSnapshot();
        }

        // With hold set the script goes on in the same host frame until something asks to be shown.
        if (!hold_ || presentRequested_ || !stepped) {
            if (graphic != nullptr) graphic->Tick();
            // The right button (or pad bit 5) asks the application for its submenu while the script
            // allows it; the press is then forgotten so it cannot act twice.
            if (input != nullptr && submenuEnabled_ &&
                (input->GetCombined().ReleasedBits() & kCancelMask) != 0) {
                core->CallHook(0, 0, 0);
                input->FlushInput();
            }
            if (!stepped || (frameFlag_ && (ScreenChanged() || presentRequested_ || IsSuspended()))) {
                if (graphic != nullptr) graphic->BuildLayerLists(true);
                return true;
            }
        }

        presentRequested_ = false;
        if (graphic != nullptr) graphic->ClearAll();
        platform::Sleep(0);
    }
    return false;
}

bool gCore::StepThread(Thread& thread) {
    // A thread that kills itself (or is killed by a Reset from one of its commands) is kept alive
    // until its step has returned.
    struct StepEnd {
        gCore& core;
        ~StepEnd() {
            core.running_ = nullptr;
            core.dying_.clear();
        }
    } end{*this};
    running_ = &thread;
    return thread.Run();
}

bool gCore::ScreenChanged() const {
    const TScreenLayers* screen = TScreenLayers::Current();
    return screen != nullptr && screen->NeedsRedraw();
}

// ---- script threads ----

bool gCore::CreateThread(int32_t index, std::u16string_view name, std::u16string_view label, int32_t type) {
    if (index < 0 || index >= kThreadSlots || threads_[static_cast<size_t>(index)] != nullptr) return false;
    TEngineCore* core = GetEngineCore();
    if (core == nullptr || core->GetMemory() == nullptr) return false;
    auto thread = std::make_unique<Thread>(core->GetScriptBank(), core->GetMemory(), this, &commands_);
    if (!thread->Start(index, name, label, type)) return false;
    threads_[static_cast<size_t>(index)] = std::move(thread);
    ++threadCount_;
    return true;
}

void gCore::KillThread(int32_t index) {
    if (GetThread(index) == nullptr) return;
    DropThread(index);
}

void gCore::DropThread(int32_t index) {
    std::unique_ptr<Thread> thread = std::move(threads_[static_cast<size_t>(index)]);
    --threadCount_;
    if (dwarfList_) dwarfList_->ForgetThread(thread.get());
    for (const std::unique_ptr<SeFadeDwarf>& fade : seFades_) {
        if (fade->GetThread() == thread.get()) fade->SetThread(nullptr);
    }
    if (thread.get() == running_) dying_.push_back(std::move(thread));
}

void gCore::KillAllThreads() {
    for (int32_t i = 0; i < kThreadSlots; ++i) {
        if (threads_[static_cast<size_t>(i)] != nullptr) DropThread(i);
    }
    threadCount_ = 0;
}

int32_t gCore::SelectThread(int32_t n) {
    if (n != -1) {
        // An empty slot may be selected: Run then steps no thread until another selection. An index
        // outside the slots is refused (ThreadNo stays and is the answer): no slot could hold it.
        if (n >= 0 && n < kThreadSlots) threadNo_ = n;
        return threadNo_;
    }
    for (int32_t step = 1; step < kThreadSlots; ++step) {
        const int32_t candidate = (threadNo_ + step) % kThreadSlots;
        if (threads_[static_cast<size_t>(candidate)] == nullptr) continue;
        threadNo_ = candidate;
        return candidate;
    }
    return (threadNo_ + kThreadSlots - 1) % kThreadSlots;
}

Thread* gCore::GetThread(int32_t index) const {
    if (index < 0 || index >= kThreadSlots) return nullptr;
    return threads_[static_cast<size_t>(index)].get();
}

std::u16string gCore::GetCurrentScriptName() const {
    const Thread* thread = GetCurrentThread();
    return thread ? thread->ScriptName() : std::u16string();
}

TScriptCursor* gCore::GetScriptCursor() const {
    const Thread* thread = GetThread(0);
    return thread ? thread->Code() : nullptr;
}

// ---- Dwarfs ----

void gCore::AddDwarf(Dwarf* dwarf) {
    if (dwarfList_) dwarfList_->Add(dwarf);
}

void gCore::FinishOthers(Dwarf* dwarf) {
    if (dwarfList_) dwarfList_->FinishOthers(dwarf);
}

Dwarf* gCore::GetCoreDwarf(int32_t code) const {
    switch (code) {
        case TextOutDwarf::kJobCode:
            return textOut_.get();
        case ClickDwarf::kJobCode:
            return click_.get();
        case MenuDwarf::kJobCode:
            return menuDwarf_.get();
        case ClickGotoDwarf::kJobCode:
            return clickGoto_.get();
        case SoundWaitDwarf::kJobCode:
            return soundWait_.get();
        case WaitDwarf::kJobCode:
            return wait_.get();
        case LogViewDwarf::kJobCode:
            return logView_.get();
        case QuakeDwarf::kJobCode:
            return quake_.get();
        case MediaDwarf::kJobCode:
            return media_.get();
        case TextOffDwarf::kJobCode:
            return textOff_.get();
        case TextSkipDwarf::kJobCode:
            return textSkip_.get();
        case TextAutoDwarf::kJobCode:
            return textAuto_.get();
        case SubmenuDwarf::kJobCode:
            return submenu_.get();
        case TransitionWaitDwarf::kJobCode:
            return transitionWait_.get();
        case BgmFadeDwarf::kJobCode:
            return bgmFade_.get();
        default:
            return GetSeFadeDwarf(code - SeFadeDwarf::kJobCodeBase);
    }
}

void gCore::ShowWindows(int32_t mask, bool show, Dwarf* dwarf) {
    TEngineCore* core = GetEngineCore();
    gDoc* doc = core ? core->GetDoc() : nullptr;
    const int32_t blend = show ? 255 : 0;
    if (doc != nullptr && mask == 1) {
        gDocFrame* frame = doc->CurrentFrame();
        if (frame != nullptr && (frame->VisibleMode & 1) != 0 && (frame->Blend != 0) != show) {
            frame->SetBlend(blend);
            if (show) doc->ShowWindows(true);
        }
    } else if (doc != nullptr) {
        for (int32_t i = 0; i < gDoc::kFrameCount; ++i) {
            gDocFrame* frame = doc->GetFrame(i);
            if (frame != nullptr && (frame->VisibleMode & mask) != 0 && (frame->Blend != 0) != show)
                frame->SetBlend(blend);
        }
    }
    if (dwarf != nullptr) AddDwarf(dwarf);
}

// ---- the script's choice menu ----

void gCore::MenuClear() {
    if (menu_) menu_->Clear();
}

int32_t gCore::MenuAddText(int32_t type, int32_t value, std::u16string_view text) {
    return menu_ ? menu_->AddText(type, value, text) : -1;
}

int32_t gCore::MenuAddPicture(int32_t type, int32_t value, const std::array<TGraphicObject*, 4>& pictures) {
    return menu_ ? menu_->AddPicture(type, value, pictures) : -1;
}

int32_t gCore::MenuAddCancel(int32_t value) {
    return menu_ ? menu_->AddCancel(value) : -1;
}

int32_t gCore::MenuDefaultToLast() {
    return menu_ ? menu_->SetDefaultToLast() : -1;
}

void gCore::MenuOpen(Thread* thread, int32_t returnPointId, int32_t flags) {
    if (menuDwarf_ == nullptr || menu_ == nullptr) return;
    menuDwarf_->Open(thread, menu_.get(), returnPointId, flags);
    ShowWindows(16, false, menuDwarf_.get());
}

void gCore::MenuClose() {
    if (menuDwarf_) menuDwarf_->Close();
}

SeFadeDwarf* gCore::GetSeFadeDwarf(int32_t channel) const {
    if (channel < 0 || static_cast<size_t>(channel) >= seFades_.size()) return nullptr;
    return seFades_[static_cast<size_t>(channel)].get();
}

// ---- the threads' host ----

void gCore::OutputText(Thread& thread, std::u16string_view text) {
    if (textOut_ == nullptr) return;
    textOut_->Start(&thread, text);
    ShowWindows(1, true, textOut_.get());
}

void gCore::PassReadMark(Thread& thread, int32_t mark) {
    // The gate moves to the mark in the already-read table its script was given at load time.
    const TScriptCursor* code = thread.Code();
    const TScriptFile* file = code ? code->GetFile() : nullptr;
    SetSkipGate(file ? file->GetReadCheck() : nullptr, mark);
    const int32_t count = file ? file->GetReadMarkCount() : 0;
    if (mark >= 0 && mark < count) return;
    Warning(kWarningReadMark, thread.ScriptName() + u" : " + platform::Utf8ToUtf16(std::to_string(mark)));
}

// ---- skipping ----

void gCore::SetSkipGate(ReadCheck* table, int32_t mark) {
    if (gateTable_ != nullptr) gateTable_->Set(gateMark_);
    gateTable_ = table;
    gateMark_ = mark;
    unreadStop_ = table == nullptr || !table->Test(mark);
}

void gCore::MarkImageShown(std::u16string_view text) {
    imgDisp_.SetShownByName(text);
}

void gCore::SuspendSkip(int32_t bits, bool set) {
    if (set) {
        skipSuspend_ |= bits;
    } else {
        skipSuspend_ &= ~bits;
    }
}

bool gCore::IsSkipping() const {
    if (skipSuspend_ != 0) return false;
    TEngineSettings* settings = GetEngineSettings();
    if (settings == nullptr) return false;
    if (settings->status.skipMessage) {
        if (!unreadStop_) return true;
        settings->status.skipMessage = false;
    }
    return settings->skipHeld;
}

// ---- records ----

void gCore::SetRecordTexts(std::u16string_view text1, std::u16string_view text2) {
    recordText1_.assign(text1);
    recordText2_.assign(text2);
}

void gCore::SetRecordInfoProviders(std::unique_ptr<TScriptValue> value1,
                                   std::unique_ptr<TScriptValue> value2) {
    recordInfo1_ = std::move(value1);
    recordInfo2_ = std::move(value2);
}

bool gCore::RequestSnapshot(int32_t kind) {
    // The answer is this request's: the thread yields only at a save point that was taken, also
    // while an earlier one still waits for the end of its turn.
    const bool taken = stockRequest_ == 0 || (stockRequest_ == 1 && kind == 1);
    if (taken) snapshotPending_ = true;
    return taken;
}

void gCore::CallHook(int32_t code, int32_t count, const int32_t* record) {
    if (TEngineCore* core = GetEngineCore()) core->CallHookWithRecord(code, count, record);
}

bool gCore::Suspend(int32_t reason) {
    if (reason < 0 || reason >= kSuspendReasons) return false;
    if (!IsSuspended()) suspendedAt_ = UpdateClock();
    const bool previous = suspended_[static_cast<size_t>(reason)];
    suspended_[static_cast<size_t>(reason)] = true;
    hold_ = false;
    return previous;
}

void gCore::Resume(int32_t reason) {
    // An unmatched Resume would take the time since the last suspension off the clock (the whole
    // clock after a Reset), so it is ignored.
    if (reason < 0 || reason >= kSuspendReasons || !suspended_[static_cast<size_t>(reason)]) return;
    suspended_[static_cast<size_t>(reason)] = false;
    if (IsSuspended()) return;
    AddClockOffset(UpdateClock() - suspendedAt_);
    // The cached clock must not show the suspended stretch until the next update.
    UpdateClock();
}

bool gCore::IsSuspended() const {
    for (bool reason : suspended_) {
        if (reason) return true;
    }
    return false;
}

bool gCore::IsSuspendedFor(int32_t reason) const {
    if (reason < 0 || reason >= kSuspendReasons) return false;
    return suspended_[static_cast<size_t>(reason)];
}

bool gCore::IsSuspendedExcept(int32_t reason) const {
    for (int32_t i = 0; i < kSuspendReasons; ++i) {
        if (i != reason && suspended_[static_cast<size_t>(i)]) return true;
    }
    return false;
}

uint32_t gCore::UpdateClock() {
    if (!IsSuspended()) clock_ = platform::TimeGetTime() - clockOffset_;
    return clock_;
}

int gCore::AskReturnToTitle() {
    return AskYesNo(u"タイトルに戻ります。\nよろしいですか？");
}

int gCore::ReturnToTitle(bool ask) {
    if (ask && AskReturnToTitle() == platform::IDNO) return platform::IDNO;
    if (TEngineCore* core = GetEngineCore()) core->ResetAll();
    const TEngineSettings* settings = GetEngineSettings();
    const std::u16string name = settings ? settings->name : std::u16string();
    if (!CreateThread(0, name, u"START", 0)) ThrowErrorText(kErrorThreadLoad, name);
    // As at the engine's first start: a save made before the new game reaches a save point stores
    // the title, not the game that was left.
    TakeSnapshot();
    RequestPresent();
    return platform::IDYES;
}

int gCore::AskExit() {
    return AskYesNo(u"ゲームを終了します。\nよろしいですか？");
}

int gCore::Exit(bool ask) {
    if (ask && AskExit() == platform::IDNO) return platform::IDNO;
    quit_ = true;
    RequestPresent();
    return platform::IDYES;
}

std::u16string gCore::WarningText(int32_t code, std::u16string_view argument) {
    // The script warnings' own texts by code from 0x1000; "%s" takes the argument, usually a name.
    static constexpr std::u16string_view kTexts[] = {
        u"#filegoto で指定された\"%s\"を開くことができません。",       // 0x1000
        u"#filecall で指定された\"%s\"を開くことができません。",       // 0x1001
        u"#spr.image で指定された\"%s\"を開くことができません。",      // 0x1002
        u"#menu.icon.def で指定された\"%s\"を開くことができません。",  // 0x1003
        u"画像ファイル\"%s\"の指定に誤りがあります。",                 // 0x1004
        u"#menu.image で指定された\"%s\"を開くことができません。",     // 0x1005
        u"画像ファイル\"%s\"を開くことができません。",                 // 0x1006
        u"#se.play で指定された\"%s\"を開くことができません。",        // 0x1007
        u"#voice で指定された\"%s\"を開くことができません。",          // 0x1008
        u"#bgm.play で指定された\"%s\"を開くことができません。",       // 0x1009
        u"#media.play で指定された\"%s\"を開くことができません。",     // 0x100A
        u"#act.voice で指定された\"%s\"を開くことができません。",      // 0x100B
        u"#sgoto で指定された\"%s\"を開くことができません。",          // 0x100C
        u"#scall で指定された\"%s\"を開くことができません。",          // 0x100D
    };
    const int32_t index = code - kFirstWarning;
    if (index < 0 || index >= static_cast<int32_t>(std::size(kTexts))) return std::u16string(argument);
    std::u16string text(kTexts[index]);
    const size_t at = text.find(u"%s");
    text.replace(at, 2, argument);
    return text;
}

void gCore::Warning(int32_t code, std::u16string_view text) {
    std::string where;
    if (running_ != nullptr)
        where = " (" + platform::Utf16ToUtf8(running_->ScriptName()) + " @ " +
                std::to_string(running_->Position()) + ")";
    std::fprintf(stderr, "warning 0x%04x: %s%s\n", static_cast<unsigned>(code),
                 platform::Utf16ToUtf8(WarningText(code, text)).c_str(), where.c_str());
}

void gCore::SetTitle(std::u16string_view title) {
    title_.assign(title);
    TEngineCore* core = GetEngineCore();
    if (TWindow* window = core ? core->GetWindow() : nullptr) window->SetCaption(title_);
}
