/*
 * Checks the code that loads picture and archive plug-ins at run time, together with the byte
 * formats it exchanges with them. The record and block tests work on plain memory, while the
 * PluginFilterTest cases load real libraries from one folder and follow a picture or a packed file
 * through the calls into the plug-in and back. That folder is a static setting of TPluginFilter,
 * so it has to be set before a Load and is cleared after each test. The last test needs no
 * library: it derives a small filter from the built-in base class and decodes files and a stream
 * through it.
 */
#include "foundation/pictures/plugin_filter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "foundation/core/byte_order.h"
#include "foundation/core/stream.h"
#include "tests/support/picture_fixtures.h"
#include "tests/support/temp_folder.h"

namespace {

// The folder the test plug-ins are built into, made the program's plug-in folder for each test.
class PluginFilterTest : public testing::Test {
  protected:
    // Load refuses libraries outside the current plug-in folder, so the folder must be in place
    // before a test body runs.
    void SetUp() override {
        folder_ = platform::FromHostPath(TESSALY_TEST_PLUGIN_DIR);
        TPluginFilter::SetPluginFolder(folder_);
    }
    // The setting outlives the fixture object. Clearing it here also undoes the tests that point
    // it at another folder.
    void TearDown() override { TPluginFilter::SetPluginFolder({}); }

