#include "graphics/pixels/blit.h"

#include <array>
#include <type_traits>
#include <utility>

#include <immintrin.h>

#include "foundation/core/cpu_features.h"
#include "graphics/pixels/blit_internal.h"
#include "graphics/pixels/stretch_blit.h"

using namespace blit_detail;

bool blit_detail::gBlitAvx2 = cpu::HasAvx2();

namespace {

// Four or eight source pixels with alpha 0xFF.
inline __m128i OpaqueLoad4(const uint32_t* s) {
    return _mm_or_si128(simd::Load(s), simd::AlphaMask());
}

// 0xFF000000 in every lane, made in a vector register: all ones (an idiom that waits on nothing)
// shifted left by 24. Left to itself the compiler builds the constant in a general register and moves
// it across, which holds back the first pixels of every call by a few cycles; the empty statement
// keeps it from folding the two steps back into that constant.
__attribute__((target("avx2"))) inline __m256i AlphaLanes8() {
    __m256i ones = _mm256_set1_epi32(-1);
    asm("" : "+x"(ones));
    return _mm256_slli_epi32(ones, 24);
}

__attribute__((target("avx2"))) inline __m256i OpaqueLoad8(const uint32_t* s) {
    return _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)), AlphaLanes8());
}

__attribute__((target("avx2"))) inline void Store8(uint32_t* d, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), v);
}

// One row of at least eight pixels, from its start: one group at the start, then on from the first
// pixel on a 32-byte boundary (a store that straddles two cache lines costs two), the last group
// overlapping the one before it.
__attribute__((target("avx2"))) inline void OpaqueRowForwardAvx2(uint32_t* d, const uint32_t* s,
                                                                 int32_t width) {
    int32_t j = static_cast<int32_t>((0 - reinterpret_cast<uintptr_t>(d)) & 31) / 4;
    if (j != 0) Store8(d, OpaqueLoad8(s));
    for (; j + 32 <= width; j += 32) {
        const __m256i v0 = OpaqueLoad8(s + j), v1 = OpaqueLoad8(s + j + 8);
        const __m256i v2 = OpaqueLoad8(s + j + 16), v3 = OpaqueLoad8(s + j + 24);
        Store8(d + j, v0);
        Store8(d + j + 8, v1);
        Store8(d + j + 16, v2);
        Store8(d + j + 24, v3);
    }
    for (; j + 8 <= width; j += 8) Store8(d + j, OpaqueLoad8(s + j));
    if (j < width) Store8(d + width - 8, OpaqueLoad8(s + width - 8));
}

// The same row from its end; the first group overlaps the one after it.
__attribute__((target("avx2"))) inline void OpaqueRowBackwardAvx2(uint32_t* d, const uint32_t* s,
                                                                  int32_t width) {
    int32_t j = width;
    for (; j >= 32; j -= 32) {
        const __m256i v3 = OpaqueLoad8(s + j - 8), v2 = OpaqueLoad8(s + j - 16);
        const __m256i v1 = OpaqueLoad8(s + j - 24), v0 = OpaqueLoad8(s + j - 32);
        Store8(d + j - 8, v3);
        Store8(d + j - 16, v2);
        Store8(d + j - 24, v1);
        Store8(d + j - 32, v0);
    }
    for (; j >= 8; j -= 8) Store8(d + j - 8, OpaqueLoad8(s + j - 8));
    if (j > 0) Store8(d, OpaqueLoad8(s));
}

// One row of at least eight pixels. Stores wait in the store buffer for a while, and a load whose
// address matches a waiting store's in its low 12 bits is held back as if it read that store.
// Walking forward, the next step's loads meet the last steps' stores that way when the target lies a
// little above the source modulo 4 KiB; walking backward, the loads then run below the stores.
__attribute__((target("avx2"))) inline void OpaqueRowAvx2(uint32_t* d, const uint32_t* s, int32_t width) {
    const uintptr_t distance = (reinterpret_cast<uintptr_t>(d) - reinterpret_cast<uintptr_t>(s)) & 4095;
    if (distance != 0 && distance < 1024) return OpaqueRowBackwardAvx2(d, s, width);
    OpaqueRowForwardAvx2(d, s, width);
}

// The first and the last two, four or eight groups of eight pixels of a row of 8 to 16, 16 to 32 or
// 32 to 64 pixels, without a loop: all loads before all stores, so no load waits on a store of the
// same call whatever the distance between source and target, and groups that overlap write the
// same values twice.
__attribute__((target("avx2"), always_inline)) inline void OpaqueUpTo16Avx2(uint32_t* d, const uint32_t* s,
                                                                            int32_t width) {
    const __m256i v0 = OpaqueLoad8(s), v1 = OpaqueLoad8(s + width - 8);
    Store8(d, v0);
    Store8(d + width - 8, v1);
}

