#pragma once
// Shared machinery of the blit routine family (graphics/ only): the drawn area, the source-pixel
// mappings (unscaled, the plain 16.16 stepping, the SIMD forms' index tables), the mask weights, and
// loops that run a per-pixel kernel over an area in plain code, four pixels at a time with SSE2, or
// eight at a time with AVX2 where the processor has it.

#include <immintrin.h>

#include <array>
#include <cstdint>
#include <type_traits>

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
    bool identity = false;  // table[v] = v for every value: the weights are the mask bytes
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
    static const std::array<uint8_t, 256> kIdentity = [] {
        std::array<uint8_t, 256> t;
        for (int v = 0; v < 256; ++v) t[v] = static_cast<uint8_t>(v);
        return t;
    }();
    w.identity = table->Table() == kIdentity;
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

// Whether the area's rows are contiguous in both pictures, so that it can be copied as one row.
bool RowsFormOneRun(const Area& a);

// d := s with alpha 0xFF over the area, 16 bytes per step, or 32 where cpu::HasAvx2() (only then may
// the second be called). Both finish a row with one group that overlaps the one before it.
void OpaqueCopySse2(const Area& a);
void OpaqueCopyAvx2(const Area& a);

// Four source pixels for target columns j..j+3 of a row: loaded straight for the unscaled map,
// gathered column by column for the others.
inline __m128i SourceGroup(const IdentityMap&, const uint32_t* s, int32_t j) {
    return simd::Load(s + j);
}
template <typename Map>
__m128i SourceGroup(const Map& map, const uint32_t* s, int32_t j) {
    return _mm_setr_epi32(static_cast<int32_t>(s[map.Col(j)]), static_cast<int32_t>(s[map.Col(j + 1)]),
                          static_cast<int32_t>(s[map.Col(j + 2)]), static_cast<int32_t>(s[map.Col(j + 3)]));
}

// SIMD loops. A kernel has Vec(d, s) on four pixels and One(d, s) on one pixel, both returning the
// new target pixels; rows run in groups of four with the remainder pixel by pixel. A kernel may also
// have Eight(d, s0, s1), which draws eight pixels at d itself: its tests for runs that need no
// arithmetic then cover twice as many pixels. The area's fields and the kernel are copied into
// locals: the target stores could alias them, which would reload them every step.
template <typename Map, typename Kernel>
void WalkSimdMapped(const Area& a, const Map& map, const Kernel& kernel) {
    const Kernel k = kernel;
    const int32_t width = a.width, height = a.height;
    for (int32_t i = 0; i < height; ++i) {
        uint32_t* d = RowAt(a.dst, a.dstPitch, i);
        const uint32_t* s = map.Row(a, i);
        int32_t j = 0;
        if constexpr (requires { k.Eight(d, __m128i{}, __m128i{}); }) {
            for (; j + 8 <= width; j += 8) k.Eight(d + j, SourceGroup(map, s, j), SourceGroup(map, s, j + 4));
        }
        for (; j + 4 <= width; j += 4) simd::Store(d + j, k.Vec(simd::Load(d + j), SourceGroup(map, s, j)));
        for (; j < width; ++j) d[j] = k.One(d[j], s[map.Col(j)]);
    }
}

template <typename Kernel>
void WalkSimd(const Area& a, const Kernel& k) {
    WalkSimdMapped(a, IdentityMap{}, k);
}

template <typename Kernel>
void WalkSimdTabled(const Area& a, const TableMap& map, const Kernel& k) {
    WalkSimdMapped(a, map, k);
}

// ---- Eight pixels at a time ------------------------------------------------------------------------
// Where the processor has AVX2, a kernel with Avx2(d, s) (or, masked, Avx2(d, s, m)) on eight pixels
// runs eight at a time with the same arithmetic lane for lane as its Vec on four, so with the same
// results: the simple kernels are bound by how many pixels one instruction holds. gBlitAvx2 says
// whether they may; it starts as cpu::HasAvx2(), and tests clear it to run the four-pixel forms.
extern bool gBlitAvx2;

#define TESSALY_AVX2 __attribute__((target("avx2")))

