/*
 * Writes GCA archives with the test writer and reads them back through OrbGcaArchive, first across
 * a matrix of versions, codings, ciphers and directory forms, then with single details changed.
 * The damaged cases patch bytes of a valid archive and expect a failed open or extraction, with
 * the matching error code or callback report. Readers open on demand, so many tests never call
 * Open, but path, password and key settings have to be in place before the first query. Extraction
 * also needs the work buffers to be allocated.
 */
#include "foundation/archive/orb_gca_archive.h"

#include <gtest/gtest.h>

#include "foundation/archive/orb_crc32.h"
#include "foundation/core/byte_order.h"
#include "tests/foundation/archive/orb_test_util.h"

namespace {

using archive_writer::Entry;
using archive_writer::GcaOptions;
using archive_writer::GcfKind;
using archive_writer::Packing;
using orb_test::Bytes;

// Mixes the shapes that stress reader and writer: text, noise, picture data, an empty entry, and
// names that are too long or start too low for the short prefix. The name with the 0x5C trail byte
// must come back unchanged, as names are compared byte for byte.
std::vector<Entry> MatrixEntries() {
    std::vector<Entry> entries;
    entries.push_back({"text\\story.txt", orb_test::TextLike(7000), 0x01D9000000000001ull, 11});
    entries.push_back({"empty.dat", {}, 0, 0});
    entries.push_back({"bin\\noise.bin", orb_test::Noise(1500), 0x01D9000000000002ull, 0});
    entries.push_back({"pic\\gradient.argb", orb_test::PictureLike(40, 20), 0x01D9000000000003ull, 0});
    entries.push_back({std::string(300, 'n'), Bytes("a name of 300 bytes"), 5, 0});
    entries.push_back({"\x01starts-below-space", Bytes("only the two-byte prefix holds this name"), 6, 0});
    entries.push_back({"\x95\x5C\\sjis.txt", Bytes("folder name with a 0x5C trail byte"), 7, 0});
    return entries;
}

// One way of packing, used for the entries and, when it is a packed one, for the directory too.
// The label goes into the failure trace.
struct Coding {
    const char* label;
    Packing packing;
};

// Unpacks a 32-bit word into the model settings, so a row of the table needs a single number for a
// whole GCF2 variant.
Packing Gcf2(uint32_t word) {
    Packing p{true, GcfKind::Gcf2, OrbGcfModel::FromWord(word), true, 2048};
    return p;
}

// Taking 0x91234654 apart: the low four nibbles 4654 are the shifts, w_r is 3 and m_s is 2, while
// bits 24, 28 and 31 switch on runs, MTF and XOR. In 0x01005654 bit 24 alone is set above the
// shifts, which gives the row with runs only.
std::vector<Coding> Codings() {
    // Model words: shifts 4-7 in the low four nibbles, then w_r, m_s, runs (24), MTF (28), XOR (31).
    return {
        {"stored", Packing{false, GcfKind::Gcf0, {}, true, 2048}},
        {"GCF0", Packing{true, GcfKind::Gcf0, {}, true, 2048}},
        {"GCF1", Packing{true, GcfKind::Gcf1, {}, true, 2048}},
        {"GCF2 plain", Gcf2(0x11004654)},
        {"GCF2 symbol context 1", Gcf2(0x11104654)},
        {"GCF2 symbol context average", Gcf2(0x11204654)},
        {"GCF2 symbol context 3", Gcf2(0x11304654)},
        {"GCF2 symbol context 4", Gcf2(0x11404654)},
        {"GCF2 run contexts 2", Gcf2(0x11024657)},
        {"GCF2 run contexts 4", Gcf2(0x11044657)},
        {"GCF2 contexts and XOR", Gcf2(0x91234654)},
        {"GCF2 no MTF, no runs", Gcf2(0x00005654)},
        {"GCF2 runs only", Gcf2(0x01005654)},
    };
}

// Enciphering with an empty password is a case of its own: writer and reader then both use the
// default key.
struct Cipher {
    const char* label;
    bool on;
    std::string password;
};

const Cipher kCiphers[] = {{"plain", false, ""}, {"password", true, "pz"}, {"default key", true, ""}};

// Checks the directory fields and the data of every entry. The reader need not be open, since
// GetCount opens it. The function returns void because it uses ASSERT macros, so a failure leaves
// this function but not its caller.
void ExpectSameEntries(OrbGcaArchive& reader, const std::vector<Entry>& entries) {
    ASSERT_EQ(reader.GetCount(), static_cast<int32_t>(entries.size()));
    OrbCrc32 crc;
    // Backwards first, so that a solid archive extracts its last entry before any other.
    for (int32_t i = reader.GetCount() - 1; i >= 0; --i) {
        const Entry& e = entries[static_cast<size_t>(i)];
        SCOPED_TRACE(i);
        EXPECT_EQ(reader.GetName(i), e.name);
        EXPECT_EQ(reader.GetSize(i), e.data.size());
        EXPECT_EQ(reader.GetTime(i), e.time);
        // One extra byte serves as a guard that extraction must not touch. It also gives the empty
        // entry a real buffer to point to.
        std::vector<uint8_t> out(e.data.size() + 1, 0xEE);
        ASSERT_TRUE(reader.ExtractToMemory(i, out.data())) << reader.LastErrorCode();
        EXPECT_EQ(out.back(), 0xEE) << "wrote past the entry";
        out.pop_back();
        EXPECT_EQ(out, e.data);
        // A CRC of 0 is taken as none being available, so the comparison is skipped instead of
        // failing.
        if (reader.GetCrc(i) != 0) {
            EXPECT_EQ(reader.GetCrc(i), crc.Compute(e.data.data(), e.data.size()));
        }
    }
    // The loop ended on entry 0, so this extracts the same entry twice in a row and must not
    // depend on a fresh reader.
    std::vector<uint8_t> first(entries[0].data.size());
    ASSERT_TRUE(reader.ExtractToMemory(0, first.data()));
    EXPECT_EQ(first, entries[0].data);
}

// For one version this writes and reads 2 record forms x 13 codings x 3 ciphers x 2 directory
// forms = 156 archives. State left in the shared reader by one archive would show up in the next.
void RunMatrix(int version) {
    TempFolder folder;
    const std::vector<Entry> entries = MatrixEntries();
    // Numbers the files so that each combination gets its own archive in the folder.
    int written = 0;
    // One reader for the whole matrix, as the engine's filters reuse theirs.
    OrbGcaArchive reader;
    ASSERT_TRUE(reader.AllocateBuffers());
    orb_test::ReportLog log;
    reader.SetErrorCallback(log.Callback());
    for (bool extended : {false, true}) {
        for (const Coding& coding : Codings()) {
            for (const Cipher& cipher : kCiphers) {
                for (bool packedDirectory : {false, true}) {
                    SCOPED_TRACE(testing::Message()
                                 << "GCA" << version << (extended ? " +X " : " ") << coding.label << ", "
                                 << cipher.label << (packedDirectory ? ", packed directory" : ""));
                    GcaOptions o;
                    o.version = version;
                    o.extendedRecord = extended;
                    o.entries = coding.packing;
                    o.directory =
                        coding.packing.packed ? coding.packing : Packing{true, GcfKind::Gcf1, {}, true, 2048};
                    o.directory.packed = packedDirectory;
                    o.encipherEntries = o.encipherDirectory = cipher.on;
                    o.password = cipher.password;
                    // WriteGca has no using declaration here; it is found in archive_writer
                    // through the types of its arguments.
                    const std::string path = orb_test::WriteArchive(
                        folder, "m" + std::to_string(written++) + ".gca", WriteGca(entries, o));
                    // Marks the password as given even when it is empty. Otherwise an enciphered
                    // archive would be reported as lacking one, as
                    // MissingPasswordIsReportedAndTheDefaultKeyMayStandIn shows.
                    reader.SetPasswordGiven(true);
                    reader.SetPassword(cipher.password);
                    // Moves the reader on to the next archive without a Close call in between.
                    reader.SetPath(path);
                    ASSERT_TRUE(reader.Open()) << reader.LastErrorCode();
                    ExpectSameEntries(reader, entries);
                }
            }
        }
    }
}

TEST(OrbGcaArchiveTest, RoundTripsGca0Matrix) {
    RunMatrix(0);
}
TEST(OrbGcaArchiveTest, RoundTripsGca1Matrix) {
    RunMatrix(1);
}
TEST(OrbGcaArchiveTest, RoundTripsGca3Matrix) {
    RunMatrix(3);
}

TEST(OrbGcaArchiveTest, RoundTripsSolidGca3AndEntriesAcrossManyBlocks) {
    TempFolder folder;
    std::vector<Entry> entries;
    // Makes sizes from 900 to 4400 bytes in steps of 700, with a different seed for each entry so
    // that mixed-up entries cannot compare equal.
    for (int i = 0; i < 6; ++i)
        entries.push_back({"e" + std::to_string(i), orb_test::TextLike(900 + i * 700, i + 1), 0, 0});
    GcaOptions o;
    o.version = 3;
    o.solid = true;
    // The blocks of 500 are smaller than the smallest entry. In the solid stream the first entry
    // ends at byte 900, inside a block that also holds the start of the second.
    o.entries = Packing{true, GcfKind::Gcf1, {}, true, 500};
    o.encipherEntries = o.encipherDirectory = true;
    o.password = "pz";
    const std::string path = orb_test::WriteArchive(folder, "solid3.gca", WriteGca(entries, o));
    OrbGcaArchive reader;
    ASSERT_TRUE(reader.AllocateBuffers());
    reader.SetPasswordGiven(true);
    reader.SetPassword("pz");
    reader.SetPath(path);
    ExpectSameEntries(reader, entries);
}

// Helpers for archives with one detail changed.
struct Fixture {
    TempFolder folder;
    orb_test::ReportLog log;

