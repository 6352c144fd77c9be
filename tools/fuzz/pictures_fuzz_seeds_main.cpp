// Writes the seed corpus of pictures_fuzz: small PNG (every colour type, 1-16 bits, interlaced,
// with transparency), JPEG (grey, colour, progressive, with density), BMP (1-32 bits, top-down,
// bit fields) and raw ARGB files.
//
//   pictures_fuzz_seeds <folder>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/picture_fixtures.h"

namespace {

// Fills small picture specs, has the fixture makers encode them, and writes each result under a
// name that tells its variant. Grey serves every PNG colour type, not only grey; main calls it
// twice per table entry, plain and interlaced, for 30 files. The JPEG and BMP specs are filled in
// main itself.
void Write(const std::filesystem::path& folder, const std::string& name, const std::string& bytes) {
    std::ofstream(folder / name, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

fixtures::PngSpec Grey(int depth, int type, bool interlaced) {
    fixtures::PngSpec spec;
    spec.width = 7;
    spec.height = 5;
    spec.bitDepth = depth;
    spec.colorType = type;
    spec.interlaced = interlaced;
    const int channels = type == 0 || type == 3 ? 1 : type == 4 ? 2 : type == 2 ? 3 : 4;
    for (uint32_t y = 0; y < spec.height; ++y) {
        // Rows are bit-packed and rounded up to whole bytes: 7 one-bit grey pixels take (7 + 7) /
        // 8 = 1 byte, 7 pixels of type 6 at 16 bits take 56.
        spec.rows.emplace_back((spec.width * channels * depth + 7) / 8, static_cast<uint8_t>(y * 37));
    }
    if (type == 3) {
        // With 2^depth entries the palette covers every index the row bytes can form.
        for (int i = 0; i < (1 << depth); ++i)
            spec.palette.push_back({uint8_t(i), uint8_t(i * 3), uint8_t(i * 7)});
        spec.transparency = {0, 255};
    }
    return spec;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 1;
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    // Each pair is colour type, then bit depth; Grey takes them the other way round, hence t[1]
    // before t[0] below.
    const int types[][2] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                            {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
    for (const auto& t : types) {
        for (bool interlaced : {false, true}) {
            const std::string name = "png_" + std::to_string(t[0]) + "_" + std::to_string(t[1]) +
                                     (interlaced ? "_i" : "") + ".png";
            Write(folder, name, fixtures::MakePng(Grey(t[1], t[0], interlaced)));
        }
    }
    fixtures::JpegSpec colour = fixtures::FlatJpeg(9, 7, {200, 30, 90});
    colour.densityUnit = 2;
    colour.xDensity = 28;
    Write(folder, "colour.jpg", fixtures::MakeJpeg(colour));
    colour.progressive = true;
    Write(folder, "progressive.jpg", fixtures::MakeJpeg(colour));
    Write(folder, "grey.jpg", fixtures::MakeJpeg(fixtures::FlatJpeg(5, 3, {77}, JCS_GRAYSCALE)));
    Write(folder, "cmyk.jpg", fixtures::MakeJpeg(fixtures::FlatJpeg(4, 4, {1, 2, 3, 4}, JCS_CMYK)));
    for (uint16_t bits : {1, 4, 8, 24, 32}) {
        fixtures::BmpSpec bmp;
        bmp.width = 5;
        bmp.height = bits == 8 ? -3 : 3;
        bmp.bitCount = bits;
        if (bits <= 8) {
            for (int i = 0; i < (1 << bits); ++i) bmp.palette.push_back(static_cast<uint32_t>(i) * 0x030507u);
        }
        // Rows are padded to 4 bytes: at 24 bits, (120 + 31) / 32 = 4 words make 16 bytes a row,
        // 48 in all. The count stays at three rows when the height is -3, which only marks
        // top-down order.
        bmp.pixels.assign(static_cast<size_t>(((5 * bits + 31) / 32) * 4 * 3), '\x35');
        Write(folder, "bmp_" + std::to_string(bits) + ".bmp", fixtures::MakeBmp(bmp));
    }
    fixtures::BmpSpec fields;
    fields.width = 2;
    fields.height = 2;
    fields.bitCount = 16;
    fields.compression = 3;
    fields.masks = {0x7C00, 0x03E0, 0x001F};
    // Two 16-bit pixels already fill 4 bytes, so two rows take 8 without padding.
    fields.pixels.assign(8, '\x21');
    Write(folder, "bmp_16_fields.bmp", fixtures::MakeBmp(fields));
    Write(folder, "picture.argb", fixtures::MakeArgb(3, 2, std::string(24, '\x44')));
    return 0;
}
