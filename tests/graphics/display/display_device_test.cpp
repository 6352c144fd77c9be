/*
 * Drives the display device through opening, drawing, losing surfaces and closing against an
 * in-memory display, and checks its result codes, the frames it shows and the messages it sends
 * its window. A fixture registers a window whose procedure records the device's messages and gives
 * the device a factory that builds the fake display. Each test puts its failures, modes or desktop
 * format into the configure hook, which the factory applies to a new display before the device
 * uses it. A changed hook therefore takes effect only at an Open that follows Close(true), because
 * Close(false) keeps the old display object.
 */
#include "graphics/display/display_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/headless/fake_clock.h"
#include "platform/headless/headless_backend.h"
#include "platform/headless/headless_display.h"

namespace {

using platform::DisplayMode;
using platform::DisplayResult;
using platform::PresentKind;
using platform::headless::HeadlessDisplay;
using Step = platform::DisplayBackend::Step;

// What the device tells its window: WM_USER + 1000 after each restore, WM_USER + 1001 before the
// surfaces are released.
constexpr uint32_t kRestoredMessage = 0x7E8;
// With WM_USER at 0x400, 0x400 + 1001 gives 0x7E9.
constexpr uint32_t kReleasedMessage = 0x7E9;

// The window procedure is a plain function without access to the fixture, so the running test's
// list is reached through this global. It is null outside a test, and messages are then not
// recorded.
std::vector<uint32_t>* gMessages = nullptr;

// Records the device's two messages and lets the others pass unrecorded, so a test can compare the
// whole list with a single expected entry. Recorded messages still go on to the default procedure.
intptr_t Recording(platform::WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) {
    if (gMessages && (m == kReleasedMessage || m == kRestoredMessage)) gMessages->push_back(m);
    return platform::DefWindowProc(w, m, wp, lp);
}

// A headless window system with one visible 640 x 480 window, a device whose display object is a
// HeadlessDisplay the test can reach, and fake clocks (the device waits 500 ms after opening).
class DisplayDeviceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gMessages = &messages;
        platform::WindowClass cls;
        cls.name = u"DisplayTest";
        cls.procedure = Recording;
        ASSERT_TRUE(platform::RegisterClass(cls));
        // The origin 100, 50 and the size 640 x 480 matter later: a windowed present is expected
        // to hit the screen rectangle 100, 50, 740, 530.
        window =
            platform::CreateWindow(0, u"DisplayTest", u"Display", platform::WS_POPUP | platform::WS_VISIBLE,
                                   100, 50, 640, 480, nullptr, 0, 0);
        ASSERT_NE(window, nullptr);
        device.SetFactory([this](bool) {
            ++made;
            auto display = std::make_unique<HeadlessDisplay>();
            // The hook runs before the device receives the display, so a failure set here can
            // already strike during the Open that asked for it.
            configure(*display);
            // Ownership goes to the device with the return; the fixture keeps just a borrowed
            // pointer for its checks.
            display_ = display.get();
            return display;
        });
    }
    // The device is closed while the window and the message list still exist, since closing sends
    // the window a message. Clearing the global afterwards keeps the procedure from writing to a
    // list that dies with the fixture.
    void TearDown() override {
        device.Close(true);
        gMessages = nullptr;
    }

    // Usable only after an Open has called the fixture's factory and until Close(true), which
    // destroys the display and leaves the pointer dangling.
    HeadlessDisplay& Display() { return *display_; }
    const std::vector<platform::headless::CapturedFrame>& Frames() { return headless->Frames(); }
    // The raw pixel at (0, 0) of the last shown frame.
    uint32_t ShownRaw() {
        const auto& frame = Frames().back();
        uint32_t raw = 0;
        // Rounds the depth up to whole bytes and joins them lowest byte first: a 16-bit pixel
        // stored as 00 F8 reads as 0xF800.
        for (int i = 0; i < (frame.format.bits + 7) / 8; ++i) raw |= uint32_t{frame.bytes[i]} << (8 * i);
        return raw;
    }

    // Members are destroyed in reverse order, so the headless system and the fake clocks declared
    // here outlive the device that depends on them.
    platform::headless::ScopedHeadless headless;
    platform::headless::ScopedFakeClocks clocks;
    std::vector<uint32_t> messages;
    platform::WindowHandle window = nullptr;
    TDDrawDevice device;
    std::function<void(HeadlessDisplay&)> configure = [](HeadlessDisplay&) {};
    // Counts factory calls, which shows whether an Open made a new display or used the one it had.
    int made = 0;

  private:
    HeadlessDisplay* display_ = nullptr;
};