namespace wide {

TESSALY_AVX2 inline __m256i Load(const uint32_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
TESSALY_AVX2 inline void Store(uint32_t* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}
TESSALY_AVX2 inline __m256i Splat(uint32_t v) {
    return _mm256_set1_epi32(static_cast<int32_t>(v));
}
TESSALY_AVX2 inline __m256i AlphaMask() {
    return Splat(0xFF000000u);
}
// simd::Div255x16 on sixteen lanes.
TESSALY_AVX2 inline __m256i Div255x16(__m256i v) {
    return _mm256_srli_epi16(_mm256_mulhi_epu16(v, _mm256_set1_epi16(static_cast<int16_t>(0x8081))), 7);
}
// simd::ScaleBytes on eight pixels.
TESSALY_AVX2 inline __m256i ScaleBytes(__m256i p, __m256i a16) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lo = Div255x16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(p, zero), a16));
    const __m256i hi = Div255x16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(p, zero), a16));
    return _mm256_packus_epi16(lo, hi);
}
// Each pixel's 32-bit weight in its two 16-bit halves.
TESSALY_AVX2 inline __m256i SpreadWeight(__m256i w) {
    return _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
}
// simd::Lerp16 on sixteen lanes.
TESSALY_AVX2 inline __m256i Lerp16(__m256i d16, __m256i s16, __m256i w16) {
    const __m256i inv = _mm256_sub_epi16(_mm256_set1_epi16(256), w16);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(d16, inv), _mm256_mullo_epi16(s16, w16)), 8);
}
// simd::Lerp4 on eight pixels (w32: eight 32-bit weights 0-256). Unpacking and packing work within
// each 16-byte half, so the weights spread the same way as in the four-pixel form.
TESSALY_AVX2 inline __m256i Lerp4(__m256i d, __m256i s, __m256i w32) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lo = Lerp16(_mm256_unpacklo_epi8(d, zero), _mm256_unpacklo_epi8(s, zero),
                              SpreadWeight(_mm256_unpacklo_epi32(w32, w32)));
    const __m256i hi = Lerp16(_mm256_unpackhi_epi8(d, zero), _mm256_unpackhi_epi8(s, zero),
                              SpreadWeight(_mm256_unpackhi_epi32(w32, w32)));
    return _mm256_packus_epi16(lo, hi);
}
// The exact 16-bit-lane arithmetic of simd_pixels.h on sixteen lanes (four widened pixels).
TESSALY_AVX2 inline __m256i WidenLo(__m256i p) {
    return _mm256_unpacklo_epi8(p, _mm256_setzero_si256());
}
TESSALY_AVX2 inline __m256i WidenHi(__m256i p) {
    return _mm256_unpackhi_epi8(p, _mm256_setzero_si256());
}
TESSALY_AVX2 inline __m256i AlphaLanes(__m256i p16) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(p16, 0xFF), 0xFF);
}
TESSALY_AVX2 inline __m256i BlendOpaque16(__m256i d16, __m256i f16, __m256i w16) {
    const __m256i d255 = _mm256_sub_epi16(_mm256_slli_epi16(d16, 8), d16);
    return Div255x16(_mm256_add_epi16(d255, _mm256_mullo_epi16(_mm256_sub_epi16(f16, d16), w16)));
}
TESSALY_AVX2 inline __m256i BlendArgb16(__m256i d16, __m256i f16, __m256i w16) {
    const __m256i alpha255 = _mm256_set_epi16(255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0);
    const __m256i k = _mm256_mullo_epi16(AlphaLanes(d16), _mm256_sub_epi16(_mm256_set1_epi16(255), w16));
    const __m256i k1 = Div255x16(k);
    const __m256i k0 = _mm256_sub_epi16(k, _mm256_sub_epi16(_mm256_slli_epi16(k1, 8), k1));
    const __m256i dd = _mm256_or_si256(d16, alpha255);
    const __m256i sum =
        _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(w16, f16), _mm256_mullo_epi16(k1, dd)),
                         Div255x16(_mm256_mullo_epi16(k0, dd)));
    return Div255x16(sum);
}
// Both registers' halves hold the same four 32-bit values.
TESSALY_AVX2 inline __m256i Twice(__m128i v) {
    return _mm256_broadcastsi128_si256(v);
}

// True when every 32-bit lane of v is 0xFFFFFFFF / 0.
TESSALY_AVX2 inline bool AllSet(__m256i v) {
    return _mm256_movemask_epi8(v) == -1;
}

}  // namespace wide

