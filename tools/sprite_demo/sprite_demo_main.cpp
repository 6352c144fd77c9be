// The sprite demo: sprite data made on the spot and played on the display device, headless or in a
// window. It writes two textures (a PNG sheet with a corner-key background and a BMP with a colour
// key), an SPD definition whose animation switches between four characters with time, for/mark/next
// loops, a blend and a zoom, and an animation script that shows two pictures with offsets, moves,
// blends and a jump back; loads them through a resource manager (the process's file manager) and
// texture sets; and then, for every frame, ticks the SPD objects, updates the animation-script
// objects with a clock that advances 1000/60 ms per frame, draws and presents. The clock is the
// frame count, not the wall clock, so every run presents the same frames.
//
// With --message the scene is message window 0 instead: its default area (24,320)-(600,456) over a
// plain background, showing a fixed markup of Japanese with ruby, Latin, colours, bold, shadow and
// outline, registered on the screen's layers each frame as the engine does.
//
//   tessaly_sprite_demo [--frames N] [--out DIR] [--data DIR] [--windowed] [--hold] [--message]
//
// --out DIR writes each presented frame as DIR/frame_000.png, frame_001.png, ...; --data DIR is where
// the generated data goes (a temporary folder, removed afterwards, by default). Without --windowed the
// demo runs headless when --out is given or TESSALY_PLATFORM=headless, else in a window; --windowed
// asks for the SDL back end. Without --frames it runs until the window is closed; with --hold it keeps
// showing the last frame after N frames until then. Exit 0; on failure one line on stderr.

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/pictures/bmp_filter.h"
#include "foundation/pictures/png_filter.h"
#include "foundation/resources/resource_manager.h"
#include "graphics/display/display_device.h"
#include "graphics/display/screen_canvas.h"
#include "graphics/display/surface_sprite.h"
#include "graphics/pixels/bitmap32.h"
#include "graphics/sprites/anim_object.h"
#include "graphics/sprites/spd_data.h"
#include "graphics/sprites/spd_object.h"
#include "graphics/sprites/texture_set.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/headless/headless_backend.h"
#include "platform/window_backend.h"
#include "platform/window_system.h"
#include "script/messages/message_window.h"
#include "tests/support/picture_fixtures.h"
#include "tools/demo_support/demo_support.h"
#include "tools/sprite_data/anim_script_writer.h"
#include "tools/sprite_data/spd_writer.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kLayers = 3;
constexpr uint32_t kClockStart = 1000;  // the animation clock treats a start time of 0 as unset

// A failure: one line on stderr, exit code 1.
int Fail(const std::string& reason) {
    std::fprintf(stderr, "tessaly_sprite_demo: %s\n", reason.c_str());
    return 1;
}

bool WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// ---- Generated data ----------------------------------------------------------------------------

struct Rgb {
    uint8_t r, g, b;
};

// The texture sheet of the SPD definition: four 32 x 32 cells side by side, each a framed shape in
// its own colour on a magenta background that the corner key (";t0") makes transparent.
std::string MakeSheetPng() {
    constexpr int kCell = 32;
    const Rgb colours[4] = {{230, 60, 60}, {60, 200, 90}, {70, 110, 250}, {250, 210, 40}};
    fixtures::PngSpec spec;
    spec.width = kCell * 4;
    spec.height = kCell;
    spec.colorType = PNG_COLOR_TYPE_RGB;
    for (int y = 0; y < kCell; ++y) {
        std::vector<uint8_t> row;
        for (int x = 0; x < kCell * 4; ++x) {
            const int cell = x / kCell, cx = x % kCell - kCell / 2, cy = y - kCell / 2;
            // Cell n is a disc for even n and a diamond for odd n, with a white rim.
            const int d = cell % 2 == 0 ? cx * cx + cy * cy : (std::abs(cx) + std::abs(cy)) * 12;
            Rgb pixel = {255, 0, 255};
            if (d < 144)
                pixel = colours[cell];
            else if (d < 196)
                pixel = {255, 255, 255};
            if (pixel.r != 255 || pixel.g != 0 || pixel.b != 255) {
                // A stripe per cell, so that zooming and cell choice are visible in the frames.
                if ((x + y) % 8 < 2)
                    pixel = {static_cast<uint8_t>(pixel.r / 2), static_cast<uint8_t>(pixel.g / 2),
                             static_cast<uint8_t>(pixel.b / 2)};
            }
            row.insert(row.end(), {pixel.r, pixel.g, pixel.b});
        }
        spec.rows.push_back(std::move(row));
    }
    return fixtures::MakePng(spec);
}

