/*
 * Exercises a texture set, which caches pictures by name and transparency, against small PNG files
 * in a temporary folder. Pictures come in either directly through the load calls or through queued
 * requests that ProcessRequests works off, and the tests then look them up and read their widths
 * to tell which file was used. The SPD tests write short UTF-16 files whose texture lists turn
 * into such requests. The chip tests place a sprite through the same set and check its picture,
 * source rectangle, position and depth.
 */
#include "graphics/sprites/texture_set.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/pictures/png_filter.h"
#include "graphics/display/graphic_object.h"
#include "graphics/resources/resource_manager.h"
#include "platform/text/text.h"
#include "tests/support/picture_fixtures.h"
#include "tests/support/temp_folder.h"
#include "tests/support/utf16_text.h"

namespace {

std::string Png(uint32_t width, uint32_t height) {
    return fixtures::MakePng(fixtures::PatternPng(width, height));
}

// Builds the transparency under which pictures loaded with the suffix ";t" or ";t0" are found, so
// that tests can compare the written form with the explicit one.
TTransparency Corner() {
    TTransparency t;
    t.TransFlag = 0x30;
    return t;
}

// A resource manager over a temporary base folder with PNG pictures of distinct widths.
class TextureSetTest : public testing::Test {
  protected:
    // Relative names start at the manager's base folder. Only the PNG filter is added, so
    // cursor.bmp holds PNG bytes under another extension and still has to load. The name a.png
    // exists twice, 2 pixels wide in data and 5 in other, which lets a test see which folder was
    // used.
    void SetUp() override {
        manager_.AddFilter(std::make_unique<TPngFilter>());
        manager_.SetBaseFolder(folder_.Win());
        folder_.WriteHost("data/cursor.bmp", Png(8, 8));
        folder_.WriteHost("data/a.png", Png(2, 1));
        folder_.WriteHost("data/b.png", Png(3, 1));
        folder_.WriteHost("other/a.png", Png(5, 1));
    }

    // Members are destroyed in reverse order: the set goes first, then the manager, and the folder
    // with the files last.
    TempFolder folder_;
    TResourceManager manager_;
    TTextureSet set_;
};

// The cache key is the name together with the transparency. Repeating a key returns the same
// pointer and leaves the count alone, while the same file with another transparency becomes a
// second entry.
TEST_F(TextureSetTest, SameNameAndTransparencyShareOneEntry) {
    set_.SetBaseFolder(u"data");
    TBitmap32* first = set_.Load(u"a.png", TTransparency{});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(set_.Load(u"a.png", TTransparency{}), first);
    EXPECT_EQ(set_.LoadSpec(u"a.png"), first);
    EXPECT_EQ(set_.GetPictureCount(), 1u);

    TBitmap32* keyed = set_.LoadSpec(u"a.png;t");
    ASSERT_NE(keyed, nullptr);
    EXPECT_NE(keyed, first);
    EXPECT_EQ(set_.GetPictureCount(), 2u);
    EXPECT_EQ(set_.Find(u"a.png", Corner()), keyed);
    // The bare ";t" and the numbered ";t0" must lead to the same key, otherwise one picture would
    // be held twice.
    EXPECT_EQ(set_.FindSpec(u"a.png;t0"), keyed);
    EXPECT_EQ(set_.Find(u"A.png", TTransparency{}), nullptr);  // names compare exactly
}

TEST_F(TextureSetTest, NamesAreCachedRelativeToTheBaseFolder) {
    set_.SetBaseFolder(u"data");
    TBitmap32* cursor = set_.Load(u"cursor.bmp", TTransparency{});
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->Width(), 8);
    // Entries are keyed by the short name, not by the full path, so a change of folder does not
    // hide them. Nothing was written to elsewhere, so the LoadSpec below can only be answered from
    // the cache.
    set_.SetBaseFolder(u"elsewhere");
    EXPECT_EQ(set_.Find(u"cursor.bmp", TTransparency{}), cursor);
    EXPECT_EQ(set_.LoadSpec(u"cursor.bmp"), cursor);
    // Without a base folder the name is taken as it stands.
    set_.SetBaseFolder(u"");
    TBitmap32* direct = set_.LoadSpec(u"data\\b.png");
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(direct->Width(), 3);
}

