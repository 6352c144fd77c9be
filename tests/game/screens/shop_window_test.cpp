#include "game/screens/shop_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "game/ui/text_sprite_pool.h"
#include "graphics/text/text_sprite.h"
#include "script/messages/document_manager.h"
#include "script/messages/message_window.h"
#include "tests/game/screens/menu_window_fixture.h"
#include "tests/support/utf16_text.h"

namespace {

// The shop on the menus' headless engine core: its message window takes the descriptions, its
// input manager the keys and the pointer. The shop's own variables live in a memory of the test
// ("shop.q8m"): $ItemNum, $ItemBuf and $ItemPrice of 256, ItemKindTbl of 16 (kind of item k is
// k % 3) and, right behind it, Spill with a value no kind has. Item k's name is "Item k" and its
// description "About item k" (item 5's are Japanese).
class ShopWindowTest : public menu_window_fixture::MenuWindowFixture {
  protected:
    static constexpr uint8_t kKeyCancel = 0x2D;  // X
    static constexpr int32_t kKindTableSize = 16;
    static constexpr int32_t kSpill = 40;
    // The group's origin on the screen.
    static constexpr int32_t kGroupX = 28;
    static constexpr int32_t kGroupY = 43;

    void SetUp() override {
        MenuWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        // Binding codes are the pad bit's index x 4: cancel is bit 5.
        ASSERT_EQ(input_.GetPadDevice(0)->SetKeyBinding(5 * 4, kKeyCancel), 1);
        const std::string art = OneCharacterSpd(u"gd\\sys\\cell.png", kWidth, kHeight, 64, u"pause");
        folder_.WriteHost("gd/sys/w_shop.spd", art);
        folder_.WriteHost("gd/sys/num1.spd", art);
        std::u16string names, descriptions;
        for (int32_t k = 0; k < kKindTableSize; ++k) {
            names += k == 5 ? u"花の種" : Name(k);
            names += u"\r\n";
            descriptions += k == 5 ? u"春に蒔くと夏に咲く。" : About(k);
            descriptions += u"\r\n";
        }
        folder_.WriteHost("script/item_nam.txt", Utf16LeBytes(names, false));
        folder_.WriteHost("script/item_msg.txt", Utf16LeBytes(descriptions, false));

        TAssembledScript out;
        std::string error;
        ASSERT_TRUE(
            AssembleListing("int game $ItemNum\nint game $ItemBuf[256]\nint game $ItemPrice[256]\n"
                            "int game ItemKindTbl[16]\nint game Spill[8]\nint game $SelectItemNo\n"
                            "label START\n",
                            "shop.q8s", out, error))
            << error;
        folder_.WriteHost("shop.q8m", out.Memory);
        ASSERT_TRUE(shopMemory_.LoadDefinition(u"shop.q8m"));
        for (int32_t k = 0; k < kKindTableSize; ++k) shopMemory_.SetInt(u"ItemKindTbl", k, k % 3);
        for (int32_t k = 0; k < 8; ++k) shopMemory_.SetInt(u"Spill", k, kSpill);
        shopMemory_.SetInt(u"$SelectItemNo", 99);
        RegisterTextSpritePool(&pool_);
    }
    void TearDown() override {
        MenuWindowFixture::TearDown();
        RegisterTextSpritePool(nullptr);
    }

    static std::u16string Name(int32_t k) { return u"Item " + Number(k); }
    static std::u16string About(int32_t k) { return u"About item " + Number(k); }
    static std::u16string Number(int32_t k) {
        const std::string digits = std::to_string(k);
        return std::u16string(digits.begin(), digits.end());
    }

    // The list: item numbers and their prices.
    void Stock(const std::vector<std::pair<int32_t, int32_t>>& items, int32_t count = -1) {
        shopMemory_.SetInt(u"$ItemNum", count < 0 ? static_cast<int32_t>(items.size()) : count);
        for (size_t i = 0; i < items.size(); ++i) {
            shopMemory_.SetInt(u"$ItemBuf", static_cast<int32_t>(i), items[i].first);
            shopMemory_.SetInt(u"$ItemPrice", static_cast<int32_t>(i), items[i].second);
        }
    }
    // Items 0 .. n - 1 at 100 + their number.
    void StockFirst(int32_t n) {
        std::vector<std::pair<int32_t, int32_t>> items;
        for (int32_t k = 0; k < n; ++k) items.push_back({k, 100 + k});
        Stock(items);
    }

