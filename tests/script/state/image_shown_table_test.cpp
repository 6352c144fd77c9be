/*
 * Checks the map from image ids to bits that is read from a list file, together with the bit table
 * that records which images were shown. Each test writes its list into a temporary folder and
 * loads it, after which ids and names lead to an entry and the entry's bit is tested or set. The
 * map and the bits have separate lives: loading a list or resetting replaces the map, while an
 * archive carries just the bits. The raw bytes are compared to show which bit an id received.
 */
#include "script/state/image_shown_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/core/state_archive.h"
#include "foundation/pictures/file_manager.h"
#include "tests/script/state/archive_bytes.h"
#include "tests/support/temp_folder.h"
#include "tests/support/utf16_text.h"

namespace {

using Names = std::vector<std::u16string>;

// Ids 5, 100 and 7 in that order, id 5 again with a second name, four records that are skipped
// (a semicolon in the id, a semicolon in the name, a negative id, a single field), then id 12.
constexpr char16_t kList[] =
    u"5,bg\\room.bmp\r\n"
    u"100,ev\\sea.bmp,ignored\r\n"
    u"7,\"ev\\night.bmp\"\r\n"
    u"5,BG\\Room2.bmp\r\n"
    u"8;9,ev\\semi.bmp\r\n"
    u"9,ev\\semi;x.bmp\r\n"
    u"-3,ev\\negative.bmp\r\n"
    u"11\r\n"
    u"12,ev\\last.bmp\r\n";

// A new fixture is made for each test, so every test begins with an empty map and no bits. Members
// are destroyed in reverse order, which keeps the folder until the table and file manager are
// gone.
class ImageShownTableTest : public testing::Test {
  protected:
    // The lists are loaded by relative names such as data\imgdisp.csv, so the base folder must be
    // set before a test body runs.
    void SetUp() override { files_.SetBaseFolder(folder_.Win()); }
    // A definition file in the data folder, UTF-16LE with (or without) its byte-order mark.
    void Write(const char* name, std::u16string_view text, bool mark = true) {
        folder_.WriteHost(std::string("data/") + name, Utf16LeBytes(text, mark));
    }
    void LoadList() {
        Write("imgdisp.csv", kList);
        // A failed ASSERT here leaves just this helper and not the calling test, which would carry
        // on with an empty map.
        ASSERT_TRUE(table_.Load(u"data\\imgdisp.csv"));
    }

