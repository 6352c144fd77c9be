/*
 * Checks the seven-icon command menu in two ways: directly, by requests, keys and pointer, and
 * through the root task, which takes numbered script commands and writes the choice to a script
 * variable. The menu has to slide in and become idle before it accepts a run request, and one more
 * frame brings it to its input step. From there keys and pointer share one cursor, and the icon
 * animations and played sounds show what each move did.
 */
#include "game/screens/command_menu_window.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/game/screens/menu_window_fixture.h"

namespace {

class CommandMenuWindowTest : public menu_window_fixture::MenuWindowFixture {
  protected:
    // Shown and in its input step, the pointer on no icon.
    CommandMenuWindow& OpenForInput() {
        // The order matters: a run request is taken only by an idle menu, which needs the 11
        // frames of the slide, and the frame after it enters the input step.
        CommandMenuWindow& menu = Open(std::make_unique<CommandMenuWindow>());
        menu.RequestShow(0);
        Frames(11);
        EXPECT_TRUE(menu.RequestRun());
        Frame();
        return menu;
    }
    // Where icon i lies once the menu has slid in.
    static int32_t IconX(int32_t i) { return 470 + kCellX[i]; }
    static int32_t IconY(int32_t i) { return 206 + kCellY[i]; }

    // Two columns 101 pixels apart and three rows 33 apart, with icon 6 alone in a fourth row
    // between the columns. Even icons are in the left column and odd ones in the right.
    static constexpr int32_t kCellX[7] = {0, 101, 0, 101, 0, 101, 50};
    static constexpr int32_t kCellY[7] = {0, 0, 33, 33, 66, 66, 99};
};

TEST_F(CommandMenuWindowTest, SlidesInOverElevenFramesAndOutAgain) {
    CommandMenuWindow& menu = Open(std::make_unique<CommandMenuWindow>());
    EXPECT_EQ(menu.GetX(), 640.0f);
    EXPECT_TRUE(menu.RequestShow(0));
    // The menu moves 16 pixels a frame: 640 - 10 * 16 = 480. The 11th step would reach 464, so it
    // is cut short at 470.
    Frames(10);
    EXPECT_EQ(menu.GetX(), 480.0f);
    EXPECT_FALSE(menu.IsIdle());
    Frame();
    EXPECT_EQ(menu.GetX(), 470.0f);
    EXPECT_TRUE(menu.IsIdle());
    ASSERT_EQ(Drawn(20).size(), 7u);
    for (int32_t i = 0; i < 7; ++i) {
        EXPECT_EQ(Drawn(20)[i]->GetX(), IconX(i));
        EXPECT_EQ(Drawn(20)[i]->GetY(), IconY(i));
        // Each icon owns a block of four animations: 4 * i is the plain look and 4 * i + 1 the
        // highlighted one.
        EXPECT_EQ(menu.GetIcon(i)->GetAnimation(), 4 * i);
    }

    EXPECT_TRUE(menu.RequestHide(false));
    // The way out takes 11 frames as well, since 470 + 11 * 16 = 646 is held to 640. The menu
    // still counts as shown there and is put away one frame later.
    Frames(11);
    EXPECT_EQ(menu.GetX(), 640.0f);
    EXPECT_TRUE(menu.IsShown());
    Frame();
    EXPECT_FALSE(menu.IsShown());
    EXPECT_TRUE(menu.IsIdle());
    EXPECT_TRUE(Drawn(20).empty());
}

TEST_F(CommandMenuWindowTest, AHideTakenWhileBusyRestartsTheHideStep) {
    CommandMenuWindow& menu = Open(std::make_unique<CommandMenuWindow>());
    menu.RequestShow(0);
    Frames(3);
    EXPECT_EQ(menu.GetX(), 592.0f);
    // Unlike a run request, a hide is accepted in mid-slide and turns the menu round where it is:
    // 592 + 16 = 608.
    EXPECT_TRUE(menu.RequestHide(false));
    Frame();
    EXPECT_EQ(menu.GetX(), 608.0f);
    EXPECT_TRUE(menu.RequestHide(true));  // again while sliding out: now it ends the task
    Frames(3);
    EXPECT_EQ(menu.GetX(), 640.0f);
    Frames(4);
    EXPECT_EQ(tasks_.Find(CommandMenuWindow::kTaskId), nullptr);
}

TEST_F(CommandMenuWindowTest, KeysFollowTheNavigationTable) {
    enum { kL, kR, kU, kD };
    // In the order of the enum above, which is also the column order of the table.
    const uint8_t keys[4] = {kKeyLeft, kKeyRight, kKeyUp, kKeyDown};
    // Icon -> target for left, right, up, down; -1 stays put.
    const int32_t table[6][4] = {{-1, 1, 6, 2}, {0, -1, 6, 3}, {-1, 3, 0, 4},
                                 {2, -1, 1, 5}, {-1, 5, 2, 6}, {4, -1, 3, 6}};
    CommandMenuWindow& menu = OpenForInput();
    // Icon 6 is left out because its targets depend on the column it was reached from; the next
    // test covers it.
    for (int32_t icon = 0; icon < 6; ++icon) {
        for (int direction = kL; direction <= kD; ++direction) {
            SCOPED_TRACE(testing::Message() << "icon " << icon << " direction " << direction);
            menu.SetCursor(icon);
            // Cleared for each tap, so that the list holds just the sound of this move. A key that
            // leads nowhere must stay silent.
            sounds_.played.clear();
            Tap(keys[direction]);
            const int32_t target = table[icon][direction];
            EXPECT_EQ(menu.GetCursor(), target < 0 ? icon : target);
            EXPECT_EQ(sounds_.played, target < 0 ? std::vector<int32_t>{} : std::vector<int32_t>{1});
            if (target >= 0) {
                EXPECT_EQ(menu.GetIcon(target)->GetAnimation(), 4 * target + 1);
                EXPECT_EQ(menu.GetIcon(icon)->GetAnimation(), 4 * icon);
            }
        }
    }
}

TEST_F(CommandMenuWindowTest, TheBottomIconRemembersItsColumn) {
    struct Case {
        int32_t start;
        std::vector<uint8_t> keys;
        std::vector<int32_t> cursors;
    };
    // From icon 6, up goes to 4 plus the column and down wraps to 0 plus the column, while left
    // and right stay. Starting at 1, up enters icon 6 with column 1, so the next up gives 5.
    const Case cases[] = {
        {4, {kKeyDown, kKeyUp}, {6, 4}},
        {5, {kKeyDown, kKeyUp}, {6, 5}},
        {4, {kKeyDown, kKeyDown}, {6, 0}},
        {5, {kKeyDown, kKeyDown}, {6, 1}},
        {1, {kKeyUp, kKeyUp}, {6, 5}},
        {0, {kKeyUp, kKeyDown}, {6, 0}},
        {5, {kKeyDown, kKeyLeft, kKeyRight}, {6, 6, 6}},
    };
    CommandMenuWindow& menu = OpenForInput();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.start);
        menu.SetCursor(c.start);
        std::vector<int32_t> cursors;
        for (uint8_t key : c.keys) {
            Tap(key);
            cursors.push_back(menu.GetCursor());
        }
        EXPECT_EQ(cursors, c.cursors);
    }

    // The pointer leaves the column as it was: reached from 5, then left and pointed at again.
    menu.SetCursor(5);
    Tap(kKeyDown);
    EXPECT_EQ(menu.GetColumn(), 1);
    // Icon 0 lies in column 0, so this would show up as a changed column if pointing counted like
    // a key move.
    PointAt(IconX(0) + 5, IconY(0) + 5);
    Frame();
    PointAt(IconX(6) + 5, IconY(6) + 5);
    Frame();
    EXPECT_EQ(menu.GetCursor(), 6);
    EXPECT_EQ(menu.GetColumn(), 1);
    Tap(kKeyUp);
    EXPECT_EQ(menu.GetCursor(), 5);
}

