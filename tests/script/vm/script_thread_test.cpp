/*
 * Runs small hand-assembled scripts through Thread and checks the values, variables, warnings,
 * errors and positions they leave. The fixture writes a script as main.q8, starts a thread on it
 * through the bank and steps it with Run, which returns true when the code yields and false when
 * it has ended. Threads of one test share a memory and a recording host, so tests with several
 * scripts reset what they compare. Start leaves two -1 values at the bottom of the stack, which
 * one result helper skips and the other includes. The save tests also replace main.q8 before
 * restoring.
 */
#include "script/vm/script_thread.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "foundation/core/byte_order.h"
#include "foundation/core/exceptions.h"
#include "foundation/core/state_archive.h"
#include "foundation/core/stream.h"
#include "foundation/pictures/file_manager.h"
#include "script/vm/script_bank.h"
#include "script/vm/variable_memory.h"
#include "tests/support/temp_folder.h"
#include "tools/script_data/script_data_writer.h"

namespace {

// The scripts here declare eight read marks.
CompiledScript Script(const ScriptCode& code = {}) {
    CompiledScript script;
    script.readMarks = 8;
    // Positions in these tests are counted from the encoded sizes: an opcode takes one byte, an
    // integer operand four more, and a text a four-byte count and two bytes for each character.
    script.code = code;
    return script;
}

struct Hook {
    int32_t code, count;
    std::vector<int32_t> record;
};

class RecordingHost : public TScriptHost {
  public:
    void Warning(int32_t code, std::u16string_view text) override { warnings.emplace_back(code, text); }
    void OutputText(Thread&, std::u16string_view text) override { texts.emplace_back(text); }
    void DebugPrint(std::u16string_view text) override { debug.emplace_back(text); }
    void PassReadMark(Thread&, int32_t mark) override { marks.push_back(mark); }
    // With stockRequest 0 each request is accepted, with 1 only kind 1, and with another value
    // none. The request is recorded first, so refused ones show in snapshots too.
    bool RequestSnapshot(int32_t kind) override {
        snapshots.push_back(kind);
        return stockRequest == 0 || (stockRequest == 1 && kind == 1);
    }
    void CallHook(int32_t code, int32_t count, const int32_t* record) override {
        hooks.push_back({code, count, std::vector<int32_t>(record, record + count)});
    }

    int32_t stockRequest = 0;
    std::vector<std::pair<int32_t, std::u16string>> warnings;
    std::vector<std::u16string> texts, debug;
    std::vector<int32_t> marks, snapshots;
    std::vector<Hook> hooks;
};

class ScriptThreadTest : public testing::Test {
  protected:
    void SetUp() override {
        files_.SetBaseFolder(folder_.Win());
        // Sixteen integers, sixteen booleans and four strings in each area.
        folder_.WriteHost("main.q8m", WriteMemoryDefinition(MemoryDefinitionOfSizes(16, 16, 4)));
        // The definition has to be loaded before a thread touches a variable. Its sizes set the
        // valid indices: integer 15 is the last one and 16 is already out of range.
        ASSERT_TRUE(memory_.LoadDefinition(u"main.q8m"));
    }

    void Write(const std::string& name, const CompiledScript& script) {
        folder_.WriteHost(name, WriteCompiledScript(script));
    }
    // A thread started at position 0 of main.q8 holding the code.
    Thread& Start(const CompiledScript& script) {
        Write("main.q8", script);
        // The assignment destroys the previous thread and with it the hold on main.q8. This has to
        // happen before Start opens the file, or the bank would hand out the code already loaded
        // under that name. A Thread reference from an earlier call is dead from here on.
        thread_ = std::make_unique<Thread>(&bank_, &memory_, &host_, &commands_);
        // 3 and 7 come back as No() and Type(); the empty label means position 0.
        EXPECT_TRUE(thread_->Start(3, u"main.q8", u"", 7));
        return *thread_;
    }
    Thread& Start(const ScriptCode& code) { return Start(Script(code)); }
    // Steps until the code ends (at most a few hundred steps).
    void Finish(Thread& thread) {
        // Bounds the steps so that a script that does not end fails the check below instead of
        // hanging the test.
        for (int i = 0; i < 300 && thread.Run(); ++i) {
        }
        EXPECT_TRUE(thread.Finished());
    }
    // The integer values above the two -1 values Start pushed.
    static std::vector<int32_t> Results(Thread& thread) {
        std::vector<int32_t> values;
        ValueStack& stack = thread.Stack();
        if (stack.Size() < 2) return {-99};  // the start values are gone
        // Depth 0 is the top, so counting down gives the values from the bottom up. With -1, -1,
        // a, b on the stack the first depth used is 1, and the result is a, b.
        for (size_t depth = stack.Size() - 2; depth-- > 0;) values.push_back(stack.Peek(depth)->GetInt());
        return values;
    }
    static std::vector<int32_t> AllInts(Thread& thread) {
        std::vector<int32_t> values;
        ValueStack& stack = thread.Stack();
        for (size_t depth = stack.Size(); depth-- > 0;) values.push_back(stack.Peek(depth)->GetInt());
        return values;
    }
    std::vector<int32_t> WarningCodes() const {
        std::vector<int32_t> codes;
        for (const auto& [code, text] : host_.warnings) codes.push_back(code);
        return codes;
    }

