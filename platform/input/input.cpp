// The shared core of the input devices: which back end's devices are in use, acquisition and the
// focus rule, the axis law and the mouse-button latch. Back ends only report raw device state.

#include "platform/input/input.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace platform::input {
namespace {

struct Device {
    bool open = false;
    bool acquired = false;
    uint32_t interruptions = 0;  // the back end's count when acquired
    WindowHandle window = nullptr;
};

struct Joystick {
    Device device;
    JoystickProperties properties;
    bool extraRange = true;  // Z and slider 0 took the range
    int32_t axes = 0;
    int32_t hats = 0;
    int32_t buttons = 0;
};

struct State {
    const WindowBackend* owner = nullptr;
    InputBackend* input = nullptr;
    Device keyboard;
    std::map<int, Joystick> joysticks;
};

State& S() {
    static State state;
    return state;
}

// The input of the back end that attached last. Back ends are made only to be installed, and the
// window system puts a new one in place before the old one goes, so this is the installed one's.
// (Asking Backend() here would pick a back end when none is installed.)
InputBackend* Current() {
    return S().input;
}

void ForgetDevices(State& s) {
    if (s.input) {
        for (auto& [index, joystick] : s.joysticks) s.input->CloseJoystick(index);
    }
    s.joysticks.clear();
    s.keyboard = Device{};
}

// Whether the window's top-level window is the foreground window.
bool HasFocus(WindowHandle window) {
    if (!window || !IsWindow(window)) return false;
    WindowHandle top = window;
    for (int guard = 0; guard < 64; ++guard) {
        WindowHandle parent = GetParent(top);
        if (!parent) break;
        top = parent;
    }
    return GetForegroundWindow() == top;
}

bool Acquire(Device& device, InputBackend& input) {
    if (!device.open || !HasFocus(device.window)) {
        device.acquired = false;
        return false;
    }
    device.acquired = true;
    device.interruptions = input.InterruptionCount();
    return true;
}

// Whether an open device may read now; a device that lost the focus (or whose input was
// interrupted) since it was acquired answers Lost once and is then unacquired.
DeviceResult CheckReadable(Device& device, InputBackend& input) {
    if (!device.open) return DeviceResult::Failed;
    if (!device.acquired) return DeviceResult::NotAcquired;
    if (!HasFocus(device.window) || input.InterruptionCount() != device.interruptions) {
        device.acquired = false;
        return DeviceResult::Lost;
    }
    return DeviceResult::Ok;
}

bool RangeValid(const JoystickProperties& p) {
    return p.rangeMin < p.rangeMax && p.deadZone >= 0 && p.deadZone <= 10000;
}

// Axes without a range report the full unsigned span with the centre at 32768.
int32_t Unranged(int32_t raw) {
    return std::clamp(raw, -32768, 32767) + 32768;
}

}  // namespace

// ---- the axis law ----

int32_t ScaleAxis(int32_t raw, int32_t rangeMin, int32_t rangeMax, int32_t deadZone) {
    if (rangeMin >= rangeMax) return rangeMin;  // no span to scale into
    const double fraction = std::clamp(static_cast<double>(raw) / 32767.0, -1.0, 1.0);
    const double zone = std::clamp(deadZone, 0, 10000) / 10000.0;
    const double centre = (static_cast<double>(rangeMin) + rangeMax) / 2.0;
    const double half = (static_cast<double>(rangeMax) - rangeMin) / 2.0;
    const double magnitude = std::fabs(fraction);
    double scaled = 0.0;
    if (magnitude > zone && zone < 1.0) scaled = (magnitude - zone) / (1.0 - zone);
    const double value = centre + (fraction < 0 ? -scaled : scaled) * half;
    return static_cast<int32_t>(
        std::clamp(std::lround(value), static_cast<long>(rangeMin), static_cast<long>(rangeMax)));
}

uint32_t PovFromHat(uint8_t hat) {
    switch (hat & 0x0F) {
        case kHatUp:
            return 0;
        case kHatUp | kHatRight:
            return 4500;
        case kHatRight:
            return 9000;
        case kHatDown | kHatRight:
            return 13500;
        case kHatDown:
            return 18000;
        case kHatDown | kHatLeft:
            return 22500;
        case kHatLeft:
            return 27000;
        case kHatUp | kHatLeft:
            return 31500;
        default:
            return kPovCentred;  // at rest, or opposite directions at once
    }
}

// ---- back ends ----

namespace backend {

void AttachInput(const WindowBackend* owner, InputBackend* input) {
    State& s = S();
    ForgetDevices(s);
    s.owner = owner;
    s.input = input;
}

void DetachInput(const WindowBackend* owner) {
    State& s = S();
    if (s.owner != owner) return;
    ForgetDevices(s);
    s.owner = nullptr;
    s.input = nullptr;
}

}  // namespace backend

// ---- keyboard ----

bool OpenKeyboard(WindowHandle window) {
    State& s = S();
    s.keyboard = Device{};
    InputBackend* input = Current();
    if (!input || !input->HasKeyboard()) return false;
    s.keyboard.open = true;
    s.keyboard.window = window;
    return true;
}

