/*
 * Exercises the file layer that takes Windows-style names and works on the host's file system. A
 * name is first turned into a host path, component by component and without regard to case;
 * opening, finding, moving and deleting then act on that path, and failures are read back through
 * LastError. Most tests build a fresh TempFolder, using its host side to prepare or inspect files
 * and its Windows side to call the code under test. The module path, drive roots and file faults
 * are set through free functions and outlast a single call, so the tests that change them put them
 * back.
 */
#include "platform/files/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>

#include "tests/support/temp_folder.h"

using namespace platform;

namespace {

std::string Cwd() {
    return std::filesystem::current_path().string();
}

TEST(FilesTest, TranslatesWindowsNamesToHostPaths) {
    struct Case {
        std::u16string name;
        std::optional<std::string> host;
    };
    const std::string cwd = Cwd();
    // Both kinds of slash separate components, and "." and ".." are resolved in the name, with
    // ".." at the root staying at the root. The link /proc/self is kept as written, not replaced
    // by its target. Network names, a drive without a root and an empty name have no host path,
    // which is nullopt and not an empty string.
    const Case cases[] = {
        {u"Z:\\", "/"},
        {u"z:/proc/self/../self", "/proc/self"},
        {u"\\proc\\.\\self", "/proc/self"},
        {u"Z:\\..\\..\\proc", "/proc"},
        {u"relative\\sub/file.txt", cwd + "/relative/sub/file.txt"},
        {u"\\\\server\\share\\x", std::nullopt},
        {u"//server/share", std::nullopt},
        {u"Q:\\x", std::nullopt},
        {u"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToHostPath(c.name), c.host) << Utf16ToUtf8(c.name);
    }
}

TEST(FilesTest, ReportsHostPathsInWindowsForm) {
    EXPECT_EQ(FromHostPath("/opt/game/tessaly"), u"Z:\\opt\\game\\tessaly");
    EXPECT_EQ(FromHostPath("/"), u"Z:\\");
    // Doubled and trailing slashes vanish, yet the root keeps its backslash, since "Z:" alone
    // would not name the root folder.
    EXPECT_EQ(FromHostPath("/opt//x/"), u"Z:\\opt\\x");
    EXPECT_EQ(CurrentDirectory(), FromHostPath(Cwd()));

    std::u16string module = ModulePath();
    EXPECT_TRUE(module.starts_with(u"Z:\\"));
    // This ties the test to the name of its executable: renaming the build target breaks it. The
    // detected path is kept in a variable so that the end of the test can show the override is
    // gone.
    EXPECT_TRUE(module.ends_with(u"\\platform_files_test")) << Utf16ToUtf8(module);
    SetModulePath(u"Z:\\opt\\tessaly\\tessaly");
    EXPECT_EQ(ModulePath(), u"Z:\\opt\\tessaly\\tessaly");
    SetModulePath(u"");
    EXPECT_EQ(ModulePath(), module);
}

TEST(FilesTest, MatchesEachComponentWithoutRegardToCase) {
    TempFolder temp;
    temp.WriteHost("Data/Main.Q8", "script");
    temp.WriteHost("Ärger/Ωmega/Файл.txt", "x");
    temp.WriteHost("Ｗide.txt", "w");

    // The result carries the spelling found on disk, not the one asked for. The next two lines ask
    // the same of Latin, Greek, Cyrillic and full-width letters, where changing ASCII letters
    // alone would find nothing.
    EXPECT_EQ(ToHostPath(temp.Win(u"data\\MAIN.q8")), temp.Host("Data/Main.Q8"));
    EXPECT_EQ(ToHostPath(temp.Win(u"äRGER/ωMEGA\\файл.TXT")), temp.Host("Ärger/Ωmega/Файл.txt"));
    EXPECT_EQ(ToHostPath(temp.Win(u"ｗIDE.txt")), temp.Host("Ｗide.txt"));
    // What does not exist keeps the case it was given, below the matched part.
    EXPECT_EQ(ToHostPath(temp.Win(u"DATA\\New\\File.Txt")), temp.Host("Data/New/File.Txt"));

    File file;
    ASSERT_TRUE(file.Open(temp.Win(u"DATA\\main.Q8"), File::kRead | File::kOpenExisting));
    // Zeroing the buffer puts a NUL after the six bytes read, which the string comparison below
    // needs to find its end.
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 6u);
    EXPECT_EQ(std::string(buffer), "script");
}

TEST(FilesTest, FindsNamesAddedToALongUnchangedFolderAfterAMiss) {
    TempFolder temp;
    temp.WriteHost("Old/Here.txt", "x");
    // The folder looks untouched for a minute, so its listing counts as settled.
    const timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr) - 60, 0}};
    // UTIME_OMIT leaves the access time alone; the second entry moves the modification time 60
    // seconds back.
    ASSERT_EQ(utimensat(AT_FDCWD, temp.Host("Old").c_str(), times, 0), 0);

    EXPECT_EQ(ToHostPath(temp.Win(u"old\\LATE.txt")), temp.Host("Old/LATE.txt"));  // a miss
    // Asking twice gives a remembered listing the chance to answer the second time. The folder
    // part is already corrected to "Old", while the missing name keeps its capitals.
    EXPECT_EQ(ToHostPath(temp.Win(u"old\\LATE.txt")), temp.Host("Old/LATE.txt"));  // still one
    EXPECT_EQ(ToHostPath(temp.Win(u"OLD\\here.TXT")), temp.Host("Old/Here.txt"));

    // Files added, renamed or removed afterwards are seen at once.
    temp.WriteHost("Old/Late.txt", "y");
    EXPECT_EQ(ToHostPath(temp.Win(u"old\\LATE.txt")), temp.Host("Old/Late.txt"));
    std::filesystem::rename(temp.Host("Old/Here.txt"), temp.Host("Old/There.txt"));
    EXPECT_EQ(ToHostPath(temp.Win(u"old\\THERE.txt")), temp.Host("Old/There.txt"));
    // The old entry must be forgotten too: the answer is "here.txt" as given, where a stale
    // listing would still say "Here.txt".
    EXPECT_EQ(ToHostPath(temp.Win(u"old\\here.txt")), temp.Host("Old/here.txt"));
}

