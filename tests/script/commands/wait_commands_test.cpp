// The wait and click commands 0x1101-0x1109, run from assembled listings by the headless engine's
// frames.

#include <gtest/gtest.h>

#include <string>

#include "platform/time/clock.h"
#include "script/engine/dwarf.h"
#include "script/ui/text_output.h"
#include "script/ui/timed_dwarfs.h"
#include "tests/support/engine_frame_fixture.h"

namespace {

class WaitCommandsTest : public EngineFrameFixture {
  protected:
    void WriteFiles() override {
        // Without a size command an icon's size is its first picture's.
        WriteIcon("line", 0xFF0000, false);
        WriteIcon("page", 0x0000FF, false);
    }
    ClickDwarf& ClickWait() { return *core_->GetClickDwarf(); }
    ClickGotoDwarf& ClickJump() { return *core_->GetClickGotoDwarf(); }
    bool Listed(const Dwarf* dwarf) { return core_->GetDwarfList()->Contains(dwarf); }
};

TEST_F(WaitCommandsTest, TimedWaitsHoldTheThreadOnTheGameClock) {
    Start("    wait 500\n" + Store("A", 1) + "    click\n");
    const SoundWaitDwarf& wait = *core_->GetSoundWaitDwarf();
    ASSERT_TRUE(FramesUntil([&] { return Listed(&wait); }));
    EXPECT_EQ(wait.GetType(), SoundWaitDwarf::kTypeTime);
    EXPECT_EQ(wait.GetArg(), 500);
    Frames(3, 100);
    EXPECT_EQ(Int(u"A"), 0);
    Frames(4, 100);
    EXPECT_EQ(Int(u"A"), 1);

    // Until a game time: the clock now and 300 ms.
    const int32_t until = static_cast<int32_t>(platform::TimeGetTime() + 300);
    Start("    wait.until " + std::to_string(until) + "\n" + Store("A", 1) + "    click\n");
    ASSERT_TRUE(FramesUntil([&] { return Listed(core_->GetWaitDwarf()); }));
    EXPECT_EQ(core_->GetWaitDwarf()->GetUntil(), until);
    Frames(2, 100);
    EXPECT_EQ(Int(u"A"), 0);
    Frames(3, 100);
    EXPECT_EQ(Int(u"A"), 1);
}

TEST_F(WaitCommandsTest, ClickWaitsTakeTheirActionAndIcon) {
    const struct {
        const char* listing;
        int32_t action;
        int32_t iconType;
        bool windowShown;  // the line and page waits show the current window
    } cases[] = {
        {"click", 0, 0, false},
        {"click 1", 0, 1, false},
        {"click 2", 0, 2, false},
        // Larger icon numbers are the page icon.
        {"click 5", 0, 2, false},
        // Two arguments are outside the range: none is read, the icon is 0.
        {"frame\n    push.i 1\n    push.i 2\n    exec! 0x1103", 0, 0, false},
        {"click.line", 1, 1, true},
        {"click.page", 2, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.listing);
        Start(std::string("    ") + c.listing + "\n" + Store("A", 1) + "    click\n");
        Frames(2);
        EXPECT_TRUE(Listed(&ClickWait()));
        EXPECT_EQ(ClickWait().GetAction(), c.action);
        EXPECT_EQ(ClickWait().GetIconType(), c.iconType);
        EXPECT_EQ(Window().Blend, c.windowShown ? 255 : 0);
        // Window 0's line icon is 0, its page icon 1.
        EXPECT_EQ(InInterfaceLayer(&ClickWait().Icon(0)), c.iconType == 1);
        EXPECT_EQ(InInterfaceLayer(&ClickWait().Icon(1)), c.iconType == 2);
        // Placement 0x22: the bottom right corner of window 0's area (24, 320)-(600, 456).
        if (c.iconType > 0) {
            EXPECT_EQ(ClickWait().Icon(c.iconType - 1).GetBasePosition(), TPoint(600 - 16, 456 - 16));
        }
        EXPECT_EQ(Int(u"A"), 0);
        Click();
        Frame();
        EXPECT_EQ(Int(u"A"), 1);
    }
}

TEST_F(WaitCommandsTest, ClickModeTakesOneToThreeArguments) {
    const struct {
        const char* listing;
        int32_t type, timeout, voiceTimeout;
    } cases[] = {
        {"click.mode 2", 2, 0, 0},
        {"click.mode 2, 300", 2, 300, 0},
        {"click.mode 0, -2, 40", 0, -2, 40},
        // Outside the range nothing changes: the reset mode is Type 1, Timeout -1.
        {"frame\n    exec! 0x1107", 1, -1, 0},
        {"frame\n    push.i 2\n    push.i 3\n    push.i 4\n    push.i 5\n    exec! 0x1107", 1, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.listing);
        Start(std::string("    ") + c.listing + "\n    click\n");
        Frames(2);
        EXPECT_EQ(ClickWait().GetType(), c.type);
        EXPECT_EQ(ClickWait().GetTimeout(), c.timeout);
        EXPECT_EQ(ClickWait().GetVoiceTimeout(), c.voiceTimeout);
    }
}

TEST_F(WaitCommandsTest, IconPlacementSetsOneIconOfTheCurrentWindow) {
    const struct {
        const char* listing;
        int32_t icon;  // the icon that changed, -1: none
        int32_t align;
        TPoint offset;
    } cases[] = {
        {"click.icon 1, 0x11", 1, 0x11, TPoint(0, 0)},
        {"click.icon 0, 0x12, 3", 0, 0x12, TPoint(3, 0)},
        {"click.icon 0, 0x12, 3, -4", 0, 0x12, TPoint(3, -4)},
        // Only the line (0) and the page (1) icon can be placed.
        {"click.icon 2, 0x12, 3, -4", -1, 0, TPoint()},
        // With one argument or five all four values are 0: the line icon at 0 (0, 0).
        {"frame\n    push.i 1\n    exec! 0x1108", 0, 0, TPoint(0, 0)},
        {"frame\n    push.i 1\n    push.i 2\n    push.i 3\n    push.i 4\n    push.i 5\n    exec! 0x1108", 0,
         0, TPoint(0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.listing);
        for (int32_t window : {0, 3}) {
            Start(std::string("    ") + c.listing + "\n    click\n");
            ASSERT_TRUE(engine_.GetDoc()->SetFrameNo(window));
            Frames(2);
            for (int32_t icon = 0; icon < ClickDwarf::kIconCount; ++icon) {
                const bool changed = c.icon >= 0 && icon == 2 * window + c.icon;
                EXPECT_EQ(ClickWait().GetAlign(icon), changed ? c.align : ClickDwarf::kDefaultAlign) << icon;
                EXPECT_EQ(ClickWait().GetOffset(icon), changed ? c.offset : TPoint(0, 0)) << icon;
            }
        }
    }
}

TEST_F(WaitCommandsTest, ArmingAgainReplacesThePositionAndDisarmingAnIdleJumpChangesNothing) {
    Start("    click.goto 1234\n    click.goto 99\n    click\n");
    Frames(3);
    EXPECT_EQ(ClickJump().GetPosition(), 99);
    EXPECT_FALSE(ClickJump().Finished());
    EXPECT_TRUE(Listed(&ClickJump()));
    EXPECT_FALSE(ClickJump().BlocksThread()) << "the script does not wait for the jump";
    EXPECT_EQ(ClickJump().GetThread(), core_->GetThread(0));

    // Disarmed: finished and at -1.
    Start("    click.goto 1234\n    click.goto.off\n    click\n");
    Frames(3);
    EXPECT_EQ(ClickJump().GetPosition(), -1);
    EXPECT_TRUE(ClickJump().Finished());
    EXPECT_FALSE(Listed(&ClickJump()));

    // Idle: nothing to disarm.
    Start("    click.goto.off\n    click\n");
    Frames(2);
    EXPECT_EQ(ClickJump().GetPosition(), -1);
    EXPECT_TRUE(ClickJump().Finished());
    EXPECT_FALSE(Listed(&ClickJump()));
    EXPECT_EQ(ClickJump().GetThread(), nullptr);
}

}  // namespace