// A failed load must leave no empty entry behind, or the count would grow and a later lookup would
// meet a name without a picture.
TEST_F(TextureSetTest, MissingPicturesAreNotCached) {
    set_.SetBaseFolder(u"data");
    EXPECT_EQ(set_.Load(u"none.png", TTransparency{}), nullptr);
    EXPECT_EQ(set_.GetPictureCount(), 0u);
    // LoadAll reports the failure but goes on with the rest of the list: none.png is skipped,
    // while a.png before it and the keyed b.png after it are both stored, which makes 2.
    EXPECT_FALSE(set_.LoadAll({u"a.png", u"none.png", u"b.png;t"}));
    EXPECT_EQ(set_.GetPictureCount(), 2u);
    EXPECT_NE(set_.FindSpec(u"b.png;t"), nullptr);
    // Here a.png is already cached and b.png without transparency is a new key, so the count rises
    // only from 2 to 3.
    EXPECT_TRUE(set_.LoadAll({u"a.png", u"b.png"}));
    EXPECT_EQ(set_.GetPictureCount(), 3u);
}

TEST_F(TextureSetTest, RemovingAndMoving) {
    set_.SetBaseFolder(u"data");
    TBitmap32* plain = set_.LoadSpec(u"a.png");
    TBitmap32* keyed = set_.LoadSpec(u"a.png;t");
    TBitmap32* b = set_.LoadSpec(u"b.png");
    ASSERT_TRUE(plain && keyed && b);

    TTextureSet other;
    // MoveTo goes by name alone and takes every transparency of it: of the three entries both
    // a.png ones change sets and b.png stays. Ownership moves with them, so the pointers taken
    // earlier remain valid.
    set_.MoveTo(u"a.png", other);
    EXPECT_EQ(set_.GetPictureCount(), 1u);
    EXPECT_EQ(other.GetPictureCount(), 2u);
    EXPECT_EQ(other.Find(u"a.png", TTransparency{}), plain);
    EXPECT_EQ(other.Find(u"a.png", Corner()), keyed);
    EXPECT_EQ(plain->Width(), 2);  // still alive, now owned by the other set

    // Unlike MoveTo, removal by specifier respects the suffix, so the plain a.png is still there
    // afterwards.
    other.RemoveSpec(u"a.png;t");
    EXPECT_EQ(other.GetPictureCount(), 1u);
    other.RemovePicture(plain);
    other.RemovePicture(plain);  // no longer there: nothing happens
    EXPECT_EQ(other.GetPictureCount(), 0u);

    auto added = std::make_unique<TBitmap32>();
    added->Create(4, 4);
    // The raw pointer has to be taken before the move, since the unique_ptr is null after it.
    TBitmap32* addedPicture = added.get();
    EXPECT_TRUE(set_.AddPicture(u"made", std::move(added)));
    EXPECT_EQ(set_.Find(u"made", TTransparency{}), addedPicture);
    set_.Remove(u"b.png", TTransparency{});
    EXPECT_EQ(set_.Find(u"b.png", TTransparency{}), nullptr);
    // Only the picture added by hand is left at this point, so Clear is tested on an entry that no
    // file stands behind.
    set_.Clear();
    EXPECT_EQ(set_.GetPictureCount(), 0u);
}

TEST_F(TextureSetTest, RequestsUseTheFolderInForceWhenQueued) {
    set_.SetBaseFolder(u"data");
    // The request remembers the folder data, so the change to other before processing must not
    // redirect it.
    EXPECT_TRUE(set_.Request(u"a.png"));
    set_.SetBaseFolder(u"other");
    EXPECT_FALSE(set_.IsIdle());
    // The budget is large enough to empty the queue in one call. The remembered folder serves the
    // load only; the set's own folder is still other afterwards.
    set_.ProcessRequests(1 << 30);
    EXPECT_TRUE(set_.IsIdle());
    TBitmap32* picture = set_.Find(u"a.png", TTransparency{});
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Width(), 2);  // data\a.png, not other\a.png
    EXPECT_EQ(set_.GetBaseFolder(), u"other");
}

