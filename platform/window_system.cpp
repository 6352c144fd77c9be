/*
 * Models Win32-style windows inside the process: classes, a window tree, a message queue, timers,
 * focus and paint marks, all held in one state object. Calls from the program change that model,
 * pass the change to a replaceable back end that shows the top-level windows, and send the
 * resulting messages straight to the window procedures. Moves, resizes and focus changes that the
 * back end reports come in through the `backend` functions and are posted instead. A message loop
 * calls PeekMessage, which pumps the back end and picks the next message, and then
 * DispatchMessage, which runs the procedure. A handle is the address of its window and counts only
 * while it is in the live set, so code looks it up again after running a procedure.
 */
#include "platform/window_system.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_set>

#include "platform/clock.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/window_backend.h"
#include "platform/window_internal.h"

namespace platform {
namespace {

// Where Windows parks a minimised window, and the size it reports for it.
constexpr int32_t kMinimizedPos = -32000;
constexpr int32_t kMinimizedWidth = 160;
constexpr int32_t kMinimizedHeight = 28;

// Held through a unique_ptr, so a pointer from FindClass stays good while further classes are
// registered. `liveWindows` rises in CreateWindowInternal and falls in FreeTree; UnregisterClass
// refuses while it is above zero.
struct ClassRecord {
    WindowClass cls;
    int liveWindows = 0;
};

// The pair of `window` and `id` is the key. `due` is a TimeGetTime tick that may wrap past 32
// bits, which NextTimer allows for.
struct TimerRecord {
    WindowHandle window = nullptr;
    uintptr_t id = 0;
    uint32_t interval = 0;
    uint32_t due = 0;
    TimerProc callback = nullptr;
};

// The mutex guards `live` and `queue`. The other members are used without a lock and so belong to
// the thread that runs the windows.
struct CoreState {
    std::unique_ptr<WindowBackend> backend;
    std::vector<std::unique_ptr<ClassRecord>> classes;
    std::vector<std::unique_ptr<NativeWindow>> windows;  // creation order
    // Destroyed windows wait here, because calls further up the stack may still hold a pointer to
    // them. PeekMessage empties it once no window procedure is running.
    std::vector<std::unique_ptr<NativeWindow>> graveyard;
    // The live set and the queue are shared with threads that post.
    std::mutex queueMutex;
    // Membership makes a handle valid. The pointer is compared, not followed, so asking about a
    // dead handle is harmless.
    std::unordered_set<const NativeWindow*> live;
    std::deque<Message> queue;
    bool quitPosted = false;
    int32_t quitCode = 0;
    std::vector<TimerRecord> timers;
    // Starts at 1 because SetTimer returns 0 for failure.
    uintptr_t nextThreadTimer = 1;
    WindowHandle foreground = nullptr;
    CursorHandle cursor = IDC_ARROW;
    std::array<bool, 256> keys{};
    uint64_t nextSerial = 1;
    // How many window procedures are on the stack, entered through Deliver or DispatchMessage.
    // Above zero, the graveyard must be kept.
    int deliveryDepth = 0;
    // Set by NotifyRaiseRequest and acted on in the next PeekMessage.
    bool raisePending = false;
    // Handed out by GetDC when there is no live window; its `window` stays null.
    DeviceContextData screenDc;
};

CoreState& S() {
    static CoreState state;
    return state;
}

// The environment variable decides first: "headless" always gets the back end without a display.
// With the variable unset and DISPLAY set, SDL is tried, and if it cannot start the headless one
// takes its place, so the caller gets a back end either way.
std::unique_ptr<WindowBackend> SelectBackend() {
    const char* env = std::getenv("TESSALY_PLATFORM");
    std::string wanted = env ? env : "";
    if (wanted == "headless") return CreateHeadlessBackend();
    // Asking for "sdl" by name skips this test, so SDL is tried even when neither display variable
    // is set.
    if (wanted != "sdl" && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        return CreateHeadlessBackend();
    }
    if (auto sdl = CreateSdlBackend()) return sdl;
    std::fprintf(stderr, "tessaly: the sdl back end could not start; running without a display\n");
    return CreateHeadlessBackend();
}

ClassRecord* FindClass(std::u16string_view name) {
    for (auto& record : S().classes) {
        if (WideICompare(record->cls.name, name) == 0) return record.get();
    }
    return nullptr;
}

// WS_CHILD decides whether `parent` or `owner` links the window upwards, and whether `outer` is
// relative to a parent's client area or to the screen.
bool IsChild(const NativeWindow* n) {
    return (n->style & WS_CHILD) != 0;
}

// Children have no frame, so their client area equals their outer rectangle. Native windows get
// the frame the back end draws, other top-level ones the frame drawn in the engine.
FrameBorders BordersOf(const NativeWindow* n) {
    if (IsChild(n)) return {};
    if (n->native) return Backend().BordersFor(n->style, n->exStyle);
    return core::InEngineBorders(n->style, n->exStyle);
}

// Client rectangle in the coordinates of `outer` (screen for top-level, parent client for children).
Rect ClientInOuterSpace(const NativeWindow* n) {
    // A minimised window has an empty client area at its parked corner, which is why its WM_SIZE
    // carries 0 by 0.
    if (n->minimized) return {n->outer.left, n->outer.top, n->outer.left, n->outer.top};
    FrameBorders b = BordersOf(n);
    Rect c{n->outer.left + b.left, n->outer.top + b.top, n->outer.right - b.right,
           n->outer.bottom - b.bottom};
    // A window smaller than its frame gets an empty client area, not a negative one. With edges of
    // 3 and a width of 4, left becomes 3 and right 1, so right is pulled up to 3 and the width is
    // 0.
    if (c.right < c.left) c.right = c.left;
    if (c.bottom < c.top) c.bottom = c.top;
    return c;
}

// Climbs the parent chain by way of ClientScreenRect, which calls back here for the parent. A
// top-level window yields a zero offset and ends the climb.
Point ParentClientOrigin(const NativeWindow* n) {
    if (!IsChild(n) || !n->parent) return {};
    Rect pc = core::ClientScreenRect(n->parent);
    return {pc.left, pc.top};
}

Rect Offset(Rect r, Point by) {
    return {r.left + by.x, r.top + by.y, r.right + by.x, r.bottom + by.y};
}

void ApplyNativeGeometry(NativeWindow* n) {
    if (!n->native) return;
    Backend().ApplyGeometry(n, n->outer, ClientInOuterSpace(n));
}

// A window the back end does not show is drawn over its nearest native ancestor, so a change to it
// means drawing that ancestor's overlays again.
void InvalidateOverlaysOf(WindowHandle window) {
    WindowHandle root = core::NativeRoot(window);
    if (root) core::InvalidateOverlays(root);
}

using Delivery = void (*)(WindowHandle, uint32_t, uintptr_t, intptr_t);
// Used for changes the program makes itself: the procedure has already run when the call returns,
// and may have destroyed the window.
void SendDelivery(WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) {
    core::Deliver(w, m, wp, lp);
}
// Used for changes the back end reports: the message waits in the queue, so no window procedure
// runs while events are being pumped.
void PostDelivery(WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) {
    PostMessage(w, m, wp, lp);
}

// Tells a window about client moves and resizes since the last report (WM_MOVE, then WM_SIZE).
void ReportGeometry(NativeWindow* n, Delivery deliver, uint32_t sizeKind) {
    Rect c = ClientInOuterSpace(n);
    Point origin{c.left, c.top};
    if (IsChild(n)) origin = {c.left, c.top};  // already relative to the parent's client area
    // `reportedWidth` starts at -1, so the first report sends both messages. Later, a window going
    // from (100, 80) to (120, 80) at the same size gets WM_MOVE alone.
    bool moved = origin != n->reportedOrigin || n->reportedWidth < 0;
    // A size kind other than SIZE_RESTORED is news in itself, so WM_SIZE goes out even when the
    // measurements are unchanged.
    bool sized =
        c.Width() != n->reportedWidth || c.Height() != n->reportedHeight || sizeKind != SIZE_RESTORED;
    // Stored before anything is delivered: a handler that moves the window again then compares
    // with the new values, and nothing is reported twice.
    n->reportedOrigin = origin;
    n->reportedWidth = c.Width();
    n->reportedHeight = c.Height();
    if (moved) deliver(n, WM_MOVE, 0, MakeLParam(origin.x, origin.y));
    if (sized) deliver(n, WM_SIZE, sizeKind, MakeLParam(c.Width(), c.Height()));
}

// Owned in-engine popups (dialogs) travel with their native owner, so that they stay where they
// are drawn over it.
void ShiftOwnedPopups(WindowHandle owner, Point by) {
    if (by.x == 0 && by.y == 0) return;
    for (auto& w : S().windows) {
        // Native popups keep their own place on the screen, and windows on their way out need
        // none.
        if (w->owner != owner || w->native || w->destroying) continue;
        w->outer = Offset(w->outer, by);
        // Moved along with `outer`, so that a popup restored later comes back at the shifted
        // place.
        w->restoreOuter = Offset(w->restoreOuter, by);
        // A dialog can own further dialogs, and they follow by the same distance.
        ShiftOwnedPopups(w.get(), by);
    }
}

// Changes the geometry without telling the window; callers follow up with ReportGeometry. The
// shift is taken before `outer` is overwritten: a left edge going from 100 to 130 moves owned
// popups 30 to the right.
void SetOuter(NativeWindow* n, const Rect& outer) {
    Point by{outer.left - n->outer.left, outer.top - n->outer.top};
    n->outer = outer;
    if (!IsChild(n)) ShiftOwnedPopups(n, by);
    ApplyNativeGeometry(n);
    if (!n->native) InvalidateOverlaysOf(n);
}

// The foreground is switched before any message goes out, so handlers that ask already see the new
// window. The old window hears first. WM_ACTIVATEAPP is sent only when no live window had the
// foreground, meaning the program as a whole becomes active.
void Activate(NativeWindow* n, Delivery deliver) {
    auto& s = S();
    if (s.foreground == n) return;
    WindowHandle old = s.foreground;
    s.foreground = n;
    if (old && core::Lookup(old)) {
        deliver(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<intptr_t>(static_cast<WindowHandle>(n)));
    } else {
        deliver(n, WM_ACTIVATEAPP, 1, 0);
    }
    deliver(n, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<intptr_t>(old));
}

// Does nothing unless the window is the foreground one. The high word of wParam tells the handler
// whether it lost activation by being minimised, so Minimize has to set its flag before calling
// this.
void Deactivate(NativeWindow* n, Delivery deliver) {
    auto& s = S();
    if (s.foreground != n) return;
    s.foreground = nullptr;
    deliver(n, WM_ACTIVATE, MakeWParam(WA_INACTIVE, n->minimized ? 1 : 0), 0);
    deliver(n, WM_ACTIVATEAPP, 0, 0);
}

// Returns early for a window already minimised, as a second pass would overwrite `restoreOuter`
// with the parked position. `tellBackend` is false when the back end itself reported the change
// and needs no order to make it.
void Minimize(NativeWindow* n, Delivery deliver, bool tellBackend) {
    if (n->minimized || IsChild(n)) return;
    n->restoreOuter = n->outer;
    n->minimized = true;
    // Gives a rectangle from (-32000, -32000) to (-31840, -31972).
    n->outer = {kMinimizedPos, kMinimizedPos, kMinimizedPos + kMinimizedWidth,
                kMinimizedPos + kMinimizedHeight};
    if (tellBackend && n->native) Backend().ApplyVisibility(n, n->visible, true);
    ReportGeometry(n, deliver, SIZE_MINIMIZED);
    Deactivate(n, deliver);
}

void Restore(NativeWindow* n, Delivery deliver, bool tellBackend) {
    if (!n->minimized) return;
    // Cleared before the geometry is applied and reported, because ClientInOuterSpace returns an
    // empty rectangle while the flag is set.
    n->minimized = false;
    n->outer = n->restoreOuter;
    if (tellBackend && n->native) {
        Backend().ApplyVisibility(n, n->visible, false);
        ApplyNativeGeometry(n);
    }
    ReportGeometry(n, deliver, SIZE_RESTORED);
}

// These three bits are kept as flags and masked out of the stored style. GetWindowLongPtr merges
// them back in, so a reader sees the current state.
uint32_t StateStyleBits(const NativeWindow* n) {
    uint32_t bits = 0;
    if (n->visible) bits |= WS_VISIBLE;
    if (!n->enabled) bits |= WS_DISABLED;
    if (n->minimized) bits |= WS_MINIMIZE;
    return bits;
}

// Ends the life of a handle. Both removals happen under one lock: a thread that posts either gets
// in first and has its message dropped here, or finds the handle dead and is refused.
void PurgeQueue(WindowHandle window) {
    auto& s = S();
    std::lock_guard lock(s.queueMutex);
    s.live.erase(window);
    s.queue.erase(std::remove_if(s.queue.begin(), s.queue.end(),
                                 [window](const Message& m) { return m.window == window; }),
                  s.queue.end());
}

// WM_DESTROY runs from the parent down. The handler may change the tree or destroy windows itself,
// so the window is looked up again and the child list is copied only after it has run.
void SendDestroyTree(WindowHandle window) {
    NativeWindow* n = core::Lookup(window);
    if (!n) return;
    n->destroying = true;
    core::Deliver(window, WM_DESTROY, 0, 0);
    n = core::Lookup(window);
    if (!n) return;
    auto children = n->children;
    for (WindowHandle child : children) SendDestroyTree(child);
}

// WM_NCDESTROY runs from the leaves up, so a window gets it after its descendants have had theirs.
// The handles are still live during this pass.
void SendNcDestroyTree(WindowHandle window) {
    NativeWindow* n = core::Lookup(window);
    if (!n) return;
    auto children = n->children;
    for (WindowHandle child : children) SendNcDestroyTree(child);
    core::Deliver(window, WM_NCDESTROY, 0, 0);
}

// Takes a window out of all bookkeeping without sending messages; DestroyWindow has sent them
// before. The child list is copied because each child removes itself from it while being freed.
void FreeTree(WindowHandle window) {
    auto& s = S();
    NativeWindow* n = core::Lookup(window);
    if (!n) return;
    auto children = n->children;
    for (WindowHandle child : children) FreeTree(child);
    if (n->native) s.backend->DestroyNativeWindow(window);
    if (s.foreground == window) s.foreground = nullptr;
    std::erase_if(s.timers, [window](const TimerRecord& t) { return t.window == window; });
    // From here on Lookup no longer finds the window; its children have already been freed above.
    PurgeQueue(window);
    if (ClassRecord* c = FindClass(n->className)) --c->liveWindows;
    if (n->parent) {
        if (NativeWindow* p = core::Lookup(n->parent)) std::erase(p->children, window);
    }
    auto it =
        std::find_if(s.windows.begin(), s.windows.end(), [window](auto& w) { return w.get() == window; });
    if (it == s.windows.end()) return;
    // Moved aside, not freed, since callers up the stack may still read through their pointer.
    s.graveyard.push_back(std::move(*it));
    s.windows.erase(it);
}

// Drops everything without sending WM_DESTROY, and frees windows at once, so no window procedure
// may be running. Native windows are closed through the back end that made them. The serial and
// thread timer counters keep running, so earlier numbers are not handed out again.
void ResetState(CoreState& s) {
    for (auto& w : s.windows) {
        if (w->native && s.backend) s.backend->DestroyNativeWindow(w.get());
    }
    s.windows.clear();
    s.graveyard.clear();
    s.classes.clear();
    {
        std::lock_guard lock(s.queueMutex);
        s.live.clear();
        s.queue.clear();
    }
    s.quitPosted = false;
    s.quitCode = 0;
    s.timers.clear();
    s.foreground = nullptr;
    s.cursor = IDC_ARROW;
    s.keys.fill(false);
    s.raisePending = false;
}

// Runs only for messages taken off the queue, so the key state matches what the program has read
// so far, not what the keyboard is doing now.
void TrackKey(const Message& m) {
    bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
    bool up = m.message == WM_KEYUP || m.message == WM_SYSKEYUP;
    if (!down && !up) return;
    // The mask keeps the index inside the 256 entries.
    uint32_t vk = m.wParam & 0xFF;
    auto& keys = S().keys;
    keys[vk] = down;
    // A message that names the left or right key also writes the general one, so asking for
    // VK_SHIFT works when just VK_LSHIFT was reported.
    if (vk == VK_LSHIFT || vk == VK_RSHIFT) keys[VK_SHIFT] = down;
    if (vk == VK_LCONTROL || vk == VK_RCONTROL) keys[VK_CONTROL] = down;
    if (vk == VK_LMENU || vk == VK_RMENU) keys[VK_MENU] = down;
}

// WM_PAINT is made from the `invalid` mark and not queued, so several invalidations lead to one
// paint. Hidden and minimised windows keep their mark until they can be painted. Older windows
// come first.
bool NextPaint(Message& out) {
    for (auto& w : S().windows) {
        if (w->invalid && w->visible && !w->minimized && !w->destroying) {
            out = {w.get(), WM_PAINT, 0, 0};
            return true;
        }
    }
    return false;
}

bool NextTimer(Message& out, bool remove) {
    uint32_t now = TimeGetTime();
    for (auto& t : S().timers) {
        // The signed difference survives the tick counter wrapping. With `due` at 0x10 after a
        // wrap and `now` at 0xFFFFFFF8, the difference is -24 and the timer waits; at 0x12 it is 2
        // and the timer fires.
        if (static_cast<int32_t>(now - t.due) < 0) continue;
        out = {t.window, WM_TIMER, t.id, reinterpret_cast<intptr_t>(t.callback)};
        // Counted from now and not from the old due time, so a slow program gets one message and
        // no backlog: a 100 ms timer due at 1000 but read at 1350 is next due at 1450. A peek that
        // does not remove leaves it due.
        if (remove) t.due = now + t.interval;
        return true;
    }
    return false;
}

// The flag is cleared before the window calls, because they run window procedures, and one that
// calls PeekMessage would otherwise start the same request again.
void HandleRaiseRequest() {
    auto& s = S();
    if (!s.raisePending) return;
    s.raisePending = false;
    WindowHandle main = backend::MainWindow();
    if (!main) return;
    if (IsIconic(main)) ShowWindow(main, SW_RESTORE);
    SetForegroundWindow(main);
}

}  // namespace

// ---- back end selection ----

WindowBackend& Backend() {
    // The choice is made on first use, so a back end installed before that is used without reading
    // the environment.
    auto& s = S();
    if (!s.backend) s.backend = SelectBackend();
    return *s.backend;
}

// The reset has to come first, since it closes the native windows through the old back end.
void InstallBackend(std::unique_ptr<WindowBackend> backend) {
    auto& s = S();
    ResetState(s);
    s.backend = std::move(backend);
}

const char* BackendName() {
    return Backend().Name();
}

// ---- core internals ----

namespace core {

// Takes the queue mutex, which is not recursive, so it must not be called with that lock held.
NativeWindow* Lookup(WindowHandle window) {
    if (!window) return nullptr;
    auto& s = S();
    std::lock_guard lock(s.queueMutex);
    return s.live.count(window) ? window : nullptr;
}

// Returns 0 for a dead window. The back end hears of the message before the procedure runs, with
// `false` marking it as sent and not dispatched. Nothing touches `n` after the call, as the
// procedure may have destroyed the window.
intptr_t Deliver(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    NativeWindow* n = Lookup(window);
    if (!n || !n->procedure) return 0;
    auto& s = S();
    WindowProc procedure = n->procedure;
    Backend().MessageDelivered({window, message, wParam, lParam}, false);
    ++s.deliveryDepth;
    intptr_t result = procedure(window, message, wParam, lParam);
    --s.deliveryDepth;
    return result;
}

FrameBorders InEngineBorders(uint32_t style, uint32_t exStyle) {
    int32_t edge = 0;
    // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so both must be present; a plain
    // non-zero test would give a title bar to a window with just a border.
    if ((style & WS_CAPTION) == WS_CAPTION || (style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) {
        edge = 3;
    } else if (style & WS_BORDER) {
        edge = 1;
    }
    int32_t caption = (style & WS_CAPTION) == WS_CAPTION ? 18 : 0;
    // A captioned window gets 3 on each side plus 18 for the title, 21 at the top. An outer size
    // of 300 by 200 leaves a client area of 294 by 176.
    return {edge, edge + caption, edge, edge};
}

// A child at (10, 10) in a parent whose client area starts at (103, 121) on the screen comes out
// at (113, 131). A dead handle gives an empty rectangle.
Rect ClientScreenRect(WindowHandle window) {
    NativeWindow* n = Lookup(window);
    if (!n) return {};
    return Offset(ClientInOuterSpace(n), ParentClientOrigin(n));
}

Rect ScreenOuterRect(WindowHandle window) {
    NativeWindow* n = Lookup(window);
    if (!n) return {};
    return Offset(n->outer, ParentClientOrigin(n));
}

// The search starts with the window itself, then follows `parent` for children and `owner` for
// popups. The limit of 64 steps ends it even if the links form a loop.
WindowHandle NativeRoot(WindowHandle window) {
    NativeWindow* n = Lookup(window);
    for (int guard = 0; n && guard < 64; ++guard) {
        if (n->native) return n;
        n = Lookup(IsChild(n) ? n->parent : n->owner);
    }
    return nullptr;
}

WindowHandle OverlaySurface(WindowHandle window) {
    NativeWindow* root = Lookup(NativeRoot(window));
    if (!root || !root->visible || root->minimized || root->destroying) return nullptr;
    return root;
}

// Unlike SetWindowText, this skips both the caption and the WindowTextChanged call of the back
// end.
void SetTextQuietly(WindowHandle window, std::u16string_view text) {
    if (NativeWindow* n = Lookup(window)) {
        n->text = text;
        InvalidateOverlaysOf(window);
    }
}

void EnsureInternalClass(std::u16string_view name, WindowProc procedure) {
    if (FindClass(name)) return;
    WindowClass cls;
    cls.name = name;
    cls.procedure = procedure;
    cls.cursor = IDC_ARROW;
    RegisterClass(cls);
}

// Records the window, settles its rectangle, makes the native window, then sends WM_CREATE,
// WM_SIZE and WM_MOVE and shows it if asked. Each send may destroy the window, hence the repeated
// lookups. An unknown class, or a child without a live parent, fails before anything is created.
WindowHandle CreateWindowInternal(uint32_t exStyle, std::u16string_view className,
                                  std::u16string_view caption, uint32_t style, int32_t x, int32_t y,
                                  int32_t width, int32_t height, WindowHandle parentOrOwner,
                                  uintptr_t menuOrId, intptr_t createParam, bool inEngine) {
    auto& s = S();
    ClassRecord* cls = FindClass(className);
    if (!cls) return nullptr;
    bool child = (style & WS_CHILD) != 0;
    if (child && !Lookup(parentOrOwner)) return nullptr;

    auto window = std::make_unique<NativeWindow>();
    NativeWindow* n = window.get();
    n->serial = s.nextSerial++;
    n->className = cls->cls.name;
    n->procedure = cls->cls.procedure;
    n->classStyle = cls->cls.style & 0xFFFF;
    n->classCursor = cls->cls.cursor;
    n->classIcon = cls->cls.icon;
    // The window starts hidden whatever the caller asked; the untouched `style` argument is what
    // triggers ShowWindow at the end.
    n->style = style & ~(WS_VISIBLE | WS_DISABLED | WS_MINIMIZE);
    n->exStyle = exStyle;
    n->text = caption;
    n->enabled = (style & WS_DISABLED) == 0;
    if (child) {
        n->parent = parentOrOwner;
        n->controlId = static_cast<intptr_t>(menuOrId);
    } else {
        // A dead owner is dropped and does not make the call fail, in contrast to a child's dead
        // parent.
        n->owner = Lookup(parentOrOwner);
    }

    if (child) {
        if (x == CW_USEDEFAULT) x = y = 0;
        if (width == CW_USEDEFAULT) width = height = 0;
    } else {
        Rect work = Backend().WorkArea();
        // A default width sets the height too, while a default height alone leaves the width as
        // given. A work area of 1920 by 1040 gives 1440 by 780. A default x likewise overrides y.
        if (width == CW_USEDEFAULT) {
            width = work.Width() * 3 / 4;
            height = work.Height() * 3 / 4;
        } else if (height == CW_USEDEFAULT) {
            height = work.Height() * 3 / 4;
        }
        if (x == CW_USEDEFAULT) {
            x = work.left + 32;
            y = work.top + 32;
        }
    }
    n->outer = {x, y, x + std::max(width, 0), y + std::max(height, 0)};
    n->restoreOuter = n->outer;
    n->native = !child && !inEngine;

    // The window has to be listed and live before the back end or its procedure is involved,
    // because Lookup refuses it until then.
    s.windows.push_back(std::move(window));
    {
        std::lock_guard lock(s.queueMutex);
        s.live.insert(n);
    }
    ++cls->liveWindows;
    if (child) Lookup(n->parent)->children.push_back(n);

    if (n->native) {
        NativeWindowState state;
        state.caption = n->text;
        state.className = n->className;
        state.style = n->style;
        state.exStyle = n->exStyle;
        state.outer = n->outer;
        state.client = ClientInOuterSpace(n);
        state.iconId = static_cast<int>(n->classIcon);
        if (!Backend().CreateNativeWindow(n, state)) {
            // Cleared so that FreeTree does not ask the back end to destroy a window it failed to
            // make.
            n->native = false;
            FreeTree(n);
            return nullptr;
        }
    }

    // Carries the resolved position and size, not CW_USEDEFAULT. It lives on the stack, so the
    // procedure may read it only during WM_CREATE.
    CreateStruct cs{createParam,      child ? n->parent : n->owner, n->style, exStyle, x, y, n->outer.Width(),
                    n->outer.Height()};
    // An answer of -1 refuses the window, which then goes through the normal destruction with its
    // messages.
    if (Deliver(n, WM_CREATE, 0, reinterpret_cast<intptr_t>(&cs)) == -1) {
        DestroyWindow(n);
        return nullptr;
    }
    if (!Lookup(n)) return nullptr;
    n->created = true;
    // A new window hears of its size first, then of its position.
    Rect c = ClientInOuterSpace(n);
    // Noted before sending, so a later ReportGeometry does not repeat what the next two messages
    // say.
    n->reportedOrigin = {c.left, c.top};
    n->reportedWidth = c.Width();
    n->reportedHeight = c.Height();
    Deliver(n, WM_SIZE, SIZE_RESTORED, MakeLParam(c.Width(), c.Height()));
    if (!Lookup(n)) return nullptr;
    Deliver(n, WM_MOVE, 0, MakeLParam(c.left, c.top));
    if (!Lookup(n)) return nullptr;
    if (style & WS_VISIBLE) ShowWindow(n, child ? SW_SHOWNA : SW_SHOW);
    return Lookup(n);
}

}  // namespace core

// ---- classes ----

bool RegisterClass(const WindowClass& windowClass) {
    // Refuses a class without a procedure or name, and one whose name is already taken.
    if (!windowClass.procedure || windowClass.name.empty() || FindClass(windowClass.name)) return false;
    auto record = std::make_unique<ClassRecord>();
    record->cls = windowClass;
    record->cls.style &= 0xFFFF;
    S().classes.push_back(std::move(record));
    return true;
}

// A null `out` just asks whether the class exists.
bool GetClassInfo(std::u16string_view name, WindowClass* out) {
    ClassRecord* record = FindClass(name);
    if (!record) return false;
    if (out) *out = record->cls;
    return true;
}

// Refuses while windows of the class exist, since FreeTree finds the record again by name to lower
// its count.
bool UnregisterClass(std::u16string_view name) {
    auto& classes = S().classes;
    auto it = std::find_if(classes.begin(), classes.end(),
                           [name](auto& r) { return WideICompare(r->cls.name, name) == 0; });
    if (it == classes.end() || (*it)->liveWindows > 0) return false;
    classes.erase(it);
    return true;
}

// ---- windows ----

WindowHandle CreateWindow(uint32_t exStyle, std::u16string_view className, std::u16string_view caption,
                          uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                          WindowHandle parent, uintptr_t menuOrId, intptr_t createParam) {
    return core::CreateWindowInternal(exStyle, className, caption, style, x, y, width, height, parent,
                                      menuOrId, createParam, false);
}

// Destroys owned popups first, hides the window, sends WM_DESTROY down the tree and WM_NCDESTROY
// back up, and then frees it. The `destroying` flag makes a nested call for the same window, for
// instance from its WM_DESTROY handler, return false.
bool DestroyWindow(WindowHandle window) {
    auto& s = S();
    NativeWindow* n = core::Lookup(window);
    if (!n || n->destroying) return false;
    n->destroying = true;
    std::vector<WindowHandle> owned;
    for (auto& w : s.windows) {
        // Collected beforehand, because destroying a window erases it from the list being walked.
        // One that has died by the time its turn comes is refused by its own lookup.
        if (w->owner == window && !w->destroying) owned.push_back(w.get());
    }
    for (WindowHandle w : owned) DestroyWindow(w);
    if (n->visible && n->native) s.backend->ApplyVisibility(window, false, n->minimized);
    n->visible = false;
    // Done while the window is still live, as the path to its native ancestor starts with a lookup
    // of the window.
    if (!n->native) InvalidateOverlaysOf(window);
    if (s.foreground == window) s.foreground = nullptr;
    SendDestroyTree(window);
    SendNcDestroyTree(window);
    FreeTree(window);
    return true;
}

bool IsWindow(WindowHandle window) {
    return core::Lookup(window) != nullptr;
}

intptr_t DefWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    NativeWindow* n = core::Lookup(window);
    if (!n) return 0;
    switch (message) {
        // A program that wants to ask the user first has to handle WM_CLOSE itself and not pass it
        // on.
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        case WM_SYSCOMMAND:
            // Windows keeps the low four bits of the command for itself, so they are masked off
            // before comparing.
            switch (wParam & 0xFFF0) {
                case SC_CLOSE:
                    SendMessage(window, WM_CLOSE, 0, 0);
                    break;
                case SC_MINIMIZE:
                    ShowWindow(window, SW_MINIMIZE);
                    break;
                case SC_RESTORE:
                    ShowWindow(window, SW_RESTORE);
                    break;
                default:
                    break;
            }
            return 0;
        case WM_SYSKEYDOWN:
            // Alt+F4 becomes a posted SC_CLOSE, which turns into WM_CLOSE, so the keyboard takes
            // the same path as the other ways to close a window.
            if (wParam == VK_F4 && (lParam & KEY_ALT_BIT)) PostMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
        // BeginPaint clears the paint mark; without it a window painted through UpdateWindow would
        // stay marked.
        case WM_PAINT: {
            PaintStruct ps;
            BeginPaint(window, &ps);
            EndPaint(window, &ps);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;
        case WM_MOUSEACTIVATE:
            return MA_ACTIVATE;
        case WM_SETCURSOR:
            // The low word of lParam is the hit-test result. Outside the client area, or with no
            // class cursor, the cursor is left alone.
            if (LoWord(static_cast<uintptr_t>(lParam)) == HTCLIENT && n->classCursor) {
                SetCursor(n->classCursor);
                return 1;
            }
            return 0;
        default:
            return 0;
    }
}

intptr_t CallWindowProc(WindowProc procedure, WindowHandle window, uint32_t message, uintptr_t wParam,
                        intptr_t lParam) {
    return procedure ? procedure(window, message, wParam, lParam) : 0;
}

intptr_t GetWindowLongPtr(WindowHandle window, int index) {
    NativeWindow* n = core::Lookup(window);
    if (!n) return 0;
    switch (index) {
        case GWLP_OBJECT:
            return n->objectSlot;
        case GWLP_USERDATA:
            return n->userData;
        case GWLP_ID:
            return n->controlId;
        case GWL_STYLE:
            return static_cast<intptr_t>(static_cast<uint32_t>(n->style | StateStyleBits(n)));
        case GWL_EXSTYLE:
            return static_cast<intptr_t>(n->exStyle);
        default:
            return 0;
    }
}

// Returns the old value, and 0 for a dead window or an unknown index. An old value of 0 looks the
// same as a failure.
intptr_t SetWindowLongPtr(WindowHandle window, int index, intptr_t value) {
    NativeWindow* n = core::Lookup(window);
    if (!n) return 0;
    intptr_t previous = GetWindowLongPtr(window, index);
    switch (index) {
        case GWLP_OBJECT:
            n->objectSlot = value;
            break;
        case GWLP_USERDATA:
            n->userData = value;
            break;
        case GWLP_ID:
            n->controlId = value;
            break;
        case GWL_STYLE:
        case GWL_EXSTYLE: {
            uint32_t bits = static_cast<uint32_t>(value);
            // WS_CHILD is carried over from the old style, since the links and coordinates set at
            // creation depend on it.
            if (index == GWL_STYLE) {
                // Visibility, enabling and minimising keep their own calls.
                n->style = (bits & ~(WS_VISIBLE | WS_DISABLED | WS_MINIMIZE)) | (n->style & WS_CHILD);
            } else {
                n->exStyle = bits;
            }
            if (n->native) {
                Backend().ApplyStyle(window, n->style, n->exStyle);
                // The frame depends on the style, so the client area can change while the outer
                // rectangle stays the same.
                ApplyNativeGeometry(n);
            } else {
                InvalidateOverlaysOf(window);
            }
            break;
        }
        default:
            return 0;
    }
    return previous;
}

// Returns whether the window was visible before, not whether the call worked.
bool ShowWindow(WindowHandle window, int command) {
    NativeWindow* n = core::Lookup(window);
    if (!n) return false;
    bool wasVisible = n->visible;
    bool child = IsChild(n);
    if (command == SW_HIDE) {
        if (!wasVisible) return false;
        n->visible = false;
        if (n->native) Backend().ApplyVisibility(window, false, n->minimized);
        if (!n->native) InvalidateOverlaysOf(window);
        if (S().foreground == window) Deactivate(n, SendDelivery);
        return true;
    }
    // All commands but SW_HIDE make the window visible, the minimising ones included.
    n->visible = true;
    if (!wasVisible) {
        // What was on a hidden window is not kept, so the first paint after showing covers it all,
        // background included.
        n->invalid = true;
        n->eraseBackground = true;
    }
    if (n->native && !wasVisible) Backend().ApplyVisibility(window, true, n->minimized);
    if (!n->native) InvalidateOverlaysOf(window);
    switch (command) {
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
        case SW_SHOWMINNOACTIVE:
            Minimize(n, SendDelivery, true);
            break;
        case SW_SHOWNORMAL:
        case SW_SHOWDEFAULT:
        case SW_SHOWMAXIMIZED:
        case SW_RESTORE:
            Restore(n, SendDelivery, true);
            // Restoring sends messages, so the window may be gone by now.
            if (!child && core::Lookup(window)) Activate(n, SendDelivery);
            break;
        case SW_SHOW:
            // A minimised window stays minimised and inactive under SW_SHOW; SW_RESTORE brings it
            // back.
            if (!child && !n->minimized) Activate(n, SendDelivery);
            break;
        default:
            break;
    }
    return wasVisible;
}

// A child counts as visible only if all its parents are too. Owners are not consulted, and a
// minimised window still counts as visible.
bool IsWindowVisible(WindowHandle window) {
    NativeWindow* n = core::Lookup(window);
    for (int guard = 0; n && guard < 64; ++guard) {
        if (!n->visible) return false;
        if (!IsChild(n)) return true;
        n = core::Lookup(n->parent);
    }
    return false;
}

bool IsIconic(WindowHandle window) {
    NativeWindow* n = core::Lookup(window);
    return n && n->minimized;
}

// Returns whether the window was disabled before. WM_ENABLE goes out only on a real change.
bool EnableWindow(WindowHandle window, bool enable) {
    NativeWindow* n = core::Lookup(window);
    if (!n) return false;
    bool wasDisabled = !n->enabled;
    if (n->enabled == enable) return wasDisabled;
    n->enabled = enable;
    if (!n->native) InvalidateOverlaysOf(window);
    core::Deliver(window, WM_ENABLE, enable ? 1 : 0, 0);
    return wasDisabled;
}

bool IsWindowEnabled(WindowHandle window) {
    NativeWindow* n = core::Lookup(window);
    return n && n->enabled;
}

// The back end is told of the new text for non-native windows as well, though only native ones
// have a caption to update.
bool SetWindowText(WindowHandle window, std::u16string_view text) {
    NativeWindow* n = core::Lookup(window);
    if (!n) return false;
    n->text = text;
    if (n->native) Backend().ApplyCaption(window, text);
    if (!n->native) InvalidateOverlaysOf(window);
    Backend().WindowTextChanged(window, text);
    return true;
}

std::u16string GetWindowText(WindowHandle window) {
    NativeWindow* n = core::Lookup(window);
    return n ? n->text : std::u16string();
}

// Cuts the text to fit and always ends it with a zero. "Hello" with a count of 4 stores "Hel" and
// returns 3.
int32_t GetWindowText(WindowHandle window, char16_t* buffer, int32_t count) {
    if (!buffer || count <= 0) return 0;
    NativeWindow* n = core::Lookup(window);
    size_t length = n ? std::min<size_t>(n->text.size(), static_cast<size_t>(count - 1)) : 0;
    if (length) std::copy_n(n->text.data(), length, buffer);
    buffer[length] = 0;
    return static_cast<int32_t>(length);
}

bool GetWindowRect(WindowHandle window, Rect* rect) {
    if (!core::Lookup(window) || !rect) return false;
    *rect = core::ScreenOuterRect(window);
    return true;
}

bool GetClientRect(WindowHandle window, Rect* rect) {
    if (!core::Lookup(window) || !rect) return false;
    Rect c = core::ClientScreenRect(window);
    *rect = {0, 0, c.Width(), c.Height()};
    return true;
}

bool ScreenToClient(WindowHandle window, Point* point) {
    if (!core::Lookup(window) || !point) return false;
    Rect c = core::ClientScreenRect(window);
    point->x -= c.left;
    point->y -= c.top;
    return true;
}

bool ClientToScreen(WindowHandle window, Point* point) {
    if (!core::Lookup(window) || !point) return false;
    Rect c = core::ClientScreenRect(window);
    point->x += c.left;
    point->y += c.top;
    return true;
}

bool MoveWindow(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint) {
    NativeWindow* n = core::Lookup(window);
    if (!n) return false;
    Rect outer{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    // A minimised window stays parked; the new rectangle takes effect, and is reported, when it is
    // restored.
    if (n->minimized) {
        n->restoreOuter = outer;
        return true;
    }
    SetOuter(n, outer);
    ReportGeometry(n, SendDelivery, SIZE_RESTORED);
    if (repaint && core::Lookup(window)) InvalidateRect(window, nullptr, true);
    return true;
}

bool SetWindowPos(WindowHandle window, WindowHandle insertAfter, int32_t x, int32_t y, int32_t width,
                  int32_t height, uint32_t flags) {
    NativeWindow* n = core::Lookup(window);
    if (!n) return false;
    if (!(flags & SWP_NOZORDER)) {
        if (insertAfter == HWND_TOPMOST) n->exStyle |= WS_EX_TOPMOST;
        if (insertAfter == HWND_NOTOPMOST) n->exStyle &= ~WS_EX_TOPMOST;
    }
    if ((flags & SWP_FRAMECHANGED) && n->native) Backend().ApplyStyle(window, n->style, n->exStyle);
    Rect outer = n->minimized ? n->restoreOuter : n->outer;
    // The move keeps the size, and the resize below measures from the moved corner, so the order
    // matters. {10, 10, 110, 60} moved to (30, 20) becomes {30, 20, 130, 70}.
    if (!(flags & SWP_NOMOVE)) outer = Offset(outer, {x - outer.left, y - outer.top});
    if (!(flags & SWP_NOSIZE)) {
        outer.right = outer.left + std::max(width, 0);
        outer.bottom = outer.top + std::max(height, 0);
    }
    if (n->minimized) {
        n->restoreOuter = outer;
    } else {
        SetOuter(n, outer);
        // Also picks up a client area that changed through a new style, even when the call neither
        // moves nor resizes.
        ReportGeometry(n, SendDelivery, SIZE_RESTORED);
    }
    if (!core::Lookup(window)) return true;
    // Comes after the geometry, so the window appears at its final place.
    if (flags & SWP_SHOWWINDOW) ShowWindow(window, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(window, SW_HIDE);
    return true;
}

// Null for an owned popup; GetOwner answers for those.
WindowHandle GetParent(WindowHandle window) {
    NativeWindow* n = core::Lookup(window);
    return n ? n->parent : nullptr;
}

WindowHandle GetOwner(WindowHandle window) {
    NativeWindow* n = core::Lookup(window);
    return n ? core::Lookup(n->owner) : nullptr;
}

int32_t GetSystemMetrics(int index) {
    auto& backend = Backend();
    FrameBorders b = backend.BordersFor(WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, WS_EX_APPWINDOW);
    switch (index) {
        case SM_CXSCREEN:
            return backend.ScreenRect().Width();
        case SM_CYSCREEN:
            return backend.ScreenRect().Height();
        case SM_CYCAPTION:
            // The top border holds the frame edge and the title bar, so taking off the bottom edge
            // leaves the title bar: 31 and 8 give 23.
            return std::max(0, b.top - b.bottom);
        // The client size of a captioned window that fills the work area, so the frame is taken
        // off.
        case SM_CXFULLSCREEN:
            return backend.WorkArea().Width() - b.left - b.right;
        case SM_CYFULLSCREEN:
            return backend.WorkArea().Height() - b.top - b.bottom;
        case SM_SWAPBUTTON:
            return backend.ButtonsSwapped() ? 1 : 0;
        default:
            return 0;
    }
}

Rect ScreenRect() {
    return Backend().ScreenRect();
}
Rect WorkArea() {
    return Backend().WorkArea();
}

WindowHandle GetForegroundWindow() {
    return core::Lookup(S().foreground);
}

// A child passes the request up to its top-level window. When the back end reports the focus
// afterwards, Activate finds the window already in front and sends nothing more.
bool SetForegroundWindow(WindowHandle window) {
    NativeWindow* n = core::Lookup(window);
    for (int guard = 0; n && IsChild(n) && guard < 64; ++guard) n = core::Lookup(n->parent);
    if (!n) return false;
    if (n->native) Backend().Raise(n);
    Activate(n, SendDelivery);
    return true;
}

// An empty class name matches every class, but the caption is always compared. Hidden windows are
// found too.
WindowHandle FindWindow(std::u16string_view className, std::u16string_view caption) {
    for (auto& w : S().windows) {
        if (IsChild(w.get()) || w->destroying) continue;
        if (!className.empty() && WideICompare(w->className, className) != 0) continue;
        if (WideICompare(w->text, caption) == 0) return w.get();
    }
    return nullptr;
}

bool GetCursorPos(Point* point) {
    if (!point) return false;
    *point = Backend().CursorPos();
    return true;
}

CursorHandle LoadCursor(CursorHandle) {
    return IDC_ARROW;
}

// Only the difference between a cursor and none reaches the back end: 0 hides it, other handles
// show it.
CursorHandle SetCursor(CursorHandle cursor) {
    auto& s = S();
    CursorHandle previous = s.cursor;
    if (previous == cursor) return previous;
    s.cursor = cursor;
    Backend().SetCursorVisible(cursor != 0);
    return previous;
}

CursorHandle GetCursor() {
    return S().cursor;
}

// The handle is the resource id itself, or 0 if there is no such icon.
IconHandle LoadIcon(int resourceId) {
    return FindIcon(resourceId) ? static_cast<IconHandle>(resourceId) : 0;
}

// The rectangle is ignored and the whole window marked. A request to erase sticks until the window
// is painted or validated, even if later calls do not ask for it.
bool InvalidateRect(WindowHandle window, const Rect*, bool erase) {
    NativeWindow* n = core::Lookup(window);
    if (!n) return false;
    n->invalid = true;
    n->eraseBackground = n->eraseBackground || erase;
    if (!n->native) InvalidateOverlaysOf(window);
    return true;
}

bool ValidateRect(WindowHandle window, const Rect*) {
    NativeWindow* n = core::Lookup(window);
    if (!n) return false;
    n->invalid = false;
    n->eraseBackground = false;
    return true;
}

// Sends WM_PAINT at once, ahead of whatever is waiting in the queue.
bool UpdateWindow(WindowHandle window) {
    NativeWindow* n = core::Lookup(window);
    if (!n) return false;
    if (n->invalid && n->visible) core::Deliver(window, WM_PAINT, 0, 0);
    return true;
}

DeviceContext BeginPaint(WindowHandle window, PaintStruct* paint) {
    NativeWindow* n = core::Lookup(window);
    if (!n) return nullptr;
    // Read before the marks are cleared, because it decides on WM_ERASEBKGND and is passed on to
    // the caller.
    bool erase = n->eraseBackground;
    n->invalid = false;
    n->eraseBackground = false;
    n->dc.window = window;
    if (erase) core::Deliver(window, WM_ERASEBKGND, reinterpret_cast<uintptr_t>(&n->dc), 0);
    if (paint) {
        paint->dc = &n->dc;
        paint->erase = erase;
        GetClientRect(window, &paint->paint);
    }
    return &n->dc;
}

bool EndPaint(WindowHandle window, const PaintStruct*) {
    return core::Lookup(window) != nullptr;
}

DeviceContext GetDC(WindowHandle window) {
    NativeWindow* n = core::Lookup(window);
    if (!n) return &S().screenDc;
    n->dc.window = window;
    return &n->dc;
}

// Device contexts are members of the window or of the shared state, so there is nothing to free.
int ReleaseDC(WindowHandle, DeviceContext dc) {
    return dc ? 1 : 0;
}

uint32_t RealizePalette(DeviceContext) {
    return 0;
}

uintptr_t SetTimer(WindowHandle window, uintptr_t id, uint32_t milliseconds, TimerProc callback) {
    auto& s = S();
    if (window && !core::Lookup(window)) return 0;
    // The id passed in is ignored for a timer without a window, so such a call adds a new timer
    // each time.
    if (!window) id = s.nextThreadTimer++;
    uint32_t due = TimeGetTime() + milliseconds;
    for (auto& t : s.timers) {
        if (t.window == window && t.id == id) {
            // Setting a timer that exists replaces its interval and callback and starts the wait
            // afresh.
            t = {window, id, milliseconds, due, callback};
            return id;
        }
    }
    s.timers.push_back({window, id, milliseconds, due, callback});
    return id;
}

// WM_TIMER is made on request and not queued, so a killed timer leaves no message waiting.
bool KillTimer(WindowHandle window, uintptr_t id) {
    return std::erase_if(S().timers, [&](const TimerRecord& t) { return t.window == window && t.id == id; }) >
           0;
}

// The context is just the window's serial number; serials start at 1, so it differs from the 0
// that means detached.
InputContext ImmGetContext(WindowHandle window) {
    NativeWindow* n = core::Lookup(window);
    return n && n->imeAttached ? static_cast<InputContext>(n->serial) : 0;
}

InputContext ImmAssociateContext(WindowHandle window, InputContext context) {
    NativeWindow* n = core::Lookup(window);
    if (!n) return 0;
    InputContext previous = n->imeAttached ? static_cast<InputContext>(n->serial) : 0;
    n->imeAttached = context != 0;
    return previous;
}

// Sets the high bit for a key that is down, which makes the result negative. The toggle state of
// keys such as Caps Lock is not reported.
int16_t GetKeyState(uint32_t virtualKey) {
    return S().keys[virtualKey & 0xFF] ? static_cast<int16_t>(0x8000) : 0;
}

// ---- messages ----

bool PeekMessage(Message& out, bool remove) {
    auto& s = S();
    // With no window procedure on the stack, nobody up there can still hold a pointer to a
    // destroyed window.
    if (s.deliveryDepth == 0) s.graveyard.clear();
    Backend().PumpEvents();
    // Follows the pump, so a request that arrives in it is served in the same call.
    HandleRaiseRequest();
    backend::HandleTerminationRequest();
    bool posted = false;
    {
        std::lock_guard lock(s.queueMutex);
        if (!s.queue.empty()) {
            out = s.queue.front();
            posted = true;
            if (remove) s.queue.pop_front();
        }
    }
    if (posted) {
        if (remove) TrackKey(out);
        return true;
    }
    // Comes after the queue, so messages posted before the quit are still handled.
    if (s.quitPosted) {
        out = {nullptr, WM_QUIT, static_cast<uintptr_t>(static_cast<uint32_t>(s.quitCode)), 0};
        if (remove) s.quitPosted = false;
        return true;
    }
    // Ignores `remove`: the message comes back until the window's paint mark is cleared. Timers
    // come last, so a pending paint holds them up.
    if (NextPaint(out)) return true;
    return NextTimer(out, remove);
}

// Works from other threads, as it touches just the guarded members. It checks the live set
// directly because Lookup would take the same lock again. A null window is accepted.
bool PostMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    auto& s = S();
    std::lock_guard lock(s.queueMutex);
    if (window && !s.live.count(window)) return false;
    s.queue.push_back({window, message, wParam, lParam});
    return true;
}

// Kept as a flag and not in the queue. A second call before the quit is read replaces the exit
// code.
void PostQuitMessage(int32_t exitCode) {
    auto& s = S();
    s.quitPosted = true;
    s.quitCode = exitCode;
}

intptr_t SendMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return core::Deliver(window, message, wParam, lParam);
}

intptr_t DispatchMessage(const Message& message) {
    NativeWindow* n = core::Lookup(message.window);
    // NextTimer puts the callback in lParam. Such a timer bypasses the window procedure and may
    // have no window at all.
    if (message.message == WM_TIMER && message.lParam) {
        // The window may have been destroyed after the message was read.
        if (message.window && !n) return 0;
        auto callback = reinterpret_cast<TimerProc>(message.lParam);
        callback(message.window, WM_TIMER, message.wParam, TimeGetTime());
        return 0;
    }
    if (!n || !n->procedure) return 0;
    auto& s = S();
    WindowProc procedure = n->procedure;
    Backend().MessageDelivered(message, true);
    ++s.deliveryDepth;
    intptr_t result = procedure(message.window, message.message, message.wParam, message.lParam);
    --s.deliveryDepth;
    if (message.message == WM_PAINT) {
        // A procedure that leaves the window marked would be sent WM_PAINT for ever.
        ValidateRect(message.window, nullptr);
        // The handler may have destroyed the window, so it is checked again before its overlays
        // are marked.
        if (core::Lookup(message.window)) core::InvalidateOverlays(message.window);
    }
    return result;
}

bool TranslateMessage(const Message&) {
    return false;
}

// ---- frames ----

void PresentFrame(WindowHandle window, const uint32_t* argb, int32_t width, int32_t height, int32_t pitch) {
    NativeWindow* root = core::Lookup(core::NativeRoot(window));
    // The pitch is compared with the width, so it counts pixels and not bytes: a 640 pixel wide
    // picture needs at least 640.
    if (!root || !argb || width <= 0 || height <= 0 || pitch < width) return;
    root->lastFrame.Assign(argb, width, height, pitch);
    root->hasFrame = true;
    core::PresentComposite(root);
}

// ---- calls from back ends ----

namespace backend {

// The back end reports the client corner, which is turned into a shift of the whole window. With
// the client at (108, 131), a report of (128, 131) shifts it by 20. A report that merely confirms
// a move made here gives a zero shift and stops. The position is not sent back to the back end.
void NotifyMoved(WindowHandle window, Point clientTopLeft) {
    NativeWindow* n = core::Lookup(window);
    if (!n || n->minimized || IsChild(n)) return;
    Rect c = ClientInOuterSpace(n);
    Point by{clientTopLeft.x - c.left, clientTopLeft.y - c.top};
    if (by.x == 0 && by.y == 0) return;
    ShiftOwnedPopups(n, by);
    n->outer = Offset(n->outer, by);
    n->restoreOuter = n->outer;
    ReportGeometry(n, PostDelivery, SIZE_RESTORED);
}

void NotifySized(WindowHandle window, int32_t clientWidth, int32_t clientHeight) {
    NativeWindow* n = core::Lookup(window);
    if (!n || n->minimized || IsChild(n)) return;
    Rect c = ClientInOuterSpace(n);
    if (c.Width() == clientWidth && c.Height() == clientHeight) return;
    // The frame stays as it is, so the outer rectangle grows by the same amount: a client width
    // going from 640 to 800 adds 160 to the right edge.
    n->outer.right += clientWidth - c.Width();
    n->outer.bottom += clientHeight - c.Height();
    n->restoreOuter = n->outer;
    ReportGeometry(n, PostDelivery, SIZE_RESTORED);
}

void NotifyMinimized(WindowHandle window) {
    // Passes false because the back end has already made the change.
    if (NativeWindow* n = core::Lookup(window)) Minimize(n, PostDelivery, false);
}

void NotifyRestored(WindowHandle window) {
    if (NativeWindow* n = core::Lookup(window)) Restore(n, PostDelivery, false);
}

void NotifyFocus(WindowHandle window, bool gained) {
    NativeWindow* n = core::Lookup(window);
    if (!n) return;
    if (gained) {
        Activate(n, PostDelivery);
    } else {
        Deactivate(n, PostDelivery);
    }
}

// Posted like other input, so the program can handle WM_CLOSE and keep the window open.
void NotifyCloseRequest(WindowHandle window) {
    PostMessage(window, WM_CLOSE, 0, 0);
}

void NotifyExposed(WindowHandle window) {
    if (!core::Lookup(window)) return;
    InvalidateRect(window, nullptr, false);
    core::InvalidateOverlays(window);
}

// Stored on the native ancestor, whichever window was named. The caret is held within the text: 9
// in a text of 4 units becomes 4.
void NotifyComposition(WindowHandle window, std::u16string_view text, int32_t caret) {
    NativeWindow* n = core::Lookup(core::NativeRoot(window));
    if (!n) return;
    n->composition = text;
    n->compositionCaret = std::clamp<int32_t>(caret, 0, static_cast<int32_t>(text.size()));
    core::InvalidateOverlays(n);
}

// Just notes the request; restoring and raising send messages, which is left to the next
// PeekMessage.
void NotifyRaiseRequest() {
    S().raisePending = true;
}

// The oldest native window that is not being destroyed, so the role passes to the next one when
// the first goes.
WindowHandle MainWindow() {
    for (auto& w : S().windows) {
        if (w->native && !w->destroying) return w.get();
    }
    return nullptr;
}

}  // namespace backend
}  // namespace platform
