/*
 * Drives the keyboard, joystick, mouse and input method calls against a scripted headless back end
 * and checks what each call answers. A test sets the device state on the back end, then opens,
 * acquires and reads through the public calls. A read on a closed device gives Failed, on an open
 * but unacquired one NotAcquired, and the first read after an acquired device drops out gives
 * Lost. Acquiring needs the owning window in the foreground. The axis and hat conversions are pure
 * functions, so their tests run without the fixture.
 */
#include "platform/input/input.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/headless/headless_backend.h"

namespace platform::input {
namespace {

using headless::FakeJoystick;
using headless::ScopedHeadless;

// Scan codes double as indices into the 256-byte key array that ReadKeyboardState fills.
constexpr uint8_t kScanEscape = 0x01;
constexpr uint8_t kScanZ = 0x2C;
constexpr uint8_t kScanUp = 0xC8;  // extended: 0x48 + 0x80

// Gives each test its own back end and one foreground window. The open devices are state behind
// free functions, not members, so they have to be closed explicitly between tests.
class InputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WindowClass cls;
        cls.name = u"InputTestClass";
        cls.procedure = DefWindowProc;
        ASSERT_TRUE(RegisterClass(cls));
        window_ = MakeWindow();
        ASSERT_NE(window_, nullptr);
        // The tests rely on starting in the foreground, because acquiring a device is refused
        // otherwise.
        ASSERT_EQ(GetForegroundWindow(), window_);
    }
    // Runs before the members are destroyed, so the devices close while headless_ still exists.
    void TearDown() override { CloseDevices(); }

    // Showing the window also brings it to the foreground, which the focus tests use to push
    // window_ into the background. The function returns a value, so it cannot use ASSERT macros
    // itself and callers check the result.
    WindowHandle MakeWindow() {
        WindowHandle w = CreateWindow(0, u"InputTestClass", u"Input", WS_CAPTION | WS_SYSMENU, 10, 10, 646,
                                      509, nullptr, 0, 0);
        ShowWindow(w, SW_SHOW);
        return w;
    }

    // Dispatches until the queue is empty, so that messages queued by a notification have taken
    // effect before the test looks at the result.
    void Drain() {
        Message m;
        while (PeekMessage(m, true)) DispatchMessage(m);
    }

    headless::HeadlessInput& Devices() { return headless_->Input(); }

    // Opens and acquires the keyboard for the window.
    void ReadyKeyboard() {
        // A failed ASSERT leaves this helper, not the test that called it.
        ASSERT_TRUE(OpenKeyboard(window_));
        ASSERT_TRUE(AcquireKeyboard());
    }

    ScopedHeadless headless_;
    WindowHandle window_ = nullptr;
};

// ---- keyboard ----

TEST_F(InputTest, KeyboardReadsHeldKeysByScanCodeAndLeavesTheBufferAloneOnFailure) {
    uint8_t keys[256];
    // 0x55 is neither of the two values a successful read stores (0 and 0x80), so any write on a
    // failed read would show.
    std::memset(keys, 0x55, sizeof(keys));
    EXPECT_EQ(ReadKeyboardState(keys), DeviceResult::Failed);  // not open
    ASSERT_TRUE(OpenKeyboard(window_));
    EXPECT_EQ(ReadKeyboardState(keys), DeviceResult::NotAcquired);
    EXPECT_EQ(keys[0], 0x55);

    ASSERT_TRUE(AcquireKeyboard());
    Devices().SetKey(kScanZ, true);
    Devices().SetKey(kScanUp, true);
    ASSERT_EQ(ReadKeyboardState(keys), DeviceResult::Ok);
    // Checks the whole array, so a key reported under a second index would fail too. Index 0xC8
    // (200) lies in the upper half, where the extended keys are.
    for (int n = 0; n < 256; ++n) {
        const bool held = n == kScanZ || n == kScanUp;
        EXPECT_EQ(keys[n], held ? 0x80 : 0) << n;
    }
    // A release shows in the next read without acquiring again, while the other key stays down.
    Devices().SetKey(kScanZ, false);
    ASSERT_EQ(ReadKeyboardState(keys), DeviceResult::Ok);
    EXPECT_EQ(keys[kScanZ], 0);
    EXPECT_EQ(keys[kScanUp], 0x80);
    // The keyboard is acquired here, so Failed comes from the null buffer alone.
    EXPECT_EQ(ReadKeyboardState(nullptr), DeviceResult::Failed);
}

