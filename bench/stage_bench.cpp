// Stage benchmark: one whole 640x480 frame of the script-visible stage, beside pixman doing the same
// work.
//
// The frame: gGraphic with its composed background (the opaque black picture of a cleared stage),
// slot 0 running an interlaced slide (GdeSliceC009) half way (p = 4096) from one opaque 640x480
// picture to another, and 50 soft-edged 64x64 ARGB sprites in slots 1-50 spread over the stage. Each
// round empties the layer lists, builds them again (BuildLayerLists) and draws the stage's layers
// into a 640x480 canvas, as the game does every shown frame. At p = 4096 the slide draws the old
// picture whole, then the new one row by row through 480 one-row clips, odd rows 320 pixels right
// and even rows 320 pixels left of place.
//
// pixman does the same drawing: a SRC composite of the black background, an OVER composite of the
// old picture, 480 one-row OVER composites of the new one, then an OVER composite of each sprite from
// a premultiplied copy of its pixels (our pictures hold straight alpha).
//
// "Stage/frame/ours/plain" and ".../simd" run our two pixel forms; each reports `diff_vs_pixman`, the
// largest difference of one colour channel between its frame and pixman's. The goal for ours is at
// most 1 ms per frame on one core.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_pictures.h"
#include "graphics/pixels/bitmap32.h"
#include "graphics/pixels/pixel_rules.h"
#include "graphics/sprites/engine_services.h"
#include "graphics/sprites/graphic_banks.h"
#include "graphics/sprites/savable_sprites.h"
#include "graphics/stage/graphic_layer_manager.h"
#include "graphics/stage/stage_services.h"
#include "graphics/transitions/slice_transition.h"

#if defined(TESSALY_HAVE_PIXMAN)
#include <pixman.h>
#endif

namespace {

constexpr int32_t kWidth = 640, kHeight = 480;
constexpr int32_t kSpriteCount = 50, kSpriteSize = bench::kSoftSpriteSize;
constexpr int32_t kSliceTime = 2000;
constexpr uint32_t kClockStart = 1000;

struct Placed {
    int32_t x, y;
};

// What the stage needs of the engine: banks and a clock that the scene sets. Registered while it
// lives; the stage lives inside it, so that it goes before the banks.
class BenchServices : public TEngineServices, public TStageServices {
  public:
    BenchServices() {
        SetEngineServices(this);
        SetStageServices(this);
        stage = std::make_unique<gGraphic>();
    }
    ~BenchServices() override {
        stage.reset();
        spdBank.Clear();
        surfaceBank.Clear();
        alphaBank.Clear();
        if (GetStageServices() == this) SetStageServices(nullptr);
        if (GetEngineServices() == this) SetEngineServices(nullptr);
    }
    BenchServices(const BenchServices&) = delete;
    BenchServices& operator=(const BenchServices&) = delete;

    SurfaceBank* GetSurfaceBank() override { return &surfaceBank; }
    SpdBank* GetSpdBank() override { return &spdBank; }
    AlphaChBank* GetAlphaChBank() override { return &alphaBank; }
    void Warning(int32_t /*code*/, std::u16string_view /*text*/) override {}
    uint32_t GetGameTime() override { return now; }

    gGraphic* GetStage() override { return stage.get(); }
    bool IsSkipping() override { return false; }
    bool IsScreenEffectOn() override { return true; }
    void ClearHold() override {}
    void FlushInput() override {}
    void ReleaseHeldGraphics() override {}
    Dwarf* CreateGraphicDwarf(int32_t /*code*/, Thread* /*thread*/) override { return nullptr; }

