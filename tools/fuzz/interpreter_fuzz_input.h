#pragma once
// The input of interpreter_fuzz, shared with the seed writer: a few bytes that fill the tables of a
// compiled script, then the code it runs.
//
//   byte 0          bits 0-1: label count L (0-3), bits 2-4: return-point count R (0-7),
//                   bit 5: the core's StockRequest is 1 (save points of kind 0 are refused)
//   L int32         positions of the labels "START", "A" and "B", in that order
//   R int32         return-point positions, id 0 first
//   int32           read-mark count
//   the rest        the code
// Fields the input is too short for are 0. Every script name the code asks for opens the same file.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/core/byte_order.h"
#include "tools/script_data/script_data_writer.h"

namespace interpreter_fuzz {

inline constexpr const char16_t* kLabelNames[] = {u"START", u"A", u"B"};

struct Input {
    CompiledScript script;
    bool stockRequestOne = false;
};

// The compiled script and the core's setting an input stands for.
inline Input Parse(const uint8_t* data, size_t size) {
    size_t at = 0;
    auto byte = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    auto int32 = [&]() -> int32_t {
        uint8_t bytes[4] = {byte(), byte(), byte(), byte()};
        return LoadLeS32(bytes);
    };
    Input input;
    const uint8_t head = byte();
    const int labels = head & 3;
    const int returnPoints = (head >> 2) & 7;
    input.stockRequestOne = (head & 0x20) != 0;
    for (int i = 0; i < labels; ++i) input.script.labels.emplace_back(int32(), kLabelNames[i]);
    for (int i = 0; i < returnPoints; ++i) input.script.returnPoints.push_back(int32());
    input.script.readMarks = int32();
    if (at < size) input.script.code.bytes.assign(reinterpret_cast<const char*>(data + at), size - at);
    return input;
}

// The input that stands for the script (its labels must be among kLabelNames, in that order).
inline std::string Write(const CompiledScript& script, bool stockRequestOne = false) {
    std::string out;
    out += static_cast<char>(script.labels.size() | script.returnPoints.size() << 2 |
                             (stockRequestOne ? 0x20 : 0));
    for (const auto& label : script.labels) AppendLe32(out, static_cast<uint32_t>(label.first));
    for (int32_t position : script.returnPoints) AppendLe32(out, static_cast<uint32_t>(position));
    AppendLe32(out, static_cast<uint32_t>(script.readMarks));
    return out + script.code.bytes;
}

}  // namespace interpreter_fuzz
