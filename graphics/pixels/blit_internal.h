#pragma once
// Shared machinery of the blit routine family (graphics/ only): the drawn area, the source-pixel
// mappings (unscaled, the plain 16.16 stepping, the SIMD forms' index tables), the mask weights, and
// loops that run a per-pixel kernel over an area in plain code or four pixels at a time with SSE2.

#include <cstdint>

#include "graphics/pixels/bitmap32.h"
#include "graphics/pixels/mask_bitmap.h"
#include "graphics/pixels/pixel_rules.h"
#include "graphics/pixels/simd_pixels.h"
#include "graphics/pixels/surface_sprite_record.h"

namespace blit_detail {

// The target area and the source's top-left pixel.
struct Area {
    uint32_t* dst = nullptr;
    int32_t dstPitch = 0;
    const uint32_t* src = nullptr;
    int32_t srcPitch = 0;
    int32_t width = 0;  // target pixels per row
    int32_t height = 0;
    int32_t x = 0;  // target position, for the mask
    int32_t y = 0;
};

inline Area MakeArea(TBitmap32& target, int32_t x, int32_t y, const TSurfaceSprite& sprite, const TRect& src,
                     int32_t width, int32_t height) {
    Area a;
    const TBitmap32& picture = *sprite.GetBitmap();
    a.dst = target.PixelPtr(x, y);
    a.dstPitch = target.Pitch();
    a.src = picture.PixelPtr(src.left, src.top);
    a.srcPitch = picture.Pitch();
    a.width = width;
    a.height = height;
    a.x = x;
    a.y = y;
    return a;
}

// Source column and row of target pixel (j, i): unscaled.
struct IdentityMap {
    int32_t Col(int32_t j) const { return j; }
    const uint32_t* Row(const Area& a, int32_t i) const { return RowAt(a.src, a.srcPitch, i); }
};

// The plain forms' nearest-pixel stepping: step = floor(source size * 65536 / target size), source
// index = floor(index * step / 65536). Kept in 64 bits so that sizes of 32768 and more work.
struct SteppedMap {
    int64_t stepX = 0;
    int64_t stepY = 0;
    SteppedMap(int32_t srcW, int32_t srcH, int32_t width, int32_t height)
        : stepX((static_cast<int64_t>(srcW) << 16) / width),
          stepY((static_cast<int64_t>(srcH) << 16) / height) {}
    int32_t Col(int32_t j) const { return static_cast<int32_t>((j * stepX) >> 16); }
    const uint32_t* Row(const Area& a, int32_t i) const {
        return RowAt(a.src, a.srcPitch, static_cast<int32_t>((i * stepY) >> 16));
    }
};

// The SIMD forms' index tables: columns, and row offsets in bytes.
struct TableMap {
    const int32_t* cols = nullptr;
    const int32_t* rowOffsets = nullptr;
    int32_t Col(int32_t j) const { return cols[j]; }
    const uint32_t* Row(const Area& a, int32_t i) const { return RowAtIndex(a, i); }
    const uint32_t* RowAtIndex(const Area& a, int32_t i) const {
        return reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(a.src) + rowOffsets[i]);
    }
};

// Mask weight of target pixel (X, Y): table[mask value at (X mod width, Y mod height)], the mask tiled
// from the target's origin.
struct MaskWeights {
    const TMaskBitmap* mask = nullptr;
    const uint8_t* table = nullptr;
    bool Valid() const {
        return mask != nullptr && mask->Bytes() != nullptr && mask->Width() > 0 && mask->Height() > 0;
    }
};

inline MaskWeights MaskOf(const TSurfaceSprite& sprite) {
    MaskWeights w;
    const TMaskTable* table = sprite.GetMask();
    if (table == nullptr) return w;
    w.mask = table->mask;
    w.table = table->Table().data();
    return w;
}

// A pixel rule as a type, so that the loops below inline it.
template <PixelRule kRule>
struct RuleFn {
    uint32_t operator()(uint32_t d, uint32_t s, uint32_t c) const { return kRule(d, s, c); }
};

