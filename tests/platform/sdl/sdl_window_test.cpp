// Real windows under a private Xvfb: the probe program (the window system alone) and the two
// game programs are started with the SDL back end and looked at from outside as a window manager
// would: caption, class, client size, pixels, the second start, the close box, the display going
// away. And the two programs started without a display they can use.

#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/resources/resources.h"
#include "platform/window/window_backend.h"
#include "platform/window/window_system.h"
#include "tools/sdl_probe/probe_frame.h"
#include "tools/sdl_probe/x11_harness.h"

namespace {

using sdltest::Child;

class SdlWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!sdltest::FindInPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        xvfb_ = std::make_unique<sdltest::Xvfb>();
        ASSERT_TRUE(xvfb_->Ok()) << "Xvfb did not start";
        ASSERT_FALSE(temp_.Path().empty());
        runtime_ = temp_.Path() + "/runtime";
        ASSERT_EQ(mkdir(runtime_.c_str(), 0700), 0);
    }

    Display* Dpy() { return xvfb_->Dpy(); }

    // Starts a program on the private display, with its own runtime folder (so its instance lock
    // meets only the copies this test starts) and the back end's trace lines on.
    std::unique_ptr<Child> Launch(const std::string& binary, const std::string& logName) {
        return std::make_unique<Child>(std::vector<std::string>{binary},
                                       std::map<std::string, std::string>{{"DISPLAY", xvfb_->Name()},
                                                                          {"TESSALY_PLATFORM", "sdl"},
                                                                          {"TESSALY_SDL_TRACE", "1"},
                                                                          {"XDG_RUNTIME_DIR", runtime_},
                                                                          {"SDL_AUDIODRIVER", "dummy"},
                                                                          {"SDL_VIDEO_X11_WMCLASS", ""},
                                                                          {"SDL_RENDER_DRIVER", ""},
                                                                          {"WAYLAND_DISPLAY", ""}},
                                       temp_.Path() + "/" + logName);
    }

    // The one viewable window with the caption, once it is there (0 when it never comes).
    Window AwaitWindow(const std::string& caption, Child& child) {
        Window found = 0;
        sdltest::WaitFor([&] {
            const std::vector<Window> windows = sdltest::FindWindows(Dpy(), caption);
            if (!windows.empty()) found = windows.front();
            return found != 0 || !child.Running();
        });
        return found;
    }

    static bool LogHas(const Child& child, const std::string& text) {
        return child.Log().find(text) != std::string::npos;
    }

    static size_t Occurrences(const std::string& text, const std::string& part) {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
            ++count;
        return count;
    }

    // Starts a second copy while the first shows `window`, which a window of the test covers:
    // the second must end at once with 0 and no window of its own, and the first must come
    // forward above the cover.
    void CheckSecondStartRaisesFirst(const std::string& binary, const std::string& caption, Window window,
                                     Child& first) {
        const Window cover = sdltest::MapCoveringWindow(Dpy());
        ASSERT_LT(sdltest::StackIndex(Dpy(), window), sdltest::StackIndex(Dpy(), cover));
        auto second = Launch(binary, "second.log");
        ASSERT_TRUE(second->Started());
        EXPECT_EQ(second->WaitExit(), 0) << second->Log();
        EXPECT_EQ(sdltest::FindWindows(Dpy(), caption).size(), 1u);
        EXPECT_TRUE(sdltest::WaitFor([&] { return LogHas(first, "tessaly-sdl: raise request heard"); }))
            << first.Log();
        EXPECT_TRUE(sdltest::WaitFor(
            [&] { return sdltest::StackIndex(Dpy(), window) > sdltest::StackIndex(Dpy(), cover); }));
        XDestroyWindow(Dpy(), cover);
        XSync(Dpy(), False);
    }

    // Closes the window from the window manager's close box and expects a clean end. The game
    // programs ask first whether to end; `answerYes` answers their question with the Y key.
    void CheckCloseEndsProgram(Window window, Child& child, bool answerYes = false) {
        ASSERT_TRUE(sdltest::SupportsDeleteWindow(Dpy(), window));
        sdltest::SendDeleteWindow(Dpy(), window);
        if (answerYes) AnswerYesUntilEnded(window, child);
        EXPECT_EQ(child.WaitExit(), 0) << child.Log();
        // The back end is torn down only after the program's own shutdown has run.
        EXPECT_TRUE(LogHas(child, "tessaly-sdl: shut down")) << child.Log();
    }

    // Presses Y on the window until the program has ended (its question box takes it once it shows).
    void AnswerYesUntilEnded(Window window, Child& child) {
        sdltest::WaitFor([&] {
            if (!child.Running()) return true;
            sdltest::SendKey(Dpy(), window, XK_y, true);
            sdltest::SendKey(Dpy(), window, XK_y, false);
            return false;
        });
    }

    std::unique_ptr<sdltest::Xvfb> xvfb_;
    sdltest::TempDir temp_;
    std::string runtime_;
};

