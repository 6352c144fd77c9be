/*
 * Tests TVirtualPad on a headless input backend: key maps that turn scan codes into pad bits,
 * joystick axes and buttons that set the same bits, and the opening and closing of the input
 * devices. A test sets keys or joystick state in the backend, makes a pad on a chosen map, runs
 * Frame and compares the returned bits and, where given, the record. The pads share the devices,
 * which open with the first pad, so joysticks are added before one is made.
 */
#include "sound_input/input/virtual_pad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "foundation/app/window.h"
#include "platform/headless/fake_clock.h"
#include "platform/headless/headless_backend.h"
#include "sound_input/input/input_devices.h"

namespace {

using namespace platform;
using headless::FakeJoystick;

constexpr uint8_t kKeyQ = 0x10;
constexpr uint8_t kKeyA = 0x1E;
constexpr uint8_t kKeyZ = 0x2C;
constexpr uint8_t kKeySpace = 0x39;
constexpr uint8_t kKeyRightShift = 0x36;
constexpr uint8_t kKeyLeft = 0xCB;
constexpr uint8_t kKeyUp = 0xC8;

// The raw axis value that reads as `scaled` after the range of +-1024 and the 50 % dead zone.
int32_t RawFor(int32_t scaled) {
    // Half of the travel is dead zone, so scaled values start at 0.5: 900 gives 0.9395 and a raw
    // 30783, while 0 gives 16384, the edge of the dead zone and not the centre.
    const double fraction = 0.5 + 0.5 * std::abs(scaled) / 1024.0;
    const auto raw = static_cast<int32_t>(std::lround(fraction * 32767.0));
    return scaled < 0 ? -raw : raw;
}

// The scan codes bound to one pad bit, in binding order.
std::vector<uint8_t> KeysOf(const TKeyMap& map, uint32_t mask) {
    std::vector<uint8_t> keys;
    for (const TKeyBinding& binding : map.bindings) {
        // Mask 0 ends the table. A scan code of 0 does not, so a dead binding is listed too.
        if (binding.mask == 0) break;
        if (binding.mask == mask) keys.push_back(binding.scanCode);
    }
    return keys;
}

// The size is checked first because a map with all 128 bindings in use has no end marker to stop
// at.
size_t BindingCount(const TKeyMap& map) {
    size_t count = 0;
    while (count < map.bindings.size() && map.bindings[count].mask != 0) ++count;
    return count;
}

class VirtualPadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window.SetSize(640, 480);
        ASSERT_EQ(window.Create(nullptr, 0, 0), 0);
        window.Show(SW_SHOW);
    }

    headless::HeadlessInput& Input() { return backend->Input(); }
    std::unique_ptr<TVirtualPad> MakePad(int map) {
        return std::make_unique<TVirtualPad>(kProgramInstance, window.GetHwnd(), map);
    }
    // One frame as the input manager runs it: the keyboard through the first pad, then the poll.
    uint32_t Frame(TVirtualPad& pad, TPadRecord* record = nullptr) {
        pad.ReadKeyboard(nullptr);
        // Poll works on the key state of the last ReadKeyboard, so the read must come first or the
        // bits belong to an earlier frame.
        return pad.Poll(record);
    }

    // Members are built from the top and destroyed from the bottom, so the clocks and the backend
    // outlive the window.
    headless::ScopedFakeClocks clocks;
    headless::ScopedHeadless backend;
    TWindow window{u"VirtualPadWindow"};
};

TEST_F(VirtualPadTest, BuiltInMapsReadTheirKeys) {
    auto pad = MakePad(0);
    ASSERT_EQ(pad->GetCurrentMapIndex(), 0);
    const TKeyMap& map = *pad->GetCurrentMap();
    EXPECT_EQ(map.joystick, 1);
    EXPECT_EQ(KeysOf(map, kPadUp), (std::vector<uint8_t>{0x25, kKeyUp, 0x48}));
    EXPECT_EQ(KeysOf(map, kPadDecide), (std::vector<uint8_t>{kKeyZ, kKeySpace}));
    EXPECT_EQ(BindingCount(map), 19u);
    EXPECT_EQ(pad->GetMap(2).joystick, 2);
    EXPECT_EQ(BindingCount(pad->GetMap(2)), 8u);
    EXPECT_EQ(BindingCount(pad->GetMap(3)), 0u);

    Input().SetKey(kKeySpace, true);
    Input().SetKey(kKeyRightShift, true);
    Input().SetKey(kKeyUp, true);
    EXPECT_EQ(Frame(*pad), kPadUp | kPadDecide | 0x40u);
    EXPECT_TRUE(pad->IsKeyDown(kKeySpace));
    EXPECT_FALSE(pad->IsKeyDown(kKeyQ));
}

