/*
 * Turns pad, keyboard, mouse and wheel input into per-frame state by comparing each reading with
 * the one before it. Attaching hooks the window and creates the pads; from then on window messages
 * add wheel steps and arm the activation guard, and Poll collects the result once a frame. Poll
 * gives each pad's record to its own TPadState, which derives edges and repeats, and ORs those
 * states into a combined one. A flush makes the same pass over the pads but takes held bits
 * without edges. One lock covers messages, polling and pad replacement; TakePads and FlushStates
 * rely on their caller holding it.
 */
#include "sound_input/input/input_manager.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "platform/input/input.h"

namespace {

constexpr uint32_t kDirectionBits = 0xF;
// Also the index of the counter after the four directions, which all buttons share.
constexpr int kDirectionCount = 4;
// Held bits at or above this value include a button (anything above the directions).
constexpr uint32_t kFirstButtonBit = 0x10;

}  // namespace

// ---- TPadState ------------------------------------------------------------------------------------

bool TPadState::StepCounter(int32_t& counter, bool held) {
    // With a delay of D frames, a held input fires on held frame 1, then on D+1, D+3 and so on;
    // letting go restarts the count.
    if (!held) {
        counter = 0;
        return false;
    }
    ++counter;
    if (counter == 1) return true;
    if (counter <= TVirtualPad::kRepeatDelay) return false;
    // Holding on: every second frame once the delay has passed.
    counter = TVirtualPad::kRepeatDelay - 1;
    return true;
}

void TPadState::Take(const TPadRecord& record) {
    // Saved before held_ is overwritten, as both edges need the old bits: going from 0b0011 to
    // 0b0110 gives pressed 0b0100 and released 0b0001.
    const uint32_t previous = held_.bits;
    held_ = record;
    pressed_ = TPadRecord{};
    released_ = TPadRecord{};
    repeat_ = TPadRecord{};
    pressed_.bits = held_.bits & ~previous;
    released_.bits = previous & ~held_.bits;

    uint32_t repeat = 0;
    for (int bit = 0; bit < kDirectionCount; ++bit) {
        const uint32_t mask = uint32_t{1} << bit;
        if (StepCounter(counters_[static_cast<size_t>(bit)], (held_.bits & mask) != 0)) repeat |= mask;
    }
    // Buttons repeat as a group: a second button pressed while one is held does not restart the
    // count, and each firing reports every non-direction bit held at that moment.
    if (StepCounter(counters_[kDirectionCount], held_.bits >= kFirstButtonBit)) {
        repeat |= held_.bits & ~kDirectionBits;
    }
    repeat_.bits = repeat;
}

uint32_t TPadState::SetButtons(uint32_t bits) {
    TPadRecord record;
    record.bits = bits;
    Take(record);
    return pressed_.bits;
}

uint32_t TPadState::SetFrom(const TPadRecord& record) {
    Take(record);
    return pressed_.bits;
}

uint32_t TPadState::Read(TVirtualPad& pad) {
    TPadRecord record;
    pad.Poll(&record);
    return SetFrom(record);
}

void TPadState::Reset() {
    // The first call turns bits still held into released edges, the second clears those edges:
    // with 0x10 held, released is 0x10 after one call and 0 after two.
    SetButtons(0);
    SetButtons(0);
}

// Held and repeat bits stay, so a bit still down is not seen as newly pressed by the next Take.
void TPadState::ClearEdges() {
    pressed_.bits = 0;
    released_.bits = 0;
}

void TPadState::Flush(const TPadRecord& record) {
    held_ = record;
    pressed_ = TPadRecord{};
    released_ = TPadRecord{};
    repeat_ = TPadRecord{};
    // A held bit keeps its count (or starts at its first held frame), so holding on repeats on the
    // usual schedule and never as a fresh press.
    auto keep = [](int32_t& counter, bool held) { counter = held ? std::max(counter, 1) : 0; };
    for (int bit = 0; bit < kDirectionCount; ++bit)
        keep(counters_[static_cast<size_t>(bit)], (held_.bits & (uint32_t{1} << bit)) != 0);
    // A newly held button group starts at 1, so the next StepCounter makes it 2 and misses the
    // first-press case.
    keep(counters_[kDirectionCount], held_.bits >= kFirstButtonBit);
}

