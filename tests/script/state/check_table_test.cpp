/*
 * Tests a bit table held in whole bytes and a list that keeps one such table per script name. Bits
 * are set, the raw bytes are compared, and both types are then stored and loaded through the
 * helpers that wrap an archive around a memory stream. The sizes passed in count bits, while Size
 * counts bytes. Bad indexes and oversized requests are harmless, and a failed load or Grow leaves
 * the existing content alone; a failed Create is the exception and empties the table.
 */
#include "script/state/check_table.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "foundation/core/exceptions.h"
#include "foundation/core/state_archive.h"
#include "tests/script/state/archive_bytes.h"
#include "tests/support/error_code.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The table is not const because the same Serialize member both stores and loads, depending on the
// archive.
std::string Stored(CheckTbl& table) {
    return StoredBytes([&](TStateArchive& archive) { table.Serialize(archive); });
}

std::string Stored(ReadCheckList& list) {
    return StoredBytes([&](TStateArchive& archive) { list.Serialize(archive); });
}

TEST(CheckTblTest, CreateHoldsWholeBytesOfZeroBits) {
    struct Case {
        int32_t bits;
        int32_t bytes;
    };
    // Sizes round up to whole bytes, so 9 bits take 2 bytes and 17 take 3; a negative count gives
    // an empty table.
    for (const Case c :
         {Case{0, 0}, Case{1, 1}, Case{8, 1}, Case{9, 2}, Case{16, 2}, Case{17, 3}, Case{-4, 0}}) {
        CheckTbl table;
        ASSERT_TRUE(table.Create(24));
        // A bit is set first so that anything surviving the second Create would show among the
        // zero bytes.
        table.Set(3);
        EXPECT_TRUE(table.Create(c.bits)) << c.bits;
        EXPECT_EQ(table.Size(), c.bytes) << c.bits;
        EXPECT_EQ(table.CheckData(), Bytes(static_cast<size_t>(c.bytes), 0)) << "nothing kept: " << c.bits;
    }
}

TEST(CheckTblTest, BitsLieLowestFirstAndNothingHappensOutsideTheTable) {
    CheckTbl table;
    ASSERT_TRUE(table.Create(16));
    table.Set(0);
    table.Set(9);
    table.Set(15);
    // Bit 9 is bit 1 of the second byte (0x02) and bit 15 its highest (0x80), which together give
    // 0x82.
    EXPECT_EQ(table.CheckData(), (Bytes{0x01, 0x82}));
    EXPECT_TRUE(table.Test(9));
    EXPECT_FALSE(table.Test(8));
    table.Clear(15);
    EXPECT_EQ(table.CheckData(), (Bytes{0x01, 0x02}));

    // 16 is the first index past the two bytes. The extremes would go wrong if the index were only
    // checked from one side.
    for (int32_t outside : {-1, 16, 17, INT_MAX, INT_MIN}) {
        table.Set(outside);
        table.Clear(outside);
        EXPECT_FALSE(table.Test(outside)) << outside;
    }
    EXPECT_EQ(table.CheckData(), (Bytes{0x01, 0x02}));
}

TEST(CheckTblTest, GrowKeepsTheOldBitsAndAddsClearOnes) {
    CheckTbl table;
    ASSERT_TRUE(table.Create(9));
    table.Set(0);
    table.Set(8);
    // 9 bits already took two bytes with room for 16, so 12 needs nothing new; 17 adds a third
    // byte.
    EXPECT_TRUE(table.Grow(12));
    EXPECT_EQ(table.Size(), 2) << "already held";
    EXPECT_TRUE(table.Grow(17));
    EXPECT_EQ(table.CheckData(), (Bytes{0x01, 0x01, 0x00}));

    // Beyond the ceiling nothing is allocated: Grow keeps the table, Create leaves it empty.
    EXPECT_FALSE(table.Grow(CheckTbl::kMaxBytes * 8 + 1));
    EXPECT_EQ(table.CheckData(), (Bytes{0x01, 0x01, 0x00}));
    // The refused request still drops the three bytes held before, unlike the refused Grow above.
    EXPECT_FALSE(table.Create(INT_MAX));
    EXPECT_EQ(table.Size(), 0);
    EXPECT_TRUE(table.Create(CheckTbl::kMaxBytes * 8));
    EXPECT_EQ(table.Size(), CheckTbl::kMaxBytes);
    table.Free();
    EXPECT_EQ(table.Size(), 0);
}