// ---- the probe: the back end under the window system alone --------------------------------

TEST_F(SdlWindowTest, ProbeWindowShowsThePresentedFrameAndClosesCleanly) {
    auto probe = Launch(TESSALY_SDL_PROBE, "probe.log");
    ASSERT_TRUE(probe->Started());
    const Window window = AwaitWindow("Tessaly Probe", *probe);
    ASSERT_NE(window, 0u) << probe->Log();
    EXPECT_EQ(sdltest::ClientSize(Dpy(), window), std::make_pair(640, 480));
    EXPECT_EQ(sdltest::WindowClass(Dpy(), window).second, "TESSALY PROBE CLASS");

    std::vector<uint32_t> expected;
    for (int y = 0; y < sdlprobe::kFrameHeight; ++y) {
        for (int x = 0; x < sdlprobe::kFrameWidth; ++x) expected.push_back(sdlprobe::FramePixel(x, y));
    }
    std::vector<uint32_t> shown;
    EXPECT_TRUE(sdltest::WaitFor([&] {
        shown = sdltest::ClientPixels(Dpy(), window, sdlprobe::kFrameWidth, sdlprobe::kFrameHeight);
        return shown == expected;
    }));
    ASSERT_EQ(shown.size(), expected.size());
    size_t differing = 0;
    for (size_t i = 0; i < shown.size(); ++i) differing += shown[i] != expected[i];
    EXPECT_EQ(differing, 0u) << "first pixel shown " << std::hex << shown[0] << ", presented " << expected[0];

    // The window offers the program's compiled-in icon to the desktop.
    const platform::IconImage* icon = platform::FindIcon(platform::kGameIconId);
    ASSERT_NE(icon, nullptr);
    std::vector<uint32_t> offered = {static_cast<uint32_t>(icon->width), static_cast<uint32_t>(icon->height)};
    offered.insert(offered.end(), icon->argb.begin(), icon->argb.end());
    EXPECT_EQ(sdltest::WindowIcons(Dpy(), window), offered);

    // A move made outside the program reaches it as WM_MOVE with the new client position.
    XMoveWindow(Dpy(), window, 150, 130);
    XSync(Dpy(), False);
    EXPECT_TRUE(sdltest::WaitFor([&] { return LogHas(*probe, "probe: WM_MOVE 150 130"); })) << probe->Log();

    CheckCloseEndsProgram(window, *probe);
    EXPECT_TRUE(LogHas(*probe, "probe: WM_CLOSE\nprobe: WM_DESTROY\n")) << probe->Log();
    EXPECT_TRUE(LogHas(*probe, "probe: shutdown done")) << probe->Log();
}

TEST_F(SdlWindowTest, ProbeReceivesMouseAndKeysAsWindowMessages) {
    auto probe = Launch(TESSALY_SDL_PROBE, "probe.log");
    ASSERT_TRUE(probe->Started());
    const Window window = AwaitWindow("Tessaly Probe", *probe);
    ASSERT_NE(window, 0u) << probe->Log();

    sdltest::SendPointer(Dpy(), window, MotionNotify, 10, 20);
    sdltest::SendPointer(Dpy(), window, ButtonPress, 10, 20, Button1);
    sdltest::SendPointer(Dpy(), window, ButtonRelease, 10, 20, Button1);
    EXPECT_TRUE(sdltest::WaitFor([&] {
        return LogHas(*probe, "probe: WM_MOUSEMOVE 10 20\n") &&
               LogHas(*probe, "probe: WM_LBUTTONDOWN 10 20\n") &&
               LogHas(*probe, "probe: WM_LBUTTONUP 10 20\n");
    })) << probe->Log();

    // Alt+Enter, the full-screen switch: system keys with the Alt bit, the release of Enter included.
    sdltest::SendKey(Dpy(), window, XK_Alt_L, true);
    sdltest::SendKey(Dpy(), window, XK_Return, true);
    sdltest::SendKey(Dpy(), window, XK_Return, false);
    sdltest::SendKey(Dpy(), window, XK_Alt_L, false);
    sdltest::SendKey(Dpy(), window, XK_F10, true);
    const std::string keys =
        "probe: WM_SYSKEYDOWN 18 20380001\n"
        "probe: WM_SYSKEYDOWN 13 201c0001\n"
        "probe: WM_SYSKEYUP 13 e01c0001\n"
        "probe: WM_SYSKEYUP 18 c0380001\n"
        "probe: WM_SYSKEYDOWN 121 00440001\n";
    EXPECT_TRUE(sdltest::WaitFor([&] { return LogHas(*probe, keys); })) << probe->Log();

    CheckCloseEndsProgram(window, *probe);
}