bool AcquireKeyboard() {
    InputBackend* input = Current();
    if (!input) return false;
    return Acquire(S().keyboard, *input);
}

DeviceResult ReadKeyboardState(uint8_t keys[256]) {
    InputBackend* input = Current();
    if (!input || !keys) return DeviceResult::Failed;
    const DeviceResult result = CheckReadable(S().keyboard, *input);
    if (result != DeviceResult::Ok) return result;
    uint8_t read[256] = {};
    input->ReadKeys(read);
    std::memcpy(keys, read, sizeof(read));
    return DeviceResult::Ok;
}

// ---- joysticks ----

int JoystickCount() {
    InputBackend* input = Current();
    return input ? std::max(0, input->JoystickCount()) : 0;
}

std::optional<JoystickInfo> GetJoystickInfo(int index) {
    InputBackend* input = Current();
    if (!input || index < 0 || index >= input->JoystickCount()) return std::nullopt;
    return input->Joystick(index);
}

JoystickOpen OpenJoystick(int index, WindowHandle window, const JoystickProperties& properties) {
    State& s = S();
    InputBackend* input = Current();
    if (!input || index < 0 || index >= input->JoystickCount()) return JoystickOpen::Unavailable;
    if (s.joysticks.erase(index) != 0) input->CloseJoystick(index);
    const std::optional<JoystickInfo> info = input->Joystick(index);
    if (!info || !input->OpenJoystick(index)) return JoystickOpen::Unavailable;
    if (!RangeValid(properties) || !input->AcceptsAxisRange(index)) {
        input->CloseJoystick(index);
        return JoystickOpen::RangeRejected;
    }
    Joystick joystick;
    joystick.device.open = true;
    joystick.device.window = window;
    joystick.properties = properties;
    joystick.extraRange = input->AcceptsExtraAxisRange(index);
    joystick.axes = std::clamp(info->axes, 0, 8);
    joystick.hats = std::clamp(info->hats, 0, 4);
    joystick.buttons = std::clamp(info->buttons, 0, 32);
    s.joysticks[index] = joystick;
    return JoystickOpen::Opened;
}

bool AcquireJoystick(int index) {
    State& s = S();
    InputBackend* input = Current();
    auto it = s.joysticks.find(index);
    if (!input || it == s.joysticks.end()) return false;
    RawJoystick probe;
    if (!input->ReadJoystick(index, probe)) return false;  // unplugged
    return Acquire(it->second.device, *input);
}

DeviceResult PollJoystick(int index, JoystickState& state) {
    State& s = S();
    InputBackend* input = Current();
    auto it = s.joysticks.find(index);
    if (!input || it == s.joysticks.end()) return DeviceResult::Failed;
    Joystick& joystick = it->second;
    const DeviceResult result = CheckReadable(joystick.device, *input);
    if (result != DeviceResult::Ok) return result;
    RawJoystick raw;
    if (!input->ReadJoystick(index, raw)) return DeviceResult::Failed;

    const JoystickProperties& p = joystick.properties;
    // Absent axes read 0, as the device's state record leaves them.
    auto axis = [&](int n, bool ranged, int32_t deadZone) -> int32_t {
        if (n >= joystick.axes) return 0;
        if (!ranged) return Unranged(raw.axes[n]);
        return ScaleAxis(raw.axes[n], p.rangeMin, p.rangeMax, deadZone);
    };
    JoystickState read;
    read.lX = axis(0, true, p.deadZone);
    read.lY = axis(1, true, p.deadZone);
    read.lZ = axis(2, joystick.extraRange, 0);
    read.lRx = axis(3, false, 0);
    read.lRy = axis(4, false, 0);
    read.lRz = axis(5, false, 0);
    read.rglSlider[0] = axis(6, joystick.extraRange, 0);
    read.rglSlider[1] = axis(7, false, 0);
    for (int n = 0; n < 4; ++n) read.rgdwPOV[n] = n < joystick.hats ? PovFromHat(raw.hats[n]) : kPovCentred;
    for (int n = 0; n < joystick.buttons; ++n) read.rgbButtons[n] = (raw.buttons >> n) & 1u ? 0x80 : 0;
    state = read;
    return DeviceResult::Ok;
}

void CloseDevices() {
    // The attached input is alive whenever it is set: a back end withdraws it before it goes.
    ForgetDevices(S());
}

// ---- mouse ----

uint32_t MouseButtonBit(uint32_t virtualKey) {
    switch (virtualKey) {
        case VK_LBUTTON:
            return 1u;
        case VK_RBUTTON:
            return 2u;
        case VK_MBUTTON:
            return 4u;
        default:
            return 0;
    }
}

bool AsyncButtonDown(uint32_t virtualKey) {
    const uint32_t bit = MouseButtonBit(virtualKey);
    InputBackend* input = Current();
    if (!bit || !input) return false;
    const bool held = (input->MouseButtonsHeld() & bit) != 0;
    const bool pressed = (input->TakeMouseButtonPresses(bit) & bit) != 0;
    return held || pressed;
}

}  // namespace platform::input