__attribute__((target("avx2"), always_inline)) inline void OpaqueUpTo32Avx2(uint32_t* d, const uint32_t* s,
                                                                            int32_t width) {
    const __m256i v0 = OpaqueLoad8(s), v1 = OpaqueLoad8(s + 8);
    const __m256i v2 = OpaqueLoad8(s + width - 16), v3 = OpaqueLoad8(s + width - 8);
    Store8(d, v0);
    Store8(d + 8, v1);
    Store8(d + width - 16, v2);
    Store8(d + width - 8, v3);
}

__attribute__((target("avx2"), always_inline)) inline void OpaqueUpTo64Avx2(uint32_t* d, const uint32_t* s,
                                                                            int32_t width) {
    const __m256i v0 = OpaqueLoad8(s), v1 = OpaqueLoad8(s + 8);
    const __m256i v2 = OpaqueLoad8(s + 16), v3 = OpaqueLoad8(s + 24);
    const __m256i v4 = OpaqueLoad8(s + width - 32), v5 = OpaqueLoad8(s + width - 24);
    const __m256i v6 = OpaqueLoad8(s + width - 16), v7 = OpaqueLoad8(s + width - 8);
    Store8(d, v0);
    Store8(d + 8, v1);
    Store8(d + 16, v2);
    Store8(d + 24, v3);
    Store8(d + width - 32, v4);
    Store8(d + width - 24, v5);
    Store8(d + width - 16, v6);
    Store8(d + width - 8, v7);
}

// Runs up to this many pixels are copied in blocks of 64 without the long loop's set-up (the walk
// to a 32-byte boundary and the choice of direction cost as much as a block).
constexpr int32_t kShortRun = 1024;

// A run of 1 to kShortRun pixels: blocks of 64 pixels (eight loads, then eight stores), the last one
// ending at the run's end and overlapping the one before it. When the target lies a little above
// the source modulo 4 KiB, a block's loads would wait on the block before's stores (see
// OpaqueRowAvx2); the blocks then go from the end.
__attribute__((target("avx2"), always_inline)) inline void OpaqueShortRunAvx2(uint32_t* d, const uint32_t* s,
                                                                              int32_t count) {
    if (count < 8) {
        if (count < 4) {
            for (int32_t j = 0; j < count; ++j) d[j] = s[j] | 0xFF000000u;
            return;
        }
        const __m128i v0 = OpaqueLoad4(s), v1 = OpaqueLoad4(s + count - 4);
        simd::Store(d, v0);
        simd::Store(d + count - 4, v1);
        return;
    }
    if (count <= 16) return OpaqueUpTo16Avx2(d, s, count);
    if (count <= 32) return OpaqueUpTo32Avx2(d, s, count);
    if (count <= 64) return OpaqueUpTo64Avx2(d, s, count);
    const uintptr_t distance = (reinterpret_cast<uintptr_t>(d) - reinterpret_cast<uintptr_t>(s)) & 4095;
    if (distance != 0 && distance < 1024) {
        for (int32_t j = count; j > 64; j -= 64) OpaqueUpTo64Avx2(d + j - 64, s + j - 64, 64);
        return OpaqueUpTo64Avx2(d, s, 64);
    }
    for (int32_t j = 0; j + 64 < count; j += 64) OpaqueUpTo64Avx2(d + j, s + j, 64);
    OpaqueUpTo64Avx2(d + count - 64, s + count - 64, 64);
}

// A whole area copied as one run, in a function of its own: inlined into the row loop below, it would
// pay for that loop's set-up (saved registers, a realigned stack) on every call.
__attribute__((target("avx2"), noinline)) void OpaqueRunAvx2(uint32_t* d, const uint32_t* s, int32_t count) {
    if (count <= kShortRun) return OpaqueShortRunAvx2(d, s, count);
    OpaqueRowAvx2(d, s, count);
}

}  // namespace

// An area whose rows follow each other without a gap in both pictures (a picture drawn whole onto a
// canvas of its width) as one row: one run copies with no per-row cost at all.
bool blit_detail::RowsFormOneRun(const Area& a) {
    return a.height > 1 && a.dstPitch == a.width * 4 && a.srcPitch == a.dstPitch;
}

// d := s with alpha 0xFF over the whole area. A copy is bound by its loads and stores, so the width
// of the registers decides its speed: 32 bytes per step where the processor has AVX2, else 16. Rows
// shorter than the main loop's step (icons, small sprites) are copied without a loop, and every row
// ends with a group that overlaps the one before it instead of pixel by pixel; overlapping groups
// write the same values again, as source and target never overlap. All loads of a step come before
// its stores: a load that followed a store to an address 4 KiB apart in its low bits would wait for
// that store. The row pointers step by the pitches in locals: the stores could alias the area's
// fields, which would reload them for every row.

