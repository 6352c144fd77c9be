/*
 * Draws one character into a 32-bit canvas, walking target and glyph in step, each by its own byte
 * pitch. Grey levels are turned into alphas once per call, so the pixel loop only looks them up
 * and picks skip, overwrite or blend. Neither function keeps state between calls.
 */
#include "graphics/display/glyph_blit.h"

#include "graphics/pixels/pixel_rules.h"

namespace {

constexpr uint32_t kTopLevel = 16;

inline const uint8_t* GlyphRow(const uint8_t* first, int32_t pitch, int32_t row) {
    // Widened before multiplying, so a large pitch times row cannot overflow 32 bits.
    return first + static_cast<intptr_t>(pitch) * row;
}

}  // namespace

void GrayGlyphToBitmap(uint32_t* target, const uint8_t* levels, int32_t width, int32_t height,
                       int32_t targetPitch, int32_t glyphPitch, uint32_t colour) {
    const uint32_t colourAlpha = ChA(colour);
    if (colourAlpha == 0 || target == nullptr || levels == nullptr || width <= 0 || height <= 0) return;

    uint32_t alpha[kTopLevel + 1];
    // At colour alpha 128, level 8 gives 128 * 128 / 255 = 64 and level 16 gives 128, so a
    // translucent colour never takes the opaque path below.
    for (uint32_t l = 0; l <= kTopLevel; ++l)
        alpha[l] = colourAlpha == 255 ? kGlyphLevelAlpha[l] : Div255(kGlyphLevelAlpha[l] * colourAlpha);

    const uint32_t opaque = WithAlpha(colour, 0xFF);
    for (int32_t j = 0; j < height; ++j) {
        uint32_t* out = RowAt(target, targetPitch, j);
        const uint8_t* in = GlyphRow(levels, glyphPitch, j);
        for (int32_t i = 0; i < width; ++i) {
            // The rasteriser gives 0-16; anything above must not reach past the table.
            const uint32_t level = in[i] > kTopLevel ? kTopLevel : in[i];
            const uint32_t a = alpha[level];
            if (a == 0) continue;
            const uint32_t d = out[i];
            if (a == 255) {
                out[i] = opaque;
            } else if (ChA(d) == 0) {
                // A fully transparent target has no visible colour to mix in, so the text colour
                // is stored with its coverage as alpha.
                out[i] = WithAlpha(colour, a);
            } else {
                out[i] = BlendArgb(ChA(d), d, a, colour);
            }
        }
    }
}

void MonoGlyphToBitmap(uint32_t* target, const uint8_t* bits, int32_t width, int32_t height,
                       int32_t targetPitch, int32_t glyphPitch, uint32_t colour) {
    if (target == nullptr || bits == nullptr || width <= 0 || height <= 0) return;
    for (int32_t j = 0; j < height; ++j) {
        uint32_t* out = RowAt(target, targetPitch, j);
        const uint8_t* in = GlyphRow(bits, glyphPitch, j);
        for (int32_t i = 0; i < width; ++i) {
            // Pixel 10 tests mask 0x20 of byte 1.
            if (in[i >> 3] & (0x80u >> (i & 7))) out[i] = colour;
        }
    }
}
