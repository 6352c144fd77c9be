/*
 * Compares the cross-fade and the box-filter shrink with slow per-pixel models written here, on
 * random pictures from fixed seeds. Overlap models a pixel covered by both sprites and picks the
 * arithmetic for it; FadeScene::Expected adds the pixels covered by one sprite through
 * ref::BlitPixel; ShrinkModel stands apart. Since the routines change the target in place, the
 * expected canvas has to be computed before the call. ScopedPixelForm selects the plain or SIMD
 * form, and the model has to be told the same form, as the two round differently. Fixed-colour
 * tests beside the random ones pin single cases and refused requests.
 */
#include "graphics/display/cross_fade.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "graphics/display/surface_sprite.h"
#include "graphics/pixels/bitmap32.h"
#include "graphics/pixels/surface_sprite_record.h"
#include "tests/graphics/pixels/graphics_test_support.h"

namespace {

// ---- Reference model of the cross-fade --------------------------------------------------------------
// Written pixel by pixel with plain division on top of the reference primitives of the pixel tests.

struct Side {
    bool alpha = false;
    bool keyed = false;
    uint32_t key = 0;
    // Compares the whole 32-bit word, so a pixel of the key's colour with another alpha byte is
    // not keyed out.
    bool Keyed(uint32_t p) const { return keyed && p == key; }
};

// These three helpers fix the two switches of ref::Rule: whether the alpha byte of s counts, and
// whether the target d has an alpha channel. c is the strength, 0 to 255, with which s goes over
// d.
uint32_t NormalToArgb(uint32_t d, uint32_t s, uint32_t c) {
    return ref::Rule(ref::kNormal, false, true, d, s, c);
}
uint32_t NormalAlphaToArgb(uint32_t d, uint32_t s, uint32_t c) {
    return ref::Rule(ref::kNormal, true, true, d, s, c);
}
uint32_t NormalAlphaToOpaque(uint32_t d, uint32_t s, uint32_t c) {
    return ref::Rule(ref::kNormal, true, false, d, s, c);
}

// The general routine; `alphaForm` is the form for a target with an alpha channel.
uint32_t General(bool alphaForm, const Side& s1, const Side& s2, uint32_t o, uint32_t w, uint32_t d,
                 uint32_t E, uint32_t F) {
    if (s1.alpha || s2.alpha) {
        // Presence of each sprite at this pixel, 0 to 255: a keyed-out pixel counts as absent, a
        // sprite without source alpha as full. With both absent the target word comes back
        // unchanged.
        const uint32_t h = s1.Keyed(E) ? 0 : s1.alpha ? ref::Alpha(E) : 255;
        const uint32_t g = s2.Keyed(F) ? 0 : s2.alpha ? ref::Alpha(F) : 255;
        if (h == 0 && g == 0) return d;
        uint32_t colour, J;
        if (h == 0) {
            colour = F;
            // 65025 is 255 * 255. A sprite alone is weakened by its own presence, its share of the
            // fade and the opacity: g = 128, w = 100, o = 255 gives 3264000 / 65025 = 50.
            J = g * w * o / 65025;
        } else if (g == 0) {
            colour = E;
            J = h * (255 - w) * o / 65025;
        } else if (h == 255 && g == 255) {
            colour = w == 0 ? E : w == 255 ? F : ref::BlendOpaque(E, F, w);
            J = o;
        } else {
            // k and w * g are the two sprites' parts and l their sum, which is above 0 because h
            // and g both are. With h = 255, g = 128, w = 128: k = 32385, w * g = 16384, l = 48769,
            // so F gets M = 85 of 255 in the colour, and at o = 255 the colour covers with J =
            // 191.
            const uint32_t k = (255 - w) * h, l = k + w * g;
            // The smaller part is the one divided and rounded down, so what is lost in rounding
            // goes to the sprite with the larger part.
            const uint32_t M = k < w * g ? 255 - k * 255 / l : w * g * 255 / l;
            colour = M == 0 ? E : M == 255 ? F : ref::BlendOpaque(E, F, M);
            J = o * l / 65025;
        }
        if (alphaForm) return NormalToArgb(d, colour, J);
        return J == 0 ? d : J == 255 ? colour : ref::BlendOpaque(d, colour, J);
    }
    // The opacity o is not needed here: Overlap asks for the opaque form only at opacity 255. A
    // keyed-out pixel is replaced by the target's, so the mix fades between the target and the
    // other sprite.
    if (!alphaForm) return NormalAlphaToOpaque(s1.Keyed(E) ? d : E, s2.Keyed(F) ? d : F, w);
    // The key is compared with the source word (the routine keys out exactly the pixels that the
    // plain blits key out), then the opaque source counts as fully covering.
    const uint32_t E1 = s1.Keyed(E) ? d : ref::WithAlpha(E, 255);
    const uint32_t F1 = s2.Keyed(F) ? d : ref::WithAlpha(F, 255);
    // The sprites are mixed by w first and the result goes over the target by o; at full opacity
    // the second step falls away.
    if (o == 255) return NormalAlphaToArgb(E1, F1, w);
    return NormalAlphaToArgb(d, NormalAlphaToArgb(E1, F1, w), o);
}

// The plain routine for two sprites with source alpha on an opaque target, t and m their presences.
uint32_t AlphaPairPlain(uint32_t t, uint32_t m, uint32_t w, uint32_t d, uint32_t E, uint32_t F) {
    if (t == 0 && m == 0) return d;
    // The arithmetic is signed because s - D below can be negative; the final sums cannot, as the
    // weights stay within 0 to 255, so the division still rounds down.
    auto channel = [&](int D, int e, int f) {
        if (t > 0 && m > 0) {
            // 510 means both presences are 255, so D drops out and one division by 255 is enough.
            if (t + m == 510) return (e * (255 - int(w)) + f * int(w)) / 255;
            // Each sprite is laid over D by its presence, then the two are mixed by w, with a
            // single division by 255 * 255 at the end. Dividing after each step would round twice
            // and could give another value.
            return ((e * int(t) + D * (255 - int(t))) * (255 - int(w)) +
                    (f * int(m) + D * (255 - int(m))) * int(w)) /
                   65025;
        }
        // With one sprite present its weight is rounded down before it is used: t = 128 and w = 55
        // give 128 * 200 / 255 = 100.
        const int q = t > 0 ? int(t) * (255 - int(w)) / 255 : int(m) * int(w) / 255;
        const int s = t > 0 ? e : f;
        return (D * 255 + (s - D) * q) / 255;
    };
    const ref::Px x = ref::Split(d), a = ref::Split(E), b = ref::Split(F);
    return ref::Join(255, channel(int(x.r), int(a.r), int(b.r)), channel(int(x.g), int(a.g), int(b.g)),
                     channel(int(x.b), int(a.b), int(b.b)));
}

// Unlike the plain form this works in three lerps: each sprite over the target, then the two
// results by w. Presence 0 and 255 skip the first lerp, which keeps d, E or F exact at that step,
// and the colour of an absent sprite does not enter the mix.
uint32_t AlphaPairSimd(uint32_t w, uint32_t d, uint32_t E, uint32_t F) {
    const uint32_t t = ref::Alpha(E), m = ref::Alpha(F);
    if (t == 0 && m == 0) return d;
    const uint32_t C1 = t == 0 ? d : t == 255 ? E : ref::Lerp4(d, E, ref::Weight(t));
    const uint32_t C2 = m == 0 ? d : m == 255 ? F : ref::Lerp4(d, F, ref::Weight(m));
    return ref::Lerp3(C1, C2, ref::Weight(w));
}

uint32_t KeyPair(const Side& s1, const Side& s2, uint32_t w, uint32_t d, uint32_t E, uint32_t F) {
    // A keyed-out pixel becomes the target's, so two keyed-out pixels meet here as l == r and
    // return d untouched.
    const uint32_t l = s1.Keyed(E) ? d : E, r = s2.Keyed(F) ? d : F;
    if (l == r) return r;
    // The weights 0 and 255 return a whole word, alpha byte included, instead of a blended one.
    if (w == 0) return l;
    if (w == 255) return r;
    return ref::BlendOpaque(l, r, w);
}

// One overlap pixel: the routine chosen by the opacity, the source-alpha and key bits and the target.
uint32_t Overlap(bool simd, bool alphaTarget, const Side& s1, const Side& s2, uint32_t o, uint32_t w,
                 uint32_t d, uint32_t E, uint32_t F) {
    // The order of these tests matters. Opacity comes first: from 1 to 254 the alpha form of
    // General is used even on an opaque target. Two opaque, unkeyed sprites come before the target
    // test because d plays no part in their mix. What is left at the end has the alpha bit or the
    // key bit on just one of the sprites, and goes to General in its opaque form.
    if (o == 0) return d;
    if (o < 255) return General(true, s1, s2, o, w, d, E, F);
    const bool bothAlpha = s1.alpha && s2.alpha, noAlpha = !s1.alpha && !s2.alpha;
    const bool bothKeys = s1.keyed && s2.keyed, noKeys = !s1.keyed && !s2.keyed;
    if (noAlpha && noKeys) return simd ? ref::Lerp3(E, F, ref::Weight(w)) : ref::BlendOpaque(E, F, w);
    if (alphaTarget) return General(true, s1, s2, o, w, d, E, F);
    if (bothAlpha && noKeys)
        return simd ? AlphaPairSimd(w, d, E, F) : AlphaPairPlain(ref::Alpha(E), ref::Alpha(F), w, d, E, F);
    // With keys on both, the plain and SIMD forms are held to the same plain arithmetic, a
    // keyed-out pixel having presence 0.
    if (bothAlpha && bothKeys)
        return AlphaPairPlain(s1.Keyed(E) ? 0 : ref::Alpha(E), s2.Keyed(F) ? 0 : ref::Alpha(F), w, d, E, F);
    if (noAlpha && bothKeys) return KeyPair(s1, s2, w, d, E, F);
    return General(false, s1, s2, o, w, d, E, F);
}

// ---- Fixtures ----------------------------------------------------------------------------------------

void FillRandom(TBitmap32& b, int w, int h, PixelSource& rnd, bool opaque = false) {
    b.Create(w, h);
    for (int i = 0; i < w * h; ++i) b.Pixels()[i] = opaque ? rnd.OpaquePixel() : rnd.Pixel();
}

// A byte that is often one of the values where the routines' tests and rounding change.
uint32_t EdgeByte(PixelSource& rnd) {
    static const uint32_t edges[] = {0, 1, 127, 128, 129, 254, 255};
    return rnd.Below(2) ? edges[rnd.Below(7)] : rnd.Below(256);
}

uint32_t FlagOf(bool alpha, bool keyed) {
    return (alpha ? TSurfaceSprite::kSrcAlpha : 0) | (keyed ? TSurfaceSprite::kColorKey : 0);
}

Side SideOf(const TSurfaceSprite& s) {
    return Side{s.IsSrcAlpha() != 0, s.IsColorKey() != 0, s.GetColorKey()};
}

// Copies some pixels of `from` onto `to` at the same places, so that the two sprites' pictures share
// key-coloured pixels (and identical pixels) in the overlap.
void ShareSomePixels(TBitmap32& to, const TBitmap32& from, PixelSource& rnd) {
    // Goes by index in the pixel arrays, so `from` needs at least as many pixels as `to`. About
    // one pixel in five is copied.
    for (int i = 0; i < to.Width() * to.Height(); ++i)
        if (rnd.Below(5) == 0) to.Pixels()[i] = from.Pixels()[i];
}

// ---- CrossFadeOverlap ------------------------------------------------------------------------------

// Every row of the dispatch (all sixteen combinations of the two source-alpha and key bits) on both
// target kinds at opacities 0, below 255 and 255, in both forms, on random pixels.
TEST(CrossFadeOverlap, EveryDispatchCaseAgreesWithTheModel) {
    PixelSource rnd(121);
    for (bool simd : {false, true}) {
        ScopedPixelForm form(simd);
        for (int bits = 0; bits < 16; ++bits) {
            // One bit per switch: bits = 5 gives source alpha and key on sprite 1 and neither on
            // sprite 2.
            const bool a1 = bits & 1, a2 = bits & 2, k1 = bits & 4, k2 = bits & 8;
            for (bool alphaTarget : {false, true}) {
                for (int n = 0; n < 40; ++n) {
                    // Wide enough for the SIMD loops' groups of four and their tails.
                    const int w = rnd.Range(1, 19), h = rnd.Range(1, 4);
                    // The margins match the largest offsets drawn below: 3 and 2 in picture 1, 1
                    // and 1 in picture 2, 5 and 3 in the target. The area therefore fits and is
                    // not refused.
                    TBitmap32 pic1, pic2, target;
                    FillRandom(pic1, w + 3, h + 2, rnd);
                    FillRandom(pic2, w + 1, h + 1, rnd);
                    ShareSomePixels(pic2, pic1, rnd);
                    for (TBitmap32* pic : {&pic1, &pic2})
                        for (int i = 0; i < pic->Width() * pic->Height(); ++i)
                            if (rnd.Below(2))
                                pic->Pixels()[i] = ref::WithAlpha(pic->Pixels()[i], EdgeByte(rnd));
                    FillRandom(target, w + 5, h + 3, rnd, rnd.Below(2) == 0);
                    target.SetAlphaFlag(alphaTarget);
                    TSurfaceSprite s1, s2;
                    s1.SetPicture(&pic1);
                    s2.SetPicture(&pic2);
                    s1.SetFlag(FlagOf(a1, k1));
                    s2.SetFlag(FlagOf(a2, k2));
                    // Keys are taken from the pictures so that they really occur; random words
                    // would hardly ever match. Picture 2 has at least 2 * 2 pixels, which makes
                    // the indices 0 to 3 valid.
                    s1.SetColorKey(pic1.Pixels()[rnd.Below(static_cast<uint32_t>(w * h))]);
                    s2.SetColorKey(rnd.Below(2) ? s1.GetColorKey() : pic2.Pixels()[rnd.Below(4)]);
                    // One pass in three has opacity 255, one has 1 to 254, and the third has 255
                    // seven times in eight, else 0. Full opacity is favoured because the special
                    // routines of the dispatch run only there.
                    const uint32_t opacity = n % 3 == 0     ? 255
                                             : n % 3 == 1   ? rnd.Range(1, 254)
                                             : rnd.Below(8) ? 255
                                                            : 0;
                    const uint32_t weight = EdgeByte(rnd);
                    const int x = rnd.Range(0, 5), y = rnd.Range(0, 3), sx1 = rnd.Range(0, 3),
                              sy1 = rnd.Range(0, 2);
                    const int sx2 = rnd.Range(0, 1), sy2 = rnd.Range(0, 1);

                    ref::Canvas want = ToCanvas(target);
                    for (int j = 0; j < h; ++j)
                        for (int i = 0; i < w; ++i) {
                            uint32_t& d = want.At(x + i, y + j);
                            d = Overlap(simd, alphaTarget, SideOf(s1), SideOf(s2), opacity, weight, d,
                                        pic1.GetPixel(sx1 + i, sy1 + j), pic2.GetPixel(sx2 + i, sy2 + j));
                        }
                    CrossFadeOverlap(target, x, y, s1, sx1, sy1, s2, sx2, sy2, w, h, opacity, weight);
                    const ref::Canvas got = ToCanvas(target);
                    for (size_t i = 0; i < want.px.size(); ++i)
                        ASSERT_EQ(Hex(got.px[i]), Hex(want.px[i]))
                            << FormName(simd) << " A1 A2 K1 K2 = " << a1 << a2 << k1 << k2
                            << (alphaTarget ? " alpha" : " opaque") << " target, opacity " << opacity
                            << " weight " << weight << " pixel " << i % want.w << "," << i / want.w;
                }
            }
        }
    }
}

// Half weight over two opaque pictures: the plain form mixes floor((E * 127 + F * 128) / 255) per
// channel, the SIMD form by Weight(128) = 129 of 256; both keep the results of the other pixels.
TEST(CrossFadeOverlap, HalfWeightOfTwoOpaquePictures) {
    // Worked per channel at weight 128: red 16 and 240 give 128 in both forms, green 200 and 10
    // give 104 in both, blue 255 and 0 give 32385 / 255 = 127 plain but 32385 / 256 = 126 SIMD.
    // Blue is what tells the forms apart.
    const uint32_t E = 0xFF10C8FFu, F = 0xFFF00A00u;
    for (bool simd : {false, true}) {
        ScopedPixelForm form(simd);
        for (bool alphaTarget : {false, true}) {
            TBitmap32 pic1, pic2, target;
            pic1.CreateFilled(6, 2, E);
            pic2.CreateFilled(6, 2, F);
            // The half-transparent target pixel must leave no trace: the result has alpha 255 on
            // both target kinds.
            target.CreateFilled(6, 2, 0x80123456u);
            target.SetAlphaFlag(alphaTarget);
            TSurfaceSprite s1, s2;
            s1.SetPicture(&pic1);
            s2.SetPicture(&pic2);
            CrossFadeOverlap(target, 0, 0, s1, 0, 0, s2, 0, 0, 6, 2, 255, 128);
            auto mix = [&](uint32_t shift) {
                const uint32_t e = (E >> shift) & 255, f = (F >> shift) & 255;
                return simd ? (e * 127 + f * 129) / 256 : (e * 127 + f * 128) / 255;
            };
            const uint32_t want = 0xFF000000u | mix(16) << 16 | mix(8) << 8 | mix(0);
            for (int i = 0; i < 12; ++i) ASSERT_EQ(Hex(target.Pixels()[i]), Hex(want)) << FormName(simd);
        }
    }
}

// Keys on both opaque pictures: where both are key-coloured the target shows; where only sprite 1 is,
// the target is mixed with sprite 2. The same holds on a target with an alpha channel.
TEST(CrossFadeOverlap, KeysOnBothOpaquePictures) {
    const uint32_t key = 0, d = 0xFF204060u, F = 0xFFE0A000u, w = 100;
    for (bool alphaTarget : {false, true}) {
        TBitmap32 pic1, pic2, target;
        pic1.CreateFilled(2, 1, key);
        pic2.CreateFilled(2, 1, key);
        pic2.SetPixel(1, 0, F);
        target.CreateFilled(2, 1, d);
        target.SetAlphaFlag(alphaTarget);
        TSurfaceSprite s1, s2;
        s1.SetPicture(&pic1);
        s2.SetPicture(&pic2);
        for (auto* s : {&s1, &s2}) {
            s->SetFlag(TSurfaceSprite::kColorKey);
            s->SetColorKey(key);
        }
        CrossFadeOverlap(target, 0, 0, s1, 0, 0, s2, 0, 0, 2, 1, 255, w);
        EXPECT_EQ(Hex(target.Pixels()[0]), Hex(d)) << alphaTarget;
        EXPECT_EQ(Hex(target.Pixels()[1]), Hex(ref::BlendOpaque(d, F, w))) << alphaTarget;
    }
}

// An area that does not lie inside the target or a picture draws nothing.
TEST(CrossFadeOverlap, AreaOutsideTheCanvasesDrawsNothing) {
    // Such requests are refused whole, not clipped: at x = 3 with width 2 on a target 4 wide,
    // column 3 would still be inside, yet it stays black.
    struct Case {
        const char* name;
        int x, y, sx1, sy1, sx2, sy2, w, h;
    } cases[] = {
        {"target right edge", 3, 0, 0, 0, 0, 0, 2, 1},   {"target negative", -1, 0, 0, 0, 0, 0, 2, 1},
        {"picture 1 bottom", 0, 0, 0, 3, 0, 0, 2, 2},    {"picture 2 left", 0, 0, 0, 0, -1, 0, 2, 1},
        {"zero width", 0, 0, 0, 0, 0, 0, 0, 1},          {"negative height", 0, 0, 0, 0, 0, 0, 1, -1},
        {"huge width", 0, 0, 0, 0, 0, 0, 0x7FFFFFFF, 1},
    };
    for (const Case& c : cases) {
        TBitmap32 pic1, pic2, target;
        pic1.CreateFilled(4, 4, 0xFFFFFFFFu);
        pic2.CreateFilled(4, 4, 0xFFFFFFFFu);
        target.CreateFilled(4, 4, 0xFF000000u);
        TSurfaceSprite s1, s2;
        s1.SetPicture(&pic1);
        s2.SetPicture(&pic2);
        CrossFadeOverlap(target, c.x, c.y, s1, c.sx1, c.sy1, s2, c.sx2, c.sy2, c.w, c.h, 255, 128);
        for (int i = 0; i < 16; ++i) ASSERT_EQ(target.Pixels()[i], 0xFF000000u) << c.name;
    }
}

// ---- CrossFadeMix ------------------------------------------------------------------------------------

// Two sprites placed anywhere around a target with an optional clip, their flags random (stretching
// and colour fill must play no part), mirrored into the model.
struct FadeScene {
    TBitmap32 pic1, pic2, target;
    TSurfaceSprite s1, s2;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;

