/*
 * Drives an AlbumWindow frame by frame with keys and pointer, and checks its selection, paging,
 * drawn sprites, sounds and fades. SetUp binds the extra keys, writes art, album and image-shown
 * files, and loads the shown table; Browse then opens the window, waits for the fade-in and starts
 * input. A test that wants another album file must write it before the window opens. Many expected
 * numbers come from the shared data: ten EVENT entries with e01 locked, no VACANCES entries and 82
 * ENDING entries, at nine to a page.
 */
#include "game/screens/album_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "script/state/image_shown_table.h"
#include "tests/game/screens/menu_window_fixture.h"
#include "tests/support/utf16_text.h"

namespace {

// The album's art, each definition one picture of a size of its own so a sprite's rectangle tells
// which file it shows: the background and the full pictures 640 x 480, tabs, arrows, digits and the
// back button 20 x 20, an unlocked thumbnail 100 x 80 and the locked placeholder 50 x 40.
constexpr int32_t kThumbWidth = 100;
constexpr int32_t kLockedWidth = 50;

// Keys beside the fixture's arrows and Z: Escape (cancel), Page Up (bit 10) and F1 (bit 11).
constexpr uint8_t kKeyCancel = 0x01;
constexpr uint8_t kKeyPageBack = 0xC9;
constexpr uint8_t kKeyPageForward = 0x3B;

// Cells of the grid, tab places, the arrows and the back button (a point inside each).
constexpr int32_t kCellX[] = {124, 264, 404};
// Columns are 140 apart and rows 89, and a cell's index is row x 3 + column. Tests add 10 to both
// values to point inside a cell, while the cursor frame is expected at the bare values.
constexpr int32_t kCellY[] = {116, 205, 294};
constexpr int32_t kTabX[] = {151, 321, 491};
constexpr int32_t kTabY = 99;
constexpr int32_t kNextX = 530;
constexpr int32_t kNextY = 235;

// Appends exactly two digits, so n must lie in 0 to 99: 7 after "e" gives "e07". From 100 on, the
// first character would run past '9'.
std::u16string Numbered(const char16_t* prefix, int32_t n) {
    return prefix + std::u16string(1, static_cast<char16_t>(u'0' + n / 10)) +
           std::u16string(1, static_cast<char16_t>(u'0' + n % 10));
}

class AlbumWindowTest : public menu_window_fixture::MenuWindowFixture {
  protected:
    void SetUp() override {
        MenuWindowFixture::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so without this
        // check the code below would go on with a half-built fixture.
        if (HasFatalFailure()) return;
        TVirtualPad* pad = input_.GetPadDevice(0);
        // The first argument is a bit number times four: Page Up's bit 10 gives 40 and F1's bit 11
        // gives 44.
        ASSERT_EQ(pad->SetKeyBinding(5 * 4, kKeyCancel), 1);
        ASSERT_EQ(pad->SetKeyBinding(10 * 4, kKeyPageBack), 1);
        ASSERT_EQ(pad->SetKeyBinding(11 * 4, kKeyPageForward), 1);
        // Pictures come before the definitions because Define takes their sizes from pictures_.
        WritePicture("big", 640, 480);
        WritePicture("small", 20, 20);
        WritePicture("thumb", kThumbWidth, 80);
        WritePicture("lock", kLockedWidth, 40);
        for (const char* name : {"gd/al/ALBUM1.SPD", "gd/al/ALBUM2.SPD", "pic/full.spd"}) Define(name, "big");
        for (const char* name : {"gd/al/ALBUM3.SPD", "gd/sys/NUM4.SPD"}) Define(name, "small");
        Define("th/open.spd", "thumb");
        Define("gd/al/S_00.SPD", "lock");
        // EVENT: e00-e09, all seen but e01. VACANCES: nothing. ENDING: 82 entries, none seen.
        std::u16string album = u"; the album\r\nEVENT\r\n";
        std::u16string shown;
        for (int32_t i = 0; i < 10; ++i) {
            album += Numbered(u"e", i) + u",th/open.spd,pic/full.spd\r\n";
            // Writes the same key to both files: for i = 0 the album gets "e00,..." and the shown
            // table "01,e00". That shared key is what links an entry to its seen state.
            shown += Numbered(u"", i + 1) + u"," + Numbered(u"e", i) + u"\r\n";
        }
        album += u"VACANCES\r\nENDING\r\n";
        // 82 entries fill nine pages of nine and leave one for a tenth. Their n00 to n81 keys are
        // not in the shown table, so they stay locked.
        for (int32_t i = 0; i < 82; ++i) album += Numbered(u"n", i % 100) + u",th/open.spd,pic/full.spd\r\n";
        folder_.WriteHost("script/album.txt", Utf16LeBytes(album));
        folder_.WriteHost("imgdisp.txt", Utf16LeBytes(shown));
        TImgDispTable& table = *engine_.GetImgDispTable();
        // The table has to be loaded before entries are marked by name. Skipping i = 1 leaves e01
        // known but unseen, the locked entry the tests rely on.
        ASSERT_TRUE(table.Load(u"imgdisp.txt"));
        for (int32_t i = 0; i < 10; ++i)
            if (i != 1) table.SetShownByName(Numbered(u"e", i));
    }
    void WritePicture(const std::string& name, int32_t width, int32_t height) {
        folder_.WriteHost("art/" + name + ".png", fixtures::GreyPng(width, height, 0xFF));
        pictures_[name] = {width, height};
    }
    void Define(const std::string& file, const std::string& picture) {
        // The lookup inserts a 0 x 0 entry for an unknown name instead of failing, so a misspelt
        // picture would give a definition of no size.
        const auto [width, height] = pictures_[picture];
        const std::u16string texture = u"art\\" + std::u16string(picture.begin(), picture.end()) + u".png";
        folder_.WriteHost(file, OneCharacterSpd(texture, width, height, 32, u"pause"));
    }

