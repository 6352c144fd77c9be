// Pixel engine benchmarks: the common sprite draws of a frame, in the plain and the SIMD form, at
// 640x480 (a full screen) and 64x64 (an icon), side by side with pixman's nearest equivalents and
// with memcpy; the opaque copy also at more sizes. Rates are reported as items (pixels) per second.
//
// pixman comparisons are built when TESSALY_HAVE_PIXMAN is defined (the bench target links
// pixman-1 then). Equivalents: opaque copy = SRC; colour key = OVER of a source whose key pixels have
// alpha 0; source alpha = OVER of a premultiplied ARGB source; mask = OVER through a repeating a8
// mask; opacity = OVER through a solid mask; additive = ADD; subtractive = DIFFERENCE (pixman has no
// saturating subtract); multiplicative = MULTIPLY of an opaque source, and with source alpha of a
// premultiplied ARGB one; colour fills (the sprite's silhouette in the fill colour) = OVER of a solid
// source through the sprite as an ARGB mask (component alpha off), whose alpha is the sprite's alpha
// or, for the keyed fill, 0 at key pixels and 255 elsewhere; stretched = SRC with a scaling transform
// and the nearest filter (for the stretched fill, on the mask).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "graphics/pixels/bitmap32.h"
#include "graphics/pixels/blit.h"
#include "graphics/pixels/mask_bitmap.h"
#include "graphics/pixels/pixel_rules.h"
#include "graphics/pixels/surface_sprite_record.h"

#if defined(TESSALY_HAVE_PIXMAN)
#include <pixman.h>
#endif

namespace {

enum class Case {
    kCopy,
    kKey,
    kSrcAlpha,
    kMask,
    kOpacity,
    kAdd,
    kSub,
    kMul,
    kMulAlpha,
    kFill,
    kFillKey,
    kFillArgb,
    kFillStretch2,
    kStretch2,
    kStretchHalf
};

struct CaseInfo {
    Case c;
    const char* name;
};

constexpr CaseInfo kCases[] = {
    {Case::kCopy, "opaque_copy"},
    {Case::kKey, "colour_key"},
    {Case::kSrcAlpha, "source_alpha"},
    {Case::kMask, "mask"},
    {Case::kOpacity, "opacity_128"},
    {Case::kAdd, "additive"},
    {Case::kSub, "subtractive"},
    {Case::kMul, "multiplicative"},
    {Case::kMulAlpha, "multiplicative_alpha"},
    {Case::kFill, "colour_fill"},
    {Case::kFillKey, "colour_fill_key"},
    {Case::kFillArgb, "colour_fill_argb"},
    {Case::kFillStretch2, "colour_fill_x2"},
    {Case::kStretch2, "stretch_x2"},
    {Case::kStretchHalf, "stretch_x0.5"},
};

constexpr uint32_t kKey = 0xFF00FF00u;
constexpr uint32_t kFillColour = 0xFF3070B0u;

bool IsFill(Case c) {
    return c == Case::kFill || c == Case::kFillKey || c == Case::kFillArgb || c == Case::kFillStretch2;
}

// Source pictures like game sprites: runs of 4-32 pixels that are opaque (5 in 8), transparent or
// key-coloured, or soft edges of random alpha, with random colours.
void FillSource(TBitmap32& b, uint32_t seed) {
    std::mt19937 rng(seed);
    const int count = b.Width() * b.Height();
    for (int i = 0; i < count;) {
        const uint32_t kind = rng() % 8;
        const int run = std::min(count - i, 4 + static_cast<int>(rng() % 29));
        for (int k = 0; k < run; ++k, ++i) {
            const uint32_t r = rng();
            const uint32_t alpha = kind == 0 ? 0u : kind == 1 ? (r >> 24) : 0xFFu;
            b.Pixels()[i] = kind == 2 ? kKey : (alpha << 24) | (r & 0xFFFFFF);
        }
    }
}

// Source size of a case for a target of w x h.
void SourceSize(Case c, int w, int h, int& sw, int& sh) {
    const bool doubled = c == Case::kStretch2 || c == Case::kFillStretch2;
    sw = doubled ? w / 2 : c == Case::kStretchHalf ? w * 2 : w;
    sh = doubled ? h / 2 : c == Case::kStretchHalf ? h * 2 : h;
}

struct Setup {
    TBitmap32 source, target;
    TMaskBitmap maskBits;
    TMaskTable mask;
    TSurfaceSprite sprite;
    TRect whole;  // the source rectangle: the whole picture
    int table = kBlitPlainOpaque;

