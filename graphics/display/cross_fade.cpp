#include "graphics/display/cross_fade.h"

#include <algorithm>
#include <array>
#include <vector>

#include "graphics/display/surface_sprite.h"
#include "graphics/pixels/bitmap32.h"
#include "graphics/pixels/blit.h"
#include "graphics/pixels/pixel_rules.h"
#include "graphics/pixels/simd_pixels.h"
#include "graphics/pixels/surface_sprite_record.h"

namespace {

// ---- The overlap ---------------------------------------------------------------------------------

// The target area and the two sources' first pixels.
struct PairArea {
    uint32_t* dst = nullptr;
    int32_t dstPitch = 0;
    const uint32_t* e = nullptr;  // sprite 1
    int32_t ePitch = 0;
    const uint32_t* f = nullptr;  // sprite 2
    int32_t fPitch = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// What the overlap routines read of the two sprites.
struct PairState {
    bool alpha1, alpha2;
    bool keyed1, keyed2;
    uint32_t key1, key2;
};

// Runs fn(d, e, f) over the area; fn changes d in place.
template <typename Fn>
void WalkPair(const PairArea& a, Fn fn) {
    for (int32_t j = 0; j < a.height; ++j) {
        uint32_t* d = RowAt(a.dst, a.dstPitch, j);
        const uint32_t* e = RowAt(a.e, a.ePitch, j);
        const uint32_t* f = RowAt(a.f, a.fPitch, j);
        for (int32_t i = 0; i < a.width; ++i) fn(d[i], e[i], f[i]);
    }
}

// SIMD loop: the kernel's Vec(d, e, f) works on four pixels and One(d, e, f) on one, both returning
// the new target pixels; rows run in groups of four with the remainder pixel by pixel.
template <typename Kernel>
void WalkPairSimd(const PairArea& a, const Kernel& k) {
    for (int32_t j = 0; j < a.height; ++j) {
        uint32_t* d = RowAt(a.dst, a.dstPitch, j);
        const uint32_t* e = RowAt(a.e, a.ePitch, j);
        const uint32_t* f = RowAt(a.f, a.fPitch, j);
        int32_t i = 0;
        for (; i + 4 <= a.width; i += 4)
            simd::Store(d + i, k.Vec(simd::Load(d + i), simd::Load(e + i), simd::Load(f + i)));
        for (; i < a.width; ++i) d[i] = k.One(d[i], e[i], f[i]);
    }
}

// How much of a sprite's pixel shows: 0 when keyed out, its alpha with the source-alpha bit, else 255.
inline uint32_t Presence(uint32_t p, bool keyed, uint32_t key, bool srcAlpha) {
    if (keyed && p == key) return 0;
    return srcAlpha ? ChA(p) : 255;
}

// The general routine: every pair of sprites, every opacity. `alphaTarget` selects the form for a
// target with an alpha channel, which also serves an opaque target below opacity 255.
void GeneralPair(const PairArea& a, const PairState& s, uint32_t o, uint32_t w, bool alphaTarget) {
    if (s.alpha1 || s.alpha2) {
        // The opacity-scaled weight of one sprite's presence alone.
        std::array<uint32_t, 256> v1, v2;
        for (uint32_t i = 0; i < 256; ++i) {
            v1[i] = i * (255 - w) * o / 65025;
            v2[i] = i * w * o / 65025;
        }
        WalkPair(a, [&](uint32_t& d, uint32_t e, uint32_t f) {
            const uint32_t h = Presence(e, s.keyed1, s.key1, s.alpha1);
            const uint32_t g = Presence(f, s.keyed2, s.key2, s.alpha2);
            if (h == 0 && g == 0) return;
            uint32_t colour, j;
            if (h == 0) {
                colour = f;
                j = v2[g];
            } else if (g == 0) {
                colour = e;
                j = v1[h];
            } else if (h == 255 && g == 255) {
                colour = w == 0 ? e : w == 255 ? f : BlendOpaque(e, f, w);
                j = o;
            } else {
                // Mix the colours by their shares of the combined presence l, then lay the mix
                // over the target with l's strength.
                const uint32_t k = (255 - w) * h;
                const uint32_t wg = w * g;
                const uint32_t l = k + wg;
                const uint32_t m = k < wg ? 255 - k * 255 / l : wg * 255 / l;
                colour = m == 0 ? e : m == 255 ? f : BlendOpaque(e, f, m);
                j = o * l / 65025;
            }
            if (alphaTarget) {
                d = NormalToArgb(d, colour, j);
            } else if (j != 0) {
                d = j == 255 ? colour : BlendOpaque(d, colour, j);
            }
        });
        return;
    }
    if (!alphaTarget) {
        WalkPair(a, [&](uint32_t& d, uint32_t e, uint32_t f) {
            const uint32_t e1 = s.keyed1 && e == s.key1 ? d : e;
            const uint32_t f1 = s.keyed2 && f == s.key2 ? d : f;
            d = NormalAlphaToOpaque(e1, f1, w);
        });
        return;
    }
    // The key compares the source word, as in every other routine; the opaque sources then count
    // as fully covering.
    WalkPair(a, [&](uint32_t& d, uint32_t e, uint32_t f) {
        const uint32_t e1 = s.keyed1 && e == s.key1 ? d : (e | 0xFF000000u);
        const uint32_t f1 = s.keyed2 && f == s.key2 ? d : (f | 0xFF000000u);
        const uint32_t mix = NormalAlphaToArgb(e1, f1, w);
        d = o == 255 ? mix : NormalAlphaToArgb(d, mix, o);
    });
}

// Two opaque sprites without keys at opacity 255: the plain mix.
void OpaquePair(const PairArea& a, uint32_t w) {
    WalkPair(a, [&](uint32_t& d, uint32_t e, uint32_t f) { d = BlendOpaque(e, f, w); });
}

// The SIMD form: Lerp3(E, F, Weight(w)), alpha byte from E.
struct OpaquePairKernel {
    uint32_t w;
    __m128i w16;
    explicit OpaquePairKernel(uint32_t weight)
        : w(Weight(weight)), w16(_mm_set1_epi16(static_cast<int16_t>(Weight(weight)))) {}
    __m128i Vec(__m128i, __m128i e, __m128i f) const { return simd::Lerp3Uniform(e, f, w16); }
    uint32_t One(uint32_t, uint32_t e, uint32_t f) const { return Lerp3(e, f, w); }
};

// Two keyed opaque sprites at opacity 255 on an opaque target: a keyed pixel shows the target.
void KeyPair(const PairArea& a, const PairState& s, uint32_t w) {
    WalkPair(a, [&](uint32_t& d, uint32_t e, uint32_t f) {
        const uint32_t l = e == s.key1 ? d : e;
        const uint32_t r = f == s.key2 ? d : f;
        if (l == r) {
            d = r;
        } else if (w == 0) {
            d = l;
        } else if (w == 255) {
            d = r;
        } else {
            d = BlendOpaque(l, r, w);
        }
    });
}

// One channel of the plain alpha-pair routine; t and m are the presences of E and F, not both 0.
inline uint32_t AlphaPairChannel(uint32_t d, uint32_t e, uint32_t f, uint32_t t, uint32_t m, uint32_t w) {
    if (t > 0 && m > 0) {
        if (t + m == 510) return Div255(e * (255 - w) + f * w);
        return ((e * t + d * (255 - t)) * (255 - w) + (f * m + d * (255 - m)) * w) / 65025;
    }
    // One sprite alone: the target moved toward it by its presence times its share of the weight.
    const int32_t share = static_cast<int32_t>(t > 0 ? Div255(t * (255 - w)) : Div255(m * w));
    const int32_t s = static_cast<int32_t>(t > 0 ? e : f);
    const int32_t di = static_cast<int32_t>(d);
    return static_cast<uint32_t>((di * 255 + (s - di) * share) / 255);
}

// Two sprites with source alpha at opacity 255 on an opaque target; with `keyed` both keys apply.
void AlphaPair(const PairArea& a, const PairState& s, uint32_t w, bool keyed) {
    WalkPair(a, [&](uint32_t& d, uint32_t e, uint32_t f) {
        const uint32_t t = keyed && e == s.key1 ? 0 : ChA(e);
        const uint32_t m = keyed && f == s.key2 ? 0 : ChA(f);
        if (t == 0 && m == 0) return;
        d = MakeArgb(0xFF, AlphaPairChannel(ChR(d), ChR(e), ChR(f), t, m, w),
                     AlphaPairChannel(ChG(d), ChG(e), ChG(f), t, m, w),
                     AlphaPairChannel(ChB(d), ChB(e), ChB(f), t, m, w));
    });
}

// The SIMD form of the alpha pair: each source laid over the target by its own alpha (Lerp4 by
// Weight(alpha), which gives the target at alpha 0 and the source at 255), then the two results
// mixed by Weight(w) keeping the first one's alpha. Where both alphas are 0 both results are the
// target pixel, so the mix leaves it as it is without a test.
struct AlphaPairKernel {
    uint32_t w;
    __m128i w16;
    explicit AlphaPairKernel(uint32_t weight)
        : w(Weight(weight)), w16(_mm_set1_epi16(static_cast<int16_t>(Weight(weight)))) {}
    __m128i Vec(__m128i d, __m128i e, __m128i f) const {
        const __m128i none = _mm_setzero_si128();
        const __m128i c1 = simd::Lerp4BySourceAlphaFull(d, e, none, false);
        const __m128i c2 = simd::Lerp4BySourceAlphaFull(d, f, none, false);
        return simd::Lerp3Uniform(c1, c2, w16);
    }
    uint32_t One(uint32_t d, uint32_t e, uint32_t f) const {
        const uint32_t t = ChA(e), m = ChA(f);
        if (t == 0 && m == 0) return d;
        const uint32_t c1 = t == 0 ? d : t == 255 ? e : Lerp4(d, e, Weight(t));
        const uint32_t c2 = m == 0 ? d : m == 255 ? f : Lerp4(d, f, Weight(m));
        return Lerp3(c1, c2, w);
    }
};

// True when the width x height area at (x, y) lies inside the canvas.
bool AreaInside(const TBitmap32& canvas, int32_t x, int32_t y, int32_t width, int32_t height) {
    return canvas.Pixels() != nullptr && x >= 0 && y >= 0 &&
           static_cast<int64_t>(x) + width <= canvas.Width() &&
           static_cast<int64_t>(y) + height <= canvas.Height();
}

// ---- The cross-fade's clipping --------------------------------------------------------------------

// A sprite cut for an unstretched draw: where it lands and the part of its picture drawn there.
struct Placed {
    bool visible = false;
    int32_t x = 0;
    int32_t y = 0;
    TRect source;
    TRect Target() const { return TRect(x, y, source.Width(), source.Height()); }
};

// The source rectangle cut to the picture, then the draw at (x, y) cut to the target's clipping
// rectangle. The clipping rectangle is taken within the canvas, so that a clip set wider than the
// canvas never lets a blit write outside it.
Placed PlaceUnstretched(const TBitmap32& target, int32_t x, int32_t y, const TSurfaceSprite& sprite) {
    Placed p;
    const TBitmap32* picture = sprite.GetBitmap();
    if (picture == nullptr || picture->Pixels() == nullptr || target.Pixels() == nullptr) return p;
    TRect source = sprite.GetSrcRect();
    if (!IntersectClip(TRect(0, 0, picture->Width(), picture->Height()), source)) return p;
    TRect clip;
    if (!DrawableClip(target, clip)) return p;
    TPoint at(x, y);
    if (!ClipBlit(clip, at, source)) return p;
    p.visible = true;
    p.source = source;
    p.x = at.x;
    p.y = at.y;
    return p;
}

// The unstretched plain blit of the part of a placed sprite that lands on `area` (a part of its
// target rectangle), through the plain tables whatever the sprite's stretched and colour-fill bits.
void BlitPart(TBitmap32& target, const TSurfaceSprite& sprite, const Placed& p, const TRect& area) {
    sprite.Blit(target, area.left, area.top, area.Offset(p.source.left - p.x, p.source.top - p.y));
}

// The parts of a placed sprite outside the overlap, as bands above, beside and below it; every pixel
// of the sprite's target rectangle outside the overlap belongs to exactly one band.
void BlitAround(TBitmap32& target, const TSurfaceSprite& sprite, const Placed& p, const TRect& overlap) {
    const TRect t = p.Target();
    BlitPart(target, sprite, p, TRect::FromEdges(t.left, t.top, t.right, overlap.top));
    BlitPart(target, sprite, p, TRect::FromEdges(t.left, overlap.top, overlap.left, overlap.bottom));
    BlitPart(target, sprite, p, TRect::FromEdges(overlap.right, overlap.top, t.right, overlap.bottom));
    BlitPart(target, sprite, p, TRect::FromEdges(t.left, overlap.bottom, t.right, t.bottom));
}

// ---- Shrink ----------------------------------------------------------------------------------------

// The box filter's edges along one direction: target pixel k starts at source position P(k) / 256,
// P(k) = floor(k * sourceSize * 256 / targetSize); `divisor` = floor(sourceSize * 256 / targetSize).
struct BoxEdges {
    std::vector<int32_t> index;      // P(k) >> 8
    std::vector<uint32_t> fraction;  // P(k) & 255
    uint64_t divisor = 0;