// Counters are not merged; the repeat bits come ready-made from the source state, so the combined
// state needs no timing of its own.
void TPadState::Accumulate(const TPadState& other) {
    held_.bits |= other.held_.bits;
    pressed_.bits |= other.pressed_.bits;
    released_.bits |= other.released_.bits;
    repeat_.bits |= other.repeat_.bits;
}

// ---- TKeyboardState -------------------------------------------------------------------------------

void TKeyboardState::SetFrom(const uint8_t* bytes) {
    // A null pointer counts as no key held, so keys held before come out as released; otherwise
    // kSize bytes must be readable.
    const Bytes previous = held_;
    if (bytes) {
        std::copy_n(bytes, kSize, held_.begin());
    } else {
        held_.fill(0);
    }
    ComputeEdges(previous);
}

void TKeyboardState::Read(TVirtualPad& pad) {
    const Bytes previous = held_;
    // The pad writes straight into held_, so bytes it leaves untouched keep last frame's value and
    // yield no edge.
    pad.ReadKeyboard(held_.data());
    ComputeEdges(previous);
}

// Unlike SetFrom with null, this drops held keys without reporting them as released.
void TKeyboardState::Clear() {
    held_.fill(0);
    pressed_.fill(0);
    released_.fill(0);
}

void TKeyboardState::ClearEdges() {
    pressed_.fill(0);
    released_.fill(0);
}

void TKeyboardState::ComputeEdges(const Bytes& previous) {
    for (size_t i = 0; i < kSize; ++i) {
        pressed_[i] = static_cast<uint8_t>(held_[i] & ~previous[i]);
        released_[i] = static_cast<uint8_t>(previous[i] & ~held_[i]);
    }
}

// ---- TInputManager --------------------------------------------------------------------------------

TInputManager::~TInputManager() {
    Detach();
}

// `user` is the manager's address given to AddHook, so the hook must be removed before the manager
// is destroyed.
void TInputManager::HookProc(TWindow* /*window*/, uint32_t message, uintptr_t wParam, intptr_t lParam,
                             uintptr_t user) {
    reinterpret_cast<TInputManager*>(user)->OnWindowMessage(message, wParam, lParam);
}

void TInputManager::SetMode(int32_t mode) {
    std::lock_guard guard(lock_);
    mode_ = mode;
}

bool TInputManager::StartSampling(uint32_t /*periodMs*/, int /*flag*/) {
    return true;
}

bool TInputManager::Attach(TInstanceHandle instance, TWindow* window, int32_t mode, int devices) {
    if (!window) return false;
    // Runs only after the window check, so a refused call leaves the current attachment intact.
    Detach();
    // GetWindow prefers the owner, so a stale one would hide the bare window.
    owner_ = nullptr;
    window_ = window;
    return Init(instance, mode, devices);
}

bool TInputManager::AttachToOwner(TInstanceHandle instance, TInputOwner* owner, int32_t mode, int devices) {
    if (!owner || !owner->GetWindow()) return false;
    Detach();
    owner_ = owner;
    window_ = nullptr;
    return Init(instance, mode, devices);
}

bool TInputManager::Init(TInstanceHandle instance, int32_t mode, int devices) {
    instance_ = instance;
    SetMode(mode);
    wheel_ = 0;
    wheelAccumulated_ = 0;
    wheelRemainder_ = 0;
    if (TWindow* window = GetWindow()) {
        // Never twice on the same window: every message would be counted twice.
        window->RemoveHook(&TInputManager::HookProc, reinterpret_cast<uintptr_t>(this));
        window->AddHook(&TInputManager::HookProc, reinterpret_cast<uintptr_t>(this));
        // Remembered separately because an owner may later answer with another window, while the
        // hook stays on this one.
        hookedWindow_ = window;
    }
    StartSampling(17, 1);
    return SetDeviceCount(devices);
}

