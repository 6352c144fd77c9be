/*
 * Checks the window system's message behaviour against the headless back end: which messages a
 * window gets, in what order, and whether they are sent at once or wait in the queue.
 * RecordingProc writes down what arrives, lets the current test react to it and otherwise passes
 * it to DefWindowProc. A typical test makes a window, clears the recording, performs one action,
 * drains the queue where needed and compares the list of messages. Native events, the clock and
 * the screen are faked, so sizes, positions and timer passes are exact numbers.
 */
#include "platform/window/window_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

#include "platform/headless/fake_clock.h"
#include "platform/headless/headless_backend.h"

namespace platform {
namespace {

using headless::ScopedHeadless;

struct Seen {
    WindowHandle window;
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
};

// Every message the test procedure receives, and an optional reaction per message.
std::vector<Seen>* gSeen = nullptr;
// Points to the fixture's react, which a test may set at any moment, even after its window exists.
// A null pointer or an empty function means default handling.
std::function<intptr_t(WindowHandle, uint32_t, uintptr_t, intptr_t)>* gReact = nullptr;

intptr_t RecordingProc(WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) {
    // Recorded before the reaction runs, so messages that the reaction itself causes come later in
    // the list.
    if (gSeen) gSeen->push_back({w, m, wp, lp});
    if (gReact && *gReact) {
        intptr_t r = (*gReact)(w, m, wp, lp);
        // INTPTR_MIN says "not handled". 0 can't serve for that, because it is a real answer, for
        // example to swallow WM_CLOSE.
        if (r != INTPTR_MIN) return r;
    }
    return DefWindowProc(w, m, wp, lp);
}

class WindowSystemTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gSeen = &seen;
        gReact = &react;
        WindowClass cls;
        cls.name = u"TestClass";
        cls.procedure = RecordingProc;
        cls.style = CS_DBLCLKS;
        cls.cursor = IDC_ARROW;
        ASSERT_TRUE(RegisterClass(cls));
    }
    void TearDown() override {
        // The recording and the reaction are destroyed before headless, so a message sent during
        // that last step must no longer find them.
        gSeen = nullptr;
        gReact = nullptr;
    }

    // The default outer size of 646 x 509 leaves a client area of 640 x 480: 646 - 3 - 3 wide and
    // 509 - 26 - 3 high.
    WindowHandle MakeWindow(uint32_t style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, int32_t x = 100,
                            int32_t y = 50, int32_t w = 646, int32_t h = 509) {
        return CreateWindow(WS_EX_APPWINDOW, u"TestClass", u"Caption", style, x, y, w, h, nullptr, 0, 0);
    }

    std::vector<uint32_t> Messages() const {
        std::vector<uint32_t> out;
        for (const auto& s : seen) out.push_back(s.message);
        return out;
    }

    // Dispatches until nothing is left. That includes WM_PAINT, which turns up once the posted
    // messages are through.
    void Drain() {
        Message m;
        while (PeekMessage(m, true)) DispatchMessage(m);
    }

    ScopedHeadless headless;
    std::vector<Seen> seen;
    std::function<intptr_t(WindowHandle, uint32_t, uintptr_t, intptr_t)> react;
};

TEST_F(WindowSystemTest, CreateDeliversCreateSizeMoveBeforeReturning) {
    WindowHandle fromCreate = nullptr;
    react = [&](WindowHandle w, uint32_t m, uintptr_t, intptr_t lp) -> intptr_t {
        if (m == WM_CREATE) {
            fromCreate = w;
            EXPECT_EQ(reinterpret_cast<CreateStruct*>(lp)->createParam, 77);
        }
        return INTPTR_MIN;
    };
    // The class was registered as "TestClass", so the lookup must ignore case. The last argument
    // has to reach WM_CREATE unchanged.
    WindowHandle w = CreateWindow(0, u"testclass", u"Caption", WS_CAPTION, 100, 50, 646, 509, nullptr, 0, 77);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(fromCreate, w);
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{WM_CREATE, WM_SIZE, WM_MOVE}));
    // Client area: outer minus the headless frame {3, 26, 3, 3}.
    EXPECT_EQ(seen[1].lParam, MakeLParam(640, 480));
    // WM_MOVE carries the origin of the client area, not of the frame: 100 + 3 and 50 + 26.
    EXPECT_EQ(seen[2].lParam, MakeLParam(103, 76));
    EXPECT_FALSE(IsWindowVisible(w));
}

