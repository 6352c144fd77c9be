// The stage commands and the message system's buttons in a real window. Each scene is a game folder
// of its own (a listing assembled with q8asm's assembler, flat pictures, the buttons' animations):
// q8run composes it headless with scripted input and writes the frames; then q8run --window runs
// the same folder on a private Xvfb, xdotool gives it the same input, and the window must show
// exactly those frames.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/picture_fixtures.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/tool_process.h"
#include "tools/demo_support/demo_support.h"
#include "tools/script_asm/assembler.h"
#include "tools/sdl_probe/x11_harness.h"
#include "tools/sprite_data/anim_script_writer.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
using Pixels = std::vector<uint32_t>;

struct Point {
    int x, y;
};
// Where no button is: the pointer rests here, and clicks that only end a wait go here.
constexpr Point kAside{300, 200};

uint32_t At(const Pixels& pixels, int x, int y) {
    return pixels[static_cast<size_t>(y) * kWidth + x] & 0xFFFFFF;
}

// One step of a scene's input, at a frame of the headless run.
struct Step {
    enum class Kind { Click, Wheel } kind;
    int frame;  // the press; the release follows six frames later, as a hand lets go
    Point at{kAside};
};

// A scene: its listing's code after the label START, the steps, and for each step the frame that
// shows the scene waiting for it; the last frame of the run shows the end.
struct Scene {
    std::string name;
    std::string code;
    std::vector<Step> steps;
    int frames;
};

constexpr const char* kIdle = "idle:\n    sys.present\n    jmp @idle\n";

// The message window along the bottom (24,320-600,456) with a line of text.
constexpr const char* kWindowZero =
    "    msg.window 0\n    msg.area 24, 320, 576, 136\n    msg.size 20\n    msg.color 0xFFFFFF\n"
    "    msg.show\n";

class SceneFolder {
  public:
    // Use inside ASSERT_NO_FATAL_FAILURE.
    void Write(const Scene& scene) {
        TAssembledScript out;
        std::string error;
        ASSERT_TRUE(AssembleListing("label START\n" + scene.code, scene.name + ".q8s", out, error)) << error;
        folder_.WriteHost("data/main.q8", out.Script);
        folder_.WriteHost("data/main.q8m", out.Memory);
        for (const auto& [name, rgb] :
             std::map<std::string, uint32_t>{{"red", 0xFF0000}, {"green", 0x00FF00}, {"blue", 0x0000FF}})
            folder_.WriteHost("data/" + name + ".bmp", fixtures::FlatBmp(100, 80, rgb));
        // The buttons: every state of its own colour, 16 x 16.
        const std::map<std::string, uint32_t> icons{{"txauto", 0xFF8000},
                                                    {"txauto_over", 0xFFA040},
                                                    {"txauto_on", 0x804000},
                                                    {"txauto_stop", 0x00FFFF},
                                                    {"txauto_stop_over", 0x40FFFF},
                                                    {"txskip", 0x80FF00},
                                                    {"txskip_disable", 0x408000},
                                                    {"txoff", 0xFF00FF},
                                                    {"smsave", 0xC00000},
                                                    {"smsave_disable", 0x400000},
                                                    {"smload", 0x00C000},
                                                    {"smcfg", 0x0000C0},
                                                    {"lgon", 0x00FFFF},
                                                    {"lgup", 0xFF0000},
                                                    {"lgdown", 0x00FF00},
                                                    {"lgskip", 0x0000FF},
                                                    {"lgoff", 0xFFFF00},
                                                    {"lgvoice", 0x800080}};
        for (const auto& [name, rgb] : icons) {
            folder_.WriteHost("data/" + name + ".bmp", fixtures::FlatBmp(16, 16, rgb));
            TAnimScriptWriter script;
            script.Size(0, 16, 16);
            const std::u16string picture(name.begin(), name.end());
            folder_.WriteHost("data/" + name + ".as", script.Image(0, picture + u".bmp").Bytes());
        }
    }
    const std::string& Path() const { return folder_.Host(); }

  private:
    TempFolder folder_;
};

// The frames that show the scene waiting for each step, then its end. The window shows each of them
// for as long as the scene rests, so the scene must rest there: the frame this many frames earlier
// must show the same.
constexpr int kSettleFrames = 20;
// The frames that show the scene waiting for each step, then its end.
std::vector<int> ShownFrames(const Scene& scene) {
    std::vector<int> frames;
    for (const Step& step : scene.steps) frames.push_back(step.frame - 2);
    frames.push_back(scene.frames - 1);
    return frames;
}

