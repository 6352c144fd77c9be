#include "foundation/archive/orb_gca_decoder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/archive/orb_lzp_output.h"
#include "foundation/core/byte_order.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr uint16_t kHalfProbability = 2048;
constexpr int kLzpShift = 6;
// Short runs are written as one 16-byte step, into spare bytes behind the entropy buffer at its end.
constexpr size_t kEntropySpare = 16;

void FillProbabilities(uint16_t* table, size_t count) {
    std::fill(table, table + count, kHalfProbability);
}

}  // namespace

struct OrbGcaBlockDecoder::Tables {
    uint16_t symbols[256];
    uint16_t runs[32];
    uint16_t symbolContexts[256][256];
    uint16_t runContexts[256][32];
    uint16_t literalLengths[32];
    uint16_t matchLengths[32];
};

OrbGcfModel OrbGcfModel::FromWord(uint32_t word) {
    OrbGcfModel m;
    m.runContextShift = word & 15;
    m.symbolContextShift = (word >> 4) & 15;
    m.runShift = (word >> 8) & 15;
    m.symbolShift = (word >> 12) & 15;
    m.runContextWeight = (word >> 16) & 15;
    m.symbolContextMode = (word >> 20) & 15;
    m.runs = (word >> 24) & 1;
    m.moveToFront = (word >> 28) & 1;
    m.xorStep = (word >> 31) & 1;
    return m;
}

uint32_t OrbGcfModel::Word() const {
    return uint32_t{runContextShift} | (uint32_t{symbolContextShift} << 4) | (uint32_t{runShift} << 8) |
           (uint32_t{symbolShift} << 12) | (uint32_t{runContextWeight} << 16) |
           (uint32_t{symbolContextMode} << 20) | (uint32_t{runs} << 24) | (uint32_t{moveToFront} << 28) |
           (uint32_t{xorStep} << 31);
}

size_t OrbGcfHeader::HeaderSizeOf(uint32_t magic) {
    if (magic == kOrbGcf0) return 8;
    if (magic == kOrbGcf1) return 24;
    if (magic == kOrbGcf2) return 28;
    return 0;
}

OrbGcfHeader OrbGcfHeader::Parse(const uint8_t* bytes, size_t available) {
    OrbGcfHeader h;
    if (available < 8) OrbThrowDataError();
    h.magic = LoadLe32(bytes);
    h.headerSize = HeaderSizeOf(h.magic);
    if (h.headerSize == 0 || available < h.headerSize) OrbThrowDataError();
    h.decodedSize = LoadLe32(bytes + 4);
    if (h.decodedSize > kOrbGcaMaxDecoded) OrbThrowDataError();
    if (h.magic == kOrbGcf0) return h;
    h.entropySize = LoadLe32(bytes + 8);
    h.primaryIndex = LoadLe32(bytes + 12);
    h.symbolSize = LoadLe32(bytes + 16);
    h.controlSize = LoadLe32(bytes + 20);
    h.modelWord = h.magic == kOrbGcf2 ? LoadLe32(bytes + 24) : OrbGcfModel::Gcf1().Word();
    if (h.entropySize > kOrbGcaMaxDecoded) OrbThrowDataError();
    if (h.entropySize > 0 && h.primaryIndex >= h.entropySize) OrbThrowDataError();
    if (h.headerSize + uint64_t{h.symbolSize} + h.controlSize > kOrbGcaBlockBufferSize) OrbThrowDataError();
    return h;
}

uint64_t OrbGcfHeader::PayloadSize() const {
    if (magic == kOrbGcf0) return decodedSize;
    return uint64_t{symbolSize} + controlSize;
}

OrbGcaBlockDecoder::OrbGcaBlockDecoder() = default;
OrbGcaBlockDecoder::~OrbGcaBlockDecoder() = default;

bool OrbGcaBlockDecoder::Allocate() {
    Free();
    entropy_.reset(new (std::nothrow) uint8_t[kOrbGcaMaxDecoded + kEntropySpare]);
    reordered_.reset(new (std::nothrow) uint8_t[kOrbGcaMaxDecoded]);
    index_.reset(new (std::nothrow) uint32_t[kOrbGcaMaxDecoded]);
    pairIndex_.reset(new (std::nothrow) uint32_t[kOrbGcaMaxDecoded]);
    matches_.reset(new (std::nothrow) int32_t[65536]);
    tables_.reset(new (std::nothrow) Tables);
    if (entropy_ && reordered_ && index_ && pairIndex_ && matches_ && tables_) return true;
    Free();
    return false;
}

