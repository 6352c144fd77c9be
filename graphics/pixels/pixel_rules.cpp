#include "graphics/pixels/pixel_rules.h"

#include <immintrin.h>

#include <cstdlib>
#include <cstring>

#include "foundation/core/cpu_features.h"
#include "graphics/pixels/simd_pixels.h"

int gPixelMmxFlag = 0;

namespace {

bool PlainFormForced() {
    const char* form = std::getenv("TESSALY_PIXEL_FORM");
    return form != nullptr && std::strcmp(form, "plain") == 0;
}

template <typename Fn>
void ForEachPixel(uint32_t* first, int32_t width, int32_t height, int32_t pitch, Fn fn) {
    for (int32_t j = 0; j < height; ++j) {
        uint32_t* row = RowAt(first, pitch, j);
        for (int32_t i = 0; i < width; ++i) row[i] = fn(row[i]);
    }
}

// Runs `vec` on groups of four pixels and `one` on the rest of each row.
template <typename Vec, typename One>
void ForEachPixelSimd(uint32_t* first, int32_t width, int32_t height, int32_t pitch, Vec vec, One one) {
    for (int32_t j = 0; j < height; ++j) {
        uint32_t* row = RowAt(first, pitch, j);
        int32_t i = 0;
        for (; i + 4 <= width; i += 4) simd::Store(row + i, vec(simd::Load(row + i)));
        for (; i < width; ++i) row[i] = one(row[i]);
    }
}

void FillRectAny(uint32_t* first, int32_t width, int32_t height, int32_t pitch, uint32_t colour) {
    const __m128i c = simd::Splat(colour);
    ForEachPixelSimd(
        first, width, height, pitch, [c](__m128i) { return c; }, [colour](uint32_t) { return colour; });
}

// The colour added or subtracted by the SIMD form of the additive fills: F * Weight(F.A) / 256.
uint32_t SimdFillTerm(uint32_t colour) {
    const uint32_t w = Weight(ChA(colour));
    return MakeArgb(0, (ChR(colour) * w) >> 8, (ChG(colour) * w) >> 8, (ChB(colour) * w) >> 8);
}

}  // namespace

int DetectMmx(int enable) {
    gPixelMmxFlag = 0;
    if (enable != 0 && !PlainFormForced() && cpu::HasMmx()) gPixelMmxFlag = 1;
    return gPixelMmxFlag;
}

PixelRule RuleFor(uint32_t subBlend, bool srcAlpha, bool alphaTarget) {
    static constexpr PixelRule kRules[2][4][2] = {
        {{NormalToOpaque, NormalAlphaToOpaque},
         {AddToOpaque, AddAlphaToOpaque},
         {SubToOpaque, SubAlphaToOpaque},
         {MulToOpaque, MulAlphaToOpaque}},
        {{NormalToArgb, NormalAlphaToArgb},
         {AddToArgb, AddAlphaToArgb},
         {SubToArgb, SubAlphaToArgb},
         {MulToArgb, MulAlphaToArgb}},
    };
    return kRules[alphaTarget ? 1 : 0][(subBlend >> 1) & 3][srcAlpha ? 1 : 0];
}

void FillRect(uint32_t* first, int32_t width, int32_t height, int32_t pitch, uint32_t colour) {
    FillRectAny(first, width, height, pitch, colour);
}

void AlphaFillRect(uint32_t* first, int32_t width, int32_t height, int32_t pitch, uint32_t colour) {
    const uint32_t fa = ChA(colour);
    if (fa == 0) return;
    if (fa == 255) return FillRectAny(first, width, height, pitch, colour);
    if (gPixelMmxFlag) {
        const uint32_t w = Weight(fa);
        const __m128i f = simd::Splat(colour);
        const __m128i w16 = _mm_set1_epi16(static_cast<int16_t>(w));
        ForEachPixelSimd(
            first, width, height, pitch, [&](__m128i d) { return simd::Lerp3Uniform(d, f, w16); },
            [&](uint32_t d) { return Lerp3(d, colour, w); });
        return;
    }
    ForEachPixel(first, width, height, pitch,
                 [&](uint32_t d) { return ChA(d) == 0 ? colour : BlendArgb(ChA(d), d, fa, colour); });
}

namespace {

template <bool kAdd>
void AddOrSubFill(uint32_t* first, int32_t width, int32_t height, int32_t pitch, uint32_t colour) {
    const uint32_t fa = ChA(colour);
    if (fa == 0) return;
    if (gPixelMmxFlag) {
        const uint32_t t = SimdFillTerm(colour);
        const __m128i tv = simd::Splat(t);
        auto one = [t](uint32_t d) { return (kAdd ? SatAdd(d, t) : SatSub(d, t)) | (d & 0xFF000000u); };
        ForEachPixelSimd(
            first, width, height, pitch,
            [&](__m128i d) { return kAdd ? _mm_adds_epu8(d, tv) : _mm_subs_epu8(d, tv); }, one);
        return;
    }
    const uint32_t t = fa == 255 ? Rgb(colour) : Scale(colour, fa);
    ForEachPixel(first, width, height, pitch, [t](uint32_t d) {
        if (ChA(d) == 0) return d;
        return (kAdd ? SatAdd(d, t) : SatSub(d, t)) | (d & 0xFF000000u);
    });
}

}  // namespace