TEST_F(WindowSystemTest, CreateFailsForUnknownClassAndRefusedCreate) {
    EXPECT_EQ(CreateWindow(0, u"Nope", u"", 0, 0, 0, 10, 10, nullptr, 0, 0), nullptr);
    react = [](WindowHandle, uint32_t m, uintptr_t, intptr_t) -> intptr_t {
        return m == WM_CREATE ? -1 : INTPTR_MIN;
    };
    EXPECT_EQ(MakeWindow(), nullptr);
    // A procedure that answers WM_CREATE with -1 still gets the two destroy messages and can free
    // what it had set up. WM_SIZE and WM_MOVE are not sent.
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
    EXPECT_EQ(headless->Frames().size(), 0u);
}

TEST_F(WindowSystemTest, ANativeWindowTheBackEndCannotMakeKeepsItsReason) {
    headless->FailNativeWindows("the display refused");
    EXPECT_EQ(MakeWindow(), nullptr);
    // The native window is made before WM_CREATE goes out, so after this failure the procedure has
    // seen nothing.
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(WindowCreationFailure(), u"the display refused");
    headless->FailNativeWindows("");
    EXPECT_NE(MakeWindow(), nullptr);
    // A creation that succeeds leaves no old reason behind.
    EXPECT_EQ(WindowCreationFailure(), u"");
}

// Nothing is left to ask in: the window is destroyed at once, without WM_CLOSE, and a main window's
// WM_DESTROY ends the loop as usual.
TEST_F(WindowSystemTest, ANativeWindowLostFromOutsideIsDestroyedAtOnce) {
    WindowHandle w = MakeWindow();
    ShowWindow(w, SW_SHOW);
    react = [](WindowHandle, uint32_t m, uintptr_t, intptr_t) -> intptr_t {
        if (m == WM_DESTROY) PostQuitMessage(0);
        return INTPTR_MIN;
    };
    seen.clear();
    backend::NotifyNativeWindowLost(w);
    EXPECT_FALSE(IsWindow(w));
    // The native side must be gone as well, not just the handle.
    EXPECT_EQ(headless->Native(w), nullptr);
    const std::vector<uint32_t> messages = Messages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), WM_DESTROY), 1);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), WM_CLOSE), 0);
    Message m;
    ASSERT_TRUE(PeekMessage(m, true));
    EXPECT_EQ(m.message, WM_QUIT);
}

TEST_F(WindowSystemTest, DestroyOrderParentChildAndOwned) {
    WindowHandle top = MakeWindow();
    WindowHandle child =
        CreateWindow(0, u"TestClass", u"child", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, top, 5, 0);
    // With WS_POPUP the parent argument makes top the owner. The popup is not a child, and that
    // gives it a different place in the order below.
    WindowHandle popup = CreateWindow(0, u"TestClass", u"popup", WS_POPUP, 0, 0, 10, 10, top, 0, 0);
    ASSERT_TRUE(child && popup);
    seen.clear();
    EXPECT_TRUE(DestroyWindow(top));
    std::vector<std::pair<WindowHandle, uint32_t>> order;
    for (const auto& s : seen) order.push_back({s.window, s.message});
    // Owned windows are destroyed completely before their owner hears of it. Children go between
    // the parent's WM_DESTROY and WM_NCDESTROY, so the parent can still reach them in the first
    // message and knows they are gone in the second.
    EXPECT_EQ(order, (std::vector<std::pair<WindowHandle, uint32_t>>{{popup, WM_DESTROY},
                                                                     {popup, WM_NCDESTROY},
                                                                     {top, WM_DESTROY},
                                                                     {child, WM_DESTROY},
                                                                     {child, WM_NCDESTROY},
                                                                     {top, WM_NCDESTROY}}));
    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(IsWindow(child));
    // A handle that is already dead is refused.
    EXPECT_FALSE(DestroyWindow(top));
    EXPECT_EQ(headless->Native(top), nullptr);
}

