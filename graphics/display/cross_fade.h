#pragma once
// Two drawing operations that act on whole sprites rather than on one sprite's pixels: the cross-fade
// of two sprites by a weight (one picture fading into another, as the blend sprite of the screen
// transitions draws it) and the area-averaging shrink (save thumbnails).
//
// The overlap of a cross-fade is drawn in one pass over both sources. Its routines for the common
// pairs of sprites have a plain form and a SIMD ("MMX") form; the form flag of pixel_rules.h chooses
// at every call.

#include <cstdint>

#include "graphics/pixels/geometry.h"

class TBitmap32;
class TSurfaceSprite;

// Sprite 1 at (x1, y1) fading into sprite 2 at (x2, y2) by a weight: 0 is sprite 1's whole draw
// (DrawSurfaceSprite, stretching, colour fill and all), 255 or more sprite 2's, anything between is
// CrossFadeMix. A negative weight draws nothing.
void CrossFade(TBitmap32& target, int32_t x1, int32_t y1, TSurfaceSprite& sprite1, int32_t x2, int32_t y2,
               TSurfaceSprite& sprite2, int32_t weight);

// The cross-fade of two sprites for a weight between 1 and 254 (the fade at 0 and 255 is one sprite's
// whole draw): sprite 1 at (x1, y1) and sprite 2 at (x2, y2), each drawn unstretched at its source
// size through the plain blit tables with opacity floor((255 - weight) * o / 255), respectively
// floor(weight * o / 255), and the pixels both cover blended by CrossFadeOverlap; o is the common
// opacity. Each sprite is first cut to its picture and to the target's clipping rectangle (and the
// canvas). Nothing is drawn when sprite 1's sub-blend is not normal, the two sub-blends differ or
// the two opacities differ, nor for a weight outside 1-254. Both opacities are restored before
// returning.
void CrossFadeMix(TBitmap32& target, int32_t x1, int32_t y1, TSurfaceSprite& sprite1, int32_t x2, int32_t y2,
                  TSurfaceSprite& sprite2, int32_t weight);

// The width x height area at (x, y) of the target where both sprites are present: source pixel
// (sx1 + i, sy1 + j) of sprite 1's picture and (sx2 + i, sy2 + j) of sprite 2's meet at target pixel
// (x + i, y + j). Weight 0 shows sprite 1, 255 sprite 2; the opacity fades the pair as a whole. The
// routine is chosen by the opacity, the two sprites' source-alpha and colour-key bits and the target
// kind. An area that does not lie inside the target and both pictures draws nothing.
void CrossFadeOverlap(TBitmap32& target, int32_t x, int32_t y, const TSurfaceSprite& sprite1, int32_t sx1,
                      int32_t sy1, const TSurfaceSprite& sprite2, int32_t sx2, int32_t sy2, int32_t width,
                      int32_t height, uint32_t opacity, uint32_t weight);

// The source rectangle of the picture reduced to width x height at (x, y) by a two-pass box filter
// with 8-bit fixed-point edges: every target pixel is the average of the source pixels it covers
// (edge pixels counted by the part covered), alpha averaged like a colour, written without blending.
// Draws nothing unless width and height are > 0 and no larger than the rectangle, the rectangle is
// non-empty and inside the picture, and the target area lies inside the target.
void ShrinkArea(TBitmap32& target, int32_t x, int32_t y, const TBitmap32& picture, const TRect& source,
                int32_t width, int32_t height);