    // Kept in the same form that Load takes, so tests can pass it on or append parts with a
    // backslash.
    std::u16string folder_;
};

// A "TPIC" picture for the test picture plug-in: magic, width, height, RGB bytes.
std::string MakeTpic(uint32_t width, uint32_t height, const char* magic = "TPIC") {
    std::string out = magic;
    AppendLe32(out, width);
    AppendLe32(out, height);
    // Pixel i is red 10+i, green 20+i, blue 30+i, so a swapped channel or pixel shows in the
    // value. A picture takes 12 + 3 * width * height bytes: 15 for 1x1, 18 for 2x1.
    for (uint32_t i = 0; i < width * height; ++i) out += {char(10 + i), char(20 + i), char(30 + i)};
    return out;
}

// ---- records ----

TEST(ArchiveFileInfo, StoresFieldsAtTheirOffsets) {
    ArchiveFileInfo record;
    record.SetMethod("GCAX");
    record.position = 0x01020304;
    record.packedSize = 0x11121314;
    record.size = 0x21222324;
    // A negative time shows that the field is signed: -2 is stored as 0xFFFFFFFE and must come
    // back as -2.
    record.time = -2;
    record.path = u"bg\\";
    record.name = u"title.png";
    record.crc = 0xCAFEBABE;
    uint8_t bytes[ArchiveFileInfo::kSize];
    // The buffer starts as non-zero garbage, so the zeros expected below can only come from Store
    // itself.
    std::memset(bytes, 0xEE, sizeof bytes);
    record.Store(bytes);
    // A four-letter method fills half of its 8-byte field and the rest is zeroed.
    EXPECT_EQ(0, std::memcmp(bytes, "GCAX\0\0\0\0", 8));
    EXPECT_EQ(LoadLe32(bytes + 8), 0x01020304u);
    EXPECT_EQ(LoadLe32(bytes + 12), 0x11121314u);
    EXPECT_EQ(LoadLe32(bytes + 16), 0x21222324u);
    EXPECT_EQ(LoadLe32(bytes + 20), 0xFFFFFFFEu);
    // The path field starts at 24 and holds 200 UTF-16 units, 400 bytes, which puts the name at
    // 424 and the checksum at 824.
    EXPECT_EQ(LoadLe16(bytes + 24), u'b');
    EXPECT_EQ(LoadLe16(bytes + 24 + 2 * 3), 0);
    EXPECT_EQ(LoadLe16(bytes + 424 + 2 * 8), u'g');
    EXPECT_EQ(LoadLe16(bytes + 422), 0);  // the path's last unit
    EXPECT_EQ(LoadLe32(bytes + 824), 0xCAFEBABEu);

    const ArchiveFileInfo back = ArchiveFileInfo::Load(bytes);
    // FullName simply joins the two texts, so the path has to carry its own trailing separator.
    EXPECT_EQ(back.FullName(), u"bg\\title.png");
    EXPECT_EQ(back.time, -2);
    EXPECT_EQ(back.crc, record.crc);
    EXPECT_FALSE(back.IsEmpty());
}

TEST(ArchiveFileInfo, TextsAreCutAndAlwaysTerminated) {
    ArchiveFileInfo record;
    // 300 units do not fit a field of 200: units 0 to 198 keep text and unit 199 is the
    // terminator.
    record.name = std::u16string(300, u'n');
    uint8_t bytes[ArchiveFileInfo::kSize];
    record.Store(bytes);
    EXPECT_EQ(LoadLe16(bytes + 424 + 2 * 198), u'n');
    EXPECT_EQ(LoadLe16(bytes + 424 + 2 * 199), 0);
    // A record from elsewhere without terminators is read up to 199 units.
    std::memset(bytes + 24, 'x', 800);
    // The fill covers bytes 24 to 823, both text fields, so a reader that waited for a zero unit
    // would run from the path into the name and beyond.
    const ArchiveFileInfo loaded = ArchiveFileInfo::Load(bytes);
    EXPECT_EQ(loaded.path.size(), 199u);
    EXPECT_EQ(loaded.name.size(), 199u);
    // The record has two long texts but no method, and still counts as empty: the texts do not
    // decide it.
    EXPECT_TRUE(loaded.IsEmpty());
}

// ---- picture blocks ----

TEST(PictureBlocks, AgreeOnlyWhenTheBlocksHoldWhatTheHeaderClaims) {
    // Each case describes a header and the sizes of the two blocks around it. Rows are padded to 4
    // bytes: three 24-bit pixels take 9 bytes, stored as 12, so two rows need 24 and a block of 23
    // is refused.
    struct Case {
        const char* what;
        int32_t width, height;
        uint16_t bits;
        // Compression 3 means colour masks: 12 bytes must follow the 40-byte header, hence 52, and
        // only the 32-bit case passes. A colour count of 0 at 8 bits stands for the full table of
        // 256 entries, 1024 bytes.
        uint32_t compression, colors;
        // The huge-width case has room to spare, as 40000 one-bit pixels need 5000 of its 8000
        // bytes. Its width alone gets it refused.
        size_t infoSize, bitsSize;
        bool agree;
    } cases[] = {
        {"24-bit", 3, 2, 24, 0, 0, 40, 24, true},
        {"24-bit top-down", 3, -2, 24, 0, 0, 40, 24, true},
        {"rows past the bits", 3, 2, 24, 0, 0, 40, 23, false},
        {"8-bit full table", 4, 1, 8, 0, 0, 40 + 1024, 4, true},
        {"8-bit table cut", 4, 1, 8, 0, 0, 40 + 1020, 4, false},
        {"4-bit 16 used", 8, 1, 4, 0, 16, 40 + 64, 4, true},
        {"4-bit 17 used", 8, 1, 4, 0, 17, 40 + 68, 4, false},
        {"2-bit", 4, 1, 2, 0, 4, 40 + 16, 4, true},
        {"32-bit fields", 1, 1, 32, 3, 0, 52, 4, true},
        {"32-bit fields no masks", 1, 1, 32, 3, 0, 40, 4, false},
        {"24-bit fields", 1, 1, 24, 3, 0, 52, 4, false},
        {"run-length", 4, 1, 8, 1, 0, 40 + 1024, 4, false},
        {"bit count 5", 1, 1, 5, 0, 0, 40, 4, false},
        {"zero width", 0, 1, 24, 0, 0, 40, 4, false},
        {"zero height", 1, 0, 24, 0, 0, 40, 4, false},
        {"huge width", 40000, 1, 1, 0, 2, 48, 8000, false},
    };
    for (const Case& c : cases) {
        // The blocks get exactly the sizes of the case, because the check compares the header's
        // claims with the block sizes.
        auto info = platform::MemHandle::Allocate(c.infoSize);
        auto bits = platform::MemHandle::Allocate(c.bitsSize);
        uint8_t* h = info->Data();
        StoreLe32(h, 40);
        StoreLe32(h + 4, static_cast<uint32_t>(c.width));
        StoreLe32(h + 8, static_cast<uint32_t>(c.height));
        // Planes and bit count are 16-bit fields of which only the low byte is written, so the
        // test counts on Allocate returning zeroed memory.
        h[12] = 1;
        h[14] = static_cast<uint8_t>(c.bits);
        StoreLe32(h + 16, c.compression);
        StoreLe32(h + 32, c.colors);
        EXPECT_EQ(PictureBlocksAgree(info.get(), bits.get()), c.agree) << c.what;
    }
    // Missing blocks are an ordinary "no", not a precondition the caller must check first.
    EXPECT_FALSE(PictureBlocksAgree(nullptr, nullptr));
}

// ---- loading external plug-ins ----

TEST_F(PluginFilterTest, PicturePluginLoadsAndDecodes) {
    TPluginFilter filter;
    EXPECT_EQ(filter.GetType(), TPluginFilter::kTypeNone);
    ASSERT_EQ(filter.Load(folder_, u"test_picture_plugin.so"), 1);
    EXPECT_TRUE(filter.IsLoaded());
    EXPECT_EQ(filter.GetType(), TPluginFilter::kTypePicture);
    EXPECT_EQ(filter.GetVersion(), u"00IN");
    EXPECT_EQ(filter.GetFileName(), u"test_picture_plugin.so");

    const std::string tpic = MakeTpic(2, 1);
    const auto* bytes = reinterpret_cast<const uint8_t*>(tpic.data());
    EXPECT_EQ(filter.IsSupported(u"a.tpic", PluginData::Header(bytes, tpic.size())), 1);
    // Starting one byte late hides the magic, so the plug-in has to answer from the bytes, as the
    // file name is the same in both calls.
    EXPECT_EQ(filter.IsSupported(u"a.tpic", PluginData::Header(bytes + 1, tpic.size() - 1)), 0);

    MemBlock info, bits;
    // For memory input the second argument is the number of bytes. For file input, further down,
    // the same argument is the offset where the picture starts.
    ASSERT_EQ(filter.GetPicture(tpic.data(), static_cast<int64_t>(tpic.size()), kPluginInputMemory, info,
                                bits, nullptr, 0),
              0);
    EXPECT_EQ(fixtures::ReadHeader(info->Data()).bitCount, 24);
    // Two 24-bit pixels are 6 bytes, padded to a row of 8. The second pixel occupies bytes 3 to 5
    // as 31, 21, 11.
    ASSERT_EQ(bits->Size(), 8u);
    EXPECT_EQ(bits->Data()[0], 30);  // blue first
    EXPECT_EQ(bits->Data()[5], 11);  // second pixel's red

    // Input from a file: the plug-in gets the host path, and the offset.
    TempFolder temp;
    // Seven filler bytes precede the picture, so decoding works only if the offset 7 reaches the
    // plug-in.
    temp.WriteHost("p.bin", std::string(7, 'w') + tpic);
    // The file on disk is p.bin. Asking for P.BIN shows that the path is resolved without regard
    // to letter case before the plug-in opens it.
    const std::u16string path = temp.Win(u"P.BIN");
    EXPECT_EQ(filter.GetPicture(path.c_str(), 7, kPluginInputFile, info, bits, nullptr, 0), 0);
    EXPECT_EQ(filter.GetPreview(path.c_str(), 7, kPluginInputFile, info, bits, nullptr, 0), 0);
    const std::u16string missing = temp.Win(u"none\\p.bin");
    // A file that cannot be opened gives 6, which is distinct from -1 for a call the plug-in
    // cannot serve and 2 for bad data.
    EXPECT_EQ(filter.GetPicture(missing.c_str(), 0, kPluginInputFile, info, bits, nullptr, 0), 6);

    // The archive calls do not fit a picture plug-in.
    MemBlock listing;
    EXPECT_EQ(filter.GetArchiveInfo(path.c_str(), 0, kPluginInputFile, listing), -1);
    ArchiveFileInfo record;
    EXPECT_EQ(filter.GetFileInfo(path.c_str(), 0, u"x", kPluginInputFile, record), -1);
}

TEST_F(PluginFilterTest, PluginInfoIsCutToTheBuffer) {
    TPluginFilter filter;
    ASSERT_EQ(filter.Load(folder_, u"test_picture_plugin.so"), 1);
    // Filled with a visible character, so the terminator after "Te" must have been written by the
    // call. Three units leave room for two characters.
    char16_t text[3] = {u'?', u'?', u'?'};
    EXPECT_EQ(filter.GetPluginInfo(1, text, 3), 1);
    EXPECT_EQ(std::u16string(text), u"Te");
    char16_t longer[40];
    EXPECT_EQ(filter.GetPluginInfo(4, longer, 40), 0);
}

TEST_F(PluginFilterTest, RefusedPluginsAnswerMinusOneToEverything) {
    struct Case {
        const char16_t* file;
        // The type can survive a refusal: the export plug-in is recognised as such and then turned
        // down, so GetType alone does not tell whether a filter is usable.
        int32_t typeAfter;
    } cases[] = {
        {u"test_picture_export_plugin.so", TPluginFilter::kTypeExport},
        {u"test_picture_no_is_supported_plugin.so", TPluginFilter::kTypeNone},
        {u"missing_plugin.so", TPluginFilter::kTypeNone},
    };
    const std::string tpic = MakeTpic(1, 1);
    for (const Case& c : cases) {
        TPluginFilter filter;
        EXPECT_EQ(filter.Load(folder_, c.file), 0);
        EXPECT_FALSE(filter.IsLoaded());
        EXPECT_EQ(filter.GetType(), c.typeAfter);
        const auto data = PluginData::Header(reinterpret_cast<const uint8_t*>(tpic.data()), tpic.size());
        EXPECT_EQ(filter.IsSupported(u"x", data), -1);
        MemBlock info, bits;
        // 15 is the full size of a 1x1 picture, so the -1 comes from the refused plug-in and not
        // from short input.
        EXPECT_EQ(filter.GetPicture(tpic.data(), 15, kPluginInputMemory, info, bits, nullptr, 0), -1);
        char16_t text[8];
        EXPECT_EQ(filter.GetPluginInfo(0, text, 8), -1);
    }
}

TEST_F(PluginFilterTest, MissingPreviewLoadsAndAnswersMinusOne) {
    TPluginFilter filter;
    // The preview function is optional, unlike IsSupported, whose absence makes Load fail in the
    // test above.
    ASSERT_EQ(filter.Load(folder_, u"test_picture_no_preview_plugin.so"), 1);
    const std::string tpic = MakeTpic(1, 1);
    MemBlock info, bits;
    EXPECT_EQ(filter.GetPreview(tpic.data(), 15, kPluginInputMemory, info, bits, nullptr, 0), -1);
    EXPECT_EQ(filter.GetPicture(tpic.data(), 15, kPluginInputMemory, info, bits, nullptr, 0), 0);
}

// Only a plain file name inside the one plug-in folder is loaded.
TEST_F(PluginFilterTest, LoadsOnlyFromThePluginFolder) {
    const std::u16string parent =
        platform::FromHostPath(std::filesystem::path(TESSALY_TEST_PLUGIN_DIR).parent_path().string());
    // Several of these pairs lead to a library that exists, and some even back into the right
    // folder through "..". They are refused all the same: the folder must match as given and the
    // file must be a bare name.
    const std::u16string variants[][2] = {
        {u"", u"test_picture_plugin.so"},
        {u"plugins", u"test_picture_plugin.so"},
        {parent, u"plugins\\test_picture_plugin.so"},
        {parent, u"test_picture_plugin.so"},
        {folder_ + u"\\..\\plugins", u"test_picture_plugin.so"},
        {folder_, u"..\\plugins\\test_picture_plugin.so"},
        {folder_, u"./test_picture_plugin.so"},
        {folder_, u""},
    };
    for (const auto& v : variants) {
        TPluginFilter filter;
        EXPECT_EQ(filter.Load(v[0], v[1]), 0) << platform::Utf16ToUtf8(v[0] + u" | " + v[1]);
    }
    // The folder and the file may be named in another letter case, with a trailing separator.
    std::u16string upper = folder_ + u"\\";
    for (char16_t& unit : upper) unit = platform::AsciiUpper(unit);
    TPluginFilter filter;
    // This load of the same library succeeds, which shows that the refusals above come from how it
    // was named.
    EXPECT_EQ(filter.Load(upper, u"TEST_PICTURE_PLUGIN.so"), 1);
}

// The folder rule itself: the very same library is refused from another folder and loads once that
// folder is the plug-in folder.
TEST_F(PluginFilterTest, TheSameLibraryLoadsOnlyFromThePluginFolder) {
    TempFolder elsewhere;
    // A byte-for-byte copy, so only the folder can make the difference between the loads below.
    std::filesystem::copy_file(std::filesystem::path(TESSALY_TEST_PLUGIN_DIR) / "test_picture_plugin.so",
                               elsewhere.Host("test_picture_plugin.so"));
    TPluginFilter outside;
    EXPECT_EQ(outside.Load(elsewhere.Win(), u"test_picture_plugin.so"), 0);
    EXPECT_FALSE(outside.IsLoaded());

    TPluginFilter::SetPluginFolder(elsewhere.Win());
    TPluginFilter inside;
    EXPECT_EQ(inside.Load(elsewhere.Win(), u"test_picture_plugin.so"), 1);
    EXPECT_EQ(inside.GetType(), TPluginFilter::kTypePicture);
    // Setting a folder replaces the former one rather than adding to a list, so the original
    // location is now refused.
    TPluginFilter formerFolder;
    EXPECT_EQ(formerFolder.Load(folder_, u"test_picture_plugin.so"), 0);
}

// The folder is set on one thread while plug-ins are loaded on others; every reader sees one of the
// folders whole.
TEST_F(PluginFilterTest, PluginFolderIsReadWholeWhileAnotherThreadSetsIt) {
    // The two names differ in length and in letters, so a mixture of them, or a copy cut short,
    // equals neither.
    const std::u16string first = folder_ + u"\\" + std::u16string(200, u'a');
    const std::u16string second = folder_ + u"\\" + std::u16string(300, u'b');
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        // The lambda refers to locals of the test by reference, which holds because the threads
        // are joined before those go out of scope.
        readers.emplace_back([&] {
            while (!done.load()) {
                const std::u16string seen = TPluginFilter::PluginFolder();
                // folder_ is accepted as well: SetUp has stored it, and a reader may run before
                // the first change.
                if (seen != first && seen != second && seen != folder_) ++torn;
            }
        });
    }
    for (int i = 0; i < 20000; ++i) TPluginFilter::SetPluginFolder(i % 2 ? first : second);
    // The readers loop until they see this flag, so it must be set before the joins or they would
    // never return.
    done = true;
    for (std::thread& t : readers) t.join();
    EXPECT_EQ(torn.load(), 0);
}

