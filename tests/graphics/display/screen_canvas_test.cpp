/*
 * Checks a canvas that owns its screen layers, from the making of its pixels to what lands on the
 * display. Constructing one makes its layers the current screen, SetSizeAndLayers creates the
 * pixels, and PresentTo redraws the layers into the canvas and converts the result into a surface.
 * The canvas also remembers the picture it last copied, so the present test alters the surface
 * between calls to see whether a copy took place.
 */
#include "graphics/display/screen_canvas.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "graphics/display/color_box.h"
#include "graphics/display/display_device.h"
#include "graphics/display/surface_converters.h"
#include "platform/headless/fake_clock.h"
#include "platform/headless/headless_backend.h"
#include "platform/headless/headless_display.h"

namespace {

TEST(ScreenCanvasTest, LayersCreateTheCanvasPixelsAndBecomeTheScreen) {
    TScreenCanvas canvas;
    EXPECT_EQ(TScreenLayers::Current(), &canvas.Layers());
    EXPECT_EQ(&canvas.Layers().Canvas(), static_cast<TBitmap32*>(&canvas));
    ASSERT_TRUE(canvas.SetSizeAndLayers(320, 200, 3));
    EXPECT_EQ(canvas.Width(), 320);
    EXPECT_EQ(canvas.Height(), 200);
    EXPECT_EQ(*canvas.PixelPtr(319, 199), 0xFF000000u);
    EXPECT_EQ(canvas.Layers().LayerCount(), 3);
    EXPECT_EQ(canvas.Layers().GetSize(), TPoint(320, 200));
    // The pixels are made once.
    EXPECT_FALSE(canvas.SetSizeAndLayers(640, 480, 3));
    EXPECT_EQ(canvas.Width(), 320);
    {
        // Current screens nest: the inner canvas takes over while it lives, and its destruction
        // hands the role back to the outer one.
        TScreenCanvas inner;
        EXPECT_EQ(TScreenLayers::Current(), &inner.Layers());
    }
    EXPECT_EQ(TScreenLayers::Current(), &canvas.Layers());
}

TEST(ScreenCanvasTest, PresentToRedrawsTheLayersAndConvertsIntoTheSurface) {
    platform::headless::ScopedHeadless headless;
    platform::headless::ScopedFakeClocks clocks;
    platform::WindowClass cls;
    cls.name = u"ScreenCanvasTest";
    cls.procedure = platform::DefWindowProc;
    ASSERT_TRUE(platform::RegisterClass(cls));
    const platform::WindowHandle window =
        platform::CreateWindow(0, u"ScreenCanvasTest", u"Screen", platform::WS_POPUP | platform::WS_VISIBLE,
                               0, 0, 640, 480, nullptr, 0, 0);
    ASSERT_NE(window, nullptr);
    const platform::PixelFormat format{16, 0xF800, 0x07E0, 0x001F};
    TDDrawDevice device;
    device.SetFactory([format](bool) {
        auto display = std::make_unique<platform::headless::HeadlessDisplay>();
        display->SetDesktopFormat(format);
        return display;
    });
    ASSERT_EQ(device.Open(window, false, 640, 480, 16), 0);
    device.UpdateClientRect(window);

    TScreenCanvas canvas;
    ASSERT_TRUE(canvas.SetSizeAndLayers(640, 480, 2));
    EXPECT_FALSE(canvas.PresentTo(nullptr));
    TColorBox back, patch;
    back.SetBox(640, 480, 0xFF2040C0u, 255);
    patch.SetBox(10, 10, 0xFFF08010u, 255);
    // The patch covers columns 100 to 109 and rows 50 to 59, so (105, 55) shows the patch and (0,
    // 0) the background.
    patch.SetPosition(100, 50);
    canvas.Layers().AddBackTo(0, &back);
    canvas.Layers().AddBackTo(1, &patch);
    canvas.Layers().RequestFullRedraw();

    ASSERT_TRUE(canvas.PresentTo(device.BackSurface));
    EXPECT_FALSE(canvas.Layers().NeedsRedraw());
    EXPECT_EQ(canvas.FormatCode(), 4);
    EXPECT_EQ(*canvas.PixelPtr(0, 0) & 0xFFFFFFu, 0x2040C0u);
    EXPECT_EQ(*canvas.PixelPtr(105, 55) & 0xFFFFFFu, 0xF08010u);
    ASSERT_TRUE(device.Present(false));
    const auto& frame = headless->Frames().back();
    ASSERT_TRUE(frame.fromDisplay);
    std::vector<uint8_t> expected(frame.bytes.size());
    ConvertCanvas(4, expected.data(), canvas.Pixels(), 640, 480, frame.pitch, canvas.Pitch());
    EXPECT_EQ(frame.bytes, expected);

    // The same picture again is not copied: a mark made in the surface stays.
    auto surfaceWord = [&](int32_t x, int32_t y) {
        uint8_t* bits = nullptr;
        int32_t pitch = 0;
        EXPECT_EQ(device.BackSurface->Lock(&bits, &pitch), platform::DisplayResult::Ok);
        // The pitch counts bytes, so it is applied before the cast; x then counts 16-bit words.
        // The surface is unlocked again at once because a later PresentTo needs the lock.
        uint16_t* word = reinterpret_cast<uint16_t*>(bits + y * pitch) + x;
        device.BackSurface->Unlock();
        return word;
    };
    *surfaceWord(0, 0) = 0x1234;
    // The redraw request is not enough to cause a copy: the layers are drawn again, but the
    // resulting pixels equal those last copied.
    canvas.Layers().RequestFullRedraw();
    ASSERT_TRUE(canvas.PresentTo(device.BackSurface));
    EXPECT_TRUE(canvas.LastPresentUnchanged());
    EXPECT_EQ(*surfaceWord(0, 0), 0x1234);
    // A change in the last row is.
    patch.SetPosition(630, 470);
    // The patch now ends at column 639 and row 479. Its old place must match the background again,
    // and the 0x1234 mark must be gone because the whole picture is copied, not just the changed
    // part.
    canvas.Layers().RequestFullRedraw();
    ASSERT_TRUE(canvas.PresentTo(device.BackSurface));
    EXPECT_FALSE(canvas.LastPresentUnchanged());
    EXPECT_NE(*surfaceWord(0, 0), 0x1234);
    EXPECT_EQ(*surfaceWord(105, 55), *surfaceWord(0, 0));
    EXPECT_NE(*surfaceWord(635, 479), *surfaceWord(0, 0));
    // Once the surface is said to have lost the copy, the same picture is copied again.
    *surfaceWord(0, 0) = 0x1234;
    canvas.ForgetCopiedPicture();
    // No redraw is requested here, so the copy comes from forgetting the earlier one and not from
    // a change in the picture.
    ASSERT_TRUE(canvas.PresentTo(device.BackSurface));
    EXPECT_FALSE(canvas.LastPresentUnchanged());
    EXPECT_NE(*surfaceWord(0, 0), 0x1234);
    device.Close(true);
}

}  // namespace