void blit_detail::OpaqueCopySse2(const Area& a) {
    const bool oneRun = RowsFormOneRun(a);
    const int32_t width = oneRun ? a.width * a.height : a.width, height = oneRun ? 1 : a.height;
    const int32_t dstPitch = a.dstPitch, srcPitch = a.srcPitch;
    uint32_t* d = a.dst;
    const uint32_t* s = a.src;
    auto nextRow = [&] {
        d = RowAt(d, dstPitch, 1);
        s = RowAt(s, srcPitch, 1);
    };
    if (width < 4) {
        for (int32_t i = 0; i < height; ++i, nextRow())
            for (int32_t j = 0; j < width; ++j) d[j] = s[j] | 0xFF000000u;
        return;
    }
    if (width <= 8) {
        for (int32_t i = 0; i < height; ++i, nextRow()) {
            const __m128i v0 = OpaqueLoad4(s), v1 = OpaqueLoad4(s + width - 4);
            simd::Store(d, v0);
            simd::Store(d + width - 4, v1);
        }
        return;
    }
    for (int32_t i = 0; i < height; ++i, nextRow()) {
        int32_t j = 0;
        for (; j + 16 <= width; j += 16) {
            const __m128i v0 = OpaqueLoad4(s + j), v1 = OpaqueLoad4(s + j + 4);
            const __m128i v2 = OpaqueLoad4(s + j + 8), v3 = OpaqueLoad4(s + j + 12);
            simd::Store(d + j, v0);
            simd::Store(d + j + 4, v1);
            simd::Store(d + j + 8, v2);
            simd::Store(d + j + 12, v3);
        }
        for (; j + 4 <= width; j += 4) simd::Store(d + j, OpaqueLoad4(s + j));
        if (j < width) simd::Store(d + width - 4, OpaqueLoad4(s + width - 4));
    }
}

__attribute__((target("avx2"))) void blit_detail::OpaqueCopyAvx2(const Area& a) {
    if (RowsFormOneRun(a) && a.width * a.height >= 8) return OpaqueRunAvx2(a.dst, a.src, a.width * a.height);
    const int32_t width = a.width, height = a.height, dstPitch = a.dstPitch, srcPitch = a.srcPitch;
    if (width < 8) return OpaqueCopySse2(a);
    uint32_t* d = a.dst;
    const uint32_t* s = a.src;
    auto nextRow = [&] {
        d = RowAt(d, dstPitch, 1);
        s = RowAt(s, srcPitch, 1);
    };
    if (width <= 16) {
        for (int32_t i = 0; i < height; ++i, nextRow()) OpaqueUpTo16Avx2(d, s, width);
        return;
    }
    if (width <= 32) {
        for (int32_t i = 0; i < height; ++i, nextRow()) OpaqueUpTo32Avx2(d, s, width);
        return;
    }
    if (width <= 64) {
        for (int32_t i = 0; i < height; ++i, nextRow()) OpaqueUpTo64Avx2(d, s, width);
        return;
    }
    for (int32_t i = 0; i < height; ++i, nextRow()) OpaqueRowAvx2(d, s, width);
}

