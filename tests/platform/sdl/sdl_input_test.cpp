// The SDL back end's input devices on a private Xvfb: keys and mouse buttons sent through the X
// server's test extension (xdotool) reach the keyboard state by scan code and the button latch;
// the cursor is on the desktop in a window and in the picture in scaled full screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/input/input.h"
#include "platform/sdl/sdl_input.h"
#include "platform/window/window_backend.h"
#include "tools/sdl_probe/x11_harness.h"

namespace platform::input {
namespace {

constexpr char16_t kCaption[] = u"Input Probe";

class SdlInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!sdltest::FindInPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        if (!sdltest::FindInPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
        xvfb_ = std::make_unique<sdltest::Xvfb>();
        ASSERT_TRUE(xvfb_->Ok()) << "Xvfb did not start";
        setenv("DISPLAY", xvfb_->Name().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        std::unique_ptr<WindowBackend> backend = CreateSdlBackend();
        ASSERT_TRUE(backend) << "the SDL back end did not start";
        InstallBackend(std::move(backend));
        installed_ = true;

        WindowClass cls;
        cls.name = u"InputProbeClass";
        cls.procedure = DefWindowProc;
        ASSERT_TRUE(RegisterClass(cls));
        window_ = CreateWindow(0, u"InputProbeClass", kCaption, WS_CAPTION | WS_SYSMENU, 100, 100, 640, 480,
                               nullptr, 0, 0);
        ASSERT_NE(window_, nullptr);
        ShowWindow(window_, SW_SHOW);
        Pump();
        xid_ = XdoOutput("search --sync --name '^Input Probe$'");
        ASSERT_FALSE(xid_.empty()) << "the window did not appear";
        ASSERT_EQ(Xdo("windowfocus --sync " + xid_), 0);
        Pump();
    }
    void TearDown() override {
        CloseDevices();
        if (installed_) InstallBackend(nullptr);
        unsetenv("DISPLAY");
    }

    void Pump() {
        Message m;
        while (PeekMessage(m, true)) DispatchMessage(m);
    }

    int Xdo(const std::string& arguments) { return sdltest::Xdotool(xvfb_->Name(), arguments); }
    std::string XdoOutput(const std::string& arguments) {
        return sdltest::XdotoolOutput(xvfb_->Name(), arguments);
    }

    // Pumps until the keyboard reads with the key held (or released) and nothing else held;
    // acquires again whenever a read fails, as the engine does.
    bool KeyboardShows(uint8_t scan, bool held) {
        return sdltest::WaitFor(
            [&] {
                Pump();
                uint8_t keys[256] = {};
                if (ReadKeyboardState(keys) != DeviceResult::Ok) {
                    AcquireKeyboard();
                    return false;
                }
                last_.clear();
                for (int n = 0; n < 256; ++n) {
                    if (keys[n]) last_ += std::to_string(n) + " ";
                }
                for (int n = 0; n < 256; ++n) {
                    const bool expected = held && n == scan;
                    if ((keys[n] == 0x80) != expected) return false;
                }
                return true;
            },
            5000);
    }

    // Moves the pointer until GetCursorPos answers `expected` (SDL hears of moves through its
    // event queue, and a window that just went full screen hears of them a little later).
    bool CursorReads(Point at, Point expected) {
        return sdltest::WaitFor(
            [&] {
                Xdo("mousemove --sync " + std::to_string(at.x) + " " + std::to_string(at.y));
                Pump();
                Point p;
                if (!GetCursorPos(&p)) return false;
                last_ = std::to_string(p.x) + "," + std::to_string(p.y);
                return p == expected;
            },
            5000);
    }

    std::unique_ptr<sdltest::Xvfb> xvfb_;
    bool installed_ = false;
    WindowHandle window_ = nullptr;
    std::string xid_;
    std::string last_;  // what the last read saw, for messages
};

TEST_F(SdlInputTest, KeysReachTheKeyboardStateByScanCode) {
    ASSERT_TRUE(OpenKeyboard(window_));
    struct Case {
        const char* keysym;
        uint8_t scan;
    };
    const Case cases[] = {
        {"z", 0x2C},        {"Escape", 0x01}, {"Up", 0xC8},  // extended keys carry 0x80
        {"KP_Enter", 0x9C}, {"space", 0x39},  {"Right", 0xCD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keysym);
        ASSERT_EQ(Xdo(std::string("keydown ") + c.keysym), 0);
        EXPECT_TRUE(KeyboardShows(c.scan, true)) << "held: " << last_;
        ASSERT_EQ(Xdo(std::string("keyup ") + c.keysym), 0);
        EXPECT_TRUE(KeyboardShows(c.scan, false)) << "held: " << last_;
    }
}

TEST_F(SdlInputTest, AClickBetweenTwoSamplesReadsDownOnce) {
    ASSERT_EQ(Xdo("mousemove --sync 300 300"), 0);
    Pump();
    AsyncButtonDown(VK_LBUTTON);  // forget anything before
    ASSERT_EQ(Xdo("click 1"), 0);
    // The press and the release both arrive before the next sample.
    ASSERT_TRUE(sdltest::WaitFor(
        [&] {
            Pump();
            return (GetKeyState(VK_LBUTTON) & 0x8000) == 0 && AsyncButtonDown(VK_LBUTTON);
        },
        5000));
    EXPECT_FALSE(AsyncButtonDown(VK_LBUTTON));

    ASSERT_EQ(Xdo("mousedown 3"), 0);
    EXPECT_TRUE(sdltest::WaitFor(
        [&] {
            Pump();
            return AsyncButtonDown(VK_RBUTTON);
        },
        5000));
    Pump();
    EXPECT_TRUE(AsyncButtonDown(VK_RBUTTON));  // held
    ASSERT_EQ(Xdo("mouseup 3"), 0);
    EXPECT_TRUE(sdltest::WaitFor(
        [&] {
            Pump();
            return !AsyncButtonDown(VK_RBUTTON);
        },
        5000));
    EXPECT_EQ(GetSystemMetrics(SM_SWAPBUTTON), 0);  // X's own button mapping is already applied
}

TEST_F(SdlInputTest, CursorInAWindowIsOnTheDesktop) {
    // In a window (client area 100,100 - 740,580): desktop positions.
    for (Point at : {Point{300, 300}, Point{101, 101}, Point{739, 579}}) {
        EXPECT_TRUE(CursorReads(at, at)) << at.x << "," << at.y << " read " << last_;
    }
}

// Full screen scales the picture into the screen with bars; the cursor is a position in the
// picture, inside it also over the bars and beyond the window.
TEST(SdlInputPictureTest, FullScreenCursorIsInThePictureAndStaysInside) {
    struct Case {
        Point inWindow;
        int32_t width, height;
        Point expected;
    };
    const Case cases[] = {
        // 1920 x 1080: 2.25 times, bars of 240 pixels left and right
        {{960, 540}, 1920, 1080, {320, 240}},
        {{240, 0}, 1920, 1080, {0, 0}},
        {{1679, 1079}, 1920, 1080, {639, 479}},
        {{465, 225}, 1920, 1080, {100, 100}},
        {{120, 540}, 1920, 1080, {0, 240}},  // over a bar
        {{1919, 1079}, 1920, 1080, {639, 479}},
        {{-50, -50}, 1920, 1080, {0, 0}},
        {{2500, 2000}, 1920, 1080, {639, 479}},
        // 1024 x 768: 1.6 times, no bars
        {{512, 384}, 1024, 768, {320, 240}},
        {{1023, 767}, 1024, 768, {639, 479}},
        // 1280 x 1024: 2 times, bars of 32 pixels above and below
        {{0, 32}, 1280, 1024, {0, 0}},
        {{1279, 991}, 1280, 1024, {639, 479}},
        {{641, 10}, 1280, 1024, {320, 0}},
        // no picture, no window
        {{5, 5}, 0, 0, {0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sdl::PictureFromWindow(c.inWindow, c.width, c.height, 640, 480), c.expected)
            << c.inWindow.x << "," << c.inWindow.y << " in " << c.width << "x" << c.height;
    }
    EXPECT_EQ(sdl::PictureFromWindow({5, 5}, 640, 480, 0, 0), (Point{0, 0}));
}

TEST_F(SdlInputTest, WithoutJoysticksNothingOpensOrReads) {
    const int count = JoystickCount();
    EXPECT_GE(count, 0);
    EXPECT_EQ(OpenJoystick(count, window_, {}), JoystickOpen::Unavailable);
    JoystickState state;
    EXPECT_EQ(PollJoystick(count, state), DeviceResult::Failed);
    CloseDevices();
    EXPECT_EQ(JoystickCount(), count);
}

}  // namespace
}  // namespace platform::input