TEST_F(DisplayDeviceTest, OpenWithoutWindowAnswersNoWindowBeforeMakingTheDisplay) {
    EXPECT_EQ(device.Open(nullptr, true, 640, 480, 16), 0x2001001);
    EXPECT_EQ(device.Open(nullptr, false, 640, 480, 16), 0x2001001);
    EXPECT_EQ(made, 0);
    EXPECT_EQ(device.DirectDraw, nullptr);
}

TEST_F(DisplayDeviceTest, OpenReportsEachFailingStepWithItsCode) {
    struct Case {
        bool fullScreen;
        Step step;
        DisplayResult result;
        int32_t code;
    };
    // A step can have several codes: a refused SetMode gives 0x3004105, but 0x3004114 when the
    // mode is unsupported. Steps that belong to one kind of open, such as the clipper for a
    // window, are listed with that kind only.
    const Case cases[] = {
        {true, Step::QueryInterface, DisplayResult::Failed, 0x1001003},
        {true, Step::CooperativeLevel, DisplayResult::Failed, 0x3004102},
        {false, Step::CooperativeLevel, DisplayResult::Failed, 0x3004102},
        {true, Step::SetMode, DisplayResult::Failed, 0x3004105},
        {true, Step::SetMode, DisplayResult::UnsupportedMode, 0x3004114},
        {true, Step::CreatePrimary, DisplayResult::Failed, 0x3004106},
        {true, Step::CreatePrimary, DisplayResult::OutOfVideoMemory, 0x3004115},
        {false, Step::CreatePrimary, DisplayResult::NoHardware, 0x3004113},
        {true, Step::AttachedBackBuffer, DisplayResult::Failed, 0x3004107},
        {false, Step::CreateClipper, DisplayResult::Failed, 0x3004109},
        {false, Step::ClipperWindow, DisplayResult::Failed, 0x3004110},
        {false, Step::AttachClipper, DisplayResult::Failed, 0x3004111},
        {false, Step::AttachClipper, DisplayResult::OutOfMemory, 0x1000001},
        {true, Step::Restore, DisplayResult::Failed, 0x3004112},
        {false, Step::Restore, DisplayResult::Failed, 0x3004112},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "step " << static_cast<int>(c.step) << " full screen " << c.fullScreen);
        configure = [&](HeadlessDisplay& d) { d.FailStep(c.step, c.result); };
        EXPECT_EQ(device.Open(window, c.fullScreen, 640, 480, 16), c.code);
        // Full close, so that the next case gets a new display with its own failure and without
        // this one's.
        device.Close(true);
    }
    // Both off-screen memories refused.
    configure = [](HeadlessDisplay& d) {
        // Both must fail to get 0x3004108; with video memory alone refused, the back surface goes
        // to system memory and the open succeeds.
        d.FailStep(Step::CreateOffScreenVideo, DisplayResult::Failed);
        d.FailStep(Step::CreateOffScreenSystem, DisplayResult::Failed);
    };
    EXPECT_EQ(device.Open(window, false, 640, 480, 16), 0x3004108);
    device.Close(true);
    // The preceding full close left the device without a display, so this Open has to ask the new
    // factory and gets null.
    device.SetFactory([](bool) { return nullptr; });
    EXPECT_EQ(device.Open(window, true, 640, 480, 16), 0x3004101);
}

