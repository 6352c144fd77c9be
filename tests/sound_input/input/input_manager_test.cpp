/*
 * Drives TInputManager one frame at a time: a test sets fake keys, mouse buttons, cursor or window
 * messages, calls Poll, and reads the pads, the combined state, the cursor and the wheel. The
 * fixture attaches the manager in polling mode with two pads to an owner that supplies the window.
 * Attaching hooks that window, and through the hook the manager learns of wheel turns and
 * activating clicks between polls. Key edges and repeats are counted in polls, so the number of
 * Poll calls matters in these tests. The last test covers TImeGuard by itself.
 */
#include "sound_input/input/input_manager.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/app/window.h"
#include "platform/headless/fake_clock.h"
#include "platform/headless/headless_backend.h"
#include "sound_input/input/input_devices.h"

namespace {

using namespace platform;

constexpr uint8_t kKeyZ = 0x2C;
constexpr uint8_t kKeyUp = 0xC8;

// Both answers can be changed during a test. A null window makes AttachToOwner fail, and the
// windowed flag decides whether the cursor is given in client or screen coordinates.
class TestOwner : public TInputOwner {
  public:
    TWindow* GetWindow() const override { return window; }
    bool IsWindowed() const override { return windowed; }

    TWindow* window = nullptr;
    bool windowed = true;
};

// The manager is declared last and so destroyed first, while the owner, window and backend it
// works with still exist.
class InputManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window.SetSize(640, 480);
        window.SetPosition(100, 50);
        ASSERT_EQ(window.Create(nullptr, 0, 0), 0);
        window.Show(SW_SHOW);
        owner.window = &window;
        ASSERT_TRUE(manager.AttachToOwner(kProgramInstance, &owner, TInputManager::kModePolling, 2));
    }
    void TearDown() override { manager.Detach(); }

    headless::HeadlessInput& Input() { return backend->Input(); }
    // The signed delta travels in the high word of wParam: -60 is sent as 0xFFC4 and has to be
    // read back as signed. SendMessage returns only after the window has handled the message, so
    // the next Poll can count it.
    void Wheel(int16_t delta) {
        SendMessage(window.GetHwnd(), WM_MOUSEWHEEL, MakeWParam(0, static_cast<uint16_t>(delta)),
                    MakeLParam(10, 10));
    }
    // GetPadState returns null for an index outside the pads, so pass only indexes below the
    // current pad count.
    const TPadState& Pad(int index) { return *manager.GetPadState(index); }

    headless::ScopedFakeClocks clocks;
    headless::ScopedHeadless backend;
    TWindow window{u"InputManagerWindow"};
    TestOwner owner;
    TInputManager manager;
};

TEST_F(InputManagerTest, AttachingMakesTwoPadsOnEmptyMapsAndHooksTheWindow) {
    EXPECT_EQ(manager.GetDeviceCount(), 2);
    EXPECT_EQ(window.GetHookCount(), 1u);
    EXPECT_EQ(manager.GetWindow(), &window);
    for (int i = 0; i < 2; ++i) {
        const TVirtualPad* pad = manager.GetPadDevice(i);
        ASSERT_NE(pad, nullptr);
        EXPECT_EQ(pad->GetCurrentMapIndex(), 4);
        EXPECT_EQ(pad->GetCurrentMap()->joystick, 0);
        EXPECT_EQ(pad->GetCurrentMap()->bindings[0].mask, 0u);
    }
    EXPECT_EQ(manager.GetPadDevice(2), nullptr);
    EXPECT_EQ(manager.GetPadDevice(-1), nullptr);
    EXPECT_EQ(manager.GetPadState(2), nullptr);

    // Attaching again replaces the pads and keeps one hook.
    ASSERT_TRUE(manager.AttachToOwner(kProgramInstance, &owner, TInputManager::kModePolling, 3));
    EXPECT_EQ(manager.GetDeviceCount(), 3);
    EXPECT_EQ(window.GetHookCount(), 1u);

    // Detach removes the pads and the hook and also empties the shared device table. TearDown
    // calls it again, so it must cope with a manager that is already detached.
    manager.Detach();
    EXPECT_EQ(manager.GetDeviceCount(), 0);
    EXPECT_EQ(window.GetHookCount(), 0u);
    EXPECT_EQ(TInputDevices::GetDeviceCount(), 0);

    TestOwner windowless;
    EXPECT_FALSE(manager.AttachToOwner(kProgramInstance, &windowless, TInputManager::kModePolling, 2));
    EXPECT_FALSE(manager.AttachToOwner(kProgramInstance, nullptr, TInputManager::kModePolling, 2));
    EXPECT_FALSE(manager.Attach(kProgramInstance, nullptr, TInputManager::kModePolling, 2));
    // A negative count is accepted and taken as zero pads.
    EXPECT_TRUE(manager.SetDeviceCount(-3));
    EXPECT_EQ(manager.GetDeviceCount(), 0);
    EXPECT_FALSE(manager.Poll());
}

