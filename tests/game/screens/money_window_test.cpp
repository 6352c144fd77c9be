/*
 * Drives a money panel frame by frame through its slide in, its count and its slide out, and
 * checks its value, digit frames and sprites along the way. The panel reads $Gold from the memory
 * it was given: a show request takes the gold at once, while an animate request makes it a target
 * to step toward. A busy panel refuses requests, so the tests run frames until it is idle before
 * they go on. A digit's frame is the base of its colour plus the digit.
 */
#include "game/screens/money_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/game/screens/panel_fixture.h"

namespace {

class MoneyWindowTest : public PanelFixture {
  protected:
    static constexpr int32_t kLayer = 30;

    MoneyWindow* OpenShown(int32_t gold) {
        // Set before the panel is opened, since opening already reads the gold. The slide covers
        // 340 pixels at 16 a frame: 21 frames leave 4, so the 22nd ends it.
        memory_.SetInt(u"$Gold", gold);
        MoneyWindow* panel = Open(std::make_unique<MoneyWindow>(&memory_));
        EXPECT_TRUE(panel->RequestShow(0));
        Frames(22);
        EXPECT_TRUE(panel->IsIdle());
        return panel;
    }
    // The digit frames shown, units first, -1 for a hidden digit.
    static std::vector<int32_t> Digits(const MoneyWindow& panel) {
        std::vector<int32_t> digits;
        // Item 0 is the background, so the digits start at 1. A value of 131 in the rising colour
        // reads 61, 63, 61, then -1 for the three hidden places.
        for (size_t i = 1; i < panel.GetParts().Items().size(); ++i) {
            const UiItem& item = panel.GetParts().Items()[i];
            digits.push_back(item.IsVisible() ? item.GetAnimation() : -1);
        }
        return digits;
    }
    // Counts the gold shown frame by frame until the panel is idle.
    std::vector<int32_t> CountFrames(MoneyWindow& panel) {
        std::vector<int32_t> shown;
        // The cap of 100 keeps a panel that never turns idle from hanging the run. The value is
        // read after the frame, so the frame that turns the panel idle is in the list too.
        for (int frame = 0; frame < 100 && !panel.IsIdle(); ++frame) {
            Frame();
            shown.push_back(panel.GetShown());
        }
        return shown;
    }
};

TEST_F(MoneyWindowTest, SlidesInFromTheRightShowingTheGold) {
    memory_.SetInt(u"$Gold", 100);
    MoneyWindow* panel = Open(std::make_unique<MoneyWindow>(&memory_));
    EXPECT_EQ(panel->GetShown(), 100);
    EXPECT_EQ(panel->GetOffset(), 0);
    ASSERT_TRUE(panel->RequestShow(0));
    Frame();
    EXPECT_EQ(panel->GetOffset(), -324);
    // The offset is subtracted from the resting x, so a negative one puts the panel to the right
    // of it.
    EXPECT_EQ(Drawn(kLayer).at(0)->GetX(), 425 + 324);
    Frames(20);
    EXPECT_EQ(panel->GetOffset(), -4);
    EXPECT_FALSE(panel->IsIdle());
    Frame();
    EXPECT_EQ(panel->GetOffset(), 0);
    EXPECT_TRUE(panel->IsIdle());

    // Background at (425, 14); the digits units first from x 156, in the steady colour.
    const std::vector<const SpdObj*> drawn = Drawn(kLayer);
    const int32_t expected[][3] = {{425, 14, 0}, {581, 29, 50}, {568, 29, 50}, {555, 29, 51}};
    ASSERT_EQ(drawn.size(), std::size(expected));
    for (size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_EQ(drawn[i]->GetX(), expected[i][0]);
        EXPECT_EQ(drawn[i]->GetY(), expected[i][1]);
        EXPECT_EQ(drawn[i]->GetSeqNo(), expected[i][2]);
    }
}

TEST_F(MoneyWindowTest, CountsTowardTheNewGoldInARisingOrFallingColour) {
    MoneyWindow* panel = OpenShown(100);
    memory_.SetInt(u"$Gold", 1000);
    ASSERT_TRUE(panel->RequestAnimate());
    EXPECT_EQ(panel->GetCountStep(), 31);  // 900 / 30 = 30 is even
    EXPECT_EQ(panel->GetFrameBase(), MoneyWindow::kRising);
    EXPECT_FALSE(panel->RequestAnimate());  // busy
    Frame();
    EXPECT_EQ(Digits(*panel), (std::vector<int32_t>{61, 63, 61, -1, -1, -1}));
    std::vector<int32_t> shown = CountFrames(*panel);
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown[0], 162);
    // 100 + 29 * 31 = 999, and the next step is held at 1000 instead of reaching 1031 - 1. The
    // panel turns idle two frames after it arrives, hence the indexes from the end.
    EXPECT_EQ(shown[shown.size() - 4], 999);
    EXPECT_EQ(shown[shown.size() - 3], 1000);
    EXPECT_EQ(panel->GetFrameBase(), MoneyWindow::kRising);  // kept after the count
    EXPECT_EQ(Digits(*panel), (std::vector<int32_t>{60, 60, 60, 61, -1, -1}));