TEST_F(WindowSystemTest, DefWindowProcCloseDestroysAndQuitComesLast) {
    WindowHandle w = MakeWindow();
    react = [](WindowHandle, uint32_t m, uintptr_t, intptr_t) -> intptr_t {
        // The quit request is made while WM_CLOSE is being dispatched, with one message already
        // queued and another still to be posted.
        if (m == WM_DESTROY) PostQuitMessage(3);
        return INTPTR_MIN;
    };
    PostMessage(w, WM_CLOSE, 0, 0);
    // Posted without a window, so destroying w does not drop it.
    PostMessage(nullptr, WM_USER + 1, 9, 0);
    std::vector<uint32_t> retrieved;
    Message m;
    while (PeekMessage(m, true)) {
        retrieved.push_back(m.message);
        if (m.message == WM_QUIT) {
            EXPECT_EQ(m.wParam, 3u);
            break;
        }
        DispatchMessage(m);
        // Posted after the quit request: still comes before WM_QUIT.
        if (m.message == WM_CLOSE) PostMessage(nullptr, WM_USER + 2, 0, 0);
    }
    EXPECT_EQ(retrieved, (std::vector<uint32_t>{WM_CLOSE, WM_USER + 1, WM_USER + 2, WM_QUIT}));
    EXPECT_FALSE(IsWindow(w));
    // WM_QUIT is handed out once and then the queue is empty.
    EXPECT_FALSE(PeekMessage(m, true));
}

TEST_F(WindowSystemTest, PeekWithoutRemoveAndPostToDeadWindow) {
    WindowHandle w = MakeWindow();
    PostMessage(w, WM_USER, 1, 2);
    Message m;
    // A peek without removal leaves the message in place, so the next call finds the same one and
    // the third finds nothing.
    ASSERT_TRUE(PeekMessage(m, false));
    ASSERT_TRUE(PeekMessage(m, true));
    EXPECT_EQ(m.message, WM_USER);
    EXPECT_FALSE(PeekMessage(m, true));
    PostMessage(w, WM_USER, 0, 0);
    DestroyWindow(w);
    EXPECT_FALSE(PeekMessage(m, true)) << "messages of a destroyed window are dropped";
    EXPECT_FALSE(PostMessage(w, WM_USER, 0, 0));
    // Sending to a dead window does not reach a procedure and answers 0.
    EXPECT_EQ(SendMessage(w, WM_USER, 0, 0), 0);
}

TEST_F(WindowSystemTest, PostFromOtherThreadsKeepsEveryMessage) {
    WindowHandle w = MakeWindow();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([w, t] {
            for (int i = 0; i < 200; ++i) PostMessage(w, WM_USER, static_cast<uintptr_t>(t), i);
        });
    }
    // Joining first means that the posts are finished before counting starts: 4 threads with 200
    // messages each make 800.
    for (auto& t : threads) t.join();
    int count = 0;
    Message m;
    while (PeekMessage(m, true)) count += m.message == WM_USER;
    EXPECT_EQ(count, 800);
}

TEST_F(WindowSystemTest, MoveWindowDeliversMoveAndSizeOnlyOnChange) {
    WindowHandle w = MakeWindow();
    struct Case {
        int32_t x, y, w, h;
        std::vector<uint32_t> expected;
    };
    // Each row starts from the rectangle the row before it left behind, and the first repeats the
    // one from MakeWindow. The order therefore matters: the last row changes both position and
    // size, since the window was at (200, 50) with 406 x 329.
    const Case cases[] = {
        {100, 50, 646, 509, {}},
        {200, 50, 646, 509, {WM_MOVE}},
        {200, 50, 406, 329, {WM_SIZE}},
        {10, 20, 646, 509, {WM_MOVE, WM_SIZE}},
    };
    for (const auto& c : cases) {
        seen.clear();
        MoveWindow(w, c.x, c.y, c.w, c.h, false);
        EXPECT_EQ(Messages(), c.expected) << c.x << "," << c.w;
    }
    Rect outer, client;
    GetWindowRect(w, &outer);
    GetClientRect(w, &client);
    // A Rect holds edges, not a size: 10 + 646 = 656 and 20 + 509 = 529.
    EXPECT_EQ(outer, (Rect{10, 20, 656, 529}));
    EXPECT_EQ(client, (Rect{0, 0, 640, 480}));
    // Still the recording of the last row, with the client origin at 10 + 3 and 20 + 26.
    EXPECT_EQ(seen[0].lParam, MakeLParam(13, 46));
    EXPECT_EQ(headless->Native(w)->state.outer, outer);
    // The client origin on the screen maps to (0, 0) and back again.
    Point p{13, 46};
    ScreenToClient(w, &p);
    EXPECT_EQ(p, (Point{0, 0}));
    ClientToScreen(w, &p);
    EXPECT_EQ(p, (Point{13, 46}));
}

