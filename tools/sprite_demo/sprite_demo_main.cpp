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

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/display/screen_canvas.h"
#include "graphics/display/surface_sprite.h"
#include "graphics/pixels/bitmap32.h"
#include "graphics/sprites/anim_object.h"
#include "graphics/sprites/spd_data.h"
#include "graphics/sprites/spd_object.h"
#include "graphics/sprites/texture_set.h"
#include "platform/time/clock.h"
#include "script/messages/message_window.h"
#include "tests/support/picture_fixtures.h"
#include "tools/demo_support/frame_demo.h"
#include "tools/sprite_data/anim_script_writer.h"
#include "tools/sprite_data/spd_writer.h"

namespace {

using demo::kHeight;
using demo::kWidth;
using demo::MakeBmp24;
using demo::Rgb;
constexpr int kLayers = 3;
constexpr uint32_t kClockStart = 1000;  // the animation clock treats a start time of 0 as unset

// ---- Generated data ----------------------------------------------------------------------------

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
        if (!demo::WriteFile(path, bytes)) return "cannot write " + path.string();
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

// The message scene: message window 0 at its default area over a plain background.
constexpr uint32_t kMessageBackground = 0xFF203040;
const TRect kMessageArea = TRect::FromEdges(24, 320, 600, 456);

int PlayMessage(demo::FrameDemo& demo) {
    TBitmap32 background;
    if (!background.CreateFilled(kWidth, kHeight, kMessageBackground))
        return demo.Fail("cannot make the background");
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
    if (message.Surface() == nullptr) return demo.Fail("the message window has no surface");

    long frame = 0;
    int result = 0;
    for (; demo.WantsFrame(frame); ++frame) {
        if (!demo.Pump()) break;
        TScreenLayers& screen = demo.Canvas().Layers();
        screen.ClearAll();
        screen.AddBackTo(0, &backgroundSprite);
        message.RegisterDraw(screen);
        const int shown = demo.Present(frame);
        if (shown > 0) {
            result = shown;
            break;
        }
    }
    return demo.Finish(frame, result);
}

// Loads the generated data and plays it; 0, or 1 after one line on stderr. The scene objects live
// here, so that they are gone before the display closes.
int PlayScene(demo::FrameDemo& demo) {
    std::unique_ptr<TBitmap32> background = MakeBackground();
    SprObj backgroundSprite;
    backgroundSprite.SetPicture(background.get());
    backgroundSprite.SetSrcWhole();
    backgroundSprite.SetDestSize(kWidth, kHeight);

    TTextureSet textures;
    TSpdData definition;
    if (!definition.LoadWithTextureSet(u"demo.spd", &textures)) return demo.Fail("cannot load demo.spd");
    for (size_t n = 0; n < definition.GetTextureCount(); ++n) {
        if (!definition.GetTexture(n))
            return demo.Fail("texture " + std::to_string(n) + " of demo.spd did not load");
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
    if (!script.Load(u"anim\\demo.as")) return demo.Fail("cannot load anim\\demo.as");
    script.SetPosition(kAnimX, kAnimY);

    // Started before the first frame: the SPD object runs its first tick now and its next with
    // the first frame's tick; the script takes the first update's time as its start.
    animated.Start();
    script.Start();

    long frame = 0;
    int result = 0;
    for (; demo.WantsFrame(frame); ++frame) {
        if (!demo.Pump()) break;
        TickAllSpdObjs();
        TickAnisObjs(0, ClockAt(frame));
        TScreenLayers& screen = demo.Canvas().Layers();
        screen.ClearAll();
        screen.AddBackTo(0, &backgroundSprite);
        screen.AddBackTo(1, &animated);
        screen.AddBackTo(1, &still);
        screen.AddBackTo(2, &script);
        const int shown = demo.Present(frame);
        if (shown > 0) {
            result = shown;
            break;
        }
    }
    return demo.Finish(frame, result);
}

}  // namespace

int main(int argc, char** argv) {
    bool message = false;
    const demo::DemoSpec spec{"tessaly_sprite_demo", u"TessalySpriteDemo", u"Tessaly Sprite Demo", kLayers,
                              WriteDemoData};
    return demo::RunFrameDemo(
        argc, argv, spec,
        "usage: tessaly_sprite_demo [--frames N] [--out DIR] [--data DIR] [--windowed] [--hold] [--message]\n"
        "Plays a generated SPD sprite definition (one step per frame) and an animation script on a clock\n"
        "that advances 1000/60 ms per frame; the animations loop, so it has no end of its own.\n"
        "  --message    show message window 0 with Japanese text, ruby, colours and text styles instead\n" +
            std::string(demo::kOptionsHelp),
        [&message](std::string_view flag) { return flag == "--message" && (message = true); },
        [&message](demo::FrameDemo& demo) { return message ? PlayMessage(demo) : PlayScene(demo); });
}
