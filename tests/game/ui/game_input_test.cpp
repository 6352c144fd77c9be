/*
 * Checks the input helpers that screens use: rectangle hit tests, decide and cancel presses,
 * direction repeat, the registered pads, forced mouse activity and system sounds. A PadRef reads
 * either one TPadState directly or a numbered pad of a TInputManager. Pads and the sound bank are
 * registered globally by pointer, so the tests that register local objects take them out again
 * before they end.
 */
#include "game/ui/game_input.h"

#include <gtest/gtest.h>

#include <vector>

#include "sound_input/input/input_manager.h"
#include "sound_input/sound/channel_bank.h"

namespace {

TEST(GameInput, RectanglesHoldTheirLeftAndTopEdgesOnly) {
    // The edges are left, top, right and bottom: x runs from 10 to 29 and y from 20 to 39, so
    // rectangles that share an edge never both claim a point.
    const TRect rect = TRect::FromEdges(10, 20, 30, 40);
    EXPECT_TRUE(HitTestRect(rect, 10, 20));
    EXPECT_TRUE(HitTestRect(rect, 29, 39));
    EXPECT_FALSE(HitTestRect(rect, 30, 25));
    EXPECT_FALSE(HitTestRect(rect, 15, 40));
    EXPECT_FALSE(HitTestRect(rect, 9, 25));
    EXPECT_FALSE(HitTestRect(rect, 15, 19));
}

TEST(GameInput, DecideAndCancelTakeTheKeyOrTheMouseButtonJustPressed) {
    struct Case {
        uint32_t bits;
        bool decide;
        bool cancel;
    };
    // Decide answers to 0x10 and 0x10000000, cancel to 0x20 and 0x20000000. With 0x30 both are
    // true, as neither hides the other.
    const Case cases[] = {
        {0x10, true, false},       {0x10000000, true, false},  {0x20, false, true},
        {0x20000000, false, true}, {0x40000000, false, false}, {0x30, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        TPadState state;
        PadRef pad(&state);
        state.SetButtons(c.bits);
        EXPECT_EQ(pad.IsDecidePressed(), c.decide);
        EXPECT_EQ(pad.IsCancelPressed(), c.cancel);
        // Held on: no longer a new press.
        state.SetButtons(c.bits);
        EXPECT_FALSE(pad.IsDecidePressed() || pad.IsCancelPressed());
    }
}

TEST(GameInput, AHeldDirectionRepeatsOnItsFirstFrameThenAtTheRepeatRate) {
    TPadState state;
    PadRef pad(&state);
    std::vector<int> frames;
    for (int frame = 1; frame <= 13; ++frame) {
        // Each SetButtons call stands for one frame, so the button is set again every time round
        // to count as held.
        state.SetButtons(0x2);
        if (pad.IsDownRepeat()) frames.push_back(frame);
        EXPECT_FALSE(pad.IsUpRepeat() || pad.IsLeftRepeat() || pad.IsRightRepeat());
    }
    // The press itself counts on frame 1, the first repeat comes eight frames later on 9, and then
    // one every second frame.
    EXPECT_EQ(frames, (std::vector<int>{1, 9, 11, 13}));
}

TEST(GameInput, PadsReadNothingUntilRegisteredAndAManagerWithoutDevicesIsSafe) {
    ASSERT_NE(GetPad(0), nullptr);
    EXPECT_FALSE(GetPad(0)->IsDecidePressed());
    EXPECT_NE(GetPad(2), nullptr);

    TInputManager manager;  // no devices
    PadRef pad0(&manager, 0);
    PadRef pad1(&manager, 1);
    RegisterPadRefs(&pad0, &pad1);
    EXPECT_EQ(GetPad(1), &pad1);
    EXPECT_EQ(GetPad(1)->GetState(), nullptr);
    EXPECT_EQ(GetPad(1)->PressedBits(), 0u);
    ASSERT_TRUE(manager.SetDeviceCount(2));
    // The same PadRef gave null before the devices existed, so it looks its state up on each call
    // instead of keeping the pointer from its construction.
    EXPECT_EQ(GetPad(1)->GetState(), manager.GetPadState(1));
    // The registered pads are locals; without this, GetPad would go on handing out pointers to
    // destroyed objects in later tests.
    RegisterPadRefs(nullptr, nullptr);
    EXPECT_NE(GetPad(1), &pad1);
}

TEST(GameInput, ForcingMouseActivityMakesTheNextTestTrue) {
    TInputManager manager;
    EXPECT_FALSE(manager.IsMouseActive());
    manager.ForceMouseActive();
    EXPECT_TRUE(manager.IsMouseActive());
    EXPECT_EQ(GetInputManager(), nullptr);  // no engine core in this test
}

TEST(GameInput, SystemSoundsNeedABankAndASound) {
    EXPECT_FALSE(PlaySystemSe(2, 0));
    TChannelBank bank;
    RegisterSystemSeBank(&bank);
    EXPECT_EQ(GetSystemSeBank(), &bank);
    EXPECT_FALSE(PlaySystemSe(2, 0));  // no channel 2
    // Clears the global pointer before the local bank is destroyed.
    RegisterSystemSeBank(nullptr);
}

}  // namespace
