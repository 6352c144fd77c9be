/*
 * Checks how a program keeps to one running copy and how it shuts down on a termination signal.
 * SingleInstance objects compete for names in the headless back end, and a copy that loses can ask
 * the holder to come forward. A signal is turned into a posted message, WM_CLOSE for a window or
 * WM_QUIT without one, so closing runs through the normal message loop.
 */
#include "platform/window/process.h"

#include <gtest/gtest.h>

#include <csignal>

#include "platform/headless/headless_backend.h"
#include "platform/window/window_backend.h"
#include "platform/window/window_system.h"

namespace platform {
namespace {

using headless::ScopedHeadless;

TEST(ProcessTest, OneHolderPerNameUntilReleased) {
    ScopedHeadless headless;
    SingleInstance first, second;
    EXPECT_TRUE(first.Acquire(u"Tessaly+"));
    EXPECT_FALSE(first.Acquire(u"Pellory Day")) << "one name per holder";
    EXPECT_FALSE(second.Acquire(u"Tessaly+"));
    EXPECT_TRUE(second.Acquire(u"Pellory Day"));
    first.Release();
    EXPECT_FALSE(first.Held());
    // The temporary gives the name back at the end of the statement, so it does not stay taken.
    EXPECT_TRUE(SingleInstance().Acquire(u"Tessaly+")) << "released names are free (and freed again)";
    EXPECT_FALSE(SingleInstance().Acquire(u""));
}

TEST(ProcessTest, PreRegisteredCopyIsRunningAndIsAskedToComeForward) {
    ScopedHeadless headless;
    // Stands in for another process that already holds the name.
    headless->PreRegisterInstance(u"Tessaly+");
    SingleInstance instance;
    EXPECT_FALSE(instance.Acquire(u"Tessaly+"));
    RequestRaise(u"Tessaly+");
    ASSERT_EQ(headless->RaiseRequests().size(), 1u);
    EXPECT_EQ(headless->RaiseRequests()[0], u"Tessaly+");
}

intptr_t ClosingProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return DefWindowProc(window, message, wParam, lParam);
}

TEST(ProcessTest, TerminationSignalClosesTheMainWindowAsAUserWould) {
    ScopedHeadless headless;
    WindowClass windowClass;
    windowClass.name = u"Main";
    windowClass.procedure = ClosingProc;
    ASSERT_TRUE(RegisterClass(windowClass));
    WindowHandle main = CreateWindow(0, u"Main", u"Tessaly+", WS_CAPTION, 0, 0, 100, 100, nullptr, 0, 0);
    ASSERT_NE(main, nullptr);

    CloseOnTerminationSignals();
    // raise returns after the handler has run, so the request can be looked for right away.
    std::raise(SIGTERM);
    // The handlers belong to the whole process; putting the defaults back lets later tests be
    // interrupted as usual.
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    Message message;
    ASSERT_TRUE(PeekMessage(message, true));
    EXPECT_EQ(message.window, main);
    EXPECT_EQ(message.message, WM_CLOSE);
    EXPECT_EQ(message.wParam, kCloseOnTerminationSignal) << "told apart from the close button";
    DispatchMessage(message);
    EXPECT_FALSE(IsWindow(main)) << "the default close destroys the window";

    backend::RequestTerminationForTest();
    ASSERT_TRUE(PeekMessage(message, true));
    EXPECT_EQ(message.message, WM_QUIT) << "without a window the loop is told to end";
    EXPECT_EQ(message.wParam, 0u);
}

}  // namespace
}  // namespace platform
