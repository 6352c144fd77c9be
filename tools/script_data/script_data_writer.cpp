#include "tools/script_data/script_data_writer.h"

#include <cstdint>
#include <string_view>

#include "foundation/core/byte_order.h"

void AppendScrambledString(std::string& out, std::u16string_view text) {
    const uint32_t length = static_cast<uint32_t>(text.size() * 2);
    AppendLe32(out, static_cast<uint32_t>(text.size()));
    for (uint32_t i = 0; i < length; ++i) {
        const char16_t unit = text[i / 2];
        const uint8_t plain = static_cast<uint8_t>(i % 2 == 0 ? unit : unit >> 8);
        out.push_back(static_cast<char>(plain + i + length));
    }
}

namespace {

// A compiled script with one "START" label at code position 0 and no read marks or return points.
std::string ScriptWithCode(std::string_view code) {
    std::string out = "Q8CD0461tessaly\x1B";
    AppendLe32(out, 0);  // read marks
    AppendLe32(out, 1);  // labels
    AppendLe32(out, 0);
    AppendScrambledString(out, u"START");
    AppendLe32(out, 0);  // return points
    out += '\x1B';
    out += code;
    return out;
}

}  // namespace

std::string EmptyScriptFile() {
    // The one instruction returns through the two -1 values a thread starts with, so the thread ends.
    return ScriptWithCode("\x0E");
}

std::string PresentLoopScriptFile() {
    // 06 opens a frame, 05 runs command 0x1206 (present the frame), 07 jumps back to position 0.
    return ScriptWithCode(std::string_view("\x06\x05\x06\x12\x00\x00\x07\x00\x00\x00\x00", 11));
}

std::string EmptyMemoryDefinition() {
    std::string out = "Q8MM0461tessaly\x1B";
    // Nine (count, name bytes) pairs of the three areas' three types, then the three areas' initial
    // value runs, each an integer run count and two empty lists.
    for (int i = 0; i < 9 * 2 + 3 * 3; ++i) AppendLe32(out, 0);
    return out;
}