TEST_F(WindowSystemTest, MinimizeAndRestoreDeliverMoveAndSizeSynchronously) {
    WindowHandle w = MakeWindow();
    ShowWindow(w, SW_SHOWNORMAL);
    EXPECT_EQ(GetForegroundWindow(), w);
    seen.clear();
    ShowWindow(w, SW_MINIMIZE);
    // More messages may follow, such as those for activation, so just the first two are fixed.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0].message, WM_MOVE);
    EXPECT_EQ(seen[1].message, WM_SIZE);
    EXPECT_EQ(seen[1].wParam, SIZE_MINIMIZED);
    EXPECT_TRUE(IsIconic(w));
    EXPECT_TRUE(headless->Native(w)->state.minimized);
    // Minimizing the active window leaves none in the foreground.
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    Rect outer;
    GetWindowRect(w, &outer);
    // A minimized window is parked far outside the screen, as on Windows. Code that stores window
    // positions has to check IsIconic first.
    EXPECT_EQ(outer.left, -32000);

    seen.clear();
    ShowWindow(w, SW_RESTORE);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0].message, WM_MOVE);
    // The position and size from before minimizing come back, not the parked ones.
    EXPECT_EQ(seen[0].lParam, MakeLParam(103, 76));
    EXPECT_EQ(seen[1].message, WM_SIZE);
    EXPECT_EQ(seen[1].wParam, SIZE_RESTORED);
    EXPECT_EQ(seen[1].lParam, MakeLParam(640, 480));
    EXPECT_EQ(GetForegroundWindow(), w);
}

TEST_F(WindowSystemTest, ShowActivatesAndReportsPreviousVisibility) {
    WindowHandle w = MakeWindow();
    // The result is the visibility before the call, not whether the call worked: false for the
    // first show, true for the second, and true for the hide that follows.
    EXPECT_FALSE(ShowWindow(w, SW_SHOW));
    EXPECT_EQ(Messages().back(), WM_ACTIVATE);
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_TRUE(headless->Native(w)->state.visible);
    EXPECT_TRUE(ShowWindow(w, SW_SHOW));
    EXPECT_TRUE(ShowWindow(w, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(w));
}

TEST_F(WindowSystemTest, NativeEventsArriveAsPostedMessages) {
    WindowHandle w = MakeWindow();
    ShowWindow(w, SW_SHOW);
    seen.clear();
    // The back end reports the client origin, so the outer corner is 300 - 3 = 297 and 200 - 26 =
    // 174. The stored rectangle changes at once, while the messages wait in the queue.
    backend::NotifyMoved(w, {300, 200});
    backend::NotifyFocus(w, false);
    backend::NotifyCloseRequest(w);
    EXPECT_TRUE(seen.empty());
    Rect outer;
    GetWindowRect(w, &outer);
    EXPECT_EQ(outer.left, 297);
    EXPECT_EQ(outer.top, 174);
    // Swallowing WM_CLOSE keeps the window alive; otherwise the default handling would destroy it
    // before the paint arrives.
    react = [](WindowHandle, uint32_t m, uintptr_t, intptr_t) -> intptr_t {
        return m == WM_CLOSE ? 0 : INTPTR_MIN;
    };
    Drain();
    // The paint of the first show comes once the posted messages are through.
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{WM_MOVE, WM_ACTIVATE, WM_ACTIVATEAPP, WM_CLOSE, WM_PAINT,
                                                 WM_ERASEBKGND}));
    EXPECT_EQ(seen[0].lParam, MakeLParam(300, 200));
}

TEST_F(WindowSystemTest, PaintComesWhenQueueIsEmptyAndIsValidated) {
    WindowHandle w = MakeWindow();
    ShowWindow(w, SW_SHOW);
    seen.clear();
    InvalidateRect(w, nullptr, true);
    PostMessage(w, WM_USER, 0, 0);
    Drain();
    // WM_PAINT comes after the posted message although the area was invalidated first. The erase
    // follows it because it is sent while the paint is being handled.
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{WM_USER, WM_PAINT, WM_ERASEBKGND}));
    seen.clear();
    InvalidateRect(w, nullptr, false);
    // UpdateWindow paints at once, without the queue. No erase is sent because the invalidation
    // did not ask for one, and afterwards nothing is left to paint.
    UpdateWindow(w);
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{WM_PAINT}));
    Message m;
    EXPECT_FALSE(PeekMessage(m, true));
}