void AddFillRect(uint32_t* first, int32_t width, int32_t height, int32_t pitch, uint32_t colour) {
    AddOrSubFill<true>(first, width, height, pitch, colour);
}

void SubFillRect(uint32_t* first, int32_t width, int32_t height, int32_t pitch, uint32_t colour) {
    AddOrSubFill<false>(first, width, height, pitch, colour);
}

void CopyRows(uint32_t* target, const uint32_t* source, int32_t width, int32_t height, int32_t targetPitch,
              int32_t sourcePitch) {
    const size_t bytes = static_cast<size_t>(width) * 4;
    for (int32_t j = 0; j < height; ++j) {
        std::memmove(RowAt(target, targetPitch, j), RowAt(source, sourcePitch, j), bytes);
    }
}

// ---- Source-alpha rows with AVX2 -------------------------------------------------------------------

namespace {

__attribute__((target("avx2"))) inline __m256i Load8(const uint32_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

__attribute__((target("avx2"))) inline void Store8(uint32_t* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// floor((d * (256 - w) + s * w) / 256) on sixteen 16-bit lanes, written as (d << 8) + (s - d) * w: the
// true sum lies in 0-65280, so the wrap-around of the lanes gives it exactly.
__attribute__((target("avx2"))) inline __m256i Lerp16x16(__m256i d16, __m256i s16, __m256i a16) {
    const __m256i w = _mm256_add_epi16(a16, _mm256_srli_epi16(a16, 7));
    return _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_slli_epi16(d16, 8), _mm256_mullo_epi16(_mm256_sub_epi16(s16, d16), w)), 8);
}

// Lerp4(d, s, Weight(s.A)) of eight pixels, and d's alpha where `full` flags s.A = 255 (the blend
// gives s there, whose alpha 0xFF and-ed with d's keeps d's). One byte shuffle spreads each source
// alpha over the four 16-bit lanes of its widened pixel; the shuffle and the widening both work
// within each 128-bit half, so the pack puts every pixel back in its place.
__attribute__((target("avx2"))) inline __m256i LerpBySourceAlpha8(__m256i d, __m256i s, __m256i full) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alphaLo = _mm256_setr_epi8(3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1, 3, -1, 3,
                                             -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1);
    const __m256i alphaHi = _mm256_setr_epi8(11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1,
                                             11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1);
    const __m256i lo = Lerp16x16(_mm256_unpacklo_epi8(d, zero), _mm256_unpacklo_epi8(s, zero),
                                 _mm256_shuffle_epi8(s, alphaLo));
    const __m256i hi = Lerp16x16(_mm256_unpackhi_epi8(d, zero), _mm256_unpackhi_epi8(s, zero),
                                 _mm256_shuffle_epi8(s, alphaHi));
    const __m256i keep = _mm256_and_si256(full, _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u)));
    return _mm256_and_si256(_mm256_packus_epi16(lo, hi),
                            _mm256_or_si256(d, _mm256_xor_si256(keep, _mm256_set1_epi32(-1))));
}

inline uint32_t SourceAlphaPixel(uint32_t d, uint32_t s) {
    const uint32_t a = ChA(s);
    if (a == 0) return d;
    if (a == 255) return Rgb(s) | (d & 0xFF000000u);
    return Lerp4(d, s, Weight(a));
}

}  // namespace

// Sprites are mostly runs of fully opaque or fully transparent pixels, and text mostly transparent
// runs: a group of eight of either kind takes one test (an opaque group one and-ing store, a
// transparent one no memory access at all); the glyph edges, shadows and soft rims between them
// blend eight pixels per step instead of four.
__attribute__((target("avx2"))) void SourceAlphaRowsAvx2(uint32_t* target, const uint32_t* source,
                                                         int32_t width, int32_t height, int32_t targetPitch,
                                                         int32_t sourcePitch) {
    const __m256i alpha = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
    const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
    for (int32_t i = 0; i < height; ++i) {
        uint32_t* d = RowAt(target, targetPitch, i);
        const uint32_t* s = RowAt(source, sourcePitch, i);
        int32_t j = 0;
        for (; j + 8 <= width; j += 8) {
            const __m256i sv = Load8(s + j);
            if (_mm256_testc_si256(sv, alpha)) {
                Store8(d + j, _mm256_and_si256(sv, _mm256_or_si256(Load8(d + j), colour)));
                continue;
            }
            if (_mm256_testz_si256(sv, alpha)) continue;
            const __m256i full = _mm256_cmpeq_epi32(_mm256_and_si256(sv, alpha), alpha);
            Store8(d + j, LerpBySourceAlpha8(Load8(d + j), sv, full));
        }
        // The blend is exact for transparent and opaque pixels too, so the last group of four needs
        // no tests.
        if (j + 4 <= width) {
            const __m128i sv = simd::Load(s + j);
            const __m128i full = _mm_cmpeq_epi32(_mm_and_si128(sv, simd::AlphaMask()), simd::AlphaMask());
            simd::Store(d + j, simd::Lerp4BySourceAlphaFull(simd::Load(d + j), sv, full, true));
            j += 4;
        }
        for (; j < width; ++j) d[j] = SourceAlphaPixel(d[j], s[j]);
    }
}