TEST_F(SdlWindowTest, BoxBeforeAnyWindowIsTheNativeOneWithWindowsAnswers) {
    struct Case {
        KeySym key;
        const char* answer;
    } cases[] = {{XK_Return, "probe: answer 6"}, {XK_Escape, "probe: answer 7"}};  // IDYES, IDNO
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Each run writes a log of its own: what one run printed must not pass for the next.
        auto probe = std::make_unique<Child>(
            std::vector<std::string>{TESSALY_SDL_PROBE, "box"},
            std::map<std::string, std::string>{
                {"DISPLAY", xvfb_->Name()}, {"TESSALY_PLATFORM", "sdl"}, {"WAYLAND_DISPLAY", ""}},
            temp_.Path() + "/box-" + std::to_string(c.key) + ".log");
        const Window box = AwaitWindow("Probe Box", *probe);
        ASSERT_NE(box, 0u) << probe->Log();
        // The box acts on the release of a key it also saw pressed.
        EXPECT_TRUE(sdltest::WaitFor([&] {
            sdltest::SendKey(Dpy(), box, c.key, true);
            sdltest::SendKey(Dpy(), box, c.key, false);
            return !probe->Running();
        }));
        EXPECT_EQ(probe->WaitExit(), 0);
        EXPECT_TRUE(LogHas(*probe, c.answer)) << probe->Log();
        EXPECT_TRUE(LogHas(*probe, "Probe Box: Probe question")) << probe->Log();  // also on stderr
    }
}

// Each start of the bonus program opens its window with the program's class, not SDL's default (the
// program's name): the class is set on the window itself, and SDL's video is never stopped and
// started again for it (a restart now and then failed to reach the display again, "x11 not
// available", while other clients came and went).
TEST_F(SdlWindowTest, ThirtyStartsInARowEachOpenTheWindowWithItsOwnClass) {
    const std::string binary = std::string(TESSALY_BINARY_DIR) + "/tessaly_extras";
    if (access(binary.c_str(), X_OK) != 0) GTEST_SKIP() << binary << " is not built";
    const std::string className = "VELTRA TSY KIRRA CLASS";
    for (int start = 1; start <= 30; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        auto child = Launch(binary, "start-" + std::to_string(start) + ".log");
        ASSERT_TRUE(child->Started());
        const Window window = AwaitWindow("Pellory Day", *child);
        ASSERT_NE(window, 0u) << child->Log();
        EXPECT_EQ(sdltest::WindowClass(Dpy(), window), std::make_pair(className, className));
        sdltest::SendDeleteWindow(Dpy(), window);
        AnswerYesUntilEnded(window, *child);
        ASSERT_EQ(child->WaitExit(), 0) << child->Log();
        EXPECT_EQ(Occurrences(child->Log(), "tessaly-sdl: video started\n"), 1u) << child->Log();
    }
}