namespace {

struct Params {
    uint32_t o;    // opacity
    uint32_t key;  // colour key (compared when keyed)
    bool keyed;
    uint32_t sub;  // sub-blend code
    bool srcAlpha;
    bool tint;  // tint active
    uint32_t modulation;
};

Params ParamsOf(const TSurfaceSprite& sprite, int index) {
    Params p;
    p.o = sprite.GetOpacity();
    p.key = sprite.GetColorKey();
    p.keyed = (index & 1) != 0;
    p.sub = static_cast<uint32_t>(index) & 6;
    p.srcAlpha = (index & 8) != 0;
    p.tint = sprite.IsTintActive();
    p.modulation = sprite.GetModulation();
    return p;
}

// ---- Routines shared by both plain tables ----------------------------------------------------------

void OpaqueCopySimd(const Area& a) {
    if (gBlitAvx2) return OpaqueCopyAvx2(a);
    OpaqueCopySse2(a);
}

void GenericBlit(const Area& a, const Params& p, bool alphaTarget) {
    WithRule(p.sub, p.srcAlpha, alphaTarget, [&](auto rule) {
        if (p.tint) {
            Walk(a, IdentityMap{}, [&](uint32_t& d, uint32_t s) {
                if (p.keyed && s == p.key) return;
                d = rule(d, Modulate(s, p.modulation), 255);
            });
            return;
        }
        Walk(a, IdentityMap{}, [&](uint32_t& d, uint32_t s) {
            if (p.keyed && s == p.key) return;
            d = rule(d, s, p.o);
        });
    });
}

void GenericMaskedBlit(const Area& a, const Params& p, const MaskWeights& mw, bool alphaTarget) {
    WithRule(p.sub, true, alphaTarget, [&](auto rule) {
        WalkMasked(a, IdentityMap{}, mw, [&](uint32_t& d, uint32_t s, uint32_t m) {
            if (p.keyed && s == p.key) return;
            if (m == 0) return;
            uint32_t a8 = m;
            if (p.srcAlpha) {
                a8 = Div255(ChA(s) * m);
                if (a8 == 0) return;
            }
            d = rule(d, WithAlpha(s, a8), p.o);
        });
    });
}

// ---- Table 0: alpha target ---------------------------------------------------------------------------

// Opacity below 255 over an alpha target: composite where the target has alpha, else the source
// with the opacity as its alpha.
inline uint32_t FadeOverArgb(uint32_t d, uint32_t s, uint32_t o) {
    return ChA(d) > 0 ? BlendArgb(ChA(d), d, o, s) : WithAlpha(s, o);
}

void AlphaTargetCopy(const Area& a, const Params& p) {
    if (p.o == 255) {
        if (gPixelMmxFlag) return OpaqueCopySimd(a);
        CopyRows(a.dst, a.src, a.width, a.height, a.dstPitch, a.srcPitch);
        return;
    }
    Walk(a, IdentityMap{}, [&](uint32_t& d, uint32_t s) { d = FadeOverArgb(d, s, p.o); });
}

void AlphaTargetKeyCopy(const Area& a, const Params& p) {
    Walk(a, IdentityMap{}, [&](uint32_t& d, uint32_t s) {
        if (s == p.key) return;
        d = p.o == 255 ? s : FadeOverArgb(d, s, p.o);
    });
}

void AlphaTargetSourceAlpha(const Area& a, const Params& p) {
    Walk(a, IdentityMap{}, [&](uint32_t& d, uint32_t s) { d = NormalAlphaToArgb(d, s, p.o); });
}

void AlphaTargetMasked(const Area& a, const Params& p, const MaskWeights& mw) {
    WalkMasked(a, IdentityMap{}, mw, [&](uint32_t& d, uint32_t s, uint32_t m) {
        const uint32_t w = p.o == 255 ? m : Div255(m * p.o);
        if (w == 0) return;
        if (w == 255) {
            d = s | 0xFF000000u;
        } else if (ChA(d) == 0) {
            d = WithAlpha(s, w);
        } else {
            d = BlendArgb(ChA(d), d, w, s);
        }
    });
}

// ---- Table 1: opaque target ----------------------------------------------------------------------

// s with R, G, B multiplied by the modulation colour, alpha kept.
inline uint32_t TintRgb(uint32_t s, uint32_t m) {
    return MakeArgb(ChA(s), Div255(ChR(s) * ChR(m)), Div255(ChG(s) * ChG(m)), Div255(ChB(s) * ChB(m)));
}

void OpaqueTintedCopy(const Area& a, const Params& p) {
    Walk(a, IdentityMap{}, [&](uint32_t& d, uint32_t s) {
        if (p.keyed && s == p.key) return;
        const uint32_t t = TintRgb(s, p.modulation);
        d = p.o == 255 ? (t | 0xFF000000u) : BlendOpaque(d, t, p.o);
    });
}

void OpaqueTintedSourceAlpha(const Area& a, const Params& p) {
    Walk(a, IdentityMap{}, [&](uint32_t& d, uint32_t s) {
        if (ChA(s) == 0) return;
        d = BlendOpaque(d, TintRgb(s, p.modulation), Div255(ChA(s) * p.o));
    });
}

void OpaqueCopy(const Area& a, const Params& p) {
    if (p.tint) return OpaqueTintedCopy(a, p);
    if (gPixelMmxFlag) {
        if (p.o == 255) return OpaqueCopySimd(a);
        return WalkSimdWide(a, OpacityKernel(p.o));
    }
    if (p.o == 255) return CopyRows(a.dst, a.src, a.width, a.height, a.dstPitch, a.srcPitch);
    Walk(a, IdentityMap{}, [&](uint32_t& d, uint32_t s) { d = BlendOpaque(d, s, p.o); });
}

void OpaqueKeyCopy(const Area& a, const Params& p) {
    if (p.tint) return OpaqueTintedCopy(a, p);
    if (gPixelMmxFlag) {
        if (p.o == 255) return WalkSimdWide(a, KeyCopyKernel(p.key));
        return WalkSimd(a, KeyOpacityKernel(p.key, p.o));
    }
    Walk(a, IdentityMap{}, [&](uint32_t& d, uint32_t s) {
        if (s == p.key) return;
        d = p.o == 255 ? s : BlendOpaque(d, s, p.o);
    });
}

void OpaqueSourceAlpha(const Area& a, const Params& p) {
    if (p.tint) return OpaqueTintedSourceAlpha(a, p);
    if (gPixelMmxFlag) {
        if (p.o == 255) return gBlitAvx2 ? SourceAlphaAvx2<true>(a) : SourceAlphaSimd<true>(a);
        return WalkSimd(a, SourceAlphaOpacityKernel(p.o));
    }
    Walk(a, IdentityMap{}, [&](uint32_t& d, uint32_t s) { d = NormalAlphaToOpaque(d, s, p.o); });
}

// SIMD kernels of the masked copy: Lerp4 by Weight(m) at full opacity, else Lerp3 by the combined
// weight of m and o.
struct MaskKernel {
    __m128i Vec(__m128i d, __m128i s, __m128i m) const {
        const int full = _mm_movemask_epi8(_mm_cmpeq_epi32(m, simd::Splat(255)));
        if (full == 0xFFFF) return s;
        if (full == 0 && _mm_movemask_epi8(_mm_cmpeq_epi32(m, _mm_setzero_si128())) == 0xFFFF) return d;
        return simd::Lerp4(d, s, simd::WeightOf(m));
    }
    TESSALY_AVX2 __m256i Avx2(__m256i d, __m256i s, __m256i m) const {
        if (wide::AllSet(_mm256_cmpeq_epi32(m, wide::Splat(255)))) return s;
        if (_mm256_testz_si256(m, m)) return d;
        return wide::Lerp4(d, s, _mm256_add_epi32(m, _mm256_srli_epi32(m, 7)));
    }
    uint32_t One(uint32_t d, uint32_t s, uint32_t m) const { return Lerp4(d, s, Weight(m)); }
};
struct MaskOpacityKernel {
    uint32_t o;
    __m128i wo;
    explicit MaskOpacityKernel(uint32_t opacity) : o(opacity), wo(simd::Splat(Weight(opacity))) {}
    __m128i Vec(__m128i d, __m128i s, __m128i m) const {
        return simd::Lerp3(d, s, simd::MulWeights(simd::WeightOf(m), wo));
    }
    TESSALY_AVX2 __m256i Avx2(__m256i d, __m256i s, __m256i m) const {
        const __m256i wm = _mm256_add_epi32(m, _mm256_srli_epi32(m, 7));
        const __m256i w =
            _mm256_srli_epi32(_mm256_madd_epi16(wm, _mm256_set1_epi32(static_cast<int32_t>(Weight(o)))), 8);
        return _mm256_blendv_epi8(wide::Lerp4(d, s, w), d, wide::AlphaMask());
    }
    uint32_t One(uint32_t d, uint32_t s, uint32_t m) const { return Lerp3(d, s, CombinedWeight(m, o)); }
};

void OpaqueMaskedSimd(const Area& a, const Params& p, const MaskWeights& mw) {
    // The column index table serves as the row of weights.
    uint8_t* weights = reinterpret_cast<uint8_t*>(RequestColumnTable(a.width));
    auto run = [&](const auto& kernel) {
        if (gBlitAvx2) return WalkMaskedRows<true>(a, mw, weights, kernel);
        WalkMaskedRows<false>(a, mw, weights, kernel);
    };
    if (p.o == 255) return run(MaskKernel{});
    run(MaskOpacityKernel(p.o));
}

void OpaqueMasked(const Area& a, const Params& p, const MaskWeights& mw) {
    if (gPixelMmxFlag) return OpaqueMaskedSimd(a, p, mw);
    WalkMasked(a, IdentityMap{}, mw, [&](uint32_t& d, uint32_t s, uint32_t m) {
        if (m == 0) return;
        if (p.o == 255) {
            d = m == 255 ? (s | 0xFF000000u) : BlendOpaque(d, s, m);
            return;
        }
        const uint32_t w = Div255(m * p.o);
        if (w != 0) d = BlendOpaque(d, s, w);
    });
}

// Additive and subtractive draws without key, source alpha or tint onto an opaque target, four
// pixels at a time with exactly the results of AddToOpaque and SubToOpaque.
template <bool kAdd>
struct AddSubKernel {
    uint32_t o;
    __m128i o16;
    explicit AddSubKernel(uint32_t opacity)
        : o(opacity), o16(_mm_set1_epi16(static_cast<int16_t>(opacity))) {}
    __m128i Vec(__m128i d, __m128i s) const {
        const __m128i rgb = _mm_andnot_si128(simd::AlphaMask(), s);
        const __m128i t = o == 255 ? rgb : simd::ScaleBytes(rgb, o16);
        const __m128i r = _mm_or_si128(kAdd ? _mm_adds_epu8(d, t) : _mm_subs_epu8(d, t), simd::AlphaMask());
        return simd::Select(_mm_cmpeq_epi32(rgb, _mm_setzero_si128()), d, r);
    }
    TESSALY_AVX2 __m256i Avx2(__m256i d, __m256i s) const {
        const __m256i alpha = wide::AlphaMask();
        const __m256i rgb = _mm256_andnot_si256(alpha, s);
        const __m256i t = o == 255 ? rgb : wide::ScaleBytes(rgb, _mm256_set1_epi16(static_cast<int16_t>(o)));
        const __m256i r = _mm256_or_si256(kAdd ? _mm256_adds_epu8(d, t) : _mm256_subs_epu8(d, t), alpha);
        return _mm256_blendv_epi8(r, d, _mm256_cmpeq_epi32(rgb, _mm256_setzero_si256()));
    }
    uint32_t One(uint32_t d, uint32_t s) const { return kAdd ? AddToOpaque(d, s, o) : SubToOpaque(d, s, o); }
};

// Multiplicative draws without tint or mask, four pixels at a time with exactly the results of
// MulToOpaque, MulAlphaToOpaque, MulToArgb and MulAlphaToArgb, and the key skip.
template <bool kAlphaTarget, bool kSourceAlpha, bool kKeyed>
struct MulKernel {
    uint32_t o;
    uint32_t key;
    __m128i o16 = _mm_set1_epi16(static_cast<int16_t>(o));
    __m128i keyv = simd::Splat(key);