    TempFolder folder_;
    TFileManager files_;
    ScriptBank bank_;
    gMemory memory_;
    RecordingHost host_;
    TCommandTable commands_;
    // Declared last and so destroyed first: the thread holds the addresses of the bank, memory,
    // host and commands above.
    std::unique_ptr<Thread> thread_;
};

struct ArithmeticCase {
    const char* name;
    std::vector<int32_t> operands;
    uint8_t opcode;
    std::vector<int32_t> expected;
    int warnings = 0;
};

// A shift count is taken modulo 32, so 33 shifts by 1: -8 gives -4 and 1 gives 2. Division by zero
// and of the smallest integer by -1 give 0 with a warning, and the remainders do the same, in
// place of the undefined behaviour these have in C++.
TEST_F(ScriptThreadTest, ArithmeticAndComparisons) {
    const ArithmeticCase cases[] = {
        {"add", {7, 2}, 0x83, {9}},
        {"add wraps", {INT_MAX, 1}, 0x83, {INT_MIN}},
        {"subtract", {7, 2}, 0x84, {5}},
        {"multiply wraps", {65536, 65536}, 0x85, {0}},
        {"divide", {7, 2}, 0x86, {3}},
        {"divide truncates", {-7, 2}, 0x86, {-3}},
        {"remainder has the sign of L", {-7, 2}, 0x87, {-1}},
        {"divide by zero", {7, 0}, 0x86, {0}, 1},
        {"remainder by zero", {7, 0}, 0x87, {0}, 1},
        {"smallest by -1", {INT_MIN, -1}, 0x86, {0}, 1},
        {"smallest remainder -1", {INT_MIN, -1}, 0x87, {0}, 1},
        {"or", {12, 3}, 0x88, {15}},
        {"and", {12, 6}, 0x89, {4}},
        {"xor", {12, 6}, 0x8B, {10}},
        {"greater", {5, 3}, 0x8D, {1}},
        {"less", {5, 3}, 0x8E, {0}},
        {"shift right keeps the sign", {-8, 33}, 0x8F, {-4}},
        {"shift left masks the count", {1, 33}, 0x90, {2}},
        {"logical or", {0, 4}, 0x91, {1}},
        {"logical and", {0, 4}, 0x92, {0}},
        {"equal", {4, 4}, 0x93, {1}},
        {"not equal", {4, 4}, 0x94, {0}},
        {"at least", {4, 4}, 0x95, {1}},
        {"at most", {5, 4}, 0x96, {0}},
        {"negate wraps", {INT_MIN}, 0x82, {INT_MIN}},
        {"bitwise not", {0}, 0x8A, {-1}},
        {"logical not", {0}, 0x8C, {1}},
        {"increment wraps", {INT_MAX}, 0x97, {INT_MIN}},
        {"decrement", {0}, 0x98, {-1}},
        {"case test keeps the tested value", {4, 4}, 0x0D, {4, 1}},
        {"case test miss", {4, 5}, 0x0D, {4, 0}},
        {"drop", {4, 5}, 0x04, {4}},
    };
    for (const ArithmeticCase& c : cases) {
        SCOPED_TRACE(c.name);
        host_.warnings.clear();
        ScriptCode code;
        for (int32_t v : c.operands) code.Op(0x03, v);
        code.Op(c.opcode);
        Thread& thread = Start(code);
        EXPECT_FALSE(thread.Run());  // no instruction yields: one step runs to the end
        EXPECT_TRUE(thread.Finished());
        EXPECT_EQ(Results(thread), c.expected);
        EXPECT_EQ(host_.warnings.size(), static_cast<size_t>(c.warnings));
        for (const auto& [warning, text] : host_.warnings) {
            EXPECT_EQ(warning, Thread::kWarningArithmetic);
            // The script and the code position reached: just after the faulting instruction.
            const std::string at = std::to_string(code.Here());
            EXPECT_EQ(text, u"main.q8 : " + std::u16string(at.begin(), at.end()));
        }
    }
}

// An assignment leaves the value itself on the stack and not a reference to the variable: in the
// multiply case the first result stays 3 although the second statement has made the variable 12.
// In the subscript case 0xF0 moves a variable by an index, so 1 and 3 lead to integer 4.
TEST_F(ScriptThreadTest, AssignmentsWriteVariablesAndLeaveTheStoredValue) {
    struct Case {
        const char* name;
        ScriptCode code;
        std::vector<int32_t> expected;
        int32_t variable;  // integer 4 of area 0 afterwards
        int warnings = 0;
    };
    const Case cases[] = {
        {"assign", ScriptCode().Op(0x40, 4).Op(0x03, 5).Op(0x9A), {5}, 5},
        {"add to",
         ScriptCode().Op(0x40, 4).Op(0x03, 5).Op(0x9A).Op(0x04).Op(0x40, 4).Op(0x03, 2).Op(0x9E),
         {7},
         7},
        {"multiply into",
         ScriptCode().Op(0x40, 4).Op(0x03, 3).Op(0x9A).Op(0x40, 4).Op(0x03, 4).Op(0x9B),
         {3, 12},
         12},
        {"subtract from", ScriptCode().Op(0x40, 4).Op(0x03, 2).Op(0x9F), {-2}, -2},
        {"divide by zero", ScriptCode().Op(0x40, 4).Op(0x03, 0).Op(0x9C), {0}, 0, 1},
        {"remainder by zero", ScriptCode().Op(0x40, 4).Op(0x03, 0).Op(0x9D), {0}, 0, 1},
        {"subscript", ScriptCode().Op(0x40, 1).Op(0x03, 3).Op(0xF0).Op(0x03, 9).Op(0x9A), {9}, 9},
        {"increment is stored apart", ScriptCode().Op(0x40, 4).Op(0x40, 4).Op(0x97).Op(0x9A), {1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        memory_.SetInt(0, 4, 0);
        host_.warnings.clear();
        Thread& thread = Start(c.code);
        Finish(thread);
        EXPECT_EQ(Results(thread), c.expected);
        EXPECT_EQ(memory_.GetInt(0, 4), c.variable);
        EXPECT_EQ(host_.warnings.size(), static_cast<size_t>(c.warnings));
    }

    // Each area and type of the variable instructions.
    Thread& thread = Start(ScriptCode()
                               .Op(0x41, 2)
                               .Op(0x03, 7)
                               .Op(0x9A)
                               .Op(0x44, 3)
                               .Op(0x03, 8)
                               .Op(0x9A)
                               .Op(0x52, 5)
                               .Op(0x03, 0)
                               .Op(0x9A)
                               .Op(0x53, 1)
                               .Op(0x42, 0));
    Finish(thread);
    EXPECT_TRUE(memory_.GetBool(0, 2));
    EXPECT_EQ(memory_.GetInt(1, 3), 8);
    EXPECT_FALSE(memory_.GetBool(2, 5));
    // Two start values, three assignment results and the two variables pushed last make seven.
    // Depth 4 is therefore the result of the first assignment.
    ASSERT_EQ(thread.Stack().Size(), 7u);
    EXPECT_EQ(thread.Stack().Peek(4)->GetInt(), 7);  // a boolean assignment leaves the value given
    EXPECT_EQ(thread.Stack().Peek(0)->Type(), TScriptValue::kTypeString);
    EXPECT_EQ(thread.Stack().Peek(0)->Area(), 0);
    EXPECT_EQ(thread.Stack().Peek(1)->Area(), 2);
}

// A whole statement (an assignment whose result is dropped, a conditional jump on a computed value)
// runs as one step when it needs only ordinary integer storage; everything else must come out as
// its instructions give it: the values, the warnings with their positions and the errors.
TEST_F(ScriptThreadTest, WholeStatementsActAsTheirInstructions) {
    struct Case {
        const char* name;
        ScriptCode code;
        std::vector<int32_t>
            variables;                 // integers 0-5 of area 0 afterwards (they start as 0, 0, 0, 0, 12, 0)
        std::vector<int32_t> results;  // the stack above the start values
        std::vector<std::u16string> warnings = {};
        int32_t error = 0;
    };
    // Takes the code by value and gives it back extended, so k({}) begins a new program and
    // k(k({})) pushes the variable twice, first as the target and then as an operand.
    const auto k = [](ScriptCode code) { return code.Op(0x40, 4); };  // push integer 4
    const auto assign = [&](uint8_t opcode, int32_t r) { return k({}).Op(0x03, r).Op(opcode).Op(0x04); };
    // i := 0; while i < 5: v[i % 4] := v[i % 4] + i; i := i + 1 (i is integer 5, v integers 0-3).
    ScriptCode loop;
    loop.Op(0x40, 5).Op(0x03, 0).Op(0x9A).Op(0x04);
    const int32_t top = loop.Here();
    // The loop takes 16 bytes for this test, 34 for the two elements, 8 for the add and store and
    // 18 for the step and the jump back, 76 in all, so the exit lands just behind it.
    loop.Op(0x40, 5).Op(0x03, 5).Op(0x8E).Op(0x08, top + 76);
    // The first pass pushes the element to write, the second the same element to read.
    for (int n = 0; n < 2; ++n) loop.Op(0x40, 0).Op(0x40, 5).Op(0x03, 4).Op(0x87).Op(0xF0);
    loop.Op(0x40, 5).Op(0x83).Op(0x9A).Op(0x04);
    loop.Op(0x40, 5).Op(0x40, 5).Op(0x97).Op(0x9A).Op(0x04).Op(0x07, top);
    ASSERT_EQ(loop.Here(), top + 76);
    // A jump into the middle of "j := 7": the 7 goes to the k pushed before the jump.
    ScriptCode middle = k({});
    // The jump stands at 5 and goes to 15, over the push of integer 1 at 10. A statement that can
    // run as one step must still be enterable at the instructions inside it.
    middle.Op(0x07, middle.Here() + 10).Op(0x40, 1).Op(0x03, 7).Op(0x9A).Op(0x04);
    // k := l; integer 5 := k op r (division and remainder by a power of two are worked apart).
    const auto operate = [&](int32_t l, uint8_t opcode, int32_t r) {
        // Negative values show why a bare shift or mask will not do: -7 / 4 must be -1 where a
        // shift right by 2 gives -2, and -7 % 4 must be -3 where masking with 3 gives 1.
        return k(k({}).Op(0x03, l).Op(0x9A).Op(0x04).Op(0x40, 5)).Op(0x03, r).Op(opcode).Op(0x9A).Op(0x04);
    };
    // In the loop case i runs from 0 to 4, and 4 % 4 comes round to integer 0, which ends as 0 +
    // 4. A variable on the stack is read when it is used: k is pushed, then set to 9, and the
    // later add of 1 gives 10. The branch case gets 0 from the division, jumps to 27 behind its 21
    // bytes of code and so ends without pushing 6.
    const Case cases[] = {
        {"assign", assign(0x9A, 5), {0, 0, 0, 0, 5, 0}, {}},
        {"remainder of a negative by 4", operate(-7, 0x87, 4), {0, 0, 0, 0, -7, -3}, {}},
        {"negative divided by 4", operate(-7, 0x86, 4), {0, 0, 0, 0, -7, -1}, {}},
        {"remainder of a multiple", operate(-8, 0x87, 4), {0, 0, 0, 0, -8, 0}, {}},
        {"divided by 1", operate(-7, 0x86, 1), {0, 0, 0, 0, -7, -7}, {}},
        {"remainder by 1", operate(-7, 0x87, 1), {0, 0, 0, 0, -7, 0}, {}},
        {"smallest divided by 16", operate(INT_MIN, 0x86, 16), {0, 0, 0, 0, INT_MIN, -(1 << 27)}, {}},
        {"smallest remainder by 16", operate(INT_MIN, 0x87, 16), {0, 0, 0, 0, INT_MIN, 0}, {}},
        {"largest remainder by 1 << 30",
         operate(INT_MAX, 0x87, 1 << 30),
         {0, 0, 0, 0, INT_MAX, (1 << 30) - 1},
         {}},
        {"divided by 3", operate(-7, 0x86, 3), {0, 0, 0, 0, -7, -2}, {}},
        {"divided by -4", operate(7, 0x86, -4), {0, 0, 0, 0, 7, -1}, {}},
        {"multiply into", assign(0x9B, 5), {0, 0, 0, 0, 60, 0}, {}},
        {"divide into", assign(0x9C, 5), {0, 0, 0, 0, 2, 0}, {}},
        {"remainder into", assign(0x9D, 5), {0, 0, 0, 0, 2, 0}, {}},
        {"add to", assign(0x9E, 5), {0, 0, 0, 0, 17, 0}, {}},
        {"subtract from", assign(0x9F, 5), {0, 0, 0, 0, 7, 0}, {}},
        {"shift left", assign(0xA0, 5), {0, 0, 0, 0, 384, 0}, {}},
        {"shift right", assign(0xA1, 2), {0, 0, 0, 0, 3, 0}, {}},
        {"and", assign(0xA2, 5), {0, 0, 0, 0, 4, 0}, {}},
        {"or", assign(0xA3, 5), {0, 0, 0, 0, 13, 0}, {}},
        {"xor", assign(0xA4, 5), {0, 0, 0, 0, 9, 0}, {}},
        {"a statement that reads its own target",
         k(k({})).Op(0x03, 3).Op(0x84).Op(0x9A).Op(0x04),
         {0, 0, 0, 0, 9, 0},
         {}},
        {"a decrement of its own target", k(k({})).Op(0x98).Op(0x9A).Op(0x04), {0, 0, 0, 0, 11, 0}, {}},
        {"an element that is not its own target",
         ScriptCode()
             .Op(0x40, 0)
             .Op(0x03, 1)
             .Op(0xF0)
             .Op(0x40, 0)
             .Op(0x03, 0)
             .Op(0xF0)
             .Op(0x03, 2)
             .Op(0x83)
             .Op(0x9A)
             .Op(0x04),
         {0, 2, 0, 0, 12, 0},
         {}},
        {"its own target divided by zero",
         k(k({})).Op(0x03, 0).Op(0x86).Op(0x9A).Op(0x04),
         {0, 0, 0, 0, 0, 0},
         {},
         {u"main.q8 : 16"}},
        {"loop over an array", loop, {0 + 4, 1, 2, 3, 12, 5}, {}},
        {"element of an element",
         ScriptCode().Op(0x40, 0).Op(0x03, 1).Op(0xF0).Op(0x03, 2).Op(0xF0).Op(0x03, 9).Op(0x9A).Op(0x04),
         {0, 0, 0, 9, 12, 0},
         {}},
        {"a variable pushed before is read after",
         k({}).Op(0x40, 4).Op(0x03, 9).Op(0x9A).Op(0x04).Op(0x03, 1).Op(0x83),
         {0, 0, 0, 0, 9, 0},
         {10}},
        {"a jump into the middle of a statement", middle, {0, 0, 0, 0, 7, 0}, {}},
        {"a system variable is read through the memory",
         k({}).Op(0x40, -1).Op(0x03, 4).Op(0x83).Op(0x9A).Op(0x04),
         {0, 0, 0, 0, 4, 0},
         {}},
        {"division by zero warns at its instruction",
         k({}).Op(0x03, 7).Op(0x03, 0).Op(0x86).Op(0x9A).Op(0x04),
         {0, 0, 0, 0, 0, 0},
         {},
         {u"main.q8 : 16"}},
        {"compound division by zero", assign(0x9C, 0), {0, 0, 0, 0, 0, 0}, {}, {u"main.q8 : 11"}},
        {"a branch on a division by zero",
         ScriptCode().Op(0x03, 1).Op(0x03, 0).Op(0x87).Op(0x08, 27).Op(0x03, 6),
         {0, 0, 0, 0, 12, 0},
         {},
         {u"main.q8 : 11"}},
        {"an element out of range",
         ScriptCode().Op(0x40, 0).Op(0x03, 99).Op(0xF0).Op(0x03, 9).Op(0x9A).Op(0x04),
         {0, 0, 0, 0, 12, 0},
         {},
         {},
         0x1012},
        {"an element just past the storage",
         ScriptCode().Op(0x40, 15).Op(0x03, 1).Op(0xF0).Op(0x03, 9).Op(0x9A).Op(0x04),
         {0, 0, 0, 0, 12, 0},
         {},
         {},
         0x1012},
        {"a write to a read-only system variable",
         ScriptCode().Op(0x44, -10001).Op(0x03, 1).Op(0x9A).Op(0x04),
         {0, 0, 0, 0, 12, 0},
         {},
         {},
         0x1005},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int32_t i = 0; i < 6; ++i) memory_.SetInt(0, i, i == 4 ? 12 : 0);
        host_.warnings.clear();
        Thread& thread = Start(c.code);
        if (c.error != 0) {
            // The error leaves Run, so the stack is not compared here. The variables still are,
            // and they show that the failed statement stored nothing.
            try {
                thread.Run();
                ADD_FAILURE() << "no error";
            } catch (TError& error) {
                EXPECT_EQ(error.GetCode(), c.error);
            }
        } else {
            Finish(thread);
            EXPECT_EQ(Results(thread), c.results);
        }
        std::vector<int32_t> variables;
        for (int32_t i = 0; i < 6; ++i) variables.push_back(memory_.GetInt(0, i));
        EXPECT_EQ(variables, c.variables);
        std::vector<std::u16string> warnings;
        for (const auto& [code, text] : host_.warnings) {
            EXPECT_EQ(code, Thread::kWarningArithmetic);
            warnings.push_back(text);
        }
        EXPECT_EQ(warnings, c.warnings);
    }
}

// Integer operands are worked on before they reach the stack; every observable effect must be as
// if each had been pushed: the stack at the end, writes, and the errors of constants.
TEST_F(ScriptThreadTest, IntegerWorkMatchesTheStackModel) {
    struct Case {
        const char* name;
        ScriptCode code;
        std::vector<int32_t> expected;  // integer values above the start values; empty: see error
        int32_t error = 0;
        // Counts the two start values as well: 2 means both operands were taken off before the
        // error, 4 that both are still there.
        size_t stackAfterError = 0;
    };
    ScriptCode many;
    // Forty pushes and one add: 38 and 39 become 77, and the values 0 to 37 stay below it in
    // order.
    for (int32_t i = 0; i < 40; ++i) many.Op(0x03, i);
    many.Op(0x83);
    std::vector<int32_t> manyExpected;
    for (int32_t i = 0; i < 38; ++i) manyExpected.push_back(i);
    manyExpected.push_back(38 + 39);
    // Pushing and dropping a string in between forces the variable below it onto the real stack
    // first, so the assignment and the subscript must find their target there and not among the
    // operands kept apart.
    const Case cases[] = {
        {"more operands than are kept apart", many, manyExpected},
        {"assignment to a variable already on the stack",
         ScriptCode().Op(0x40, 4).Text(0x02, u"s").Op(0x04).Op(0x03, 5).Op(0x9A),
         {5}},
        {"subscript of a variable already on the stack",
         ScriptCode().Op(0x40, 1).Text(0x02, u"s").Op(0x04).Op(0x03, 3).Op(0xF0).Op(0x03, 9).Op(0x9A),
         {9}},
        {"assignment to a constant",
         ScriptCode().Op(0x03, 1).Op(0x03, 2).Op(0x9A),
         {},
         TScriptValue::kErrorConstantAccess,
         2},
        {"compound assignment to a constant",
         ScriptCode().Op(0x03, 1).Op(0x03, 2).Op(0x9E),
         {},
         TScriptValue::kErrorConstantAccess,
         2},
        {"subscript of a constant",
         ScriptCode().Op(0x03, 1).Op(0x03, 2).Op(0xF0),
         {},
         TScriptValue::kErrorConstantAccess,
         2},
        // The failing read leaves both operands on the stack, as a failing GetInt would.
        {"variable out of range", ScriptCode().Op(0x03, 7).Op(0x40, 99999).Op(0x83), {}, 0x1012, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        memory_.SetInt(0, 4, 0);
        Thread& thread = Start(c.code);
        if (c.error == 0) {
            Finish(thread);
            EXPECT_EQ(Results(thread), c.expected);
            continue;
        }
        try {
            thread.Run();
            ADD_FAILURE() << "no error";
        } catch (TError& error) {
            EXPECT_EQ(error.GetCode(), c.error);
        }
        EXPECT_EQ(thread.Stack().Size(), c.stackAfterError);
    }
    EXPECT_TRUE(host_.warnings.empty());
}

TEST_F(ScriptThreadTest, OperandsAndPlainInstructions) {
    ScriptCode code;
    // 0x13 pushes its operand as 0x03 does, while 0x0B and 0x14 leave the stack as it is.
    code.Text(0x02, u"\u6587\u5B57").Op(0x13, 6).Op(0x0B, 99).Op(0x14, 3);
    // The three bytes after the count 3 are skipped as data. Run as code they would be three
    // drops, and the text and the 6 would be gone.
    code.Op(0x0C, 0).Raw(std::string("\x03\0\0\0\x04\x04\x04", 7)).Text(0x0F, u"debug").Op(0x03, 1);
    Thread& thread = Start(code);
    Finish(thread);
    ValueStack& stack = thread.Stack();
    ASSERT_EQ(stack.Size(), 5u);
    EXPECT_EQ(stack.Peek(2)->GetString(), u"\u6587\u5B57");
    EXPECT_EQ(stack.Peek(1)->GetInt(), 6);
    EXPECT_EQ(stack.Peek(0)->GetInt(), 1);
    EXPECT_EQ(host_.debug, std::vector<std::u16string>{u"debug"});
    EXPECT_TRUE(host_.warnings.empty());
}

TEST_F(ScriptThreadTest, JumpsAndTheEndOfTheCode) {
    // Taken jump if non-zero over 98; two jumps not taken; a taken jump if zero over 99.
    ScriptCode branches;
    // The two jumps that must not be taken aim at 100, past the end, so taking one would end the
    // thread before it pushes 5. The conditional jumps pop the value they test, hence the single
    // result.
    branches.Op(0x03, 7).Op(0x09, 15).Op(0x03, 98).Op(0x03, 0).Op(0x09, 100).Op(0x03, 3).Op(0x08, 100);
    branches.Op(0x03, 0).Op(0x08, 50).Op(0x03, 99);
    ASSERT_EQ(branches.Here(), 50);
    branches.Op(0x03, 5);
    Thread& thread = Start(branches);
    Finish(thread);
    EXPECT_EQ(Results(thread), (std::vector<int32_t>{5}));

    for (int32_t target : {-1, -7, 1000}) {
        SCOPED_TRACE(target);
        Thread& jumper = Start(ScriptCode().Op(0x07, target).Op(0x03, 1));
        EXPECT_FALSE(jumper.Run());
        EXPECT_TRUE(Results(jumper).empty());
        EXPECT_FALSE(jumper.Run());  // stays ended
    }

    // A jump to the last operand byte of [0B 0x03000000], which reads as 03 with its operand past
    // the end of the code, ends the thread instead of reading past it.
    Thread& cut = Start(ScriptCode().Op(0x03, 1).Op(0x07, 14).Op(0x0B, 0x03000000));
    // The last operand's bytes lie at 11 to 14, low byte first, so the 03 is at 14 and no byte of
    // code follows it.
    EXPECT_FALSE(cut.Run());
    EXPECT_EQ(Results(cut), (std::vector<int32_t>{1}));
}

// A program that runs code it cannot trust bounds each step: after the limit of jumps, calls and
// returns the step ends as if the code had yielded, and the next step goes on from there.
TEST_F(ScriptThreadTest, AJumpLimitEndsAStepOfCodeThatNeverYields) {
    struct Case {
        const char* name;
        ScriptCode code;
        size_t addedPerStep;  // values one step of the loop leaves on the stack
    };
    // Each of the four calls pushes two values for a return that never comes. The 0x14 behind the
    // call is not reached but must be there, since a call without its return point is bad code.
    const Case cases[] = {
        {"jump", ScriptCode().Op(0x03, 1).Op(0x04).Op(0x07, 0), 0},
        {"branch", ScriptCode().Op(0x03, 1).Op(0x09, 0), 0},
        {"call", ScriptCode().Op(0x0A, 0).Op(0x14, 0), 2 * 4},  // four calls of two values each
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Thread& thread = Start(c.code);
        thread.SetJumpLimit(4);
        // Two steps show that the count starts again with each Run; were it carried over, the
        // second step of the call case could not add its full eight values.
        for (int step = 1; step <= 2; ++step) {
            EXPECT_TRUE(thread.Run());
            EXPECT_EQ(thread.Position(), 0);
            EXPECT_FALSE(thread.Finished());
        }
        EXPECT_EQ(thread.Stack().Size(), 2 + 2 * c.addedPerStep);  // after the two -1 values of Start
    }
}

TEST_F(ScriptThreadTest, BadCodeRaisesError1002) {
    const ScriptCode cases[] = {
        ScriptCode().Op(0x80),
        ScriptCode().Op(0x12),
        ScriptCode().Op(0xFF),
        ScriptCode().Op(0x0A, 0).Op(0x03, 1),  // a call without its return point
        ScriptCode().Text(0x02, u"L").Op(0x16).Op(0x04),
        ScriptCode().Op(0x0C, 0).Raw("\xFF\xFF\xFF\xFF"),  // a block that would skip backwards
    };
    for (const ScriptCode& code : cases) {
        Thread& thread = Start(code);
        try {
            thread.Run();
            ADD_FAILURE() << "no error";
        } catch (TError& error) {
            EXPECT_EQ(error.GetCode(), Thread::kErrorBadCode);
        }
    }
}

// The first two drops take the start values and the third finds the stack empty. The add then has
// one operand and takes 0 for the other, and the return has one of its two values, which makes
// three warnings.
TEST_F(ScriptThreadTest, PopsFromAnEmptyStackGiveZeroWithAWarning) {
    Thread& thread = Start(ScriptCode().Op(0x04).Op(0x04).Op(0x04).Op(0x03, 1).Op(0x83).Op(0x0E));
    EXPECT_FALSE(thread.Run());
    EXPECT_EQ(WarningCodes(), std::vector<int32_t>(3, Thread::kWarningStackUnderflow));
    // The return found only the result 1 and a 0: it went to the return point 0 of a script without
    // any, which ends the thread.
    EXPECT_TRUE(thread.Stack().Empty());
}

TEST_F(ScriptThreadTest, CallsReturnAfterTheirReturnPoint) {
    CompiledScript script = Script();
    // The call's operand is not known until the function's position is, so it starts as 0 and is
    // filled in below. The call stands at 5, which puts its operand at 6 and its return point at
    // 10.
    script.code.Op(0x03, 42).Op(0x0A, 0).Op(0x14, 0).Op(0x03, 43).Op(0x07, -1);
    const int32_t function = script.code.Here();
    script.code.Op(0x03, 7).Op(0x04).Op(0x0E);
    // Patch the call target.
    StoreLe32(reinterpret_cast<uint8_t*>(script.code.bytes.data()) + 6, static_cast<uint32_t>(function));
    script.returnPoints = {10};
    Thread& thread = Start(script);
    Finish(thread);
    EXPECT_EQ(Results(thread), (std::vector<int32_t>{42, 43}));

    // A return whose position no longer holds its return point goes to the file's return point.
    CompiledScript changed = Script();
    // The two pushes imitate what a call leaves: the return point id 1 and, on top, the position
    // 0. Position 0 holds a push and no return point, so the return looks up entry 1 and goes to
    // 16, over the push of 50 at 11.
    changed.code.Op(0x03, 1).Op(0x03, 0).Op(0x0E).Op(0x03, 50);
    const int32_t second = changed.code.Here();
    changed.code.Op(0x03, 60);
    changed.returnPoints = {0, second};
    Thread& moved = Start(changed);
    Finish(moved);
    EXPECT_EQ(Results(moved), (std::vector<int32_t>{60}));

    // The return point's id must match too.
    CompiledScript otherId = Script();
    // Position 16 does hold a return point, but with id 0 where the stack says 1, so the return
    // again uses entry 1 and goes to 26 instead of pushing 55.
    otherId.code.Op(0x03, 1).Op(0x03, 16).Op(0x0E).Op(0x03, 50).Op(0x14, 0).Op(0x03, 55);
    const int32_t third = otherId.code.Here();
    otherId.code.Op(0x03, 60);
    otherId.returnPoints = {0, third};
    Thread& wrongId = Start(otherId);
    Finish(wrongId);
    EXPECT_EQ(Results(wrongId), (std::vector<int32_t>{60}));
}

// The values Start pushes have the shape of a call's return values. A return at the outermost
// level takes both, goes to position -1 and so ends the thread without reaching the push of 5.
TEST_F(ScriptThreadTest, TheStartValuesEndTheThreadAtTheOutermostReturn) {
    Thread& thread = Start(ScriptCode().Op(0x0E).Op(0x03, 5));
    EXPECT_EQ(AllInts(thread), (std::vector<int32_t>{-1, -1}));
    EXPECT_EQ(thread.No(), 3);
    EXPECT_EQ(thread.Type(), 7);
    EXPECT_FALSE(thread.Run());
    EXPECT_TRUE(thread.Finished());
    EXPECT_TRUE(thread.Stack().Empty());
}

TEST_F(ScriptThreadTest, StartRunSkipAndLabels) {
    CompiledScript script = Script();
    script.code.Op(0x03, 1).Op(0x06).Op(0x03, 2);
    script.labels = {{5, u"second"}};
    Write("main.q8", script);
    Thread thread(&bank_, &memory_, &host_, &commands_);
    EXPECT_EQ(thread.Position(), -1);
    EXPECT_FALSE(thread.Start(0, u"missing.q8", u"", 0));
    EXPECT_TRUE(thread.Stack().Empty());
    EXPECT_TRUE(thread.Start(0, u"main.q8", u"second", 0));
    EXPECT_EQ(thread.Position(), 5);
    // The flag is used up by one step: the second Run below executes code again without a call
    // that clears it.
    thread.SetSkip(true);
    EXPECT_TRUE(thread.Run());  // the skipped step executes nothing
    EXPECT_EQ(thread.Position(), 5);
    EXPECT_TRUE(thread.Run());  // 0x06 yields
    EXPECT_EQ(thread.Position(), 6);
    EXPECT_FALSE(thread.GotoLabel(u"none"));
    EXPECT_EQ(thread.Position(), 6);
    // An unknown label leaves the position alone, while an empty one means the start of the code.
    EXPECT_TRUE(thread.GotoLabel(u""));
    EXPECT_EQ(thread.Position(), 0);
    EXPECT_EQ(thread.ScriptName(), u"main.q8");

    Thread missingLabel(&bank_, &memory_, &host_, &commands_);
    // An unknown label does not stop a start: the thread begins at 0 and Start reports success,
    // unlike GotoLabel, which reports failure.
    EXPECT_TRUE(missingLabel.Start(1, u"main.q8", u"nowhere", 0));
    EXPECT_EQ(missingLabel.Position(), 0);
    EXPECT_EQ(bank_.Find(u"main.q8")->RefCount, 2);
}

TEST_F(ScriptThreadTest, TextOutputAndReadMarks) {
    struct Case {
        const char* name;
        uint8_t opcode;
        int32_t stockRequest;
        bool yields;
        std::vector<int32_t> snapshots;
    };
    // Opcodes 0x21 and 0x22 ask for a snapshot of kind 0 and 1, and an accepted request ends the
    // step; 0x20 asks for none.
    const Case cases[] = {
        {"plain mark", 0x20, 0, false, {}},
        {"snapshot accepted", 0x21, 0, true, {0}},
        {"snapshot 0 held back by the stock request", 0x21, 1, false, {0}},
        {"snapshot 1 with the stock request", 0x22, 1, true, {1}},
        {"snapshot refused", 0x22, 2, false, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigning to host_ clears its records but keeps the object's address, which the threads
        // are given.
        host_ = RecordingHost();
        host_.stockRequest = c.stockRequest;
        Thread& thread = Start(ScriptCode().Op(c.opcode, 1234).Op(0x03, 5));
        EXPECT_EQ(thread.LastReadPoint(), -1);
        EXPECT_EQ(thread.Run(), c.yields);
        // The mark is passed to the host and remembered whether or not the snapshot is accepted.
        EXPECT_EQ(thread.LastReadPoint(), 1234);
        EXPECT_EQ(host_.marks, std::vector<int32_t>{1234});
        EXPECT_EQ(host_.snapshots, c.snapshots);
        EXPECT_EQ(Results(thread).size(), c.yields ? 0u : 1u);
    }

    host_ = RecordingHost();
    Thread& thread = Start(ScriptCode().Text(0x01, u"\u3042\u3044").Op(0x03, 5));
    EXPECT_TRUE(thread.Run());
    EXPECT_EQ(host_.texts, std::vector<std::u16string>{u"\u3042\u3044"});
    EXPECT_TRUE(Results(thread).empty());
    EXPECT_FALSE(thread.Run());
    EXPECT_EQ(Results(thread), std::vector<int32_t>{5});
}

// A label jump or call whose label or file is missing: the warning, then where the script goes on.
TEST_F(ScriptThreadTest, LabelAndFileJumps) {
    // sub.q8: 0: push 100, end; "entry": push 200, end; "func": push 201, drop it, return.
    CompiledScript sub = Script();
    sub.code.Op(0x03, 100).Op(0x07, -1).Op(0x03, 200).Op(0x07, -1).Op(0x03, 201).Op(0x04).Op(0x0E);
    sub.labels = {{10, u"entry"}, {20, u"func"}};
    Write("sub.q8", sub);

    struct Case {
        const char* name;
        std::u16string file, label;
        uint8_t opcode;
        std::vector<std::pair<int32_t, std::u16string>> warnings;
        std::u16string endScript;
        std::vector<int32_t> results;
    };
    // When the file is missing the thread stays in main.q8; a jump then goes on behind its
    // instruction, so 1 and 2 are both pushed. When the file opens but the label is missing, both
    // file instructions switch to sub.q8 and run it from 0, which pushes 100. For the call, 100 as
    // the only result also shows that no return values lie below it.
    const Case cases[] = {
        {"sgoto found", u"", u"here", 0x15, {}, u"main.q8", {2}},
        {"sgoto missing", u"", u"none", 0x15, {{0x100C, u"main.q8 : none"}}, u"main.q8", {1, 2}},
        {"filegoto found", u"sub.q8", u"entry", 0x10, {}, u"sub.q8", {200}},
        {"filegoto missing file",
         u"gone.q8",
         u"entry",
         0x10,
         {{0x1000, u"gone.q8 : entry"}},
         u"main.q8",
         {1, 2}},
        {"filegoto missing label", u"sub.q8", u"none", 0x10, {{0x1000, u"sub.q8 : none"}}, u"sub.q8", {100}},
        // Calls: a missing target goes on at the return point with the stack as before the call.
        {"scall found", u"", u"here", 0x16, {}, u"main.q8", {3}},
        {"scall missing", u"", u"none", 0x16, {{0x100D, u"main.q8 : none"}}, u"main.q8", {3}},
        {"filecall found", u"sub.q8", u"func", 0x11, {}, u"main.q8", {3}},
        {"filecall missing file", u"gone.q8", u"func", 0x11, {{0x1001, u"gone.q8 : func"}}, u"main.q8", {3}},
        {"filecall missing label", u"sub.q8", u"none", 0x11, {{0x1001, u"sub.q8 : none"}}, u"sub.q8", {100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host_ = RecordingHost();
        // Jumps: [file] label op; push 1; "here": push 2.
        // Calls: [file] label op; [14 0] push 3, end; "here": push 2, drop it, return.
        const bool call = c.opcode == 0x16 || c.opcode == 0x11;
        CompiledScript main = Script();
        if (!c.file.empty()) main.code.Text(0x02, c.file);
        main.code.Text(0x02, c.label).Op(c.opcode);
        main.returnPoints = {main.code.Here()};
        if (call) {
            main.code.Op(0x14, 0).Op(0x03, 3).Op(0x07, -1);
            main.labels = {{main.code.Here(), u"here"}};
            main.code.Op(0x03, 2).Op(0x04).Op(0x0E);
        } else {
            main.code.Op(0x03, 1);
            main.labels = {{main.code.Here(), u"here"}};
            main.code.Op(0x03, 2);
        }
        Thread& thread = Start(main);
        Finish(thread);
        EXPECT_EQ(host_.warnings, c.warnings);
        EXPECT_EQ(thread.ScriptName(), c.endScript);
        EXPECT_EQ(Results(thread), c.results);
    }
}

TEST_F(ScriptThreadTest, SaveAndRestore) {
    // Runs to the text, saves, and restores into a new thread on the same or on changed code.
    CompiledScript original = Script();
    // The instructions end at 5, 10, 15, 22 and 27. The text at 15 ends the step, so the saved
    // position is 22, the last mark is 5 and 10 is on the stack.
    original.code.Op(0x20, 2).Op(0x03, 10).Op(0x20, 5).Text(0x01, u"t").Op(0x03, 9);
    auto save = [&](Thread& thread) {
        TMemoryStream stream;
        TStateArchive archive(&stream, true, false);
        thread.Serialize(archive);
        stream.Seek(0, kSeekBegin);
        return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), stream.Size());
    };
    // The new thread is not started: Serialize has to open the script through the bank and put
    // back stack and position itself.
    auto restore = [&](const std::string& bytes) {
        TMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()));
        TStateArchive archive(&stream, false, false);
        auto thread = std::make_unique<Thread>(&bank_, &memory_, &host_, &commands_);
        thread->Serialize(archive);
        return thread;
    };

    Thread& thread = Start(original);
    thread.SetSkip(true);
    EXPECT_TRUE(thread.Run());
    EXPECT_TRUE(thread.Run());
    const int32_t saved = thread.Position();
    // The first Run was used up by the earlier skip and the second ran to the text. The flag is
    // set once more so that the saved state holds it.
    thread.SetSkip(true);
    const std::string bytes = save(thread);
    // The old thread must let go of main.q8 first. While it held the file the bank would answer
    // with the loaded code, and the changed scripts written later would not be read.
    thread_.reset();

    {
        std::unique_ptr<Thread> same = restore(bytes);
        EXPECT_EQ(same->Position(), saved);
        EXPECT_EQ(same->No(), 3);
        EXPECT_EQ(same->Type(), 7);
        EXPECT_TRUE(same->Skip());
        EXPECT_FALSE(same->Finished());
        EXPECT_EQ(same->LastReadPoint(), 5);
        EXPECT_EQ(AllInts(*same), (std::vector<int32_t>{-1, -1, 10}));
        // The restored skip takes up this step, so 9 comes with the next one.
        EXPECT_TRUE(same->Run());
        EXPECT_FALSE(same->Run());
        EXPECT_EQ(AllInts(*same), (std::vector<int32_t>{-1, -1, 10, 9}));
    }

    struct Case {
        const char* name;
        ScriptCode code;
        std::vector<int32_t> pushed;
    };
    // The saved mark is 5. The first script has mark 7 at 15, so the thread goes on at 20 and
    // pushes 3. In the second the marks stop at 4, and those ending at 5 and 15 lie before 22, so
    // the one ending at 25 is used. In the third, 22 is the start of the last push.
    const Case changes[] = {
        // The first read mark numbered at least 5.
        {"read mark found", ScriptCode().Op(0x03, 1).Op(0x20, 4).Op(0x03, 2).Op(0x20, 7).Op(0x03, 3), {3}},
        // No such mark: the first read mark that ends at or after the saved position 22.
        {"position",
         ScriptCode().Op(0x20, 1).Op(0x03, 2).Op(0x20, 3).Op(0x03, 4).Op(0x21, 4).Op(0x03, 6),
         {6}},
        // Neither: the saved position stays.
        {"nothing",
         ScriptCode().Op(0x03, 1).Op(0x03, 2).Op(0x03, 3).Op(0x03, 4).Op(0x04).Op(0x04).Op(0x03, 5),
         {5}},
    };
    for (const Case& c : changes) {
        SCOPED_TRACE(c.name);
        Write("main.q8", Script(c.code));
        std::unique_ptr<Thread> moved = restore(bytes);
        while (moved->Run()) {
        }
        std::vector<int32_t> expected = {-1, -1, 10};
        expected.insert(expected.end(), c.pushed.begin(), c.pushed.end());
        EXPECT_EQ(AllInts(*moved), expected);
    }
}

TEST_F(ScriptThreadTest, ScannersWalkWithTheOperandLengths) {
    // Every operand shape before the mark: a string, an int, a block whose first operand is its
    // length, and an opcode the table does not list.
    ScriptCode code;
    // The values 0x20 to 0x22 are placed in the operands of the string, the push and the block. A
    // scan that went byte by byte, or got a length wrong, could take one of them for a read mark.
    code.Text(0x02, u"\u0020\u0021\u0022")
        .Op(0x03, 0x20)
        .Op(0x0C, 8)
        .Raw(std::string("\x04\0\0\0\x20\x21\x22\x20", 8));
    code.Op(0x12).Op(0x21, 9);
    const int32_t after = code.Here();
    code.Op(0x03, 1);
    Thread& thread = Start(code);
    EXPECT_TRUE(thread.FindReadMark(9));
    EXPECT_EQ(thread.Position(), after);
    EXPECT_FALSE(thread.FindReadMark(10));
    EXPECT_EQ(thread.Position(), after);  // a failed scan leaves the position
    EXPECT_TRUE(thread.FindPosition(after));
    EXPECT_EQ(thread.Position(), after);
    // The only mark ends at 35, so the scan fails for 36 even though a push still follows there.
    EXPECT_FALSE(thread.FindPosition(after + 1));
    // A negative id stops after the first block's skip.
    EXPECT_TRUE(thread.FindReadMark(-1));
    // 29 lies before the present position 35: a scan starts at the beginning of the code and not
    // where the thread stands.
    EXPECT_EQ(thread.Position(), 29);

    // A negative block length would walk backwards: the scan gives up.
    Thread& broken = Start(ScriptCode().Op(0x0C, -8).Raw(std::string("\xF0\xFF\xFF\xFF", 4)).Op(0x20, 1));
    // A step of -8 from 5 would lead to -3. The scan ends at the block, so the mark behind it is
    // not found by either method.
    EXPECT_FALSE(broken.FindPosition(0));
    EXPECT_FALSE(broken.FindReadMark(1));
}

}  // namespace
