/*
 * Builds small GCA and GCE archives on disk and reads them back through the archive filters,
 * checking both the data and the numeric answer of each call. The usual path is to write an
 * archive, list it or look up a name, then hand the record's position to GetFile, which unpacks to
 * memory or to a file. Here 0 means success, 2 a position outside the archive, 6 an archive or
 * name that cannot be opened or found, and -1 a request the filter does not handle. A filter keeps
 * opened archives in a limited set of holders between calls, so the order of calls matters in
 * several tests.
 */
#include "foundation/pictures/archive_filter.h"

#include <gtest/gtest.h>

#include "platform/text/codepage.h"
#include "tests/support/temp_folder.h"
#include "tools/gca/archive_tool.h"
#include "tools/gca/archive_writer.h"

namespace {

using archive_writer::Entry;

// Copies by iterator range, so characters become bytes unchanged and no terminating zero is added:
// "top" gives three bytes.
std::vector<uint8_t> Bytes(std::string_view text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The order matters: the tests use an entry's index as its position, so title.png is 0, a.png is
// 1, top.txt is 2, and 3 is the first position out of range. One entry has no folder, which covers
// the empty path case.
std::vector<Entry> SampleEntries() {
    return {
        {"bg\\title.png", Bytes("title picture"), 0, 0},
        {"data\\a.png", Bytes("the a picture, a little longer than the others"), 0, 0},
        {"top.txt", Bytes("top"), 0, 0},
    };
}

// GoogleTest builds a new fixture object for each test, so every test gets its own folder and
// reused archive names cannot clash.
class ArchiveFilterTest : public testing::Test {
  protected:
    // Writes a GCA archive below the temporary folder; answers its Windows name.
    std::u16string Gca(const std::u16string& name, const std::vector<Entry>& entries,
                       archive_writer::GcaOptions options = {}) {
        const std::u16string path = folder_.Win(name);
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and does
        // not compile in a function that returns a string.
        EXPECT_TRUE(archive_tool::WriteFile(path, archive_writer::WriteGca(entries, options)));
        return path;
    }
    std::u16string Gce(const std::u16string& name, const std::vector<Entry>& entries) {
        const std::u16string path = folder_.Win(name);
        EXPECT_TRUE(archive_tool::WriteFile(path, archive_writer::WriteGce(entries, {})));
        return path;
    }

    TempFolder folder_;
};

// Steps through the block in strides of kSize, one record at a time. The empty record that ends a
// listing is loaded too, so three entries give four records.
std::vector<ArchiveFileInfo> Records(const MemBlock& listing) {
    std::vector<ArchiveFileInfo> records;
    for (size_t i = 0; i < ListingRecordCount(listing.get()); ++i) {
        records.push_back(ArchiveFileInfo::Load(listing->Data() + i * ArchiveFileInfo::kSize));
    }
    return records;
}

TEST_F(ArchiveFilterTest, HoldersAreKeptMostRecentlyUsedFirst) {
    const auto a = Gca(u"a.gca", SampleEntries());
    const auto b = Gca(u"b.gca", SampleEntries());
    const auto c = Gca(u"c.gca", SampleEntries());
    TGcaFilter filter(2);
    MemBlock listing;
    // With two holders, a then b leaves b in front. Asking for a again moves it forward without
    // opening a third, so the order becomes a, b.
    for (const auto& name : {a, b, a}) ASSERT_EQ(filter.GetArchiveInfo(name.c_str(), 0, 0, listing), 0);
    auto holders = filter.Holders();
    ASSERT_EQ(holders.size(), 2u);
    EXPECT_EQ(holders[0].path, a);
    EXPECT_EQ(holders[1].path, b);
    // c reuses the least recently used holder, b's.
    ASSERT_EQ(filter.GetArchiveInfo(c.c_str(), 0, 0, listing), 0);
    holders = filter.Holders();
    ASSERT_EQ(holders.size(), 2u);
    EXPECT_EQ(holders[0].path, c);
    EXPECT_EQ(holders[1].path, a);
    EXPECT_TRUE(holders[0].open && holders[1].open);
    // A name in other letters finds the open archive again.
    std::u16string upper = a;
    for (char16_t& unit : upper) unit = platform::AsciiUpper(unit);
    ASSERT_EQ(filter.GetArchiveInfo(upper.c_str(), 0, 0, listing), 0);
    // The holder keeps the spelling it was opened with: the path is still a, not the upper-case
    // form just asked for.
    EXPECT_EQ(filter.Holders()[0].path, a);
}

TEST_F(ArchiveFilterTest, ListingSplitsStoredNamesIntoPathAndName) {
    archive_writer::GcaOptions options;
    options.version = 3;
    const std::vector<Entry> entries = SampleEntries();
    const auto path = Gca(u"list.gca", entries, options);
    TGcaFilter filter(2);
    MemBlock listing;
    ASSERT_EQ(filter.GetArchiveInfo(path.c_str(), 0, kPluginInputFile, listing), 0);
    const auto records = Records(listing);
    // Three entries and the empty record that closes the list.
    ASSERT_EQ(records.size(), 4u);
    // The path keeps its trailing separator, so path and name joined give the stored name back. An
    // entry at the top level has an empty path.
    EXPECT_EQ(records[0].path, u"bg\\");
    EXPECT_EQ(records[0].name, u"title.png");
    EXPECT_EQ(records[2].path, u"");
    EXPECT_EQ(records[2].name, u"top.txt");
    EXPECT_TRUE(records[3].IsEmpty());
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(std::string(records[i].method.data()), "GCAX");
        // The position is the entry's index in the archive and is the value GetFile expects. The
        // size is that of the unpacked data.
        EXPECT_EQ(records[i].position, i);
        EXPECT_EQ(records[i].size, entries[i].data.size());
    }
    // The same listing again is a copy of the cached one.
    MemBlock again;
    ASSERT_EQ(filter.GetArchiveInfo(path.c_str(), 0, kPluginInputFile, again), 0);
    ASSERT_EQ(again->Size(), listing->Size());
    // The two blocks must have different addresses. With a shared block, one caller's change would
    // show up in the other's listing.
    EXPECT_NE(again->Data(), listing->Data());
}

// The name must match as a whole. "data\a.pn" is too short, "data\a.png\x" goes on too long, and
// "a.png" lacks its folder, so these answer 6 even when case is ignored. A forward slash matches
// the stored backslash.
TEST_F(ArchiveFilterTest, FindsWholeNamesWithEitherSeparatorAndCaseOnRequest) {
    const auto path = Gca(u"find.gca", SampleEntries());
    TGcaFilter filter(2);
    struct Case {
        const char16_t* name;
        uint32_t flag;
        int32_t result;
    } cases[] = {
        {u"data\\a.png", 0, 0},
        {u"data/a.png", 0, 0},
        {u"DATA\\A.PNG", kPluginIgnoreCase, 0},
        {u"DATA\\A.PNG", 0, 6},
        {u"data\\a.png\\x", kPluginIgnoreCase, 6},
        {u"data\\a.pn", kPluginIgnoreCase, 6},
        {u"a.png", kPluginIgnoreCase, 6},
    };
    for (const Case& c : cases) {
        ArchiveFileInfo record;
        EXPECT_EQ(filter.GetFileInfo(path.c_str(), 0, c.name, c.flag, record), c.result)
            << platform::Utf16ToUtf8(c.name);
        if (c.result == 0) {
            // However the name was spelled in the request, the record carries the stored spelling.
            EXPECT_EQ(record.FullName(), u"data\\a.png");
        }
    }
}

// Ignoring case folds ASCII letters, never the trail byte of a double-byte name: in Shift-JIS
// 0x83 0x41 and 0x83 0x61 are two different characters.
TEST_F(ArchiveFilterTest, IgnoringCaseLeavesTrailBytesAlone) {
    // The bytes below form a double-byte character only under code page 932, so under another one
    // the test would prove nothing and stops here.
    ASSERT_EQ(platform::AnsiCodePage(), 932u);
    const std::string stored = "\x83\x41.png";  // the first character's trail byte is 'A'
    const auto path = Gca(u"sjis.gca", {{stored, Bytes("x"), 0, 0}});
    TGcaFilter filter(2);
    ArchiveFileInfo record;
    const std::u16string same = platform::AnsiToUtf16(stored);
    // The extension is in capitals as well, which ignoring case accepts. That leaves the trail
    // byte as the one difference that can cause the 6 below. Folding byte by byte would turn 0x61
    // into 0x41 and wrongly match.
    const std::u16string other = platform::AnsiToUtf16("\x83\x61.PNG");
    ASSERT_NE(same, other);
    EXPECT_EQ(filter.GetFileInfo(path.c_str(), 0, same.c_str(), kPluginIgnoreCase, record), 0);
    EXPECT_EQ(record.name, same);
    EXPECT_EQ(filter.GetFileInfo(path.c_str(), 0, other.c_str(), kPluginIgnoreCase, record), 6);
}

TEST_F(ArchiveFilterTest, GetFileExtractsTheEntryFoundRightBefore) {
    const auto entries = SampleEntries();
    const auto path = Gca(u"get.gca", entries);
    TGcaFilter filter(2);
    ArchiveFileInfo record;
    ASSERT_EQ(filter.GetFileInfo(path.c_str(), 0, u"data\\a.png", 0, record), 0);
    FileDestination memory;
    // The flag selects which member of FileDestination is used: block for memory output, fileName
    // for file output.
    ASSERT_EQ(filter.GetFile(path.c_str(), record.position, memory, kPluginOutputMemory, nullptr, 0), 0);
    ASSERT_EQ(memory.block->Size(), record.size);
    EXPECT_EQ(std::vector<uint8_t>(memory.block->Data(), memory.block->Data() + record.size),
              entries[1].data);

    FileDestination file;
    file.fileName = folder_.Win(u"out.bin");
    ASSERT_EQ(filter.GetFile(path.c_str(), 2, file, kPluginOutputFile, nullptr, 0), 0);
    EXPECT_EQ(folder_.ReadHost("out.bin"), "top");

    FileDestination beyond;
    // Valid positions run from 0 to 2, so both 3 and -1 are refused, and the destination block
    // stays empty.
    EXPECT_EQ(filter.GetFile(path.c_str(), 3, beyond, kPluginOutputMemory, nullptr, 0), 2);
    EXPECT_EQ(filter.GetFile(path.c_str(), -1, beyond, kPluginOutputMemory, nullptr, 0), 2);
    EXPECT_FALSE(beyond.block);
}

// GetFile names its archive: an entry is never taken from another archive that happens to be current.
TEST_F(ArchiveFilterTest, GetFileReadsTheArchiveItNames) {
    const auto first = Gca(u"first.gca", {{"x.txt", Bytes("first"), 0, 0}});
    const auto second = Gca(u"second.gca", {{"x.txt", Bytes("second"), 0, 0}});
    TGcaFilter filter(2);
    ArchiveFileInfo record;
    // Makes the first archive current. Both archives hold x.txt at position 0, so a GetFile that
    // ignored the archive name would answer "first" below.
    ASSERT_EQ(filter.GetFileInfo(first.c_str(), 0, u"x.txt", 0, record), 0);
    FileDestination out;
    ASSERT_EQ(filter.GetFile(second.c_str(), record.position, out, kPluginOutputMemory, nullptr, 0), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.block->Data()), out.block->Size()), "second");
}

