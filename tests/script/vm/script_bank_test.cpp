/*
 * Checks how a script bank loads compiled script files, shares a loaded file between cursors, and
 * saves or restores a cursor. Most tests build a CompiledScript in memory, write its bytes into a
 * temporary folder and open the file by name through the bank. Open adds an entry or raises the
 * count of the one already there; Release takes the cursor back and drops the entry with the last
 * one, so cursors have to be handed back before the bank counts as empty. The save state tests
 * pass a cursor through an archive over a memory stream, which must be rewound before loading.
 */
#include "script/vm/script_bank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "foundation/core/byte_order.h"
#include "foundation/core/exceptions.h"
#include "foundation/core/state_archive.h"
#include "foundation/pictures/file_manager.h"
#include "platform/text/text.h"
#include "tests/support/temp_folder.h"
#include "tools/script_data/script_data_writer.h"

namespace {

// A compiled script with twelve read marks, header and separator texts and five code bytes (one
// integer push).
CompiledScript Image() {
    CompiledScript image;
    image.readMarks = 12;
    image.header = "compiled by test";
    image.separator = "--";
    // The operand bytes are 2, 3, 4 and 5, so a single byte read shows where a cursor stands:
    // offset 1 gives 2 and offset 3 gives 4.
    image.code.Raw("\x03\x02\x03\x04\x05");
    return image;
}

class ScriptBankTest : public testing::Test {
  protected:
    void SetUp() override { files_.SetBaseFolder(folder_.Win()); }

    void Write(const std::string& name, const std::string& bytes) { folder_.WriteHost(name, bytes); }
    void Remove(const std::string& name) { std::remove(folder_.Host(name).c_str()); }
    // Takes the stream's buffer from its start, whatever the read position is. The explicit length
    // keeps zero bytes inside the code.
    std::string CodeOf(TScriptCursor& cursor) {
        TMemoryStream& stream = cursor.GetStream();
        return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), stream.Size());
    }

    TempFolder folder_;
    TFileManager files_;
    ScriptBank bank_;
};

TEST_F(ScriptBankTest, LoadsLabelsReturnPointsAndCode) {
    CompiledScript image = Image();
    image.labels = {{0, u"START"}, {3, u"\u7B2C\u4E00\u8A71"}, {4, u"later"}, {9, u"START"}};
    image.returnPoints = {2, 0, 4};
    Write("main.q8", WriteCompiledScript(image));

    std::unique_ptr<TScriptCursor> cursor = bank_.Open(u"main.q8");
    ASSERT_NE(cursor, nullptr);
    TScriptFile* file = cursor->GetFile();
    EXPECT_EQ(file->GetName(), u"main.q8");
    EXPECT_EQ(file->GetReadMarkCount(), 12);
    EXPECT_EQ(file->FindLabel(u"START"), 9);  // the later record wins
    EXPECT_EQ(file->FindLabel(u"\u7B2C\u4E00\u8A71"), 3);
    // Names are matched exactly: the file has START, so start counts as unknown and gives -1.
    EXPECT_EQ(file->FindLabel(u"start"), -1);
    EXPECT_EQ(file->FindLabel(u"none"), -1);
    EXPECT_EQ(file->ReturnPoint(0), 2);
    EXPECT_EQ(file->ReturnPoint(2), 4);
    EXPECT_EQ(file->ReturnPoint(-1), -1);
    EXPECT_EQ(file->ReturnPoint(3), -1);
    EXPECT_EQ(CodeOf(*cursor), image.code.bytes);
    EXPECT_EQ(cursor->GetPosition(), 0u);
    bank_.Release(std::move(cursor));
}

TEST_F(ScriptBankTest, EmptyTablesAndEmptyCodeLoad) {
    CompiledScript image = Image();
    image.code.bytes.clear();
    Write("empty.q8", WriteCompiledScript(image));
    std::unique_ptr<TScriptCursor> cursor = bank_.Open(u"empty.q8");
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->GetFile()->FindLabel(u""), -1);
    EXPECT_EQ(cursor->GetFile()->ReturnPoint(0), -1);
    EXPECT_EQ(cursor->GetStream().Size(), 0u);
    EXPECT_EQ(cursor->GetStream().ReadU8(), 0);
    EXPECT_TRUE(cursor->GetStream().IsEof());
    bank_.Release(std::move(cursor));
}