    // The strength of each pixel: the opacity, or the source alpha weighted by it.
    __m128i StrengthOf(__m128i s16) const {
        if (!kSourceAlpha) return o16;
        const __m128i a = simd::AlphaLanes(s16);
        return o == 255 ? a : simd::Div255x16(_mm_mullo_epi16(a, o16));
    }

    // One register half; `full` when every strength is 255.
    __m128i Half(__m128i d16, __m128i s16, __m128i a16, bool full) const {
        __m128i m;
        if (full) {
            m = simd::MulCoreFull16(d16, s16);
        } else if (!kSourceAlpha) {
            m = simd::MulCorePartial16(d16, s16, a16);
        } else {
            m = simd::MulCore16(d16, s16, a16);
        }
        if (!kAlphaTarget) return m;
        // Alpha d.A + a - floor(d.A * a / 255), which is 255 at a = 255.
        const __m128i alpha =
            _mm_sub_epi16(_mm_add_epi16(d16, a16), simd::Div255x16(_mm_mullo_epi16(d16, a16)));
        return simd::Select(simd::AlphaLaneMask(), alpha, m);
    }

    __m128i Vec(__m128i d, __m128i s) const {
        const __m128i zero = _mm_setzero_si128();
        bool full = !kSourceAlpha && o == 255;
        if (kSourceAlpha) {
            const __m128i sa = _mm_and_si128(s, simd::AlphaMask());
            full = o == 255 && _mm_movemask_epi8(_mm_cmpeq_epi32(sa, simd::AlphaMask())) == 0xFFFF;
        }
        const __m128i slo = simd::WidenLo(s), shi = simd::WidenHi(s);
        const __m128i alo = StrengthOf(slo), ahi = StrengthOf(shi);
        __m128i r =
            _mm_packus_epi16(Half(simd::WidenLo(d), slo, alo, full), Half(simd::WidenHi(d), shi, ahi, full));
        if (kAlphaTarget) {
            // A transparent target pixel becomes 0.
            r = _mm_andnot_si128(_mm_cmpeq_epi32(_mm_and_si128(d, simd::AlphaMask()), zero), r);
        } else {
            r = _mm_or_si128(r, simd::AlphaMask());
        }
        // Pixels of strength 0 and keyed pixels keep the target. Transparent runs take no branch of
        // their own: it would cost more in mispredictions at the ends of runs than it saves.
        __m128i keep = zero;
        if (kSourceAlpha) {
            keep = simd::NarrowMask(_mm_cmpeq_epi16(alo, zero), _mm_cmpeq_epi16(ahi, zero));
        }
        if (kKeyed) keep = _mm_or_si128(keep, _mm_cmpeq_epi32(s, keyv));
        return kSourceAlpha || kKeyed ? simd::Select(keep, d, r) : r;
    }

