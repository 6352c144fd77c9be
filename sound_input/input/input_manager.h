#pragma once
// The engine's per-frame input snapshot. Once per frame Poll reads the keyboard, every virtual pad and
// the mouse buttons and keeps, per pad, the held bits, the bits pressed and released since the last
// frame and the auto-repeat bits; it also keeps the keyboard's held, pressed and released keys, the
// OR of all pads, the cursor position and whether it moved, the wheel notches of the frame and the
// frames without mouse activity. TImeGuard keeps the input method away from the game window.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/app/app_shell.h"
#include "foundation/app/window.h"
#include "platform/threads/threads.h"
#include "platform/window/window_system.h"
#include "sound_input/input/virtual_pad.h"

// What the input manager needs of the application it is attached to: the main window (the input
// window) and whether the program runs in a window, which decides whether the cursor position is
// converted to client coordinates. The engine's window application answers both from its members.
class TInputOwner {
  public:
    virtual TWindow* GetWindow() const = 0;
    virtual bool IsWindowed() const = 0;

  protected:
    ~TInputOwner() = default;
};

// One pad's state between frames. Only the bits of the pressed, released and repeat records are used.
class TPadState {
  public:
    static constexpr int kRepeatCounters = 5;

    TPadState() = default;
    virtual ~TPadState() = default;

    // Takes the frame's bits; answers the newly pressed bits.
    virtual uint32_t SetButtons(uint32_t bits);
    virtual uint32_t SetFrom(const TPadRecord& record);
    // Polls the pad and takes its record.
    virtual uint32_t Read(TVirtualPad& pad);
    // All bits and edges 0.
    virtual void Reset();
    virtual void ClearEdges();
    // Takes what is held now as already held: no bit reads as pressed, released or repeated in
    // this frame, and a bit still held reads as pressed again only after a release. The repeat
    // counters of held bits go on from where they stand (from the first held frame when new).
    void Flush(const TPadRecord& record);

    const TPadRecord& Held() const { return held_; }
    uint32_t HeldBits() const { return held_.bits; }
    uint32_t PressedBits() const { return pressed_.bits; }
    uint32_t ReleasedBits() const { return released_.bits; }
    uint32_t RepeatBits() const { return repeat_.bits; }

    // For the combined state: ORs another state's four words into this one's.
    void Accumulate(const TPadState& other);

  private:
    bool StepCounter(int32_t& counter, bool held);
    void Take(const TPadRecord& record);

    TPadRecord held_;
    TPadRecord pressed_;
    TPadRecord released_;
    TPadRecord repeat_;
    std::array<int32_t, kRepeatCounters> counters_{};
};

// Held, pressed and released keys by keyboard scan code (bit 7 of a byte marks the key).
class TKeyboardState {
  public:
    static constexpr size_t kSize = 256;
    using Bytes = std::array<uint8_t, kSize>;

    TKeyboardState() = default;
    virtual ~TKeyboardState() = default;

    virtual void SetFrom(const uint8_t* bytes);
    // Reads the keyboard through the pad.
    virtual void Read(TVirtualPad& pad);
    virtual void Clear();
    virtual void ComputeEdges(const Bytes& previous);
    // Pressed and released := none; the held keys stay held.
    void ClearEdges();

    const Bytes& Held() const { return held_; }
    const Bytes& Pressed() const { return pressed_; }
    const Bytes& Released() const { return released_; }
    bool IsHeld(uint8_t scanCode) const { return (held_[scanCode] & 0x80) != 0; }
    bool IsPressed(uint8_t scanCode) const { return (pressed_[scanCode] & 0x80) != 0; }
    bool IsReleased(uint8_t scanCode) const { return (released_[scanCode] & 0x80) != 0; }

  private:
    Bytes held_{};
    Bytes pressed_{};
    Bytes released_{};
};

class TInputManager {
  public:
    static constexpr int32_t kModePolling = 0;
    static constexpr int32_t kModeSampling = 1;
    static constexpr int32_t kWheelDelta = 120;

    TInputManager() = default;
    // Removes the hook and deletes the pads.
    virtual ~TInputManager();
    TInputManager(const TInputManager&) = delete;
    TInputManager& operator=(const TInputManager&) = delete;

