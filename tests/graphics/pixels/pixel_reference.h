/*
 * Computes the pixels a drawing call should leave behind, on 32-bit words with alpha in the top
 * byte, then red, green and blue. Small channel formulas are combined by Rule into the blends;
 * BlitPixel picks a formula or a rule from the table number and the sprite's flags, and Blit
 * applies it over a rectangle. Lines, circles and triangles go through PixelRule instead, and
 * rectangle fills through FillPixel. The functions keep no state between calls: the canvas passed
 * in is changed in place, and the later result depends on what earlier draws left there.
 */
#pragma once
// A straightforward per-pixel reference model of the pixel engine, the oracle of the graphics tests.
// It works pixel by pixel with plain integer division (no multiply-shift tricks, no tables, no SIMD),
// so a wrong shortcut in the engine cannot hide in a shared helper. Both forms are modelled:
// `simd` selects the SIMD ("MMX") form's arithmetic where it differs.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace ref {

// Channels are widened to 32 bits so that products such as 255 * 255 * 255 in BlendArgb fit before
// the division.
struct Px {
    uint32_t a, r, g, b;
};
inline Px Split(uint32_t p) {
    return {p >> 24, (p >> 16) & 255, (p >> 8) & 255, p & 255};
}
// Nothing is masked here, so a channel above 255 would spill into its neighbour; callers must
// bring values into range first.
inline uint32_t Join(Px p) {
    return (p.a << 24) | (p.r << 16) | (p.g << 8) | p.b;
}
inline uint32_t Join(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return Join(Px{a, r, g, b});
}
inline uint32_t Alpha(uint32_t p) {
    return p >> 24;
}
inline uint32_t Rgb(uint32_t p) {
    return p & 0xFFFFFF;
}
inline uint32_t WithAlpha(uint32_t p, uint32_t a) {
    return Rgb(p) | (a << 24);
}

// ---- Primitives --------------------------------------------------------------------------------------

inline uint32_t D255(uint32_t v) {
    return v / 255;
}

// Both products are summed before the one truncating division. With d = 16, s = 255 and a = 128 a
// channel is (2032 + 32640) / 255 = 135. The result has alpha 255 whatever d and s carry.
inline uint32_t BlendOpaque(uint32_t d, uint32_t s, uint32_t a) {
    Px x = Split(d), y = Split(s);
    auto mix = [a](uint32_t u, uint32_t v) { return (u * (255 - a) + v * a) / 255; };
    return Join(255, mix(x.r, y.r), mix(x.g, y.g), mix(x.b, y.b));
}

// The target's share is its own alpha times what the source leaves over. For dA = sA = 128, k is
// 128 * 127 = 16256 and the new alpha is (32640 + 16256) / 255 = 191. The colour sums are divided
// by 255 * 255, not by the new alpha. With dA = 255 the general formula gives the same numbers as
// the early return.
inline uint32_t BlendArgb(uint32_t dA, uint32_t d, uint32_t sA, uint32_t s) {
    if (dA == 255) return BlendOpaque(d, s, sA);
    Px x = Split(d), y = Split(s);
    const uint32_t k = dA * (255 - sA);
    auto mix = [&](uint32_t u, uint32_t v) { return (sA * 255 * v + k * u) / 65025; };
    return Join((sA * 255 + k) / 255, mix(x.r, y.r), mix(x.g, y.g), mix(x.b, y.b));
}