TEST_F(InputTest, NoKeyboardDeviceMeansOpenFails) {
    Devices().SetKeyboardPresent(false);
    EXPECT_FALSE(OpenKeyboard(window_));
    // The failed open leaves no keyboard behind, hence false here and Failed rather than
    // NotAcquired from the read below.
    EXPECT_FALSE(AcquireKeyboard());
    uint8_t keys[256] = {};
    EXPECT_EQ(ReadKeyboardState(keys), DeviceResult::Failed);
}

// The focus rule, step by step: what each call answers as the window goes to the background and
// comes back.
TEST_F(InputTest, KeyboardFollowsTheWindowFocus) {
    ReadyKeyboard();
    WindowHandle other = MakeWindow();  // takes the foreground
    ASSERT_EQ(GetForegroundWindow(), other);
    // Escape stays held through the whole table, so each successful read must show it and each
    // failed read must leave the zeroed array as it was.
    Devices().SetKey(kScanEscape, true);

    enum class Step { Read, Acquire, Foreground, Background };
    // Only the field that belongs to the step is compared; the other one is filler.
    struct Case {
        Step step;
        DeviceResult read;  // for reads
        bool acquired;      // for acquires
    };
    // The order matters, as each row starts from the state the previous one left. The other window
    // is in front at the start. Lost is reported once, then NotAcquired follows until an acquire
    // succeeds in the foreground; regaining the focus does not acquire by itself.
    const Case steps[] = {
        {Step::Read, DeviceResult::Lost, false},         // was acquired, focus left
        {Step::Acquire, DeviceResult::Ok, false},        // fails in the background
        {Step::Read, DeviceResult::NotAcquired, false},  // and keeps failing
        {Step::Foreground, DeviceResult::Ok, false},
        {Step::Read, DeviceResult::NotAcquired, false},  // the first read after coming back fails
        {Step::Acquire, DeviceResult::Ok, true},
        {Step::Read, DeviceResult::Ok, false},
        {Step::Background, DeviceResult::Ok, false},
        {Step::Foreground, DeviceResult::Ok, false},
        {Step::Read, DeviceResult::Lost, false},  // away and back between two reads
        {Step::Acquire, DeviceResult::Ok, true},
        {Step::Read, DeviceResult::Ok, false},
    };
    int n = 0;
    for (const Case& c : steps) {
        // Adds the row number to failure messages, since many rows look alike.
        SCOPED_TRACE(n++);
        uint8_t keys[256] = {};
        switch (c.step) {
            case Step::Read:
                EXPECT_EQ(ReadKeyboardState(keys), c.read);
                EXPECT_EQ(keys[kScanEscape], c.read == DeviceResult::Ok ? 0x80 : 0);
                break;
            case Step::Acquire:
                EXPECT_EQ(AcquireKeyboard(), c.acquired);
                break;
            case Step::Foreground:
                ASSERT_TRUE(SetForegroundWindow(window_));
                break;
            case Step::Background:
                ASSERT_TRUE(SetForegroundWindow(other));
                break;
        }
    }
}

