#pragma once
// The output side of the two LZP decoders (GCF blocks of GCA archives, GCE1 blocks): the table of
// last positions by order-2 context and the copies of earlier output.
//
// The table is indexed by the two bytes before a position read as one little-endian word (the
// earlier byte low): the order-2 context with its bytes swapped, the same one-to-one mapping for
// every look-up and entry, and one load per context. Positions are entered once per match, after
// the bytes are in place, which keeps the table writes out of the byte copies.

#include <cstdint>
#include <cstring>

#include "foundation/core/byte_order.h"

// The context of output position o (zero bytes stand before the block).
inline uint32_t OrbLzpContextAt(const uint8_t* out, uint32_t o) {
    if (o >= 2) return LoadLe16(out + o - 2);
    return o == 1 ? uint32_t{out[0]} << 8 : 0;
}

// Enters positions [from, to) in the table (65,536 entries), each under its context, in order.
inline void OrbLzpRecord(int32_t* table, const uint8_t* out, uint32_t from, uint32_t to) {
    uint32_t p = from;
    for (; p < to && p < 2; ++p) table[OrbLzpContextAt(out, p)] = static_cast<int32_t>(p);
    for (; p + 4 <= to; p += 4) {
        table[LoadLe16(out + p - 2)] = static_cast<int32_t>(p);
        table[LoadLe16(out + p - 1)] = static_cast<int32_t>(p + 1);
        table[LoadLe16(out + p)] = static_cast<int32_t>(p + 2);
        table[LoadLe16(out + p + 1)] = static_cast<int32_t>(p + 3);
    }
    for (; p < to; ++p) table[LoadLe16(out + p - 2)] = static_cast<int32_t>(p);
}

// Copies `count` bytes from out[from] onward to out[to] onward (from < to), one byte after another
// in effect: an overlapping copy repeats its pattern. Whole 8- or 16-byte steps may write up to 15
// bytes past the end of the copy, never at or past `limit`; the caller writes those bytes later.
inline void OrbLzpCopyMatch(uint8_t* out, uint32_t from, uint32_t to, uint32_t count, uint32_t limit) {
    uint32_t distance = to - from;
    uint8_t* d = out + to;
    if (count <= 8 && distance >= 8 && uint64_t{to} + 8 <= limit) {
        std::memcpy(d, out + from, 8);
        return;
    }
    if (uint64_t{to} + count + 15 > limit) {
        for (uint32_t k = 0; k < count; ++k) d[k] = out[from + k];
        return;
    }
    uint32_t k = 0;
    if (distance < 16) {
        // The pattern repeats every `distance` bytes, so once a whole multiple of it that is at
        // least 16 has been written byte by byte, 16-byte steps can read from that far back.
        const uint32_t period = distance * ((15 + distance) / distance);
        for (; k < count && k < period; ++k) d[k] = out[from + k];
        distance = period;
    }
    const uint8_t* s = d - distance;
    for (; k < count; k += 16) std::memcpy(d + k, s + k, 16);
}
