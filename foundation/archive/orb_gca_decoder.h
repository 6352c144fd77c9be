#pragma once
// Decoder of packed GCA blocks ("GCF1", "GCF2"): an adaptive binary range decoder reads a symbol
// stream and a control stream; the symbols go through move-to-front and run lengths (the entropy
// stage), the inverse Burrows-Wheeler transform (the reordering stage), an optional XOR step, and an
// LZP stage with an order-2 context that interleaves literals with copies of earlier output.
// Stored blocks ("GCF0") need no decoder: their bytes follow the 8-byte header.
//
// Every size is checked against the buffer that holds it; a violation throws OrbException 5.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/archive/orb_stream.h"

constexpr uint32_t kOrbGcf0 = OrbMagic("GCF0");
constexpr uint32_t kOrbGcf1 = OrbMagic("GCF1");
constexpr uint32_t kOrbGcf2 = OrbMagic("GCF2");

// A block decodes to at most 1 MiB; a raw block (header and data) fits in 1 MiB + 32 bytes.
constexpr size_t kOrbGcaMaxDecoded = 1u << 20;
constexpr size_t kOrbGcaBlockBufferSize = (1u << 20) + 32;
// The shortest LZP match of a GCF block.
constexpr uint32_t kOrbGcaMinMatch = 64;

// The GCF2 model word, field by field.
struct OrbGcfModel {
    uint8_t runContextShift = 0;     // bits 0-3
    uint8_t symbolContextShift = 0;  // bits 4-7
    uint8_t runShift = 6;            // bits 8-11
    uint8_t symbolShift = 5;         // bits 12-15
    uint8_t runContextWeight = 0;    // bits 16-19: 0 none, else the context probability's weight
    uint8_t symbolContextMode = 0;   // bits 20-23: 0 none, 2 average, else the context weight
    bool runs = true;                // bit 24
    bool moveToFront = true;         // bit 28
    bool xorStep = false;            // bit 31

    static OrbGcfModel FromWord(uint32_t word);
    uint32_t Word() const;
    // The fixed model of GCF1 blocks.
    static OrbGcfModel Gcf1() { return OrbGcfModel{}; }
    bool UsesContexts() const { return symbolContextMode != 0 || runContextWeight != 0; }
};

// The parsed fixed part of a block header.
struct OrbGcfHeader {
    uint32_t magic = 0;
    uint32_t decodedSize = 0;  // L
    uint32_t entropySize = 0;  // N (GCF1/GCF2)
    uint32_t primaryIndex = 0;
    uint32_t symbolSize = 0;   // S1
    uint32_t controlSize = 0;  // S2
    uint32_t modelWord = 0;    // GCF2
    size_t headerSize = 0;     // 8, 24 or 28

    // Header size for a magic, 0 for an unknown one.
    static size_t HeaderSizeOf(uint32_t magic);
    // Parses `headerSize` bytes; sizes past the limits above throw OrbException 5.
    static OrbGcfHeader Parse(const uint8_t* bytes, size_t available);
    // Bytes that follow the header in the stored block.
    uint64_t PayloadSize() const;
};

// The carry-less binary range decoder: 32-bit code, bottom value 2^23, 7 extra bits. The first byte
// of a stream is the encoder's header byte and carries nothing. An exhausted input while starting
// reads as 0; once decoding has started, reading past the stream throws OrbException 5.
class OrbRangeDecoder {
  public:
    OrbRangeDecoder(const uint8_t* begin, const uint8_t* end) : p_(begin), end_(end) {
        if (p_ < end_) ++p_;
        const uint32_t b = p_ < end_ ? *p_++ : 0;
        last_ = b;
        code_ = b >> 1;
        range_ = 128;
    }

    // The probability after a decision (`mask` all ones after a 1, zero after a 0): a 0 moves it up
    // towards 4096, a 1 down towards 0.
    static uint32_t Adapt(uint32_t p, uint32_t mask, int shift) {
        const uint32_t up = p + ((4096u - p) >> shift);
        const uint32_t down = p - (p >> shift);
        return up + ((down - up) & mask);
    }