// A window the program cannot make names the display's own reason (SDL refuses windows wider than
// 16384 pixels), and the reason is gone once a window was made.
TEST_F(SdlWindowTest, AWindowThatCannotBeMadeKeepsTheDisplaysReason) {
    setenv("DISPLAY", xvfb_->Name().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    auto backend = platform::CreateSdlBackend();
    ASSERT_NE(backend, nullptr);
    platform::InstallBackend(std::move(backend));
    platform::WindowClass cls;
    cls.name = u"TESSALY REASON CLASS";
    cls.procedure = platform::DefWindowProc;
    ASSERT_TRUE(platform::RegisterClass(cls));
    EXPECT_EQ(
        platform::CreateWindow(0, cls.name, u"Too wide", platform::WS_POPUP, 0, 0, 20000, 100, nullptr, 0, 0),
        nullptr);
    EXPECT_EQ(platform::WindowCreationFailure(), u"cannot create a window: Window is too large.");
    EXPECT_NE(platform::CreateWindow(0, cls.name, u"Fits", platform::WS_POPUP, 0, 0, 100, 100, nullptr, 0, 0),
              nullptr);
    EXPECT_EQ(platform::WindowCreationFailure(), u"");
    platform::InstallBackend(nullptr);
}

TEST_F(SdlWindowTest, ProbeSecondStartRaisesTheFirstAndExits) {
    auto probe = Launch(TESSALY_SDL_PROBE, "probe.log");
    ASSERT_TRUE(probe->Started());
    const Window window = AwaitWindow("Tessaly Probe", *probe);
    ASSERT_NE(window, 0u) << probe->Log();
    CheckSecondStartRaisesFirst(TESSALY_SDL_PROBE, "Tessaly Probe", window, *probe);
    CheckCloseEndsProgram(window, *probe);
}

// ---- the two programs ----------------------------------------------------------------------

struct ProgramCase {
    const char* binary;
    const char* caption;
    const char* windowClass;
};

void PrintTo(const ProgramCase& program, std::ostream* out) {
    *out << program.binary;
}

class SdlProgramTest : public SdlWindowTest, public ::testing::WithParamInterface<ProgramCase> {};

TEST_P(SdlProgramTest, OneWindowSecondStartRaisesItCloseEndsCleanly) {
    const ProgramCase& program = GetParam();
    const std::string binary = std::string(TESSALY_BINARY_DIR) + "/" + program.binary;
    if (access(binary.c_str(), X_OK) != 0) GTEST_SKIP() << binary << " is not built";

    auto first = Launch(binary, "first.log");
    ASSERT_TRUE(first->Started());
    const Window window = AwaitWindow(program.caption, *first);
    ASSERT_NE(window, 0u) << first->Log();
    EXPECT_EQ(sdltest::FindWindows(Dpy(), program.caption).size(), 1u);
    EXPECT_EQ(sdltest::ClientSize(Dpy(), window), std::make_pair(640, 480));
    EXPECT_EQ(sdltest::WindowClass(Dpy(), window).second, program.windowClass);

    CheckSecondStartRaisesFirst(binary, program.caption, window, *first);
    CheckCloseEndsProgram(window, *first, /*answerYes=*/true);
}

// Another client destroys the window (`xdotool windowclose`): the program ends as with a closed
// window, with exit code 0, its orderly shutdown and no X error.
TEST_P(SdlProgramTest, AWindowDestroyedFromOutsideEndsTheProgramAsAClosedWindow) {
    const ProgramCase& program = GetParam();
    const std::string binary = std::string(TESSALY_BINARY_DIR) + "/" + program.binary;
    if (access(binary.c_str(), X_OK) != 0) GTEST_SKIP() << binary << " is not built";
    if (!sdltest::FindInPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";

    auto child = Launch(binary, "destroyed.log");
    ASSERT_TRUE(child->Started());
    const Window window = AwaitWindow(program.caption, *child);
    ASSERT_NE(window, 0u) << child->Log();
    EXPECT_EQ(sdltest::Xdotool(xvfb_->Name(), "windowclose " + std::to_string(window)), 0);
    EXPECT_EQ(child->WaitExit(10000), 0) << child->Log();
    EXPECT_FALSE(LogHas(*child, "X Error")) << child->Log();
    EXPECT_TRUE(LogHas(*child, "tessaly-sdl: shut down")) << child->Log();
}

// The same before the window was first shown: SDL would wait for ever for the window to be mapped.
TEST_P(SdlProgramTest, AWindowDestroyedBeforeItIsShownEndsTheProgramToo) {
    const ProgramCase& program = GetParam();
    const std::string binary = std::string(TESSALY_BINARY_DIR) + "/" + program.binary;
    if (access(binary.c_str(), X_OK) != 0) GTEST_SKIP() << binary << " is not built";

    auto child = Launch(binary, "early.log");
    ASSERT_TRUE(child->Started());
    // The window exists, still hidden, while the program starts its application.
    Window early = 0;
    sdltest::WaitFor([&] {
        for (Window window : sdltest::TopLevels(Dpy()))
            if (sdltest::WindowCaption(Dpy(), window) == program.caption) early = window;
        return early != 0 || !child->Running();
    });
    ASSERT_NE(early, 0u) << child->Log();
    EXPECT_FALSE(sdltest::IsMappedAndViewable(Dpy(), early));
    XDestroyWindow(Dpy(), early);
    XSync(Dpy(), False);
    EXPECT_EQ(child->WaitExit(10000), 0) << "-1: killed by a signal or still running\n" << child->Log();
    EXPECT_FALSE(LogHas(*child, "X Error")) << child->Log();
}

// Xlib ends the process with exit() when the display connection breaks; nothing may call into
// the dead connection after that (static destructors included), or the process spins for ever.
TEST_P(SdlProgramTest, LosingTheDisplayEndsTheProgramWithAnError) {
    const ProgramCase& program = GetParam();
    const std::string binary = std::string(TESSALY_BINARY_DIR) + "/" + program.binary;
    if (access(binary.c_str(), X_OK) != 0) GTEST_SKIP() << binary << " is not built";

    auto child = Launch(binary, "lost.log");
    ASSERT_TRUE(child->Started());
    ASSERT_NE(AwaitWindow(program.caption, *child), 0u) << child->Log();
    xvfb_->Kill();
    const int code = child->WaitExit(10000);
    EXPECT_GT(code, 0) << "-1: killed by a signal or still running\n" << child->Log();
    // Xlib reports the broken connection once; a second report would come from a call into the
    // dead connection made while the process ended (a static destructor's).
    const std::string log = child->Log();
    EXPECT_EQ(Occurrences(log, "X connection to ") + Occurrences(log, "XIO: "), 1u) << log;
    // The back end was left alone: the orderly shutdown that talks to the display never ran.
    EXPECT_FALSE(LogHas(*child, "tessaly-sdl: shut down")) << log;
}

const ProgramCase kPrograms[] = {{"tessaly", "Tessaly+", "VELTRA TSY CLASS"},
                                 {"tessaly_extras", "Pellory Day", "VELTRA TSY KIRRA CLASS"}};

INSTANTIATE_TEST_SUITE_P(Programs, SdlProgramTest, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param.binary); });