    // Stores the bytes as a new archive and returns a reader that is set up but not opened. A test
    // can still change the callback or the key settings before the first query.
    std::unique_ptr<OrbGcaArchive> Reader(const std::vector<uint8_t>& bytes, const std::string& password = {},
                                          bool given = true) {
        auto reader = std::make_unique<OrbGcaArchive>();
        EXPECT_TRUE(reader->AllocateBuffers());
        reader->SetPasswordGiven(given);
        reader->SetPassword(password);
        reader->SetErrorCallback(log.Callback());
        reader->SetPath(orb_test::WriteArchive(folder, "a" + std::to_string(count++) + ".gca", bytes));
        return reader;
    }
    // Gives every archive its own file name, so a second reader does not overwrite the file of the
    // first.
    int count = 0;
};

// Tests size their buffers by these lengths, 3000 for the first entry and 500 for the second. The
// contents are the same on every call, so a later call can serve as the expected data.
std::vector<Entry> TwoEntries() {
    return {{"a.txt", orb_test::TextLike(3000), 1, 0}, {"b.bin", orb_test::Noise(500), 2, 0}};
}

TEST(OrbGcaArchiveTest, EmptyArchiveWithExtendedRecordOpens) {
    Fixture f;
    GcaOptions o;
    o.extendedRecord = true;
    o.directoryCrc = false;
    auto reader = f.Reader(WriteGca({}, o));
    EXPECT_TRUE(reader->Open());
    EXPECT_EQ(reader->GetCount(), 0);
    // Names and sizes asked for with an index outside the directory answer empty or 0 instead of
    // failing.
    EXPECT_EQ(reader->GetName(0), "");
    EXPECT_EQ(reader->GetSize(-1), 0u);
}

TEST(OrbGcaArchiveTest, ShortAndLongNamePrefixesReadAlike) {
    Fixture f;
    GcaOptions shortForm, longForm;
    // Forces the long prefix for a name that would also fit the short one; the reader has to work
    // out the form by itself.
    longForm.longNames = true;
    const std::vector<Entry> entries = {{"ten bytes!", Bytes("x"), 0, 0}};
    auto a = f.Reader(WriteGca(entries, shortForm));
    auto b = f.Reader(WriteGca(entries, longForm));
    EXPECT_EQ(a->GetName(0), "ten bytes!");
    EXPECT_EQ(b->GetName(0), "ten bytes!");
}

TEST(OrbGcaArchiveTest, WrongPasswordFailsTheOpen) {
    Fixture f;
    GcaOptions o;
    o.encipherEntries = o.encipherDirectory = true;
    o.password = "pz";
    for (int version : {0, 3}) {
        o.version = version;
        auto reader = f.Reader(WriteGca(TwoEntries(), o), "zz");
        EXPECT_FALSE(reader->Open());
        // Counted before GetCount, which opens a closed reader by itself. The codes are cleared at
        // the end of the round so that each version must report exactly once.
        EXPECT_EQ(f.log.Count(kOrbReportWrongPassword), 1);
        EXPECT_EQ(reader->GetCount(), 0);
        f.log.codes.clear();
    }
}

TEST(OrbGcaArchiveTest, MissingPasswordIsReportedAndTheDefaultKeyMayStandIn) {
    Fixture f;
    GcaOptions o;
    o.encipherEntries = o.encipherDirectory = true;
    const std::vector<uint8_t> bytes = WriteGca(TwoEntries(), o);
    // The last argument says that no password was given. The reader reports this and, as the
    // callback does not tell it to go on, the open fails.
    auto stopped = f.Reader(bytes, "", false);
    EXPECT_FALSE(stopped->Open());
    EXPECT_EQ(f.log.Count(kOrbReportNoPassword), 1);

    // Now the callback answers that work should continue, and the default key with which the
    // archive was written takes the place of the password.
    f.log.goOnAlways = true;
    auto goesOn = f.Reader(bytes, "", false);
    ASSERT_TRUE(goesOn->Open());
    std::vector<uint8_t> out(3000);
    ASSERT_TRUE(goesOn->ExtractToMemory(0, out.data()));
    EXPECT_EQ(out, TwoEntries()[0].data);
}

TEST(OrbGcaArchiveTest, KeySettingsMustMatchTheWriter) {
    Fixture f;
    OrbGcaKeySettings suffix, defaultKey, seed;
    // The changed texts keep the default lengths of 6 and 17 characters, so the failure below
    // comes from their content. Each of the three settings differs from the defaults in a single
    // field.
    suffix.directorySuffix = "Other!";
    defaultKey.defaultKey = "another-key-text!";
    seed.defaultSeed = 12345;
    for (const OrbGcaKeySettings& keys : {suffix, defaultKey, seed}) {
        GcaOptions o;
        o.encipherEntries = o.encipherDirectory = true;
        o.keys = keys;
        const std::vector<uint8_t> bytes = WriteGca(TwoEntries(), o);
        EXPECT_FALSE(f.Reader(bytes)->Open());
        auto reader = f.Reader(bytes);
        // Must come before Open, because the directory is already deciphered with these keys.
        reader->SetKeySettings(keys);
        ASSERT_TRUE(reader->Open());
        std::vector<uint8_t> out(3000);
        ASSERT_TRUE(reader->ExtractToMemory(0, out.data()));
        EXPECT_EQ(out, TwoEntries()[0].data);
    }
}

TEST(OrbGcaArchiveTest, DirectoryCrcMismatchFailsWithoutCallback) {
    Fixture f;
    std::vector<uint8_t> bytes = WriteGca(TwoEntries(), GcaOptions{});
    // With a header of 16 bytes and records of 32, this is offset 50, the third byte of the second
    // record.
    bytes[16 + 32 + 2] ^= 0x01;  // a byte of the second record
    auto reader = f.Reader(bytes);
    // Without a callback nobody can answer that the mismatch should be ignored, so the open has to
    // fail.
    reader->SetErrorCallback(nullptr);
    EXPECT_FALSE(reader->Open());
}

TEST(OrbGcaArchiveTest, SolidIndexIsBuiltOncePerOpen) {
    Fixture f;
    GcaOptions o;
    o.version = 1;
    o.entries = Packing{true, GcfKind::Gcf1, {}, true, 1000};
    auto reader = f.Reader(WriteGca(TwoEntries(), o));
    std::vector<uint8_t> out(3000);
    // The first extraction builds the index and the next two reuse it, even when going back to
    // entry 0. The count therefore stays at 1 over three extractions.
    ASSERT_TRUE(reader->ExtractToMemory(1, out.data()));
    ASSERT_TRUE(reader->ExtractToMemory(1, out.data()));
    ASSERT_TRUE(reader->ExtractToMemory(0, out.data()));
    EXPECT_EQ(f.log.Count(kOrbReportSolidIndex), 1);
    EXPECT_EQ(f.log.Count(kOrbReportExtractBegin), 3);
    EXPECT_EQ(f.log.Count(kOrbReportExtractEnd), 3);
    // Close drops the index. The following extraction opens the archive again by itself and has to
    // build a new one.
    reader->Close();
    ASSERT_TRUE(reader->ExtractToMemory(0, out.data()));
    EXPECT_EQ(f.log.Count(kOrbReportSolidIndex), 2);
}

TEST(OrbGcaArchiveTest, SolidArchivesExtractWithoutAnyCallback) {
    Fixture f;
    GcaOptions o;
    o.version = 1;
    auto reader = f.Reader(WriteGca(TwoEntries(), o));
    reader->SetErrorCallback(nullptr);
    std::vector<uint8_t> out(500);
    // Reaching the second entry needs the solid index, whose report must be skipped when no
    // callback is set.
    ASSERT_TRUE(reader->ExtractToMemory(1, out.data()));
    EXPECT_EQ(out, TwoEntries()[1].data);
}

TEST(OrbGcaArchiveTest, ZeroSizeEntryExtractsNothing) {
    Fixture f;
    for (int version : {0, 1}) {
        GcaOptions o;
        o.version = version;
        o.entries = Packing{true, GcfKind::Gcf1, {}, true, 1000};
        auto reader = f.Reader(WriteGca({{"empty", {}, 0, 0}, {"x", Bytes("x"), 0, 0}}, o));
        // The call succeeds, yet the byte behind the pointer must keep its value in the plain and
        // in the solid format.
        uint8_t sentinel = 0x5A;
        EXPECT_TRUE(reader->ExtractToMemory(0, &sentinel));
        EXPECT_EQ(sentinel, 0x5A);
    }
}

TEST(OrbGcaArchiveTest, OutOfRangeIndexFailsAndUnopenableArchiveAnswersNothing) {
    Fixture f;
    auto reader = f.Reader(WriteGca(TwoEntries(), GcaOptions{}));
    uint8_t buffer[8];
    // With two entries, 2 is the first index past the end. Extraction fails for it, while GetCrc
    // just answers 0.
    EXPECT_FALSE(reader->ExtractToMemory(2, buffer));
    EXPECT_FALSE(reader->ExtractToMemory(-1, buffer));
    EXPECT_EQ(reader->GetCrc(5), 0u);

    OrbGcaArchive missing;
    missing.SetPath(platform::Utf16ToAnsi(f.folder.Win(u"missing.gca")));
    // The getters try to open the file, fail, and answer as for an empty archive.
    EXPECT_EQ(missing.GetCount(), 0);
    EXPECT_EQ(missing.GetName(0), "");
}

TEST(OrbGcaArchiveTest, ExtractionNeedsTheWorkBuffers) {
    Fixture f;
    GcaOptions o;
    o.directory = Packing{true, GcfKind::Gcf1, {}, true, 1000};
    o.entries = o.directory;
    const std::string path = orb_test::WriteArchive(f.folder, "nobuffers.gca", WriteGca(TwoEntries(), o));
    OrbGcaArchive reader;
    reader.SetPath(path);
    // A packed directory borrows buffers for the open; extraction fails without them.
    ASSERT_TRUE(reader.Open());
    std::vector<uint8_t> out(3000);
    EXPECT_FALSE(reader.ExtractToMemory(0, out.data()));
    // Buffers may be added after the open: the same reader then extracts without being opened
    // again.
    ASSERT_TRUE(reader.AllocateBuffers());
    EXPECT_TRUE(reader.ExtractToMemory(0, out.data()));
    // Releasing closes the archive as well.
    reader.Release();
    EXPECT_FALSE(reader.IsOpen());
}

// A GCA3 archive (GCAX record, plain unenciphered directory) with the first record's data size
// replaced, its directory CRC made valid again.
std::vector<uint8_t> Gca3WithSize(uint64_t size) {
    GcaOptions o;
    o.version = 3;
    o.extendedRecord = true;
    std::vector<uint8_t> bytes = WriteGca({{"big", Bytes("tiny"), 0, 0}}, o);
    // In this format the 64-bit field at offset 8 tells where the directory starts; from there it
    // runs to the end of the file.
    const size_t header = static_cast<size_t>(LoadLe64(bytes.data() + 8));
    // Skips the 32-byte directory header and goes to the size field at offset 16 of the first
    // record.
    StoreLe64(bytes.data() + header + 32 + 16, size);
    // The CRC covers its own field as zero, so the field is cleared before the sum over the
    // directory is taken and stored.
    StoreLe32(bytes.data() + header + 20, 0);
    OrbCrc32 crc;
    StoreLe32(bytes.data() + header + 20, crc.Compute(bytes.data() + header, bytes.size() - header));
    return bytes;
}

TEST(OrbGcaArchiveTest, EntryOf4GiBIsNotExtractedIntoMemory) {
    Fixture f;
    // Cut to 32 bits, this size would be 0 and the entry would pass for an empty one. The open and
    // GetSize must handle the full value, and only the extraction to memory is refused.
    auto reader = f.Reader(Gca3WithSize(1ull << 32));
    ASSERT_TRUE(reader->Open());
    EXPECT_EQ(reader->GetSize(0), 1ull << 32);
    uint8_t buffer[8];
    EXPECT_FALSE(reader->ExtractToMemory(0, buffer));
    EXPECT_EQ(f.log.Count(kOrbReportTooLarge), 1);
}

TEST(OrbGcaArchiveTest, PlainEntryLargerThanItsStoredBytesIsADataError) {
    Fixture f;
    // The record claims 100 bytes, but just the 4 bytes of "tiny" are stored. The valid directory
    // CRC lets the open succeed, so the error has to come from the extraction.
    auto reader = f.Reader(Gca3WithSize(100));
    std::vector<uint8_t> out(100);
    EXPECT_FALSE(reader->ExtractToMemory(0, out.data()));
    EXPECT_EQ(reader->LastErrorCode(), kOrbDataError);
}

TEST(OrbGcaArchiveTest, EntryCrcMismatchFailsEvenWhenTheCallbackGoesOn) {
    Fixture f;
    std::vector<uint8_t> bytes = WriteGca(TwoEntries(), GcaOptions{});
    const size_t directorySize = LoadLe32(bytes.data() + 12);
    // The field at offset 12 is also where the first entry's data begins, so this hits its
    // eleventh byte.
    bytes[directorySize + 10] ^= 0x20;  // a data byte of the first entry
    f.log.goOnAlways = true;
    auto reader = f.Reader(bytes);
    std::vector<uint8_t> out(3000);
    // Going on after the mismatch does not turn bad data into a success: the CRC is reported once
    // and no end of extraction follows.
    EXPECT_FALSE(reader->ExtractToMemory(0, out.data()));
    EXPECT_EQ(f.log.Count(kOrbReportEntryCrc), 1);
    EXPECT_EQ(f.log.Count(kOrbReportExtractEnd), 0);
}

TEST(OrbGcaArchiveTest, DamagedBlockMagicFailsTheExtractionWithADataError) {
    Fixture f;
    for (int version : {0, 1}) {
        GcaOptions o;
        o.version = version;
        o.entries = Packing{true, GcfKind::Gcf1, {}, true, 1000};
        std::vector<uint8_t> bytes = WriteGca(TwoEntries(), o);
        const size_t directorySize = LoadLe32(bytes.data() + 12);
        // Makes sure that the computed offset really is the start of a block before damaging it;
        // otherwise the test could pass for another reason.
        ASSERT_EQ(LoadLe32(bytes.data() + directorySize), kOrbGcf1);
        // Changes the last character of the block magic, which then names no known coding.
        bytes[directorySize + 3] = '7';
        auto reader = f.Reader(bytes);
        std::vector<uint8_t> out(3000);
        EXPECT_FALSE(reader->ExtractToMemory(0, out.data()));
        EXPECT_EQ(reader->LastErrorCode(), kOrbDataError);
    }
}

TEST(OrbGcaArchiveTest, UnknownVersionFailsTheOpenWhateverTheAnswer) {
    Fixture f;
    std::vector<uint8_t> bytes = WriteGca(TwoEntries(), GcaOptions{});
    // The fourth byte of the magic is the version digit. An answer to go on cannot help, because
    // the reader has no layout for this version.
    bytes[3] = '2';
    f.log.goOnAlways = true;
    auto reader = f.Reader(bytes);
    EXPECT_FALSE(reader->Open());
    EXPECT_EQ(f.log.Count(kOrbReportBadHeader), 1);

    GcaOptions x;
    x.extendedRecord = true;
    std::vector<uint8_t> reserved = WriteGca(TwoEntries(), x);
    // With the extended record, a non-zero byte after the magic is a bad header too. The log is
    // shared within the fixture, so the count goes from 1 to 2.
    reserved[4] = 1;
    EXPECT_FALSE(f.Reader(reserved)->Open());
    EXPECT_EQ(f.log.Count(kOrbReportBadHeader), 2);
}

// Directory bodies that claim more than they hold: each fails the open with a data error.
TEST(OrbGcaArchiveTest, DirectoryCountsAndSizesAreChecked) {
    Fixture f;
    f.log.goOnAlways = true;  // get past the CRC check
    GcaOptions plain;
    const std::vector<uint8_t> base = WriteGca(TwoEntries(), plain);

    std::vector<uint8_t> count = base;
    // A thousand records of 32 bytes would need 32000 bytes, far more than the body of two entries
    // has.
    StoreLe32(count.data() + 8, 1000);  // records past the body
    std::vector<uint8_t> name = base;
    // The names start after the 16-byte header and two records of 32 bytes, at offset 80.
    name[16 + 64] = 200;  // first name's prefix runs past the body
    name[16 + 65] = 0x20;
    GcaOptions packed;
    packed.directory = Packing{true, GcfKind::Gcf1, {}, true, 1000};
    std::vector<uint8_t> unpacked = WriteGca(TwoEntries(), packed);
    StoreLe32(unpacked.data() + 16, LoadLe32(unpacked.data() + 16) + 1);  // U one more than the blocks give
    std::vector<uint8_t> shorter = WriteGca(TwoEntries(), packed);
    StoreLe32(shorter.data() + 16, 40);  // U shorter than the first block

    for (const auto* bytes : {&count, &name, &unpacked, &shorter}) {
        auto reader = f.Reader(*bytes);
        EXPECT_FALSE(reader->Open());
        EXPECT_EQ(reader->LastErrorCode(), kOrbDataError);
    }
}

// Blocks whose headers promise more than the buffers hold fail with a data error.
TEST(OrbGcaArchiveTest, BlockSizesAreChecked) {
    Fixture f;
    GcaOptions o;
    // The limit of 4000 is above the first entry's 3000 bytes, so that entry fits into a single
    // block.
    o.entries = Packing{true, GcfKind::Gcf1, {}, true, 4000};
    // Without a stored entry CRC, the failures must come from the checks on the block itself.
    o.entryCrc = false;
    const std::vector<uint8_t> base = WriteGca(TwoEntries(), o);
    const size_t block = LoadLe32(base.data() + 12);
    // The offset counts from the start of the first block, and the value replaces the 32-bit field
    // found there.
    struct Case {
        const char* label;
        size_t offset;
        uint32_t value;
    };
    const Case cases[] = {
        {"decoded size over 1 MiB", 4, (1u << 20) + 1},
        {"entropy size over 1 MiB", 8, (1u << 20) + 1},
        {"primary index past N", 12, 1u << 19},
        {"symbol stream past the block buffer", 16, 1u << 20},
        {"control stream past the block buffer", 20, 0xFFFFFFF0u},
        {"decoded size past the entry", 4, 2999},
        {"streams cut short", 16, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh copy for every case, so exactly one header field is wrong at a time.
        std::vector<uint8_t> bytes = base;
        StoreLe32(bytes.data() + block + c.offset, c.value);
        auto reader = f.Reader(bytes);
        std::vector<uint8_t> out(3000);
        EXPECT_FALSE(reader->ExtractToMemory(0, out.data()));
        EXPECT_EQ(reader->LastErrorCode(), kOrbDataError);
    }
}

TEST(OrbGcaArchiveTest, ProgressReachesTheTotal) {
    Fixture f;
    GcaOptions o;
    o.entries = Packing{true, GcfKind::Gcf1, {}, true, 1000};
    auto reader = f.Reader(WriteGca(TwoEntries(), o));
    uint64_t last = 0, total = 0;
    reader->SetProgressCallback([&](uint64_t produced, uint64_t all, OrbArchive*) {
        EXPECT_LE(produced, all);
        last = produced;
        total = all;
        // Returning 0 lets the extraction continue.
        return 0;
    });
    std::vector<uint8_t> out(3000);
    ASSERT_TRUE(reader->ExtractToMemory(0, out.data()));
    EXPECT_EQ(total, 3000u);
    // The last call must report the full 3000 bytes, so a progress display ends at its total.
    EXPECT_EQ(last, 3000u);
}

}  // namespace
