/*
 * Tests reading and writing of INI files, from parsing bytes in memory to replacing files on disk.
 * LookupProfileValue works on a byte string and shows the parsing and encoding rules by
 * themselves; the other calls go through a file name, and their results are checked against the
 * exact bytes on disk. The later tests hold the writer to one promise: a write either succeeds
 * completely or leaves the old content, and LastProfileWriteFailure tells why. File faults and the
 * profile folder persist between calls, so the tests that set them also reset them.
 */
#include "platform/files/ini.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "platform/text/codepage.h"
#include "tests/support/temp_folder.h"

using namespace platform;

namespace {

// Builds the expected bytes by hand, the FF FE mark and then each unit low byte first, so "["
// becomes 5B 00. This keeps the expectation independent of the encoder being tested.
std::string Utf16File(std::u16string_view text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

mode_t ModeOf(const std::string& host) {
    struct stat info {};
    stat(host.c_str(), &info);
    // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits,
    // so the result compares directly with what chmod was given.
    return info.st_mode & 07777;
}

TEST(IniTest, ReadsByThePrivateProfileRules) {
    const std::string file =
        "; settings\r\n"
        "orphan=1\r\n"
        "[ Status ]\r\n"
        "  WindowPos =  12,34  \r\n"
        "Quoted=\"  spaced  \"\r\n"
        "Single='x'\r\n"
        "Mismatch=\"x'\r\n"
        "NoValue\r\n"
        "Empty=\r\n"
        "dup=first\r\n"
        "DUP=second\r\n"
        "[status]\r\n"
        "Later=1\n"
        "[Other]\rKey=cr only\r";
    struct Case {
        std::u16string section, key;
        std::optional<std::u16string> value;
    };
    // Names ignore case and the blanks around them, and the first of two equal keys wins. One pair
    // of matching quotes is removed and protects the blanks inside; unmatched quotes stay. A line
    // without "=" gives no value, which differs from the empty value of "Empty=". Keys before the
    // first section cannot be reached, and a lone CR ends a line.
    const Case cases[] = {
        {u"STATUS", u"windowpos", u"12,34"},
        {u"Status", u"Quoted", u"  spaced  "},
        {u"Status", u"Single", u"x"},
        {u"Status", u"Mismatch", u"\"x'"},
        {u"Status", u"NoValue", std::nullopt},
        {u"Status", u"Empty", u""},
        {u"Status", u"Dup", u"first"},
        {u"Status", u"Later", std::nullopt},  // only the first section of a name is read
        {u"Other", u"key", u"cr only"},
        {u"Main", u"orphan", std::nullopt},
        {u"Nothing", u"x", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LookupProfileValue(file, c.section, c.key), c.value) << Utf16ToUtf8(c.key);
    }
}

TEST(IniTest, DetectsTheFileEncoding) {
    EXPECT_EQ(LookupProfileValue(Utf16File(u"[S]\r\nFont=ＭＳ ゴシック\r\n"), u"s", u"font"),
              u"ＭＳ ゴシック");
    std::string bigEndian = "\xFE\xFF";
    // Braces make a string of the two characters 00 and c, the high byte first. Parentheses would
    // mean zero copies of c and yield nothing.
    for (char c : std::string("[S]\nK=v\n")) bigEndian += std::string{'\0', c};
    EXPECT_EQ(LookupProfileValue(bigEndian, u"S", u"K"), u"v");
    EXPECT_EQ(LookupProfileValue("\xEF\xBB\xBF[S]\nK=\xE3\x81\x82", u"S", u"K"), u"あ");
    // Without a mark, bytes that form valid UTF-8 are read as such. In the next case 82 cannot
    // start a UTF-8 character, so the ANSI code page decides.
    EXPECT_EQ(LookupProfileValue("[S]\nK=\xE3\x81\x82", u"S", u"K"), u"あ");
    EXPECT_EQ(LookupProfileValue("[S]\nK=\x82\xA0", u"S", u"K"), u"あ");  // the ANSI code page (932)
}

TEST(IniTest, RoundTripThroughRealFiles) {
    TempFolder temp;
    const std::u16string file = temp.Win(u"game.ini");
    // No file exists yet, so the default is returned, and its trailing blanks are cut.
    EXPECT_EQ(GetProfileString(file, u"Status", u"Windowed", u"1  "), u"1");
    ASSERT_TRUE(WriteProfileString(file, u"Status", u"WindowPos", u"10,20"));
    ASSERT_TRUE(WriteProfileString(file, u"Status", u"Font", u"ＭＳ ゴシック"));
    ASSERT_TRUE(WriteProfileString(file, u"Q8Status", u"Volume", u"80"));
    ASSERT_TRUE(WriteProfileString(file, u"status", u"WINDOWPOS", u"30,40"));

    // A new file is written as UTF-16 with its mark. The fourth write found the section and key
    // despite the other case: it changed the value in place and kept the first spelling and the
    // order.
    EXPECT_EQ(temp.ReadHost("game.ini"),
              Utf16File(u"[Status]\r\nWindowPos=30,40\r\nFont=ＭＳ ゴシック\r\n[Q8Status]\r\nVolume=80\r\n"));
    EXPECT_EQ(GetProfileString(file, u"STATUS", u"windowpos", u""), u"30,40");
    EXPECT_EQ(GetProfileKeys(file, u"status"), (std::vector<std::u16string>{u"WindowPos", u"Font"}));
    EXPECT_EQ(GetProfileSections(file), (std::vector<std::u16string>{u"Status", u"Q8Status"}));

    char16_t buffer[4];
    // Four units hold three characters and the closing NUL, so "30,40" is cut to "30," and the
    // return value leaves the NUL out.
    EXPECT_EQ(GetProfileString(file, u"Status", u"WindowPos", u"", buffer, 4), 3u);
    EXPECT_EQ(std::u16string(buffer), u"30,");
    EXPECT_EQ(GetProfileString(file, u"Status", u"WindowPos", u"", buffer, 0), 0u);

    ASSERT_TRUE(WriteProfileString(file, u"Status", u"Font", std::nullopt));
    // A value of nullopt removes the key, and removing one that is not there still counts as
    // success.
    ASSERT_TRUE(WriteProfileString(file, u"Status", u"Missing", std::nullopt));
    EXPECT_EQ(GetProfileString(file, u"Status", u"Font", u"default"), u"default");
    ASSERT_TRUE(DeleteProfileSection(file, u"q8status"));
    EXPECT_EQ(temp.ReadHost("game.ini"), Utf16File(u"[Status]\r\nWindowPos=30,40\r\n"));
    // A value is one line: a line break could not be read back and would plant other keys.
    ASSERT_TRUE(WriteProfileString(file, u"Status", u"Name", u"a\r\n[Evil]\r\nx=1"));
    EXPECT_EQ(GetProfileString(file, u"Status", u"Name", u""), u"a");
    EXPECT_TRUE(GetProfileSections(file) == std::vector<std::u16string>{u"Status"});
}

TEST(IniTest, WritingKeepsCommentsOrderAndEncoding) {
    TempFolder temp;
    temp.WriteHost("a.ini", "; top\r\n[A]\r\nx=1\r\n; about y\r\n\r\n[B]\r\nz=2\r\n");
    const std::u16string file = temp.Win(u"A.INI");
    ASSERT_TRUE(WriteProfileString(file, u"a", u"y", u"2"));
    ASSERT_TRUE(WriteProfileString(file, u"C", u"k", u"v"));
    // The new key goes right after the last key of its section, ahead of the comment and blank
    // line that follow, and a new section goes to the end.
    EXPECT_EQ(temp.ReadHost("a.ini"),
              "; top\r\n[A]\r\nx=1\r\ny=2\r\n; about y\r\n\r\n[B]\r\nz=2\r\n[C]\r\nk=v\r\n");

    // ANSI stays ANSI while the text fits the code page, and becomes UTF-16 when it would not.
    ASSERT_TRUE(WriteProfileString(file, u"A", u"font", u"ゴシック"));
    EXPECT_NE(temp.ReadHost("a.ini").find("font=\x83\x53\x83\x56\x83\x62\x83\x4E"), std::string::npos);
    ASSERT_TRUE(WriteProfileString(file, u"A", u"thai", u"\u0E01"));
    // The length of 4 is needed because the last byte is a NUL. The whole file changes encoding at
    // once, so the font value written as ANSI must still read back below.
    EXPECT_TRUE(temp.ReadHost("a.ini").starts_with(std::string("\xFF\xFE;\0", 4)));
    EXPECT_EQ(GetProfileString(file, u"A", u"font", u""), u"ゴシック");
    EXPECT_EQ(GetProfileString(file, u"A", u"THAI", u""), u"\u0E01");

    temp.WriteHost("u.ini", "[A]\nname=\xC3\xA9\n");
    ASSERT_TRUE(WriteProfileString(temp.Win(u"u.ini"), u"A", u"n2", u"ü"));
    // The bytes C3 A9 mark the file as UTF-8, and it stays so without gaining a byte order mark.
    EXPECT_EQ(temp.ReadHost("u.ini"), "[A]\r\nname=\xC3\xA9\r\nn2=\xC3\xBC\r\n");
}

TEST(IniTest, StructValuesCarryAChecksum) {
    TempFolder temp;
    const std::u16string file = temp.Win(u"s.ini");
    const uint8_t data[] = {0x01, 0xAB, 0xFF};
    ASSERT_TRUE(WriteProfileStruct(file, u"S", u"Blob", data, sizeof data));
    // The last two digits are the low byte of the sum: 0x01 + 0xAB + 0xFF = 0x1AB, hence AB.
    // Reading fails if the size asked for differs from the stored one, or if the sum does not fit,
    // as with AC below.
    EXPECT_EQ(GetProfileString(file, u"S", u"Blob", u""), u"01ABFFAB");
    uint8_t back[3] = {};
    EXPECT_TRUE(GetProfileStruct(file, u"S", u"Blob", back, 3));
    EXPECT_EQ(std::memcmp(back, data, 3), 0);
    EXPECT_FALSE(GetProfileStruct(file, u"S", u"Blob", back, 2));
    ASSERT_TRUE(WriteProfileString(file, u"S", u"Blob", u"01ABFFAC"));
    EXPECT_FALSE(GetProfileStruct(file, u"S", u"Blob", back, 3));
}

TEST(IniTest, BareNamesLiveInTheProfileFolder) {
    TempFolder temp;
    SetProfileFolder(temp.Win(u"config"));
    ASSERT_TRUE(WriteProfileString(u"win.ini", u"Main", u"k", u"v"));
    // The test makes no "config" folder itself, so it has to come into being on the way to the
    // first write.
    EXPECT_TRUE(std::filesystem::exists(temp.Host("config/win.ini")));
    EXPECT_EQ(GetProfileString(u"WIN.INI", u"main", u"K", u""), u"v");
    SetProfileFolder(u"");
}

TEST(IniTest, AFailedWriteLeavesTheFileAsItWas) {
    TempFolder temp;
    const std::u16string file = temp.Win(u"game.ini");
    ASSERT_TRUE(WriteProfileString(file, u"S", u"k", u"old"));
    const std::string before = temp.ReadHost("game.ini");
    SetFileFaults({.failWrite = true, .match = u"game.ini"});
    EXPECT_FALSE(WriteProfileString(file, u"S", u"k", u"new"));
    EXPECT_EQ(LastError(), kErrorDiskFull);
    EXPECT_EQ(LastProfileWriteFailure(), ProfileWriteFailure::DiskFull);
    // A folder where no file can be made.
    SetFileFaults({.failCreate = true, .match = u"game.ini"});
    EXPECT_FALSE(WriteProfileString(file, u"S", u"k", u"new"));
    EXPECT_EQ(LastProfileWriteFailure(), ProfileWriteFailure::FolderNotWritable);
    ClearFileFaults();
    EXPECT_EQ(temp.ReadHost("game.ini"), before);
    // One entry in the folder means that a failed attempt leaves no temporary file beside the old
    // one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.Host()), {}), 1);
    EXPECT_FALSE(WriteProfileString(temp.Win(u"no\\such\\folder.ini"), u"S", u"k", u"v"));
    EXPECT_EQ(LastProfileWriteFailure(), ProfileWriteFailure::FolderNotWritable);
    EXPECT_TRUE(WriteProfileString(file, u"S", u"k", u"new"));
    // A successful write clears the reason, so the value describes the latest write and not an
    // earlier failure.
    EXPECT_EQ(LastProfileWriteFailure(), ProfileWriteFailure::None);
}

// The tests run as root, who may write any file: the read-only mode itself must stop the write.
TEST(IniTest, AReadOnlyFileIsNeitherReplacedNorChanged) {
    TempFolder temp;
    const std::string text = Utf16File(u"[Status]\r\nWindowed=1\r\n");
    temp.WriteHost("game.ini", text);
    ASSERT_EQ(chmod(temp.Host("game.ini").c_str(), 0444), 0);
    const std::u16string file = temp.Win(u"game.ini");
    // Writes that change nothing are no writes.
    EXPECT_TRUE(WriteProfileString(file, u"Status", u"Windowed", u"1"));
    // Removing a key from a section that does not exist changes nothing, so the read-only mode is
    // no obstacle. Deleting the existing section below would change the text and is refused.
    EXPECT_TRUE(WriteProfileString(file, u"Q8Status", u"Volume", std::nullopt));

    EXPECT_FALSE(WriteProfileString(file, u"Status", u"Windowed", u"0"));
    EXPECT_EQ(LastProfileWriteFailure(), ProfileWriteFailure::ReadOnly);
    EXPECT_EQ(LastError(), kErrorAccessDenied);
    EXPECT_FALSE(DeleteProfileSection(file, u"status"));
    EXPECT_EQ(temp.ReadHost("game.ini"), text);
    EXPECT_EQ(ModeOf(temp.Host("game.ini")), 0444u);
    EXPECT_EQ(DescribeProfileWriteFailure(ProfileWriteFailure::ReadOnly), u"the file is read-only");
}

TEST(IniTest, ARewrittenFileKeepsItsPermissions) {
    TempFolder temp;
    temp.WriteHost("game.ini", "[Status]\r\nWindowed=1\r\n");
    ASSERT_EQ(chmod(temp.Host("game.ini").c_str(), 0600), 0);
    ASSERT_TRUE(WriteProfileString(temp.Win(u"game.ini"), u"Status", u"Windowed", u"0"));
    EXPECT_EQ(temp.ReadHost("game.ini"), "[Status]\r\nWindowed=0\r\n");
    // If the writer replaces the file by a new one, the mode must be carried over, or a private
    // file could become readable by others.
    EXPECT_EQ(ModeOf(temp.Host("game.ini")), 0600u);
}

// A file whose text would not come back as it was read (a NUL ends the text, bytes that are no
// character of the encoding) would lose data when written: it is left as it is. Line ends are no
// such loss: every good file is written with CR LF.
TEST(IniTest, OnlyAFileThatReadsBackLosslesslyIsRewritten) {
    std::string junk;
    // Since 37 is odd, the 200 values differ from one another in eight bits, and i = 145 gives
    // 5376, which is a NUL.
    for (int i = 0; i < 200; ++i) junk.push_back(static_cast<char>(i * 37 + 11));
    const std::string lossy[] = {
        junk,
        std::string("[Status]\r\nWindowed=1\r\n") + '\0' + "[Q8Status]\r\nVolume=80\r\n",
        Utf16File(u"[Status]\r\nWindowed=1\r\n") + "x",  // an odd trailing byte
        "\xEF\xBB\xBF[Status]\r\nName=\xC3(\r\n",        // broken UTF-8 after its mark
        "[Status]\r\nName=\xFD\r\n",                     // no character in code page 932
        "[Status]\r\nName=\x82",                         // a lead byte at the very end
    };
    TempFolder temp;
    const std::u16string file = temp.Win(u"game.ini");
    for (const std::string& bytes : lossy) {
        // The content may be binary, so the trace prints it escaped and cut to 40 bytes.
        SCOPED_TRACE(testing::PrintToString(bytes.substr(0, 40)));
        temp.WriteHost("game.ini", bytes);
        EXPECT_FALSE(WriteProfileString(file, u"Status", u"Windowed", u"0"));
        EXPECT_EQ(LastProfileWriteFailure(), ProfileWriteFailure::WouldLoseData);
        EXPECT_EQ(temp.ReadHost("game.ini"), bytes);
    }

    struct Good {
        std::string before;
        std::string after;
    };
    // An existing empty file gets plain text without a mark, unlike a file that was missing. Lone
    // LF or CR ends become CR LF, and a last line without an end receives one, while the encoding
    // stays what it was.
    const Good good[] = {
        {"", "[Status]\r\nWindowed=0\r\n"},
        {"[Status]\nFont=\x83\x53\x83\x56\x83\x62\x83\x4E\nWindowed=1",
         "[Status]\r\nFont=\x83\x53\x83\x56\x83\x62\x83\x4E\r\nWindowed=0\r\n"},
        {Utf16File(u"[Status]\nFont=ＭＳ ゴシック\rWindowed=1\n"),
         Utf16File(u"[Status]\r\nFont=ＭＳ ゴシック\r\nWindowed=0\r\n")},
        {"[Status]\r\nName=\xC3\xA9\r\n", "[Status]\r\nName=\xC3\xA9\r\nWindowed=0\r\n"},
    };
    for (const Good& g : good) {
        SCOPED_TRACE(testing::PrintToString(g.before));
        temp.WriteHost("game.ini", g.before);
        EXPECT_TRUE(WriteProfileString(file, u"Status", u"Windowed", u"0"));
        EXPECT_EQ(temp.ReadHost("game.ini"), g.after);
    }
}

}  // namespace