TEST(FilesTest, CreationKeepsTheGivenCaseAndReusesAnExistingVariant) {
    TempFolder temp;
    std::filesystem::create_directory(temp.Host("Save"));
    File file;
    ASSERT_TRUE(file.Open(temp.Win(u"save\\Save01.SAV"), File::kWrite | File::kCreateAlways));
    EXPECT_EQ(file.Write("abc", 3), 3u);
    file.Close();
    EXPECT_TRUE(std::filesystem::exists(temp.Host("Save/Save01.SAV")));

    ASSERT_TRUE(file.Open(temp.Win(u"SAVE\\save01.sav"), File::kWrite | File::kCreateAlways));
    // Open succeeded, and the error code merely tells that the file was there before. It has to be
    // read before another call can replace it.
    EXPECT_EQ(LastError(), kErrorAlreadyExists);
    EXPECT_EQ(file.Write("z", 1), 1u);
    file.Close();
    // Create always empties the existing file, so "abc" leaves nothing behind the "z". The count
    // below shows that no second file was made under the other spelling.
    EXPECT_EQ(temp.ReadHost("Save/Save01.SAV"), "z");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.Host("Save")), {}), 1);
}

TEST(FilesTest, ReadingInPiecesMatchesTheFileAcrossSeeksAndAppends) {
    TempFolder temp;
    std::string bytes(40000, '\0');
    // The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, but byte 256
    // is 1792 + 1, which is 1 in eight bits. Data taken from a wrong offset therefore shows up in
    // the comparison.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
    temp.WriteHost("data.bin", bytes);
    File file;
    ASSERT_TRUE(file.Open(temp.Win(u"data.bin"), File::kRead | File::kOpenExisting));

    // Each step: seek (or not) to a position, then read a count; the bytes and Tell follow the file.
    struct Step {
        int64_t seekTo;  // -1: read on from where the last read ended
        size_t count;
    };
    // The counts land just before, on and just after multiples of 16384: 1 + 2 + 3 + 16380 ends at
    // 16386, and the read at 16383 straddles the boundary. The last three add up to 16383 + 16385
    // + 7232 = 40000, ending exactly at the end of the file.
    const Step steps[] = {{-1, 1},     {-1, 2},    {-1, 3},     {-1, 16380}, {-1, 16384}, {-1, 5},
                          {10, 2},     {16383, 2}, {-1, 20000}, {3, 40000},  {39990, 4},  {-1, 100},
                          {40000, 10}, {-1, 0},    {0, 16383},  {-1, 16385}, {-1, 7232}};
    int64_t position = 0;
    for (const Step& step : steps) {
        if (step.seekTo >= 0) {
            ASSERT_TRUE(file.Seek(step.seekTo, SeekOrigin::Begin));
            position = step.seekTo;
        }
        std::string got(step.count, '\0');
        const size_t read = file.Read(got.data(), step.count);
        // Near the end a read is cut short: from 39994 a request for 100 gives 6, and at 40000 it
        // gives 0. The position stays within the file, so the unsigned subtraction cannot wrap.
        const size_t expected = std::min<size_t>(step.count, bytes.size() - position);
        ASSERT_EQ(read, expected) << step.seekTo << " " << step.count;
        EXPECT_EQ(got.substr(0, read), bytes.substr(position, expected)) << step.seekTo << " " << step.count;
        position += static_cast<int64_t>(read);
        EXPECT_EQ(file.Tell(), position);
    }

    // A relative seek counts from the position read to, not from what was read ahead.
    ASSERT_TRUE(file.Seek(100, SeekOrigin::Begin));
    char two[2];
    ASSERT_EQ(file.Read(two, 2), 2u);
    int64_t at = 0;
    // Reading two bytes from 100 leaves the position at 102, so one back is 101, however much was
    // fetched from the disk.
    ASSERT_TRUE(file.Seek(-1, SeekOrigin::Current, &at));
    EXPECT_EQ(at, 101);
    ASSERT_EQ(file.Read(two, 2), 2u);
    EXPECT_EQ(std::string(two, 2), bytes.substr(101, 2));

    // After the end was reached, bytes appended through another handle are read.
    ASSERT_TRUE(file.Seek(0, SeekOrigin::End));
    EXPECT_EQ(file.Read(two, 2), 0u);
    File writer;
    ASSERT_TRUE(writer.Open(temp.Win(u"data.bin"), File::kWrite | File::kOpenExisting));
    // Opening an existing file does not cut it, so the writer must go to the end first or it would
    // overwrite the start.
    ASSERT_TRUE(writer.Seek(0, SeekOrigin::End));
    ASSERT_EQ(writer.Write("xyz", 3), 3u);
    writer.Close();
    ASSERT_EQ(file.Read(two, 2), 2u);
    EXPECT_EQ(std::string(two, 2), "xy");

    // A moved handle goes on where the old one stood.
    ASSERT_TRUE(file.Seek(50, SeekOrigin::Begin));
    ASSERT_EQ(file.Read(two, 1), 1u);
    File moved(std::move(file));
    EXPECT_EQ(moved.Tell(), 51);
    ASSERT_EQ(moved.Read(two, 2), 2u);
    EXPECT_EQ(std::string(two, 2), bytes.substr(51, 2));
}

