#pragma once
// The process-wide table of input devices behind the virtual pads: entry 0 is the system keyboard,
// entries 1 and up the joysticks attached when the table was filled, in the platform's order. The
// table is filled when the first virtual pad is made and emptied when the last one goes; a joystick
// attached later is seen only after the table was emptied and filled again.

#include <array>
#include <cstdint>
#include <string>

#include "foundation/app/app_shell.h"
#include "platform/window/window_system.h"

// One joystick read in the standard joystick layout: axes on -1024 ... 1024 after the dead zone,
// points of view in hundredths of a degree (0xFFFFFFFF centred), buttons down when bit 7 is set.
struct TJoystickState {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    int32_t rx = 0;
    int32_t ry = 0;
    int32_t rz = 0;
    std::array<int32_t, 2> sliders{};
    std::array<uint32_t, 4> pointOfView{};
    std::array<uint8_t, 32> buttons{};
};

class TInputDevices {
  public:
    static constexpr int kMaxEntries = 10;
    static constexpr int kKeyboardEntry = 0;
    static constexpr int kKeyboardStateSize = 256;
    static constexpr int32_t kAxisRange = 1024;
    // Half of the axis range around the centre reads as 0.
    static constexpr int32_t kDeadZone = 5000;

    // The first live object clears the table.
    TInputDevices();
    virtual ~TInputDevices();
    TInputDevices(const TInputDevices&) = delete;
    TInputDevices& operator=(const TInputDevices&) = delete;

    // Opens the keyboard (required) and every attached joystick (optional) for `window`, in the
    // foreground, non-exclusive; 1 when the keyboard could be opened, else 0.
    static int Init(TInstanceHandle instance, platform::WindowHandle window);
    // Releases every entry; the table is empty afterwards.
    static void Free();
    // True when the entry has a device and it could be acquired.
    static bool Acquire(int entry);
    // The keyboard's 256 state bytes by scan code: 1 when read, and also when there is no keyboard
    // entry (the buffer is then left as it was); 0 on a failure. Lost input is acquired again and
    // this read fails; the next one can succeed.
    static int ReadKeyboard(uint8_t* buffer);
    // Polls and reads joystick entry `entry`: 1 when read, else 0 (lost input: acquired again, this
    // read fails).
    static int PollJoystick(int entry, TJoystickState* state);
    // Of an existing entry; 0 / empty for any other index.
    static int GetButtonCount(int entry);
    static std::u16string GetProductName(int entry);
    static int GetDeviceCount();

  private:
    static int objectCount_;
};