void OrbGcaBlockDecoder::Free() {
    entropy_.reset();
    reordered_.reset();
    index_.reset();
    pairIndex_.reset();
    matches_.reset();
    tables_.reset();
}

uint32_t OrbGcaBlockDecoder::DecodePacked(const uint8_t* block, size_t size, uint8_t* out, size_t capacity) {
    if (!IsAllocated()) OrbThrowDataError();
    const OrbGcfHeader h = OrbGcfHeader::Parse(block, size);
    if (h.magic == kOrbGcf0 || h.headerSize + h.PayloadSize() > size) OrbThrowDataError();
    if (h.decodedSize > capacity) OrbThrowDataError();
    const OrbGcfModel model = OrbGcfModel::FromWord(h.modelWord);
    const uint8_t* symbols = block + h.headerSize;
    const uint8_t* control = symbols + h.symbolSize;

    EntropyStage(model, symbols, h.symbolSize, h.entropySize);
    Report(h.entropySize >> 1);
    ReorderStage(h.entropySize, h.primaryIndex);
    if (model.xorStep) {
        for (uint32_t i = 0; i < h.entropySize; i += 1023) reordered_[i] ^= static_cast<uint8_t>(i);
    }
    Report(h.entropySize);
    return LzpStage(control, h.controlSize, h.entropySize, out, h.decodedSize);
}

namespace {

// How a decision draws on a context probability next to the plain one.
enum class Mixing { kPlain, kAverage, kWeighted };

template <Mixing kMix>
inline uint32_t MixedProbability(uint32_t p, uint32_t q, uint32_t weight) {
    if constexpr (kMix == Mixing::kPlain) return p;
    if constexpr (kMix == Mixing::kAverage) return (p + q) >> 1;
    return (p * (4u - weight) + q * weight) >> 2;
}

// A byte through the 8-level tree, first bit most significant.
template <Mixing kMix>
inline uint32_t DecodeSymbol(OrbRangeDecoder& rc, uint16_t* plain, int shift, uint16_t* context,
                             int contextShift, uint32_t weight) {
    uint32_t node = 1;
#pragma GCC unroll 8
    for (int level = 0; level < 8; ++level) {
        const uint32_t p = plain[node];
        const uint32_t q = kMix == Mixing::kPlain ? 0 : context[node];
        const uint32_t mask = rc.DecideOn(MixedProbability<kMix>(p, q, weight));
        plain[node] = static_cast<uint16_t>(OrbRangeDecoder::Adapt(p, mask, shift));
        if constexpr (kMix != Mixing::kPlain)
            context[node] = static_cast<uint16_t>(OrbRangeDecoder::Adapt(q, mask, contextShift));
        node = 2 * node + (mask & 1);
    }
    return node & 0xFF;
}

// The run length: an adaptive Elias-gamma code over a row of 32 probabilities (with a context row).
template <Mixing kMix>
inline uint32_t DecodeRun(OrbRangeDecoder& rc, uint16_t* plain, int shift, uint16_t* context,
                          int contextShift, uint32_t weight) {
    int i = 0;
    for (; i < 32; ++i) {
        const uint32_t p = plain[i];
        const uint32_t q = kMix == Mixing::kPlain ? 0 : context[i];
        const uint32_t mask = rc.DecideOn(MixedProbability<kMix>(p, q, weight));
        plain[i] = static_cast<uint16_t>(OrbRangeDecoder::Adapt(p, mask, shift));
        if constexpr (kMix != Mixing::kPlain)
            context[i] = static_cast<uint16_t>(OrbRangeDecoder::Adapt(q, mask, contextShift));
        if (mask) break;
    }
    return rc.LengthTail(i);
}

// Takes the byte at `position` of the move-to-front list and moves it to the front.
inline uint8_t MoveToFront(uint8_t* list, uint32_t position) {
    const uint8_t v = list[position];
#if defined(__SSE2__)
    // Most positions are small: the first 16 entries shift in one register.
    if (position < 16) {
        const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(list));
        const __m128i moved = _mm_slli_si128(head, 1);
        const __m128i lanes = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        const __m128i take = _mm_cmplt_epi8(lanes, _mm_set1_epi8(static_cast<char>(position + 1)));
        const __m128i merged = _mm_or_si128(_mm_and_si128(take, moved), _mm_andnot_si128(take, head));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(list), _mm_or_si128(merged, _mm_cvtsi32_si128(v)));
        return v;
    }