// Calls fn with the rule of a sub-blend (as RuleFn), chosen once per draw.
template <typename Fn>
void WithRule(uint32_t subBlend, bool srcAlpha, bool alphaTarget, Fn fn) {
    switch ((alphaTarget ? 8 : 0) | (subBlend & 6) | (srcAlpha ? 1 : 0)) {
        case 0:
            return fn(RuleFn<NormalToOpaque>{});
        case 1:
            return fn(RuleFn<NormalAlphaToOpaque>{});
        case 2:
            return fn(RuleFn<AddToOpaque>{});
        case 3:
            return fn(RuleFn<AddAlphaToOpaque>{});
        case 4:
            return fn(RuleFn<SubToOpaque>{});
        case 5:
            return fn(RuleFn<SubAlphaToOpaque>{});
        case 6:
            return fn(RuleFn<MulToOpaque>{});
        case 7:
            return fn(RuleFn<MulAlphaToOpaque>{});
        case 8:
            return fn(RuleFn<NormalToArgb>{});
        case 9:
            return fn(RuleFn<NormalAlphaToArgb>{});
        case 10:
            return fn(RuleFn<AddToArgb>{});
        case 11:
            return fn(RuleFn<AddAlphaToArgb>{});
        case 12:
            return fn(RuleFn<SubToArgb>{});
        case 13:
            return fn(RuleFn<SubAlphaToArgb>{});
        case 14:
            return fn(RuleFn<MulToArgb>{});
        default:
            return fn(RuleFn<MulAlphaToArgb>{});
    }
}

// Runs fn(d, s) over the area; fn changes d in place.
template <typename Map, typename Fn>
void Walk(const Area& a, const Map& map, Fn fn) {
    for (int32_t i = 0; i < a.height; ++i) {
        uint32_t* d = RowAt(a.dst, a.dstPitch, i);
        const uint32_t* s = map.Row(a, i);
        for (int32_t j = 0; j < a.width; ++j) fn(d[j], s[map.Col(j)]);
    }
}

// Runs fn(d, s, m) over the area with the mask weight m of each target pixel.
template <typename Map, typename Fn>
void WalkMasked(const Area& a, const Map& map, const MaskWeights& mw, Fn fn) {
    const TMaskBitmap& mask = *mw.mask;
    const int32_t mwidth = mask.Width();
    const int32_t startCol = a.x % mwidth;
    for (int32_t i = 0; i < a.height; ++i) {
        uint32_t* d = RowAt(a.dst, a.dstPitch, i);
        const uint32_t* s = map.Row(a, i);
        const uint8_t* mrow = mask.Bytes() + static_cast<size_t>((a.y + i) % mask.Height()) * mask.Pitch();
        int32_t mc = startCol;
        for (int32_t j = 0; j < a.width; ++j) {
            fn(d[j], s[map.Col(j)], uint32_t{mw.table[mrow[mc]]});
            if (++mc == mwidth) mc = 0;
        }
    }
}

// SIMD loops. A kernel has Vec(d, s) on four pixels and One(d, s) on one pixel, both returning the
// new target pixels; rows run in groups of four with the remainder pixel by pixel.
template <typename Kernel>
void WalkSimd(const Area& a, const Kernel& k) {
    for (int32_t i = 0; i < a.height; ++i) {
        uint32_t* d = RowAt(a.dst, a.dstPitch, i);
        const uint32_t* s = RowAt(a.src, a.srcPitch, i);
        int32_t j = 0;
        for (; j + 4 <= a.width; j += 4) simd::Store(d + j, k.Vec(simd::Load(d + j), simd::Load(s + j)));
        for (; j < a.width; ++j) d[j] = k.One(d[j], s[j]);
    }
}

// d := s with alpha 0xFF over the whole area, sixteen pixels per step.
inline void OpaqueCopySimd(const Area& a) {
    const __m128i alpha = simd::AlphaMask();
    for (int32_t i = 0; i < a.height; ++i) {
        uint32_t* d = RowAt(a.dst, a.dstPitch, i);
        const uint32_t* s = RowAt(a.src, a.srcPitch, i);
        int32_t j = 0;
        for (; j + 16 <= a.width; j += 16) {
            const __m128i v0 = simd::Load(s + j), v1 = simd::Load(s + j + 4);
            const __m128i v2 = simd::Load(s + j + 8), v3 = simd::Load(s + j + 12);
            simd::Store(d + j, _mm_or_si128(v0, alpha));
            simd::Store(d + j + 4, _mm_or_si128(v1, alpha));
            simd::Store(d + j + 8, _mm_or_si128(v2, alpha));
            simd::Store(d + j + 12, _mm_or_si128(v3, alpha));
        }
        for (; j + 4 <= a.width; j += 4) simd::Store(d + j, _mm_or_si128(simd::Load(s + j), alpha));
        for (; j < a.width; ++j) d[j] = s[j] | 0xFF000000u;
    }
}

