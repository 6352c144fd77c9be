// Writes the seed corpus of script_data_fuzz with our own compiled-data writers. Each seed is the
// selector byte the harness reads first, then the data: 0 a compiled script, 1 a memory definition,
// 2 a saved value stack.
//
//   script_fuzz_seeds <folder>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/core/byte_order.h"
#include "foundation/core/state_archive.h"
#include "foundation/core/stream.h"
#include "script/vm/script_value.h"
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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 1;
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    Write(folder, "script_empty", 0, EmptyScriptFile());
    Write(folder, "script_labels", 0, LabelledScript());
    Write(folder, "memory_empty", 1, EmptyMemoryDefinition());
    Write(folder, "memory_small", 1, SmallDefinition());
    Write(folder, "stack", 2, SavedStack());
    return 0;
}