TEST_F(PluginFilterTest, PicturesFromPluginsAreChecked) {
    TPluginFilter filter;
    ASSERT_EQ(filter.Load(folder_, u"test_picture_plugin.so"), 1);
    const std::string lie = MakeTpic(4, 4, "TLIE");  // rows cut in half
    MemBlock info, bits;
    // The plug-in itself delivers a picture, but its bits are too few for the header, so the
    // filter turns the answer into 2, bad data.
    EXPECT_EQ(filter.GetPicture(lie.data(), static_cast<int64_t>(lie.size()), kPluginInputMemory, info, bits,
                                nullptr, 0),
              2);
    // Both blocks are empty after the failure, so a caller cannot pick up half a picture.
    EXPECT_FALSE(info || bits);
}

TEST_F(PluginFilterTest, ArchivePluginLoadsAsArchiveFilter) {
    TPluginFilter filter;
    ASSERT_EQ(filter.Load(folder_, u"test_archive_plugin.so"), 1);
    EXPECT_EQ(filter.GetType(), TPluginFilter::kTypeArchive);
    EXPECT_EQ(filter.GetVersion(), u"00AM");
    MemBlock info, bits;
    EXPECT_EQ(filter.GetPicture("TPAK", 4, kPluginInputMemory, info, bits, nullptr, 0), -1);
    // Reading a file through the plug-in: it is given the host path.
    TempFolder temp;
    // One entry: 8 bytes of header, 2 of name length, 10 of name and a behaviour byte of 0, which
    // makes the entry report itself truthfully. Its size field therefore sits at offset 21, and
    // that is the position the plug-in reports.
    std::string pak = "TPAK";
    AppendLe32(pak, 1);
    AppendLe16(pak, 5);
    for (char c : std::string("a.txt")) AppendLe16(pak, static_cast<uint16_t>(c));
    pak.push_back('\0');
    AppendLe32(pak, 3);
    pak += "abc";
    temp.WriteHost("x.pak", pak);
    const std::u16string path = temp.Win(u"x.pak");
    MemBlock listing;
    ASSERT_EQ(filter.GetArchiveInfo(path.c_str(), 0, kPluginInputFile, listing), 0);
    // The count includes the empty record that closes the listing, so one entry gives two.
    ASSERT_EQ(ListingRecordCount(listing.get()), 2u);
    const ArchiveFileInfo first = ArchiveFileInfo::Load(listing->Data());
    EXPECT_EQ(first.name, u"a.txt");
    EXPECT_TRUE(ArchiveFileInfo::Load(listing->Data() + ArchiveFileInfo::kSize).IsEmpty());
    ArchiveFileInfo record;
    // The stored name is a.txt, so the match depends on the ignore-case flag.
    ASSERT_EQ(filter.GetFileInfo(path.c_str(), 0, u"A.TXT", kPluginInputFile | kPluginIgnoreCase, record), 0);
    FileDestination memory;
    // With file input the position from the record goes where a length would be for memory input.
    // The plug-in uses it to find the entry again.
    ASSERT_EQ(filter.GetFile(path.c_str(), record.position, memory, kPluginInputFile | kPluginOutputMemory,
                             nullptr, 0),
              0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(memory.block->Data()), memory.block->Size()), "abc");
    FileDestination file;
    file.fileName = temp.Win(u"out.txt");
    // With file output the plug-in writes the data itself to the named file, so the result is
    // checked on disk and not in a block.
    ASSERT_EQ(
        filter.GetFile(path.c_str(), record.position, file, kPluginInputFile | kPluginOutputFile, nullptr, 0),
        0);
    EXPECT_EQ(temp.ReadHost("out.txt"), "abc");
}