    // Opened, faded in and browsing with nothing under the cursor.
    AlbumWindow& Browse(bool tabsHidden = false) {
        AlbumWindow& album = Open(std::make_unique<AlbumWindow>(tabsHidden));
        EXPECT_TRUE(album.RequestShow(0));
        // Twelve frames outlast the fade-in, after which the window must be idle; RequestRun is
        // refused while the window is already running.
        Frames(12);
        EXPECT_TRUE(album.IsIdle());
        EXPECT_TRUE(album.RequestRun());
        Frame();
        // Clearing the sounds here lets a test compare the whole list with what its own input
        // caused.
        sounds_.played.clear();
        return album;
    }
    // The shown sprites drawn into the layer this frame.
    std::vector<const SpdObj*> Shown(int32_t layer) {
        std::vector<const SpdObj*> shown;
        // Drawn can also hold sprites that are switched off, so visibility is filtered here before
        // a test counts them.
        for (const SpdObj* sprite : Drawn(layer))
            if (sprite->IsVisible()) shown.push_back(sprite);
        return shown;
    }
    static int32_t Width(const UiItem& item) {
        // The width identifies the picture behind an item: 100 is an unlocked thumbnail, 50 the
        // locked placeholder and 640 a full picture.
        const TRect rect = item.GetSprite().GetRect();
        return rect.right - rect.left;
    }
    int32_t FrameAnimation(AlbumWindow& album, int32_t item) {
        return album.GetFrameGroup().Items()[static_cast<size_t>(item)].GetAnimation();
    }
    bool FrameShown(AlbumWindow& album, int32_t item) {
        return album.GetFrameGroup().Items()[static_cast<size_t>(item)].IsVisible();
    }
    void Press(uint8_t key, int times = 1) {
        for (int i = 0; i < times; ++i) Tap(key);
    }

