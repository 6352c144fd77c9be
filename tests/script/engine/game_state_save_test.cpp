/*
 * Checks how the game-state core stores its state on disk: numbered slot files, a common save
 * shared by the whole game, and thumbnails. A slot save puts a header in front of the bytes in the
 * core's snapshot stream, and a load hands those bytes back through RestoreSnapshot. Slots count
 * from 0 and their files from 1, and the slot table has to be filled by ScanSaveSlots before a
 * slot can be saved, loaded or deleted. The common save is written when the engine shuts down and
 * read when it starts, so its tests restart the engine with changed files in between. Failures are
 * provoked with injected file faults, damaged bytes, and folders or files standing where the other
 * kind is expected.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/core/state_archive.h"
#include "platform/files/files.h"
#include "script/messages/document_manager.h"
#include "script/messages/message_window.h"
#include "script/state/save_files.h"
#include "script/vm/script_value.h"
#include "script/vm/variable_memory.h"
#include "tests/support/engine_frame_fixture.h"
#include "tests/support/game_state_fixture.h"
#include "tests/support/slot_file_fixture.h"

using game_state_fixture::GameStateFixture;

namespace {

// Takes the whole buffer, wherever the stream's position stands. The explicit size keeps zero
// bytes, which headers and UTF-16 texts are full of.
std::string Bytes(TMemoryStream& stream) {
    return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), stream.Size());
}

// Writes from the start of the stream, so a snapshot that was read or written before gets its new
// content at the front and not behind the old.
void SetBytes(TMemoryStream& stream, const std::string& bytes) {
    stream.Rewind();
    stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// A slot file laid out by hand: the fixture's header, then the body.
std::string HandSlotFile(const std::string& body, const std::string& before = "",
                         const std::string& length = {"\x1E\0\0\0", 4}) {
    // The default length 0x1E, 30, is the one that agrees with the fixture's texts; a test passes
    // another value to make header and texts disagree. The length strings need their explicit size
    // of 4, as a plain literal would end at the first zero byte.
    return slot_file_fixture::HandHeader(before, length) + body;
}

// ---- slot files ----

class SaveSlotsTest : public GameStateFixture {
  protected:
    // File faults are set for the whole process, and a failed ASSERT leaves a test before its own
    // ClearFileFaults. Clearing them here keeps them out of the next test.
    void TearDown() override {
        platform::ClearFileFaults();
        GameStateFixture::TearDown();
    }
    // Takes the file number, which is the slot index plus one: slot 0 is save01.sav, slot 9 is
    // save10.sav.
    std::string SlotFile(int number) {
        char name[32];
        std::snprintf(name, sizeof name, "save/save%02d.sav", number);
        return name;
    }
    // Also true for a folder of that name, not just for a plain file.
    bool Exists(const std::string& relative) { return std::filesystem::exists(folder_.Host(relative)); }
};

// Pins the shift by one between slot index and file number at both ends of the table. The limit
// comes from the settings when the slots are scanned.
TEST_F(SaveSlotsTest, WithRecordMaxTenSlotsZeroToNineAreSave01ToSave10) {
    settings_->recordMax = 10;
    ASSERT_TRUE(core_->ScanSaveSlots());
    ASSERT_EQ(core_->GetSlotCount(), 10);
    SetBytes(core_->GetSnapshot(), "BODY");
    for (int32_t slot = 0; slot < 10; ++slot) EXPECT_TRUE(core_->Save(slot)) << slot;
    EXPECT_FALSE(core_->Save(10));
    for (int number = 1; number <= 10; ++number) EXPECT_TRUE(Exists(SlotFile(number))) << number;
    // Number 0 is the common save's file, save00.sav, so a slot landing on it would overwrite
    // shared data.
    EXPECT_FALSE(Exists(SlotFile(0)));
    EXPECT_FALSE(Exists(SlotFile(11)));

    // A second scan fills the table from the files themselves, not from what Save left in it.
    ASSERT_TRUE(core_->ScanSaveSlots());
    EXPECT_EQ(core_->GetSlotInfo(0).path, folder_.Win(u"save\\save01.sav"));
    EXPECT_EQ(core_->GetSlotInfo(9).path, folder_.Win(u"save\\save10.sav"));
}

// One unreadable file must not fail the scan or shift the slots after it; its own entry just stays
// at the default values.
TEST_F(SaveSlotsTest, ScanTakesValidHeadersAndCountsEveryOtherFileAsAnEmptySlot) {
    struct Case {
        const char* name;
        std::string bytes;  // empty: a folder of the slot's name
        bool valid;
    };
    const std::string good = HandSlotFile("BODY");
    // The first cut, at 35 bytes, ends inside the texts; the second has the eight signature bytes
    // but no escape byte 0x1B after them. The disagreeing length is 0x20, 32, where the texts make
    // it 30.
    const Case cases[] = {
        {"valid", HandSlotFile("BODY"), true},
        {"bytes before the escape", HandSlotFile("BODY", "xyz"), true},
        {"foreign", "RIFF\x10\0\0\0WAVEfmt ", false},
        {"cut in the texts", good.substr(0, 35), false},
        {"cut before the escape", "Q8SV0461", false},
        {"length disagrees", HandSlotFile("BODY", "", {"\x20\0\0\0", 4}), false},
        {"folder", "", false},
    };
    // One slot more than there are cases, so the last one has no file at all: 7 cases give 8
    // slots.
    settings_->recordMax = static_cast<int32_t>(std::size(cases)) + 1;
    for (size_t i = 0; i < std::size(cases); ++i) {
        if (cases[i].bytes.empty()) {
            std::filesystem::create_directories(folder_.Host(SlotFile(static_cast<int>(i) + 1)));
        } else {
            folder_.WriteHost(SlotFile(static_cast<int>(i) + 1), cases[i].bytes);
        }
    }
    ASSERT_TRUE(core_->ScanSaveSlots());
    ASSERT_EQ(core_->GetSlotCount(), static_cast<int32_t>(std::size(cases)) + 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const TSaveSlotInfo& info = core_->GetSlotInfo(static_cast<int32_t>(i));
        // The digit is built by adding to '1', which holds for up to nine cases.
        const std::u16string path = folder_.Win(u"save\\save0") + static_cast<char16_t>(u'1' + i) + u".sav";
        EXPECT_EQ(info, cases[i].valid ? slot_file_fixture::HandInfo(path) : TSaveSlotInfo{})
            << cases[i].name;
    }
    EXPECT_TRUE(core_->GetSlotInfo(static_cast<int32_t>(std::size(cases))).path.empty()) << "no file";
}

// AnySave looks at the disk and needs no scan first. It goes by name, number and being a plain
// file, and does not look at the content.
TEST_F(SaveSlotsTest, AnySaveLooksForAPlainSlotFileUpToRecordMax) {
    EXPECT_FALSE(core_->AnySave());
    std::filesystem::create_directories(folder_.Host(SlotFile(1)));
    folder_.WriteHost(SlotFile(9), "beyond RecordMax 8");
    EXPECT_FALSE(core_->AnySave()) << "a folder and a file numbered above RecordMax";
    folder_.WriteHost(SlotFile(8), "not even a save");
    EXPECT_TRUE(core_->AnySave());
}

// Compares whole files byte by byte, so a change in the header's layout shows here even if reading
// and writing still agree with each other.
TEST_F(SaveSlotsTest, SavingTwiceWritesTheSameBodyWithRisingCountersBehindTheHeader) {
    ASSERT_TRUE(core_->ScanSaveSlots());
    SetBytes(core_->GetSnapshot(), "SNAPSHOT");
    core_->SetRecordTexts(u"一", u"二三");
    core_->SetSaveTitle(u"");
    core_->SetRecordCodes(5, -6);
    ASSERT_TRUE(core_->Save(2));
    const std::string first = folder_.ReadHost(SlotFile(3));
    ASSERT_TRUE(core_->Save(2));
    const std::string second = folder_.ReadHost(SlotFile(3));

    // Texts of 1, 2 and 0 characters: N = 30. The fake wall clock stands at 1700000000.
    const auto header = [](char counter) {
        // The length counts what follows it: 8 + 1 + 9 + 12 = 30 = 0x1E. Numbers are
        // little-endian: 00 F1 53 65 is 0x6553F100, 1700000000, and FA FF FF FF is -6. The texts
        // are UTF-16 with a zero unit after each, so the empty title is just two zero bytes.
        return std::string("Q8SV0461\x1B\x1E\0\0\0", 13) + std::string("\x00\xF1\x53\x65\0\0\0\0", 8) +
               std::string(1, counter) + std::string("\0\x05\0\0\0\xFA\xFF\xFF\xFF", 9) +
               std::string("\x00\x4E\0\0\x8C\x4E\x09\x4E\0\0\0\0", 12);
    };
    EXPECT_EQ(first, header('\x01') + "SNAPSHOT");
    EXPECT_EQ(second, header('\x02') + "SNAPSHOT");
    // Save brings the slot's entry up to date itself; no scan has run since.
    EXPECT_EQ(core_->GetSlotInfo(2).saveCounter, 2);
    EXPECT_EQ(core_->GetSlotInfo(2).path, folder_.Win(u"save\\save03.sav"));
    EXPECT_EQ(core_->GetSlotInfo(2).text2, u"二三");

    // A record value gives its string at save time in place of the default text.
    auto value = std::make_unique<TStringConstant>(u"第二話");
    // The core takes ownership of the value. The null second provider leaves text2 at its default,
    // as the last check shows.
    core_->SetRecordInfoProviders(std::move(value), nullptr);
    ASSERT_TRUE(core_->Save(2));
    ASSERT_TRUE(core_->ScanSaveSlots());
    EXPECT_EQ(core_->GetSlotInfo(2).text1, u"第二話");
    EXPECT_EQ(core_->GetSlotInfo(2).text2, u"二三");
}

// Two ways to fail: a write error over an existing save, and a folder in the file's place. The
// player's earlier save must survive the first.
TEST_F(SaveSlotsTest, AFailedSaveAnswersFalseAndLeavesTheOldFileAndItsEntry) {
    ASSERT_TRUE(core_->ScanSaveSlots());
    SetBytes(core_->GetSnapshot(), "OLD");
    ASSERT_TRUE(core_->Save(0));
    const std::string old = folder_.ReadHost(SlotFile(1));
    SetBytes(core_->GetSnapshot(), "NEW STATE");

    // Limited to names with save01, so the save to the second slot further down fails for its own
    // reason.
    platform::SetFileFaults({.failWrite = true, .match = u"save01"});
    EXPECT_FALSE(core_->Save(0));
    platform::ClearFileFaults();
    std::filesystem::create_directories(folder_.Host(SlotFile(2)));
    EXPECT_FALSE(core_->Save(1)) << "the slot's name is a folder";

    EXPECT_EQ(folder_.ReadHost(SlotFile(1)), old);
    EXPECT_EQ(core_->GetSlotInfo(0).saveCounter, 1) << "the entry still describes the file";
    // A failed attempt uses up a counter too: 1 for the good save, 2 and 3 for the failed ones.
    // The counter can therefore run ahead of the entries.
    EXPECT_EQ(core_->GetSaveCounter(), 3);
    // No half-written temporary file may stay beside the slot file.
    EXPECT_FALSE(Exists("save/save01.sav.tmp"));
}

TEST_F(SaveSlotsTest, SaveLoadAndDeleteOutsideTheScannedTableDoNothing) {
    SetBytes(core_->GetSnapshot(), "STATE");
    EXPECT_FALSE(core_->Save(0)) << "nothing scanned yet";
    // A refused save does not even create the folder.
    EXPECT_FALSE(Exists("save"));
    ASSERT_TRUE(core_->ScanSaveSlots());
    // The two indices next to the table's ends, which holds slots 0 to 7 here.
    for (int32_t slot : {-1, 8}) {
        EXPECT_FALSE(core_->Save(slot)) << slot;
        EXPECT_FALSE(core_->Load(slot)) << slot;
        EXPECT_FALSE(core_->DeleteSave(slot)) << slot;
    }
    EXPECT_FALSE(Exists(SlotFile(9)));
    // Refused before anything is tried, so no counter is used up, unlike a save that fails while
    // writing.
    EXPECT_EQ(core_->GetSaveCounter(), 0);
}

// Deleting touches the file but not the table, so a caller that shows the slots has to scan again.
// A second delete answers false because no file is left.
TEST_F(SaveSlotsTest, DeleteSaveRemovesTheFileAndTheNextScanShowsTheSlotEmpty) {
    ASSERT_TRUE(core_->ScanSaveSlots());
    ASSERT_TRUE(core_->Save(4));
    EXPECT_TRUE(core_->DeleteSave(4));
    EXPECT_FALSE(Exists(SlotFile(5)));
    EXPECT_FALSE(core_->DeleteSave(4)) << "nothing left to delete";
    EXPECT_FALSE(core_->GetSlotInfo(4).path.empty()) << "the table waits for a scan";
    ASSERT_TRUE(core_->ScanSaveSlots());
    EXPECT_TRUE(core_->GetSlotInfo(4).path.empty());
}

// A game-state core that notes the snapshot it is asked to restore and answers as told.
class RestoreProbe : public gCore {
  public:
    // Load has already put the file's body into the snapshot when it calls this. The copy is
    // needed because Load puts the old snapshot back if the answer is false.
    bool RestoreSnapshot() override {
        restored = Bytes(GetSnapshot());
        return answer;
    }
    bool answer = true;
    std::string restored;
};

TEST_F(SaveSlotsTest, LoadRestoresTheBodyAndCountsOnFromTheHeader) {
    folder_.WriteHost(SlotFile(1), HandSlotFile("LOADED"));
    // A core of its own beside the engine's, with the same save folder, so it needs its own scan.
    RestoreProbe probe;
    ASSERT_TRUE(probe.ScanSaveSlots());
    SetBytes(probe.GetSnapshot(), "BEFORE");

    ASSERT_TRUE(probe.Load(0));
    EXPECT_EQ(probe.restored, "LOADED");
    EXPECT_EQ(Bytes(probe.GetSnapshot()), "LOADED");
    // Play time and counter come from the hand-made header, not from the body, which is plain text
    // here.
    EXPECT_EQ(probe.GetPlayTime(), 600);
    EXPECT_EQ(probe.GetSaveCounter(), 7);

    // Saving at once writes the loaded state with the next counter.
    ASSERT_TRUE(probe.Save(1));
    TSaveSlotInfo info;
    TMemoryStream saved;
    ASSERT_TRUE(saved.LoadFile(folder_.Win(u"save\\save02.sav")));
    ASSERT_TRUE(save_files::ReadSlotHeader(saved, info));
    EXPECT_EQ(info.saveCounter, 8);
    EXPECT_EQ(info.playTime, 600);
    // ReadSlotHeader leaves the position just behind the header, so the rest of the file is the
    // body.
    EXPECT_EQ(Bytes(saved).substr(saved.Tell()), "LOADED");
}

// Covers a failure after the body was swapped in, where everything must be put back, and failures
// before that, where RestoreSnapshot must not be reached.
TEST_F(SaveSlotsTest, ALoadThatFailsKeepsTheSnapshotAndTheCounters) {
    folder_.WriteHost(SlotFile(1), HandSlotFile("BROKEN"));
    // Length 0x1C is 28, two less than the texts need.
    folder_.WriteHost(SlotFile(2), HandSlotFile("SHIFTED", "", {"\x1C\0\0\0", 4}));
    RestoreProbe probe;
    ASSERT_TRUE(probe.ScanSaveSlots());
    SetBytes(probe.GetSnapshot(), "BEFORE");

    probe.answer = false;
    EXPECT_FALSE(probe.Load(0));
    // Shows that the restore was really tried, so the old snapshot found below was put back and
    // not merely left alone.
    EXPECT_EQ(probe.restored, "BROKEN");
    EXPECT_EQ(Bytes(probe.GetSnapshot()), "BEFORE");
    EXPECT_EQ(probe.GetPlayTime(), 0);
    EXPECT_EQ(probe.GetSaveCounter(), 0);

    // A header whose length disagrees with its texts is never restored.
    probe.answer = true;
    // Emptied so that a call to RestoreSnapshot would show as a non-empty string.
    probe.restored.clear();
    EXPECT_FALSE(probe.Load(1));
    EXPECT_EQ(probe.restored, "");
    EXPECT_EQ(Bytes(probe.GetSnapshot()), "BEFORE");
    EXPECT_FALSE(probe.Load(2)) << "no file";
}

// ---- the common save ----

class CommonSaveTest : public GameStateFixture {
  protected:
    void TearDown() override {
        platform::ClearFileFaults();
        GameStateFixture::TearDown();
    }
    // Asked from the engine at each use, since a restart in the middle of a test may leave an
    // older reference behind.
    gMemory& Memory() { return *engine_.GetMemory(); }
    TImgDispTable& Table() { return core_->GetImgDispTable(); }
    // Values in every part of the common save: the first common integer, image bit 3, and (in
    // gCore's own section) the total play time.
    void SetValues() {
        Memory().SetInt(1, 0, 4321);
        // A failed ASSERT leaves just this helper, not the calling test.
        ASSERT_TRUE(Table().Create(16));
        Table().Set(3);
        core_->SetTotalGameTime(5000);
    }
    // Wipes what SetValues set, so that a later check can pass only if reading brought the values
    // back. Creating the table again drops bit 3.
    void ClearValues() {
        Memory().SetInt(1, 0, 0);
        ASSERT_TRUE(Table().Create(16));
        core_->SetTotalGameTime(0);
    }
    // The parts' own sections in the order of a common file.
    std::string Parts(bool withCore, bool withMemory, bool withTable) {
        // Expected bytes come from the parts' own serializers, so these tests check which part
        // goes into which file and in what order, not the layout inside a part.
        TMemoryStream stream;
        TStateArchive archive(&stream, true, false);
        if (withCore) core_->SerializeCommon(archive);
        if (withMemory) Memory().SerializeCommon(archive);
        if (withTable) Table().Serialize(archive);
        return Bytes(stream);
    }
    bool Exists(const std::string& relative) { return std::filesystem::exists(folder_.Host(relative)); }
    // Ends the engine (which writes the common save), lets `between` change the files, and starts it
    // again (which reads them).
    template <typename Between>
    bool Restart(Between between) {
        // The order matters: Shutdown writes the files, so a change made earlier would be
        // overwritten, and Init reads them, so a later one would go unseen. core_ is fetched again
        // afterwards; pointers taken from the old core must not be kept.
        engine_.Shutdown();
        between();
        const bool started = engine_.Init(&window_, nullptr, &master_, &input_);
        core_ = engine_.GetCore();
        return started;
    }
};

TEST_F(CommonSaveTest, FilesFollowTheSplittingRules) {
    struct Case {
        const char* name;
        std::u16string memory, table;
        std::string common, memoryFile, tableFile;  // expected parts: 'c' core, 'm' memory, 't' table
    };
    // An empty name, or the common file's name in any letter case, means the common file. A table
    // without a file of its own goes into the common file and, if the variables have their own
    // file, behind them as well: "ct" and "mt". Naming the variables' file for the table puts it
    // there alone.
    const Case cases[] = {
        {"nothing separate", u"", u"", "cmt", "", ""},
        {"both name the common file", u"save\\save00.sav", u"save\\save00.sav", "cmt", "", ""},
        {"the common file in other case", u"SAVE\\Save00.SAV", u"", "cmt", "", ""},
        {"variables apart, table empty", u"save\\mem.sav", u"", "ct", "mt", ""},
        {"variables apart, table common", u"save\\mem.sav", u"save\\save00.sav", "ct", "mt", ""},
        {"table with the variables", u"save\\mem.sav", u"save\\mem.sav", "c", "mt", ""},
        {"three files", u"save\\mem.sav", u"save\\img.sav", "c", "m", "t"},
        {"table apart only", u"", u"save\\img.sav", "cm", "", "t"},
    };
    SetValues();
    const auto parts = [this](const std::string& which) {
        const auto has = [&which](char c) { return which.find(c) != std::string::npos; };
        return Parts(has('c'), has('m'), has('t'));
    };
    for (const Case& c : cases) {
        // Files of the case before would otherwise satisfy the checks for existence.
        std::filesystem::remove_all(folder_.Host("save"));
        settings_->saveMemory = c.memory;
        settings_->saveImgDisp = c.table;
        ASSERT_TRUE(core_->WriteCommonSave()) << c.name;
        EXPECT_EQ(folder_.ReadHost("save/save00.sav"), parts(c.common)) << c.name;
        EXPECT_EQ(Exists("save/mem.sav"), !c.memoryFile.empty()) << c.name;
        EXPECT_EQ(Exists("save/img.sav"), !c.tableFile.empty()) << c.name;
        if (!c.memoryFile.empty()) {
            EXPECT_EQ(folder_.ReadHost("save/mem.sav"), parts(c.memoryFile)) << c.name;
        }
        if (!c.tableFile.empty()) {
            EXPECT_EQ(folder_.ReadHost("save/img.sav"), parts(c.tableFile)) << c.name;
        }
    }
}

// Write, clear, read back: without the clearing step the checks would pass even if reading did
// nothing.
TEST_F(CommonSaveTest, ReadingFollowsTheSameRules) {
    const std::pair<std::u16string, std::u16string> configurations[] = {
        {u"", u""},
        {u"save\\mem.sav", u""},
        {u"save\\mem.sav", u"save\\mem.sav"},
        {u"save\\mem.sav", u"save\\img.sav"},
        {u"", u"save\\img.sav"},
    };
    for (const auto& [memory, table] : configurations) {
        settings_->saveMemory = memory;
        settings_->saveImgDisp = table;
        SetValues();
        ASSERT_TRUE(core_->WriteCommonSave());
        ClearValues();
        EXPECT_TRUE(core_->ReadCommonSave());
        EXPECT_EQ(Memory().GetInt(1, 0), 4321);
        EXPECT_TRUE(Table().Test(3));
    }
}

TEST_F(CommonSaveTest, ATableWrittenToBothFilesIsReadBackFromBoth) {
    settings_->saveMemory = u"save\\mem.sav";
    SetValues();
    ASSERT_TRUE(core_->WriteCommonSave());
    const std::string common = folder_.ReadHost("save/save00.sav");
    const std::string memoryFile = folder_.ReadHost("save/mem.sav");

    // Each file alone brings the table back.
    for (const char* only : {"save/save00.sav", "save/mem.sav"}) {
        std::filesystem::remove_all(folder_.Host("save"));
        // The name is made a std::string because comparing two char pointers would compare
        // addresses. The other file is missing on purpose, and a missing file does not make the
        // read fail.
        folder_.WriteHost(only, std::string(only) == "save/mem.sav" ? memoryFile : common);
        ClearValues();
        EXPECT_TRUE(core_->ReadCommonSave()) << only;
        EXPECT_TRUE(Table().Test(3)) << only;
    }
}

TEST_F(CommonSaveTest, ItsDataOutliveARestartAndAMissingOneLeavesTheDefaults) {
    SetValues();
    // A list for 16 read marks with mark 5 set; the restart has to bring back the list and the
    // mark.
    core_->FindOrAddReadCheck(u"data\\main.q8", 16)->Set(5);
    core_->GetActorRecord(3).Voice = false;
    core_->GetActorRecord(3).VoiceVolume = 100;
    ASSERT_TRUE(Restart([] {}));
    EXPECT_EQ(Memory().GetInt(1, 0), 4321);
    EXPECT_TRUE(Table().Test(3));
    EXPECT_EQ(core_->GetTotalGameTime(), 5000);
    ASSERT_EQ(core_->GetReadCheckList().Count(), 1u);
    EXPECT_TRUE(core_->GetReadCheckList().At(0)->Test(5));
    EXPECT_FALSE(core_->GetActorRecord(3).Voice);
    EXPECT_EQ(core_->GetActorRecord(3).VoiceVolume, 100);

    // The folder goes after the shutdown has written it, so the engine starts as on a first run.
    ASSERT_TRUE(Restart([this] { std::filesystem::remove_all(folder_.Host("save")); }));
    EXPECT_EQ(Memory().GetInt(1, 0), 0);
    EXPECT_FALSE(Table().Test(3));
    EXPECT_EQ(core_->GetTotalGameTime(), 0);
    EXPECT_EQ(core_->GetReadCheckList().Count(), 0u);
}

// Damage must neither stop the start nor leave values half read: even the file that lacks just its
// last byte gives defaults throughout.
TEST_F(CommonSaveTest, ADamagedCommonSaveStartsTheGameWithDefaultsAndOneWarning) {
    SetValues();
    core_->FindOrAddReadCheck(u"data\\main.q8", 16)->Set(5);
    ASSERT_TRUE(core_->WriteCommonSave());
    const std::string good = folder_.ReadHost("save/save00.sav");
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"cut in half", good.substr(0, good.size() / 2)},
        {"cut before the last byte", good.substr(0, good.size() - 1)},
        {"foreign bytes", "garbage that is not a save"},
        {"one byte", "x"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        // The shutdown first writes a sound file, which the damaged bytes then replace.
        const bool started = Restart([&] { folder_.WriteHost("save/save00.sav", c.bytes); });
        const std::string warning = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(started) << c.name;
        EXPECT_NE(warning.find("common save"), std::string::npos) << c.name << ": " << warning;
        // Each warning ends its line, so one newline means one warning.
        EXPECT_EQ(std::count(warning.begin(), warning.end(), '\n'), 1) << c.name << ": " << warning;
        EXPECT_EQ(Memory().GetInt(1, 0), 0) << c.name;
        EXPECT_FALSE(Table().Test(3)) << c.name;
        EXPECT_EQ(core_->GetTotalGameTime(), 0) << c.name;
        EXPECT_EQ(core_->GetReadCheckList().Count(), 0u) << c.name;
        EXPECT_TRUE(engine_.StartScript()) << c.name << ": the game runs";
    }
}

// With three separate files, damage to the variables costs the variables alone.
TEST_F(CommonSaveTest, ADamagedFileLeavesTheOtherFilesRead) {
    settings_->saveMemory = u"save\\mem.sav";
    settings_->saveImgDisp = u"save\\img.sav";
    SetValues();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Restart([this] { folder_.WriteHost("save/mem.sav", "damaged"); }));
    // The warning is expected and is taken here just to keep it out of the test output.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(Memory().GetInt(1, 0), 0);
    EXPECT_TRUE(Table().Test(3));
    EXPECT_EQ(core_->GetTotalGameTime(), 5000);
    // The damaged file is still there, as the shutdown wrote before it was put in place. The
    // answer is false although the other two files read well.
    EXPECT_FALSE(core_->ReadCommonSave()) << "a damaged file is a failed read";
}

TEST_F(CommonSaveTest, AFailedWriteAnswersFalseAndKeepsTheOldFile) {
    SetValues();
    ASSERT_TRUE(core_->WriteCommonSave());
    const std::string old = folder_.ReadHost("save/save00.sav");
    // A different value, so that a write that got through would change the file.
    Memory().SetInt(1, 0, 1);
    platform::SetFileFaults({.failWrite = true, .match = u"save00"});
    EXPECT_FALSE(core_->WriteCommonSave());
    platform::ClearFileFaults();
    EXPECT_EQ(folder_.ReadHost("save/save00.sav"), old);

    std::filesystem::remove_all(folder_.Host("save"));
    // A plain file named "save" keeps the folder from being created.
    folder_.WriteHost("save", "a file where the folder goes");
    EXPECT_FALSE(core_->WriteCommonSave());
}

// ---- thumbnails ----

class ThumbnailTest : public EngineFrameFixture {
  protected:
    void TearDown() override {
        platform::ClearFileFaults();
        EngineFrameFixture::TearDown();
    }
    // Drops the alpha byte, so colours compare whatever the alpha: 0x80102030 gives 0x102030.
    static uint32_t Rgb(const TBitmap32& picture, int32_t x, int32_t y) {
        return picture.GetPixel(x, y) & 0xFFFFFF;
    }
};

TEST_F(ThumbnailTest, CaptureDrawsTheStageWithoutTheMessageWindowsShrunk) {
    folder_.WriteHost("red.bmp", fixtures::FlatBmp(320, 240, 0xFF0000));
    Start("    click\n");
    engine_.GetGraphic()->GetSprite(0).LoadImage(u"red.bmp", 0, 0, 0);
    gDocFrame& window = Window(0);
    // Position and size: the window covers the lower half of the screen, from y 240 down, clear of
    // the sprite.
    window.SetArea(TRect(0, 240, 640, 240));
    window.Surface()->Fill(0xFF0000FF);
    window.SetBlend(255);
    Frame();
    ASSERT_EQ(Pixel(10, 10), 0xFF0000u) << "the sprite is on the stage";
    ASSERT_EQ(Pixel(10, 300), 0x0000FFu) << "the window is shown";

    TBitmap32 thumbnail;
    // Filled with grey, so that a pixel the capture does not draw differs from the black expected
    // outside the sprite.
    ASSERT_TRUE(thumbnail.CreateFilled(160, 120, 0xFF808080));
    EXPECT_TRUE(core_->CaptureThumbnail(thumbnail));
    // A quarter of the screen's size: the sprite's 320 x 240 is the top-left 80 x 60.
    EXPECT_EQ(Rgb(thumbnail, 10, 10), 0xFF0000u);
    // The sprite's last pixel in the thumbnail: 320 / 4 - 1 = 79 and 240 / 4 - 1 = 59. The point
    // (120, 30) stands for (480, 120) on the screen, and (10, 100) for (40, 400), where the window
    // was.
    EXPECT_EQ(Rgb(thumbnail, 79, 59), 0xFF0000u);
    EXPECT_EQ(Rgb(thumbnail, 120, 30), 0x000000u);
    EXPECT_EQ(Rgb(thumbnail, 10, 100), 0x000000u) << "no message window";

    // Hiding the windows must end with the capture.
    Frame();
    EXPECT_EQ(Pixel(10, 300), 0x0000FFu) << "the next frame shows the window again";
}

TEST_F(ThumbnailTest, ThumbnailIsATwentyFourBitBmpThatLoadsBack) {
    TBitmap32 picture;
    // Alpha 0x80 has no place in a 24-bit file, so only the colour is expected back.
    ASSERT_TRUE(picture.CreateFilled(3, 2, 0x80102030));
    *picture.PixelPtr(0, 1) = 0xFFA0B0C0;
    ASSERT_TRUE(core_->WriteThumbnail(1, picture));
    const std::string bmp = folder_.ReadHost("save/save02.img");
    // 54 bytes are the BMP file header of 14 and the info header of 40; the fixed offsets read
    // below lie inside them.
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(static_cast<uint8_t>(bmp[28]), 24) << "bits per pixel";
    // Offset of the pixel data, low byte first. The casts keep a byte above 0x7F from becoming
    // negative.
    const size_t bits = static_cast<uint8_t>(bmp[10]) | static_cast<uint8_t>(bmp[11]) << 8;
    // Rows bottom-up, blue, green, red, each padded to 4 bytes: the first stored pixel is (0, 1).
    EXPECT_EQ(bmp.substr(bits, 3), std::string("\xC0\xB0\xA0", 3));
    // The second pixel of the bottom row, (1, 1), has the fill colour 0x102030, stored blue first.
    EXPECT_EQ(bmp.substr(bits + 3, 3), std::string("\x30\x20\x10", 3));

    std::unique_ptr<TBitmap32> loaded = core_->LoadThumbnail(1);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->Width(), 3);
    ASSERT_EQ(loaded->Height(), 2);
    EXPECT_EQ(Rgb(*loaded, 0, 1), 0xA0B0C0u);
    EXPECT_EQ(Rgb(*loaded, 2, 0), 0x102030u);

    EXPECT_TRUE(core_->DeleteThumbnail(1));
    EXPECT_FALSE(std::filesystem::exists(folder_.Host("save/save02.img")));
    EXPECT_EQ(core_->LoadThumbnail(1), nullptr);
    // Unlike DeleteSave, which answers false when there is no file.
    EXPECT_TRUE(core_->DeleteThumbnail(1)) << "no thumbnail left is what was asked";
    std::filesystem::create_directories(folder_.Host("save/save02.img"));
    EXPECT_FALSE(core_->DeleteThumbnail(1)) << "something is left under the thumbnail's name";
}

TEST_F(ThumbnailTest, AThumbnailThatCannotBeWrittenAnswersFalse) {
    TBitmap32 picture;
    ASSERT_TRUE(picture.CreateFilled(4, 4, 0xFF112233));
    ASSERT_TRUE(core_->WriteThumbnail(0, picture));
    const std::string old = folder_.ReadHost("save/save01.img");
    // A new colour, so that an overwritten file would differ from the old bytes.
    picture.Fill(0xFF445566);

    // First the file cannot be created, then it can be but writing to it fails; the old thumbnail
    // must survive both.
    platform::SetFileFaults({.failCreate = true, .match = u"save01"});
    EXPECT_FALSE(core_->WriteThumbnail(0, picture));
    platform::SetFileFaults({.failWrite = true, .match = u"save01"});
    EXPECT_FALSE(core_->WriteThumbnail(0, picture));
    platform::ClearFileFaults();
    EXPECT_EQ(folder_.ReadHost("save/save01.img"), old);

    std::filesystem::remove_all(folder_.Host("save"));
    folder_.WriteHost("save", "a file where the folder goes");
    EXPECT_FALSE(core_->WriteThumbnail(0, picture));
}

}  // namespace
