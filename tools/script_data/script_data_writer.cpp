/*
 * Serialises compiled scripts and memory definitions into byte strings, with integers going out as
 * 32-bit words and text as scrambled records. ScriptCode gathers instructions in one buffer, each
 * call returning the object so that calls chain, and WriteCompiledScript places that buffer after
 * the tables. Positions, counts and opcodes are written unchecked, so callers can also build
 * broken files.
 */
#include "tools/script_data/script_data_writer.h"

#include "foundation/core/byte_order.h"

namespace {

// Closes text that carries no length, so a header or separator holding this byte would end early
// for the reader.
constexpr char kTextEnd = '\x1B';

void AppendS32(std::string& out, int32_t value) {
    AppendLe32(out, static_cast<uint32_t>(value));
}

}  // namespace

// For u"A" the count is 1 and the byte length 2, so the record is 01 00 00 00, then 41+0+2 = 43
// and 00+1+2 = 03 (all hex).
void AppendScrambledString(std::string& out, std::u16string_view text) {
    const uint32_t length = static_cast<uint32_t>(text.size() * 2);
    AppendLe32(out, static_cast<uint32_t>(text.size()));
    for (uint32_t i = 0; i < length; ++i) {
        const char16_t unit = text[i / 2];
        const uint8_t plain = static_cast<uint8_t>(i % 2 == 0 ? unit : unit >> 8);
        out.push_back(static_cast<char>(plain + i + length));
    }
}

ScriptCode& ScriptCode::Op(uint8_t opcode) {
    bytes.push_back(static_cast<char>(opcode));
    return *this;
}

ScriptCode& ScriptCode::Op(uint8_t opcode, int32_t operand) {
    Op(opcode);
    AppendS32(bytes, operand);
    return *this;
}

ScriptCode& ScriptCode::Text(uint8_t opcode, std::u16string_view text) {
    Op(opcode);
    AppendScrambledString(bytes, text);
    return *this;
}

ScriptCode& ScriptCode::Raw(std::string_view raw) {
    bytes += raw;
    return *this;
}

// Arguments are pushed in list order. With none, command 0x1206 gives the six bytes 06 05 06 12 00
// 00.
ScriptCode& ScriptCode::Command(uint32_t command, const std::vector<int32_t>& args) {
    Op(0x06);
    for (int32_t arg : args) Op(0x03, arg);
    return Op(0x05, static_cast<int32_t>(command));
}

// Each table goes out behind its entry count, while the code has no length field and simply fills
// the rest of the file.
std::string WriteCompiledScript(const CompiledScript& script) {
    std::string out = script.signature + script.header + kTextEnd;
    AppendS32(out, script.readMarks);
    AppendS32(out, static_cast<int32_t>(script.labels.size()));
    for (const auto& [position, name] : script.labels) {
        AppendS32(out, position);
        AppendScrambledString(out, name);
    }
    AppendS32(out, static_cast<int32_t>(script.returnPoints.size()));
    for (int32_t position : script.returnPoints) AppendS32(out, position);
    return out + script.separator + kTextEnd + script.code.bytes;
}

std::string WriteMemoryDefinition(const MemoryDefinition& definition) {
    std::string out = definition.signature + definition.header + kTextEnd;
    // All nine pairs of size and name count come before the first name record.
    for (int area = 0; area < 3; ++area) {
        for (int type = 0; type < 3; ++type) {
            AppendS32(out, definition.sizes[area][type]);
            AppendS32(out, static_cast<int32_t>(definition.names[area][type].size()));
        }
    }
    for (const auto& area : definition.names) {
        for (const auto& list : area) {
            for (const MemoryDefinitionName& entry : list) {
                AppendS32(out, entry.index);
                AppendScrambledString(out, entry.name);
                AppendS32(out, entry.count);
            }
        }
    }
    for (const auto& area : definition.runs) {
        for (const auto& list : area) {
            for (const MemoryRunItem& item : list) {
                if (const int32_t* word = std::get_if<int32_t>(&item)) {
                    AppendS32(out, *word);
                } else {
                    AppendScrambledString(out, std::get<std::u16string>(item));
                }
            }
            // Written for an empty list too, so that the nine lists stay apart.
            AppendS32(out, 0);
        }
    }
    return out;
}

MemoryDefinition MemoryDefinitionOfSizes(int32_t ints, int32_t bools, int32_t strings) {
    MemoryDefinition definition;
    for (auto& area : definition.sizes) area = {ints, bools, strings};
    return definition;
}

namespace {

// A compiled script with one "START" label at code position 0 and no read marks or return points.
std::string ScriptWithCode(const ScriptCode& code) {
    CompiledScript script;
    script.labels = {{0, u"START"}};
    script.code = code;
    return WriteCompiledScript(script);
}

}  // namespace

std::string EmptyScriptFile() {
    // The one instruction returns through the two -1 values a thread starts with, so the thread ends.
    return ScriptWithCode(ScriptCode().Op(0x0E));
}

std::string PresentLoopScriptFile() {
    // A frame that runs command 0x1206 (present the frame), then a jump back to position 0.
    return ScriptWithCode(ScriptCode().Command(0x1206, {}).Op(0x07, 0));
}

// The result is 124 bytes: 16 of signature, header and end mark, nine zero pairs (72) and nine
// closing zeros (36).
std::string EmptyMemoryDefinition() {
    return WriteMemoryDefinition(MemoryDefinition());
}
