#pragma once
// Conversion of 0xAARRGGBB canvas pixels into a locked display surface in the surface's own pixel
// format. The screen canvas goes through ConvertCanvas once per presented frame; a sprite rectangle
// (the mouse cursor) goes straight into a surface through ConvertSprite or ConvertSpriteKeyed.
//
// Rows run from the top; each row's pixels from the left are stored at the start of the surface
// row, then both sides move on by their pitch (bytes). Nothing is read or written beyond `width`
// pixels of a row, whatever the width. A format without a converter writes nothing. The pixels and
// the surface never share memory.

#include <cstdint>

// Surface pixel formats, numbered as the display finds them from the surface's bit count and masks.
// Only these six have converters; every other code (5, 8, 11, 8 bits or less) converts nothing.
enum SurfaceFormatCode : int32_t {
    // 16 bits 0x7C00, 0x3E0, 0x1F: ((R >> 3) << 10) | ((G >> 3) << 5) | (B >> 3), bit 15 clear.
    kSurfaceRgb555 = 3,
    // 16 bits 0xF800, 0x7E0, 0x1F: ((R >> 3) << 11) | ((G >> 2) << 5) | (B >> 3).
    kSurfaceRgb565 = 4,
    // 24 bits 0xFF0000, 0xFF00, 0xFF: bytes B, G, R in memory order.
    kSurfaceRgb888 = 6,
    // 24 bits 0xFF, 0xFF00, 0xFF0000: bytes R, G, B in memory order.
    kSurfaceBgr888 = 7,
    // 32 bits 0xFF0000, 0xFF00, 0xFF: the ARGB word.
    kSurfaceXrgb8888 = 9,
    // 32 bits 0xFF, 0xFF00, 0xFF0000: red and blue exchanged, alpha byte 0.
    kSurfaceXbgr8888 = 10,
};

// True for the six codes above.
bool HasSurfaceConverter(int32_t format);
// Bytes per stored pixel of a format with a converter (2, 3 or 4); 0 for any other code.
int32_t SurfaceBytesPerPixel(int32_t format);

// The whole canvas area into the surface; the alpha byte written in the 32-bit formats is 0. The
// plain and the SIMD ("MMX") form give the same bytes; the pixel form flag picks one.
void ConvertCanvas(int32_t format, uint8_t* surface, const uint32_t* canvas, int32_t width, int32_t height,
                   int32_t surfacePitch, int32_t canvasPitch);

// A sprite rectangle into the surface, `surface` pointing at the sprite's position. The 32-bit
// ARGB format keeps the picture's alpha byte here.
void ConvertSprite(int32_t format, uint8_t* surface, const uint32_t* picture, int32_t width, int32_t height,
                   int32_t surfacePitch, int32_t picturePitch);
// As ConvertSprite, skipping pixels whose whole word equals `colorKey`.
void ConvertSpriteKeyed(int32_t format, uint8_t* surface, const uint32_t* picture, int32_t width,
                        int32_t height, int32_t surfacePitch, int32_t picturePitch, uint32_t colorKey);

namespace surface_detail {

// The SIMD form of ConvertCanvas in 16-byte steps, and in 32-byte steps where cpu::HasAvx2() (only
// then may the second be called). ConvertCanvas runs the wider one where the processor has it.
void ConvertCanvasSse2(int32_t format, uint8_t* surface, const uint32_t* canvas, int32_t width,
                       int32_t height, int32_t surfacePitch, int32_t canvasPitch);
void ConvertCanvasAvx2(int32_t format, uint8_t* surface, const uint32_t* canvas, int32_t width,
                       int32_t height, int32_t surfacePitch, int32_t canvasPitch);

}  // namespace surface_detail