// A read that reaches the end of a file ends there, but the end is taken from the file as it is, not
// as it was when it was opened: bytes appended or cut by another handle show at the next read.
TEST(FilesTest, ReadsFollowAFileThatChangesAfterItWasOpened) {
    TempFolder temp;
    // The stream is a temporary and closes at the end of the statement, so the bytes are in the
    // file before the next Read.
    const auto appendHost = [&](std::string_view bytes) {
        std::ofstream(temp.Host("f.bin"), std::ios::binary | std::ios::app)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    };
    char buffer[64] = {};
    temp.WriteHost("f.bin", "0123456789");
    File file;
    ASSERT_TRUE(file.Open(temp.Win(u"f.bin"), File::kRead | File::kOpenExisting));
    appendHost("ab");  // grown before the first read
    ASSERT_EQ(file.Read(buffer, 4), 4u);
    appendHost("cd");  // grown after the read that reached the end
    // The file now has 10 + 2 + 2 = 14 bytes and four have been read, which leaves 10. A length
    // remembered at the open or at the first read would stop short.
    ASSERT_EQ(file.Read(buffer, 64), 10u);
    EXPECT_EQ(std::string(buffer, 10), "456789abcd");
    EXPECT_EQ(file.Read(buffer, 64), 0u);
    appendHost("e");
    // A read that returned 0 is not final: the same handle, without a seek, picks up the new byte.
    ASSERT_EQ(file.Read(buffer, 64), 1u);
    EXPECT_EQ(buffer[0], 'e');

    std::filesystem::resize_file(temp.Host("f.bin"), 3);  // cut below where the handle stands
    ASSERT_TRUE(file.Seek(0, SeekOrigin::Begin));
    // The handle had read 15 bytes before the cut. Bytes kept from those reads must not be handed
    // out again, so three remain.
    ASSERT_EQ(file.Read(buffer, 64), 3u);
    EXPECT_EQ(std::string(buffer, 3), "012");
    EXPECT_EQ(file.Tell(), 3);
}