TEST_F(InputTest, NativeFocusLossAndInterruptionsLoseAcquiredDevices) {
    ReadyKeyboard();
    uint8_t keys[256] = {};
    // The window manager takes the focus away and gives it back before the program reads again.
    platform::backend::NotifyFocus(window_, false);
    // The focus is back before anything is read, so the foreground window alone does not reveal
    // the loss. The read must still answer Lost, which means the loss is remembered until then.
    platform::backend::NotifyFocus(window_, true);
    Drain();
    ASSERT_EQ(GetForegroundWindow(), window_);
    EXPECT_EQ(ReadKeyboardState(keys), DeviceResult::Lost);
    EXPECT_TRUE(AcquireKeyboard());
    EXPECT_EQ(ReadKeyboardState(keys), DeviceResult::Ok);

    // Here the window keeps the foreground, yet the device is lost in the same way: Lost once,
    // NotAcquired after that, and readable again after an acquire.
    Devices().InterruptInput();
    EXPECT_EQ(ReadKeyboardState(keys), DeviceResult::Lost);
    EXPECT_EQ(ReadKeyboardState(keys), DeviceResult::NotAcquired);
    EXPECT_TRUE(AcquireKeyboard());
    EXPECT_EQ(ReadKeyboardState(keys), DeviceResult::Ok);
}

TEST_F(InputTest, DevicesOfADestroyedWindowNeverAcquire) {
    ReadyKeyboard();
    ASSERT_TRUE(DestroyWindow(window_));
    uint8_t keys[256] = {};
    // Destroying the window counts as a loss for the device that was acquired for it. The keyboard
    // is still open, so this is Lost and not Failed.
    EXPECT_EQ(ReadKeyboardState(keys), DeviceResult::Lost);
    EXPECT_FALSE(AcquireKeyboard());
    window_ = nullptr;
}

TEST_F(InputTest, AnotherBackEndClosesEveryDevice) {
    ReadyKeyboard();
    Devices().AddJoystick({});
    // Both kinds of device are open before the switch, so the checks below cover the keyboard and
    // the joysticks.
    ASSERT_EQ(OpenJoystick(0, window_, {}), JoystickOpen::Opened);
    {
        ScopedHeadless fresh;  // the fixture's back end is gone from here on
        uint8_t keys[256] = {};
        // Failed, not Lost: the keyboard is closed with its back end and would have to be opened
        // again, not merely acquired.
        EXPECT_EQ(ReadKeyboardState(keys), DeviceResult::Failed);
        EXPECT_EQ(JoystickCount(), 0);
    }
    // Without a back end's input nothing is open and nothing reads.
    EXPECT_EQ(JoystickCount(), 0);
    EXPECT_FALSE(AsyncButtonDown(VK_LBUTTON));
}

// ---- the axis law ----

TEST(InputLawTest, AxesScaleIntoTheRangeBeyondTheDeadZone) {
    // The dead zone is in ten-thousandths of the travel from the centre to one end, so 5000 covers
    // the inner half. For raw 24575 that is 0.75 of the travel: (0.75 - 0.5) / 0.5 = 0.5, and half
    // of 1024 is 512.
    struct Case {
        int32_t raw, min, max, deadZone, expected;
    };
    // The centre maps to the middle of the range, so raw 0 in 0..100 gives 50. A range without a
    // positive span gives its minimum, as 5..5 and 9..-9 show.
    const Case cases[] = {
        {0, -1024, 1024, 5000, 0},
        {16383, -1024, 1024, 5000, 0},  // just inside half way: the dead zone
        {-16383, -1024, 1024, 5000, 0},
        {24575, -1024, 1024, 5000, 512},  // three quarters: half of the rest
        {-24575, -1024, 1024, 5000, -512},
        {32767, -1024, 1024, 5000, 1024},
        {-32768, -1024, 1024, 5000, -1024},  // the extra negative step stays in range
        {16384, -1024, 1024, 0, 512},
        {-32768, -1024, 1024, 0, -1024},
        {32767, -1024, 1024, 10000, 0},  // all dead zone
        {32767, 0, 100, 0, 100},
        {0, 0, 100, 0, 50},
        {-32768, 0, 100, 0, 0},
        {32767, -1024, 1024, -5, 1024},  // dead zone below 0 is none
        {24575, -1024, 1024, 20000, 0},  // above 10000 is all
        {32767, 5, 5, 0, 5},             // no span
        {32767, 9, -9, 0, 9},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScaleAxis(c.raw, c.min, c.max, c.deadZone), c.expected)
            << c.raw << " in " << c.min << ".." << c.max << " dz " << c.deadZone;
    }
}