    // Picture name to width and height, filled by WritePicture and read by Define.
    std::map<std::string, std::pair<int32_t, int32_t>> pictures_;
};

TEST_F(AlbumWindowTest, ReadsTheAlbumFileLineByLine) {
    folder_.WriteHost("script/album.txt",
                      Utf16LeBytes(u"a,t0,p0\r\n"  // category 0 before any word
                                   u";x,t,p\r\n"   // comment
                                   u"ENDING\r\n"
                                   u"b,t1,p1,with,commas\r\n"  // the picture keeps its commas
                                   u"one,comma\r\n"            // ignored
                                   u"EVENTS,t,p\r\n"           // a word wins over the commas
                                   u"c,t2,p2\r\n"
                                   u"VACANCES and ENDING\r\n"  // VACANCES is tested first
                                   u",,\r\n"                   // an entry with empty fields
                                   u"e00,t3,p3"));             // no line end
    AlbumWindow& album = Open(std::make_unique<AlbumWindow>(false));
    const auto& event = album.GetEntries(0);
    // "a" lands here as the starting category, and "c" because the EVENTS line switches back to
    // category 0 without becoming an entry itself. "one,comma" has too few fields and is dropped,
    // which leaves "b" alone in category 2.
    ASSERT_EQ(event.size(), 2u);
    EXPECT_EQ(event[0].key, u"a");
    EXPECT_EQ(event[0].thumbnail, u"t0");
    EXPECT_EQ(event[0].picture, u"p0");
    EXPECT_EQ(event[1].key, u"c");
    ASSERT_EQ(album.GetEntries(2).size(), 1u);
    EXPECT_EQ(album.GetEntries(2)[0].picture, u"p1,with,commas");
    const auto& vacances = album.GetEntries(1);
    ASSERT_EQ(vacances.size(), 2u);
    EXPECT_EQ(vacances[0].key, u"");
    EXPECT_EQ(vacances[1].key, u"e00");
    EXPECT_EQ(vacances[1].picture, u"p3");
    // Unlocking goes by key alone: e00 counts as seen although it is listed under VACANCES here.
    EXPECT_TRUE(vacances[1].unlocked);  // e00 is in the image-shown table and seen
    EXPECT_FALSE(event[0].unlocked);
}

TEST_F(AlbumWindowTest, BadOrMissingAlbumFileLeavesEmptyCategoriesThatStillBrowse) {
    // The explicit length of 5 is needed because the literal holds a zero byte, at which a plain C
    // string would end. The second, empty value selects the pass that removes the file.
    for (const std::string& bytes : {std::string("\xFF\xFE\x00\xD8,", 5), std::string()}) {
        if (bytes.empty())
            std::filesystem::remove(folder_.Host("script/album.txt"));
        else
            folder_.WriteHost("script/album.txt", bytes);
        AlbumWindow& album = Browse();
        Press(kKeyDown);
        EXPECT_FALSE(album.GetCursorFrame().IsVisible());
        Press(kKeyCancel);
        Frames(2);
        EXPECT_TRUE(album.IsIdle());
        // Ends this pass's album before the next pass opens another one with the same task id.
        tasks_.KillAllAndClear();
        Frame();
    }
}

TEST_F(AlbumWindowTest, TenEntriesMakeTwoPagesAndTheTenthPageShowsZero) {
    AlbumWindow& album = Browse();
    // Ten entries at nine to a page make two pages, with 10 - 9 = 1 entry on the second.
    EXPECT_EQ(album.GetPageCount(), 2);
    EXPECT_EQ(album.GetOnPage(), 9);
    // Page indexes start at 0 but the digit shows the index plus one, keeping just its last
    // figure: index 0 shows 1, and index 9 shows 0.
    EXPECT_EQ(FrameAnimation(album, AlbumWindow::kPageItem), 1);
    EXPECT_EQ(FrameAnimation(album, AlbumWindow::kPagesItem), 2);
    EXPECT_FALSE(FrameShown(album, AlbumWindow::kPreviousItem));
    EXPECT_TRUE(FrameShown(album, AlbumWindow::kNextItem));
    ASSERT_EQ(album.GetThumbnailGroup().GetCount(), 9);
    EXPECT_EQ(Width(album.GetThumbnailGroup().Items()[0]), kThumbWidth);
    EXPECT_EQ(Width(album.GetThumbnailGroup().Items()[1]), kLockedWidth);  // e01 is not seen

    Press(kKeyPageForward);
    EXPECT_EQ(album.GetPage(), 1);
    EXPECT_EQ(album.GetOnPage(), 1);
    EXPECT_EQ(album.GetThumbnailGroup().GetCount(), 1);
    EXPECT_EQ(FrameAnimation(album, AlbumWindow::kPageItem), 2);
    EXPECT_EQ(FrameAnimation(album, AlbumWindow::kPagesItem), 2);
    EXPECT_TRUE(FrameShown(album, AlbumWindow::kPreviousItem));
    EXPECT_FALSE(FrameShown(album, AlbumWindow::kNextItem));
    Press(kKeyPageForward);  // no third page
    EXPECT_EQ(album.GetPage(), 1);
    Press(kKeyPageBack);
    EXPECT_EQ(album.GetPage(), 0);
    // Leaves EVENT on its second page, so that the return to this tab at the end can tell a
    // remembered page from a reset one.
    Press(kKeyPageForward);

    PointAt(kTabX[2], kTabY);  // ENDING: 82 entries
    // One frame with the pointer over a tab is enough to change category; no click is involved.
    Frame();
    EXPECT_EQ(album.GetCategory(), 2);
    EXPECT_EQ(album.GetPage(), 0);
    EXPECT_EQ(album.GetPageCount(), 10);
    EXPECT_EQ(FrameAnimation(album, AlbumWindow::kPagesItem), 0);
    EXPECT_EQ(Width(album.GetThumbnailGroup().Items()[0]), kLockedWidth);
    PointAt(0, 0);
    Frame();
    // Nine presses go from index 0 to 9, where 82 - 81 = 1 entry is left.
    Press(kKeyPageForward, 9);
    EXPECT_EQ(album.GetPage(), 9);
    EXPECT_EQ(album.GetOnPage(), 1);
    EXPECT_EQ(FrameAnimation(album, AlbumWindow::kPageItem), 0);
    PointAt(kTabX[0], kTabY);  // each category keeps its page
    Frame();
    EXPECT_EQ(album.GetPage(), 1);
}

TEST_F(AlbumWindowTest, KeysMoveThroughTabsGridPagesAndBackButton) {
    AlbumWindow& album = Browse();
    // The key to press and the state expected after it. In selected, -1 means no cell and 100 the
    // back button; in focusedTab, -1 means no tab.
    struct Step {
        uint8_t key;
        int32_t selected;
        int32_t focusedTab;
        int32_t page;
    };
    const Step steps[] = {
        {kKeyDown, 0, -1, 0},  {kKeyUp, -1, 0, 0},    {kKeyDown, 0, -1, 0},   {kKeyRight, 1, -1, 0},
        {kKeyRight, 2, -1, 0}, {kKeyRight, 0, -1, 1},  // last column: next page, first column
        {kKeyRight, 0, -1, 1},                         // the page's last thumbnail
        {kKeyLeft, 2, -1, 0},                          // first column: previous page, last column
        {kKeyDown, 5, -1, 0},  {kKeyDown, 8, -1, 0},  {kKeyDown, 100, -1, 0}, {kKeyLeft, 100, -1, 0},
        {kKeyUp, 8, -1, 0},    {kKeyUp, 5, -1, 0},    {kKeyUp, 2, -1, 0},     {kKeyUp, -1, 0, 0},
        {kKeyRight, -1, 1, 0}, {kKeyRight, -1, 2, 0}, {kKeyRight, -1, 2, 0},  {kKeyLeft, -1, 1, 0},
    };
    // Each step starts from the state the one before it left, so a row cannot be moved, added or
    // removed without checking the rows after it.
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(testing::Message() << "step " << i);
        Press(steps[i].key);
        EXPECT_EQ(album.GetSelected(), steps[i].selected);
        EXPECT_EQ(album.GetFocusedTab(), steps[i].focusedTab);
        EXPECT_EQ(album.GetPage(), steps[i].page);
    }
    // The focused tab is the category: VACANCES, current and focused shows animation 1 + 3.
    EXPECT_EQ(album.GetCategory(), 1);
    EXPECT_EQ(FrameAnimation(album, AlbumWindow::kFirstTabItem + 1), 4);
    // Tab 0 is now neither current nor focused, and its overlay is hidden in the same way.
    EXPECT_EQ(FrameAnimation(album, AlbumWindow::kFirstTabItem + 0), 6);
    EXPECT_TRUE(FrameShown(album, AlbumWindow::kFirstOverlayItem + 1));
    EXPECT_FALSE(FrameShown(album, AlbumWindow::kFirstOverlayItem + 0));
    // Three of the twenty steps change nothing and stay silent: Right on the last thumbnail of
    // page 1, Left on the back button, and Right on the last tab. That leaves 17 sounds.
    EXPECT_EQ(std::count(sounds_.played.begin(), sounds_.played.end(), 1), 17);  // every move that moved
}