    // Opened, shown with the mode and slid in.
    ShopWindow& OpenShown(int32_t mode = 0) {
        ShopWindow& shop = Open(std::make_unique<ShopWindow>(&shopMemory_));
        EXPECT_TRUE(shop.Show(mode));
        Frames(22);
        EXPECT_TRUE(shop.IsIdle());
        return shop;
    }
    // A screen point on row r, left of the names.
    static int32_t RowX() { return 80; }
    static int32_t RowY(int32_t r) { return kGroupY + 45 + 38 * r; }
    // The input started with the pointer on row r (its first frames take the pointer's row), the
    // pointer then left alone.
    void RunOnRow(ShopWindow& shop, int32_t r) {
        PointAt(RowX(), RowY(r));
        ASSERT_TRUE(shop.Run());
        Frames(2);
        ASSERT_EQ(shop.GetCursor(), r);
    }
    // Pointer at the centre of a member.
    void PointAtPart(const ShopWindow& shop, int32_t n) {
        const UiItem& part = shop.Parts().Items()[static_cast<size_t>(n)];
        PointAt(static_cast<int32_t>(part.GetX()) + kWidth / 2,
                static_cast<int32_t>(part.GetY()) + kHeight / 2);
        Frame();
    }
    const UiItem& Part(const ShopWindow& shop, int32_t n) {
        return shop.Parts().Items()[static_cast<size_t>(n)];
    }
    // The names one Draw of the shop puts on the screen.
    std::vector<const TTextSprite*> DrawnNames(ShopWindow& shop) {
        pool_.Reset();
        screen_.Layers().ClearAll();
        shop.Draw();
        std::vector<const TTextSprite*> drawn;
        for (TGraphicObject* object : *screen_.Layers().GetLayer(41))
            if (const auto* sprite = dynamic_cast<const TTextSprite*>(object)) drawn.push_back(sprite);
        return drawn;
    }
    gDocFrame& MessageWindow() { return *GetDoc()->CurrentFrame(); }
    std::u16string Description() { return std::u16string(MessageWindow().DocText()); }
    int32_t Selected() { return shopMemory_.GetInt(u"$SelectItemNo", 0); }
    // Frames until the input has written its result.
    void Finish(ShopWindow& shop) {
        for (int i = 0; i < 4 && !shop.IsIdle(); ++i) Frame();
        EXPECT_TRUE(shop.IsIdle());
    }

