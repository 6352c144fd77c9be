#include "bonus/screens/bonus_album_window.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/bonus/image_menu_fixture.h"
#include "tests/support/utf16_text.h"

namespace {

// Page Up (pad bit 10) and F1 (bit 11): the game's page keys.
constexpr uint8_t kKeyPageBack = 0xC9;
constexpr uint8_t kKeyPageForward = 0x3B;

// The album with ten EVENT entries (two pages: nine thumbnails, then one), all its art one 20 x 20
// picture, browsing with nothing under the pointer.
class BonusAlbumWindowTest : public image_menu_fixture::ImageMenuFixture {
  protected:
    void SetUp() override {
        ImageMenuFixture::SetUp();
        if (HasFatalFailure()) return;
        TVirtualPad* pad = input_.GetPadDevice(0);
        ASSERT_EQ(pad->SetKeyBinding(10 * 4, kKeyPageBack), 1);
        ASSERT_EQ(pad->SetKeyBinding(11 * 4, kKeyPageForward), 1);
        folder_.WriteHost("art/small.png", fixtures::GreyPng(20, 20, 0xFF));
        for (const char* name : {"gd/al/ALBUM1.SPD", "gd/al/ALBUM2.SPD", "gd/al/ALBUM3.SPD",
                                 "gd/sys/NUM4.SPD", "gd/al/S_00.SPD", "th/open.spd", "pic/full.spd"})
            folder_.WriteHost(name, OneCharacterSpd(u"art\\small.png", 20, 20, 32, u"pause"));
        std::u16string album = u"EVENT\r\n";
        for (char16_t i = u'0'; i <= u'9'; ++i)
            album += u"e" + std::u16string(1, i) + u",th/open.spd,pic/full.spd\r\n";
        folder_.WriteHost("script/album.txt", Utf16LeBytes(album));
    }

    BonusAlbumWindow& Browse() {
        BonusAlbumWindow& album = Open(std::make_unique<BonusAlbumWindow>(false));
        EXPECT_TRUE(album.RequestShow(0));
        Frames(12);
        EXPECT_TRUE(album.RequestRun());
        Frame();
        EXPECT_EQ(album.GetPageCount(), 2);
        EXPECT_EQ(album.GetSelected(), AlbumWindow::kNone);
        return album;
    }
};

TEST_F(BonusAlbumWindowTest, RightAndLeftTurnThePageFromTheOuterColumnsAndThePageKeysAreNotRead) {
    BonusAlbumWindow& album = Browse();
    struct Step {
        uint8_t key;
        int32_t page, selected;
    };
    const Step steps[] = {
        {kKeyDown, 0, 0},     {kKeyPageForward, 0, 0},  // F1 turns no page
        {kKeyRight, 0, 1},    {kKeyRight, 0, 2},        //
        {kKeyRight, 1, 0},                              // the last column turns to the next page
        {kKeyPageBack, 1, 0},                           //
        {kKeyRight, 1, 0},                              // no thumbnail to the right
        {kKeyLeft, 0, 2},                               // the first column turns back
        {kKeyLeft, 0, 1},                               //
    };
    for (const Step& step : steps) {
        Tap(step.key);
        EXPECT_EQ(album.GetPage(), step.page) << int(step.key);
        EXPECT_EQ(album.GetSelected(), step.selected) << int(step.key);
    }
}

TEST_F(BonusAlbumWindowTest, LeftAndRightDoNothingOnTheTabRow) {
    BonusAlbumWindow& album = Browse();
    Tap(kKeyRight);
    EXPECT_EQ(album.GetFocusedTab(), AlbumWindow::kNone);
    EXPECT_EQ(album.GetCategory(), 0);
    Tap(kKeyDown);
    Tap(kKeyUp);  // from the first row up onto the tabs
    ASSERT_EQ(album.GetSelected(), AlbumWindow::kNone);
    ASSERT_EQ(album.GetFocusedTab(), 0);
    for (const uint8_t key : {kKeyRight, kKeyLeft}) {
        Tap(key);
        EXPECT_EQ(album.GetFocusedTab(), 0);
        EXPECT_EQ(album.GetCategory(), 0);
    }
}

TEST_F(BonusAlbumWindowTest, TheBonusRootTaskOpensThisAlbumWithItsTabsFlag) {
    StartBonusRoot();
    ASSERT_TRUE(Command(250, 1));
    auto* album = dynamic_cast<BonusAlbumWindow*>(tasks_.Find(AlbumWindow::kTaskId));
    ASSERT_NE(album, nullptr);
    EXPECT_TRUE(album->AreTabsHidden());
}

}  // namespace