TEST_F(AlbumWindowTest, PointerPicksTabsThumbnailsAndArrowsAndDecidesByClick) {
    AlbumWindow& album = Browse();
    PointAt(kCellX[1] + 10, kCellY[2] + 10);
    Frame();
    // Row 2, column 1 gives 2 x 3 + 1 = 7. The cursor frame snaps to the cell's corner, not to the
    // pointer 10 pixels further in.
    EXPECT_EQ(album.GetSelected(), 7);
    EXPECT_TRUE(album.GetCursorFrame().IsVisible());
    EXPECT_EQ(album.GetCursorFrame().GetX(), kCellX[1]);
    EXPECT_EQ(album.GetCursorFrame().GetY(), kCellY[2]);
    EXPECT_EQ(sounds_.played, std::vector<int32_t>{1});

    Click(kNextX, kNextY);
    EXPECT_EQ(album.GetPage(), 1);
    EXPECT_EQ(album.GetThumbnailGroup().GetCount(), 1);

    // The second page holds only cell 0, so a click on cell 1 must clear the selection and open
    // nothing.
    Click(kCellX[1] + 10, kCellY[0] + 10);  // not a thumbnail on this page
    EXPECT_EQ(album.GetSelected(), -1);
    EXPECT_EQ(album.GetSubstep(), AlbumWindow::kSubInput);
}