TEST_F(ArchiveFilterTest, WrongPasswordFailsUntilTheRightOneIsSet) {
    archive_writer::GcaOptions options;
    // With the directory enciphered too, even a listing needs the password, not just the
    // extraction.
    options.encipherEntries = options.encipherDirectory = true;
    options.password = "pz";
    const auto path = Gca(u"secret.gca", SampleEntries(), options);
    TGcaFilter filter(2);
    filter.SetPassword(u"zz");
    MemBlock listing;
    // Asked twice on purpose: the holder left by the first failure must not make the second call
    // look like a success.
    EXPECT_EQ(filter.GetArchiveInfo(path.c_str(), 0, 0, listing), 6);
    EXPECT_EQ(filter.GetArchiveInfo(path.c_str(), 0, 0, listing), 6);
    filter.SetPassword(u"pz");
    ASSERT_EQ(filter.GetArchiveInfo(path.c_str(), 0, 0, listing), 0);
    const auto holders = filter.Holders();
    ASSERT_EQ(holders.size(), 2u);  // a new holder; the failed one stays, not open
    EXPECT_TRUE(holders[0].open);
    EXPECT_FALSE(holders[1].open);
    ArchiveFileInfo record;
    // Goes on to find and extract an entry, since the entries are enciphered separately from the
    // directory.
    ASSERT_EQ(filter.GetFileInfo(path.c_str(), 0, u"top.txt", 0, record), 0);
    FileDestination out;
    ASSERT_EQ(filter.GetFile(path.c_str(), record.position, out, kPluginOutputMemory, nullptr, 0), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.block->Data()), out.block->Size()), "top");
}

