// The tessaly_gca command's operations: packing a folder, listing, and extracting byte for byte,
// never outside the destination folder.

#include <gtest/gtest.h>

#include <sstream>

#include "tests/foundation/archive/orb_test_util.h"

namespace {

// SafeEntryPath turns an entry name into a relative path with single backslashes, or gives
// nothing. A ".." component is refused wherever it stands, even in "a/../b", which would stay
// inside the folder. Refused as well are a leading separator, a drive prefix, a trailing
// separator, an empty name and an embedded zero byte.
TEST(OrbArchiveToolTest, UnsafeEntryNamesAreRefused) {
    struct Case {
        std::string_view name;
        const char16_t* path;  // nullptr: refused
    };
    const Case cases[] = {
        {"a.txt", u"a.txt"},
        {"dir\\sub/b.png", u"dir\\sub\\b.png"},
        {"dir\\\\b", u"dir\\b"},
        {"\x95\x5C.txt", u"\u8868.txt"},  // 0x5C is the trail byte of a double-byte character
        {"..\\evil", nullptr},
        {"a\\..\\..\\evil", nullptr},
        {"a/../b", nullptr},
        {"..", nullptr},
        {"\\abs", nullptr},
        {"/abs", nullptr},
        {"C:\\x", nullptr},
        {"C:x", nullptr},
        {"dir\\", nullptr},
        {"", nullptr},
        {std::string_view("a\0b", 3), nullptr},
    };
    for (const Case& c : cases) {
        // Builds the string from the view with its length, so the name with the zero byte is
        // traced whole.
        SCOPED_TRACE(std::string(c.name));
        const std::optional<std::u16string> path = archive_tool::SafeEntryPath(c.name);
        if (c.path == nullptr) {
            EXPECT_FALSE(path.has_value());
        } else {
            ASSERT_TRUE(path.has_value());
            EXPECT_EQ(*path, c.path);
        }
    }
}

TEST(OrbArchiveToolTest, PackListAndExtractAreByteIdentical) {
    TempFolder folder;
    folder.WriteHost("in/readme.txt", "hello archive");
    // An empty file has to survive packing as an entry of its own.
    folder.WriteHost("in/sub/empty.bin", "");
    const std::vector<uint8_t> big = orb_test::TextLike(150000);
    folder.WriteHost("in/sub/big.txt", std::string(big.begin(), big.end()));
    const std::vector<archive_writer::Entry> entries = archive_tool::CollectFolder(folder.Win(u"in"));
    // The count is asserted before the entries are indexed. The checked names come in sorted
    // order, with the subfolder joined by a backslash although the host path uses a slash.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "readme.txt");
    EXPECT_EQ(entries[1].name, "sub\\big.txt");
    EXPECT_NE(entries[0].time, 0u);

    // The two archives take different routes through the reader: a solid, enciphered GCA3 with a
    // GCF2 coding, and a GCE with GCF0. No password is set for the enciphered one, and it opens
    // below with an empty password.
    archive_writer::GcaOptions gca;
    gca.version = 3;
    gca.solid = true;
    gca.entries = archive_writer::Packing{true, archive_writer::GcfKind::Gcf2, {}, true, 1u << 16};
    gca.encipherEntries = gca.encipherDirectory = true;
    archive_writer::GceOptions gce;
    gce.entries = archive_writer::Packing{true, archive_writer::GcfKind::Gcf0, {}, true, 1u << 16};
    const std::pair<std::u16string, std::vector<uint8_t>> archives[] = {
        {u"a.gca", archive_writer::WriteGca(entries, gca)},
        {u"a.gce", archive_writer::WriteGce(entries, gce)}};
    for (const auto& [name, bytes] : archives) {
        SCOPED_TRACE(platform::Utf16ToUtf8(name));
        ASSERT_TRUE(archive_tool::WriteFile(folder.Win(name), bytes));
        std::string error;
        std::unique_ptr<OrbArchive> archive = archive_tool::OpenArchive(folder.Win(name), "", error);
        ASSERT_TRUE(archive) << error;
        std::ostringstream listing;
        archive_tool::List(*archive, listing);
        EXPECT_NE(listing.str().find("sub\\big.txt"), std::string::npos) << listing.str();
        // The text "hello archive" has 13 bytes, so its size must show up in the listing padded on
        // the left with spaces.
        EXPECT_NE(listing.str().find("    13 "), std::string::npos) << listing.str();

        // A folder per archive, so that the second round cannot pass on files left by the first.
        const std::u16string out = folder.Win(u"out-" + name);
        std::ostringstream log;
        // An empty list of names extracts the whole archive, and 0 means that nothing failed.
        EXPECT_EQ(archive_tool::Extract(*archive, out, {}, log), 0) << log.str();
        EXPECT_EQ(folder.ReadHost("out-" + platform::Utf16ToUtf8(name) + "/readme.txt"), "hello archive");
        EXPECT_EQ(folder.ReadHost("out-" + platform::Utf16ToUtf8(name) + "/sub/big.txt"),
                  std::string(big.begin(), big.end()));
        // One name exists and the other does not; the unknown one turns the result into 1.
        EXPECT_EQ(archive_tool::Extract(*archive, out, {"sub\\empty.bin", "nope"}, log), 1);
    }
}

TEST(OrbArchiveToolTest, ExtractionNeverLeavesTheFolder) {
    TempFolder folder;
    // The writer stores names as they are given, so the climbing name really reaches the
    // extraction code. A harmless entry follows it to show that work goes on after a refusal.
    const std::vector<archive_writer::Entry> entries = {{"..\\escaped.txt", orb_test::Bytes("x"), 0, 0},
                                                        {"safe.txt", orb_test::Bytes("y"), 0, 0}};
    ASSERT_TRUE(archive_tool::WriteFile(folder.Win(u"evil.gca"), archive_writer::WriteGca(entries, {})));
    std::string error;
    std::unique_ptr<OrbArchive> archive = archive_tool::OpenArchive(folder.Win(u"evil.gca"), "", error);
    ASSERT_TRUE(archive) << error;
    std::ostringstream log;
    EXPECT_EQ(archive_tool::Extract(*archive, folder.Win(u"out"), {}, log), 1);
    EXPECT_NE(log.str().find("refused"), std::string::npos);
    // From the folder "out" the refused name would land beside it in the temporary folder, so that
    // is where the file must be absent.
    EXPECT_EQ(platform::GetAttributes(folder.Win(u"escaped.txt")), platform::kInvalidAttributes);
    EXPECT_EQ(folder.ReadHost("out/safe.txt"), "y");
}

TEST(OrbArchiveToolTest, DamagedArchivesAreReportedNotFatal) {
    TempFolder folder;
    archive_writer::GcaOptions o;
    o.encipherEntries = o.encipherDirectory = true;
    o.password = "pz";
    ASSERT_TRUE(archive_tool::WriteFile(folder.Win(u"p.gca"),
                                        archive_writer::WriteGca({{"a", orb_test::Bytes("a"), 0, 0}}, o)));
    std::string error;
    // A failed open gives a null archive and puts the reason in the error text. The same file
    // opens with the right password two lines on, so the failure comes from the password.
    EXPECT_FALSE(archive_tool::OpenArchive(folder.Win(u"p.gca"), "wrong", error));
    EXPECT_EQ(error, "wrong password");
    EXPECT_TRUE(archive_tool::OpenArchive(folder.Win(u"p.gca"), "pz", error));
    // Starts with the GCA0 magic but has no usable header after it, so recognising the first four
    // bytes is not enough to open a file.
    ASSERT_TRUE(archive_tool::WriteFile(folder.Win(u"junk.gca"), orb_test::Bytes("GCA0 not really")));
    EXPECT_FALSE(archive_tool::OpenArchive(folder.Win(u"junk.gca"), "", error));
    EXPECT_FALSE(archive_tool::OpenArchive(folder.Win(u"missing.gca"), "", error));
}

TEST(OrbArchiveToolTest, FileTimesPrintInUtc) {
    EXPECT_EQ(archive_tool::FormatFileTime(platform::kFileTimeUnixEpoch), "1970-01-01 00:00:00");
    // The first number is midnight at the start of 29 February 2000, and 3661 seconds add 1 hour,
    // 1 minute and 1 second. This covers the leap day of a century year.
    EXPECT_EQ(archive_tool::FormatFileTime(platform::UnixSecondsToFileTime(951782400 + 3661)),
              "2000-02-29 01:01:01");
    // A file time of 0 is the start of the Windows file time scale, 1601, and is printed as such
    // instead of being treated as missing.
    EXPECT_EQ(archive_tool::FormatFileTime(0), "1601-01-01 00:00:00");
}

TEST(OrbArchiveToolTest, SeedArchivesOpen) {
    TempFolder folder;
    for (const auto& [name, bytes] : archive_tool::SeedArchives()) {
        SCOPED_TRACE(name);
        const std::u16string path = folder.Win(platform::Utf8ToUtf16(name));
        // The seed's name becomes its file name, so it has to be valid as one.
        ASSERT_TRUE(archive_tool::WriteFile(path, bytes));
        std::string error;
        std::unique_ptr<OrbArchive> archive = archive_tool::OpenArchive(path, "", error);
        ASSERT_TRUE(archive) << error;
        // A seed must hold three entries and open without a password.
        EXPECT_EQ(archive->GetCount(), 3);
    }
}

}  // namespace
