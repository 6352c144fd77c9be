// The display device on a real window: the SDL back end on a private Xvfb, in this process. The
// window's pixels, read back through Xlib, must be the frame the device presented (the canvas after
// the conversion into the back surface), also in full screen and after the switch back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "graphics/display/display_device.h"
#include "graphics/display/screen_bitmap.h"
#include "platform/window/window_backend.h"
#include "tests/support/sdl_window_fixture.h"
#include "tools/sdl_probe/probe_frame.h"
#include "tools/sdl_probe/x11_harness.h"

namespace {

class DisplaySdlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!sdltest::FindInPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_NO_FATAL_FAILURE(fixtures::OpenSdlWindowOnXvfb(xvfb_, installed_, u"DisplaySdlTest",
                                                              u"Tessaly Display Test", 640, 480, window_));
        ASSERT_TRUE(canvas_.CreateCanvas(TPoint(640, 480)));
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) *canvas_.PixelPtr(x, y) = 0xFF000000u | sdlprobe::FramePixel(x, y);
    }
    void TearDown() override {
        device_.Close(true);
        if (installed_) platform::InstallBackend(nullptr);
        xvfb_.reset();
    }

    // Presents the canvas (converted into the back surface, then shown); answers the frame as the
    // window should show it.
    std::vector<uint32_t> PresentCanvas() {
        canvas_.AttachSurface(device_.BackSurface);
        EXPECT_TRUE(canvas_.CopyToSurface(device_.BackSurface));
        std::vector<uint32_t> presented = platform::SurfaceToArgb(*device_.BackSurface);
        device_.UpdateClientRect(window_);
        EXPECT_TRUE(device_.Present(false));
        return presented;
    }

    // The window's client pixels once they equal `expected` (the last look when they never do).
    std::vector<uint32_t> AwaitPixels(Window x11, int width, int height,
                                      const std::vector<uint32_t>& expected) {
        std::vector<uint32_t> seen;
        sdltest::WaitFor(
            [&] {
                platform::Message message;
                while (platform::PeekMessage(message)) platform::DispatchMessage(message);
                seen = sdltest::ClientPixels(xvfb_->Dpy(), x11, width, height);
                return seen == expected;
            },
            5000);
        return seen;
    }

    std::unique_ptr<sdltest::Xvfb> xvfb_;
    bool installed_ = false;
    platform::WindowHandle window_ = nullptr;
    TDDrawDevice device_;
    TScreenBitmap canvas_;
};

TEST_F(DisplaySdlTest, WindowShowsThePresentedFrameAcrossModeSwitches) {
    ASSERT_EQ(device_.Open(window_, false, 640, 480, 16), 0);
    EXPECT_EQ(canvas_.AttachSurface(device_.BackSurface), true);
    EXPECT_EQ(canvas_.FormatCode(), 9);  // Xvfb's 24-bit screen keeps pixels in 32-bit words
    const std::vector<uint32_t> presented = PresentCanvas();
    std::vector<Window> found;
    sdltest::WaitFor([&] {
        platform::Message message;
        while (platform::PeekMessage(message)) platform::DispatchMessage(message);
        found = sdltest::FindWindows(xvfb_->Dpy(), "Tessaly Display Test");
        return !found.empty();
    });
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(AwaitPixels(found[0], 640, 480, presented) == presented);

    // Full screen: the flip chain (16 bits asked: 5-6-5) goes through the scaled, letter-boxed path.
    // Without a window manager (as here) nobody resizes the window, so only the presenting is checked.
    device_.Close(false);
    ASSERT_EQ(device_.Open(window_, true, 640, 480, 16), 0);
    EXPECT_TRUE(device_.Clear(0));
    PresentCanvas();
    EXPECT_EQ(device_.BackSurface->Format(), (platform::PixelFormat{16, 0xF800, 0x07E0, 0x001F}));

    // Back to the window: the same picture again, after a black clear.
    device_.Close(false);
    ASSERT_EQ(device_.Open(window_, false, 640, 480, 16), 0);
    device_.Clear(0);
    std::vector<uint32_t> black(presented.size(), 0);
    EXPECT_TRUE(AwaitPixels(found[0], 640, 480, black) == black);
    PresentCanvas();
    const std::vector<uint32_t> again = AwaitPixels(found[0], 640, 480, presented);
    EXPECT_TRUE(again == presented) << sdltest::ClientSize(xvfb_->Dpy(), found[0]).first
                                    << " first differing "
                                    << (std::mismatch(again.begin(), again.end(), presented.begin()).first -
                                        again.begin());
}

}  // namespace
