// The display demo: one deterministic scene composed in the screen canvas and shown through the
// display device in a window: a gradient background, layered picture sprites with alpha, a
// cross-fade of two sprites at weight 128, a shrunk thumbnail, text with shadow, outline and bold
// (Latin and Japanese) and a screen fade stopped a quarter of the way along its ramp.
//   tessaly_display_demo [--frames N] [--out FILE.bmp|FILE.png]
// Without --frames it runs until the window is closed. With --out the presented frame (the back
// surface read back as ARGB, or the headless back end's captured frame) is written after the first
// frame, or after the last one when --frames is given. The pixel form follows TESSALY_PIXEL_FORM.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/display/cross_fade.h"
#include "graphics/display/display_device.h"
#include "graphics/display/screen_canvas.h"
#include "graphics/display/screen_fader.h"
#include "graphics/display/surface_sprite.h"
#include "graphics/pixels/bitmap32.h"
#include "graphics/pixels/pixel_rules.h"
#include "graphics/text/text_sprite.h"
#include "graphics/text/text_style.h"
#include "platform/headless/headless_backend.h"
#include "platform/time/clock.h"
#include "platform/window/window_backend.h"
#include "platform/window/window_system.h"
#include "tools/command_line/command_line.h"
#include "tools/demo_support/demo_support.h"
#include "tools/testcard/test_card.h"

namespace {

const tool_cli::TUsage kUsage{
    "tessaly_display_demo",
    "usage: tessaly_display_demo [--frames N] [--out FILE.bmp|FILE.png]\n"
    "Shows one scene of the display layers in a window: picture sprites with alpha, a cross-fade, a\n"
    "shrunk thumbnail, Latin and Japanese text with shadow, outline and bold, a screen fade.\n"
    "  --frames N   stop after N frames (default: when the window is closed)\n"
    "  --out FILE   write the presented frame (after the first frame, or the last with --frames)\n"
    "TESSALY_PLATFORM=headless runs it without a display; TESSALY_PIXEL_FORM=plain|simd picks the pixel "
    "form.\n"
    "exit codes: 0 shown, 1 a failure (one line), 2 a wrong command line\n"};

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kLayers = 4;

uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// A picture whose pixels come from a function of (x, y).
template <typename Pixel>
std::unique_ptr<TBitmap32> MakePicture(int width, int height, bool alpha, Pixel pixel) {
    auto picture = std::make_unique<TBitmap32>();
    picture->Create(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) *picture->PixelPtr(x, y) = pixel(x, y);
    picture->SetAlphaFlag(alpha ? 1 : 0);
    return picture;
}

// A disc in one colour, opaque in the middle and fading to transparent at its rim.
std::unique_ptr<TBitmap32> MakeDisc(int size, uint32_t r, uint32_t g, uint32_t b) {
    const int centre = size / 2;
    return MakePicture(size, size, true, [=](int x, int y) {
        const int dx = x - centre, dy = y - centre;
        const int d2 = dx * dx + dy * dy, r2 = centre * centre;
        const uint32_t a = d2 >= r2 ? 0 : static_cast<uint32_t>(255 - 255 * d2 / r2);
        return Argb(a, r, g, b);
    });
}

// Draws a cross-fade of two sprites as one object of a layer.
class CrossFadeObject : public TGraphicObject {
  public:
    CrossFadeObject(TSurfaceSprite& from, TSurfaceSprite& to, int32_t weight)
        : from_(from), to_(to), weight_(weight) {}
    TPoint GetSize() const override { return TPoint(from_.GetDestWidth(), from_.GetDestHeight()); }
    void SetSize(int32_t, int32_t) override {}
    void Draw(TBitmap32& target) override {
        CrossFade(target, GetX(), GetY(), from_, GetX(), GetY(), to_, weight_);
    }
    int16_t GetKind() const override { return kKindPicture; }

  private:
    TSurfaceSprite& from_;
    TSurfaceSprite& to_;
    int32_t weight_;
};

// Draws a sprite reduced to its destination size by area averaging (a save thumbnail).
class ThumbnailObject : public TGraphicObject {
  public:
    explicit ThumbnailObject(TSurfaceSprite& sprite) : sprite_(sprite) {}
    TPoint GetSize() const override { return TPoint(sprite_.GetDestWidth(), sprite_.GetDestHeight()); }
    void SetSize(int32_t, int32_t) override {}
    void Draw(TBitmap32& target) override { DrawShrunk(target, GetX(), GetY(), sprite_); }
    int16_t GetKind() const override { return kKindPicture; }

