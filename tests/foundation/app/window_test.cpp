/*
 * Exercises TWindow on a headless platform backend with fake clocks, so messages, placement and
 * message boxes can be checked without a real desktop. ProbeWindow's handlers and the recording
 * hook append text lines to one log owned by the fixture, which turns the order of calls between
 * hooks and handlers into a single list to compare. Tests build a window, send it messages
 * synchronously, then read back the log, the window's own getters or the platform's view of the
 * handle. Creating a window already writes to the log, so tests clear it before comparing it as a
 * whole.
 */
#include "foundation/app/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/app/app_shell.h"
#include "platform/headless/fake_clock.h"
#include "platform/headless/headless_backend.h"

namespace {

using namespace platform;

using Log = std::vector<std::string>;

// Records the handlers it serves.
class ProbeWindow : public TWindow {
  public:
    // The log is held by reference and must outlive the window. The name goes to the base class,
    // which also registers the window class under it: GetClassInfo finds u"ProbeWindow" after
    // Create.
    explicit ProbeWindow(Log& log, std::u16string name = u"ProbeWindow")
        : TWindow(std::move(name)), log_(log) {}

    intptr_t OnCreate() override {
        // Records whether the handle is already stored in the object while the creation message is
        // still being handled.
        log_.push_back(GetHwnd() ? "create with handle" : "create without handle");
        // With 0 the creation goes through; CreateFailures sets -1, which makes Create return
        // kWindowCreateFailed.
        return createResult;
    }
    // Answering false makes Create report failure although OnCreate accepted the window.
    bool OnAfterCreate() override { return afterCreateResult; }
    void OnDestroy() override { log_.push_back("destroy"); }
    void OnLButtonDown(uintptr_t keys, int32_t x, int32_t y) override {
        // The coordinates are logged as signed numbers, so a position left of the client area must
        // arrive as -5 and not as 65531.
        log_.push_back("lbutton " + std::to_string(keys) + " " + std::to_string(x) + "," + std::to_string(y));
    }
    void OnMouseWheel(uint32_t keys, int32_t delta, int32_t x, int32_t y) override {
        log_.push_back("wheel " + std::to_string(keys) + " " + std::to_string(delta) + " " +
                       std::to_string(x) + "," + std::to_string(y));
    }
    intptr_t OnCommand(uint32_t code, uint32_t id, intptr_t control) override {
        log_.push_back("command " + std::to_string(code) + " " + std::to_string(id) + " " +
                       std::to_string(control));
        // The handlers return distinct values (5 here, 9 for MCI, 3 for activation), so a test can
        // see that SendMessage hands back the result of the right handler.
        return 5;
    }
    intptr_t OnMciSuccessful(uint32_t device) override { return Mci("successful", device); }
    intptr_t OnMciSuperseded(uint32_t device) override { return Mci("superseded", device); }
    intptr_t OnMciAborted(uint32_t device) override { return Mci("aborted", device); }
    intptr_t OnMciFailure(uint32_t device) override { return Mci("failure", device); }
    // True means the key was handled, and MessageSwitch expects SendMessage to give 0 for it.
    bool OnSysKeyDown(uintptr_t key, intptr_t) override { return key == VK_F10; }
    intptr_t OnMouseActivate(WindowHandle, uint32_t hit, uint32_t mouse) override {
        log_.push_back("activate " + std::to_string(hit) + " " + std::to_string(mouse));
        return 3;
    }
    void OnBeforeMessageBox() override { log_.push_back("before box"); }
    void OnAfterMessageBox() override { log_.push_back("after box"); }

    intptr_t createResult = 0;
    bool afterCreateResult = true;