// A record holds a position and then a string with its own count. A negative count has to take up
// its four count bytes and no more; with one byte more or less consumed, the record for B and the
// code behind it would be misread.
TEST_F(ScriptBankTest, NegativeStringCountIsAnEmptyNameOfFourBytes) {
    CompiledScript image = Image();
    std::string bytes = WriteCompiledScript(image);
    // Replace the empty label table by two records: count -5 (no bytes), then "B".
    std::string labels;
    AppendLe32(labels, 2);
    AppendLe32(labels, 7);
    AppendLe32(labels, static_cast<uint32_t>(-5));
    AppendLe32(labels, 8);
    AppendScrambledString(labels, u"B");
    // Skips the 0x1B byte and the four bytes after it to reach the label count. The search takes
    // the first 0x1B, so no earlier byte of the image may have that value.
    const size_t tableAt = bytes.find('\x1B') + 1 + 4;
    bytes.replace(tableAt, 4, labels);
    Write("neg.q8", bytes);

    std::unique_ptr<TScriptCursor> cursor = bank_.Open(u"neg.q8");
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->GetFile()->FindLabel(u""), 7);
    EXPECT_EQ(cursor->GetFile()->FindLabel(u"B"), 8);
    EXPECT_EQ(CodeOf(*cursor), image.code.bytes);
    bank_.Release(std::move(cursor));
}

TEST_F(ScriptBankTest, BrokenFilesAreRefused) {
    CompiledScript image = Image();
    // One label and one return point give both tables content, so the cuts below also fall inside
    // records and not just inside counts.
    image.labels = {{1, u"L"}};
    image.returnPoints = {5};
    const std::string good = WriteCompiledScript(image);
    // The code is the last part of the image. A cut exactly at codeAt would leave a whole file
    // with empty code, which is valid, so the loop below stops one byte short of it.
    const size_t codeAt = good.size() - image.code.bytes.size();

    std::vector<std::pair<std::string, std::string>> broken = {
        {"magic", "X" + good.substr(1)},
        {"version", good.substr(0, 5) + "5" + good.substr(6)},
        {"revision", good.substr(0, 7) + "2" + good.substr(8)},
    };
    // Every cut before the code: the file ends while the reader still needs bytes.
    for (size_t cut = 0; cut < codeAt; ++cut)
        broken.emplace_back("cut " + std::to_string(cut), good.substr(0, cut));
    // Counts that are negative or claim more than the file holds.
    CompiledScript noTables = Image();
    const std::string plain = WriteCompiledScript(noTables);
    const size_t labelCountAt = plain.find('\x1B') + 1 + 4;
    // As signed numbers these are -1 and 2147483647.
    for (uint32_t count : {0xFFFFFFFFu, 0x7FFFFFFFu}) {
        std::string labelCount = plain;
        std::string returnCount = plain;
        // Counts are stored low byte first. With an empty label table the return point count
        // follows directly after the label count, hence the extra 4.
        for (int i = 0; i < 4; ++i) {
            labelCount[labelCountAt + i] = static_cast<char>(count >> (8 * i));
            returnCount[labelCountAt + 4 + i] = static_cast<char>(count >> (8 * i));
        }
        broken.emplace_back("label count " + std::to_string(count), labelCount);
        broken.emplace_back("return count " + std::to_string(count), returnCount);
    }
    for (const auto& [what, bytes] : broken) {
        // The same name serves for each image. That works because a failed open leaves no entry
        // behind that would answer the next one.
        Write("bad.q8", bytes);
        EXPECT_EQ(bank_.Open(u"bad.q8"), nullptr) << what;
    }
    EXPECT_EQ(bank_.GetCount(), 0u);
}

