#include "script/engine/game_state_core.h"

#include <cstdio>

#include "foundation/app/window.h"
#include "foundation/core/exceptions.h"
#include "graphics/stage/graphic_layer_manager.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "platform/window_system.h"
#include "script/engine/engine_core.h"
#include "script/engine/engine_settings.h"
#include "script/vm/script_bank.h"
#include "sound_input/input/input_manager.h"

gCore::~gCore() {
    ReleaseScript();
}

bool gCore::Init() {
    totalGameTime_ = 0;
    Reset();
    return true;
}

void gCore::Start(std::u16string_view name, std::u16string_view label) {
    const TEngineSettings* settings = GetEngineSettings();
    std::u16string scriptName(name);
    if (scriptName.empty() && settings != nullptr) scriptName = settings->name;
    const std::u16string startLabel = label.empty() ? std::u16string(u"START") : std::u16string(label);

    TEngineCore* core = GetEngineCore();
    ScriptBank* bank = core ? core->GetScriptBank() : nullptr;
    // The slot of thread 0 is taken while a script runs: starting again needs a Reset first.
    if (script_ != nullptr || bank == nullptr) ThrowErrorText(kErrorThreadLoad, scriptName);
    std::unique_ptr<TScriptCursor> cursor = bank->Open(scriptName);
    if (cursor == nullptr) ThrowErrorText(kErrorThreadLoad, scriptName);
    const int32_t position = cursor->GetFile()->FindLabel(startLabel);
    if (position < 0 || !cursor->GetStream().Seek(position, kSeekBegin)) {
        bank->Release(std::move(cursor));
        ThrowErrorText(kErrorThreadLoad, scriptName);
    }
    script_ = std::move(cursor);
}

void gCore::ReleaseScript() {
    if (script_ == nullptr) return;
    TEngineCore* core = GetEngineCore();
    if (core != nullptr) {
        core->GetScriptBank()->Release(std::move(script_));
        return;
    }
    script_.reset();
}

void gCore::ReleaseAll() {
    ReleaseScript();
}

void gCore::Reset() {
    random_.Seed(static_cast<uint32_t>(platform::WallTime()));
    quit_ = false;
    result_ = 0;
    select_ = 0;
    cursor_ = true;
    title_.clear();
    playTime_ = 0;
    lastTick_ = 0;
    if (const TEngineSettings* settings = GetEngineSettings()) SetTitle(settings->title);
    SetCursor(true);

    suspended_.fill(false);
    clock_ = platform::TimeGetTime();
    suspendedAt_ = 0;
    clockOffset_ = 0;

    frameFlag_ = true;
    presentRequested_ = true;
    hold_ = false;
    submenuEnabled_ = false;
    ReleaseScript();
}

bool gCore::Run(uint32_t /*now*/) {
    TEngineCore* core = GetEngineCore();
    gGraphic* graphic = core ? core->GetGraphic() : nullptr;
    presentRequested_ = false;
    if (graphic != nullptr) graphic->ClearAll();
    // Lets the sound refill threads run while a script takes many turns in one host frame.
    platform::Sleep(0);
    if (quit_) return false;

    const uint32_t now = UpdateClock();
    if (now >= lastTick_ + kPlayTimeStepMs) {
        lastTick_ = now;
        playTime_ += 10;
        totalGameTime_ += 10;
    }

    // The right button (or pad bit 5) asks the application for its submenu while the script allows
    // it; the press is then forgotten so it cannot act twice.
    TInputManager* input = core ? core->GetInputManager() : nullptr;
    if (input != nullptr && submenuEnabled_ && (input->GetCombined().ReleasedBits() & kCancelMask) != 0) {
        core->CallHook(0, 0, 0);
        input->FlushInput();
    }
    // Without the interpreter there is nothing to step: each host frame is one turn and is shown.
    presentRequested_ = false;
    return true;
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

int gCore::AskExit() {
    TEngineCore* core = GetEngineCore();
    TWindow* window = core ? core->GetWindow() : nullptr;
    const TEngineSettings* settings = GetEngineSettings();
    const std::u16string caption = settings ? settings->product : std::u16string();
    constexpr std::u16string_view kText = u"ゲームを終了します。\nよろしいですか？";
    if (window != nullptr) return window->MessageBoxModal(kText, caption, platform::MB_YESNO);
    return platform::MessageBox(nullptr, kText, caption, platform::MB_YESNO);
}

int gCore::Exit(bool ask) {
    if (ask && AskExit() == platform::IDNO) return platform::IDNO;
    quit_ = true;
    RequestPresent();
    return platform::IDYES;
}

void gCore::Warning(int32_t code, std::u16string_view text) {
    std::fprintf(stderr, "warning 0x%04x: %s\n", static_cast<unsigned>(code),
                 platform::Utf16ToUtf8(text).c_str());
}

void gCore::SetTitle(std::u16string_view title) {
    title_.assign(title);
    TEngineCore* core = GetEngineCore();
    if (TWindow* window = core ? core->GetWindow() : nullptr) window->SetCaption(title_);
}