void TInputManager::Detach() {
    if (hookedWindow_) {
        hookedWindow_->RemoveHook(&TInputManager::HookProc, reinterpret_cast<uintptr_t>(this));
        hookedWindow_ = nullptr;
    }
    FreeDevices();
}

bool TInputManager::SetDeviceCount(int devices) {
    // Called before the guard is taken, as FreeDevices locks for itself. It also empties
    // padStates_, so the resize below creates fresh states with zero counters.
    FreeDevices();
    std::lock_guard guard(lock_);
    const size_t count = static_cast<size_t>(std::max(devices, 0));
    const platform::WindowHandle handle = TWindow::GetHwnd(GetWindow());
    // Both vectors keep the same length, since TakePads uses one index for a pad and its state.
    padStates_.resize(count);
    pads_.reserve(count);
    for (size_t i = 0; i < count; ++i) pads_.push_back(std::make_unique<TVirtualPad>(instance_, handle, -1));
    return true;
}

void TInputManager::FreeDevices() {
    std::lock_guard guard(lock_);
    // The last pad closes the shared devices, so the pads go before anything else.
    pads_.clear();
    padStates_.clear();
}

// The pointer is owned by the manager and dies when the pads are freed or replaced.
TVirtualPad* TInputManager::GetPadDevice(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= pads_.size()) return nullptr;
    return pads_[static_cast<size_t>(index)].get();
}

const TPadState* TInputManager::GetPadState(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= padStates_.size()) return nullptr;
    return &padStates_[static_cast<size_t>(index)];
}

template <typename Take>
void TInputManager::TakePads(Take take) {
    // Emptied first because Accumulate only adds bits; last frame's would otherwise stick.
    combined_.Reset();
    for (size_t i = 0; i < pads_.size(); ++i) {
        TPadRecord record;
        pads_[i]->Poll(&record);
        // Mouse bits join pad 0 before its state takes the record, so they get edges and repeats
        // like any button; without pads they are not read.
        if (i == 0) record.bits |= GetMouseButtons();
        take(padStates_[i], record);
        combined_.Accumulate(padStates_[i]);
    }
}

bool TInputManager::Poll() {
    std::lock_guard guard(lock_);
    const bool padsRead = !pads_.empty();
    if (padsRead) {
        keyboard_.Read(*pads_[0]);
        TakePads([](TPadState& state, const TPadRecord& record) { state.SetFrom(record); });
    }

    previousCursor_ = cursor_;
    GetCursorPos(&cursor_);
    // A previous position of (-1, -1) means none is known yet, so the first reading does not count
    // as movement.
    moved_ = !(previousCursor_ == platform::Point{-1, -1} || cursor_ == previousCursor_);

    const uint32_t leftEdges = (combined_.PressedBits() | combined_.ReleasedBits()) & kPadMouseLeft;
    idleFrames_ = (moved_ || leftEdges) ? 0 : idleFrames_ + 1;

    // Hands over the whole notches gathered since the last Poll; the partial notch in
    // wheelRemainder_ carries on.
    wheel_ = wheelAccumulated_;
    wheelAccumulated_ = 0;
    return padsRead;
}

void TInputManager::FlushStates() {
    // Zeroing the held bits instead would make every key still held read as newly pressed at the
    // next Poll: the press that was just consumed would act a second time.
    TakePads([](TPadState& state, const TPadRecord& record) { state.Flush(record); });
    keyboard_.ClearEdges();
}

void TInputManager::Reset() {
    std::lock_guard guard(lock_);
    FlushStates();
}

void TInputManager::FlushInput() {
    std::lock_guard guard(lock_);
    // Without pads nothing is touched, whereas Reset would still clear the combined state and the
    // keyboard edges.
    if (pads_.empty()) return;
    FlushStates();
}

