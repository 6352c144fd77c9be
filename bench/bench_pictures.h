#pragma once
// Pictures the frame benchmarks draw.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "graphics/pixels/bitmap32.h"

namespace bench {

constexpr int32_t kSoftSpriteSize = 64;

// A 64x64 ball: opaque inside radius 24, alpha falling to 0 at radius 32, corners transparent; the
// colour shifts across the picture so that no two rows are alike.
inline void PaintSoftSprite(TBitmap32& picture, uint32_t seed) {
    picture.Create(kSoftSpriteSize, kSoftSpriteSize);
    picture.SetAlphaFlag(1);
    const double centre = (kSoftSpriteSize - 1) / 2.0;
    for (int32_t y = 0; y < kSoftSpriteSize; ++y) {
        for (int32_t x = 0; x < kSoftSpriteSize; ++x) {
            const double r = std::hypot(x - centre, y - centre);
            const double a = std::clamp((32.0 - r) / 8.0, 0.0, 1.0);
            const uint32_t alpha = static_cast<uint32_t>(std::lround(a * 255));
            const uint32_t red = (seed * 37 + static_cast<uint32_t>(x) * 4) & 0xFF;
            const uint32_t green = (seed * 91 + static_cast<uint32_t>(y) * 4) & 0xFF;
            const uint32_t blue = (seed * 53 + static_cast<uint32_t>(x + y) * 2) & 0xFF;
            picture.SetPixel(x, y, alpha << 24 | red << 16 | green << 8 | blue);
        }
    }
}

}  // namespace bench
