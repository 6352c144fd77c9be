/*
 * Runs TMoviePlayer through opening, playing, drawing, pausing and closing with generated clips, a
 * headless display and a clock that moves only when a test advances it. DrawFrame drives playback:
 * it returns 1 while the movie is open and 0 once the end or a decoder failure has closed it. The
 * clip shows four colours in turn, so the colour read back from the surface tells which moment was
 * drawn. The sound tests add a headless audio device, whose output has to be rendered in step with
 * the clock.
 */
#include "graphics/stage/movie_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/display/display.h"
#include "platform/headless/fake_clock.h"
#include "platform/headless/headless_audio.h"
#include "platform/headless/headless_display.h"
#include "platform/movie/movie.h"
#include "sound_input/sound/sound_device.h"
#include "tests/support/movie_fixtures.h"
#include "tests/support/temp_folder.h"

namespace {

// Bits per pixel, followed by the masks for red, green and blue.
constexpr platform::PixelFormat kXrgb32{32, 0xFF0000, 0x00FF00, 0x0000FF};
constexpr platform::PixelFormat kRgb565{16, 0xF800, 0x07E0, 0x001F};

class MoviePlayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Makes the pictures depend on the fake clock alone and not on how fast a decoder thread
        // runs. The setting belongs to the platform, not to the player, so TearDown has to put it
        // back.
        platform::SetMovieFramesSynchronous(true);
        ASSERT_EQ(fixtures::WriteClip(folder.Host("clip.mpg"), fixtures::ColourClip()), "");
        // The false leaves out the sound, and the player reports -1 as the volume of this clip.
        ASSERT_EQ(fixtures::WriteClip(folder.Host("mute.mpg"), fixtures::ColourClip(8, false)), "");
    }
    void TearDown() override {
        platform::SetMovieFramesSynchronous(false);
        platform::SetMovieDecoderFailureAfter(-1);
    }

    std::unique_ptr<platform::DisplaySurface> Surface(const platform::PixelFormat& format = kXrgb32) {
        return std::make_unique<platform::DisplaySurface>(display, platform::DisplaySurface::Kind::OffScreen,
                                                          640, 480, format, false);
    }
    static uint32_t At(const platform::DisplaySurface& surface, int32_t x, int32_t y) {
        // Rounds the bits up to whole bytes, 4 for 32 bits and 2 for 16. Rows are a pitch apart,
        // which need not equal width times bytes. Coordinates are not checked and must lie on the
        // surface.
        const int32_t bytes = (surface.Format().bits + 7) / 8;
        return platform::PixelToArgb(surface.Format(), surface.Bytes() + y * surface.Pitch() + x * bytes);
    }

    TempFolder folder;
    platform::headless::ScopedFakeClocks clocks{5000};
    platform::headless::HeadlessDisplay display;
    // Declared last and therefore destroyed first, while the folder, the clock and the display it
    // may be using still exist.
    TMoviePlayer player;
};

TEST_F(MoviePlayerTest, AClosedPlayerDoesNothing) {
    EXPECT_FALSE(player.IsOpen());
    EXPECT_EQ(player.Play(), 0);
    EXPECT_EQ(player.Stop(), 0);
    EXPECT_EQ(player.TogglePause(), 0);
    player.Pause();
    player.Resume();
    EXPECT_FALSE(player.IsRunning());
    EXPECT_EQ(player.GetVolume(), -1);
    EXPECT_EQ(player.SetVolume(0), -1);
    auto surface = Surface();
    EXPECT_EQ(player.DrawFrame(surface.get(), TPoint()), 0);
    // Setting a display succeeds with nothing open, as there is no movie to open again.
    EXPECT_EQ(player.SetDisplay(&display), 1);
    EXPECT_EQ(player.GetRect(), TRect::FromEdges(0, 0, -1, -1));
}

TEST_F(MoviePlayerTest, NamesThatCannotBePlayedLeaveItClosedWithTheNameKept) {
    // A file that exists but holds no clip, as opposed to the missing file and the empty name in
    // the list below.
    folder.WriteHost("garbage.mpg", std::string(2048, '\x47'));
    for (const std::u16string& name :
         {folder.Win(u"missing.mpg"), folder.Win(u"garbage.mpg"), std::u16string()}) {
        EXPECT_EQ(player.Open(name), 0);
        EXPECT_FALSE(player.IsOpen());
        EXPECT_EQ(player.GetFileName(), name);
        EXPECT_EQ(player.Play(), 0);
    }
}

