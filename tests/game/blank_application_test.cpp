/*
 * Runs a blank application against a headless backend and fake clocks, and checks which frames it
 * presents and when it stops. One test drives the whole shell: a window hook counts frame ticks
 * down and posts the close that lets the run return. The other calls the application's frame step
 * directly, while the window is shown, minimised and destroyed.
 */
#include "game/blank_application.h"

#include <gtest/gtest.h>

#include "foundation/app/window.h"
#include "platform/headless/fake_clock.h"
#include "platform/headless/headless_backend.h"

namespace {

using namespace platform;

// Closes the main window as a user would after a number of frame ticks.
void CloseAfterTicks(TWindow* window, uint32_t message, uintptr_t, intptr_t, uintptr_t user) {
    if (message != WM_FRAME_TICK) return;
    // Counts down in the caller's int: from 3 it goes 2, 1, 0, so the third tick posts the close.
    // Later ticks go negative and post nothing more.
    if (--*reinterpret_cast<int*>(user) == 0) PostMessage(window->GetHwnd(), WM_CLOSE, 0, 0);
}

class BlankShell : public TAppShell {
  public:
    explicit BlankShell(int& ticksLeft)
        : TAppShell(u"Pellory Day", std::make_unique<TBlankApplication>(), u"VELTRA", u"Pellory Day"),
          ticksLeft_(ticksLeft) {}
    std::unique_ptr<TWindow> CreateMainWindow() override {
        auto window = std::make_unique<TWindow>(u"VELTRA TSY KIRRA CLASS");
        window->SetSize(TBlankApplication::kFrameWidth, TBlankApplication::kFrameHeight);
        // Taking the address of a reference member gives the test's own int, so that int must
        // outlive the window.
        window->AddHook(&CloseAfterTicks, reinterpret_cast<uintptr_t>(&ticksLeft_));
        return window;
    }

  private:
    int& ticksLeft_;
};

TEST(BlankApplication, PresentsBlankFramesUntilTheWindowCloses) {
    headless::ScopedFakeClocks clocks;
    headless::ScopedHeadless backend;
    int ticksLeft = 3;
    BlankShell shell(ticksLeft);
    // Unsigned, so the difference taken after the run holds even if the tick count wraps.
    const uint32_t start = TimeGetTime();
    EXPECT_EQ(shell.Run(kProgramInstance, 0, u"", SW_SHOWNORMAL), 0);
    // Three frames, each 16 ms after the one before.
    EXPECT_GE(TimeGetTime() - start, 2 * TBlankApplication::kFrameMilliseconds);
    const auto& frames = backend->Frames();
    ASSERT_EQ(frames.size(), 3u);
    for (const auto& frame : frames) {
        EXPECT_EQ(frame.width, 640);
        EXPECT_EQ(frame.height, 480);
        EXPECT_EQ(frame.At(0, 0), TBlankApplication::kFrameColour);
        EXPECT_EQ(frame.At(639, 479), TBlankApplication::kFrameColour);
    }
    EXPECT_EQ(FindWindow(u"VELTRA TSY KIRRA CLASS", u"Pellory Day"), nullptr);  // the window is gone
    EXPECT_TRUE(backend->MessageBoxes().empty());
}

TEST(BlankApplication, NothingIsPresentedWhileMinimised) {
    headless::ScopedFakeClocks clocks;
    headless::ScopedHeadless backend;
    TBlankApplication application;
    TWindow window(u"Blank");
    window.SetSize(640, 480);
    ASSERT_EQ(window.Create(nullptr, 0, 0), 0);
    ASSERT_TRUE(application.Init(kProgramInstance, &window));
    EXPECT_TRUE(application.RunFrame());
    // Sent, not posted, so the window has handled it before the next frame runs; the count stays
    // at the first frame's 1.
    SendMessage(window.GetHwnd(), WM_SIZE, SIZE_MINIMIZED, 0);
    EXPECT_TRUE(application.RunFrame());
    EXPECT_EQ(backend->Frames().size(), 1u);
    window.Destroy();
    EXPECT_TRUE(application.RunFrame());  // no window: nothing to present, the program still runs
    EXPECT_EQ(backend->Frames().size(), 1u);
}

}  // namespace