// A 24-bit BMP, bottom-up, from a function of (x, y).
template <typename Pixel>
std::string MakeBmp24(int width, int height, Pixel pixel) {
    fixtures::BmpSpec spec;
    spec.width = width;
    spec.height = height;
    spec.bitCount = 24;
    const int stride = (width * 3 + 3) / 4 * 4;
    spec.pixels.assign(static_cast<size_t>(stride) * height, '\0');
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb p = pixel(x, y);
            const size_t at = static_cast<size_t>(height - 1 - y) * stride + x * 3;
            spec.pixels[at] = static_cast<char>(p.b);
            spec.pixels[at + 1] = static_cast<char>(p.g);
            spec.pixels[at + 2] = static_cast<char>(p.r);
        }
    }
    return fixtures::MakeBmp(spec);
}

// The second texture of the SPD definition: two 16 x 16 badges (a cross and a bar) on green, which the
// colour key (";tx00ff00") makes transparent.
std::string MakeBadgesBmp() {
    return MakeBmp24(32, 16, [](int x, int y) -> Rgb {
        const int cx = x % 16, cell = x / 16;
        const bool on =
            cell == 0 ? (std::abs(cx - 7) < 2 || std::abs(y - 7) < 2) : (y > 5 && y < 10 && cx > 1);
        return on ? Rgb{250, 250, 250} : Rgb{0, 255, 0};
    });
}

// The pictures of the animation script: a ball and a square, 40 x 40, corner-keyed.
std::string MakeBallBmp() {
    return MakeBmp24(40, 40, [](int x, int y) -> Rgb {
        const int dx = x - 20, dy = y - 20, d = dx * dx + dy * dy;
        if (d >= 400) return {0, 0, 0};
        return {static_cast<uint8_t>(255 - d / 2), static_cast<uint8_t>(120 + d / 4), 40};
    });
}

std::string MakeSquarePng() {
    fixtures::PngSpec spec;
    spec.width = 40;
    spec.height = 40;
    spec.colorType = PNG_COLOR_TYPE_RGB;
    for (uint32_t y = 0; y < spec.height; ++y) {
        std::vector<uint8_t> row;
        for (uint32_t x = 0; x < spec.width; ++x) {
            const bool edge = x < 4 || y < 4 || x >= 36 || y >= 36;
            row.insert(row.end(),
                       {static_cast<uint8_t>(edge ? 20 : 40 + x * 5), static_cast<uint8_t>(edge ? 20 : 200),
                        static_cast<uint8_t>(edge ? 20 : 80 + y * 4)});
        }
        spec.rows.push_back(std::move(row));
    }
    return fixtures::MakePng(spec);
}