    // Beyond alphaTarget the scene depends only on the draws from rnd, made in a fixed order, so
    // equal seeds give equal scenes. The CrossFade test relies on that, so a draw must not hang on
    // anything else.
    FadeScene(PixelSource& rnd, bool alphaTarget) {
        FillRandom(pic1, rnd.Range(1, 12), rnd.Range(1, 7), rnd, rnd.Below(2) == 0);
        FillRandom(pic2, rnd.Range(1, 12), rnd.Range(1, 7), rnd, rnd.Below(2) == 0);
        FillRandom(target, 22, 12, rnd, rnd.Below(2) == 0);
        target.SetAlphaFlag(alphaTarget);
        if (rnd.Below(3) == 0)  // sometimes wider than the canvas
            target.SetClip(
                TRect::FromEdges(rnd.Range(-3, 8), rnd.Range(-3, 5), rnd.Range(6, 26), rnd.Range(4, 15)));
        for (auto [s, pic] : {std::pair{&s1, &pic1}, std::pair{&s2, &pic2}}) {
            s->SetPicture(pic);
            // Source rectangles partly outside the picture are cut to it.
            if (rnd.Below(3) == 0)
                s->SetSrcRect(
                    TRect::FromEdges(rnd.Range(-2, 2), rnd.Range(-2, 2), rnd.Range(1, 14), rnd.Range(1, 9)));
            // The sub-blend bits stay clear, because CrossFadeMix draws nothing for an additive
            // sub-blend or for two that differ.
            uint32_t flag = rnd.Below(32) & 0xF & ~TSurfaceSprite::kSubBlendMask;
            flag |= rnd.Below(2) ? TSurfaceSprite::kStretched : 0;
            flag |= rnd.Below(2) ? TSurfaceSprite::kColorFill : 0;
            flag |= rnd.Below(4) == 0 ? TSurfaceSprite::kTint : 0;
            s->SetFlag(s->GetFlag() | flag);
            // Taking the key from pixel 0 ensures that at least one pixel of the picture matches
            // it.
            s->SetColorKey(pic->Pixels()[0]);
            s->SetColorFill(0xFF00FF00u);
            s->SetModulation(rnd.Below(2) ? 0xFFFFFFFFu : rnd.OpaquePixel());
        }
        // Both sprites get one opacity; with different ones the mix would draw nothing.
        const uint32_t o = rnd.Below(3) ? 255 : EdgeByte(rnd);
        s1.SetOpacity(o);
        s2.SetOpacity(o);
        x1 = rnd.Range(-8, 24);
        y1 = rnd.Range(-5, 13);
        // Mostly overlapping.
        x2 = rnd.Below(4) ? x1 + rnd.Range(-6, 6) : rnd.Range(-8, 24);
        y2 = rnd.Below(4) ? y1 + rnd.Range(-4, 4) : rnd.Range(-5, 13);
    }