TEST_F(DisplayDeviceTest, FullScreenSearchesTheDepthChainFromTheAskedDepth) {
    struct Case {
        std::vector<DisplayMode> modes;
        int32_t asked;
        int32_t code;
        int32_t opened;
    };
    // The cases pin the search order. Asked for 24 with 16 and 32 on offer, the device takes 32,
    // so 32 comes before 16; with 16 alone it takes 16. Asked for 0 it takes 16 although 24 and 32
    // are there too. Asked for 8 it does not move on to 32. An empty mode list has its own code,
    // 0x3004103, apart from 0x3004104 for no match.
    const Case cases[] = {
        {{{640, 480, 32, 60}}, 16, 0, 32},
        {{{640, 480, 16, 60}, {640, 480, 24, 60}, {640, 480, 32, 60}}, 0, 0, 16},
        {{{640, 480, 32, 60}}, 8, 0x3004104, 0},
        {{{640, 480, 16, 60}}, 24, 0, 16},
        {{{640, 480, 16, 60}, {640, 480, 32, 60}}, 24, 0, 32},
        {{{640, 480, 16, 60}}, 32, 0, 16},
        {{{640, 480, 24, 60}}, 16, 0, 24},
        {{{800, 600, 16, 60}, {800, 600, 32, 60}}, 16, 0x3004104, 0},
        {{}, 16, 0x3004103, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "asked " << c.asked << " modes " << c.modes.size());
        configure = [&](HeadlessDisplay& d) { d.SetModes(c.modes); };
        EXPECT_EQ(device.Open(window, true, 640, 480, c.asked), c.code);
        if (c.code == 0) {
            EXPECT_EQ(device.Mode.Bits, c.opened);
            // Exactly one mode was set: the depth is picked from the listed modes, not by trying
            // one after another on the display.
            ASSERT_EQ(Display().ModesSet().size(), 1u);
            EXPECT_EQ(Display().ModesSet()[0].bits, c.opened);
            ASSERT_NE(device.BackSurface, nullptr);
            EXPECT_EQ(device.BackSurface->Format().bits, c.opened);
        }
        device.Close(true);
    }
}

TEST_F(DisplayDeviceTest, ModesDifferingOnlyInRefreshAreListedOnce) {
    configure = [](HeadlessDisplay& d) {
        d.SetModes({{640, 480, 16, 60}, {640, 480, 16, 75}, {640, 480, 32, 60}, {640, 480, 16, 60}});
    };
    ASSERT_EQ(device.Open(window, true, 640, 480, 16), 0);
    // A mode is dropped when it equals the one listed just before it. The 75 Hz entry repeats 640
    // x 480 x 16 and goes; the last entry has the same size and depth but follows the 32-bit one,
    // so it stays.
    EXPECT_EQ(device.DisplayModes,
              (std::vector<TDisplayMode>{{640, 480, 16}, {640, 480, 32}, {640, 480, 16}}));
    EXPECT_TRUE(device.IsModeAvailable({640, 480, 32}));
    EXPECT_FALSE(device.IsModeAvailable({640, 480, 24}));
}

// Flips show the chain in turn: with two back buffers the third flip shows the original primary's
// picture, with one back buffer the first picture again.
TEST_F(DisplayDeviceTest, FlipChainFallsBackToOneBackBuffer) {
    for (const bool refuseTwo : {false, true}) {
        SCOPED_TRACE(refuseTwo);
        configure = [&](HeadlessDisplay& d) {
            if (refuseTwo) d.FailStep(Step::CreateFlipChainOf2, DisplayResult::Failed);
        };
        ASSERT_EQ(device.Open(window, true, 640, 480, 32), 0);
        // Drops whatever was shown during the open, so that the indexes below count this test's
        // presents from 0.
        headless->ClearFrames();
        ASSERT_TRUE(device.FillBack(0x111111));
        ASSERT_TRUE(device.Present(false));
        ASSERT_TRUE(device.FillBack(0x222222));
        ASSERT_TRUE(device.Present(false));
        // No fill comes before this flip, so it reveals what the next buffer in the chain already
        // held.
        ASSERT_TRUE(device.Present(false));
        ASSERT_EQ(Frames().size(), 3u);
        EXPECT_EQ(Frames()[0].kind, PresentKind::Flip);
        EXPECT_EQ(Frames()[1].At(0, 0), 0x222222u);
        // With one back buffer, the first flip leaves the primary's old surface to take 0x222222,
        // and the third brings back 0x111111. With two, the third reaches the untouched original
        // primary, which is 0.
        EXPECT_EQ(Frames()[2].At(0, 0), refuseTwo ? 0x111111u : 0u);
        device.Close(true);
    }
}

TEST_F(DisplayDeviceTest, WindowedBackSurfaceFallsBackToSystemMemory) {
    ASSERT_EQ(device.Open(window, false, 640, 480, 16), 0);
    EXPECT_TRUE(device.BackInVideoMemory);
    EXPECT_EQ(device.Mode.Bits, 32);  // the desktop's depth, not the asked one
    // A full close is needed here; otherwise the second open would reuse the first display and the
    // new hook would not run.
    device.Close(true);
    configure = [](HeadlessDisplay& d) {
        d.FailStep(Step::CreateOffScreenVideo, DisplayResult::OutOfVideoMemory);
    };
    ASSERT_EQ(device.Open(window, false, 640, 480, 16), 0);
    EXPECT_FALSE(device.BackInVideoMemory);
    ASSERT_NE(device.BackSurface, nullptr);
    EXPECT_FALSE(device.BackSurface->InVideoMemory());
    // The count belongs to the display made for the second open, so it covers that one windowed
    // open.
    EXPECT_EQ(Display().NotTopmostCount(), 1);
}

