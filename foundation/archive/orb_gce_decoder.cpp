#include "foundation/archive/orb_gce_decoder.h"

#include <algorithm>
#include <bit>

namespace {

// Control bits, most significant first, through a 64-bit window; reading past the stream is a data
// error.
class BitReader {
  public:
    BitReader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}

    // Zeros before the first 1 (at most 32; after 32 zeros no 1 is read), then z when z <= 1, else
    // 2^(z-1) plus the next z - 1 bits.
    uint32_t Length() {
        Refill();
        // Bits past the valid ones are 0, so a count that reaches them means the stream ran out.
        const int zeros = std::min(window_ == 0 ? 64 : std::countl_zero(window_), 32);
        const int used = zeros < 32 ? zeros + 1 : 32;
        if (used > valid_) OrbThrowDataError();
        Consume(used);
        if (zeros < 2) return static_cast<uint32_t>(zeros);
        return (1u << (zeros - 1)) + Bits(zeros - 1);
    }

  private:
    void Refill() {
        while (valid_ <= 56 && p_ < end_) {
            window_ |= static_cast<uint64_t>(*p_++) << (56 - valid_);
            valid_ += 8;
        }
    }
    void Consume(int n) {
        window_ = n == 64 ? 0 : window_ << n;
        valid_ -= n;
    }
    // 1 to 31 bits.
    uint32_t Bits(int n) {
        if (valid_ < n) Refill();
        if (valid_ < n) OrbThrowDataError();
        const uint32_t value = static_cast<uint32_t>(window_ >> (64 - n));
        Consume(n);
        return value;
    }

    const uint8_t* p_;
    const uint8_t* end_;
    uint64_t window_ = 0;
    int valid_ = 0;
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
    h.magic = OrbLoad32(bytes);
    const size_t headerSize = HeaderSizeOf(h.magic);
    if (headerSize == 0 || available < headerSize) OrbThrowDataError();
    h.decodedSize = OrbLoad32(bytes + 4);
    if (h.decodedSize > kOrbGceBufferSize) OrbThrowDataError();
    if (h.magic == kOrbGceStoredBlock) return h;
    h.controlOffset = OrbLoad32(bytes + 12);
    h.literalSize = OrbLoad32(bytes + 16);
    h.controlSize = OrbLoad32(bytes + 20);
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
    BitReader control(literals + h.controlOffset, h.controlSize);
    std::fill(matches, matches + 65536, -1);
    const uint32_t length = h.decodedSize;
    uint32_t context = 0;
    uint32_t j = 0;
    uint32_t o = 0;
    while (o < length) {
        const uint32_t n = control.Length();
        if (n > length - o || n > h.literalSize - j) OrbThrowDataError();
        for (uint32_t k = 0; k < n; ++k) {
            const uint8_t b = literals[j++];
            out[o] = b;
            matches[context] = static_cast<int32_t>(o);
            context = ((context << 8) | b) & 0xFFFF;
            ++o;
        }
        if (o >= length) break;
        const uint64_t count = uint64_t{control.Length()} + 1;
        const int32_t from = matches[context];
        if (from < 0 || static_cast<uint32_t>(from) > o || count > length - o) OrbThrowDataError();
        const uint32_t b = static_cast<uint32_t>(from);
        for (uint32_t k = 0; k < count; ++k) {
            const uint8_t v = out[b + k];
            out[o] = v;
            matches[context] = static_cast<int32_t>(o);
            context = ((context << 8) | v) & 0xFFFF;
            ++o;
        }
    }
    return length;
}
