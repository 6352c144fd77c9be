// Frame benchmarks: one whole 640x480 screen frame as the game composes it, beside pixman doing the
// same work.
//
// The frame: the opaque background picture copied over the screen canvas, 32 soft-edged 64x64 ARGB
// sprites drawn with source alpha through DrawSurfaceSprite, and two text sprites (a Latin and a
// Japanese line with a shadow) drawn through TTextSprite. The text is rendered once before timing,
// so the frame measures drawing the text pictures, not rasterising glyphs. pixman does the same
// work: a SRC composite of the background, then an OVER composite of each sprite and of the two
// text pictures, from premultiplied copies of the same pixels (our pictures hold straight alpha).
//
// "Frame/compose" is the composition alone; "Frame/present_9_x8r8g8b8" adds the conversion of the
// finished canvas into an x8r8g8b8 surface (format code 9, ConvertCanvas; for pixman a SRC
// composite into an x8r8g8b8 image). "Frame/part/..." time the background, the sprites and the
// text separately, each drawn over whatever the previous round left. Ours runs in the plain and the SIMD
// form (where the processor has AVX2, the SIMD form draws eight pixels per step). Each of our runs reports
// `diff_vs_pixman` (compose only), the largest difference of one colour channel between its frame and
// pixman's.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_pictures.h"
#include "graphics/display/surface_converters.h"
#include "graphics/display/surface_sprite.h"
#include "graphics/pixels/bitmap32.h"
#include "graphics/pixels/pixel_rules.h"
#include "graphics/pixels/surface_sprite_record.h"
#include "graphics/text/text_sprite.h"
#include "graphics/text/text_style.h"

#if defined(TESSALY_HAVE_PIXMAN)
#include <pixman.h>
#endif

namespace {

constexpr int32_t kWidth = 640, kHeight = 480;
constexpr int32_t kSpriteCount = 32, kSpriteSize = bench::kSoftSpriteSize;
constexpr int32_t kSurfacePitch = kWidth * 4;

enum class Work { kFrame, kPresent, kBackground, kSprites, kText };

struct Placed {
    int32_t x, y;
};

// The frame's contents, shared by our composition and pixman's.
struct FrameScene {
    TBitmap32 background;
    TSurfaceSprite backgroundSprite;
    TBitmap32 spritePictures[kSpriteCount];
    TSurfaceSprite sprites[kSpriteCount];
    Placed spriteAt[kSpriteCount];
    TTextStyle style;
    TTextSprite texts[2];
    Placed textAt[2] = {{16, 8}, {16, 440}};

    FrameScene() {
        background.Create(kWidth, kHeight);
        std::mt19937 rng(11);
        for (int32_t y = 0; y < kHeight; ++y) {
            uint32_t* row = background.PixelPtr(0, y);
            for (int32_t x = 0; x < kWidth; ++x) {
                const uint32_t noise = rng() & 0x0F;
                row[x] = 0xFF000000u | ((x * 255 / kWidth) ^ noise) << 16 |
                         ((y * 255 / kHeight) ^ noise) << 8 | (0x60 ^ noise);
            }
        }
        backgroundSprite.SetPicture(&background);

        for (int32_t i = 0; i < kSpriteCount; ++i) {
            bench::PaintSoftSprite(spritePictures[i], static_cast<uint32_t>(i));
            sprites[i].SetPicture(&spritePictures[i]);
            // Eight columns, four rows, each row shifted so the sprites spread over the screen.
            spriteAt[i] = {(i % 8) * 72 + (i / 8) * 16 + 8, (i / 8) * 100 + (i % 8) * 8 + 40};
        }

        style.flags = TTextStyle::kGray | TTextStyle::kShadow;
        style.size = 24;
        style.CreateFont();
        texts[0].SetStyle(&style);
        texts[0].SetText(u"Tessaly frame: 32 sprites and two lines of text");
        texts[1].SetStyle(&style);
        texts[1].SetColors(0xFFFFE080u, 0xFF202040u);
        texts[1].SetText(u"画面の合成と文字の描画、六百四十かける四百八十");
        for (TTextSprite& text : texts) text.Update();
    }

