#include "game/screens/battle_status_window.h"

#include <gtest/gtest.h>

#include <vector>

#include "graphics/text/text_sprite.h"
#include "tests/game/screens/panel_fixture.h"

namespace {

constexpr int32_t kHp = 0;
constexpr int32_t kAt = 1;
constexpr int32_t kMdf = 4;

// The panel fixture's folder with "gd/har/hb3.spd" beside its "gd/sys/num1.spd" (both the fixture's
// generated 80-animation definition), and a memory that declares the fighters' names and two
// elements each of $HP, $AT, $DF, $MAT and $MDF.
class BattleStatusWindowTest : public PanelFixture {
  protected:
    void SetUp() override {
        PanelFixture::SetUp();
        folder_.WriteHost("gd/har/white.png", fixtures::GreyPng(4, 2, 0xFF));
        folder_.WriteHost("gd/har/hb3.spd", OneCharacterSpd(u"white.png", 4, 2, kAnimations));
        Declare(2);
        SetFighter(0, u"Olive", {100, 7, 12, 34, 56});
        SetFighter(1, u"Mia", {80, 45, 6, 78, 9});
    }
    // $MDF gets `mdfCount` elements and is the last integer of the memory.
    void Declare(int32_t mdfCount) {
        MemoryDefinition memory;
        auto& ints = memory.names[0][0];
        int32_t index = 0;
        for (const char16_t* name : {u"$HP", u"$AT", u"$DF", u"$MAT"}) {
            ints.push_back({index, name, 2});
            index += 2;
        }
        ints.push_back({index, u"$MDF", mdfCount});
        memory.sizes[0][0] = index + mdfCount;
        memory.names[0][2] = {{0, u"$EnemyName", 1}, {1, u"$Name1", 1}};
        memory.sizes[0][2] = 2;
        folder_.WriteHost("main.q8m", WriteMemoryDefinition(memory));
        ASSERT_TRUE(memory_.LoadDefinition(u"main.q8m"));
    }
    void SetFighter(int32_t fighter, std::u16string_view name, std::vector<int32_t> figures) {
        memory_.SetString(fighter == 0 ? u"$EnemyName" : u"$Name1", name);
        const char16_t* variables[] = {u"$HP", u"$AT", u"$DF", u"$MAT", u"$MDF"};
        for (size_t k = 0; k < figures.size(); ++k) memory_.SetInt(variables[k], fighter, figures[k]);
    }
    BattleStatusWindow& Shown() {
        BattleStatusWindow& window = *Open(std::make_unique<BattleStatusWindow>(&memory_));
        EXPECT_TRUE(window.RequestShow(0));
        Frames(16);
        EXPECT_TRUE(window.IsIdle());
        return window;
    }
    const UiItem& Item(const BattleStatusWindow& window, int32_t fighter, int32_t item) {
        return window.Panel(fighter).Items()[size_t(item)];
    }
    // The digit frames shown in the panel's items, `first` up, `count` of them; -1 for a hidden one.
    std::vector<int32_t> Digits(const BattleStatusWindow& window, int32_t fighter, int32_t first,
                                int32_t count) {
        std::vector<int32_t> frames;
        for (int32_t i = first; i < first + count; ++i) {
            const UiItem& item = Item(window, fighter, i);
            frames.push_back(item.IsVisible() ? item.GetAnimation() : -1);
        }
        return frames;
    }
    float BarLength(const BattleStatusWindow& window, int32_t fighter) {
        return Item(window, fighter, 1).GetSprite().GetZoomX() * 8;
    }
    std::vector<const TTextSprite*> Names() {
        std::vector<const TTextSprite*> names;
        for (TGraphicObject* object : *screen_.GetLayer(41))
            if (const auto* text = dynamic_cast<const TTextSprite*>(object)) names.push_back(text);
        return names;
    }
};

TEST_F(BattleStatusWindowTest, PanelsDropInFromAboveWithTheFiguresAndNames) {
    BattleStatusWindow& window = *Open(std::make_unique<BattleStatusWindow>(&memory_));
    Frame();
    EXPECT_TRUE(Drawn(40).empty());
    EXPECT_TRUE(window.RequestShow(0));
    Frame();
    EXPECT_EQ(window.GetOffset(), -224);
    EXPECT_EQ(Item(window, 0, 0).GetY(), 14 - 224);
    Frames(14);
    EXPECT_EQ(window.GetOffset(), 0);
    EXPECT_FALSE(window.IsIdle());
    Frame();
    EXPECT_TRUE(window.IsIdle());
    EXPECT_EQ(window.GetOffset(), 0);

    // Places: the panels at (15, 14) and (381, 14), their items relative to them.
    EXPECT_EQ(Item(window, 0, 0).GetX(), 15);
    EXPECT_EQ(Item(window, 0, 0).GetY(), 14);
    EXPECT_EQ(Item(window, 1, 0).GetX(), 381);
    EXPECT_EQ(Item(window, 1, 1).GetX(), 381 + 103);
    EXPECT_EQ(Item(window, 1, 1).GetY(), 14 + 44);
    EXPECT_EQ(Item(window, 0, 4).GetX(), 15 + 58);
    EXPECT_EQ(Item(window, 0, 4).GetY(), 14 + 41);
    EXPECT_EQ(Item(window, 1, 11).GetX(), 381 + 212);
    EXPECT_EQ(Item(window, 1, 11).GetY(), 14 + 67);
    EXPECT_EQ(Drawn(40).size(), 22u);  // each panel's background, bar and the digits that show

    // HP in frames 30-39 units first, the other figures in 20-29; no zero fill.
    EXPECT_EQ(Digits(window, 0, 2, 3), (std::vector<int32_t>{30, 30, 31}));
    EXPECT_EQ(Digits(window, 0, 5, 8), (std::vector<int32_t>{27, -1, 22, 21, 24, 23, 26, 25}));
    EXPECT_EQ(Digits(window, 1, 2, 3), (std::vector<int32_t>{30, 38, -1}));
    EXPECT_EQ(Digits(window, 1, 11, 2), (std::vector<int32_t>{29, -1}));
    EXPECT_FLOAT_EQ(BarLength(window, 0), 116);
    EXPECT_FLOAT_EQ(BarLength(window, 1), 116);

    // Each name centred on panel x + 118 for 20-pixel characters, its baseline 29 below the panel.
    const std::vector<const TTextSprite*> names = Names();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0]->GetText(), u"Olive");
    EXPECT_EQ(names[0]->GetX(), 15 + 118 - 50);
    EXPECT_EQ(names[0]->GetY(), 14 + 29 - 20);
    EXPECT_EQ(names[1]->GetText(), u"Mia");
    EXPECT_EQ(names[1]->GetX(), 381 + 118 - 30);
    EXPECT_EQ(names[0]->GetColor(), 0xFFFDDCE9u);
    EXPECT_EQ(names[0]->GetStyle()->size, 20);
}

