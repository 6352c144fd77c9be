#pragma once
// Test harness for the real-window tests: a private Xvfb server, child processes with their
// stderr captured, and the few Xlib look-ups a window manager would make (find a window by its
// caption, its class, its size, its place in the stacking order, its pixels, ask it to close).
// Header-only so that only the test programs that use it link X11.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace sdltest {

// Polls `done` every 20 ms until it answers true or `limit_ms` passed. Only a guard against a
// hung child: nothing here asserts on how long anything took.
inline bool WaitFor(const std::function<bool()>& done, int limit_ms = 20000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

inline std::optional<std::string> FindInPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::string candidate = dir + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

// Starts a program with an exact environment, stdout and stderr going to `outputPath` (appended),
// and `deathSignal` sent to it should the test die first, so that nothing outlives a crashed test.
// `keepFd` (or -1) stays open in the child; every other descriptor of the test is closed on exec.
inline pid_t Spawn(std::vector<std::string> argv, std::vector<std::string> env, const std::string& outputPath,
                   int deathSignal, int keepFd = -1) {
    std::vector<char*> argp, envp;
    for (std::string& text : argv) argp.push_back(text.data());
    argp.push_back(nullptr);
    for (std::string& text : env) envp.push_back(text.data());
    envp.push_back(nullptr);
    const pid_t parent = getpid();
    const int highest = std::min(static_cast<int>(sysconf(_SC_OPEN_MAX)), 4096);
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // In the child: only calls that are safe between fork and exec.
    prctl(PR_SET_PDEATHSIG, deathSignal);
    if (getppid() != parent) _exit(127);
    const int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (out < 0) _exit(127);
    dup2(out, 1);
    dup2(out, 2);
    const int devnull = open("/dev/null", O_RDONLY);
    if (devnull >= 0) dup2(devnull, 0);
    for (int fd = 3; fd < highest; ++fd) {
        if (fd != keepFd) close(fd);
    }
    execve(argp[0], argp.data(), envp.data());
    _exit(127);
}

// The test's environment with overrides; an empty value removes the variable.
inline std::vector<std::string> Environment(const std::map<std::string, std::string>& overrides) {
    std::map<std::string, std::string> merged;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const size_t equals = text.find('=');
        if (equals != std::string::npos) merged[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [key, value] : overrides) {
        if (value.empty())
            merged.erase(key);
        else
            merged[key] = value;
    }
    std::vector<std::string> env;
    for (const auto& [key, value] : merged) env.push_back(key + "=" + value);
    return env;
}

// A temporary directory removed with everything in it.
class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tessaly-sdl-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

// A child process started with the parent's environment plus overrides (an empty value removes
// the variable), its stderr (and stdout) written to a file.
class Child {
  public:
    Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
          const std::string& log_path)
        : log_path_(log_path) {
        pid_ = Spawn(argv, Environment(env), log_path, SIGKILL);
    }
    ~Child() {
        if (pid_ <= 0 || exited_) return;
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    bool Running() {
        Reap(false);
        return pid_ > 0 && !exited_;
    }
    // The exit code once the process ended by itself within the limit; -1 for a signal, a hang or
    // a process that never started.
    int WaitExit(int limit_ms = 30000) {
        if (pid_ <= 0) return -1;
        WaitFor([&] { return Reap(false); }, limit_ms);
        return exited_ ? exit_code_ : -1;
    }
    std::string Log() const {
        std::ifstream in(log_path_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

  private:
    bool Reap(bool block) {
        if (pid_ <= 0 || exited_) return exited_;
        int status = 0;
        const pid_t got = waitpid(pid_, &status, block ? 0 : WNOHANG);
        if (got != pid_) return false;
        exited_ = true;
        exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return true;
    }

    pid_t pid_ = -1;
    bool exited_ = false;
    int exit_code_ = -1;
    std::string log_path_;
};

// A private X server on a display number it picks itself (-displayfd), 24-bit TrueColor.
//
// Its fonts are the server's built-in ones plus a folder of our own, whatever X fonts the machine
// has: SDL's native message box asks for a 12-point "normal" core font and fails without one
// (Xvfb's built-in "fixed" is "semicondensed"), so the folder names the built-in face by that
// description.
class Xvfb {
  public:
    Xvfb() {
        const auto binary = FindInPath("Xvfb");
        if (!binary || !WriteFontFolder()) return;
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = Spawn({*binary, "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24",
                      "-nolisten", "tcp", "-noreset", "-fp", "built-ins," + fonts_.Path()},
                     Environment({}), "/dev/null", SIGTERM, fds[1]);
        close(fds[1]);
        std::string number;
        char c;
        while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) return;
        name_ = ":" + number;
        display_ = XOpenDisplay(name_.c_str());
        // A window that went away between a look-up and a request is no reason to end the test.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~Xvfb() {
        if (display_) XCloseDisplay(display_);
        Stop(SIGTERM);
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    bool Ok() const { return display_ != nullptr; }
    const std::string& Name() const { return name_; }
    Display* Dpy() const { return display_; }

    // Ends the server abruptly, as a crash or a lost connection would. The test's own connection
    // is closed first: Xlib would end the test on the broken connection.
    void Kill() {
        if (display_) XCloseDisplay(display_);
        display_ = nullptr;
        Stop(SIGKILL);
    }

  private:
    bool WriteFontFolder() {
        if (fonts_.Path().empty()) return false;
        std::ofstream(fonts_.Path() + "/fonts.dir") << "0\n";
        std::ofstream(fonts_.Path() + "/fonts.alias")
            << "-misc-fixed-medium-r-normal--13-120-75-75-c-60-iso8859-1 "
               "-misc-fixed-medium-r-semicondensed--13-120-75-75-c-60-iso8859-1\n";
        return true;
    }

    void Stop(int signal) {
        if (pid_ <= 0) return;
        kill(pid_, signal);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

    TempDir fonts_;
    pid_t pid_ = -1;
    std::string name_;
    Display* display_ = nullptr;
};

// --- Xlib look-ups -----------------------------------------------------------------------------

inline std::string WindowCaption(Display* dpy, Window window) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    const Atom net_name = XInternAtom(dpy, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    std::string caption;
    if (XGetWindowProperty(dpy, window, net_name, 0, 1024, False, utf8, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        caption.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
        if (!caption.empty()) return caption;
    }
    char* name = nullptr;
    if (XFetchName(dpy, window, &name) && name) {
        caption = name;
        XFree(name);
    }
    return caption;
}

inline std::pair<std::string, std::string> WindowClass(Display* dpy, Window window) {
    XClassHint hint{};
    if (!XGetClassHint(dpy, window, &hint)) return {};
    std::pair<std::string, std::string> result(hint.res_name ? hint.res_name : "",
                                               hint.res_class ? hint.res_class : "");
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return result;
}

// Top-level windows (children of the root, bottom of the stack first).
inline std::vector<Window> TopLevels(Display* dpy) {
    Window root_back, parent;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<Window> result;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root_back, &parent, &children, &count)) return result;
    result.assign(children, children + count);
    if (children) XFree(children);
    return result;
}

inline bool IsMappedAndViewable(Display* dpy, Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(dpy, window, &attributes) && attributes.map_state == IsViewable;
}

// Viewable top-level windows whose caption is `caption`.
inline std::vector<Window> FindWindows(Display* dpy, const std::string& caption) {
    std::vector<Window> found;
    for (Window window : TopLevels(dpy)) {
        if (IsMappedAndViewable(dpy, window) && WindowCaption(dpy, window) == caption)
            found.push_back(window);
    }
    return found;
}

inline int StackIndex(Display* dpy, Window window) {
    const std::vector<Window> stack = TopLevels(dpy);
    for (size_t i = 0; i < stack.size(); ++i) {
        if (stack[i] == window) return static_cast<int>(i);
    }
    return -1;
}

// The client area: with no window manager running, the program's own X window is exactly it.
inline std::pair<int, int> ClientSize(Display* dpy, Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(dpy, window, &attributes)) return {0, 0};
    return {attributes.width, attributes.height};
}

// The client area's pixels as 0x00RRGGBB, row by row.
inline std::vector<uint32_t> ClientPixels(Display* dpy, Window window, int width, int height) {
    std::vector<uint32_t> pixels;
    XImage* image = XGetImage(dpy, window, 0, 0, width, height, AllPlanes, ZPixmap);
    if (!image) return pixels;
    pixels.reserve(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            const uint32_t r = (pixel & image->red_mask) >> __builtin_ctzl(image->red_mask);
            const uint32_t g = (pixel & image->green_mask) >> __builtin_ctzl(image->green_mask);
            const uint32_t b = (pixel & image->blue_mask) >> __builtin_ctzl(image->blue_mask);
            pixels.push_back((r << 16) | (g << 8) | b);
        }
    }
    XDestroyImage(image);
    return pixels;
}

// How many pixels of two 0x00RRGGBB images of one width differ, and where the first one is, for a
// readable failure; "none" when they agree.
inline std::string PixelDifference(const std::vector<uint32_t>& seen, const std::vector<uint32_t>& expected,
                                   int width) {
    if (seen.size() != expected.size())
        return "sizes " + std::to_string(seen.size()) + " and " + std::to_string(expected.size());
    size_t count = 0, first = 0;
    for (size_t i = 0; i < seen.size(); ++i) {
        if ((seen[i] & 0xFFFFFFu) == (expected[i] & 0xFFFFFFu)) continue;
        if (count++ == 0) first = i;
    }
    if (count == 0) return "none";
    return std::to_string(count) + " pixels differ, first at (" + std::to_string(first % width) + ", " +
           std::to_string(first / width) + ")";
}

// Waits for the one window with this caption to show `expected` in its client area; answers the
// difference that remained ("none" on success, or why no window was checked).
inline std::string WaitForWindowPixels(Display* dpy, const std::string& caption,
                                       const std::vector<uint32_t>& expected, int width, int height,
                                       Window* window = nullptr) {
    std::vector<Window> found;
    WaitFor([&] {
        found = FindWindows(dpy, caption);
        return !found.empty();
    });
    if (found.size() != 1) return std::to_string(found.size()) + " windows named " + caption;
    if (window) *window = found[0];
    std::string difference;
    WaitFor(
        [&] {
            difference = PixelDifference(ClientPixels(dpy, found[0], width, height), expected, width);
            return difference == "none";
        },
        5000);
    return difference;
}

// Runs xdotool with the arguments on the display; its exit status.
inline int Xdotool(const std::string& display, const std::string& arguments) {
    const std::string command = "DISPLAY=" + display + " xdotool " + arguments + " >/dev/null 2>&1";
    return std::system(command.c_str());
}

// Binds the keysym of every non-ASCII character of `utf8` to a keycode the keyboard leaves unused,
// so that typing them afterwards (xdotool type) finds them in the keyboard map. Otherwise xdotool
// rebinds one spare keycode for each character while the keys travel, and a client that reads a
// key after the map changed again sees the next character, or none. False when the keyboard has
// too few unused keycodes.
inline bool BindCharacters(Display* dpy, const std::string& utf8) {
    std::vector<KeySym> wanted;
    for (size_t i = 0; i < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        const int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        uint32_t code = length == 1 ? byte : byte & (0x7F >> length);
        for (int k = 1; k < length && i + k < utf8.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += length;
        const KeySym keysym = 0x01000000 | code;
        if (code >= 0x80 && std::find(wanted.begin(), wanted.end(), keysym) == wanted.end())
            wanted.push_back(keysym);
    }
    int low = 0, high = 0, perCode = 0;
    XDisplayKeycodes(dpy, &low, &high);
    KeySym* map = XGetKeyboardMapping(dpy, static_cast<KeyCode>(low), high - low + 1, &perCode);
    if (!map) return false;
    size_t bound = 0;
    for (int code = high; code >= low && bound < wanted.size(); --code) {
        const KeySym* row = map + static_cast<size_t>(code - low) * perCode;
        if (std::any_of(row, row + perCode, [](KeySym k) { return k != NoSymbol; })) continue;
        KeySym pair[2] = {wanted[bound], wanted[bound]};
        XChangeKeyboardMapping(dpy, code, 2, pair, 1);
        ++bound;
    }
    XFree(map);
    XSync(dpy, False);
    return bound == wanted.size();
}

// The first line xdotool prints for the arguments on the display, without its line end.
inline std::string XdotoolOutput(const std::string& display, const std::string& arguments) {
    const std::string command = "DISPLAY=" + display + " xdotool " + arguments + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {};
    char line[64] = {};
    std::string result = std::fgets(line, sizeof(line), pipe) ? line : "";
    pclose(pipe);
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r')) result.pop_back();
    return result;
}

// What a window manager sends when the user clicks the close box.
inline void SendDeleteWindow(Display* dpy, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, window, False, NoEventMask, &event);
    XFlush(dpy);
}

// Whether the window takes part in the WM_DELETE_WINDOW protocol (else a window manager would kill it).
inline bool SupportsDeleteWindow(Display* dpy, Window window) {
    Atom* protocols = nullptr;
    int count = 0;
    if (!XGetWMProtocols(dpy, window, &protocols, &count)) return false;
    const Atom wanted = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    bool found = false;
    for (int i = 0; i < count; ++i) found = found || protocols[i] == wanted;
    XFree(protocols);
    return found;
}

// The icons a window offers the desktop (_NET_WM_ICON): width, height, then 0xAARRGGBB words,
// repeated per size.
inline std::vector<uint32_t> WindowIcons(Display* dpy, Window window) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::vector<uint32_t> words;
    const Atom icon = XInternAtom(dpy, "_NET_WM_ICON", False);
    if (XGetWindowProperty(dpy, window, icon, 0, 1 << 20, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) != Success ||
        !data) {
        return words;
    }
    // Format-32 properties come back as longs.
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    for (unsigned long i = 0; i < count; ++i) words.push_back(static_cast<uint32_t>(values[i]));
    XFree(data);
    return words;
}