TEST_F(ArchiveFilterTest, DamagedArchivesAndMissingFilesAnswerCodes) {
    auto bytes = archive_writer::WriteGca(SampleEntries(), {});
    const std::u16string damaged = folder_.Win(u"damaged.gca");
    // Keeps the first half of a good archive, so the start looks right but later data is gone.
    bytes.resize(bytes.size() / 2);
    ASSERT_TRUE(archive_tool::WriteFile(damaged, bytes));
    const std::u16string missing = folder_.Win(u"missing.gca");
    TGcaFilter filter(2);
    MemBlock listing;
    ArchiveFileInfo record;
    FileDestination out;
    EXPECT_EQ(filter.GetArchiveInfo(missing.c_str(), 0, 0, listing), 6);
    EXPECT_EQ(filter.GetFileInfo(missing.c_str(), 0, u"top.txt", 0, record), 6);
    // Accepts whatever nonzero code comes back, unlike the missing file, where 6 is required.
    EXPECT_NE(filter.GetArchiveInfo(damaged.c_str(), 0, 0, listing), 0);
    EXPECT_EQ(filter.GetFile(missing.c_str(), 0, out, kPluginOutputMemory, nullptr, 0), 6);
    // Nothing opened yet: nothing to extract from.
    TGceFilter fresh(4);
    EXPECT_EQ(fresh.ExtractToMemory(nullptr, 0, out.block, nullptr, 0), 6);
}