    // The expected target: each pixel inside the clip is drawn by the sprite or sprites covering it.
    ref::Canvas Expected(bool simd, uint32_t weight) const {
        ref::Canvas want = ToCanvas(target);
        const TRect& clip = target.ClipRect();
        const uint32_t o = s1.GetOpacity();
        struct Cover {
            TRect src;  // the source rectangle cut to the picture
            int x, y;
            const TBitmap32* pic;
            ref::Sprite blit;
            bool Has(int X, int Y) const {
                return X >= x && Y >= y && X < x + src.Width() && Y < y + src.Height();
            }
            // Target coordinates become picture coordinates: src.left = 2 and x = 5 make X = 7
            // read column 4.
            uint32_t Pixel(int X, int Y) const { return pic->GetPixel(src.left + X - x, src.top + Y - y); }
        };
        auto cover = [&](const TSurfaceSprite& s, int x, int y, uint32_t opacity) {
            Cover c{};
            const TBitmap32& pic = *s.GetBitmap();
            const TRect& r = s.GetSrcRect();
            // Cutting does not move the sprite: with left = -2 the cut rectangle starts at 0, and
            // its first column is still drawn at x.
            c.src = TRect::FromEdges(std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, pic.Width()),
                                     std::min(r.bottom, pic.Height()));
            if (c.src.IsEmpty()) c.src = TRect();
            c.x = x;
            c.y = y;
            c.pic = &pic;
            c.blit.flag = s.GetFlag() & (0xF | TSurfaceSprite::kTint);
            c.blit.key = s.GetColorKey();
            c.blit.modulation = (opacity << 24) | ref::Rgb(s.GetModulation());
            return c;
        };
        // A sprite standing alone is drawn at its share of the fade, rounded down: o = 200 and
        // weight = 55 give 156 for sprite 1 and 43 for sprite 2.
        const Cover c1 = cover(s1, x1, y1, (255 - weight) * o / 255);
        const Cover c2 = cover(s2, x2, y2, weight * o / 255);
        const int table = target.HasAlpha() ? 0 : 1;
        for (int Y = std::max(clip.top, 0); Y < std::min(clip.bottom, target.Height()); ++Y)
            for (int X = std::max(clip.left, 0); X < std::min(clip.right, target.Width()); ++X) {
                uint32_t& d = want.At(X, Y);
                const bool in1 = c1.Has(X, Y), in2 = c2.Has(X, Y);
                // Each pixel is drawn at most once. Overlap takes no modulation, so a tint shows
                // only where a sprite stands alone.
                if (in1 && in2) {
                    d = Overlap(simd, target.HasAlpha(), SideOf(s1), SideOf(s2), o, weight, d, c1.Pixel(X, Y),
                                c2.Pixel(X, Y));
                } else if (in1) {
                    d = ref::BlitPixel(table, simd, c1.blit, d, c1.Pixel(X, Y), 0);
                } else if (in2) {
                    d = ref::BlitPixel(table, simd, c2.blit, d, c2.Pixel(X, Y), 0);
                }
            }
        return want;
    }
};

