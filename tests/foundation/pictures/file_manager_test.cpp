/*
 * Drives the file manager with real files in a temporary folder and compares what comes back with
 * the bytes or pixels written there. Helpers build archives in memory, as GCA or as the "TPAK"
 * format of the test plug-in, and the tests write them to disk and ask for plain names, rewritten
 * names or paths that run through an archive. The fixture registers the filters before a test body
 * runs, and their order decides which one is offered a file first. A manager is process-wide while
 * it lives, so the tests keep one at a time, as a fixture member or a local.
 */
#include "foundation/pictures/file_manager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "foundation/core/byte_order.h"
#include "foundation/pictures/archive_filter.h"
#include "foundation/pictures/bmp_filter.h"
#include "foundation/pictures/jpeg_filter.h"
#include "foundation/pictures/png_filter.h"
#include "tests/support/picture_fixtures.h"
#include "tests/support/temp_folder.h"
#include "tools/gca/archive_writer.h"

namespace {

std::vector<uint8_t> Bytes(std::string_view text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The "TPAK" archives the test archive plug-in reads (see tests/foundation/test_plugins).
struct PakEntry {
    std::u16string name;
    std::string data;
    // Zero gives an honest record; 1 to 4 make the plug-in misreport the entry, as
    // MisreportingPluginRecordsAreChecked uses them: 1 a position outside the archive, 2 a longer
    // name than was asked for, 3 a block larger than the entry, 4 a record size larger than the
    // block.
    uint8_t behaviour = 0;
};
// Writes the mark, a 32-bit count, then for each entry a 16-bit name length in UTF-16 units, the
// name, the behaviour byte, a 32-bit data size and the data. One entry "a" holding "xy" takes 4 +
// 4 + 2 + 2 + 1 + 4 + 2 = 19 bytes. The result is a string like PakEntry::data, so a pack can be
// nested as an entry of another.
std::string MakePak(const std::vector<PakEntry>& entries) {
    std::string out = "TPAK";
    AppendLe32(out, static_cast<uint32_t>(entries.size()));
    for (const PakEntry& e : entries) {
        AppendLe16(out, static_cast<uint16_t>(e.name.size()));
        for (char16_t unit : e.name) AppendLe16(out, unit);
        out.push_back(static_cast<char>(e.behaviour));
        AppendLe32(out, static_cast<uint32_t>(e.data.size()));
        out += e.data;
    }
    return out;
}

std::string ReadAll(TStream& stream) {
    std::string out(stream.Size(), '\0');
    // Shrinks to what Read delivered, so a short read shows up as a shorter string and not as
    // trailing zero bytes.
    out.resize(stream.Read(out.data(), static_cast<uint32_t>(out.size())));
    return out;
}

// Archives the filters recognise start with the GCAX record.
std::vector<uint8_t> GcaBytes(const std::vector<archive_writer::Entry>& entries) {
    archive_writer::GcaOptions options;
    options.extendedRecord = true;
    return archive_writer::WriteGca(entries, options);
}
// The same archive as a string, the form WriteHost takes; GcaBytes serves where an archive becomes
// the data of another archive's entry.
std::string Gca(const std::vector<archive_writer::Entry>& entries) {
    const auto bytes = GcaBytes(entries);
    return std::string(bytes.begin(), bytes.end());
}

// A file manager with the game's filters (offered PNG, JPEG, GCA, ARGB, BMP) over a temporary folder
// as base folder.
class FileManagerTest : public testing::Test {
  protected:
    void SetUp() override {
        // Registered in reverse, because the filter added last is offered a file first.
        manager_.AddFilter(std::make_unique<TBmpFilter>());
        manager_.AddFilter(std::make_unique<TArgbFilter>());
        manager_.AddFilter(std::make_unique<TGcaFilter>(2));
        manager_.AddFilter(std::make_unique<TJpegFilter>());
        manager_.AddFilter(std::make_unique<TPngFilter>());
        manager_.SetBaseFolder(folder_.Win());
        png_ = fixtures::MakePng(fixtures::PatternPng(3, 2));
    }

    // Registers the test archive plug-in (it reads archives from memory too).
    void AddArchivePlugin() {
        const std::u16string plugins = platform::FromHostPath(TESSALY_TEST_PLUGIN_DIR);
        // The plug-in folder is a static setting shared by all filters, so it is set for this one
        // load and reset below.
        TPluginFilter::SetPluginFolder(plugins);
        auto filter = std::make_unique<TPluginFilter>();
        ASSERT_EQ(filter->Load(plugins, u"test_archive_plugin.so"), 1);
        // Added after the filters of SetUp, so the plug-in is offered archives before the built-in
        // ones.
        manager_.AddFilter(std::move(filter));
        TPluginFilter::SetPluginFolder({});
    }

    // Tells only whether the load succeeded; the header and pixel blocks are released on return.
    bool Loads(std::u16string_view name) {
        MemBlock info, bits;
        return manager_.LoadPicture(name, info, bits);
    }

    // Declared before the manager, so it is destroyed after it and outlasts any use the manager
    // makes of the folder.
    TempFolder folder_;
    TFileManager manager_;
    std::string png_;
};

// ---- names ----

TEST(FileManagerNames, ResolveJoinsToTheBaseFolder) {
    TFileManager manager;
    manager.SetBaseFolder(u"C:\\game");
    // Relative names are joined to the base; names with a drive, a server or a leading separator
    // stay as they are. The exception is a lone separator, which becomes the root of the base
    // folder's drive.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"data\\a.png", u"C:\\game\\data\\a.png"},
        {u"D:\\x.png", u"D:\\x.png"},
        {u"\\\\srv\\x", u"\\\\srv\\x"},
        {u"\\x", u"\\x"},
        {u"\\", u"C:\\"},
    };
    for (const auto& [name, resolved] : cases) EXPECT_EQ(manager.Resolve(name), resolved);
    // A trailing separator is dropped when the base is stored, so joining does not double it.
    manager.SetBaseFolder(u"C:\\game\\");
    EXPECT_EQ(manager.GetBaseFolder(), u"C:\\game");
    manager.SetBaseFolder(u"");
    EXPECT_EQ(manager.Resolve(u"data\\a.png"), u"data\\a.png");

    // The buffer is both input and output. Its 12 units hold 11 characters and the terminator, so
    // C:\game\data\a.png is cut after "dat".
    char16_t buffer[12] = u"data\\a.png";
    manager.SetBaseFolder(u"C:\\game");
    EXPECT_EQ(std::u16string(manager.ResolveInto(buffer, 12)), u"C:\\game\\dat");
}

TEST(FileManagerNames, AliasesExpandOneLeadingPrefix) {
    TFileManager manager;
    manager.SetBaseFolder(u"C:\\game");
    manager.SetAlias(u"<bg>", u"data\\bg");
    EXPECT_EQ(manager.Resolve(u"<bg>\\a.png"), u"C:\\game\\data\\bg\\a.png");
    // A key in the middle of a name is ordinary text.
    EXPECT_EQ(manager.Resolve(u"x<bg>\\a.png"), u"C:\\game\\x<bg>\\a.png");
    EXPECT_EQ(manager.Resolve(u"<BG>\\a.png"), u"\\a.png");  // keys are exact; unknown ones drop out
    EXPECT_EQ(manager.GetAlias(u"<bg>"), u"data\\bg");
    manager.RemoveAlias(u"<bg>");
    // With its key gone the prefix drops out, and what is left starts with a separator, so the
    // base folder is not joined either.
    EXPECT_EQ(manager.Resolve(u"<bg>\\a.png"), u"\\a.png");
    // Without a closing bracket there is no key to look up, and the text is returned unchanged.
    EXPECT_EQ(manager.ExpandAlias(u"<open"), u"<open");
}

TEST(FileManagerNames, OneProcessWideManager) {
    // Holds only while no other manager is alive: constructing one makes it the process-wide
    // manager and destroying it clears the pointer.
    EXPECT_EQ(GetFileManager(), nullptr);
    {
        TFileManager manager;
        EXPECT_EQ(GetFileManager(), &manager);
        manager.ResetBaseFolder();
        EXPECT_EQ(manager.GetBaseFolder(), manager.GetProgramFolder());
        EXPECT_FALSE(manager.GetBaseFolder().empty());
    }
    EXPECT_EQ(GetFileManager(), nullptr);
}

// ---- plain files ----

TEST_F(FileManagerTest, FiltersAreOfferedLastRegisteredFirst) {
    std::vector<std::u16string> order;
    // NextFilter takes no argument, so the place in the walk is kept by the manager; a second walk
    // started inside this loop would disturb it.
    for (TPluginFilter* f = manager_.FirstFilter(); f; f = manager_.NextFilter())
        order.push_back(f->GetFileName());
    EXPECT_EQ(order, (std::vector<std::u16string>{u"qvxpng.spi", u"qvxjpg.spi", u"qvxgca.spi", u"qvxargb.spi",
                                                  u"qvxbmp.spi"}));
    // A null pointer or a zero length finds no filter, even when the other argument looks valid.
    EXPECT_EQ(manager_.FindFilterForMemory(u"x", nullptr, 10), nullptr);
    EXPECT_EQ(manager_.FindFilterForMemory(u"x", reinterpret_cast<const uint8_t*>("BM"), 0), nullptr);
    // Two bytes are enough for the BMP filter, and the four filters offered before it decline
    // them.
    EXPECT_EQ(manager_.FindFilterForMemory(u"x", reinterpret_cast<const uint8_t*>("BM"), 2)->GetFileName(),
              u"qvxbmp.spi");
}

TEST_F(FileManagerTest, NamesInOtherLettersFindTheSameFile) {
    folder_.WriteHost("data/bg.png", png_);
    EXPECT_TRUE(manager_.Exists(u"data\\BG.PNG"));
    // Exists answers for files: a folder does not count, and a pattern is not expanded although
    // bg.png would match it.
    EXPECT_FALSE(manager_.Exists(u"data"));
    EXPECT_FALSE(manager_.Exists(u"data\\*.png"));
    auto stream = manager_.OpenStream(u"DATA/bg.png");
    ASSERT_TRUE(stream);
    EXPECT_FALSE(stream->IsMemory());
    EXPECT_EQ(ReadAll(*stream), png_);
    auto dib = manager_.PictureToDib(u"data\\BG.PNG");
    ASSERT_TRUE(dib);
    EXPECT_EQ(dib->GetWidth(), 3);
    // GetPixel puts blue in bits 16 to 23, green in bits 8 to 15 and red in the low byte.
    EXPECT_EQ(dib->GetPixel(1, 1), (uint32_t{fixtures::PatternBlue(1, 1)} << 16) |
                                       (uint32_t{fixtures::PatternGreen(1, 1)} << 8) |
                                       fixtures::PatternRed(1, 1));
    TFindFileInfo info;
    ASSERT_TRUE(manager_.QueryFile(u"data\\bg.PNG", info));
    EXPECT_EQ(info.size, png_.size());
    // The pattern would match bg.png, but a query has to name one file.
    EXPECT_FALSE(manager_.QueryFile(u"data\\*", info));
}

TEST_F(FileManagerTest, RewritesAreTriedBeforeThePlainName) {
    folder_.WriteHost("data/a.txt", "data");
    folder_.WriteHost("data/b.txt", "data b");
    folder_.WriteHost("patch/a.txt", "patch");
    manager_.AddRewrite(u"data\\", u"patch\\");
    EXPECT_EQ(ReadAll(*manager_.OpenStream(u"data\\a.txt")), "patch");
    EXPECT_EQ(ReadAll(*manager_.OpenStream(u"data\\b.txt")), "data b");
    manager_.RemoveRewrite(u"data\\");
    EXPECT_EQ(ReadAll(*manager_.OpenStream(u"data\\a.txt")), "data");
}

// The filler matches no filter's signature, so the picture has to be recognised at offset 128,
// both in a file on disk and in an archive entry.
TEST_F(FileManagerTest, PicturesBehindA128ByteWrapper) {
    folder_.WriteHost("wrapped.png", std::string(128, 'w') + png_);
    folder_.WriteHost("pack.gca", Gca({{"w.png", Bytes(std::string(128, 'w') + png_), 0, 0}}));
    EXPECT_TRUE(Loads(u"wrapped.png"));
    EXPECT_TRUE(Loads(u"pack.gca\\w.png"));
}

// Each load looks at the file as it is now: a picture rewritten, wrapped, cut short, replaced by a
// folder or deleted between loads is seen, under the name in any letters.
TEST_F(FileManagerTest, EachLoadSeesTheFileAsItIsNow) {
    const auto widthOf = [&](std::u16string_view name) {
        // A failed load gives -1, which no picture width can equal.
        auto dib = manager_.PictureToDib(name);
        return dib ? dib->GetWidth() : -1;
    };
    const std::string wide = fixtures::MakePng(fixtures::PatternPng(5, 4));
    folder_.WriteHost("pic.png", png_);
    EXPECT_EQ(widthOf(u"pic.png"), 3);
    folder_.WriteHost("pic.png", wide);
    EXPECT_EQ(widthOf(u"PIC.PNG"), 5);
    folder_.WriteHost("pic.png", std::string(128, 'w') + png_);
    // Width 3 again, not 5: the wrapped file is read afresh and nothing of the wider picture
    // remains.
    EXPECT_EQ(widthOf(u"pic.png"), 3);
    folder_.WriteHost("pic.png", wide.substr(0, wide.size() / 2));
    EXPECT_EQ(widthOf(u"Pic.png"), -1);
    std::filesystem::remove(folder_.Host("pic.png"));
    EXPECT_EQ(widthOf(u"pic.png"), -1);
    std::filesystem::create_directory(folder_.Host("pic.png"));
    EXPECT_EQ(widthOf(u"pic.png"), -1);
    std::filesystem::remove(folder_.Host("pic.png"));
    // The name on disk now differs in case from the one used before, so a remembered path would
    // miss it.
    folder_.WriteHost("PIC.png", wide);
    EXPECT_EQ(widthOf(u"pic.png"), 5);
}

// Files on either side of the size the first read takes whole, plain and behind the wrapper, decode
// to the same pixels as the picture read from an archive entry.
TEST_F(FileManagerTest, PicturesOfAnySizeDecodeAlike) {
    fixtures::PngSpec noise = fixtures::PatternPng(96, 64);
    // A fixed seed gives the same noise on each run. Noise hardly compresses, which keeps the PNG
    // large, and the top byte of the state is taken because the low bits of such a generator
    // repeat quickly.
    uint32_t state = 12345;
    for (auto& row : noise.rows) {
        for (uint8_t& sample : row)
            sample = static_cast<uint8_t>((state = state * 1103515245u + 12345u) >> 24);
    }
    const std::string big = fixtures::MakePng(noise);
    // Guards the premise: the picture must pass the 16 KiB boundary by more than the length of the
    // wrapper.
    ASSERT_GT(big.size(), 16u * 1024 + 128);
    folder_.WriteHost("pack.gca", Gca({{"big.png", Bytes(big), 0, 0}, {"small.png", Bytes(png_), 0, 0}}));
    const auto bitsOf = [&](std::u16string_view name) {
        auto dib = manager_.PictureToDib(name);
        // A failed load gives an empty string, so both reference strings are checked for content
        // first; otherwise two failures would compare as equal.
        return dib ? std::string(reinterpret_cast<const char*>(dib->GetBits()), dib->GetBitsSize()) : "";
    };
    const std::string bigBits = bitsOf(u"pack.gca\\big.png");
    const std::string smallBits = bitsOf(u"pack.gca\\small.png");
    ASSERT_FALSE(bigBits.empty());
    ASSERT_FALSE(smallBits.empty());

    struct Case {
        std::string bytes;
        const std::string& bits;
    };
    const std::string wrapper(128, 'w');
    // Bytes after the end of a PNG are never read; they only move the file's size.
    const auto padded = [](std::string bytes, size_t size) {
        // Grows the bytes with zeros; a size below the current length would cut the picture
        // instead.
        bytes.resize(size, '\0');
        return bytes;
    };
    // The padded sizes are 16383 and 16384 plain, then 16384 and 16385 wrapped, so both forms are
    // tried right at the boundary.
    const Case cases[] = {{big, bigBits},
                          {wrapper + big, bigBits},
                          {padded(png_, 16 * 1024 - 1), smallBits},
                          {padded(png_, 16 * 1024), smallBits},
                          {padded(wrapper + png_, 16 * 1024), smallBits},
                          {padded(wrapper + png_, 16 * 1024 + 1), smallBits}};
    for (const Case& c : cases) {
        folder_.WriteHost("pic.png", c.bytes);
        EXPECT_EQ(bitsOf(u"pic.png"), c.bits) << c.bytes.size();
    }
    // A large PNG short of its last 100 bytes must give no picture at all, not a partly filled
    // one.
    folder_.WriteHost("pic.png", big.substr(0, big.size() - 100));
    EXPECT_EQ(bitsOf(u"pic.png"), "");
}

TEST_F(FileManagerTest, FilesNoFilterReadsFail) {
    // Three ways to fail: no bytes at all, bytes without a known signature, and a good signature
    // with half the data.
    folder_.WriteHost("empty.png", "");
    folder_.WriteHost("text.png", "just some text, no picture at all");
    folder_.WriteHost("broken.png", png_.substr(0, png_.size() / 2));
    EXPECT_FALSE(Loads(u"empty.png"));
    EXPECT_FALSE(Loads(u"text.png"));
    EXPECT_FALSE(Loads(u"broken.png"));  // accepted by PNG, fails to decode: no second filter
    EXPECT_FALSE(Loads(u"missing.png"));
    EXPECT_FALSE(manager_.PictureToDib(u"broken.png"));
    EXPECT_FALSE(manager_.OpenStream(u"missing.txt"));
}

// Names of any length are handled without fixed buffers: a long one simply is not found.
TEST_F(FileManagerTest, LongNamesAreHandled) {
    const std::u16string name = std::u16string(3000, u'n') + u"\\a.png";
    EXPECT_FALSE(Loads(name));
    EXPECT_FALSE(manager_.OpenStream(name));
    folder_.WriteHost("pack.gca", Gca({{"a.txt", Bytes("a"), 0, 0}}));
    // Here the archive itself is found, so the long part is handled by the search for an entry.
    EXPECT_FALSE(manager_.OpenStream(u"pack.gca\\" + std::u16string(5000, u'x')));
}

// ---- archives ----

TEST_F(FileManagerTest, ArchiveEntriesOpenAsMemoryStreams) {
    folder_.WriteHost("data.gca",
                      Gca({{"pic\\a.png", Bytes(png_), 0, 0}, {"readme.txt", Bytes("hello"), 0, 0}}));
    auto stream = manager_.OpenStream(u"data.gca\\pic\\a.png");
    ASSERT_TRUE(stream);
    EXPECT_TRUE(stream->IsMemory());
    EXPECT_EQ(ReadAll(*stream), png_);
    // Entry names, like file names, match in any letters and with either separator.
    for (const char16_t* name : {u"DATA.GCA\\PIC\\A.PNG", u"data.gca/pic/a.png", u"Data.gca\\Readme.TXT"}) {
        EXPECT_TRUE(manager_.OpenStream(name)) << platform::Utf16ToUtf8(name);
    }
    EXPECT_TRUE(Loads(u"data.gca\\pic\\a.png"));
    EXPECT_FALSE(manager_.OpenStream(u"data.gca\\pic\\b.png"));
    // The leading part of an entry's name is not an entry, so a folder inside an archive does not
    // open.
    EXPECT_FALSE(manager_.OpenStream(u"data.gca\\pic"));
    // The archive followed by a lone separator resolves to no entry, and then does not open.
    MemBlock data;
    ArchiveFileInfo record;
    // Called directly with a full path, since this step does not go through Resolve.
    EXPECT_TRUE(manager_.ResolveArchivePath(folder_.Win(u"data.gca\\"), data, record));
    EXPECT_TRUE(record.IsEmpty());
    EXPECT_FALSE(data);
    EXPECT_FALSE(manager_.OpenStream(u"data.gca\\"));
    // The archive itself is a plain file.
    EXPECT_TRUE(manager_.OpenStream(u"data.gca"));
}

TEST_F(FileManagerTest, APlainFileWinsOverAnArchivePath) {
    // On this file system a folder and an archive may have names that differ only in case.
    folder_.WriteHost("pack.gca/a.txt", "plain");
    folder_.WriteHost("PACK.GCA", Gca({{"a.txt", Bytes("entry"), 0, 0}}));
    EXPECT_EQ(ReadAll(*manager_.OpenStream(u"pack.gca\\a.txt")), "plain");
    // Both names on disk fit in any letters, yet the exact spelling is preferred, so this path
    // leads to the archive.
    EXPECT_EQ(ReadAll(*manager_.OpenStream(u"PACK.GCA\\a.txt")), "entry");
}

TEST_F(FileManagerTest, RewritesReachIntoArchives) {
    folder_.WriteHost("patch.gca", Gca({{"a.txt", Bytes("patched"), 0, 0}}));
    folder_.WriteHost("data/a.txt", "original");
    // The target may itself be an archive: data\a.txt is first tried as patch.gca\a.txt, which
    // hides the plain file.
    manager_.AddRewrite(u"data\\", u"patch.gca\\");
    EXPECT_EQ(ReadAll(*manager_.OpenStream(u"data\\a.txt")), "patched");
}

TEST_F(FileManagerTest, ArchivesInsideArchivesThroughAPluginReadingMemory) {
    const std::string inner = MakePak({{u"a.png", png_}, {u"sub\\note.txt", "note"}});
    // The names end in .gca but the bytes are "TPAK", so the content and not the extension has to
    // select the filter.
    folder_.WriteHost("outer.gca", MakePak({{u"inner.gca", inner}, {u"top.txt", "top"}}));
    // Only built-in filters: nothing reads this archive.
    EXPECT_FALSE(manager_.OpenStream(u"outer.gca\\top.txt"));
    AddArchivePlugin();
    EXPECT_EQ(ReadAll(*manager_.OpenStream(u"outer.gca\\top.txt")), "top");
    // The inner archive is read as an entry of the outer one, and the plug-in then searches that
    // block in memory.
    EXPECT_TRUE(Loads(u"outer.gca\\inner.gca\\a.png"));
    EXPECT_TRUE(Loads(u"OUTER.GCA/INNER.GCA/A.PNG"));
    EXPECT_EQ(ReadAll(*manager_.OpenStream(u"outer.gca\\inner.gca\\SUB/note.txt")), "note");
    EXPECT_FALSE(Loads(u"outer.gca\\inner.gca\\b.png"));  // leaves no block behind (leak check)
    EXPECT_FALSE(manager_.OpenStream(u"outer.gca\\inner.gca\\"));
}

TEST_F(FileManagerTest, BuiltInArchiveFiltersDoNotOpenArchivesInMemory) {
    const auto inner = GcaBytes({{"a.png", Bytes(png_), 0, 0}});
    folder_.WriteHost("outer.gca", Gca({{"inner.gca", inner, 0, 0}}));
    // The inner archive can be opened as an entry; a path going through it fails, because that
    // needs a filter that reads archives from memory.
    EXPECT_TRUE(manager_.OpenStream(u"outer.gca\\inner.gca"));
    EXPECT_FALSE(Loads(u"outer.gca\\inner.gca\\a.png"));
}

// Records from an external filter are checked against what they index.
TEST_F(FileManagerTest, MisreportingPluginRecordsAreChecked) {
    const std::string inner = MakePak({{u"far.txt", "far", 1}, {u"ok.txt", "ok"}});
    folder_.WriteHost("liar.pak", MakePak({{u"long.txt", "long", 2},
                                           {u"big.txt", "big", 3},
                                           {u"short.txt", "short", 4},
                                           {u"inner.pak", inner}}));
    AddArchivePlugin();
    EXPECT_FALSE(manager_.OpenStream(u"liar.pak\\long.txt"));  // the record names more than was asked
    auto big = manager_.OpenStream(u"liar.pak\\big.txt");      // block larger than the entry
    ASSERT_TRUE(big);
    // The stream takes its length from the record, 3 bytes, and not from the larger block.
    EXPECT_EQ(big->Size(), 3u);
    EXPECT_EQ(ReadAll(*big), "big");
    auto cut = manager_.OpenStream(u"liar.pak\\short.txt");  // record size larger than the block
    ASSERT_TRUE(cut);
    EXPECT_EQ(ReadAll(*cut), "short");
    EXPECT_FALSE(manager_.OpenStream(u"liar.pak\\inner.pak\\far.txt"));  // position outside the archive
    // A bad record for one entry does not spoil the honest entry beside it.
    EXPECT_EQ(ReadAll(*manager_.OpenStream(u"liar.pak\\inner.pak\\ok.txt")), "ok");
}

TEST_F(FileManagerTest, EntryLengthIsTheRecordSizeWithinTheBlock) {
    // The length is the smaller of the record size and the block size: 4 of 10 gives 4, 40 of 10
    // gives 10. With no block it is 0, although the record still says 40.
    auto block = platform::MemHandle::Allocate(10);
    ArchiveFileInfo record;
    record.size = 4;
    EXPECT_EQ(TFileManager::EntryLength(record, block.get()), 4u);
    record.size = 40;
    EXPECT_EQ(TFileManager::EntryLength(record, block.get()), 10u);
    EXPECT_EQ(TFileManager::EntryLength(record, nullptr), 0u);
}

// A relative name whose first component is one character: searched as x, x\data.gca, ...
TEST(FileManagerRelative, FirstComponentOfOneCharacter) {
    TempFolder folder;
    folder.WriteHost("x/data.gca", Gca({{"a.txt", Bytes("relative"), 0, 0}}));
    const std::string previous = std::filesystem::current_path().string();
    // The current folder belongs to the whole process, and the relative name below is looked up
    // through it.
    ASSERT_EQ(chdir(folder.Host().c_str()), 0);
    TFileManager manager;
    manager.AddFilter(std::make_unique<TGcaFilter>(2));
    auto stream = manager.OpenStream(u"x\\data.gca\\a.txt");
    // Restored before the stream is checked, so a failing check cannot leave later tests in the
    // temporary folder.
    ASSERT_EQ(chdir(previous.c_str()), 0);
    ASSERT_TRUE(stream);
    EXPECT_EQ(ReadAll(*stream), "relative");
}

}  // namespace