TEST_F(AlbumWindowTest, LockedEntryRefusesWithSoundSixAndOpensNothing) {
    AlbumWindow& album = Browse();
    Press(kKeyDown);
    Press(kKeyRight);
    ASSERT_EQ(album.GetSelected(), 1);
    // Drops the two move sounds, so that the refusal has to be the one sound left.
    sounds_.played.clear();
    Press(kKeyDecide);
    // The picture test below shows the first fade step on the third frame, so three further frames
    // give a wrongly accepted entry time to appear on layer 41.
    Frames(3);
    EXPECT_EQ(sounds_.played, std::vector<int32_t>{6});
    EXPECT_EQ(album.GetSubstep(), AlbumWindow::kSubInput);
    EXPECT_FALSE(album.IsPictureShown());
    EXPECT_TRUE(Shown(41).empty());
}

TEST_F(AlbumWindowTest, UnlockedPictureFadesInOverTheAlbumAndOutOnTheNextDecide) {
    AlbumWindow& album = Browse();
    Press(kKeyDown);
    ASSERT_EQ(album.GetSelected(), 0);
    sounds_.played.clear();
    // The key is set by hand rather than through Press, so that the state can be checked after
    // each single frame.
    backend_->Input().SetKey(kKeyDecide, true);
    Frame();  // decided
    backend_->Input().SetKey(kKeyDecide, false);
    EXPECT_EQ(sounds_.played, std::vector<int32_t>{2});
    Frame();  // picture loaded
    EXPECT_FALSE(album.IsPictureShown());
    Frame();  // first fade step
    EXPECT_TRUE(album.IsPictureShown());
    EXPECT_FLOAT_EQ(album.GetPictureOpacity(), 0.05f);
    ASSERT_EQ(Shown(41).size(), 1u);
    // 0.05 x 255 is 12.75, and the sprite's opacity drops the fraction.
    EXPECT_EQ(Shown(41)[0]->GetOpacity(), 12u);  // 0.05 x 255
    EXPECT_EQ(Width(album.GetPictureItem()), 640);
    // At 0.05 a frame the fade needs twenty steps, so 25 frames finish it and also show that the
    // picture then stays up.
    Frames(25);
    // An exact comparison: the fade must end on 1.0 itself, not on a sum of float steps close to
    // it.
    EXPECT_EQ(album.GetPictureOpacity(), 1.0f);
    EXPECT_EQ(album.GetSubstep(), AlbumWindow::kSubPictureWait);  // waits for the player
    EXPECT_EQ(Shown(41)[0]->GetOpacity(), 255u);

    // Cancel closes the picture as well. Its press is seen in the waiting state, which starts the
    // fade at once: 1.0 - 0.05 = 0.95.
    backend_->Input().SetKey(kKeyCancel, true);
    Frame();  // the first step down in the same frame
    backend_->Input().SetKey(kKeyCancel, false);
    EXPECT_FLOAT_EQ(album.GetPictureOpacity(), 0.95f);
    Frames(25);
    EXPECT_FALSE(album.IsPictureShown());
    EXPECT_EQ(album.GetPictureOpacity(), 0.0f);
    EXPECT_EQ(album.GetSubstep(), AlbumWindow::kSubInput);
    EXPECT_FALSE(album.IsIdle());  // the cancel closed the picture, not the album
    EXPECT_TRUE(Shown(41).empty());
}

