/*
 * Turns bytes into GCF and GCE blocks. For a packed GCF block, EncodeGcfBlock takes out long
 * repeats with EncodeGcaLzp, reorders the remaining literals with ForwardBwt and codes them with
 * EncodeSymbols; EncodeGceBlock has just a match stage, with plain control bits from BitWriter.
 * The match loops update their table byte by byte, and the range coder's probabilities change
 * after each modelled bit, so the order of these calls is part of the format. Blocks are
 * independent of one another, because tables kept between calls are refilled before they are used.
 */
#include "tools/gca/gca_encoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

#include "foundation/archive/orb_gce_decoder.h"
#include "foundation/core/byte_order.h"

namespace archive_writer {

namespace {

constexpr uint32_t kBottom = 1u << 23;
// low_ is cut to 31 bits after each shift, so bit 31 can only be set by an addition that
// overflowed, which is a carry into bytes already taken out.
constexpr uint32_t kCarry = 0x80000000u;
constexpr int kLzpShift = 6;

// `p` is the probability of a 0 bit in 4096ths. From 2048 with shift 6, a 0 gives 2080 and a 1
// gives 2016. The shifts round down, so with a shift of at least 1 it never reaches 0 or 4096,
// where one bit value would have no interval left.
void Adapt(int bit, uint16_t& p, int shift) {
    if (bit == 0) {
        p = static_cast<uint16_t>(p + ((4096u - p) >> shift));
    } else {
        p = static_cast<uint16_t>(p - (p >> shift));
    }
}

// Bits before the stop bit of a length code: the value for 0 and 1, else floor(log2 v) + 1.
int LengthZeros(uint32_t value) {
    // Gives 0, 1, 2, 2, 3 for the values 0 to 4. Values from 2^31 give 32, the case in which the
    // callers leave out the stop bit, as 32 zeros are already the maximum.
    return value < 2 ? static_cast<int>(value) : std::bit_width(value);
}

std::vector<uint8_t> StoredBlock(uint32_t magic, std::span<const uint8_t> input) {
    std::vector<uint8_t> block;
    block.reserve(8 + input.size());
    AppendLe32(block, magic);
    AppendLe32(block, static_cast<uint32_t>(input.size()));
    block.insert(block.end(), input.begin(), input.end());
    return block;
}

// Control bits of GCE1 blocks, most significant first.
class BitWriter {
  public:
    void Bit(uint32_t bit) {
        current_ = static_cast<uint8_t>((current_ << 1) | (bit & 1));
        if (++count_ == 8) {
            out_.push_back(current_);
            current_ = 0;
            count_ = 0;
        }
    }
    void Length(uint32_t value) {
        const int zeros = LengthZeros(value);
        for (int i = 0; i < zeros; ++i) Bit(0);
        if (zeros < 32) Bit(1);
        if (zeros < 2) return;
        // The zero count implies the top bit of the value, so just the bits below it are sent: 5
        // has three zeros and leaves 1 in two bits, 000 1 01 in full.
        const uint32_t extra = value - (1u << (zeros - 1));
        for (int k = zeros - 2; k >= 0; --k) Bit((extra >> k) & 1);
    }
    std::vector<uint8_t> Finish() {
        // The last byte is filled with zero bits on the right: 101 left over becomes 10100000.
        if (count_ > 0) out_.push_back(static_cast<uint8_t>(current_ << (8 - count_)));
        count_ = 0;
        current_ = 0;
        return std::move(out_);
    }