// What the application does: a failed full-screen open is closed and opened again in a window, on
// the same display object, with the desktop's mode back.
TEST_F(DisplayDeviceTest, FailedFullScreenOpenFallsBackToAWindow) {
    // The failure stays set on the display object for the whole test. The later windowed open
    // succeeds on the same object because it does not go through this step.
    configure = [](HeadlessDisplay& d) { d.FailStep(Step::AttachedBackBuffer, DisplayResult::Failed); };
    ASSERT_EQ(device.Open(window, true, 640, 480, 16), 0x3004107);
    platform::DisplayBackend* first = device.DirectDraw.get();
    device.Close(false);
    EXPECT_EQ(Display().DesktopRestores(), 1);
    ASSERT_EQ(device.Open(window, false, 640, 480, 16), 0);
    EXPECT_EQ(device.DirectDraw.get(), first);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(Display().CooperativeLevels().back(), false);
    EXPECT_TRUE(device.Clear(0));
    // Gives the device the window's current client area, which the windowed present uses as its
    // target: 100 + 640 = 740 and 50 + 480 = 530.
    device.UpdateClientRect(window);
    EXPECT_TRUE(device.Present(false));
    EXPECT_EQ(Frames().back().kind, PresentKind::Blit);
    EXPECT_EQ(Frames().back().target, (platform::Rect{100, 50, 740, 530}));
    EXPECT_TRUE(device.Present(true));
    EXPECT_EQ(Frames().back().kind, PresentKind::RedrawBlit);
}

TEST_F(DisplayDeviceTest, DrawingIsSafeInEveryState) {
    TDisplayMode mode{640, 480, 16};
    // Runs each drawing call once and expects the given answer, except from Clear and
    // RestorePalette, which answer true even with nothing open.
    const auto everything = [&](bool expectOpen) {
        EXPECT_EQ(device.Present(false), expectOpen);
        EXPECT_EQ(device.Present(true), expectOpen);
        EXPECT_EQ(device.RestoreSurfaces(), expectOpen);
        EXPECT_EQ(device.FillBack(0), expectOpen);
        EXPECT_EQ(device.FillBackRect(TRect(600, 400, 100, 100), 0), expectOpen);
        // After a close BackSurface is null, so this also covers a null source; while open, the
        // back surface is copied onto itself.
        EXPECT_EQ(device.BltFastToBack(0, 0, device.BackSurface, TRect(0, 0, 10, 10), 0), expectOpen);
        EXPECT_TRUE(device.Clear(0));
        EXPECT_TRUE(device.RestorePalette());
        device.FlipToGdi();
    };
    everything(false);
    for (const bool fullScreen : {true, false}) {
        ASSERT_EQ(device.Open(window, fullScreen, mode), 0);
        everything(true);
        // Two closed states are tried: first with the display object kept but its surfaces gone,
        // then with the object gone as well.
        device.Close(false);
        everything(false);
        device.Close(true);
        everything(false);
    }
}

TEST_F(DisplayDeviceTest, LostSurfacesAreRestoredAndTheNextFramePresents) {
    for (const bool fullScreen : {true, false}) {
        SCOPED_TRACE(fullScreen);
        ASSERT_EQ(device.Open(window, fullScreen, 640, 480, 16), 0);
        // Opening restores the surfaces too and so sends the same message; clearing leaves just
        // what the loss below causes.
        messages.clear();
        Display().LoseSurfaces();
        const size_t shown = Frames().size();
        // The present that meets the loss spends itself on restoring and answers false without
        // showing a frame. The caller has to draw and present again.
        EXPECT_FALSE(device.Present(false));
        EXPECT_EQ(Frames().size(), shown);
        EXPECT_EQ(messages, std::vector<uint32_t>{kRestoredMessage});
        EXPECT_FALSE(device.BackSurface->IsLost());
        EXPECT_TRUE(device.Present(false));
        EXPECT_EQ(Frames().size(), shown + 1);
        // A fill meeting a lost surface restores it too.
        Display().LoseSurfaces();
        // The first fill restores the surface but reports failure, since its colour was not
        // written; the repeat succeeds.
        EXPECT_FALSE(device.FillBack(0));
        EXPECT_TRUE(device.FillBack(0));
        // A restore that keeps failing leaves the frame unshown, never stuck.
        Display().FailStep(Step::Restore, DisplayResult::Failed);
        // The failure is set before the loss, so each of the three calls below meets lost surfaces
        // it cannot bring back.
        Display().LoseSurfaces();
        EXPECT_FALSE(device.Present(false));
        EXPECT_FALSE(device.Present(true));
        EXPECT_FALSE(device.RestoreSurfaces());
        device.Close(true);
    }
}