    memory_.SetInt(u"$Gold", 990);
    ASSERT_TRUE(panel->RequestAnimate());
    // A difference too small for a thirtieth still has to move, so the step becomes one toward the
    // target.
    EXPECT_EQ(panel->GetCountStep(), -1);  // -10 / 30 = 0
    EXPECT_EQ(panel->GetFrameBase(), MoneyWindow::kFalling);
    shown = CountFrames(*panel);
    EXPECT_EQ(shown, (std::vector<int32_t>{999, 998, 997, 996, 995, 994, 993, 992, 991, 990, 990, 990}));
    EXPECT_EQ(Digits(*panel), (std::vector<int32_t>{70, 79, 79, -1, -1, -1}));

    // Nothing changed: the count ends at once, steady.
    ASSERT_TRUE(panel->RequestAnimate());
    EXPECT_EQ(panel->GetFrameBase(), MoneyWindow::kSteady);
    EXPECT_EQ(CountFrames(*panel), (std::vector<int32_t>{990, 990}));
}

TEST_F(MoneyWindowTest, GoldPastSixDigitsShowsAllNines) {
    MoneyWindow* panel = OpenShown(1234567);
    EXPECT_EQ(Digits(*panel), (std::vector<int32_t>(6, 59)));  // not the lowest six digits 234567

    memory_.SetInt(u"$Gold", 999990);
    ASSERT_TRUE(panel->RequestAnimate());
    // The first step is -234577 / 30 = -7819, which gives 1226748: still seven digits, so the
    // nines stay and only the colour changes.
    Frame();
    EXPECT_EQ(Digits(*panel), (std::vector<int32_t>(6, 79)));
    CountFrames(*panel);
    EXPECT_EQ(Digits(*panel), (std::vector<int32_t>{70, 79, 79, 79, 79, 79}));

    // Gold below zero shows 0.
    memory_.SetInt(u"$Gold", -30);
    ASSERT_TRUE(panel->RequestShow(0));
    EXPECT_EQ(panel->GetShown(), 0);
    EXPECT_EQ(Digits(*panel), (std::vector<int32_t>{50, -1, -1, -1, -1, -1}));
}

TEST_F(MoneyWindowTest, WithoutAGoldVariableNothingChanges) {
    folder_.WriteHost("empty.q8m", EmptyMemoryDefinition());
    gMemory empty;
    ASSERT_TRUE(empty.LoadDefinition(u"empty.q8m"));
    MoneyWindow* panel = Open(std::make_unique<MoneyWindow>(&empty));
    // A missing variable gives -1, not 0, and hides all six digits, where a gold of 0 still shows
    // its units digit.
    EXPECT_EQ(panel->GetShown(), -1);
    EXPECT_EQ(panel->GetTarget(), -1);
    EXPECT_EQ(Digits(*panel), (std::vector<int32_t>(6, -1)));
    ASSERT_TRUE(panel->RequestAnimate());
    EXPECT_EQ(CountFrames(*panel), (std::vector<int32_t>{-1, -1}));
    // The panel was given the address of a local of this test, while the fixture's tasks outlive
    // the test body, so the panel has to go first.
    tasks_.KillAllAndClear();
}

TEST_F(MoneyWindowTest, HidesToTheRightThenKeepsOrEnds) {
    MoneyWindow* panel = OpenShown(500);
    memory_.SetInt(u"$Gold", 800);
    ASSERT_TRUE(panel->RequestAnimate());
    EXPECT_FALSE(panel->RequestHide(false));  // counting
    CountFrames(*panel);
    ASSERT_TRUE(panel->RequestHide(false));
    Frames(22);  // 0 - 22 * 16 = -352: out
    EXPECT_EQ(panel->GetOffset(), -340);
    EXPECT_EQ(panel->GetParts().Items()[0].GetSprite().GetX(), 425 + 340);
    // Reaching -340 does not end the hide: the next frame takes the panel off its layer and turns
    // it idle.
    EXPECT_FALSE(panel->IsIdle());
    Frame();
    EXPECT_TRUE(panel->IsIdle());
    EXPECT_TRUE(Drawn(kLayer).empty());

    // Shown again: the current gold at once, steady.
    memory_.SetInt(u"$Gold", 20);
    ASSERT_TRUE(panel->RequestShow(0));
    EXPECT_EQ(panel->GetShown(), 20);
    EXPECT_EQ(panel->GetFrameBase(), MoneyWindow::kSteady);
    Frames(22);
    EXPECT_EQ(panel->GetParts().Items()[0].GetSprite().GetX(), 425);

    ASSERT_TRUE(panel->RequestHide(true));
    // 22 frames of slide, and three more for the panel to hide and its task to go. The pointer is
    // not to be used after this, so the task is looked up by its id.
    Frames(25);
    EXPECT_EQ(tasks_.Find(MoneyWindow::kTaskId), nullptr);
}

}  // namespace
