/*
 * Runs the application shell against a fake backend and compares the exact order of its steps:
 * creating the window, starting the application, draining messages, running frames and shutting
 * down. The scripted application, the main window and a hook write into one shared log, and the
 * test supplies each frame as a function. The fixture's Run builds a new shell, runs it and
 * destroys it, so the log also holds the deletions when a test looks at it. Failures are checked
 * by the message boxes the backend recorded.
 */
#include "foundation/app/app_shell.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/app/window.h"
#include "foundation/core/exceptions.h"
#include "platform/files/files.h"
#include "platform/headless/fake_clock.h"
#include "platform/headless/headless_backend.h"
#include "platform/text/text.h"

namespace {

using namespace platform;
using Log = std::vector<std::string>;

constexpr uint32_t kProbeMessage = WM_USER + 5;

// An application whose frames are scripted by the test.
class ScriptedApplication : public TShellApplication {
  public:
    // `frame` gets the frame number counted from 1, and its answer becomes RunFrame's: false ends
    // the loop.
    ScriptedApplication(Log& log, std::function<bool(int frame)> frame)
        : log_(log), frame_(std::move(frame)) {
        // The error texts are set for the whole process, so the fixture's destructor takes them
        // out again; without them ThrowErrorText would lack the text that the error test expects.
        InstallErrorTexts(kEngineErrorTexts);
    }
    ~ScriptedApplication() override { log_.push_back("deleted"); }

    bool Init(TInstanceHandle, TWindow* window) override {
        log_.push_back("init");
        window_ = window;
        return initResult;
    }
    bool RunFrame() override {
        ++frames_;
        log_.push_back("frame " + std::to_string(frames_));
        return frame_(frames_);
    }
    void KillAllAndClear() override {
        log_.push_back("shutdown");
        TShellApplication::KillAllAndClear();
    }

    TWindow* window_ = nullptr;
    bool initResult = true;

  private:
    Log& log_;
    std::function<bool(int)> frame_;
    int frames_ = 0;
};

// The main window logs the probe messages it gets and the frame ticks its hooks see.
class LoggingWindow : public TWindow {
  public:
    LoggingWindow(Log& log, std::u16string name) : TWindow(std::move(name)), log_(log) {}
    ~LoggingWindow() override { log_.push_back("window deleted"); }
    intptr_t HandleMessage() override {
        if (CurrentMessage() == kProbeMessage) log_.push_back("message " + std::to_string(CurrentWParam()));
        return TWindow::HandleMessage();
    }
    // Answering false makes the creation of the window fail, which the shell reports as 0x2002001.
    bool OnAfterCreate() override { return afterCreate; }
    bool afterCreate = true;

  private:
    Log& log_;
};

// `user` carries the address of the log, passed as an integer by AddHook; the log must outlive the
// window.
void TickHook(TWindow*, uint32_t message, uintptr_t, intptr_t, uintptr_t user) {
    if (message == WM_FRAME_TICK) reinterpret_cast<Log*>(user)->push_back("tick");
}

class TestShell : public TAppShell {
  public:
    TestShell(Log& log, std::unique_ptr<TShellApplication> application)
        : TAppShell(u"Tessaly+", std::move(application), u"VELTRA", u"Tessaly+"), log_(log) {}

    std::unique_ptr<TWindow> CreateMainWindow() override {
        log_.push_back("create window");
        // A null window is a case of its own, reported with another code than a window that exists
        // but fails to be created.
        if (noWindow) return nullptr;
        auto window = std::make_unique<LoggingWindow>(log_, u"VELTRA TSY CLASS");
        // Set before the window is handed over, because the shell creates it after this method
        // returns.
        window->afterCreate = windowCreates;
        window->SetSize(640, 480);
        // Registered twice: every tick reaches it twice.
        window->AddHook(&TickHook, reinterpret_cast<uintptr_t>(&log_));
        if (doubleHook) window->AddHook(&TickHook, reinterpret_cast<uintptr_t>(&log_));
        return window;
    }

    bool noWindow = false;
    bool windowCreates = true;
    bool doubleHook = false;

  private:
    Log& log_;
};

class ShellTest : public ::testing::Test {
  protected:
    // Removes the texts that each ScriptedApplication installs, so that they do not reach into
    // tests that follow.
    ~ShellTest() override { InstallErrorTexts(nullptr); }

