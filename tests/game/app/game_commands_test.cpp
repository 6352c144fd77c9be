#include "game/app/game_commands.h"

#include <gtest/gtest.h>

#include <string>

#include "game/app/root_game_task.h"
#include "script/state/image_shown_table.h"
#include "tests/game/app/root_task_fixture.h"

namespace {

namespace id = game_window_id;

// The root task running an idle script, its commands issued as the hook hands them over.
class GameCommandsTest : public root_task_fixture::RootTaskTest {
  protected:
    void Run() {
        Start("");
        Frames(2);
    }
    void SetDate(int32_t year, int32_t month, int32_t day = 1) {
        SetVariable(u"$Year", year);
        SetVariable(u"$Month", month);
        SetVariable(u"$Day", day);
    }
};

struct MonthCase {
    int32_t year, month;
    int32_t gameM, gameY, startWeek, days, season;
};

TEST_F(GameCommandsTest, MonthInformation) {
    Run();
    const MonthCase cases[] = {
        {1440, 4, 0, 0, 3, 30, 0},   // the game's first month
        {1441, 3, 11, 0, 1, 31, 0},  //
        {1441, 4, 12, 1, 4, 30, 0},  //
        {1440, 3, -1, 0, 0, 31, 0},  // before the first month: truncated toward zero
        {1440, 2, -2, 0, 6, 29, 3},  // leap year
        {1440, 12, 8, 0, 2, 31, 3},  //
        {1441, 1, 9, 0, 5, 31, 3},   //
        {1440, 6, 2, 0, 1, 30, 1},   //
        {1440, 9, 5, 0, 2, 30, 2},   //
    };
    for (const MonthCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + "/" + std::to_string(c.month));
        SetDate(c.year, c.month);
        EXPECT_TRUE(Command(100));
        EXPECT_EQ(root_->GetPendingCommand(), -1);
        EXPECT_EQ(Variable(u"$GameM"), c.gameM);
        EXPECT_EQ(Variable(u"$GameY"), c.gameY);
        EXPECT_EQ(Variable(u"$MonthStartWeek"), c.startWeek);
        EXPECT_EQ(Variable(u"$MonthDays"), c.days);
        EXPECT_EQ(Variable(u"$Season"), c.season);
    }
}

// A month outside 1-12 never reads outside the season table: it counts as the nearest month.
TEST_F(GameCommandsTest, MonthOutOfRangeCountsAsTheNearestMonth) {
    Run();
    for (int32_t month : {0, -5, 13, 1000}) {
        SCOPED_TRACE(month);
        const int32_t nearest = month < 1 ? 1 : 12;
        SetDate(1440, month);
        EXPECT_TRUE(Command(100));
        EXPECT_EQ(Variable(u"$Season"), 3);
        EXPECT_EQ(Variable(u"$MonthDays"), 31);
        EXPECT_EQ(Variable(u"$GameM"), 1440 * 12 + nearest - 17284);
    }
}

TEST_F(GameCommandsTest, NextDayCrossesTheLeapDayAndTheYear) {
    Run();
    struct Case {
        int32_t y, m, d, ny, nm, nd, week, gameM;
    };
    const Case cases[] = {
        {1440, 2, 28, 1440, 2, 29, 6, -2}, {1440, 2, 29, 1440, 3, 1, 0, -1}, {1441, 2, 28, 1441, 3, 1, 1, 11},
        {1440, 12, 31, 1441, 1, 1, 5, 9},  {1441, 3, 31, 1441, 4, 1, 4, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.y) + "/" + std::to_string(c.m) + "/" + std::to_string(c.d));
        SetDate(c.y, c.m, c.d);
        SetVariable(u"$MonthDays", -1);
        EXPECT_TRUE(Command(101));
        EXPECT_EQ(Variable(u"$Year"), c.ny);
        EXPECT_EQ(Variable(u"$Month"), c.nm);
        EXPECT_EQ(Variable(u"$Day"), c.nd);
        EXPECT_EQ(Variable(u"$Week"), c.week);
        EXPECT_EQ(Variable(u"$GameM"), c.gameM);
        EXPECT_EQ(Variable(u"$GameY"), c.gameM / 12);
        EXPECT_EQ(Variable(u"$MonthDays"), -1) << "left to command 100";
    }
}

