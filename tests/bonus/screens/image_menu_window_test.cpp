/*
 * Tests the image menu window on its own, without the root task's commands: how a pixel under the
 * pointer becomes an item, which picture names are accepted, and how decide, cancel and close end
 * or keep a selection. Each test puts a name into the script variable, opens the window and starts
 * a selection at a point. A decision shows in GetItem first and reaches the script's select
 * variable one frame later, which is why a Frame follows the deciding key or click.
 */
#include "bonus/screens/image_menu_window.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/bonus/image_menu_fixture.h"

namespace {

class ImageMenuWindowTest : public image_menu_fixture::ImageMenuFixture {
  protected:
    // The name has to be in the variable before the window opens, since the tests ask HasPicture
    // straight afterwards.
    ImageMenuWindow& OpenOn(std::u16string_view name) {
        Memory().SetString(u"$ImgMenuBmpName", name);
        return Open(std::make_unique<ImageMenuWindow>());
    }
    // Starts a selection with the pointer at (x, y) and lets its first frame read the item.
    void BeginAt(ImageMenuWindow& menu, int32_t x, int32_t y) {
        SetSelect(77);
        PointAt(x, y);
        ASSERT_TRUE(menu.BeginSelect());
        Frame();
    }
};

// The palette entry of index i is i * 0x010101, so index 5 is the colour 0x050505 and its low byte
// is 5 again. The points sit on both sides of each edge: x 31 and 32, y 23 and 24, then 64, 48 and
// -1 just outside, which give -1.
TEST_F(ImageMenuWindowTest, TheItemOfAPointIsTheLowByteOfItsPixel) {
    ImageMenuWindow& menu = OpenOn(kPictureName);
    ASSERT_TRUE(menu.HasPicture());
    struct Case {
        int32_t x, y, item;
    };
    // Left half 5; right half 100 above row 24 and 7 below (the file stores the bottom row first).
    for (const Case c :
         {Case{0, 0, 5}, Case{31, 47, 5}, Case{32, 0, 100}, Case{63, 23, 100}, Case{63, 24, 7},
          Case{63, 47, 7}, Case{64, 0, -1}, Case{0, 48, -1}, Case{-1, 5, -1}, Case{5, -1, -1}}) {
        EXPECT_EQ(menu.ItemAt(c.x, c.y), c.item) << c.x << "," << c.y;
    }
}

TEST_F(ImageMenuWindowTest, ANameThatLeavesTheGameFoldersLoadsNothing) {
    const std::u16string folder = folder_.Win();
    // The last part of the temporary folder's path. With it "..\leaf\gd\menu\index.bmp" leads back
    // to the picture that does exist, so a refusal comes from the form of the name and not from a
    // missing file.
    const std::u16string leaf = folder.substr(folder.rfind(u'\\') + 1);
    struct Case {
        std::u16string name;
        bool loads;
    };
    const Case cases[] = {
        {u"gd\\menu\\..\\menu\\index.bmp", true},
        {u"gd/menu/index.bmp", true},
        {folder + u"\\gd\\menu\\index.bmp", false},          // absolute
        {u"..\\" + leaf + u"\\gd\\menu\\index.bmp", false},  // out and back in
        {u"gd\\..\\..\\" + leaf + u"\\gd\\menu\\index.bmp", false},
        {u"\\gd\\menu\\index.bmp", false},
        {u"", false},
        {u"gd\\menu\\none.bmp", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
        ImageMenuWindow& menu = OpenOn(c.name);
        EXPECT_EQ(menu.HasPicture(), c.loads);
        // Without a picture the pointer, over index 5, selects nothing.
        BeginAt(menu, 10, 10);
        EXPECT_EQ(menu.GetItem(), c.loads ? 5 : -1);
        // Deletes the window, so `menu` must not be used after this; the next round opens a new
        // one.
        tasks_.KillAllAndClear();
    }
}

TEST_F(ImageMenuWindowTest, CancelThenTheDecideKeyGivesMinusOneButCancelThenAClickDecidesThePointedItem) {
    for (const bool click : {false, true}) {
        SCOPED_TRACE(click);
        ImageMenuWindow& menu = OpenOn(kPictureName);
        BeginAt(menu, 10, 10);
        // Cancel only replaces the item with the cancel mark. The decide key then takes that mark,
        // written as -1, while a click reads the pixel at (10, 10) again first and so gives 5.
        Tap(kKeyCancel);
        EXPECT_EQ(menu.GetItem(), ImageMenuWindow::kCancelMark);
        EXPECT_FALSE(menu.IsIdle()) << "a cancel alone ends nothing";
        if (click) {
            Click(10, 10);  // the button's change re-reads the item under the pointer
        } else {
            Tap(kKeyDecide);
        }
        Frame();
        EXPECT_TRUE(menu.IsIdle());
        EXPECT_EQ(Select(), click ? 5 : -1);
        tasks_.KillAllAndClear();
    }
}

TEST_F(ImageMenuWindowTest, WithoutAPictureOnlyCancelAndDecideEndTheSelection) {
    ImageMenuWindow& menu = OpenOn(u"gd\\menu\\none.bmp");
    BeginAt(menu, 10, 10);
    Click(10, 10);
    EXPECT_FALSE(menu.IsIdle());
    // With no picture the click has no item to read in place of the cancel mark, so the same click
    // that did nothing before now ends the selection with -1.
    Tap(kKeyCancel);
    Click(10, 10);
    Frame();
    EXPECT_TRUE(menu.IsIdle());
    EXPECT_EQ(Select(), -1);
}

TEST_F(ImageMenuWindowTest, CloseIsRefusedWhileSelectingAndModeOneEndsTheWindow) {
    ImageMenuWindow& menu = OpenOn(kPictureName);
    BeginAt(menu, 10, 10);
    // Neither a close nor a second start may disturb a running selection; both are refused and the
    // decision below still works.
    EXPECT_FALSE(menu.Request(1));
    EXPECT_FALSE(menu.BeginSelect());
    Tap(kKeyDecide);
    Frame();
    ASSERT_TRUE(menu.IsIdle());
    EXPECT_TRUE(menu.Request(0));
    Frame();
    EXPECT_TRUE(menu.IsIdle()) << "mode 0 returns to idle";
    EXPECT_TRUE(menu.Request(1));
    Frames(3);
    EXPECT_EQ(tasks_.Find(ImageMenuWindow::kTaskId), nullptr);
}

}  // namespace
