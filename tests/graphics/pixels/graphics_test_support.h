#pragma once
// Helpers shared by the graphics tests: choosing the pixel form, moving pixels between TBitmap32
// and the reference model's canvases, and random pixels that favour the values the routines test
// for (alpha 0 and 255, black, the colour key).

#include <cstdint>
#include <random>
#include <string>

#include "graphics/pixels/bitmap32.h"
#include "graphics/pixels/pixel_rules.h"
#include "tests/graphics/pixels/pixel_reference.h"

// Runs a scope in the named pixel form. A canvas is kept alive so that creating the first canvas of
// a test does not run the processor test again and overwrite the chosen form.
class ScopedPixelForm {
  public:
    explicit ScopedPixelForm(bool simd) : saved_(MmxFlag()) {
        static TBitmap32 keeper;
        SetMmxFlag(simd ? 1 : 0);
    }
    ~ScopedPixelForm() { SetMmxFlag(saved_); }

  private:
    int saved_;
};

inline const char* FormName(bool simd) {
    return simd ? "simd" : "plain";
}

inline ref::Canvas ToCanvas(const TBitmap32& b) {
    ref::Canvas c;
    c.w = b.Width();
    c.h = b.Height();
    c.px.assign(b.Pixels(), b.Pixels() + static_cast<size_t>(c.w) * c.h);
    return c;
}

inline void FromCanvas(TBitmap32& b, const ref::Canvas& c) {
    std::copy(c.px.begin(), c.px.end(), b.Pixels());
}

class PixelSource {
  public:
    explicit PixelSource(uint32_t seed) : rng_(seed) {}

    uint32_t Below(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng_); }
    int Range(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    // A byte that is 0 or 255 a quarter of the time each.
    uint32_t Byte() {
        switch (Below(8)) {
            case 0:
            case 1:
                return 0;
            case 2:
            case 3:
                return 255;
            default:
                return Below(256);
        }
    }
    uint32_t Pixel() {
        uint32_t rgb = Below(6) == 0 ? 0 : Below(0x1000000);
        return (Byte() << 24) | rgb;
    }
    uint32_t OpaquePixel() { return 0xFF000000u | Below(0x1000000); }
    std::mt19937& Engine() { return rng_; }

  private:
    std::mt19937 rng_;
};

inline std::string Hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", v);
    return buf;
}