    // Decision on a probability of a 0 of `p` / 4096 that the caller adapts: all ones after a 1,
    // zero after a 0. A branch, not a select: most decisions lean far to one side, and a predicted
    // branch keeps the multiplication off the path from one decision to the next.
    uint32_t DecideOn(uint32_t p) {
        Normalize();
        const uint32_t bound = (range_ >> 12) * p;
        if (code_ >= bound) {
            code_ -= bound;
            range_ -= bound;
            return ~0u;
        }
        range_ = bound;
        return 0;
    }

    // Adaptive decision; `p` is the probability of a 0 in 1/4096.
    int Decide(uint16_t& p, int shift) {
        const uint32_t mask = DecideOn(p);
        p = static_cast<uint16_t>(Adapt(p, mask, shift));
        return static_cast<int>(mask & 1);
    }

    int Direct() {
        Normalize();
        const uint32_t half = range_ >> 1;
        if (code_ < half) {
            range_ = half;
            return 0;
        }
        code_ -= half;
        range_ -= half;
        return 1;
    }

    // The tail of a length code: 2^(i-1) + (i - 1) direct bits, most significant first.
    uint32_t LengthTail(int zeros) {
        if (zeros < 2) return static_cast<uint32_t>(zeros);
        uint32_t extra = 0;
        for (int k = 0; k < zeros - 1; ++k) extra = (extra << 1) | static_cast<uint32_t>(Direct());
        return (1u << (zeros - 1)) + extra;
    }

    // Adaptive Elias-gamma code over a row of 32 probabilities.
    uint32_t Length(uint16_t* row, int shift) {
        int i = 0;
        while (i < 32 && Decide(row[i], shift) == 0) ++i;
        return LengthTail(i);
    }

  private:
    void Normalize() {
        while (range_ <= (1u << 23)) {
            // Reading past the stream once decoding has started means the stream is damaged.
            if (p_ >= end_) OrbThrowDataError();
            const uint32_t b = *p_++;
            code_ = (code_ << 8) | ((last_ & 1) << 7) | (b >> 1);
            last_ = b;
            range_ <<= 8;
        }
    }

    const uint8_t* p_;
    const uint8_t* end_;
    uint32_t code_ = 0;
    uint32_t range_ = 0;
    uint32_t last_ = 0;
};

class OrbGcaBlockDecoder {
  public:
    OrbGcaBlockDecoder();
    ~OrbGcaBlockDecoder();
    OrbGcaBlockDecoder(const OrbGcaBlockDecoder&) = delete;
    OrbGcaBlockDecoder& operator=(const OrbGcaBlockDecoder&) = delete;

    // The work buffers (about 11.3 MiB), allocated once and reused for every block. False when an
    // allocation failed (nothing is kept then).
    bool Allocate();
    void Free();
    bool IsAllocated() const { return entropy_ != nullptr; }

    // Decodes a GCF1 or GCF2 block whose header and data are `block[0, size)` into `out`, which
    // holds `capacity` bytes. Returns the decoded size L.
    uint32_t DecodePacked(const uint8_t* block, size_t size, uint8_t* out, size_t capacity);

    // Called with the in-block progress estimate (bytes) at most once per 64 KiB of entropy-stage
    // output and twice per block.
    std::function<void(uint64_t estimate)> progress;

  private:
    struct Tables;
    template <int kSymbolMix, int kRunMix>
    void EntropyLoop(const OrbGcfModel& model, const uint8_t* input, size_t inputSize, uint32_t count);
    void EntropyStage(const OrbGcfModel& model, const uint8_t* input, size_t inputSize, uint32_t count);
    void ReorderStage(uint32_t count, uint32_t primary);
    uint32_t LzpStage(const uint8_t* control, size_t controlSize, uint32_t literalCount, uint8_t* out,
                      uint32_t decodedSize);
    void Report(uint64_t estimate) {
        if (progress) progress(estimate);
    }

    std::unique_ptr<uint8_t[]> entropy_;     // N bytes of entropy-stage output
    std::unique_ptr<uint8_t[]> reordered_;   // N bytes after the inverse transform
    std::unique_ptr<uint32_t[]> index_;      // one entry per byte of the block
    std::unique_ptr<uint32_t[]> pairIndex_;  // the same, two steps of the inverse transform at a time
    std::unique_ptr<int32_t[]> matches_;     // 65,536 positions by order-2 context
    std::unique_ptr<Tables> tables_;
    uint32_t counts_[256] = {};  // occurrences of each byte value in the entropy-stage output
};
