/*
 * Checks the date panel: where it slides, which animations a date selects and which sprites get
 * drawn. A feed of year, month and day updates the panel's items at once, in any phase, whereas
 * position and drawing advance only with frames. The item list keeps a fixed order that includes
 * hidden items, but the layer holds just what is drawn, so tests read the list for values and the
 * layer for places and visibility.
 */
#include "game/screens/date_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/game/screens/panel_fixture.h"

namespace {

class DateWindowTest : public PanelFixture {
  protected:
    static constexpr int32_t kLayer = 50;

    DateWindow* OpenShown(int32_t year, int32_t month, int32_t day) {
        DateWindow* panel = Open(std::make_unique<DateWindow>());
        panel->RequestFeed({year, month, day});
        EXPECT_TRUE(panel->RequestShow(0));
        // 15 frames carry the panel from its first position to its place; feeding comes before
        // showing, so it slides in with a date on it.
        Frames(15);
        EXPECT_TRUE(panel->IsIdle());
        return panel;
    }
    // Read from the items and not from the layer, so a hidden tens digit is included. The order is
    // background, month, weekday, four year digits from the units up, day units, day tens.
    std::vector<int32_t> Animations(const DateWindow& panel) {
        std::vector<int32_t> animations;
        for (const UiItem& item : panel.GetParts().Items()) animations.push_back(item.GetAnimation());
        return animations;
    }
};

TEST_F(DateWindowTest, SlidesInFromTheLeftAndStopsInPlace) {
    DateWindow* panel = Open(std::make_unique<DateWindow>());
    EXPECT_TRUE(panel->IsIdle());
    EXPECT_EQ(panel->GetX(), -230);
    EXPECT_EQ(panel->GetY(), 6);
    Frame();
    EXPECT_TRUE(Drawn(kLayer).empty());

    panel->RequestFeed({2000, 1, 5});
    EXPECT_TRUE(panel->RequestShow(0));
    Frame();
    EXPECT_TRUE(panel->IsShown());
    EXPECT_EQ(panel->GetX(), -214);
    // Seven fixed parts and one day digit, as the 5th has no tens.
    EXPECT_EQ(Drawn(kLayer).size(), 8u);
    EXPECT_EQ(Drawn(kLayer)[0]->GetX(), -214);
    // At 16 pixels a frame, 14 frames give -230 + 224 = -6. A full 15th step would end at 10, so
    // it stops at 5.
    Frames(13);
    EXPECT_EQ(panel->GetX(), -6);
    EXPECT_FALSE(panel->IsIdle());
    Frame();
    EXPECT_EQ(panel->GetX(), 5);
    EXPECT_TRUE(panel->IsIdle());
}

TEST_F(DateWindowTest, ShowsTheDateWithOneOrTwoDayDigits) {
    struct Case {
        int32_t year, month, day;
        int32_t monthAnimation, weekdayAnimation;
        int32_t year4[4];                                    // units first
        std::vector<std::pair<int32_t, int32_t>> dayDigits;  // (x, frame) in drawing order
    };
    // The month's animation is the month plus 7, and weekdays run from 1 for Sunday to 7 for
    // Saturday. The date in 1441 gives 6, Friday, by the Gregorian calendar carried back to that
    // year. A single day digit sits at x 139, between the two places of a pair, 133 and 163.
    const Case cases[] = {
        {2000, 1, 5, 8, 4, {0, 0, 0, 2}, {{139, 5}}},             // Wednesday
        {2000, 1, 1, 8, 7, {0, 0, 0, 2}, {{139, 1}}},             // Saturday
        {2000, 1, 15, 8, 7, {0, 0, 0, 2}, {{133, 1}, {163, 5}}},  // tens drawn first
        {1441, 12, 31, 19, 6, {1, 4, 4, 1}, {{133, 3}, {163, 1}}},
    };
    DateWindow* panel = OpenShown(2000, 1, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
        EXPECT_TRUE(panel->RequestFeed({c.year, c.month, c.day}));
        // The feed has already changed the items; this frame is needed to renew the drawn sprites.
        Frame();
        const std::vector<int32_t> animations = Animations(*panel);
        EXPECT_EQ(animations[0], 0);
        EXPECT_EQ(animations[1], c.monthAnimation);
        EXPECT_EQ(animations[2], c.weekdayAnimation);
        for (size_t i = 0; i < 4; ++i) EXPECT_EQ(animations[3 + i], c.year4[i]);

        const std::vector<const SpdObj*> drawn = Drawn(kLayer);
        ASSERT_EQ(drawn.size(), 7 + c.dayDigits.size());
        // The year's units come first and lie furthest right, each higher digit 15 pixels further
        // left.
        const int32_t places[][2] = {{0, 0}, {87, 45}, {36, 45}, {97, 23}, {82, 23}, {67, 23}, {52, 23}};
        for (size_t i = 0; i < 7; ++i) {
            EXPECT_EQ(drawn[i]->GetX(), 5 + places[i][0]);
            EXPECT_EQ(drawn[i]->GetY(), 6 + places[i][1]);
        }
        for (size_t i = 0; i < c.dayDigits.size(); ++i) {
            EXPECT_EQ(drawn[7 + i]->GetX(), 5 + c.dayDigits[i].first);
            EXPECT_EQ(drawn[7 + i]->GetY(), 36);
            EXPECT_EQ(drawn[7 + i]->GetSeqNo(), c.dayDigits[i].second);
        }
    }
}

TEST_F(DateWindowTest, FiguresOutsideWhatThePanelShowsAreHeldToIt) {
    struct Case {
        int32_t year, month, day;
        int32_t monthAnimation;
        int32_t year4[4];
        int32_t dayUnits, dayTens;
    };
    // Months are held to 1-12, years to 0-9999 and days to 0-99, so 150 becomes 99. A day need not
    // exist in its month, so the weekday is only checked to be one of the seven animations.
    const Case cases[] = {
        {1441, 13, 1, 19, {1, 4, 4, 1}, 1, 0},
        {1441, 0, 1, 8, {1, 4, 4, 1}, 1, 0},
        {-7, -40, 150, 8, {0, 0, 0, 0}, 9, 9},
        {123456, 5, -3, 12, {9, 9, 9, 9}, 0, 0},
    };
    DateWindow* panel = OpenShown(2000, 1, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
        panel->RequestFeed({c.year, c.month, c.day});
        const std::vector<int32_t> animations = Animations(*panel);
        EXPECT_EQ(animations[1], c.monthAnimation);
        EXPECT_GE(animations[2], 1);
        EXPECT_LE(animations[2], 7);
        for (size_t i = 0; i < 4; ++i) EXPECT_EQ(animations[3 + i], c.year4[i]);
        EXPECT_EQ(animations[7], c.dayUnits);
        EXPECT_EQ(animations[8], c.dayTens);
    }
}

TEST_F(DateWindowTest, ARefreshWhileSlidingChangesTheDigitsAtOnce) {
    DateWindow* panel = Open(std::make_unique<DateWindow>());
    panel->RequestFeed({2000, 1, 5});
    panel->RequestShow(0);
    Frames(3);
    EXPECT_TRUE(panel->RequestFeed({2000, 1, 15}));
    EXPECT_EQ(Animations(*panel)[8], 1);
    Frame();
    // The feed did not disturb the slide: this is the position after four ordinary steps.
    EXPECT_EQ(panel->GetX(), -230 + 4 * 16);
    EXPECT_EQ(Drawn(kLayer).size(), 9u);
}

TEST_F(DateWindowTest, HidesToTheLeftThenKeepsOrEnds) {
    DateWindow* panel = Open(std::make_unique<DateWindow>());
    panel->RequestFeed({2000, 1, 5});
    panel->RequestShow(0);
    Frame();
    EXPECT_FALSE(panel->RequestHide(false));  // still sliding in
    Frames(14);
    ASSERT_TRUE(panel->RequestHide(false));
    EXPECT_FALSE(panel->IsIdle());
    // The way out ends at -300, further left than the first position. 19 steps from 5 reach -299,
    // the 20th is held to -300, and one more frame makes the panel idle.
    Frames(20);
    EXPECT_EQ(panel->GetX(), -300);
    EXPECT_FALSE(panel->IsIdle());
    Frame();
    EXPECT_TRUE(panel->IsIdle());
    EXPECT_FALSE(panel->IsShown());
    EXPECT_TRUE(Drawn(kLayer).empty());

    // Shown again from where it went.
    panel->RequestShow(0);
    // From -300, 19 steps of 16 reach 4, one pixel short, so a 20th is needed where the first show
    // took 15.
    Frames(19);
    EXPECT_FALSE(panel->IsIdle());
    Frame();
    EXPECT_EQ(panel->GetX(), 5);
    EXPECT_TRUE(panel->IsIdle());

    ASSERT_TRUE(panel->RequestHide(true));
    Frames(21);
    EXPECT_EQ(tasks_.Find(DateWindow::kTaskId), panel);
    Frame();  // kills itself
    Frame();  // the list ends it
    EXPECT_EQ(tasks_.Find(DateWindow::kTaskId), nullptr);
}

}  // namespace