    int Run(std::function<bool(int)> frame,
            const std::function<void(TestShell&, ScriptedApplication&)>& setup = {}) {
        auto application = std::make_unique<ScriptedApplication>(log, std::move(frame));
        // Ownership goes to the shell in the next statement; this pointer stays usable for
        // `setup`, which runs before the shell does.
        ScriptedApplication* app = application.get();
        TestShell shell(log, std::move(application));
        if (setup) setup(shell, *app);
        // The shell is a local, so it is gone when this returns, together with whatever it still
        // owns. That is how "deleted" gets into the log even when the loop never started.
        return shell.Run(kProgramInstance, 0, u"", SW_SHOWNORMAL);
    }
    std::vector<std::string> BoxTexts() {
        std::vector<std::string> texts;
        for (const auto& box : backend->MessageBoxes()) texts.push_back(Utf16ToUtf8(box.text));
        return texts;
    }
    // Static, so that frame functions without captures can call it. It finds the window by class
    // and caption, so it works only while the main window exists.
    static void PostProbe(uintptr_t value) {
        PostMessage(FindWindow(u"VELTRA TSY CLASS", u"Tessaly+"), kProbeMessage, value, 0);
    }

    headless::ScopedFakeClocks clocks;
    headless::ScopedHeadless backend;
    Log log;
};

TEST_F(ShellTest, LoopDrainsTheQueueThenRunsOneFramePerIdleStep) {
    const int exitCode = Run(
        [](int frame) {
            if (frame == 1) {
                // All three messages wait in the queue when frame 1 ends. The log shows them after
                // the ticks of frame 1 and before frame 2, in the order they were posted.
                for (uintptr_t i = 1; i <= 3; ++i) PostProbe(i);
            }
            return frame < 3;
        },
        [](TestShell& shell, ScriptedApplication&) { shell.doubleHook = true; });
    EXPECT_EQ(exitCode, 0);
    // A frame that answers false gets no tick; the queue is drained once more (frame 4 never runs),
    // then the application shuts down and both objects are deleted.
    EXPECT_EQ(log,
              (Log{"create window", "init", "frame 1", "tick", "tick", "message 1", "message 2", "message 3",
                   "frame 2", "tick", "tick", "frame 3", "shutdown", "deleted", "window deleted"}));
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(ShellTest, MessagesPostedInTheLastFrameAreStillDelivered) {
    // Frame 2 posts its message and then answers false. The message still arrives ahead of the
    // shutdown, though that frame gets no tick.
    Run([](int frame) {
        PostProbe(static_cast<uintptr_t>(frame));
        return frame < 2;
    });
    EXPECT_EQ(log, (Log{"create window", "init", "frame 1", "tick", "message 1", "frame 2", "message 2",
                        "shutdown", "deleted", "window deleted"}));
}

TEST_F(ShellTest, WindowAppearsWithTheInstanceNameAsCaption) {
    std::u16string caption;
    bool visible = false;
    // The caption and visibility are taken inside the frame, since the window no longer exists
    // when Run returns; one frame is enough, hence the false.
    Run([&](int) {
        const WindowHandle window = FindWindow(u"VELTRA TSY CLASS", u"Tessaly+");
        caption = GetWindowText(window);
        visible = IsWindowVisible(window);
        return false;
    });
    EXPECT_EQ(caption, u"Tessaly+");
    EXPECT_TRUE(visible);
}

TEST_F(ShellTest, QuitCodeBecomesTheExitCode) {
    EXPECT_EQ(Run([](int) {
                  PostQuitMessage(3);
                  // The frame asks to go on, so only the quit message can have ended the loop, and
                  // its code 3 comes back from Run.
                  return true;
              }),
              3);
    EXPECT_EQ(log.back(), "window deleted");
}

TEST_F(ShellTest, ClosingTheMainWindowEndsTheLoop) {
    const int exitCode = Run([](int frame) {
        // The close is posted, not sent: frame 2 still finishes and gets its tick, then the queue
        // is drained and no frame 3 runs.
        if (frame == 2) PostMessage(FindWindow(u"VELTRA TSY CLASS", u"Tessaly+"), WM_CLOSE, 0, 0);
        return true;
    });
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(log, (Log{"create window", "init", "frame 1", "tick", "frame 2", "tick", "shutdown", "deleted",
                        "window deleted"}));
}

TEST_F(ShellTest, ErrorInAFrameIsShownThenTheNormalShutdownRuns) {
    const int exitCode = Run([](int frame) {
        // The argument fills the quoted place in the text of error 1008. The failed frame gets no
        // tick, and the exit code is still 0.
        if (frame == 2) ThrowErrorText(0x1008, u"main");
        return true;
    });
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"error 1008: スレッド\"main\"の読み込みに失敗しました"}));
    const auto& box = backend->MessageBoxes().front();
    EXPECT_EQ(box.caption, u"Tessaly+");
    EXPECT_EQ(box.type, MB_OK);
    EXPECT_EQ(log, (Log{"create window", "init", "frame 1", "tick", "frame 2", "shutdown", "deleted",
                        "window deleted"}));
}

