// Command frames (0x06 ... 0x05), the argument helpers of the handlers and command 0xE000.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/core/state_archive.h"
#include "foundation/core/stream.h"
#include "foundation/pictures/file_manager.h"
#include "script/vm/script_bank.h"
#include "script/vm/script_thread.h"
#include "script/vm/variable_memory.h"
#include "tests/support/temp_folder.h"
#include "tools/script_data/script_data_writer.h"

namespace {

// Only the code of the CompiledScript is set, its other fields keep their defaults, and the result
// is the content of a script file that Start can write to disk and load.
std::string ScriptFile(const ScriptCode& code) {
    CompiledScript script;
    script.code = code;
    return WriteCompiledScript(script);
}

// Keeps what the thread reports so a test can compare it afterwards. Warnings and hook records
// pile up for as long as the fixture lives, so a test that runs several scripts clears them or
// expects the sum.
class HookHost : public TScriptHost {
  public:
    void Warning(int32_t code, std::u16string_view) override { warnings.push_back(code); }
    void OutputText(Thread&, std::u16string_view) override {}
    void DebugPrint(std::u16string_view) override {}
    void PassReadMark(Thread&, int32_t) override {}
    bool RequestSnapshot(int32_t) override { return false; }
    void CallHook(int32_t code, int32_t count, const int32_t* record) override {
        // A failed ASSERT leaves this function before the record is stored, so a wrong code or
        // count also shows up as a missing record in the test.
        ASSERT_EQ(code, 99);
        ASSERT_EQ(count, 3);
        records.emplace_back(record, record + 3);
    }

    std::vector<int32_t> warnings;
    std::vector<std::vector<int32_t>> records;
};

// What the test handlers saw.
struct Seen {
    std::vector<int32_t> ints;
    std::vector<std::u16string> strings;
    // Stays -1 when no handler ran, which tells that case apart from a handler that ran with 0
    // arguments.
    int32_t argc = -1;
};
// Handlers are free functions that receive only the Thread, so they report through this global
// instead of the fixture.
Seen seen;

class CommandDispatchTest : public testing::Test {
  protected:
    void SetUp() override {
        // The base folder must be set before LoadDefinition, which is given a bare file name.
        files_.SetBaseFolder(folder_.Win());
        folder_.WriteHost("main.q8m", WriteMemoryDefinition(MemoryDefinitionOfSizes(8, 8, 8)));
        ASSERT_TRUE(memory_.LoadDefinition(u"main.q8m"));
        // The global outlives each test, so values left by the previous one are dropped here.
        seen = Seen();
    }

    // Each call overwrites main.q8 and replaces thread_, so a Thread reference from an earlier
    // call dangles afterwards. The check is an EXPECT because gtest's ASSERT macros cannot be used
    // in a function that returns a value.
    Thread& Start(const ScriptCode& code, const TCommandTable* table) {
        folder_.WriteHost("main.q8", ScriptFile(code));
        thread_ = std::make_unique<Thread>(&bank_, &memory_, &host_, table);
        EXPECT_TRUE(thread_->Start(0, u"main.q8", u"", 0));
        return *thread_;
    }
    Thread& Start(const ScriptCode& code) { return Start(code, &commands_); }
    // Run returns true at every yield and false at the end. The limit of 1000 turns a script that
    // never ends into a failed Finished check instead of a hang.
    static void RunToEnd(Thread& thread) {
        for (int i = 0; i < 1000 && thread.Run(); ++i) {
        }
        EXPECT_TRUE(thread.Finished());
    }
    // Lists the stack from the bottom up: Peek(0) is the top, so a stack of three is read as
    // Peek(2), Peek(1), Peek(0). Testing before decrementing keeps the unsigned counter from
    // wrapping on an empty stack.
    static std::vector<int32_t> Ints(Thread& thread) {
        std::vector<int32_t> values;
        for (size_t depth = thread.Stack().Size(); depth-- > 0;) {
            values.push_back(thread.Stack().Peek(depth)->GetInt());
        }
        return values;
    }