TEST_F(CommandMenuWindowTest, ThePointerChoosesAndDecideNeedsAnIcon) {
    CommandMenuWindow& menu = OpenForInput();
    EXPECT_EQ(menu.GetCursor(), -1);  // the pointer took over at once, on no icon
    Tap(kKeyDecide);
    EXPECT_EQ(menu.GetChoice(), -1);
    Tap(kKeyRight);  // any direction from no icon goes to icon 0
    EXPECT_EQ(menu.GetCursor(), 0);

    sounds_.played.clear();
    // A point 89 right of and 19 below the corner still belongs to icon 3. One click does both
    // steps, the move (sound 1) and the decision (sound 2).
    Click(IconX(3) + 89, IconY(3) + 19);
    EXPECT_EQ(menu.GetChoice(), 3);
    EXPECT_EQ(sounds_.played, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(menu.GetIcon(3)->GetAnimation(), 13);
    EXPECT_EQ(menu.GetIcon(0)->GetAnimation(), 0);
    // Chosen, but busy until the script hides it.
    Frames(3);
    EXPECT_FALSE(menu.IsIdle());
    EXPECT_FALSE(menu.RequestRun());
}

TEST_F(CommandMenuWindowTest, SetCursorHighlightsAtOnceAndKeepsScriptNumbersInRange) {
    CommandMenuWindow& menu = Open(std::make_unique<CommandMenuWindow>());
    menu.RequestShow(0);
    Frames(11);
    menu.SetCursor(0);
    menu.SetCursor(2);
    EXPECT_EQ(menu.GetCursor(), 2);
    EXPECT_EQ(menu.GetIcon(2)->GetAnimation(), 9);
    EXPECT_EQ(menu.GetIcon(0)->GetAnimation(), 1);  // the old one stays lit until the next move

    // A number outside the seven icons from the script: above 6 is 6, below -1 is -1.
    menu.SetCursor(9);
    EXPECT_EQ(menu.GetCursor(), 6);
    EXPECT_EQ(menu.GetIcon(6)->GetAnimation(), 25);
    menu.SetCursor(-7);
    EXPECT_EQ(menu.GetCursor(), -1);
    menu.SetCursor(0x7FFFFFFF);
    EXPECT_EQ(menu.GetCursor(), 6);
    // Keys from a clamped cursor still follow the table.
    ASSERT_TRUE(menu.RequestRun());
    // The pointer takes the cursor over on the first input frame, so it has to rest on icon 6 to
    // keep the cursor there for the key.
    PointAt(IconX(6) + 5, IconY(6) + 5);
    Frame();
    Tap(kKeyDown);
    EXPECT_EQ(menu.GetCursor(), 0);
}

TEST_F(CommandMenuWindowTest, TheRootTaskWritesTheChoiceToRoomMenuResult) {
    StartRoot<CommandMenuWindow>();
    EXPECT_TRUE(Command(210));
    EXPECT_TRUE(Command(211));
    EXPECT_FALSE(Command(212));  // still sliding in: pending
    // Bounded, so a command that is never taken fails the next check instead of hanging the test.
    for (int i = 0; i < 20 && root_->GetPendingCommand() >= 0; ++i) Frame();
    EXPECT_EQ(root_->GetStep(), RootGameTask::kStepWaitCommandMenu);
    EXPECT_TRUE(Command(216, 40));  // the script's cursor, kept in range
    auto* menu = dynamic_cast<CommandMenuWindow*>(tasks_.Find(CommandMenuWindow::kTaskId));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetCursor(), 6);

    // A value that no icon has, so the 4 read later must have been written by the root task.
    Memory().SetInt(u"$RoomMenuResult", -1);
    Frame();
    Tap(kKeyUp);  // 6 -> 4 (column 0)
    EXPECT_EQ(menu->GetCursor(), 4);
    Tap(kKeyDecide);
    Frame();
    EXPECT_EQ(Memory().GetInt(u"$RoomMenuResult", 0), 4);
    EXPECT_EQ(root_->GetStep(), RootGameTask::kStepRunScript);

    EXPECT_TRUE(Command(214));  // taken although the menu is still in its input step
    Frames(15);
    EXPECT_EQ(tasks_.Find(CommandMenuWindow::kTaskId), nullptr);
}

}  // namespace
