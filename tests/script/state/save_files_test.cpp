/*
 * Checks the save slot header's byte layout, slot file names and the replacing of files on disk.
 * Header tests compare the writer's output with a header laid out by hand, then feed the reader
 * whole, cut and altered copies of it through memory streams. File tests write below a temporary
 * folder, where injected faults make creating or writing fail, and then look at what is left on
 * the host disk. Those faults stay set until cleared, so the fixture clears them after each test.
 */
#include "script/state/save_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/core/stream.h"
#include "platform/files/files.h"
#include "tests/support/slot_file_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

using slot_file_fixture::HandHeader;
using slot_file_fixture::HandInfo;

std::string Bytes(TMemoryStream& stream) {
    // The size is passed explicitly because the header holds zero bytes, at which a plain C string
    // would end.
    return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), stream.Size());
}

bool Read(const std::string& bytes, TSaveSlotInfo& info) {
    TMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return save_files::ReadSlotHeader(stream, info);
}

TEST(SlotHeaderTest, TextsOfOneTwoAndNoCharactersGiveLengthThirtyAndTheLaidOutBytes) {
    // The 30 bytes are 18 of fixed fields plus the texts in 16-bit units, each with its
    // terminator: 4 + 6 + 2. The 13 bytes in front are the 8 of magic and version, the escape byte
    // and the 4-byte length.
    EXPECT_EQ(save_files::HeaderLength(HandInfo()), 30);
    TMemoryStream stream;
    ASSERT_TRUE(save_files::WriteSlotHeader(stream, HandInfo()));
    EXPECT_EQ(Bytes(stream), HandHeader());
    EXPECT_EQ(stream.Size(), 13u + 30u);
}

TEST(SlotHeaderTest, ReaderTakesEveryFieldSkipsBytesBeforeTheEscapeAndStopsAtTheBody) {
    // The explicit length 5 keeps the zero inside the literal; without it the string would stop
    // after "xyz".
    for (const std::string& before : {std::string(), std::string("xyz\0\x7F", 5)}) {
        const std::string bytes = HandHeader(before) + "BODY";
        TMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()));
        TSaveSlotInfo info;
        info.path = u"kept";
        ASSERT_TRUE(save_files::ReadSlotHeader(stream, info)) << before.size();
        EXPECT_EQ(info, HandInfo(u"kept")) << "every field read, the path untouched";
        EXPECT_EQ(stream.Tell(), bytes.size() - 4) << "at the body";
    }
}

TEST(SlotHeaderTest, ForeignCutShortAndMislengthedHeadersAreRefused) {
    const std::string good = HandHeader();
    TSaveSlotInfo info;
    // Each proper prefix is tried, from no bytes up to one byte short of the whole header.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        EXPECT_FALSE(Read(good.substr(0, cut), info)) << "cut at " << cut;
    }
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Lengths 28 and 32 miss the right 30 by one 16-bit character either way, and four 0xFF bytes
    // read as -1.
    const Case cases[] = {
        {"other magic", "Q8SW" + good.substr(4)},
        {"other version", "Q8SV0451" + good.substr(8)},
        {"no escape byte", "Q8SV0461" + std::string(40, 'x')},
        {"length 28", HandHeader("", {"\x1C\0\0\0", 4})},
        {"length 32", HandHeader("", {"\x20\0\0\0", 4})},
        {"length negative", HandHeader("", {"\xFF\xFF\xFF\xFF", 4})},
    };
    for (const Case& c : cases) {
        // A fresh info for each case, so that a text left by an earlier read cannot upset the
        // check below.
        info = TSaveSlotInfo{};
        EXPECT_FALSE(Read(c.bytes, info)) << c.name;
        EXPECT_TRUE(info.text1.empty()) << c.name << ": nothing taken";
    }
}

TEST(SlotHeaderTest, ALineFeedEndsATextOnReadingAndIsNeverWrittenInsideOne) {
    // A header whose first text ends with a line feed instead of a 0.
    std::string bytes = HandHeader();
    // The first text starts at byte 31 (13 + 18); its "A" takes two bytes, so 33 is the low byte
    // of its terminator.
    bytes[31 + 2] = '\n';
    TSaveSlotInfo info;
    ASSERT_TRUE(Read(bytes, info));
    EXPECT_EQ(info.text1, u"A");

    TSaveSlotInfo written = HandInfo();
    // A line feed or a zero inside a text would end it early on reading, so the writer puts a
    // space in place of each.
    written.text1 = u"一\n二";
    written.text3 = std::u16string(u"x\0y", 3);
    TMemoryStream stream;
    ASSERT_TRUE(save_files::WriteSlotHeader(stream, written));
    // Writing leaves the position at the end, so the stream is rewound before it is read.
    stream.Seek(0, kSeekBegin);
    ASSERT_TRUE(save_files::ReadSlotHeader(stream, info));
    EXPECT_EQ(info.text1, u"一 二");
    EXPECT_EQ(info.text2, u"日本");
    EXPECT_EQ(info.text3, u"x y");
}