#endif
    std::memmove(list + 1, list, position);
    list[0] = v;
    return v;
}

}  // namespace

template <int kSymbolMix, int kRunMix>
void OrbGcaBlockDecoder::EntropyLoop(const OrbGcfModel& model, const uint8_t* input, size_t inputSize,
                                     uint32_t count) {
    // A decoder of this loop's own: nothing outside sees its state, so it stays in registers.
    OrbRangeDecoder rc(input, input + inputSize);
    constexpr Mixing kSymbol = static_cast<Mixing>(kSymbolMix);
    constexpr Mixing kRun = static_cast<Mixing>(kRunMix);
    Tables& t = *tables_;
    const int symbolShift = model.symbolShift;
    const int symbolContextShift = model.symbolContextShift;
    const uint32_t symbolWeight = model.symbolContextMode;
    const int runShift = model.runShift;
    const int runContextShift = model.runContextShift;
    const uint32_t runWeight = model.runContextWeight;
    const bool runs = model.runs;
    const bool moveToFront = model.moveToFront;
    uint8_t mtf[256];
    for (int i = 0; i < 256; ++i) mtf[i] = static_cast<uint8_t>(i);
    uint32_t* counts = counts_;
    uint8_t* out = entropy_.get();
    uint32_t o = 0;
    uint32_t nextMark = 65536;
    uint64_t estimate = 0;
    uint8_t c = 0;
    while (o < count) {
        const uint32_t s = DecodeSymbol<kSymbol>(rc, t.symbols, symbolShift, t.symbolContexts[c],
                                                 symbolContextShift, symbolWeight);
        const uint32_t run =
            runs ? DecodeRun<kRun>(rc, t.runs, runShift, t.runContexts[c], runContextShift, runWeight) : 0;
        uint8_t v = static_cast<uint8_t>(s);
        if (moveToFront) v = MoveToFront(mtf, runs ? (s + 1) & 0xFF : s);
        const uint64_t copies = uint64_t{run} + 1;
        if (copies > count - o) OrbThrowDataError();
        if (copies <= 16) {
#if defined(__SSE2__)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o), _mm_set1_epi8(static_cast<char>(v)));
#else
            std::memset(out + o, v, 16);
#endif
        } else {
            std::memset(out + o, v, static_cast<size_t>(copies));
        }
        counts[v] += static_cast<uint32_t>(copies);
        o += static_cast<uint32_t>(copies);
        c = v;
        if (o >= nextMark) {
            while (o >= nextMark && nextMark != 0) {
                estimate += 32768;
                nextMark += 65536;
            }
            Report(estimate);
        }
    }
}

void OrbGcaBlockDecoder::EntropyStage(const OrbGcfModel& model, const uint8_t* input, size_t inputSize,
                                      uint32_t count) {
    Tables& t = *tables_;
    FillProbabilities(t.symbols, 256);
    FillProbabilities(t.runs, 32);
    if (model.UsesContexts()) {
        FillProbabilities(&t.symbolContexts[0][0], 256 * 256);
        FillProbabilities(&t.runContexts[0][0], 256 * 32);
    }
    std::fill(counts_, counts_ + 256, 0u);
    if (count == 0) return;

    // One loop for each way of mixing symbols and run lengths. A weight of 2 out of 4 is the
    // average: (2p + 2q) >> 2 = (p + q) >> 1.
    using Loop = void (OrbGcaBlockDecoder::*)(const OrbGcfModel&, const uint8_t*, size_t, uint32_t);
    static constexpr Loop kLoops[3][3] = {
        {&OrbGcaBlockDecoder::EntropyLoop<0, 0>, &OrbGcaBlockDecoder::EntropyLoop<0, 1>,
         &OrbGcaBlockDecoder::EntropyLoop<0, 2>},
        {&OrbGcaBlockDecoder::EntropyLoop<1, 0>, &OrbGcaBlockDecoder::EntropyLoop<1, 1>,
         &OrbGcaBlockDecoder::EntropyLoop<1, 2>},
        {&OrbGcaBlockDecoder::EntropyLoop<2, 0>, &OrbGcaBlockDecoder::EntropyLoop<2, 1>,
         &OrbGcaBlockDecoder::EntropyLoop<2, 2>}};
    const auto mixing = [](uint32_t weight) {
        return static_cast<int>(weight == 0   ? Mixing::kPlain
                                : weight == 2 ? Mixing::kAverage
                                              : Mixing::kWeighted);
    };
    (this->*kLoops[mixing(model.symbolContextMode)][mixing(model.runContextWeight)])(model, input, inputSize,
                                                                                     count);
}

