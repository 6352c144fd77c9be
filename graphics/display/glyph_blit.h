#pragma once
// Rendered characters into a canvas in a text colour: grey-level glyphs (one byte per pixel, level
// 0-16) blended by coverage, and 1-bit glyphs (leftmost pixel in the top bit of each byte) written
// whole. The target area is already clipped by the caller; pitches are in bytes, glyph rows padded to
// the rasteriser's own pitch.

#include <cstdint>

// Alpha of each grey level 0-16: steps of 16 up to level 8, then 143 + 16 * (level - 9).
inline constexpr uint8_t kGlyphLevelAlpha[17] = {0,   16,  32,  48,  64,  80,  96,  112, 128,
                                                 143, 159, 175, 191, 207, 223, 239, 255};

// Each level becomes alpha table[level] scaled by the colour's alpha, composed over the target. A
// colour of alpha 0 draws nothing. Levels above 16 count as 16.
void GrayGlyphToBitmap(uint32_t* target, const uint8_t* levels, int32_t width, int32_t height,
                       int32_t targetPitch, int32_t glyphPitch, uint32_t colour);

// Every set bit writes the whole colour word (no blending); clear bits leave the target.
void MonoGlyphToBitmap(uint32_t* target, const uint8_t* bits, int32_t width, int32_t height,
                       int32_t targetPitch, int32_t glyphPitch, uint32_t colour);
