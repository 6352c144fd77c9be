/*
 * Tests the GCE archive reader on files written by WriteGce, and the LZP block decoder on blocks
 * built by hand. An archive test builds the bytes in memory, may change some of them, and lets
 * Fixture write them to a temporary file and attach a reader. Readers of one fixture share its
 * report log, so the counts checked at the end cover all of them. The reader answers bad input
 * with false and an error code, while the block decoder called directly throws OrbException.
 */
#include "foundation/archive/orb_gce_archive.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/archive/orb_crc32.h"
#include "foundation/archive/orb_gce_decoder.h"
#include "foundation/core/byte_order.h"
#include "tests/foundation/archive/orb_test_util.h"

namespace {

using archive_writer::Entry;
using archive_writer::GceOptions;
using archive_writer::GcfKind;
using archive_writer::Packing;
using orb_test::Bytes;

// Chosen for their sizes: 300000 bytes need two blocks of 1 << 18 and sixty of 5000, one entry has
// no data, and the 280-character name has a length that does not fit in one byte.
std::vector<Entry> Entries() {
    return {
        {"script\\album.txt", orb_test::TextLike(300000), 0x01D8000000000001ull, 3},
        {"empty", {}, 0, 0},
        {"noise.bin", orb_test::Noise(3000), 0x01D8000000000002ull, 0},
        {"pic\\tile.argb", orb_test::PictureLike(64, 64), 0x01D8000000000003ull, 0},
        {std::string(280, 'g'), Bytes("long name"), 4, 0},
    };
}

// The folder is declared first and so destroyed last. Readers are created after the fixture in a
// test, so they are gone before the folder and the log they report to.
struct Fixture {
    TempFolder folder;
    orb_test::ReportLog log;
    int count = 0;