// A file cut inside its code loads only when the cut falls where an instruction ends; a cut inside
// an operand would leave the last instruction half there, and the file is refused.
TEST_F(ScriptBankTest, CodeCutInsideAnInstructionIsRefused) {
    CompiledScript image = Image();
    image.code = ScriptCode()
                     .Op(0x04)                                     // 0: no operand
                     .Op(0x03, 7)                                  // 1: an int32
                     .Text(0x02, u"ab")                            // 6: count 2, four bytes
                     .Raw(std::string("\x02\xFD\xFF\xFF\xFF", 5))  // 15: count -3, no bytes
                     .Raw(std::string("\x0C\x00\x00\x00\x00\x03\x00\x00\x00xyz", 12))  // 20: A, n = 3, bytes
                     .Raw(std::string("\x0C\x00\x00\x00\x00\xFF\xFF\xFF\xFF", 9))      // 32: n = -1
                     .Op(0x00)   // 41: not in the table: no operand
                     .Op(0x0E);  // 42
    // Offsets where an instruction starts, plus the full size. A cut at 3 leaves opcode 03 with
    // one of its four operand bytes and is refused; a cut at 29 leaves the block's count of 3
    // without its bytes and is refused too; a cut at 32 keeps the whole block and loads.
    const std::vector<size_t> ends = {0, 1, 6, 15, 20, 32, 41, 42, 43};
    ASSERT_EQ(image.code.bytes.size(), 43u);
    const std::string whole = WriteCompiledScript(image);
    const size_t codeAt = whole.size() - image.code.bytes.size();
    for (size_t cut = 0; cut <= image.code.bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        Write("cut.q8", whole.substr(0, codeAt + cut));
        std::unique_ptr<TScriptCursor> cursor = bank_.Open(u"cut.q8");
        const bool wholeInstructions = std::find(ends.begin(), ends.end(), cut) != ends.end();
        ASSERT_EQ(cursor != nullptr, wholeInstructions);
        if (cursor == nullptr) continue;
        EXPECT_EQ(CodeOf(*cursor), image.code.bytes.substr(0, cut));
        bank_.Release(std::move(cursor));
    }
    EXPECT_EQ(bank_.GetCount(), 0u);
}

TEST_F(ScriptBankTest, OneLoadServesEveryCursorUntilTheLastIsReleased) {
    Write("main.q8", WriteCompiledScript(Image()));
    std::unique_ptr<TScriptCursor> first = bank_.Open(u"main.q8");
    ASSERT_NE(first, nullptr);
    Remove("main.q8");  // the second open must not read the file again
    std::unique_ptr<TScriptCursor> second = bank_.Open(u"main.q8");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetFile(), second->GetFile());
    ASSERT_EQ(bank_.GetCount(), 1u);
    EXPECT_EQ(bank_.Find(u"main.q8")->RefCount, 2);

    // The cursors share the file but not the position: after this seek, first reads the byte 4 at
    // offset 3 while second reads the opcode 3 at offset 0.
    first->GetStream().Seek(3, kSeekBegin);
    EXPECT_EQ(second->GetPosition(), 0u);
    EXPECT_EQ(second->GetStream().ReadU8(), 3);
    EXPECT_EQ(first->GetStream().ReadU8(), 4);

    bank_.Release(std::move(first));
    EXPECT_EQ(bank_.Find(u"main.q8")->RefCount, 1);
    EXPECT_EQ(second->GetStream().ReadU8(), 2);  // the file is still there
    bank_.Release(std::move(second));
    EXPECT_EQ(bank_.GetCount(), 0u);
    bank_.Release(nullptr);
}

