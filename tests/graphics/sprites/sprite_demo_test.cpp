// The sprite demo program: run headless (plain pixel form) its frame sequence must match the
// checked-in list of per-frame checksums, so any change in how the SPD object steps, switches
// characters, blends and zooms, or in how the animation-script object shows, offsets, moves, blends
// and jumps, shows up as a changed frame; on a private Xvfb with the SDL back end its window must
// show exactly the frame it presented last, which is again the frame of the list. The demo's message
// scene (message window 0 with a fixed markup) must present the message window's golden image and
// show it unchanged in the real window.

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/demo_support/demo_support.h"
#include "tools/sdl_probe/x11_harness.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

std::string FramePath(const std::string& folder, int frame) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%03d.png", frame);
    return folder + name;
}

// The frame as 0x00RRGGBB, top row first; empty when it cannot be read or has another size.
std::vector<uint32_t> ReadFrame(const std::string& path) {
    return demo::ReadPng(path, kWidth, kHeight);
}

// CRC-32 of the frame's pixels as R, G, B bytes, top row first: independent of how the PNG encoder
// compressed them.
uint32_t FrameChecksum(const std::vector<uint32_t>& pixels) {
    std::vector<uint8_t> rgb;
    rgb.reserve(pixels.size() * 3);
    for (uint32_t p : pixels) {
        rgb.push_back(static_cast<uint8_t>(p >> 16));
        rgb.push_back(static_cast<uint8_t>(p >> 8));
        rgb.push_back(static_cast<uint8_t>(p));
    }
    return static_cast<uint32_t>(crc32(0, rgb.data(), static_cast<uInt>(rgb.size())));
}

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

// The checked-in checksums, one per frame in order; lines starting with '#' are notes.
std::vector<std::string> ReadGoldenChecksums() {
    std::ifstream in(std::string(TESSALY_SOURCE_DIR) +
                     "/tests/graphics/sprites/golden/sprite_demo_frames.txt");
    std::vector<std::string> sums;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string frame, sum;
        fields >> frame >> sum;
        sums.push_back(sum);
    }
    return sums;
}

TEST(SpriteDemoTest, HeadlessFramesMatchTheCheckedInChecksums) {
    const std::vector<std::string> golden = ReadGoldenChecksums();
    ASSERT_FALSE(golden.empty());
    const int frames = static_cast<int>(golden.size());
    sdltest::TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const std::string out = dir.Path() + "/frames";
    sdltest::Child demo({TESSALY_SPRITE_DEMO_EXE, "--frames", std::to_string(frames), "--out", out, "--data",
                         dir.Path() + "/data"},
                        {{"TESSALY_PLATFORM", "headless"}, {"TESSALY_PIXEL_FORM", "plain"}, {"DISPLAY", ""}},
                        dir.Path() + "/log.txt");
    ASSERT_EQ(demo.WaitExit(), 0) << demo.Log();

    std::vector<std::string> seen;
    std::string listing;  // in the golden file's form, so that a deliberate change is easy to take over
    for (int frame = 0; frame < frames; ++frame) {
        const std::vector<uint32_t> pixels = ReadFrame(FramePath(out, frame));
        ASSERT_FALSE(pixels.empty()) << "frame " << frame << " missing\n" << demo.Log();
        seen.push_back(Hex(FrameChecksum(pixels)));
        listing += std::to_string(frame) + " " + seen.back() + "\n";
    }
    EXPECT_FALSE(std::filesystem::exists(FramePath(out, frames))) << "more frames than asked for";
    EXPECT_EQ(seen, golden) << "frames now:\n" << listing;
    // The data the demo generated stays where it was asked to go.
    EXPECT_FALSE(std::filesystem::is_empty(dir.Path() + "/data"));
}