TEST(InputLawTest, HatsBecomePointOfViewAngles) {
    // Angles are hundredths of a degree clockwise from up, so right is 9000. Opposite directions
    // cancel out to centred, and the last case shows that the upper four bits do not disturb the
    // angle.
    struct Case {
        uint8_t hat;
        uint32_t pov;
    };
    const Case cases[] = {
        {0, kPovCentred},
        {kHatUp, 0},
        {kHatUp | kHatRight, 4500},
        {kHatRight, 9000},
        {kHatDown | kHatRight, 13500},
        {kHatDown, 18000},
        {kHatDown | kHatLeft, 22500},
        {kHatLeft, 27000},
        {kHatUp | kHatLeft, 31500},
        {kHatUp | kHatDown, kPovCentred},
        {kHatLeft | kHatRight, kPovCentred},
        {0xF0 | kHatRight, 9000},
    };
    // The cast prints the hat as a number; a uint8_t would be streamed as a character.
    for (const Case& c : cases) EXPECT_EQ(PovFromHat(c.hat), c.pov) << int(c.hat);
}

// ---- joysticks ----

TEST_F(InputTest, JoysticksEnumerateInOrderAndOpenWithTheirOutcome) {
    FakeJoystick plain;
    plain.name = u"Pad 一";
    plain.buttons = 14;
    plain.axes = 4;
    plain.hats = 1;
    FakeJoystick broken;
    // Each of the last three fakes differs from the defaults in one property, so the outcome can
    // be traced to it. Refusing the extra range alone does not stop an open.
    broken.opens = false;
    FakeJoystick stubborn;
    stubborn.acceptsRange = false;
    FakeJoystick noExtra;
    noExtra.acceptsExtraRange = false;
    // The order of adding sets the indices: plain is 0, broken 1, stubborn 2 and noExtra 3.
    for (const FakeJoystick& j : {plain, broken, stubborn, noExtra}) Devices().AddJoystick(j);

    ASSERT_EQ(JoystickCount(), 4);
    const std::optional<JoystickInfo> info = GetJoystickInfo(0);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->name, u"Pad 一");
    EXPECT_EQ(info->buttons, 14);
    EXPECT_EQ(info->axes, 4);
    EXPECT_EQ(info->hats, 1);
    // Valid indices run from 0 to the count less one, so 4 is the first one past the end.
    EXPECT_FALSE(GetJoystickInfo(-1));
    EXPECT_FALSE(GetJoystickInfo(4));

    struct Case {
        int index;
        JoystickProperties properties;
        JoystickOpen expected;
    };
    // Properties are minimum, maximum and dead zone. Joystick 0 opens in the first row and is
    // refused in the last three, so the order decides what is open afterwards. Opening rejects a
    // dead zone of 10001 or -1, although ScaleAxis accepts such values and treats them as all or
    // none.
    const Case cases[] = {
        {0, {}, JoystickOpen::Opened},
        {1, {}, JoystickOpen::Unavailable},
        {2, {}, JoystickOpen::RangeRejected},
        {3, {}, JoystickOpen::Opened},
        {4, {}, JoystickOpen::Unavailable},
        {-1, {}, JoystickOpen::Unavailable},
        {0, {1024, -1024, 5000}, JoystickOpen::RangeRejected},  // an empty range
        {0, {-1024, 1024, 10001}, JoystickOpen::RangeRejected},
        {0, {-1024, 1024, -1}, JoystickOpen::RangeRejected},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OpenJoystick(c.index, window_, c.properties), c.expected) << c.index;
    // A refused open leaves nothing open behind it (the refused reopen of 0 closed it too).
    EXPECT_EQ(Devices().OpenJoysticks(), 1u);
    JoystickState state;
    EXPECT_EQ(PollJoystick(0, state), DeviceResult::Failed);
    EXPECT_EQ(PollJoystick(2, state), DeviceResult::Failed);
    // Index 3 is the one still open, but it was not acquired.
    EXPECT_EQ(PollJoystick(3, state), DeviceResult::NotAcquired);
}