// Input as the X server would deliver it to the window (sent events; no window manager needed).
inline void SendPointer(Display* dpy, Window window, int type, int x, int y, unsigned button = 0) {
    XEvent event{};
    event.type = type;
    long mask = PointerMotionMask;
    if (type == MotionNotify) {
        event.xmotion = XMotionEvent{};
        event.xmotion.type = type;
        event.xmotion.window = window;
        event.xmotion.root = DefaultRootWindow(dpy);
        event.xmotion.x = x;
        event.xmotion.y = y;
        event.xmotion.same_screen = True;
    } else {
        event.xbutton.type = type;
        event.xbutton.window = window;
        event.xbutton.root = DefaultRootWindow(dpy);
        event.xbutton.x = x;
        event.xbutton.y = y;
        event.xbutton.button = button;
        event.xbutton.same_screen = True;
        mask = type == ButtonPress ? ButtonPressMask : ButtonReleaseMask;
    }
    XSendEvent(dpy, window, True, mask, &event);
    XFlush(dpy);
}

inline void SendKey(Display* dpy, Window window, KeySym key, bool press) {
    XEvent event{};
    event.xkey.type = press ? KeyPress : KeyRelease;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(dpy);
    event.xkey.keycode = XKeysymToKeycode(dpy, key);
    event.xkey.same_screen = True;
    XSendEvent(dpy, window, True, press ? KeyPressMask : KeyReleaseMask, &event);
    XFlush(dpy);
}

// A plain window of the test's own, mapped over the whole screen so that a later raise is visible
// in the stacking order.
inline Window MapCoveringWindow(Display* dpy) {
    const int screen = DefaultScreen(dpy);
    const Window window =
        XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, DisplayWidth(dpy, screen),
                            DisplayHeight(dpy, screen), 0, BlackPixel(dpy, screen), WhitePixel(dpy, screen));
    XStoreName(dpy, window, "cover");
    XMapRaised(dpy, window);
    XSync(dpy, False);
    return window;
}

}  // namespace sdltest