TEST_F(AlbumWindowTest, HiddenTabsAreNeitherDrawnNorHitAndUpStaysInTheFirstRow) {
    AlbumWindow& album = Browse(true);
    Frame();
    size_t tabs = 0;
    // Tab sprites are recognised by their top edge, so the values 64 and 89 must follow any change
    // to the tab layout.
    for (const SpdObj* sprite : Shown(40)) {
        const TRect rect = sprite->GetRect();
        if (rect.top == 64 || rect.top == 89) ++tabs;
    }
    EXPECT_EQ(tabs, 0u);
    PointAt(kTabX[1], kTabY);
    Frame();
    EXPECT_EQ(album.GetFocusedTab(), -1);
    EXPECT_EQ(album.GetCategory(), 0);
    PointAt(kCellX[2] + 10, kCellY[0] + 10);
    Frame();
    ASSERT_EQ(album.GetSelected(), 2);
    // With tabs shown, Up from cell 2 would focus a tab, as the key test expects; here there is
    // nowhere to go and the selection stays.
    Press(kKeyUp);
    EXPECT_EQ(album.GetSelected(), 2);
    EXPECT_EQ(album.GetFocusedTab(), -1);
}

TEST_F(AlbumWindowTest, EmptyCategoryHidesTheCursorFrame) {
    AlbumWindow& album = Browse();
    PointAt(kCellX[1] + 10, kCellY[1] + 10);
    Frame();
    // The frame has to be visible first, or its absence after the category change would prove
    // nothing.
    ASSERT_TRUE(album.GetCursorFrame().IsVisible());
    PointAt(kTabX[1], kTabY);  // VACANCES: no entries
    Frame();
    ASSERT_EQ(album.GetCategory(), 1);
    EXPECT_EQ(album.GetThumbnailGroup().GetCount(), 0);
    EXPECT_EQ(album.GetPageCount(), 0);
    Press(kKeyDown);
    // Down finds no thumbnail and does not fall through to the back button either, which would
    // read 100.
    EXPECT_EQ(album.GetSelected(), -1);
    EXPECT_FALSE(album.GetCursorFrame().IsVisible());
    EXPECT_EQ(FrameAnimation(album, AlbumWindow::kBackItem), 19);
    Frame();
    // Compares sprite addresses, so it checks that the cursor frame itself is missing from the
    // drawn layer, beyond what its visible flag says.
    for (const SpdObj* sprite : Shown(40)) EXPECT_NE(sprite, &album.GetCursorFrame().GetSprite());
}