TEST_F(InputManagerTest, CursorMovesFromTheSecondPollAndIsInClientCoordinatesWhenWindowed) {
    // Asks the window where its client area starts on the screen, so the expected values do not
    // depend on the size of border and caption.
    Point origin{0, 0};
    window.ClientToScreen(&origin);
    backend->SetCursorPos({origin.x + 30, origin.y + 40});
    manager.Poll();
    // The first poll has no earlier position to compare with, so placing the cursor is not a
    // movement.
    EXPECT_FALSE(manager.IsMoved());
    EXPECT_EQ(manager.GetMousePos(), (Point{30, 40}));

    manager.Poll();
    EXPECT_FALSE(manager.IsMoved());
    // The first poll counts as idle too, which makes two.
    EXPECT_EQ(manager.GetIdleFrames(), 2);

    // Five pixels left of the client area: the result is -5, not clamped to 0.
    backend->SetCursorPos({origin.x - 5, origin.y + 40});
    manager.Poll();
    EXPECT_TRUE(manager.IsMoved());
    EXPECT_EQ(manager.GetMousePos(), (Point{-5, 40}));
    EXPECT_EQ(manager.GetIdleFrames(), 0);

    // Full screen: the screen is the picture.
    owner.windowed = false;
    // The flag takes effect at the next Poll without attaching again.
    manager.Poll();
    EXPECT_EQ(manager.GetMousePos(), (Point{origin.x - 5, origin.y + 40}));

    manager.ForceMouseActive();
    EXPECT_TRUE(manager.IsMouseActive());
}

TEST_F(InputManagerTest, AfterAnActivatingClickTheButtonsReadUpUntilAllAreReleased) {
    Input().SetMouseButton(VK_LBUTTON, true);
    // The low word of lParam is the hit-test result and the high word the mouse message. The guard
    // needs the hit to be in the client area.
    SendMessage(window.GetHwnd(), WM_MOUSEACTIVATE, reinterpret_cast<uintptr_t>(window.GetHwnd()),
                MakeLParam(HTCLIENT, WM_LBUTTONDOWN));
    EXPECT_TRUE(manager.IsActivationGuarded());
    manager.Poll();
    EXPECT_EQ(Pad(0).HeldBits(), 0u);
    // The right button goes down before the left is polled as up, so no poll sees all buttons
    // released. The guard therefore outlasts the click that raised it.
    Input().SetMouseButton(VK_RBUTTON, true);
    Input().SetMouseButton(VK_LBUTTON, false);
    manager.Poll();
    EXPECT_EQ(Pad(0).HeldBits(), 0u);
    Input().SetMouseButton(VK_RBUTTON, false);
    // The first poll that finds every button up lifts the guard, so the press after it counts as a
    // new one.
    manager.Poll();
    EXPECT_EQ(Pad(0).HeldBits(), 0u);
    EXPECT_FALSE(manager.IsActivationGuarded());

    Input().SetMouseButton(VK_LBUTTON, true);
    manager.Poll();
    EXPECT_EQ(Pad(0).PressedBits(), kPadMouseLeft);
    EXPECT_EQ(manager.GetIdleFrames(), 0);

    // A click on the caption is no activation of the client area.
    Input().SetMouseButton(VK_LBUTTON, false);
    SendMessage(window.GetHwnd(), WM_MOUSEACTIVATE, 0, MakeLParam(HTCAPTION, WM_LBUTTONDOWN));
    EXPECT_FALSE(manager.IsActivationGuarded());
}