TEST(SlotNameTest, PatternTakesTheFileNumber) {
    EXPECT_EQ(save_files::FormatSlotName(u"save\\save%02d.sav", 1), u"save\\save01.sav");
    EXPECT_EQ(save_files::FormatSlotName(u"save\\save%02d.sav", 10), u"save\\save10.sav");
    // The 2 in %02d is a minimum width, so 100 keeps its three digits.
    EXPECT_EQ(save_files::FormatSlotName(u"save\\save%02d.img", 100), u"save\\save100.img");
}

class ReplacingWriteTest : public testing::Test {
  protected:
    void TearDown() override { platform::ClearFileFaults(); }
    bool Write(const std::string& bytes) {
        return save_files::WriteFileReplacing(path_, bytes.data(), bytes.size());
    }
    // The temporary file is the target's name with ".tmp" added, in the same folder.
    bool NoTemporaryLeft() { return !std::filesystem::exists(folder_.Host("save/save01.sav.tmp")); }

    // Must stay declared before path_, whose initializer calls it.
    TempFolder folder_;
    std::u16string path_ = folder_.Win(u"save\\save01.sav");
};

TEST_F(ReplacingWriteTest, MakesTheFolderAndReplacesTheOldFile) {
    ASSERT_TRUE(Write("first save"));
    EXPECT_EQ(folder_.ReadHost("save/save01.sav"), "first save");
    // Shorter than the first content, so a tail of the old file left behind would show.
    ASSERT_TRUE(Write("second"));
    EXPECT_EQ(folder_.ReadHost("save/save01.sav"), "second");
    EXPECT_TRUE(NoTemporaryLeft());
}

TEST_F(ReplacingWriteTest, AWriteThatFailsAnywhereLeavesTheOldFileAndAnswersFalse) {
    folder_.WriteHost("save/save01.sav", "old save");
    // The disk fills after the first bytes: the stream's later writes come short.
    const bool written = save_files::WriteFileReplacing(path_, [](TStream& stream) {
        // These five bytes go through before the fault is set, so the failure comes in the middle
        // of the file.
        if (stream.Write("new s", 5) != 5) return false;
        platform::SetFileFaults({.failWrite = true, .match = u"save01"});
        return stream.Write("ave", 3) == 3;
    });
    EXPECT_FALSE(written);
    EXPECT_EQ(folder_.ReadHost("save/save01.sav"), "old save");
    EXPECT_TRUE(NoTemporaryLeft());
    // Without the fault, the next failure can come from the callback's own false alone.
    platform::ClearFileFaults();

    // The writer gives up by itself half-way.
    EXPECT_FALSE(save_files::WriteFileReplacing(path_, [](TStream& stream) {
        stream.Write("half", 4);
        return false;
    }));
    EXPECT_EQ(folder_.ReadHost("save/save01.sav"), "old save");

    // No file can be created.
    platform::SetFileFaults({.failCreate = true, .match = u"save01"});
    EXPECT_FALSE(Write("new save"));
    EXPECT_EQ(folder_.ReadHost("save/save01.sav"), "old save");
    EXPECT_TRUE(NoTemporaryLeft());
}

TEST_F(ReplacingWriteTest, ATargetThatIsAFolderIsNotWritten) {
    std::filesystem::create_directories(folder_.Host("save/save01.sav"));
    EXPECT_FALSE(Write("new save"));
    EXPECT_TRUE(std::filesystem::is_directory(folder_.Host("save/save01.sav")));
    EXPECT_TRUE(NoTemporaryLeft());
    // A file where the folder should be.
    folder_.WriteHost("blocked", "x");
    // "blocked" is a plain file, so the folder the target needs cannot be made.
    EXPECT_FALSE(save_files::WriteFileReplacing(folder_.Win(u"blocked\\save01.sav"), "y", 1));
}

}  // namespace