TEST_F(ShellTest, ExceptionsBecomeApplicationErrors) {
    struct Case {
        std::function<void()> raise;
        std::string text;
    };
    // A TException keeps its own code, and its detail text (here a file name) does not appear in
    // the box. Running out of memory becomes 0x1000001; other standard exceptions and thrown
    // values that are no exception objects, such as the 7, become 0xffffffff.
    const Case cases[] = {
        {[] { throw TException(0x2002001); }, "アプリケーションエラー (CODE:0x2002001)"},
        {[] { throw TException(0x1001001, u"data\\main.q8"); }, "アプリケーションエラー (CODE:0x1001001)"},
        {[] { throw std::bad_alloc(); }, "アプリケーションエラー (CODE:0x1000001)"},
        {[] { throw std::runtime_error("x"); }, "アプリケーションエラー (CODE:0xffffffff)"},
        {[] { throw 7; }, "アプリケーションエラー (CODE:0xffffffff)"},
    };
    for (const Case& c : cases) {
        // The backend keeps its boxes across the cases while the log is cleared, so the number is
        // compared with the one before the run.
        const size_t before = backend->MessageBoxes().size();
        log.clear();
        Run([&](int) -> bool {
            c.raise();
            return true;
        });
        ASSERT_EQ(backend->MessageBoxes().size(), before + 1) << c.text;
        EXPECT_EQ(Utf16ToUtf8(backend->MessageBoxes().back().text), c.text);
        EXPECT_EQ(log, (Log{"create window", "init", "frame 1", "shutdown", "deleted", "window deleted"}))
            << c.text;
    }
}

TEST_F(ShellTest, StartUpFailures) {
    // No window object: reported as 0x1000001.
    Run([](int) { return true; }, [](TestShell& shell, ScriptedApplication&) { shell.noWindow = true; });
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"アプリケーションエラー (CODE:0x1000001)"}));
    // There is no main window to own the box yet.
    EXPECT_EQ(backend->MessageBoxes()[0].owner, nullptr);
    // The shutdown runs although "init" never happened, so an application's KillAllAndClear must
    // cope with an application that was not started.
    EXPECT_EQ(log, (Log{"create window", "shutdown", "deleted"}));

    // The window refuses to be created: 0x2002001.
    log.clear();
    Run([](int) { return true; },
        [](TestShell& shell, ScriptedApplication&) { shell.windowCreates = false; });
    ASSERT_EQ(backend->MessageBoxes().size(), 2u);
    EXPECT_EQ(Utf16ToUtf8(backend->MessageBoxes()[1].text), "アプリケーションエラー (CODE:0x2002001)");
    EXPECT_EQ(log, (Log{"create window", "shutdown", "deleted", "window deleted"}));

    // The application refuses to start: a quiet shutdown.
    log.clear();
    // A refused start is not an error to the shell: the exit code is 0 and the count of boxes
    // stays at the 2 from the cases above.
    EXPECT_EQ(
        Run([](int) { return true; }, [](TestShell&, ScriptedApplication& app) { app.initResult = false; }),
        0);
    EXPECT_EQ(backend->MessageBoxes().size(), 2u);
    EXPECT_EQ(log, (Log{"create window", "init", "shutdown", "deleted", "window deleted"}));
}

// The window system cannot make the main window: its reason stands beside the code, once.
TEST_F(ShellTest, AMainWindowThatCannotBeMadeShowsTheReasonBesideTheCode) {
    backend->FailNativeWindows("cannot create a window: x11 not available");
    Run([](int) { return true; });
    // With the failure lifted, the second run makes its window and throws the same code by hand.
    // Its box must show the bare code, which proves that the earlier reason was not kept.
    backend->FailNativeWindows("");
    // The return type is spelled out because a body that only throws would deduce void, which does
    // not fit a function returning bool.
    Run([](int) -> bool { throw TException(0x2002001); });
    EXPECT_EQ(BoxTexts(),
              (std::vector<std::string>{
                  "アプリケーションエラー (CODE:0x2002001): cannot create a window: x11 not available",
                  "アプリケーションエラー (CODE:0x2002001)"}));
}

