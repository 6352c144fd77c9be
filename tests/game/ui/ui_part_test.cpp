/*
 * Checks how UI items get their animation definition and place from rows and specifier strings,
 * and how a part keeps its position and colour. The first three tests run on SpdBankFixture and
 * build items through a LocalSpdBank of their own, which is asked afterwards what it holds. The
 * last one needs no bank.
 */
#include "game/ui/ui_part.h"

#include <gtest/gtest.h>

#include "game/ui/local_spd_bank.h"
#include "tests/game/ui/spd_bank_fixture.h"

namespace {

using UiPartTest = SpdBankFixture;

TEST_F(UiPartTest, SpecifierOptionsChooseTheAnimationUntilAnotherLetter) {
    struct Case {
        const char16_t* spec;
        int32_t animation;
    };
    // A later A or C option replaces an earlier one, another letter ends the reading (X1;A2 keeps
    // the default 4), and numbers follow C notation: 0xB is 11, 010 is 8.
    const Case cases[] = {
        {u"digits.spd", 4},       {u"digits.spd;A3", 3},   {u"digits.spd;A2;C5", 5}, {u"digits.spd;X1;A2", 4},
        {u"digits.spd;C0xB", 11}, {u"digits.spd;A010", 8}, {u"digits.spd;A7;", 7},
    };
    LocalSpdBank bank;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.spec)));
        UiItem item;
        EXPECT_TRUE(item.BuildFromSpec4(c.spec, 4, 10, 20, bank));
        EXPECT_EQ(item.GetAnimation(), c.animation);
        EXPECT_TRUE(item.IsPlaying());
        EXPECT_EQ(item.GetSprite().GetData(), bank.FindByName(u"digits.spd"));
    }
    // Seven specifiers name the same file, which is loaded once.
    EXPECT_EQ(bank.GetCount(), 1);
}

TEST_F(UiPartTest, AMissingDefinitionLeavesTheItemWithout) {
    LocalSpdBank bank;
    bank.Load(u"digits.spd", -1);
    testing::internal::CaptureStderr();
    UiItem byIndex;
    // Index 1 is past the one definition loaded.
    EXPECT_FALSE(byIndex.BuildFromIndexRow5({2, 1, 0, 30, 40}, bank));
    UiItem bySpec;
    EXPECT_FALSE(bySpec.BuildFromSpecRow5({2, u"gone.spd;A1", 0, 30, 40}, bank));
    testing::internal::GetCapturedStderr();
    for (const UiItem* item : {&byIndex, &bySpec}) {
        EXPECT_EQ(item->GetSprite().GetData(), nullptr);
        // The place is taken all the same.
        EXPECT_EQ(item->GetLayer(), 2);
        EXPECT_EQ(item->GetSprite().GetX(), 30);
        EXPECT_EQ(item->GetSprite().GetY(), 40);
    }
}

TEST_F(UiPartTest, FormatRowsFillTheSpecifier) {
    LocalSpdBank bank;
    UiItem item;
    EXPECT_TRUE(item.BuildFromFormatRow5(bank, {3, u"%s.spd;A%d", 0, 5, 6}, u"digits", 9));
    EXPECT_EQ(item.GetAnimation(), 9);
    EXPECT_EQ(item.GetLayer(), 3);
    EXPECT_NE(bank.FindByName(u"digits.spd"), nullptr);
}

TEST(UiPart, MovesFromTheLastSetPositionAndScalesOpacity) {
    UiPart part;
    part.SetPos(5.9f, 7);
    part.MoveBy(10, 0);
    part.MoveBy(10, 0);
    // The fraction is kept between moves: 5.9 + 10 + 10 = 25.9, which the sprite gets cut to 25.
    EXPECT_FLOAT_EQ(part.GetX(), 25.9f);
    EXPECT_EQ(part.GetSprite().GetX(), 25);
    EXPECT_EQ(part.GetSprite().GetY(), 7);

    part.SetOpacity(0.5f);
    EXPECT_EQ(part.GetSprite().GetOpacity(), 127u);
    part.SetColour(1.0f, 0.5f, 0.0f);
    // Alpha 0x7F from SetOpacity survives SetColour; 0.5 * 255 = 127.5 is cut to 0x7F.
    EXPECT_EQ(part.GetSprite().GetColor(), 0x7FFF7F00u);
    // Not entered in the set of animated objects until it shows a definition.
    EXPECT_FALSE(part.GetSprite().IsInSet());
}

}  // namespace