TEST_F(BattleStatusWindowTest, HitPointsFromHundredToTenCountInThirtyFrames) {
    BattleStatusWindow& window = Shown();
    SetFighter(1, u"Mia", {10, 50, 6, 78, 0});
    SetFighter(0, u"Olive", {100, 2, 12, 34, 56});
    EXPECT_TRUE(window.RequestAnimate());
    EXPECT_FALSE(window.RequestAnimate());   // busy counting
    EXPECT_EQ(window.GetShown(1, kHp), 80);  // no jump: the figures count
    Frames(29);
    EXPECT_EQ(window.GetShown(1, kHp), 10);
    EXPECT_EQ(window.GetShown(1, kAt), 50);   // 45 toward 50: 48, then 50 and not past
    EXPECT_EQ(window.GetShown(1, kMdf), 0);   // 9, 6, 3, 0
    EXPECT_EQ(window.GetShown(0, kAt), 2);    // 7, 4, 2
    EXPECT_EQ(window.GetShown(0, kHp), 100);  // unchanged
    // HP 80 -> 10 is 70 units: 24 frames. From the window's Show value, 100 -> 10, it is 30.
    window.RequestHide(false);
    Frames(18);
    SetFighter(1, u"Mia", {100, 50, 6, 78, 0});
    window.RequestShow(0);
    Frames(16);
    SetFighter(1, u"Mia", {10, 50, 6, 78, 0});
    ASSERT_TRUE(window.RequestAnimate());
    Frames(29);
    EXPECT_EQ(window.GetShown(1, kHp), 13);
    EXPECT_EQ(Digits(window, 1, 2, 3), (std::vector<int32_t>{33, 31, -1}));
    Frame();
    EXPECT_EQ(window.GetShown(1, kHp), 10);
    EXPECT_NEAR(BarLength(window, 1), 11.6f, 1e-4);
    EXPECT_FALSE(window.IsIdle());
    Frames(2);  // a frame with nothing to count, then idle
    EXPECT_TRUE(window.IsIdle());
}

