#include "game/screens/map_window.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/game/screens/menu_window_fixture.h"

namespace {

// The map's buttons and plates on the menu fixture's engine core. Both definitions are one 20 x 10
// character whose every animation shows it for a frame and then ends, so a pressed animation plays
// only as long as the test ticks the SPD objects (as the engine's frame does before it draws).
class MapWindowTest : public menu_window_fixture::MenuWindowFixture {
  protected:
    static constexpr uint8_t kKeyCancel = 0x2D;

    void SetUp() override {
        MenuWindowFixture::SetUp();
        const std::string file = OneCharacterSpd(u"gd\\sys\\mapcell.png", 20, 10, 20, u"end");
        folder_.WriteHost("gd/sys/mapcell.png", fixtures::GreyPng(20, 10, 0xFF));
        folder_.WriteHost("gd/sys/w_map1.spd", file);
        folder_.WriteHost("gd/sys/w_map2.spd", file);
        // Pad bit 5, the cancel key.
        ASSERT_EQ(input_.GetPadDevice(0)->SetKeyBinding(5 * 4, kKeyCancel), 1);
    }

    // Opened, shown with the flags until faded in, and running its input.
    MapWindow& Running(int32_t flags) {
        MapWindow& map = Open(std::make_unique<MapWindow>());
        EXPECT_TRUE(map.Show(flags));
        Frames(10);
        EXPECT_TRUE(map.IsIdle());
        EXPECT_TRUE(map.Run());
        Frame();
        return map;
    }
    // Lets every pressed animation finish.
    void PlayOut() {
        for (int i = 0; i < 4; ++i) TickAllSpdObjs();
    }
    int32_t Select() { return Memory().GetInt(u"$SELECT", 0); }
    const UiItem& Button(const MapWindow& map, int32_t item) { return map.Buttons().Items()[size_t(item)]; }
    const UiItem& Plate(const MapWindow& map, int32_t item) { return map.Plates().Items()[size_t(item)]; }
    std::vector<int32_t> ShownPlates(const MapWindow& map) {
        std::vector<int32_t> shown;
        for (int32_t i = 0; i < map.Plates().GetCount(); ++i)
            if (Plate(map, i).IsVisible()) shown.push_back(i);
        return shown;
    }
};

TEST_F(MapWindowTest, FlagsChooseThePageAndItsOfferedButtons) {
    struct Case {
        int32_t flags;
        int32_t first;
        int32_t count;
        std::vector<int32_t> shown;  // destination buttons shown
    };
    const Case cases[] = {
        {0, 0, 11, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {6, 0, 11, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {1, 11, 6, {11, 12, 13, 14}},
        {3, 11, 6, {11, 12, 13, 14, 15}},
        {5, 11, 6, {11, 12, 13, 14, 16}},
        {7, 11, 6, {11, 12, 13, 14, 15, 16}},
    };
    MapWindow& map = Open(std::make_unique<MapWindow>());
    ASSERT_EQ(map.Buttons().GetCount(), 18);
    ASSERT_EQ(map.Plates().GetCount(), 17);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        EXPECT_TRUE(map.Show(c.flags));
        EXPECT_EQ(map.GetFirst(), c.first);
        EXPECT_EQ(map.GetCount(), c.count);
        EXPECT_EQ(map.GetCursor(), -1);
        std::vector<int32_t> shown;
        for (int32_t i = 0; i < 17; ++i)
            if (Button(map, i).IsVisible()) shown.push_back(i);
        EXPECT_EQ(shown, c.shown);
        EXPECT_TRUE(ShownPlates(map).empty());
        Frames(10);
    }
    // Places from the table: buttons, the back button, and each plate 46 pixels above its button.
    EXPECT_EQ(Button(map, 13).GetX(), 390);
    EXPECT_EQ(Button(map, 13).GetY(), 284);
    EXPECT_EQ(Button(map, 17).GetX(), 558);
    EXPECT_EQ(Button(map, 17).GetY(), 404);
    EXPECT_EQ(Button(map, 17).GetAnimation(), 0);
    EXPECT_EQ(Plate(map, 13).GetY(), 238);
    EXPECT_EQ(Plate(map, 13).GetAnimation(), 16);
    EXPECT_EQ(Plate(map, 4).GetX(), 96);
    EXPECT_EQ(Plate(map, 4).GetY(), 164);
    EXPECT_EQ(Plate(map, 4).GetAnimation(), 7);
}

TEST_F(MapWindowTest, FadesInAndOutByTenthsAndEndsOnlyWhenAsked) {
    MapWindow& map = Open(std::make_unique<MapWindow>());
    Frame();
    EXPECT_TRUE(Drawn(40).empty());
    map.Show(0);
    Frame();
    EXPECT_FLOAT_EQ(map.GetOpacity(), 0.1f);
    EXPECT_EQ(Drawn(40).size(), 35u);  // 18 buttons, then 17 plates
    EXPECT_EQ(Drawn(40)[0]->GetOpacity(), 25u);
    EXPECT_FALSE(map.Run());
    EXPECT_FALSE(map.Hide(true));
    Frames(8);
    EXPECT_FALSE(map.IsIdle());
    Frame();
    EXPECT_TRUE(map.IsIdle());
    EXPECT_EQ(map.GetOpacity(), 1.0f);

    EXPECT_TRUE(map.Hide(false));
    Frames(12);
    EXPECT_TRUE(map.IsIdle());
    EXPECT_FALSE(map.IsShown());
    Frame();
    EXPECT_TRUE(Drawn(40).empty());
    EXPECT_NE(tasks_.Find(MapWindow::kTaskId), nullptr);

    map.Show(1);
    Frames(10);
    EXPECT_TRUE(map.Hide(true));
    Frames(14);
    EXPECT_EQ(tasks_.Find(MapWindow::kTaskId), nullptr);
}

TEST_F(MapWindowTest, KeysStepThroughThePageSkippingSwitchedOffDestinations) {
    struct Case {
        int32_t flags;
        uint8_t key;
        std::vector<int32_t> cursors;  // after each press, from no cursor
    };
    const Case cases[] = {
        {1, kKeyDown, {0, 1, 2, 3, 100, 0}},
        {1, kKeyUp, {100, 3, 2, 1, 0, 100}},
        {3, kKeyDown, {0, 1, 2, 3, 4, 100}},
        {5, kKeyUp, {100, 5, 3}},
        {7, kKeyDown, {0, 1, 2, 3, 4, 5, 100}},
        {0, kKeyUp, {100, 10, 9}},
        {0, kKeyDown, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " key " << int(c.key));
        MapWindow& map = Running(c.flags);
        EXPECT_EQ(map.GetCursor(), -1);
        std::vector<int32_t> cursors;
        for (size_t i = 0; i < c.cursors.size(); ++i) {
            Tap(c.key);
            cursors.push_back(map.GetCursor());
        }
        EXPECT_EQ(cursors, c.cursors);
        tasks_.KillAllAndClear();
    }
}

TEST_F(MapWindowTest, TheCursorHighlightsItsButtonAndShowsOnlyItsPlate) {
    MapWindow& map = Running(1);
    Tap(kKeyDown);
    Tap(kKeyDown);  // destination 1 of page 1: button 12
    EXPECT_EQ(Button(map, 12).GetAnimation(), 4);
    EXPECT_EQ(Button(map, 11).GetAnimation(), 3);
    EXPECT_EQ(Button(map, 17).GetAnimation(), 0);
    EXPECT_EQ(ShownPlates(map), std::vector<int32_t>{12});
    EXPECT_EQ(sounds_.played, (std::vector<int32_t>{1, 1}));

    // Cancel only puts the cursor on the back button: highlighted, no plate, nothing written.
    Memory().SetInt(u"$SELECT", 55);
    Tap(kKeyCancel);
    EXPECT_EQ(map.GetCursor(), 100);
    EXPECT_EQ(Button(map, 17).GetAnimation(), 1);
    EXPECT_EQ(Button(map, 12).GetAnimation(), 3);
    EXPECT_TRUE(ShownPlates(map).empty());
    EXPECT_FALSE(map.IsIdle());
    EXPECT_EQ(Select(), 55);

    Tap(kKeyDecide);
    EXPECT_EQ(Button(map, 17).GetAnimation(), 2);
    PlayOut();
    Frames(2);
    EXPECT_TRUE(map.IsIdle());
    EXPECT_EQ(Select(), -1);
    EXPECT_EQ(sounds_.played, (std::vector<int32_t>{1, 1, 1, 2}));
}

TEST_F(MapWindowTest, EveryButtonWritesItsDestinationsNumberAfterItsPressedAnimation) {
    // Per button: the page's flags, the Down presses that reach it, and what it writes.
    struct Case {
        int32_t item;
        int32_t flags;
        int32_t presses;
        int32_t result;
    };
    const Case cases[] = {
        {0, 0, 1, 0},  {1, 0, 2, 1},  {2, 0, 3, 5},  {3, 0, 4, 4},  {4, 0, 5, 7},    {5, 0, 6, 6},
        {6, 0, 7, 3},  {7, 0, 8, 8},  {8, 0, 9, 9},  {9, 0, 10, 2}, {10, 0, 11, 10}, {11, 7, 1, 0},
        {12, 7, 2, 1}, {13, 7, 3, 5}, {14, 7, 4, 2}, {15, 7, 5, 3}, {16, 7, 6, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        Memory().SetInt(u"$SELECT", 99);
        MapWindow& map = Running(c.flags);
        for (int32_t i = 0; i < c.presses; ++i) Tap(kKeyDown);
        Tap(kKeyDecide);
        EXPECT_EQ(Button(map, c.item).GetAnimation(), 5);
        // Nothing is written while the pressed animation plays.
        Frames(3);
        EXPECT_FALSE(map.IsIdle());
        EXPECT_EQ(Select(), 99);
        PlayOut();
        Frames(2);
        EXPECT_TRUE(map.IsIdle());
        EXPECT_EQ(Select(), c.result);
        tasks_.KillAllAndClear();
    }
}

TEST_F(MapWindowTest, ThePointerPicksShownButtonsOfThePageOrTheBackButton) {
    MapWindow& map = Running(1);
    PointAt(270 + 5, 260 + 5);  // button 14: page 1 destination 3
    Frame();
    EXPECT_EQ(map.GetCursor(), 3);
    EXPECT_EQ(ShownPlates(map), std::vector<int32_t>{14});
    PointAt(174 + 5, 344 + 5);  // button 15, switched off
    Frame();
    EXPECT_EQ(map.GetCursor(), -1);
    PointAt(463 + 5, 340 + 5);  // button 10, of the other page
    Frame();
    EXPECT_EQ(map.GetCursor(), -1);
    PointAt(558 + 19, 404 + 9);  // the back button's last pixel
    Frame();
    EXPECT_EQ(map.GetCursor(), 100);
    PointAt(558 + 20, 404 + 9);  // just outside it
    Frame();
    EXPECT_EQ(map.GetCursor(), -1);
    EXPECT_EQ(sounds_.played, (std::vector<int32_t>{1, 1}));  // none for moving to no button

    Click(390 + 5, 284 + 5);  // button 13: page 1 destination 2
    PlayOut();
    Frames(2);
    EXPECT_TRUE(map.IsIdle());
    EXPECT_EQ(Select(), 5);
}

TEST_F(MapWindowTest, TheRootTaskWaitsForTheChoiceOfItsRunCommand) {
    StartRoot<MapWindow>();
    EXPECT_TRUE(Command(170));
    EXPECT_TRUE(Command(171, 0));
    EXPECT_FALSE(Command(172));  // fading in: pending
    for (int i = 0; i < 20 && root_->GetPendingCommand() >= 0; ++i) Frame();
    EXPECT_EQ(root_->GetStep(), RootGameTask::kStepWaitMap);
    Frames(2);
    Tap(kKeyDown);
    Tap(kKeyDown);
    Tap(kKeyDown);  // destination 2
    Tap(kKeyDecide);
    EXPECT_EQ(root_->GetStep(), RootGameTask::kStepWaitMap);
    PlayOut();
    Frames(3);
    EXPECT_EQ(root_->GetStep(), RootGameTask::kStepRunScript);
    EXPECT_EQ(Select(), 5);

    EXPECT_TRUE(Command(174));
    Frames(14);
    EXPECT_EQ(tasks_.Find(MapWindow::kTaskId), nullptr);
}

}  // namespace
