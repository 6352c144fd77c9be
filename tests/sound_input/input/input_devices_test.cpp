/*
 * Runs the static TInputDevices table against a headless backend whose keyboard, joysticks and
 * window focus are scripted. The tests set up the fake devices first, call Init to build the
 * table, and then address devices by entry number: 0 is the keyboard, joysticks follow from 1.
 * Reads depend on which window is in the foreground, so the fixture shows its own window before a
 * test starts. The table outlives a single test, hence Free in TearDown.
 */
#include "sound_input/input/input_devices.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "foundation/app/window.h"
#include "platform/headless/fake_clock.h"
#include "platform/headless/headless_backend.h"

namespace {

using namespace platform;
using headless::FakeJoystick;

constexpr uint8_t kKeyZ = 0x2C;

FakeJoystick Joystick(std::u16string name) {
    FakeJoystick joystick;
    joystick.name = std::move(name);
    return joystick;
}

// Members are destroyed in reverse order, so the window goes while the backend still exists.
// TearDown runs before that, which lets Free close its devices on a live backend.
class InputDevicesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window.SetSize(640, 480);
        // Create reports success as 0, while Init reports it as 1. A failed assertion here keeps
        // the test body from running.
        ASSERT_EQ(window.Create(nullptr, 0, 0), 0);
        window.Show(SW_SHOW);
        ASSERT_EQ(GetForegroundWindow(), window.GetHwnd());
    }
    void TearDown() override { TInputDevices::Free(); }

    headless::HeadlessInput& Input() { return backend->Input(); }
    int Init() { return TInputDevices::Init(kProgramInstance, window.GetHwnd()); }
    std::vector<std::u16string> Names() {
        std::vector<std::u16string> names;
        // Starts at 1 to leave out the keyboard; a count of 0 or 1 gives an empty list.
        for (int entry = 1; entry < TInputDevices::GetDeviceCount(); ++entry) {
            names.push_back(TInputDevices::GetProductName(entry));
        }
        return names;
    }
    headless::ScopedFakeClocks clocks;
    headless::ScopedHeadless backend;
    TWindow window{u"InputDevicesWindow"};
};

TEST_F(InputDevicesTest, WithoutKeyboardInitFailsAndReadsLeaveTheBufferAlone) {
    // The joystick is present, yet a missing keyboard alone makes Init fail and leaves the table
    // empty.
    Input().SetKeyboardPresent(false);
    Input().AddJoystick(Joystick(u"A"));
    EXPECT_EQ(Init(), 0);
    EXPECT_EQ(TInputDevices::GetDeviceCount(), 0);

    std::array<uint8_t, 256> buffer;
    // 0x55 is neither the 0 nor the 0x80 of a key state, so a write to the checked first or last
    // byte would show. The read returns 1 even so: that result does not prove the buffer was
    // filled.
    buffer.fill(0x55);
    EXPECT_EQ(TInputDevices::ReadKeyboard(buffer.data()), 1);
    EXPECT_EQ(buffer[0], 0x55);
    EXPECT_EQ(buffer[255], 0x55);
}

struct EnumerationCase {
    const char* name;
    std::vector<FakeJoystick> joysticks;
    // Expected names in table order, without the keyboard.
    std::vector<std::u16string> added;
};

FakeJoystick Refusing(std::u16string name) {
    FakeJoystick joystick = Joystick(std::move(name));
    joystick.acceptsRange = false;
    return joystick;
}
FakeJoystick RefusingExtra(std::u16string name) {
    FakeJoystick joystick = Joystick(std::move(name));
    joystick.acceptsExtraRange = false;
    return joystick;
}
FakeJoystick Broken(std::u16string name) {
    FakeJoystick joystick = Joystick(std::move(name));
    joystick.opens = false;
    return joystick;
}

TEST_F(InputDevicesTest, JoystickEnumeration) {
    std::vector<FakeJoystick> twelve;
    std::vector<std::u16string> firstNine;
    for (int n = 0; n < 12; ++n) {
        twelve.push_back(Joystick(u"J" + std::u16string(1, static_cast<char16_t>(u'a' + n))));
        if (n < 9) firstNine.push_back(twelve.back().name);
    }
    // A refused axis range and a failed open differ: refusing B ends the search, so C is never
    // added, while a broken A is passed over and B still gets in.
    const std::vector<EnumerationCase> cases = {
        {"none", {}, {}},
        {"axis range refused stops the enumeration",
         {Joystick(u"A"), Refusing(u"B"), Joystick(u"C")},
         {u"A"}},
        {"Z or slider range refused is still added", {RefusingExtra(u"A"), Joystick(u"B")}, {u"A", u"B"}},
        {"a joystick that cannot open is skipped", {Broken(u"A"), Joystick(u"B")}, {u"B"}},
        {"twelve joysticks: nine after the keyboard", twelve, firstNine},
    };
    for (const EnumerationCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own backend, so joysticks do not pile up from case to case. The
        // window has to be created again on it, and destroyed before it goes out of scope.
        headless::ScopedHeadless fresh;
        ASSERT_EQ(window.Create(nullptr, 0, 0), 0);
        window.Show(SW_SHOW);
        for (const FakeJoystick& joystick : c.joysticks) fresh->Input().AddJoystick(joystick);
        EXPECT_EQ(Init(), 1);
        // The extra one is the keyboard: twelve joysticks give 9 + 1 = 10 entries.
        EXPECT_EQ(TInputDevices::GetDeviceCount(), static_cast<int>(c.added.size()) + 1);
        EXPECT_EQ(Names(), c.added);
        // Nothing beyond the table is kept open.
        EXPECT_EQ(fresh->Input().OpenJoysticks(), c.added.size());
        TInputDevices::Free();
        EXPECT_EQ(TInputDevices::GetDeviceCount(), 0);
        EXPECT_EQ(fresh->Input().OpenJoysticks(), 0u);
        window.Destroy();
    }
}

