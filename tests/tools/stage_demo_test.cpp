// tessaly_stage_demo writing its frames without a count of frames: it plays its sequence to the end
// and stops there, the last step's result shown for as many frames as every step's.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tests/tools/tool_process.h"
#include "tools/demo_support/demo_support.h"

namespace {

std::string FramePath(const std::string& folder, int frame) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%03d.png", frame);
    return folder + name;
}

std::vector<uint32_t> Frame(const std::string& folder, int frame) {
    return demo::ReadPng(FramePath(folder, frame), 640, 480);
}

TEST(StageDemo, WithoutACountOfFramesItStopsAtTheEndOfItsSequence) {
    TempFolder folder;
    const std::string out = folder.Host("frames");
    // The sanitised demo draws a few hundred frames in some seconds; a demo that never stops is killed.
    const tool_process::Result run = tool_process::Run(
        {{TESSALY_TOOL_tessaly_stage_demo, "--out", out, "--data", folder.Host("data")},
         {},
         {{"TESSALY_PLATFORM", "headless"}, {"TESSALY_PIXEL_FORM", "plain"}, {"DISPLAY", ""}},
         240000});
    ASSERT_FALSE(run.timedOut) << "the demo did not stop";
    ASSERT_EQ(run.exitCode, 0) << run.err;

    int frames = 0;
    while (std::filesystem::exists(FramePath(out, frames))) ++frames;
    // 18 styles, the split, the move-and-zoom and the fade, each with its frames of rest: over 200.
    ASSERT_GT(frames, 200);
    const std::vector<uint32_t> last = Frame(out, frames - 1);
    ASSERT_FALSE(last.empty());
    // The fade's last picture, then the two frames of rest that follow every step, and no more.
    EXPECT_EQ(Frame(out, frames - 2), last);
    EXPECT_EQ(Frame(out, frames - 3), last);
    EXPECT_NE(Frame(out, frames - 4), last) << "the demo went on after its sequence";
}

}  // namespace
