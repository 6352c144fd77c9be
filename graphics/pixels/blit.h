#pragma once
// The blit and blend routine family. A sprite clips its draw and calls one entry of BlitTables: eight
// tables of 32 routines, one per kind of draw (plain, stretched, colour fill, stretched colour fill)
// and kind of target (a canvas with the alpha flag, or an opaque one), indexed by the low five bits of
// the sprite's flag word (colour key, sub-blend, source alpha, mask).
//
// The routines clip nothing: the source rectangle is non-empty and inside the picture, the target
// area lies inside the target, width and height are > 0, and a mask table is present when the mask
// bit is set. The busiest routines have a SIMD form besides the plain one (see pixel_rules.h); the
// form flag chooses at every call. The SIMD forms of the colour fills (normal blend, no mask) and of
// the multiplicative draws (no tint, no mask) give exactly the plain forms' results. Where the
// processor has AVX2, the unstretched SIMD forms of the copy, the colour fills and the opacity, key,
// source-alpha, additive, subtractive and masked draws run eight pixels at a time, with the same
// results as four at a time.

#include <array>
#include <cstdint>

#include "graphics/pixels/geometry.h"

class TBitmap32;
class TSurfaceSprite;

// One routine: (target, x, y, sprite, source rectangle, width, height). The unstretched tables draw
// the rectangle at its own size and ignore width and height.
using BlitRoutine = void (*)(TBitmap32& target, int32_t x, int32_t y, const TSurfaceSprite& sprite,
                             const TRect& source, int32_t width, int32_t height);

enum BlitTableId : int {
    kBlitPlainAlpha = 0,
    kBlitPlainOpaque = 1,
    kBlitStretchAlpha = 2,
    kBlitStretchOpaque = 3,
    kBlitFillAlpha = 4,
    kBlitFillOpaque = 5,
    kBlitStretchFillAlpha = 6,
    kBlitStretchFillOpaque = 7,
};

extern const std::array<std::array<BlitRoutine, 32>, 8> BlitTables;

// The table for a kind of draw and of target.
inline int BlitTableFor(bool stretched, bool colourFill, bool alphaTarget) {
    return (colourFill ? 4 : 0) + (stretched ? 2 : 0) + (alphaTarget ? 0 : 1);
}

// Picks the table from the target's alpha flag and the entry from the sprite's flag word.
void BlitThroughTable(bool stretched, bool colourFill, TBitmap32& target, int32_t x, int32_t y,
                      const TSurfaceSprite& sprite, const TRect& source, int32_t width, int32_t height);
