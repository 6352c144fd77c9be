// A small program on the window system alone: one window with the probe's caption and class, a
// known picture presented every 16 ms, and the messages an observer outside cannot see written to
// stdout. It takes its instance name like the games do, so a second start asks the first to come
// forward and exits 0. With the argument "box" it only asks a yes/no question before any window
// exists and prints the answer. The real-window tests drive it under a virtual X server.

#include <cstdio>
#include <string>
#include <vector>

#include "platform/resources/resources.h"
#include "platform/time/clock.h"
#include "platform/window/process.h"
#include "platform/window/window_system.h"
#include "tools/command_line/command_line.h"
#include "tools/sdl_probe/probe_frame.h"

namespace {

using namespace platform;

const tool_cli::TUsage kUsage{
    "sdl_probe",
    "usage: sdl_probe [box]\n"
    "Opens one window on the platform layer alone, presents a known picture every 16 ms and prints the\n"
    "messages it gets, until the window is closed; a second copy asks the first to come forward and\n"
    "exits. With \"box\" it only asks a yes/no question before any window exists and prints the answer.\n"};

const char* MessageName(uint32_t message) {
    switch (message) {
        case WM_MOVE:
            return "WM_MOVE";
        case WM_SIZE:
            return "WM_SIZE";
        case WM_ACTIVATEAPP:
            return "WM_ACTIVATEAPP";
        case WM_MOUSEACTIVATE:
            return "WM_MOUSEACTIVATE";
        case WM_MOUSEMOVE:
            return "WM_MOUSEMOVE";
        case WM_LBUTTONDOWN:
            return "WM_LBUTTONDOWN";
        case WM_LBUTTONUP:
            return "WM_LBUTTONUP";
        case WM_KEYDOWN:
            return "WM_KEYDOWN";
        case WM_KEYUP:
            return "WM_KEYUP";
        case WM_SYSKEYDOWN:
            return "WM_SYSKEYDOWN";
        case WM_SYSKEYUP:
            return "WM_SYSKEYUP";
        default:
            return nullptr;
    }
}

// One line per message of interest: coordinates for moves and the mouse, the size kind and size
// for WM_SIZE, the low and high words of lParam for WM_MOUSEACTIVATE, wParam and lParam otherwise.
void LogMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    const char* name = MessageName(message);
    if (!name) return;
    const auto low = LoWord(static_cast<uintptr_t>(lParam)), high = HiWord(static_cast<uintptr_t>(lParam));
    if (message == WM_MOVE || message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN ||
        message == WM_LBUTTONUP) {
        std::printf("probe: %s %d %d\n", name, XFromLParam(lParam), YFromLParam(lParam));
    } else if (message == WM_SIZE) {
        std::printf("probe: %s %u %d %d\n", name, static_cast<unsigned>(wParam), low, high);
    } else if (message == WM_MOUSEACTIVATE) {
        std::printf("probe: %s %u %u\n", name, low, high);
    } else {
        std::printf("probe: %s %u %08x\n", name, static_cast<unsigned>(wParam),
                    static_cast<unsigned>(lParam));
    }
}

intptr_t ProbeProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    LogMessage(message, wParam, lParam);
    switch (message) {
        case WM_CLOSE:
            std::printf("probe: WM_CLOSE\n");
            DestroyWindow(window);
            return 0;
        case WM_DESTROY:
            std::printf("probe: WM_DESTROY\n");
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}

WindowHandle CreateProbeWindow() {
    WindowClass windowClass;
    windowClass.name = sdlprobe::kClassName;
    windowClass.procedure = ProbeProc;
    windowClass.style = CS_DBLCLKS;
    windowClass.icon = LoadIcon(kGameIconId);
    windowClass.cursor = LoadCursor(IDC_ARROW);
    if (!RegisterClass(windowClass)) return nullptr;
    const uint32_t style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    WindowHandle window = CreateWindow(WS_EX_APPWINDOW, sdlprobe::kClassName, sdlprobe::kCaption, style, 100,
                                       80, sdlprobe::kFrameWidth, sdlprobe::kFrameHeight, nullptr, 0, 0);
    if (!window) return nullptr;
    // Make the client area, not the outer rectangle, the frame's size.
    Rect outer, client;
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    MoveWindow(window, outer.left, outer.top, sdlprobe::kFrameWidth + outer.Width() - client.Width(),
               sdlprobe::kFrameHeight + outer.Height() - client.Height(), true);
    return window;
}

// Every return from main ends the window system's run in order (exit() would leave it alone).
struct WindowSystemRun {
    WindowSystemRun() = default;
    WindowSystemRun(const WindowSystemRun&) = delete;
    WindowSystemRun& operator=(const WindowSystemRun&) = delete;
    ~WindowSystemRun() { ShutdownWindowSystem(); }
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    if (const auto exit = tool_cli::TakePlainArguments(argc, argv, kUsage, 0, 1, args)) return *exit;
    if (!args.empty() && args[0] != "box") return tool_cli::UsageError(kUsage, "unknown argument " + args[0]);
    // Line by line, so that a test reading the output sees each line when it is written.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    WindowSystemRun run;
    // "box": a question before any window exists, answered by the native box.
    if (!args.empty()) {
        const int answer = MessageBox(nullptr, u"Probe question", u"Probe Box", MB_YESNO | MB_ICONQUESTION);
        std::printf("probe: answer %d\n", answer);
        return 0;
    }
    SingleInstance instance;
    if (!instance.Acquire(sdlprobe::kInstanceName)) {
        RequestRaise(sdlprobe::kInstanceName);
        std::printf("probe: another copy runs\n");
        return 0;
    }
    std::printf("probe: back end %s\n", BackendName());
    WindowHandle window = CreateProbeWindow();
    if (!window) {
        std::printf("probe: no window\n");
        return 1;
    }
    ShowWindow(window, SW_SHOWNORMAL);

    std::vector<uint32_t> frame(static_cast<size_t>(sdlprobe::kFrameWidth) * sdlprobe::kFrameHeight);
    for (int y = 0; y < sdlprobe::kFrameHeight; ++y) {
        for (int x = 0; x < sdlprobe::kFrameWidth; ++x)
            frame[static_cast<size_t>(y) * sdlprobe::kFrameWidth + x] = sdlprobe::FramePixel(x, y);
    }
    int exitCode = 0;
    uint32_t nextFrame = TimeGetTime();
    for (bool running = true; running;) {
        for (Message message; PeekMessage(message); message = Message{}) {
            if (message.message == WM_QUIT) {
                exitCode = static_cast<int>(message.wParam);
                running = false;
                break;
            }
            DispatchMessage(message);
        }
        if (!running) break;
        if (static_cast<int32_t>(TimeGetTime() - nextFrame) >= 0 && IsWindow(window)) {
            PresentFrame(window, frame.data(), sdlprobe::kFrameWidth, sdlprobe::kFrameHeight,
                         sdlprobe::kFrameWidth);
            nextFrame = TimeGetTime() + 16;
        }
        Sleep(2);
    }
    instance.Release();
    std::printf("probe: shutdown done\n");
    return exitCode;
}