// The alpha byte comes back as 0 so that the caller can OR in the alpha it wants to keep.
inline uint32_t SatAdd(uint32_t p, uint32_t q) {
    Px x = Split(p), y = Split(q);
    return Join(0, std::min(x.r + y.r, 255u), std::min(x.g + y.g, 255u), std::min(x.b + y.b, 255u));
}
// The channels are unsigned, so they are compared before subtracting; a negative difference would
// wrap to a huge value.
inline uint32_t SatSub(uint32_t p, uint32_t q) {
    Px x = Split(p), y = Split(q);
    auto sub = [](uint32_t u, uint32_t v) { return u > v ? u - v : 0u; };
    return Join(0, sub(x.r, y.r), sub(x.g, y.g), sub(x.b, y.b));
}
inline uint32_t Scale(uint32_t p, uint32_t a) {
    Px x = Split(p);
    return Join(0, x.r * a / 255, x.g * a / 255, x.b * a / 255);
}
// Alpha is multiplied too, so a tinted pixel carries the sprite's opacity in its alpha byte.
inline uint32_t Modulate(uint32_t p, uint32_t m) {
    Px x = Split(p), y = Split(m);
    return Join(x.a * y.a / 255, x.r * y.r / 255, x.g * y.g / 255, x.b * y.b / 255);
}
// Below full weight the target is darkened by a share of itself. For d = 255, s = 0 and a = 128, k
// is 128, y is 32640 and the result is 255 - 32639 / 255 = 128. Zero is handled apart because y -
// 1 would wrap.
inline uint32_t MulCore(uint32_t d, uint32_t s, uint32_t a) {
    if (a == 255) return d * s / 255;
    const uint32_t k = a - a * s / 255;
    const uint32_t y = k * d;
    return y == 0 ? d : d - (y - 1) / 255;
}

// Stretches 0-255 to 0-256 so that full alpha replaces the target completely when dividing by 256:
// 127 stays 127, 128 becomes 129 and 255 becomes 256.
inline uint32_t Weight(uint32_t a) {
    return a + (a >> 7);
}
// w must not exceed 256, or 256 - w wraps.
inline uint32_t L256(uint32_t d, uint32_t s, uint32_t w) {
    return (d * (256 - w) + s * w) / 256;
}
// Keeps the target's alpha, whereas Lerp4 blends alpha like a colour channel. The SIMD branches of
// BlitPixel differ in which of the two they use.
inline uint32_t Lerp3(uint32_t d, uint32_t s, uint32_t w) {
    Px x = Split(d), y = Split(s);
    return Join(x.a, L256(x.r, y.r, w), L256(x.g, y.g, w), L256(x.b, y.b, w));
}
inline uint32_t Lerp4(uint32_t d, uint32_t s, uint32_t w) {
    Px x = Split(d), y = Split(s);
    return Join(L256(x.a, y.a, w), L256(x.r, y.r, w), L256(x.g, y.g, w), L256(x.b, y.b, w));
}
// Both factors are stretched first, so 255 with 255 gives the full 256, and 128 with 128 gives 129
// * 129 / 256 = 65.
inline uint32_t Combined(uint32_t a, uint32_t c) {
    return Weight(a) * Weight(c) / 256;
}

// ---- The sixteen rules --------------------------------------------------------------------------------

enum Sub { kNormal = 0, kAdd = 2, kSubtract = 4, kMultiply = 6 };

// Effective alpha; 0 means "the pixel stays".
inline uint32_t Eff(uint32_t s, uint32_t c) {
    uint32_t a = Alpha(s);
    if (a == 0 || c == 0) return 0;
    // Truncation can turn two non-zero inputs into 0, for example 1 * 100 / 255, so callers test
    // the result and not the inputs.
    if (c < 255) a = a * c / 255;
    return a;
}

inline uint32_t MulPixel(uint32_t d, uint32_t s, uint32_t a) {
    Px x = Split(d), y = Split(s);
    return Join(0, MulCore(x.r, y.r, a), MulCore(x.g, y.g, a), MulCore(x.b, y.b, a));
}

