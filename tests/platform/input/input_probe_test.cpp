// The engine's input in a real window on a private Xvfb: the input probe runs the programs' engine
// application, and keys and clicks sent through the X server's test extension (xdotool) must come
// out of its input manager as pad bits and cursor positions.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/sdl_probe/x11_harness.h"

namespace {

constexpr char kCaption[] = "Tessaly Input Probe";

// One line the probe printed after a frame.
struct ProbeLine {
    uint32_t pad = 0;
    uint32_t pressed = 0;
    int x = 0;
    int y = 0;
};

class InputProbeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!sdltest::FindInPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        if (!sdltest::FindInPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
        xvfb_ = std::make_unique<sdltest::Xvfb>();
        ASSERT_TRUE(xvfb_->Ok()) << "Xvfb did not start";
        ASSERT_FALSE(temp_.Path().empty());
        // The tests run with TESSALY_PLATFORM=headless; the probe must not see it. Its instance lock
        // lives in the test's own folder, away from any other running copy.
        probe_ = std::make_unique<sdltest::Child>(std::vector<std::string>{TESSALY_INPUT_PROBE, temp_.Path()},
                                                  std::map<std::string, std::string>{
                                                      {"DISPLAY", xvfb_->Name()},
                                                      {"WAYLAND_DISPLAY", ""},
                                                      {"TESSALY_PLATFORM", ""},
                                                      {"XDG_RUNTIME_DIR", temp_.Path()},
                                                  },
                                                  temp_.Path() + "/probe.log");
        ASSERT_TRUE(probe_->Started());
        ASSERT_TRUE(sdltest::WaitFor([&] { return probe_->Log().find("ready\n") != std::string::npos; }))
            << probe_->Log();
        xid_ = XdoOutput(std::string("search --sync --onlyvisible --name '^") + kCaption + "$'");
        ASSERT_FALSE(xid_.empty()) << "the window did not appear\n" << probe_->Log();
        ASSERT_EQ(Xdo("windowfocus --sync " + xid_), 0);
    }

    // Closed as a user closes it, the probe ends cleanly (its sanitizer reports go to its log).
    void TearDown() override {
        if (!probe_ || xid_.empty() || HasFatalFailure()) return;
        sdltest::SendDeleteWindow(xvfb_->Dpy(), std::stoul(xid_));
        EXPECT_EQ(probe_->WaitExit(), 0) << probe_->Log();
        EXPECT_EQ(probe_->Log().find("Sanitizer"), std::string::npos) << probe_->Log();
        EXPECT_EQ(probe_->Log().find("runtime error"), std::string::npos) << probe_->Log();
    }

    int Xdo(const std::string& arguments) { return sdltest::Xdotool(xvfb_->Name(), arguments); }
    std::string XdoOutput(const std::string& arguments) {
        return sdltest::XdotoolOutput(xvfb_->Name(), arguments);
    }

    // The probe's frame lines printed since the last call.
    std::vector<ProbeLine> NewLines() {
        const std::string log = probe_->Log();
        std::vector<ProbeLine> lines;
        size_t end = 0;
        while ((end = log.find('\n', seen_)) != std::string::npos) {
            const std::string text = log.substr(seen_, end - seen_);
            seen_ = end + 1;
            ProbeLine line;
            if (std::sscanf(text.c_str(), "pad=%X pressed=%X mouse=%d,%d", &line.pad, &line.pressed, &line.x,
                            &line.y) == 4) {
                lines.push_back(line);
            }
        }
        return lines;
    }
    // Waits for a frame line that `wanted` accepts, taking the lines up to it in order; the last
    // line taken is kept for messages.
    bool WaitForLine(const std::function<bool(const ProbeLine&)>& wanted, int limitMs = 5000) {
        return sdltest::WaitFor(
            [&] {
                for (const ProbeLine& line : NewLines()) pending_.push_back(line);
                while (!pending_.empty()) {
                    last_ = pending_.front();
                    pending_.pop_front();
                    if (wanted(last_)) return true;
                }
                return false;
            },
            limitMs);
    }
    std::string Last() const {
        std::ostringstream text;
        text << std::hex << "last: pad=" << last_.pad << " pressed=" << last_.pressed << std::dec
             << " mouse=" << last_.x << "," << last_.y;
        return text.str();
    }

    sdltest::TempDir temp_;
    std::unique_ptr<sdltest::Xvfb> xvfb_;
    std::unique_ptr<sdltest::Child> probe_;
    std::string xid_;
    size_t seen_ = 0;
    std::deque<ProbeLine> pending_;
    ProbeLine last_;
};