TEST(CrossFadeMix, SpritesAnywhereAgreeWithTheModel) {
    PixelSource rnd(2121);
    for (bool simd : {false, true}) {
        ScopedPixelForm form(simd);
        for (bool alphaTarget : {false, true}) {
            for (int n = 0; n < 400; ++n) {
                FadeScene scene(rnd, alphaTarget);
                // 0 and 255 are left out because CrossFadeMix draws nothing at those weights.
                const uint32_t weight = std::clamp(EdgeByte(rnd), 1u, 254u);
                const uint32_t flag1 = scene.s1.GetFlag(), flag2 = scene.s2.GetFlag();
                const uint32_t o = scene.s1.GetOpacity();
                const ref::Canvas want = scene.Expected(simd, weight);
                CrossFadeMix(scene.target, scene.x1, scene.y1, scene.s1, scene.x2, scene.y2, scene.s2,
                             static_cast<int32_t>(weight));
                const ref::Canvas got = ToCanvas(scene.target);
                for (size_t i = 0; i < want.px.size(); ++i)
                    ASSERT_EQ(Hex(got.px[i]), Hex(want.px[i]))
                        << FormName(simd) << " case " << n << " weight " << weight << " opacity " << o
                        << " flags " << Hex(flag1) << " " << Hex(flag2) << " at " << scene.x1 << ","
                        << scene.y1 << " and " << scene.x2 << "," << scene.y2 << " pixel " << i % want.w
                        << "," << i / want.w;
                // The parts standing alone are drawn at a reduced opacity, which must not remain
                // in the sprites.
                ASSERT_EQ(scene.s1.GetOpacity(), o);
                ASSERT_EQ(scene.s2.GetOpacity(), o);
            }
        }
    }
}