  private:
    std::vector<uint8_t> out_;
    uint8_t current_ = 0;
    int count_ = 0;
};

// Length of the match of input[from...] against input[at...] (the copy may overlap its output).
size_t MatchLength(std::span<const uint8_t> input, size_t from, size_t at) {
    // `from` lies before `at`, but the match may run past `at`: in a run of one byte, from 0 and
    // at 1 match to the end. Copying byte by byte restores this, since each source byte is written
    // before it is needed.
    size_t length = 0;
    while (at + length < input.size() && input[from + length] == input[at + length]) ++length;
    return length;
}

}  // namespace

// The first byte out is the header byte (buffer_ starts at 0); a carry can never reach it, since
// the coded value stays below 1 in its units.
void RangeEncoder::ShiftLow() {
    // Bits 23 to 30 are the next byte. Below 0xFF it would absorb a later carry, so the held byte
    // and the 0xFF bytes behind it are final.
    if (low_ < (0xFFu << 23)) {
        out_.push_back(static_cast<uint8_t>(buffer_));
        for (; pending_ > 0; --pending_) out_.push_back(0xFF);
        buffer_ = low_ >> 23;
    } else if (low_ & kCarry) {
        // The carry runs through the waiting bytes: a held 12 followed by FF FF goes out as 13 00
        // 00.
        out_.push_back(static_cast<uint8_t>(buffer_ + 1));
        for (; pending_ > 0; --pending_) out_.push_back(0x00);
        buffer_ = (low_ >> 23) & 0xFF;
    } else {
        // A 0xFF without a carry could still roll over to 00, so it is counted until a later byte
        // settles it.
        ++pending_;
    }
}

void RangeEncoder::Normalize() {
    // Keeps the range above 2^23 before a split, so range_ >> 12 is at least 2048 and a nonzero
    // probability gets a nonempty interval. ShiftLow must run first, since the mask below drops
    // the byte and carry it consumes.
    while (range_ <= kBottom) {
        ShiftLow();
        range_ <<= 8;
        low_ = (low_ << 8) & (kCarry - 1);
    }
}

void RangeEncoder::Split(int bit, uint32_t bound) {
    // A 0 takes the lower part of the interval and a 1 the upper, which also gets what rounding
    // left over.
    if (bit == 0) {
        range_ = bound;
    } else {
        low_ += bound;
        range_ -= bound;
    }
}

void RangeEncoder::Encode(int bit, uint16_t& p, int shift) {
    Normalize();
    // The split uses the probability from before Adapt, the one a decoder has when it reads this
    // bit. In a fresh coder with p = 2048 the bound is 2^19 * 2048 = 2^30, half the range.
    Split(bit, (range_ >> 12) * p);
    Adapt(bit, p, shift);
}

void RangeEncoder::EncodeMixed(int bit, uint16_t& p, int pShift, uint16_t& q, int qShift, uint32_t weight,
                               bool average) {
    Normalize();
    // The weight is the share of `q` in quarters: p = 2048, q = 3072 and weight 1 give 2304, while
    // the average gives 2560. Both estimates then learn from the bit at their own rates.
    const uint32_t mixed =
        average ? (uint32_t{p} + q) >> 1 : (uint32_t{p} * (4u - weight) + uint32_t{q} * weight) >> 2;
    Split(bit, (range_ >> 12) * mixed);
    Adapt(bit, p, pShift);
    Adapt(bit, q, qShift);
}

void RangeEncoder::Direct(int bit) {
    Normalize();
    Split(bit, range_ >> 1);
}

void RangeEncoder::LengthTail(uint32_t value, int zeros) {
    if (zeros < 2) return;
    const uint32_t extra = value - (1u << (zeros - 1));
    for (int k = zeros - 2; k >= 0; --k) Direct(static_cast<int>((extra >> k) & 1));
}

void RangeEncoder::Length(uint32_t value, uint16_t* row, int shift) {
    const int zeros = LengthZeros(value);
    // Slot i models the decision after i zeros, so the row learns which magnitudes are common. A
    // value from 2^31 uses all 32 slots, hence the row size.
    for (int i = 0; i < zeros; ++i) Encode(0, row[i], shift);
    if (zeros < 32) Encode(1, row[zeros], shift);
    LengthTail(value, zeros);
}

void EncodeLengthMixed(RangeEncoder& rc, uint32_t value, uint16_t* plain, int plainShift, uint16_t* context,
                       int contextShift, uint32_t weight) {
    const int zeros = LengthZeros(value);
    for (int i = 0; i < zeros; ++i)
        rc.EncodeMixed(0, plain[i], plainShift, context[i], contextShift, weight, false);
    if (zeros < 32) rc.EncodeMixed(1, plain[zeros], plainShift, context[zeros], contextShift, weight, false);
    rc.LengthTail(value, zeros);
}

std::vector<uint8_t> RangeEncoder::Finish() {
    // Everything of `low` goes out, so the decoder's last window holds exactly the final interval's
    // low end and it never reads past the stream.
    if (low_ & kCarry) {
        // The last split may have left a carry, which is settled as in ShiftLow before the rest
        // goes out.
        out_.push_back(static_cast<uint8_t>(buffer_ + 1));
        for (; pending_ > 0; --pending_) out_.push_back(0x00);
    } else {
        out_.push_back(static_cast<uint8_t>(buffer_));
        for (; pending_ > 0; --pending_) out_.push_back(0xFF);
    }
    const uint32_t low = low_ & (kCarry - 1);
    // The 31 remaining bits go out as 8 + 8 + 8 + 7, the last byte padded with a zero bit.
    out_.push_back(static_cast<uint8_t>(low >> 23));
    out_.push_back(static_cast<uint8_t>(low >> 15));
    out_.push_back(static_cast<uint8_t>(low >> 7));
    out_.push_back(static_cast<uint8_t>(low << 1));
    std::vector<uint8_t> result = std::move(out_);
    *this = RangeEncoder{};
    return result;
}

uint32_t ForwardBwt(std::span<const uint8_t> input, std::vector<uint8_t>& lastColumn) {
    const size_t n = input.size();
    lastColumn.assign(n, 0);
    if (n == 0) return 0;
    // Prefix doubling over cyclic rotations with counting sorts: p holds the rotations in order of
    // their first h bytes, c their class under that order.
    std::vector<uint32_t> p(n), c(n), pn(n), cn(n);
    // Serves both the byte values and the classes, of which there can be n.
    std::vector<uint32_t> count(std::max<size_t>(256, n) + 1, 0);
    for (uint8_t b : input) ++count[b];
    for (size_t i = 1; i < 256; ++i) count[i] += count[i - 1];
    for (size_t i = n; i-- > 0;) p[--count[input[i]]] = static_cast<uint32_t>(i);
    size_t classes = 1;
    c[p[0]] = 0;
    for (size_t i = 1; i < n; ++i) {
        if (input[p[i]] != input[p[i - 1]]) ++classes;
        c[p[i]] = static_cast<uint32_t>(classes - 1);
    }
    // Stops once all rotations differ or whole rotations have been compared. A periodic input such
    // as "abab" never reaches n classes, but equal rotations end in the same byte, so their order
    // does not affect the last column.
    for (size_t h = 1; h < n && classes < n; h <<= 1) {
        // Stepping back by h lists the rotations in order of their second h bytes; with n = 6 and
        // h = 2, start 1 wraps to 5. The counting sort by first-half class then gives the order
        // for 2h bytes.
        for (size_t i = 0; i < n; ++i) pn[i] = static_cast<uint32_t>(p[i] >= h ? p[i] - h : p[i] + n - h);
        std::fill(count.begin(), count.begin() + static_cast<ptrdiff_t>(classes), 0);
        for (size_t i = 0; i < n; ++i) ++count[c[pn[i]]];
        for (size_t i = 1; i < classes; ++i) count[i] += count[i - 1];
        // Going backwards keeps equal classes in their order in pn. Without that stability the
        // second-half order would be lost.
        for (size_t i = n; i-- > 0;) p[--count[c[pn[i]]]] = pn[i];
        cn[p[0]] = 0;
        classes = 1;
        for (size_t i = 1; i < n; ++i) {
            const size_t a = p[i], b = p[i - 1];
            const size_t a2 = a + h < n ? a + h : a + h - n;
            const size_t b2 = b + h < n ? b + h : b + h - n;
            // Neighbours share a class only if both halves agree, and the halves are compared by
            // the old classes, which is why the new ones go to cn.
            if (c[a] != c[b] || c[a2] != c[b2]) ++classes;
            cn[a] = static_cast<uint32_t>(classes - 1);
        }
        std::swap(c, cn);
    }
    uint32_t primary = 0;
    for (size_t r = 0; r < n; ++r) {
        if (p[r] == 0) primary = static_cast<uint32_t>(r);
        // The last byte of a rotation is the one before its start. "banana" gives "nnbaaa" with
        // primary 3.
        lastColumn[r] = input[p[r] == 0 ? n - 1 : p[r] - 1];
    }
    return primary;
}

std::vector<uint8_t> EncodeSymbols(std::span<const uint8_t> input, const OrbGcfModel& model) {
    // 2048 of 4096 favours neither bit at the start.
    std::vector<uint16_t> symbols(256, 2048), runs(32, 2048);
    // The context tables are large; they are filled only for models that use them.
    static thread_local std::vector<uint16_t> symbolContexts(256 * 256), runContexts(256 * 32);
    if (model.UsesContexts()) {
        std::fill(symbolContexts.begin(), symbolContexts.end(), 2048);
        std::fill(runContexts.begin(), runContexts.end(), 2048);
    }
    uint8_t mtf[256];
    for (int i = 0; i < 256; ++i) mtf[i] = static_cast<uint8_t>(i);
    RangeEncoder rc;
    const bool symbolMixed = model.symbolContextMode != 0;
    const bool runMixed = model.runContextWeight != 0;
    // Context for the next symbol: the preceding byte value itself, not its move-to-front
    // position, and 0 for the first one.
    uint8_t c = 0;
    for (size_t i = 0; i < input.size();) {
        const uint8_t v = input[i];
        size_t run = 1;
        if (model.runs) {
            while (i + run < input.size() && input[i + run] == v) ++run;
        }
        uint32_t s = v;
        if (model.moveToFront) {
            const uint32_t position = static_cast<uint32_t>(std::find(mtf, mtf + 256, v) - mtf);
            std::memmove(mtf + 1, mtf, position);
            mtf[0] = v;
            // With runs coded apart, the next byte differs from the front of the list, so position
            // 0 can occur only for a first byte of 0. It becomes 255, and the others move down by
            // one: 1 becomes 0.
            s = model.runs ? (position + 255) & 0xFF : position;
        }
        // Each prefix of the bits has its own probability in a binary tree. Symbol 5 visits nodes
        // 1, 2, 4, 8, 16, 32, 65 and 130.
        uint32_t node = 1;
        for (int k = 7; k >= 0; --k) {
            const int bit = static_cast<int>((s >> k) & 1);
            if (symbolMixed) {
                rc.EncodeMixed(bit, symbols[node], model.symbolShift, symbolContexts[c * 256u + node],
                               model.symbolContextShift, model.symbolContextMode,
                               model.symbolContextMode == 2);
            } else {
                rc.Encode(bit, symbols[node], model.symbolShift);
            }
            node = node * 2 + static_cast<uint32_t>(bit);
        }
        if (model.runs) {
            // A run is at least 1 long, so one less is coded and a lone byte costs the cheapest
            // value, 0.
            const uint32_t r = static_cast<uint32_t>(run - 1);
            if (runMixed) {
                EncodeLengthMixed(rc, r, runs.data(), model.runShift, &runContexts[c * 32u],
                                  model.runContextShift, model.runContextWeight);
            } else {
                rc.Length(r, runs.data(), model.runShift);
            }
        }
        c = v;
        i += run;
    }
    return rc.Finish();
}

// The context table of the LZP encoders, reused from block to block.
std::vector<int32_t>& EmptyMatchTable() {
    static thread_local std::vector<int32_t> table(65536);
    // -1 means that a context has not been seen. The returned reference is to one table per
    // thread, so a second call wipes what the first caller holds.
    std::fill(table.begin(), table.end(), -1);
    return table;
}

LzpOutput EncodeGcaLzp(std::span<const uint8_t> input) {
    LzpOutput result;
    std::vector<int32_t>& table = EmptyMatchTable();
    uint16_t literalRow[32], matchRow[32];
    std::fill(literalRow, literalRow + 32, 2048);
    std::fill(matchRow, matchRow + 32, 2048);
    RangeEncoder rc;
    uint32_t h = 0;
    uint32_t pending = 0;
    auto advance = [&](size_t at) {
        // Stored before h takes in the byte, so the entry says where data last followed these two
        // bytes. Reversing the lines would file the position under a context that includes the
        // byte itself.
        table[h] = static_cast<int32_t>(at);
        h = ((h << 8) | input[at]) & 0xFFFF;
    };
    for (size_t o = 0; o < input.size();) {
        const int32_t from = table[h];
        const size_t length = from >= 0 ? MatchLength(input, static_cast<size_t>(from), o) : 0;
        // Control values alternate between a literal count and a match length less the minimum: 10
        // literals and a match of 70 give 10 and 6. Two matches in a row have a count of 0 between
        // them.
        if (length >= kOrbGcaMinMatch) {
            rc.Length(pending, literalRow, kLzpShift);
            rc.Length(static_cast<uint32_t>(length - kOrbGcaMinMatch), matchRow, kLzpShift);
            pending = 0;
            // The bytes of a match enter the table as well, so it depends on the restored data
            // alone and not on how that was split up.
            for (size_t k = 0; k < length; ++k) advance(o++);
            continue;
        }
        result.literals.push_back(input[o]);
        ++pending;
        advance(o++);
    }
    // Literals at the end get a count with no match length after it; an input that ends in a match
    // adds nothing.
    if (pending > 0) rc.Length(pending, literalRow, kLzpShift);
    result.control = rc.Finish();
    return result;
}

std::vector<uint8_t> EncodeGcfBlock(std::span<const uint8_t> input, GcfKind kind, const OrbGcfModel& model) {
    if (input.size() > kOrbGcaMaxDecoded) throw std::invalid_argument("GCF block larger than 1 MiB");
    if (kind == GcfKind::Gcf0) return StoredBlock(kOrbGcf0, input);
    // GCF1 has a fixed model and ignores the caller's; only GCF2 stores a model word in its
    // header, hence 28 bytes instead of 24.
    const OrbGcfModel m = kind == GcfKind::Gcf1 ? OrbGcfModel::Gcf1() : model;
    LzpOutput lzp = EncodeGcaLzp(input);
    if (m.xorStep) {
        // Changes every 1023rd literal by the low byte of its index: 0 by 00, 1023 by FF, 2046 by
        // FE. It comes before the transform, so it has to be undone after the inverse one.
        for (size_t i = 0; i < lzp.literals.size(); i += 1023) lzp.literals[i] ^= static_cast<uint8_t>(i);
    }
    std::vector<uint8_t> reordered;
    const uint32_t primary = ForwardBwt(lzp.literals, reordered);
    const std::vector<uint8_t> symbols = EncodeSymbols(reordered, m);
    const size_t headerSize = kind == GcfKind::Gcf1 ? 24 : 28;
    // The limit is the block buffer, not the input size, so a packed block that came out larger
    // than its input is still kept.
    if (headerSize + symbols.size() + lzp.control.size() > kOrbGcaBlockBufferSize)
        return StoredBlock(kOrbGcf0, input);
    std::vector<uint8_t> block;
    block.reserve(headerSize + symbols.size() + lzp.control.size());
    AppendLe32(block, kind == GcfKind::Gcf1 ? kOrbGcf1 : kOrbGcf2);
    AppendLe32(block, static_cast<uint32_t>(input.size()));
    AppendLe32(block, static_cast<uint32_t>(lzp.literals.size()));
    AppendLe32(block, primary);
    AppendLe32(block, static_cast<uint32_t>(symbols.size()));
    AppendLe32(block, static_cast<uint32_t>(lzp.control.size()));
    if (kind == GcfKind::Gcf2) AppendLe32(block, m.Word());
    block.insert(block.end(), symbols.begin(), symbols.end());
    block.insert(block.end(), lzp.control.begin(), lzp.control.end());
    return block;
}

std::vector<uint8_t> EncodeGcfStream(std::span<const uint8_t> input, GcfKind kind, const OrbGcfModel& model,
                                     size_t blockSize) {
    // A size of 0 becomes 1, without which the loop would never advance. Empty input gives an
    // empty stream with no block at all.
    blockSize = std::clamp<size_t>(blockSize, 1, kOrbGcaMaxDecoded);
    std::vector<uint8_t> stream;
    for (size_t at = 0; at < input.size(); at += blockSize) {
        const std::vector<uint8_t> block =
            EncodeGcfBlock(input.subspan(at, std::min(blockSize, input.size() - at)), kind, model);
        stream.insert(stream.end(), block.begin(), block.end());
    }
    return stream;
}

std::vector<uint8_t> EncodeGceBlock(std::span<const uint8_t> input, bool lzp) {
    if (input.size() > kOrbGceBufferSize) throw std::invalid_argument("GCE block larger than 256 KiB + 32");
    if (!lzp) return StoredBlock(kOrbGceStoredBlock, input);
    std::vector<int32_t>& table = EmptyMatchTable();
    std::vector<uint8_t> literals;
    BitWriter control;
    uint32_t h = 0;
    uint32_t pending = 0;
    auto advance = [&](size_t at) {
        table[h] = static_cast<int32_t>(at);
        h = ((h << 8) | input[at]) & 0xFFFF;
    };
    for (size_t o = 0; o < input.size();) {
        const int32_t from = table[h];
        const size_t length = from >= 0 ? MatchLength(input, static_cast<size_t>(from), o) : 0;
        // Even one matching byte counts as a match here, so the length is coded less 1. "aaaaa"
        // becomes three literals and a match of 2, with control values 3 and 1.
        if (length >= 1) {
            control.Length(pending);
            control.Length(static_cast<uint32_t>(length - 1));
            pending = 0;
            for (size_t k = 0; k < length; ++k) advance(o++);
            continue;
        }
        literals.push_back(input[o]);
        ++pending;
        advance(o++);
    }
    if (pending > 0) control.Length(pending);
    const std::vector<uint8_t> bits = control.Finish();
    // The sizes are known only after the whole pass, so the fallback starts again from the
    // untouched input.
    if (kOrbGceLzpHeaderSize + literals.size() + bits.size() > kOrbGceBufferSize) {
        return StoredBlock(kOrbGceStoredBlock, input);
    }
    std::vector<uint8_t> block;
    AppendLe32(block, kOrbGceLzpBlock);
    AppendLe32(block, static_cast<uint32_t>(input.size()));
    AppendLe32(block, 0);
    // The literals are stored as they are, and their count fills this field and the next.
    AppendLe32(block, static_cast<uint32_t>(literals.size()));
    AppendLe32(block, static_cast<uint32_t>(literals.size()));
    AppendLe32(block, static_cast<uint32_t>(bits.size()));
    block.insert(block.end(), literals.begin(), literals.end());
    block.insert(block.end(), bits.begin(), bits.end());
    return block;
}

std::vector<uint8_t> EncodeGceStream(std::span<const uint8_t> input, bool lzp, size_t blockSize) {
    // Caps blocks at 262,144 bytes, and as in the GCF stream raises 0 to 1 so that the loop ends.
    blockSize = std::clamp<size_t>(blockSize, 1, 256u << 10);
    std::vector<uint8_t> stream;
    for (size_t at = 0; at < input.size(); at += blockSize) {
        const std::vector<uint8_t> block =
            EncodeGceBlock(input.subspan(at, std::min(blockSize, input.size() - at)), lzp);
        stream.insert(stream.end(), block.begin(), block.end());
    }
    return stream;
}

}  // namespace archive_writer