TEST(SpriteDemoTest, RejectsAnUnknownOptionWithOneLine) {
    sdltest::TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    sdltest::Child demo({TESSALY_SPRITE_DEMO_EXE, "--bogus"},
                        {{"TESSALY_PLATFORM", "headless"}, {"DISPLAY", ""}}, dir.Path() + "/log.txt");
    EXPECT_NE(demo.WaitExit(), 0);
    const std::string log = demo.Log();
    EXPECT_NE(log.find("--bogus"), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
}

// Runs the demo with `args` in a real window on its own Xvfb (with --hold it keeps showing its last
// frame until the window is closed) until frame `last` is written, checks that the window shows
// exactly that frame, closes the window and expects a clean exit. Answers the presented frame, empty
// when it never came.
std::vector<uint32_t> PresentedInRealWindow(std::vector<std::string> args, const std::string& pixelForm,
                                            int last) {
    sdltest::Xvfb xvfb;
    if (!xvfb.Ok()) {
        ADD_FAILURE() << "Xvfb did not start";
        return {};
    }
    sdltest::TempDir dir;
    if (dir.Path().empty()) {
        ADD_FAILURE() << "no temporary folder";
        return {};
    }
    const std::string out = dir.Path() + "/frames";
    args.insert(args.begin(), {TESSALY_SPRITE_DEMO_EXE, "--windowed", "--hold", "--out", out, "--data",
                               dir.Path() + "/data"});
    sdltest::Child demo(args,
                        {{"TESSALY_PLATFORM", "sdl"},
                         {"TESSALY_PIXEL_FORM", pixelForm},
                         {"DISPLAY", xvfb.Name()},
                         {"WAYLAND_DISPLAY", ""},
                         {"SDL_VIDEODRIVER", ""}},
                        dir.Path() + "/log.txt");
    // Frames are written under another name and renamed, so a frame that exists is complete.
    std::vector<uint32_t> presented;
    sdltest::WaitFor([&] {
        presented = ReadFrame(FramePath(out, last));
        return !presented.empty() || !demo.Running();
    });
    if (presented.empty()) {
        ADD_FAILURE() << "frame " << last << " never came\n" << demo.Log();
        return {};
    }
    Window window = 0;
    EXPECT_EQ(
        sdltest::WaitForWindowPixels(xvfb.Dpy(), "Tessaly Sprite Demo", presented, kWidth, kHeight, &window),
        "none")
        << demo.Log();
    if (window) sdltest::SendDeleteWindow(xvfb.Dpy(), window);
    EXPECT_EQ(demo.WaitExit(), 0) << demo.Log();
    return presented;
}

TEST(SpriteDemoTest, WindowShowsThePresentedFrameUnderXvfb) {
    if (!sdltest::FindInPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    const std::vector<std::string> golden = ReadGoldenChecksums();
    ASSERT_GE(golden.size(), 30u);
    const std::vector<uint32_t> presented = PresentedInRealWindow({"--frames", "30"}, "plain", 29);
    ASSERT_FALSE(presented.empty());
    // The clock of the demo is the frame count, not the wall clock: the window run presents the same
    // frames as the headless one.
    EXPECT_EQ(Hex(FrameChecksum(presented)), golden[29]);
}

// ---- the message scene ----

// The message window's golden image (drawn by the window over 0x203040) as 0x00RRGGBB. It was drawn
// in the pixel rules' default form, so the scene runs in that form too.
std::vector<uint32_t> MessageGolden() {
    return demo::ReadPng(
        std::string(TESSALY_SOURCE_DIR) + "/tests/script/messages/golden/message_window_golden.png", kWidth,
        kHeight);
}

TEST(SpriteDemoTest, MessageSceneHeadlessPresentsTheMessageWindowGolden) {
    const std::vector<uint32_t> golden = MessageGolden();
    ASSERT_FALSE(golden.empty());
    sdltest::TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const std::string out = dir.Path() + "/frames";
    sdltest::Child demo({TESSALY_SPRITE_DEMO_EXE, "--message", "--frames", "2", "--out", out},
                        {{"TESSALY_PLATFORM", "headless"}, {"TESSALY_PIXEL_FORM", ""}, {"DISPLAY", ""}},
                        dir.Path() + "/log.txt");
    ASSERT_EQ(demo.WaitExit(), 0) << demo.Log();
    for (int frame = 0; frame < 2; ++frame) {
        const std::vector<uint32_t> pixels = ReadFrame(FramePath(out, frame));
        ASSERT_FALSE(pixels.empty()) << "frame " << frame << " missing\n" << demo.Log();
        EXPECT_EQ(sdltest::PixelDifference(pixels, golden, kWidth), "none") << "frame " << frame;
    }
}

TEST(SpriteDemoTest, MessageSceneWindowShowsThePresentedFrameUnderXvfb) {
    if (!sdltest::FindInPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    const std::vector<uint32_t> golden = MessageGolden();
    ASSERT_FALSE(golden.empty());
    const std::vector<uint32_t> presented = PresentedInRealWindow({"--message", "--frames", "3"}, "", 2);
    ASSERT_FALSE(presented.empty());
    EXPECT_EQ(sdltest::PixelDifference(presented, golden, kWidth), "none") << "the window's own frame";
}

}  // namespace