TEST_F(GameCommandsTest, ImageTableCommands) {
    Run();
    EXPECT_TRUE(Command(105));
    EXPECT_EQ(Variable(u"$RESULT"), 1) << "an empty table is all shown";

    const std::u16string definition = u"\uFEFF1,a.png\r\n2,b.png\r\n";
    folder_.WriteHost("imgdisp.txt", std::string(reinterpret_cast<const char*>(definition.data()),
                                                 definition.size() * sizeof(char16_t)));
    TImgDispTable& table = *engine_.GetImgDispTable();
    ASSERT_TRUE(table.Load(u"imgdisp.txt"));
    table.SetShown(1);
    EXPECT_TRUE(Command(105));
    EXPECT_EQ(Variable(u"$RESULT"), 0);
    EXPECT_TRUE(Command(104));
    EXPECT_TRUE(table.IsShown(2));
    EXPECT_TRUE(Command(105));
    EXPECT_EQ(Variable(u"$RESULT"), 1);
}

TEST_F(GameCommandsTest, CodesWithoutAHandlerAndWithoutEffectAreDoneAtOnce) {
    Run();
    SetDate(1440, 4, 1);
    for (int32_t code : {0, 1, 99, 102, 103, 106, 109, 114, 119, 126, 199, 226, 227, 276, 280, 999, 100000}) {
        SCOPED_TRACE(code);
        EXPECT_TRUE(Command(code));
        EXPECT_EQ(root_->GetPendingCommand(), -1);
    }
    EXPECT_EQ(Variable(u"$Day"), 1);
    EXPECT_EQ(tasks_.GetCount(), 1);
}

// The image menu's commands belong to the bonus program: the game's root task does each at once and
// opens nothing, even with a window to make under the image menu's id.
TEST_F(GameCommandsTest, TheGameHasNoImageMenuCommands) {
    Openable(98);
    Run();
    for (int32_t code : {280, 281, 282}) {
        EXPECT_TRUE(Command(code)) << code;
        EXPECT_EQ(root_->GetPendingCommand(), -1);
    }
    Frames(2);
    EXPECT_EQ(tasks_.Find(98), nullptr);
    EXPECT_EQ(root_->GetStep(), RootGameTask::kStepRunScript);
}

// Hides, closes and idle tests for a window that does not exist are done; show, feed, animate and
// run wait for the window.
TEST_F(GameCommandsTest, MissingWindow) {
    Run();
    for (int32_t code : {113, 118, 123, 124, 133, 134, 143, 144, 153, 154, 163, 173, 174, 183,
                         184, 203, 213, 214, 223, 224, 243, 244, 253, 263, 264, 273, 274, 125,
                         135, 145, 155, 164, 185, 215, 225, 245, 265, 275, 186, 216}) {
        EXPECT_TRUE(Command(code)) << code;
    }
    for (int32_t code : {111, 116, 121, 122, 131, 132, 141, 142, 151, 152, 161, 171, 181, 201, 211, 221,
                         241, 242, 251, 261, 262, 271, 272, 112, 117, 162, 172, 182, 202, 212, 222, 252}) {
        EXPECT_FALSE(Command(code)) << code;
        EXPECT_EQ(root_->GetPendingCommand(), code);
    }
    EXPECT_EQ(root_->GetStep(), RootGameTask::kStepRunScript);
}

TEST_F(GameCommandsTest, OpenCreatesTheWindowOnceUnderItsId) {
    Openable(id::kStatus);
    Openable(id::kAlbum);
    Openable(id::kMoney);
    Run();
    EXPECT_TRUE(Command(240));
    EXPECT_TRUE(Command(150, 3));
    ASSERT_NE(Window(id::kStatus), nullptr);
    EXPECT_EQ(Log(id::kStatus).starts, 1) << "started when added";
    EXPECT_TRUE(Command(150));
    EXPECT_EQ(Log(id::kStatus).starts, 1);
    EXPECT_TRUE(Command(250, 1));
    EXPECT_EQ(Log(id::kAlbum).openArgument, 1);
    EXPECT_TRUE(Command(110)) << "no factory: done, nothing made";
    EXPECT_EQ(tasks_.Find(id::kTitleMenu), nullptr);
    EXPECT_EQ(tasks_.GetCount(), 4);
}

TEST_F(GameCommandsTest, FeedsPassTheWindowsVariables) {
    Openable(id::kDate);
    Openable(id::kName);
    Openable(id::kBody);
    Run();
    SetDate(1441, 5, 6);
    const std::pair<std::u16string_view, int32_t> values[] = {
        {u"$Age", 12},    {u"$Gold", 500}, {u"$Policy", 2}, {u"$Height", 140},
        {u"$Weight", 33}, {u"$Bust", 70},  {u"$Waist", 55}, {u"$Hip", 72},
    };
    for (const auto& [name, value] : values) SetVariable(name, value);
    EXPECT_TRUE(Command(120));
    EXPECT_TRUE(Command(130));
    EXPECT_TRUE(Command(140));
    EXPECT_EQ(Log(id::kDate).feeds, (std::vector<std::vector<int32_t>>{{1441, 5, 6}}));
    EXPECT_EQ(Log(id::kName).feeds, (std::vector<std::vector<int32_t>>{{12, 500}}));
    EXPECT_EQ(Log(id::kBody).feeds, (std::vector<std::vector<int32_t>>{{2, 140, 33, 70, 55, 72}}));
    SetVariable(u"$Gold", 650);
    EXPECT_TRUE(Command(132));
    EXPECT_EQ(Log(id::kName).feeds.back(), (std::vector<int32_t>{12, 650}));
    EXPECT_TRUE(Command(130)) << "open again: nothing, no feed";
    EXPECT_EQ(Log(id::kName).feeds.size(), 2u);
}

