#include "foundation/archive/orb_gce_decoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "foundation/archive/orb_lzp_output.h"
#include "foundation/core/byte_order.h"

namespace {

// A length code (most significant bit first): z zeros, a 1, then z - 1 value bits; the value is z
// when z <= 1, else 2^(z-1) plus the value bits. After 32 zeros no 1 is read.

// Literal count and match length come in pairs, and most pairs are short: a table over the next
// kPairBits bits gives both values and the bits each code ends at, or 0 when the pair is longer.
constexpr int kPairBits = 11;

constexpr std::array<uint32_t, 1u << kPairBits> MakePairTable() {
    std::array<uint32_t, 1u << kPairBits> table{};
    for (uint32_t i = 0; i < table.size(); ++i) {
        uint32_t values[2] = {};
        uint32_t ends[2] = {};
        int at = 0;
        int codes = 0;
        for (; codes < 2; ++codes) {
            int zeros = 0;
            while (at + zeros < kPairBits && ((i >> (kPairBits - 1 - at - zeros)) & 1) == 0) ++zeros;
            const int bits = zeros == 0 ? 1 : 2 * zeros;
            if (at + bits > kPairBits) break;
            const uint32_t extra = zeros < 2 ? 0 : (i >> (kPairBits - at - bits)) & ((1u << (zeros - 1)) - 1);
            values[codes] = zeros < 2 ? static_cast<uint32_t>(zeros) : (1u << (zeros - 1)) + extra;
            at += bits;
            ends[codes] = static_cast<uint32_t>(at);
        }
        if (codes == 2) table[i] = values[0] | (values[1] << 8) | (ends[1] << 16) | 0x80000000u;
    }
    return table;
}
constexpr std::array<uint32_t, 1u << kPairBits> kPairs = MakePairTable();

// Control bits through a 64-bit window whose top `valid` bits are the next ones. While eight bytes
// remain a refill is one eight-byte load; the window bits below the valid ones are then the true
// bits that follow, and past the end of the stream they are zero. Reading past the stream is a
// data error.
struct BitReader {
    const uint8_t* p;
    const uint8_t* end;
    uint64_t window = 0;
    int valid = 0;

    // At least 56 valid bits, or as many as the stream still has.
    void Refill() {
        if (end - p >= 8) {
            window |= __builtin_bswap64(LoadLe64(p)) >> valid;
            p += (63 - valid) >> 3;
            valid |= 56;
            return;
        }
        while (valid <= 56 && p < end) {
            window |= static_cast<uint64_t>(*p++) << (56 - valid);
            valid += 8;
        }
    }
    // Fewer than 64 bits.
    void Consume(int n) {
        window <<= n;
        valid -= n;
    }
    // One length code of any size.
    uint32_t Length() {
        Refill();
        const int zeros = std::min(std::countl_zero(window), 32);
        const int used = zeros < 32 ? zeros + 1 : 32;
        // Past the end of the stream the window holds zeros, so a count that reaches beyond the
        // valid bits means the stream ran out.
        if (used > valid) OrbThrowDataError();
        Consume(used);
        if (zeros < 2) return static_cast<uint32_t>(zeros);
        const int extra = zeros - 1;
        if (valid < extra) {
            Refill();
            if (valid < extra) OrbThrowDataError();
        }
        const uint32_t value = static_cast<uint32_t>(window >> (64 - extra));
        Consume(extra);
        return (1u << extra) + value;
    }
};

}  // namespace

size_t OrbGceBlockHeader::HeaderSizeOf(uint32_t magic) {
    if (magic == kOrbGceStoredBlock) return 8;
    if (magic == kOrbGceLzpBlock) return kOrbGceLzpHeaderSize;
    return 0;
}

OrbGceBlockHeader OrbGceBlockHeader::Parse(const uint8_t* bytes, size_t available) {
    OrbGceBlockHeader h;
    if (available < 8) OrbThrowDataError();
    h.magic = LoadLe32(bytes);
    const size_t headerSize = HeaderSizeOf(h.magic);
    if (headerSize == 0 || available < headerSize) OrbThrowDataError();
    h.decodedSize = LoadLe32(bytes + 4);
    if (h.decodedSize > kOrbGceBufferSize) OrbThrowDataError();
    if (h.magic == kOrbGceStoredBlock) return h;
    h.controlOffset = LoadLe32(bytes + 12);
    h.literalSize = LoadLe32(bytes + 16);
    h.controlSize = LoadLe32(bytes + 20);
    if (headerSize + uint64_t{h.literalSize} + h.controlSize > kOrbGceBufferSize) OrbThrowDataError();
    // The control stream must lie inside the data that was read.
    if (h.controlOffset > h.literalSize) OrbThrowDataError();
    return h;
}

uint32_t OrbGceDecodeLzp(const uint8_t* block, size_t size, uint8_t* out, size_t capacity, int32_t* matches) {
    const OrbGceBlockHeader h = OrbGceBlockHeader::Parse(block, size);
    if (h.magic != kOrbGceLzpBlock || kOrbGceLzpHeaderSize + h.PayloadSize() > size) OrbThrowDataError();
    if (h.decodedSize > capacity) OrbThrowDataError();
    const uint8_t* literals = block + kOrbGceLzpHeaderSize;
    // Literal copies may read whole 16 bytes as long as they stay inside the block.
    const size_t literalRoom = size - kOrbGceLzpHeaderSize;
    const uint8_t* controlStart = literals + h.controlOffset;
    BitReader control{controlStart, controlStart + h.controlSize};
    std::fill(matches, matches + 65536, -1);
    const uint32_t length = h.decodedSize;
    uint32_t j = 0;
    uint32_t o = 0;
    // Positions from `recorded` up to o are in the output but not yet in the table; they are entered
    // before each look-up.
    uint32_t recorded = 0;
    while (o < length) {
        if (control.valid < 24) control.Refill();
        // The match length of a pair is read ahead; should the literals end the block, it is unused.
        const uint32_t pair = kPairs[control.window >> (64 - kPairBits)];
        const int pairBits = static_cast<int>((pair >> 16) & 0xFF);
        const bool paired = pair != 0 && pairBits <= control.valid;
        uint32_t n;
        if (paired) {
            control.Consume(pairBits);
            n = pair & 0xFF;
        } else {
            n = control.Length();
        }
        if (n > length - o || n > h.literalSize - j) OrbThrowDataError();
        // Short runs go as one 8- or 16-byte copy; the bytes past the run are written again later.
        if (n <= 8 && uint64_t{o} + 8 <= length && j + size_t{8} <= literalRoom) {
            std::memcpy(out + o, literals + j, 8);
        } else if (n <= 16 && uint64_t{o} + 16 <= length && j + size_t{16} <= literalRoom) {
            std::memcpy(out + o, literals + j, 16);
        } else {
            std::memcpy(out + o, literals + j, n);
        }
        o += n;
        j += n;
        if (o >= length) break;
        const uint64_t count = uint64_t{paired ? (pair >> 8) & 0xFF : control.Length()} + 1;
        if (count > length - o) OrbThrowDataError();
        OrbLzpRecord(matches, out, recorded, o);
        const int32_t from = matches[OrbLzpContextAt(out, o)];
        if (from < 0 || static_cast<uint32_t>(from) > o) OrbThrowDataError();
        OrbLzpCopyMatch(out, static_cast<uint32_t>(from), o, static_cast<uint32_t>(count), length);
        recorded = o;
        o += static_cast<uint32_t>(count);
    }
    return length;
}