    uint32_t One(uint32_t d, uint32_t s) const {
        if (kKeyed && s == key) return d;
        if (kAlphaTarget) return kSourceAlpha ? MulAlphaToArgb(d, s, o) : MulToArgb(d, s, o);
        return kSourceAlpha ? MulAlphaToOpaque(d, s, o) : MulToOpaque(d, s, o);
    }
};

// Indices 6, 7, 14 and 15 of both plain tables in the SIMD form.
void MultiplySimd(const Area& a, const Params& p, bool alphaTarget) {
    auto run = [&](auto target, auto srcAlpha, auto keyed) {
        WalkSimd(a, MulKernel<decltype(target)::value, decltype(srcAlpha)::value, decltype(keyed)::value>{
                        p.o, p.key});
    };
    WithThreeFlags(alphaTarget, p.srcAlpha, p.keyed, run);
}

void PlainTable(bool alphaTarget, int index, TBitmap32& target, int32_t x, int32_t y,
                const TSurfaceSprite& sprite, const TRect& src) {
    const Params p = ParamsOf(sprite, index);
    if (p.o == 0) return;
    const Area a = MakeArea(target, x, y, sprite, src, src.Width(), src.Height());
    MaskWeights mw;
    if (index & 16) {
        mw = MaskOf(sprite);
        if (!mw.Valid()) return;
    }
    switch (index) {
        case 0:
            return alphaTarget ? AlphaTargetCopy(a, p) : OpaqueCopy(a, p);
        case 1:
            return alphaTarget ? AlphaTargetKeyCopy(a, p) : OpaqueKeyCopy(a, p);
        case 8:
            return alphaTarget ? AlphaTargetSourceAlpha(a, p) : OpaqueSourceAlpha(a, p);
        case 16:
            return alphaTarget ? AlphaTargetMasked(a, p, mw) : OpaqueMasked(a, p, mw);
        default:
            break;
    }
    if (index & 16) return GenericMaskedBlit(a, p, mw, alphaTarget);
    if (gPixelMmxFlag && !p.tint && (index & 0x16) == TSurfaceSprite::kMultiplicative) {
        return MultiplySimd(a, p, alphaTarget);
    }
    if (gPixelMmxFlag && !alphaTarget && !p.tint) {
        if (index == TSurfaceSprite::kAdditive) return WalkSimdWide(a, AddSubKernel<true>(p.o));
        if (index == TSurfaceSprite::kSubtractive) return WalkSimdWide(a, AddSubKernel<false>(p.o));
    }
    GenericBlit(a, p, alphaTarget);
}

// ---- Tables 4 and 5: colour fill -----------------------------------------------------------------

// Cov(v): the fill colour with alpha floor(v * F.A / 255), for v = 0..255.
std::array<uint32_t, 256> CoverageColours(uint32_t fill) {
    std::array<uint32_t, 256> cov;
    for (uint32_t v = 0; v < 256; ++v) cov[v] = WithAlpha(fill, Div255(v * ChA(fill)));
    return cov;
}

// The paint of the normal-blend fills without a mask (indices 0, 1, 8 and 9).
FillPaint SimdFillPaint(bool alphaTarget, int index, const Params& p, uint32_t fill) {
    const uint32_t fa = ChA(fill);
    if (alphaTarget || (index != 1 && index != 8)) {
        return RuleFillPaint(fill, p.o, p.srcAlpha, p.srcAlpha || fa < 255, p.keyed, p.key);
    }
    // Table 5, index 1: the whole fill word at full opacity, whatever its alpha, else mixed in by the
    // opacity.
    if (index == 1) return RuleFillPaint(fill, p.o, false, false, true, p.key);
    // Table 5, index 8: floor(sA * o * F.A / 65025).
    FillPaint paint;
    paint.fill = fill;
    const uint32_t k = p.o * fa;
    paint.SetBySourceAlpha(k % 255, 1, k / 255);
    return paint;
}

void FillTable(bool alphaTarget, int index, TBitmap32& target, int32_t x, int32_t y,
               const TSurfaceSprite& sprite, const TRect& src) {
    const Params p = ParamsOf(sprite, index);
    const uint32_t fill = sprite.GetColorFill();
    const uint32_t fa = ChA(fill);
    if (p.o == 0 || fa == 0) return;
    const Area a = MakeArea(target, x, y, sprite, src, src.Width(), src.Height());
    if (gPixelMmxFlag && (index & 0x16) == 0) {
        return FillSimd(a, IdentityMap{}, SimdFillPaint(alphaTarget, index, p, fill), alphaTarget);
    }
    if (!alphaTarget && index == 1) {
        Walk(a, IdentityMap{}, [&](uint32_t& d, uint32_t s) {
            if (s == p.key) return;
            d = p.o == 255 ? fill : BlendOpaque(d, fill, p.o);
        });
        return;
    }
    if (!alphaTarget && index == 8) {
        Walk(a, IdentityMap{}, [&](uint32_t& d, uint32_t s) {
            const uint32_t v = p.o == 255 ? Div255(ChA(s) * fa) : Div255(ChA(s) * p.o * fa / 255);
            if (v == 0) return;
            d = v == 255 ? fill : BlendOpaque(d, fill, v);
        });
        return;
    }
    const std::array<uint32_t, 256> cov = CoverageColours(fill);
    if (index & 16) {
        const MaskWeights mw = MaskOf(sprite);
        if (!mw.Valid()) return;
        WithRule(p.sub, true, alphaTarget, [&](auto rule) {
            WalkMasked(a, IdentityMap{}, mw, [&](uint32_t& d, uint32_t s, uint32_t m) {
                if (p.keyed && s == p.key) return;
                if (m == 0) return;
                uint32_t v = m;
                if (p.srcAlpha) {
                    v = Div255(ChA(s) * m);
                    if (v == 0) return;
                }
                d = rule(d, cov[v], p.o);
            });
        });
        return;
    }
    WithRule(p.sub, p.srcAlpha || fa < 255, alphaTarget, [&](auto rule) {
        Walk(a, IdentityMap{}, [&](uint32_t& d, uint32_t s) {
            if (p.keyed && s == p.key) return;
            d = rule(d, p.srcAlpha ? cov[ChA(s)] : fill, p.o);
        });
    });
}

// ---- The tables ----------------------------------------------------------------------------------

template <int kTable, int kIndex>
void Entry(TBitmap32& target, int32_t x, int32_t y, const TSurfaceSprite& sprite, const TRect& src,
           int32_t width, int32_t height) {
    constexpr bool kAlphaTarget = (kTable & 1) == 0;
    if (sprite.GetBitmap() == nullptr || target.Pixels() == nullptr) return;
    switch (kTable) {
        case kBlitPlainAlpha:
        case kBlitPlainOpaque:
            return PlainTable(kAlphaTarget, kIndex, target, x, y, sprite, src);
        case kBlitFillAlpha:
        case kBlitFillOpaque:
            return FillTable(kAlphaTarget, kIndex, target, x, y, sprite, src);
        case kBlitStretchAlpha:
        case kBlitStretchOpaque:
            return StretchBlit(false, kAlphaTarget, kIndex, target, x, y, sprite, src, width, height);
        default:
            return StretchBlit(true, kAlphaTarget, kIndex, target, x, y, sprite, src, width, height);
    }
}

// Index 0 of both plain tables but for one run: the plain form, opacity, tint, an empty canvas, and
// the SIMD copy of any other area.
template <bool kAlphaTarget>
__attribute__((noipa)) void CopyEntryGeneral(TBitmap32& target, int32_t x, int32_t y,
                                             const TSurfaceSprite& sprite, const TRect& src) {
    const TBitmap32* picture = sprite.GetBitmap();
    if (picture == nullptr || target.Pixels() == nullptr) return;
    if (gPixelMmxFlag == 0 || sprite.GetOpacity() != 255 || (!kAlphaTarget && sprite.IsTintActive())) {
        return PlainTable(kAlphaTarget, 0, target, x, y, sprite, src);
    }
    OpaqueCopySimd(MakeArea(target, x, y, sprite, src, src.Width(), src.Height()));
}

// The full-opacity copy in the SIMD form, the draw of every background, icon and opaque sprite, as
// the entry of index 0 of both plain tables. A picture drawn whole onto a canvas of its width (rows
// that follow each other in both) goes from here straight to the run copy: no area, no parameters of
// the sprite beyond its opacity and tint. Every other case leaves at once by a tail call, so this
// path keeps all it needs in registers: no stack frame, nothing saved and restored. (A load from the
// stack whose address matched a pending pixel store in its low 12 bits would wait for that store.)
// For an icon this set-up costs about as much as the copy itself.
template <bool kAlphaTarget>
void CopyEntry(TBitmap32& target, int32_t x, int32_t y, const TSurfaceSprite& sprite, const TRect& src,
               int32_t, int32_t) {
    const TBitmap32* picture = sprite.GetBitmap();
    if (gPixelMmxFlag != 0 && gBlitAvx2 && picture != nullptr && sprite.GetOpacity() == 255 &&
        (kAlphaTarget || !sprite.IsTintActive())) {
        // Both canvases as wide as the rectangle (a canvas's pitch is its width times four); the
        // rectangle, inside both, then starts at column 0 in both.
        const int32_t width = src.Width();
        uint32_t* pixels = target.Pixels();
        if (pixels != nullptr && target.Pitch() == width * 4 && picture->Pitch() == width * 4) {
            return OpaqueRunAvx2(pixels + static_cast<intptr_t>(y) * width,
                                 picture->Pixels() + static_cast<intptr_t>(src.top) * width,
                                 width * src.Height());
        }
    }
    CopyEntryGeneral<kAlphaTarget>(target, x, y, sprite, src);
}

template <int kTable, int kIndex>
constexpr BlitRoutine EntryOf() {
    if constexpr (kIndex == 0 && (kTable == kBlitPlainAlpha || kTable == kBlitPlainOpaque)) {
        return &CopyEntry<kTable == kBlitPlainAlpha>;
    }
    return &Entry<kTable, kIndex>;
}

template <int kTable, size_t... kIndex>
constexpr std::array<BlitRoutine, 32> MakeTable(std::index_sequence<kIndex...>) {
    return {EntryOf<kTable, static_cast<int>(kIndex)>()...};
}

template <size_t... kTable>
constexpr std::array<std::array<BlitRoutine, 32>, 8> MakeTables(std::index_sequence<kTable...>) {
    return {MakeTable<static_cast<int>(kTable)>(std::make_index_sequence<32>{})...};
}

}  // namespace

const std::array<std::array<BlitRoutine, 32>, 8> BlitTables = MakeTables(std::make_index_sequence<8>{});

void BlitThroughTable(bool stretched, bool colourFill, TBitmap32& target, int32_t x, int32_t y,
                      const TSurfaceSprite& sprite, const TRect& source, int32_t width, int32_t height) {
    BlitTables[BlitTableFor(stretched, colourFill, target.HasAlpha())][sprite.GetFlag() & 0x1F](
        target, x, y, sprite, source, width, height);
}