template <typename Kernel>
void WalkSimdTabled(const Area& a, const TableMap& map, const Kernel& k) {
    const int32_t* c = map.cols;
    for (int32_t i = 0; i < a.height; ++i) {
        uint32_t* d = RowAt(a.dst, a.dstPitch, i);
        const uint32_t* s = map.RowAtIndex(a, i);
        int32_t j = 0;
        for (; j + 4 <= a.width; j += 4) {
            const __m128i sv =
                _mm_setr_epi32(static_cast<int32_t>(s[c[j]]), static_cast<int32_t>(s[c[j + 1]]),
                               static_cast<int32_t>(s[c[j + 2]]), static_cast<int32_t>(s[c[j + 3]]));
            simd::Store(d + j, k.Vec(simd::Load(d + j), sv));
        }
        for (; j < a.width; ++j) d[j] = k.One(d[j], s[c[j]]);
    }
}

// Masked SIMD loop: the kernel takes the four mask weights as 32-bit lanes. `cols` holds the mask
// column of each target column and `rowOffsets` the byte offset of the mask row of each target row.
template <typename Kernel>
void WalkSimdMasked(const Area& a, const MaskWeights& mw, const int32_t* cols, const int32_t* rowOffsets,
                    const Kernel& k) {
    const uint8_t* table = mw.table;
    for (int32_t i = 0; i < a.height; ++i) {
        uint32_t* d = RowAt(a.dst, a.dstPitch, i);
        const uint32_t* s = RowAt(a.src, a.srcPitch, i);
        const uint8_t* mrow = mw.mask->Bytes() + rowOffsets[i];
        int32_t j = 0;
        for (; j + 4 <= a.width; j += 4) {
            const __m128i m = _mm_setr_epi32(table[mrow[cols[j]]], table[mrow[cols[j + 1]]],
                                             table[mrow[cols[j + 2]]], table[mrow[cols[j + 3]]]);
            simd::Store(d + j, k.Vec(simd::Load(d + j), simd::Load(s + j), m));
        }
        for (; j < a.width; ++j) d[j] = k.One(d[j], s[j], table[mrow[cols[j]]]);
    }
}

// ---- SIMD-form kernels shared by the plain and the stretched tables --------------------------------

// d := s with alpha 0xFF.
struct OpaqueCopyKernel {
    __m128i alpha = simd::AlphaMask();
    __m128i Vec(__m128i, __m128i s) const { return _mm_or_si128(s, alpha); }
    uint32_t One(uint32_t, uint32_t s) const { return s | 0xFF000000u; }
};

// Lerp3(d, s, Weight(o)).
struct OpacityKernel {
    uint32_t w;
    __m128i w16;
    explicit OpacityKernel(uint32_t opacity)
        : w(Weight(opacity)), w16(_mm_set1_epi16(static_cast<int16_t>(Weight(opacity)))) {}
    __m128i Vec(__m128i d, __m128i s) const { return simd::Lerp3Uniform(d, s, w16); }
    uint32_t One(uint32_t d, uint32_t s) const { return Lerp3(d, s, w); }
};

// Key skip, then d := s.
struct KeyCopyKernel {
    uint32_t key;
    __m128i keyv;
    explicit KeyCopyKernel(uint32_t k) : key(k), keyv(simd::Splat(k)) {}
    __m128i Vec(__m128i d, __m128i s) const { return simd::Select(_mm_cmpeq_epi32(s, keyv), d, s); }
    uint32_t One(uint32_t d, uint32_t s) const { return s == key ? d : s; }
};

// Key skip, then Lerp3(d, s, Weight(o)).
struct KeyOpacityKernel {
    KeyCopyKernel key;
    OpacityKernel blend;
    KeyOpacityKernel(uint32_t k, uint32_t opacity) : key(k), blend(opacity) {}
    __m128i Vec(__m128i d, __m128i s) const {
        return simd::Select(_mm_cmpeq_epi32(s, key.keyv), d, blend.Vec(d, s));
    }
    uint32_t One(uint32_t d, uint32_t s) const { return s == key.key ? d : blend.One(d, s); }
};

// Lerp4(d, s, Weight(s.A)); with kKeepTargetAlpha a fully opaque source pixel keeps d's alpha.
template <bool kKeepTargetAlpha>
struct SourceAlphaKernel {
    __m128i Vec(__m128i d, __m128i s) const {
        // Runs of fully opaque or fully transparent pixels, common in sprites, skip the arithmetic.
        const __m128i sa = _mm_and_si128(s, simd::AlphaMask());
        const __m128i full = _mm_cmpeq_epi32(sa, simd::AlphaMask());
        const int fullBits = _mm_movemask_epi8(full);
        if (fullBits == 0xFFFF) return kKeepTargetAlpha ? simd::KeepAlpha(s, d) : s;
        if (fullBits == 0 && _mm_movemask_epi8(_mm_cmpeq_epi32(sa, _mm_setzero_si128())) == 0xFFFF) return d;
        return simd::Lerp4BySourceAlphaFull(d, s, full, kKeepTargetAlpha);
    }
    uint32_t One(uint32_t d, uint32_t s) const {
        const uint32_t a = ChA(s);
        if (a == 0) return d;
        if (a == 255) return kKeepTargetAlpha ? (Rgb(s) | (d & 0xFF000000u)) : s;
        return Lerp4(d, s, Weight(a));
    }
};

