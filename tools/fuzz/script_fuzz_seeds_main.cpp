// Writes the seed corpora of script_data_fuzz and interpreter_fuzz with our own compiled-data
// writers. Each seed of script_data_fuzz is the selector byte the harness reads first, then the
// data: 0 a compiled script, 1 a memory definition, 2 a saved value stack. The seeds of
// interpreter_fuzz are small programs that reach every instruction, the frames of commands (nested
// too), calls and jumps within and across files, read marks and save points, and the system
// variables, in the input form of interpreter_fuzz_input.h.
//
//   script_fuzz_seeds <script_data folder> [<interpreter folder>]

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/core/byte_order.h"
#include "foundation/core/state_archive.h"
#include "foundation/core/stream.h"
#include "script/vm/script_value.h"
#include "tools/fuzz/interpreter_fuzz_input.h"
#include "tools/script_data/script_data_writer.h"

namespace {

void Write(const std::filesystem::path& folder, const std::string& name, uint8_t selector,
           const std::string& data) {
    std::ofstream out(folder / name, std::ios::binary);
    out.put(static_cast<char>(selector));
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

// A script with several labels (one repeated, one with an empty name written as count -5), three
// return points and a few code bytes.
std::string LabelledScript() {
    std::string out = "Q8CD0461seed header\x1B";
    AppendLe32(out, 3);  // read marks
    AppendLe32(out, 4);  // labels
    AppendLe32(out, 0);
    AppendScrambledString(out, u"START");
    AppendLe32(out, 6);
    AppendScrambledString(out, u"\u7B2C\u4E00\u8A71");
    AppendLe32(out, 9);
    AppendLe32(out, static_cast<uint32_t>(-5));
    AppendLe32(out, 2);
    AppendScrambledString(out, u"START");
    AppendLe32(out, 3);  // return points
    AppendLe32(out, 5);
    AppendLe32(out, 0);
    AppendLe32(out, 11);
    out += "sep\x1B";
    return out + std::string("\x03\x07\x00\x00\x00\x0A\x05\x00\x00\x00\x14\x00\x00\x00\x00\x0E", 16);
}

// Two integers, a boolean and a string in area 0 with names and runs of both kinds.
std::string SmallDefinition() {
    std::string out = "Q8MM0461seed\x1B";
    const int32_t sizes[9] = {2, 1, 1, 0, 0, 0, 0, 0, 0};
    const int32_t names[9] = {1, 1, 1, 0, 0, 0, 0, 0, 0};
    for (int list = 0; list < 9; ++list) {
        AppendLe32(out, static_cast<uint32_t>(sizes[list]));
        AppendLe32(out, static_cast<uint32_t>(names[list]));
    }
    for (const char16_t* name : {u"money", u"flag", u"name"}) {
        AppendLe32(out, 0);
        AppendScrambledString(out, name);
        AppendLe32(out, 0);
    }
    // Area 0: integers -2 literal values, booleans one word, strings one run; areas 1 and 2 empty.
    for (uint32_t word : {static_cast<uint32_t>(-2), 100u, 7u, 0u, 1u, 1u, 0u, 1u}) AppendLe32(out, word);
    AppendScrambledString(out, u"Tessa");
    AppendLe32(out, 0);
    for (int i = 0; i < 6; ++i) AppendLe32(out, 0);
    return out;
}

std::string SavedStack() {
    ValueStack stack;
    stack.PushInt(200);
    stack.PushInt(-126);
    stack.PushString(u"\u3042");
    stack.PushVariable(0, 0, 1);
    stack.PushVariable(1, 1, -10001);
    stack.PushVariable(2, 2, 3);
    TMemoryStream stored;
    TStateArchive archive(&stored, true, false);
    stack.Serialize(archive);
    return std::string(reinterpret_cast<const char*>(stored.GetBuffer()), stored.Size());
}

// ---- interpreter programs (the harness's memory has 8 variables of each kind in each area) ----

CompiledScript Program(const ScriptCode& code) {
    CompiledScript script;
    script.labels = {{0, u"START"}};
    script.readMarks = 4;
    script.code = code;
    return script;
}

// Every operator on constants and on variables of the three areas, with the compound assignments,
// subscripts, the case test, and a division by zero.
CompiledScript Arithmetic() {
    ScriptCode code;
    for (uint8_t op = 0x83; op <= 0x96; ++op) {
        if (op == 0x8A || op == 0x8C) continue;
        code.Op(0x03, 7).Op(0x03, op % 5 == 0 ? 0 : -3).Op(op).Op(0x04);
    }
    for (uint8_t op : {0x82, 0x8A, 0x8C, 0x97, 0x98}) code.Op(0x03, INT32_MIN).Op(op).Op(0x04);
    for (uint8_t op = 0x9A; op <= 0xA4; ++op) {
        code.Op(static_cast<uint8_t>(op % 3 == 0   ? 0x40
                                     : op % 3 == 1 ? 0x44
                                                   : 0x51),
                op % 8)
            .Op(0x03, 9)
            .Op(op)
            .Op(0x04);
    }
    code.Op(0x40, 0).Op(0x03, 3).Op(0xF0).Op(0x03, 5).Op(0x9A).Op(0x04);
    code.Op(0x41, 2).Op(0x03, 1).Op(0x9A).Op(0x04);
    code.Op(0x03, 4).Op(0x03, 4).Op(0x0D).Op(0x04).Op(0x03, 5).Op(0x0D).Op(0x04).Op(0x04);
    code.Op(0x40, 1).Op(0x08, code.Here() + 10).Op(0x03, 1).Op(0x09, 0);
    code.Op(0x0B, 99)
        .Raw(std::string("\x0C\x01\x00\x00\x00\x02\x00\x00\x00"
                         "ab",
                         11))
        .Text(0x0F, u"debug");
    code.Op(0x06).Op(0x07, 0);
    return Program(code);
}

// A call and its return, #scall and #sgoto, #filecall into another file and back, #filegoto, and a
// return whose saved position no longer holds its return point.
CompiledScript Calls() {
    ScriptCode code;
    code.Op(0x0A, 0).Op(0x14, 0);  // patched below to the function
    code.Text(0x02, u"A").Op(0x16).Op(0x14, 1);
    code.Text(0x02, u"other.q8").Text(0x02, u"A").Op(0x11).Op(0x14, 2);
    code.Text(0x02, u"missing").Op(0x16).Op(0x14, 3);
    code.Text(0x02, u"B").Op(0x15);
    code.Op(0x06).Op(0x05, 0x1206);
    const int32_t function = code.Here();
    code.Op(0x06).Op(0x05, 0x1206).Op(0x0E);
    const int32_t labelB = code.Here();
    code.Op(0x03, 3).Op(0x03, 77).Op(0x0E);  // returns to position 77: back at return point 3
    code.Text(0x02, u"other.q8").Text(0x02, u"START").Op(0x10);
    std::string patched = code.bytes;
    std::string target;
    AppendLe32(target, static_cast<uint32_t>(function));
    patched.replace(1, 4, target);
    CompiledScript script = Program(ScriptCode().Raw(patched));
    script.labels = {{0, u"START"}, {function, u"A"}, {labelB, u"B"}};
    script.returnPoints = {5, 16, 40, 60};
    return script;
}

// Commands: the game request with 0 to 4 arguments, the present requests, codes without a handler,
// frames opened inside frames, text output, and read marks with their save points.
CompiledScript Commands() {
    ScriptCode code;
    for (int count = 0; count <= 4; ++count)
        code.Command(0xE000, std::vector<int32_t>(static_cast<size_t>(count), count));
    code.Command(0x1206, {}).Command(0x1303, {1}).Command(0x100C, {1, 2}).Command(0xF000, {3});
    code.Op(0x06).Op(0x06).Op(0x03, 1).Op(0x05, 0x2001).Op(0x05, 0x2001);
    code.Op(0x06).Op(0x03, 5).Op(0x06).Op(0x05, 0x1206).Op(0x04).Op(0x05, 0xE000);
    code.Text(0x01, u"text").Op(0x20, 0).Op(0x21, 1).Op(0x22, 2).Op(0x21, 9);
    code.Op(0x06).Op(0x04).Op(0x83).Op(0x05, 0x2002);
    code.Op(0x07, 0);
    return Program(code);
}

// The system variables: random numbers, the result registers, the thread and script names, and
// arrays reached by subscript.
CompiledScript SystemVariables() {
    ScriptCode code;
    code.Op(0x44, -10001).Op(0x04).Op(0x44, -10002).Op(0x04);
    code.Op(0x40, -1).Op(0x03, 6).Op(0x9A).Op(0x04).Op(0x40, -2).Op(0x03, 2).Op(0x9E).Op(0x04);
    code.Op(0x41, -11260).Op(0x03, 0).Op(0xF0).Op(0x04);
    code.Op(0x42, -11300).Op(0x04).Op(0x42, -47301).Op(0x04);
    code.Op(0x40, -11003).Op(0x04).Op(0x40, -12001).Op(0x04).Op(0x41, -12007).Op(0x04);
    code.Op(0x44, -10001).Op(0x03, 1).Op(0x9A);  // a write to a read-only variable: an engine error
    return Program(code);
}

void WriteInterpreterSeeds(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    auto write = [&](const char* name, const std::string& input) {
        std::ofstream out(folder / name, std::ios::binary);
        out.write(input.data(), static_cast<std::streamsize>(input.size()));
    };
    write("arithmetic", interpreter_fuzz::Write(Arithmetic()));
    write("calls", interpreter_fuzz::Write(Calls()));
    write("commands", interpreter_fuzz::Write(Commands()));
    write("commands_stock", interpreter_fuzz::Write(Commands(), true));
    write("system_variables", interpreter_fuzz::Write(SystemVariables()));
    write("yield_loop", interpreter_fuzz::Write(Program(ScriptCode().Op(0x06).Op(0x07, 0))));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) return 1;
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    Write(folder, "script_empty", 0, EmptyScriptFile());
    Write(folder, "script_labels", 0, LabelledScript());
    Write(folder, "memory_empty", 1, EmptyMemoryDefinition());
    Write(folder, "memory_small", 1, SmallDefinition());
    Write(folder, "stack", 2, SavedStack());
    if (argc == 3) WriteInterpreterSeeds(argv[2]);
    return 0;
}
