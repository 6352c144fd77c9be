// Display benchmarks: the whole 640x480 screen canvas converted into a surface of each pixel format
// once, in the plain and the SIMD form, beside pixman doing the same work (a SRC composite from an
// a8r8g8b8 image into an image of the surface's format). Rates are reported as pixels per second.

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "graphics/display/surface_converters.h"
#include "graphics/pixels/bitmap32.h"
#include "graphics/pixels/pixel_rules.h"

#if defined(TESSALY_HAVE_PIXMAN)
#include <pixman.h>
#endif

namespace {

// Registers conversion benchmarks while static objects are initialised, one set per entry of
// kFormats, with names built from the form or library and the format. A run makes its own canvas
// and surface before timing, then converts the whole canvas once per iteration. Our runs choose
// the plain or SIMD form through a setting that outlives the run, so each sets it before its loop.
constexpr int32_t kWidth = 640, kHeight = 480;

struct FormatInfo {
    int32_t code;
    const char* name;
#if defined(TESSALY_HAVE_PIXMAN)
    pixman_format_code_t pixman;
#endif
};

#if defined(TESSALY_HAVE_PIXMAN)
// The comma belongs to the macro, so without pixman a table row shrinks to code and name, matching
// the struct without its third field.
#define TESSALY_PIXMAN_FORMAT(f) , f
#else
#define TESSALY_PIXMAN_FORMAT(f)
#endif

const FormatInfo kFormats[] = {
    {kSurfaceRgb555, "3_x1r5g5b5" TESSALY_PIXMAN_FORMAT(PIXMAN_x1r5g5b5)},
    {kSurfaceRgb565, "4_r5g6b5" TESSALY_PIXMAN_FORMAT(PIXMAN_r5g6b5)},
    {kSurfaceRgb888, "6_r8g8b8" TESSALY_PIXMAN_FORMAT(PIXMAN_r8g8b8)},
    {kSurfaceBgr888, "7_b8g8r8" TESSALY_PIXMAN_FORMAT(PIXMAN_b8g8r8)},
    {kSurfaceXrgb8888, "9_x8r8g8b8" TESSALY_PIXMAN_FORMAT(PIXMAN_x8r8g8b8)},
    {kSurfaceXbgr8888, "10_x8b8g8r8" TESSALY_PIXMAN_FORMAT(PIXMAN_x8b8g8r8)},
};

std::vector<uint32_t> ScreenPixels() {
    // A fixed seed gives our runs and pixman's the same pixels. All 32 bits are random, alpha
    // included.
    std::mt19937 rng(7);
    std::vector<uint32_t> v(static_cast<size_t>(kWidth) * kHeight);
    for (uint32_t& p : v) p = rng();
    return v;
}

int32_t SurfacePitch(int32_t code) {
    // Rounds the row up to a multiple of 4 bytes, which pixman requires of a stride. At three
    // bytes per pixel, 640 pixels take 1920 bytes and stay so; 639 would take 1917 and become
    // 1920.
    return (kWidth * SurfaceBytesPerPixel(code) + 3) / 4 * 4;
}

void RunOurs(benchmark::State& state, int32_t code, int form) {
    const std::vector<uint32_t> canvas = ScreenPixels();
    const int32_t pitch = SurfacePitch(code);
    std::vector<uint32_t> surface(static_cast<size_t>(pitch / 4) * kHeight);
    SetMmxFlag(form);
    for (auto _ : state) {
        ConvertCanvas(code, reinterpret_cast<uint8_t*>(surface.data()), canvas.data(), kWidth, kHeight, pitch,
                      kWidth * 4);
        // Makes the compiler treat the surface as read, so the stores cannot be dropped.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

#if defined(TESSALY_HAVE_PIXMAN)

void RunPixman(benchmark::State& state, int32_t code, pixman_format_code_t format) {
    std::vector<uint32_t> canvas = ScreenPixels();
    const int32_t pitch = SurfacePitch(code);
    std::vector<uint32_t> surface(static_cast<size_t>(pitch / 4) * kHeight);
    // The images use the vectors' memory directly instead of copying it, so both vectors must
    // outlive them.
    pixman_image_t* src =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, canvas.data(), kWidth * 4);
    pixman_image_t* dst = pixman_image_create_bits(format, kWidth, kHeight, surface.data(), pitch);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(dst);
    pixman_image_unref(src);
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

#endif

int RegisterAll() {
    static TBitmap32 keeper;  // keeps the form chosen per benchmark from being reset by the processor test
    for (const FormatInfo& f : kFormats) {
        // Form 0 is the plain code, form 1 the SIMD code.
        for (int form : {0, 1}) {
            benchmark::RegisterBenchmark(
                ("convert/ours/" + std::string(form ? "simd/" : "plain/") + f.name).c_str(),
                [code = f.code, form](benchmark::State& st) { RunOurs(st, code, form); });
        }
#if defined(TESSALY_HAVE_PIXMAN)
        benchmark::RegisterBenchmark(
            ("convert/pixman/" + std::string(f.name)).c_str(),
            [code = f.code, format = f.pixman](benchmark::State& st) { RunPixman(st, code, format); });
#endif
    }
    return 0;
}

// Exists for its initialiser alone, which registers the benchmarks before main starts.
const int kRegistered = RegisterAll();

}  // namespace