// rule(d, s, c) for a sub-blend, with or without source alpha, on an alpha or an opaque target.
inline uint32_t Rule(int sub, bool srcAlpha, bool alphaTarget, uint32_t d, uint32_t s, uint32_t c) {
    const uint32_t dA = Alpha(d);
    switch (sub) {
        case kNormal:
            if (!alphaTarget) {
                if (!srcAlpha) return c == 0 ? d : c == 255 ? s : BlendOpaque(d, s, c);
                const uint32_t a = Eff(s, c);
                return a == 0 ? d : a == 255 ? s : BlendOpaque(d, s, a);
            }
            if (!srcAlpha) {
                if (c == 0) return d;
                if (c == 255) return s;
                // Without source alpha a transparent target takes the colour at full alpha even
                // when c is partial; the source-alpha branch below stores the effective alpha
                // instead.
                if (dA == 0) return WithAlpha(s, 255);
                return BlendArgb(dA, d, c, s);
            } else {
                const uint32_t a = Eff(s, c);
                if (a == 0) return d;
                if (a == 255) return s;
                if (dA == 0) return WithAlpha(s, a);
                return BlendArgb(dA, d, a, s);
            }
        case kAdd:
        case kSubtract: {
            auto op = [sub](uint32_t p, uint32_t q) { return sub == kAdd ? SatAdd(p, q) : SatSub(p, q); };
            // Black adds or subtracts nothing, so the pixel stays as it is. This must come before
            // the dA test: a transparent target with leftover colour is kept under black but
            // becomes 0 under any other colour that has weight.
            if (Rgb(s) == 0) return d;
            uint32_t a = c;
            if (srcAlpha) {
                a = Eff(s, c);
                if (a == 0) return d;
            } else if (c == 0) {
                return d;
            }
            if (alphaTarget && dA == 0) return 0;
            const uint32_t t = a == 255 ? Rgb(s) : Scale(s, a);
            // SatAdd and SatSub return alpha 0, so the target's alpha is put back here, or 255 on
            // an opaque target.
            return op(alphaTarget ? Rgb(d) : d, t) | ((alphaTarget ? dA : 255u) << 24);
        }
        // Sub-blend 6, multiply, lands here.
        default: {
            uint32_t a = c;
            if (srcAlpha) {
                a = Eff(s, c);
                if (a == 0) return d;
            } else if (c == 0) {
                return d;
            }
            if (!alphaTarget) return MulPixel(d, s, a) | 0xFF000000u;
            if (dA == 0) return 0;
            // The two coverages are united: 128 over 128 gives 128 + 128 - 64 = 192.
            const uint32_t outA = a == 255 ? 255 : dA + a - dA * a / 255;
            return MulPixel(d, s, a) | (outA << 24);
        }
    }
}

// ---- Sprite state as the routines see it ----------------------------------------------------------

struct Mask {
    int w = 0, h = 0;
    std::vector<uint8_t> values;  // w * h, row by row
    // A plain declaration leaves these entries unset, so fill them before WeightAt is called.
    uint8_t table[256];
    bool present = true;
    // The mask repeats across the target, counted from the target's origin: with w = 4, X = 9
    // reads column 1. X and Y must not be negative, because % keeps the sign, and w and h must not
    // be 0.
    uint32_t WeightAt(int X, int Y) const { return table[values[(Y % h) * w + (X % w)]]; }
};

// Bit 1 of flag means colour key, bits 2 and 4 hold the sub-blend with the same values as enum
// Sub, bit 8 means source alpha and bit 16 means mask. The mask is only pointed to and must
// outlive the draw.
struct Sprite {
    uint32_t flag = 0;  // low five bits: the table index; 0x200 tint
    uint32_t key = 0;
    uint32_t fill = 0xFF000000u;
    uint32_t modulation = 0xFFFFFFFFu;
    const Mask* mask = nullptr;
    uint32_t Opacity() const { return modulation >> 24; }
    bool Keyed() const { return flag & 1; }
    int SubBlend() const { return static_cast<int>(flag & 6); }
    bool SrcAlpha() const { return flag & 8; }
    bool Masked() const { return flag & 16; }
    // A white modulation would leave the colours unchanged, so it counts as no tint and the
    // untinted arithmetic applies.
    bool Tint() const { return (flag & 0x200) && Rgb(modulation) != 0xFFFFFF; }
};