// A name travels in a buffer of 260 characters with its terminating 0.
constexpr size_t kLongestName = 259;

TEST_F(MoviePlayerTest, AnOverlongNameIsRefusedNotCut) {
    // A clip whose name is exactly the longest accepted; one more unit must not reach it.
    const std::u16string base = folder.Win(u"");
    // The folder name fills whatever length is left. With a base of 40 units and 6 for the file
    // part, 259 - 40 - 6 = 213. The value is unsigned, so the temporary folder's path must be
    // shorter than 253 units.
    const size_t padding = kLongestName - base.size() - std::u16string(u"\\c.mpg").size();
    const std::string folderName(padding, 'd');
    std::filesystem::create_directories(folder.Host(folderName));
    ASSERT_EQ(fixtures::WriteClip(folder.Host(folderName + "/c.mpg"), fixtures::ColourClip(2, false)), "");
    const std::u16string longest = base + std::u16string(folderName.begin(), folderName.end()) + u"\\c.mpg";
    ASSERT_EQ(longest.size(), kLongestName);

    // Cut to 259 units, this name would be that of the existing clip and would open. The 0 shows
    // that it was refused whole, though it is still kept as the file name.
    EXPECT_EQ(player.Open(longest + u"x"), 0);
    EXPECT_FALSE(player.IsOpen());
    EXPECT_EQ(player.GetFileName(), longest + u"x");
    EXPECT_EQ(player.Open(longest), 1);
    EXPECT_TRUE(player.IsOpen());
}

