#pragma once
// Picture files made by the tests: PNG and JPEG through the libraries' own writers, BMP and raw ARGB
// by a writer of their own (independent of TDib::SaveBmp/SaveArgb), and helpers to read the blocks a
// filter hands out. Header-only; include only where needed (it pulls in png.h and jpeglib.h).

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "foundation/core/byte_order.h"

namespace fixtures {

// The fields of a 40-byte bitmap header.
struct BitmapHeader {
    uint32_t size = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t planes = 0;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t sizeImage = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint32_t clrUsed = 0;
    uint32_t clrImportant = 0;
};

inline BitmapHeader ReadHeader(const uint8_t* p) {
    BitmapHeader h;
    h.size = LoadLe32(p);
    h.width = static_cast<int32_t>(LoadLe32(p + 4));
    h.height = static_cast<int32_t>(LoadLe32(p + 8));
    h.planes = LoadLe16(p + 12);
    h.bitCount = LoadLe16(p + 14);
    h.compression = LoadLe32(p + 16);
    h.sizeImage = LoadLe32(p + 20);
    h.xPelsPerMeter = static_cast<int32_t>(LoadLe32(p + 24));
    h.yPelsPerMeter = static_cast<int32_t>(LoadLe32(p + 28));
    h.clrUsed = LoadLe32(p + 32);
    h.clrImportant = LoadLe32(p + 36);
    return h;
}

// ---- PNG ----

struct PngSpec {
    uint32_t width = 1;
    uint32_t height = 1;
    int bitDepth = 8;
    int colorType = PNG_COLOR_TYPE_RGB;
    bool interlaced = false;
    std::vector<png_color> palette;     // colour type 3
    std::vector<uint8_t> transparency;  // tRNS entries for palette pictures
    // Rows as libpng takes them (packed samples, 16-bit samples big-endian), from the top.
    std::vector<std::vector<uint8_t>> rows;
};

inline std::string MakePng(const PngSpec& spec) {
    struct Sink {
        static void Write(png_structp png, png_bytep data, size_t length) {
            static_cast<std::string*>(png_get_io_ptr(png))
                ->append(reinterpret_cast<const char*>(data), length);
        }
        static void Flush(png_structp) {}
    };
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    for (const auto& row : spec.rows) rows.push_back(const_cast<png_bytep>(row.data()));
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("png writer failed");
    }
    png_set_write_fn(png, &out, Sink::Write, Sink::Flush);
    png_set_check_for_invalid_index(png, 0);  // tests write indices past the palette on purpose
    png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colorType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!spec.palette.empty()) {
        png_set_PLTE(png, info, spec.palette.data(), static_cast<int>(spec.palette.size()));
    }
    if (!spec.transparency.empty()) {
        png_set_tRNS(png, info, spec.transparency.data(), static_cast<int>(spec.transparency.size()),
                     nullptr);
    }
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// An 8-bit RGB PNG file whose every channel of every pixel is `level`.
inline std::string GreyPng(uint32_t width, uint32_t height, uint8_t level) {
    PngSpec spec;
    spec.width = width;
    spec.height = height;
    spec.rows.assign(height, std::vector<uint8_t>(width * 3, level));
    return MakePng(spec);
}

// An 8-bit RGB picture whose pixel (x, y) is (x * 7 + y, y * 5 + x, x ^ y) (low bytes).
inline uint8_t PatternRed(uint32_t x, uint32_t y) {
    return static_cast<uint8_t>(x * 7 + y);
}
inline uint8_t PatternGreen(uint32_t x, uint32_t y) {
    return static_cast<uint8_t>(y * 5 + x);
}
inline uint8_t PatternBlue(uint32_t x, uint32_t y) {
    return static_cast<uint8_t>(x ^ y);
}

inline PngSpec PatternPng(uint32_t width, uint32_t height, bool interlaced = false, bool alpha = false) {
    PngSpec spec;
    spec.width = width;
    spec.height = height;
    spec.interlaced = interlaced;
    spec.colorType = alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    for (uint32_t y = 0; y < height; ++y) {
        std::vector<uint8_t> row;
        for (uint32_t x = 0; x < width; ++x) {
            row.insert(row.end(), {PatternRed(x, y), PatternGreen(x, y), PatternBlue(x, y)});
            if (alpha) row.push_back(static_cast<uint8_t>(x * 16));
        }
        spec.rows.push_back(row);
    }
    return spec;
}

// ---- JPEG ----

struct JpegSpec {
    uint32_t width = 1;
    uint32_t height = 1;
    int components = 3;
    J_COLOR_SPACE colorSpace = JCS_RGB;
    int quality = 95;
    bool progressive = false;
    int densityUnit = 0;
    uint16_t xDensity = 1;
    uint16_t yDensity = 1;
    std::vector<uint8_t> pixels;  // width * height * components, rows from the top
};