// Two identical opaque sprites exactly on top of each other at weight 128: the half-way mix.
TEST(CrossFadeMix, HalfWeightOverIdenticalPlacement) {
    PixelSource rnd(7);
    ScopedPixelForm form(false);
    TBitmap32 pic1, pic2, target;
    FillRandom(pic1, 9, 5, rnd, true);
    FillRandom(pic2, 9, 5, rnd, true);
    target.CreateFilled(12, 8, 0xFF000000u);
    TSurfaceSprite s1, s2;
    s1.SetPicture(&pic1);
    s2.SetPicture(&pic2);
    CrossFadeMix(target, 2, 1, s1, 2, 1, s2, 128);
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 9; ++i) {
            const ref::Px e = ref::Split(pic1.GetPixel(i, j)), f = ref::Split(pic2.GetPixel(i, j));
            const uint32_t want = ref::Join(255, (e.r * 127 + f.r * 128) / 255, (e.g * 127 + f.g * 128) / 255,
                                            (e.b * 127 + f.b * 128) / 255);
            ASSERT_EQ(Hex(target.GetPixel(i + 2, j + 1)), Hex(want)) << i << "," << j;
        }
}

// Sprite 2 entirely outside the target: sprite 1 alone, at opacity floor((255 - weight) * o / 255).
TEST(CrossFadeMix, OnlySpriteOneOnTheTarget) {
    ScopedPixelForm form(false);
    TBitmap32 pic, target;
    pic.CreateFilled(3, 2, 0xFFFF8000u);
    target.CreateFilled(8, 4, 0xFF0000FFu);
    TSurfaceSprite s1, s2;
    s1.SetPicture(&pic);
    s2.SetPicture(&pic);
    s1.SetOpacity(200);
    s2.SetOpacity(200);
    // x = 40 lies beyond the target's 8 columns. Sprite 1 is drawn at (255 - 55) * 200 / 255 =
    // 156, not at its full 200, although nothing overlaps it.
    CrossFadeMix(target, 1, 1, s1, 40, 1, s2, 55);
    const uint32_t o1 = (255 - 55) * 200 / 255;
    EXPECT_EQ(Hex(target.GetPixel(1, 1)), Hex(ref::BlendOpaque(0xFF0000FFu, 0xFFFF8000u, o1)));
    EXPECT_EQ(Hex(target.GetPixel(0, 1)), Hex(0xFF0000FFu));
    EXPECT_EQ(s1.GetOpacity(), 200u);
}

