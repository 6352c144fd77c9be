#include "foundation/archive/orb_gca_decoder.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr uint16_t kHalfProbability = 2048;
constexpr int kLzpShift = 6;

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
    h.magic = OrbLoad32(bytes);
    h.headerSize = HeaderSizeOf(h.magic);
    if (h.headerSize == 0 || available < h.headerSize) OrbThrowDataError();
    h.decodedSize = OrbLoad32(bytes + 4);
    if (h.decodedSize > kOrbGcaMaxDecoded) OrbThrowDataError();
    if (h.magic == kOrbGcf0) return h;
    h.entropySize = OrbLoad32(bytes + 8);
    h.primaryIndex = OrbLoad32(bytes + 12);
    h.symbolSize = OrbLoad32(bytes + 16);
    h.controlSize = OrbLoad32(bytes + 20);
    h.modelWord = h.magic == kOrbGcf2 ? OrbLoad32(bytes + 24) : OrbGcfModel::Gcf1().Word();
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
    entropy_.reset(new (std::nothrow) uint8_t[kOrbGcaMaxDecoded]);
    reordered_.reset(new (std::nothrow) uint8_t[kOrbGcaMaxDecoded]);
    index_.reset(new (std::nothrow) uint32_t[kOrbGcaMaxDecoded]);
    matches_.reset(new (std::nothrow) int32_t[65536]);
    tables_.reset(new (std::nothrow) Tables);
    if (entropy_ && reordered_ && index_ && matches_ && tables_) return true;
    Free();
    return false;
}

void OrbGcaBlockDecoder::Free() {
    entropy_.reset();
    reordered_.reset();
    index_.reset();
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

void OrbGcaBlockDecoder::EntropyStage(const OrbGcfModel& model, const uint8_t* input, size_t inputSize,
                                      uint32_t count) {
    Tables& t = *tables_;
    const bool contexts = model.UsesContexts();
    FillProbabilities(t.symbols, 256);
    FillProbabilities(t.runs, 32);
    if (contexts) {
        FillProbabilities(&t.symbolContexts[0][0], 256 * 256);
        FillProbabilities(&t.runContexts[0][0], 256 * 32);
    }
    if (count == 0) return;

    OrbRangeDecoder rc(input, input + inputSize);
    uint8_t mtf[256];
    for (int i = 0; i < 256; ++i) mtf[i] = static_cast<uint8_t>(i);
    const bool symbolMixed = model.symbolContextMode != 0;
    const bool symbolAverage = model.symbolContextMode == 2;
    const bool runMixed = model.runContextWeight != 0;
    uint8_t* out = entropy_.get();
    uint32_t o = 0;
    uint32_t nextMark = 65536;
    uint64_t estimate = 0;
    uint8_t c = 0;
    while (o < count) {
        uint32_t node = 1;
        if (symbolMixed) {
            uint16_t* row = t.symbolContexts[c];
            while (node < 256) {
                node = node * 2 + rc.DecideMixed(t.symbols[node], model.symbolShift, row[node],
                                                 model.symbolContextShift, model.symbolContextMode,
                                                 symbolAverage);
            }
        } else {
            while (node < 256) node = node * 2 + rc.Decide(t.symbols[node], model.symbolShift);
        }
        const uint32_t s = node & 0xFF;

        uint32_t run = 0;
        if (model.runs) {
            if (runMixed) {
                uint16_t* row = t.runContexts[c];
                int i = 0;
                while (i < 32 && rc.DecideMixed(t.runs[i], model.runShift, row[i], model.runContextShift,
                                                model.runContextWeight, false) == 0) {
                    ++i;
                }
                run = rc.LengthTail(i);
            } else {
                run = rc.Length(t.runs, model.runShift);
            }
        }

        uint8_t v = static_cast<uint8_t>(s);
        if (model.moveToFront) {
            const uint32_t position = model.runs ? (s + 1) & 0xFF : s;
            v = mtf[position];
            std::memmove(mtf + 1, mtf, position);
            mtf[0] = v;
        }
        const uint64_t copies = uint64_t{run} + 1;
        if (copies > count - o) OrbThrowDataError();
        if (copies <= 16) {
            for (uint32_t k = 0; k < copies; ++k) out[o + k] = v;
        } else {
            std::memset(out + o, v, static_cast<size_t>(copies));
        }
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

void OrbGcaBlockDecoder::ReorderStage(uint32_t count, uint32_t primary) {
    const uint8_t* src = entropy_.get();
    uint8_t* dst = reordered_.get();
    uint32_t* t = index_.get();
    uint32_t starts[256] = {};
    for (uint32_t i = 0; i < count; ++i) ++starts[src[i]];
    uint32_t sum = 0;
    for (uint32_t& s : starts) {
        const uint32_t n = s;
        s = sum;
        sum += n;
    }
    // Each entry keeps the byte at the position it points to (positions fit in 24 bits), so the walk
    // makes one random access per byte instead of two.
    for (uint32_t i = 0; i < count; ++i) t[starts[src[i]]++] = (i << 8) | src[i];
    uint32_t p = primary;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t entry = t[p];
        dst[i] = static_cast<uint8_t>(entry);
        p = entry >> 8;
    }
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
    uint32_t h = 0;
    uint32_t j = 0;
    uint32_t o = 0;
    while (o < decodedSize) {
        const uint32_t n = rc.Length(t.literalLengths, kLzpShift);
        if (n > decodedSize - o || n > literalCount - j) OrbThrowDataError();
        for (uint32_t k = 0; k < n; ++k) {
            const uint8_t b = literals[j++];
            out[o] = b;
            table[h] = static_cast<int32_t>(o);
            h = ((h << 8) | b) & 0xFFFF;
            ++o;
        }
        if (o >= decodedSize) break;
        const uint64_t length = uint64_t{rc.Length(t.matchLengths, kLzpShift)} + kOrbGcaMinMatch;
        const int32_t from = table[h];
        if (from < 0 || static_cast<uint32_t>(from) > o) OrbThrowDataError();
        if (length > decodedSize - o) OrbThrowDataError();
        const uint32_t b = static_cast<uint32_t>(from);
        for (uint32_t k = 0; k < length; ++k) {
            const uint8_t v = out[b + k];
            out[o] = v;
            table[h] = static_cast<int32_t>(o);
            h = ((h << 8) | v) & 0xFFFF;
            ++o;
        }
    }
    return decodedSize;
}