struct ButtonCase {
    bool swapped;
    uint32_t physical;
    uint32_t bit;
};

// GetMouseButtons reads the buttons at the moment of the call, so no Poll is needed here.
TEST_F(InputManagerTest, MouseButtonsFollowTheSwapFlagAndTheForeground) {
    const std::vector<ButtonCase> cases = {
        {false, VK_LBUTTON, kPadMouseLeft},   {false, VK_RBUTTON, kPadMouseRight},
        {false, VK_MBUTTON, kPadMouseMiddle}, {true, VK_LBUTTON, kPadMouseRight},
        {true, VK_RBUTTON, kPadMouseLeft},    {true, VK_MBUTTON, kPadMouseMiddle},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.swapped << " " << c.physical);
        // Swapping exchanges left and right only: the physical left button then gives
        // kPadMouseRight, and the middle button keeps its bit.
        backend->SetButtonsSwapped(c.swapped);
        Input().SetMouseButton(c.physical, true);
        EXPECT_EQ(manager.GetMouseButtons(), c.bit);
        Input().SetMouseButton(c.physical, false);
        EXPECT_EQ(manager.GetMouseButtons(), 0u);
    }

    // A click shorter than a frame still reads as down once.
    Input().ClickMouseButton(VK_LBUTTON);
    // The last case left the buttons swapped, and the physical left click would read as the right
    // button. The first read below uses the click up, so the second gives 0.
    backend->SetButtonsSwapped(false);
    EXPECT_EQ(manager.GetMouseButtons(), kPadMouseLeft);
    EXPECT_EQ(manager.GetMouseButtons(), 0u);

    TWindow other(u"OtherWindow");
    ASSERT_EQ(other.Create(nullptr, 0, 0), 0);
    other.Show(SW_SHOW);
    Input().SetMouseButton(VK_LBUTTON, true);
    // The left button is down, but another window is in the foreground, so nothing is reported.
    EXPECT_EQ(manager.GetMouseButtons(), 0u);
}

struct WheelCase {
    const char* name;
    std::vector<int16_t> deltas;
    int32_t notches;
    int32_t remainder;
};

TEST_F(InputManagerTest, WheelNotchesOfAFrame) {
    // A notch is 120 units and the division rounds toward zero: -200 gives -1 notch and leaves
    // -80, and 119 gives none and leaves 119.
    const std::vector<WheelCase> cases = {
        {"two halves", {60, 60}, 1, 0},
        {"back and forth", {-60, 60}, 0, 0},
        {"one notch back and a bit", {-200}, -1, -80},
        {"two notches", {240}, 2, 0},
        {"less than a notch", {119}, 0, 119},
    };
    for (const WheelCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Attaching again starts each case from a clean wheel; the -80 left by one case must not
        // be taken from the 240 of the next.
        ASSERT_TRUE(manager.AttachToOwner(kProgramInstance, &owner, TInputManager::kModePolling, 2));
        for (int16_t delta : c.deltas) Wheel(delta);
        manager.Poll();
        EXPECT_EQ(manager.GetWheel(), c.notches);
        EXPECT_EQ(manager.GetWheelRemainder(), c.remainder);
        // Notches belong to a single frame: a poll with no wheel message before it reads 0.
        manager.Poll();
        EXPECT_EQ(manager.GetWheel(), 0);
    }
    // Without the hook nothing is counted.
    manager.Detach();
    Wheel(240);
    manager.Poll();
    EXPECT_EQ(manager.GetWheel(), 0);
}

