/*
 * Checks the panel that shows two names, an age and a gold amount, from its slide in to the end of
 * its task. The figures come through RequestFeed, the names from the memory variables, which are
 * read once when the panel starts. The panel moves 16 pixels a frame between x 640 and 419, and
 * its digits and names are placed relative to it. The background is looked up on layer 20, the
 * digits and names on layer 21.
 */
#include "game/screens/name_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/text/text_sprite.h"
#include "tests/game/screens/panel_fixture.h"

namespace {

class NameWindowTest : public PanelFixture {
  protected:
    // The panel is fed but not yet shown, so callers still have to call RequestShow. Names must be
    // in memory_ before this call.
    NameWindow* OpenFed(int32_t age, int32_t gold) {
        NameWindow* panel = Open(std::make_unique<NameWindow>(&memory_));
        panel->RequestFeed({age, gold});
        return panel;
    }
    // The names drawn this frame.
    std::vector<const TTextSprite*> Names() {
        std::vector<const TTextSprite*> names;
        // The digits share this layer, so the cast picks out the text sprites. Call this again
        // after a frame instead of keeping the list.
        for (TGraphicObject* object : *screen_.GetLayer(21))
            if (const auto* text = dynamic_cast<const TTextSprite*>(object)) names.push_back(text);
        return names;
    }
};

TEST_F(NameWindowTest, SlidesInFromTheRightWithTheNamesAgeAndGold) {
    memory_.SetString(u"$Name1", u"Olive");
    memory_.SetString(u"$Name2", u"Brandt");
    NameWindow* panel = OpenFed(7, 1234);
    EXPECT_EQ(panel->GetX(), 640);
    EXPECT_EQ(panel->GetY(), 19);
    // Two places for the age, then six for the gold, highest first, with -1 for a hidden leading
    // place. Age frames are the digit itself and gold frames are 10 plus the digit, so 1234 gives
    // 11 to 14.
    EXPECT_EQ(panel->GetDigitFrames(), (std::array<int32_t, 8>{-1, 7, -1, -1, 11, 12, 13, 14}));

    ASSERT_TRUE(panel->RequestShow(0));
    Frames(13);
    // 640 - 13 * 16 = 432. One more full step would give 416, so the 14th frame stops at 419
    // instead.
    EXPECT_EQ(panel->GetX(), 432);
    EXPECT_FALSE(panel->IsIdle());
    Frame();
    EXPECT_EQ(panel->GetX(), 419);
    EXPECT_TRUE(panel->IsIdle());

    const std::vector<const SpdObj*> panelLayer = Drawn(20);
    ASSERT_EQ(panelLayer.size(), 1u);
    EXPECT_EQ(panelLayer[0]->GetX(), 419);
    EXPECT_EQ(panelLayer[0]->GetY(), 19);
    EXPECT_EQ(panelLayer[0]->GetSeqNo(), 0);

    // Age units at (64, 53), gold's four digits at (115..154, 56), only digits that show.
    const std::vector<const SpdObj*> digits = Drawn(21);
    const int32_t expected[][3] = {{64, 53, 7}, {115, 56, 11}, {128, 56, 12}, {141, 56, 13}, {154, 56, 14}};
    ASSERT_EQ(digits.size(), std::size(expected));
    for (size_t i = 0; i < digits.size(); ++i) {
        EXPECT_EQ(digits[i]->GetX(), 419 + expected[i][0]);
        EXPECT_EQ(digits[i]->GetY(), 19 + expected[i][1]);
        EXPECT_EQ(digits[i]->GetSeqNo(), expected[i][2]);
    }

    // The names: font 20, their baselines at 32 and 55.
    const std::vector<const TTextSprite*> names = Names();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0]->GetText(), u"Olive");
    EXPECT_EQ(names[1]->GetText(), u"Brandt");
    EXPECT_EQ(names[0]->GetX(), 419 + 36);
    // A sprite's y is its baseline less the font size: 19 + 32 - 20 = 31.
    EXPECT_EQ(names[0]->GetY(), 19 + 32 - 20);
    EXPECT_EQ(names[1]->GetY(), 19 + 55 - 20);
    EXPECT_EQ(names[0]->GetColor(), 0xFFE5FFE0u);
    EXPECT_EQ(names[0]->GetStyle()->size, 20);
}

TEST_F(NameWindowTest, NamesLongerThanTwelveCharactersAreCut) {
    memory_.SetString(u"$Name1", u"Alexandrinaveronica");
    // Eleven characters and a pair of surrogates: the pair is not split.
    memory_.SetString(u"$Name2", u"Abcdefghijk\U0002000Bz");
    NameWindow* panel = OpenFed(12, 0);
    panel->RequestShow(0);
    Frame();
    const std::vector<const TTextSprite*> names = Names();
    ASSERT_EQ(names.size(), 2u);
    // The limit counts UTF-16 units. In the second name the pair would fill units 12 and 13, so
    // the cut falls back to eleven.
    EXPECT_EQ(names[0]->GetText(), u"Alexandrinav");
    EXPECT_EQ(names[1]->GetText(), u"Abcdefghijk");

    // The names are taken when the panel starts.
    memory_.SetString(u"$Name1", u"Iris");
    Frame();
    EXPECT_EQ(Names()[0]->GetText(), u"Alexandrinav");
}

TEST_F(NameWindowTest, FiguresTooWideShowAllNinesAndBelowZeroShowZero) {
    struct Case {
        int32_t age, gold;
        std::array<int32_t, 8> frames;
    };
    const Case cases[] = {
        {16, 999999, {1, 6, 19, 19, 19, 19, 19, 19}},
        {16, 1234567, {1, 6, 19, 19, 19, 19, 19, 19}},  // not the first six characters "123456"
        {123, 0, {9, 9, -1, -1, -1, -1, -1, 10}},       // not "12"
        {-4, -250, {-1, 0, -1, -1, -1, -1, -1, 10}},
    };
    // One panel takes all the cases in turn, and the frames change without a Frame() call. The
    // zero gold after the nines also shows that leading places are hidden again.
    NameWindow* panel = OpenFed(0, 0);
    for (const Case& c : cases) {
        EXPECT_TRUE(panel->RequestFeed({c.age, c.gold}));
        EXPECT_EQ(panel->GetDigitFrames(), c.frames) << c.age << " " << c.gold;
    }
}

TEST_F(NameWindowTest, HidesToTheRightThenKeepsOrEnds) {
    NameWindow* panel = OpenFed(7, 10);
    panel->RequestShow(0);
    Frame();
    // Refused because the slide in is still running; the 13 frames below finish it.
    EXPECT_FALSE(panel->RequestHide(false));
    Frames(13);
    ASSERT_TRUE(panel->RequestHide(false));
    Frames(14);  // 419 + 14 * 16 = 643: past the edge
    EXPECT_EQ(panel->GetX(), 640);
    EXPECT_FALSE(panel->IsIdle());
    Frame();
    EXPECT_TRUE(panel->IsIdle());
    EXPECT_FALSE(panel->IsShown());
    EXPECT_TRUE(Drawn(20).empty());

    panel->RequestShow(0);
    Frames(14);
    ASSERT_TRUE(panel->RequestHide(true));
    Frames(15);  // out, then hidden
    Frame();     // kills itself
    // The task is still listed in the frame it kills itself and is gone after the next one, so the
    // panel must not be touched from then on.
    EXPECT_NE(tasks_.Find(NameWindow::kTaskId), nullptr);
    Frame();
    EXPECT_EQ(tasks_.Find(NameWindow::kTaskId), nullptr);
}

}  // namespace