    bool TextRendered() const {
        for (const TTextSprite& text : texts) {
            const TBitmap32* picture = text.GetBitmap();
            if (picture == nullptr || picture->Pixels() == nullptr || picture->Width() == 0) return false;
        }
        return true;
    }
};

void DrawBackground(FrameScene& scene, TBitmap32& frame) {
    DrawSurfaceSprite(frame, 0, 0, scene.backgroundSprite);
}

void DrawSprites(FrameScene& scene, TBitmap32& frame) {
    for (int32_t i = 0; i < kSpriteCount; ++i) {
        DrawSurfaceSprite(frame, scene.spriteAt[i].x, scene.spriteAt[i].y, scene.sprites[i]);
    }
}

void DrawTexts(FrameScene& scene, TBitmap32& frame) {
    for (int32_t i = 0; i < 2; ++i) scene.texts[i].Draw(frame, scene.textAt[i].x, scene.textAt[i].y);
}

void ComposeOurs(FrameScene& scene, TBitmap32& frame, Work work) {
    switch (work) {
        case Work::kBackground:
            DrawBackground(scene, frame);
            return;
        case Work::kSprites:
            DrawSprites(scene, frame);
            return;
        case Work::kText:
            DrawTexts(scene, frame);
            return;
        case Work::kFrame:
        case Work::kPresent:
            DrawBackground(scene, frame);
            DrawSprites(scene, frame);
            DrawTexts(scene, frame);
            return;
    }
}

#if defined(TESSALY_HAVE_PIXMAN)

// Premultiplied copy of a straight-alpha picture, rows of `width` words.
std::vector<uint32_t> Premultiplied(const TBitmap32& picture) {
    std::vector<uint32_t> out(static_cast<size_t>(picture.Width()) * picture.Height());
    const uint32_t* in = picture.Pixels();
    for (size_t i = 0; i < out.size(); ++i) {
        const uint32_t p = in[i];
        const uint32_t a = p >> 24;
        auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
        out[i] = a << 24 | mul((p >> 16) & 0xFF) << 16 | mul((p >> 8) & 0xFF) << 8 | mul(p & 0xFF);
    }
    return out;
}

// The scene as pixman images over premultiplied copies of the pictures.
class PixmanScene {
  public:
    explicit PixmanScene(const FrameScene& scene) : scene_(scene) {
        background_ = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight,
                                               const_cast<uint32_t*>(scene.background.Pixels()), kWidth * 4);
        for (int32_t i = 0; i < kSpriteCount; ++i) sprites_[i] = Image(scene.spritePictures[i], i);
        for (int32_t i = 0; i < 2; ++i) texts_[i] = Image(*scene.texts[i].GetBitmap(), kSpriteCount + i);
    }
    ~PixmanScene() {
        pixman_image_unref(background_);
        for (pixman_image_t* image : sprites_) pixman_image_unref(image);
        for (pixman_image_t* image : texts_) pixman_image_unref(image);
    }
    PixmanScene(const PixmanScene&) = delete;
    PixmanScene& operator=(const PixmanScene&) = delete;

    void Compose(pixman_image_t* frame, Work work) {
        const bool all = work == Work::kFrame || work == Work::kPresent;
        if (all || work == Work::kBackground) {
            pixman_image_composite32(PIXMAN_OP_SRC, background_, nullptr, frame, 0, 0, 0, 0, 0, 0, kWidth,
                                     kHeight);
        }
        if (all || work == Work::kSprites) {
            for (int32_t i = 0; i < kSpriteCount; ++i) {
                pixman_image_composite32(PIXMAN_OP_OVER, sprites_[i], nullptr, frame, 0, 0, 0, 0,
                                         scene_.spriteAt[i].x, scene_.spriteAt[i].y, kSpriteSize,
                                         kSpriteSize);
            }
        }
        if (all || work == Work::kText) {
            for (int32_t i = 0; i < 2; ++i) {
                const TBitmap32& picture = *scene_.texts[i].GetBitmap();
                pixman_image_composite32(PIXMAN_OP_OVER, texts_[i], nullptr, frame, 0, 0, 0, 0,
                                         scene_.textAt[i].x, scene_.textAt[i].y, picture.Width(),
                                         picture.Height());
            }
        }
    }

  private:
    pixman_image_t* Image(const TBitmap32& picture, int32_t slot) {
        pixels_[slot] = Premultiplied(picture);
        return pixman_image_create_bits(PIXMAN_a8r8g8b8, picture.Width(), picture.Height(),
                                        pixels_[slot].data(), picture.Width() * 4);
    }

    const FrameScene& scene_;
    std::vector<uint32_t> pixels_[kSpriteCount + 2];
    pixman_image_t* background_ = nullptr;
    pixman_image_t* sprites_[kSpriteCount] = {};
    pixman_image_t* texts_[2] = {};
};