TEST_F(InputTest, JoystickStateCarriesScaledAxesPointOfViewAndButtons) {
    FakeJoystick full;
    full.axes = 8;
    full.hats = 2;
    full.buttons = 40;            // more than the record holds
    full.state.axes[0] = -29491;  // -0.9: beyond the dead zone
    full.state.axes[1] = 22937;   // 0.7
    full.state.axes[2] = 32767;
    full.state.axes[3] = -32768;
    full.state.axes[6] = -32768;
    full.state.axes[7] = 0;
    full.state.hats[0] = kHatDown | kHatLeft;
    full.state.buttons = 0x80000801u;  // buttons 0, 11 and 31
    FakeJoystick small;                // two axes, no hats, 12 buttons
    small.state.axes[2] = 32767;       // an axis the device does not have
    small.state.buttons = 0xFFFFFFFFu;
    // Copied after the state is filled in, so it has the same raw values as full and differs only
    // in refusing the extra range.
    FakeJoystick noExtra = full;
    noExtra.acceptsExtraRange = false;
    for (const FakeJoystick& j : {full, small, noExtra}) Devices().AddJoystick(j);

    for (int n = 0; n < 3; ++n) {
        ASSERT_EQ(OpenJoystick(n, window_, {}), JoystickOpen::Opened);
        ASSERT_TRUE(AcquireJoystick(n));
    }
    // One record serves all three devices, so a field that a poll did not write would show the
    // previous device's value.
    JoystickState s;
    ASSERT_EQ(PollJoystick(0, s), DeviceResult::Ok);
    // Raw -29491 is -0.9 of the travel: (0.9 - 0.5) / 0.5 = 0.8, times 1024 is 819.2, which gives
    // -819. For Y, 0.7 becomes 0.4, times 1024 is 409.6, which rounds to 410.
    EXPECT_EQ(s.lX, -819);
    EXPECT_EQ(s.lY, 410);
    EXPECT_EQ(s.lZ, 1024);  // Z takes the range, without a dead zone
    EXPECT_EQ(s.lRx, 0);    // axes without a range span 0 ... 65535
    // Raw 0 plus 32768 is the middle of the unsigned span.
    EXPECT_EQ(s.lRy, 32768);
    // The first slider takes the range as Z does; the second keeps the device's span.
    EXPECT_EQ(s.rglSlider[0], -1024);
    EXPECT_EQ(s.rglSlider[1], 32768);
    EXPECT_EQ(s.rgdwPOV[0], 22500u);
    // The second hat is at rest and the third does not exist; both read as centred.
    EXPECT_EQ(s.rgdwPOV[1], kPovCentred);
    EXPECT_EQ(s.rgdwPOV[2], kPovCentred);
    for (int b = 0; b < 32; ++b) EXPECT_EQ(s.rgbButtons[b], (b == 0 || b == 11 || b == 31) ? 0x80 : 0) << b;

    ASSERT_EQ(PollJoystick(1, s), DeviceResult::Ok);
    // The fake holds 32767 for this axis but has only two axes, so 0 must replace the 1024 left
    // from the first poll.
    EXPECT_EQ(s.lZ, 0);
    EXPECT_EQ(s.rgdwPOV[0], kPovCentred);
    // The device has 12 buttons, so the set bits from 12 up are not reported.
    for (int b = 0; b < 32; ++b) EXPECT_EQ(s.rgbButtons[b], b < 12 ? 0x80 : 0) << b;

    ASSERT_EQ(PollJoystick(2, s), DeviceResult::Ok);
    EXPECT_EQ(s.lX, -819);
    EXPECT_EQ(s.lZ, 65535);  // the range was refused: the device's own span
    EXPECT_EQ(s.rglSlider[0], 0);

    // The dead zone and the range are the caller's.
    ASSERT_EQ(OpenJoystick(0, window_, {-100, 100, 0}), JoystickOpen::Opened);
    // Opening again replaces the earlier properties, and the device is acquired again before the
    // poll.
    ASSERT_TRUE(AcquireJoystick(0));
    ASSERT_EQ(PollJoystick(0, s), DeviceResult::Ok);
    // Without a dead zone the travel scales directly: -0.9 and 0.7 of 100.
    EXPECT_EQ(s.lX, -90);
    EXPECT_EQ(s.lY, 70);
}

