// The stage demo: the script-visible stage (gGraphic) driven by a fixed script of its own, headless or
// in a window. It writes generated BMP pictures into a data folder and plays, on a game clock that
// advances 1000/60 ms per frame from a fixed start (never the wall clock, so every run presents the
// same frames):
//   - a composed background of three parts (sky, sun, house) and three sprites in slots with depths
//     below and above a large picture in slot 20;
//   - each of the 18 transition styles 0-17 in turn replacing the picture of slot 20, made through
//     the style map (gGraphic::CreateEffect) with a short time; style 13 wipes by an alpha picture
//     from the alpha-channel bank;
//   - a background split: the sky cross-fades into a dusk picture, the sun moves, the house fades
//     out and a cloud fades in;
//   - a move-and-zoom of one sprite and an opacity fade of slot 20.
// Each step starts once the previous one's task has ended and the result has been shown for a few
// frames. Every frame: the stage's lists emptied, its tick, the running tasks once each (finished ones
// deleted), the layer lists built, the stage drawn as layer 0 of the screen and presented.
//
//   tessaly_stage_demo [--frames N] [--out DIR] [--data DIR] [--windowed] [--hold]
//
// --out DIR writes each presented frame as DIR/frame_000.png, frame_001.png, ...; --data DIR is where
// the generated pictures go (a temporary folder, removed afterwards, by default). Without --windowed
// the demo runs headless when --out is given or TESSALY_PLATFORM=headless, else in a window;
// --windowed asks for the SDL back end. Without --frames it plays the sequence to its end (the last
// step's result shown for as many frames as every step's) and then, in a window, keeps showing the
// last frame until the window is closed; with --hold it does the same after N frames. Exit 0; on
// failure one line on stderr.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/display/screen_canvas.h"
#include "graphics/sprites/engine_services.h"
#include "graphics/sprites/graphic_banks.h"
#include "graphics/sprites/savable_sprites.h"
#include "graphics/stage/background_center.h"
#include "graphics/stage/graphic_layer_manager.h"
#include "graphics/stage/sprite_state.h"
#include "graphics/stage/stage_services.h"
#include "graphics/stage/transition_record.h"
#include "graphics/transitions/screen_transitions.h"
#include "graphics/transitions/sprite_tasks.h"
#include "platform/time/clock.h"
#include "script/vm/dwarf.h"
#include "tools/demo_support/frame_demo.h"