// ---- starting without a usable display ---------------------------------------------------------

class ProgramStartTest : public ::testing::TestWithParam<ProgramCase> {
  protected:
    sdltest::TempDir temp_;
};

// Headless runs only when asked for: without a display, or with one that cannot be opened, the
// program ends at once with exit code 1, its last line saying how to run without a display (with
// no display at all, that line is all it writes).
TEST_P(ProgramStartTest, WithoutAUsableDisplayEndsAtOnceSayingHowToRunHeadless) {
    const ProgramCase& program = GetParam();
    const std::string binary = std::string(TESSALY_BINARY_DIR) + "/" + program.binary;
    if (access(binary.c_str(), X_OK) != 0) GTEST_SKIP() << binary << " is not built";
    ASSERT_FALSE(temp_.Path().empty());

    struct Case {
        const char* name;
        const char* display;  // empty: not set
        const char* says;
        bool oneLine;  // else SDL's reason comes first
    } cases[] = {
        {"no display", "", ": no display found", true},
        // A display number no server listens on.
        {"display that cannot be opened", "unix:65000", ": the display could not be opened", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string log =
            temp_.Path() + "/" + program.binary + "-" + std::to_string(&c - cases) + ".log";
        // The tests run with TESSALY_PLATFORM=headless; the program must not see it.
        Child child({binary},
                    {{"DISPLAY", c.display},
                     {"WAYLAND_DISPLAY", ""},
                     {"TESSALY_PLATFORM", ""},
                     {"XDG_RUNTIME_DIR", temp_.Path()}},
                    log);
        ASSERT_TRUE(child.Started());
        EXPECT_EQ(child.WaitExit(10000), 1) << child.Log();
        const std::string output = child.Log();
        // The line is the program's own: it starts with the program's name.
        EXPECT_NE(output.find(std::string(program.binary) + c.says), std::string::npos) << output;
        EXPECT_TRUE(output.ends_with("; to run without a display, set TESSALY_PLATFORM=headless\n"))
            << output;
        if (c.oneLine) {
            EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramStartTest, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param.binary); });

}  // namespace
