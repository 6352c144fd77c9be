/*
 * Checks the headless display backend from single pixels up to presented frames. The first test
 * calls PixelToArgb on raw bytes; the others share a fixture with a popup window in a headless
 * session. They set the cooperative level first, then create surfaces, draw with Fill or Lock, and
 * present by Blit or Flip. The blit and flip tests read the outcome from the recorded frames,
 * while the last compares a surface's conversion with PixelToArgb and so rests on the first test.
 */
#include "platform/display/display.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/headless/headless_backend.h"
#include "platform/headless/headless_display.h"

namespace platform {
namespace {

using headless::HeadlessDisplay;

TEST(PixelToArgbTest, ChannelsWidenByRepeatingTheirTopBits) {
    struct Case {
        PixelFormat format;
        uint32_t raw;
        uint32_t argb;
    };
    // A mask picks out the channel and its top bits refill the low ones. For 0x8410 in 5-6-5, red
    // is 10000 and gives 10000100 or 0x84, while green is 100000 and gives 10000010 or 0x82. A
    // ten-bit channel keeps its top eight bits, and empty masks give black.
    const Case cases[] = {
        {{16, 0xF800, 0x07E0, 0x001F}, 0xFFFF, 0xFFFFFF},
        {{16, 0xF800, 0x07E0, 0x001F}, 0x8410, 0x848284},  // 10000 100000 10000
        {{16, 0x7C00, 0x03E0, 0x001F}, 0x7FFF, 0xFFFFFF},
        {{16, 0x7C00, 0x03E0, 0x001F}, 0x8001, 0x000008},  // bit 15 is no channel
        {{24, 0xFF, 0xFF00, 0xFF0000}, 0x563412, 0x123456},
        {{32, 0xFF0000, 0xFF00, 0xFF}, 0xAB123456, 0x123456},
        {{32, 0x3FF00000, 0xFFC00, 0x3FF}, 0x3FF00000, 0xFF0000},
        {{8, 0, 0, 0}, 0x12, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        const uint8_t bytes[4] = {uint8_t(c.raw), uint8_t(c.raw >> 8), uint8_t(c.raw >> 16),
                                  uint8_t(c.raw >> 24)};
        EXPECT_EQ(PixelToArgb(c.format, bytes), c.argb);
    }
}

// Members are built in the order written and destroyed in reverse, so the headless session is up
// before SetUp runs and outlives the display. A failed ASSERT in SetUp keeps the test body from
// running without a window.
class DisplayBackendTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WindowClass cls;
        cls.name = u"DisplayBackendTest";
        cls.procedure = DefWindowProc;
        ASSERT_TRUE(RegisterClass(cls));
        window =
            CreateWindow(0, u"DisplayBackendTest", u"", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, 0, 0);
        ASSERT_NE(window, nullptr);
    }
    headless::ScopedHeadless headless;
    WindowHandle window = nullptr;
    HeadlessDisplay display;
};

TEST_F(DisplayBackendTest, WindowedBlitShowsTheSourceAndCountsFrames) {
    ASSERT_EQ(display.SetCooperativeLevel(window, false), DisplayResult::Ok);
    std::unique_ptr<DisplaySurface> primary, back;
    ASSERT_EQ(display.CreatePrimary(&primary), DisplayResult::Ok);
    ASSERT_EQ(display.CreateOffScreen(4, 2, true, &back), DisplayResult::Ok);
    ASSERT_EQ(display.Fill(*back, nullptr, 0x00112233), DisplayResult::Ok);
    const Rect fill{2, 0, 9, 1};  // cut to the surface
    // The right and bottom edges are exclusive: on the 4 x 2 surface this leaves columns 2 and 3
    // of row 0, so (2, 0) changes colour while (1, 0) and (3, 1) keep the first fill.
    ASSERT_EQ(display.Fill(*back, &fill, 0x00445566), DisplayResult::Ok);
    const Rect target{10, 20, 14, 22};
    ASSERT_EQ(display.Blit(*primary, &target, *back, PresentKind::RedrawBlit), DisplayResult::Ok);
    ASSERT_EQ(display.Blit(*primary, &target, *back, PresentKind::Blit), DisplayResult::Ok);
    ASSERT_EQ(headless->Frames().size(), 2u);
    const auto& frame = headless->Frames().back();
    EXPECT_EQ(frame.number, 2u);
    EXPECT_EQ(headless->Frames()[0].kind, PresentKind::RedrawBlit);
    EXPECT_EQ(frame.kind, PresentKind::Blit);
    EXPECT_EQ(frame.target, target);
    EXPECT_EQ(frame.width, 4);
    EXPECT_EQ(frame.pitch, 16);
    EXPECT_EQ(frame.At(1, 0), 0x112233u);
    EXPECT_EQ(frame.At(2, 0), 0x445566u);
    EXPECT_EQ(frame.At(3, 1), 0x112233u);
    // Byte 8 starts pixel 2, at four bytes a pixel, and holds the blue of 0x445566 because the low
    // byte comes first.
    EXPECT_EQ(frame.bytes[8], 0x66);
}

TEST_F(DisplayBackendTest, FullScreenBlitScalesAndFlipTurnsTheChain) {
    display.SetModes({{4, 2, 32, 60}});
    ASSERT_EQ(display.SetCooperativeLevel(window, true), DisplayResult::Ok);
    ASSERT_EQ(display.SetDisplayMode(8, 8, 32), DisplayResult::UnsupportedMode);
    ASSERT_EQ(display.SetDisplayMode(4, 2, 32), DisplayResult::Ok);
    std::unique_ptr<DisplaySurface> primary, small;
    ASSERT_EQ(display.CreateFlipChain(2, &primary), DisplayResult::Ok);
    DisplaySurface* back = nullptr;
    ASSERT_EQ(display.AttachedBackBuffer(*primary, &back), DisplayResult::Ok);
    ASSERT_EQ(display.CreateOffScreen(2, 1, false, &small), DisplayResult::Ok);
    const Rect left{0, 0, 1, 1};
    // Just the left pixel is filled; the zeros expected below depend on a new surface starting out
    // as zero.
    ASSERT_EQ(display.Fill(*small, &left, 0xAA), DisplayResult::Ok);
    // 2 x 1 doubled into 4 x 2: each source pixel covers 2 x 2.
    ASSERT_EQ(display.Blit(*back, nullptr, *small, PresentKind::Blit), DisplayResult::Ok);
    ASSERT_EQ(display.Flip(*primary), DisplayResult::Ok);
    const auto& shown = headless->Frames().back();
    EXPECT_EQ(shown.kind, PresentKind::Flip);
    EXPECT_EQ(shown.argb, (std::vector<uint32_t>{0xAA, 0xAA, 0, 0, 0xAA, 0xAA, 0, 0}));
    // The back buffer is the same object, now with the next buffer's memory.
    EXPECT_EQ(back->Bytes()[0], 0);
    display.LoseSurfaces();
    EXPECT_EQ(display.Flip(*primary), DisplayResult::SurfaceLost);
    uint8_t* bits = nullptr;
    int32_t pitch = 0;
    EXPECT_EQ(back->Lock(&bits, &pitch), DisplayResult::SurfaceLost);
    // Restoring the primary must bring its attached back buffer back as well, since the test makes
    // no separate Restore call on it.
    ASSERT_EQ(primary->Restore(), DisplayResult::Ok);
    EXPECT_FALSE(back->IsLost());
    display.SetStillDrawing(1);
    // This call uses up the count of 1, so the same Lock succeeds on the next try.
    EXPECT_EQ(back->Lock(&bits, &pitch), DisplayResult::StillDrawing);
    EXPECT_EQ(back->Lock(&bits, &pitch), DisplayResult::Ok);
    EXPECT_EQ(pitch, 16);
    EXPECT_EQ(back->Unlock(), DisplayResult::Ok);
    EXPECT_EQ(back->Unlock(), DisplayResult::Failed);
    // Leaving exclusive use puts the desktop's mode back once.
    ASSERT_EQ(display.SetCooperativeLevel(window, false), DisplayResult::Ok);
    display.RestoreDisplayMode();
    EXPECT_EQ(display.DesktopRestores(), 1);
}

// The short cuts of the frame conversion (32-bit xRGB copied, 16-bit through a table for large
// frames) give what the per-pixel conversion gives, alpha bits included.
TEST_F(DisplayBackendTest, FrameConversionMatchesThePixelConversion) {
    const PixelFormat formats[] = {{32, 0xFF0000, 0xFF00, 0xFF}, {16, 0xF800, 0x07E0, 0x001F}};
    for (const PixelFormat& format : formats) {
        SCOPED_TRACE(format.bits);
        // The format has to be set before the surface is made, as CreateOffScreen is given none.
        display.SetDesktopFormat(format);
        ASSERT_EQ(display.SetCooperativeLevel(window, false), DisplayResult::Ok);
        std::unique_ptr<DisplaySurface> surface;
        ASSERT_EQ(display.CreateOffScreen(400, 200, false, &surface), DisplayResult::Ok);
        uint8_t* bits = nullptr;
        int32_t pitch = 0;
        ASSERT_EQ(surface->Lock(&bits, &pitch), DisplayResult::Ok);
        for (int32_t y = 0; y < 200; ++y) {
            // Byte 3 of the first pixel becomes 3 * 7 + 0x80 = 0x95, so the unused top byte of
            // xRGB is not zero and a copy that kept it would differ from PixelToArgb.
            for (int32_t x = 0; x < pitch; ++x)
                bits[y * pitch + x] = static_cast<uint8_t>(x * 7 + y * 13 + 0x80);
        }
        ASSERT_EQ(surface->Unlock(), DisplayResult::Ok);
        const std::vector<uint32_t> argb = SurfaceToArgb(*surface);
        const int32_t bytes = format.bits / 8;
        for (int32_t y = 0; y < 200; y += 7) {
            for (int32_t x = 0; x < 400; x += 3) {
                ASSERT_EQ(argb[y * 400 + x],
                          PixelToArgb(format, surface->Bytes() + y * surface->Pitch() + x * bytes))
                    << x << "," << y;
            }
        }
    }
}

}  // namespace
}  // namespace platform