TEST_F(InputDevicesTest, AfterAltTabTheFirstReadFailsAndReacquiresTheNextSucceeds) {
    Input().AddJoystick(Joystick(u"A"));
    ASSERT_EQ(Init(), 1);
    Input().SetKey(kKeyZ, true);
    Input().JoystickAt(0)->state.buttons = 0x1;

    std::array<uint8_t, 256> keys{};
    TJoystickState state;
    // Never acquired: the read fails and acquires.
    EXPECT_EQ(TInputDevices::ReadKeyboard(keys.data()), 0);
    // Each device is acquired on its own: the failed keyboard read did nothing for the joystick,
    // which needs its own failed poll.
    EXPECT_EQ(TInputDevices::PollJoystick(1, &state), 0);
    EXPECT_EQ(TInputDevices::ReadKeyboard(keys.data()), 1);
    EXPECT_EQ(keys[kKeyZ], 0x80);
    EXPECT_EQ(TInputDevices::PollJoystick(1, &state), 1);
    EXPECT_EQ(state.buttons[0], 0x80);

    // Alt-Tab: another window has the focus; the frames go on reading meanwhile.
    TWindow other(u"OtherWindow");
    ASSERT_EQ(other.Create(nullptr, 0, 0), 0);
    other.Show(SW_SHOW);
    ASSERT_EQ(GetForegroundWindow(), other.GetHwnd());
    EXPECT_EQ(TInputDevices::ReadKeyboard(keys.data()), 0);
    EXPECT_EQ(TInputDevices::PollJoystick(1, &state), 0);
    // A second failure in a row shows that the attempt to reacquire also fails while the focus is
    // elsewhere; at the start, the second read already succeeded.
    EXPECT_EQ(TInputDevices::ReadKeyboard(keys.data()), 0);

    SetForegroundWindow(window.GetHwnd());
    // Clears the old 0x80, so the value checked below must come from the new read.
    keys.fill(0);
    EXPECT_EQ(TInputDevices::ReadKeyboard(keys.data()), 0);
    EXPECT_EQ(TInputDevices::PollJoystick(1, &state), 0);
    EXPECT_EQ(TInputDevices::ReadKeyboard(keys.data()), 1);
    EXPECT_EQ(keys[kKeyZ], 0x80);
    EXPECT_EQ(TInputDevices::PollJoystick(1, &state), 1);

    // Input interrupted without a focus change (a device reset) is handled the same way.
    Input().InterruptInput();
    EXPECT_EQ(TInputDevices::ReadKeyboard(keys.data()), 0);
    EXPECT_EQ(TInputDevices::ReadKeyboard(keys.data()), 1);
}

TEST_F(InputDevicesTest, BadEntriesAnswerNothing) {
    FakeJoystick pad = Joystick(u"Pad");
    pad.buttons = 10;
    Input().AddJoystick(pad);
    ASSERT_EQ(Init(), 1);
    ASSERT_EQ(TInputDevices::GetDeviceCount(), 2);
    EXPECT_EQ(TInputDevices::GetButtonCount(1), 10);
    EXPECT_EQ(TInputDevices::GetProductName(1), u"Pad");

    TJoystickState state;
    // With one joystick, entries 0 and 1 are valid. 2 is the first past the count, 9 the last a
    // full table can have, and 10 the first beyond it.
    for (int entry : {-1, 2, 9, 10, 1000}) {
        SCOPED_TRACE(entry);
        EXPECT_EQ(TInputDevices::GetButtonCount(entry), 0);
        EXPECT_EQ(TInputDevices::GetProductName(entry), u"");
        EXPECT_FALSE(TInputDevices::Acquire(entry));
        EXPECT_EQ(TInputDevices::PollJoystick(entry, &state), 0);
    }
    // The keyboard is no joystick.
    EXPECT_TRUE(TInputDevices::Acquire(0));
    // Entry 0 was acquired just above, so it is refused here for its kind and not for its state.
    EXPECT_EQ(TInputDevices::PollJoystick(0, &state), 0);
    EXPECT_EQ(TInputDevices::PollJoystick(1, nullptr), 0);
}

}  // namespace