TEST_F(DisplayDeviceTest, BusySurfacesAreWaitedForAFewTimesOnly) {
    ASSERT_EQ(device.Open(window, true, 640, 480, 16), 0);
    // Ten busy answers are within what one present will wait through; the huge count below
    // outlasts its limit.
    Display().SetStillDrawing(10);
    EXPECT_TRUE(device.Present(false));
    // A device that never stops drawing: the frame is dropped instead of waiting for ever.
    Display().SetStillDrawing(1 << 30);
    EXPECT_FALSE(device.Present(false));
    EXPECT_FALSE(device.FillBack(0));
    Display().SetStillDrawing(0);
    EXPECT_TRUE(device.Present(false));
}

TEST_F(DisplayDeviceTest, ClearFillsBothBuffersOfTheFlipChain) {
    ASSERT_EQ(device.Open(window, true, 640, 480, 16), 0);
    EXPECT_TRUE(device.Clear(0xF800));
    // Clear has already put the colour on screen without a separate Present. The flip that follows
    // brings up the other buffer, which must hold the same colour.
    EXPECT_EQ(ShownRaw(), 0xF800u);
    EXPECT_TRUE(device.Present(false));
    EXPECT_EQ(ShownRaw(), 0xF800u);
    // In 5-6-5 form 0xF800 has all five red bits set, which widens to 0xFF0000.
    EXPECT_EQ(Frames().back().At(639, 479), 0xFF0000u);
}

TEST_F(DisplayDeviceTest, CloseTellsTheWindowAndPutsTheDesktopModeBack) {
    ASSERT_EQ(device.Open(window, true, 640, 480, 16), 0);
    messages.clear();
    // The surfaces go and the desktop mode returns, but the display object stays for another Open.
    device.Close(false);
    EXPECT_EQ(messages, std::vector<uint32_t>{kReleasedMessage});
    EXPECT_EQ(device.BackSurface, nullptr);
    EXPECT_EQ(device.PrimarySurface, nullptr);
    ASSERT_NE(device.DirectDraw, nullptr);
    EXPECT_EQ(Display().DesktopRestores(), 1);
    device.Close(true);
    EXPECT_EQ(device.DirectDraw, nullptr);
}

// An 8-bit display keeps a palette (256 entries, all 0, made when its surfaces are restored).
// Putting it back restores a lost primary surface first and fails only while the surface stays
// lost; a display of another depth has no palette and always answers true.
TEST_F(DisplayDeviceTest, RestorePaletteAnswersForTheEightBitPrimarySurface) {
    const struct {
        platform::PixelFormat desktop;
        bool palette;
    } cases[] = {
        {{8, 0, 0, 0}, true},
        {{16, 0xF800, 0x07E0, 0x001F}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.desktop.bits);
        configure = [&](HeadlessDisplay& d) { d.SetDesktopFormat(c.desktop); };
        ASSERT_EQ(device.Open(window, false, 640, 480, 16), 0);
        EXPECT_EQ(device.Palette.size(), c.palette ? 256u : 0u);
        // Compares the number of zero entries with the size, so it holds for 256 zeros and also
        // for the empty palette.
        EXPECT_EQ(std::count(device.Palette.begin(), device.Palette.end(), 0u),
                  static_cast<std::ptrdiff_t>(device.Palette.size()));
        EXPECT_TRUE(device.RestorePalette());

        Display().LoseSurfaces();
        EXPECT_TRUE(device.RestorePalette());
        // At 8 bits the call had to restore the primary surface first; at 16 bits it answered true
        // without touching it, so the surface is still lost.
        EXPECT_EQ(device.PrimarySurface->IsLost(), !c.palette) << "only the palette's surface is restored";

        Display().FailStep(Step::Restore, DisplayResult::Failed);
        Display().LoseSurfaces();
        EXPECT_EQ(device.RestorePalette(), !c.palette);
        device.Close(true);
        EXPECT_TRUE(device.Palette.empty());
    }
}

