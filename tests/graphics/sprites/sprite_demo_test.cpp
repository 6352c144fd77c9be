// The sprite demo program: run headless (plain pixel form) its frame sequence must match the
// checked-in list of per-frame checksums, so any change in how the SPD object steps, switches
// characters, blends and zooms, or in how the animation-script object shows, offsets, moves, blends
// and jumps, shows up as a changed frame; on a private Xvfb with the SDL back end its window must
// show exactly the frame it presented last, which is again the frame of the list. The demo's message
// scene (message window 0 with a fixed markup) must present the message window's golden image and
// show it unchanged in the real window.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/demo_frames.h"
#include "tools/demo_support/demo_support.h"
#include "tools/sdl_probe/x11_harness.h"

namespace {

using demo_frames::kHeight;
using demo_frames::kWidth;

constexpr char kGolden[] = "tests/graphics/sprites/golden/sprite_demo_frames.txt";

TEST(SpriteDemoTest, HeadlessFramesMatchTheCheckedInChecksums) {
    demo_frames::ExpectHeadlessFramesMatch(TESSALY_SPRITE_DEMO_EXE, kGolden, 30000);
}

TEST(SpriteDemoTest, RejectsAnUnknownOptionNamingItThenGivesTheUsage) {
    demo_frames::ExpectUnknownOptionRefused(TESSALY_SPRITE_DEMO_EXE);
}

// The demo in a real window on its own Xvfb, until frame `last`.
std::vector<uint32_t> PresentedInRealWindow(std::vector<std::string> args, const std::string& pixelForm,
                                            int last) {
    return demo_frames::PresentedInRealWindow(TESSALY_SPRITE_DEMO_EXE, "Tessaly Sprite Demo", std::move(args),
                                              pixelForm, last);
}

TEST(SpriteDemoTest, WindowShowsThePresentedFrameUnderXvfb) {
    if (!sdltest::FindInPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    const std::vector<std::string> golden = demo_frames::ReadGoldenChecksums(kGolden);
    ASSERT_GE(golden.size(), 30u);
    const std::vector<uint32_t> presented = PresentedInRealWindow({"--frames", "30"}, "plain", 29);
    ASSERT_FALSE(presented.empty());
    // The clock of the demo is the frame count, not the wall clock: the window run presents the same
    // frames as the headless one.
    EXPECT_EQ(demo_frames::FrameChecksum(presented), golden[29]);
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
        const std::vector<uint32_t> pixels = demo_frames::ReadFrame(demo_frames::FramePath(out, frame));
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