// Cases that draw nothing at all.
TEST(CrossFadeMix, MismatchedSpritesDrawNothing) {
    struct Case {
        const char* name;
        uint32_t sub1, sub2, opacity1, opacity2;
        int32_t weight;
    } cases[] = {
        {"opacities differ", 0, 0, 255, 254, 100},
        {"additive sub-blend on both", TSurfaceSprite::kAdditive, TSurfaceSprite::kAdditive, 255, 255, 100},
        {"sub-blends differ", 0, TSurfaceSprite::kMultiplicative, 255, 255, 1},
        {"weight 0 is one sprite's whole draw", 0, 0, 255, 255, 0},
        {"weight 255 is one sprite's whole draw", 0, 0, 255, 255, 255},
    };
    for (const Case& c : cases) {
        TBitmap32 pic, target;
        pic.CreateFilled(3, 3, 0xFFFFFFFFu);
        target.CreateFilled(6, 6, 0xFF000000u);
        TSurfaceSprite s1, s2;
        s1.SetPicture(&pic);
        s2.SetPicture(&pic);
        s1.SetSubBlend(c.sub1);
        s2.SetSubBlend(c.sub2);
        s1.SetOpacity(c.opacity1);
        s2.SetOpacity(c.opacity2);
        // The sprites overlap in the one pixel (2, 2), so the untouched target shows that the
        // parts standing alone are dropped too.
        CrossFadeMix(target, 0, 0, s1, 2, 2, s2, c.weight);
        for (int i = 0; i < 36; ++i) ASSERT_EQ(target.Pixels()[i], 0xFF000000u) << c.name;
        EXPECT_EQ(s1.GetOpacity(), c.opacity1) << c.name;
        EXPECT_EQ(s2.GetOpacity(), c.opacity2) << c.name;
    }
}

// ---- CrossFade ---------------------------------------------------------------------------------------