// Runs the kernel over the area eight pixels at a time, then four, then one.
template <typename Kernel>
TESSALY_AVX2 void WalkAvx2(const Area& a, const Kernel& kernel) {
    const Kernel k = kernel;
    const int32_t width = a.width, height = a.height;
    for (int32_t i = 0; i < height; ++i) {
        uint32_t* d = RowAt(a.dst, a.dstPitch, i);
        const uint32_t* s = RowAt(a.src, a.srcPitch, i);
        int32_t j = 0;
        for (; j + 8 <= width; j += 8) wide::Store(d + j, k.Avx2(wide::Load(d + j), wide::Load(s + j)));
        for (; j + 4 <= width; j += 4) simd::Store(d + j, k.Vec(simd::Load(d + j), simd::Load(s + j)));
        for (; j < width; ++j) d[j] = k.One(d[j], s[j]);
    }
}

// WalkSimd, eight pixels at a time where gBlitAvx2 allows.
template <typename Kernel>
void WalkSimdWide(const Area& a, const Kernel& k) {
    if (gBlitAvx2) return WalkAvx2(a, k);
    WalkSimd(a, k);
}

// The mask weights of target row y from column x on: table[mask value] for each of `width` pixels,
// the mask tiled from the target's origin. The mask row is walked in runs up to its end, so no pixel
// needs a division.
inline void MaskWeightRow(const MaskWeights& mw, int32_t x, int32_t y, int32_t width, uint8_t* out) {
    const TMaskBitmap& mask = *mw.mask;
    const uint8_t* mrow = mask.Bytes() + static_cast<size_t>(y % mask.Height()) * mask.Pitch();
    const int32_t mwidth = mask.Width();
    const uint8_t* table = mw.table;
    int32_t c = x % mwidth;
    for (int32_t j = 0; j < width; c = 0) {
        const int32_t n = mwidth - c < width - j ? mwidth - c : width - j;
        if (mw.identity) {
            __builtin_memcpy(out + j, mrow + c, static_cast<size_t>(n));
        } else {
            for (int32_t k = 0; k < n; ++k) out[j + k] = table[mrow[c + k]];
        }
        j += n;
    }
}

// Four mask weights from a weight row as 32-bit lanes.
inline __m128i WeightGroup(const uint8_t* w) {
    uint32_t four;
    __builtin_memcpy(&four, w, 4);
    const __m128i zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(four)), zero), zero);
}

// Masked SIMD loop: each row's weights are built into a row of bytes first (the index tables' space
// serves), then the kernel takes them four at a time as 32-bit lanes (Vec(d, s, m), One(d, s, m)),
// or eight at a time (Avx2(d, s, m)) where gBlitAvx2 allows.
template <bool kWide, typename Kernel>
TESSALY_AVX2 void WalkMaskedRows(const Area& a, const MaskWeights& mw, uint8_t* weights,
                                 const Kernel& kernel) {
    const Kernel k = kernel;
    const int32_t width = a.width, height = a.height;
    for (int32_t i = 0; i < height; ++i) {
        uint32_t* d = RowAt(a.dst, a.dstPitch, i);
        const uint32_t* s = RowAt(a.src, a.srcPitch, i);
        MaskWeightRow(mw, a.x, a.y + i, width, weights);
        int32_t j = 0;
        if constexpr (kWide) {
            for (; j + 8 <= width; j += 8) {
                const __m256i m =
                    _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(weights + j)));
                wide::Store(d + j, k.Avx2(wide::Load(d + j), wide::Load(s + j), m));
            }
        }
        for (; j + 4 <= width; j += 4)
            simd::Store(d + j, k.Vec(simd::Load(d + j), simd::Load(s + j), WeightGroup(weights + j)));
        for (; j < width; ++j) d[j] = k.One(d[j], s[j], weights[j]);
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
    TESSALY_AVX2 __m256i Avx2(__m256i d, __m256i s) const {
        const __m256i w16w = wide::Twice(w16), zero = _mm256_setzero_si256();
        const __m256i r = _mm256_packus_epi16(
            wide::Lerp16(_mm256_unpacklo_epi8(d, zero), _mm256_unpacklo_epi8(s, zero), w16w),
            wide::Lerp16(_mm256_unpackhi_epi8(d, zero), _mm256_unpackhi_epi8(s, zero), w16w));
        return _mm256_blendv_epi8(r, d, wide::AlphaMask());
    }
    uint32_t One(uint32_t d, uint32_t s) const { return Lerp3(d, s, w); }
};

