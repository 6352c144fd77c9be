#pragma once
// SSE2 building blocks of the SIMD pixel forms: four 0xAARRGGBB pixels per register. Most of the
// arithmetic is the 8-bit fixed-point weighting of the SIMD forms: floor((d * (256 - w) + s * w) / 256)
// per byte lane, with weights 0-256; the routines whose SIMD form must match the plain form exactly
// (colour fills, multiplicative draws) use the exact divisions by 255 further down. Every product and
// sum stays below 65536, so 16-bit lanes are exact. Used only inside graphics/.

#include <emmintrin.h>

#include <cstdint>

namespace simd {

inline __m128i Load(const uint32_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void Store(uint32_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

inline __m128i Splat(uint32_t v) {
    return _mm_set1_epi32(static_cast<int32_t>(v));
}

inline __m128i AlphaMask() {
    return _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
}

// Per-pixel 32-bit weights (0-256) spread over the four 16-bit channel lanes of two pixels.
inline __m128i SpreadLo(__m128i w32) {
    const __m128i w = _mm_unpacklo_epi32(w32, w32);
    return _mm_or_si128(w, _mm_slli_epi32(w, 16));
}
inline __m128i SpreadHi(__m128i w32) {
    const __m128i w = _mm_unpackhi_epi32(w32, w32);
    return _mm_or_si128(w, _mm_slli_epi32(w, 16));
}

// floor((d * (256 - w) + s * w) / 256) on eight 16-bit lanes.
inline __m128i Lerp16(__m128i d16, __m128i s16, __m128i w16) {
    const __m128i inv = _mm_sub_epi16(_mm_set1_epi16(256), w16);
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(d16, inv), _mm_mullo_epi16(s16, w16)), 8);
}

// Lerp4 of four pixel pairs with one weight per pixel (w32: four 32-bit weights 0-256).
inline __m128i Lerp4(__m128i d, __m128i s, __m128i w32) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = Lerp16(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(s, zero), SpreadLo(w32));
    const __m128i hi = Lerp16(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(s, zero), SpreadHi(w32));
    return _mm_packus_epi16(lo, hi);
}

// Lerp4 of four pixel pairs weighted by each source pixel's own alpha, Weight(s.A); with keepAlpha
// the pixels flagged in `full` (source alpha 255) keep d's alpha.
// Lerp16 is written as (d << 8) + (s - d) * w: the true sum lies in 0-65280, so the wrap-around of
// the 16-bit lanes gives it exactly, with one multiply instead of two.
inline __m128i Lerp4BySourceAlphaFull(__m128i d, __m128i s, __m128i full, bool keepAlpha) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i slo = _mm_unpacklo_epi8(s, zero), shi = _mm_unpackhi_epi8(s, zero);
    const __m128i dlo = _mm_unpacklo_epi8(d, zero), dhi = _mm_unpackhi_epi8(d, zero);
    const __m128i alo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(slo, 0xFF), 0xFF);
    const __m128i ahi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(shi, 0xFF), 0xFF);
    const __m128i wlo = _mm_add_epi16(alo, _mm_srli_epi16(alo, 7));
    const __m128i whi = _mm_add_epi16(ahi, _mm_srli_epi16(ahi, 7));
    const __m128i lo = _mm_srli_epi16(
        _mm_add_epi16(_mm_slli_epi16(dlo, 8), _mm_mullo_epi16(_mm_sub_epi16(slo, dlo), wlo)), 8);
    const __m128i hi = _mm_srli_epi16(
        _mm_add_epi16(_mm_slli_epi16(dhi, 8), _mm_mullo_epi16(_mm_sub_epi16(shi, dhi), whi)), 8);
    const __m128i r = _mm_packus_epi16(lo, hi);
    if (!keepAlpha) return r;
    // An opaque source pixel blends to alpha 0xFF, so and-ing d's alpha in keeps it.
    const __m128i keep = _mm_and_si128(full, AlphaMask());
    return _mm_and_si128(r, _mm_or_si128(d, _mm_xor_si128(keep, _mm_set1_epi32(-1))));
}

// Lerp4 with one weight for all four pixels.
inline __m128i Lerp4Uniform(__m128i d, __m128i s, __m128i w16) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = Lerp16(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(s, zero), w16);
    const __m128i hi = Lerp16(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(s, zero), w16);
    return _mm_packus_epi16(lo, hi);
}

// d's alpha bytes with r's colour bytes.
inline __m128i KeepAlpha(__m128i r, __m128i d) {
    const __m128i m = AlphaMask();
    return _mm_or_si128(_mm_andnot_si128(m, r), _mm_and_si128(m, d));
}
// Lerp3: Lerp4 on the colour, d's alpha kept.
inline __m128i Lerp3(__m128i d, __m128i s, __m128i w32) {
    return KeepAlpha(Lerp4(d, s, w32), d);
}
inline __m128i Lerp3Uniform(__m128i d, __m128i s, __m128i w16) {
    return KeepAlpha(Lerp4Uniform(d, s, w16), d);
}

