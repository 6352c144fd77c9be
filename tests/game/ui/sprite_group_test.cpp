/*
 * Checks groups of sprites built from tables and used as one unit, including as the digits of a
 * number. Rows are read up to an end marker, each becoming a member whose definition comes from a
 * LocalSpdBank; DrawNumber then picks the members' animations and visibility, and DrawAll puts the
 * visible sprites into the screen's layers. The bank must be loaded before the index rows are
 * used, since they refer to its entries by position.
 */
#include "game/ui/sprite_group.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/ui/local_spd_bank.h"
#include "graphics/display/layer_container.h"
#include "graphics/pixels/bitmap32.h"
#include "tests/game/ui/spd_bank_fixture.h"

namespace {

class SpriteGroupTest : public SpdBankFixture {
  protected:
    void SetUp() override {
        // The base set-up writes digits.spd and sets the folder it is read from, so it has to run
        // before the load below.
        SpdBankFixture::SetUp();
        ASSERT_TRUE(screen_.SetSizeAndLayers(64, 64, 4));
        bank_.Load(u"digits.spd", -1);
    }

    // Five digit members at x 0, 10, 20, 30, 40.
    SpriteGroup Digits() {
        const UiIndexRow4 rows[] = {{0, 0, 0, 0},  {0, 0, 10, 0}, {0, 0, 20, 0},
                                    {0, 0, 30, 0}, {0, 0, 40, 0}, {-1}};
        SpriteGroup group;
        // EXPECT is used because the ASSERT macros return without a value and cannot be used in a
        // function that returns a group.
        EXPECT_TRUE(group.BuildFromIndexRows4(rows, bank_));
        EXPECT_EQ(group.GetCount(), 5);
        return group;
    }

    struct Shown {
        bool visible;
        int32_t frame;
        bool operator==(const Shown&) const = default;
    };
    static std::vector<Shown> Members(const SpriteGroup& group) {
        std::vector<Shown> shown;
        for (const UiItem& item : group.Items()) shown.push_back({item.IsVisible(), item.GetAnimation()});
        return shown;
    }

    LocalSpdBank bank_;
    TBitmap32 canvas_;
    // Built from canvas_, so it must stay declared after it: members are constructed in order of
    // declaration.
    TScreenLayers screen_{canvas_};
};

TEST_F(SpriteGroupTest, NumbersShowTheirDigitsLowestFirst) {
    SpriteGroup group = Digits();
    // Digits 5, 0, 2 and 1 go to members 0 to 3 as animation 10 plus the digit, hence 15, 10, 12
    // and 11. The result is the number of digits shown, and the unused fifth member is hidden.
    EXPECT_EQ(DrawNumber(1205, group, 0, 5, 10, false), 4);
    EXPECT_EQ(
        Members(group),
        (std::vector<Shown>{{true, 15}, {true, 10}, {true, 12}, {true, 11}, {false, 0 /* as built */}}));

    // With the last argument true the width is filled with leading zeros, so the fifth member
    // shows 10 + 0 and the count is 5.
    EXPECT_EQ(DrawNumber(1205, group, 0, 5, 10, true), 5);
    EXPECT_EQ(Members(group),
              (std::vector<Shown>{{true, 15}, {true, 10}, {true, 12}, {true, 11}, {true, 10}}));

    // Zero still takes one digit instead of leaving the number blank.
    EXPECT_EQ(DrawNumber(0, group, 0, 5, 10, false), 1);
    EXPECT_EQ(group.Items()[0].GetAnimation(), 10);
    for (int i = 1; i < 5; ++i) EXPECT_FALSE(group.Items()[static_cast<size_t>(i)].IsVisible());

    // From a later member; members past the group are left alone.
    EXPECT_EQ(DrawNumber(7, group, 3, 4, 0, true), 4);
    // Four places from member 3 would reach member 6, but the group ends at 4: member 3 gets 7,
    // member 4 a leading zero, and the result is still 4.
    EXPECT_EQ(group.Items()[3].GetAnimation(), 7);
    EXPECT_EQ(group.Items()[4].GetAnimation(), 0);
}

TEST_F(SpriteGroupTest, RowsUpToTheEndMarkerBuildTheMembers) {
    // The suffix ;A3 selects animation 3 in the name itself; the second row has no suffix and
    // takes 4 from its third column.
    const UiSpecRow5 rows[] = {{1, u"digits.spd;A3", 0, 5, 6}, {2, u"digits.spd", 4, 7, 8}, {3, nullptr}};
    SpriteGroup group = Digits();
    // Building replaces the five digit members, so two remain and not seven.
    EXPECT_TRUE(group.BuildFromSpecRows5(rows, bank_));
    ASSERT_EQ(group.GetCount(), 2);
    EXPECT_EQ(group.Items()[0].GetAnimation(), 3);
    EXPECT_EQ(group.Items()[0].GetLayer(), 1);
    EXPECT_EQ(group.Items()[1].GetAnimation(), 4);
    EXPECT_EQ(group.Items()[1].GetSprite().GetY(), 8);

    // The name and number fill in each format, giving digits.spd;A6 and digits.spd;C6.
    const UiSpecRow4 formats[] = {{u"%s.spd;A%d", 0, 0, 0}, {u"%s.spd;C%d", 0, 0, 0}, {nullptr}};
    EXPECT_TRUE(group.BuildFromFormatRows4(bank_, formats, u"digits", 6));
    ASSERT_EQ(group.GetCount(), 2);
    EXPECT_EQ(group.Items()[1].GetAnimation(), 6);

    // A table whose first row is the end marker empties the group, which then draws nothing.
    const UiIndexRow5 none[] = {{0, -1}};
    EXPECT_TRUE(group.BuildFromIndexRows5(none, bank_));
    EXPECT_EQ(group.GetCount(), 0);
    group.DrawAll();
    for (const auto& layer : screen_.GetLayers()) EXPECT_TRUE(layer.empty());
}

TEST_F(SpriteGroupTest, GroupOperationsReachEveryMemberAndDrawingFollowsTheGroupFlag) {
    SpriteGroup group = Digits();
    group.MoveAll(1, 2);
    group.SetLayerAll(3);
    group.SetOpacityAll(0.5f);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(group.Items()[i].GetSprite().GetX(), 10 * static_cast<int32_t>(i) + 1);
        EXPECT_EQ(group.Items()[i].GetSprite().GetY(), 2);
        // Half of 255 is 127.5, which is cut down to 127.
        EXPECT_EQ(group.Items()[i].GetSprite().GetOpacity(), 127u);
    }
    group.SetVisible(false);
    group.DrawAll();
    EXPECT_TRUE(screen_.GetLayer(3)->empty());
    // The group flag stops the drawing without changing the members' own flags, so showing the
    // group again restores each as it was.
    EXPECT_TRUE(group.Items()[0].IsVisible());

    group.SetVisible(true);
    group.DrawAll();
    std::vector<TGraphicObject*> drawn(screen_.GetLayer(3)->begin(), screen_.GetLayer(3)->end());
    ASSERT_EQ(drawn.size(), 5u);
    // Addresses are compared: the layer refers to the members' own sprites, in member order, so
    // the group must outlive its use there.
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(drawn[i], &group.Items()[i].GetSprite());
}

}  // namespace