// Hides are refused while the window slides; keep leaves it registered, end frees the id.
TEST_F(GameCommandsTest, HideKeepAndEnd) {
    Openable(id::kSaveLoad);
    Openable(id::kDate, 3);
    Run();
    EXPECT_TRUE(Command(220));
    EXPECT_TRUE(Command(223));
    EXPECT_EQ(Log(id::kSaveLoad).hides, std::vector<bool>{false});
    Frames(2);
    EXPECT_NE(Window(id::kSaveLoad), nullptr);
    EXPECT_TRUE(Command(224));
    Frames(2);
    EXPECT_EQ(tasks_.Find(id::kSaveLoad), nullptr);
    EXPECT_TRUE(Log(id::kSaveLoad).ended);

    EXPECT_TRUE(Command(120));
    EXPECT_TRUE(Command(121));  // slides in for three frames
    EXPECT_FALSE(Command(125)) << "idle test while busy";
    EXPECT_FALSE(Command(123));
    Frames(2);
    EXPECT_EQ(root_->GetPendingCommand(), 123);
    EXPECT_TRUE(FramesUntil([&] { return root_->GetPendingCommand() == -1; }, 3)) << "done once idle";
    EXPECT_EQ(Log(id::kDate).hides, std::vector<bool>{false});
    EXPECT_TRUE(Command(125));
}

// 163 is done at once; only a schedule that takes the hide (it is idle) is waited for until it is gone.
TEST_F(GameCommandsTest, ScheduleCloseBusyAndIdle) {
    Openable(id::kSchedule, 2);
    Run();
    EXPECT_TRUE(Command(160));
    EXPECT_TRUE(Command(161));  // busy for two frames
    EXPECT_TRUE(Command(163));
    EXPECT_TRUE(Log(id::kSchedule).hides.empty());
    EXPECT_EQ(root_->GetStep(), RootGameTask::kStepRunScript);
    Frames(2);
    ASSERT_TRUE(Window(id::kSchedule)->IsIdle());
    EXPECT_TRUE(Command(163));
    EXPECT_EQ(Log(id::kSchedule).hides, std::vector<bool>{true});
    EXPECT_EQ(root_->GetStep(), RootGameTask::kStepWaitScheduleEnd);
    EXPECT_TRUE(FramesUntil([&] { return root_->GetStep() == RootGameTask::kStepRunScript; }, 3));
    EXPECT_EQ(tasks_.Find(id::kSchedule), nullptr);
}

TEST_F(GameCommandsTest, AnimateListResetAndCursor) {
    Openable(id::kMoney, 2);
    Openable(id::kShop);
    Openable(id::kCommandMenu);
    Run();
    EXPECT_TRUE(Command(240));
    EXPECT_TRUE(Command(242));
    EXPECT_FALSE(Command(242)) << "refused while counting";
    EXPECT_TRUE(FramesUntil([&] { return root_->GetPendingCommand() == -1; }, 3));
    EXPECT_EQ(Log(id::kMoney).animates, 2);
    EXPECT_TRUE(Command(180));
    EXPECT_TRUE(Command(186));
    EXPECT_EQ(Log(id::kShop).listResets, 1);
    EXPECT_TRUE(Command(210));
    EXPECT_TRUE(Command(216, 3));
    EXPECT_EQ(Log(id::kCommandMenu).cursors, std::vector<int32_t>{3});
}

// A command that waits for a window nobody opened says so once, after the bounded wait, and keeps
// waiting.
TEST_F(GameCommandsTest, WaitForAWindowNeverOpenedIsReportedOnce) {
    Run();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Command(121));
    for (int i = 1; i < RootGameTask::kMissingWindowReportFrames - 1; ++i) root_->DispatchGameCommand();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(root_->DispatchGameCommand());
    for (int i = 0; i < 2 * RootGameTask::kMissingWindowReportFrames; ++i) root_->DispatchGameCommand();
    const std::string output = testing::internal::GetCapturedStderr();
    EXPECT_EQ(output,
              "warning 0x1100: game command 121 has waited 600 frames for window 15, which is not open\n");
    EXPECT_EQ(root_->GetPendingCommand(), 121);
}

}  // namespace
