/*
 * Drives the bonus root task through its script commands and checks the two menus it opens, the
 * image menu and the title menu. A command that answers true was taken; one that answers false
 * stays pending in the root task, which tries it again in later frames. Starting a selection moves
 * the root task to a waiting step, and the result goes into the script's select variable before
 * the script runs on. The frame counts between the checks are part of what is tested.
 */
#include "bonus/app/bonus_root_game_task.h"

#include <gtest/gtest.h>

#include "bonus/screens/bonus_title_menu_window.h"
#include "bonus/screens/image_menu_window.h"
#include "tests/bonus/image_menu_fixture.h"

namespace {

constexpr int32_t kImageMenu = ImageMenuWindow::kTaskId;

class BonusRootGameTaskTest : public image_menu_fixture::ImageMenuFixture {
  protected:
    // The root task with the image menu open on the index picture.
    ImageMenuWindow& OpenImageMenu() {
        StartBonusRoot();
        Memory().SetString(u"$ImgMenuBmpName", kPictureName);
        EXPECT_TRUE(Command(BonusRootGameTask::kOpenImageMenu));
        auto* menu = dynamic_cast<ImageMenuWindow*>(tasks_.Find(kImageMenu));
        EXPECT_NE(menu, nullptr);
        EXPECT_TRUE(menu->HasPicture());
        // The second open is taken as done but leaves the first window in place, so references to
        // the menu stay valid.
        EXPECT_TRUE(Command(BonusRootGameTask::kOpenImageMenu)) << "open again: nothing";
        EXPECT_EQ(tasks_.Find(kImageMenu), menu);
        return *menu;
    }
    bool RootRunsScript() { return root_->GetStep() == RootGameTask::kStepRunScript; }
};

TEST_F(BonusRootGameTaskTest, ASelectionWritesTheDecidedItemAndTheCancelMarkAsMinusOne) {
    ImageMenuWindow& menu = OpenImageMenu();
    struct Case {
        int32_t x, y;
        int32_t select;
    };
    // The points lie in the three areas of the 64 x 48 picture: x 10 is in the left half (5), (40,
    // 5) in the top right quarter (the cancel mark) and (40, 40), below row 24, in the bottom
    // right one (7).
    for (const Case c : {Case{10, 10, 5}, Case{40, 5, -1}, Case{40, 40, 7}}) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        // 77 is a result no case gives, so the variable shows whether the menu has written to it
        // yet.
        SetSelect(77);
        PointAt(c.x, c.y);
        ASSERT_TRUE(Command(BonusRootGameTask::kStartImageMenu));
        EXPECT_EQ(root_->GetStep(), BonusRootGameTask::kStepWaitImageMenu);
        Frame();
        // The menu itself holds the cancel mark; it turns into -1 only when the result is written
        // for the script.
        EXPECT_EQ(menu.GetItem(), c.select < 0 ? ImageMenuWindow::kCancelMark : c.select);
        Tap(kKeyDecide);
        EXPECT_EQ(Select(), 77) << "written a frame after the decision";
        Frame();
        EXPECT_EQ(Select(), c.select);
        EXPECT_TRUE(menu.IsIdle());
        Frame();
        EXPECT_TRUE(RootRunsScript());
    }
    EXPECT_TRUE(Command(BonusRootGameTask::kCloseImageMenu));
    Frames(3);
    EXPECT_EQ(tasks_.Find(kImageMenu), nullptr);
    EXPECT_TRUE(Command(BonusRootGameTask::kCloseImageMenu)) << "no menu: done";
}

TEST_F(BonusRootGameTaskTest, ADecideOutsideThePictureDoesNothingAndCloseWaitsForTheSelection) {
    ImageMenuWindow& menu = OpenImageMenu();
    SetSelect(77);
    // Outside the 64 x 48 picture, so there is no item to decide and the selection goes on.
    PointAt(200, 200);
    ASSERT_TRUE(Command(BonusRootGameTask::kStartImageMenu));
    Frame();
    Tap(kKeyDecide);
    Frames(3);
    EXPECT_FALSE(menu.IsIdle());
    EXPECT_EQ(root_->GetStep(), BonusRootGameTask::kStepWaitImageMenu);
    EXPECT_EQ(Select(), 77);

    // The refused close is not lost: it stays pending while the selection runs. Once the click at
    // (10, 10) has decided item 5, it is carried out without being given again, the pending
    // command returns to -1 and the window goes.
    EXPECT_FALSE(Command(BonusRootGameTask::kCloseImageMenu));
    Frames(3);
    EXPECT_EQ(root_->GetPendingCommand(), BonusRootGameTask::kCloseImageMenu);
    ASSERT_EQ(tasks_.Find(kImageMenu), &menu);
    Click(10, 10);
    Frame();
    EXPECT_EQ(Select(), 5);
    Frames(3);
    EXPECT_EQ(root_->GetPendingCommand(), -1);
    EXPECT_EQ(tasks_.Find(kImageMenu), nullptr);
}

TEST_F(BonusRootGameTaskTest, StartWaitsForAnOpenMenu) {
    StartBonusRoot();
    EXPECT_FALSE(Command(BonusRootGameTask::kStartImageMenu));
    Frames(2);
    EXPECT_EQ(root_->GetPendingCommand(), BonusRootGameTask::kStartImageMenu);
    EXPECT_TRUE(RootRunsScript());
}

TEST_F(BonusRootGameTaskTest, TheTitleMenuWaitsForEverFromSixteenAndGivesUpAtOnceBelow) {
    StartBonusRoot();
    // The two values stand on either side of the limit: 16 waits without end, 15 is already too
    // short for a single wait.
    for (const int32_t time : {16, 15}) {
        SCOPED_TRACE(time);
        SetSelect(77);
        // As used here, 110 opens the title menu, 111 shows it with the time, 112 starts the
        // choice and 113 closes it.
        ASSERT_TRUE(Command(110));
        auto* menu = dynamic_cast<BonusTitleMenuWindow*>(tasks_.Find(TitleMenuWindow::kTaskId));
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(Command(111, time));
        Frames(12);
        ASSERT_TRUE(menu->IsIdle());
        ASSERT_TRUE(Command(112));
        if (time < 16) {
            Frame();  // the input's first frame ends it with -1
            Frame();
            EXPECT_TRUE(menu->IsIdle());
            Frame();
            EXPECT_EQ(Select(), -1);
        } else {
            Frames(600);
            EXPECT_FALSE(menu->IsIdle());
            EXPECT_EQ(root_->GetStep(), RootGameTask::kStepWaitTitleMenu);
            Tap(kKeyDown);
            Tap(kKeyDecide);
            Frames(2);
            EXPECT_EQ(Select(), 1) << "the player still chooses";
        }
        EXPECT_TRUE(RootRunsScript());
        ASSERT_TRUE(Command(113));
        Frames(25);
        // The window has to be gone before the next round, which opens a new one under the same
        // task id.
        ASSERT_EQ(tasks_.Find(TitleMenuWindow::kTaskId), nullptr);
    }
}

}  // namespace
