#pragma once
// Stretched blits: the routines of tables 2, 3, 6 and 7 of BlitTables (graphics/blit.h), which map
// each pixel of a width x height target area to one source pixel (nearest pixel, no filtering) and
// then apply the per-pixel arithmetic of the unstretched routines.
//
// The plain forms step through the source in 16.16 fixed point; the SIMD forms look every column and
// row up in two index tables, exact where the plain step is truncated (a 2-pixel source over 6 target
// pixels: target column 3 takes source column 0 plain and 1 in the SIMD form). Each thread has its
// own pair of tables, so stretched and masked blits may run on several threads at once.

#include <cstddef>
#include <cstdint>

#include "graphics/pixels/geometry.h"

class TBitmap32;
class TSurfaceSprite;

// Entry j := floor(j * sourceWidth / n) for j < n. Returns the column table.
int32_t* BuildColumnTable(int32_t n, int32_t sourceWidth);
// Entry i := floor(i * sourceHeight / n) * sourcePitch (bytes). Returns the row table.
int32_t* BuildRowTable(int32_t n, int32_t sourceHeight, int32_t sourcePitch);

// The tables as scratch space of at least n entries (the masked SIMD routines keep mask columns and
// row offsets there). A request for n >= the capacity reallocates exactly n entries.
int32_t* RequestColumnTable(int32_t n);
int32_t* RequestRowTable(int32_t n);
size_t ColumnTableCapacity();
// Number of times either table of the calling thread was (re)allocated since the thread started.
size_t IndexTableAllocations();

// The routines behind tables 2, 3, 6 and 7 for one flag-word index.
void StretchBlit(bool colourFill, bool alphaTarget, int index, TBitmap32& target, int32_t x, int32_t y,
                 const TSurfaceSprite& sprite, const TRect& source, int32_t width, int32_t height);