TEST(CheckTblTest, StoresItsSectionSizeAndRawBytesAndLoadsThemBack) {
    CheckTbl small;
    ASSERT_TRUE(small.Create(9));
    small.Set(0);
    // The limit is the byte size and not the count given to Create, so bit 9 is valid in a table
    // made for 9 bits.
    small.Set(9);
    // Marker 'C', Size 2 as a one-byte compact int, the two bytes, marker 'C'.
    const std::string smallBytes(
        "C\0\x02\x01\x02"
        "C\0",
        7);
    EXPECT_EQ(Stored(small), smallBytes);

    CheckTbl large;
    ASSERT_TRUE(large.Create(1600));
    // Bit 1599 is the highest bit of byte 199, so the data is 199 zero bytes followed by 0x80.
    large.Set(1599);
    std::string largeBytes("C\0\x80\xC8\0\0\0", 7);  // Size 200: 0x80, then an int32
    largeBytes += std::string(199, '\0') + "\x80" + std::string("C\0", 2);
    EXPECT_EQ(Stored(large), largeBytes);

    CheckTbl loaded;
    ASSERT_TRUE(loaded.Create(40));
    loaded.Set(30);
    LoadBytes(largeBytes, [&](TStateArchive& archive) { loaded.Serialize(archive); });
    EXPECT_EQ(loaded.CheckData(), large.CheckData()) << "loading replaces what was there";
    // Going from 200 bytes to 2 shows that loading also shrinks the table.
    LoadBytes(smallBytes, [&](TStateArchive& archive) { loaded.Serialize(archive); });
    EXPECT_EQ(loaded.CheckData(), (Bytes{0x01, 0x02}));
}

TEST(CheckTblTest, DamagedSectionsFailWithTheArchivesErrorAndKeepTheTable) {
    std::string tooLarge("C\0\x80", 3);
    const uint32_t size = CheckTbl::kMaxBytes + 1;
    // Appends the size as four bytes, lowest first, behind the 0x80 that announces a full int32.
    // No table bytes follow, so a load that tried to read them would report a short archive
    // instead of a mismatch.
    for (int shift = 0; shift < 32; shift += 8) tooLarge.push_back(static_cast<char>(size >> shift));
    struct Case {
        std::string bytes;
        int32_t error;
    };
    const Case cases[] = {
        {tooLarge, kErrorArchiveMismatch},                   // above the ceiling: refused unread
        {std::string("C\0\xFF", 3), kErrorArchiveMismatch},  // Size -1
        {std::string("C\0\x05\x01\x02", 5), kErrorArchiveShort},
        {std::string("D\0\x00"
                     "D\0",
                     5),
         kErrorArchiveMismatch},
    };
    for (const Case& c : cases) {
        CheckTbl table;
        ASSERT_TRUE(table.Create(8));
        table.Set(2);
        EXPECT_EQ(ErrorCode([&] { LoadBytes(c.bytes, [&](TStateArchive& a) { table.Serialize(a); }); }),
                  c.error);
        // 0x04 is bit 2, set before the load, so the old table is replaced only after the new data
        // has been read.
        EXPECT_EQ(table.CheckData(), Bytes{0x04});
    }
}

TEST(ReadCheckListTest, FindOrAddIgnoresCaseAndGrowsTheTableOfANewerScript) {
    ReadCheckList list;
    ReadCheck* main = list.FindOrAdd(u"data\\main.q8", 10);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->Name(), u"data\\main.q8");
    EXPECT_EQ(main->Size(), 2);
    main->Set(3);
    main->Set(9);
    // Adding a second script must leave the pointer to the first valid, since it is compared and
    // used again below.
    ReadCheck* other = list.FindOrAdd(u"data\\other.q8", 1);
    EXPECT_NE(other, main);

    // The same script with more read marks: the same table, grown, its bits kept.
    EXPECT_EQ(list.FindOrAdd(u"DATA\\Main.Q8", 20), main);
    EXPECT_EQ(list.Count(), 2u);
    EXPECT_EQ(main->Name(), u"data\\main.q8");
    // Bits 3 and 9 give 0x08 and 0x02, and 20 marks need a third byte, which comes in clear. The
    // name keeps the spelling it was first added with.
    EXPECT_EQ(main->CheckData(), (Bytes{0x08, 0x02, 0x00}));
    EXPECT_EQ(list.FindOrAdd(u"data\\main.q8", 4), main);
    EXPECT_EQ(main->Size(), 3) << "a table never shrinks";

    list.Clear();
    EXPECT_EQ(list.Count(), 0u);
}