    SurfaceBank surfaceBank;
    SpdBank spdBank;
    AlphaChBank alphaBank;
    uint32_t now = kClockStart;
    std::unique_ptr<gGraphic> stage;
};

std::unique_ptr<TBitmap32> SoftSprite(uint32_t seed) {
    auto picture = std::make_unique<TBitmap32>();
    bench::PaintSoftSprite(*picture, seed);
    return picture;
}

// An opaque 640x480 picture: a diagonal gradient with a grid, different for each seed.
std::unique_ptr<TBitmap32> ScreenPicture(uint32_t seed) {
    auto picture = std::make_unique<TBitmap32>();
    picture->Create(kWidth, kHeight);
    picture->SetAlphaFlag(0);
    for (int32_t y = 0; y < kHeight; ++y) {
        uint32_t* row = picture->PixelPtr(0, y);
        for (int32_t x = 0; x < kWidth; ++x) {
            const bool grid = x % 32 == 0 || y % 32 == 0;
            const uint32_t r = grid ? 255 : (x * 255 / kWidth + seed * 80) & 0xFF;
            const uint32_t g = grid ? 255 : (y * 255 / kHeight) & 0xFF;
            const uint32_t b = grid ? 255 : ((x + y) / 5 + seed * 40) & 0xFF;
            row[x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    }
    return picture;
}

// A picture sprite over a canvas handed to the surface bank (so releasing the sprite gives it back).
std::unique_ptr<SprObjEx> BankedSprite(SurfaceBank& bank, std::unique_ptr<TBitmap32> canvas, int32_t x,
                                       int32_t y) {
    TBitmap32* picture = bank.Add(std::move(canvas));
    auto sprite = std::make_unique<SprObjEx>();
    sprite->SetPicture(picture);
    sprite->SetSrcWhole();
    sprite->SetDestSize(picture->Width(), picture->Height());
    sprite->SetPosition(x, y);
    return sprite;
}

// The stage with its slide half way and its 50 sprites; the pictures stay reachable for pixman.
struct StageScene {
    BenchServices services;
    std::unique_ptr<GdeSliceC009> slice;
    const TBitmap32* before = nullptr;
    const TBitmap32* after = nullptr;
    const TBitmap32* background = nullptr;
    const TBitmap32* sprites[kSpriteCount] = {};
    Placed spriteAt[kSpriteCount];
    int32_t dx = 0;

    StageScene() {
        gGraphic& stage = *services.stage;
        stage.Init(kWidth, kHeight);
        stage.ClearStage();
        if (const auto* composed = dynamic_cast<const SprObj*>(stage.GetBackground().GetObject()))
            background = composed->GetBitmap();

        gSprite& slideSlot = stage.GetSprite(0);
        std::unique_ptr<SprObjEx> old = BankedSprite(services.surfaceBank, ScreenPicture(0), 0, 0);
        before = old->GetBitmap();
        slideSlot.SetObject(old.release());
        std::unique_ptr<SprObjEx> next = BankedSprite(services.surfaceBank, ScreenPicture(1), 0, 0);
        after = next->GetBitmap();
        slice = std::make_unique<GdeSliceC009>();
        slice->SetTime(kSliceTime);
        slice->Start(slideSlot, std::move(next));
        // The first run starts the slide at the clock; the second runs it half way.
        services.now = kClockStart;
        slice->Run();
        services.now = kClockStart + kSliceTime / 2;
        slice->Run();
        dx = ((GrDwarfEffect::kFullProgress - slice->Progress(services.now)) * kWidth) /
             GrDwarfEffect::kFullProgress;

        for (int32_t i = 0; i < kSpriteCount; ++i) {
            // Ten columns, five rows, each row shifted so the sprites spread over the stage.
            spriteAt[i] = {(i % 10) * 60 + (i / 10) * 8 + 4, (i / 10) * 90 + (i % 10) * 4 + 20};
            std::unique_ptr<SprObjEx> sprite = BankedSprite(
                services.surfaceBank, SoftSprite(static_cast<uint32_t>(i)), spriteAt[i].x, spriteAt[i].y);
            sprites[i] = sprite->GetBitmap();
            stage.GetSprite(i + 1).SetObject(sprite.release());
        }
    }
    ~StageScene() { slice.reset(); }
    StageScene(const StageScene&) = delete;
    StageScene& operator=(const StageScene&) = delete;

    bool Ready() const {
        return background != nullptr && before != nullptr && after != nullptr && slice != nullptr &&
               slice->Progress(services.now) == GrDwarfEffect::kFullProgress / 2 && !slice->Finished();
    }

    // One frame as the game shows it: the lists emptied and built again, the layers drawn.
    void ComposeOurs(TBitmap32& frame) {
        gGraphic& stage = *services.stage;
        stage.ClearAll();
        stage.BuildLayerLists(false);
        stage.Draw(frame);
    }
};

#if defined(TESSALY_HAVE_PIXMAN)

// Premultiplied copy of a straight-alpha picture, rows of `width` words.
std::vector<uint32_t> Premultiplied(const TBitmap32& picture) {
    std::vector<uint32_t> out(static_cast<size_t>(picture.Width()) * picture.Height());
    for (int32_t y = 0; y < picture.Height(); ++y) {
        const uint32_t* in = picture.PixelPtr(0, y);
        for (int32_t x = 0; x < picture.Width(); ++x) {
            const uint32_t p = in[x];
            const uint32_t a = p >> 24;
            auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
            out[static_cast<size_t>(y) * picture.Width() + x] =
                a << 24 | mul((p >> 16) & 0xFF) << 16 | mul((p >> 8) & 0xFF) << 8 | mul(p & 0xFF);
        }
    }
    return out;
}

// The scene as pixman images over copies of the same pixels.
class PixmanScene {
  public:
    explicit PixmanScene(const StageScene& scene) : scene_(scene) {
        background_ = Opaque(*scene.background, 0);
        before_ = Opaque(*scene.before, 1);
        after_ = Opaque(*scene.after, 2);
        for (int32_t i = 0; i < kSpriteCount; ++i) {
            copies_[3 + i] = Premultiplied(*scene.sprites[i]);
            sprites_[i] = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSpriteSize, kSpriteSize,
                                                   copies_[3 + i].data(), kSpriteSize * 4);
        }
    }
    ~PixmanScene() {
        for (pixman_image_t* image : {background_, before_, after_}) pixman_image_unref(image);
        for (pixman_image_t* image : sprites_) pixman_image_unref(image);
    }
    PixmanScene(const PixmanScene&) = delete;
    PixmanScene& operator=(const PixmanScene&) = delete;

    void Compose(pixman_image_t* frame) {
        pixman_image_composite32(PIXMAN_OP_SRC, background_, nullptr, frame, 0, 0, 0, 0, 0, 0, kWidth,
                                 kHeight);
        pixman_image_composite32(PIXMAN_OP_OVER, before_, nullptr, frame, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        // The new picture row by row: odd rows dx to the right, even rows dx to the left.
        const int32_t dx = scene_.dx, width = kWidth - dx;
        for (int32_t y = 0; y < kHeight && width > 0; ++y) {
            if (y % 2 == 1) {
                pixman_image_composite32(PIXMAN_OP_OVER, after_, nullptr, frame, 0, y, 0, 0, dx, y, width, 1);
            } else {
                pixman_image_composite32(PIXMAN_OP_OVER, after_, nullptr, frame, dx, y, 0, 0, 0, y, width, 1);
            }
        }
        for (int32_t i = 0; i < kSpriteCount; ++i) {
            pixman_image_composite32(PIXMAN_OP_OVER, sprites_[i], nullptr, frame, 0, 0, 0, 0,
                                     scene_.spriteAt[i].x, scene_.spriteAt[i].y, kSpriteSize, kSpriteSize);
        }
    }

  private:
    pixman_image_t* Opaque(const TBitmap32& picture, int32_t slot) {
        copies_[slot].resize(static_cast<size_t>(picture.Width()) * picture.Height());
        for (int32_t y = 0; y < picture.Height(); ++y) {
            std::copy_n(picture.PixelPtr(0, y), picture.Width(),
                        copies_[slot].data() + static_cast<size_t>(y) * picture.Width());
        }
        return pixman_image_create_bits(PIXMAN_x8r8g8b8, picture.Width(), picture.Height(),
                                        copies_[slot].data(), picture.Width() * 4);
    }

    const StageScene& scene_;
    std::vector<uint32_t> copies_[3 + kSpriteCount];
    pixman_image_t* background_ = nullptr;
    pixman_image_t* before_ = nullptr;
    pixman_image_t* after_ = nullptr;
    pixman_image_t* sprites_[kSpriteCount] = {};
};

// The largest difference of one colour channel between our frame and pixman's.
int32_t LargestDifference(StageScene& scene, int form) {
    TBitmap32 ours;
    ours.Create(kWidth, kHeight);
    SetMmxFlag(form);
    scene.ComposeOurs(ours);

    std::vector<uint32_t> theirs(static_cast<size_t>(kWidth) * kHeight);
    pixman_image_t* frame =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, theirs.data(), kWidth * 4);
    {
        PixmanScene pixman(scene);
        pixman.Compose(frame);
    }
    pixman_image_unref(frame);

    int32_t largest = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
        const uint32_t* row = ours.PixelPtr(0, y);
        for (int32_t x = 0; x < kWidth; ++x) {
            for (int shift : {0, 8, 16}) {
                const int32_t a = static_cast<int32_t>((row[x] >> shift) & 0xFF);
                const int32_t b =
                    static_cast<int32_t>((theirs[static_cast<size_t>(y) * kWidth + x] >> shift) & 0xFF);
                largest = std::max(largest, std::abs(a - b));
            }
        }
    }
    return largest;
}

void RunPixman(benchmark::State& state) {
    StageScene scene;
    if (!scene.Ready()) {
        state.SkipWithError("the stage scene could not be set up");
        return;
    }
    PixmanScene pixman(scene);
    std::vector<uint32_t> canvas(static_cast<size_t>(kWidth) * kHeight);
    pixman_image_t* frame =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, canvas.data(), kWidth * 4);
    for (auto _ : state) {
        pixman.Compose(frame);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(frame);
}

#endif

void RunOurs(benchmark::State& state, int form) {
    StageScene scene;
    if (!scene.Ready()) {
        state.SkipWithError("the stage scene could not be set up");
        return;
    }
#if defined(TESSALY_HAVE_PIXMAN)
    state.counters["diff_vs_pixman"] = LargestDifference(scene, form);
#endif
    TBitmap32 frame;
    frame.Create(kWidth, kHeight);
    // After every canvas is made: the first canvas runs the processor test, which resets the form.
    SetMmxFlag(form);
    for (auto _ : state) {
        scene.ComposeOurs(frame);
        benchmark::ClobberMemory();
    }
}

int RegisterAll() {
    for (int form : {0, 1}) {
        benchmark::RegisterBenchmark(form ? "Stage/frame/ours/simd" : "Stage/frame/ours/plain",
                                     [form](benchmark::State& st) { RunOurs(st, form); })
            ->Unit(benchmark::kMicrosecond);
    }
#if defined(TESSALY_HAVE_PIXMAN)
    benchmark::RegisterBenchmark("Stage/frame/pixman", [](benchmark::State& st) {
        RunPixman(st);
    })->Unit(benchmark::kMicrosecond);
#endif
    return 0;
}

const int kRegistered = RegisterAll();

}  // namespace