// Four pixels of the source-alpha copy (the results of SourceAlphaKernel): fully opaque groups
// skip the arithmetic, fully transparent ones leave the target unread and unwritten.
template <bool kKeepTargetAlpha>
inline void SourceAlphaGroup(uint32_t* d, __m128i sv) {
    const __m128i alpha = simd::AlphaMask();
    const __m128i sa = _mm_and_si128(sv, alpha);
    const __m128i full = _mm_cmpeq_epi32(sa, alpha);
    if (_mm_movemask_epi8(full) == 0xFFFF) {
        // s's alpha is 0xFF, so and-ing keeps d's alpha and s's colour.
        const __m128i colour = _mm_xor_si128(alpha, _mm_set1_epi32(-1));
        simd::Store(d, kKeepTargetAlpha ? _mm_and_si128(sv, _mm_or_si128(simd::Load(d), colour)) : sv);
        return;
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(sa, _mm_setzero_si128())) == 0xFFFF) return;
    simd::Store(d, simd::Lerp4BySourceAlphaFull(simd::Load(d), sv, full, kKeepTargetAlpha));
}

// The source-alpha copy over the whole area. Sprites are mostly long runs of fully opaque or fully
// transparent pixels, so eight pixels are tested at once before falling back to groups of four.
template <bool kKeepTargetAlpha>
void SourceAlphaSimd(const Area& a) {
    const SourceAlphaKernel<kKeepTargetAlpha> k;
    const __m128i alpha = simd::AlphaMask();
    const __m128i colour = _mm_xor_si128(alpha, _mm_set1_epi32(-1));
    const __m128i ones = _mm_set1_epi32(-1);
    const __m128i zero = _mm_setzero_si128();
    const int32_t width = a.width;  // held in a register: the target stores could alias it
    for (int32_t i = 0; i < a.height; ++i) {
        uint32_t* d = RowAt(a.dst, a.dstPitch, i);
        const uint32_t* s = RowAt(a.src, a.srcPitch, i);
        int32_t j = 0;
        for (; j + 8 <= width; j += 8) {
            const __m128i s0 = simd::Load(s + j), s1 = simd::Load(s + j + 4);
            const __m128i allFull = _mm_cmpeq_epi32(_mm_or_si128(_mm_and_si128(s0, s1), colour), ones);
            if (_mm_movemask_epi8(allFull) == 0xFFFF) {
                if (kKeepTargetAlpha) {
                    simd::Store(d + j, _mm_and_si128(s0, _mm_or_si128(simd::Load(d + j), colour)));
                    simd::Store(d + j + 4, _mm_and_si128(s1, _mm_or_si128(simd::Load(d + j + 4), colour)));
                } else {
                    simd::Store(d + j, s0);
                    simd::Store(d + j + 4, s1);
                }
                continue;
            }
            const __m128i noneAlpha = _mm_cmpeq_epi32(_mm_and_si128(_mm_or_si128(s0, s1), alpha), zero);
            if (_mm_movemask_epi8(noneAlpha) == 0xFFFF) continue;
            SourceAlphaGroup<kKeepTargetAlpha>(d + j, s0);
            SourceAlphaGroup<kKeepTargetAlpha>(d + j + 4, s1);
        }
        if (j + 4 <= width) {
            SourceAlphaGroup<kKeepTargetAlpha>(d + j, simd::Load(s + j));
            j += 4;
        }
        for (; j < width; ++j) d[j] = k.One(d[j], s[j]);
    }
}

// s.A = 0 skips; Lerp3 with the combined weight of s.A and o.
struct SourceAlphaOpacityKernel {
    uint32_t o;
    __m128i wo;
    explicit SourceAlphaOpacityKernel(uint32_t opacity) : o(opacity), wo(simd::Splat(Weight(opacity))) {}
    __m128i Vec(__m128i d, __m128i s) const {
        return simd::Lerp3(d, s, simd::MulWeights(simd::WeightOf(simd::AlphaOf(s)), wo));
    }
    uint32_t One(uint32_t d, uint32_t s) const {
        if (ChA(s) == 0) return d;
        return Lerp3(d, s, CombinedWeight(ChA(s), o));
    }
};

}  // namespace blit_detail