// ---- the built-in base ----

TEST(PictureFilterBase, DecodeFileToDibRetriesBehindAWrapper) {
    // A filter of the built-in kind supplies just IsSupported and Decode. Opening files, retrying
    // and building the picture are left to the base class.
    class RawFilter : public TPictureFilter {
      public:
        RawFilter() : TPictureFilter(u"raw.spi") {}
        int32_t IsSupported(const char16_t*, const PluginData&) override { return 1; }
        // One 24-bit pixel from the bytes 'R', b, g, r.
        int32_t Decode(TStream& stream, MemBlock& info, MemBlock& bits) override {
            uint8_t in[4];
            // The marker byte lets a decode from the wrong offset fail cleanly, which is what
            // leads the base class to its second try.
            if (stream.Read(in, 4) != 4 || in[0] != 'R') return kPluginBadData;
            info = platform::MemHandle::Allocate(40);
            bits = platform::MemHandle::Allocate(4);
            // Little-endian header fields: size 40, width 1, height 1, one plane, 24 bits. The
            // positive height means bottom-up rows.
            const uint8_t header[16] = {40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0};
            std::memcpy(info->Data(), header, sizeof header);
            std::memcpy(bits->Data(), in + 1, 3);
            return kPluginSuccess;
        }
    };
    RawFilter filter;
    TempFolder temp;
    temp.WriteHost("plain.raw", "R\x01\x02\x03");
    // Decoding at offset 0 meets an 'x' and fails. The picture is found behind the 128-byte
    // wrapper.
    temp.WriteHost("wrapped.raw", std::string(128, 'x') + "R\x04\x05\x06");
    temp.WriteHost("broken.raw", "Q\x01\x02\x03");
    auto plain = filter.DecodeFileToDib(temp.Win(u"plain.raw"));
    ASSERT_TRUE(plain);
    // The stored bytes 1, 2, 3 are blue, green, red, and GetPixel returns red in the lowest byte,
    // hence 0x00010203.
    EXPECT_EQ(plain->GetPixel(0, 0), 0x00010203u);
    auto wrapped = filter.DecodeFileToDib(temp.Win(u"wrapped.raw"));
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(wrapped->GetPixel(0, 0), 0x00040506u);
    EXPECT_FALSE(filter.DecodeFileToDib(temp.Win(u"broken.raw")));
    TMemoryStream stream("R\x07\x08\x09", 4);
    auto fromStream = filter.DecodeStreamToDib(stream);
    ASSERT_TRUE(fromStream);
    // Decode reported a height of 1, so the -1 shows that the stream variant turns the picture
    // over into rows stored from the top.
    EXPECT_EQ(fromStream->GetHeight(), -1);  // a top-down copy
}

}  // namespace