// The ends of the fade are one sprite's whole draw (stretched sprites stay stretched), the weights
// between are the mix; a negative weight draws nothing. Two scenes from the same seed are the same,
// one drawn by CrossFade and one by the operation it must amount to.
TEST(CrossFade, EndsAreOneSpritesDrawAndTheMiddleIsTheMix) {
    enum class Want { Sprite1, Sprite2, Mix, Nothing };
    struct Case {
        int32_t weight;
        Want want;
    };
    // Weights above 255 act like 255, but negative ones are not raised to 0.
    const Case cases[] = {{0, Want::Sprite1}, {255, Want::Sprite2}, {300, Want::Sprite2}, {1, Want::Mix},
                          {128, Want::Mix},   {254, Want::Mix},     {-1, Want::Nothing}};
    for (const Case& c : cases) {
        for (uint32_t seed = 1; seed <= 60; ++seed) {
            // Two sources with the same seed, since one shared source would go on to give the
            // second scene other values.
            PixelSource rndA(seed), rndB(seed);
            FadeScene got(rndA, seed % 2 == 0), want(rndB, seed % 2 == 0);
            // Every third scene stretches both sprites to sizes of their own.
            if (seed % 3 == 0) {
                for (FadeScene* scene : {&got, &want}) {
                    scene->s1.SetFlag(scene->s1.GetFlag() | TSurfaceSprite::kStretched);
                    scene->s2.SetFlag(scene->s2.GetFlag() | TSurfaceSprite::kStretched);
                    scene->s1.SetDestSize(static_cast<int32_t>(seed % 17) + 3, 9);
                    scene->s2.SetDestSize(5, static_cast<int32_t>(seed % 11) + 2);
                }
            }
            CrossFade(got.target, got.x1, got.y1, got.s1, got.x2, got.y2, got.s2, c.weight);
            switch (c.want) {
                case Want::Sprite1:
                    DrawSurfaceSprite(want.target, want.x1, want.y1, want.s1);
                    break;
                case Want::Sprite2:
                    DrawSurfaceSprite(want.target, want.x2, want.y2, want.s2);
                    break;
                case Want::Mix:
                    CrossFadeMix(want.target, want.x1, want.y1, want.s1, want.x2, want.y2, want.s2, c.weight);
                    break;
                case Want::Nothing:
                    break;
            }
            const ref::Canvas a = ToCanvas(got.target), b = ToCanvas(want.target);
            ASSERT_EQ(a.px, b.px) << "weight " << c.weight << " seed " << seed;
            ASSERT_EQ(got.s1.GetOpacity(), want.s1.GetOpacity());
            ASSERT_EQ(got.s2.GetOpacity(), want.s2.GetOpacity());
        }
    }
}

// A stretched opaque sprite at weight 0 covers its whole destination size, not its source size.
TEST(CrossFade, WeightZeroKeepsTheStretch) {
    TBitmap32 pic1, pic2, target;
    pic1.CreateFilled(2, 2, 0xFFFF0000u);
    pic2.CreateFilled(2, 2, 0xFF00FF00u);
    target.CreateFilled(10, 10, 0xFF000000u);
    TSurfaceSprite s1, s2;
    s1.SetPicture(&pic1);
    s2.SetPicture(&pic2);
    s1.SetFlag(s1.GetFlag() | TSurfaceSprite::kStretched);
    // At (1, 1) a size of 6 by 4 covers columns 1 to 6 and rows 1 to 4; the source's 2 by 2 would
    // end at (2, 2).
    s1.SetDestSize(6, 4);
    CrossFade(target, 1, 1, s1, 1, 1, s2, 0);
    EXPECT_EQ(Hex(target.GetPixel(6, 4)), Hex(0xFFFF0000u));
    EXPECT_EQ(Hex(target.GetPixel(7, 4)), Hex(0xFF000000u));
    EXPECT_EQ(Hex(target.GetPixel(6, 5)), Hex(0xFF000000u));
    CrossFade(target, 1, 1, s1, 1, 1, s2, 255);
    EXPECT_EQ(Hex(target.GetPixel(1, 1)), Hex(0xFF00FF00u));
    // The target is not cleared between the calls: sprite 2 covers only its own 2 by 2, and the
    // red of the first call stays at (6, 4).
    EXPECT_EQ(Hex(target.GetPixel(6, 4)), Hex(0xFFFF0000u));
}

// ---- ShrinkArea -------------------------------------------------------------------------------------

// One line of n source pixels averaged into m: target pixel i covers [i * n / m, (i + 1) * n / m) in
// 1/256 pixel steps (rounded down); each source pixel counts by the length of it covered, and the sum
// is divided by floor(n * 256 / m).
std::vector<uint32_t> ShrinkLine(const std::vector<uint32_t>& line, int m) {
    const int64_t n = static_cast<int64_t>(line.size());
    std::vector<uint32_t> out;
    for (int i = 0; i < m; ++i) {
        // For n = 3 and m = 2 the ranges are 0 to 384 and 384 to 768, so the first target pixel
        // takes source pixel 0 for 256 and pixel 1 for 128, and the divisor is 384.
        const int64_t from = i * n * 256 / m, to = (i + 1) * n * 256 / m;
        uint64_t sum[4] = {};
        for (int64_t s = 0; s < n; ++s) {
            // Length shared by the target range and source pixel s; max turns the negative length
            // of a pixel outside the range into 0.
            const int64_t covered =
                std::max<int64_t>(0, std::min(to, (s + 1) * 256) - std::max(from, s * 256));
            for (int c = 0; c < 4; ++c) sum[c] += ((line[s] >> (8 * c)) & 255) * covered;
        }
        uint32_t p = 0;
        // A range can be one step longer than the divisor: n = 5, m = 3 gives ranges of 426, 427
        // and 427 with divisor 426. While m is not above n the divisor is at least 256, so even a
        // line of 255s gives a quotient below 256 and no channel spills into the next.
        for (int c = 0; c < 4; ++c) p |= static_cast<uint32_t>(sum[c] / (n * 256 / m)) << (8 * c);
        out.push_back(p);
    }
    return out;
}

// Rows first, then columns of the result.
ref::Canvas ShrinkModel(const TBitmap32& pic, const TRect& r, int w, int h) {
    // The order counts because each pass rounds down to bytes. For a channel with 1, 1 above 0, 2,
    // rows first give 1 and 1, then 1; columns first would give 0 and 1, then 0.
    std::vector<std::vector<uint32_t>> rows;
    for (int y = r.top; y < r.bottom; ++y) {
        std::vector<uint32_t> line;
        for (int x = r.left; x < r.right; ++x) line.push_back(pic.GetPixel(x, y));
        rows.push_back(ShrinkLine(line, w));
    }
    ref::Canvas out;
    out.w = w;
    out.h = h;
    out.px.resize(static_cast<size_t>(w) * h);
    for (int i = 0; i < w; ++i) {
        std::vector<uint32_t> column;
        for (const auto& row : rows) column.push_back(row[i]);
        const std::vector<uint32_t> shrunk = ShrinkLine(column, h);
        for (int j = 0; j < h; ++j) out.At(i, j) = shrunk[j];
    }
    return out;
}