  private:
    // The four MCI handlers share this line format and result, so the word in the log is what
    // tells which one the window chose.
    intptr_t Mci(const char* what, uint32_t device) {
        log_.push_back(std::string("mci ") + what + " " + std::to_string(device));
        return 9;
    }
    Log& log_;
};

// The address of a record travels through AddHook as the integer user value. One hook function can
// therefore serve several registrations and still log which of them was called.
struct HookRecord {
    Log* log;
    std::string name;
};

// Turns the user value back into its record and logs the name with the message number, ignoring
// the other arguments.
void RecordingHook(TWindow*, uint32_t message, uintptr_t, intptr_t, uintptr_t user) {
    auto* record = reinterpret_cast<HookRecord*>(user);
    record->log->push_back(record->name + " " + std::to_string(message));
}

class WindowTest : public ::testing::Test {
  protected:
    // Builds a live window. Caption and size are set before Create, which has to pick up the
    // stored values; a width of 0 leaves the size unset. The check is an EXPECT because gtest's
    // ASSERT macros need a function returning void.
    std::unique_ptr<ProbeWindow> Make(int32_t width = 640, int32_t height = 480) {
        auto window = std::make_unique<ProbeWindow>(log);
        window->SetCaption(u"Probe");
        if (width) window->SetSize(width, height);
        EXPECT_EQ(window->Create(nullptr, 0, 0), 0);
        return window;
    }
    // Gives the rectangle including the frame, while the sizes passed to SetSize and MoveResize
    // describe the client area.
    Rect Outer(const TWindow& window) {
        Rect rect;
        window.GetWindowRect(&rect);
        return rect;
    }