// One target pixel d under source pixel s and mask weight m, for table t (0-7) and the given form.
// Returns the new target pixel.
inline uint32_t BlitPixel(int t, bool simd, const Sprite& sp, uint32_t d, uint32_t s, uint32_t m) {
    const int index = static_cast<int>(sp.flag & 31);
    const uint32_t o = sp.Opacity();
    // Even tables draw on an alpha target, tables 4 to 7 draw the fill colour instead of the
    // picture's, and 2, 3, 6 and 7 stretch. Table 6 is thus a stretched fill on an alpha target.
    const bool alphaTarget = (t & 1) == 0;
    const bool fill = t >= 4;
    const bool stretched = t == 2 || t == 3 || t == 6 || t == 7;
    const int sub = sp.SubBlend();
    const uint32_t F = sp.fill;
    if (o == 0) return d;
    if (fill && Alpha(F) == 0) return d;
    // The whole word is compared, so a pixel with the key's colour but another alpha is still
    // drawn.
    if (sp.Keyed() && s == sp.key) return d;
    auto cov = [F](uint32_t v) { return WithAlpha(F, v * Alpha(F) / 255); };

    if (fill) {
        if (!stretched && !alphaTarget && index == 1) return o == 255 ? F : BlendOpaque(d, F, o);
        if (!stretched && !alphaTarget && index == 8) {
            // Nothing is truncated until all three factors are multiplied, unlike passing cov
            // through Eff. Source alpha 254, opacity 200 and fill alpha 2 give 1 here, while the
            // two-step way gives 1 and then 0.
            const uint32_t v = o == 255 ? Alpha(s) * Alpha(F) / 255 : (Alpha(s) * o * Alpha(F) / 255) / 255;
            if (v == 0) return d;
            return v == 255 ? F : BlendOpaque(d, F, v);
        }
        if (sp.Masked()) {
            if (m == 0) return d;
            uint32_t v = m;
            // Stretched masked routines weigh the mask by the source alpha even when the sprite's
            // source-alpha bit is off.
            if (sp.SrcAlpha() || stretched) {
                v = Alpha(s) * m / 255;
                if (v == 0) return d;
            }
            return Rule(sub, true, alphaTarget, d, cov(v), o);
        }
        // An unstretched fill honours a partly transparent fill colour by itself; a stretched one
        // without source alpha is weighted by the opacity alone.
        const bool ruleAlpha = sp.SrcAlpha() || (!stretched && Alpha(F) < 255);
        return Rule(sub, ruleAlpha, alphaTarget, d, sp.SrcAlpha() ? cov(Alpha(s)) : F, o);
    }

    if (sp.Masked() && !(index == 16 && !stretched)) {
        // Generic masked routines (and every masked stretched routine).
        if (m == 0) return d;
        uint32_t a = m;
        if (sp.SrcAlpha() || stretched) {
            a = Alpha(s) * m / 255;
            if (a == 0) return d;
        }
        // The weight is placed in the alpha byte so that the source-alpha form of Rule applies it
        // together with the opacity.
        return Rule(sub, true, alphaTarget, d, WithAlpha(s, a), o);
    }

    // These four indices are the plain blends that have arithmetic of their own below; the others
    // go through Rule.
    const bool special = index == 0 || index == 1 || index == 8 || index == 16;
    if (!special) {
        if (sp.Tint() && !(stretched && alphaTarget))
            return Rule(sub, sp.SrcAlpha(), alphaTarget, d, Modulate(s, sp.modulation), 255);
        // Table 2 ignores the tint and comes here with the unchanged source pixel.
        return Rule(sub, sp.SrcAlpha(), alphaTarget, d, s, o);
    }

    // Masked sprites have returned by now, so a stretched index can only be 0, 1 or 8.
    if (stretched) {
        if (alphaTarget) {
            if (index == 8) return Rule(kNormal, true, true, d, s, o);
            return o == 255 ? (s | 0xFF000000u) : Rule(kNormal, false, true, d, s, o);
        }
        // Modulate has already put the opacity into alpha, so o is not applied again. This alpha
        // counts even for indices 0 and 1, which otherwise ignore the source's.
        if (sp.Tint()) {
            const uint32_t tt = Modulate(s, sp.modulation);
            if (Alpha(tt) == 0) return d;
            return Alpha(tt) == 255 ? tt : BlendOpaque(d, tt, Alpha(tt));
        }
        if (index == 8) {
            if (o == 255) {
                if (Alpha(s) == 0) return d;
                if (Alpha(s) == 255) return s;
                // The SIMD form blends the alpha byte as well, while the plain form writes 255.
                return simd ? Lerp4(d, s, Weight(Alpha(s))) : BlendOpaque(d, s, Alpha(s));
            }
            if (simd) return Alpha(s) == 0 ? d : Lerp3(d, s, Combined(Alpha(s), o));
            return Rule(kNormal, true, false, d, s, o);
        }
        // SIMD index 0 forces alpha to 255; index 1 and the plain form copy the source word with
        // the alpha it has.
        if (o == 255) return simd && index == 0 ? (s | 0xFF000000u) : s;
        return simd ? Lerp3(d, s, Weight(o)) : BlendOpaque(d, s, o);
    }

    if (alphaTarget) {
        if (index == 8) return Rule(kNormal, true, true, d, s, o);
        if (index == 16) {
            // For index 16 the mask weight takes the place of the source alpha, which is not read.
            const uint32_t a = o == 255 ? m : m * o / 255;
            if (a == 0) return d;
            if (a == 255) return s | 0xFF000000u;
            if (Alpha(d) == 0) return WithAlpha(s, a);
            return BlendArgb(Alpha(d), d, a, s);
        }
        if (o == 255) return simd && index == 0 ? (s | 0xFF000000u) : s;
        return Alpha(d) > 0 ? BlendArgb(Alpha(d), d, o, s) : WithAlpha(s, o);
    }

    // Table 1.
    if (sp.Tint() && index != 16) {
        const Px x = Split(s), mm = Split(sp.modulation);
        // Unlike Modulate this leaves the source alpha alone, because the opacity is applied
        // separately in the lines below.
        const uint32_t tt = Join(x.a, x.r * mm.r / 255, x.g * mm.g / 255, x.b * mm.b / 255);
        if (index == 8) return Alpha(s) == 0 ? d : BlendOpaque(d, tt, Alpha(s) * o / 255);
        return o == 255 ? (tt | 0xFF000000u) : BlendOpaque(d, tt, o);
    }
    switch (index) {
        case 0:
        case 1:
            if (o == 255) return simd && index == 0 ? (s | 0xFF000000u) : s;
            return simd ? Lerp3(d, s, Weight(o)) : BlendOpaque(d, s, o);
        case 8:
            if (Alpha(s) == 0) return d;
            if (o == 255) {
                // The SIMD form takes the source colour but keeps the target's alpha; the plain
                // form copies the source word.
                if (Alpha(s) == 255) return simd ? WithAlpha(s, Alpha(d)) : s;
                return simd ? Lerp4(d, s, Weight(Alpha(s))) : BlendOpaque(d, s, Alpha(s));
            }
            return simd ? Lerp3(d, s, Combined(Alpha(s), o)) : Rule(kNormal, true, false, d, s, o);
        default:  // 16
            if (m == 0) return d;
            if (o == 255) {
                // Here it is the plain form that forces alpha to 255 and the SIMD form that copies
                // the source word, the reverse of index 0.
                if (m == 255) return simd ? s : (s | 0xFF000000u);
                return simd ? Lerp4(d, s, Weight(m)) : BlendOpaque(d, s, m);
            }
            if (simd) return Lerp3(d, s, Combined(m, o));
            {
                const uint32_t a = m * o / 255;
                return a == 0 ? d : BlendOpaque(d, s, a);
            }
    }
}