    gMemory shopMemory_;
    TextSpritePool pool_;
};

TEST_F(ShopWindowTest, KeysScrollTheListAndTheChoiceIsTheListPosition) {
    StockFirst(12);
    ShopWindow& shop = OpenShown();
    RunOnRow(shop, 0);
    EXPECT_FALSE(Part(shop, ShopWindow::kUpArrowItem).IsVisible());
    EXPECT_TRUE(Part(shop, ShopWindow::kDownArrowItem).IsVisible());

    // Down walks the rows, then scrolls on row 4; Up walks back without scrolling.
    std::vector<std::pair<int32_t, int32_t>> seen;  // (top, cursor) after each key
    for (uint8_t key : {kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyUp, kKeyUp}) {
        Tap(key);
        seen.push_back({shop.GetTop(), shop.GetCursor()});
    }
    const std::vector<std::pair<int32_t, int32_t>> expected = {{0, 1}, {0, 2}, {0, 3}, {0, 4},
                                                               {1, 4}, {2, 4}, {2, 3}, {2, 2}};
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(Part(shop, ShopWindow::kUpArrowItem).IsVisible());
    const auto names = DrawnNames(shop);
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(names[0]->GetText(), Name(2));
    EXPECT_EQ(names[2]->GetText(), Name(4));

    // The third row after scrolling by two is list position 4.
    sounds_.played.clear();
    Tap(kKeyDecide);
    Finish(shop);
    EXPECT_EQ(Selected(), 4);
    EXPECT_EQ(sounds_.played, std::vector<int32_t>{2});

    // On to the end of the list: the down arrow goes when top reaches 7, and Down stops there.
    RunOnRow(shop, 0);
    std::vector<int32_t> tops;
    for (int i = 0; i < 10; ++i) {
        Tap(kKeyDown);
        tops.push_back(shop.GetTop());
    }
    EXPECT_EQ(tops, (std::vector<int32_t>{2, 2, 2, 2, 3, 4, 5, 6, 7, 7}));
    EXPECT_EQ(shop.GetCursor(), 4);
    EXPECT_FALSE(Part(shop, ShopWindow::kDownArrowItem).IsVisible());
    // Row 4 is item 11 at 111.
    for (int32_t d = 0; d < 4; ++d)
        EXPECT_EQ(Part(shop, ShopWindow::kFirstDigit + 16 + d).IsVisible(), d < 3) << d;
    EXPECT_EQ(Part(shop, ShopWindow::kFirstDigit + 16).GetAnimation(), 51);

    // The list reset puts cursor and scroll back at the top.
    shop.ResetList();
    EXPECT_EQ(shop.GetTop(), 0);
    EXPECT_EQ(shop.GetCursor(), 0);
}

TEST_F(ShopWindowTest, RowsShowKindPriceAndNameAsPlaced) {
    Stock({{4, 1205}, {5, -1}, {9, 7}});
    ShopWindow& shop = OpenShown();
    ASSERT_EQ(shop.Names().size(), 256u);
    EXPECT_EQ(shop.Names()[5], u"花の種");
    EXPECT_EQ(shop.Names()[200], u"");
    RunOnRow(shop, 0);

    // Kinds 4 % 3, 5 % 3, 9 % 3 play kind + 7, at (39, 40 + 38r) in the group.
    const int32_t kinds[3] = {1, 2, 0};
    for (int32_t r = 0; r < 5; ++r) {
        SCOPED_TRACE(r);
        const UiItem& icon = Part(shop, ShopWindow::kFirstIcon + r);
        EXPECT_EQ(icon.IsVisible(), r < 3);
        if (r < 3) {
            EXPECT_EQ(icon.GetAnimation(), kinds[r] + 7);
        }
        EXPECT_EQ(icon.GetX(), kGroupX + 39);
        EXPECT_EQ(icon.GetY(), kGroupY + 40 + 38 * r);
    }
    // 1205 lowest digit first on frames 50-59 at x 324, 311, 298, 285; its mark at (337, 47).
    const int32_t digits[4] = {55, 50, 52, 51};
    for (int32_t d = 0; d < 4; ++d) {
        const UiItem& digit = Part(shop, ShopWindow::kFirstDigit + d);
        EXPECT_TRUE(digit.IsVisible());
        EXPECT_EQ(digit.GetAnimation(), digits[d]);
        EXPECT_EQ(digit.GetX(), kGroupX + 324 - 13 * d);
        EXPECT_EQ(digit.GetY(), kGroupY + 44);
    }
    const UiItem& mark = Part(shop, ShopWindow::kFirstMark);
    EXPECT_TRUE(mark.IsVisible());
    EXPECT_EQ(mark.GetAnimation(), 6);
    EXPECT_EQ(mark.GetX(), kGroupX + 337);
    EXPECT_EQ(mark.GetY(), kGroupY + 47);
    // A negative price hides digits and mark; 7 shows one digit without zero fill.
    for (int32_t d = 0; d < 4; ++d) EXPECT_FALSE(Part(shop, ShopWindow::kFirstDigit + 4 + d).IsVisible());
    EXPECT_FALSE(Part(shop, ShopWindow::kFirstMark + 1).IsVisible());
    EXPECT_EQ(Part(shop, ShopWindow::kFirstDigit + 8).GetAnimation(), 57);
    EXPECT_FALSE(Part(shop, ShopWindow::kFirstDigit + 9).IsVisible());
    EXPECT_TRUE(Part(shop, ShopWindow::kFirstMark + 2).IsVisible());
    // Rows past the count and both arrows are hidden.
    for (int32_t r = 3; r < 5; ++r) {
        EXPECT_FALSE(Part(shop, ShopWindow::kFirstMark + r).IsVisible());
        EXPECT_FALSE(Part(shop, ShopWindow::kFirstDigit + 4 * r).IsVisible());
    }
    EXPECT_FALSE(Part(shop, ShopWindow::kUpArrowItem).IsVisible());
    EXPECT_FALSE(Part(shop, ShopWindow::kDownArrowItem).IsVisible());

    // Down on the last row stays there.
    Tap(kKeyDown);
    Tap(kKeyDown);
    Tap(kKeyDown);
    EXPECT_EQ(shop.GetCursor(), 2);
    EXPECT_EQ(shop.GetTop(), 0);

    // Names at (116, 107 + 38r) (the baseline; the sprite's top is 18 higher), the cursor row in
    // (255, 246, 210), the others in (215, 199, 162); the cursor frame on the cursor row.
    const auto names = DrawnNames(shop);
    ASSERT_EQ(names.size(), 3u);
    const std::u16string texts[3] = {Name(4), u"花の種", Name(9)};
    for (int32_t r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(names[static_cast<size_t>(r)]->GetText(), texts[r]);
        EXPECT_EQ(names[static_cast<size_t>(r)]->GetX(), 116);
        EXPECT_EQ(names[static_cast<size_t>(r)]->GetY(), 107 + 38 * r - 18);
        EXPECT_EQ(names[static_cast<size_t>(r)]->GetColor(), r == 2 ? 0xFFFFF6D2u : 0xFFD7C7A2u);
    }
    const UiItem& frame = Part(shop, ShopWindow::kCursorFrame);
    EXPECT_TRUE(frame.IsVisible());
    EXPECT_EQ(frame.GetX(), 99);
    EXPECT_EQ(frame.GetY(), 77 + 38 * 2);
}

TEST_F(ShopWindowTest, TheDescriptionUnderTheCursorGoesToTheMessageWindow) {
    Stock({{3, 10}, {5, 20}, {7, 30}});
    ShopWindow& shop = OpenShown();
    GetDoc()->ShowWindows(false);
    MessageWindow().SetBlend(0);
    MessageWindow().AppendText(u"left over");
    Frame();
    EXPECT_EQ(Description(), u"left over");  // not while idle

    RunOnRow(shop, 0);
    EXPECT_TRUE(GetDoc()->IsShown());
    EXPECT_EQ(MessageWindow().Blend, 255);
    EXPECT_EQ(Description(), About(3));
    Tap(kKeyDown);
    EXPECT_EQ(Description(), u"春に蒔くと夏に咲く。");
    // The pointer on no row: an empty text.
    PointAt(5, 5);
    Frame();
    EXPECT_EQ(shop.GetCursor(), -1);
    EXPECT_EQ(Description(), u"");
}

TEST_F(ShopWindowTest, CancelButtonAndModeLabelFollowTheMode) {
    struct Case {
        int32_t mode;
        bool cancel;
        bool label;
        int32_t labelAnimation;
    };
    const Case cases[] = {
        {0, true, false, 0}, {1, false, false, 0}, {2, true, true, 14}, {6, true, true, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        StockFirst(3);
        ShopWindow& shop = OpenShown(c.mode);
        EXPECT_EQ(Part(shop, ShopWindow::kCancelItem).IsVisible(), c.cancel);
        EXPECT_EQ(Part(shop, ShopWindow::kModeLabel).IsVisible(), c.label);
        if (c.label) {
            EXPECT_EQ(Part(shop, ShopWindow::kModeLabel).GetAnimation(), c.labelAnimation);
        }
        RunOnRow(shop, 1);
        sounds_.played.clear();
        // Right goes to the cancel button and Left back to the row it left.
        Tap(kKeyRight);
        EXPECT_EQ(shop.GetCursor(), c.cancel ? ShopWindow::kCancelButton : 1);
        if (c.cancel) {
            EXPECT_EQ(Part(shop, ShopWindow::kCancelItem).GetAnimation(), 4);
            Tap(kKeyLeft);
            EXPECT_EQ(shop.GetCursor(), 1);
            EXPECT_EQ(Part(shop, ShopWindow::kCancelItem).GetAnimation(), 3);
        }
        // The cancel key writes -1 where cancel is allowed, and does nothing where not.
        Tap(kKeyCancel);
        Frame();
        EXPECT_EQ(shop.IsIdle(), c.cancel);
        if (c.cancel) {
            EXPECT_EQ(Selected(), -1);
            EXPECT_EQ(sounds_.played.back(), 3);
        }
        tasks_.KillAllAndClear();
        shopMemory_.SetInt(u"$SelectItemNo", 99);
    }
}

TEST_F(ShopWindowTest, DecideOnTheCancelButtonPressesItAndWritesMinusOne) {
    StockFirst(3);
    ShopWindow& shop = OpenShown();
    RunOnRow(shop, 2);
    Tap(kKeyRight);
    backend_->Input().SetKey(kKeyDecide, true);
    sounds_.played.clear();
    Frame();
    EXPECT_EQ(sounds_.played, std::vector<int32_t>{2});
    Frame();
    EXPECT_EQ(Part(shop, ShopWindow::kCancelItem).GetAnimation(), 5);
    backend_->Input().SetKey(kKeyDecide, false);
    Finish(shop);
    EXPECT_EQ(Selected(), -1);
}

TEST_F(ShopWindowTest, ThePointerChoosesRowsArrowsAndCancel) {
    StockFirst(8);
    ShopWindow& shop = OpenShown(1);  // no cancel
    RunOnRow(shop, 0);
    // The row rectangle runs from the icon's corner, as wide as the mark's x and 36 high.
    PointAt(kGroupX + 39 + kGroupX + 337 - 1, RowY(3));
    Frame();
    EXPECT_EQ(shop.GetCursor(), 3);
    PointAt(RowX(), kGroupY + 40 + 38 * 2 + 36);  // the rows are 36 high: a gap below row 2
    Frame();
    EXPECT_EQ(shop.GetCursor(), -1);

    // Decide on the down arrow scrolls; the up arrow shows and scrolls back.
    PointAtPart(shop, ShopWindow::kDownArrowItem);
    EXPECT_EQ(shop.GetCursor(), ShopWindow::kDownArrow);
    Tap(kKeyDecide);
    EXPECT_EQ(shop.GetTop(), 1);
    PointAtPart(shop, ShopWindow::kUpArrowItem);
    EXPECT_EQ(shop.GetCursor(), ShopWindow::kUpArrow);

    // Up from the up arrow goes to row 0 (and scrolls up), not onto the cancel button this list
    // has not got; decide there chooses a row.
    Tap(kKeyUp);
    EXPECT_EQ(shop.GetCursor(), 0);
    EXPECT_EQ(shop.GetTop(), 0);
    EXPECT_FALSE(shop.IsIdle());
    Tap(kKeyDecide);
    Finish(shop);
    EXPECT_EQ(Selected(), 0);

    // A click on a row chooses it.
    ASSERT_TRUE(shop.Run());
    Frame();
    Click(RowX(), RowY(4));
    Finish(shop);
    EXPECT_EQ(Selected(), 4);
}

TEST_F(ShopWindowTest, StrayItemNumbersAndMissingTextsDrawNothingOutsideTheTables) {
    std::filesystem::remove(folder_.Host("script/item_nam.txt"));
    std::filesystem::remove(folder_.Host("script/item_msg.txt"));
    // -3 and 300 lie outside every table, 16 just past the kind table (on Spill's value).
    Stock({{-3, 1}, {300, 2}, {16, 3}, {2, 4}});
    ShopWindow& shop = OpenShown();
    EXPECT_TRUE(shop.Names().empty());
    EXPECT_TRUE(shop.Descriptions().empty());
    for (int32_t r = 0; r < 3; ++r) EXPECT_FALSE(Part(shop, ShopWindow::kFirstIcon + r).IsVisible()) << r;
    EXPECT_TRUE(Part(shop, ShopWindow::kFirstIcon + 3).IsVisible());
    EXPECT_EQ(Part(shop, ShopWindow::kFirstIcon + 3).GetAnimation(), 2 + 7);
    EXPECT_TRUE(Part(shop, ShopWindow::kFirstMark + 1).IsVisible());  // the price still shows

    RunOnRow(shop, 1);
    EXPECT_EQ(Description(), u"");
    const auto names = DrawnNames(shop);
    ASSERT_EQ(names.size(), 4u);
    for (const TTextSprite* name : names) EXPECT_EQ(name->GetText(), u"");
    Tap(kKeyDecide);
    Finish(shop);
    EXPECT_EQ(Selected(), 1);
    tasks_.KillAllAndClear();

    // A count past the tables stops at 256; an empty list offers no row to choose.
    Stock({}, 1000);
    ShopWindow& full = OpenShown();
    EXPECT_EQ(full.GetCount(), 256);
    tasks_.KillAllAndClear();
    Stock({}, 0);
    ShopWindow& empty = OpenShown();
    RunOnRow(empty, -1);
    Tap(kKeyUp);
    EXPECT_EQ(empty.GetCursor(), 0);
    Tap(kKeyDecide);
    Frames(3);
    EXPECT_FALSE(empty.IsIdle());
    EXPECT_EQ(Selected(), 1);
}

TEST_F(ShopWindowTest, GameCommandsOpenShowRunResetAndEndTheShop) {
    StockFirst(8);
    auto root = std::make_unique<RootGameTask>();
    root_ = root.get();
    root_->SetWindowFactory(ShopWindow::kTaskId,
                            [this](int32_t) { return std::make_unique<ShopWindow>(&shopMemory_); });
    ASSERT_EQ(tasks_.Add(RootGameTask::kTaskId, std::move(root), 0), RootGameTask::kTaskId);
    Frame();

    EXPECT_TRUE(Command(180));
    auto* shop = dynamic_cast<ShopWindow*>(tasks_.Find(ShopWindow::kTaskId));
    ASSERT_NE(shop, nullptr);
    EXPECT_TRUE(Command(181, 1));  // the argument is the mode: no cancel
    EXPECT_EQ(shop->GetMode(), 1);
    EXPECT_FALSE(Part(*shop, ShopWindow::kCancelItem).IsVisible());
    EXPECT_FALSE(Command(182));  // sliding in
    Frames(22);
    PointAt(RowX(), RowY(1));
    EXPECT_TRUE(Command(182));
    EXPECT_EQ(root_->GetStep(), RootGameTask::kStepWaitShop);
    Frames(2);
    Tap(kKeyDown);
    Tap(kKeyDown);
    Tap(kKeyDecide);
    Frames(2);
    EXPECT_EQ(Selected(), 3);
    EXPECT_EQ(root_->GetStep(), RootGameTask::kStepRunScript);

    EXPECT_TRUE(Command(186));
    EXPECT_EQ(shop->GetCursor(), 0);
    EXPECT_TRUE(Command(185));
    EXPECT_TRUE(Command(184));
    Frames(25);
    EXPECT_EQ(tasks_.Find(ShopWindow::kTaskId), nullptr);
    EXPECT_TRUE(Command(186));  // done without a shop too
}

TEST_F(ShopWindowTest, SlidesInAndOutIn22FramesAndEndsOnHide) {
    StockFirst(3);
    ShopWindow& shop = Open(std::make_unique<ShopWindow>(&shopMemory_));
    EXPECT_FALSE(shop.IsShown());
    ASSERT_TRUE(shop.Show(0));
    Frame();
    EXPECT_TRUE(shop.IsShown());
    EXPECT_EQ(shop.GetOffset(), -324);
    EXPECT_EQ(Part(shop, ShopWindow::kBackground).GetX(), kGroupX - 324);
    EXPECT_EQ(DrawnNames(shop)[0]->GetX(), 116 - 324);
    Frames(20);
    EXPECT_FALSE(shop.IsIdle());
    Frame();
    EXPECT_TRUE(shop.IsIdle());
    EXPECT_EQ(Part(shop, ShopWindow::kBackground).GetX(), kGroupX);

    ASSERT_TRUE(shop.Show(0));  // taken at any time; busy sliding in, the hide is refused
    EXPECT_FALSE(shop.Hide(false));
    Frames(22);
    ASSERT_TRUE(shop.Hide(false));
    Frames(22);
    EXPECT_EQ(shop.GetOffset(), -340);
    EXPECT_TRUE(shop.IsShown());
    Frame();
    EXPECT_FALSE(shop.IsShown());
    EXPECT_TRUE(shop.IsIdle());

    // Shown again and hidden for good: the task is gone once it has slid out.
    ASSERT_TRUE(shop.Show(0));
    Frames(22);
    ASSERT_TRUE(shop.Hide(true));
    Frames(23);
    EXPECT_TRUE(tasks_.Find(ShopWindow::kTaskId) != nullptr);
    Frames(2);
    EXPECT_TRUE(tasks_.Find(ShopWindow::kTaskId) == nullptr);
}

}  // namespace
