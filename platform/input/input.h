#pragma once
// Input devices of the platform layer: the keyboard as a 256-byte state indexed by scan code (the
// PC/AT set-1 make code, plus 0x80 for keys with the 0xE0 prefix; bit 7 of a byte marks a held
// key), joysticks in the back end's enumeration order with their axes scaled into a range with a
// dead zone, and the mouse buttons as sampled once a frame.
//
// Devices follow the focus of the window they were opened for (the foreground window of the
// window system): while it is in the background a read answers NotAcquired (or Lost, once, for a
// device that was acquired) and Acquire fails. After the window comes back the device must be
// acquired again before it reads, so the first read after a focus change always fails. Nothing
// here reports failure by a message; everything runs on the main thread.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/window/window_system.h"

namespace platform {
class WindowBackend;
}

namespace platform::input {

// Outcome of a device read.
enum class DeviceResult {
    Ok,           // read; the buffer holds the state
    Lost,         // input was interrupted (focus left) since the device was acquired; acquire again
    NotAcquired,  // the device is open but not acquired (or the window lacks the focus)
    Failed,       // no such open device, or it is gone (unplugged)
};

// A joystick as enumerated (before it is opened).
struct JoystickInfo {
    std::u16string name;  // product name
    int32_t buttons = 0;  // at most 32 are reported in JoystickState
    int32_t axes = 0;
    int32_t hats = 0;  // point-of-view hats; at most 4 are reported
};

// What a joystick is asked to accept when opened. The range applies to X, Y, Z and slider 0, the
// dead zone to X and Y; the other axes report 0 ... 65535 with the centre at 32768.
struct JoystickProperties {
    int32_t rangeMin = -1024;
    int32_t rangeMax = 1024;
    // Hundredths of a percent of the half range (0 ... 10000): |deflection| at or below it reads as
    // the centre, the rest of the way is scaled to the full half range.
    int32_t deadZone = 5000;
};

// Outcome of OpenJoystick.
enum class JoystickOpen {
    Opened,         // open (not yet acquired)
    Unavailable,    // could not be opened; later joysticks may still open
    RangeRejected,  // the device refused the range or dead zone on X or Y; not opened
};

// One joystick reading, laid out as the 80-byte state record the engine keeps.
struct JoystickState {
    int32_t lX = 0;
    int32_t lY = 0;
    int32_t lZ = 0;
    int32_t lRx = 0;
    int32_t lRy = 0;
    int32_t lRz = 0;
    int32_t rglSlider[2] = {0, 0};
    uint32_t rgdwPOV[4] = {0, 0, 0, 0};  // hundredths of degrees clockwise from up, kPovCentred
    uint8_t rgbButtons[32] = {};         // 0x80 while pressed
};
static_assert(sizeof(JoystickState) == 80);

// A point-of-view hat at rest (or absent).
inline constexpr uint32_t kPovCentred = 0xFFFFFFFFu;

// ---- keyboard ----
// Opens the keyboard for a window (the window whose focus it follows); false when there is no
// keyboard device. Opening again re-targets the window and leaves the keyboard unacquired.
bool OpenKeyboard(WindowHandle window);
// Acquires the open keyboard; false when it is not open or the window lacks the focus.
bool AcquireKeyboard();
// Reads the 256 key bytes; on anything but Ok the buffer is left unchanged.
DeviceResult ReadKeyboardState(uint8_t keys[256]);

// ---- joysticks ----
// Attached joysticks the back end knows now (0 when none); indices are its enumeration order.
int JoystickCount();
// The joystick at an enumeration index; nullopt for an index out of range.
std::optional<JoystickInfo> GetJoystickInfo(int index);
// Opens the joystick at an enumeration index for a window, asking it to accept the properties.
JoystickOpen OpenJoystick(int index, WindowHandle window, const JoystickProperties& properties);
// Acquires an open joystick; false when not open, gone, or the window lacks the focus.
bool AcquireJoystick(int index);
// Polls an open joystick; on anything but Ok the state is left unchanged.
DeviceResult PollJoystick(int index, JoystickState& state);

// Unacquires and closes the keyboard and every joystick. Joysticks attached or removed meanwhile
// are seen by the next JoystickCount / OpenJoystick.
void CloseDevices();

// ---- mouse ----
// Whether a physical mouse button (VK_LBUTTON, VK_RBUTTON, VK_MBUTTON) is down now or was pressed
// since the last call for that button (so a click shorter than a frame reads as down once). Other
// keys answer false. Physical means unswapped: GetSystemMetrics(SM_SWAPBUTTON) tells the mapping.
bool AsyncButtonDown(uint32_t virtualKey);
// The bit of a mouse button (VK_LBUTTON 1, VK_RBUTTON 2, VK_MBUTTON 4) in the back ends' button
// words; 0 for any other key.
uint32_t MouseButtonBit(uint32_t virtualKey);

// ---- back ends ----
// What a back end offers; the shared core (platform/input/input.cpp) adds acquisition, focus, the axis
// law and the button latch on top. Raw values are in SDL's units.
struct RawJoystick {
    int32_t axes[8] = {};  // -32768 ... 32767; X, Y, Z, Rx, Ry, Rz, slider 0, slider 1
    uint8_t hats[4] = {};  // kHatUp / kHatRight / kHatDown / kHatLeft bits; 0 centred
    uint32_t buttons = 0;  // bit n: button n pressed
};
inline constexpr uint8_t kHatUp = 0x01;
inline constexpr uint8_t kHatRight = 0x02;
inline constexpr uint8_t kHatDown = 0x04;
inline constexpr uint8_t kHatLeft = 0x08;

class InputBackend {
  public:
    virtual ~InputBackend() = default;
    // Whether a keyboard device exists.
    virtual bool HasKeyboard() = 0;
    // The held keys by scan-code index (0x80 for held), whatever the focus.
    virtual void ReadKeys(uint8_t keys[256]) = 0;
    // Counts up whenever input was interrupted (a window lost the focus, the device was reset):
    // devices acquired under an older count read Lost once.
    virtual uint32_t InterruptionCount() = 0;
    // Attached joysticks now, and the one at an enumeration index.
    virtual int JoystickCount() = 0;
    virtual std::optional<JoystickInfo> Joystick(int index) = 0;
    // Opens the joystick at an enumeration index; false when it cannot be opened.
    virtual bool OpenJoystick(int index) = 0;
    // Whether the opened joystick takes the range on X/Y (and the dead zone), and on Z / slider 0.
    virtual bool AcceptsAxisRange(int /*index*/) { return true; }
    virtual bool AcceptsExtraAxisRange(int /*index*/) { return true; }
    virtual void CloseJoystick(int index) = 0;
    // Reads an opened joystick; false when it is gone.
    virtual bool ReadJoystick(int index, RawJoystick& state) = 0;
    // Physical mouse buttons held now: bit 0 left, bit 1 right, bit 2 middle.
    virtual uint32_t MouseButtonsHeld() = 0;
    // Buttons of `mask` pressed since they were last taken; clears them.
    virtual uint32_t TakeMouseButtonPresses(uint32_t mask) = 0;
};

namespace backend {
// A window back end announces its input devices when it is made (null: none); a later announcement
// replaces the earlier one and closes every open device. The last one announced is used.
void AttachInput(const WindowBackend* owner, InputBackend* input);
// A back end going away withdraws its input (no effect when another back end's is attached).
void DetachInput(const WindowBackend* owner);
}  // namespace backend

// ---- the law the core applies (exposed for tests) ----
// A raw axis value (-32768 ... 32767) scaled into the range with the dead zone (hundredths of a
// percent of the half range).
int32_t ScaleAxis(int32_t raw, int32_t rangeMin, int32_t rangeMax, int32_t deadZone);
// A hat's direction bits as a point-of-view value in hundredths of degrees, kPovCentred at rest.
uint32_t PovFromHat(uint8_t hat);

}  // namespace platform::input