TEST_F(InputProbeTest, AHeldKeyReachesItsPadBitAndLettingGoClearsIt) {
    struct Case {
        const char* keysym;
        uint32_t bit;
    };
    const Case cases[] = {{"z", 0x10}, {"Return", 0x10}, {"Up", 0x1}, {"Right", 0x8}, {"Escape", 0x20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keysym);
        ASSERT_EQ(Xdo(std::string("keydown ") + c.keysym), 0);
        EXPECT_TRUE(WaitForLine([&](const ProbeLine& line) {
            return line.pad == c.bit && line.pressed == c.bit;
        })) << Last();
        // Held over some frames, the bit stays and is not pressed again.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        for (const ProbeLine& line : NewLines()) pending_.push_back(line);
        for (const ProbeLine& line : pending_) {
            EXPECT_EQ(line.pad, c.bit);
            EXPECT_EQ(line.pressed, 0u);
        }
        pending_.clear();
        ASSERT_EQ(Xdo(std::string("keyup ") + c.keysym), 0);
        EXPECT_TRUE(WaitForLine([](const ProbeLine& line) { return line.pad == 0; })) << Last();
    }
    // A key nobody bound sets no bit: up to the cursor's next move every line reads no bits.
    ASSERT_EQ(Xdo("key --delay 100 q"), 0);
    ASSERT_EQ(Xdo("mousemove --window " + xid_ + " 10 10"), 0);
    bool bitSeen = false;
    EXPECT_TRUE(WaitForLine([&](const ProbeLine& line) {
        bitSeen = bitSeen || line.pad != 0;
        return line.x == 10 && line.y == 10;
    })) << Last();
    EXPECT_FALSE(bitSeen);
}

// The cursor is read in the picture's 640x480 space: in a window of the picture's size that is the
// client area's pixel, and in a window resized to twice the picture (which shows it stretched) half
// of it, so that a click lands where the picture shows its target.
TEST_F(InputProbeTest, AClickReadsWhereThePictureShowsIt) {
    const Window window = std::stoul(xid_);
    // Reads the cursor after moving it to `at` in the window, then clicks there.
    auto clickAt = [&](int x, int y, int expectedX, int expectedY) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        ASSERT_EQ(Xdo("mousemove --window " + xid_ + " " + std::to_string(x) + " " + std::to_string(y)), 0);
        EXPECT_TRUE(WaitForLine([&](const ProbeLine& line) {
            return line.x == expectedX && line.y == expectedY;
        })) << Last();
        // A click that brings the window forward (the window not yet focused, or focused only just
        // now) is the window system's, not the game's: the probe never sees it. Another click follows.
        bool clicked = false;
        for (int attempt = 0; attempt < 3 && !clicked; ++attempt) {
            ASSERT_EQ(Xdo("click 1"), 0);
            clicked = WaitForLine(
                [&](const ProbeLine& line) {
                    return line.pressed == 0x10000000u && line.x == expectedX && line.y == expectedY;
                },
                2000);
        }
        EXPECT_TRUE(clicked) << Last();
        EXPECT_TRUE(WaitForLine([](const ProbeLine& line) { return line.pad == 0; })) << Last();
    };
    // The probe's picture is black with a white square at (100,50)-(109,59).
    auto whiteAt = [&](int width, int height, int x, int y) {
        const std::vector<uint32_t> pixels = sdltest::ClientPixels(xvfb_->Dpy(), window, width, height);
        return pixels.size() == static_cast<size_t>(width) * height && pixels[y * width + x] == 0xFFFFFFu;
    };

    ASSERT_EQ(Xdo("windowmove --sync " + xid_ + " 0 0"), 0);
    ASSERT_TRUE(
        sdltest::WaitFor([&] { return whiteAt(240, 140, 105, 55) && !whiteAt(240, 140, 210, 110); }, 5000))
        << "the picture is not shown at its size";
    clickAt(200, 100, 200, 100);

    ASSERT_EQ(Xdo("windowsize " + xid_ + " 1280 960"), 0);
    ASSERT_TRUE(
        sdltest::WaitFor([&] { return whiteAt(240, 140, 201, 101) && whiteAt(240, 140, 218, 118); }, 5000))
        << "the picture is not stretched over the resized window";
    EXPECT_FALSE(whiteAt(240, 140, 199, 99));
    ASSERT_EQ(Xdo("windowfocus --sync " + xid_), 0);
    clickAt(200, 100, 100, 50);
    // The screen (1024 x 768) ends before the window does.
    clickAt(1000, 700, 500, 350);
}

}  // namespace