// With a budget of zero or less, each call still works off one request, so the queue advances even
// when there is no time to spare. The call returns true only when it finds nothing to do; the one
// that takes the last request still returns false.
TEST_F(TextureSetTest, BudgetZeroWorksOffOneRequestPerCall) {
    EXPECT_TRUE(set_.ProcessRequests(0));
    set_.SetBaseFolder(u"data");
    // The entry with a null name ends the table; there is no separate count.
    const TChipPlace table[] = {{u"a.png", 0, 0}, {u"b.png", 0, 0}, {nullptr, 0, 0}};
    EXPECT_TRUE(set_.RequestTable(table));  // the folder, then two loads
    // This call takes the folder request, which loads nothing, so the count stays 0. The next two
    // calls load a.png and b.png, and the fourth finds the queue empty.
    EXPECT_FALSE(set_.ProcessRequests(0));
    EXPECT_EQ(set_.GetPictureCount(), 0u);
    EXPECT_FALSE(set_.ProcessRequests(0));
    EXPECT_EQ(set_.GetPictureCount(), 1u);
    EXPECT_FALSE(set_.ProcessRequests(-5));
    EXPECT_EQ(set_.GetPictureCount(), 2u);
    EXPECT_TRUE(set_.ProcessRequests(0));

    const TChipPlaceSrc srcTable[] = {{u"cursor.bmp", 0, 0, 0, 0, 1, 1}, {nullptr, 0, 0, 0, 0, 0, 0}};
    EXPECT_TRUE(set_.RequestSrcTable(srcTable));
    EXPECT_TRUE(set_.RequestFolder(0));
    EXPECT_FALSE(set_.RequestFolder(1));  // only the set's own folder can be queued
    set_.ProcessRequests(1 << 30);
    EXPECT_TRUE(set_.IsIdle());
    EXPECT_NE(set_.Find(u"cursor.bmp", TTransparency{}), nullptr);
}

TEST_F(TextureSetTest, DestroyingTheSetDropsItsRequests) {
    // The set has no base folder, so the request carries the folder in its name. It is still
    // queued when the set is destroyed.
    auto set = std::make_unique<TTextureSet>();
    set->Request(u"data\\a.png");
    set.reset();  // nothing processed, nothing leaked
}

// ---- the textures of an SPD file ----

constexpr char16_t kSpd[] =
    u"[FileInfo]\r\n"
    u"kind=WSD\r\n"
    u"numTexture=2\r\n"
    u"numCharactor=0\r\n"
    u"[Texture]\r\n"
    u"File0=tex0.png\r\n"
    u"File1=tex1.png;t\r\n"
    u"File2=never.png\r\n";

// The folder of the SPD file is queued ahead of its names, so tex0.png is read from spd although
// the set's own folder is data.
TEST_F(TextureSetTest, SpdTexturesAreQueuedWithTheFilesFolder) {
    folder_.WriteHost("spd/chara.spd", Utf16LeBytes(kSpd));
    folder_.WriteHost("spd/tex0.png", Png(6, 1));
    folder_.WriteHost("spd/tex1.png", Png(7, 1));
    set_.SetBaseFolder(u"data");
    ASSERT_TRUE(set_.RequestSpdTextures(u"spd\\chara.spd"));
    // Each false return stands for one request worked off, so the counter ends at the number of
    // requests that had been queued.
    int calls = 0;
    while (!set_.ProcessRequests(0)) ++calls;
    EXPECT_EQ(calls, 3);  // the folder and two textures; File2 is beyond numTexture
    ASSERT_NE(set_.Find(u"tex0.png", TTransparency{}), nullptr);
    EXPECT_EQ(set_.Find(u"tex0.png", TTransparency{})->Width(), 6);
    // The suffix in the File1 line is read as a specifier: the picture is stored under tex1.png
    // with the transparency, not under the whole text.
    EXPECT_NE(set_.Find(u"tex1.png", Corner()), nullptr);
    EXPECT_EQ(set_.GetPictureCount(), 2u);
    EXPECT_EQ(set_.GetBaseFolder(), u"data");
}

