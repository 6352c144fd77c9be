// A movie played into a real window: the SDL back end on a private Xvfb, each presented frame read
// back from the window through Xlib.
//
// The first case moves a fake tick clock by hand and lets every picture wait for the decoder, so
// which picture is due at each step is known and the check does not depend on the machine's speed.
// The second plays as the game does, on the real clock with the clip's sound going to SDL's disk
// audio driver; there only what cannot depend on timing is checked (the order, the end, the sound).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "graphics/display/display_device.h"
#include "graphics/stage/movie_player.h"
#include "platform/audio/audio.h"
#include "platform/display/display.h"
#include "platform/headless/fake_clock.h"
#include "platform/movie/movie.h"
#include "platform/window/window_backend.h"
#include "sound_input/sound/sound_device.h"
#include "tests/support/movie_fixtures.h"
#include "tests/support/sdl_window_fixture.h"
#include "tests/support/temp_folder.h"
#include "tools/sdl_probe/x11_harness.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// 48 pictures at 25 per second: twelve of each clip colour in turn.
constexpr int kFramesPerColour = 12;
constexpr int kFrames = kFramesPerColour * 4;
constexpr uint32_t kFrameMilliseconds = 40;

movie_writer::ClipPlan ColourRun(bool sound) {
    movie_writer::ClipPlan plan;
    plan.sound = sound;
    for (int i = 0; i < kFrames; ++i) plan.colours.push_back(fixtures::kClipColours[i / kFramesPerColour]);
    return plan;
}

class MovieWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!sdltest::FindInPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_NO_FATAL_FAILURE(fixtures::OpenSdlWindowOnXvfb(
            xvfb_, installed_, u"MovieWindowTest", u"Tessaly Movie Test", kWidth, kHeight, window_));
        ASSERT_EQ(device_.Open(window_, false, kWidth, kHeight, 16), 0);
        WaitFor([&] {
            x11Windows_ = sdltest::FindWindows(xvfb_->Dpy(), "Tessaly Movie Test");
            return !x11Windows_.empty();
        });
        ASSERT_EQ(x11Windows_.size(), 1u);
    }

    void TearDown() override {
        player_.Close();
        platform::SetMovieFramesSynchronous(false);
        if (soundStarted_) {
            TSoundDevice::RequestShutdown();
            platform::audio::SelectOutput(platform::audio::OutputKind::Auto);
        }
        device_.Close(true);
        if (installed_) platform::InstallBackend(nullptr);
        xvfb_.reset();
        clocks_.reset();
    }

    // Opens the sound output on SDL's disk driver, which writes what it plays to `capturePath`.
    void StartSound(const std::string& capturePath) {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", capturePath.c_str(), 1);
        platform::audio::SelectOutput(platform::audio::OutputKind::Sdl);
        soundStarted_ = true;
        ASSERT_EQ(TSoundDevice::Create(window_, nullptr, 44100, 16, true), 0);
        ASSERT_NE(TSoundDevice::GetOutput(), nullptr) << "SDL's disk audio driver did not open";
    }

    // Polls `done` with the messages pumped in between.
    bool WaitFor(const std::function<bool()>& done, int limitMs = 20000) {
        return sdltest::WaitFor(
            [&] {
                platform::Message message;
                while (platform::PeekMessage(message)) platform::DispatchMessage(message);
                return done();
            },
            limitMs);
    }

    // Presents the back surface and answers the window's pixels once they equal it, with the
    // difference that remained when they never do.
    std::vector<uint32_t> PresentAndReadBack(std::string& difference) {
        const std::vector<uint32_t> presented = platform::SurfaceToArgb(*device_.BackSurface);
        device_.UpdateClientRect(window_);
        EXPECT_TRUE(device_.Present(false));
        std::vector<uint32_t> seen;
        WaitFor(
            [&] {
                seen = sdltest::ClientPixels(xvfb_->Dpy(), x11Windows_[0], kWidth, kHeight);
                return seen == presented;
            },
            5000);
        difference = sdltest::PixelDifference(seen, presented, kWidth);
        return seen;
    }

    // The clip colour every pixel is nearest to, or -1 when the pixels are not all one clip colour.
    static int UniformClipColour(const std::vector<uint32_t>& pixels) {
        if (pixels.empty()) return -1;
        const int colour = fixtures::NearestClipColour(pixels.front());
        for (uint32_t pixel : pixels) {
            if (fixtures::NearestClipColour(pixel) != colour) return -1;
        }
        return colour;
    }

    std::optional<platform::headless::ScopedFakeClocks> clocks_;
    TempFolder folder_;
    std::unique_ptr<sdltest::Xvfb> xvfb_;
    bool installed_ = false;
    bool soundStarted_ = false;
    platform::WindowHandle window_ = nullptr;
    std::vector<Window> x11Windows_;
    TDDrawDevice device_;
    TMoviePlayer player_;
};

