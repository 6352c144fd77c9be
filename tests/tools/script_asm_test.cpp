/*
 * Checks the script assembler against hand-worked bytes, its own disassembler and the engine's
 * readers. Small helpers assemble a listing to a script and a memory image, which are then
 * compared as hex, cut down to the code alone, or disassembled and assembled again. A round trip
 * is judged by the bytes of the two assemblies, so the regenerated text may differ from the first
 * listing. Other tests write the output to a temporary folder for ScriptBank and gMemory, or run
 * the built programs. The large listing serves both the round-trip and engine tests, so its
 * expected positions and counts must change with it.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/core/byte_order.h"
#include "foundation/pictures/file_manager.h"
#include "script/vm/script_bank.h"
#include "script/vm/variable_memory.h"
#include "tests/support/temp_folder.h"
#include "tools/script_asm/assembler.h"
#include "tools/script_asm/command_table.h"
#include "tools/script_asm/disassembler.h"
#include "tools/script_data/script_data_writer.h"

// Built with the game library, the program holds only the test that starts the game on the demo data.
#ifdef TESSALY_SCRIPT_ASM_RUNS_THE_GAME
#include "foundation/app/window.h"
#include "game/app/game_shell.h"
#include "platform/headless/fake_clock.h"
#include "platform/headless/headless_backend.h"
#include "platform/resources/resources.h"
#include "tests/support/folder_game_application.h"
#endif

namespace {

#ifndef TESSALY_SCRIPT_ASM_RUNS_THE_GAME

// Uses every instruction, both label kinds, every declaration kind with repeated and literal runs,
// commands with and without their optional arguments, and the menu-open command with its return point.
constexpr std::string_view kFullListing = R"(; every part of the language
int  game   Money = 500
int  game   Stats[6] = 7, 7, 7, 7, 1, 2
bool game   Flags[40] = 1, 0, 1, true, false, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1
str  game   Names[4] = "あい", "a\"b\\c\nd", "x", "x"
int  common Count at 10 = -3
bool common Seen
str  common Title = "Tessaly 😀"
int  temp   Scratch[3]
bool temp   T
str  temp   S

label START
    mark 0
    text "こんにちは"
    push Money
    push Stats[2]
    add
    drop
    push "text"
    push -2147483648
    push.alt 0xFFFFFFFF
    sub
    drop
    drop
loop:
    var.gi Money
    var.gb Flags
    var.gs 1
    var.ci Count
    var.cb Seen
    var.cs Title
    var.ti Scratch
    var.tb T
    var.ts S
    neg
    mul
    div
    mod
    or
    and
    not
    xor
    lnot
    gt
    lt
    shr
    shl
    lor
    land
    eq
    ne
    ge
    le
    inc
    dec
    set
    set.mul
    set.div
    set.mod
    set.add
    set.sub
    set.shl
    set.shr
    set.and
    set.or
    set.xor
    index
    case
    jz @loop
    jnz @later
    jmp @START
    nop 7
    blob 3, [01 ff 1b]
    debug "debug text"
    mark.save 3
    mark.save1 5
    call @sub
    filecall "other.q8", "ENTRY"
    scall "LOCAL"
    push "file.q8"
    push "NAME"
    filegoto
    sgoto "START"
    msg.color 0x102030
    msg.color 0x102030, 0
    click
    click 2
    game 1, 2, 3
    nop.2001
    str.format S, "%d %d", Money, 3
    menu.text 1, "choice"
    menu.open
    menu.open 1
    frame
    push 1
    push 2
    add
    exec 0x1004
label later
sub:
    ret
label "第二話"
)";

// A listing that fails to assemble is recorded as a failure with its message, but the helper still
// returns whatever `out` holds, so the calling test runs on. `memory` may be null when only the
// script is wanted.
std::string Assemble(std::string_view listing, std::string* memory = nullptr) {
    TAssembledScript out;
    std::string error;
    EXPECT_TRUE(AssembleListing(listing, "test.q8s", out, error)) << error;
    if (memory) *memory = out.Memory;
    return out.Script;
}

// The code bytes of a compiled script written by the assembler (default header and separator).
std::string CodeOf(const std::string& script) {
    // The header text ends at the first 0x1B; a later one, such as the byte in the full listing's
    // blob, is not reached by this search. Two 4-byte counts follow, for read marks and labels. An
    // empty script therefore has 13 bytes after this 0x1B: 4 + 4, no labels, 4 for the
    // return-point count and 1 for the separator's own 0x1B.
    const size_t first = script.find('\x1B');
    size_t at = first + 1;
    const uint32_t labels = LoadLe32(reinterpret_cast<const uint8_t*>(script.data() + at + 4));
    at += 8;
    for (uint32_t i = 0; i < labels; ++i) {
        const uint32_t units = LoadLe32(reinterpret_cast<const uint8_t*>(script.data() + at + 4));
        // A label entry is a 4-byte field, a 4-byte length in 16-bit units and the units
        // themselves, so START takes 8 + 2 * 5 = 18 bytes.
        at += 8 + 2 * units;
    }
    const uint32_t points = LoadLe32(reinterpret_cast<const uint8_t*>(script.data() + at));
    at += 4 + 4 * points;
    // Skipping a single byte is right only for an empty separator, so a listing that sets
    // .separator must not be passed through here.
    return script.substr(at + 1);  // the empty separator's 0x1B
}

// The cast to uint8_t keeps bytes from 0x80 up at two digits; where char is signed, 0x80 would
// otherwise widen to ffffff80 and be cut off by the buffer.
std::string Hex(const std::string& bytes) {
    std::string out;
    char pair[4];
    for (char c : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", static_cast<uint8_t>(c));
        out += pair;
    }
    return out;
}

// Assembles, disassembles with the memory image at hand so that variables can be named, and
// assembles the result again. An ASSERT here leaves only this helper, not the calling test, so
// several calls in one test each report on their own. The regenerated listing is printed on
// failure because it is the text to look at first.
void ExpectRoundTrip(std::string_view listing) {
    TAssembledScript first;
    std::string error;
    ASSERT_TRUE(AssembleListing(listing, "first.q8s", first, error)) << error;
    std::string relisted;
    ASSERT_TRUE(DisassembleScript(first.Script, &first.Memory, relisted, error)) << error;
    TAssembledScript second;
    ASSERT_TRUE(AssembleListing(relisted, "second.q8s", second, error)) << error << "\n" << relisted;
    EXPECT_EQ(Hex(second.Script), Hex(first.Script)) << relisted;
    EXPECT_EQ(Hex(second.Memory), Hex(first.Memory)) << relisted;
}

// The two sizes are fixed on purpose: adding or removing a table row must be matched here.
// Commands and instructions share one `names` set, so a mnemonic may not appear in both tables
// either.
TEST(ScriptAsmTables, CommandAndInstructionTablesAreComplete) {
    EXPECT_EQ(Commands().size(), 201u);
    std::set<uint32_t> codes;
    std::set<std::string_view> names;
    for (const TCommandInfo& c : Commands()) {
        EXPECT_TRUE(codes.insert(c.Code).second) << c.Mnemonic;
        EXPECT_TRUE(names.insert(c.Mnemonic).second) << c.Mnemonic;
        EXPECT_LE(c.MinArgs, c.MaxArgs) << c.Mnemonic;
        // 0x1188 is menu.open, which in the encoding test is followed by a 0x14 return point. The
        // comparison fails both when it loses the flag and when another command gains it.
        EXPECT_EQ(c.ReturnPoint, c.Code == 0x1188) << c.Mnemonic;
    }
    for (const TInstructionInfo& i : Instructions()) {
        EXPECT_FALSE(i.Mnemonic.empty());
        EXPECT_TRUE(names.insert(i.Mnemonic).second) << i.Mnemonic;
        // These three values must not become opcodes. The broken-file test depends on 0x80 being
        // reported as unknown.
        EXPECT_NE(i.Opcode, 0x80);
        EXPECT_NE(i.Opcode, 0x81);
        EXPECT_NE(i.Opcode, 0xFF);
    }
    EXPECT_EQ(Instructions().size(), 68u);
    EXPECT_EQ(FindCommand(0xE000)->MinArgs, 1);
    EXPECT_EQ(FindCommand(0xE000)->MaxArgs, 3);
}

TEST(ScriptAsmRoundTrip, FullListingUsesEveryInstructionAndComesBackByteForByte) {
    const std::string script = Assemble(kFullListing);
    // Walk the code and collect the opcodes it holds.
    const std::string code = CodeOf(script);
    std::set<uint8_t> seen;
    // Steps from opcode to opcode by the operand size of each instruction; a wrong size would make
    // the walk read operand bytes as opcodes. A blob has a number, a length and its bytes, so
    // `blob 3, [01 ff 1b]` takes 1 + 8 + 3 = 12 bytes. A string's length counts 16-bit units,
    // hence the factor of two.
    for (size_t at = 0; at < code.size();) {
        const uint8_t op = static_cast<uint8_t>(code[at++]);
        const TInstructionInfo* info = FindInstruction(op);
        ASSERT_NE(info, nullptr) << at;
        seen.insert(op);
        const uint8_t* p = reinterpret_cast<const uint8_t*>(code.data() + at);
        if (info->Operand == EOperand::kInt || info->Operand == EOperand::kPosition) at += 4;
        if (info->Operand == EOperand::kString) at += 4 + 2 * LoadLe32(p);
        if (info->Operand == EOperand::kBlob) at += 8 + LoadLe32(p + 4);
    }
    // A new instruction in the table fails here until the full listing uses it, which keeps the
    // round trip below complete.
    for (const TInstructionInfo& i : Instructions()) EXPECT_TRUE(seen.count(i.Opcode)) << i.Mnemonic;
    ExpectRoundTrip(kFullListing);
}

// `exec!` stands where plain `exec` is rejected: with no open frame, after a jump that leaves the
// frame unclear, or with two arguments for 0x1001, which takes none. The first listing also gives
// explicit return points, sizes and runs, which the disassembler must carry over instead of
// falling back to defaults.
TEST(ScriptAsmRoundTrip, HandWrittenLayoutsComeBackByteForByte) {
    // Return points, labels, frames and runs as no default would write them.
    ExpectRoundTrip(R"(
.header "other\xE3\x81\x82 \"header\""
.separator "sep"
.mmheader "mm"
.readmarks 40
.returnpoints @back, 3, @back, -1
.size game int 10
.runs game int 2, 5, -2, 1, 2, 2, 5
.runs common bool 1, 0x80000001
.runs temp str 2, "a", -1, ""
int game A[3]
int game B at 7
bool common F
str temp "odd name"[2] = "v"
.size common int -5
label Z = 1000
label "第一話" = 0
label A1 = 0
back:
    retpoint 7
    call @back
    retpoint 0
    exec! 0x1001
    frame
    push.alt 4
    exec 0x1004
    frame
    jmp @next
next:
    exec! 0x100A
    frame
    push 1
    push 2
    push 3
    exec 0x100C
    frame
    push 1
    push 2
    exec! 0x1001
    push B
    var.ts 0
    jmp 3
    menu.open
    mark 2
)");
    // A label on the return point of a call keeps the return points written out.
    ExpectRoundTrip(".returnpoints @rp\n    call @x\nrp:\n    retpoint 0\nx:\n    jmp @rp\n");
    // The same situation with a label from the script's own label table instead of a local one,
    // and with menu.open as the command that owns the return point.
    ExpectRoundTrip(".returnpoints @rp\n    menu.open\nlabel rp\n    retpoint 0\n");
    // Without a memory definition variables are pushed by index.
    TAssembledScript first;
    std::string error, listing;
    // X takes indices 0 and 1, so X[1] has to come back as `var.gi 1` once the names are gone.
    // Only the scripts are compared at the end, since the disassembler was given no memory image
    // to reproduce.
    ASSERT_TRUE(AssembleListing("int game X[2]\nstr temp Y\n    push X[1]\n    push Y\n    msg.text Y\n",
                                "a.q8s", first, error));
    ASSERT_TRUE(DisassembleScript(first.Script, nullptr, listing, error)) << error;
    EXPECT_NE(listing.find("var.gi 1"), std::string::npos) << listing;
    TAssembledScript second;
    ASSERT_TRUE(AssembleListing(listing, "b.q8s", second, error)) << error;
    EXPECT_EQ(second.Script, first.Script);
}

TEST(ScriptAsmEncoding, StatementsLowerToTheirBytes) {
    struct Case {
        const char* listing;
        const char* code;  // hex
    };
    // Numbers are 4 bytes, low byte first, so `push 5` is 03 05000000. Y[2] becomes index 3
    // because X takes 0 and Y starts at 1. A command opens a frame with 06, pushes its arguments
    // and ends with 05 and its code. In the `call @a` case the call and its return point take 5
    // bytes each, which puts `a` at 10 (0a), and the second call gets return-point id 1.
    const Case cases[] = {
        {"push 5", "0305000000"},
        {"push -1", "03ffffffff"},
        {"push \"A\"",
         "0201000000"
         "4303"},  // 'A' 0x41 + 0 + 2, 0x00 + 1 + 2
        {"int game X\nint game Y[3]\npush Y[2]", "4003000000"},
        {"str common N\npush N", "4600000000"},
        {"bool temp B\nvar.tb B", "5200000000"},
        {"msg.pos 10, 20",
         "06"
         "030a000000"
         "0314000000"
         "0506100000"},
        {"menu.open",
         "06"
         "0588110000"
         "1400000000"},
        {"call @a\na:\ncall @a",
         "0a0a000000"
         "1400000000"
         "0a0a000000"
         "1401000000"},
        {"scall \"\"",
         "0200000000"
         "16"
         "1400000000"},
        {"blob 9, [aa bb]",
         "0c09000000"
         "02000000"
         "aabb"},
        {"frame\npush 1\npush 2\nadd\nexec 0x1004",
         "06"
         "0301000000"
         "0302000000"
         "83"
         "0504100000"},
        {"mark.save1 4\nmark 2",
         "2204000000"
         "2002000000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Hex(CodeOf(Assemble(c.listing))), c.code) << c.listing;
    }
}

TEST(ScriptAsmEncoding, HeaderCountsFollowMarksAndCalls) {
    const std::string script = Assemble("mark 4\nmark 9\ncall @x\nx:\nmenu.open\n");
    // Read-mark count is the highest mark + 1.
    const size_t at = script.find('\x1B') + 1;
    EXPECT_EQ(LoadLe32(reinterpret_cast<const uint8_t*>(script.data() + at)), 10u);
    // The `at` found in the first script fits this one too, because both carry the same default
    // header text. The directive wins over the count that mark 9 would give, 3 instead of 10.
    EXPECT_EQ(LoadLe32(reinterpret_cast<const uint8_t*>(Assemble(".readmarks 3\nmark 9\n").data() + at)), 3u);
}

// Points the file manager at a temporary folder, so that files written through `folder_` can be
// opened by the engine's readers under relative names. `folder_` is declared first and is
// therefore destroyed after the file manager that uses it.
class ScriptAsmEngineTest : public testing::Test {
  protected:
    void SetUp() override { files_.SetBaseFolder(folder_.Win()); }

    TempFolder folder_;
    TFileManager files_;
};

TEST_F(ScriptAsmEngineTest, TheEnginesReadersAcceptTheOutput) {
    std::string memory;
    const std::string script = Assemble(kFullListing, &memory);
    folder_.WriteHost("main.q8", script);
    folder_.WriteHost("main.q8m", memory);

    ScriptBank bank;
    std::unique_ptr<TScriptCursor> cursor = bank.Open(u"main.q8");
    ASSERT_NE(cursor, nullptr);
    TScriptFile* file = cursor->GetFile();
    const std::string code = CodeOf(script);
    EXPECT_EQ(file->FindLabel(u"START"), 0);
    // `later` stands in front of the closing `ret`, a one-byte instruction, so it lies one byte
    // before the end. The last label follows that `ret` and equals the code size, which makes a
    // label at the very end valid.
    EXPECT_EQ(file->FindLabel(u"later"), static_cast<int32_t>(code.size()) - 1);  // before the final ret
    EXPECT_EQ(file->FindLabel(u"第二話"), static_cast<int32_t>(code.size()));
    EXPECT_EQ(file->FindLabel(u"loop"), -1);  // local labels stay out of the table
    // The saving forms count as well: the highest number is the 5 of `mark.save1 5`, so the count
    // is 5 + 1 = 6.
    EXPECT_EQ(file->GetReadMarkCount(), 6);
    // call, filecall, scall and the two menu-open commands: each return point stands on its 0x14 id.
    ASSERT_EQ(file->GetReturnPointCount(), 5u);
    for (int32_t id = 0; id < 5; ++id) {
        const int32_t position = file->ReturnPoint(id);
        ASSERT_GE(position, 0);
        EXPECT_EQ(static_cast<uint8_t>(code[position]), 0x14);
        // The id is the 4-byte number after the 0x14, and ids run from 0 in code order, so entry
        // `id` of the table must lead to the instruction carrying that same id.
        EXPECT_EQ(LoadLeS32(reinterpret_cast<const uint8_t*>(code.data() + position + 1)), id);
    }
    // The reader's stream must hold the code alone, without header, label table or separator.
    EXPECT_EQ(cursor->GetStream().Size(), code.size());
    bank.Release(std::move(cursor));

    gMemory vars;
    ASSERT_TRUE(vars.LoadDefinition(u"main.q8m"));
    // Mind the argument order: FindEntry takes the type first and then the area, while GetSize
    // takes the area first. Types are 0 int, 1 bool, 2 str; areas are 0 game, 1 common, 2 temp.
    // Count, a common int, is thus FindEntry(0, 1, ...) but GetSize(1, 0).
    const TVarNameEntry* stats = vars.FindEntry(0, 0, u"Stats");
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(stats->Index, 1);
    EXPECT_EQ(stats->Count, 6);
    const int32_t ints[] = {500, 7, 7, 7, 7, 1, 2};
    for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(vars.GetInt(0, i), ints[i]) << i;
    // Money takes one slot and Stats six, 1 + 6 = 7.
    EXPECT_EQ(vars.GetSize(0, 0), 7);
    const TVarNameEntry* count = vars.FindEntry(0, 1, u"Count");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->Index, 10);
    // A variable declared without brackets is stored with a count of 0, not 1, which tells it
    // apart from an array.
    EXPECT_EQ(count->Count, 0);
    EXPECT_EQ(vars.GetInt(1, 10), -3);
    // Placing Count at 10 makes the area reach from 0 to 10, which is 11 slots, although nothing
    // is declared in the first ten.
    EXPECT_EQ(vars.GetSize(1, 0), 11);
    const bool flags[] = {true, false, true, true, false};
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(vars.GetBool(0, i), flags[i]) << i;
    // Flags has 40 slots but fewer initial values. Slot 34 is the last one given a value, and 35
    // shows that the rest start as false.
    EXPECT_TRUE(vars.GetBool(0, 34));
    EXPECT_FALSE(vars.GetBool(0, 35));
    EXPECT_EQ(vars.GetString(0, 0), u"あい");
    EXPECT_EQ(vars.GetString(0, 1), u"a\"b\\c\nd");
    EXPECT_EQ(vars.GetString(0, 3), u"x");
    // The emoji is outside the 16-bit range, so it must arrive as a surrogate pair, two units for
    // one character.
    EXPECT_EQ(vars.GetString(1, 0), u"Tessaly \U0001F600");
    ASSERT_NE(vars.FindEntry(2, 2, u"S"), nullptr);
    EXPECT_EQ(vars.FindEntry(1, 2, u"T")->Index, 0);
}

TEST(ScriptAsmErrors, MalformedListingsNameTheirLine) {
    struct Case {
        const char* listing;
        const char* message;  // "<file>:<line>: ..." prefix and a part of the message
        const char* part;
    };
    // The reported line is that of the offending statement, with blank and comment lines counted.
    // A name may be declared once across the areas, and a variable must be declared before its
    // use, while a label may be used before it is defined. `exec` counts the pushes since its
    // frame, so one push for 0x1001 is an error. Once a jump and a label lie between frame and
    // exec, that count is given up with its own message.
    const Case cases[] = {
        {"; comment\n\n    bogus 1\n", "bad.q8s:3: ", "unknown mnemonic 'bogus'"},
        {"label START\n    msg.pos 1\n", "bad.q8s:2: ", "msg.pos takes 2 arguments, not 1"},
        {"    game\n", "bad.q8s:1: ", "game takes 1-3 arguments, not 0"},
        {"\n    jmp @nowhere\n", "bad.q8s:2: ", "undefined label 'nowhere'"},
        {"int game X\n\nint common X\n", "bad.q8s:3: ", "'X' declared twice"},
        {"\n    text \"abc\n", "bad.q8s:2: ", "unterminated string"},
        {"    text \"a\\qb\"\n", "bad.q8s:1: ", "unknown escape"},
        {"    text \"\xC3\x28\"\n", "bad.q8s:1: ", "malformed UTF-8"},
        {"    push Nobody\n", "bad.q8s:1: ", "undeclared variable 'Nobody'"},
        {"int game A[2] = 1, 2, 3\n", "bad.q8s:1: ", "more initial values"},
        {"    push 0x1G\n", "bad.q8s:1: ", "bad number"},
        {"    exec 0x1001\n", "bad.q8s:1: ", "without an open frame"},
        {"    frame\n    jmp @a\na:\n    exec 0x1001\n", "bad.q8s:4: ", "cannot be followed"},
        {"    frame\n    push 1\n    exec 0x1001\n", "bad.q8s:3: ", "msg.newline takes 0 arguments, not 1"},
        {"    retpoint 0\n", "bad.q8s:1: ", ".returnpoints"},
        {"a:\na:\n", "bad.q8s:2: ", "defined twice"},
        {"    var.gi S\nstr game S\n", "bad.q8s:1: ", "undeclared"},
        {"str game S\n    var.gi S\n", "bad.q8s:2: ", "not of the area and type"},
    };
    for (const Case& c : cases) {
        TAssembledScript out;
        std::string error;
        EXPECT_FALSE(AssembleListing(c.listing, "bad.q8s", out, error)) << c.listing;
        // rfind with position 0 tests that the message starts with the file and line, not merely
        // that it contains them.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
        EXPECT_NE(error.find(c.part), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

TEST(ScriptAsmErrors, BrokenCompiledFilesGiveAMessage) {
    const std::string head = Assemble("");  // the header of an empty script; code follows it
    std::string memory;
    Assemble("int game X = 5\n", &memory);
    struct Case {
        std::string script;
        std::optional<std::string> memory;
        const char* part;
    };
    // Each script case is a valid empty script with bytes appended, so reported positions count
    // from the first appended byte. Literals with inner zero bytes need an explicit length, or
    // they would stop at the first zero. A string length of ffffffff is reported as negative,
    // while a blob with that length is reported as running past the end. Cutting 6 bytes from
    // `head` removes the separator byte, the return-point count and one byte of the label count.
    const Case cases[] = {
        {head + "\x80", std::nullopt, "unknown opcode 0x80 at code position 0"},
        {head + "\x04\x12", std::nullopt, "unknown opcode 0x12 at code position 1"},
        {head + "\x03\x01\x00", std::nullopt, "code ends inside the instruction at position 0"},
        {head + std::string("\x02\x64\x00\x00\x00\x01", 6), std::nullopt, "code ends inside"},
        {head + std::string("\x0c\x00\x00\x00\x00\xff\xff\xff\x7f", 9), std::nullopt, "code ends inside"},
        {head + std::string("\x0c\x00\x00\x00\x00\xff\xff\xff\xff", 9), std::nullopt, "code ends inside"},
        {head + std::string("\x02\xff\xff\xff\xff", 5), std::nullopt, "negative length"},
        {"Q8CD0461 no header end", std::nullopt, "no end of header text"},
        {"Q8CD0451\x1B", std::nullopt, "not a Q8CD"},
        {head.substr(0, head.size() - 6), std::nullopt, "file ends early"},
        {head, memory.substr(0, memory.size() - 2), "file ends early"},
        {head, memory + "x", "bytes after"},
    };
    for (const Case& c : cases) {
        std::string listing, error;
        // A case without a memory image passes null, as a caller with only the script would; the
        // last two cases pair a good script with a damaged image.
        EXPECT_FALSE(DisassembleScript(c.script, c.memory ? &*c.memory : nullptr, listing, error)) << c.part;
        EXPECT_NE(error.find(c.part), std::string::npos) << error;
    }
}

// ---- The programs ----

int RunCommand(const std::string& command) {
    // std::system gives a wait status, not an exit code, so it must be unpacked. The -1 for an
    // abnormal end cannot be mistaken for the 0 or 1 the tests expect.
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ScriptAsmPrograms, ExitCodesAndOneLineErrors) {
    TempFolder folder;
    folder.WriteHost("good.q8s", "label START\n    msg.text \"hi\"\n");
    folder.WriteHost("bad.q8s", "label START\n\n    msg.text\n");
    const std::string asmExe = TESSALY_Q8ASM_EXE, disExe = TESSALY_Q8DIS_EXE;
    const std::string dir = folder.Host() + "/";

    // With two arguments the assembler also writes the memory image beside the script, under the
    // script's name plus an m: good.q8 gives good.q8m. The later run names that file as a third
    // argument.
    EXPECT_EQ(RunCommand(asmExe + " " + dir + "good.q8s " + dir + "good.q8 2>" + dir + "err.txt"), 0);
    EXPECT_EQ(folder.ReadHost("err.txt"), "");
    EXPECT_EQ(folder.ReadHost("good.q8").substr(0, 8), "Q8CD0461");
    EXPECT_EQ(folder.ReadHost("good.q8m").substr(0, 8), "Q8MM0461");

    EXPECT_EQ(RunCommand(asmExe + " " + dir + "bad.q8s " + dir + "bad.q8 2>" + dir + "err.txt"), 1);
    EXPECT_EQ(folder.ReadHost("err.txt"), dir + "bad.q8s:3: msg.text takes 1 arguments, not 0\n");

    // The disassembler writes its listing to standard output, so the shell redirects it to a file
    // that can be assembled again.
    EXPECT_EQ(RunCommand(disExe + " " + dir + "good.q8 " + dir + "good.q8m >" + dir + "out.q8s 2>" + dir +
                         "err.txt"),
              0);
    EXPECT_EQ(RunCommand(asmExe + " " + dir + "out.q8s " + dir + "again.q8 " + dir + "again.q8m"), 0);
    EXPECT_EQ(folder.ReadHost("again.q8"), folder.ReadHost("good.q8"));
    EXPECT_EQ(folder.ReadHost("again.q8m"), folder.ReadHost("good.q8m"));

    // Only the header text and its end mark are there, without the tables that must follow.
    folder.WriteHost("broken.q8", "Q8CD0461\x1B");
    EXPECT_EQ(RunCommand(disExe + " " + dir + "broken.q8 >/dev/null 2>" + dir + "err.txt"), 1);
    const std::string err = folder.ReadHost("err.txt");
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

// Needs the demo data already built in the binary folder. A file that cannot be opened reads as an
// empty string, and an empty listing assembles without error, so a wrong path shows up as a
// mismatch further down and not as a read error.
TEST_F(ScriptAsmEngineTest, TheBuildsDemoDataIsTheAssembledDemoListing) {
    std::ifstream in(std::string(TESSALY_SOURCE_DIR) + "/tools/demo_data/main.q8s", std::ios::binary);
    std::ostringstream listing;
    listing << in.rdbuf();
    TAssembledScript demo;
    std::string error;
    ASSERT_TRUE(AssembleListing(listing.str(), "main.q8s", demo, error)) << error;
    auto read = [](const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        return bytes.str();
    };
    EXPECT_EQ(read(std::string(TESSALY_BINARY_DIR) + "/data/main.q8"), demo.Script);
    EXPECT_EQ(read(std::string(TESSALY_BINARY_DIR) + "/data/main.q8m"), demo.Memory);

    folder_.WriteHost("data/main.q8", demo.Script);
    folder_.WriteHost("data/main.q8m", demo.Memory);
    ScriptBank bank;
    // The file was written with a forward slash but is opened with a backslash, so this also
    // covers the path form the file manager has to translate.
    std::unique_ptr<TScriptCursor> cursor = bank.Open(u"data\\main.q8");
    ASSERT_NE(cursor, nullptr);
    EXPECT_GE(cursor->GetFile()->FindLabel(u"START"), 0);
    bank.Release(std::move(cursor));
    gMemory vars;
    ASSERT_TRUE(vars.LoadDefinition(u"data\\main.q8m"));
    EXPECT_NE(vars.FindEntry(0, 0, u"$Day"), nullptr);
}

#else
// The game program run on the build's demo data, closed as a user would after a few frames.
void CloseAfterTicks(TWindow* window, uint32_t message, uintptr_t, intptr_t, uintptr_t user) {
    // `user` carries the address of the tick counter. With 5 to start, the fifth tick brings it to
    // 0 and posts the close; later ticks go below zero and do not post again while the window is
    // closing. Posting leaves the close to the message queue instead of running it inside this
    // hook.
    if (message != platform::WM_FRAME_TICK) return;
    if (--*reinterpret_cast<int*>(user) == 0)
        platform::PostMessage(window->GetHwnd(), platform::WM_CLOSE, 0, 0);
}

// Starts the ordinary game shell and only adds a hook to its main window. The hook holds the
// address behind `ticksLeft_`, so the caller's counter must outlive the shell and its window.
class DemoShell : public GameShell {
  public:
    DemoShell(const GameIdentity& identity, const TempFolder& folder, int& ticksLeft)
        : GameShell(identity, std::make_unique<FolderApplication>(folder, u"game.ini")),
          ticksLeft_(ticksLeft) {}
    std::unique_ptr<TWindow> CreateMainWindow() override {
        std::unique_ptr<TWindow> window = GameShell::CreateMainWindow();
        window->AddHook(&CloseAfterTicks, reinterpret_cast<uintptr_t>(&ticksLeft_));
        return window;
    }

  private:
    int& ticksLeft_;
};

TEST(ScriptAsmDemo, TheGameProgramStartsOnTheDemoData) {
    // The clocks and the headless backend come before the shell and are destroyed after it, so
    // they stay in place for its whole life.
    platform::headless::ScopedFakeClocks clocks;
    platform::headless::ScopedHeadless backend;
    TempFolder folder;
    auto read = [](const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        return bytes.str();
    };
    // The game reads a copy in the temporary folder, so the run leaves the build's own data alone.
    folder.WriteHost("data/main.q8", read(std::string(TESSALY_BINARY_DIR) + "/data/main.q8"));
    folder.WriteHost("data/main.q8m", read(std::string(TESSALY_BINARY_DIR) + "/data/main.q8m"));
    int ticksLeft = 5;
    DemoShell shell(TessalyIdentity(), folder, ticksLeft);
    // The close button's question, answered Yes, is the only box.
    backend->QueueMessageBoxAnswer(platform::IDYES);
    EXPECT_EQ(shell.Run(kProgramInstance, 0, u"", platform::SW_SHOWNORMAL), 0);
    ASSERT_FALSE(backend->MessageBoxes().empty());
    // Reports the text of each box before the last one as a failure, so an error box raised by the
    // game is shown in the test output. Converting unit by unit keeps ASCII text readable.
    for (size_t i = 0; i + 1 < backend->MessageBoxes().size(); ++i) {
        const std::u16string& text = backend->MessageBoxes()[i].text;
        ADD_FAILURE() << std::string(text.begin(), text.end());
    }
    EXPECT_EQ(backend->MessageBoxes().back().text, GameMainWindow::kCloseQuestion);
    // At least one frame must have been drawn, so a game that opens and closes without showing
    // anything does not pass.
    EXPECT_FALSE(backend->Frames().empty());
}

#endif

}  // namespace
