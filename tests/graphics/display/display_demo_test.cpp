// The display demo program: its scene run headless must present the checked-in golden frame (plain
// pixel form, 32-bit back surface), and on a private Xvfb with the SDL back end its window must show
// exactly the frame it presented, which is again the golden frame.

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/demo_support/demo_support.h"
#include "tools/sdl_probe/x11_harness.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// The pixels of the demo's 32-bit bottom-up BMP, top row first, alpha dropped; empty when the file
// is missing, short or not of the expected size.
std::vector<uint32_t> ReadBmp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t image = static_cast<size_t>(kWidth) * kHeight * 4;
    if (bytes.size() != 54 + image || bytes[0] != 'B' || bytes[1] != 'M') return {};
    if (Le32(bytes, 18) != kWidth || Le32(bytes, 22) != kHeight || Le32(bytes, 10) != 54) return {};
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            pixels[static_cast<size_t>(y) * kWidth + x] =
                Le32(bytes, 54 + (static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 4) & 0xFFFFFFu;
    return pixels;
}

// The golden frame as 0x00RRGGBB, top row first; empty when it cannot be read or has another size.
std::vector<uint32_t> ReadGolden() {
    const std::string path =
        std::string(TESSALY_SOURCE_DIR) + "/tests/graphics/display/golden/display_demo_plain.png";
    return demo::ReadPng(path, kWidth, kHeight);
}

TEST(DisplayDemoTest, HeadlessSceneMatchesTheGoldenFrame) {
    sdltest::TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const std::string out = dir.Path() + "/frame.bmp";
    sdltest::Child demo({TESSALY_DISPLAY_DEMO_EXE, "--frames", "3", "--out", out},
                        {{"TESSALY_PLATFORM", "headless"}, {"TESSALY_PIXEL_FORM", "plain"}, {"DISPLAY", ""}},
                        dir.Path() + "/log.txt");
    ASSERT_EQ(demo.WaitExit(), 0) << demo.Log();
    const std::vector<uint32_t> frame = ReadBmp(out);
    ASSERT_FALSE(frame.empty()) << demo.Log();
    const std::vector<uint32_t> golden = ReadGolden();
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(sdltest::PixelDifference(frame, golden, kWidth), "none");
}

TEST(DisplayDemoTest, WindowShowsThePresentedFrameUnderXvfb) {
    if (!sdltest::FindInPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    sdltest::Xvfb xvfb;
    ASSERT_TRUE(xvfb.Ok()) << "Xvfb did not start";
    sdltest::TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const std::string out = dir.Path() + "/frame.bmp";
    sdltest::Child demo({TESSALY_DISPLAY_DEMO_EXE, "--out", out},
                        {{"TESSALY_PLATFORM", "sdl"},
                         {"TESSALY_PIXEL_FORM", "plain"},
                         {"DISPLAY", xvfb.Name()},
                         {"WAYLAND_DISPLAY", ""},
                         {"SDL_VIDEODRIVER", ""}},
                        dir.Path() + "/log.txt");
    // The demo writes the frame it presented once, then keeps showing the scene.
    std::vector<uint32_t> presented;
    sdltest::WaitFor([&] {
        presented = ReadBmp(out);
        return !presented.empty() || !demo.Running();
    });
    ASSERT_FALSE(presented.empty()) << demo.Log();
    EXPECT_EQ(sdltest::PixelDifference(presented, ReadGolden(), kWidth), "none");

    Window window = 0;
    EXPECT_EQ(
        sdltest::WaitForWindowPixels(xvfb.Dpy(), "Tessaly Display Demo", presented, kWidth, kHeight, &window),
        "none")
        << demo.Log();
    if (window) sdltest::SendDeleteWindow(xvfb.Dpy(), window);
    EXPECT_EQ(demo.WaitExit(), 0) << demo.Log();
}

}  // namespace