    TempFolder folder_;
    TFileManager files_;
    ScriptBank bank_;
    gMemory memory_;
    HookHost host_;
    TCommandTable commands_;
    // Declared last so that it is destroyed first: the thread holds pointers to the bank, memory,
    // host and table above.
    std::unique_ptr<Thread> thread_;
};

// The stack as Ints reads it before a command: the two -1 entries a started thread already has,
// then the 11 that the scripts push with 0x03.
const std::vector<int32_t> kBefore = {-1, -1, 11};

// Missing arguments are recorded as 0, so {5, 7} gives {5, 7, 0}. A fourth argument is not just
// cut off: {5, 7, 9, 4} gives {0, 0, 0}, while Argc still reports 4.
TEST_F(CommandDispatchTest, GameRequestRecordsUpToThreeArguments) {
    struct Case {
        std::vector<int32_t> args;
        std::vector<int32_t> record;
    };
    const Case cases[] = {
        {{}, {0, 0, 0}},        {{5}, {5, 0, 0}},          {{5, 7}, {5, 7, 0}},
        {{5, 7, 9}, {5, 7, 9}}, {{5, 7, 9, 4}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.size());
        host_.records.clear();
        Thread& thread = Start(ScriptCode().Op(0x03, 11).Command(0xE000, c.args));
        EXPECT_TRUE(thread.Run());  // 0x06 yields
        EXPECT_TRUE(thread.FrameOpen());
        // Two -1 entries, the 11 and the marker make four, so the arguments start at position 4.
        EXPECT_EQ(thread.StackPos(), 4);
        EXPECT_TRUE(thread.Run());  // 0x05 yields
        EXPECT_FALSE(thread.FrameOpen());
        EXPECT_EQ(thread.Argc(), static_cast<int32_t>(c.args.size()));
        ASSERT_EQ(host_.records.size(), 1u);
        EXPECT_EQ(host_.records[0], c.record);
        EXPECT_EQ(Ints(thread), kBefore);
        EXPECT_FALSE(thread.Run());
    }
}

// Arguments come off last first, so {1, 2, 3} yields 3 and leaves two for the cleanup. With no
// arguments the pop yields 0.
void TakeLast(Thread& thread) {
    seen.argc = thread.ArgCount();
    seen.ints.push_back(thread.PopIntArg());
}

// Takes five integers and two strings whatever was passed.
void TakeTooMany(Thread& thread) {
    seen.argc = thread.ArgCount();
    // The default differs for each pop, so the result shows which pops found nothing: {8, 9} gives
    // 9, 8, then -52, -53, -54.
    for (int i = 0; i < 5; ++i) seen.ints.push_back(thread.PopIntArg(-50 - i));
    seen.strings.push_back(thread.PopStringArg(u"none"));
    seen.strings.push_back(thread.PopStringArg());
    // Once everything is taken PeekArg must return null; otherwise argc becomes -2, a value no
    // case expects.
    if (thread.PeekArg() != nullptr) seen.argc = -2;
}

// For the arguments (variable 3, 1) this pops the 1 and then only peeks at the variable, so SetInt
// writes through to memory and the entry itself is left for the cleanup.
void WriteResult(Thread& thread) {
    thread.PopIntArg();
    TScriptValue* target = thread.PeekArg();
    if (target) target->SetInt(77);
}

TEST_F(CommandDispatchTest, CleanupLeavesTheStackAsBeforeTheFrame) {
    commands_.Set(0x1001, &TakeLast);
    commands_.Set(0x1002, &TakeTooMany);
    commands_.Set(0x1003, &WriteResult);
    struct Case {
        const char* name;
        ScriptCode code;
        std::vector<int32_t> ints;
        std::vector<std::u16string> strings;
        int32_t argc;
    };
    const Case cases[] = {
        {"no handler", ScriptCode().Command(0x100C, {1, 2}), {}, {}, -1},
        {"the last argument only", ScriptCode().Command(0x1001, {1, 2, 3}), {3}, {}, 3},
        {"more taken than given",
         ScriptCode().Command(0x1002, {8, 9}),
         {9, 8, -52, -53, -54},
         {u"none", u""},
         2},
        {"none given", ScriptCode().Command(0x1002, {}), {-50, -51, -52, -53, -54}, {u"none", u""}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen = Seen();
        // The 11 lies below the frame, so a cleanup that removes too much or too little shows up
        // against kBefore.
        ScriptCode code = ScriptCode().Op(0x03, 11);
        code.bytes += c.code.bytes;
        Thread& run = Start(code);
        RunToEnd(run);
        EXPECT_EQ(seen.ints, c.ints);
        EXPECT_EQ(seen.strings, c.strings);
        EXPECT_EQ(seen.argc, c.argc);
        EXPECT_EQ(Ints(run), kBefore);
        // Taking more arguments than were given falls back to the defaults without a warning,
        // unlike the operand pops that underflow in the next test.
        EXPECT_TRUE(host_.warnings.empty());
    }

    // A handler writes its result through a variable argument.
    Thread& thread = Start(ScriptCode().Op(0x06).Op(0x40, 3).Op(0x03, 1).Op(0x05, 0x1003));
    RunToEnd(thread);
    EXPECT_EQ(memory_.GetInt(0, 3), 77);
    EXPECT_EQ(thread.Stack().Size(), 2u);
}

TEST_F(CommandDispatchTest, TheMarkerSurvivesEveryCommandAndIsNeverAnOperand) {
    ScriptCode code;
    // No handler is set for 0x2001 to 0x2003, so the cleanup alone has to remove both arguments.
    for (int i = 0; i < 50; ++i) code.Command(static_cast<uint32_t>(0x2001 + i % 3), {i, i + 1});
    // Pops inside an open frame stop at the marker: 0 with a warning each.
    code.Op(0x06).Op(0x04).Op(0x83).Op(0x05, 0x2001);
    Thread& thread = Start(code);
    const TScriptValue* marker = nullptr;
    // Each command takes two runs, one ending at 0x06 and one at 0x05: 50 commands and the last
    // frame make 102. Even steps therefore stop with the frame open.
    for (int step = 0; step < 102; ++step) {
        ASSERT_TRUE(thread.Run());
        if (step % 2 == 1) continue;
        ASSERT_TRUE(thread.FrameOpen());
        if (marker == nullptr) marker = thread.Stack().Top();
        // Frames that follow one another are expected to show the marker at the same address; only
        // nested frames have different ones.
        EXPECT_EQ(thread.Stack().Top(), marker);
    }
    // 0x04 accounts for one of the warnings and the two operands of 0x83 for the others.
    EXPECT_EQ(host_.warnings, (std::vector<int32_t>(3, Thread::kWarningStackUnderflow)));
    EXPECT_EQ(thread.Argc(), 1);  // the 0 that 0x83 pushed
    EXPECT_EQ(Ints(thread), (std::vector<int32_t>{-1, -1}));
    EXPECT_FALSE(thread.Run());
}

// Every 0x06 pushes a marker of its own and every 0x05 cleans only down to the nearest one, so a
// frame opened inside another leaves the outer frame's marker to the outer 0x05.
TEST_F(CommandDispatchTest, NestedFramesEachCleanDownToTheirOwnMarker) {
    commands_.Set(0x1001, &TakeLast);
    // [03 11] [06] [06] [03 1] [05 1001] [05 1001]
    Thread& thread =
        Start(ScriptCode().Op(0x03, 11).Op(0x06).Op(0x06).Op(0x03, 1).Op(0x05, 0x1001).Op(0x05, 0x1001));
    ASSERT_TRUE(thread.Run());
    ASSERT_TRUE(thread.Run());
    ValueStack& stack = thread.Stack();
    // Two -1 entries, the 11 and two markers.
    ASSERT_EQ(stack.Size(), 5u);
    EXPECT_TRUE(Thread::IsFrameMarker(stack.Peek(0)));
    EXPECT_TRUE(Thread::IsFrameMarker(stack.Peek(1)));
    EXPECT_NE(stack.Peek(0), stack.Peek(1));
    EXPECT_EQ(thread.StackPos(), 5);

    ASSERT_TRUE(thread.Run());  // the inner 05: its one argument, then its own marker
    EXPECT_EQ(seen.ints, std::vector<int32_t>{1});
    EXPECT_EQ(seen.argc, 1);
    ASSERT_EQ(stack.Size(), 4u);
    EXPECT_TRUE(Thread::IsFrameMarker(stack.Top()));

    ASSERT_TRUE(thread.Run());  // the outer 05: no argument above its marker
    EXPECT_EQ(seen.ints, (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(seen.argc, 0);
    EXPECT_EQ(Ints(thread), kBefore);
    EXPECT_FALSE(thread.Run());
    EXPECT_TRUE(host_.warnings.empty());

    // Arguments pushed before the inner frame belong to no command: the inner one takes only its
    // own, and the outer 05 removes the rest down to its marker.
    seen = Seen();
    Thread& outer = Start(ScriptCode()
                              .Op(0x03, 11)
                              .Op(0x06)
                              .Op(0x03, 5)
                              .Op(0x06)
                              .Op(0x03, 1)
                              .Op(0x05, 0x1001)
                              .Op(0x05, 0x1001));
    RunToEnd(outer);
    // The outer handler gets 0, not the 5 that still lies above its marker.
    EXPECT_EQ(seen.ints, (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(Ints(outer), kBefore);

    // A thread that ends or is deleted with frames still open deletes each marker once.
    Thread& open = Start(ScriptCode().Op(0x06).Op(0x06).Op(0x06).Op(0x05, 0x1001));
    RunToEnd(open);
    // One 0x05 closes one of the three frames, leaving the two -1 entries and two markers.
    EXPECT_EQ(open.Stack().Size(), 4u);
    // Deletes the thread inside the test body, with two markers still on its stack.
    thread_.reset();
}

TEST_F(CommandDispatchTest, TablesCanReplaceTheGameRequestOrRunNothing) {
    TCommandTable table;
    // A new table already holds a handler for 0xE000, and Set replaces it in this table only. The
    // thread in thread_ points to this local table, so it must be replaced before the test
    // returns, as the last Start does.
    table.Set(0xE000, &TakeLast);
    Thread& replaced = Start(ScriptCode().Command(0xE000, {6}), &table);
    RunToEnd(replaced);
    EXPECT_EQ(seen.ints, std::vector<int32_t>{6});
    EXPECT_TRUE(host_.records.empty());

    table.Set(0xE000, nullptr);
    EXPECT_EQ(table.Find(0xE000), nullptr);
    EXPECT_NE(commands_.Find(0xE000), nullptr);
    Thread& none = Start(ScriptCode().Command(0xE000, {6}), nullptr);
    RunToEnd(none);
    EXPECT_TRUE(host_.records.empty());
    // Even without a table the cleanup removes the argument 6.
    EXPECT_EQ(Ints(none), (std::vector<int32_t>{-1, -1}));
}

// A thread saved between 0x06 and 0x05 holds a copy of the marker: the command still sees its
// arguments from the saved StackPos, and the cleanup ends at the empty stack.
TEST_F(CommandDispatchTest, RestoredInsideAFrame) {
    Thread& thread = Start(ScriptCode().Op(0x06).Op(0x03, 5).Op(0x05, 0xE000));
    ASSERT_TRUE(thread.Run());
    TMemoryStream stream;
    {
        TStateArchive archive(&stream, true, false);
        thread.Serialize(archive);
    }
    // The original thread and its marker are gone before the copy is read, so the restored thread
    // cannot lean on them.
    thread_.reset();
    stream.Seek(0, kSeekBegin);
    TStateArchive archive(&stream, false, false);
    Thread restored(&bank_, &memory_, &host_, &commands_);
    restored.Serialize(archive);
    // The copied marker does not count as an open frame, but StackPos was saved: two -1 entries
    // and the marker give 3, so the 5 pushed next is still found as the first argument.
    EXPECT_FALSE(restored.FrameOpen());
    EXPECT_EQ(restored.StackPos(), 3);
    EXPECT_TRUE(restored.Run());
    EXPECT_EQ(host_.records, (std::vector<std::vector<int32_t>>{{5, 0, 0}}));
    // With no marker it recognises, the cleanup removes the two -1 entries as well.
    EXPECT_TRUE(restored.Stack().Empty());
}

}  // namespace
