/*
 * Drives the body panel frame by frame through the shared panel fixture and checks its position,
 * chosen animations and drawn sprites. A feed carries six figures, a policy and then five
 * measures, and changes the stored animations at once, while the sprites change only when a frame
 * draws them. Show and hide requests merely start a movement that later frames carry out, so the
 * tests count frames to tell a busy panel from an idle one.
 */
#include "game/screens/body_window.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "tests/game/screens/panel_fixture.h"

namespace {

using Frames15 = std::array<int32_t, BodyWindow::kDigits>;

class BodyWindowTest : public PanelFixture {
  protected:
    static constexpr int32_t kLayer = 20;
};

TEST_F(BodyWindowTest, SlidesInWithThePolicyAndTheMeasuresInPlace) {
    BodyWindow* panel = Open(std::make_unique<BodyWindow>());
    EXPECT_EQ(panel->GetX(), 640);
    EXPECT_EQ(panel->GetY(), 104);
    panel->RequestFeed({0, 98, 35, 80, 56, 82});
    EXPECT_EQ(panel->GetPolicyAnimation(), 2);
    // Three frames per measure, hundreds first, with -1 for a leading zero. The first two measures
    // use frames 20-29 and the other three 30-39, so 98 gives -1, 29, 28 and 80 gives -1, 38, 30.
    EXPECT_EQ(panel->GetDigitFrames(),
              (Frames15{-1, 29, 28, -1, 23, 25, -1, 38, 30, -1, 35, 36, -1, 38, 32}));

    ASSERT_TRUE(panel->RequestShow(0));
    // The slide covers 221 pixels, from 640 to 419, and the panel stays busy until the 14th frame
    // lands it.
    Frames(13);
    EXPECT_FALSE(panel->IsIdle());
    Frame();
    EXPECT_EQ(panel->GetX(), 419);
    EXPECT_TRUE(panel->IsIdle());

    // Panel, policy, then the digits that show, each with its animation and place.
    const int32_t expected[][3] = {{0, 0, 1},     {15, 11, 2},   {50, 35, 29},  {63, 35, 28},
                                   {113, 35, 23}, {126, 35, 25}, {40, 56, 38},  {53, 56, 30},
                                   {99, 56, 35},  {112, 56, 36}, {158, 56, 38}, {171, 56, 32}};
    const std::vector<const SpdObj*> drawn = Drawn(kLayer);
    ASSERT_EQ(drawn.size(), std::size(expected));
    for (size_t i = 0; i < drawn.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(drawn[i]->GetX(), 419 + expected[i][0]);
        EXPECT_EQ(drawn[i]->GetY(), 104 + expected[i][1]);
        EXPECT_EQ(drawn[i]->GetSeqNo(), expected[i][2]);
    }

    // A new feed shows in the same frame's drawing; the policy picks its animation.
    panel->RequestFeed({3, 152, 41, 79, 58, 81});
    Frame();
    EXPECT_EQ(Drawn(kLayer)[1]->GetSeqNo(), 5);
    EXPECT_EQ(Drawn(kLayer)[2]->GetSeqNo(), 21);  // height 152: its first digit shows
}

TEST_F(BodyWindowTest, FiguresOutsideWhatThePanelShowsAreHeldToIt) {
    struct Case {
        std::vector<int32_t> figures;
        int32_t policyAnimation;
        Frames15 frames;
    };
    // The policy's animation is its number plus 2, held to 2-79. Measures are held to 0-999, and a
    // 0 still shows its last digit: -8 gives -1, -1, 30.
    const Case cases[] = {
        // A measure of 1000 or more shows 999, not its first three characters.
        {{1, 1000, 12345, 0, -8, 999}, 3, {29, 29, 29, 29, 29, 29, -1, -1, 30, -1, -1, 30, 39, 39, 39}},
        // The policy picks one of the panel file's 80 animations past the first two.
        {{500, 1, 1, 1, 1, 1}, 79, {-1, -1, 21, -1, -1, 21, -1, -1, 31, -1, -1, 31, -1, -1, 31}},
        {{-2, 1, 1, 1, 1, 1}, 2, {-1, -1, 21, -1, -1, 21, -1, -1, 31, -1, -1, 31, -1, -1, 31}},
    };
    BodyWindow* panel = Open(std::make_unique<BodyWindow>());
    for (const Case& c : cases) {
        EXPECT_TRUE(panel->RequestFeed(c.figures));
        EXPECT_EQ(panel->GetPolicyAnimation(), c.policyAnimation);
        EXPECT_EQ(panel->GetDigitFrames(), c.frames) << testing::PrintToString(c.figures);
    }
}

TEST_F(BodyWindowTest, HidesToTheRightThenKeepsOrEnds) {
    BodyWindow* panel = Open(std::make_unique<BodyWindow>());
    panel->RequestFeed({0, 150, 40, 78, 56, 80});
    panel->RequestShow(0);
    Frame();
    // A refused hide is not remembered: the slide in finishes, and the later request keeps the
    // task although this one asked to end it.
    EXPECT_FALSE(panel->RequestHide(true));
    Frames(13);
    ASSERT_TRUE(panel->RequestHide(false));
    Frames(15);
    EXPECT_TRUE(panel->IsIdle());
    EXPECT_FALSE(panel->IsShown());
    EXPECT_EQ(panel->GetX(), 640);
    EXPECT_TRUE(Drawn(kLayer).empty());

    panel->RequestShow(0);
    Frames(14);
    ASSERT_TRUE(panel->RequestHide(true));
    Frames(17);
    EXPECT_EQ(tasks_.Find(BodyWindow::kTaskId), nullptr);
}

}  // namespace