TEST_F(MovieWindowTest, EachPictureReachesTheWindowInTurnAndThePlayerClosesAfterTheLast) {
    clocks_.emplace(5000);
    // Taking a picture waits for the decoder, so what is shown depends on the clock alone.
    platform::SetMovieFramesSynchronous(true);
    ASSERT_EQ(fixtures::WriteClip(folder_.Host("clip.mpg"), ColourRun(false)), "");
    ASSERT_EQ(player_.Open(folder_.Win(u"clip.mpg")), 1);
    player_.SetRect(0, 0, kWidth, kHeight);
    ASSERT_EQ(player_.Play(), 1);

    // Steps fall in the middle of a picture's time, so step i shows picture i. The test clips' muxed
    // time stamps are not all exact (a picture may carry a time a frame late), so the colour of a
    // neighbouring picture is accepted too.
    const auto colourOf = [](int picture) { return std::clamp(picture, 0, kFrames - 1) / kFramesPerColour; };
    clocks_->ticks.Advance(kFrameMilliseconds / 2);
    std::vector<int> shown;
    while (static_cast<int>(shown.size()) < kFrames * 2) {
        const int step = static_cast<int>(shown.size());
        if (player_.DrawFrame(device_.BackSurface, TPoint()) == 0) break;
        std::string difference;
        const std::vector<uint32_t> seen = PresentAndReadBack(difference);
        ASSERT_EQ(difference, "none") << "step " << step;
        const int colour = UniformClipColour(seen);
        ASSERT_GE(colour, 0) << "step " << step << ": the picture does not fill the window in one colour";
        EXPECT_TRUE(colour == colourOf(step) || colour == colourOf(step - 1) || colour == colourOf(step + 1))
            << "step " << step << " shows colour " << colour;
        shown.push_back(colour);
        clocks_->ticks.Advance(kFrameMilliseconds);
    }

    // Every colour in turn, then the end of the last picture closed the player.
    std::vector<int> order;
    for (int colour : shown) {
        if (order.empty() || order.back() != colour) order.push_back(colour);
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3})) << ::testing::PrintToString(shown);
    EXPECT_GE(shown.size(), static_cast<size_t>(kFrames - 1));
    EXPECT_LE(shown.size(), static_cast<size_t>(kFrames + 1));
    EXPECT_FALSE(player_.IsOpen());
    EXPECT_FALSE(player_.IsRunning());
    EXPECT_EQ(player_.DrawFrame(device_.BackSurface, TPoint()), 0);
}

TEST_F(MovieWindowTest, OnTheRealClockItPlaysWithSoundToTheEndByItself) {
    const std::string capture = folder_.Host("sound.raw");
    ASSERT_NO_FATAL_FAILURE(StartSound(capture));
    ASSERT_EQ(fixtures::WriteClip(folder_.Host("clip.mpg"), ColourRun(true)), "");
    ASSERT_EQ(player_.Open(folder_.Win(u"clip.mpg")), 1);
    EXPECT_EQ(player_.GetVolume(), 0) << "the clip's sound should go to the output";
    player_.SetRect(0, 0, kWidth, kHeight);
    ASSERT_EQ(player_.Play(), 1);

    // A slow machine may skip pictures, but the colours can never go back, and the clip (two
    // seconds) ends well within the limit.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::vector<int> order;
    bool ended = false;
    while (std::chrono::steady_clock::now() < limit) {
        if (player_.DrawFrame(device_.BackSurface, TPoint()) == 0) {
            ended = true;
            break;
        }
        std::string difference;
        const std::vector<uint32_t> seen = PresentAndReadBack(difference);
        ASSERT_EQ(difference, "none");
        const int colour = UniformClipColour(seen);
        // Until the first picture is decoded the back surface keeps its black.
        if (colour < 0 && order.empty()) continue;
        ASSERT_GE(colour, 0) << "the picture does not fill the window in one colour";
        if (order.empty() || order.back() != colour) order.push_back(colour);
    }
    ASSERT_TRUE(ended) << "the player did not reach the end";
    EXPECT_FALSE(player_.IsOpen());
    ASSERT_FALSE(order.empty());
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()))
        << "colours shown out of order: " << ::testing::PrintToString(order);

    // Closing the output writes the rest of the capture; the tone was in it.
    player_.Close();
    TSoundDevice::RequestShutdown();
    std::ifstream in(capture, std::ios::binary);
    const std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int loudest = 0;
    for (size_t i = 0; i + 1 < raw.size(); i += 2) {
        const auto sample =
            static_cast<int16_t>(static_cast<uint8_t>(raw[i]) | (static_cast<uint8_t>(raw[i + 1]) << 8));
        loudest = std::max(loudest, std::abs(static_cast<int>(sample)));
    }
    EXPECT_GT(loudest, 4000) << raw.size() << " bytes captured";
}

}  // namespace