// The background: a calm gradient, drawn on layer 0 every frame.
std::unique_ptr<TBitmap32> MakeBackground() {
    auto picture = std::make_unique<TBitmap32>();
    picture->Create(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            *picture->PixelPtr(x, y) = 0xFF000000u | static_cast<uint32_t>(24 + y * 40 / kHeight) << 16 |
                                       static_cast<uint32_t>(32 + x * 48 / kWidth) << 8 |
                                       static_cast<uint32_t>(64 + y * 64 / kHeight);
    picture->SetAlphaFlag(0);
    return picture;
}

// The SPD definition: four characters, each a cell of the sheet with a badge above it, and one
// animation that shows character 0, loops twice over characters 1 and 2, fades to 96 and zooms to
// (2.0, 1.5) on character 2, shows character 3, then fades and zooms back and ends there.
std::string MakeSpdFile() {
    SpdFixture spd;
    spd.textures = {u"sheet.png;t0", u"badges.bmp;tx00ff00"};
    for (int32_t n = 0; n < 4; ++n) {
        SpdFixtureCharacter character;
        character.chips = {SpdChipValue(0, 0, 0, n * 32, 0, 32, 32),
                           SpdChipValue(1, 8, -14, (n % 2) * 16, 0, 16, 16)};
        spd.characters.push_back(std::move(character));
    }
    SpdFixtureAnimation animation;
    animation.comment = u"demo";
    animation.steps = {u"time,3,0",
                       u"for,2",
                       u"mark",
                       u"time,3,1",
                       u"time,3,2",
                       u"next",
                       u"blend,96,4",
                       u"zoom,2000,1500,6",
                       u"time,4,3",
                       u"blend,255,3",
                       u"zoom,1000,1000,3",
                       u"end"};
    spd.animations.push_back(std::move(animation));
    return RenderSpdFile(spd);
}

// The animation script: a ball (a quoted name holding a blank and a corner key), offset, then a
// square moved right, half faded, moved back and shown again, then the ball again, and a jump back to
// the offset: a loop of 300 ms.
std::string MakeAnimationScript() {
    TAnimScriptWriter script;
    script.Comment(u"sprite demo: ball and square")
        .Image(0, u"ball a.bmp;t0", 0, 0)
        .Offset(50, 6, 3)
        .Image(100, u"square.png", 0, 0)
        .Move(150, 24, 0)
        .Blend(200, 128)
        .Move(250, -24, 0)
        .Blend(300, 255)
        .Image(300, u"ball a.bmp;t0", 4, 4)
        .Jump(350, 50);
    return script.Bytes();
}

// Writes every file of the demo into the folder; empty on success, else the reason.
std::string WriteDemoData(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder / "anim", error);
    if (error) return "cannot make " + (folder / "anim").string();
    const std::pair<std::filesystem::path, std::string> files[] = {
        {folder / "sheet.png", MakeSheetPng()},
        {folder / "badges.bmp", MakeBadgesBmp()},
        {folder / "demo.spd", MakeSpdFile()},
        {folder / "anim" / "ball a.bmp", MakeBallBmp()},
        {folder / "anim" / "square.png", MakeSquarePng()},
        {folder / "anim" / "demo.as", MakeAnimationScript()},
    };
    for (const auto& [path, bytes] : files) {
        if (!WriteFile(path, bytes)) return "cannot write " + path.string();
    }
    return {};
}

// ---- The animation-script object of the demo ---------------------------------------------------

// Takes the script's pictures from a texture set: names are relative to the script's folder, and the
// set keeps every picture, so giving one back only unhooks it from the sprite.
class DemoAnisObj : public AnisObj {
  public:
    // The set's base folder stays empty: script paths already hold the script's folder.
    explicit DemoAnisObj(TTextureSet& pictures) : pictures_(pictures) {}

    ~DemoAnisObj() override { ReleaseImage(); }

    void ShowImage(std::u16string_view name) override {
        // The path is empty for a name that would leave the data's folders: nothing is shown then.
        const std::u16string path = PicturePath(name);
        TBitmap32* picture = path.empty() ? nullptr : pictures_.LoadSpec(path);
        SetPicture(picture);
        if (!picture) return;
        SetSrcWhole();
        SetDestSize(picture->Width(), picture->Height());
    }
    void ReleaseImage() override { SetPicture(nullptr); }

  private:
    TTextureSet& pictures_;
};

// Where the objects stand, and the demo clock: 1000/60 ms per frame from kClockStart.
constexpr int kSpdX = 120, kSpdY = 200;
constexpr int kStillX = 120, kStillY = 360;
constexpr int kAnimX = 380, kAnimY = 180;