// A code is bit * 4 + alternative: 17 is bit 4, alternative 1, and 32 is bit 8, alternative 0, so
// mask 0x100. `result` is 1 for an accepted code and 0 for a refused one.
struct BindingCase {
    const char* name;
    int code;
    uint8_t scan;
    int result;
    uint32_t mask;
    std::vector<uint8_t> keys;  // of `mask` afterwards
    size_t count;               // bindings afterwards
};

// Alternatives are counted among the bindings of one bit. An existing one is replaced in place or,
// with scan code 0, removed; a missing one is appended at the end of the table, which turns 19
// bindings into 20.
TEST_F(VirtualPadTest, SetKeyBindingOnMapZero) {
    const std::vector<BindingCase> cases = {
        {"alternative 1 of bit 4 replaces Space", 17, kKeyA, 1, kPadDecide, {kKeyZ, kKeyA}, 19},
        {"alternative 2 of bit 4 is appended after Q",
         18,
         kKeyA,
         1,
         kPadDecide,
         {kKeyZ, kKeySpace, kKeyA},
         20},
        {"removing the first of two leaves the second first", 16, 0, 1, kPadDecide, {kKeySpace}, 18},
        {"removing the only key of bit 7", 28, 0, 1, 0x80, {}, 18},
        {"a new bit is appended", 32, kKeyA, 1, 0x100, {kKeyA}, 20},
        {"scan 0 on a missing alternative appends a dead binding",
         19,
         0,
         1,
         kPadDecide,
         {kKeyZ, kKeySpace, 0},
         20},
        {"code 128 is refused", 128, kKeyA, 0, kPadDecide, {kKeyZ, kKeySpace}, 19},
        {"a negative code is refused", -1, kKeyA, 0, kPadDecide, {kKeyZ, kKeySpace}, 19},
    };
    for (const BindingCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto pad = MakePad(0);
        EXPECT_EQ(pad->SetKeyBinding(c.code, c.scan), c.result);
        EXPECT_EQ(KeysOf(*pad->GetCurrentMap(), c.mask), c.keys);
        EXPECT_EQ(BindingCount(*pad->GetCurrentMap()), c.count);
    }
}

TEST_F(VirtualPadTest, AFullMapStaysWithinItsBindings) {
    auto pad = MakePad(-1);
    // Codes 0-127 in order fill all 128 bindings: no end marker is left.
    for (int code = 0; code < TVirtualPad::kBindingCodeCount; ++code) {
        // Code n gets scan code n + 1, because scan code 0 would ask for a removal. The last, code
        // 127, gets 128.
        ASSERT_EQ(pad->SetKeyBinding(code, static_cast<uint8_t>(code + 1)), 1) << code;
    }
    const TKeyMap& map = *pad->GetCurrentMap();
    EXPECT_EQ(BindingCount(map), 128u);
    EXPECT_EQ(map.bindings.back().mask, 0x80000000u);

    // The last binding still reads, and the walk ends with the table.
    Input().SetKey(128, true);
    EXPECT_EQ(Frame(*pad), 0x80000000u);
    // Replacing the last alternative of the last bit, removing and appending again.
    EXPECT_EQ(pad->SetKeyBinding(127, 200), 1);
    EXPECT_EQ(map.bindings.back().scanCode, 200);
    // Removing a binding closes the gap: scan code 2 moves to the front and the last slot becomes
    // free.
    EXPECT_EQ(pad->SetKeyBinding(0, 0), 1);
    EXPECT_EQ(BindingCount(map), 127u);
    EXPECT_EQ(map.bindings[0].scanCode, 2);
    EXPECT_EQ(pad->SetKeyBinding(127, 0), 1);
    EXPECT_EQ(BindingCount(map), 126u);
    // Bit 0 has three keys left, so its alternative 3 is missing and 9 is appended. The next line
    // does the same for bit 31, which fills the map again.
    EXPECT_EQ(pad->SetKeyBinding(3, 9), 1);
    EXPECT_EQ(pad->SetKeyBinding(127, 7), 1);
    EXPECT_EQ(BindingCount(map), 128u);
    EXPECT_EQ(KeysOf(map, 1), (std::vector<uint8_t>{2, 3, 4, 9}));
}