    BoxEdges(int32_t sourceSize, int32_t targetSize)
        : index(static_cast<size_t>(targetSize) + 1), fraction(static_cast<size_t>(targetSize) + 1) {
        // k * span / targetSize taken as k * whole + k * rest / targetSize, which stays in 64 bits.
        const int64_t span = static_cast<int64_t>(sourceSize) * 256;
        const int64_t whole = span / targetSize, rest = span % targetSize;
        for (int32_t k = 0; k <= targetSize; ++k) {
            const int64_t p = k * whole + k * rest / targetSize;
            index[k] = static_cast<int32_t>(p >> 8);
            fraction[k] = static_cast<uint32_t>(p & 255);
        }
        divisor = static_cast<uint64_t>(whole);
    }
};

// Target pixel k of a line of source pixels `stride` pixels apart: the weighted average of the
// pixels it covers, each channel separately. The first covered pixel counts by the part of it that
// is covered, the ones after it fully, and the next pixel by the part reaching into it.
uint32_t BoxAverage(const uint32_t* line, intptr_t stride, const BoxEdges& edges, int32_t k) {
    uint64_t a = 0, r = 0, g = 0, b = 0;
    auto add = [&](int32_t i, uint32_t weight) {
        const uint32_t p = line[i * stride];
        a += uint64_t{ChA(p)} * weight;
        r += uint64_t{ChR(p)} * weight;
        g += uint64_t{ChG(p)} * weight;
        b += uint64_t{ChB(p)} * weight;
    };
    const int32_t first = edges.index[k], next = edges.index[k + 1];
    add(first, 256 - edges.fraction[k]);
    for (int32_t i = first + 1; i < next; ++i) add(i, 256);
    if (edges.fraction[k + 1] != 0) add(next, edges.fraction[k + 1]);
    const uint64_t q = edges.divisor;
    return MakeArgb(static_cast<uint32_t>(a / q), static_cast<uint32_t>(r / q), static_cast<uint32_t>(g / q),
                    static_cast<uint32_t>(b / q));
}

}  // namespace

void CrossFadeOverlap(TBitmap32& target, int32_t x, int32_t y, const TSurfaceSprite& sprite1, int32_t sx1,
                      int32_t sy1, const TSurfaceSprite& sprite2, int32_t sx2, int32_t sy2, int32_t width,
                      int32_t height, uint32_t opacity, uint32_t weight) {
    const uint32_t o = std::min<uint32_t>(opacity, 255);
    const uint32_t w = std::min<uint32_t>(weight, 255);
    if (o == 0 || width <= 0 || height <= 0) return;
    const TBitmap32* picture1 = sprite1.GetBitmap();
    const TBitmap32* picture2 = sprite2.GetBitmap();
    if (picture1 == nullptr || picture2 == nullptr) return;
    if (!AreaInside(target, x, y, width, height) || !AreaInside(*picture1, sx1, sy1, width, height) ||
        !AreaInside(*picture2, sx2, sy2, width, height))
        return;

    PairArea a;
    a.dst = target.PixelPtr(x, y);
    a.dstPitch = target.Pitch();
    a.e = picture1->PixelPtr(sx1, sy1);
    a.ePitch = picture1->Pitch();
    a.f = picture2->PixelPtr(sx2, sy2);
    a.fPitch = picture2->Pitch();
    a.width = width;
    a.height = height;

    PairState s;
    s.alpha1 = sprite1.IsSrcAlpha() != 0;
    s.alpha2 = sprite2.IsSrcAlpha() != 0;
    s.keyed1 = sprite1.IsColorKey() != 0;
    s.keyed2 = sprite2.IsColorKey() != 0;
    s.key1 = sprite1.GetColorKey();
    s.key2 = sprite2.GetColorKey();

    const bool alphaTarget = target.HasAlpha();
    if (o < 255) return GeneralPair(a, s, o, w, true);

    const bool bothAlpha = s.alpha1 && s.alpha2, noAlpha = !s.alpha1 && !s.alpha2;
    const bool bothKeys = s.keyed1 && s.keyed2, noKeys = !s.keyed1 && !s.keyed2;
    if (noAlpha && noKeys) {
        if (gPixelMmxFlag) return WalkPairSimd(a, OpaquePairKernel(w));
        return OpaquePair(a, w);
    }
    // On an alpha target the remaining pairs give exactly the general routine's results.
    if (alphaTarget) return GeneralPair(a, s, o, w, true);
    if (bothAlpha && noKeys) {
        if (gPixelMmxFlag) return WalkPairSimd(a, AlphaPairKernel(w));
        return AlphaPair(a, s, w, false);
    }
    if (bothAlpha && bothKeys) return AlphaPair(a, s, w, true);
    if (noAlpha && bothKeys) return KeyPair(a, s, w);
    GeneralPair(a, s, o, w, false);
}

void CrossFade(TBitmap32& target, int32_t x1, int32_t y1, TSurfaceSprite& sprite1, int32_t x2, int32_t y2,
               TSurfaceSprite& sprite2, int32_t weight) {
    if (weight == 0) {
        DrawSurfaceSprite(target, x1, y1, sprite1);
        return;
    }
    if (weight >= 255) {
        DrawSurfaceSprite(target, x2, y2, sprite2);
        return;
    }
    CrossFadeMix(target, x1, y1, sprite1, x2, y2, sprite2, weight);
}

void CrossFadeMix(TBitmap32& target, int32_t x1, int32_t y1, TSurfaceSprite& sprite1, int32_t x2, int32_t y2,
                  TSurfaceSprite& sprite2, int32_t weight) {
    if (weight <= 0 || weight >= 255) return;
    const Placed p1 = PlaceUnstretched(target, x1, y1, sprite1);
    const Placed p2 = PlaceUnstretched(target, x2, y2, sprite2);
    if (!p1.visible && !p2.visible) return;
    if (sprite1.GetSubBlend() != TSurfaceSprite::kNormal || sprite1.GetSubBlend() != sprite2.GetSubBlend() ||
        sprite1.GetOpacity() != sprite2.GetOpacity())
        return;

    const uint32_t o = sprite1.GetOpacity();
    const uint32_t w = static_cast<uint32_t>(weight);
    sprite1.SetOpacity(Div255((255 - w) * o));
    sprite2.SetOpacity(Div255(w * o));

    TRect overlap;
    if (p1.visible && p2.visible && IntersectRects(p1.Target(), p2.Target(), overlap)) {
        BlitAround(target, sprite1, p1, overlap);
        BlitAround(target, sprite2, p2, overlap);
        CrossFadeOverlap(target, overlap.left, overlap.top, sprite1, p1.source.left + overlap.left - p1.x,
                         p1.source.top + overlap.top - p1.y, sprite2, p2.source.left + overlap.left - p2.x,
                         p2.source.top + overlap.top - p2.y, overlap.Width(), overlap.Height(), o, w);
    } else {
        if (p1.visible) BlitPart(target, sprite1, p1, p1.Target());
        if (p2.visible) BlitPart(target, sprite2, p2, p2.Target());
    }

    sprite1.SetOpacity(o);
    sprite2.SetOpacity(o);
}

void ShrinkArea(TBitmap32& target, int32_t x, int32_t y, const TBitmap32& picture, const TRect& source,
                int32_t width, int32_t height) {
    if (width <= 0 || height <= 0 || source.left < 0 || source.top < 0) return;
    if (source.IsEmpty() || source.right > picture.Width() || source.bottom > picture.Height()) return;
    const int32_t sw = source.Width(), sh = source.Height();
    // A target larger than the source would leave target pixels covering less than one source pixel,
    // which the edge weights do not allow for (and past 256 times the divisor would be 0).
    if (width > sw || height > sh) return;
    if (picture.Pixels() == nullptr || !AreaInside(target, x, y, width, height)) return;

    TBitmap32 columns;
    if (!columns.Create(width, sh)) return;
    const BoxEdges across(sw, width);
    for (int32_t row = 0; row < sh; ++row) {
        const uint32_t* line = picture.PixelPtr(source.left, source.top + row);
        uint32_t* out = columns.PixelPtr(0, row);
        for (int32_t i = 0; i < width; ++i) out[i] = BoxAverage(line, 1, across, i);
    }
    const BoxEdges down(sh, height);
    const intptr_t stride = columns.Pitch() / 4;
    for (int32_t j = 0; j < height; ++j) {
        uint32_t* out = target.PixelPtr(x, y + j);
        for (int32_t i = 0; i < width; ++i) out[i] = BoxAverage(columns.PixelPtr(i, 0), stride, down, j);
    }
}