// mask ? a : b, lane by lane.
inline __m128i Select(__m128i mask, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

// The alpha byte of each pixel as a 32-bit value.
inline __m128i AlphaOf(__m128i p) {
    return _mm_srli_epi32(p, 24);
}
// Weight(a) = a + (a >> 7) on 32-bit lanes.
inline __m128i WeightOf(__m128i a) {
    return _mm_add_epi32(a, _mm_srli_epi32(a, 7));
}
// floor(w1 * w2 / 256) on 32-bit lanes holding values 0-256.
inline __m128i MulWeights(__m128i w1, __m128i w2) {
    return _mm_srli_epi32(_mm_madd_epi16(w1, w2), 8);
}

// floor(v / 255) on unsigned 16-bit lanes, exact for every 0 <= v <= 65535: v * 0x8081 / 2^23
// overshoots v / 255 by less than 0.004, and the fraction of v / 255 is at most 254 / 255.
inline __m128i Div255x16(__m128i v) {
    return _mm_srli_epi16(_mm_mulhi_epu16(v, _mm_set1_epi16(static_cast<int16_t>(0x8081))), 7);
}

// ---- Exact plain-form arithmetic on 16-bit lanes ---------------------------------------------------
// The routines below give the plain forms' results bit for bit (divisions by 255, not the SIMD
// weights), two pixels per register half: bytes B, G, R, A of each pixel widened to 16-bit lanes.

inline __m128i WidenLo(__m128i p) {
    return _mm_unpacklo_epi8(p, _mm_setzero_si128());
}
inline __m128i WidenHi(__m128i p) {
    return _mm_unpackhi_epi8(p, _mm_setzero_si128());
}
// The alpha lane of each widened pixel copied to its four lanes.
inline __m128i AlphaLanes(__m128i p16) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(p16, 0xFF), 0xFF);
}
// 0xFFFF in the alpha lanes of two widened pixels.
inline __m128i AlphaLaneMask() {
    return _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
}
// 0xFF in the alpha lanes of two widened pixels.
inline __m128i AlphaLane255() {
    return _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
}
// A widened per-pixel mask (lanes all 0 or all 0xFFFF per pixel) narrowed to a 32-bit lane mask.
inline __m128i NarrowMask(__m128i lo, __m128i hi) {
    return _mm_packs_epi16(lo, hi);
}

// BlendOpaque's colour: floor((d * (255 - w) + f * w) / 255) per lane (f and w widened, w <= 255).
// The sum is written as 255 * d + (f - d) * w: its true value lies in 0-65025, so the wrap-around of
// the 16-bit lanes gives it exactly, with one multiply instead of two.
inline __m128i BlendOpaque16(__m128i d16, __m128i f16, __m128i w16) {
    const __m128i d255 = _mm_sub_epi16(_mm_slli_epi16(d16, 8), d16);
    return Div255x16(_mm_add_epi16(d255, _mm_mullo_epi16(_mm_sub_epi16(f16, d16), w16)));
}

// BlendArgb(d.A, d, w, f) for d.A > 0, colour and alpha. With k = d.A * (255 - w) split as
// 255 * k1 + k0, floor((255 * w * f + k * d) / 65025) = floor((w * f + k1 * d + floor(k0 * d / 255)) / 255),
// and every term stays below 65280. `f16` holds 255 in its alpha lanes, so the same sum gives the
// alpha floor((255 * w + k) / 255) = w + k1 there. d.A = 255 gives BlendOpaque(d, f, w).
inline __m128i BlendArgb16(__m128i d16, __m128i f16, __m128i w16) {
    const __m128i k = _mm_mullo_epi16(AlphaLanes(d16), _mm_sub_epi16(_mm_set1_epi16(255), w16));
    const __m128i k1 = Div255x16(k);
    const __m128i k0 = _mm_sub_epi16(k, _mm_sub_epi16(_mm_slli_epi16(k1, 8), k1));
    const __m128i dd = _mm_or_si128(d16, AlphaLane255());
    const __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(w16, f16), _mm_mullo_epi16(k1, dd)),
                                      Div255x16(_mm_mullo_epi16(k0, dd)));
    return Div255x16(sum);
}

// MulCore(d, s, a) on every lane: at a = 255, any a < 255 (a widened), and a per lane.
inline __m128i MulCoreFull16(__m128i d16, __m128i s16) {
    return Div255x16(_mm_mullo_epi16(d16, s16));
}
inline __m128i MulCorePartial16(__m128i d16, __m128i s16, __m128i a16) {
    const __m128i k = _mm_sub_epi16(a16, Div255x16(_mm_mullo_epi16(a16, s16)));
    // y = k * d; y = 0 keeps d, which the saturating y - 1 gives as well.
    const __m128i y1 = _mm_subs_epu16(_mm_mullo_epi16(k, d16), _mm_set1_epi16(1));
    return _mm_sub_epi16(d16, Div255x16(y1));
}
inline __m128i MulCore16(__m128i d16, __m128i s16, __m128i a16) {
    const __m128i full = _mm_cmpeq_epi16(a16, _mm_set1_epi16(255));
    return Select(full, MulCoreFull16(d16, s16), MulCorePartial16(d16, s16, a16));
}

// floor(p * a / 255) on every byte of four pixels (a: the same 0-255 in every 16-bit lane).
inline __m128i ScaleBytes(__m128i p, __m128i a16) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = Div255x16(_mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), a16));
    const __m128i hi = Div255x16(_mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), a16));
    return _mm_packus_epi16(lo, hi);
}

}  // namespace simd