TEST_F(BattleStatusWindowTest, TheBarFollowsTheHitPointsOfTheShowUnclamped) {
    struct Case {
        int32_t atShow;
        int32_t now;
        bool barShown;
        float length;
        std::vector<int32_t> digits;
    };
    const Case cases[] = {
        {100, 150, true, 174, {30, 35, 31}},  // longer than a full bar
        {100, 0, true, 0, {30, -1, -1}},      // the digit 0 and a bar of no length
        {0, 5, true, 580, {35, -1, -1}},      // a full value of 0 is stored as 1
        {-4, 1, true, 116, {31, -1, -1}},     // and so is one below 0
        {100, -20, false, 0, {30, -1, -1}},   // below 0: no bar, and the digits cannot show a sign
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now);
        SetFighter(1, u"Mia", {c.atShow, 1, 1, 1, 1});
        BattleStatusWindow& window = Shown();
        EXPECT_EQ(window.GetFull(1, kHp), std::max(c.atShow, 1));
        SetFighter(1, u"Mia", {c.now, 1, 1, 1, 1});
        window.RequestAnimate();
        Frames(100);
        ASSERT_TRUE(window.IsIdle());
        EXPECT_EQ(window.GetShown(1, kHp), c.now);
        EXPECT_EQ(Item(window, 1, 1).IsVisible(), c.barShown);
        if (c.barShown) EXPECT_FLOAT_EQ(BarLength(window, 1), c.length);
        EXPECT_EQ(Digits(window, 1, 2, 3), c.digits);
        tasks_.KillAllAndClear();
    }
}

TEST_F(BattleStatusWindowTest, HidesUpwardKeepingOrEndingTheWindow) {
    BattleStatusWindow& window = Shown();
    window.RequestAnimate();
    EXPECT_FALSE(window.RequestHide(false));  // counting
    Frames(2);                                // nothing to count, then idle
    ASSERT_TRUE(window.IsIdle());
    EXPECT_TRUE(window.RequestHide(false));
    Frames(15);
    EXPECT_EQ(window.GetOffset(), -240);
    EXPECT_EQ(Item(window, 1, 0).GetY(), 14 - 240);
    EXPECT_TRUE(window.IsShown());
    Frame();
    EXPECT_EQ(window.GetOffset(), -240);
    EXPECT_TRUE(window.IsShown());
    Frame();
    EXPECT_FALSE(window.IsShown());
    EXPECT_TRUE(window.IsIdle());
    EXPECT_TRUE(Drawn(40).empty());
    EXPECT_TRUE(Names().empty());

    window.RequestShow(0);
    Frames(16);
    EXPECT_EQ(Item(window, 1, 0).GetY(), 14);
    EXPECT_TRUE(window.RequestHide(true));
    Frames(20);
    EXPECT_EQ(tasks_.Find(BattleStatusWindow::kTaskId), nullptr);
}

TEST_F(BattleStatusWindowTest, AnElementPastTheMemoryReadsZeroInsteadOfFailingTheFrame) {
    // $MDF holds one element and ends the memory: the daughter's MDF, element 1, lies past it.
    Declare(1);
    SetFighter(0, u"Olive", {100, 7, 12, 34, 56});
    BattleStatusWindow& window = Shown();
    EXPECT_EQ(window.GetShown(0, kMdf), 56);
    EXPECT_EQ(window.GetShown(1, kMdf), 0);
    EXPECT_EQ(window.GetName(1), u"");
    EXPECT_TRUE(window.RequestAnimate());
    Frames(2);
    EXPECT_TRUE(window.IsIdle());
}

}  // namespace