// Memory input is refused with -1 by listing, lookup and extraction alike, although the bytes form
// a good archive. For memory input the second argument carries the byte count.
TEST_F(ArchiveFilterTest, ArchivesInMemoryAreNotRead) {
    const auto bytes = archive_writer::WriteGca(SampleEntries(), {});
    TGcaFilter filter(2);
    MemBlock listing;
    ArchiveFileInfo record;
    FileDestination out;
    EXPECT_EQ(
        filter.GetArchiveInfo(bytes.data(), static_cast<int64_t>(bytes.size()), kPluginInputMemory, listing),
        -1);
    EXPECT_EQ(filter.GetFileInfo(bytes.data(), static_cast<int64_t>(bytes.size()), u"top.txt",
                                 kPluginInputMemory, record),
              -1);
    // Memory output works elsewhere, so it is the memory input flag in this combination that is
    // refused.
    EXPECT_EQ(filter.GetFile(bytes.data(), 10, out, kPluginInputMemory | kPluginOutputMemory, nullptr, 0),
              -1);
    // A missing file answers 6 in the test above, so -1 shows that the flag value was refused, not
    // the name. Asking an archive filter for a picture also answers -1.
    EXPECT_EQ(filter.GetArchiveInfo(u"x", 0, 5, listing), -1);
    MemBlock info, bits;
    EXPECT_EQ(filter.GetPicture(u"x", 0, 0, info, bits, nullptr, 0), -1);
}

TEST_F(ArchiveFilterTest, GceFilterReadsGceArchives) {
    const auto entries = SampleEntries();
    const auto path = Gce(u"data.gce", entries);
    TGceFilter filter(4);
    // Four bytes without a terminator, which is why the length is passed along with them. Each
    // filter must tell its own mark from the other format's.
    const uint8_t gcex[4] = {'G', 'C', 'E', 'X'};
    const uint8_t gcax[4] = {'G', 'C', 'A', 'X'};
    EXPECT_EQ(filter.IsSupported(u"", PluginData::Header(gcex, 4)), 1);
    EXPECT_EQ(filter.IsSupported(u"", PluginData::Header(gcax, 4)), 0);
    ArchiveFileInfo record;
    // Looked up with a forward slash although the entry is stored with a backslash, as the GCA
    // filter allows.
    ASSERT_EQ(filter.GetFileInfo(path.c_str(), 0, u"bg/title.png", 0, record), 0);
    EXPECT_EQ(std::string(record.method.data()), "GCEX");
    FileDestination out;
    ASSERT_EQ(filter.GetFile(path.c_str(), record.position, out, kPluginOutputMemory, nullptr, 0), 0);
    EXPECT_EQ(std::vector<uint8_t>(out.block->Data(), out.block->Data() + out.block->Size()),
              entries[0].data);
    char16_t text[64];
    // The answer is the number of the text asked for, not its length.
    EXPECT_EQ(filter.GetPluginInfo(1, text, 64), 1);
    EXPECT_EQ(std::u16string(text), u"GCE Extract Ver 0.1 by KORVEN/ZEB-U powerd by WUX");
    EXPECT_EQ(filter.GetType(), TPluginFilter::kTypeArchive);
    EXPECT_EQ(filter.GetVersion(), u"00AM");
}

}  // namespace
