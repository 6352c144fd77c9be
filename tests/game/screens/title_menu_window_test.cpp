#include "game/screens/title_menu_window.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/game/screens/menu_window_fixture.h"

namespace {

using TitleMenuWindowTest = menu_window_fixture::MenuWindowFixture;

constexpr int32_t kItemX = 320;
constexpr int32_t kItemY[4] = {298, 325, 352, 379};

TEST_F(TitleMenuWindowTest, FadesInOverTenStepsOfATenthWithTheNormalAnimations) {
    TitleMenuWindow& menu = Open(std::make_unique<TitleMenuWindow>());
    Frame();
    EXPECT_TRUE(Drawn(20).empty());  // not shown yet

    EXPECT_TRUE(menu.RequestShow(1600));
    EXPECT_EQ(menu.GetIdleTime(), 100);
    Frame();
    ASSERT_EQ(Drawn(20).size(), 4u);
    const int32_t normal[4] = {4, 5, 6, 11};  // the album item gated off
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(menu.GetItem(i)->GetAnimation(), normal[i]);
        EXPECT_EQ(Drawn(20)[i]->GetX(), kItemX);
        EXPECT_EQ(Drawn(20)[i]->GetY(), kItemY[i]);
    }
    Frame();
    EXPECT_EQ(Drawn(20)[0]->GetOpacity(), 25u);  // 0.1 x 255
    Frames(8);
    EXPECT_LT(menu.GetOpacity(), 1.0f);
    Frame();  // the tenth step passes 1.0 and is clamped
    EXPECT_EQ(menu.GetOpacity(), 1.0f);
    EXPECT_EQ(Drawn(20)[3]->GetOpacity(), 255u);
    EXPECT_FALSE(menu.IsIdle());
    Frame();
    EXPECT_TRUE(menu.IsIdle());
}

