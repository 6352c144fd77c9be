#pragma once
// What the tests of the frame demos (tessaly_sprite_demo, tessaly_stage_demo) share: the frames a
// demo wrote, their checksums against a checked-in list, and a run in a real window on a private
// Xvfb that must show exactly the frame the demo presented. Header-only; the test links zlib, PNG
// and X11.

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

namespace demo_frames {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

inline std::string FramePath(const std::string& folder, int frame) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%03d.png", frame);
    return folder + name;
}

// The frame as 0x00RRGGBB, top row first; empty when it cannot be read or has another size.
inline std::vector<uint32_t> ReadFrame(const std::string& path) {
    return demo::ReadPng(path, kWidth, kHeight);
}

// CRC-32 of the frame's pixels as R, G, B bytes, top row first, in hex: independent of how the PNG
// encoder compressed them.
inline std::string FrameChecksum(const std::vector<uint32_t>& pixels) {
    std::vector<uint8_t> rgb;
    rgb.reserve(pixels.size() * 3);
    for (uint32_t p : pixels) {
        rgb.push_back(static_cast<uint8_t>(p >> 16));
        rgb.push_back(static_cast<uint8_t>(p >> 8));
        rgb.push_back(static_cast<uint8_t>(p));
    }
    char text[16];
    std::snprintf(text, sizeof text, "%08x",
                  static_cast<unsigned>(crc32(0, rgb.data(), static_cast<uInt>(rgb.size()))));
    return text;
}

// The checked-in checksums of the list at `path` (below the source folder), one per frame in order;
// lines starting with '#' are notes.
inline std::vector<std::string> ReadGoldenChecksums(const std::string& path) {
    std::ifstream in(std::string(TESSALY_SOURCE_DIR) + "/" + path);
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

// Runs the demo headless with the plain pixel form for as many frames as the list has and expects
// every frame's checksum to match; a mismatch prints the frames as they are now, in the list's form.
inline void ExpectHeadlessFramesMatch(const std::string& exe, const std::string& goldenPath, int limitMs) {
    const std::vector<std::string> golden = ReadGoldenChecksums(goldenPath);
    ASSERT_FALSE(golden.empty());
    const int frames = static_cast<int>(golden.size());
    sdltest::TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const std::string out = dir.Path() + "/frames";
    sdltest::Child demo(
        {exe, "--frames", std::to_string(frames), "--out", out, "--data", dir.Path() + "/data"},
        {{"TESSALY_PLATFORM", "headless"}, {"TESSALY_PIXEL_FORM", "plain"}, {"DISPLAY", ""}},
        dir.Path() + "/log.txt");
    ASSERT_EQ(demo.WaitExit(limitMs), 0) << demo.Log();

    std::vector<std::string> seen;
    std::string listing;  // in the golden file's form, so that a deliberate change is easy to take over
    for (int frame = 0; frame < frames; ++frame) {
        const std::vector<uint32_t> pixels = ReadFrame(FramePath(out, frame));
        ASSERT_FALSE(pixels.empty()) << "frame " << frame << " missing\n" << demo.Log();
        seen.push_back(FrameChecksum(pixels));
        listing += std::to_string(frame) + " " + seen.back() + "\n";
    }
    EXPECT_FALSE(std::filesystem::exists(FramePath(out, frames))) << "more frames than asked for";
    EXPECT_EQ(seen, golden) << "frames now:\n" << listing;
    // The data the demo generated stays where it was asked to go.
    EXPECT_FALSE(std::filesystem::is_empty(dir.Path() + "/data"));
}

// An unknown option is refused with exit code 2: one line naming it, then the usage.
inline void ExpectUnknownOptionRefused(const std::string& exe) {
    sdltest::TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    sdltest::Child demo({exe, "--bogus"}, {{"TESSALY_PLATFORM", "headless"}, {"DISPLAY", ""}},
                        dir.Path() + "/log.txt");
    EXPECT_EQ(demo.WaitExit(), 2);
    const std::string log = demo.Log();
    EXPECT_NE(log.substr(0, log.find('\n')).find("--bogus"), std::string::npos) << log;
    EXPECT_NE(log.find("\nusage: "), std::string::npos) << log;
}

// Runs the demo with `args` in a real window on its own Xvfb (with --hold it keeps showing its last
// frame until the window is closed) until frame `last` is written, checks that the window (found by
// its caption) shows exactly that frame, closes the window and expects a clean exit. Answers the
// presented frame, empty when it never came.
inline std::vector<uint32_t> PresentedInRealWindow(const std::string& exe, const std::string& caption,
                                                   std::vector<std::string> args,
                                                   const std::string& pixelForm, int last,
                                                   int limitMs = 20000) {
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
    args.insert(args.begin(), {exe, "--windowed", "--hold", "--out", out, "--data", dir.Path() + "/data"});
    sdltest::Child demo(args,
                        {{"TESSALY_PLATFORM", "sdl"},
                         {"TESSALY_PIXEL_FORM", pixelForm},
                         {"DISPLAY", xvfb.Name()},
                         {"WAYLAND_DISPLAY", ""},
                         {"SDL_VIDEODRIVER", ""}},
                        dir.Path() + "/log.txt");
    // Frames are written under another name and renamed, so a frame that exists is complete.
    std::vector<uint32_t> presented;
    sdltest::WaitFor(
        [&] {
            presented = ReadFrame(FramePath(out, last));
            return !presented.empty() || !demo.Running();
        },
        limitMs);
    if (presented.empty()) {
        ADD_FAILURE() << "frame " << last << " never came\n" << demo.Log();
        return {};
    }
    Window window = 0;
    EXPECT_EQ(sdltest::WaitForWindowPixels(xvfb.Dpy(), caption, presented, kWidth, kHeight, &window), "none")
        << demo.Log();
    if (window) sdltest::SendDeleteWindow(xvfb.Dpy(), window);
    EXPECT_EQ(demo.WaitExit(), 0) << demo.Log();
    return presented;
}

}  // namespace demo_frames