uint32_t ClockAt(long frame) {
    return kClockStart + static_cast<uint32_t>(frame * 1000 / 60);
}

// ---- Frames ------------------------------------------------------------------------------------

// Written under a temporary name and renamed, so that a reader never sees half a frame.
bool WriteFrame(const std::filesystem::path& folder, long frame, const std::vector<uint32_t>& argb) {
    if (argb.size() != static_cast<size_t>(kWidth) * kHeight) return false;
    char name[32];
    std::snprintf(name, sizeof name, "frame_%03ld.png", frame);
    const std::filesystem::path final = folder / name;
    const std::filesystem::path part = folder / (std::string(name) + ".part");
    if (!demo::WritePng(part.string(), argb, kWidth, kHeight)) return false;
    std::error_code error;
    std::filesystem::rename(part, final, error);
    return !error;
}

struct Options {
    long frames = -1;
    std::string out;
    std::string data;
    bool windowed = false;
    bool hold = false;
    bool message = false;
};

// Empty on success, else the reason.
std::string ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--frames" && hasValue) {
            char* end = nullptr;
            options.frames = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || options.frames < 0) return "--frames needs a count of 0 or more";
        } else if (arg == "--out" && hasValue) {
            options.out = argv[++i];
        } else if (arg == "--data" && hasValue) {
            options.data = argv[++i];
        } else if (arg == "--windowed") {
            options.windowed = true;
        } else if (arg == "--hold") {
            options.hold = true;
        } else if (arg == "--message") {
            options.message = true;
        } else {
            return "unknown option " + std::string(arg) +
                   "; usage: tessaly_sprite_demo [--frames N] [--out DIR] [--data DIR] [--windowed] [--hold]"
                   " [--message]";
        }
    }
    return {};
}

// Removes the generated data at the end when it went to a folder of our own.
class TempData {
  public:
    ~TempData() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    bool Make() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tessaly-sprite-demo-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return false;
        path_ = pattern;
        return true;
    }
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

// Shows the frame the layers hold and writes it when asked: 1 after the failure's line when the
// frame cannot be written, -1 when the back surface was lost (restored for the next frame), else 0.
int PresentFrame(const Options& options, platform::WindowHandle window, TScreenCanvas& canvas,
                 TDDrawDevice& device, long frame) {
    platform::headless::HeadlessBackend* headless = platform::headless::Current();
    canvas.Layers().RequestFullRedraw();
    // A lost back surface is restored for the next frame; the loop keeps its pace meanwhile.
    if (!canvas.PresentTo(device.BackSurface)) {
        device.RestoreSurfaces();
        if (!headless) platform::Sleep(16);
        return -1;
    }
    std::vector<uint32_t> presented;
    if (!options.out.empty() && !headless) presented = platform::SurfaceToArgb(*device.BackSurface);
    device.UpdateClientRect(window);
    device.Present(false);
    if (headless && !headless->Frames().empty()) {
        presented = headless->Frames().back().argb;
        headless->ClearFrames();
    }
    if (!options.out.empty() && !WriteFrame(options.out, frame, presented))
        return Fail("cannot write frame " + std::to_string(frame) + " into " + options.out);
    if (!headless) platform::Sleep(16);
    return 0;
}

// After the frames: held, the last frame stays on screen, repainted as the window needs, until it is
// closed; a window closed before the frames asked for were written is a failure.
int FinishFrames(const Options& options, platform::WindowHandle window, TDDrawDevice& device, long frame,
                 int result) {
    if (result == 0 && options.hold && !platform::headless::Current()) {
        while (demo::PumpMessages(window)) {
            device.UpdateClientRect(window);
            device.Present(false);
            platform::Sleep(16);
        }
    }
    if (result == 0 && options.frames > 0 && frame < options.frames && !options.out.empty()) {
        result = Fail("the window closed after " + std::to_string(frame) + " of " +
                      std::to_string(options.frames) + " frames");
    }
    return result;
}