TEST_F(WindowSystemTest, TimersFireOnTheTickClock) {
    // Both start at 1000, so a timer of 100 is due at 1100. Time stands still between calls to
    // Advance.
    headless::ScopedFakeClocks clocks(1000);
    WindowHandle w = MakeWindow();
    EXPECT_EQ(SetTimer(w, 7, 100, nullptr), 7u);
    Message m;
    EXPECT_FALSE(PeekMessage(m, true));
    clocks.ticks.Advance(100);
    ASSERT_TRUE(PeekMessage(m, true));
    EXPECT_EQ(m.message, WM_TIMER);
    EXPECT_EQ(m.wParam, 7u);
    // The clock has not moved since the timer was taken, so it is not due a second time.
    EXPECT_FALSE(PeekMessage(m, true));
    EXPECT_TRUE(KillTimer(w, 7));
    clocks.ticks.Advance(500);
    EXPECT_FALSE(PeekMessage(m, true));
}

// A timer taken late is next due one interval after it was taken, not after it fell due: the
// passes it missed are not made up.
TEST_F(WindowSystemTest, LateTimerIsNextDueOneIntervalAfterItWasTaken) {
    headless::ScopedFakeClocks clocks(1000);
    WindowHandle w = MakeWindow();
    SetTimer(w, 7, 100, nullptr);
    Message m;
    clocks.ticks.Advance(250);  // due at 1100, taken at 1250
    ASSERT_TRUE(PeekMessage(m, true));
    EXPECT_EQ(m.message, WM_TIMER);
    EXPECT_FALSE(PeekMessage(m, true));
    // 1349 is one short of 1250 + 100. Had the timer kept its old rhythm, a pass would have been
    // due at 1200 or 1300 and would show up here.
    clocks.ticks.Advance(99);
    EXPECT_FALSE(PeekMessage(m, true));
    clocks.ticks.Advance(1);  // 1350
    ASSERT_TRUE(PeekMessage(m, true));
    EXPECT_EQ(m.message, WM_TIMER);
    KillTimer(w, 7);
}

TEST_F(WindowSystemTest, DataSlotsAndStyles) {
    WindowHandle w = MakeWindow();
    // Setting a slot returns its previous value, 0 in a new window.
    EXPECT_EQ(SetWindowLongPtr(w, GWLP_OBJECT, 1234), 0);
    EXPECT_EQ(GetWindowLongPtr(w, GWLP_OBJECT), 1234);
    SetWindowLongPtr(w, GWLP_USERDATA, 99);
    EXPECT_EQ(GetWindowLongPtr(w, GWLP_USERDATA), 99);
    uint32_t style = static_cast<uint32_t>(GetWindowLongPtr(w, GWL_STYLE));
    EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
    // Without a caption the frame goes; the outer rectangle stays and the client area grows.
    SetWindowLongPtr(w, GWL_STYLE, style & ~WS_CAPTION);
    // The new style reaches the native window straight away, but the client area is not worked out
    // again until SetWindowPos is called with SWP_FRAMECHANGED.
    EXPECT_EQ(headless->Native(w)->state.style & WS_CAPTION, 0u);
    seen.clear();
    SetWindowPos(w, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED);
    // Both messages come although moving and sizing are excluded, because they describe the client
    // area: its origin goes from (103, 76) to (100, 50) and its size from 640 x 480 to 646 x 509.
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{WM_MOVE, WM_SIZE}));
    Rect client;
    GetClientRect(w, &client);
    EXPECT_EQ(client, (Rect{0, 0, 646, 509}));
}

TEST_F(WindowSystemTest, MetricsFollowTheFakeScreen) {
    // The first rectangle is the whole screen, the second the work area, here 40 pixels shorter.
    headless->SetScreen({0, 0, 1024, 768}, {0, 0, 1024, 728});
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
    // The largest client area is the work area minus the frame: 3 + 3 in width, 26 + 3 in height.
    EXPECT_EQ(GetSystemMetrics(SM_CXFULLSCREEN), 1024 - 6);
    EXPECT_EQ(GetSystemMetrics(SM_CYFULLSCREEN), 728 - 29);
    EXPECT_EQ(GetSystemMetrics(SM_SWAPBUTTON), 0);
    headless->SetButtonsSwapped(true);
    EXPECT_EQ(GetSystemMetrics(SM_SWAPBUTTON), 1);
}