// Four ways to be refused: no byte-order mark, the kind in lower case, a blank after the kind, and
// no file at all. The kind must match exactly, and a refused file may not leave even its folder
// request in the queue.
TEST_F(TextureSetTest, SpdFilesThatAreNoWsdFilesQueueNothing) {
    folder_.WriteHost("spd/nomark.spd", Utf16LeBytes(kSpd, false));
    folder_.WriteHost("spd/lower.spd", Utf16LeBytes(u"[FileInfo]\r\nkind=wsd\r\nnumTexture=1\r\n"));
    folder_.WriteHost("spd/blank.spd", Utf16LeBytes(u"[FileInfo]\r\nkind=WSD \r\nnumTexture=1\r\n"));
    for (const char16_t* name :
         {u"spd\\nomark.spd", u"spd\\lower.spd", u"spd\\blank.spd", u"spd\\none.spd"}) {
        EXPECT_FALSE(set_.RequestSpdTextures(name)) << platform::Utf16ToUtf8(name);
    }
    EXPECT_TRUE(set_.IsIdle());
}

TEST_F(TextureSetTest, SpdTextureNamesOutsideTheGameFoldersAreNotQueued) {
    // The game is the base folder; the file lies in spd, so "..\\top.png" is the game's top.png,
    // while "..\\..\\top.png" would leave the game.
    folder_.WriteHost("top.png", Png(5, 1));
    // File0 climbs above the base folder, File1 is a full path and File2 starts at the root, so
    // these three are dropped. File3 and File4 stay inside and are queued; one bad name does not
    // reject the file.
    folder_.WriteHost("spd/escape.spd",
                      Utf16LeBytes(u"[FileInfo]\r\nkind=WSD\r\nnumTexture=5\r\n[Texture]\r\n"
                                   u"File0=..\\..\\top.png\r\n"
                                   u"File1=" +
                                   folder_.Win(u"top.png") +
                                   u"\r\n"
                                   u"File2=\\top.png;t\r\n"
                                   u"File3=tex0.png\r\n"
                                   u"File4=..\\top.png\r\n"));
    folder_.WriteHost("spd/tex0.png", Png(6, 1));
    ASSERT_TRUE(set_.RequestSpdTextures(u"spd\\escape.spd"));
    int calls = 0;
    while (!set_.ProcessRequests(0)) ++calls;
    EXPECT_EQ(calls, 3);  // the folder and the two contained textures
    EXPECT_EQ(set_.GetPictureCount(), 2u);
    EXPECT_NE(set_.Find(u"tex0.png", TTransparency{}), nullptr);
    // The picture is cached under the name as the file writes it, with the leading dots, and not
    // under the resolved path.
    const TBitmap32* top = set_.Find(u"..\\top.png", TTransparency{});
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->Width(), 5);
}

TEST_F(TextureSetTest, DamagedTextureCountsQueueABoundedNumber) {
    // Neither file has a Texture section, so every numbered name would come out empty. The huge
    // count must not turn into two billion queued requests.
    folder_.WriteHost("huge.spd", Utf16LeBytes(u"[FileInfo]\r\nkind=WSD\r\nnumTexture=0x7fffffff\r\n"));
    folder_.WriteHost("negative.spd", Utf16LeBytes(u"[FileInfo]\r\nkind=WSD\r\nnumTexture=-3\r\n"));
    // A negative count is accepted as a file without textures: the call succeeds and queues only
    // the folder.
    ASSERT_TRUE(set_.RequestSpdTextures(u"negative.spd"));
    EXPECT_FALSE(set_.ProcessRequests(0));  // the folder request alone
    EXPECT_TRUE(set_.IsIdle());
    ASSERT_TRUE(set_.RequestSpdTextures(u"huge.spd"));
    // The limit of 100 keeps the test finite should the queue ever hold more than expected.
    int calls = 0;
    while (!set_.ProcessRequests(0) && calls < 100) ++calls;
    EXPECT_EQ(calls, 1);  // the folder alone: the empty names of missing keys are not queued
    EXPECT_EQ(set_.GetPictureCount(), 0u);
}

