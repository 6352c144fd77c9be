/*
 * Checks a store that keeps values under keys in the sections of an ini file, and what it reports
 * when a write fails. SetFile comes first and fixes path and section; SetSection then moves to
 * another section of the same file. Values are read back through a second object, the same one or
 * the platform layer. The profile folder, the working directory and the file faults are shared by
 * the whole program, so a test that changes them puts them back.
 */
#include "foundation/core/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/files/ini.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(ProfileTest, RoundTripThroughASecondObject) {
    TempFolder temp;
    const std::u16string path = temp.Win(u"game.ini");
    {
        // The block ends the writer before the reader starts, so nothing can come from the
        // writer's own members.
        TProfile writer;
        ASSERT_TRUE(writer.SetFile(path, u"Status"));
        EXPECT_TRUE(writer.WriteInt(u"Windowed", -5));
        EXPECT_TRUE(writer.WriteString(u"WindowPos", u"12,34"));
        EXPECT_TRUE(writer.WriteString(u"Font", u"ＭＳ ゴシック"));
        EXPECT_TRUE(writer.WriteString(u"Junk", u"12abc"));
        EXPECT_TRUE(writer.WriteString(u"Hex", u"0x1F"));
        EXPECT_TRUE(writer.WriteString(u"Octal", u"010"));
        EXPECT_TRUE(writer.WriteString(u"Huge", u"99999999999"));
        // The mode tells the last kind of access: 2 after a write, 1 after a read, and 0 once
        // EndAccess has run.
        EXPECT_EQ(writer.GetMode(), 2);
        EXPECT_TRUE(writer.SetSection(u"Q8Status"));
        EXPECT_TRUE(writer.WriteInt(u"Volume", 80));
        EXPECT_TRUE(writer.DeleteKey(u"Volume"));
    }
    TProfile reader;
    // Sections and keys are found whatever their case: status here finds Status.
    ASSERT_TRUE(reader.SetFile(path, u"status"));
    EXPECT_EQ(reader.ReadInt(u"windowed", 0), -5);
    // Numbers are read up to the first character that does not fit, so 12abc gives 12. 0x1F is
    // taken as hex, 010 as octal, and a value too large stops at INT32_MAX. The default serves
    // missing keys alone: Font exists, so it gives 0 and not 7.
    EXPECT_EQ(reader.ReadInt(u"Junk", 0), 12);
    EXPECT_EQ(reader.ReadInt(u"Hex", 0), 31);
    EXPECT_EQ(reader.ReadInt(u"Octal", 0), 8);
    EXPECT_EQ(reader.ReadInt(u"Huge", 0), INT32_MAX);
    EXPECT_EQ(reader.ReadInt(u"Font", 7), 0);  // no digits
    EXPECT_EQ(reader.ReadInt(u"Missing", 42), 42);
    EXPECT_EQ(reader.ReadInt(u"Missing", -42), -42);
    EXPECT_EQ(reader.GetMode(), 1);
    EXPECT_EQ(reader.ReadString(u"WINDOWPOS", u""), u"12,34");
    EXPECT_EQ(reader.ReadString(u"Font", u""), u"ＭＳ ゴシック");

    char16_t buffer[8];
    EXPECT_EQ(reader.ReadString(u"Missing", buffer, 8, u"default"), buffer);
    EXPECT_EQ(std::u16string(buffer), u"default");
    // A size of 4 leaves room for three units and the terminating zero, so the text is cut behind
    // the space.
    reader.ReadString(u"Font", buffer, 4, u"");
    EXPECT_EQ(std::u16string(buffer), u"ＭＳ ");

    reader.SetSection(u"Q8Status");
    // The writer deleted Volume, so the default comes back.
    EXPECT_EQ(reader.ReadInt(u"Volume", 100), 100);
    size_t size = 99;
    EXPECT_EQ(reader.ReadBlob(u"Font", &size), nullptr);
    EXPECT_TRUE(reader.EndAccess());
    EXPECT_EQ(reader.GetMode(), 0);
}