// The message scene: message window 0 at its default area over a plain background.
constexpr uint32_t kMessageBackground = 0xFF203040;
const TRect kMessageArea = TRect::FromEdges(24, 320, 600, 456);

int PlayMessage(const Options& options, platform::WindowHandle window, TScreenCanvas& canvas,
                TDDrawDevice& device) {
    TBitmap32 background;
    if (!background.CreateFilled(kWidth, kHeight, kMessageBackground))
        return Fail("cannot make the background");
    background.SetAlphaFlag(0);
    SprObj backgroundSprite;
    backgroundSprite.SetPicture(&background);
    backgroundSprite.SetSrcWhole();
    backgroundSprite.SetDestSize(kWidth, kHeight);

    gDocFrame message(0);
    message.Reset();
    message.SetArea(kMessageArea);
    message.SetBlend(255);
    // The screen has few layers; the window's own depth would lie past them.
    message.Depth = 1;
    message.WriteLineHeight(180);
    message.WriteY(12);
    message.AppendText(u"\\r(かん-じ)漢字の\\r(ふり-が-な)振仮名とLatin text, 123.\\n");
    message.AppendText(u"\\c(0000FF)赤\\c(00FF00)緑\\c(FF0000)青\\c(FFFFFF) \\bBold太字\\B ");
    message.AppendText(u"\\A影なし\\a影あり \\g\\k(FF8000)縁取り\\G\\k(070707)\\n");
    message.AppendText(u"\\s(18)小さな文字で「かぎ括弧」の中、\\s(24)\\iItalic\\I\\c(00FFFF)黄色。");
    if (message.Surface() == nullptr) return Fail("the message window has no surface");

    long frame = 0;
    int result = 0;
    for (; options.frames < 0 || frame < options.frames; ++frame) {
        if (!demo::PumpMessages(window)) break;
        TScreenLayers& screen = canvas.Layers();
        screen.ClearAll();
        screen.AddBackTo(0, &backgroundSprite);
        message.RegisterDraw(screen);
        const int shown = PresentFrame(options, window, canvas, device, frame);
        if (shown > 0) {
            result = shown;
            break;
        }
    }
    return FinishFrames(options, window, device, frame, result);
}

