#pragma once
// What every game screen uses to read the player: the two pads (decide, cancel and the repeating
// directions), the mouse through the application's input manager, a rectangle test for the pointer,
// and the system sound effects that answer the player's actions.
//
// The application hands over its pads and its system-sound bank at start (RegisterPadRefs,
// RegisterSystemSeBank); until then, and after it takes them back, the pads read nothing and the
// sounds play nothing, so a screen never has to test for them.

#include <cstdint>

#include "graphics/pixels/geometry.h"

class TChannelBank;
class TInputManager;
class TPadState;

// One input device's pad state as the game's screens read it.
class PadRef {
  public:
    // Pressed-word masks: the key bit or the mouse button.
    static constexpr uint32_t kDecideMask = 0x10000010;
    static constexpr uint32_t kCancelMask = 0x20000020;
    // Auto-repeat bits of the directions.
    static constexpr uint32_t kUp = 0x1;
    static constexpr uint32_t kDown = 0x2;
    static constexpr uint32_t kLeft = 0x4;
    static constexpr uint32_t kRight = 0x8;

    // Reads nothing.
    PadRef() = default;
    // Device `device` of the manager, looked up at every test, so a manager that makes its pads anew
    // (or has none) is read safely.
    PadRef(const TInputManager* manager, int device) : manager_(manager), device_(device) {}
    // A state kept elsewhere (not owned).
    explicit PadRef(const TPadState* state) : state_(state) {}
    virtual ~PadRef() = default;

    // The state read, or null when the device has none.
    virtual const TPadState* GetState() const;

    bool IsDecidePressed() const { return (PressedBits() & kDecideMask) != 0; }
    bool IsCancelPressed() const { return (PressedBits() & kCancelMask) != 0; }
    // A direction counts on its first held frame, then at the pad's repeat rate.
    bool IsUpRepeat() const { return (RepeatBits() & kUp) != 0; }
    bool IsDownRepeat() const { return (RepeatBits() & kDown) != 0; }
    bool IsLeftRepeat() const { return (RepeatBits() & kLeft) != 0; }
    bool IsRightRepeat() const { return (RepeatBits() & kRight) != 0; }

    uint32_t HeldBits() const;
    uint32_t PressedBits() const;
    uint32_t RepeatBits() const;

  private:
    const TInputManager* manager_ = nullptr;
    int device_ = 0;
    const TPadState* state_ = nullptr;
};

// The application's two pads (not owned); null takes one back.
void RegisterPadRefs(PadRef* pad0, PadRef* pad1);
// The pad of device n (0 or 1). Never null: an unregistered pad or another n answers a pad that
// reads nothing.
PadRef* GetPad(int n);

// The point lies in the rectangle: left and top edges inside, right and bottom edges outside.
bool HitTestRect(const TRect& rect, int32_t x, int32_t y);

// The application's input manager (the one the engine core polls each frame), or null before the
// engine core exists.
TInputManager* GetInputManager();

// The system sound effects: channel n of the registered bank (not owned; null takes it back).
// The screens play these when the cursor moves, on a decision, on a cancel and when an action is
// refused.
constexpr int32_t kSeCursor = 1;
constexpr int32_t kSeDecide = 2;
constexpr int32_t kSeCancel = 3;
constexpr int32_t kSeRefused = 6;
void RegisterSystemSeBank(TChannelBank* bank);
TChannelBank* GetSystemSeBank();
// Plays sound n of the bank; `arg` is the bank's loop flag (the screens pass 0). False without a
// bank or a sound n.
bool PlaySystemSe(int32_t n, int32_t arg);