TEST_F(ShellTest, SecondInstanceAsksTheFirstToComeForward) {
    // Makes the name count as taken by another running program, so this shell finds no window of
    // its own process to raise and sends a request instead.
    backend->PreRegisterInstance(u"Tessaly+");
    EXPECT_EQ(Run([](int) { return true; }), 0);
    EXPECT_EQ(log,
              (Log{"deleted"}));  // no window, no start-up; the shell still owns and frees the application
    EXPECT_EQ(backend->RaiseRequests(), (std::vector<std::u16string>{u"Tessaly+"}));
    EXPECT_TRUE(backend->MessageBoxes().empty());
}

TEST_F(ShellTest, SecondInstanceInTheSameProcessRaisesTheRunningWindow) {
    WindowHandle first = nullptr;
    WindowHandle foreground = nullptr;
    // A second shell runs inside the first frame of the first one, where the first window is sure
    // to exist. Frame 2 then ends the outer loop.
    Run([&](int frame) {
        if (frame > 1) return false;
        first = FindWindow(u"VELTRA TSY CLASS", u"Tessaly+");
        // Another window takes the foreground first; otherwise the main window could be in front
        // already and the check would prove nothing.
        TWindow elsewhere(u"Elsewhere");
        elsewhere.Create(nullptr, 0, 0);
        elsewhere.Show(SW_SHOW);
        SetForegroundWindow(elsewhere.GetHwnd());
        EXPECT_NE(GetForegroundWindow(), first);
        Log otherLog;
        TestShell other(otherLog, std::make_unique<ScriptedApplication>(otherLog, [](int) { return true; }));
        EXPECT_EQ(other.Run(kProgramInstance, 0, u"", SW_SHOWNORMAL), 0);
        foreground = GetForegroundWindow();
        return true;
    });
    EXPECT_EQ(foreground, first);
    // The running window belongs to this process and was brought forward directly, so no request
    // went to the backend.
    EXPECT_TRUE(backend->RaiseRequests().empty());
}

TEST_F(ShellTest, ProgramPathAndMessageBoxesWithoutAWindow) {
    SetModulePath(u"Z:\\opt\\game\\tessaly");
    TAppShellBase shell(u"VELTRA", u"Tessaly+");
    // The shell can be found from its construction on, before Init is called.
    EXPECT_EQ(TAppShellBase::GetShell(), &shell);
    EXPECT_TRUE(shell.Init(kProgramInstance, u"-x", 1));
    EXPECT_EQ(shell.GetExeFolder(), u"Z:\\opt\\game");
    EXPECT_EQ(shell.GetExeName(), u"tessaly");
    EXPECT_EQ(shell.MakePath(u"game.ini"), u"Z:\\opt\\game\\game.ini");
    // A name that begins with a backslash starts at the root of the drive and not in the program's
    // folder.
    EXPECT_EQ(shell.MakePath(u"\\"), u"Z:\\");
    EXPECT_EQ(shell.GetCommandLine(), u"-x");
    char16_t small[5];
    // Five places hold four characters and the closing zero, so the path is cut to "Z:\o"; the
    // answer 5 is the size of the buffer, not the length of the text.
    EXPECT_EQ(shell.GetModuleFileName(small, 5), 5);
    EXPECT_EQ(std::u16string(small), u"Z:\\o");
    // The module path is shared by the whole process, so it is put back to empty for other tests.
    SetModulePath(u"");

    // Only the first box uses up this answer; the second one finds the queue empty and gets IDOK.
    backend->QueueMessageBoxAnswer(IDCANCEL);
    EXPECT_EQ(shell.MessageBox(u"text", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(shell.MessageBox(u"text", u"own caption", MB_OK), IDOK);
    ASSERT_EQ(backend->MessageBoxes().size(), 2u);
    EXPECT_EQ(backend->MessageBoxes()[0].caption, u"Tessaly+");
    EXPECT_EQ(backend->MessageBoxes()[0].owner, nullptr);
    EXPECT_EQ(backend->MessageBoxes()[1].caption, u"own caption");
}

}  // namespace