TEST_F(InputTest, JoystickFollowsTheFocusLikeTheKeyboard) {
    Devices().AddJoystick({});
    ASSERT_EQ(OpenJoystick(0, window_, {}), JoystickOpen::Opened);
    JoystickState s;
    s.lX = 77;
    EXPECT_EQ(PollJoystick(0, s), DeviceResult::NotAcquired);
    ASSERT_TRUE(AcquireJoystick(0));
    EXPECT_EQ(PollJoystick(0, s), DeviceResult::Ok);
    WindowHandle other = MakeWindow();
    ASSERT_EQ(GetForegroundWindow(), other);
    // Set again because the successful poll above overwrote the marker.
    s.lX = 77;
    EXPECT_EQ(PollJoystick(0, s), DeviceResult::Lost);
    EXPECT_EQ(s.lX, 77);  // unchanged on failure
    EXPECT_FALSE(AcquireJoystick(0));
    ASSERT_TRUE(SetForegroundWindow(window_));
    // The loss was already reported by the poll in the background, so this one answers NotAcquired
    // instead of Lost.
    EXPECT_EQ(PollJoystick(0, s), DeviceResult::NotAcquired);
    EXPECT_TRUE(AcquireJoystick(0));
    EXPECT_EQ(PollJoystick(0, s), DeviceResult::Ok);
}

TEST_F(InputTest, UnpluggedJoystickFailsAndReopeningSeesTheNewSet) {
    FakeJoystick first;
    first.name = u"first";
    FakeJoystick second;
    second.name = u"second";
    // Unplugging takes the value AddJoystick returned, while polling and acquiring take the
    // enumeration index.
    const size_t a = Devices().AddJoystick(first);
    Devices().AddJoystick(second);
    for (int n = 0; n < 2; ++n) {
        ASSERT_EQ(OpenJoystick(n, window_, {}), JoystickOpen::Opened);
        ASSERT_TRUE(AcquireJoystick(n));
    }
    Devices().UnplugJoystick(a);
    JoystickState s;
    // Failed rather than Lost: acquiring again cannot bring an unplugged device back.
    EXPECT_EQ(PollJoystick(0, s), DeviceResult::Failed);
    EXPECT_FALSE(AcquireJoystick(0));
    EXPECT_EQ(PollJoystick(1, s), DeviceResult::Ok);  // the other keeps reading

    // A joystick plugged in meanwhile is seen once the devices are closed and opened again.
    FakeJoystick third;
    third.name = u"third";
    Devices().AddJoystick(third);
    CloseDevices();
    EXPECT_EQ(Devices().OpenJoysticks(), 0u);
    EXPECT_EQ(PollJoystick(1, s), DeviceResult::Failed);
    ASSERT_EQ(JoystickCount(), 2);
    // Indices do not survive closing: second was 1 and is now 0, and third takes 1. The count
    // checked above makes both lookups valid to dereference.
    EXPECT_EQ(GetJoystickInfo(0)->name, u"second");
    EXPECT_EQ(GetJoystickInfo(1)->name, u"third");
}