struct AxisCase {
    const char* name;
    int32_t x;
    int32_t y;
    uint32_t bits;
};

TEST_F(VirtualPadTest, JoystickAxesAndButtons) {
    FakeJoystick joystick;
    joystick.buttons = 16;
    joystick.hats = 1;
    Input().AddJoystick(joystick);
    auto pad = MakePad(0);
    ASSERT_EQ(TVirtualPad::GetJoystickCount(), 1);

    // A direction bit needs more than leaving the dead zone: 700 of 1024 sets none and 900 does,
    // but the record reports the value either way.
    const std::vector<AxisCase> axes = {
        {"left", -900, 0, kPadLeft},
        {"inside the threshold", -700, 0, 0},
        {"right", 900, 0, kPadRight},
        {"up", 0, -900, kPadUp},
        {"down", 0, 900, kPadDown},
        {"centre", 0, 0, 0},
        {"up left", -1024, -1024, kPadUp | kPadLeft},
    };
    for (const AxisCase& c : axes) {
        SCOPED_TRACE(c.name);
        Input().JoystickAt(0)->state.axes[0] = RawFor(c.x);
        Input().JoystickAt(0)->state.axes[1] = RawFor(c.y);
        TPadRecord record;
        EXPECT_EQ(Frame(*pad, &record), c.bits);
        EXPECT_EQ(record.bits, c.bits);
        EXPECT_EQ(record.x, c.x);
        EXPECT_EQ(record.y, c.y);
        EXPECT_EQ(record.xRange, 1024);
        EXPECT_EQ(record.sliderRange, 1024);
    }

    // Button n gives bit n + 4, so button 5 gives 1 << 9, or 0x200. Button 11 reaches 0x8000; 12
    // and 15 exist on this joystick but give no bit.
    const std::vector<std::pair<int, uint32_t>> buttons = {
        {0, 0x10}, {5, 0x200}, {11, 0x8000}, {12, 0}, {15, 0}};
    // The last axis case left the stick at up left; centring it keeps direction bits out of the
    // button results.
    Input().JoystickAt(0)->state.axes[0] = 0;
    Input().JoystickAt(0)->state.axes[1] = 0;
    Input().JoystickAt(0)->state.hats[0] = input::kHatRight;
    for (auto [button, bits] : buttons) {
        SCOPED_TRACE(button);
        Input().JoystickAt(0)->state.buttons = 1u << button;
        TPadRecord record;
        EXPECT_EQ(Frame(*pad, &record), bits);
        // Right is 90 degrees, in hundredths of a degree. The hat reaches the record only and adds
        // no direction bit.
        EXPECT_EQ(record.pointOfView, 9000u);
    }
}

TEST_F(VirtualPadTest, WithoutAJoystickReadingTheAxesFollowTheKeys) {
    Input().AddJoystick(FakeJoystick{});
    auto pad = MakePad(0);
    Input().SetKey(kKeyLeft, true);
    Input().SetKey(kKeyUp, true);
    TPadRecord record;
    Frame(*pad, &record);
    EXPECT_EQ(record.x, 0);  // read from the centred joystick
    EXPECT_EQ(record.xRange, 1024);

    // The joystick is unplugged: the keys give the axes.
    Input().UnplugJoystick(0);
    EXPECT_EQ(Frame(*pad, &record), kPadUp | kPadLeft);
    EXPECT_EQ(record.x, -1);
    EXPECT_EQ(record.y, -1);
    // A key is either down or not, so the axes shrink to a range of 1, with -1 for left and up.
    EXPECT_EQ(record.xRange, 1);
    EXPECT_EQ(record.yRange, 1);
    EXPECT_EQ(record.zRange, 0);
}