TEST(FilesTest, OpenModesFollowAccessAndCreationBits) {
    TempFolder temp;
    File file;
    // An access or creation value out of range fails before the disk is touched.
    for (uint32_t mode : {0x03u, 0x40u, 0x41u, 0x0Fu}) {
        EXPECT_FALSE(file.Open(temp.Win(u"bad.bin"), mode)) << mode;
        EXPECT_EQ(file.LastError(), kErrorInvalidParameter);
    }
    EXPECT_FALSE(std::filesystem::exists(temp.Host("bad.bin")));

    EXPECT_FALSE(file.Open(temp.Win(u"missing.bin"), 0x00));
    EXPECT_EQ(file.LastError(), kErrorFileNotFound);
    EXPECT_FALSE(file.Open(temp.Win(u"nofolder\\x.bin"), 0x00));
    // A missing folder is told apart from a missing file in a folder that exists, as in the check
    // above.
    EXPECT_EQ(file.LastError(), kErrorPathNotFound);

    ASSERT_TRUE(file.Open(temp.Win(u"a.bin"), 0x31));  // write, create always
    EXPECT_EQ(file.Write("hello", 5), 5u);
    EXPECT_EQ(file.Read(nullptr, 0), 0u);
    file.Close();
    EXPECT_FALSE(file.Open(temp.Win(u"A.BIN"), 0x11));  // create new on an existing name
    EXPECT_EQ(file.LastError(), kErrorFileExists);

    ASSERT_TRUE(file.Open(temp.Win(u"a.bin"), 0x22));  // both, open always
    EXPECT_EQ(file.Size(), 5);
    EXPECT_FALSE(file.Seek(-1, SeekOrigin::Begin));
    EXPECT_EQ(file.LastError(), kErrorNegativeSeek);
    EXPECT_EQ(file.Tell(), 0);
    int64_t position = 0;
    // Seeking past the end is allowed and does not grow the file: 5 + 2 = 7. The write at 7 makes
    // the size 8 and leaves bytes 5 and 6 as zeros.
    ASSERT_TRUE(file.Seek(2, SeekOrigin::End, &position));
    EXPECT_EQ(position, 7);
    EXPECT_EQ(file.Write("!", 1), 1u);
    EXPECT_EQ(file.Size(), 8);
    ASSERT_TRUE(file.Seek(1, SeekOrigin::Begin));
    char buffer[8] = {};
    EXPECT_EQ(file.Read(buffer, 8), 7u);
    // The length is given because the text contains NULs, and a plain literal would end at the
    // first one.
    EXPECT_EQ(std::string(buffer, 7), std::string("ello\0\0!", 7));
    file.Close();

    ASSERT_TRUE(file.Open(temp.Win(u"a.bin"), 0x00));
    EXPECT_EQ(file.Write("x", 1), 0u);
    EXPECT_EQ(file.LastError(), kErrorAccessDenied);
    file.Close();
    EXPECT_FALSE(file.Open(temp.Win(), 0x00));  // a folder is not a file
    EXPECT_EQ(file.LastError(), kErrorAccessDenied);
}