// Key skip, then d := s.
struct KeyCopyKernel {
    uint32_t key;
    __m128i keyv;
    explicit KeyCopyKernel(uint32_t k) : key(k), keyv(simd::Splat(k)) {}
    __m128i Vec(__m128i d, __m128i s) const { return simd::Select(_mm_cmpeq_epi32(s, keyv), d, s); }
    TESSALY_AVX2 __m256i Avx2(__m256i d, __m256i s) const {
        return _mm256_blendv_epi8(s, d, _mm256_cmpeq_epi32(s, wide::Twice(keyv)));
    }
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

// The source-alpha copy eight pixels at a time, with the arithmetic of SourceAlphaGroup lane for
// lane: fully opaque groups skip the arithmetic, fully transparent ones leave the target alone.
template <bool kKeepTargetAlpha>
TESSALY_AVX2 void SourceAlphaAvx2(const Area& a) {
    const SourceAlphaKernel<kKeepTargetAlpha> k;
    const __m256i alpha = wide::AlphaMask();
    const __m256i colour = _mm256_xor_si256(alpha, _mm256_set1_epi32(-1));
    const int32_t width = a.width;  // held in a register: the target stores could alias it
    for (int32_t i = 0; i < a.height; ++i) {
        uint32_t* d = RowAt(a.dst, a.dstPitch, i);
        const uint32_t* s = RowAt(a.src, a.srcPitch, i);
        int32_t j = 0;
        for (; j + 8 <= width; j += 8) {
            const __m256i sv = wide::Load(s + j);
            const __m256i full = _mm256_cmpeq_epi32(_mm256_and_si256(sv, alpha), alpha);
            if (wide::AllSet(full)) {
                wide::Store(d + j, kKeepTargetAlpha
                                       ? _mm256_and_si256(sv, _mm256_or_si256(wide::Load(d + j), colour))
                                       : sv);
                continue;
            }
            if (_mm256_testz_si256(sv, alpha)) continue;
            const __m256i dv = wide::Load(d + j);
            const __m256i slo = wide::WidenLo(sv), shi = wide::WidenHi(sv);
            const __m256i dlo = wide::WidenLo(dv), dhi = wide::WidenHi(dv);
            const __m256i alo = wide::AlphaLanes(slo), ahi = wide::AlphaLanes(shi);
            const __m256i wlo = _mm256_add_epi16(alo, _mm256_srli_epi16(alo, 7));
            const __m256i whi = _mm256_add_epi16(ahi, _mm256_srli_epi16(ahi, 7));
            const __m256i lo =
                _mm256_srli_epi16(_mm256_add_epi16(_mm256_slli_epi16(dlo, 8),
                                                   _mm256_mullo_epi16(_mm256_sub_epi16(slo, dlo), wlo)),
                                  8);
            const __m256i hi =
                _mm256_srli_epi16(_mm256_add_epi16(_mm256_slli_epi16(dhi, 8),
                                                   _mm256_mullo_epi16(_mm256_sub_epi16(shi, dhi), whi)),
                                  8);
            __m256i r = _mm256_packus_epi16(lo, hi);
            // An opaque source pixel blends to alpha 0xFF, so and-ing d's alpha in keeps it.
            if (kKeepTargetAlpha) {
                const __m256i keepMask = _mm256_or_si256(_mm256_andnot_si256(full, alpha), colour);
                r = _mm256_and_si256(r, _mm256_or_si256(dv, keepMask));
            }
            wide::Store(d + j, r);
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

// ---- Colour fills ------------------------------------------------------------------------------------
// Every normal-blend colour fill without a mask paints the fill colour F at a weight w (0-255) per
// target pixel: w = 0 keeps the pixel, w = 255 writes F, and between them F is mixed in by
// BlendOpaque (opaque target) or BlendArgb (alpha target, where a transparent target pixel takes F
// with alpha w under a source-alpha rule, else with alpha 0xFF). The weight is one value for the
// whole draw, or follows from the source pixel's alpha sA as
//     w(sA) = floor((floor(sA * m1 / 255) * m2 + sA * m3) / 255),
// which covers both ways the routines weight: floor(floor(sA * F.A / 255) * o / 255) (m1 = F.A,
// m2 = o) and floor(sA * o * F.A / 65025) (m1 = o * F.A mod 255, m2 = 1, m3 = o * F.A div 255).
// A weight of 255 by source alpha only occurs with F.A = 255, so F is then the mixed result as well.
struct FillPaint {
    uint32_t fill = 0;
    bool bySourceAlpha = false;
    uint32_t weight = 0;  // the weight of every pixel; by source alpha, the weight of sA = 255
    uint32_t m1 = 0, m2 = 0, m3 = 0;
    bool zeroAlphaIsWeight = false;
    bool keyed = false;
    uint32_t key = 0;

    uint32_t WeightOf(uint32_t sA) const { return ((sA * m1 / 255) * m2 + sA * m3) / 255; }
    void SetBySourceAlpha(uint32_t n1, uint32_t n2, uint32_t n3) {
        bySourceAlpha = true;
        m1 = n1;
        m2 = n2;
        m3 = n3;
        weight = WeightOf(255);
        zeroAlphaIsWeight = true;
    }
};

// The paint of a fill drawn through the normal rule of the target kind, colour Cov(sA) with the
// source-alpha bit, else F; `ruleAlpha` says whether that rule is the one with source alpha.
inline FillPaint RuleFillPaint(uint32_t fill, uint32_t o, bool srcAlpha, bool ruleAlpha, bool keyed,
                               uint32_t key) {
    FillPaint p;
    p.fill = fill;
    p.keyed = keyed;
    p.key = key;
    if (srcAlpha) {
        // At full opacity floor(floor(sA * F.A / 255) * 255 / 255) is floor(sA * F.A / 255).
        if (o == 255) {
            p.SetBySourceAlpha(0, 0, ChA(fill));
        } else {
            p.SetBySourceAlpha(ChA(fill), o, 0);
        }
        return p;
    }
    p.weight = ruleAlpha ? EffectiveAlpha(fill, o) : o;
    p.zeroAlphaIsWeight = ruleAlpha;
    return p;
}

template <bool kAlphaTarget, bool kBySourceAlpha, bool kKeyed>
struct FillKernel {
    FillPaint p;
    __m128i f, f16, w16, key, m1, m2, m3, zeroFill;

    explicit FillKernel(const FillPaint& paint)
        : p(paint),
          f(simd::Splat(paint.fill)),
          // 255 in the alpha lanes: BlendArgb16 then yields the result alpha there.
          f16(_mm_or_si128(simd::WidenLo(simd::Splat(paint.fill)), simd::AlphaLane255())),
          w16(_mm_set1_epi16(static_cast<int16_t>(paint.weight))),
          key(simd::Splat(paint.key)),
          m1(_mm_set1_epi16(static_cast<int16_t>(paint.m1))),
          m2(_mm_set1_epi16(static_cast<int16_t>(paint.m2))),
          m3(_mm_set1_epi16(static_cast<int16_t>(paint.m3))),
          zeroFill(simd::Splat(paint.fill | 0xFF000000u)) {}

    // Opaque target: BlendOpaque.
    __m128i PaintOpaque(__m128i d, __m128i wlo, __m128i whi) const {
        return _mm_or_si128(_mm_packus_epi16(simd::BlendOpaque16(simd::WidenLo(d), f16, wlo),
                                             simd::BlendOpaque16(simd::WidenHi(d), f16, whi)),
                            simd::AlphaMask());
    }

    // Alpha target: BlendArgb, and F with the weight (or 0xFF) as alpha over transparent pixels.
    // BlendArgb over opaque pixels is BlendOpaque, so groups of opaque pixels take the shorter way.
    __m128i PaintArgb(__m128i d, __m128i wlo, __m128i whi) const {
        const __m128i alpha = simd::AlphaMask();
        const __m128i da = _mm_and_si128(d, alpha);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(da, alpha)) == 0xFFFF) return PaintOpaque(d, wlo, whi);
        const __m128i transparent = _mm_cmpeq_epi32(da, _mm_setzero_si128());
        const __m128i zero =
            p.zeroAlphaIsWeight
                ? _mm_or_si128(_mm_andnot_si128(alpha, f), _mm_and_si128(_mm_packus_epi16(wlo, whi), alpha))
                : zeroFill;
        if (_mm_movemask_epi8(transparent) == 0xFFFF) return zero;
        const __m128i r = _mm_packus_epi16(simd::BlendArgb16(simd::WidenLo(d), f16, wlo),
                                           simd::BlendArgb16(simd::WidenHi(d), f16, whi));
        return simd::Select(transparent, zero, r);
    }

    // Every pixel at p.weight.
    __m128i Uniform(__m128i d) const {
        if (p.weight == 255) return f;
        if (p.weight == 0) return d;
        if constexpr (kAlphaTarget) return PaintArgb(d, w16, w16);
        return PaintOpaque(d, w16, w16);
    }

    __m128i WeightsOf(__m128i s16) const {
        const __m128i a = simd::AlphaLanes(s16);
        // The common cases first: an opaque fill colour at full opacity weights by the source alpha
        // itself, and one at full opacity by floor(sA * F.A / 255).
        if (p.m1 == 0 && p.m3 == 255) return a;
        if (p.m1 == 0) return simd::Div255x16(_mm_mullo_epi16(a, m3));
        const __m128i t = _mm_mullo_epi16(simd::Div255x16(_mm_mullo_epi16(a, m1)), m2);
        return simd::Div255x16(_mm_add_epi16(t, _mm_mullo_epi16(a, m3)));
    }

    // Each pixel at the weight of its source pixel's alpha.
    __m128i BySourceAlpha(__m128i d, __m128i s) const {
        const __m128i wlo = WeightsOf(simd::WidenLo(s)), whi = WeightsOf(simd::WidenHi(s));
        const __m128i r = kAlphaTarget ? PaintArgb(d, wlo, whi) : PaintOpaque(d, wlo, whi);
        const __m128i none = simd::NarrowMask(_mm_cmpeq_epi16(wlo, _mm_setzero_si128()),
                                              _mm_cmpeq_epi16(whi, _mm_setzero_si128()));
        return simd::Select(none, d, r);
    }

    static bool AllOpaque(__m128i s) {
        const __m128i alpha = simd::AlphaMask();
        return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, alpha), alpha)) == 0xFFFF;
    }

    // The key skip over the drawn pixels r.
    __m128i Keyed(__m128i d, __m128i s, __m128i r) const {
        if constexpr (kKeyed) return simd::Select(_mm_cmpeq_epi32(s, key), d, r);
        return r;
    }

    __m128i Vec(__m128i d, __m128i s) const {
        if (!kBySourceAlpha || AllOpaque(s)) return Keyed(d, s, Uniform(d));
        return Keyed(d, s, BySourceAlpha(d, s));
    }

    // Eight pixels weighted by source alpha, tested for an opaque run (sprites are mostly opaque,
    // which gives every pixel the same weight) at once. A test for transparent runs as well would
    // cost more in mispredicted branches at the ends of runs than it saves.
    void Eight(uint32_t* d, __m128i s0, __m128i s1) const requires kBySourceAlpha {
        const __m128i d0 = simd::Load(d), d1 = simd::Load(d + 4);
        __m128i r0, r1;
        if (AllOpaque(_mm_and_si128(s0, s1))) {
            r0 = Uniform(d0);
            r1 = Uniform(d1);
        } else {
            r0 = BySourceAlpha(d0, s0);
            r1 = BySourceAlpha(d1, s1);
        }
        simd::Store(d, Keyed(d0, s0, r0));
        simd::Store(d + 4, Keyed(d1, s1, r1));
    }

    // Eight pixels with the arithmetic of Vec, lane for lane. Weighting by source alpha takes no
    // branch on the source's runs: at eight pixels a step, a mispredicted branch at the end of a run
    // costs more than the arithmetic it skips.
    TESSALY_AVX2 __m256i PaintOpaque8(__m256i d, __m256i wlo, __m256i whi) const {
        const __m256i f16w = wide::Twice(f16);
        return _mm256_or_si256(_mm256_packus_epi16(wide::BlendOpaque16(wide::WidenLo(d), f16w, wlo),
                                                   wide::BlendOpaque16(wide::WidenHi(d), f16w, whi)),
                               wide::AlphaMask());
    }
    TESSALY_AVX2 __m256i PaintArgb8(__m256i d, __m256i wlo, __m256i whi) const {
        const __m256i alpha = wide::AlphaMask();
        const __m256i da = _mm256_and_si256(d, alpha);
        if (wide::AllSet(_mm256_cmpeq_epi32(da, alpha))) return PaintOpaque8(d, wlo, whi);
        const __m256i transparent = _mm256_cmpeq_epi32(da, _mm256_setzero_si256());
        const __m256i zero = p.zeroAlphaIsWeight
                                 ? _mm256_or_si256(_mm256_andnot_si256(alpha, wide::Twice(f)),
                                                   _mm256_and_si256(_mm256_packus_epi16(wlo, whi), alpha))
                                 : wide::Twice(zeroFill);
        if (wide::AllSet(transparent)) return zero;
        const __m256i f16w = wide::Twice(f16);
        const __m256i r = _mm256_packus_epi16(wide::BlendArgb16(wide::WidenLo(d), f16w, wlo),
                                              wide::BlendArgb16(wide::WidenHi(d), f16w, whi));
        return _mm256_blendv_epi8(r, zero, transparent);
    }
    TESSALY_AVX2 __m256i Paint8(__m256i d, __m256i wlo, __m256i whi) const {
        if constexpr (kAlphaTarget) return PaintArgb8(d, wlo, whi);
        return PaintOpaque8(d, wlo, whi);
    }
    TESSALY_AVX2 __m256i WeightsOf8(__m256i s16) const {
        const __m256i a = wide::AlphaLanes(s16);
        if (p.m1 == 0 && p.m3 == 255) return a;
        if (p.m1 == 0) return wide::Div255x16(_mm256_mullo_epi16(a, wide::Twice(m3)));
        const __m256i t =
            _mm256_mullo_epi16(wide::Div255x16(_mm256_mullo_epi16(a, wide::Twice(m1))), wide::Twice(m2));
        return wide::Div255x16(_mm256_add_epi16(t, _mm256_mullo_epi16(a, wide::Twice(m3))));
    }
    TESSALY_AVX2 __m256i Avx2(__m256i d, __m256i s) const {
        __m256i r;
        if constexpr (kBySourceAlpha) {
            const __m256i wlo = WeightsOf8(wide::WidenLo(s)), whi = WeightsOf8(wide::WidenHi(s));
            const __m256i zero = _mm256_setzero_si256();
            const __m256i none =
                _mm256_packs_epi16(_mm256_cmpeq_epi16(wlo, zero), _mm256_cmpeq_epi16(whi, zero));
            r = _mm256_blendv_epi8(Paint8(d, wlo, whi), d, none);
        } else if (p.weight == 255) {
            r = wide::Twice(f);
        } else if (p.weight == 0) {
            r = d;
        } else {
            r = Paint8(d, wide::Twice(w16), wide::Twice(w16));
        }
        if constexpr (kKeyed) r = _mm256_blendv_epi8(r, d, _mm256_cmpeq_epi32(s, wide::Twice(key)));
        return r;
    }

    uint32_t One(uint32_t d, uint32_t s) const {
        if (kKeyed && s == p.key) return d;
        const uint32_t w = kBySourceAlpha ? p.WeightOf(ChA(s)) : p.weight;
        if (w == 0) return d;
        if (w == 255) return p.fill;
        if (!kAlphaTarget) return BlendOpaque(d, p.fill, w);
        if (ChA(d) == 0) return WithAlpha(p.fill, p.zeroAlphaIsWeight ? w : 255);
        return BlendArgb(ChA(d), d, w, p.fill);
    }
};

