/*
 * Checks the memory and file streams of the archive library and the path helpers beside them,
 * double-byte path text included. The memory tests lay streams over small local arrays, so that
 * capacity, position and end flag can be compared exactly. The file tests each own a temporary
 * folder, put files or archives there and open or load them by ANSI path. The base folder for
 * relative paths is shared state that outlives a call, so the path test that sets it empties it
 * again at its end.
 */
#include "foundation/archive/orb_stream.h"

#include <gtest/gtest.h>

#include "foundation/archive/orb_file_stream.h"
#include "foundation/archive/orb_path.h"
#include "tests/foundation/archive/orb_test_util.h"

namespace {

TEST(OrbMemoryStreamTest, ReadsStopAtTheCapacity) {
    uint8_t data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    OrbMemoryStream stream(data, sizeof data);
    EXPECT_FALSE(stream.IsEof());
    uint8_t out[16];
    // Asking for 16 bytes with 10 left hands over the 10 and raises the end flag. The next read
    // answers 0 and leaves the position at 10.
    EXPECT_EQ(stream.Read(out, 16), 10u);
    EXPECT_TRUE(stream.IsEof());
    EXPECT_EQ(stream.Read(out, 16), 0u);
    EXPECT_EQ(stream.Tell(), 10);
}

TEST(OrbMemoryStreamTest, SeekInsideClearsTheEndFlagAndOutsideFails) {
    uint8_t data[10] = {};
    OrbMemoryStream stream(data, sizeof data);
    // Position 10 is one behind the last of ten bytes: the seek fails and still raises the end
    // flag, which the valid seek to 9 takes down again.
    EXPECT_FALSE(stream.Seek(10));
    EXPECT_TRUE(stream.IsEof());
    EXPECT_TRUE(stream.Seek(9));
    EXPECT_FALSE(stream.IsEof());
    // This offset would turn negative in a signed 32-bit position, so it has to be refused at its
    // full width.
    EXPECT_FALSE(stream.Seek(0x80000000ull));
}

TEST(OrbMemoryStreamTest, WritesStopAtTheCapacity) {
    uint8_t data[6] = {};
    OrbMemoryStream stream(data, sizeof data);
    // The low byte goes first, so the number fills the array as 1, 2, 3, 4. Two of the six bytes
    // are left, and the 4-byte write after it stores 'a' and 'b' and answers 2.
    stream.WriteUInt32(0x04030201);
    EXPECT_EQ(stream.Write("abcd", 4), 2u);
    EXPECT_TRUE(stream.IsEof());
    EXPECT_EQ(std::vector<uint8_t>(data, data + 6), (std::vector<uint8_t>{1, 2, 3, 4, 'a', 'b'}));
}

TEST(OrbMemoryStreamTest, TypedValuesAndStringsRoundTrip) {
    uint8_t data[64] = {};
    OrbMemoryStream out(data, sizeof data);
    out.WriteUInt8(0xAB);
    out.WriteUInt16(0x1234);
    out.WriteUInt32(0xDEADBEEF);
    out.WriteString32("thirty-two");
    out.WriteString16("sixteen");
    // A second stream over the same array starts at position 0. The data holds no types, so the
    // reads must follow the order of the writes.
    OrbMemoryStream in(data, sizeof data);
    EXPECT_EQ(in.ReadUInt8(), 0xAB);
    EXPECT_EQ(in.ReadUInt16(), 0x1234);
    EXPECT_EQ(in.ReadUInt32(), 0xDEADBEEFu);
    EXPECT_EQ(in.ReadString32(), "thirty-two");
    EXPECT_EQ(in.ReadString16(), "sixteen");
}

TEST(OrbMemoryStreamTest, StringsLongerThanTheStreamReadEmpty) {
    // The 16-bit length says 5 and three bytes follow: the result is empty text, not the part that
    // is there.
    uint8_t short16[] = {5, 0, 'a', 'b', 'c'};
    OrbMemoryStream a(short16, sizeof short16);
    EXPECT_EQ(a.ReadString16(), "");
    // A 32-bit length of almost 4 GiB with three bytes behind it: nothing is allocated for it.
    uint8_t huge32[] = {0xF0, 0xFF, 0xFF, 0xFF, 'x', 'y', 'z'};
    OrbMemoryStream b(huge32, sizeof huge32);
    EXPECT_EQ(b.ReadString32(), "");
    EXPECT_TRUE(b.IsEof());
    // Two bytes are too few even for the 32-bit length itself. The string reads as empty, and the
    // number asked for after it as 0.
    uint8_t cut[] = {1, 0};
    OrbMemoryStream c(cut, sizeof cut);
    EXPECT_EQ(c.ReadString32(), "");
    EXPECT_EQ(c.ReadUInt32(), 0u);
}

TEST(OrbPathTest, LastCharSkipsDoubleByteCharacters) {
    // 0x95 is a lead byte, so the 0x5C behind it is the second half of one character although it
    // equals a backslash. In 95 5C 5C the separator is therefore at index 2, and in 95 5C there is
    // none.
    EXPECT_EQ(OrbFindLastChar("\x95\x5C\x5C", '\\'), 2);
    EXPECT_EQ(OrbFindLastChar("\x95\x5C", '\\'), -1);
    EXPECT_EQ(OrbFindLastChar("a\\b\\c", '\\'), 3);
    // The search ends at a zero byte although the view goes on, so the backslash at index 2 is not
    // found.
    EXPECT_EQ(OrbFindLastChar(std::string_view("a\0\\", 3), '\\'), -1);
    EXPECT_TRUE(OrbIsSjisLeadByte(0x81));
    EXPECT_TRUE(OrbIsSjisLeadByte(0xFC));
    EXPECT_FALSE(OrbIsSjisLeadByte(0xA0));
    EXPECT_TRUE(OrbIsSjisTrailByte(0x5C));
    EXPECT_FALSE(OrbIsSjisTrailByte(0x7F));
}

TEST(OrbPathTest, JoinAndAbsolutePaths) {
    EXPECT_EQ(OrbJoinPath("C:", "a"), "C:a");
    EXPECT_EQ(OrbJoinPath("dir", "a"), "dir\\a");
    EXPECT_EQ(OrbJoinPath("dir\\", "a"), "dir\\a");
    EXPECT_EQ(OrbJoinPath("", "a"), "a");
    // The folder ends in the byte 0x5C, but as a trail byte, so a separator is still put in.
    EXPECT_EQ(OrbJoinPath("\x95\x5C", "a"), "\x95\x5C\\a");
    EXPECT_EQ(OrbAbsolutePath("rel\\x"), "rel\\x");
    // With a base folder set, a relative path goes below it and a path from the root takes just
    // its drive. Paths with a server or a drive of their own stay as they are.
    OrbSetBaseFolder("D:\\game");
    EXPECT_EQ(OrbAbsolutePath("rel\\x"), "D:\\game\\rel\\x");
    EXPECT_EQ(OrbAbsolutePath("\\root\\x"), "D:\\root\\x");
    EXPECT_EQ(OrbAbsolutePath("\\\\server\\x"), "\\\\server\\x");
    EXPECT_EQ(OrbAbsolutePath("E:x"), "E:x");
    OrbSetBaseFolder("");
}

// Owns one test's temporary folder and turns a name below it into the ANSI path the streams take.
struct FileFixture {
    TempFolder folder;
    std::string Path(const std::string& name) const {
        return platform::Utf16ToAnsi(folder.Win(platform::AnsiToUtf16(name)));
    }
};

TEST(OrbFileStreamTest, OpenModesAndEmptyFiles) {
    FileFixture f;
    f.folder.WriteHost("empty.bin", "");
    OrbFileStream stream;
    EXPECT_TRUE(stream.Open(f.Path("empty.bin"), OrbFileStream::kRead));
    EXPECT_TRUE(stream.IsEof());
    EXPECT_EQ(stream.GetSize(), 0u);
    // An open with mode 5 fails and must not leave a new file behind.
    EXPECT_FALSE(stream.Open(f.Path("new.bin"), 5));
    EXPECT_FALSE(OrbPathExists(f.Path("new.bin")));
    EXPECT_FALSE(stream.Open(f.Path("missing.bin"), OrbFileStream::kRead));

    ASSERT_TRUE(stream.Open(f.Path("new.bin"), OrbFileStream::kCreateReadWrite));
    stream.WriteUInt32(0x64636261);
    stream.WriteString16("xy");
    EXPECT_EQ(stream.GetSize(), 8u);
    // Offset 4 is behind the number, at the 16-bit length of the string. The size of 8 is 4 bytes
    // of number, 2 of length and 2 of text.
    EXPECT_TRUE(stream.Seek(4));
    EXPECT_EQ(stream.ReadString16(), "xy");
    EXPECT_EQ(stream.Tell(), 8);
    stream.Close();
    EXPECT_EQ(f.folder.ReadHost("new.bin"), std::string("abcd\x02\0xy", 8));
    // Reopen takes no path: the stream has kept the one from the last Open through Close.
    EXPECT_TRUE(stream.Reopen(OrbFileStream::kRead));
    EXPECT_FALSE(stream.IsEof());
    EXPECT_EQ(stream.GetPath(), f.Path("new.bin"));
    EXPECT_TRUE(OrbPathExists(f.Path("new.bin")));
    EXPECT_TRUE(OrbPathExists(platform::Utf16ToAnsi(f.folder.Win()) + "\\"));
}

TEST(OrbFileStreamTest, LoadsPlainFiles) {
    FileFixture f;
    f.folder.WriteHost("data/pic.png", "picture bytes");
    OrbFileStream stream;
    ASSERT_TRUE(stream.Load(f.Path("data\\pic.png")));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize()),
              "picture bytes");
    stream.Unload();
    EXPECT_EQ(stream.GetData(), nullptr);
    EXPECT_EQ(stream.GetSize(), 0u);
}