TEST_F(InputManagerTest, HeldKeysRepeatOnTheFirstFrameThenEverySecondFrameAfterTheDelay) {
    TVirtualPad* pad = manager.GetPadDevice(0);
    // Slot 16 sets the kPadDecide bit and slot 0 the kPadUp bit; 1 means the binding was accepted.
    ASSERT_EQ(pad->SetKeyBinding(16, kKeyZ), 1);  // decide
    ASSERT_EQ(pad->SetKeyBinding(0, kKeyUp), 1);  // up

    Input().SetKey(kKeyZ, true);
    Input().SetKey(kKeyUp, true);
    std::vector<int> decideFrames, upFrames, pressedFrames;
    for (int frame = 1; frame <= 12; ++frame) {
        manager.Poll();
        if (Pad(0).RepeatBits() & kPadDecide) decideFrames.push_back(frame);
        if (Pad(0).RepeatBits() & kPadUp) upFrames.push_back(frame);
        if (Pad(0).PressedBits() & kPadDecide) pressedFrames.push_back(frame);
        EXPECT_EQ(Pad(0).HeldBits(), kPadDecide | kPadUp);
    }
    // The press itself counts as the first repeat. The next comes eight frames later, at 9, and
    // then every second frame: 11, and 13 below.
    EXPECT_EQ(decideFrames, (std::vector<int>{1, 9, 11}));
    EXPECT_EQ(upFrames, (std::vector<int>{1, 9, 11}));
    EXPECT_EQ(pressedFrames, (std::vector<int>{1}));
    EXPECT_TRUE(manager.GetKeyboard().IsHeld(kKeyZ));
    EXPECT_FALSE(manager.GetKeyboard().IsPressed(kKeyZ));

    Input().SetKey(kKeyZ, false);
    manager.Poll();
    EXPECT_EQ(Pad(0).ReleasedBits(), kPadDecide);
    EXPECT_TRUE(manager.GetKeyboard().IsReleased(kKeyZ));
    // The up key runs on alone with its own counter: frame 13 repeats.
    EXPECT_EQ(Pad(0).RepeatBits(), kPadUp);
}

TEST_F(InputManagerTest, TheCombinedStateHoldsWhatAnyPadPressed) {
    // Slot 17 gives kPadDecide just as slot 16 does in the other tests, so one action can have
    // more than one key.
    ASSERT_EQ(manager.GetPadDevice(1)->SetKeyBinding(17, kKeyZ), 1);
    Input().SetKey(kKeyZ, true);
    Input().SetMouseButton(VK_LBUTTON, true);
    manager.Poll();
    // Mouse buttons show up on pad 0 only; pad 1 reports just its key. The combined state joins
    // the bits of both.
    EXPECT_EQ(Pad(0).PressedBits(), kPadMouseLeft);
    EXPECT_EQ(Pad(1).PressedBits(), kPadDecide);
    EXPECT_EQ(manager.GetCombined().PressedBits(), kPadDecide | kPadMouseLeft);
    EXPECT_EQ(manager.GetCombined().HeldBits(), kPadDecide | kPadMouseLeft);
    EXPECT_TRUE(manager.IsMouseActive());
}