    TempFolder folder_;
    TFileManager files_;
    TImgDispTable table_;
};

TEST_F(ImageShownTableTest, EachIdGetsTheNextBitInFileOrderAndBadRecordsAreSkipped) {
    LoadList();
    struct Case {
        int32_t id;
        int32_t bit;
        Names names;
    };
    const Case cases[] = {
        {5, 0, {u"bg\\room.bmp", u"BG\\Room2.bmp"}},
        {100, 1, {u"ev\\sea.bmp"}},
        {7, 2, {u"ev\\night.bmp"}},
        {12, 3, {u"ev\\last.bmp"}},
    };
    ASSERT_EQ(table_.Entries().size(), std::size(cases));
    for (const Case& c : cases) {
        // Stops the test before the null pointer would be dereferenced in the next check.
        ASSERT_NE(table_.NamesOf(c.id), nullptr) << c.id;
        EXPECT_EQ(*table_.NamesOf(c.id), c.names) << c.id;
        // The second record for id 5 adds a name but no bit, and skipped records use none up, so
        // id 12 gets bit 3.
        EXPECT_EQ(table_.Entries().at(c.id).bit, c.bit) << c.id;
    }
    for (int32_t skipped : {8, 9, -3, 11}) EXPECT_EQ(table_.NamesOf(skipped), nullptr) << skipped;
    EXPECT_EQ(table_.Size(), 1) << "grown to the four bits";
    EXPECT_FALSE(table_.IsShown(100));

    table_.SetShown(7);
    EXPECT_EQ(table_.CheckData(), std::vector<uint8_t>{0x04}) << "id 7 is bit 2";
    EXPECT_TRUE(table_.IsShown(7));
    // An unknown id has no bit, so nothing is set and the byte stays 0x04.
    table_.SetShown(99);
    EXPECT_FALSE(table_.IsShown(99)) << "an id not in the list";
    EXPECT_EQ(table_.CheckData(), std::vector<uint8_t>{0x04});
}

TEST_F(ImageShownTableTest, BothNamesOfAnIdFindItsBitIgnoringCase) {
    LoadList();
    EXPECT_FALSE(table_.IsShownByName(u"bg\\room2.bmp"));
    // The second name belongs to id 5, so this sets bit 0, and the image then counts as shown
    // under its first name as well.
    table_.SetShownByName(u"bg\\ROOM2.BMP");
    EXPECT_TRUE(table_.IsShown(5));
    EXPECT_TRUE(table_.IsShownByName(u"BG\\ROOM.bmp"));
    EXPECT_EQ(table_.CheckData(), std::vector<uint8_t>{0x01});
    table_.SetShownByName(u"ev\\semi.bmp");
    EXPECT_FALSE(table_.IsShownByName(u"ev\\semi.bmp"));
    EXPECT_EQ(table_.CheckData(), std::vector<uint8_t>{0x01}) << "a name no entry lists marks nothing";
}

TEST_F(ImageShownTableTest, AllSetAndSetAllLeaveOutTheEntriesListingTheName) {
    EXPECT_TRUE(table_.AllSet()) << "an empty map";
    LoadList();
    EXPECT_FALSE(table_.AllSet());
    // Leaves out id 100, whose name matches in spite of the case, and sets bits 0, 2 and 3. AllSet
    // therefore fails until the same name is left out there too.
    table_.SetAll(u"ev\\SEA.bmp");
    EXPECT_FALSE(table_.IsShown(100));
    EXPECT_TRUE(table_.IsShown(5));
    EXPECT_TRUE(table_.IsShown(12));
    EXPECT_FALSE(table_.AllSet());
    EXPECT_TRUE(table_.AllSet(u"ev\\sea.bmp"));
    table_.SetAll();
    EXPECT_TRUE(table_.AllSet());
    // Four entries give 0x0F; the four unused bits of the byte stay clear.
    EXPECT_EQ(table_.CheckData(), std::vector<uint8_t>{0x0F});
}

TEST_F(ImageShownTableTest, AListWithoutItsByteOrderMarkOrFileLeavesTheMapEmpty) {
    LoadList();
    Write("plain.csv", kList, false);
    // The failed load also discards the list loaded before it, so lookups find nothing and AllSet
    // is true because no entry is left to check.
    EXPECT_FALSE(table_.Load(u"data\\plain.csv"));
    EXPECT_TRUE(table_.Entries().empty());
    EXPECT_FALSE(table_.IsShown(5));
    EXPECT_FALSE(table_.IsShownByName(u"bg\\room.bmp"));
    EXPECT_TRUE(table_.AllSet());
    EXPECT_FALSE(table_.Load(u"data\\absent.csv"));
    Write("empty.csv", u"", false);
    EXPECT_FALSE(table_.Load(u"data\\empty.csv"));

    // Reset empties the map and keeps the bits.
    LoadList();
    table_.SetShown(100);
    table_.Reset();
    EXPECT_TRUE(table_.Entries().empty());
    // Id 100 has bit 1, hence 0x02, which outlives the map it was set through.
    EXPECT_EQ(table_.CheckData(), std::vector<uint8_t>{0x02});
}

TEST_F(ImageShownTableTest, BitsRestoredFromAShorterTableAreUnsetUntilSetGrowsTheTable) {
    LoadList();
    table_.SetShown(5);
    // Only the table's section is saved: "CheckTbl", Size 1, the byte.
    EXPECT_EQ(StoredBytes([&](TStateArchive& a) { table_.Serialize(a); }), std::string("C\0\x01\x01"
                                                                                       "C\0",
                                                                                       6));

    const std::string empty("C\0\0C\0", 5);
    // Loading an empty table takes away the byte that the list had made room for, and with it the
    // bit of id 5.
    LoadBytes(empty, [&](TStateArchive& archive) { table_.Serialize(archive); });
    EXPECT_EQ(table_.Size(), 0);
    EXPECT_EQ(table_.Entries().size(), 4u) << "the map always comes from the list";
    // Bit 3 now lies outside the table and simply reads as not shown.
    EXPECT_FALSE(table_.IsShown(12));
    // Setting it grows the table back to one byte. The result is 0x08 and not 0x09, since the bit
    // of id 5 was lost in the load.
    table_.SetShown(12);
    EXPECT_TRUE(table_.IsShown(12));
    EXPECT_EQ(table_.CheckData(), std::vector<uint8_t>{0x08});
}

}  // namespace
