// The stage demo program: run headless (plain pixel form) its frame sequence must match the
// checked-in list of per-frame checksums. The sequence composes a background of parts, places
// sprites in slots by depth, runs each of the 18 transition styles on one slot, a background split,
// a move-and-zoom and an opacity fade on a fixed clock, so a change in how any of them draws or
// advances shows up as a changed frame. On a private Xvfb with the SDL back end its window must show
// exactly the frame it presented last, which is again the frame of the list.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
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
// The sanitised demo draws a few hundred frames; give it time.
constexpr int kRunLimitMs = 240000;

std::string FramePath(const std::string& folder, int frame) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%03d.png", frame);
    return folder + name;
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
    std::ifstream in(std::string(TESSALY_SOURCE_DIR) + "/tests/graphics/stage/golden/stage_demo_frames.txt");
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

TEST(StageDemoTest, HeadlessFramesMatchTheCheckedInChecksums) {
    const std::vector<std::string> golden = ReadGoldenChecksums();
    ASSERT_FALSE(golden.empty());
    const int frames = static_cast<int>(golden.size());
    sdltest::TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const std::string out = dir.Path() + "/frames";
    sdltest::Child demo({TESSALY_STAGE_DEMO_EXE, "--frames", std::to_string(frames), "--out", out, "--data",
                         dir.Path() + "/data"},
                        {{"TESSALY_PLATFORM", "headless"}, {"TESSALY_PIXEL_FORM", "plain"}, {"DISPLAY", ""}},
                        dir.Path() + "/log.txt");
    ASSERT_EQ(demo.WaitExit(kRunLimitMs), 0) << demo.Log();

    std::vector<std::string> seen;
    std::string listing;  // in the golden file's form, so that a deliberate change is easy to take over
    for (int frame = 0; frame < frames; ++frame) {
        const std::vector<uint32_t> pixels = demo::ReadPng(FramePath(out, frame), kWidth, kHeight);
        ASSERT_FALSE(pixels.empty()) << "frame " << frame << " missing\n" << demo.Log();
        const std::string sum = Hex(FrameChecksum(pixels));
        listing += std::to_string(frame) + " " + sum + "\n";
        seen.push_back(sum);
    }
    EXPECT_FALSE(std::filesystem::exists(FramePath(out, frames))) << "more frames than asked for";
    EXPECT_EQ(seen, golden) << "frames now:\n" << listing;
    // The pictures the demo generated stay where they were asked to go.
    EXPECT_TRUE(std::filesystem::exists(dir.Path() + "/data/wipe.bmp"));
}

TEST(StageDemoTest, WindowShowsThePresentedFrameUnderXvfb) {
    if (!sdltest::FindInPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    const std::vector<std::string> golden = ReadGoldenChecksums();
    // Frame 20 lies in the cross-fade of style 2: the window run must mix by the same clock.
    constexpr int kLast = 20;
    ASSERT_GT(golden.size(), static_cast<size_t>(kLast));
    sdltest::Xvfb xvfb;
    ASSERT_TRUE(xvfb.Ok()) << "Xvfb did not start";
    sdltest::TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const std::string out = dir.Path() + "/frames";
    sdltest::Child demo({TESSALY_STAGE_DEMO_EXE, "--windowed", "--hold", "--frames",
                         std::to_string(kLast + 1), "--out", out, "--data", dir.Path() + "/data"},
                        {{"TESSALY_PLATFORM", "sdl"},
                         {"TESSALY_PIXEL_FORM", "plain"},
                         {"DISPLAY", xvfb.Name()},
                         {"WAYLAND_DISPLAY", ""},
                         {"SDL_VIDEODRIVER", ""}},
                        dir.Path() + "/log.txt");
    // Frames are written under another name and renamed, so a frame that exists is complete.
    std::vector<uint32_t> presented;
    sdltest::WaitFor(
        [&] {
            presented = demo::ReadPng(FramePath(out, kLast), kWidth, kHeight);
            return !presented.empty() || !demo.Running();
        },
        kRunLimitMs);
    ASSERT_FALSE(presented.empty()) << "frame " << kLast << " never came\n" << demo.Log();
    EXPECT_EQ(Hex(FrameChecksum(presented)), golden[kLast]);
    Window window = 0;
    EXPECT_EQ(
        sdltest::WaitForWindowPixels(xvfb.Dpy(), "Tessaly Stage Demo", presented, kWidth, kHeight, &window),
        "none")
        << demo.Log();
    if (window) sdltest::SendDeleteWindow(xvfb.Dpy(), window);
    EXPECT_EQ(demo.WaitExit(), 0) << demo.Log();
}

TEST(StageDemoTest, RejectsAnUnknownOptionWithOneLine) {
    sdltest::TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    sdltest::Child demo({TESSALY_STAGE_DEMO_EXE, "--bogus"},
                        {{"TESSALY_PLATFORM", "headless"}, {"DISPLAY", ""}}, dir.Path() + "/log.txt");
    EXPECT_NE(demo.WaitExit(), 0);
    const std::string log = demo.Log();
    EXPECT_NE(log.find("--bogus"), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
}

}  // namespace