// A folder may be replaced by an archive named after it: data\sub\pic.png is found as the entry
// sub\pic.png of data\sub.gca (or .dat), solid archives included.
TEST(OrbFileStreamTest, LoadsEntriesOfAnArchiveThatStandsInForAFolder) {
    FileFixture f;
    archive_writer::GcaOptions o;
    o.version = 1;
    o.entries = archive_writer::Packing{true, archive_writer::GcfKind::Gcf1, {}, true, 1000};
    const std::vector<uint8_t> picture = orb_test::PictureLike(30, 30);
    // The picture is the second entry, so handing out the first one would not pass.
    const std::vector<archive_writer::Entry> entries = {{"sub\\other.txt", orb_test::TextLike(2000), 0, 0},
                                                        {"sub\\pic.png", picture, 0, 0}};
    f.folder.WriteHost("data/sub.gca", "");  // creates the folder
    archive_tool::WriteFile(f.folder.Win(u"data\\sub.gca"), archive_writer::WriteGca(entries, o));
    OrbFileStream stream;
    ASSERT_TRUE(stream.Load(f.Path("data\\sub\\pic.png")));
    EXPECT_EQ(std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetSize()), picture);
    EXPECT_FALSE(stream.Load(f.Path("data\\sub\\missing.png")));

    f.folder.WriteHost("deep/x.dat", "");
    const std::vector<archive_writer::Entry> deep = {{"x\\y\\z.txt", orb_test::Bytes("zzz"), 0, 0}};
    archive_tool::WriteFile(f.folder.Win(u"deep\\x.dat"), archive_writer::WriteGca(deep, {}));
    // The archive stands in for a folder further up here: deep\x.dat holds the entry x\y\z.txt,
    // two levels below it. The stream is loaded again without an Unload in between.
    ASSERT_TRUE(stream.Load(f.Path("deep\\x\\y\\z.txt")));
    EXPECT_EQ(stream.GetSize(), 3u);
}

}  // namespace