    Setup(Case c, int w, int h) {
        int sw, sh;
        SourceSize(c, w, h, sw, sh);
        source.Create(sw, sh);
        FillSource(source, 1);
        whole = TRect(0, 0, sw, sh);
        target.CreateFilled(w, h, 0xFF406080u);
        maskBits.Create(64, 64);
        for (int i = 0; i < maskBits.ByteSize(); ++i) maskBits.Bytes()[i] = static_cast<uint8_t>(i * 7);
        mask.mask = &maskBits;
        sprite.SetPicture(&source);
        uint32_t flag = 0;
        switch (c) {
            case Case::kKey:
                flag = TSurfaceSprite::kColorKey;
                break;
            case Case::kSrcAlpha:
                flag = TSurfaceSprite::kSrcAlpha;
                break;
            case Case::kMask:
                flag = TSurfaceSprite::kMask;
                break;
            case Case::kOpacity:
                sprite.SetOpacity(128);
                break;
            case Case::kAdd:
                flag = TSurfaceSprite::kAdditive;
                break;
            case Case::kSub:
                flag = TSurfaceSprite::kSubtractive;
                break;
            case Case::kMul:
                flag = TSurfaceSprite::kMultiplicative;
                break;
            case Case::kMulAlpha:
                flag = TSurfaceSprite::kMultiplicative | TSurfaceSprite::kSrcAlpha;
                break;
            case Case::kFill:
                table = kBlitFillOpaque;
                flag = TSurfaceSprite::kSrcAlpha;
                break;
            case Case::kFillKey:
                table = kBlitFillOpaque;
                flag = TSurfaceSprite::kColorKey;
                break;
            case Case::kFillArgb:
                table = kBlitFillAlpha;
                flag = TSurfaceSprite::kSrcAlpha;
                target.SetAlphaFlag(true);
                break;
            case Case::kFillStretch2:
                table = kBlitStretchFillOpaque;
                flag = TSurfaceSprite::kSrcAlpha;
                break;
            case Case::kStretch2:
            case Case::kStretchHalf:
                table = kBlitStretchOpaque;
                break;
            default:
                break;
        }
        sprite.SetFlag(flag);
        if (c == Case::kMask) sprite.SetMask(&mask);
        sprite.SetColorKey(kKey);
        sprite.SetColorFill(kFillColour);
    }
};

// The timed loop, in a function of its own so that it keeps what the call takes in registers (as the
// memcpy twin's loop does) instead of reloading some of it from the stack on every pass: such a load
// waits whenever its address matches a pending pixel store in its low 12 bits, which made the figures
// of small copies depend on where the stack happened to lie. The empty statement has the loop take
// the canvases and the rectangle from one register at every pass instead of from three.
__attribute__((noinline)) void DrawLoop(benchmark::State& state, BlitRoutine routine, Setup& setup, int w,
                                        int h) {
    for (auto _ : state) {
        Setup* s = &setup;
        asm("" : "+r"(s));
        routine(s->target, 0, 0, s->sprite, s->whole, w, h);
        benchmark::ClobberMemory();
    }
}

void RunOurs(benchmark::State& state, Case c, int w, int h, int form) {
    Setup s(c, w, h);
    SetMmxFlag(form);
    DrawLoop(state, BlitTables[s.table][s.sprite.GetFlag() & 31], s, w, h);
    state.SetItemsProcessed(state.iterations() * w * h);
}

// memcpy of the same bytes between the same two canvases as the opaque copy: the picture drawn whole
// onto a canvas of its size is one run of w * h pixels in both, so the twin is one memcpy of that run.
// Both canvases start on a cache line (as memcpy likes them: glibc's copy on some processors slows
// down several times over when source and target sit at different offsets within a cache line), and
// they are made the same way as the opaque copy's, so they lie alike in memory.
void RunMemcpy(benchmark::State& state, int w, int h) {
    Setup s(Case::kCopy, w, h);
    const size_t bytes = static_cast<size_t>(w) * h * 4;
    for (auto _ : state) {
        std::memcpy(s.target.Pixels(), s.source.Pixels(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * w * h);
}

#if defined(TESSALY_HAVE_PIXMAN)

struct PixmanImage {
    pixman_image_t* image = nullptr;
    ~PixmanImage() {
        if (image) pixman_image_unref(image);
    }
};

void RunPixman(benchmark::State& state, Case c, int w, int h) {
    int sw, sh;
    SourceSize(c, w, h, sw, sh);
    TBitmap32 source;
    source.Create(sw, sh);
    FillSource(source, 1);
    // pixman works on premultiplied colours; key pixels become fully transparent.
    std::vector<uint32_t> src(source.Pixels(), source.Pixels() + sw * sh);
    for (uint32_t& p : src) {
        if (c == Case::kKey || c == Case::kFillKey) {
            p = p == kKey ? 0u : (p | 0xFF000000u);
            continue;
        }
        const uint32_t a = p >> 24;
        p = (a << 24) | ((((p >> 16) & 255) * a / 255) << 16) | ((((p >> 8) & 255) * a / 255) << 8) |
            ((p & 255) * a / 255);
    }
    std::vector<uint32_t> dst(static_cast<size_t>(w) * h, 0xFF406080u);
    std::vector<uint8_t> maskBytes(64 * 64);
    for (size_t i = 0; i < maskBytes.size(); ++i) maskBytes[i] = static_cast<uint8_t>(i * 7);

    const bool opaqueSource = c == Case::kCopy || c == Case::kMask || c == Case::kOpacity ||
                              c == Case::kMul || c == Case::kStretch2 || c == Case::kStretchHalf;
    PixmanImage s, d, m;
    if (IsFill(c)) {
        // The fill colour through the sprite's alpha.
        const pixman_color_t fill = {0x3030, 0x7070, 0xB0B0, 0xFFFF};
        static_assert(kFillColour == 0xFF3070B0u);
        s.image = pixman_image_create_solid_fill(&fill);
        m.image = pixman_image_create_bits(PIXMAN_a8r8g8b8, sw, sh, src.data(), sw * 4);
    } else {
        s.image = pixman_image_create_bits(opaqueSource ? PIXMAN_x8r8g8b8 : PIXMAN_a8r8g8b8, sw, sh,
                                           src.data(), sw * 4);
    }
    d.image = pixman_image_create_bits(c == Case::kFillArgb ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8, w, h,
                                       dst.data(), w * 4);
    if (c == Case::kMask) {
        m.image =
            pixman_image_create_bits(PIXMAN_a8, 64, 64, reinterpret_cast<uint32_t*>(maskBytes.data()), 64);
        pixman_image_set_repeat(m.image, PIXMAN_REPEAT_NORMAL);
    }
    if (c == Case::kOpacity) {
        const pixman_color_t half = {0, 0, 0, 0x8080};
        m.image = pixman_image_create_solid_fill(&half);
    }
    if (c == Case::kStretch2 || c == Case::kStretchHalf || c == Case::kFillStretch2) {
        pixman_transform_t t;
        pixman_transform_init_scale(&t, pixman_double_to_fixed(static_cast<double>(sw) / w),
                                    pixman_double_to_fixed(static_cast<double>(sh) / h));
        pixman_image_t* scaled = c == Case::kFillStretch2 ? m.image : s.image;
        pixman_image_set_transform(scaled, &t);
        pixman_image_set_filter(scaled, PIXMAN_FILTER_NEAREST, nullptr, 0);
    }
    pixman_op_t op = PIXMAN_OP_OVER;
    switch (c) {
        case Case::kCopy:
        case Case::kStretch2:
        case Case::kStretchHalf:
            op = PIXMAN_OP_SRC;
            break;
        case Case::kAdd:
            op = PIXMAN_OP_ADD;
            break;
        case Case::kSub:
            op = PIXMAN_OP_DIFFERENCE;
            break;
        case Case::kMul:
        case Case::kMulAlpha:
            op = PIXMAN_OP_MULTIPLY;
            break;
        default:
            break;
    }
    for (auto _ : state) {
        pixman_image_composite32(op, s.image, m.image, d.image, 0, 0, 0, 0, 0, 0, w, h);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * w * h);
}

#endif

void RegisterCase(const CaseInfo& info, int w, int h) {
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    for (int form : {0, 1}) {
        benchmark::RegisterBenchmark(
            ("ours/" + std::string(form ? "simd/" : "plain/") + size + "/" + info.name).c_str(),
            [c = info.c, w, h, form](benchmark::State& st) { RunOurs(st, c, w, h, form); });
    }
#if defined(TESSALY_HAVE_PIXMAN)
    benchmark::RegisterBenchmark(("pixman/" + size + "/" + info.name).c_str(),
                                 [c = info.c, w, h](benchmark::State& st) { RunPixman(st, c, w, h); });
#endif
}

int RegisterAll() {
    static TBitmap32 keeper;  // keeps the form chosen per benchmark from being reset by the processor test
    const std::pair<int, int> sizes[] = {{640, 480}, {64, 64}};
    for (auto [w, h] : sizes) {
        for (const CaseInfo& info : kCases) RegisterCase(info, w, h);
        benchmark::RegisterBenchmark(("memcpy/" + std::to_string(w) + "x" + std::to_string(h)).c_str(),
                                     [w, h](benchmark::State& st) { RunMemcpy(st, w, h); });
    }
    // The opaque copy from icons to a large screen, rows of odd lengths included.
    const std::pair<int, int> copySizes[] = {{8, 8},     {16, 16},   {32, 32},   {37, 23},
                                             {128, 128}, {256, 256}, {1280, 720}};
    for (auto [w, h] : copySizes) {
        RegisterCase(kCases[0], w, h);
        benchmark::RegisterBenchmark(("memcpy/" + std::to_string(w) + "x" + std::to_string(h)).c_str(),
                                     [w, h](benchmark::State& st) { RunMemcpy(st, w, h); });
    }
    return 0;
}

const int kRegistered = RegisterAll();

}  // namespace