TEST_F(ScriptBankTest, EachLoadAsksTheSourceForItsAlreadyReadTableOnceItIsWhole) {
    // The tables belong to the source; the bank only hands their addresses on.
    int tables[2] = {};
    std::vector<std::pair<std::u16string, int32_t>> asked;
    // The addresses handed out are compared in this test, not read through. Request n gets
    // tables[n - 1], so a second request would show as another address. The lambda refers to
    // locals of the test, so the bank may load files only while these exist.
    bank_.SetReadCheckSource([&](std::u16string_view name, int32_t readMarks) {
        asked.emplace_back(name, readMarks);
        return reinterpret_cast<ReadCheck*>(&tables[asked.size() - 1]);
    });
    Write("main.q8", WriteCompiledScript(Image()));
    Write("bad.q8", WriteCompiledScript(Image()).substr(0, 12));
    std::unique_ptr<TScriptCursor> first = bank_.Open(u"main.q8");
    std::unique_ptr<TScriptCursor> second = bank_.Open(u"main.q8");
    // The first twelve bytes are not a whole file, so the load fails without a request to the
    // source.
    EXPECT_EQ(bank_.Open(u"bad.q8"), nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(asked, (std::vector<std::pair<std::u16string, int32_t>>{{u"main.q8", 12}})) << "one load";
    EXPECT_EQ(first->GetFile()->GetReadCheck(), reinterpret_cast<ReadCheck*>(&tables[0]));
    bank_.Release(std::move(first));
    bank_.Release(std::move(second));

    TScriptFile alone;
    ASSERT_TRUE(alone.Load(u"main.q8"));
    EXPECT_EQ(alone.GetReadCheck(), nullptr) << "no source, no table";
}

TEST_F(ScriptBankTest, NamesDifferingInCaseAreTwoEntries) {
    Write("main.q8", WriteCompiledScript(Image()));
    Write("MAIN.q8", WriteCompiledScript(Image()));
    std::unique_ptr<TScriptCursor> lower = bank_.Open(u"main.q8");
    std::unique_ptr<TScriptCursor> upper = bank_.Open(u"MAIN.q8");
    ASSERT_NE(lower, nullptr);
    ASSERT_NE(upper, nullptr);
    EXPECT_NE(lower->GetFile(), upper->GetFile());
    EXPECT_EQ(bank_.GetCount(), 2u);
    EXPECT_EQ(bank_.GetEntries().front()->Name, u"MAIN.q8");  // most recent first
    bank_.Release(std::move(lower));
    bank_.Release(std::move(upper));
}

TEST_F(ScriptBankTest, FailedOpenUsesAnIdAndClearStartsAgainAtZero) {
    Write("main.q8", WriteCompiledScript(Image()));
    EXPECT_EQ(bank_.Open(u"missing.q8"), nullptr);
    std::unique_ptr<TScriptCursor> cursor = bank_.Open(u"main.q8");
    ASSERT_NE(cursor, nullptr);
    // The failed open took id 0, so the first entry that exists has id 1.
    EXPECT_EQ(bank_.Find(u"main.q8")->Id, 1);
    cursor.reset();  // abandoned, as the engine's reset does with its threads' cursors
    // The cursor went without a Release, so Clear must empty the bank whatever count the entry
    // still shows. It also sets the id counter back, and the reopened file gets 0.
    bank_.Clear();
    EXPECT_EQ(bank_.GetCount(), 0u);
    EXPECT_EQ(bank_.GetNextId(), 0);
    cursor = bank_.Open(u"main.q8");
    EXPECT_EQ(bank_.Find(u"main.q8")->Id, 0);
    bank_.Release(std::move(cursor));
}

TEST_F(ScriptBankTest, NamesOutsideTheDataFolderAreRefused) {
    // The base folder is "game"; a script beside it would be reached by "..\\x.q8" were the name not
    // checked.
    files_.SetBaseFolder(folder_.Win(u"game"));
    // A readable script lies outside the base folder, so when a name that leads there is refused,
    // the reason is the name and not a missing or broken file.
    Write("x.q8", WriteCompiledScript(Image()));
    Write("game/data/main.q8", WriteCompiledScript(Image()));
    for (const char16_t* name :
         {u"..\\x.q8", u"C:\\x.q8", u"\\x.q8", u"data\\..\\..\\x.q8", u"data/.../x.q8"}) {
        EXPECT_EQ(bank_.Open(name), nullptr) << platform::Utf16ToUtf8(name);
        TScriptFile file;
        EXPECT_FALSE(file.Load(name)) << platform::Utf16ToUtf8(name);
        EXPECT_EQ(file.GetCode(), nullptr);
    }
    EXPECT_EQ(bank_.GetCount(), 0u);
    std::unique_ptr<TScriptCursor> cursor = bank_.Open(u"data\\main.q8");
    ASSERT_NE(cursor, nullptr);
    bank_.Release(std::move(cursor));
}

// ---- save states ----

TEST_F(ScriptBankTest, NullCursorStoresEnableZeroAndLoadingLeavesTheCursor) {
    Write("main.q8", WriteCompiledScript(Image()));
    TMemoryStream stream;
    std::unique_ptr<TScriptCursor> none;
    {
        // The second argument sets the direction: true stores into the stream, false loads from
        // it.
        TStateArchive archive(&stream, true, false);
        bank_.Serialize(archive, none);
    }
    ASSERT_EQ(stream.Size(), 5u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.GetBuffer()), 5), std::string("S\0\0S\0", 5));

    std::unique_ptr<TScriptCursor> held = bank_.Open(u"main.q8");
    TScriptCursor* before = held.get();
    stream.Seek(0, kSeekBegin);
    TStateArchive archive(&stream, false, false);
    // A stored null does not replace the cursor passed in: held keeps its object and still has to
    // be released.
    bank_.Serialize(archive, held);
    EXPECT_EQ(held.get(), before);
    bank_.Release(std::move(held));
}