// ---- mouse ----

TEST_F(InputTest, MouseButtonsReadHeldOrPressedSinceTheLastCall) {
    enum class Act { None, Down, Up, Click };
    struct Case {
        Act act;
        uint32_t button;
        bool expected;
    };
    // The rows share one run of state. A press is latched per button until that button is asked
    // about, so a click reads true once and then false. The right button reads false right after
    // its release because earlier calls had already taken its latch.
    const Case steps[] = {
        {Act::None, VK_LBUTTON, false}, {Act::Click, VK_LBUTTON, true},  // shorter than a frame: down once
        {Act::None, VK_LBUTTON, false}, {Act::Down, VK_RBUTTON, true},
        {Act::None, VK_RBUTTON, true},  // held
        {Act::None, VK_LBUTTON, false}, {Act::Up, VK_RBUTTON, false},
        {Act::Click, VK_MBUTTON, true}, {Act::None, VK_MBUTTON, false},
        {Act::Click, VK_LBUTTON, true}, {Act::None, VK_RBUTTON, false},  // another button's latch is its own
        {Act::None, VK_LBUTTON, false}, {Act::Click, 0x05, false},       // not a mouse button we report
        {Act::None, VK_ESCAPE, false},
    };
    int n = 0;
    for (const Case& c : steps) {
        SCOPED_TRACE(n++);
        switch (c.act) {
            case Act::None:
                break;
            case Act::Down:
                Devices().SetMouseButton(c.button, true);
                break;
            case Act::Up:
                Devices().SetMouseButton(c.button, false);
                break;
            case Act::Click:
                Devices().ClickMouseButton(c.button);
                break;
        }
        // Each row asks exactly once, since the call itself clears the latch.
        EXPECT_EQ(AsyncButtonDown(c.button), c.expected);
    }
}

TEST_F(InputTest, SwapFlagAndCursorComeFromTheBackEnd) {
    EXPECT_EQ(GetSystemMetrics(SM_SWAPBUTTON), 0);
    headless_->SetButtonsSwapped(true);
    EXPECT_EQ(GetSystemMetrics(SM_SWAPBUTTON), 1);
    // Buttons stay physical: swapping is the reader's business.
    Devices().SetMouseButton(VK_RBUTTON, true);
    // The right button still reports as the right one with the swap flag set.
    EXPECT_TRUE(AsyncButtonDown(VK_RBUTTON));
    EXPECT_FALSE(AsyncButtonDown(VK_LBUTTON));

    // Screen coordinates, also outside the window.
    for (Point p : {Point{-5, 700}, Point{1919, 0}}) {
        // The window starts at 10, 10 and is 646 by 509, so both points lie outside it and must
        // come back without clamping.
        headless_->SetCursorPos(p);
        Point read;
        ASSERT_TRUE(GetCursorPos(&read));
        EXPECT_EQ(read, p);
    }
}

// ---- input method ----

TEST_F(InputTest, DetachingTheInputMethodIsRecordedAndLeavesTextInputOff) {
    const InputContext context = ImmGetContext(window_);
    ASSERT_NE(context, 0u);
    // Associating returns the context it replaces: the original one here, and 0 when it is put
    // back below. The saved value is what allows the restore.
    EXPECT_EQ(ImmAssociateContext(window_, 0), context);
    EXPECT_EQ(ImmGetContext(window_), 0u);
    EXPECT_FALSE(headless_->TextInputOn());
    EXPECT_EQ(ImmAssociateContext(window_, context), 0u);
    EXPECT_EQ(ImmGetContext(window_), context);
    EXPECT_FALSE(headless_->TextInputOn());  // text input belongs to dialog edits only
}

}  // namespace
}  // namespace platform::input
