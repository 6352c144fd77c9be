/*
 * Checks the two glyph blitters, gray levels 0 to 16 and one-bit masks, on 32-bit ARGB pixels held
 * in plain memory. Single pixels go through GrayOne and are compared with fixed results. Whole
 * glyphs are drawn into a Target, whose rows are longer than the drawn width, so a wrong pitch or
 * an overrun shows in the marker columns. The gray blend is also recomputed pixel by pixel from a
 * copy taken before the draw.
 */
#include "graphics/display/glyph_blit.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/graphics/pixels/graphics_test_support.h"

namespace {

// Differs from the fills and colours passed in here, so a stray write of one of them into the
// margin is noticed.
constexpr uint32_t kUntouched = 0x5A5A5A5Au;

// A target of w x h pixels inside a wider canvas (pitch `pitchPixels`), the rest filled with a marker.
struct Target {
    int32_t w, h, pitchPixels;
    std::vector<uint32_t> px;
    // The pitch must be at least the width: At steps rows by pitch, so a shorter row would run
    // into the next one.
    Target(int32_t width, int32_t height, int32_t pitch, uint32_t fill)
        : w(width), h(height), pitchPixels(pitch), px(static_cast<size_t>(pitch) * height, kUntouched) {
        for (int32_t j = 0; j < h; ++j)
            for (int32_t i = 0; i < w; ++i) At(i, j) = fill;
    }
    uint32_t& At(int32_t i, int32_t j) { return px[static_cast<size_t>(j) * pitchPixels + i]; }
    int32_t PitchBytes() const { return pitchPixels * 4; }
    void ExpectMarginUntouched() {
        for (int32_t j = 0; j < h; ++j)
            for (int32_t i = w; i < pitchPixels; ++i) ASSERT_EQ(At(i, j), kUntouched) << i << "," << j;
    }
};

// One glyph pixel of `level` drawn over `target` in `colour`.
uint32_t GrayOne(uint32_t target, uint8_t level, uint32_t colour) {
    uint32_t d = target;
    GrayGlyphToBitmap(&d, &level, 1, 1, 4, 4, colour);
    return d;
}

TEST(GrayGlyph, DocumentedPixels) {
    struct Case {
        const char* what;
        uint32_t target;
        uint8_t level;
        uint32_t colour, want;
    };
    const Case cases[] = {
        {"level 16 opaque colour on opaque", 0xFF102030u, 16, 0xFFC0A080u, 0xFFC0A080u},
        {"level 16 opaque colour on transparent", 0x00102030u, 16, 0xFFC0A080u, 0xFFC0A080u},
        {"level 16 opaque colour on half", 0x80102030u, 16, 0xFFC0A080u, 0xFFC0A080u},
        {"level 0 leaves the target", 0x80102030u, 0, 0xFFC0A080u, 0x80102030u},
        {"level 8 on transparent", 0x00102030u, 8, 0xFFC0A080u, 0x80C0A080u},
        {"alpha 128 colour, level 16, transparent", 0x00102030u, 16, 0x80C0A080u, 0x80C0A080u},
        // floor((d * 127 + s * 128) / 255) per channel, alpha 0xFF.
        {"alpha 128 colour, level 16, opaque", 0xFF0080FFu, 16, 0x80C0A080u, 0xFF6090BFu},
        // The ARGB composite: k = 128 * 127, colour weight 128 * 255, / 65025; alpha (32640 + k) / 255.
        {"level 8 on half-transparent", 0x80204060u, 8, 0xFFC0A080u, 0xBF686058u},
        {"colour alpha 0 draws nothing", 0x00102030u, 16, 0x00C0A080u, 0x00102030u},
        {"levels above 16 count as 16", 0x00102030u, 200, 0xFFC0A080u, 0xFFC0A080u},
    };
    for (const Case& c : cases) EXPECT_EQ(GrayOne(c.target, c.level, c.colour), c.want) << c.what;
}

TEST(GrayGlyph, LevelTableOnATransparentTarget) {
    // Level n gives 16 * n up to 8 and 16 * n - 1 from 9 on, so level 16 reaches exactly 255.
    const uint32_t table[17] = {0, 16, 32, 48, 64, 80, 96, 112, 128, 143, 159, 175, 191, 207, 223, 239, 255};
    // Level 0 is left out because it keeps the target: the result would be 0, not 0x00123456.
    for (uint8_t level = 1; level <= 16; ++level) {
        EXPECT_EQ(GrayOne(0, level, 0xFF123456u), (table[level] << 24) | 0x123456u) << int(level);
        // A colour alpha scales each level's alpha.
        EXPECT_EQ(GrayOne(0, level, 0x64123456u) >> 24, table[level] * 100 / 255) << int(level);
    }
}

// Whole glyphs with padded rows against the per-pixel model, the margins of both sides untouched.
TEST(GrayGlyph, PaddedGlyphAgreesWithTheModel) {
    PixelSource rng(11);
    // The alphas lead to different branches of the model. Alpha 1 gives 255 * 1 / 255 = 1 at level
    // 16 but 239 * 1 / 255 = 0 at level 15; of these colours, just the opaque one can reach 255.
    for (uint32_t colour : {0xFF3366CCu, 0x80FFFFFFu, 0x01000000u, 0xC8402010u}) {
        const int32_t w = 7, h = 5, glyphPitch = 8;
        std::vector<uint8_t> levels(static_cast<size_t>(glyphPitch) * h);
        for (uint8_t& l : levels) l = static_cast<uint8_t>(rng.Below(17));
        Target t(w, h, 9, 0);
        for (int32_t j = 0; j < h; ++j)
            for (int32_t i = 0; i < w; ++i) t.At(i, j) = rng.Pixel();
        // Copied before the draw because the blend depends on the old pixel.
        const Target before = t;
        GrayGlyphToBitmap(t.px.data(), levels.data(), w, h, t.PitchBytes(), glyphPitch, colour);
        t.ExpectMarginUntouched();
        const uint32_t table[17] = {0,   16,  32,  48,  64,  80,  96,  112, 128,
                                    143, 159, 175, 191, 207, 223, 239, 255};
        for (int32_t j = 0; j < h; ++j) {
            for (int32_t i = 0; i < w; ++i) {
                const uint32_t d = before.px[static_cast<size_t>(j) * 9 + i];
                const uint32_t ca = colour >> 24;
                const uint32_t a = table[levels[j * glyphPitch + i]] * ca / 255;
                // Zero coverage is tested first: on a transparent target the third branch would
                // otherwise replace the colour bits, which must stay.
                const uint32_t want = a == 0               ? d
                                      : a == 255           ? (colour | 0xFF000000u)
                                      : ref::Alpha(d) == 0 ? ref::WithAlpha(colour, a)
                                                           : ref::BlendArgb(ref::Alpha(d), d, a, colour);
                ASSERT_EQ(t.At(i, j), want) << Hex(colour) << " " << i << "," << j;
            }
        }
    }
}

TEST(MonoGlyph, NinePixelsWideReadsTheSecondByteForItsLastPixel) {
    // Row 0: only the ninth pixel; row 1: pixels 0, 2, 7 and 8; the padding byte's bits are never read.
    const uint8_t bits[] = {0x00, 0x80, 0xFF, 0xA1, 0x80, 0xFF};
    Target t(9, 2, 11, 0x11223344u);
    // Set pixels take the colour as it is, alpha 0x40 included, with no blending.
    MonoGlyphToBitmap(t.px.data(), bits, 9, 2, t.PitchBytes(), 3, 0x40ABCDEFu);
    t.ExpectMarginUntouched();
    const bool set[2][9] = {{0, 0, 0, 0, 0, 0, 0, 0, 1}, {1, 0, 1, 0, 0, 0, 0, 1, 1}};
    for (int32_t j = 0; j < 2; ++j)
        for (int32_t i = 0; i < 9; ++i)
            EXPECT_EQ(t.At(i, j), set[j][i] ? 0x40ABCDEFu : 0x11223344u) << i << "," << j;
}

TEST(Glyphs, EmptyAreasDrawNothing) {
    // Full levels for the gray call and set bits for the mono one, so a pixel drawn by mistake
    // would turn white.
    const uint8_t glyph[4] = {16, 16, 0xFF, 0xFF};
    for (auto [w, h] : {std::pair{0, 1}, {1, 0}, {-1, 1}, {1, -1}}) {
        uint32_t d = 0x12345678u;
        GrayGlyphToBitmap(&d, glyph, w, h, 4, 4, 0xFFFFFFFFu);
        MonoGlyphToBitmap(&d, glyph + 2, w, h, 4, 4, 0xFFFFFFFFu);
        EXPECT_EQ(d, 0x12345678u) << w << "x" << h;
    }
}

}  // namespace