TEST_F(ScriptBankTest, CursorPositionRoundTrips) {
    CompiledScript image = Image();
    // Opcode 09 takes a four-byte operand, so 300 equal bytes are 60 whole instructions. A length
    // that is not a multiple of five would be refused on load.
    image.code.bytes = std::string(300, '\x09');
    Write("main.q8", WriteCompiledScript(image));
    std::unique_ptr<TScriptCursor> cursor = bank_.Open(u"main.q8");
    ASSERT_NE(cursor, nullptr);
    cursor->GetStream().Seek(200, kSeekBegin);  // beyond a one-byte compact int
    TMemoryStream stream;
    {
        TStateArchive archive(&stream, true, false);
        bank_.Serialize(archive, cursor);
    }
    // With the last cursor gone the bank is empty, so restoring has to open main.q8 again by the
    // stored name and then set the position.
    bank_.Release(std::move(cursor));
    ASSERT_EQ(bank_.GetCount(), 0u);

    stream.Seek(0, kSeekBegin);
    TStateArchive archive(&stream, false, false);
    std::unique_ptr<TScriptCursor> restored;
    bank_.Serialize(archive, restored);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->GetPosition(), 200u);
    EXPECT_EQ(restored->GetFile()->GetName(), u"main.q8");
    EXPECT_EQ(bank_.Find(u"main.q8")->RefCount, 1);
    EXPECT_EQ(stream.Tell(), stream.Size());
    bank_.Release(std::move(restored));
}

TEST_F(ScriptBankTest, SerializeErrorsAreEngineErrors) {
    Write("main.q8", WriteCompiledScript(Image()));
    // A cursor on a file that no entry of this bank holds.
    ScriptBank other;
    // Only the other bank opened the file. bank_ has no entry for it, and that is an error, not a
    // case of storing a null cursor.
    std::unique_ptr<TScriptCursor> foreign = other.Open(u"main.q8");
    ASSERT_NE(foreign, nullptr);
    TMemoryStream stream;
    {
        TStateArchive archive(&stream, true, false);
        try {
            bank_.Serialize(archive, foreign);
            ADD_FAILURE() << "no error";
        } catch (const TError& error) {
            EXPECT_EQ(error.GetCode(), 0x1010);
        }
    }
    other.Release(std::move(foreign));

    // A saved file that is gone.
    TMemoryStream saved;
    {
        std::unique_ptr<TScriptCursor> cursor = bank_.Open(u"main.q8");
        TStateArchive archive(&saved, true, false);
        bank_.Serialize(archive, cursor);
        // Released here so that the restore cannot be served from an open entry and has to look
        // for the removed file.
        bank_.Release(std::move(cursor));
    }
    Remove("main.q8");
    saved.Seek(0, kSeekBegin);
    TStateArchive archive(&saved, false, false);
    std::unique_ptr<TScriptCursor> restored;
    try {
        bank_.Serialize(archive, restored);
        ADD_FAILURE() << "no error";
    } catch (const TError& error) {
        EXPECT_EQ(error.GetCode(), 0x100C);
        EXPECT_EQ(error.GetArgument(), u"main.q8");
    }
    EXPECT_EQ(restored, nullptr);
}

}  // namespace