TEST(ShrinkArea, RandomRectanglesAgreeWithTheModel) {
    PixelSource rnd(256);
    for (int n = 0; n < 300; ++n) {
        TBitmap32 pic, target;
        FillRandom(pic, rnd.Range(1, 40), rnd.Range(1, 12), rnd);
        FillRandom(target, 30, 14, rnd);
        const int l = rnd.Range(0, pic.Width() - 1), t = rnd.Range(0, pic.Height() - 1);
        const TRect r = TRect::FromEdges(l, t, rnd.Range(l + 1, pic.Width()), rnd.Range(t + 1, pic.Height()));
        const int w = rnd.Range(1, std::min(r.Width(), 30)), h = rnd.Range(1, std::min(r.Height(), 14));
        const int x = rnd.Range(0, 30 - w), y = rnd.Range(0, 14 - h);
        // The result is laid over a copy of the target, so a write beside the w by h area shows up
        // too.
        ref::Canvas want = ToCanvas(target);
        const ref::Canvas shrunk = ShrinkModel(pic, r, w, h);
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) want.At(x + i, y + j) = shrunk.At(i, j);
        ShrinkArea(target, x, y, pic, r, w, h);
        ASSERT_EQ(ToCanvas(target).px, want.px)
            << "case " << n << ": " << r.Width() << "x" << r.Height() << " to " << w << "x" << h;
    }
}

TEST(ShrinkArea, HalvingAndTwoThirds) {
    PixelSource rnd(4);
    TBitmap32 pic, target;
    FillRandom(pic, 4, 4, rnd);
    target.Create(2, 2);
    ShrinkArea(target, 0, 0, pic, TRect(0, 0, 4, 4), 2, 2);
    for (int by = 0; by < 2; ++by)
        for (int bx = 0; bx < 2; ++bx)
            for (int c = 0; c < 32; c += 8) {
                auto at = [&](int i, int j) { return (pic.GetPixel(2 * bx + i, 2 * by + j) >> c) & 255; };
                // Three divisions round down in turn, the two rows and then the column; one
                // division of the sum by 4 could come out higher.
                const uint32_t want = ((at(0, 0) + at(1, 0)) / 2 + (at(0, 1) + at(1, 1)) / 2) / 2;
                ASSERT_EQ((target.GetPixel(bx, by) >> c) & 255, want) << bx << "," << by << " channel " << c;
            }

    TBitmap32 row, out;
    row.Create(3, 1);
    row.Pixels()[0] = 0xFF0A6400u;
    row.Pixels()[1] = 0xFF1400C8u;
    row.Pixels()[2] = 0x00FF3205u;  // alpha 0 averaged like a colour
    out.Create(2, 1);
    ShrinkArea(out, 0, 0, row, TRect(0, 0, 3, 1), 2, 1);
    // A target pixel spans 1.5 source pixels, one whole and half of the middle one: weights 256
    // and 128 of 384, that is 2 and 1 of 3. The second pixel's alpha is (2 * 0 + 255) / 3 = 85.
    auto third = [](uint32_t p0, uint32_t p1) { return (2 * p0 + p1) / 3; };
    const uint32_t p[3] = {row.Pixels()[0], row.Pixels()[1], row.Pixels()[2]};
    for (int c = 0; c < 32; c += 8) {
        EXPECT_EQ((out.Pixels()[0] >> c) & 255, third((p[0] >> c) & 255, (p[1] >> c) & 255)) << c;
        EXPECT_EQ((out.Pixels()[1] >> c) & 255, third((p[2] >> c) & 255, (p[1] >> c) & 255)) << c;
    }
}

// What the caller must guarantee is refused, drawing nothing: among it a target more than 256 times
// wider or taller than the source, where the box filter's divisor would be 0.
TEST(ShrinkArea, RefusedRequestsDrawNothing) {
    struct Case {
        const char* name;
        TRect source;
        int x, y, w, h;
    } cases[] = {
        {"257 times wider", TRect(0, 0, 1, 1), 0, 0, 257, 1},
        {"300 times taller", TRect(2, 2, 1, 1), 0, 0, 1, 300},
        {"wider than the source", TRect(0, 0, 3, 3), 0, 0, 4, 2},
        {"zero width", TRect(0, 0, 3, 3), 0, 0, 0, 2},
        {"negative height", TRect(0, 0, 3, 3), 0, 0, 2, -1},
        {"empty rectangle", TRect(1, 1, 0, 2), 0, 0, 1, 1},
        {"inverted rectangle", TRect::FromEdges(3, 0, 1, 2), 0, 0, 1, 1},
        {"rectangle past the picture", TRect(2, 2, 3, 3), 0, 0, 2, 2},
        {"rectangle left of the picture", TRect(-1, 0, 3, 3), 0, 0, 2, 2},
        {"target area past the target", TRect(0, 0, 4, 4), 300, 0, 2, 2},
        {"target area above the target", TRect(0, 0, 4, 4), 0, -1, 2, 2},
    };
    for (const Case& c : cases) {
        TBitmap32 pic, target;
        pic.CreateFilled(4, 4, 0xFFFFFFFFu);
        // Large enough for 257 columns and 300 rows, so those two cases are not refused for
        // running off the target; their divisor 1 * 256 / 257 or 1 * 256 / 300 would be 0.
        target.CreateFilled(301, 301, 0xFF000000u);
        ShrinkArea(target, c.x, c.y, pic, c.source, c.w, c.h);
        const uint32_t* px = target.Pixels();
        ASSERT_TRUE(std::all_of(px, px + 301 * 301, [](uint32_t p) { return p == 0xFF000000u; })) << c.name;
    }
}

}  // namespace