TEST_F(TextureSetTest, SpdTextureCountIsTakenAsWritten) {
    // Six lines, sixteen textures: the numbered key of the last one stands on the fifth line.
    folder_.WriteHost("spd/sixteen.spd", Utf16LeBytes(u"[FileInfo]\r\nkind=WSD\r\nnumTexture=0x10\r\n"
                                                      u"[Texture]\r\nFile15=tex0.png\r\nFile0=tex0.png;t"));
    folder_.WriteHost("spd/tex0.png", Png(6, 1));
    ASSERT_TRUE(set_.RequestSpdTextures(u"spd\\sixteen.spd"));
    while (!set_.ProcessRequests(0)) {
    }
    EXPECT_NE(set_.Find(u"tex0.png", TTransparency{}), nullptr);  // File15
    EXPECT_NE(set_.Find(u"tex0.png", Corner()), nullptr);         // File0
}

// ---- chip sprites ----

class ChipSpriteTest : public TextureSetTest {
  protected:
    // The base setup comes first because it registers the filter and writes the pictures that the
    // chip tests load from data.
    void SetUp() override {
        TextureSetTest::SetUp();
        set_.SetBaseFolder(u"data");
    }
    // As a member of the derived class the chip is destroyed before the set, which owns the
    // pictures the chip points to.
    TChipSprite chip_;
};

TEST_F(ChipSpriteTest, LoadPlaceLoadsAndPlaces) {
    // The suffix gives left, top, width and height, so the edges are 1, 2, 1+3=4 and 2+4=6. It is
    // not part of the cache key: the picture is found under the plain name.
    ASSERT_TRUE(chip_.LoadPlace(u"cursor.bmp;s(1,2,3,4)", 10, 20, set_));
    EXPECT_EQ(chip_.GetBitmap(), set_.Find(u"cursor.bmp", TTransparency{}));
    EXPECT_EQ(chip_.GetSrcRect(), TRect::FromEdges(1, 2, 4, 6));
    EXPECT_EQ(chip_.GetPosition(), TPoint(10, 20));

    // The arguments after the name are the depth 3, the position 7, 8 and the source rectangle at
    // 0, 0 of size 2 by 1.
    ASSERT_TRUE(chip_.LoadPlaceDepthSrc(u"b.png", 3, 7, 8, 0, 0, 2, 1, set_));
    EXPECT_EQ(chip_.GetDepth(), 3);
    EXPECT_EQ(chip_.GetSrcRect(), TRect::FromEdges(0, 0, 2, 1));
    EXPECT_EQ(chip_.GetPosition(), TPoint(7, 8));

    ASSERT_TRUE(chip_.LoadTransPlaceDepth(u"a.png", Corner(), 4, 1, 2, set_));
    EXPECT_EQ(chip_.GetBitmap(), set_.Find(u"a.png", Corner()));
    EXPECT_TRUE(chip_.IsColorKey());
    EXPECT_EQ(chip_.GetDepth(), 4);
}

TEST_F(ChipSpriteTest, MissingPictures) {
    // Gives the chip a picture and a position first, so that each kind of failure has something to
    // keep or to lose.
    ASSERT_TRUE(chip_.LoadPlace(u"cursor.bmp", 5, 6, set_));
    TBitmap32* cursor = chip_.GetBitmap();
    // By name and transparency: the chip is not touched.
    EXPECT_FALSE(chip_.LoadTransPlace(u"none.png", TTransparency{}, 50, 60, set_));
    EXPECT_EQ(chip_.GetBitmap(), cursor);
    EXPECT_EQ(chip_.GetPosition(), TPoint(5, 6));
    // By specifier: the chip loses its picture and stays where it was.
    EXPECT_FALSE(chip_.LoadPlace(u"none.png", 50, 60, set_));
    EXPECT_EQ(chip_.GetBitmap(), nullptr);
    EXPECT_EQ(chip_.GetPosition(), TPoint(5, 6));
}