TEST(FilesTest, AttributesDeletionAndFolders) {
    TempFolder temp;
    temp.WriteHost("File.txt", "x");
    EXPECT_EQ(GetAttributes(temp.Win(u"file.TXT")), kAttributeArchive);
    EXPECT_EQ(GetAttributes(temp.Win()), kAttributeDirectory);
    EXPECT_EQ(GetAttributes(temp.Win(u"none")), kInvalidAttributes);
    chmod(temp.Host("File.txt").c_str(), 0444);
    EXPECT_EQ(GetAttributes(temp.Win(u"file.txt")), kAttributeArchive | kAttributeReadOnly);

    EXPECT_TRUE(CreateDirectory(temp.Win(u"Sub")));
    EXPECT_FALSE(CreateDirectory(temp.Win(u"SUB")));
    EXPECT_EQ(LastError(), kErrorAlreadyExists);
    EXPECT_FALSE(CreateDirectory(temp.Win(u"a\\b")));
    EXPECT_EQ(LastError(), kErrorPathNotFound);
    EXPECT_TRUE(std::filesystem::is_directory(temp.Host("Sub")));

    EXPECT_FALSE(DeleteFile(temp.Win(u"sub")));
    EXPECT_EQ(LastError(), kErrorAccessDenied);
    // The file still has mode 0444 from above; deletion succeeds all the same.
    EXPECT_TRUE(DeleteFile(temp.Win(u"FILE.txt")));
    EXPECT_FALSE(DeleteFile(temp.Win(u"file.txt")));
    EXPECT_EQ(LastError(), kErrorFileNotFound);
    EXPECT_TRUE(RemoveDirectory(temp.Win(u"sub")));

    temp.WriteHost("from.txt", "1");
    temp.WriteHost("To.txt", "2");
    // The target exists in another spelling: its content is replaced and its name on disk stays
    // "To.txt".
    EXPECT_TRUE(MoveFile(temp.Win(u"FROM.txt"), temp.Win(u"to.txt")));
    EXPECT_EQ(temp.ReadHost("To.txt"), "1");
    EXPECT_FALSE(std::filesystem::exists(temp.Host("from.txt")));
}

