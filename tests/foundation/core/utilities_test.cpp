/*
 * Checks the random generator, string helpers, time values, path rules, file queries and pointer
 * helpers against fixed results. Tests that depend on the machine get a controlled setting: the
 * time fixture pins the zone to UTC, a fake clock fixes the current time, and the file fixture
 * works in a temporary folder. Many expectations concern edge answers, such as -1 for a failed
 * search, an empty string for a failed replacement and 0 for a date that cannot be represented.
 */
#include "foundation/core/utilities.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/files/files.h"
#include "platform/headless/fake_clock.h"
#include "tests/support/temp_folder.h"

namespace {

// Converts to UTF-8 so that a failed comparison prints readable text.
std::string U8(std::u16string_view text) {
    return platform::Utf16ToUtf8(text);
}

// Fixed outputs catch any change to seeding or output mixing, which would silently alter every
// sequence drawn from a given seed.
TEST(Mt19937, ReferenceOutputsForSeed4357) {
    TMt19937 seeded;
    seeded.Seed(4357);
    EXPECT_EQ(seeded.Next(), 0xAAE64AC3u);
    EXPECT_EQ(seeded.Next(), 0x5E7C47DAu);
    EXPECT_EQ(seeded.Next(), 0xB98E8121u);
    EXPECT_EQ(seeded.Next(), 0xB010F327u);
}

TEST(Mt19937, FreshGeneratorSeedsItselfWith4357AcrossBlocks) {
    TMt19937 fresh;
    TMt19937 seeded;
    // Seeding is delayed until the first Next, so a new generator reports itself as unseeded.
    EXPECT_FALSE(fresh.IsSeeded());
    seeded.Seed(TMt19937::kDefaultSeed);
    // Drawing more than three times the state size forces several refills of the state, where an
    // error in the block step would show.
    for (int i = 0; i < 3 * TMt19937::kStateWords + 5; ++i) ASSERT_EQ(fresh.Next(), seeded.Next()) << i;
    EXPECT_TRUE(fresh.IsSeeded());
    // Reseeding restarts the sequence.
    seeded.Seed(4357);
    EXPECT_EQ(seeded.Next(), 0xAAE64AC3u);
    TMt19937 other;
    other.Seed(1);
    EXPECT_NE(other.Next(), 0xAAE64AC3u);
}

TEST(WideStrings, SearchAndLength) {
    EXPECT_EQ(WideLength(u"abc"), 3);
    // The second argument caps the count, and a terminator found earlier still ends it, as the
    // empty string shows.
    EXPECT_EQ(WideLength(u"abc", 2), 2);
    EXPECT_EQ(WideLength(u"", 5), 0);
    EXPECT_EQ(WideLengthLimit(u"abcdef", 4), 4);
    EXPECT_EQ(WideFindChar(u"a\\b\\c", u'\\'), 1);
    EXPECT_EQ(WideFindLastChar(u"a\\b\\c", u'\\'), 3);
    EXPECT_EQ(WideFindChar(u"abc", u'z'), -1);
    EXPECT_EQ(WideFindLastChar(u"abc", u'z'), -1);
    // Searching for zero finds the terminator itself, so the index equals the length.
    EXPECT_EQ(WideFindChar(u"abc", u'\0'), 3);
    EXPECT_EQ(WideFindLastChar(u"abc", u'\0'), 3);
    EXPECT_EQ(WideFindString(u"abcabc", u"ca"), 2);
    // An empty search string matches at once at index 0; one longer than the text cannot match.
    EXPECT_EQ(WideFindString(u"abc", u""), 0);
    EXPECT_EQ(WideFindString(u"abc", u"abcd"), -1);
    const char16_t* text = u"xy";
    EXPECT_EQ(PeekWideChar(text), u'x');
    EXPECT_EQ(PeekWideChar(NextWideChar(text)), u'y');
    EXPECT_TRUE(IsOrdered(text, text + 1));
    EXPECT_FALSE(IsOrdered(text + 1, text));
}

TEST(WideStrings, CopyAndAppend) {
    char16_t buffer[16] = {};
    EXPECT_EQ(WideCopy(buffer, u"hello"), buffer);
    EXPECT_EQ(std::u16string(buffer), u"hello");
    // The copy has to write its own terminator: "hello" is still in the buffer and would otherwise
    // show through as "abclo".
    WideCopyN(buffer, u"abcdef", 3);
    EXPECT_EQ(std::u16string(buffer), u"abc");
    // Copying stops at the source's end even when the limit is larger.
    WideCopyN(buffer, u"ab", 10);
    EXPECT_EQ(std::u16string(buffer), u"ab");
    // The new character replaces the terminator and a fresh one follows, so the buffer needs one
    // spare unit.
    WideAppendChar(buffer, u'ア');
    EXPECT_EQ(std::u16string(buffer), u"abア");
    std::u16string s = u"x";
    WStringAppendChar(s, u'y');
    EXPECT_EQ(s, u"xy");
    EXPECT_EQ(WStringPlusChar(s, u'z'), u"xyz");
    EXPECT_EQ(s, u"xy");
}

TEST(WideStrings, ReplaceFirst) {
    EXPECT_EQ(ReplaceFirst(u"abcabc", u"bc", u"X"), u"aXabc");
    // A missing search text gives an empty result, not the unchanged input, so callers must check
    // before using it.
    EXPECT_EQ(ReplaceFirst(u"abcabc", u"zz", u"X"), u"");
    EXPECT_EQ(ReplaceFirst(u"<sys>\\a.png", u"<sys>", u"data\\sys"), u"data\\sys\\a.png");
    EXPECT_EQ(ReplaceFirst(u"abc", u"abc", u""),
              u"");  // indistinguishable from "not found", as callers expect
}

TEST(WideStrings, FormatWide) {
    EXPECT_EQ(FormatWide(u"%04x", 0x1A), u"001a");
    EXPECT_EQ(FormatWide(u"save\\save%02d.sav", 3), u"save\\save03.sav");
    EXPECT_EQ(FormatWide(u"%s\\%s", u"plugins", u"x.spi"), u"plugins\\x.spi");
    // Missing arguments print as nothing, which leaves only the space between the two fields.
    EXPECT_EQ(FormatWide(u"%d %d"), u" ");  // a format from data with too few arguments
    // Output is cut at 1023 units, so long arguments are shortened without an error.
    EXPECT_EQ(FormatWide(u"%s", std::u16string(3000, u'a')).size(), 1023u);
    EXPECT_EQ(FormatWide(u"").size(), 0u);
    const platform::FormatArg args[] = {7, u"x"};
    EXPECT_EQ(FormatWideV(u"%3d|%s", args), u"  7|x");
}

TEST(NarrowStrings, Compare) {
    EXPECT_EQ(StrNCompare("abcd", "abcx", 3), 0);
    EXPECT_LT(StrNCompare("abcd", "abcx", 4), 0);
    EXPECT_EQ(StrICompare("Data.GCA", "data.gca"), 0);
    EXPECT_GT(StrICompare("b", "A"), 0);
    // The sign depends on folding to lower case: '_' is 0x5F, below 'a' at 0x61 but above 'A' at
    // 0x41.
    EXPECT_LT(StrICompare("_", "a"), 0);
    EXPECT_EQ(StrNICompare("ABCdef", "abcXYZ", 3), 0);
    EXPECT_NE(StrNICompare("ABCdef", "abcXYZ", 4), 0);
    // Byte-wise like the C library: a Shift-JIS trail byte in the letter range folds too.
    EXPECT_EQ(StrICompare("\x83\x61", "\x83\x41"), 0);
}

// Local-time conversions depend on the process-wide TZ variable, so each test runs in UTC and the
// earlier setting is put back afterwards.
class TimeValues : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        // Copied at once, because setenv may invalidate the pointer that getenv returned. The flag
        // keeps an unset variable apart from an empty one.
        saved_ = tz ? tz : "";
        hadTz_ = tz != nullptr;
        setenv("TZ", "UTC", 1);
        // Makes the C library take up the changed variable; TearDown needs the same call after
        // restoring it.
        tzset();
    }
    void TearDown() override {
        if (hadTz_)
            setenv("TZ", saved_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

  private:
    std::string saved_;
    bool hadTz_ = false;
};

TEST_F(TimeValues, Conversions) {
    // One full day after the epoch is 24 * 3600 = 86400 seconds.
    EXPECT_EQ(TTimeValue(1970, 1, 2, 0, 0, 0).Get(), 86400);
    EXPECT_EQ(TTimeValue(2023, 11, 14, 22, 13, 20, 0).Get(), 1700000000);
    TSystemTime system;
    system.year = 2023;
    system.month = 11;
    system.day = 14;
    system.hour = 22;
    system.minute = 13;
    system.second = 20;
    EXPECT_EQ(TTimeValue(system).Get(), 1700000000);
    // A year before the supported range gives 0, and so does a file time with its top bit set
    // below.
    system.year = 1899;
    EXPECT_EQ(TTimeValue(system).Get(), 0);
    EXPECT_EQ(TTimeValue(TFileTime::FromValue(platform::UnixSecondsToFileTime(1700000000))).Get(),
              1700000000);
    EXPECT_EQ(TTimeValue(TFileTime::FromValue(0x8000000000000000ull)).Get(), 0);
}

TEST_F(TimeValues, NowAndFormat) {
    // Holds the current time at a known second while this object lives, so Now and the formatted
    // text are predictable.
    platform::headless::ScopedFakeClocks clocks(0, 1700000000);
    const TTimeValue now = TTimeValue::Now();
    EXPECT_EQ(now.Get(), 1700000000);
    EXPECT_EQ(U8(now.Format(u"%Y／%m／%d %H:%M:%S")), "2023／11／14 22:13:20");
    // The # flag drops leading zeros, which shows in the next check where month 03 prints as 3. An
    // unknown code such as %q is kept as written.
    EXPECT_EQ(U8(now.Format(u"%#m/%#d %% %a %q")), "11/14 % Tue %q");
    EXPECT_EQ(U8(TTimeValue(2024, 3, 5, 7, 8, 9).Format(u"%#m月%#d日 %#H時")), "3月5日 7時");
    // Text that does not fit gives an empty string rather than a shortened one.
    EXPECT_TRUE(now.Format(std::u16string(200, u'x')).empty());  // more than the 128-unit buffer
    std::tm fields{};
    EXPECT_EQ(now.ToLocalTime(&fields), &fields);
    // tm_year counts from 1900, so 2023 is 123.
    EXPECT_EQ(fields.tm_year, 123);
    EXPECT_EQ(fields.tm_hour, 22);
}

TEST(Paths, CombinePath) {
    struct Case {
        std::u16string folder, name, want;
    };
    // Names with a drive or a leading double backslash are returned unchanged. So is "a\b", with
    // its backslash in second place, while "data\a.png" is joined. A lone backslash gives the root
    // of the folder's drive, and an empty folder still adds the separator.
    const Case cases[] = {
        {u"C:\\game", u"data\\a.png", u"C:\\game\\data\\a.png"},
        {u"C:\\game", u"D:\\x.png", u"D:\\x.png"},
        {u"C:\\game", u"D:x.png", u"D:x.png"},
        {u"C:\\game", u"\\\\srv\\x", u"\\\\srv\\x"},
        {u"C:\\game", u"\\x", u"\\x"},
        {u"C:\\game", u"a\\b", u"a\\b"},
        {u"C:\\game", u"\\", u"C:\\"},
        {u"C:\\game", u"a", u"C:\\game\\a"},
        {u"C:\\game", u"", u"C:\\game\\"},
        {u"", u"a.png", u"\\a.png"},
    };
    for (const Case& c : cases) EXPECT_EQ(U8(CombinePath(c.folder, c.name)), U8(c.want)) << U8(c.name);
}

TEST(Paths, OnlyNamesInsideTheFolderAreContained) {
    struct Case {
        const char16_t* name;
        bool contained;
    };
    // A parent step may only cancel a part named before it. "data\..\..\tex.png" goes 1, 0, -1 and
    // is refused; "." and empty parts add no depth. Parts such as "..." or ".. " are refused,
    // while "a..b" is an ordinary name.
    const Case cases[] = {
        {u"tex.png", true},
        {u"data\\tex.png", true},
        {u"a..b\\x.png", true},
        {u".\\tex.png", true},
        // Parent steps that stay inside the folder the name starts from.
        {u"data\\..\\tex.png", true},
        {u"data/../tex.png", true},
        {u"data\\ui\\..\\common\\x.bmp", true},
        {u"data\\..", true},
        {u"data\\.\\..\\tex.png", true},
        {u"", false},
        {u"..\\tex.png", false},
        {u"data\\..\\..\\tex.png", false},
        {u"data\\.\\\\..\\..\\tex.png", false},
        {u"data\\...\\..\\tex.png", false},
        {u"...\\tex.png", false},
        {u".. \\tex.png", false},
        {u". .\\tex.png", false},
        {u"\\tex.png", false},
        {u"/etc/passwd", false},
        {u"\\\\server\\share\\tex.png", false},
        {u"C:\\tex.png", false},
        {u"C:tex.png", false},
        {u"Z:\\tmp\\tex.png", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsContainedDataName(c.name), c.contained) << platform::Utf16ToUtf8(c.name);
    }
}

TEST(Paths, DirectoryPart) {
    EXPECT_EQ(DirectoryPart(u"a\\b\\c.txt"), u"a\\b");
    EXPECT_EQ(DirectoryPart(u"c.txt"), u"");
    // A file directly under the root gives the same empty answer as a name without a folder, and a
    // forward slash does not count as a separator.
    EXPECT_EQ(DirectoryPart(u"\\c.txt"), u"");
    EXPECT_EQ(DirectoryPart(u"a/b"), u"");
}

// Gives each test its own temporary folder, reached both by Windows-style paths for the functions
// under test and by host paths for checking the disk independently.
class FileSystem : public ::testing::Test {
  protected:
    std::u16string Path(std::u16string_view relative) const { return folder_.Win(relative); }

    TempFolder folder_;
    // Must stay below folder_: members are initialised in declaration order, and this one calls
    // folder_.
    const std::string host_ = folder_.Host();
};

TEST_F(FileSystem, CreateDirectoryPath) {
    std::filesystem::create_directory(host_ + "/a");
    EXPECT_TRUE(CreateDirectoryPath(Path(u"a\\b\\c")));
    EXPECT_TRUE(std::filesystem::is_directory(host_ + "/a/b/c"));
    EXPECT_TRUE(CreateDirectoryPath(Path(u"a\\b\\c")));  // exists already
    EXPECT_TRUE(CreateDirectoryPath(Path(u"A/B/d")));    // both separators, existing parts in any case
    EXPECT_TRUE(std::filesystem::is_directory(host_ + "/a/b/d"));

    // The temporary stream closes at the end of the statement, so the file is complete before the
    // calls. A file in the way makes creation fail, both as the last part and as a parent.
    std::ofstream(host_ + "/a/file") << "x";
    EXPECT_FALSE(CreateDirectoryPath(Path(u"a\\file")));
    EXPECT_FALSE(CreateDirectoryPath(Path(u"a\\file\\c")));
    EXPECT_FALSE(std::filesystem::exists(host_ + "/a/file/c"));
    // An overlong name is answered with false.
    EXPECT_FALSE(CreateDirectoryPath(Path(std::u16string(600, u'x'))));
}

TEST_F(FileSystem, FileQueries) {
    std::ofstream(host_ + "/Save.dat") << "x";
    std::filesystem::create_directory(host_ + "/dir");
    EXPECT_TRUE(IsFile(Path(u"save.DAT")));
    EXPECT_FALSE(IsFile(Path(u"dir")));
    EXPECT_FALSE(IsFile(Path(u"missing")));
    // Masked because other attribute bits may be set together with the directory bit.
    EXPECT_EQ(GetPathAttributes(Path(u"dir")) & platform::kAttributeDirectory, platform::kAttributeDirectory);
    EXPECT_EQ(GetPathAttributes(Path(u"missing")), platform::kInvalidAttributes);
    EXPECT_TRUE(DeletePath(Path(u"save.dat")));
    EXPECT_FALSE(std::filesystem::exists(host_ + "/Save.dat"));
    EXPECT_FALSE(DeletePath(Path(u"save.dat")));
}

TEST(OwnedPointers, SafeFreeAndDelete) {
    // Counts destructor runs through a reference, so the total outlives the deleted object.
    struct Counted {
        explicit Counted(int& count) : count_(count) {}
        virtual ~Counted() { ++count_; }
        int& count_;
    };
    int deleted = 0;
    Counted* object = new Counted(deleted);
    SafeDelete(object);
    EXPECT_EQ(object, nullptr);
    // The first call set the pointer to null, so this one does nothing and the count stays 1.
    SafeDelete(object);
    EXPECT_EQ(deleted, 1);
    // Allocated with malloc because SafeFree is the counterpart for C allocations, as SafeDelete
    // is for new.
    char* block = static_cast<char*>(std::malloc(16));
    SafeFree(block);
    EXPECT_EQ(block, nullptr);
    SafeFree(block);
}

}  // namespace