TWindow* TInputManager::GetWindow() const {
    if (owner_) return owner_->GetWindow();
    return window_;
}

bool TInputManager::GetCursorPos(platform::Point* point) const {
    if (!point) return false;
    if (!owner_) {
        if (!window_) return false;
        return window_->GetCursorPos(point);
    }
    if (!platform::GetCursorPos(point)) return false;
    // The platform reports screen coordinates, which are kept as they are unless the program is
    // windowed.
    if (!owner_->IsWindowed()) return true;
    TWindow* window = owner_->GetWindow();
    return window && window->ScreenToClient(point);
}

uint32_t TInputManager::GetMouseButtons() {
    const platform::WindowHandle window = TWindow::GetHwnd(GetWindow());
    // Leaves before the guard is looked at, so an activation click stays guarded until the window
    // is in front.
    if (!window || platform::GetForegroundWindow() != window) return 0;
    bool left = platform::input::AsyncButtonDown(platform::VK_LBUTTON);
    bool right = platform::input::AsyncButtonDown(platform::VK_RBUTTON);
    bool middle = platform::input::AsyncButtonDown(platform::VK_MBUTTON);
    if (activationGuard_) {
        // The click that brought the window forward is not the game's: wait until it is let go.
        if (!left && !right && !middle) activationGuard_ = false;
        left = right = middle = false;
    }
    // Exchanged after the guard so that the bits follow the user's configured left and right
    // buttons.
    if (platform::GetSystemMetrics(platform::SM_SWAPBUTTON) != 0) std::swap(left, right);
    uint32_t bits = 0;
    if (left) bits |= kPadMouseLeft;
    if (right) bits |= kPadMouseRight;
    if (middle) bits |= kPadMouseMiddle;
    return bits;
}

intptr_t TInputManager::OnWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    std::lock_guard guard(lock_);
    if (message == platform::WM_MOUSEACTIVATE) {
        if (platform::LoWord(static_cast<uintptr_t>(lParam)) == platform::HTCLIENT) activationGuard_ = true;
        return 0;
    }
    if (message == platform::WM_MOUSEWHEEL) {
        // The high word is signed, negative for backward turns. Division truncates toward zero and
        // keeps the sign in the remainder: 50 left over plus 100 gives one notch and 30; a
        // following -50 gives no notch and -20.
        const int32_t delta = static_cast<int16_t>(platform::HiWord(wParam));
        const int32_t total = delta + wheelRemainder_;
        wheelAccumulated_ += total / kWheelDelta;
        wheelRemainder_ = total % kWheelDelta;
    }
    return 0;
}

bool TInputManager::IsMouseActive() const {
    const uint32_t edges = combined_.PressedBits() | combined_.ReleasedBits();
    return moved_ || (edges & kPadMouseLeft) != 0;
}

void TInputManager::ForceMouseActive() {
    previousCursor_ = {-1, -1};
    // Holds until the next Poll works out moved_ afresh.
    moved_ = true;
}

// ---- TImeGuard ------------------------------------------------------------------------------------

TImeGuard::~TImeGuard() {
    // The window may be gone before the guard, so it is checked before its context is given back.
    if (saved_ && window_ && platform::IsWindow(window_)) platform::ImmAssociateContext(window_, saved_);
    window_ = nullptr;
    saved_ = 0;
}

void TImeGuard::Detach(platform::WindowHandle window) {
    const platform::InputContext current = platform::ImmGetContext(window);
    // Detaching a window that is already detached keeps the context saved the first time; taking the
    // empty one would lose it for good.
    if (!current && window == window_) return;
    window_ = window;
    saved_ = current;
    if (saved_) platform::ImmAssociateContext(window, 0);
}

// The saved context is kept, so the destructor can still restore it; with nothing saved this does
// nothing.
void TImeGuard::Reattach(platform::WindowHandle window) {
    if (saved_) platform::ImmAssociateContext(window, saved_);
}