// Loads the generated data and plays it; 0, or 1 after one line on stderr. The scene objects live
// here, so that they are gone before the display closes.
int PlayScene(const Options& options, platform::WindowHandle window, TScreenCanvas& canvas,
              TDDrawDevice& device) {
    std::unique_ptr<TBitmap32> background = MakeBackground();
    SprObj backgroundSprite;
    backgroundSprite.SetPicture(background.get());
    backgroundSprite.SetSrcWhole();
    backgroundSprite.SetDestSize(kWidth, kHeight);

    TTextureSet textures;
    TSpdData definition;
    if (!definition.LoadWithTextureSet(u"demo.spd", &textures)) return Fail("cannot load demo.spd");
    for (size_t n = 0; n < definition.GetTextureCount(); ++n) {
        if (!definition.GetTexture(n))
            return Fail("texture " + std::to_string(n) + " of demo.spd did not load");
    }
    SpdObj animated(&definition);
    animated.Scale(2.0f, 2.0f);
    animated.SetPosition(kSpdX, kSpdY);
    animated.Select(0);
    // A number past the animations selects the character of that number: character 3, still.
    SpdObj still(&definition);
    still.Select(3);
    still.SetPosition(kStillX, kStillY);

    TTextureSet pictures;
    DemoAnisObj script(pictures);
    if (!script.Load(u"anim\\demo.as")) return Fail("cannot load anim\\demo.as");
    script.SetPosition(kAnimX, kAnimY);

    // Started before the first frame: the SPD object runs its first tick now and its next with
    // the first frame's tick; the script takes the first update's time as its start.
    animated.Start();
    script.Start();

    long frame = 0;
    int result = 0;
    for (; options.frames < 0 || frame < options.frames; ++frame) {
        if (!demo::PumpMessages(window)) break;
        TickAllSpdObjs();
        TickAnisObjs(0, ClockAt(frame));
        TScreenLayers& screen = canvas.Layers();
        screen.ClearAll();
        screen.AddBackTo(0, &backgroundSprite);
        screen.AddBackTo(1, &animated);
        screen.AddBackTo(1, &still);
        screen.AddBackTo(2, &script);
        const int shown = PresentFrame(options, window, canvas, device, frame);
        if (shown > 0) {
            result = shown;
            break;
        }
    }
    return FinishFrames(options, window, device, frame, result);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (const std::string error = ParseOptions(argc, argv, options); !error.empty()) {
        std::fprintf(stderr, "tessaly_sprite_demo: %s\n", error.c_str());
        return 2;
    }
    // The back end is chosen on first use of the window system, so the choice is made here first.
    const char* platformEnv = std::getenv("TESSALY_PLATFORM");
    const bool headlessAsked = platformEnv && std::string_view(platformEnv) == "headless";
    if (options.windowed) {
        setenv("TESSALY_PLATFORM", "sdl", 1);
    } else if (headlessAsked || !options.out.empty()) {
        setenv("TESSALY_PLATFORM", "headless", 1);
    }

    // Without a display the window system ends the program on its first use; that happens here,
    // before a temporary data folder exists that the ending would leave behind.
    platform::BackendName();

    TempData tempData;
    if (options.data.empty()) {
        if (!tempData.Make()) return Fail("cannot make a temporary folder for the data");
        options.data = tempData.Path();
    }
    std::error_code error;
    std::filesystem::create_directories(options.data, error);
    if (error) return Fail("cannot make the data folder " + options.data);
    if (!options.out.empty()) {
        std::filesystem::create_directories(options.out, error);
        if (error) return Fail("cannot make the output folder " + options.out);
    }
    if (const std::string failure = WriteDemoData(options.data); !failure.empty()) return Fail(failure);

    // The resource manager becomes the process's file manager; names resolve in the data folder.
    TResourceManager files;
    files.AddFilter(std::make_unique<TBmpFilter>());
    files.AddFilter(std::make_unique<TPngFilter>());
    files.SetBaseFolder(platform::FromHostPath(std::filesystem::absolute(options.data).string()));

    platform::WindowClass cls;
    cls.name = u"TessalySpriteDemo";
    cls.procedure = demo::DemoWindowProc;
    if (!platform::RegisterClass(cls)) {
        platform::ShutdownWindowSystem();
        return Fail("cannot register the window class");
    }
    const platform::WindowHandle window =
        platform::CreateWindow(0, u"TessalySpriteDemo", u"Tessaly Sprite Demo",
                               platform::WS_CAPTION | platform::WS_SYSMENU | platform::WS_VISIBLE, 100, 100,
                               kWidth, kHeight, nullptr, 0, 0);
    // The window system is shut down on every way out once it has started.
    const auto finish = [&](int result) {
        if (window && platform::IsWindow(window)) platform::DestroyWindow(window);
        platform::ShutdownWindowSystem();
        return result;
    };
    if (!window) return finish(Fail("cannot open the window"));

    TScreenCanvas canvas;
    if (!canvas.SetSizeAndLayers(kWidth, kHeight, kLayers))
        return finish(Fail("cannot make the screen canvas"));
    TDDrawDevice device;
    if (const int32_t opened = device.Open(window, false, kWidth, kHeight, 32); opened != 0) {
        char text[64];
        std::snprintf(text, sizeof text, "cannot open the display: %#x", static_cast<unsigned>(opened));
        return finish(Fail(text));
    }

    const int result = options.message ? PlayMessage(options, window, canvas, device)
                                       : PlayScene(options, window, canvas, device);
    device.Close(true);
    return finish(result);
}
