/*
 * Checks the converters that turn 32-bit ARGB pixels into the byte layouts of display surfaces.
 * Expected builds the right bytes for one pixel, Surface supplies a destination whose spare bytes
 * hold a known value, and Forms lists the implementations that must agree. Comparing both pixels
 * and spare bytes shows a wrong value as well as a stray store. ConvertCanvas clears the fourth
 * byte of 32-bit formats, ConvertSprite keeps alpha in one of them, and ConvertSpriteKeyed also
 * skips pixels equal to a key.
 */
#include "graphics/display/surface_converters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/core/cpu_features.h"
#include "tests/graphics/pixels/graphics_test_support.h"

namespace {

// The formats that have a converter. Codes missing here are expected to write nothing.
constexpr int32_t kCodes[] = {kSurfaceRgb555, kSurfaceRgb565,   kSurfaceRgb888,
                              kSurfaceBgr888, kSurfaceXrgb8888, kSurfaceXbgr8888};
// Fills destinations before a conversion, so a byte that still holds it counts as untouched.
constexpr uint8_t kGuard = 0xCD;

// The stored bytes of one pixel, built from its channels as the format table gives them.
std::vector<uint8_t> Expected(int32_t format, uint32_t p, bool keepAlpha = false) {
    // For 0x12345678 the channels are r 0x34, g 0x56 and b 0x78. In 565 they shrink to 6, 21 and
    // 15, which pack to 0x32AF and are stored as AF 32; in 555 green becomes 10 and the word is
    // 0x194F.
    const uint32_t a = p >> 24, r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
    // Low byte first, the order in which a 16-bit store lands in memory on a little-endian
    // processor.
    auto word16 = [](uint32_t v) { return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8)}; };
    switch (format) {
        case kSurfaceRgb555:
            return word16(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
        case kSurfaceRgb565:
            return word16(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
        case kSurfaceRgb888:
            return {uint8_t(b), uint8_t(g), uint8_t(r)};
        case kSurfaceBgr888:
            return {uint8_t(r), uint8_t(g), uint8_t(b)};
        case kSurfaceXrgb8888:
            // The canvas converters write 0 in the fourth byte and the sprite converters write the
            // alpha there. keepAlpha picks between them and has no effect on the other formats.
            return {uint8_t(b), uint8_t(g), uint8_t(r), uint8_t(keepAlpha ? a : 0)};
        case kSurfaceXbgr8888:
            return {uint8_t(r), uint8_t(g), uint8_t(b), 0};
        default:
            return {};
    }
}

// A surface with `guard` spare bytes after each row's pixels and nothing after the last row's, so
// that a store past the row end either lands in a checked guard or outside the allocation. The first
// row starts `lead` bytes into the allocation (other alignments of the surface rows).
struct Surface {
    // Members are initialised in this order: pitch needs rowBytes, and bytes needs both, so the
    // declarations cannot be rearranged freely.
    int32_t rowBytes, pitch, height, lead;
    std::vector<uint8_t> bytes;

    // The pitch is rounded up to a multiple of 4, so the guard may be larger than asked. Five
    // 24-bit pixels with a guard of 8 take 15 bytes and get a pitch of 24, leaving 9 guard bytes;
    // three such rows need 2 * 24 + 15 = 63 bytes.
    Surface(int32_t format, int32_t width, int32_t rows, int32_t guard = 8, int32_t leadBytes = 0)
        : rowBytes(width * SurfaceBytesPerPixel(format)),
          pitch((rowBytes + guard + 3) / 4 * 4),
          height(rows),
          lead(leadBytes),
          bytes(static_cast<size_t>(leadBytes) + static_cast<size_t>(pitch) * (rows - 1) + rowBytes, kGuard) {
    }

    uint8_t* Data() { return bytes.data() + lead; }
    const uint8_t* Row(int32_t j) const { return bytes.data() + lead + static_cast<size_t>(pitch) * j; }

    // Every row's pixels as expected and every guard byte untouched.
    void Check(int32_t format, const std::vector<uint32_t>& pixels, int32_t width, int32_t pixelPitch,
               const std::string& what, bool keepAlpha = false) const {
        // pixelPitch counts pixels, while the surface pitch counts bytes.
        const int32_t bpp = SurfaceBytesPerPixel(format);
        for (int32_t k = 0; k < lead; ++k) ASSERT_EQ(bytes[k], kGuard) << what << " lead byte " << k;
        for (int32_t j = 0; j < height; ++j) {
            for (int32_t i = 0; i < width; ++i) {
                const std::vector<uint8_t> want = Expected(format, pixels[j * pixelPitch + i], keepAlpha);
                ASSERT_EQ(std::memcmp(Row(j) + i * bpp, want.data(), want.size()), 0)
                    << what << " row " << j << " pixel " << i;
            }
            // The last row has no guard, so the loop below must not run for it; reading there
            // would leave the vector.
            const int32_t end = j + 1 < height ? pitch : rowBytes;
            for (int32_t k = rowBytes; k < end; ++k)
                ASSERT_EQ(Row(j)[k], kGuard) << what << " row " << j << " guard byte " << k - rowBytes;
        }
    }
};

std::vector<uint32_t> RandomPixels(size_t count, uint32_t seed) {
    PixelSource rng(seed);
    std::vector<uint32_t> v(count);
    for (uint32_t& p : v) p = rng.Pixel();
    return v;
}

using CanvasConverter = void (*)(int32_t, uint8_t*, const uint32_t*, int32_t, int32_t, int32_t, int32_t);

// Each form of the canvas conversion: the two that the form flag picks, and the two register widths of
// the SIMD form (the wider only where the processor has it).
struct Form {
    const char* name;
    // Selects what ConvertCanvas does through ScopedPixelForm; the entries that name a register
    // width call their converter directly.
    int flag;
    CanvasConverter convert;
};
std::vector<Form> Forms() {
    // The plain form comes first because EveryFormGivesTheSameBytes takes its output as the
    // reference for the others.
    std::vector<Form> forms = {{"plain", 0, ConvertCanvas},
                               {"simd", 1, ConvertCanvas},
                               {"sse2", 1, surface_detail::ConvertCanvasSse2}};
    // On a processor without AVX2 these instructions would fault, so the form is left out there.
    if (cpu::HasAvx2()) forms.push_back({"avx2", 1, surface_detail::ConvertCanvasAvx2});
    return forms;
}

TEST(ConvertCanvas, TestVectorInEveryFormatAndForm) {
    struct Case {
        int32_t format;
        std::vector<uint8_t> pixel;
    };
    const Case cases[] = {
        {kSurfaceRgb555, {0x4F, 0x19}},
        {kSurfaceRgb565, {0xAF, 0x32}},
        {kSurfaceRgb888, {0x78, 0x56, 0x34}},
        {kSurfaceBgr888, {0x34, 0x56, 0x78}},
        {kSurfaceXrgb8888, {0x78, 0x56, 0x34, 0x00}},
        {kSurfaceXbgr8888, {0x34, 0x56, 0x78, 0x00}},
    };
    // Long enough for the widest registers' main loop.
    constexpr int32_t kCount = 48;
    const std::vector<uint32_t> canvas(kCount, 0x12345678u);
    for (const Form& f : Forms()) {
        ScopedPixelForm form(f.flag == 1);
        for (const Case& c : cases) {
            // The vector is exactly as long as the converted row, and with a height of 1 the pitch
            // of 256 never moves to a second row.
            std::vector<uint8_t> surface(kCount * c.pixel.size(), kGuard);
            f.convert(c.format, surface.data(), canvas.data(), kCount, 1, 256, kCount * 4);
            for (size_t i = 0; i < kCount; ++i)
                EXPECT_EQ(std::vector<uint8_t>(surface.begin() + i * c.pixel.size(),
                                               surface.begin() + (i + 1) * c.pixel.size()),
                          c.pixel)
                    << f.name << " format " << c.format << " pixel " << i;
        }
    }
}

TEST(ConvertCanvas, FormatsWithoutAConverterWriteNothing) {
    const std::vector<uint32_t> canvas(16, 0x12345678u);
    for (bool simd : {false, true}) {
        ScopedPixelForm form(simd);
        // Codes 5, 8 and 11 are real surface formats that have no converter; -1, 12 and 255 fall
        // outside the table. Each must leave the buffer alone in both forms.
        for (int32_t code : {-1, 0, 1, 2, 5, 8, 11, 12, 255}) {
            // A four-byte conversion of 4 by 4 pixels would fill these 64 bytes completely.
            std::vector<uint8_t> surface(64, kGuard);
            ConvertCanvas(code, surface.data(), canvas.data(), 4, 4, 16, 16);
            ConvertSprite(code, surface.data(), canvas.data(), 4, 4, 16, 16);
            ConvertSpriteKeyed(code, surface.data(), canvas.data(), 4, 4, 16, 16, 0);
            EXPECT_EQ(surface, std::vector<uint8_t>(64, kGuard)) << code;
            EXPECT_FALSE(HasSurfaceConverter(code));
        }
    }
}

TEST(ConvertCanvas, SixteenBitPairsShareOneWordLeftPixelLow) {
    const std::vector<uint32_t> canvas = RandomPixels(64, 3);
    for (const Form& f : Forms()) {
        ScopedPixelForm form(f.flag == 1);
        for (int32_t format : {kSurfaceRgb555, kSurfaceRgb565}) {
            std::vector<uint32_t> words(32, 0xCDCDCDCDu);
            f.convert(format, reinterpret_cast<uint8_t*>(words.data()), canvas.data(), 64, 1, 128, 256);
            for (size_t i = 0; i < words.size(); ++i) {
                const std::vector<uint8_t> lo = Expected(format, canvas[2 * i]);
                const std::vector<uint8_t> hi = Expected(format, canvas[2 * i + 1]);
                // hi[1] is widened before the shift because 24 bits up would move a value of 128
                // or more into the sign bit of an int. Two pixels of 0x12345678 in 565 give
                // 0x32AF32AF.
                const uint32_t want = lo[0] | lo[1] << 8 | hi[0] << 16 | uint32_t(hi[1]) << 24;
                ASSERT_EQ(words[i], want) << f.name << " format " << format << " pair " << i;
            }
        }
    }
}

TEST(ConvertCanvas, ScreenRowOf24BitPixelsIsExactly1920Bytes) {
    const std::vector<uint32_t> canvas = RandomPixels(640 * 3, 4);
    for (const Form& f : Forms()) {
        ScopedPixelForm form(f.flag == 1);
        for (int32_t format : {kSurfaceRgb888, kSurfaceBgr888}) {
            // 1920 pixel bytes plus 64 guard bytes make a pitch of 1984, room enough to catch a
            // whole wide register stored past the row.
            Surface s(format, 640, 3, 64);
            ASSERT_EQ(s.rowBytes, 1920);
            f.convert(format, s.Data(), canvas.data(), 640, 3, s.pitch, 640 * 4);
            s.Check(format, canvas, 640, 640, f.name);
        }
    }
}

// Widths that leave part of a pair or group over: every pixel converted, nothing read past the last
// pixel of the canvas (the canvas vector ends there) and nothing written past the row.
TEST(ConvertCanvas, AnyWidthStaysInsideItsRows) {
    for (const Form& f : Forms()) {
        ScopedPixelForm form(f.flag == 1);
        for (int32_t format : kCodes) {
            // The range covers each remainder that a loop over groups of 4, 8, 16 or 32 pixels can
            // leave.
            for (int32_t width = 1; width <= 53; ++width) {
                for (int32_t lead : {0, 4, 8, 20}) {
                    const int32_t rows = 3;
                    const std::vector<uint32_t> canvas =
                        RandomPixels(static_cast<size_t>(width) * rows, width);
                    Surface s(format, width, rows, 8, lead);
                    f.convert(format, s.Data(), canvas.data(), width, rows, s.pitch, width * 4);
                    s.Check(format, canvas, width, width,
                            std::string(f.name) + " format " + std::to_string(format) + " width " +
                                std::to_string(width) + " lead " + std::to_string(lead));
                }
            }
        }
    }
}

TEST(ConvertCanvas, EveryFormGivesTheSameBytes) {
    PixelSource rng(5);
    for (int32_t format : kCodes) {
        for (int32_t width : {4, 8, 12, 16, 20, 44, 64, 640}) {
            const int32_t height = rng.Range(1, 6);
            // Spare canvas pixels after each row, where there are any, show that a form steps by
            // the canvas pitch and not by the width.
            const int32_t canvasPitch = (width + rng.Range(0, 5)) * 4;
            const std::vector<uint32_t> canvas =
                RandomPixels(static_cast<size_t>(canvasPitch / 4) * height, width);
            const int32_t guard = rng.Range(0, 3) * 4;
            std::vector<uint8_t> plain;
            for (const Form& f : Forms()) {
                ScopedPixelForm scope(f.flag == 1);
                Surface s(format, width, height, guard);
                f.convert(format, s.Data(), canvas.data(), width, height, s.pitch, canvasPitch);
                s.Check(format, canvas, width, canvasPitch / 4, f.name);
                if (f.flag == 0) plain = s.bytes;
                EXPECT_EQ(s.bytes, plain) << f.name << " format " << format << " width " << width;
            }
        }
    }
}

TEST(ConvertSprite, TestVectorKeepsAlphaOnlyInTheArgbFormat) {
    const std::vector<uint32_t> picture(1, 0x12345678u);
    const std::vector<uint8_t> argb = {0x78, 0x56, 0x34, 0x12};
    for (bool simd : {false, true}) {
        ScopedPixelForm form(simd);
        for (int32_t format : kCodes) {
            for (bool keyed : {false, true}) {
                Surface s(format, 1, 1);
                if (keyed) {
                    // The key differs from the pixel, so the keyed converter must give the same
                    // result as the unkeyed one.
                    ConvertSpriteKeyed(format, s.Data(), picture.data(), 1, 1, s.pitch, 4, 0xFF000000u);
                } else {
                    ConvertSprite(format, s.Data(), picture.data(), 1, 1, s.pitch, 4);
                }
                const std::vector<uint8_t> want =
                    format == kSurfaceXrgb8888 ? argb : Expected(format, picture[0]);
                EXPECT_EQ(std::vector<uint8_t>(s.Row(0), s.Row(0) + s.rowBytes), want)
                    << FormName(simd) << " format " << format << (keyed ? " keyed" : "");
            }
        }
    }
}

// A cursor rectangle of any width at any byte position of a surface row.
TEST(ConvertSprite, OddRectanglesAtUnalignedPositions) {
    PixelSource rng(6);
    for (bool simd : {false, true}) {
        ScopedPixelForm form(simd);
        for (int32_t format : kCodes) {
            for (int32_t width : {1, 3, 5, 7, 13, 32}) {
                // Starting at pixel 1 puts the rectangle at byte 2, 3 or 4 of the row, so 16- and
                // 24-bit stores do not begin on a four-byte boundary.
                const int32_t height = 3, picturePitch = (width + 2) * 4, x = 1;
                const int32_t bpp = SurfaceBytesPerPixel(format);
                std::vector<uint32_t> picture =
                    RandomPixels(static_cast<size_t>(picturePitch / 4) * height, width);
                // Keyed pixels land at random places, some perhaps twice or in the two spare
                // columns, so their number is not fixed. The check below therefore looks at each
                // pixel's value.
                for (int k = 0; k < width; ++k) picture[rng.Below(picture.size())] = 0xFF00FF00u;
                Surface plain(format, width + x, height), keyed(format, width + x, height);
                ConvertSprite(format, plain.Data() + x * bpp, picture.data(), width, height, plain.pitch,
                              picturePitch);
                ConvertSpriteKeyed(format, keyed.Data() + x * bpp, picture.data(), width, height, keyed.pitch,
                                   picturePitch, 0xFF00FF00u);
                for (int32_t j = 0; j < height; ++j) {
                    // The byte just before the rectangle belongs to pixel 0, which neither
                    // converter may touch.
                    ASSERT_EQ(plain.Row(j)[x * bpp - 1], kGuard);
                    ASSERT_EQ(keyed.Row(j)[x * bpp - 1], kGuard);
                    for (int32_t i = 0; i < width; ++i) {
                        const uint32_t p = picture[j * (picturePitch / 4) + i];
                        const std::vector<uint8_t> want = Expected(format, p, true);
                        const uint8_t* got = plain.Row(j) + (x + i) * bpp;
                        ASSERT_EQ(std::vector<uint8_t>(got, got + bpp), want)
                            << format << " " << j << " " << i;
                        const uint8_t* gotKeyed = keyed.Row(j) + (x + i) * bpp;
                        const std::vector<uint8_t> untouched(bpp, kGuard);
                        ASSERT_EQ(std::vector<uint8_t>(gotKeyed, gotKeyed + bpp),
                                  p == 0xFF00FF00u ? untouched : want)
                            << "keyed " << format << " " << j << " " << i;
                    }
                    const int32_t end = j + 1 < height ? plain.pitch : plain.rowBytes;
                    for (int32_t k = plain.rowBytes; k < end; ++k) {
                        ASSERT_EQ(plain.Row(j)[k], kGuard);
                        ASSERT_EQ(keyed.Row(j)[k], kGuard);
                    }
                }
            }
        }
    }
}

TEST(ConvertSprite, KeyComparesAllThirtyTwoBits) {
    // Same colour as the key, other alpha: converted.
    const std::vector<uint32_t> picture = {0xFF00FF00u, 0x0000FF00u, 0xFE00FF00u, 0xFF00FF01u};
    Surface s(kSurfaceXrgb8888, 4, 1);
    // Only pixel 0 equals the key in all 32 bits. The next two differ from it in alpha alone and
    // the last by one step of blue, and all three must be written.
    ConvertSpriteKeyed(kSurfaceXrgb8888, s.Data(), picture.data(), 4, 1, s.pitch, 16, 0xFF00FF00u);
    EXPECT_EQ(std::vector<uint8_t>(s.Row(0), s.Row(0) + 4), std::vector<uint8_t>(4, kGuard));
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(std::vector<uint8_t>(s.Row(0) + 4 * i, s.Row(0) + 4 * i + 4),
                  Expected(kSurfaceXrgb8888, picture[i], true))
            << i;
}

TEST(ConvertCanvas, EmptyAreasWriteNothing) {
    const std::vector<uint32_t> canvas(16, 0x12345678u);
    for (bool simd : {false, true}) {
        ScopedPixelForm form(simd);
        for (int32_t format : kCodes) {
            // A negative width or height counts as empty, the same as zero. Used as an unsigned
            // count it would run far past the 64 bytes.
            for (auto [w, h] : {std::pair{0, 4}, {4, 0}, {-4, 4}, {4, -1}}) {
                std::vector<uint8_t> surface(64, kGuard);
                ConvertCanvas(format, surface.data(), canvas.data(), w, h, 16, 16);
                ConvertSprite(format, surface.data(), canvas.data(), w, h, 16, 16);
                ConvertSpriteKeyed(format, surface.data(), canvas.data(), w, h, 16, 16, 0);
                EXPECT_EQ(surface, std::vector<uint8_t>(64, kGuard)) << format << " " << w << "x" << h;
            }
        }
    }
}

}  // namespace