TEST_F(VirtualPadTest, SelectJoystickAndDeviceQueriesStayInRange) {
    FakeJoystick first;
    first.name = u"First";
    first.buttons = 6;
    Input().AddJoystick(first);
    Input().AddJoystick(FakeJoystick{});
    auto pad = MakePad(0);
    ASSERT_EQ(TVirtualPad::GetJoystickCount(), 2);

    // Joysticks are numbered from 1 and 0 selects none, so with two attached 0 to 2 are accepted.
    // A refused number leaves the selection as it was.
    EXPECT_EQ(pad->SelectJoystick(3), 0);
    EXPECT_EQ(pad->GetCurrentMap()->joystick, 1);
    EXPECT_EQ(pad->SelectJoystick(-1), 0);
    EXPECT_EQ(pad->GetCurrentMap()->joystick, 1);
    EXPECT_EQ(pad->SelectJoystick(2), 1);
    EXPECT_EQ(pad->GetCurrentMap()->joystick, 2);
    EXPECT_EQ(pad->SelectJoystick(0), 1);
    EXPECT_EQ(pad->GetCurrentMap()->joystick, 0);

    EXPECT_EQ(pad->GetButtonCount(1), 6);
    EXPECT_EQ(pad->GetProductName(1), u"First");
    for (int bad : {-5, -1, 3, 10, 64}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(pad->GetButtonCount(bad), 0);
        EXPECT_EQ(pad->GetProductName(bad), u"");
    }
}

TEST_F(VirtualPadTest, AMapIndexOutOfRangeLeavesThePadWithoutMap) {
    Input().SetKey(kKeySpace, true);
    // Index -1 is not among these, because it selects an empty map instead of none.
    for (int index : {8, 100, -2}) {
        SCOPED_TRACE(index);
        auto pad = MakePad(index);
        EXPECT_EQ(pad->GetCurrentMap(), nullptr);
        EXPECT_EQ(Frame(*pad), 0u);
        EXPECT_EQ(pad->SetKeyBinding(16, kKeyA), 0);
        EXPECT_EQ(pad->SelectJoystick(0), 0);
    }
}

TEST_F(VirtualPadTest, TheFirstPadOpensTheDevicesAndTheLastClosesThem) {
    Input().AddJoystick(FakeJoystick{});
    {
        auto first = MakePad(-1);
        auto second = MakePad(-1);
        EXPECT_EQ(TVirtualPad::GetPadCount(), 2);
        EXPECT_EQ(TVirtualPad::GetJoystickCount(), 1);
        EXPECT_EQ(TInputDevices::GetDeviceCount(), 2);
        // Every pad made with -1 starts on its own empty map 4 without a joystick.
        for (TVirtualPad* pad : {first.get(), second.get()}) {
            EXPECT_EQ(pad->GetCurrentMapIndex(), 4);
            EXPECT_EQ(pad->GetCurrentMap()->joystick, 0);
            EXPECT_EQ(BindingCount(*pad->GetCurrentMap()), 0u);
        }
        // The second pad still uses the devices, so they must stay open here. The end of the block
        // destroys it, and then the counts below drop.
        first.reset();
        EXPECT_EQ(TInputDevices::GetDeviceCount(), 2);
    }
    EXPECT_EQ(TVirtualPad::GetPadCount(), 0);
    EXPECT_EQ(TVirtualPad::GetJoystickCount(), -1);
    EXPECT_EQ(TInputDevices::GetDeviceCount(), 0);
    EXPECT_EQ(Input().OpenJoysticks(), 0u);
}

TEST_F(VirtualPadTest, WithoutKeyboardThePadReportsNothing) {
    // The keyboard goes before the pad is made, since making the first pad opens the devices. The
    // joystick count then stays at -1, the value for devices that are not open.
    Input().SetKeyboardPresent(false);
    Input().SetKey(kKeySpace, true);
    auto pad = MakePad(0);
    EXPECT_FALSE(pad->Init());
    EXPECT_EQ(TVirtualPad::GetJoystickCount(), -1);
    EXPECT_EQ(Frame(*pad), 0u);
}

TEST_F(VirtualPadTest, AFailedKeyboardReadReportsNoKeys) {
    auto pad = MakePad(0);
    Input().SetKey(kKeySpace, true);
    EXPECT_EQ(Frame(*pad), kPadDecide);
    EXPECT_TRUE(TVirtualPad::IsKeyboardValid());
    // One interruption fails one read; the next ReadKeyboard works again and still finds Space
    // down.
    Input().InterruptInput();
    std::array<uint8_t, 256> buffer;
    buffer.fill(0x80);
    EXPECT_FALSE(pad->ReadKeyboard(buffer.data()));
    EXPECT_EQ(buffer[kKeySpace], 0);  // cleared, not left with the old state
    // The failed read also empties the state that Poll uses, so the decide bit of the earlier
    // frame is not repeated.
    EXPECT_EQ(pad->Poll(nullptr), 0u);
    EXPECT_TRUE(pad->ReadKeyboard(buffer.data()));
    EXPECT_EQ(buffer[kKeySpace], 0x80);
}

}  // namespace