TEST(FilesTest, FindsEntriesByNameAndPattern) {
    TempFolder temp;
    temp.WriteHost("save/Save01.sav", "12345");
    temp.WriteHost("save/save02.SAV", "1");
    temp.WriteHost("save/readme", "");
    std::filesystem::create_directory(temp.Host("empty"));

    FindData data;
    ASSERT_TRUE(FindFirst(temp.Win(u"SAVE\\save01.sav"), data));
    EXPECT_EQ(data.name, u"Save01.sav");
    EXPECT_EQ(data.size, 5u);
    EXPECT_EQ(data.attributes, kAttributeArchive);
    EXPECT_TRUE(data.shortName.empty());
    EXPECT_GT(data.lastWriteTime, UnixSecondsToFileTime(1500000000));
    EXPECT_GE(data.creationTime, UnixSecondsToFileTime(1500000000));
    // The stamp is compared with the present within ten minutes, which catches a wrong epoch or
    // unit without depending on the exact second.
    EXPECT_NEAR(static_cast<double>(FileTimeToUnixSeconds(data.lastWriteTime)),
                static_cast<double>(time(nullptr)), 600.0);

    auto sav = FindAll(temp.Win(u"save\\*.sav"));
    ASSERT_EQ(sav.size(), 2u);
    EXPECT_EQ(sav[0].name, u"Save01.sav");
    EXPECT_EQ(sav[1].name, u"save02.SAV");
    EXPECT_EQ(FindAll(temp.Win(u"save\\save0?.*")).size(), 2u);
    EXPECT_EQ(FindAll(temp.Win(u"save\\*.*")).size(), 5u);  // ".", ".." and three files
    // "readme" has no dot, yet ".*" matches it, just as "*.*" above covers names without an
    // extension.
    EXPECT_EQ(FindAll(temp.Win(u"save\\readme.*")).size(), 1u);

    // A folder listed by "*.*" always has its "." entry, so the pattern tells whether it exists.
    ASSERT_TRUE(FindFirst(temp.Win(u"EMPTY\\*.*"), data));
    EXPECT_EQ(data.name, u".");
    EXPECT_EQ(data.attributes, kAttributeDirectory);
    EXPECT_FALSE(FindFirst(temp.Win(u"nothing\\*.*"), data));
    // The folder exists, but "." does not match "*.txt", so an empty result here says nothing
    // about the folder. A name ending in a separator gives no entry either.
    EXPECT_FALSE(FindFirst(temp.Win(u"save\\*.txt"), data));
    EXPECT_FALSE(FindFirst(temp.Win(u"save\\"), data));
}

TEST(FilesTest, MappedDrivesAndFaultInjection) {
    TempFolder temp;
    SetDriveRoot(u'c', temp.Host());
    temp.WriteHost("Game/x.txt", "x");
    EXPECT_EQ(ToHostPath(u"C:\\game\\X.TXT"), temp.Host("Game/x.txt"));
    // The drive root acts as the top, so ".." cannot reach the temporary folder's parent.
    EXPECT_EQ(ToHostPath(u"c:\\..\\..\\Game"), temp.Host("Game"));  // never above the drive root
    SetDriveRoot(u'C', "");
    EXPECT_EQ(ToHostPath(u"C:\\game"), std::nullopt);

    File file;
    // The match text is looked for inside the name without regard to case, so "THUMB" hits
    // "save01.thumb.img" and the other file opens normally.
    SetFileFaults({.failCreate = true, .match = u"THUMB"});
    EXPECT_FALSE(file.Open(temp.Win(u"save01.thumb.img"), File::kWrite | File::kCreateAlways));
    EXPECT_EQ(file.LastError(), kErrorAccessDenied);
    EXPECT_FALSE(std::filesystem::exists(temp.Host("save01.thumb.img")));
    ASSERT_TRUE(file.Open(temp.Win(u"other.img"), File::kWrite | File::kCreateAlways));
    file.Close();

    SetFileFaults({.failWrite = true, .match = {}});
    ASSERT_TRUE(file.Open(temp.Win(u"w.img"), File::kWrite | File::kCreateAlways));
    EXPECT_EQ(file.Write("abc", 3), 0u);
    EXPECT_EQ(file.LastError(), kErrorDiskFull);
    ClearFileFaults();
    // The handle opened under the fault writes normally once it is cleared, so faults are looked
    // up at each write and not fixed at the open.
    EXPECT_EQ(file.Write("abc", 3), 3u);
}

TEST(FilesTest, FoldsNamesLikeTheWindowsUpperCaseTable) {
    EXPECT_TRUE(NamesEqualIgnoringCase(u"data\\main.q8", u"DATA\\MAIN.Q8"));
    EXPECT_TRUE(NamesEqualIgnoringCase(u"ÿéœ", u"ŸÉŒ"));
    // Both forms of the small sigma fold to the same capital. Hiragana and katakana, tested next,
    // are different letters and not a case pair.
    EXPECT_TRUE(NamesEqualIgnoringCase(u"ςσάё", u"ΣΣΆЁ"));
    EXPECT_FALSE(NamesEqualIgnoringCase(u"あ", u"ア"));
    EXPECT_FALSE(NamesEqualIgnoringCase(u"a", u"ab"));
}

}  // namespace