namespace {

using demo::kHeight;
using demo::kWidth;
using demo::MakeBmp24;
using demo::Rgb;
constexpr uint32_t kClockStart = 1000;

// The sequence's timing: short enough that the whole run stays near 230 frames.
constexpr int32_t kStyleTime = 100;
constexpr int32_t kSplitTime = 240;
constexpr int32_t kZoomTime = 200;
constexpr int32_t kFadeTime = 200;
// Frames a finished step stays on screen before the next one starts.
constexpr int kRestFrames = 2;

// The slot whose picture every style replaces, where its pictures stand, and the pictures in turn.
constexpr int32_t kStyleSlot = 20;
constexpr int32_t kStyleX = 120, kStyleY = 90;
constexpr int32_t kAlphaWipeStyle = 13;
const char16_t* const kStylePictures[] = {u"pic_a.bmp", u"pic_b.bmp", u"pic_c.bmp"};

// The sprite that moves and zooms.
constexpr int32_t kZoomSlot = 31;

uint32_t ClockAt(long frame) {
    return kClockStart + static_cast<uint32_t>(frame * 1000 / 60);
}

std::string Narrow(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

// ---- Generated pictures ------------------------------------------------------------------------

uint8_t Byte(int value) {
    return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// Background part 0 before the split: a sky with a horizon and a darker ground.
std::string MakeSky() {
    return MakeBmp24(kWidth, kHeight, [](int x, int y) -> Rgb {
        if (y >= 340) return {Byte(40 + (x / 40) % 2 * 16), Byte(110 + (y - 340) / 4), 50};
        return {Byte(60 + y / 4), Byte(120 + y / 4), Byte(230 - y / 8)};
    });
}

// Background part 0 after the split: dusk colours with the same horizon.
std::string MakeDusk() {
    return MakeBmp24(kWidth, kHeight, [](int x, int y) -> Rgb {
        if (y >= 340) return {Byte(50 + (x / 40) % 2 * 12), 30, Byte(60 + (y - 340) / 3)};
        return {Byte(250 - y / 3), Byte(120 - y / 4), Byte(90 + y / 3)};
    });
}

// A disc of radius `size` / 2 - 2 in the colour, with a lighter rim, on black (the corner key).
std::string MakeDisc(int size, Rgb colour) {
    return MakeBmp24(size, size, [size, colour](int x, int y) -> Rgb {
        const int c = size / 2, dx = x - c, dy = y - c, d = dx * dx + dy * dy;
        const int r = c - 2;
        if (d >= r * r) return {0, 0, 0};
        if (d >= (r - 4) * (r - 4)) return {Byte(colour.r + 60), Byte(colour.g + 60), Byte(colour.b + 60)};
        // A diagonal stripe, so that zooming and moving are visible.
        if ((x + y) % 12 < 3) return {Byte(colour.r / 2), Byte(colour.g / 2), Byte(colour.b / 2)};
        return colour;
    });
}

// A white cloud of three overlapping ellipses on black.
std::string MakeCloud() {
    return MakeBmp24(160, 64, [](int x, int y) -> Rgb {
        const auto inside = [x, y](int cx, int cy, int rx, int ry) {
            const int dx = x - cx, dy = y - cy;
            return dx * dx * ry * ry + dy * dy * rx * rx < rx * rx * ry * ry;
        };
        if (inside(50, 38, 44, 22) || inside(100, 30, 50, 26) || inside(80, 44, 60, 18))
            return {240, 240, Byte(250 - y / 2)};
        return {0, 0, 0};
    });
}

// A house: a brown wall with a window and a red roof, on black.
std::string MakeHouse() {
    return MakeBmp24(120, 100, [](int x, int y) -> Rgb {
        if (y < 40) return std::abs(x - 60) < y * 3 / 2 ? Rgb{190, 40, 30} : Rgb{0, 0, 0};
        if (x < 10 || x >= 110) return {0, 0, 0};
        if (x >= 40 && x < 70 && y >= 55 && y < 80) return {250, 230, 120};
        return {150, 100, 60};
    });
}

// The three pictures of slot 20, 400 x 300, each with a structure that shows how a transition
// moves it: a red checker with a diagonal, blue rings, green bars with a gradient.
std::string MakePictureA() {
    return MakeBmp24(400, 300, [](int x, int y) -> Rgb {
        if (std::abs(x * 3 - y * 4) < 8) return {255, 255, 255};
        return (x / 25 + y / 25) % 2 == 0 ? Rgb{220, 50, 50} : Rgb{250, 200, 190};
    });
}

std::string MakePictureB() {
    return MakeBmp24(400, 300, [](int x, int y) -> Rgb {
        const int dx = x - 200, dy = y - 150;
        int d = 0;
        while (d * d < dx * dx + dy * dy) ++d;
        return (d / 20) % 2 == 0 ? Rgb{40, 70, 200} : Rgb{Byte(150 + x / 4), 200, 250};
    });
}

std::string MakePictureC() {
    return MakeBmp24(400, 300, [](int x, int y) -> Rgb {
        if (y % 40 < 10) return {20, 60, 20};
        return {Byte(x * 255 / 400), Byte(150 + y / 3), 60};
    });
}

// The alpha picture of style 13: brightness growing from the centre, so the wipe opens from the
// middle of the screen outwards.
std::string MakeWipe() {
    return MakeBmp24(kWidth, kHeight, [](int x, int y) -> Rgb {
        const int dx = x - kWidth / 2, dy = y - kHeight / 2;
        int d = 0;
        while (d * d < dx * dx + dy * dy) ++d;
        const uint8_t v = Byte(d * 255 / 400);
        return {v, v, v};
    });
}

// Writes every picture of the demo into the folder; empty on success, else the reason.
std::string WriteDemoData(const std::filesystem::path& folder) {
    const std::pair<const char*, std::string> files[] = {
        {"bg_sky.bmp", MakeSky()},
        {"bg_dusk.bmp", MakeDusk()},
        {"sun.bmp", MakeDisc(96, {250, 200, 40})},
        {"cloud.bmp", MakeCloud()},
        {"house.bmp", MakeHouse()},
        {"ball_red.bmp", MakeDisc(64, {220, 40, 60})},
        {"ball_green.bmp", MakeDisc(64, {40, 200, 80})},
        {"ball_violet.bmp", MakeDisc(64, {150, 60, 220})},
        {"pic_a.bmp", MakePictureA()},
        {"pic_b.bmp", MakePictureB()},
        {"pic_c.bmp", MakePictureC()},
        {"wipe.bmp", MakeWipe()},
    };
    for (const auto& [name, bytes] : files) {
        if (!demo::WriteFile(folder / name, bytes)) return "cannot write " + (folder / name).string();
    }
    return {};
}

// ---- The engine side of the stage --------------------------------------------------------------

// What the engine core and the game-state core give the stage, reduced to the demo's needs: the
// banks, the clock, and a Dwarf list that runs its Dwarfs once per frame and deletes the finished
// ones. The stage lives here, so that it goes before the banks. Registered while it lives.
class DemoServices : public TEngineServices, public TStageServices {
  public:
    DemoServices() {
        SetEngineServices(this);
        SetStageServices(this);
        stage_ = std::make_unique<gGraphic>();
    }
    ~DemoServices() override {
        // Running Dwarfs first (they point into the stage), then the stage (its objects give their
        // bank references back), then the banks while the services are still registered.
        dwarfs_.clear();
        stage_.reset();
        spdBank_.Clear();
        surfaceBank_.Clear();
        alphaBank_.Clear();
        if (GetStageServices() == this) SetStageServices(nullptr);
        if (GetEngineServices() == this) SetEngineServices(nullptr);
    }
    DemoServices(const DemoServices&) = delete;
    DemoServices& operator=(const DemoServices&) = delete;

    gGraphic& Stage() { return *stage_; }
    void SetNow(uint32_t now) { now_ = now; }
    bool Idle() const { return dwarfs_.empty(); }
    const std::vector<std::u16string>& Warnings() const { return warnings_; }

    void AddDwarf(std::unique_ptr<Dwarf> dwarf) {
        if (dwarf) dwarfs_.push_back(std::move(dwarf));
    }
    // Every Dwarf once, in the order they were added; the finished ones are deleted.
    void RunDwarfs() {
        for (size_t i = 0; i < dwarfs_.size(); ++i) dwarfs_[i]->Run();
        std::erase_if(dwarfs_, [](const std::unique_ptr<Dwarf>& dwarf) {
            return dwarf->Finished() && dwarf->DeleteWhenFinished();
        });
    }
    // The Dwarf the maker table gives for the code, or null.
    static std::unique_ptr<Dwarf> MakeByCode(int32_t code) {
        for (const TTransitionMaker& maker : ScreenTransitionMakers()) {
            if (maker.code == code) return maker.make();
        }
        return nullptr;
    }

    // ---- TEngineServices ----
    SurfaceBank* GetSurfaceBank() override { return &surfaceBank_; }
    SpdBank* GetSpdBank() override { return &spdBank_; }
    AlphaChBank* GetAlphaChBank() override { return &alphaBank_; }
    void Warning(int32_t /*code*/, std::u16string_view text) override { warnings_.emplace_back(text); }
    uint32_t GetGameTime() override { return now_; }

    // ---- TStageServices ----
    gGraphic* GetStage() override { return stage_.get(); }
    bool IsSkipping() override { return false; }
    bool IsScreenEffectOn() override { return true; }
    void ClearHold() override {}
    void FlushInput() override {}
    void ReleaseHeldGraphics() override {
        for (const std::unique_ptr<Dwarf>& dwarf : dwarfs_) {
            if ((dwarf->JobCode() & 0x4000) != 0 && dwarf->Held()) dwarf->ClearHeld();
        }
    }
    // The style transitions answer for codes whose low 14 bits are 0-17 (0xC000-0xC011 and 0-17).
    Dwarf* CreateGraphicDwarf(int32_t code, Thread* thread) override {
        const int32_t style = (code | 0xC000) - 0xC000;
        if (style < 0 || style >= gGraphic::kStyleCount) return nullptr;
        std::unique_ptr<Dwarf> made = MakeByCode(0xC000 + style);
        if (made) made->SetThread(thread);
        return made.release();
    }

  private:
    SurfaceBank surfaceBank_;
    SpdBank spdBank_;
    AlphaChBank alphaBank_;
    uint32_t now_ = kClockStart;
    std::vector<std::u16string> warnings_;
    std::unique_ptr<gGraphic> stage_;
    std::vector<std::unique_ptr<Dwarf>> dwarfs_;
};

// ---- The demo's script -------------------------------------------------------------------------

// The stage's content and the steps played on it. Each step answers empty on success, else the
// reason the demo fails.
class DemoScript {
  public:
    explicit DemoScript(DemoServices& services) : services_(services), stage_(services.Stage()) {}

    // The stage sized and cleared, the styles' times and the alpha picture set, the background
    // composed and the sprites placed.
    std::string Setup() {
        stage_.Init(kWidth, kHeight);
        stage_.ClearStage();
        for (int32_t k = 0; k < gGraphic::kStyleCount; ++k) {
            MaskPicture* image = nullptr;
            if (k == kAlphaWipeStyle) {
                image = services_.GetAlphaChBank()->Load(u"wipe.bmp");
                if (image == nullptr) return "cannot load the alpha picture wipe.bmp";
            }
            stage_.SetStyle(k, k, kStyleTime, image);
        }

        if (std::string failed = SetPart(0, u"bg_sky.bmp", 0, 0); !failed.empty()) return failed;
        if (std::string failed = SetPart(1, u"sun.bmp;t0", 530, 4); !failed.empty()) return failed;
        if (std::string failed = SetPart(3, u"house.bmp;t0", 10, 370); !failed.empty()) return failed;
        gBgsCenter& background = stage_.GetBackground();
        background.UpdateParts();
        Rebuild(background);

        // Slot 20 (its own depth) between a ball below it and two above it.
        struct Placed {
            int32_t slot;
            const char16_t* name;
            int32_t x, y, depth;
        };
        const Placed sprites[] = {
            {kStyleSlot, kStylePictures[0], kStyleX, kStyleY, kStyleSlot},
            {30, u"ball_red.bmp;t0", 80, 110, 10},
            {kZoomSlot, u"ball_green.bmp;t0", 480, 340, 40},
            {32, u"ball_violet.bmp;t0", 300, 200, 41},
        };
        for (const Placed& p : sprites) {
            gSprite& slot = stage_.GetSprite(p.slot);
            slot.LoadImage(p.name, p.x, p.y, 0);
            if (slot.GetObject() == nullptr) return "cannot load " + Narrow(p.name);
            slot.Depth = p.depth;
        }
        return {};
    }

    // Whether the sequence is over: the last step has ended and its result has been shown for as
    // many frames as every step's.
    bool Finished() const { return next_ > kLastStep && services_.Idle() && rested_ >= kRestFrames; }

    // Starts the next step once the previous one has ended and rested; empty on success.
    std::string BeforeFrame() {
        if (!services_.Idle()) {
            rested_ = 0;
            return {};
        }
        if (rested_++ < kRestFrames) return {};
        rested_ = 0;
        if (next_ > kLastStep) return {};
        const int step = next_++;
        if (step < gGraphic::kStyleCount) return StartStyle(step);
        if (step == gGraphic::kStyleCount) return StartSplit();
        if (step == gGraphic::kStyleCount + 1) return StartZoom();
        return StartFade();
    }

  private:
    // Steps 0-17 are the styles, then the split, the move-and-zoom and the fade.
    static constexpr int kLastStep = gGraphic::kStyleCount + 2;

    // The pending record of background part i gets the picture placed at (x, y).
    std::string SetPart(int32_t i, std::u16string_view name, int32_t x, int32_t y) {
        std::unique_ptr<TSpriteObject> object = CreateGraphicObject(name);
        if (object == nullptr) return "cannot load " + Narrow(name);
        object->PlaceOnScreen(x, y);
        gBgSprite& part = stage_.GetPart(i);
        part.SetPendingObject(object.release());
        part.Pending().X = x;
        part.Pending().Y = y;
        return {};
    }

    // The background's picture composed again from the current records.
    static void Rebuild(gBgsCenter& background) {
        auto* current = dynamic_cast<SprObjEx*>(background.GetObject());
        SprObjEx* built = background.Build(current);
        if (built != current) {
            background.ReleaseObject();
            background.SetObject(built);
        }
        built->Invalidate();
    }

    // Style k replaces slot 20's picture with the next of the three.
    std::string StartStyle(int32_t k) {
        std::unique_ptr<GrDwarfEffect> effect = stage_.CreateEffect(nullptr, k);
        if (effect == nullptr) return "style " + std::to_string(k) + " names no transition";
        const char16_t* name = kStylePictures[(k + 1) % 3];
        std::unique_ptr<TSpriteObject> next = CreateGraphicObject(name);
        if (next == nullptr) return "cannot load " + Narrow(name);
        next->PlaceOnScreen(kStyleX, kStyleY);
        effect->Start(stage_.GetSprite(kStyleSlot), std::move(next));
        services_.AddDwarf(std::move(effect));
        return {};
    }

    // The sky cross-fades into dusk, the sun moves left, the house fades out, a cloud fades in.
    std::string StartSplit() {
        if (std::string failed = SetPart(0, u"bg_dusk.bmp", 0, 0); !failed.empty()) return failed;
        if (std::string failed = SetPart(1, u"sun.bmp;t0", 12, 4); !failed.empty()) return failed;
        if (std::string failed = SetPart(2, u"cloud.bmp;t0", 200, 14); !failed.empty()) return failed;
        stage_.GetPart(3).SetPendingObject(nullptr);
        std::unique_ptr<Dwarf> made = DemoServices::MakeByCode(BgsSplitDwarf::kJobCode);
        auto* split = dynamic_cast<BgsSplitDwarf*>(made.get());
        if (split == nullptr) return "no background split for code 0x4003";
        split->Start(stage_.GetBackground(), kSplitTime);
        services_.AddDwarf(std::move(made));
        return {};
    }

    // The green ball moves to the upper right and doubles its size.
    std::string StartZoom() {
        std::unique_ptr<Dwarf> made = DemoServices::MakeByCode(GrZomeDwarf::kJobCode);
        auto* zoom = dynamic_cast<GrZomeDwarf*>(made.get());
        if (zoom == nullptr) return "no move-and-zoom for code 0x4000";
        zoom->Start(stage_.GetSprite(kZoomSlot), 500, 40, 2.0f, 2.0f, kZoomTime);
        services_.AddDwarf(std::move(made));
        return {};
    }

    // Slot 20 fades to a third of its opacity.
    std::string StartFade() {
        std::unique_ptr<Dwarf> made = DemoServices::MakeByCode(BlendDwarf::kJobCode);
        auto* fade = dynamic_cast<BlendDwarf*>(made.get());
        if (fade == nullptr) return "no opacity fade for code 0x4002";
        fade->Start(stage_.GetSprite(kStyleSlot), 85, kFadeTime);
        services_.AddDwarf(std::move(made));
        return {};
    }

    DemoServices& services_;
    gGraphic& stage_;
    int next_ = 0;
    int rested_ = 0;
};

// ---- Frames ------------------------------------------------------------------------------------

// Sets the stage up and plays the script; 0, or 1 after one line on stderr. The stage lives here,
// so that it is gone before the display closes.
int PlayStage(demo::FrameDemo& demo) {
    DemoServices services;
    DemoScript script(services);
    if (const std::string failed = script.Setup(); !failed.empty()) return demo.Fail(failed);
    gGraphic& stage = services.Stage();

    long frame = 0;
    int result = 0;
    for (; demo.WantsFrame(frame); ++frame) {
        if (!demo.Pump()) break;
        if (demo.EndsWithTheDemo() && script.Finished()) break;
        services.SetNow(ClockAt(frame));
        if (const std::string failed = script.BeforeFrame(); !failed.empty()) {
            result = demo.Fail(failed);
            break;
        }
        stage.ClearAll();
        stage.Tick();
        services.RunDwarfs();
        stage.BuildLayerLists(false);
        if (!services.Warnings().empty()) {
            result = demo.Fail("warning: " + Narrow(services.Warnings().front()));
            break;
        }
        TScreenLayers& screen = demo.Canvas().Layers();
        screen.ClearAll();
        screen.AddBackTo(0, &stage);
        const int shown = demo.Present(frame);
        if (shown > 0) {
            result = shown;
            break;
        }
    }
    demo.Canvas().Layers().ClearAll();
    return demo.Finish(frame, result);
}

}  // namespace

int main(int argc, char** argv) {
    const demo::DemoSpec spec{"tessaly_stage_demo", u"TessalyStageDemo", u"Tessaly Stage Demo", 1,
                              WriteDemoData};
    return demo::RunFrameDemo(
        argc, argv, spec,
        "usage: tessaly_stage_demo [--frames N] [--out DIR] [--data DIR] [--windowed] [--hold]\n"
        "Plays the stage on a fixed clock: a composed background, sprite slots, the 18\n"
        "transition styles in turn, a background split, a move-and-zoom and a fade.\n" +
            std::string(demo::kOptionsHelp),
        {}, PlayStage);
}