TEST_F(InputManagerTest, AFlushedKeyStaysHeldAndReadsAsPressedOnlyWhenPressedAgain) {
    ASSERT_EQ(manager.GetPadDevice(0)->SetKeyBinding(16, kKeyZ), 1);  // decide
    Input().SetKey(kKeyZ, true);
    Input().SetMouseButton(VK_LBUTTON, true);
    manager.Poll();
    ASSERT_EQ(Pad(0).PressedBits(), kPadDecide | kPadMouseLeft);
    ASSERT_TRUE(manager.GetKeyboard().IsPressed(kKeyZ));

    // Each round ends with one Poll. With the press in frame 1, the two rounds are frames 2 and 3,
    // which is why the repeat loop below starts at 4.
    for (bool flush : {true, false}) {
        SCOPED_TRACE(flush ? "FlushInput" : "Reset");
        if (flush) {
            manager.FlushInput();
        } else {
            manager.Reset();
        }
        // This frame's edges are gone; what is held stays held.
        for (const TPadState* state : {&Pad(0), &manager.GetCombined()}) {
            EXPECT_EQ(state->HeldBits(), kPadDecide | kPadMouseLeft);
            EXPECT_EQ(state->PressedBits(), 0u);
            EXPECT_EQ(state->ReleasedBits(), 0u);
            EXPECT_EQ(state->RepeatBits(), 0u);
        }
        EXPECT_TRUE(manager.GetKeyboard().IsHeld(kKeyZ));
        EXPECT_FALSE(manager.GetKeyboard().IsPressed(kKeyZ));

        // Still held at the next frame: not a new press.
        manager.Poll();
        EXPECT_EQ(Pad(0).PressedBits(), 0u);
        EXPECT_EQ(Pad(0).HeldBits(), kPadDecide | kPadMouseLeft);
        EXPECT_FALSE(manager.GetKeyboard().IsPressed(kKeyZ));
    }

    // Holding on repeats on the schedule of the first press (frames 1, 9, 11), never afresh.
    std::vector<int> repeatFrames;
    for (int frame = 4; frame <= 11; ++frame) {
        manager.Poll();
        if (Pad(0).RepeatBits() & kPadDecide) repeatFrames.push_back(frame);
    }
    // Neither call may restart the repeat counter: 9 and 11 are the frames a key held without
    // interruption would give.
    EXPECT_EQ(repeatFrames, (std::vector<int>{9, 11}));

    // Let go: released once; pressed again: a new press.
    Input().SetKey(kKeyZ, false);
    manager.Poll();
    EXPECT_EQ(Pad(0).ReleasedBits(), kPadDecide);
    // The poll before this one saw the key up. Without it the manager would see the key held
    // throughout and report no new press.
    Input().SetKey(kKeyZ, true);
    manager.Poll();
    EXPECT_EQ(Pad(0).PressedBits(), kPadDecide);
    EXPECT_TRUE(manager.GetKeyboard().IsPressed(kKeyZ));

    // Without pads FlushInput does nothing; Reset forgets the edges and keeps the held keys.
    manager.SetDeviceCount(0);
    manager.FlushInput();
    // No Poll has run since the key was pressed again, so this is still the edge of that frame.
    EXPECT_TRUE(manager.GetKeyboard().IsPressed(kKeyZ));
    manager.Reset();
    EXPECT_FALSE(manager.GetKeyboard().IsPressed(kKeyZ));
    EXPECT_TRUE(manager.GetKeyboard().IsHeld(kKeyZ));
}

TEST_F(InputManagerTest, SamplingCallsKeepThePollingProtocol) {
    // Mode 0 is polling, the engine's; mode 1 is timer sampling, kept as given.
    EXPECT_EQ(TInputManager::kModePolling, 0);
    EXPECT_EQ(TInputManager::kModeSampling, 1);
    EXPECT_EQ(manager.GetMode(), 0);
    ASSERT_TRUE(manager.AttachToOwner(kProgramInstance, &owner, 1, 2));
    EXPECT_EQ(manager.GetMode(), 1);
    manager.SetMode(0);
    EXPECT_EQ(manager.GetMode(), 0);

    // In polling mode one snapshot is always waiting, pausing reports true, and the sampling calls
    // change nothing: the pads are still read by Poll.
    EXPECT_EQ(manager.QueuedCount(), 1);
    EXPECT_TRUE(manager.PauseSampling());
    manager.ResumeSampling();
    // The call returns true although the mode stays at polling, so its result does not tell that
    // sampling has begun.
    EXPECT_TRUE(manager.StartSampling(17, 1));
    EXPECT_EQ(manager.GetMode(), 0);
    EXPECT_TRUE(manager.Poll());
}

TEST(ImeGuardTest, DetachesTheInputMethodAndGivesItBack) {
    headless::ScopedFakeClocks clocks;
    headless::ScopedHeadless backend;
    TWindow window(u"ImeWindow");
    ASSERT_EQ(window.Create(nullptr, 0, 0), 0);
    const WindowHandle handle = window.GetHwnd();
    const InputContext context = ImmGetContext(handle);
    // A window without a context at the start would make the checks for 0 below pass without
    // proving anything.
    ASSERT_NE(context, 0u);
    {
        TImeGuard guard;
        guard.Detach(handle);
        EXPECT_EQ(ImmGetContext(handle), 0u);
        // A second detach must not forget the context saved by the first.
        guard.Detach(handle);
        // One Reattach undoes both detaches; the calls are not counted as pairs.
        guard.Reattach(handle);
        EXPECT_EQ(ImmGetContext(handle), context);
        // Detached once more so that the guard leaves its scope with a context still to give back.
        guard.Detach(handle);
        EXPECT_EQ(ImmGetContext(handle), 0u);
    }
    // Nobody called Reattach this time: the guard's destructor restored the context.
    EXPECT_EQ(ImmGetContext(handle), context);
}

}  // namespace