// The largest difference of one colour channel between our frame and pixman's.
int32_t LargestDifference(FrameScene& scene, int form) {
    TBitmap32 ours;
    ours.Create(kWidth, kHeight);
    SetMmxFlag(form);
    ComposeOurs(scene, ours, Work::kFrame);

    std::vector<uint32_t> theirs(static_cast<size_t>(kWidth) * kHeight);
    pixman_image_t* frame =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, theirs.data(), kWidth * 4);
    {
        PixmanScene pixman(scene);
        pixman.Compose(frame, Work::kFrame);
    }
    pixman_image_unref(frame);

    int32_t largest = 0;
    for (size_t i = 0; i < theirs.size(); ++i) {
        for (int shift : {0, 8, 16}) {
            const int32_t a = static_cast<int32_t>((ours.Pixels()[i] >> shift) & 0xFF);
            const int32_t b = static_cast<int32_t>((theirs[i] >> shift) & 0xFF);
            largest = std::max(largest, std::abs(a - b));
        }
    }
    return largest;
}

void RunPixman(benchmark::State& state, Work work) {
    FrameScene scene;
    if (!scene.TextRendered()) {
        state.SkipWithError("the text sprites rendered nothing (is fonts-ipafont-gothic installed?)");
        return;
    }
    PixmanScene pixman(scene);
    std::vector<uint32_t> canvas(static_cast<size_t>(kWidth) * kHeight);
    std::vector<uint32_t> surfacePixels(static_cast<size_t>(kWidth) * kHeight);
    pixman_image_t* frame =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, canvas.data(), kWidth * 4);
    pixman_image_t* surface =
        pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, surfacePixels.data(), kSurfacePitch);
    for (auto _ : state) {
        pixman.Compose(frame, work);
        if (work == Work::kPresent) {
            pixman_image_composite32(PIXMAN_OP_SRC, frame, nullptr, surface, 0, 0, 0, 0, 0, 0, kWidth,
                                     kHeight);
        }
        benchmark::ClobberMemory();
    }
    pixman_image_unref(surface);
    pixman_image_unref(frame);
}

#endif

void RunOurs(benchmark::State& state, Work work, int form) {
    FrameScene scene;
    if (!scene.TextRendered()) {
        state.SkipWithError("the text sprites rendered nothing (is fonts-ipafont-gothic installed?)");
        return;
    }
#if defined(TESSALY_HAVE_PIXMAN)
    if (work == Work::kFrame) state.counters["diff_vs_pixman"] = LargestDifference(scene, form);
#endif
    TBitmap32 frame;
    frame.Create(kWidth, kHeight);
    std::vector<uint32_t> surface(static_cast<size_t>(kWidth) * kHeight);
    // After every canvas is made: the first canvas runs the processor test, which resets the form.
    SetMmxFlag(form);
    for (auto _ : state) {
        ComposeOurs(scene, frame, work);
        if (work == Work::kPresent) {
            ConvertCanvas(kSurfaceXrgb8888, reinterpret_cast<uint8_t*>(surface.data()), frame.Pixels(),
                          kWidth, kHeight, kSurfacePitch, frame.Pitch());
        }
        benchmark::ClobberMemory();
    }
}

int RegisterAll() {
    struct WorkInfo {
        Work work;
        const char* name;
    };
    const WorkInfo kWorks[] = {
        {Work::kFrame, "Frame/compose/"},
        {Work::kPresent, "Frame/present_9_x8r8g8b8/"},
        {Work::kBackground, "Frame/part/background/"},
        {Work::kSprites, "Frame/part/sprites/"},
        {Work::kText, "Frame/part/text/"},
    };
    for (const WorkInfo& w : kWorks) {
        for (int form : {0, 1}) {
            benchmark::RegisterBenchmark(
                (std::string(w.name) + (form ? "ours/simd" : "ours/plain")).c_str(),
                [work = w.work, form](benchmark::State& st) { RunOurs(st, work, form); })
                ->Unit(benchmark::kMicrosecond);
        }
#if defined(TESSALY_HAVE_PIXMAN)
        benchmark::RegisterBenchmark((std::string(w.name) + "pixman").c_str(), [work = w.work](
                                                                                   benchmark::State& st) {
            RunPixman(st, work);
        })->Unit(benchmark::kMicrosecond);
#endif
    }
    return 0;
}

const int kRegistered = RegisterAll();

}  // namespace
