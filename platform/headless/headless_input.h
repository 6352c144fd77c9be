#pragma once
// The headless back end's input devices: a keyboard whose keys the test sets by scan code,
// joysticks the test describes (with raw axis values in SDL's units, -32768 ... 32767, which the
// shared core scales as it does for real devices), physical mouse buttons, and switches for the
// failure paths (no keyboard, a joystick that cannot open or refuses the axis range, input lost
// once, a joystick unplugged). The focus the devices follow is the window system's foreground
// window; a window's deactivation (WM_ACTIVATE inactive, WM_ACTIVATEAPP off) also counts as an
// interruption, as the devices would have been unacquired meanwhile.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/input/input.h"

namespace platform::headless {

// A joystick as the test describes it.
struct FakeJoystick {
    std::u16string name = u"Headless Pad";
    int32_t buttons = 12;
    int32_t axes = 2;
    int32_t hats = 0;
    input::RawJoystick state;       // what polls read (raw units)
    bool opens = true;              // false: opening fails (Unavailable)
    bool acceptsRange = true;       // false: refuses the X/Y range or dead zone (RangeRejected)
    bool acceptsExtraRange = true;  // false: refuses the Z / slider range (still opens; raw span)
};

class HeadlessInput final : public input::InputBackend {
  public:
    // ---- keyboard ----
    // With no keyboard OpenKeyboard fails.
    void SetKeyboardPresent(bool present) { keyboardPresent_ = present; }
    // Holds or releases a key by scan-code index.
    void SetKey(uint8_t scanCode, bool down) { keys_[scanCode] = down ? 0x80 : 0; }
    void ReleaseAllKeys();

    // ---- joysticks ----
    // Plugs a joystick in at the end of the enumeration; answers its slot (stable for the test).
    size_t AddJoystick(FakeJoystick joystick);
    // The joystick of a slot, to change what it reads; null for a bad slot.
    FakeJoystick* JoystickAt(size_t slot);
    // Unplugs it: an open device reads Failed, and enumeration no longer lists it.
    void UnplugJoystick(size_t slot);
    // Joysticks open now.
    size_t OpenJoysticks() const { return open_.size(); }

    // ---- interruptions ----
    // Input is lost once: every device acquired now reads Lost at its next read.
    void InterruptInput() { ++interruptions_; }

    // ---- mouse ----
    // Holds or releases a physical button (VK_LBUTTON, VK_RBUTTON, VK_MBUTTON); a press latches.
    void SetMouseButton(uint32_t virtualKey, bool down);
    // Presses and releases a button between two samples.
    void ClickMouseButton(uint32_t virtualKey);

    // ---- InputBackend ----
    bool HasKeyboard() override { return keyboardPresent_; }
    void ReadKeys(uint8_t keys[256]) override;
    uint32_t InterruptionCount() override { return interruptions_; }
    int JoystickCount() override;
    std::optional<input::JoystickInfo> Joystick(int index) override;
    bool OpenJoystick(int index) override;
    bool AcceptsAxisRange(int index) override;
    bool AcceptsExtraAxisRange(int index) override;
    void CloseJoystick(int index) override;
    bool ReadJoystick(int index, input::RawJoystick& state) override;
    uint32_t MouseButtonsHeld() override { return buttonsHeld_; }
    uint32_t TakeMouseButtonPresses(uint32_t mask) override;

  private:
    struct Slot {
        FakeJoystick joystick;
        bool plugged = true;
    };
    // The slot of an enumeration index, or null.
    Slot* Enumerated(int index, size_t* slotIndex = nullptr);
    // The slot of an open device, or null.
    Slot* Opened(int index);

    bool keyboardPresent_ = true;
    uint8_t keys_[256] = {};
    std::vector<Slot> slots_;
    std::map<int, size_t> open_;  // enumeration index at open -> slot
    uint32_t interruptions_ = 0;
    uint32_t buttonsHeld_ = 0;
    uint32_t buttonsPressed_ = 0;
};

}  // namespace platform::headless
