/*
 * Plays small generated clips under a fake clock and checks which picture, position and sound each
 * moment yields. Tests write the clips to a temporary folder, open one as a stream, then alternate
 * between advancing the clock and calling TakeFrame. The position moves only between Run and Stop,
 * so results do not depend on real time. The sound tests add a headless audio device and inspect
 * what its mixer captured.
 */
#include "platform/movie/movie.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/audio/audio.h"
#include "platform/headless/fake_clock.h"
#include "platform/headless/headless_audio.h"
#include "tests/support/movie_fixtures.h"
#include "tests/support/temp_folder.h"

namespace platform {
namespace {

constexpr int64_t kMs = 10000;  // stream units per millisecond

class MovieStreamTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Free functions hold this switch and the decoder failure count, so both outlive the
        // fixture and TearDown has to put them back.
        SetMovieFramesSynchronous(true);
        // WriteClip answers with an empty string on success, so a failure prints its text here.
        ASSERT_EQ(fixtures::WriteClip(folder.Host("clip.mpg"), fixtures::ColourClip()), "");
        ASSERT_EQ(fixtures::WriteClip(folder.Host("mute.mpg"), fixtures::ColourClip(8, false)), "");
    }
    void TearDown() override {
        SetMovieFramesSynchronous(false);
        SetMovieDecoderFailureAfter(-1);
    }

    // The clip colour of the current picture's centre, -1 without a picture or a clear colour.
    static int CentreColour(const MovieStream& movie) {
        const uint32_t* pixels = movie.Pixels();
        if (!pixels) return -1;
        // Samples the middle row and column: for 160 by 120 that is 60 * 160 + 80 = 9680.
        return fixtures::NearestClipColour(pixels[(movie.Height() / 2) * movie.Width() + movie.Width() / 2]);
    }

    TempFolder folder;
    // The clock starts at 1000, not 0, so a position taken from the raw tick value would be
    // noticed.
    headless::ScopedFakeClocks clocks{1000};
};

TEST_F(MovieStreamTest, FilesThatAreNoMovieDoNotOpen) {
    folder.WriteHost("garbage.mpg", std::string(4096, '\x5A'));
    folder.WriteHost("empty.mpg", "");
    // This path exists but is a folder, which must be refused like a missing file.
    std::filesystem::create_directories(folder.Host("folder.mpg"));
    for (const char* name : {"missing.mpg", "garbage.mpg", "empty.mpg", "folder.mpg"}) {
        SCOPED_TRACE(name);
        std::string error;
        EXPECT_EQ(OpenMovie(folder.Host(name), nullptr, &error), nullptr);
        EXPECT_FALSE(error.empty());
    }
}

TEST_F(MovieStreamTest, PicturesFollowTheClockUntilTheEnd) {
    std::unique_ptr<MovieStream> movie = OpenMovie(folder.Host("clip.mpg"), nullptr);
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->Width(), 160);
    EXPECT_EQ(movie->Height(), 120);
    EXPECT_FALSE(movie->HasAudio());  // no output given
    // Stopped: nothing is taken and the clock stands.
    clocks.ticks.Advance(500);
    EXPECT_EQ(movie->TakeFrame(), MovieFrameResult::SameFrame);
    // No picture has been taken yet, so there are no pixels at all, not a blank picture.
    EXPECT_EQ(movie->Pixels(), nullptr);
    EXPECT_EQ(movie->GetTime(), 0);

    movie->Run();
    // Two pictures of 40 ms per colour: 0-79 ms red, 80-159 green, 160-239 blue, 240-319 white.
    struct Step {
        uint32_t at;  // ms since Run
        MovieFrameResult result;
        int colour;
    };
    // Late calls skip pictures: from 80 to 170 ms the stream goes from the third picture to the
    // fifth (160-199 ms). At 79 ms the colour is still red but the frame is new, as it is the
    // second red picture. At the end the last picture stays available.
    const Step steps[] = {
        {0, MovieFrameResult::NewFrame, 0},   {20, MovieFrameResult::SameFrame, 0},
        {79, MovieFrameResult::NewFrame, 0},  {80, MovieFrameResult::NewFrame, 1},
        {170, MovieFrameResult::NewFrame, 2}, {250, MovieFrameResult::NewFrame, 3},
        {300, MovieFrameResult::NewFrame, 3}, {310, MovieFrameResult::SameFrame, 3},
        {320, MovieFrameResult::End, 3},
    };
    uint32_t now = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.at);
        // The steps hold absolute times, while the clock advances by differences.
        clocks.ticks.Advance(step.at - now);
        now = step.at;
        EXPECT_EQ(movie->GetTime(), int64_t{step.at} * kMs);
        EXPECT_EQ(movie->TakeFrame(), step.result);
        EXPECT_EQ(CentreColour(*movie), step.colour);
    }
}

