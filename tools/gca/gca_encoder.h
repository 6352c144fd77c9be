#pragma once
// Encoders that mirror the archive library's block decoders: the binary range encoder, move-to-front
// with run lengths, the forward Burrows-Wheeler transform, LZP with the order-2 context and the XOR
// step (GCF blocks of GCA archives), and LZP with plain bit codes (GCE1 blocks). Used by the archive
// writer, the tests and the benchmarks.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "foundation/archive/orb_gca_decoder.h"

namespace archive_writer {

// Block kinds of a GCA block stream.
enum class GcfKind { Gcf0, Gcf1, Gcf2 };

// The carry-less range encoder the decoder undoes (bottom value 2^23, 7 extra bits). The stream
// begins with a header byte that carries nothing.
class RangeEncoder {
  public:
    void Encode(int bit, uint16_t& p, int shift);
    void EncodeMixed(int bit, uint16_t& p, int pShift, uint16_t& q, int qShift, uint32_t weight,
                     bool average);
    void Direct(int bit);
    // Adaptive Elias-gamma code over a row of 32 probabilities (the zero decisions use `row`, the
    // value bits are direct).
    void Length(uint32_t value, uint16_t* row, int shift);
    // The direct bits after `zeros` zero decisions of a length code (none for values 0 and 1).
    void LengthTail(uint32_t value, int zeros);
    // Flushes the coder and hands out the stream.
    std::vector<uint8_t> Finish();

  private:
    void Normalize();
    void ShiftLow();
    void Split(int bit, uint32_t bound);

    uint32_t low_ = 0;
    uint32_t range_ = 0x80000000u;
    uint32_t buffer_ = 0;   // the byte held back until a carry can no longer reach it
    uint64_t pending_ = 0;  // 0xFF bytes held back behind it
    std::vector<uint8_t> out_;
};

// The length code with each zero decision mixed from a plain row and a context row.
void EncodeLengthMixed(RangeEncoder& rc, uint32_t value, uint16_t* plain, int plainShift, uint16_t* context,
                       int contextShift, uint32_t weight);

// Forward Burrows-Wheeler transform over the cyclic rotations of `input`: the last column and the
// row of the unrotated input (the primary index).
uint32_t ForwardBwt(std::span<const uint8_t> input, std::vector<uint8_t>& lastColumn);

// Entropy stage: the symbol stream for `input` under a model.
std::vector<uint8_t> EncodeSymbols(std::span<const uint8_t> input, const OrbGcfModel& model);

// LZP stage (shortest match 64): the literals and the control stream.
struct LzpOutput {
    std::vector<uint8_t> literals;
    std::vector<uint8_t> control;
};
LzpOutput EncodeGcaLzp(std::span<const uint8_t> input);

// One GCA block of at most 1 MiB (header and data). A packed block that would not fit the reader's
// block buffer is written as GCF0.
std::vector<uint8_t> EncodeGcfBlock(std::span<const uint8_t> input, GcfKind kind, const OrbGcfModel& model);
// A block stream: the input cut into blocks of `blockSize` bytes (at most 1 MiB).
std::vector<uint8_t> EncodeGcfStream(std::span<const uint8_t> input, GcfKind kind, const OrbGcfModel& model,
                                     size_t blockSize);

// One GCE block of at most 256 KiB: GCE1 (LZP) when `lzp` is set and the result fits, else GCE0.
std::vector<uint8_t> EncodeGceBlock(std::span<const uint8_t> input, bool lzp);
std::vector<uint8_t> EncodeGceStream(std::span<const uint8_t> input, bool lzp, size_t blockSize);

}  // namespace archive_writer