TEST_F(MoviePlayerTest, PlaysTheClipAtItsOwnSizeToTheEndAndCloses) {
    ASSERT_EQ(player.Open(folder.Win(u"clip.mpg")), 1);
    EXPECT_FALSE(player.IsRunning());
    // A size of -1 stands for the clip's own size when drawing, but GetRect does not resolve it:
    // the edges are simply 10 - 1 = 9 and 20 - 1 = 19.
    player.SetRect(10, 20, -1, -1);
    EXPECT_EQ(player.GetRect(), TRect::FromEdges(10, 20, 9, 19));
    ASSERT_EQ(player.Play(), 1);
    EXPECT_TRUE(player.IsRunning());
    auto surface = Surface();
    const TPoint offset(5, 6);
    // The picture lies at (15, 26) - (175, 146).
    std::vector<int> seen;
    int drawn = 0;
    // The limit of 50 keeps the test from looping forever if the player never reaches the end.
    while (player.DrawFrame(surface.get(), offset) == 1 && drawn < 50) {
        ++drawn;
        const int colour = fixtures::NearestClipColour(At(*surface, 15 + 80, 26 + 60));
        ASSERT_GE(colour, 0) << "frame " << drawn;
        EXPECT_EQ(fixtures::NearestClipColour(At(*surface, 15, 26)), colour);
        EXPECT_EQ(fixtures::NearestClipColour(At(*surface, 174, 145)), colour);
        // Pixels just left of, right of and below the 160 x 120 picture must still be 0, so it is
        // drawn neither too large nor shifted.
        EXPECT_EQ(At(*surface, 14, 26), 0u);
        EXPECT_EQ(At(*surface, 175, 26), 0u);
        EXPECT_EQ(At(*surface, 15, 146), 0u);
        // Notes a colour only when it changes, which reduces the run to the order of colours
        // however many draws each one got.
        if (seen.empty() || seen.back() != colour) seen.push_back(colour);
        clocks.ticks.Advance(20);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_GE(drawn, 16);  // 320 ms of pictures at 20 ms steps
    EXPECT_LT(drawn, 50);
    // No Close was called: reaching the end closes the player by itself, and only the file name
    // remains.
    EXPECT_FALSE(player.IsOpen());
    EXPECT_FALSE(player.IsRunning());
    EXPECT_EQ(player.DrawFrame(surface.get(), offset), 0);
    EXPECT_EQ(player.GetFileName(), folder.Win(u"clip.mpg"));
}

TEST_F(MoviePlayerTest, ASetSizeScalesIntoTheTargetsFormat) {
    struct Case {
        platform::PixelFormat format;
        uint32_t red;  // the red picture read back as ARGB
    };
    for (const Case& c : {Case{kXrgb32, 0xFF0000}, Case{kRgb565, 0xFF0000}}) {
        SCOPED_TRACE(c.format.bits);
        // On the second pass the movie of the first is still open, so Open must also be able to
        // replace one.
        ASSERT_EQ(player.Open(folder.Win(u"mute.mpg")), 1);
        player.SetRect(0, 0, 640, 480);
        ASSERT_EQ(player.Play(), 1);
        auto surface = Surface(c.format);
        ASSERT_EQ(player.DrawFrame(surface.get(), TPoint()), 1);
        for (auto [x, y] : {std::pair{0, 0}, std::pair{639, 479}, std::pair{320, 240}}) {
            EXPECT_EQ(fixtures::NearestClipColour(At(*surface, x, y)), 0) << x << "," << y;
        }
        // Cut to the surface when the picture reaches past it.
        player.SetRect(600, 400, 320, 240);
        ASSERT_EQ(player.DrawFrame(surface.get(), TPoint(-20, 0)), 1);
        EXPECT_EQ(fixtures::NearestClipColour(At(*surface, 580, 479)), 0);
    }
}

TEST_F(MoviePlayerTest, RectanglesAtTheEndsOfTheRangeDrawNothingAndDoNotOverflow) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    ASSERT_EQ(player.Open(folder.Win(u"mute.mpg")), 1);
    ASSERT_EQ(player.Play(), 1);
    auto surface = Surface();
    struct Case {
        int32_t x, y, width, height;
        TPoint offset;
    };
    // The first two cases overflow 32 bits when position and offset are added, the third when the
    // width is added to the offset, and the last has a negative size other than -1. DrawFrame
    // still returns 1, because the movie goes on playing even if nothing is visible.
    const Case cases[] = {
        {kMax - 10, 0, kMax, 480, TPoint(kMax, 0)},
        {kMin, kMin, -1, -1, TPoint(kMin, kMin)},
        {0, 0, kMax, kMax, TPoint(kMax, 0)},
        {100, 100, -5, 20, TPoint()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        player.SetRect(c.x, c.y, c.width, c.height);
        EXPECT_EQ(player.DrawFrame(surface.get(), c.offset), 1);
    }
    // Counts the zero bytes over all 480 rows; a single byte written by any case would make the
    // count fall short.
    EXPECT_EQ(std::count(surface->Bytes(), surface->Bytes() + surface->Pitch() * 480, 0),
              surface->Pitch() * 480);
    // The right edge, kMax + 1, is expected to wrap round to kMin, while the bottom is plainly 5 +
    // 2 = 7.
    player.SetRect(kMax, 5, 1, 2);
    EXPECT_EQ(player.GetRect(), TRect::FromEdges(kMax, 5, kMin, 7));
}

TEST_F(MoviePlayerTest, TogglePauseTwiceGoesOnFromTheKeptPosition) {
    ASSERT_EQ(player.Open(folder.Win(u"mute.mpg")), 1);
    ASSERT_EQ(player.Play(), 1);
    auto surface = Surface();
    clocks.ticks.Advance(100);  // green
    ASSERT_EQ(player.DrawFrame(surface.get(), TPoint()), 1);
    EXPECT_EQ(player.TogglePause(), 1);
    EXPECT_FALSE(player.IsRunning());
    // Time that passes during a pause must not count: after the 70 ms below the position is 100 +
    // 70 = 170 ms, not 10170. A paused player still draws the picture it stopped at.
    clocks.ticks.Advance(10000);
    EXPECT_EQ(player.DrawFrame(surface.get(), TPoint()), 1);
    EXPECT_EQ(fixtures::NearestClipColour(At(*surface, 80, 60)), 1);
    EXPECT_EQ(player.TogglePause(), 1);
    EXPECT_TRUE(player.IsRunning());
    clocks.ticks.Advance(70);  // 170 ms into the clip: blue
    ASSERT_EQ(player.DrawFrame(surface.get(), TPoint()), 1);
    EXPECT_EQ(fixtures::NearestClipColour(At(*surface, 80, 60)), 2);
    // Stop keeps the place too; Play starts from the beginning.
    EXPECT_EQ(player.Stop(), 1);
    EXPECT_FALSE(player.IsRunning());
    EXPECT_EQ(player.Play(), 1);
    ASSERT_EQ(player.DrawFrame(surface.get(), TPoint()), 1);
    EXPECT_EQ(fixtures::NearestClipColour(At(*surface, 80, 60)), 0);
}

TEST_F(MoviePlayerTest, AFailingDecoderEndsThePlaybackInsteadOfWaiting) {
    platform::SetMovieDecoderFailureAfter(2);
    ASSERT_EQ(player.Open(folder.Win(u"clip.mpg")), 1);
    ASSERT_EQ(player.Play(), 1);
    auto surface = Surface();
    int drawn = 0;
    // At 40 ms a step the 320 ms clip would allow about 8 draws. At most 3 may succeed here, and
    // the player must then close instead of returning 1 for a picture that never comes.
    while (player.DrawFrame(surface.get(), TPoint()) == 1 && drawn < 50) {
        ++drawn;
        clocks.ticks.Advance(40);
    }
    EXPECT_LE(drawn, 3);
    EXPECT_FALSE(player.IsOpen());
}

TEST_F(MoviePlayerTest, ANewDisplayOpensTheMovieAgainStopped) {
    ASSERT_EQ(player.Open(folder.Win(u"mute.mpg")), 1);
    ASSERT_EQ(player.Play(), 1);
    // Passing the display during playback keeps the movie open but not running, so the caller has
    // to call Play again.
    EXPECT_EQ(player.SetDisplay(&display), 1);
    EXPECT_TRUE(player.IsOpen());
    EXPECT_FALSE(player.IsRunning());
}

class MoviePlayerSoundTest : public MoviePlayerTest {
  protected:
    void SetUp() override {
        // The headless output must be selected and reset before the sound device is created, so
        // that the device is made on it.
        platform::audio::SelectOutput(platform::audio::OutputKind::Headless);
        platform::headless::Audio().Reset();
        ASSERT_EQ(TSoundDevice::Create(nullptr, nullptr, 44100, 16, true), 0);
        MoviePlayerTest::SetUp();
    }
    void TearDown() override {
        // The player would otherwise be destroyed only after TearDown, when the sound device is
        // already shut down, so it is closed first.
        player.Close();
        TSoundDevice::RequestShutdown();
        platform::headless::Audio().Reset();
        platform::audio::SelectOutput(platform::audio::OutputKind::Auto);
        MoviePlayerTest::TearDown();
    }
};

TEST_F(MoviePlayerSoundTest, VolumeWithSoundAndMinusOneWithout) {
    ASSERT_EQ(player.Open(folder.Win(u"clip.mpg")), 1);
    // 0 is the loudest setting and quieter ones are negative. SetVolume returns 0 when it is
    // accepted and 1 when it is refused, and a refusal leaves the old volume in place.
    EXPECT_EQ(player.GetVolume(), 0);
    EXPECT_EQ(player.SetVolume(-1000), 0);
    EXPECT_EQ(player.GetVolume(), -1000);
    EXPECT_EQ(player.SetVolume(100), 1);  // louder than the loudest: refused
    EXPECT_EQ(player.GetVolume(), -1000);

    ASSERT_EQ(player.Open(folder.Win(u"mute.mpg")), 1);
    EXPECT_EQ(player.GetVolume(), -1);
    EXPECT_EQ(player.SetVolume(-1000), -1);
}

TEST_F(MoviePlayerSoundTest, WithSoundTheClipEndsAfterItsSound) {
    ASSERT_EQ(player.Open(folder.Win(u"clip.mpg")), 1);
    ASSERT_EQ(player.Play(), 1);
    auto surface = Surface();
    int drawn = 0;
    while (player.DrawFrame(surface.get(), TPoint()) == 1 && drawn < 100) {
        ++drawn;
        clocks.ticks.Advance(20);
        // 882 samples at 44100 Hz are 20 ms, the same step as the clock above, so sound and
        // pictures advance together.
        platform::headless::Audio().Render(882);
    }
    // 320 ms of pictures; the sound runs a little longer (whole MP2 frames).
    EXPECT_GE(drawn, 16);
    EXPECT_LT(drawn, 100);
    EXPECT_FALSE(player.IsOpen());
    // Looks at the first 8820 samples, or 200 ms, to make sure that the clip was really heard and
    // not just timed.
    EXPECT_GT(platform::headless::Audio().Rms(0, 882 * 10, 0), 1000.0);
}

}  // namespace
