// The game program in a real window on a private Xvfb, on a copy of the build's demo data: its
// caption, class and icon, and the close button's question answered No, then Yes.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/resources/resources.h"
#include "tests/support/game_on_xvfb.h"
#include "tools/sdl_probe/x11_harness.h"

namespace {

class GameWindowTest : public testing::Test {
  protected:
    void SetUp() override {
        if (!sdltest::FindInPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        if (!sdltest::FindInPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
        ASSERT_NO_FATAL_FAILURE(folder_.Fill());
        xvfb_ = std::make_unique<sdltest::Xvfb>();
        ASSERT_TRUE(xvfb_->Ok()) << "Xvfb did not start";
        game_ = StartGameOnXvfb(folder_, *xvfb_);
        ASSERT_TRUE(game_->Started());
    }

    // The game's window once it is shown.
    Window FindGameWindow() {
        const std::vector<Window> found = WaitForGameWindows(*xvfb_, *game_);
        return found.size() == 1 ? found[0] : 0;
    }
    // The key typed into the focused window, as a hand types it.
    void Type(Window window, const std::string& key) {
        ASSERT_EQ(Xdo("windowfocus --sync " + std::to_string(window)), 0);
        ASSERT_EQ(Xdo("key " + key), 0);
    }
    // True when the game is still running after a while in which it could have ended.
    bool StillRunningAfterAWhile() {
        return !sdltest::WaitFor([&] { return !game_->Running(); }, 1500);
    }
    int Xdo(const std::string& arguments) { return sdltest::Xdotool(xvfb_->Name(), arguments); }

    GameDemoFolder folder_;
    std::unique_ptr<sdltest::Xvfb> xvfb_;
    std::unique_ptr<sdltest::Child> game_;
};

TEST_F(GameWindowTest, TheGameWindowHasItsCaptionClassAndIconAndItsCloseButtonAsksFirst) {
    const Window window = FindGameWindow();
    ASSERT_NE(window, 0u) << game_->Log();
    EXPECT_EQ(sdltest::WindowCaption(xvfb_->Dpy(), window), "Tessaly+");
    EXPECT_EQ(sdltest::WindowClass(xvfb_->Dpy(), window).second, "VELTRA TSY CLASS");
    const platform::IconImage* icon = platform::FindIcon(platform::kGameIconId);
    ASSERT_NE(icon, nullptr);
    std::vector<uint32_t> offered = {static_cast<uint32_t>(icon->width), static_cast<uint32_t>(icon->height)};
    offered.insert(offered.end(), icon->argb.begin(), icon->argb.end());
    EXPECT_EQ(sdltest::WindowIcons(xvfb_->Dpy(), window), offered);

    // The close button asks; No keeps the game.
    sdltest::SendDeleteWindow(xvfb_->Dpy(), window);
    ASSERT_TRUE(StillRunningAfterAWhile()) << "closed without asking\n" << game_->Log();
    ASSERT_NO_FATAL_FAILURE(Type(window, "n"));
    ASSERT_TRUE(StillRunningAfterAWhile()) << "No ended the game\n" << game_->Log();

    // Asked again, Yes ends it normally.
    sdltest::SendDeleteWindow(xvfb_->Dpy(), window);
    ASSERT_TRUE(StillRunningAfterAWhile()) << "closed without asking\n" << game_->Log();
    ASSERT_NO_FATAL_FAILURE(Type(window, "y"));
    EXPECT_EQ(game_->WaitExit(), 0) << game_->Log();
}

}  // namespace