// The inverse transform walks a chain p := T[p] through the whole block, one dependent random read
// per byte, and that read latency is what the stage costs. The walk here takes two steps per read:
// with F the sorted bytes (F[k] is the first byte of the k-th sorted rotation), byte i of the result
// is F[p_i] and p_(i+1) = T[p_i], so an entry holding T[T[k]] and F[T[k]] yields two bytes and the
// position two steps on. F[p] itself is read from the materialised F beside the entry, a load that
// does not lengthen the chain.
void OrbGcaBlockDecoder::ReorderStage(uint32_t count, uint32_t primary) {
    if (count == 0) return;
    uint8_t* last = entropy_.get();  // the transform's input, the last column L
    uint8_t* dst = reordered_.get();
    uint32_t* t = index_.get();
    uint32_t* pairs = pairIndex_.get();
    uint32_t next[256];
    uint32_t sum = 0;
    for (int v = 0; v < 256; ++v) {
        next[v] = sum;
        sum += counts_[v];
    }
    // T[k] is the position in L of the k-th sorted occurrence, byte by byte and in order within a
    // byte, so T is filled through 256 sequential streams. Two bytes per step: when they are equal
    // the second cursor follows from the first instead of waiting for it to be stored and reloaded.
    uint32_t i = 0;
    for (; i + 2 <= count; i += 2) {
        const uint32_t a = last[i];
        const uint32_t b = last[i + 1];
        const uint32_t atA = next[a];
        const uint32_t atB = a == b ? atA + 1 : next[b];
        next[a] = atA + 1;
        next[b] = atB + 1;
        t[atA] = i;
        t[atB] = i + 1;
    }
    if (i < count) t[next[last[i]]++] = i;
    // L is not needed any more: its buffer takes F.
    uint8_t* sorted = last;
    uint32_t start = 0;
    for (int v = 0; v < 256; ++v) {
        std::memset(sorted + start, v, counts_[v]);
        start += counts_[v];
    }
    // Entries in order; the reads at T[k] are independent of each other.
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t j = t[k];
        pairs[k] = (t[j] << 8) | sorted[j];
    }
    uint32_t p = primary;
    for (i = 0; i + 2 <= count; i += 2) {
        const uint32_t entry = pairs[p];
        dst[i] = sorted[p];
        dst[i + 1] = static_cast<uint8_t>(entry);
        p = entry >> 8;
    }
    if (i < count) dst[i] = sorted[p];
}

uint32_t OrbGcaBlockDecoder::LzpStage(const uint8_t* control, size_t controlSize, uint32_t literalCount,
                                      uint8_t* out, uint32_t decodedSize) {
    Tables& t = *tables_;
    FillProbabilities(t.literalLengths, 32);
    FillProbabilities(t.matchLengths, 32);
    int32_t* table = matches_.get();
    std::fill(table, table + 65536, -1);
    const uint8_t* literals = reordered_.get();
    OrbRangeDecoder rc(control, control + controlSize);
    uint32_t j = 0;
    uint32_t o = 0;
    // Positions from `recorded` up to o are in the output but not yet in the table; they are entered
    // before each look-up.
    uint32_t recorded = 0;
    while (o < decodedSize) {
        const uint32_t n = rc.Length(t.literalLengths, kLzpShift);
        if (n > decodedSize - o || n > literalCount - j) OrbThrowDataError();
        std::memcpy(out + o, literals + j, n);
        o += n;
        j += n;
        if (o >= decodedSize) break;
        const uint64_t length = uint64_t{rc.Length(t.matchLengths, kLzpShift)} + kOrbGcaMinMatch;
        if (length > decodedSize - o) OrbThrowDataError();
        OrbLzpRecord(table, out, recorded, o);
        const int32_t from = table[OrbLzpContextAt(out, o)];
        if (from < 0 || static_cast<uint32_t>(from) > o) OrbThrowDataError();
        OrbLzpCopyMatch(out, static_cast<uint32_t>(from), o, static_cast<uint32_t>(length), decodedSize);
        recorded = o;
        o += static_cast<uint32_t>(length);
    }
    return decodedSize;
}
