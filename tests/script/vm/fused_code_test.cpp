#include "script/vm/fused_code.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Instructions written out byte by byte: an opcode, then a 32-bit little-endian operand or a
// string record (unit count, then the bytes; the scramble does not matter to the translation).
struct ScriptCode {
    std::string bytes;

    ScriptCode& Op(uint8_t opcode) {
        bytes.push_back(static_cast<char>(opcode));
        return *this;
    }
    ScriptCode& Op(uint8_t opcode, int32_t operand) {
        Op(opcode);
        return Raw(std::string{static_cast<char>(operand), static_cast<char>(operand >> 8),
                               static_cast<char>(operand >> 16), static_cast<char>(operand >> 24)});
    }
    ScriptCode& Text(uint8_t opcode, std::u16string_view text) {
        Op(opcode, static_cast<int32_t>(text.size()));
        return Raw(std::string(2 * text.size(), 'x'));
    }
    ScriptCode& Raw(std::string_view raw) {
        bytes += raw;
        return *this;
    }
};

// The positions where a step starts, with the position each one ends at.
std::vector<std::pair<uint32_t, uint32_t>> Steps(const ScriptCode& code) {
    const auto* data = reinterpret_cast<const uint8_t*>(code.bytes.data());
    const auto size = static_cast<uint32_t>(code.bytes.size());
    const TFusedCode fused(data, size);
    EXPECT_TRUE(fused.Covers(data, size));
    std::vector<std::pair<uint32_t, uint32_t>> steps;
    for (uint32_t pos = 0; pos < size; ++pos) {
        if (const TFusedStep* step = fused.StepAt(pos)) steps.emplace_back(pos, step->end);
    }
    EXPECT_EQ(steps.size(), fused.StepCount());
    return steps;
}

// Only a run of integer instructions that is one whole statement, pushing and leaving nothing
// beyond itself, becomes a step; every start inside a longer run is tried on its own.
TEST(FusedCodeTest, WholeStatementsBecomeSteps) {
    struct Case {
        const char* name;
        ScriptCode code;
        std::vector<std::pair<uint32_t, uint32_t>> steps;
    };
    const Case cases[] = {
        {"an assignment dropped", ScriptCode().Op(0x40, 1).Op(0x03, 5).Op(0x9A).Op(0x04), {{0, 12}}},
        {"an assignment kept", ScriptCode().Op(0x40, 1).Op(0x03, 5).Op(0x9A), {}},
        {"a conditional jump", ScriptCode().Op(0x44, 1).Op(0x03, 5).Op(0x8E).Op(0x09, 0), {{0, 16}}},
        {"an element of area 2",
         ScriptCode().Op(0x51, 1).Op(0x03, 2).Op(0xF0).Op(0x97).Op(0x08, 0),
         {{0, 17}}},
        {"a value pushed before the run",
         ScriptCode().Op(0x40, 1).Op(0x40, 2).Op(0x03, 5).Op(0x9A).Op(0x04),
         {{5, 17}}},
        {"a value taken from below the run", ScriptCode().Op(0x03, 5).Op(0x9A).Op(0x04), {}},
        {"a constant target", ScriptCode().Op(0x03, 1).Op(0x03, 5).Op(0x9A).Op(0x04), {}},
        {"a constant subscripted", ScriptCode().Op(0x03, 1).Op(0x03, 5).Op(0xF0).Op(0x08, 0), {}},
        {"a boolean variable", ScriptCode().Op(0x41, 1).Op(0x03, 5).Op(0x9A).Op(0x04), {}},
        {"a string in the run",
         ScriptCode().Op(0x40, 1).Text(0x02, u"a").Op(0x04).Op(0x03, 5).Op(0x9A).Op(0x04),
         {}},
        {"a jump operand cut short", ScriptCode().Op(0x03, 1).Raw(std::string("\x08\x01", 2)), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Steps(c.code), c.steps);
    }
}

}  // namespace