TEST(ProfileTest, FileAndSectionDefaults) {
    TempFolder temp;
    platform::SetProfileFolder(temp.Win());
    TProfile profile;
    // An empty name stands for win.ini in the profile folder, and a section left out is Main.
    ASSERT_TRUE(profile.SetFile(u""));
    EXPECT_EQ(profile.GetFile(), u"win.ini");
    EXPECT_EQ(profile.GetSection(), u"Main");
    EXPECT_TRUE(profile.WriteInt(u"k", 1));
    EXPECT_EQ(platform::GetProfileString(temp.Win(u"win.ini"), u"Main", u"k", u""), u"1");
    platform::SetProfileFolder(u"");

    // A relative path creates its folder below the working directory.
    std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(temp.Host());
    TProfile relative;
    EXPECT_TRUE(relative.SetFile(u"save\\deep\\x.ini", u"S"));
    EXPECT_TRUE(std::filesystem::is_directory(temp.Host("save/deep")));
    // The bytes are stored as hex digits with a checksum byte behind them: 1 + 2 gives the final
    // 03.
    EXPECT_TRUE(relative.WriteStruct(u"Blob", "\x01\x02", 2));
    EXPECT_EQ(relative.ReadString(u"blob", u""), u"010203");
    // Leaves the temporary folder while it still exists, so later tests do not start in a removed
    // one.
    std::filesystem::current_path(saved);

    // A folder that cannot be made: false, but path and section are kept.
    temp.WriteHost("file", "x");
    // "file" is a plain file, so no folder can be made below it.
    TProfile blocked;
    EXPECT_FALSE(blocked.SetFile(temp.Win(u"file\\sub\\a.ini"), u"S"));
    EXPECT_EQ(blocked.GetFile(), temp.Win(u"file\\sub\\a.ini"));
    EXPECT_EQ(blocked.GetSection(), u"S");
}

// The store keeps why its first write failed, for the one line the application prints.
TEST(ProfileTest, KeepsTheFirstWriteFailureUntilAnotherFileIsSet) {
    TempFolder temp;
    temp.WriteHost("game.ini", "[Status]\r\nWindowed=1\r\n");
    ASSERT_EQ(chmod(temp.Host("game.ini").c_str(), 0444), 0);
    TProfile profile;
    ASSERT_TRUE(profile.SetFile(temp.Win(u"game.ini"), u"Status"));
    EXPECT_EQ(profile.GetStoreName(), u"game.ini");
    EXPECT_TRUE(profile.WriteInt(u"Windowed", 1));  // nothing changes
    EXPECT_EQ(profile.GetWriteFailure(), u"");
    EXPECT_FALSE(profile.WriteInt(u"Windowed", 0));
    EXPECT_EQ(profile.GetWriteFailure(), u"the file is read-only");

    // The cause of failure changes here: the file becomes writable, but creating it fails. The
    // delete fails for the new reason while the first one is still reported.
    platform::SetFileFaults({.failCreate = true, .match = u"game.ini"});
    ASSERT_EQ(chmod(temp.Host("game.ini").c_str(), 0644), 0);
    EXPECT_FALSE(profile.DeleteKey(u"Windowed"));
    EXPECT_EQ(profile.GetWriteFailure(), u"the file is read-only");
    // Setting a file clears the kept reason even when the path is the same, so the next failed
    // write reports its own.
    ASSERT_TRUE(profile.SetFile(temp.Win(u"game.ini"), u"Status"));
    EXPECT_EQ(profile.GetWriteFailure(), u"");
    EXPECT_FALSE(profile.WriteStruct(u"Blob", "\x01", 1));
    EXPECT_EQ(profile.GetWriteFailure(), u"its folder cannot be written");
    platform::ClearFileFaults();
    EXPECT_EQ(temp.ReadHost("game.ini"), "[Status]\r\nWindowed=1\r\n");
}

}  // namespace
