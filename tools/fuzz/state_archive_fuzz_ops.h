/*
 * Treats a byte string as a list of archive calls whose values live in a vector of slots. Run
 * sizes the vector, then Visit walks the bytes with one cursor into the program and one into the
 * slots, both shared by its nested calls. The same bytes give the same walk, so the slots a load
 * fills line up by index with those a later store reads or a second load fills, and SameValues can
 * compare them pair by pair.
 */
#pragma once
// A small program of save-state archive operations, shared by the fuzz harness and its seed
// writer. Each program byte picks an operation (byte % kOpCount); a section opens with the name
// (byte / kOpCount) % 4 and closes at the next close operation. Loading runs a program over the
// input; storing runs it over the values a load produced.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "foundation/core/state_archive.h"
#include "foundation/core/stream.h"

namespace fuzz {

// Order matters: CountValues takes everything from kU8 on as an operation that uses a slot. With
// kOpCount at 14, byte 16 gives kU8 (16 % 14 = 2), and byte 14 opens a section named gCore (14 /
// 14 % 4 = 1).
enum Op : uint8_t {
    kOpen,
    kClose,
    kU8,
    kS8,
    kS16,
    kS16AsInt,
    kInt,
    kU32,
    kFloat,
    kColor,
    kBits,
    kBytes,
    kBuffer,
    kString,
    kOpCount
};

// Bounds the recursion of Visit. An open beyond it is skipped, so the next close ends the section
// that is really open.
constexpr int kMaxDepth = 16;
constexpr const char16_t* kSectionNames[] = {u"gGraphic", u"gCore", u"Thread", u"TextOutDwarf"};

// An operation touches only its own member; the rest keep their defaults and so compare equal. The
// buffer exists from the start because Visit dereferences it.
struct Slot {
    uint8_t u8 = 0;
    int i = 0;
    int16_t s16 = 0;
    uint32_t u32 = 0;
    float f = 0;
    bool bits[3] = {};
    uint8_t bytes[4] = {};
    std::unique_ptr<TMemoryStream> buffer = std::make_unique<TMemoryStream>();
    std::u16string text;
};

inline size_t CountValues(std::span<const uint8_t> program) {
    size_t count = 0;
    for (uint8_t byte : program) count += (byte % kOpCount) >= kU8;
    return count;
}

inline void Visit(TStateArchive& archive, std::span<const uint8_t> program, size_t& pos,
                  std::vector<Slot>& slots, size_t& next, int depth) {
    while (pos < program.size()) {
        const uint8_t byte = program[pos++];
        const uint8_t op = byte % kOpCount;
        if (op == kOpen) {
            if (depth >= kMaxDepth) continue;
            // The scope must outlive the nested Visit, which returns at a close or at the end of
            // the program; either way the section ends here.
            TSectionScope scope(archive, kSectionNames[(byte / kOpCount) % 4]);
            Visit(archive, program, pos, slots, next, depth + 1);
            continue;
        }
        if (op == kClose) {
            // At depth 0 there is nothing to close, so the byte is ignored and the walk goes on.
            if (depth > 0) return;
            continue;
        }
        Slot& s = slots[next++];
        switch (op) {
            case kU8:
                archive.SerializeU8(u"u8", s.u8);
                break;
            case kS8:
                archive.SerializeS8(u"s8", s.i);
                break;
            case kS16:
                archive.SerializeS16(u"s16", s.s16);
                break;
            case kS16AsInt:
                archive.SerializeS16AsInt(u"s16i", s.i);
                break;
            case kInt:
                archive.SerializeInt(u"int", s.i);
                break;
            case kU32:
                archive.SerializeU32(u"u32", s.u32);
                break;
            case kFloat:
                archive.SerializeFloat(u"float", s.f);
                break;
            case kColor:
                archive.SerializeColor(u"color", s.u32);
                break;
            case kBits:
                archive.SerializeBits(u"bits", &s.bits[0], nullptr, &s.bits[1], &s.bits[2]);
                break;
            case kBytes:
                archive.SerializeBytes(u"bytes", s.bytes, sizeof s.bytes);
                break;
            case kBuffer:
                archive.SerializeBuffer(u"buffer", *s.buffer);
                break;
            case kString:
                archive.SerializeString(u"string", s.text);
                break;
            default:
                break;
        }
    }
}

// Runs the program over the archive; the slots receive (loading) or give (storing) the values.
inline void Run(TStateArchive& archive, std::span<const uint8_t> program, std::vector<Slot>& slots) {
    // Only grows the vector, so a storing run keeps the values that the load left in it.
    if (slots.size() < CountValues(program)) slots.resize(CountValues(program));
    size_t pos = 0, next = 0;
    Visit(archive, program, pos, slots, next, 0);
}

// Without a NUL, find gives npos and substr returns the whole text.
inline std::u16string UpToNul(const std::u16string& text) {
    return text.substr(0, text.find(u'\0'));
}

inline bool SameValues(const Slot& a, const Slot& b) {
    // NaN is unequal to itself, so two NaNs are accepted as a match.
    const bool floats = (std::isnan(a.f) && std::isnan(b.f)) || a.f == b.f;
    return a.u8 == b.u8 && a.i == b.i && a.s16 == b.s16 && a.u32 == b.u32 && floats &&
           std::memcmp(a.bits, b.bits, sizeof a.bits) == 0 &&
           std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0 && a.buffer->Size() == b.buffer->Size() &&
           (a.buffer->Size() == 0 ||
            std::memcmp(a.buffer->GetBuffer(), b.buffer->GetBuffer(), a.buffer->Size()) == 0) &&
           UpToNul(a.text) == UpToNul(b.text);
}

}  // namespace fuzz
