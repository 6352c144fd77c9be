// Picture decoding speed: megapixels per second of PNG and JPEG files through the file manager's
// LoadPicture (name resolution, filter search, the filter's decode into the two picture blocks)
// beside libpng and libjpeg decoding the same files directly (the filter's overhead as a ratio of the
// two "MP/s" figures). Compare with --benchmark_repetitions=10
// --benchmark_enable_random_interleaving=true: run in order, each pair's first member pays for a
// machine that has just been busy elsewhere, which on a shared machine moves the ratio by 10 % and more.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/pictures/bmp_filter.h"
#include "foundation/pictures/file_manager.h"
#include "foundation/pictures/jpeg_filter.h"
#include "foundation/pictures/png_filter.h"
#include "tests/support/picture_fixtures.h"

namespace {

// Synthetic pictures are generated once per process, written to a temporary folder as PNG and JPEG
// files, and decoded over and over by pairs of benchmarks that share a file. One function-local
// static owns the files, so both members of a pair and all their repetitions read the same bytes.
// The shared loops take a path and a pixel count, and every benchmark ends by turning its
// iteration count into a rate. That count has to match the file's dimensions, because nothing
// derives it from the decoded picture.
constexpr uint32_t kWidth = 1024;
constexpr uint32_t kHeight = 768;
// A sprite-sized picture, where the cost of each call (finding the file and the filter, opening it)
// rather than decoding dominates.
constexpr uint32_t kSmallSide = 64;

// A smooth picture with some grain, the kind a game background is.
uint8_t Channel(uint32_t x, uint32_t y, uint32_t c) {
    // The unsigned products wrap modulo 2^32, and the shift keeps the top three bits, so the grain
    // is 0 to 7.
    const uint32_t grain = (x * 2654435761u ^ y * 40503u ^ c * 977u) >> 29;
    // The ramps run past 255 and the mask wraps them: at x = 1023, y = 767, c = 2 they give 613 +
    // 191 = 804, which becomes 36 before grain. Keep c at 3 or below, since 3 - c is unsigned.
    return static_cast<uint8_t>((x * (c + 1) / 5 + y * (3 - c) / 4 + grain) & 0xFF);
}

struct BenchFiles {
    std::filesystem::path folder;
    std::string png24, png8, png8Short, png24Small, jpeg;