    // Snapshots waiting to be taken: always 1, as input is polled once per frame.
    virtual int QueuedCount() const { return 1; }
    // Input is always polled on the calling thread; the mode is kept for callers that ask.
    virtual void SetMode(int32_t mode);
    // Periodic sampling is not offered: these keep the callers' protocol and do nothing.
    virtual bool StartSampling(uint32_t periodMs, int flag);
    // Attaches to a bare window (no owner); false without a window.
    virtual bool Attach(TInstanceHandle instance, TWindow* window, int32_t mode, int devices);
    // Attaches to the application; false when it has no main window.
    virtual bool AttachToOwner(TInstanceHandle instance, TInputOwner* owner, int32_t mode, int devices);
    // Removes the hook and deletes the pads.
    virtual void Detach();
    // Replaces the pads by `devices` new ones (none for a negative count); true.
    virtual bool SetDeviceCount(int devices);
    virtual void FreeDevices();
    // The per-frame update; true when pads were read.
    virtual bool Poll();
    // Forgets the input of this frame: what is held now stays held but counts as neither pressed nor
    // released, so one press acts once and a key still held reads as pressed only after it has been
    // let go and pressed again. Every pad is polled once for what it holds now.
    virtual void Reset();
    virtual void ResumeSampling() {}
    // Answers whether sampling is to be resumed afterwards: true.
    virtual bool PauseSampling() { return true; }
    // The owner's main window, else the bare window.
    virtual TWindow* GetWindow() const;
    // The cursor in client coordinates when the program runs in a window, else in screen coordinates.
    virtual bool GetCursorPos(platform::Point* point) const;
    virtual bool Init(TInstanceHandle instance, int32_t mode, int devices);
    // The mouse buttons as pad bits 28-30; 0 while the input window is not in the foreground.
    virtual uint32_t GetMouseButtons();
    // The periodic sample of the sampling mode: a Poll here.
    virtual void Sample() { Poll(); }
    // Observes the input window's messages: activation clicks and the wheel.
    virtual intptr_t OnWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);

    // The same as Reset when there are pads (a key held while a screen transition starts does not
    // count as a new press); does nothing without pads.
    void FlushInput();

    // The snapshot.
    int32_t GetMode() const { return mode_; }
    int GetDeviceCount() const { return static_cast<int>(pads_.size()); }
    // Null for an index without a pad.
    TVirtualPad* GetPadDevice(int index) const;
    const TPadState* GetPadState(int index) const;
    const TPadState& GetCombined() const { return combined_; }
    const TKeyboardState& GetKeyboard() const { return keyboard_; }
    platform::Point GetMousePos() const { return cursor_; }
    bool IsMoved() const { return moved_; }
    // The mouse moved since the last frame, or the left button went down or up.
    bool IsMouseActive() const;
    // Makes the next activity test true.
    void ForceMouseActive();
    int32_t GetIdleFrames() const { return idleFrames_; }
    int32_t GetWheel() const { return wheel_; }
    int32_t GetWheelRemainder() const { return wheelRemainder_; }
    bool IsActivationGuarded() const { return activationGuard_; }

  private:
    static void HookProc(TWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                         uintptr_t user);
    // Polls every pad (pad 0 with the mouse buttons), hands each state its record through `take`
    // and makes the combined state the OR of the pads' states.
    template <typename Take>
    void TakePads(Take take);
    // What Reset and FlushInput share.
    void FlushStates();

    TInstanceHandle instance_ = 0;
    TWindow* window_ = nullptr;
    TInputOwner* owner_ = nullptr;
    // The window the hook sits on, so that Detach removes it from there.
    TWindow* hookedWindow_ = nullptr;
    int32_t mode_ = kModePolling;
    bool moved_ = false;
    int32_t idleFrames_ = 0;
    platform::Point cursor_{-1, -1};
    platform::Point previousCursor_{-1, -1};
    int32_t wheel_ = 0;
    int32_t wheelAccumulated_ = 0;
    bool activationGuard_ = false;
    int32_t wheelRemainder_ = 0;
    std::vector<std::unique_ptr<TVirtualPad>> pads_;
    std::vector<TPadState> padStates_;
    TPadState combined_;
    TKeyboardState keyboard_;
    mutable platform::CriticalSection lock_;
};

// Detaches the input method from a window and gives it back.
class TImeGuard {
  public:
    TImeGuard() = default;
    // Gives a detached context back to its window.
    virtual ~TImeGuard();
    TImeGuard(const TImeGuard&) = delete;
    TImeGuard& operator=(const TImeGuard&) = delete;

    virtual void Reattach(platform::WindowHandle window);
    virtual void Detach(platform::WindowHandle window);

  private:
    platform::WindowHandle window_ = nullptr;
    platform::InputContext saved_ = 0;
};
