#include "graphics/pixels/blit.h"

#include <array>
#include <utility>

#include "graphics/pixels/blit_internal.h"
#include "graphics/pixels/stretch_blit.h"

using namespace blit_detail;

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
        return WalkSimd(a, OpacityKernel(p.o));
    }
    if (p.o == 255) return CopyRows(a.dst, a.src, a.width, a.height, a.dstPitch, a.srcPitch);
    Walk(a, IdentityMap{}, [&](uint32_t& d, uint32_t s) { d = BlendOpaque(d, s, p.o); });
}

void OpaqueKeyCopy(const Area& a, const Params& p) {
    if (p.tint) return OpaqueTintedCopy(a, p);
    if (gPixelMmxFlag) {
        if (p.o == 255) return WalkSimd(a, KeyCopyKernel(p.key));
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
        if (p.o == 255) return SourceAlphaSimd<true>(a);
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
    uint32_t One(uint32_t d, uint32_t s, uint32_t m) const { return Lerp4(d, s, Weight(m)); }
};
struct MaskOpacityKernel {
    uint32_t o;
    __m128i wo;
    explicit MaskOpacityKernel(uint32_t opacity) : o(opacity), wo(simd::Splat(Weight(opacity))) {}
    __m128i Vec(__m128i d, __m128i s, __m128i m) const {
        return simd::Lerp3(d, s, simd::MulWeights(simd::WeightOf(m), wo));
    }
    uint32_t One(uint32_t d, uint32_t s, uint32_t m) const { return Lerp3(d, s, CombinedWeight(m, o)); }
};

void OpaqueMaskedSimd(const Area& a, const Params& p, const MaskWeights& mw) {
    // The stretch index tables serve as scratch for the mask's columns and row offsets.
    int32_t* cols = RequestColumnTable(a.width);
    int32_t* rows = RequestRowTable(a.height);
    const TMaskBitmap& mask = *mw.mask;
    for (int32_t j = 0; j < a.width; ++j) cols[j] = (a.x + j) % mask.Width();
    for (int32_t i = 0; i < a.height; ++i) rows[i] = ((a.y + i) % mask.Height()) * mask.Pitch();
    if (p.o == 255) return WalkSimdMasked(a, mw, cols, rows, MaskKernel{});
    WalkSimdMasked(a, mw, cols, rows, MaskOpacityKernel(p.o));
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
    uint32_t One(uint32_t d, uint32_t s) const { return kAdd ? AddToOpaque(d, s, o) : SubToOpaque(d, s, o); }
};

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
    if (gPixelMmxFlag && !alphaTarget && !p.tint) {
        if (index == TSurfaceSprite::kAdditive) return WalkSimd(a, AddSubKernel<true>(p.o));
        if (index == TSurfaceSprite::kSubtractive) return WalkSimd(a, AddSubKernel<false>(p.o));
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

void FillTable(bool alphaTarget, int index, TBitmap32& target, int32_t x, int32_t y,
               const TSurfaceSprite& sprite, const TRect& src) {
    const Params p = ParamsOf(sprite, index);
    const uint32_t fill = sprite.GetColorFill();
    const uint32_t fa = ChA(fill);
    if (p.o == 0 || fa == 0) return;
    const Area a = MakeArea(target, x, y, sprite, src, src.Width(), src.Height());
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

template <int kTable, size_t... kIndex>
constexpr std::array<BlitRoutine, 32> MakeTable(std::index_sequence<kIndex...>) {
    return {&Entry<kTable, static_cast<int>(kIndex)>...};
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