// The SIMD form of a normal-blend colour fill without a mask, with exactly the plain form's results.
// Calls run(target, second, keyed) with each flag as a std::bool_constant, so the kernel of every
// combination is compiled as its own loop.
template <typename Run>
void WithThreeFlags(bool alphaTarget, bool second, bool keyed, Run run) {
    auto withKeyed = [&](auto target, auto middle) {
        if (keyed) return run(target, middle, std::true_type{});
        run(target, middle, std::false_type{});
    };
    auto withSecond = [&](auto target) {
        if (second) return withKeyed(target, std::true_type{});
        withKeyed(target, std::false_type{});
    };
    if (alphaTarget) return withSecond(std::true_type{});
    withSecond(std::false_type{});
}

template <typename Map>
void FillSimd(const Area& a, const Map& map, const FillPaint& paint, bool alphaTarget) {
    auto run = [&](auto target, auto bySourceAlpha, auto keyed) {
        const FillKernel<decltype(target)::value, decltype(bySourceAlpha)::value, decltype(keyed)::value>
            kernel(paint);
        if constexpr (std::is_same_v<Map, IdentityMap>) {
            if (gBlitAvx2) return WalkAvx2(a, kernel);
        }
        WalkSimdMapped(a, map, kernel);
    };
    WithThreeFlags(alphaTarget, paint.bySourceAlpha, paint.keyed, run);
}

}  // namespace blit_detail