    BenchFiles() {
        // The process id keeps simultaneous runs apart; with a shared name, one run's destructor
        // would delete files another is still reading.
        folder =
            std::filesystem::temp_directory_path() / ("tessaly-pictures-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        fixtures::PngSpec rgb;
        rgb.width = kWidth;
        rgb.height = kHeight;
        // The copies are taken while rows is still empty. Copied after the loop below, they would
        // carry RGB rows into the palette pictures.
        fixtures::PngSpec palette = rgb;
        palette.colorType = PNG_COLOR_TYPE_PALETTE;
        for (int i = 0; i < 256; ++i)
            palette.palette.push_back({uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)});
        // Palettes of optimised files often stop short of 256 entries; the filter then looks for the
        // highest index the rows use.
        fixtures::PngSpec shortPalette = palette;
        // Leaves entries 0 to 199 as the valid indices.
        shortPalette.palette.resize(200);
        fixtures::JpegSpec jpegSpec;
        jpegSpec.width = kWidth;
        jpegSpec.height = kHeight;
        jpegSpec.quality = 90;
        for (uint32_t y = 0; y < kHeight; ++y) {
            std::vector<uint8_t> row, indices;
            for (uint32_t x = 0; x < kWidth; ++x) {
                for (uint32_t c = 0; c < 3; ++c) row.push_back(Channel(x, y, c));
                // The index is the middle channel's value, so it can be anything from 0 to 255 and
                // needs the full 256-entry palette.
                indices.push_back(Channel(x, y, 1));
            }
            // The JPEG takes its copy first because the next statement moves the row away.
            jpegSpec.pixels.insert(jpegSpec.pixels.end(), row.begin(), row.end());
            rgb.rows.push_back(std::move(row));
            std::vector<uint8_t> shortIndices = indices;
            // Folds indices into the shortened palette, for example 255 to 55, so none points past
            // its last entry.
            for (uint8_t& index : shortIndices) index %= 200;
            palette.rows.push_back(std::move(indices));
            shortPalette.rows.push_back(std::move(shortIndices));
        }
        png24 = Write("rgb.png", fixtures::MakePng(rgb));
        png8 = Write("palette.png", fixtures::MakePng(palette));
        png8Short = Write("short-palette.png", fixtures::MakePng(shortPalette));
        // Copied once rgb has its rows, then cropped to the top left corner: 64 rows of 192 bytes
        // each.
        fixtures::PngSpec small = rgb;
        small.width = kSmallSide;
        small.height = kSmallSide;
        small.rows.resize(kSmallSide);
        for (auto& row : small.rows) row.resize(kSmallSide * 3);
        png24Small = Write("small.png", fixtures::MakePng(small));
        jpeg = Write("photo.jpg", fixtures::MakeJpeg(jpegSpec));
    }
    ~BenchFiles() {
        // The error_code overload reports a failed removal instead of throwing, which in a
        // destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Needs the folder to exist, so the constructor creates it before the first call. The returned
    // full path is what the benchmarks open later.
    std::string Write(const std::string& name, const std::string& bytes) const {
        const std::filesystem::path path = folder / name;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return path.string();
    }
};

BenchFiles& Files() {
    // Built on the first call and destroyed at normal program exit, which is when the folder is
    // removed.
    static BenchFiles files;
    return files;
}

// Call it after the timing loop, when the iteration count is final. kIsRate divides by the
// measured time: 1000 passes over 786,432 pixels in 2 seconds show as about 393 MP/s.
void CountPixels(benchmark::State& state, uint32_t pixelCount = kWidth * kHeight) {
    state.counters["MP/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * pixelCount / 1e6,
                                                benchmark::Counter::kIsRate);
}

// ---- through the file manager ----

void LoadThroughFileManager(benchmark::State& state, const std::string& hostPath,
                            uint32_t pixelCount = kWidth * kHeight) {
    // The manager, its filters and the converted name are set up ahead of the loop, so only
    // LoadPicture and its blocks are timed.
    TFileManager manager;
    manager.AddFilter(std::make_unique<TBmpFilter>());
    manager.AddFilter(std::make_unique<TArgbFilter>());
    manager.AddFilter(std::make_unique<TJpegFilter>());
    manager.AddFilter(std::make_unique<TPngFilter>());
    const std::u16string name = platform::FromHostPath(hostPath);
    for (auto _ : state) {
        // Declared inside the loop so that each pass starts with new blocks, as the direct
        // decoders create a new pixel vector per pass.
        MemBlock info, bits;
        if (!manager.LoadPicture(name, info, bits)) state.SkipWithError("LoadPicture failed");
        benchmark::DoNotOptimize(bits.get());
    }
    CountPixels(state, pixelCount);
}

void BM_LoadPicturePng24(benchmark::State& state) {
    LoadThroughFileManager(state, Files().png24);
}
void BM_LoadPicturePng8(benchmark::State& state) {
    LoadThroughFileManager(state, Files().png8);
}
void BM_LoadPicturePng8ShortPalette(benchmark::State& state) {
    LoadThroughFileManager(state, Files().png8Short);
}
void BM_LoadPicturePng24Small(benchmark::State& state) {
    // Passes 4096 pixels; the default count would overstate the rate 192 times.
    LoadThroughFileManager(state, Files().png24Small, kSmallSide * kSmallSide);
}
void BM_LoadPictureJpeg(benchmark::State& state) {
    LoadThroughFileManager(state, Files().jpeg);
}

// ---- the libraries directly, from the same files ----

void DecodePngDirect(benchmark::State& state, const std::string& path, bool bgr,
                     uint32_t pixelCount = kWidth * kHeight) {
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // libpng reports errors by jumping back here, so this must come before the first read
        // call.
        if (setjmp(png_jmpbuf(png))) {
            state.SkipWithError("libpng failed");
            break;
        }
        png_init_io(png, f);
        png_read_info(png, info);
        // Swaps RGB to blue-first order. It has to precede png_read_update_info, which applies the
        // requested transformations to info. Palette files skip it because their rows stay as
        // indices.
        if (bgr) png_set_bgr(png);
        png_read_update_info(png, info);
        // Read after the update so it describes the output rows: 3072 bytes for the wide RGB
        // picture, 1024 for the palette ones.
        const size_t rowBytes = png_get_rowbytes(png, info);
        const uint32_t height = png_get_image_height(png, info);
        std::vector<uint8_t> pixels(rowBytes * height);
        std::vector<png_bytep> rows(height);
        // The row pointers divide one contiguous block without padding between rows.
        for (uint32_t y = 0; y < height; ++y) rows[y] = pixels.data() + y * rowBytes;
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        benchmark::DoNotOptimize(pixels.data());
    }
    CountPixels(state, pixelCount);
}

void BM_DirectLibpngPng24(benchmark::State& state) {
    DecodePngDirect(state, Files().png24, true);
}
void BM_DirectLibpngPng8(benchmark::State& state) {
    DecodePngDirect(state, Files().png8, false);
}
void BM_DirectLibpngPng8ShortPalette(benchmark::State& state) {
    DecodePngDirect(state, Files().png8Short, false);
}
void BM_DirectLibpngPng24Small(benchmark::State& state) {
    DecodePngDirect(state, Files().png24Small, true, kSmallSide * kSmallSide);
}

void BM_DirectLibjpeg(benchmark::State& state) {
    for (auto _ : state) {
        std::FILE* f = std::fopen(Files().jpeg.c_str(), "rb");
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr errors;
        // The error handler must be in place before jpeg_create_decompress, which may already
        // report through it. The standard one exits the process on a fatal error.
        cinfo.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&cinfo);
        jpeg_stdio_src(&cinfo, f);
        jpeg_read_header(&cinfo, TRUE);
        jpeg_start_decompress(&cinfo);
        // The output dimensions are settled by jpeg_start_decompress, so the buffer cannot be
        // sized earlier.
        const size_t rowBytes = cinfo.output_width * cinfo.output_components;
        std::vector<uint8_t> pixels(rowBytes * cinfo.output_height);
        // jpeg_read_scanlines advances output_scanline itself, which both ends the loop and places
        // the next row: at scanline 10, row starts 30,720 bytes in.
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = pixels.data() + cinfo.output_scanline * rowBytes;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        // Valid only once all scanlines have been read; stopping early would make this call an
        // error.
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        std::fclose(f);
        benchmark::DoNotOptimize(pixels.data());
    }
    CountPixels(state);
}

BENCHMARK(BM_LoadPicturePng24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectLibpngPng24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPicturePng8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectLibpngPng8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPicturePng8ShortPalette)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectLibpngPng8ShortPalette)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPicturePng24Small)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectLibpngPng24Small)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadPictureJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectLibjpeg)->Unit(benchmark::kMillisecond);

}  // namespace
