#include "platform/sdl/x11_window.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace platform::sdl::x11 {
namespace {

struct Watched {
    SDL_Window* sdl = nullptr;  // a key only: never used after SDL destroyed the window
    Display* display = nullptr;
    ::Window id = 0;
    bool lost = false;
};

std::vector<Watched>& WatchedWindows() {
    static std::vector<Watched> watched;
    return watched;
}

// While SDL makes a window: the ids that BadWindow or BadDrawable named meanwhile.
struct Creation {
    bool active = false;
    std::vector<XID> gone;
};

Creation& Creating() {
    static Creation creation;
    return creation;
}

bool SaysGone(const XErrorEvent* error) {
    return error->error_code == BadWindow || error->error_code == BadDrawable;
}

// The handler found when ours went in: SDL's own (which puts the desktop's mode back and then
// calls Xlib's default, ending the process) or Xlib's default.
XErrorHandler& PreviousHandler() {
    static XErrorHandler previous = nullptr;
    return previous;
}

int OnXError(Display* display, XErrorEvent* error) {
    bool anyLost = false;
    for (Watched& watched : WatchedWindows()) {
        // Only these two say that the window itself is gone; any other error about a live window
        // is a real fault and goes on.
        if (watched.display == display && watched.id == error->resourceid && SaysGone(error))
            watched.lost = true;
        anyLost = anyLost || (watched.display == display && watched.lost);
    }
    // Until a lost window is taken down, what SDL does for it fails too, and the errors name the
    // resources it made for the window (its graphics context, its image) rather than the window.
    if (anyLost) return 0;
    if (Creating().active && SaysGone(error)) {
        Creating().gone.push_back(error->resourceid);
        return 0;
    }
    XErrorHandler previous = PreviousHandler();
    return previous ? previous(display, error) : 0;
}

// SDL puts its own handler in each time its video starts and the one before it back when it stops,
// so ours is checked at every watch.
void InstallHandler() {
    XErrorHandler previous = XSetErrorHandler(OnXError);
    if (previous != OnXError) PreviousHandler() = previous;
}

bool X11Info(SDL_Window* window, SDL_SysWMinfo& info) {
    SDL_VERSION(&info.version);
    return window && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11;
}

Watched* Find(SDL_Window* window) {
    auto& watched = WatchedWindows();
    const auto found =
        std::find_if(watched.begin(), watched.end(), [&](const Watched& w) { return w.sdl == window; });
    return found == watched.end() ? nullptr : &*found;
}

}  // namespace

bool SetWindowClass(SDL_Window* window, const std::string& className) {
    SDL_SysWMinfo info;
    if (className.empty() || !X11Info(window, info)) return false;
    std::string name = className;  // Xlib takes the texts as writable strings
    XClassHint hint{name.data(), name.data()};
    XSetClassHint(info.info.x11.display, info.info.x11.window, &hint);
    XFlush(info.info.x11.display);
    return true;
}

void BeginCreate() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return;
    InstallHandler();
    Creating() = Creation{true, {}};
}

void EndCreate(SDL_Window* window) {
    Creation creation = std::exchange(Creating(), Creation{});
    SDL_SysWMinfo info;
    if (!window || Find(window) || !X11Info(window, info)) return;
    InstallHandler();
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    const ::Window id = info.info.x11.window;
    const bool lost = std::find(creation.gone.begin(), creation.gone.end(), id) != creation.gone.end();
    WatchedWindows().push_back({window, info.info.x11.display, id, lost});
}

void Forget(SDL_Window* window) {
    Watched* watched = Find(window);
    if (!watched) return;
    XSync(watched->display, False);
    auto& all = WatchedWindows();
    all.erase(all.begin() + (watched - all.data()));
}

void Note(const SDL_Event& event) {
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return;
    const XEvent& x = event.syswm.msg->msg.x11.event;
    if (x.type != DestroyNotify) return;
    for (Watched& watched : WatchedWindows())
        if (watched.id == x.xdestroywindow.window) watched.lost = true;
}

bool Lost(SDL_Window* window) {
    const Watched* watched = Find(window);
    return watched && watched->lost;
}

bool Alive(SDL_Window* window) {
    Watched* watched = Find(window);
    if (!watched) return true;
    if (watched->lost) return false;
    // A destroyed window answers BadWindow, which the handler takes as the window being lost.
    XWindowAttributes attributes;
    XGetWindowAttributes(watched->display, watched->id, &attributes);
    return !watched->lost;
}

void BeforeDestroy(SDL_Window* window) {
    const Watched* watched = Find(window);
    if (!watched || !watched->lost) return;
    XEvent unmap{};
    unmap.xunmap.type = UnmapNotify;
    unmap.xunmap.display = watched->display;
    unmap.xunmap.event = watched->id;
    unmap.xunmap.window = watched->id;
    XPutBackEvent(watched->display, &unmap);
}

}  // namespace platform::sdl::x11