    // Returns a reader that is set up but not opened. The callback is installed before the path,
    // so reports made while opening reach the log. The counter gives each archive its own file
    // name, which lets several readers of one test exist side by side.
    std::unique_ptr<OrbGceArchive> Reader(const std::vector<uint8_t>& bytes) {
        auto reader = std::make_unique<OrbGceArchive>();
        EXPECT_TRUE(reader->AllocateBuffers());
        reader->SetErrorCallback(log.Callback());
        reader->SetPath(orb_test::WriteArchive(folder, "a" + std::to_string(count++) + ".gce", bytes));
        return reader;
    }
};

TEST(OrbGceArchiveTest, RoundTripsEveryContainerAndBlockKind) {
    Fixture f;
    const std::vector<Entry> entries = Entries();
    const Packing packings[] = {
        Packing{false, GcfKind::Gcf0, {}, false, 1u << 18},  // stored entries
        Packing{true, GcfKind::Gcf0, {}, false, 1u << 18},   // GCE0 blocks
        Packing{true, GcfKind::Gcf0, {}, true, 1u << 18},    // GCE1 blocks
        Packing{true, GcfKind::Gcf0, {}, true, 5000},        // GCE1, many blocks per entry
    };
    OrbCrc32 crc;
    for (int version : {0, 3}) {
        for (bool extended : {false, true}) {
            // Two versions, two record forms, four packings and two directory forms make 32
            // archives, and all of them must give back the same entries.
            for (const Packing& packing : packings) {
                for (bool packedDirectory : {false, true}) {
                    SCOPED_TRACE(testing::Message()
                                 << "GCE" << version << (extended ? " +X" : "") << " packed "
                                 << packing.packed << " lzp " << packing.lzp << " block " << packing.blockSize
                                 << " packed directory " << packedDirectory);
                    GceOptions o;
                    o.version = version;
                    o.extendedRecord = extended;
                    o.entries = packing;
                    // The directory uses the other block kind than the entries, so a mix-up of the
                    // two settings shows. Its blocks hold 100 bytes, so when packed, the record
                    // with the 280-character name has to span several of them.
                    o.directory = Packing{packedDirectory, GcfKind::Gcf0, {}, !packing.lzp, 100};
                    auto reader = f.Reader(WriteGce(entries, o));
                    ASSERT_TRUE(reader->Open());
                    ASSERT_EQ(reader->GetCount(), static_cast<int32_t>(entries.size()));
                    // Going backwards asks for the last entry first, so the reader has to find an
                    // entry's data without having read the ones before it.
                    for (int32_t i = reader->GetCount() - 1; i >= 0; --i) {
                        const Entry& e = entries[static_cast<size_t>(i)];
                        EXPECT_EQ(reader->GetName(i), e.name);
                        EXPECT_EQ(reader->GetTime(i), e.time);
                        // The expected CRC is computed over the unpacked data, so it is the same
                        // for all packings.
                        EXPECT_EQ(reader->GetCrc(i), crc.Compute(e.data.data(), e.data.size()));
                        std::vector<uint8_t> out(e.data.size());
                        ASSERT_TRUE(reader->ExtractToMemory(i, out.data())) << i;
                        EXPECT_EQ(out, e.data) << i;
                    }
                }
            }
        }
    }
}

TEST(OrbGceArchiveTest, SecondStoredEntryStartsAfterTheFirstStoredSize) {
    Fixture f;
    GceOptions o;
    o.extendedRecord = true;
    o.directoryCrc = false;
    auto reader = f.Reader(WriteGce({{"one", Bytes("first"), 0, 0}, {"two", Bytes("second!"), 0, 0}}, o));
    std::vector<uint8_t> out(7);
    // No Open call comes first: extraction has to open the archive by itself. The data of "two"
    // begins 5 bytes after that of "one", the stored size of "first"; a wrong start would give
    // shifted bytes.
    ASSERT_TRUE(reader->ExtractToMemory(1, out.data()));
    EXPECT_EQ(out, Bytes("second!"));
    EXPECT_EQ(reader->GetPackedSize(0), 5u);
}

TEST(OrbGceArchiveTest, LayoutOneFailsInsteadOfReportingEmptySuccess) {
    Fixture f;
    GceOptions o;
    o.version = 1;
    auto v1 = f.Reader(WriteGce({{"x", Bytes("data"), 0, 0}}, o));
    o.version = 3;
    o.layout1 = true;
    auto v3 = f.Reader(WriteGce({{"x", Bytes("data"), 0, 0}}, o));
    // Opening must still work for both versions; only the extraction is refused.
    for (OrbGceArchive* reader : {v1.get(), v3.get()}) {
        ASSERT_TRUE(reader->Open());
        uint8_t out[4] = {};
        EXPECT_FALSE(reader->ExtractToMemory(0, out));
    }
    // Zero end reports over both readers: a failed extraction must not be announced as finished.
    EXPECT_EQ(f.log.Count(kOrbReportExtractEnd), 0);
}

TEST(OrbGceArchiveTest, DirectoryCrcMismatchFailsTheOpen) {
    Fixture f;
    for (int version : {0, 3}) {
        GceOptions o;
        o.version = version;
        std::vector<uint8_t> bytes = WriteGce({{"x", Bytes("data"), 0, 0}}, o);
        // The first record begins behind a header of 32 bytes in version 3 and 16 in version 0.
        // One flipped bit there contradicts the directory CRC.
        bytes[version == 3 ? 32 + 9 : 16 + 9] ^= 1;  // inside the first record
        auto reader = f.Reader(bytes);
        EXPECT_FALSE(reader->Open());
    }
    // One report for each of the two versions, as both readers write to the same log.
    EXPECT_EQ(f.log.Count(kOrbReportDirectoryCrc), 2);
}

TEST(OrbGceArchiveTest, UnknownVersionFailsTheOpen) {
    Fixture f;
    std::vector<uint8_t> bytes = WriteGce({{"x", Bytes("data"), 0, 0}}, GceOptions{});
    // The fourth byte of the magic is the version digit.
    bytes[3] = '2';
    // The callback now agrees to go on after any report, and the open must fail even so.
    f.log.goOnAlways = true;
    EXPECT_FALSE(f.Reader(bytes)->Open());
    EXPECT_EQ(f.log.Count(kOrbReportBadHeader), 1);
}

// A GCE1 block assembled by hand: the literals, then the control bits.
std::vector<uint8_t> LzpBlock(uint32_t decoded, const std::vector<uint8_t>& literals,
                              const std::vector<uint8_t>& control) {
    // The vector starts zeroed, and the word at offset 8 is left that way. The literal count is
    // written twice, at 12 and 16; the control stream is found through the one at 12.
    std::vector<uint8_t> block(24);
    StoreLe32(block.data(), kOrbGceLzpBlock);
    StoreLe32(block.data() + 4, decoded);
    StoreLe32(block.data() + 12, static_cast<uint32_t>(literals.size()));
    StoreLe32(block.data() + 16, static_cast<uint32_t>(literals.size()));
    StoreLe32(block.data() + 20, static_cast<uint32_t>(control.size()));
    block.insert(block.end(), literals.begin(), literals.end());
    block.insert(block.end(), control.begin(), control.end());
    return block;
}

uint32_t Decode(const std::vector<uint8_t>& block, std::vector<uint8_t>& out) {
    // A new match table per call, so a context seen in one block is unknown in the next. If the
    // decoder throws, out keeps its full size, and the next call assigns it afresh.
    std::vector<int32_t> matches(65536);
    out.assign(kOrbGceBufferSize, 0);
    const uint32_t n = OrbGceDecodeLzp(block.data(), block.size(), out.data(), out.size(), matches.data());
    out.resize(n);
    return n;
}

TEST(OrbGceDecoderTest, ReadsLengthCodesAndOverlappingMatches) {
    std::vector<uint8_t> out;
    // Three literals (bits 0 0 1 1: z = 2, then 1), then a match of 2 + 1 bytes (bits 0 0 1 0) from
    // the position right before the output: the last byte repeats.
    EXPECT_EQ(Decode(LzpBlock(6, Bytes("aaa"), {0b00110010}), out), 6u);
    // Bits are read from the top of the control byte, and both codes together use all eight of
    // them: 3 + 3 = 6 bytes.
    EXPECT_EQ(out, Bytes("aaaaaa"));
    // The bit 1 reads 0, the bits 0 1 read 1: one literal, no more.
    EXPECT_EQ(Decode(LzpBlock(1, Bytes("z"), {0b01000000}), out), 1u);
    // The six bits after the code are padding, not read because the decoded size is already
    // reached.
    EXPECT_EQ(out, Bytes("z"));
}

TEST(OrbGceDecoderTest, BadStreamsAreDataErrors) {
    std::vector<uint8_t> out;
    struct Case {
        const char* label;
        std::vector<uint8_t> block;
    };
    std::vector<uint8_t> badMagic = LzpBlock(1, Bytes("a"), {0x40});
    badMagic[3] = '9';
    std::vector<uint8_t> controlOutside = LzpBlock(1, Bytes("a"), {0x40});
    // The control stream would now start at 24 + 5 = 29, behind the end of a block of 26 bytes.
    StoreLe32(controlOutside.data() + 12, 5);
    // The numbers behind the labels: 0011 asks for three literals where one exists. After the code
    // 01 six zeros follow with no closing 1, so the next code runs off the stream. Three literals
    // and a match of three make 6 bytes, more than the declared 4.
    const Case cases[] = {
        // No literals ("1"), then a match ("1") from the empty context, which was never seen.
        {"match from an unseen context", LzpBlock(2, {}, {0b11000000})},
        {"literals past the literal area", LzpBlock(3, Bytes("a"), {0b00110000})},
        {"control bits past their stream", LzpBlock(9, Bytes("a"), {0b01000000})},
        {"match past the decoded size", LzpBlock(4, Bytes("aaa"), {0b00110010})},
        {"decoded size over the buffer",
         LzpBlock(static_cast<uint32_t>(kOrbGceBufferSize + 1), Bytes("a"), {0x40})},
        {"unknown magic", badMagic},
        {"control stream outside the data", controlOutside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            Decode(c.block, out);
            ADD_FAILURE() << "decoded";
        } catch (const OrbException& e) {
            EXPECT_EQ(e.GetCode(), kOrbDataError);
        }
    }
}

TEST(OrbGceArchiveTest, DamagedBlockFailsTheExtraction) {
    Fixture f;
    GceOptions o;
    o.entries = Packing{true, GcfKind::Gcf0, {}, true, 1000};
    std::vector<uint8_t> bytes = WriteGce({{"x", orb_test::TextLike(3000), 0, 0}}, o);
    // The archive header holds the start of the entry data at offset 12. That is where the first
    // block's header begins, with its control size at offset 20.
    const size_t data = LoadLe32(bytes.data() + 12);
    bytes[data + 20] = 0xFF;  // the control stream's size
    auto reader = f.Reader(bytes);
    std::vector<uint8_t> out(3000);
    EXPECT_FALSE(reader->ExtractToMemory(0, out.data()));
    // The decoder's data error arrives here as a stored code beside the false result, not as an
    // exception.
    EXPECT_EQ(reader->LastErrorCode(), kOrbDataError);
}

// GCE readers never tested entry CRCs, so archives in use may list CRCs their data does not match:
// the data is handed out as stored.
TEST(OrbGceArchiveTest, EntryWhoseDataContradictsItsListedCrcIsExtractedAsStored) {
    Fixture f;
    GceOptions o;
    o.directoryCrc = false;
    std::vector<uint8_t> bytes = WriteGce({{"x", Bytes("payload"), 0, 0}}, o);
    auto intact = f.Reader(bytes);
    std::vector<uint8_t> out(7);
    ASSERT_TRUE(intact->ExtractToMemory(0, out.data()));
    // A listed CRC of 0 could pass for "none given", so the test first makes sure that there is a
    // real one to contradict.
    ASSERT_NE(intact->GetCrc(0), 0u);
    // Finds the stored text inside the archive. Flipping bit 0x20 turns 'p' (0x70) into 'P'
    // (0x50), while the CRC in the directory keeps its old value.
    const auto at = std::search(bytes.begin(), bytes.end(), out.begin(), out.end());
    ASSERT_NE(at, bytes.end());
    *at ^= 0x20;
    auto changed = f.Reader(bytes);
    // Clears the first result, so the text compared below can only come from the second
    // extraction.
    std::fill(out.begin(), out.end(), 0);
    EXPECT_TRUE(changed->ExtractToMemory(0, out.data()));
    EXPECT_EQ(out, Bytes("Payload"));
    EXPECT_EQ(changed->LastErrorCode(), 0u);
    EXPECT_EQ(f.log.Count(kOrbReportEntryCrc), 0);
}

}  // namespace