// The flags are the unscaled blit's: 1 leaves out the source pixels equal to the source surface's
// colour key, 2 writes only over target pixels equal to the back surface's key, 0x10 and 0x20 (wait,
// do not wait) copy every pixel; a key flag on a surface without that key fails the blit.
TEST_F(DisplayDeviceTest, BltFastToBackHonoursItsColourKeyFlags) {
    ASSERT_EQ(device.Open(window, false, 640, 480, 16), 0);
    // Made by the device's display but owned by the test, which releases it before TearDown
    // destroys that display.
    std::unique_ptr<platform::DisplaySurface> source;
    ASSERT_EQ(device.DirectDraw->CreateOffScreen(2, 1, false, &source), DisplayResult::Ok);
    // Source row: 0x000011 (the source key), 0x000022. Back row: 0x0000AA (the back's key), 0x0000BB.
    const auto prepare = [&](bool sourceKey, bool backKey) {
        ASSERT_EQ(device.DirectDraw->Fill(*source, nullptr, 0x000022), DisplayResult::Ok);
        const platform::Rect first{0, 0, 1, 1};
        ASSERT_EQ(device.DirectDraw->Fill(*source, &first, 0x000011), DisplayResult::Ok);
        ASSERT_TRUE(device.FillBack(0x0000BB));
        ASSERT_TRUE(device.FillBackRect(TRect(0, 0, 1, 1), 0x0000AA));
        // The first argument picks the key: false sets the one compared with source pixels, true
        // the one compared with target pixels. Passing nullopt removes a key left by an earlier
        // case.
        source->SetColorKey(false, sourceKey ? std::optional<uint32_t>(0x000011) : std::nullopt);
        device.BackSurface->SetColorKey(true, backKey ? std::optional<uint32_t>(0x0000AA) : std::nullopt);
    };
    const auto backRow = [&] {
        const std::vector<uint32_t> argb = platform::SurfaceToArgb(*device.BackSurface);
        return std::vector<uint32_t>{argb[0], argb[1]};
    };
    const struct {
        uint32_t flags;
        bool sourceKey, backKey;
        bool copied;
        std::vector<uint32_t> row;
    } cases[] = {
        {0x00, true, true, true, {0x000011, 0x000022}},   {0x10, true, true, true, {0x000011, 0x000022}},
        {0x20, true, true, true, {0x000011, 0x000022}},   {0x01, true, false, true, {0x0000AA, 0x000022}},
        {0x02, false, true, true, {0x000011, 0x0000BB}},  {0x03, true, true, true, {0x0000AA, 0x0000BB}},
        {0x11, true, false, true, {0x0000AA, 0x000022}},  {0x01, false, true, false, {0x0000AA, 0x0000BB}},
        {0x02, true, false, false, {0x0000AA, 0x0000BB}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " keys " << c.sourceKey << c.backKey);
        // Blits change the back row, so both rows and both keys are set again for each case.
        prepare(c.sourceKey, c.backKey);
        EXPECT_EQ(device.BltFastToBack(0, 0, source.get(), TRect(0, 0, 2, 1), c.flags), c.copied);
        // Also checked after a failed blit, which must leave the back row untouched.
        EXPECT_EQ(backRow(), c.row);
    }
    source.reset();
}

TEST_F(DisplayDeviceTest, BltFastToBackCopiesACutRectangle) {
    ASSERT_EQ(device.Open(window, false, 640, 480, 16), 0);
    std::unique_ptr<platform::DisplaySurface> source;
    ASSERT_EQ(device.DirectDraw->CreateOffScreen(20, 20, false, &source), DisplayResult::Ok);
    ASSERT_EQ(device.DirectDraw->Fill(*source, nullptr, 0x123456), DisplayResult::Ok);
    ASSERT_TRUE(device.FillBack(0));
    // Reaching past the back surface's corner: only the part inside is written.
    EXPECT_TRUE(device.BltFastToBack(630, 470, source.get(), TRect(0, 0, 20, 20), 0));
    device.UpdateClientRect(window);
    ASSERT_TRUE(device.Present(false));
    // From 630, 470 a 20 x 20 copy would reach 650, 490, so 10 x 10 pixels fit on the 640 x 480
    // surface. The three points are the pixel just outside the copy and its first and last visible
    // ones.
    EXPECT_EQ(Frames().back().At(629, 469), 0u);
    EXPECT_EQ(Frames().back().At(630, 470), 0x123456u);
    EXPECT_EQ(Frames().back().At(639, 479), 0x123456u);
    source.reset();
}

}  // namespace