  private:
    TSurfaceSprite& sprite_;
};

// The scene: pictures, sprites, styles and text, put into the screen's layers for every frame.
class DemoScene {
  public:
    DemoScene() {
        background_ = MakePicture(kWidth, kHeight, false, [](int x, int y) {
            return Argb(255, 32 + x * 96 / kWidth, 48 + y * 96 / kHeight, 128 - x * 64 / kWidth);
        });
        Bind(backgroundSprite_, *background_, 0, 0, false);

        const uint32_t colours[3][3] = {{240, 64, 64}, {64, 220, 96}, {80, 120, 255}};
        for (int i = 0; i < 3; ++i) {
            discs_[i] = MakeDisc(160, colours[i][0], colours[i][1], colours[i][2]);
            Bind(discSprites_[i], *discs_[i], 40 + i * 70, 40 + (i % 2) * 60, true);
        }

        fadeFrom_ = MakePicture(160, 120, false, [](int x, int y) {
            return ((x / 20 + y / 20) % 2) ? Argb(255, 255, 255, 255) : Argb(255, 200, 40, 40);
        });
        fadeTo_ = MakePicture(160, 120, false, [](int x, int y) {
            return Argb(255, 0, static_cast<uint32_t>(x * 255 / 159), static_cast<uint32_t>(y * 255 / 119));
        });
        Bind(fadeFromSprite_, *fadeFrom_, 0, 0, false);
        Bind(fadeToSprite_, *fadeTo_, 0, 0, false);
        crossFade_ = std::make_unique<CrossFadeObject>(fadeFromSprite_, fadeToSprite_, 128);
        crossFade_->SetPosition(440, 40);

        // The thumbnail shrinks a fine pattern, so the averaging shows as even tones.
        thumbSource_ = MakePicture(256, 192, false, [](int x, int y) {
            const uint32_t v = ((x / 4 + y / 4) % 2) ? 255 : 0;
            return Argb(255, v, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
        });
        Bind(thumbSprite_, *thumbSource_, 0, 0, false);
        thumbSprite_.SetDestSize(96, 72);
        thumbnail_ = std::make_unique<ThumbnailObject>(thumbSprite_);
        thumbnail_->SetPosition(500, 200);

        MakeText(0, TTextStyle::kGray | TTextStyle::kShadow, u"ＭＳ ゴシック", 28, Argb(255, 255, 255, 255),
                 Argb(255, 0, 0, 0), u"Tessaly shadow テキスト", 40, 260);
        MakeText(1, TTextStyle::kGray | TTextStyle::kOutline, u"ＭＳ 明朝", 28, Argb(255, 255, 240, 120),
                 Argb(255, 40, 20, 80), u"Outline 縁取りの文字", 40, 310);
        MakeText(2, TTextStyle::kGray | TTextStyle::kBold, u"ＭＳ ゴシック", 28, Argb(255, 120, 255, 200),
                 Argb(255, 0, 0, 0), u"Bold 太字 ABC", 40, 360);

        // A fade to black a quarter of the way through its ramp: alpha 63.
        fader_.StartAt(0, TScreenFader::kFadingOut, 1000, Argb(255, 0, 0, 0), kLayers - 1);
        fader_.UpdateAt(250);
    }

    void Compose(TScreenLayers& screen) {
        screen.ClearAll();
        screen.AddBackTo(0, &backgroundSprite_);
        for (SprObj& disc : discSprites_) screen.AddBackTo(1, &disc);
        screen.AddBackTo(1, crossFade_.get());
        screen.AddBackTo(1, thumbnail_.get());
        for (TTextSprite& text : texts_) screen.AddBackTo(2, &text);
        fader_.AddToLayer();
        screen.RequestFullRedraw();
    }

  private:
    static void Bind(SprObj& sprite, TBitmap32& picture, int x, int y, bool alpha) {
        sprite.SetPicture(&picture);
        sprite.SetSrcWhole();
        sprite.SetDestSize(picture.Width(), picture.Height());
        sprite.SetFlag(alpha ? TSurfaceSprite::kSrcAlpha : 0);
        sprite.SetPosition(x, y);
    }

    void MakeText(int i, uint32_t flags, std::u16string_view face, int32_t size, uint32_t colour,
                  uint32_t edge, std::u16string_view text, int x, int y) {
        TTextStyle& style = styles_[i];
        style.flags = flags;
        style.textColor = colour;
        style.edgeColor = edge;
        style.SetFont(face, size);
        texts_[i].SetStyle(&style);
        texts_[i].SetText(text);
        texts_[i].SetPosition(x, y);
        texts_[i].Update();
    }

    std::unique_ptr<TBitmap32> background_, discs_[3], fadeFrom_, fadeTo_, thumbSource_;
    SprObj backgroundSprite_, discSprites_[3], fadeFromSprite_, fadeToSprite_, thumbSprite_;
    std::unique_ptr<CrossFadeObject> crossFade_;
    std::unique_ptr<ThumbnailObject> thumbnail_;
    TTextStyle styles_[3];
    TTextSprite texts_[3];
    TScreenFader fader_;
};

bool WriteFrame(const std::string& path, const std::vector<uint32_t>& argb, int width, int height) {
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0)
        return demo::WritePng(path, argb, width, height);
    const std::vector<uint8_t> bmp = testcard::EncodeBmp(argb, width, height);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (tool_cli::AsksForHelp(argc, argv)) return tool_cli::PrintHelp(kUsage);
    long frames = -1;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--frames" && hasValue) {
            char* end = nullptr;
            frames = std::strtol(argv[++i], &end, 10);
            if (*argv[i] == '\0' || *end != '\0' || frames < 0)
                return tool_cli::UsageError(kUsage, "--frames needs a count of 0 or more");
        } else if (arg == "--out" && hasValue) {
            out = argv[++i];
        } else if (arg == "--frames" || arg == "--out") {
            return tool_cli::UsageError(kUsage, std::string(arg) + " needs a value");
        } else {
            return tool_cli::UsageError(
                kUsage,
                (tool_cli::IsOption(arg) ? "unknown option " : "unknown argument ") + std::string(arg));
        }
    }

    platform::WindowClass cls;
    cls.name = u"TessalyDisplayDemo";
    cls.procedure = demo::DemoWindowProc;
    if (!platform::RegisterClass(cls)) return 1;
    const platform::WindowHandle window =
        platform::CreateWindow(0, u"TessalyDisplayDemo", u"Tessaly Display Demo",
                               platform::WS_CAPTION | platform::WS_SYSMENU | platform::WS_VISIBLE, 100, 100,
                               kWidth, kHeight, nullptr, 0, 0);
    if (!window) {
        std::fprintf(stderr, "cannot open the window\n");
        return 1;
    }

    TScreenCanvas canvas;  // its canvas is the first, which runs the processor test
    if (!canvas.SetSizeAndLayers(kWidth, kHeight, kLayers)) return 1;
    TDDrawDevice device;
    const int32_t opened = device.Open(window, false, kWidth, kHeight, 32);
    if (opened != 0) {
        std::fprintf(stderr, "cannot open the display: %#x\n", static_cast<unsigned>(opened));
        return 1;
    }
    std::printf("%s form, back surface format %d\n", MmxFlag() ? "simd" : "plain",
                (canvas.AttachSurface(device.BackSurface), canvas.FormatCode()));
    std::fflush(stdout);

    DemoScene scene;
    platform::headless::HeadlessBackend* headless = platform::headless::Current();
    bool written = false;
    for (long frame = 0; frames < 0 || frame < frames; ++frame) {
        if (!demo::PumpMessages(window)) break;
        scene.Compose(canvas.Layers());
        // A lost back surface is restored for the next frame; the loop keeps its pace meanwhile.
        if (!canvas.PresentTo(device.BackSurface)) {
            device.RestoreSurfaces();
            if (!headless) platform::Sleep(16);
            continue;
        }
        std::vector<uint32_t> presented;
        if (!out.empty() && !headless && !written) presented = platform::SurfaceToArgb(*device.BackSurface);
        device.UpdateClientRect(window);
        device.Present(false);
        const bool last = frames >= 0 && frame + 1 == frames;
        if (!out.empty() && !written && (frames < 0 || last)) {
            if (headless && !headless->Frames().empty()) presented = headless->Frames().back().argb;
            if (!WriteFrame(out, presented, kWidth, kHeight)) {
                std::fprintf(stderr, "cannot write %s\n", out.c_str());
                return 1;
            }
            written = true;
        }
        if (!headless) platform::Sleep(16);
    }
    device.Close(true);
    if (platform::IsWindow(window)) platform::DestroyWindow(window);
    platform::ShutdownWindowSystem();
    if (!out.empty() && !written) {
        std::fprintf(stderr, "no frame was presented; %s not written\n", out.c_str());
        return 1;
    }
    return 0;
}