    // Windows are locals of the test bodies, so they are destroyed before these members. The
    // backend is declared after the clocks and therefore goes away before them.
    headless::ScopedFakeClocks clocks;
    headless::ScopedHeadless backend;
    Log log;
};

TEST_F(WindowTest, HooksSeeEveryMessageFirstAndTwiceWhenRegisteredTwice) {
    auto window = Make();
    HookRecord a{&log, "a"};
    HookRecord b{&log, "b"};
    window->AddHook(&RecordingHook, reinterpret_cast<uintptr_t>(&a));
    window->AddHook(&RecordingHook, reinterpret_cast<uintptr_t>(&b));
    // The same function and user value a second time: this adds a third call instead of being
    // merged with the first registration.
    window->AddHook(&RecordingHook, reinterpret_cast<uintptr_t>(&a));
    log.clear();
    // MakeLParam packs x and y into 16-bit halves, so -5 travels as 0xFFFB and must be
    // sign-extended on arrival. 513 in the expected log is WM_LBUTTONDOWN, and the handler's line
    // comes after those of all three hooks.
    SendMessage(window->GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(-5, 7));
    EXPECT_EQ(log, (Log{"a 513", "b 513", "a 513", "lbutton 1 -5,7"}));

    log.clear();
    // The tick reaches the hooks as message 1126, and no handler of the window adds a line.
    window->SendFrameTick();
    EXPECT_EQ(log, (Log{"a 1126", "b 1126", "a 1126"}));

    // One call removes both registrations that match function and user value, so the count drops
    // from 3 to 1.
    window->RemoveHook(&RecordingHook, reinterpret_cast<uintptr_t>(&a));
    EXPECT_EQ(window->GetHookCount(), 1u);
    log.clear();
    window->SendFrameTick();
    EXPECT_EQ(log, (Log{"b 1126"}));
}

TEST_F(WindowTest, FrameTickIsNotAWindowMessage) {
    auto window = Make();
    // Drops what the backend recorded during creation, so that whatever is listed afterwards came
    // from the tick.
    backend->ClearDelivered();
    window->SendFrameTick();  // no hooks: nothing at all happens
    for (const auto& delivered : backend->Delivered()) EXPECT_NE(delivered.message.message, WM_FRAME_TICK);
    EXPECT_TRUE(backend->Delivered().empty());
}

// Removes its own registrations while the window is still walking its hooks. The user value points
// to the call counter and is also part of the key for the removal.
void SelfRemovingHook(TWindow* window, uint32_t, uintptr_t, intptr_t, uintptr_t user) {
    ++*reinterpret_cast<int*>(user);
    window->RemoveHook(&SelfRemovingHook, user);
}

TEST_F(WindowTest, HookMayRemoveItselfWhileHooksRun) {
    auto window = Make();
    int calls = 0;
    window->AddHook(&SelfRemovingHook, reinterpret_cast<uintptr_t>(&calls));
    window->AddHook(&SelfRemovingHook, reinterpret_cast<uintptr_t>(&calls));
    // The first call removes both registrations, so the walk must notice that the second is gone.
    // The next tick finds no hooks, and the counter stays at 1.
    window->SendFrameTick();
    window->SendFrameTick();
    EXPECT_EQ(calls, 1);  // the second registration was removed by the first call
    EXPECT_EQ(window->GetHookCount(), 0u);
}

TEST_F(WindowTest, FirstMessageReachesTheObjectBeforeCreateReturns) {
    auto window = Make();
    ASSERT_FALSE(log.empty());
    // OnCreate runs inside Create, and the handle has to be in the object by then, not just after
    // Create has returned.
    EXPECT_EQ(log.front(), "create with handle");
    EXPECT_EQ(GetWindowText(window->GetHwnd()), u"Probe");
    WindowClass windowClass;
    ASSERT_TRUE(GetClassInfo(u"ProbeWindow", &windowClass));
    // The comparison is exact, so a further class style bit would fail the test. The window style
    // below is masked first and may carry other bits.
    EXPECT_EQ(windowClass.style, CS_DBLCLKS);
    EXPECT_EQ(GetWindowLongPtr(window->GetHwnd(), GWL_STYLE) & (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX),
              static_cast<intptr_t>(WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX));
}

// Covers two points of failure: OnAfterCreate refusing a window that was made, and OnCreate
// returning -1 while it is being made.
TEST_F(WindowTest, CreateFailures) {
    auto refusing = std::make_unique<ProbeWindow>(log, u"Refusing");
    refusing->afterCreateResult = false;
    EXPECT_EQ(refusing->Create(nullptr, 0, 0), kWindowCreateFailed);
    auto failing = std::make_unique<ProbeWindow>(log, u"Failing");
    failing->createResult = -1;
    EXPECT_EQ(failing->Create(nullptr, 0, 0), kWindowCreateFailed);
    // OnCreate ran with a handle, so the failed creation has to clear it again.
    EXPECT_EQ(failing->GetHwnd(), nullptr);
}

TEST_F(WindowTest, DefaultPositionCentresTheClientArea) {
    auto window = Make(640, 480);
    Rect client;
    ASSERT_TRUE(window->GetClientRect(&client));
    // The requested size is that of the client area; the outer window is larger by its frame.
    EXPECT_EQ(client.Width(), 640);
    EXPECT_EQ(client.Height(), 480);
    const Rect outer = Outer(*window);
    const int32_t screenWidth = GetSystemMetrics(SM_CXFULLSCREEN);
    const int32_t screenHeight = GetSystemMetrics(SM_CYFULLSCREEN);
    // The position follows from the outer size. With a screen width of 1000 and an outer width of
    // 650, left would be (1000 - 650) / 2 = 175.
    EXPECT_EQ(outer.left, (screenWidth - outer.Width()) / 2);
    EXPECT_EQ(outer.top, (screenHeight - outer.Height()) / 2);
}

TEST_F(WindowTest, Placement) {
    auto window = Make(640, 480);
    const int32_t screenWidth = GetSystemMetrics(SM_CXFULLSCREEN);
    const int32_t screenHeight = GetSystemMetrics(SM_CYFULLSCREEN);
    // Here width and height are client sizes, while left and top describe the outer window. The
    // field fits is the expected return value, which says whether the window fits the screen and
    // not whether it was moved.
    struct Case {
        int32_t x, y, width, height;
        bool force;
        bool fits;
        int32_t left, top;  // expected outer position afterwards
    };
    const Rect start = Outer(*window);
    // The frame is measured on the live window instead of assumed. On a screen 1024 wide with a
    // frame of 6, a window pulled back from the right edge would have left = 1024 - 640 - 6 = 378.
    const int32_t frameWidth = start.Width() - 640;
    const int32_t frameHeight = start.Height() - 480;
    const Case cases[] = {
        {10, 20, 640, 480, false, true, 10, 20},
        // Past the right and bottom edges: pulled back inside.
        {screenWidth, screenHeight, 640, 480, false, true, screenWidth - 640 - frameWidth,
         screenHeight - 480 - frameHeight},
        // Left of and above the screen: at 0.
        {-50, -60, 640, 480, false, true, 0, 0},
        // Larger than the screen: does not fit and stays where it was unless forced...
        {100, 100, screenWidth + 500, 480, false, false, 0, 0},
        // ...and when forced it is placed at 0, not off to one side.
        {100, 100, screenWidth + 500, screenHeight + 500, true, false, 0, 0},
    };
    for (const Case& c : cases) {
        const Rect before = Outer(*window);
        EXPECT_EQ(window->MoveResize(c.x, c.y, c.width, c.height, true, c.force), c.fits) << c.x;
        const Rect after = Outer(*window);
        // An unforced window that does not fit must keep its whole rectangle, so it is compared
        // with the state before the call, and the left and top of its row are not used.
        if (!c.fits && !c.force) {
            EXPECT_EQ(after, before);
            continue;
        }
        EXPECT_EQ(after.left, c.left) << c.x;
        EXPECT_EQ(after.top, c.top) << c.x;
        Rect client;
        window->GetClientRect(&client);
        EXPECT_EQ(client.Width(), c.width) << c.x;
    }
    // Centring a window wider than the screen: signed halving puts it at 0.
    EXPECT_FALSE(window->MoveResizeCentred(screenWidth + 100, 300, true, true, true));
    // The outer width exceeds the screen by at least 100, so the centred offset is -50 or less;
    // the left edge must still end at 0.
    EXPECT_EQ(Outer(*window).left, 0);
    // Zero sizes keep the current size.
    window->MoveResize(0, 0, 640, 480, true, true);
    const Rect sized = Outer(*window);
    // Just the size is kept here; the position still changes, to left = 5.
    window->MoveResize(5, 6, 0, 0, true, true);
    EXPECT_EQ(Outer(*window).Width(), sized.Width());
    EXPECT_EQ(Outer(*window).left, 5);
}

TEST_F(WindowTest, SettersStoreAndApplyOnALiveWindow) {
    // Before Create the setters return 0 and store their values for the getters. On the live
    // window below, SetCaption returns non-zero and the new text reaches the platform window.
    ProbeWindow unborn(log, u"Unborn");
    EXPECT_EQ(unborn.SetCaption(u"later"), 0);
    EXPECT_EQ(unborn.SetPosition(1, 2), 0);
    EXPECT_EQ(unborn.SetSize(300, 200), 0);
    EXPECT_EQ(unborn.GetCaption(), u"later");
    EXPECT_EQ(unborn.GetX(), 1);
    EXPECT_EQ(unborn.GetWidth(), 300);

    auto window = Make(640, 480);
    EXPECT_NE(window->SetCaption(u"Tessaly+"), 0);
    EXPECT_EQ(GetWindowText(window->GetHwnd()), u"Tessaly+");
    window->SetPosition(30, 40);
    EXPECT_EQ(Outer(*window).left, 30);
    window->SetSize(320, 240);
    Rect client;
    window->GetClientRect(&client);
    EXPECT_EQ(client.Width(), 320);
    EXPECT_EQ(client.Height(), 240);
    // Resizing must not move the window: left is still the 30 set by SetPosition.
    EXPECT_EQ(Outer(*window).left, 30);
}

TEST_F(WindowTest, OperationsWithoutAWindowDoNothing) {
    ProbeWindow unborn(log, u"Unborn");
    Rect rect{1, 2, 3, 4};
    // Filled with recognisable values, so the check near the end can show that the failed
    // conversions left the point untouched.
    Point point{5, 6};
    EXPECT_FALSE(unborn.Show(SW_SHOW));
    EXPECT_FALSE(unborn.IsVisible());
    EXPECT_FALSE(unborn.Destroy());
    EXPECT_FALSE(unborn.MoveResize(0, 0, 100, 100, true, true));
    EXPECT_FALSE(unborn.MoveResizeCentred(100, 100, true, true, true));
    EXPECT_FALSE(unborn.GetWindowRect(&rect));
    EXPECT_FALSE(unborn.GetClientRect(&rect));
    EXPECT_FALSE(unborn.ScreenToClient(&point));
    EXPECT_FALSE(unborn.GetCursorPos(&point));
    EXPECT_FALSE(unborn.IsForeground());
    EXPECT_FALSE(unborn.InvalidateRect(nullptr, true));
    EXPECT_FALSE(unborn.UpdateWindow());
    EXPECT_EQ(unborn.GetDC(), nullptr);
    EXPECT_EQ(unborn.SetTimer(1, 10, nullptr), 0u);
    // These calls have no result to check; they must simply return without a handle.
    unborn.ImeOff();
    unborn.ImeOn();
    EXPECT_EQ(point, (Point{5, 6}));
    // The static form takes a window pointer and answers null for null, so callers may pass an
    // optional window.
    EXPECT_EQ(TWindow::GetHwnd(nullptr), nullptr);
}

TEST_F(WindowTest, MessageSwitch) {
    auto window = Make();
    const WindowHandle hwnd = window->GetHwnd();
    log.clear();
    // The result 1 tells the platform that the background has been dealt with, and no probe
    // handler is involved.
    EXPECT_EQ(SendMessage(hwnd, WM_ERASEBKGND, 0, 0), 1);
    EXPECT_TRUE(log.empty());
    // The wheel distance sits in the high word, where -240 is 0xFF10, so it needs sign extension
    // just as the coordinates do. The low word carries the key flags, 8 for MK_CONTROL.
    EXPECT_EQ(SendMessage(hwnd, WM_MOUSEWHEEL, MakeWParam(MK_CONTROL, static_cast<uint32_t>(-240)),
                          MakeLParam(-3, 4)),
              0);
    // The low word is the id (1001) and the high word the code (0x300 = 768); OnCommand receives
    // the code first.
    EXPECT_EQ(SendMessage(hwnd, WM_COMMAND, MakeWParam(1001, 0x300), 77), 5);
    // The wParam values 1, 2, 4 and 8 select the four MCI handlers. The device is the low word of
    // lParam, so 0x10005 arrives as device 5.
    EXPECT_EQ(SendMessage(hwnd, MM_MCINOTIFY, 1, 0x10005), 9);
    EXPECT_EQ(SendMessage(hwnd, MM_MCINOTIFY, 2, 6), 9);
    EXPECT_EQ(SendMessage(hwnd, MM_MCINOTIFY, 4, 7), 9);
    EXPECT_EQ(SendMessage(hwnd, MM_MCINOTIFY, 8, 8), 9);
    EXPECT_EQ(SendMessage(hwnd, WM_MOUSEACTIVATE, 0, MakeLParam(HTCLIENT, WM_LBUTTONDOWN)), 3);
    EXPECT_EQ(log, (Log{"wheel 8 -240 -3,4", "command 768 1001 77", "mci successful 5", "mci superseded 6",
                        "mci aborted 7", "mci failure 8", "activate 1 513"}));
    EXPECT_EQ(SendMessage(hwnd, WM_SYSKEYDOWN, VK_F10, 0), 0);  // handled: no menu loop

    EXPECT_FALSE(window->IsMinimized());
    // The minimized state follows the messages: SIZE_MINIMIZED sets it, and either an activation
    // of the application or SIZE_RESTORED clears it.
    SendMessage(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
    EXPECT_TRUE(window->IsMinimized());
    SendMessage(hwnd, WM_ACTIVATEAPP, 1, 0);
    EXPECT_FALSE(window->IsMinimized());
    SendMessage(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
    SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, 0);
    EXPECT_FALSE(window->IsMinimized());
    SendMessage(hwnd, WM_ENTERSIZEMOVE, 0, 0);
    EXPECT_TRUE(window->IsInSizeMove());
    SendMessage(hwnd, WM_EXITSIZEMOVE, 0, 0);
    EXPECT_FALSE(window->IsInSizeMove());
    EXPECT_EQ(SendMessage(hwnd, WM_POWERBROADCAST, 0, 0), 1);
}

TEST_F(WindowTest, MessageBoxIsBracketedBy1124And1125) {
    // The shell is not passed to the window. Its existence during the test is enough for the box
    // without a caption to take the shell's second argument as its title.
    TAppShellBase shell(u"VELTRA", u"Tessaly+");
    auto window = Make();
    HookRecord hook{&log, "hook"};
    window->AddHook(&RecordingHook, reinterpret_cast<uintptr_t>(&hook));
    // Queued answers are used in order, IDNO for the first box and IDOK for the second.
    backend->QueueMessageBoxAnswer(IDNO);
    backend->QueueMessageBoxAnswer(IDOK);
    log.clear();
    EXPECT_EQ(window->MessageBox(u"要結束遊戲。這樣可以嗎？", MB_YESNO), IDNO);
    // On both sides of the box the hook comes first: 1124 before OnBeforeMessageBox, then 1125
    // before OnAfterMessageBox.
    EXPECT_EQ(log, (Log{"hook 1124", "before box", "hook 1125", "after box"}));
    EXPECT_EQ(window->MessageBox(u"text", u"caption", MB_OK), IDOK);
    const auto& boxes = backend->MessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, u"要結束遊戲。這樣可以嗎？");
    EXPECT_EQ(boxes[0].caption, u"Tessaly+");  // the shell's title
    EXPECT_EQ(boxes[0].type, MB_YESNO);
    EXPECT_EQ(boxes[0].owner, window->GetHwnd());
    EXPECT_EQ(boxes[1].caption, u"caption");
}

TEST_F(WindowTest, DestroyClearsTheHandleAndDeletingALiveWindowDestroysIt) {
    auto window = Make();
    // The raw handle is kept because the object forgets its own one on Destroy, and the test still
    // has to ask the platform about it.
    const WindowHandle first = window->GetHwnd();
    EXPECT_TRUE(window->Destroy());
    EXPECT_EQ(window->GetHwnd(), nullptr);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(log.back(), "destroy");

    auto other = Make();
    const WindowHandle second = other->GetHwnd();
    log.clear();
    // When the base destructor runs, the ProbeWindow part is already gone. The platform window
    // must be destroyed without reaching OnDestroy of the derived class, so no "destroy" line
    // appears.
    other.reset();
    EXPECT_FALSE(IsWindow(second));
    EXPECT_TRUE(log.empty());  // the deleted object is not called any more
}

TEST_F(WindowTest, ImeOffDetachesAndImeOnReattaches) {
    auto window = Make();
    // Remembered so that ImeOn can be shown to restore this very context and not merely some
    // context.
    const InputContext context = ImmGetContext(window->GetHwnd());
    ASSERT_NE(context, 0u);
    window->ImeOff();
    EXPECT_EQ(ImmGetContext(window->GetHwnd()), 0u);
    window->ImeOn();
    EXPECT_EQ(ImmGetContext(window->GetHwnd()), context);
}

TEST(MenuHandle, AttachAndDestroy) {
    TMenuHandle menu;
    // A zero handle is refused; Destroy later brings the object back to that same zero.
    EXPECT_FALSE(menu.Attach(0, false));
    EXPECT_TRUE(menu.Attach(42, false));
    EXPECT_EQ(menu.Get(), 42u);
    menu.Destroy();
    EXPECT_EQ(menu.Get(), 0u);
    EXPECT_TRUE(menu.Flag());
}

}  // namespace