TEST_F(WindowSystemTest, FindWindowByCaptionIgnoringCase) {
    WindowHandle w = MakeWindow();
    SetWindowText(w, u"Tessaly+");
    EXPECT_EQ(FindWindow(u"", u"tessaly+"), w);
    // The caption matches, but a class name that doesn't fit rules the window out.
    EXPECT_EQ(FindWindow(u"OtherClass", u"Tessaly+"), nullptr);
    EXPECT_EQ(headless->Native(w)->state.caption, u"Tessaly+");
    char16_t buffer[5];
    // Room for five units means four characters and the terminator. The result counts the
    // characters that were copied, not the full length of the caption.
    EXPECT_EQ(GetWindowText(w, buffer, 5), 4);
    EXPECT_EQ(std::u16string(buffer), u"Tess");
}

TEST_F(WindowSystemTest, KeyStateFollowsRetrievedKeyMessages) {
    WindowHandle w = MakeWindow();
    headless->InjectKey(w, VK_LSHIFT, true);
    // The key state moves with the messages the program has taken from the queue, not with the
    // real keyboard, so a handler sees the state that belongs to its message.
    EXPECT_EQ(GetKeyState(VK_SHIFT), 0) << "not retrieved yet";
    Drain();
    // A negative value means the key is down. The left key also counts for the general VK_SHIFT.
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    headless->InjectKey(w, VK_LSHIFT, false);
    Drain();
    EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
}

TEST_F(WindowSystemTest, AltF4AndSysCommandsByDefault) {
    WindowHandle w = MakeWindow();
    ShowWindow(w, SW_SHOW);
    // The last argument holds Alt down. No reaction is set, so DefWindowProc turns the key into a
    // close, and the close destroys the window.
    headless->PressKey(w, VK_F4, true);
    Drain();
    EXPECT_FALSE(IsWindow(w));
}

TEST_F(WindowSystemTest, ImeDetachAndReattach) {
    WindowHandle w = MakeWindow();
    InputContext context = ImmGetContext(w);
    ASSERT_NE(context, 0u);
    // The call hands back the context that was attached before. Keep it, because it is needed to
    // attach the context again; 0 detaches.
    EXPECT_EQ(ImmAssociateContext(w, 0), context);
    EXPECT_EQ(ImmGetContext(w), 0u);
    EXPECT_EQ(ImmAssociateContext(w, context), 0u);
    EXPECT_EQ(ImmGetContext(w), context);
}

TEST_F(WindowSystemTest, CursorHidesOverClientArea) {
    // SetCursor returns the previous cursor, and 0 hides it. That is why the next call returns 0.
    EXPECT_EQ(SetCursor(0), IDC_ARROW);
    EXPECT_FALSE(headless->CursorVisible());
    EXPECT_EQ(SetCursor(LoadCursor(IDC_ARROW)), 0u);
    EXPECT_TRUE(headless->CursorVisible());
    headless->SetCursorPos({-5, 700});
    Point p;
    GetCursorPos(&p);
    // Positions outside the screen are passed on as they are, not clamped.
    EXPECT_EQ(p, (Point{-5, 700}));
}

TEST_F(WindowSystemTest, PresentedFramesAreCapturedAndKept) {
    WindowHandle w = MakeWindow();
    std::vector<uint32_t> pixels(4 * 3, 0xFF112233);
    // Rows are 4 pixels apart although just 3 are shown, so index 5 is x = 1, y = 1. Reading with
    // the width as the distance would put it at x = 2.
    pixels[5] = 0xFFABCDEF;
    PresentFrame(w, pixels.data(), 3, 3, 4);
    ASSERT_EQ(headless->Frames().size(), 1u);
    const auto& frame = headless->Frames()[0];
    EXPECT_EQ(frame.width, 3);
    EXPECT_EQ(frame.At(1, 1), 0xFFABCDEFu);
    EXPECT_EQ(frame.At(0, 1), 0xFF112233u);
}

TEST_F(WindowSystemTest, RaiseRequestRestoresAndActivatesMainWindow) {
    WindowHandle w = MakeWindow();
    ShowWindow(w, SW_SHOW);
    ShowWindow(w, SW_MINIMIZE);
    // The request names no window; the system has to find the main window itself.
    backend::NotifyRaiseRequest();
    Drain();
    EXPECT_FALSE(IsIconic(w));
    EXPECT_EQ(GetForegroundWindow(), w);
    // Showing and minimizing the window before did not count as raising it.
    EXPECT_EQ(headless->Native(w)->raiseCount, 1);
}

}  // namespace
}  // namespace platform