TEST_F(AlbumWindowTest, CancelPressesTheBackButtonAndHideEndsTheTask) {
    AlbumWindow& album = Browse();
    // Browse has already started the run, so a second request is refused.
    EXPECT_FALSE(album.RequestRun());
    backend_->Input().SetKey(kKeyCancel, true);
    Frame();
    backend_->Input().SetKey(kKeyCancel, false);
    EXPECT_EQ(sounds_.played, std::vector<int32_t>{3});
    Frame();
    // Cancel takes three frames: the sound, then the back button's pressed picture, then idle. The
    // window stays visible, since ending the run does not hide it.
    EXPECT_EQ(FrameAnimation(album, AlbumWindow::kBackItem), 21);
    Frame();
    EXPECT_TRUE(album.IsIdle());
    EXPECT_TRUE(album.IsVisible());

    EXPECT_TRUE(album.RequestHide(true));
    Frame();
    // Hiding takes 0.1 a frame, so eight frames leave 1 - 0.8 = 0.2. That later check allows a
    // tolerance because the repeated float subtraction may not land on the exact value.
    EXPECT_FLOAT_EQ(album.GetOpacity(), 0.9f);
    Frames(7);
    EXPECT_NEAR(album.GetOpacity(), 0.2f, 1e-5);
    EXPECT_TRUE(album.IsVisible());
    Frames(10);  // faded out, then the task ends itself
    // Looks the task up by id, because the album reference must not be used once the task has
    // ended.
    EXPECT_EQ(tasks_.Find(AlbumWindow::kTaskId), nullptr);
}

// A variant that takes over Left/Right and the page keys, as the bonus program's album does.
class CountingAlbum : public AlbumWindow {
  public:
    CountingAlbum() : AlbumWindow(false) {}
    // Counts the calls to the Left/Right hook, as pageKeys does for the page-key hook.
    int leftRight = 0;
    int pageKeys = 0;

  protected:
    void BrowseLeftRight() override {
        // The base method is not called, so the usual column moves are gone: only cell 2 with a
        // further page reacts, going to cell 0 of that page.
        ++leftRight;
        if (GetSelected() == 2 && HasNextPage()) {
            SetPage(GetPage() + 1);
            SetSelected(0);
        }
    }
    // Counts and does nothing else, which is why Page Forward leaves the page alone in this
    // variant.
    void BrowsePageKeys() override { ++pageKeys; }
};

TEST_F(AlbumWindowTest, VariantHooksReplaceLeftRightAndThePageKeys) {
    auto owned = std::make_unique<CountingAlbum>();
    // Taken before ownership moves to Open, since the counters are not reachable through a plain
    // AlbumWindow reference.
    CountingAlbum& album = *owned;
    Open(std::move(owned));
    // Repeats the steps of Browse, which always creates a plain AlbumWindow and so cannot serve
    // here.
    album.RequestShow(0);
    Frames(12);
    album.RequestRun();
    Frame();
    PointAt(kCellX[2] + 10, kCellY[0] + 10);
    Frame();
    ASSERT_EQ(album.GetSelected(), 2);
    // The hook has already run during the earlier frames, so the test compares against a starting
    // count instead of zero.
    const int pageKeysBefore = album.pageKeys;
    Press(kKeyPageForward);
    EXPECT_EQ(album.GetPage(), 0);
    EXPECT_EQ(album.pageKeys, pageKeysBefore + 2);  // read every frame nothing else acted
    Press(kKeyRight);
    // One call in the whole test: unlike the page-key hook, this one is not run on frames without
    // a Left or Right press.
    EXPECT_EQ(album.leftRight, 1);
    EXPECT_EQ(album.GetPage(), 1);
    EXPECT_EQ(album.GetSelected(), 0);
    EXPECT_EQ(album.GetThumbnailGroup().GetCount(), 1);  // the frame's change check loaded the page
}

}  // namespace