TEST_F(MovieStreamTest, StopKeepsThePositionAndSeekStartsAgain) {
    std::unique_ptr<MovieStream> movie = OpenMovie(folder.Host("clip.mpg"), nullptr);
    ASSERT_NE(movie, nullptr);
    movie->Run();
    clocks.ticks.Advance(100);
    EXPECT_EQ(movie->TakeFrame(), MovieFrameResult::NewFrame);
    EXPECT_EQ(CentreColour(*movie), 1);
    movie->Stop();
    EXPECT_FALSE(movie->IsRunning());
    clocks.ticks.Advance(5000);
    // The 5000 ms that passed while stopped do not count.
    EXPECT_EQ(movie->GetTime(), 100 * kMs);
    EXPECT_EQ(movie->TakeFrame(), MovieFrameResult::SameFrame);
    // Seeking to where the clock stands keeps everything decoded so far.
    movie->Seek(100 * kMs);
    movie->Run();
    clocks.ticks.Advance(80);
    // The position is now 100 + 80 = 180 ms, which lies in blue.
    EXPECT_EQ(movie->TakeFrame(), MovieFrameResult::NewFrame);
    EXPECT_EQ(CentreColour(*movie), 2);
    // Back to the start: red again, then the whole clip to its end.
    movie->Seek(0);
    // The stream is still running, so after the seek the clock goes on from 0 without another Run.
    EXPECT_EQ(movie->GetTime(), 0);
    EXPECT_EQ(movie->TakeFrame(), MovieFrameResult::NewFrame);
    EXPECT_EQ(CentreColour(*movie), 0);
    clocks.ticks.Advance(170);
    EXPECT_EQ(movie->TakeFrame(), MovieFrameResult::NewFrame);
    EXPECT_EQ(CentreColour(*movie), 2);
    clocks.ticks.Advance(200);
    // 170 + 200 = 370 ms is past the clip's 320 ms.
    EXPECT_EQ(movie->TakeFrame(), MovieFrameResult::End);
}

TEST_F(MovieStreamTest, AFailingDecoderEndsTheMovie) {
    SetMovieDecoderFailureAfter(3);
    std::unique_ptr<MovieStream> movie = OpenMovie(folder.Host("clip.mpg"), nullptr);
    ASSERT_NE(movie, nullptr);
    movie->Run();
    MovieFrameResult result = movie->TakeFrame();
    // The limit of 20 steps covers 800 ms, so the loop finishes even if End does not come.
    for (int frame = 0; frame < 20 && result != MovieFrameResult::End; ++frame) {
        clocks.ticks.Advance(40);
        result = movie->TakeFrame();
    }
    EXPECT_EQ(result, MovieFrameResult::End);
    // Separates an end caused by the decoder from the ordinary end at 320 ms.
    EXPECT_LT(movie->GetTime(), 320 * kMs);  // before the clip's own end
}

class MovieSoundTest : public MovieStreamTest {
  protected:
    void SetUp() override {
        MovieStreamTest::SetUp();
        // The output is chosen before the device is created, and the shared headless mixer is
        // reset so that nothing from an earlier test remains.
        audio::SelectOutput(audio::OutputKind::Headless);
        headless::Audio().Reset();
        ASSERT_EQ(audio::Device::Create(nullptr, device), audio::Result::Ok);
    }
    void TearDown() override {
        // The device goes before the output selection is restored. Movies are locals of the test
        // body, so they are already gone by now.
        device.reset();
        audio::SelectOutput(audio::OutputKind::Auto);
        MovieStreamTest::TearDown();
    }
    std::unique_ptr<audio::Device> device;
};

TEST_F(MovieSoundTest, VolumeIsTheSoundBuffersAndMissingWithoutSound) {
    std::unique_ptr<MovieStream> movie = OpenMovie(folder.Host("clip.mpg"), device.get());
    ASSERT_NE(movie, nullptr);
    EXPECT_TRUE(movie->HasAudio());
    // Starts at 1 so that the 0 below must have come from GetVolume.
    int32_t volume = 1;
    EXPECT_TRUE(movie->GetVolume(volume));
    EXPECT_EQ(volume, 0);
    EXPECT_TRUE(movie->SetVolume(-2500));
    EXPECT_TRUE(movie->GetVolume(volume));
    EXPECT_EQ(volume, -2500);
    EXPECT_FALSE(movie->SetVolume(-10001));

    std::unique_ptr<MovieStream> mute = OpenMovie(folder.Host("mute.mpg"), device.get());
    ASSERT_NE(mute, nullptr);
    // An audio device is given, but the clip has no sound, so there is no volume to read or set.
    EXPECT_FALSE(mute->HasAudio());
    EXPECT_FALSE(mute->GetVolume(volume));
    EXPECT_FALSE(mute->SetVolume(0));
}

TEST_F(MovieSoundTest, TheToneReachesTheMixerWhileRunning) {
    std::unique_ptr<MovieStream> movie = OpenMovie(folder.Host("clip.mpg"), device.get());
    ASSERT_NE(movie, nullptr);
    movie->TakeFrame();
    headless::Audio().Render(4410);
    EXPECT_EQ(headless::Audio().Peak(0, 4410, 0), 0);  // stopped: silent

    movie->Run();
    // Drops the silent part, so that the measured positions count from Run.
    headless::Audio().ClearCapture();
    // Frame by frame, the mixer playing as long as the clock moves.
    for (int step = 0; step < 6; ++step) {
        movie->TakeFrame();
        clocks.ticks.Advance(40);
        // 1764 samples in 40 ms are 44100 per second, so the mixer and the clock advance by the
        // same time.
        headless::Audio().Render(1764);
    }
    // The measurement leaves out the first 1764 samples. A sine with peak 8000 has an RMS of 8000
    // / 1.414, so 2000 leaves a wide margin.
    EXPECT_GT(headless::Audio().Rms(1764, 1764 * 5, 0), 2000.0);  // 8000 peak sine: about 5650
    movie->Stop();
    movie->TakeFrame();
    // Cleared after the stop, so that the earlier tone cannot count as sound.
    headless::Audio().ClearCapture();
    headless::Audio().Render(4410);
    EXPECT_EQ(headless::Audio().Peak(0, 4410, 0), 0);
}

}  // namespace
}  // namespace platform