TEST(ReadCheckListTest, AHugeReadMarkCountLeavesATableWhoseMarksDoNothing) {
    ReadCheckList list;
    // The table cannot be created at this size, but the entry is still returned, so callers can
    // mark and test without checking for failure.
    ReadCheck* huge = list.FindOrAdd(u"huge.q8", INT_MAX);
    ASSERT_NE(huge, nullptr) << "the script still runs";
    EXPECT_EQ(huge->Size(), 0);
    huge->Set(5);
    EXPECT_FALSE(huge->Test(5));

    ReadCheck* kept = list.FindOrAdd(u"kept.q8", 16);
    kept->Set(2);
    // The refused growth still returns the existing entry; bit 2 remains as 0x04.
    EXPECT_EQ(list.FindOrAdd(u"KEPT.q8", INT_MAX), kept);
    EXPECT_EQ(kept->CheckData(), (Bytes{0x04, 0x00})) << "a table that cannot grow keeps its bits";
}

TEST(ReadCheckListTest, StoresEveryTableAndLoadingAppendsThem) {
    ReadCheckList list;
    ReadCheck* ab = list.FindOrAdd(u"ab", 9);
    ab->Set(0);
    ab->Set(9);
    list.FindOrAdd(u"c", 0);
    // "ReadCheckList": count 2; "ReadCheck": Name (count, then each byte + its index + 2 x count),
    // "CheckTbl"; the second table empty.
    const std::string expected = std::string("R\0\x02", 3) +                         //
                                 std::string("R\0\x02\0\0\0\x65\x05\x68\x07", 10) +  //
                                 std::string(
                                     "C\0\x02\x01\x02"
                                     "C\0",
                                     7) +
                                 std::string("R\0", 2) +                    //
                                 std::string("R\0\x01\0\0\0\x65\x03", 8) +  //
                                 std::string("C\0\0C\0", 5) + std::string("R\0", 2) + std::string("R\0", 2);
    // In the name "ab" the count is 2, so 0x61 + 0 + 4 gives 0x65 and 0x62 + 2 + 4 gives 0x68.
    // Each table section lies inside the markers of its named entry.
    EXPECT_EQ(Stored(list), expected);

    ReadCheckList loaded;
    ReadCheck* before = loaded.FindOrAdd(u"x", 8);
    LoadBytes(expected, [&](TStateArchive& archive) { loaded.Serialize(archive); });
    ASSERT_EQ(loaded.Count(), 3u);
    // The entry present before the load keeps its place and address; the two stored ones follow it
    // in their stored order.
    EXPECT_EQ(loaded.At(0), before);
    EXPECT_EQ(loaded.At(1)->Name(), u"ab");
    EXPECT_EQ(loaded.At(1)->CheckData(), ab->CheckData());
    EXPECT_EQ(loaded.At(2)->Name(), u"c");
    EXPECT_EQ(loaded.At(2)->Size(), 0);
    // Loaded names are matched without regard to case too, so this finds the entry and adds no
    // fourth.
    EXPECT_EQ(loaded.FindOrAdd(u"AB", 9), loaded.At(1));

    // A list cut short adds none of its tables.
    const std::string cut = expected.substr(0, expected.size() - 10);
    EXPECT_EQ(ErrorCode([&] { LoadBytes(cut, [&](TStateArchive& a) { loaded.Serialize(a); }); }),
              kErrorArchiveShort);
    EXPECT_EQ(loaded.Count(), 3u);
    const std::string negative(
        "R\0\xFE"
        "R\0",
        5);
    // 0xFE is a count of -2, refused as a mismatch before any entry is read.
    EXPECT_EQ(ErrorCode([&] { LoadBytes(negative, [&](TStateArchive& a) { loaded.Serialize(a); }); }),
              kErrorArchiveMismatch);
    EXPECT_EQ(loaded.Count(), 3u);
}

}  // namespace
