// The stage demo program: run headless (plain pixel form) its frame sequence must match the
// checked-in list of per-frame checksums. The sequence composes a background of parts, places
// sprites in slots by depth, runs each of the 18 transition styles on one slot, a background split,
// a move-and-zoom and an opacity fade on a fixed clock, so a change in how any of them draws or
// advances shows up as a changed frame. On a private Xvfb with the SDL back end its window must show
// exactly the frame it presented last, which is again the frame of the list.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/demo_frames.h"
#include "tools/sdl_probe/x11_harness.h"

namespace {

constexpr char kGolden[] = "tests/graphics/stage/golden/stage_demo_frames.txt";
// The sanitised demo draws a few hundred frames; give it time.
constexpr int kRunLimitMs = 240000;

TEST(StageDemoTest, HeadlessFramesMatchTheCheckedInChecksums) {
    demo_frames::ExpectHeadlessFramesMatch(TESSALY_STAGE_DEMO_EXE, kGolden, kRunLimitMs);
}

TEST(StageDemoTest, WindowShowsThePresentedFrameUnderXvfb) {
    if (!sdltest::FindInPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    const std::vector<std::string> golden = demo_frames::ReadGoldenChecksums(kGolden);
    // Frame 20 lies in the cross-fade of style 2: the window run must mix by the same clock.
    constexpr int kLast = 20;
    ASSERT_GT(golden.size(), static_cast<size_t>(kLast));
    const std::vector<uint32_t> presented = demo_frames::PresentedInRealWindow(
        TESSALY_STAGE_DEMO_EXE, "Tessaly Stage Demo", {"--frames", std::to_string(kLast + 1)}, "plain", kLast,
        kRunLimitMs);
    ASSERT_FALSE(presented.empty());
    EXPECT_EQ(demo_frames::FrameChecksum(presented), golden[kLast]);
}

TEST(StageDemoTest, RejectsAnUnknownOptionNamingItThenGivesTheUsage) {
    demo_frames::ExpectUnknownOptionRefused(TESSALY_STAGE_DEMO_EXE);
}

}  // namespace