TEST_F(TitleMenuWindowTest, KeysFollowTheNavigationTableOfTheAlbumGate) {
    struct Case {
        bool album;
        uint8_t key;
        std::vector<int32_t> cursors;  // after each press, from no item under the cursor
    };
    const Case cases[] = {
        {true, kKeyDown, {1, 2, 3, 0}},
        {true, kKeyUp, {3, 2, 1, 0}},
        {false, kKeyDown, {1, 2, 0, 1}},
        {false, kKeyUp, {2, 1, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "album " << c.album << " key " << int(c.key));
        Memory().SetBool(u"@AlbumEnable", c.album);
        TitleMenuWindow& menu = Open(std::make_unique<TitleMenuWindow>());
        ASSERT_EQ(menu.IsAlbumEnabled(), c.album);
        menu.RequestShow(16000);
        Frames(12);
        ASSERT_TRUE(menu.RequestRun());
        Frame();
        EXPECT_EQ(menu.GetCursor(), -1);  // the pointer takes over at once, and it is on no item
        std::vector<int32_t> cursors;
        for (size_t i = 0; i < c.cursors.size(); ++i) {
            Tap(c.key);
            cursors.push_back(menu.GetCursor());
        }
        EXPECT_EQ(cursors, c.cursors);
        const int32_t last = cursors.back();
        const int32_t before = cursors[cursors.size() - 2];
        EXPECT_EQ(menu.GetItem(last)->GetAnimation(), last);
        EXPECT_EQ(menu.GetItem(before)->GetAnimation(), before == 3 ? 7 : before + 4);
        EXPECT_EQ(menu.GetItem(3)->GetAnimation(), c.album ? (last == 3 ? 3 : 7) : 11);
        tasks_.KillAllAndClear();
    }
}

TEST_F(TitleMenuWindowTest, ThePointerChoosesAndTheAlbumItemOnlyWhenEnabled) {
    TitleMenuWindow& menu = Open(std::make_unique<TitleMenuWindow>());
    menu.RequestShow(16000);
    Frames(12);
    ASSERT_TRUE(menu.RequestRun());
    PointAt(kItemX + 5, kItemY[3] + 5);
    Frame();
    EXPECT_EQ(menu.GetCursor(), -1);  // album gated off: item 3 is not tested

    sounds_.played.clear();
    PointAt(kItemX + 5, kItemY[1] + 5);
    Frame();
    EXPECT_EQ(menu.GetCursor(), 1);
    EXPECT_EQ(menu.GetItem(1)->GetAnimation(), 1);
    EXPECT_EQ(sounds_.played, std::vector<int32_t>{1});

    // Off every item: the cursor clears and decide does nothing.
    PointAt(kItemX - 5, kItemY[1] + 5);
    Frame();
    EXPECT_EQ(menu.GetCursor(), -1);
    EXPECT_EQ(menu.GetItem(1)->GetAnimation(), 5);
    Tap(kKeyDecide);
    EXPECT_EQ(menu.GetChoice(), -1);
    EXPECT_FALSE(menu.IsIdle());

    // Items 2 and 3 sound 2 when decided, items 0 and 1 sound 0.
    sounds_.played.clear();
    Click(kItemX + 89, kItemY[2] + 19);
    EXPECT_EQ(menu.GetChoice(), 2);
    EXPECT_EQ(sounds_.played, (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(menu.IsIdle());
    ASSERT_TRUE(menu.RequestRun());
    PointAt(kItemX + 5, kItemY[0]);
    Frame();
    sounds_.played.clear();
    Tap(kKeyDecide);
    EXPECT_EQ(menu.GetChoice(), 0);
    EXPECT_EQ(sounds_.played, std::vector<int32_t>{0});
    tasks_.KillAllAndClear();

    Memory().SetBool(u"@AlbumEnable", true);
    TitleMenuWindow& album = Open(std::make_unique<TitleMenuWindow>());
    ASSERT_TRUE(album.RequestRun());  // without a show: input all the same, nothing drawn
    PointAt(kItemX + 5, kItemY[3] + 5);
    Frame();
    EXPECT_EQ(album.GetCursor(), 3);
    EXPECT_TRUE(Drawn(20).empty());
}

TEST_F(TitleMenuWindowTest, IdleTimeRunsOutWithChoiceMinusOne) {
    TitleMenuWindow& menu = Open(std::make_unique<TitleMenuWindow>());
    // 160 ms are 10 frames; the first input frame counts as mouse activity, which restarts them.
    menu.RequestShow(160);
    Frames(12);
    ASSERT_TRUE(menu.RequestRun());
    Frames(12);
    EXPECT_FALSE(menu.IsIdle());
    Frame();
    EXPECT_TRUE(menu.IsIdle());
    EXPECT_EQ(menu.GetChoice(), -1);

    // Below 16 ms the idle time is 0: the input ends in its first frame.
    menu.RequestShow(15);
    Frames(12);
    EXPECT_EQ(menu.GetIdleTime(), 0);
    ASSERT_TRUE(menu.RequestRun());
    Frame();
    EXPECT_EQ(menu.GetSubstep(), 2);
    Frame();
    EXPECT_TRUE(menu.IsIdle());
    EXPECT_EQ(menu.GetChoice(), -1);
}

TEST_F(TitleMenuWindowTest, HideFadesOutOverTwentyStepsThenKeepsOrEnds) {
    TitleMenuWindow& menu = Open(std::make_unique<TitleMenuWindow>());
    menu.RequestShow(16000);
    Frames(3);
    EXPECT_TRUE(menu.RequestHide(false));  // taken while fading in: the fade out starts from 0.2
    Frames(6);
    EXPECT_TRUE(menu.IsIdle());
    EXPECT_FALSE(menu.IsShown());
    EXPECT_TRUE(Drawn(20).empty());

    menu.RequestShow(16000);
    Frames(12);
    ASSERT_TRUE(menu.RequestHide(true));
    Frames(19);
    EXPECT_GT(menu.GetOpacity(), 0.0f);
    Frame();
    EXPECT_EQ(menu.GetOpacity(), 0.0f);
    EXPECT_TRUE(menu.IsShown());
    Frame();
    EXPECT_FALSE(menu.IsShown());
    Frames(2);
    EXPECT_EQ(tasks_.Find(TitleMenuWindow::kTaskId), nullptr);
}

TEST_F(TitleMenuWindowTest, TheRootTaskWritesTheChoiceOrTheTimeOutToSelect) {
    StartRoot<TitleMenuWindow>();
    EXPECT_TRUE(Command(110));
    EXPECT_TRUE(Command(111, 160));
    EXPECT_FALSE(Command(112));  // still fading in: pending
    for (int i = 0; i < 20 && root_->GetPendingCommand() >= 0; ++i) Frame();
    EXPECT_EQ(root_->GetStep(), RootGameTask::kStepWaitTitleMenu);

    Memory().SetInt(u"$SELECT", 7);
    for (int i = 0; i < 20 && root_->GetStep() != RootGameTask::kStepRunScript; ++i) Frame();
    EXPECT_EQ(root_->GetStep(), RootGameTask::kStepRunScript);
    EXPECT_EQ(Memory().GetInt(u"$SELECT", 0), -1);

    // A new show sets the idle time again; the run after it takes the player's choice.
    EXPECT_TRUE(Command(111, 1600));
    EXPECT_FALSE(Command(112));
    for (int i = 0; i < 20 && root_->GetPendingCommand() >= 0; ++i) Frame();
    Frame();
    Tap(kKeyDown);
    Tap(kKeyDecide);
    Frames(2);
    EXPECT_EQ(root_->GetStep(), RootGameTask::kStepRunScript);
    EXPECT_EQ(Memory().GetInt(u"$SELECT", 0), 1);

    EXPECT_TRUE(Command(113));
    Frames(25);
    EXPECT_EQ(tasks_.Find(TitleMenuWindow::kTaskId), nullptr);
}

}  // namespace