// q8run's frames of the scene, in the order of ShownFrames.
std::vector<Pixels> ComposeHeadless(const Scene& scene, const SceneFolder& folder) {
    std::string input = "1 mouse " + std::to_string(kAside.x) + " " + std::to_string(kAside.y) + "\n";
    for (const Step& step : scene.steps) {
        const std::string at = std::to_string(step.at.x) + " " + std::to_string(step.at.y);
        if (step.kind == Step::Kind::Wheel) {
            input += std::to_string(step.frame) + " wheel 1\n";
            continue;
        }
        input += std::to_string(step.frame - 1) + " mouse " + at + "\n";
        input += std::to_string(step.frame) + " mouse " + at + " left down\n";
        input += std::to_string(step.frame + 6) + " mouse " + at + " left up\n";
    }
    const std::string inputFile = folder.Path() + "/input.txt";
    std::ofstream(inputFile) << input;
    std::string list;
    for (int frame : ShownFrames(scene)) {
        list +=
            (list.empty() ? "" : ",") + std::to_string(frame - kSettleFrames) + "," + std::to_string(frame);
    }
    const std::string out = folder.Path() + "/frames";
    const tool_process::Result run =
        tool_process::Run({{TESSALY_Q8RUN_EXE, "--frames", std::to_string(scene.frames), "--input", inputFile,
                            "--png", out, "--png-frames", list, folder.Path()}});
    // The scenes idle at their end: the run stops at its frame limit.
    EXPECT_EQ(run.exitCode, 3) << run.err;
    EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;
    const auto read = [&](int frame) {
        char file[32];
        std::snprintf(file, sizeof file, "/frame_%03d.png", frame);
        return demo::ReadPng(out + file, kWidth, kHeight);
    };
    std::vector<Pixels> frames;
    for (int frame : ShownFrames(scene)) {
        frames.push_back(read(frame));
        EXPECT_FALSE(frames.back().empty()) << "frame " << frame;
        EXPECT_EQ(sdltest::PixelDifference(read(frame - kSettleFrames), frames.back(), kWidth), "none")
            << "the " << scene.name << " scene does not rest before frame " << frame;
    }
    return frames;
}