TEST_F(ChipSpriteTest, EmptySourceSizesKeepThePreviousRectangle) {
    ASSERT_TRUE(chip_.LoadPlaceSrc(u"cursor.bmp", 0, 0, 2, 2, 3, 3, set_));
    EXPECT_EQ(chip_.GetSrcRect(), TRect::FromEdges(2, 2, 5, 5));
    // One size of zero or less is enough to keep the whole old rectangle, even though the other is
    // valid. The call still succeeds and the position still changes.
    EXPECT_TRUE(chip_.PlaceSrc(1, 1, 0, 0, 0, 4));
    EXPECT_EQ(chip_.GetSrcRect(), TRect::FromEdges(2, 2, 5, 5));
    EXPECT_TRUE(chip_.PlaceSrc(1, 1, 0, 0, 4, -1));
    EXPECT_EQ(chip_.GetSrcRect(), TRect::FromEdges(2, 2, 5, 5));
    EXPECT_EQ(chip_.GetPosition(), TPoint(1, 1));
}

TEST_F(ChipSpriteTest, AlignmentSeesTheNewOrThePreviousSize) {
    // Without a screen the screen is 0 x 0, so the end alignment gives minus the chip's width.
    ASSERT_TRUE(chip_.LoadPlace(u"cursor.bmp", 0, 0, set_));
    // The new width of 2 is already in force when the chip is aligned: 0 - 2 = -2.
    ASSERT_TRUE(chip_.PlaceSrc(kAlignEnd, 0, 0, 0, 2, 2));
    EXPECT_EQ(chip_.GetX(), -2);  // the rectangle was set first
    // The depth form places first and sets the rectangle afterwards. The position therefore uses
    // the old width 2 and gives -2, not -5, although the chip is 5 wide in the end.
    ASSERT_TRUE(chip_.PlaceDepthSrc(1, kAlignEnd, 0, 0, 0, 5, 5));
    EXPECT_EQ(chip_.GetX(), -2);  // placed with the previous size
    EXPECT_EQ(chip_.GetWidth(), 5);
}

TEST_F(ChipSpriteTest, RecordNamesAreNeverFormats) {
    // A real file whose name looks like a format: the plain record calls must take the percent
    // sign literally and find it.
    folder_.WriteHost("data/100%d.png", Png(4, 1));
    folder_.WriteHost("data/chip7.png", Png(9, 1));
    ASSERT_TRUE(chip_.LoadPlaceRec(TChipPlace{u"100%d.png", 1, 2}, set_));
    EXPECT_EQ(chip_.GetBitmap()->Width(), 4);
    ASSERT_TRUE(chip_.LoadPlaceDepthSrcRec(TChipPlaceDepthSrc{2, u"100%d.png", 1, 2, 0, 0, 1, 1}, set_));
    EXPECT_EQ(chip_.GetDepth(), 2);
    // A null name in a record is refused instead of being read.
    EXPECT_FALSE(chip_.LoadPlaceRec(TChipPlace{nullptr, 1, 2}, set_));

    // Only the Fmt calls expand the name: with 7 it becomes chip7.png, the picture 9 pixels wide.
    ASSERT_TRUE(chip_.LoadPlaceFmt(set_, TChipPlace{u"chip%d.png", 3, 4}, 7));
    EXPECT_EQ(chip_.GetBitmap()->Width(), 9);
    EXPECT_EQ(chip_.GetPosition(), TPoint(3, 4));
    ASSERT_TRUE(chip_.LoadPlaceSrcFmt(set_, TChipPlaceSrc{u"chip%d.png", 0, 0, 1, 0, 2, 1}, 7));
    EXPECT_EQ(chip_.GetSrcRect(), TRect::FromEdges(1, 0, 3, 1));
    // A format asking for more than it is given reads nothing beyond its arguments.
    EXPECT_FALSE(chip_.LoadPlaceFmt(set_, TChipPlace{u"%s%s%d.png", 0, 0}));
}

TEST_F(ChipSpriteTest, CloneIsAChipSharingThePicture) {
    ASSERT_TRUE(chip_.LoadPlace(u"a.png", 3, 4, set_));
    std::unique_ptr<TGraphicObject> copy = chip_.Clone();
    // The clone comes back as a base class pointer, so the cast checks that the chip's own type
    // was kept. The picture is shared and not copied, so the clone also depends on the set staying
    // alive.
    auto* chip = dynamic_cast<TChipSprite*>(copy.get());
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->GetBitmap(), chip_.GetBitmap());
    EXPECT_EQ(chip->GetPosition(), TPoint(3, 4));
}

}  // namespace
