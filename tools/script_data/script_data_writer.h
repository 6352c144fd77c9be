#pragma once
// Writers of the engine's compiled data for the assembler, the tests and the demo data: compiled code
// instruction by instruction, compiled script ("Q8CD") and memory definition ("Q8MM") files from their
// parts, the scrambled strings both hold, and the smallest valid pair of the two, which the engine
// starts on.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

// Appends a string record: its UTF-16 unit count (32-bit little-endian), then its bytes scrambled
// as the engine reads them back (stored byte i = plain byte i + i + byte length, modulo 256).
void AppendScrambledString(std::string& out, std::u16string_view text);

// Compiled code written instruction by instruction.
struct ScriptCode {
    std::string bytes;

    // An opcode alone.
    ScriptCode& Op(uint8_t opcode);
    // An opcode and its 32-bit little-endian operand.
    ScriptCode& Op(uint8_t opcode, int32_t operand);
    // An opcode and its scrambled string operand.
    ScriptCode& Text(uint8_t opcode, std::u16string_view text);
    // Bytes as they stand (broken or unusual code).
    ScriptCode& Raw(std::string_view raw);
    // A command frame with integer arguments: 06, a 03 push per argument, then 05 and the command.
    ScriptCode& Command(uint32_t command, const std::vector<int32_t>& args);
    // The position the next instruction takes.
    int32_t Here() const { return static_cast<int32_t>(bytes.size()); }
};

// The parts of a compiled script file, in file order.
struct CompiledScript {
    std::string signature = "Q8CD0461";
    std::string header = "tessaly";  // text the reader skips up to the header end (0x1B)
    int32_t readMarks = 0;
    std::vector<std::pair<int32_t, std::u16string>> labels;  // (code position, name)
    std::vector<int32_t> returnPoints;
    std::string separator;  // text the reader skips up to the code's start mark (0x1B)
    ScriptCode code;
};
std::string WriteCompiledScript(const CompiledScript& script);

// One variable name record of a memory definition.
struct MemoryDefinitionName {
    int32_t index = 0;
    std::u16string name;
    int32_t count = 1;
};

// One word of an initial-value run list: a run count or an integer value, or a string value.
using MemoryRunItem = std::variant<int32_t, std::u16string>;

// The parts of a memory definition file, each indexed [area][type] (types: integer, boolean,
// string).
struct MemoryDefinition {
    std::string signature = "Q8MM0461";
    std::string header = "tessaly";  // text the reader skips up to the header end (0x1B)
    std::array<std::array<int32_t, 3>, 3> sizes{};
    std::array<std::array<std::vector<MemoryDefinitionName>, 3>, 3> names;
    // The initial-value runs of each list; the writer ends each list with its closing 0.
    std::array<std::array<std::vector<MemoryRunItem>, 3>, 3> runs;
};
std::string WriteMemoryDefinition(const MemoryDefinition& definition);

// A definition whose three areas each hold `ints` integers, `bools` booleans and `strings` strings,
// unnamed and all at their zero values.
MemoryDefinition MemoryDefinitionOfSizes(int32_t ints, int32_t bools, int32_t strings);

// A compiled script whose "START" label points at its single code byte, a return (0x0E) that ends the
// thread at once.
std::string EmptyScriptFile();
// A compiled script whose "START" label runs a loop that asks for one presented frame per pass, so
// a program on it keeps running until it is closed.
std::string PresentLoopScriptFile();
// A memory definition with every list empty.
std::string EmptyMemoryDefinition();