class XvfbFramesTest : public testing::Test {
  protected:
    void SetUp() override {
        if (!sdltest::FindInPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        if (!sdltest::FindInPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    }

    // The scene's folder and its frames composed headless (use inside ASSERT_NO_FATAL_FAILURE).
    void Compose(const Scene& scene) {
        ASSERT_NO_FATAL_FAILURE(folder_.Write(scene));
        expected_ = ComposeHeadless(scene, folder_);
        ASSERT_FALSE(testing::Test::HasFailure());
    }

    // The composed scene shown in the window step by step.
    void ExpectWindowShowsScene(const Scene& scene) {
        const SceneFolder& folder = folder_;
        const std::vector<Pixels>& expected = expected_;

        xvfb_ = std::make_unique<sdltest::Xvfb>();
        ASSERT_TRUE(xvfb_->Ok()) << "Xvfb did not start";
        run_ = std::make_unique<sdltest::Child>(
            std::vector<std::string>{TESSALY_Q8RUN_EXE, "--window", folder.Path()},
            std::map<std::string, std::string>{{"DISPLAY", xvfb_->Name()},
                                               {"WAYLAND_DISPLAY", ""},
                                               {"SDL_VIDEODRIVER", ""},
                                               {"SDL_AUDIODRIVER", "dummy"},
                                               {"TESSALY_PLATFORM", ""},
                                               {"XDG_RUNTIME_DIR", folder.Path()}},
            folder.Path() + "/q8run.log");
        ASSERT_TRUE(run_->Started());
        ASSERT_TRUE(sdltest::WaitFor([&] { return FindWindow() || !run_->Running(); })) << run_->Log();
        ASSERT_NE(window_, 0u) << run_->Log();
        ASSERT_EQ(Xdo("mousemove --window " + std::to_string(window_) + " " + std::to_string(kAside.x) + " " +
                      std::to_string(kAside.y)),
                  0);
        for (size_t i = 0; i < scene.steps.size(); ++i) {
            const Step& step = scene.steps[i];
            ASSERT_NO_FATAL_FAILURE(
                ExpectShows(expected[i], scene.name + " before step " + std::to_string(i)));
            if (step.kind == Step::Kind::Wheel) {
                ASSERT_EQ(Xdo("click 4"), 0);
                continue;
            }
            ASSERT_EQ(Xdo("mousemove --window " + std::to_string(window_) + " " + std::to_string(step.at.x) +
                          " " + std::to_string(step.at.y)),
                      0);
            ASSERT_EQ(Xdo("mousedown 1"), 0);
            usleep(100 * 1000);
            ASSERT_EQ(Xdo("mouseup 1"), 0);
        }
        ASSERT_NO_FATAL_FAILURE(ExpectShows(expected.back(), scene.name + " at its end"));
        EXPECT_TRUE(run_->Running()) << run_->Log();
        EXPECT_EQ(run_->Log().find("runtime error"), std::string::npos) << run_->Log();
        EXPECT_EQ(run_->Log().find("Sanitizer"), std::string::npos) << run_->Log();
    }

    // The one viewable top-level window of the picture's size: q8run's (no window manager runs).
    bool FindWindow() {
        for (Window window : sdltest::TopLevels(xvfb_->Dpy())) {
            if (sdltest::IsMappedAndViewable(xvfb_->Dpy(), window) &&
                sdltest::ClientSize(xvfb_->Dpy(), window) == std::make_pair(kWidth, kHeight)) {
                window_ = window;
                return true;
            }
        }
        return false;
    }

    // Waits until the window shows the frame; a failure names the step and keeps what it showed.
    void ExpectShows(const Pixels& frame, const std::string& step) {
        Pixels seen;
        std::string difference;
        const bool shown = sdltest::WaitFor([&] {
            seen = sdltest::ClientPixels(xvfb_->Dpy(), window_, kWidth, kHeight);
            difference = sdltest::PixelDifference(seen, frame, kWidth);
            return difference == "none";
        });
        if (shown) return;
        const std::string file =
            (std::filesystem::temp_directory_path() / "tessaly-xvfb-frames-seen.png").string();
        demo::WritePng(file, seen, kWidth, kHeight);
        FAIL() << "the window does not show " << step << ": " << difference << " (it shows " << file << ")\n"
               << run_->Log();
    }

    int Xdo(const std::string& arguments) { return sdltest::Xdotool(xvfb_->Name(), arguments); }

    SceneFolder folder_;
    std::vector<Pixels> expected_;
    std::unique_ptr<sdltest::Xvfb> xvfb_;
    std::unique_ptr<sdltest::Child> run_;
    Window window_ = 0;
};

TEST_F(XvfbFramesTest, TheStageShowsTheCrossFadeTheHalvedSpriteTheComposedBackgroundAndTheFill) {
    // Style 20 cross-fades over 300 ms; slot 1 fades from blue to green with it, slot 3 shows red
    // halved, the background is composed of a fill and a red part; after a click slot 0 fills the
    // screen under the sprites.
    const Scene scene{"stage",
                      "    style 20, 1, 300\n"
                      "    bg.fill 0, 0x203040\n"
                      "    bg.image 1, \"data\\\\red.bmp\", 400, 300\n"
                      "    bg.show\n"
                      "    spr.image 1, \"data\\\\blue.bmp\", 20, 20, 0\n"
                      "    spr.image 1, \"data\\\\green.bmp\", 20, 20, 20\n"
                      "    spr.image 3, \"data\\\\red.bmp\", 200, 20\n"
                      "    spr.moveresize 3, 200, 20, 50, 50, 0, 8\n"
                      "    click\n"
                      "    spr.fill 0, 0x804020\n" +
                          std::string(kIdle),
                      {{Step::Kind::Click, 80}},
                      140};
    ASSERT_NO_FATAL_FAILURE(Compose(scene));
    const Pixels& composed = expected_[0];
    EXPECT_EQ(At(composed, 20, 20), 0x00FF00u) << "the cross-fade ended on green";
    EXPECT_EQ(At(composed, 119, 99), 0x00FF00u);
    EXPECT_EQ(At(composed, 200, 20), 0xFF0000u) << "100 x 80 halved";
    EXPECT_EQ(At(composed, 249, 59), 0xFF0000u);
    EXPECT_EQ(At(composed, 250, 20), 0x203040u);
    EXPECT_EQ(At(composed, 200, 60), 0x203040u);
    EXPECT_EQ(At(composed, 400, 300), 0xFF0000u) << "the background's part";
    EXPECT_EQ(At(composed, 320, 240), 0x203040u) << "the background's fill";
    const Pixels& filled = expected_[1];
    EXPECT_EQ(At(filled, 320, 240), 0x804020u);
    EXPECT_EQ(At(filled, 400, 300), 0x804020u);
    EXPECT_EQ(At(filled, 20, 20), 0x00FF00u) << "slot 1 above slot 0";
    ExpectWindowShowsScene(scene);
}

TEST_F(XvfbFramesTest, TheTextModeAndSubmenuButtonsStandWhereTheyArePlacedAndAClickSwitchesAutoText) {
    // The text-mode buttons at the bottom right of window 0, the submenu's at its bottom left with
    // saving disabled (records 2); a click on the automatic-text button turns it on: its stop
    // button shows.
    const Scene scene{"buttons",
                      std::string(kWindowZero) +
                          "    text \"Buttons\"\n"
                          "    msg.button 0, 34, -40, -20\n"
                          "    msg.button 1, 34, -20, -20\n"
                          "    msg.button 2, 34, 0, -20\n"
                          "    sys.submenu.button 0, 33, 0, -20\n"
                          "    sys.submenu.button 1, 33, 20, -20\n"
                          "    sys.submenu.button 2, 33, 40, -20\n"
                          "    sys.submenu 1\n"
                          "    rec.enable 2\n" +
                          kIdle,
                      {{Step::Kind::Click, 80, {592, 428}}},
                      140};
    ASSERT_NO_FATAL_FAILURE(Compose(scene));
    // 0x22 against window 0's area puts a 16 x 16 button at (584, 440), 0x21 at (24, 440); then
    // the offsets.
    const struct {
        Point at;
        uint32_t before, after;
    } buttons[] = {
        {{552, 428}, 0xFF00FF, 0xFF00FF},  // hide the text
        {{572, 428}, 0x408000, 0x408000},  // skip, disabled while the script suspends skipping
        {{592, 428}, 0xFF8000, 0x40FFFF},  // auto, then its stop button under the pointer
        {{32, 428}, 0x400000, 0x400000},   // save, disabled by the records switch
        {{52, 428}, 0x00C000, 0x00C000},   // load
        {{72, 428}, 0x0000C0, 0x0000C0},   // configuration
    };
    for (const auto& button : buttons) {
        EXPECT_EQ(At(expected_[0], button.at.x, button.at.y), button.before) << button.at.x;
        EXPECT_EQ(At(expected_[1], button.at.x, button.at.y), button.after) << button.at.x;
    }
    ExpectWindowShowsScene(scene);
}

TEST_F(XvfbFramesTest, AWheelNotchBackOpensTheLogViewerAtTheNewestPage) {
    // Three pages in page mode, the log viewer's open button at the backlog's top left; clicks
    // go through the first two pages, a notch of the wheel back opens the view on the third.
    const Scene scene{
        "log",
        "    log.mode 5\n    log.button 0, 0x11, 4, 4\n" + std::string(kWindowZero) +
            "    text \"AB\"\n    click.page\n    text \"CD\"\n    click.page\n    text \"EF\"\n"
            "    click\n    click\n" +
            kIdle,
        {{Step::Kind::Click, 60}, {Step::Kind::Click, 120}, {Step::Kind::Wheel, 180}},
        240};
    ASSERT_NO_FATAL_FAILURE(Compose(scene));
    // Closed: the open button 4 pixels into the backlog's area (16, 16)-(608, 448). Open: the
    // page and close buttons instead.
    EXPECT_EQ(At(expected_[2], 28, 28), 0x00FFFFu);
    EXPECT_NE(At(expected_[3], 28, 28), 0x00FFFFu);
    EXPECT_EQ(At(expected_[3], 624, 24), 0x00FF00u);
    EXPECT_EQ(At(expected_[3], 624, 440), 0xFFFF00u);
    EXPECT_EQ(At(expected_[3], 48, 440), 0x0000FFu);
    ExpectWindowShowsScene(scene);
}

}  // namespace