inline std::string MakeJpeg(const JpegSpec& spec) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = spec.width;
    cinfo.image_height = spec.height;
    cinfo.input_components = spec.components;
    cinfo.in_color_space = spec.colorSpace;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, spec.quality, TRUE);
    if (spec.progressive) jpeg_simple_progression(&cinfo);
    cinfo.density_unit = static_cast<UINT8>(spec.densityUnit);
    cinfo.X_density = spec.xDensity;
    cinfo.Y_density = spec.yDensity;
    cinfo.write_JFIF_header = spec.colorSpace == JCS_CMYK ? FALSE : TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    const size_t stride = static_cast<size_t>(spec.width) * static_cast<size_t>(spec.components);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(spec.pixels.data() + cinfo.next_scanline * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

// A flat-colour JPEG (flat colours survive the lossy coding within a step or two).
inline JpegSpec FlatJpeg(uint32_t width, uint32_t height, std::vector<uint8_t> colour,
                         J_COLOR_SPACE space = JCS_RGB) {
    JpegSpec spec;
    spec.width = width;
    spec.height = height;
    spec.components = static_cast<int>(colour.size());
    spec.colorSpace = space;
    for (uint32_t i = 0; i < width * height; ++i)
        spec.pixels.insert(spec.pixels.end(), colour.begin(), colour.end());
    return spec;
}

// ---- BMP and raw ARGB (written field by field, independent of the engine's writers) ----

struct BmpSpec {
    int32_t width = 1;
    int32_t height = 1;  // negative: top-down
    uint16_t bitCount = 24;
    uint32_t compression = 0;
    uint32_t clrUsed = 0;
    std::vector<uint32_t> palette;  // 0x00RRGGBB, written as blue, green, red, 0
    std::vector<uint32_t> masks;    // written after the header (bit fields)
    std::string pixels;             // as stored
    // Overrides of the file header's fields (0: the true value).
    uint32_t fileSizeField = 0;
    uint32_t offsetField = 0;
    size_t gapBytes = 0;  // zero bytes between the colour table and the pixels
};

inline std::string MakeBmp(const BmpSpec& spec) {
    const uint32_t infoSize =
        40 + static_cast<uint32_t>(4 * spec.palette.size() + 4 * spec.masks.size() + spec.gapBytes);
    const uint32_t offset = 14 + infoSize;
    const uint32_t fileSize = offset + static_cast<uint32_t>(spec.pixels.size());
    std::string out = "BM";
    AppendLe32(out, spec.fileSizeField ? spec.fileSizeField : fileSize);
    AppendLe32(out, 0);
    AppendLe32(out, spec.offsetField ? spec.offsetField : offset);
    AppendLe32(out, 40);
    AppendLe32(out, static_cast<uint32_t>(spec.width));
    AppendLe32(out, static_cast<uint32_t>(spec.height));
    AppendLe16(out, 1);
    AppendLe16(out, spec.bitCount);
    AppendLe32(out, spec.compression);
    AppendLe32(out, static_cast<uint32_t>(spec.pixels.size()));
    AppendLe32(out, 0);
    AppendLe32(out, 0);
    AppendLe32(out, spec.clrUsed);
    AppendLe32(out, 0);
    for (uint32_t mask : spec.masks) AppendLe32(out, mask);
    for (uint32_t colour : spec.palette) {
        out.push_back(static_cast<char>(colour & 0xFF));
        out.push_back(static_cast<char>((colour >> 8) & 0xFF));
        out.push_back(static_cast<char>((colour >> 16) & 0xFF));
        out.push_back(0);
    }
    out.append(spec.gapBytes, '\0');
    return out + spec.pixels;
}

// A w x h 24-bit BMP file of one colour (0xRRGGBB), rows from the bottom.
inline std::string FlatBmp(int32_t w, int32_t h, uint32_t rgb) {
    BmpSpec bmp;
    bmp.width = w;
    bmp.height = h;
    bmp.bitCount = 24;
    std::string row;
    for (int32_t x = 0; x < w; ++x) {
        row.push_back(static_cast<char>(rgb & 0xFF));
        row.push_back(static_cast<char>((rgb >> 8) & 0xFF));
        row.push_back(static_cast<char>((rgb >> 16) & 0xFF));
    }
    while (row.size() % 4 != 0) row.push_back('\0');
    for (int32_t y = 0; y < h; ++y) bmp.pixels += row;
    return MakeBmp(bmp);
}

inline std::string MakeArgb(uint32_t width, uint32_t height, const std::string& pixels,
                            uint32_t depths = 0x08080808) {
    std::string out;
    AppendLe32(out, 0x41524742);
    AppendLe32(out, depths);
    AppendLe32(out, width);
    AppendLe32(out, height);
    return out + pixels;
}

}  // namespace fixtures
