/*
 * Checks that a canvas of 32-bit pixels reaches a display surface in that surface's own pixel
 * format. The fixture registers a headless window and opens a device whose desktop format the test
 * chooses. Paint fills the canvas, AttachSurface records the surface and its format code,
 * CopyToSurface converts into it, and Present turns the back surface into a recorded frame.
 * Expected bytes come from calling ConvertCanvas directly with the same code. The remaining cases
 * cover surfaces that have no converter, are too small, lost or busy.
 */
#include "graphics/display/screen_bitmap.h"

#include <gtest/gtest.h>

#include <vector>

#include "graphics/display/display_device.h"
#include "graphics/display/surface_converters.h"
#include "platform/headless/fake_clock.h"
#include "platform/headless/headless_backend.h"
#include "platform/headless/headless_display.h"

namespace {

using platform::DisplayResult;
using platform::PixelFormat;
using platform::headless::HeadlessDisplay;

TEST(SurfaceFormatCodeTest, MasksGiveTheCode) {
    struct Case {
        PixelFormat format;
        int32_t code;
    };
    // Depth and masks must both match. At 16 bits three sets of masks give 3, 4 and 5, while a
    // 15-bit format with the same masks as code 3 gives 255, the answer for a format outside the
    // table.
    const Case cases[] = {
        {{2, 0, 0, 0}, 0},
        {{4, 0, 0, 0}, 1},
        {{8, 0, 0, 0}, 2},
        {{16, 0x7C00, 0x03E0, 0x001F}, 3},
        {{16, 0xF800, 0x07E0, 0x001F}, 4},
        {{16, 0x001F, 0x07E0, 0xF800}, 5},
        {{24, 0xFF0000, 0xFF00, 0xFF}, 6},
        {{24, 0xFF, 0xFF00, 0xFF0000}, 7},
        {{24, 0xFF00, 0xFF0000, 0xFF}, 8},
        {{32, 0xFF0000, 0xFF00, 0xFF}, 9},
        {{32, 0xFF, 0xFF00, 0xFF0000}, 10},
        {{32, 0x3FF00000, 0xFFC00, 0x3FF}, 11},
        {{15, 0x7C00, 0x03E0, 0x001F}, 255},
        {{1, 0, 0, 0}, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(SurfaceFormatCodeOf(c.format), c.code);
    }
}

// A headless window and device; the desktop's format is the test's.
class ScreenBitmapTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::WindowClass cls;
        cls.name = u"ScreenTest";
        cls.procedure = platform::DefWindowProc;
        ASSERT_TRUE(platform::RegisterClass(cls));
        window =
            platform::CreateWindow(0, u"ScreenTest", u"Screen", platform::WS_POPUP | platform::WS_VISIBLE, 0,
                                   0, 640, 480, nullptr, 0, 0);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override { device.Close(true); }

    // Opens the device on a desktop of `format`; full screen uses the depth's mode.
    void Open(const PixelFormat& format, bool fullScreen) {
        // Tests call Open repeatedly on the same window, so the display of the previous format is
        // closed before the next is made.
        device.Close(true);
        // The factory captures the format by value because the device keeps the factory after the
        // caller's reference has gone.
        device.SetFactory([format](bool) {
            auto display = std::make_unique<HeadlessDisplay>();
            display->SetDesktopFormat(format);
            return display;
        });
        ASSERT_EQ(device.Open(window, fullScreen, 640, 480, format.bits), 0);
        device.UpdateClientRect(window);
    }

    // A canvas with a different value in every channel of every pixel.
    void Paint() {
        ASSERT_TRUE(canvas.CreateCanvas(TPoint(640, 480)));
        // Each channel wraps at 256. At (123, 45) red is 906 mod 256 = 138, green is 123 xor 45 =
        // 86 and blue is 258 mod 256 = 2, so the pixel is 0xFF8A5602.
        for (int32_t y = 0; y < 480; ++y)
            for (int32_t x = 0; x < 640; ++x)
                *canvas.PixelPtr(x, y) = 0xFF000000u | (uint32_t(x * 7 + y) & 0xFF) << 16 |
                                         (uint32_t(x ^ y) & 0xFF) << 8 | (uint32_t(x + y * 3) & 0xFF);
    }

    platform::headless::ScopedHeadless headless;
    platform::headless::ScopedFakeClocks clocks;
    platform::WindowHandle window = nullptr;
    TDDrawDevice device;
    TScreenBitmap canvas;
};

TEST_F(ScreenBitmapTest, CreateCanvasIsOpaqueBlackOnce) {
    ASSERT_TRUE(canvas.CreateCanvas(TPoint(640, 480)));
    EXPECT_EQ(*canvas.PixelPtr(0, 0), 0xFF000000u);
    EXPECT_EQ(*canvas.PixelPtr(639, 479), 0xFF000000u);
    EXPECT_FALSE(canvas.CreateCanvas(TPoint(320, 240)));
    EXPECT_EQ(canvas.Width(), 640);
}

// The frame shown is the canvas after the conversion of its format code, byte for byte, in a window
// and in full screen.
TEST_F(ScreenBitmapTest, ShownFrameIsTheConvertedCanvasInEveryFormat) {
    const PixelFormat formats[] = {
        {16, 0x7C00, 0x03E0, 0x001F}, {16, 0xF800, 0x07E0, 0x001F}, {24, 0xFF0000, 0xFF00, 0xFF},
        {24, 0xFF, 0xFF00, 0xFF0000}, {32, 0xFF0000, 0xFF00, 0xFF}, {32, 0xFF, 0xFF00, 0xFF0000},
    };
    Paint();
    for (const bool fullScreen : {false, true}) {
        for (const PixelFormat& format : formats) {
            const int32_t code = SurfaceFormatCodeOf(format);
            SCOPED_TRACE(testing::Message() << "code " << code << " full screen " << fullScreen);
            Open(format, fullScreen);
            EXPECT_TRUE(canvas.AttachSurface(device.BackSurface));
            EXPECT_EQ(canvas.FormatCode(), code);
            EXPECT_EQ(canvas.BitsPerPixel(), format.bits);
            EXPECT_EQ(canvas.RedMask(), format.red);
            ASSERT_TRUE(canvas.CopyToSurface(device.BackSurface));
            ASSERT_TRUE(device.Present(false));
            const auto& frame = headless->Frames().back();
            ASSERT_TRUE(frame.fromDisplay);
            EXPECT_EQ(frame.format, format);
            // The vector starts zeroed and the conversion writes only pixel bytes, so row padding
            // in the frame, if there is any, must be zero as well.
            std::vector<uint8_t> expected(frame.bytes.size());
            ConvertCanvas(code, expected.data(), canvas.Pixels(), 640, 480, frame.pitch, canvas.Pitch());
            EXPECT_EQ(frame.bytes, expected);
            // The ARGB copy reads the same bytes back.
            const size_t bytes = static_cast<size_t>(SurfaceBytesPerPixel(code));
            EXPECT_EQ(frame.At(123, 45),
                      platform::PixelToArgb(format, expected.data() + 45 * frame.pitch + 123 * bytes));
            // Eight bits per channel survive a 32-bit surface, so the painted 0xFF8A5602 reads
            // back as 0x8A5602. The 16-bit formats drop low bits and cannot be compared with the
            // canvas this way.
            if (format.bits == 32) {
                EXPECT_EQ(frame.At(123, 45), *canvas.PixelPtr(123, 45) & 0xFFFFFF);
            }
        }
    }
}

TEST_F(ScreenBitmapTest, FormatsWithoutConverterAreLeftUntouchedButUnlocked) {
    const PixelFormat formats[] = {
        {16, 0x001F, 0x07E0, 0xF800},
        {24, 0xFF00, 0xFF0000, 0xFF},
        {32, 0x3FF00000, 0xFFC00, 0x3FF},
    };
    Paint();
    for (const PixelFormat& format : formats) {
        SCOPED_TRACE(format.bits);
        Open(format, false);
        ASSERT_TRUE(device.FillBack(0x5A5A5A));
        EXPECT_TRUE(canvas.AttachSurface(device.BackSurface));
        EXPECT_TRUE(canvas.CopyToSurface(device.BackSurface));
        const uint8_t* bytes = device.BackSurface->Bytes();
        EXPECT_EQ(bytes[0], 0x5A);
        // Byte 2 of a row is the third byte of its first pixel at 24 and 32 bits and the low byte
        // of its second at 16, so 0x5A is expected in all three depths.
        EXPECT_EQ(bytes[device.BackSurface->Pitch() * 479 + 2], 0x5A);
        // Unlocked: a second copy locks again.
        EXPECT_TRUE(canvas.CopyToSurface(device.BackSurface));
    }
}

TEST_F(ScreenBitmapTest, EightBitSurfaceIsKeptButRefused) {
    Open({32, 0xFF0000, 0xFF00, 0xFF}, false);
    HeadlessDisplay eightBit;
    eightBit.SetDesktopFormat({8, 0, 0, 0});
    std::unique_ptr<platform::DisplaySurface> surface;
    ASSERT_EQ(eightBit.CreateOffScreen(640, 480, false, &surface), DisplayResult::Ok);
    Paint();
    // Attaching returns false yet still records the surface and its code 2. The later copy returns
    // true although it converts nothing, so a true result does not prove that pixels were written.
    EXPECT_FALSE(canvas.AttachSurface(surface.get()));
    EXPECT_EQ(canvas.Surface(), surface.get());
    EXPECT_EQ(canvas.FormatCode(), 2);
    EXPECT_TRUE(canvas.CopyToSurface(surface.get()));
    EXPECT_EQ(surface->Bytes()[0], 0);
    EXPECT_FALSE(canvas.AttachSurface(nullptr));
    EXPECT_FALSE(canvas.CopyToSurface(nullptr));
}

TEST_F(ScreenBitmapTest, CopyIsCutToASmallerSurfaceAndSkippedWhenLost) {
    HeadlessDisplay display;
    std::unique_ptr<platform::DisplaySurface> small;
    ASSERT_EQ(display.CreateOffScreen(100, 50, false, &small), DisplayResult::Ok);
    Paint();
    ASSERT_TRUE(canvas.AttachSurface(small.get()));
    EXPECT_TRUE(canvas.CopyToSurface(small.get()));
    // The canvas is 640 by 480 and the surface 100 by 50, so (99, 49) is the last pixel that fits.
    // The factor 4 is the bytes per pixel of this display's 32-bit format.
    EXPECT_EQ(platform::PixelToArgb(small->Format(), small->Bytes() + 49 * small->Pitch() + 99 * 4),
              *canvas.PixelPtr(99, 49) & 0xFFFFFF);
    display.LoseSurfaces();
    EXPECT_FALSE(canvas.CopyToSurface(small.get()));
    // A device that stays busy: the copy gives up instead of waiting for ever.
    ASSERT_EQ(small->Restore(), DisplayResult::Ok);
    display.SetStillDrawing(1 << 30);
    EXPECT_FALSE(canvas.CopyToSurface(small.get()));
    // A short busy spell is waited out within the retry limit, unlike the 1 << 30 above.
    display.SetStillDrawing(3);
    EXPECT_TRUE(canvas.CopyToSurface(small.get()));
}

}  // namespace