// True when the table's routine for this sprite maps columns and rows through the SIMD forms'
// exact index tables (only table 3's SIMD routines for indices 0, 1 and 8 without tint).
inline bool UsesIndexTables(int t, bool simd, const Sprite& sp) {
    const int index = static_cast<int>(sp.flag & 31);
    return simd && t == 3 && (index == 0 || index == 1 || index == 8) && !sp.Tint();
}

// Source index for target index k of n, over a source extent of `src`.
inline int SourceIndex(bool exact, int k, int n, int src) {
    // The two ways differ where the truncated 16.16 step falls just short. For k = 3, n = 6 and
    // src = 2 the exact form gives 1, but the step is 21845 and 65535 >> 16 is 0. The 64-bit casts
    // keep the products from overflowing, and n must not be 0.
    if (exact) return static_cast<int>(static_cast<int64_t>(k) * src / n);
    const int64_t step = (static_cast<int64_t>(src) << 16) / n;
    return static_cast<int>((k * step) >> 16);
}

// A canvas as a plain vector, row by row.
struct Canvas {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    // There is no bounds check. Blit does not clip either, so its caller must keep both rectangles
    // inside their canvases.
    uint32_t& At(int x, int y) { return px[static_cast<size_t>(y) * w + x]; }
    uint32_t At(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

// The whole blit: the picture's rectangle (l, t, r, b) drawn at (x, y), at width x height for the
// stretched tables.
inline void Blit(int table, bool simd, Canvas& target, int x, int y, const Sprite& sp, const Canvas& picture,
                 int l, int t, int r, int b, int width, int height) {
    const bool stretched = table == 2 || table == 3 || table == 6 || table == 7;
    // The unstretched tables ignore the width and height passed in and take the size of the
    // picture's rectangle.
    if (!stretched) {
        width = r - l;
        height = b - t;
    }
    // A masked sprite without a usable mask draws nothing, and the test also guards the pointer
    // read in the loop.
    if (sp.Masked() && (sp.mask == nullptr || !sp.mask->present)) return;
    // The choice depends on the table and the sprite, not on the pixel, so one answer serves the
    // whole blit.
    const bool exact = UsesIndexTables(table, simd, sp);
    for (int i = 0; i < height; ++i) {
        for (int j = 0; j < width; ++j) {
            const int sx = l + (stretched ? SourceIndex(exact, j, width, r - l) : j);
            const int sy = t + (stretched ? SourceIndex(exact, i, height, b - t) : i);
            // The mask is looked up by target position, so moving the sprite shows another part of
            // it. The 0 for unmasked sprites is not read by BlitPixel.
            const uint32_t m = sp.Masked() ? sp.mask->WeightAt(x + j, y + i) : 0;
            uint32_t& d = target.At(x + j, y + i);
            d = BlitPixel(table, simd, sp, d, picture.At(sx, sy), m);
        }
    }
}

// ---- Canvas operations ----------------------------------------------------------------------------

inline uint32_t PixelRule(uint32_t d, uint32_t c) {
    if (Alpha(c) == 0) return d;
    // An opaque colour, or any visible colour on a transparent pixel, is stored unchanged with its
    // own alpha.
    if (Alpha(c) == 255 || Alpha(d) == 0) return c;
    return BlendArgb(Alpha(d), d, Alpha(c), c);
}

// The right and bottom edges are outside the clip, as HLine's R - 1 and VLine's B - 1 show.
struct Clip {
    int l, t, r, b;
};

// Tests the canvas edges but takes no clip, so Circle, which draws through it, is not clipped
// either.
inline void SetPixel(Canvas& c, int x, int y, uint32_t colour) {
    if (x < 0 || y < 0 || x >= c.w || y >= c.h) return;
    c.At(x, y) = PixelRule(c.At(x, y), colour);
}

// Both ends are drawn. Just the clip's left and right edges are applied; y is tested against the
// canvas alone.
inline void HLine(Canvas& c, const Clip& clip, int x1, int x2, int y, uint32_t colour) {
    if (y < 0 || y >= c.h) return;
    if (x1 > x2) std::swap(x1, x2);
    const int L = std::max(clip.l, 0), R = std::min(clip.r, c.w);
    if (x1 < L) x1 = L;
    if (x2 < L) x2 = L;
    if (x2 >= R) x2 = R - 1;
    if (x1 >= R) x1 = R - 1;
    // A line wholly to one side has both ends moved to the same column, for example -9 to -3
    // becomes 0 to 0, and is dropped here. A line one pixel long is dropped by the same test.
    if (x2 - x1 <= 0) return;
    for (int x = x1; x <= x2; ++x) c.At(x, y) = PixelRule(c.At(x, y), colour);
}

// The upright counterpart of HLine: it applies just the clip's top and bottom, and again a single
// pixel draws nothing.
inline void VLine(Canvas& c, const Clip& clip, int x, int y1, int y2, uint32_t colour) {
    if (x < 0 || x >= c.w) return;
    if (y1 > y2) std::swap(y1, y2);
    const int T = std::max(clip.t, 0), B = std::min(clip.b, c.h);
    if (y1 < T) y1 = T;
    if (y2 < T) y2 = T;
    if (y2 >= B) y2 = B - 1;
    if (y1 >= B) y1 = B - 1;
    if (y2 - y1 <= 0) return;
    for (int y = y1; y <= y2; ++y) c.At(x, y) = PixelRule(c.At(x, y), colour);
}

inline void Circle(Canvas& c, int cx, int cy, int radius, uint32_t colour) {
    if (radius < 0) return;
    int err = radius, x = radius, y = 0;
    do {
        const int pts[8][2] = {{cx + x, cy + y}, {cx - x, cy + y}, {cx + x, cy - y}, {cx - x, cy - y},
                               {cx + y, cy + x}, {cx - y, cy + x}, {cx + y, cy - x}, {cx - y, cy - x}};
        // Mirrored points coincide where y is 0 or equals x, so a translucent colour is blended
        // there more than once. Radius 0 paints the centre eight times.
        for (auto& p : pts) SetPixel(c, p[0], p[1], colour);
        // This uses y before it is raised. When err turns negative, x moves in by one, and the
        // loop ends once y passes x, since the mirrored points cover the rest.
        err += 1 - 2 * y;
        ++y;
        if (err < 0) {
            err += 2 * x - 2;
            --x;
        }
    } while (x >= y);
}

// Walks the three edges to find the leftmost and rightmost x of each row, then fills the row with
// one HLine. Each pixel is therefore blended once, even where edges meet.
inline void Triangle(Canvas& c, const Clip& clip, int x1, int y1, int x2, int y2, int x3, int y3,
                     uint32_t colour) {
    const int top = std::min({y1, y2, y3}), bottom = std::max({y1, y2, y3});
    // The start values lie beyond any 16-bit coordinate in the opposite direction, so the first
    // visit to a row sets both ends, and an unvisited row stays empty because lo is above hi.
    std::vector<int> lo(c.h, 32767), hi(c.h, -32768);
    auto edge = [&](int xa, int ya, int xb, int yb) {
        const int dx = std::abs(xb - xa), dy = std::abs(yb - ya);
        auto visit = [&](int x, int y) {
            // Rows off the canvas are not stored, but the walk goes on, so the error term is right
            // when the edge enters the canvas.
            if (y < 0 || y >= c.h) return;
            lo[y] = std::min(lo[y], x);
            hi[y] = std::max(hi[y], x);
        };
        if (dy >= dx) {
            // Walking from the top down gives the same pixels whichever end comes first. From (0,
            // 0) to (2, 4), err starts at 2 and rows 0 to 4 visit x = 0, 0, 1, 1, 2.
            if (ya > yb) std::swap(xa, xb), std::swap(ya, yb);
            int x = xa, err = dy / 2;
            for (int y = ya; y <= yb; ++y) {
                visit(x, y);
                err -= dx;
                if (err < 0) x += xb >= xa ? 1 : -1, err += dy;
            }
        } else {
            // Flatter edges step along x, so one row may be visited many times; lo and hi keep its
            // outermost columns.
            if (xa > xb) std::swap(xa, xb), std::swap(ya, yb);
            int y = ya, err = dx / 2;
            for (int x = xa; x <= xb; ++x) {
                visit(x, y);
                err -= dy;
                if (err < 0) y += yb >= ya ? 1 : -1, err += dx;
            }
        }
    };
    edge(x1, y1, x2, y2);
    edge(x2, y2, x3, y3);
    edge(x3, y3, x1, y1);
    for (int y = std::max(top, 0); y <= std::min(bottom, c.h - 1); ++y) {
        int a = lo[y], b = hi[y];
        // A row that passes both sides has just its left end cut here, and HLine cuts the right. A
        // row wholly off one side ends with b below a and is skipped.
        if (a < 0) {
            a = 0;
        } else if (b >= c.w) {
            b = c.w - 1;
        }
        // HLine drops single pixels, so a row one pixel wide, such as a sharp tip, stays undrawn.
        if (b >= a) HLine(c, clip, a, b, y, colour);
    }
}

// The clipped rectangle of the rectangle operations; false when nothing is left.
inline bool ClipRect(const Canvas& c, const Clip& clip, int& l, int& t, int& r, int& b) {
    // The caller's edges are overwritten with the cut ones, so after a true answer the loops can
    // use them without further tests. On false they may be crossed.
    l = std::max({l, 0, clip.l});
    t = std::max({t, 0, clip.t});
    r = std::min({r, c.w, clip.r});
    b = std::min({b, c.h, clip.b});
    return r > l && b > t;
}

enum FillKind { kFill, kAlphaFill, kAddFill, kSubFill };

inline uint32_t FillPixel(FillKind kind, bool simd, uint32_t d, uint32_t F) {
    const uint32_t fa = Alpha(F);
    switch (kind) {
        case kFill:
            // Stores the colour even when its alpha is 0, unlike the blending kinds, which then
            // leave the pixel.
            return F;
        case kAlphaFill:
            if (fa == 0) return d;
            if (fa == 255) return F;
            // The SIMD form keeps the target's alpha, even 0, while the plain form lets a
            // transparent pixel take the fill colour and its alpha.
            if (simd) return Lerp3(d, F, Weight(fa));
            return Alpha(d) == 0 ? F : BlendArgb(Alpha(d), d, fa, F);
        default: {
            if (fa == 0) return d;
            auto op = [kind](uint32_t p, uint32_t q) {
                return kind == kAddFill ? SatAdd(p, q) : SatSub(p, q);
            };
            if (simd) {
                // Dividing by 256 rounds differently from Scale: a channel of 255 at alpha 127
                // gives 126 here and 127 in the plain form.
                const uint32_t w = Weight(fa);
                const Px f = Split(F);
                return op(d, Join(0, f.r * w / 256, f.g * w / 256, f.b * w / 256)) | (d & 0xFF000000u);
            }
            // Just the plain form skips transparent pixels; the SIMD form above changes their
            // colour and keeps alpha 0.
            if (Alpha(d) == 0) return d;
            const uint32_t t = fa == 255 ? Rgb(F) : Scale(F, fa);
            return op(Rgb(d), t) | (d & 0xFF000000u);
        }
    }
}

inline void FillRect(FillKind kind, bool simd, Canvas& c, const Clip& clip, int l, int t, int r, int b,
                     uint32_t F) {
    if (!ClipRect(c, clip, l, t, r, b)) return;
    for (int y = t; y < b; ++y)
        for (int x = l; x < r; ++x) c.At(x, y) = FillPixel(kind, simd, c.At(x, y), F);
}

inline void ToneRect(Canvas& c, const Clip& clip, int l, int t, int r, int b, uint32_t colour) {
    if (!ClipRect(c, clip, l, t, r, b)) return;
    const Px tone = Split(colour);
    for (int y = t; y < b; ++y) {
        for (int x = l; x < r; ++x) {
            const Px p = Split(c.At(x, y));
            // The weights 3, 4 and 1 add up to 8, so grey stays within 0-255 and white gives 255.
            const uint32_t g = (3 * p.r + 4 * p.g + p.b) / 8;
            // Adding 1 lets a tone of 255 keep the grey in full, while tone 0 gives 0; grey 200
            // with tone 127 gives 200 * 128 / 256 = 100. The pixel keeps its own alpha, and the
            // alpha of colour is not used.
            c.At(x, y) = Join(p.a, g * (tone.r + 1) / 256, g * (tone.g + 1) / 256, g * (tone.b + 1) / 256);
        }
    }
}

}  // namespace ref
