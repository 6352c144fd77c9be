// Where windows are and whether they show: outer and client rectangles, moves and resizes with
// their WM_MOVE / WM_SIZE, showing, minimising and restoring, the foreground window, screen
// metrics, and the native changes a back end reports.

#include <algorithm>

#include "platform/window/window_backend.h"
#include "platform/window/window_internal.h"
#include "platform/window/window_system.h"

namespace platform {
namespace {

// Where Windows parks a minimised window, and the size it reports for it.
constexpr int32_t kMinimizedPos = -32000;
// With kMinimizedHeight this gives a parked window the outer rectangle {-32000, -32000, -31840,
// -31972}. It is what GetWindowRect answers while the window is minimised.
constexpr int32_t kMinimizedWidth = 160;
constexpr int32_t kMinimizedHeight = 28;

using core::IsChild;

// At most one window is in the foreground. Null means none is, which Activate takes as the program
// coming to the front from outside.
struct Activation {
    WindowHandle foreground = nullptr;
};

// Never destroyed: nothing of the window system runs from a static destructor.
Activation& A() {
    static auto* activation = new Activation;
    return *activation;
}

// Child windows get no frame whatever their style bits say, so their client rectangle equals their
// outer one.
FrameBorders BordersOf(const NativeWindow* n) {
    if (IsChild(n)) return {};
    if (n->native) return Backend().BordersFor(n->style, n->exStyle);
    return core::InEngineBorders(n->style, n->exStyle);
}

// Zero for anything that is not a child, so callers can add it without testing. For nested
// children it recurses through ClientScreenRect up to the top-level window: with a parent client
// area at {100, 100}, a child whose outer.left is 10 starts at screen x 110.
Point ParentClientOrigin(const NativeWindow* n) {
    if (!IsChild(n) || !n->parent) return {};
    Rect pc = core::ClientScreenRect(n->parent);
    return {pc.left, pc.top};
}

Rect Offset(Rect r, Point by) {
    return {r.left + by.x, r.top + by.y, r.right + by.x, r.bottom + by.y};
}

// Changes made by the program reach the window at once (sent); native changes are posted.
using Delivery = void (*)(WindowHandle, uint32_t, uintptr_t, intptr_t);
void SendDelivery(WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) {
    core::Deliver(w, m, wp, lp);
}
// The state has already changed when such a message is queued, so the procedure hears of it only
// once the message loop gets there.
void PostDelivery(WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) {
    PostMessage(w, m, wp, lp);
}

// Tells a window about client moves and resizes since the last report (WM_MOVE, then WM_SIZE).
void ReportGeometry(NativeWindow* n, Delivery deliver, uint32_t sizeKind) {
    // While minimised this is an empty rectangle at the parking position, so the program is told
    // -32000, -32000 and a size of 0 by 0.
    Rect c = core::ClientInOuterSpace(n);
    // Children's client rectangles are already relative to the parent's client area.
    Point origin{c.left, c.top};
    // The width starts at -1, which forces a first WM_MOVE even for a window whose client area
    // lies at {0, 0}.
    bool moved = origin != n->reportedOrigin || n->reportedWidth < 0;
    // A kind other than SIZE_RESTORED is reported even when the size is the same, because the kind
    // itself is news.
    bool sized =
        c.Width() != n->reportedWidth || c.Height() != n->reportedHeight || sizeKind != SIZE_RESTORED;
    // Stored before anything is delivered: a sent message may make the procedure move the window
    // again, and that nested report must compare with these values, not with the old ones.
    n->reportedOrigin = origin;
    n->reportedWidth = c.Width();
    n->reportedHeight = c.Height();
    if (moved) deliver(n, WM_MOVE, 0, MakeLParam(origin.x, origin.y));
    if (sized) deliver(n, WM_SIZE, sizeKind, MakeLParam(c.Width(), c.Height()));
}

// Owned in-engine popups (dialogs) travel with their native owner, so that they stay where they
// are drawn over it.
void ShiftOwnedPopups(WindowHandle owner, Point by) {
    // Besides saving work, this keeps a pure resize from touching the popups.
    if (by.x == 0 && by.y == 0) return;
    for (auto& w : core::Windows()) {
        // Native popups are skipped, and with them whatever they own, since their position is kept
        // by the back end.
        if (w->owner != owner || w->native || w->destroying) continue;
        w->outer = Offset(w->outer, by);
        // The restore rectangle shifts too, so that a later restore does not bring the popup back
        // at its place from before the owner moved. No message is sent for the shift; the next
        // ReportGeometry of the popup notices the new origin.
        w->restoreOuter = Offset(w->restoreOuter, by);
        ShiftOwnedPopups(w.get(), by);
    }
}

// Used for moves the program asks for. The new rectangle has to be stored before
// ApplyNativeGeometry, which reads it from the window. It sends no messages; callers follow up
// with ReportGeometry.
void SetOuter(NativeWindow* n, const Rect& outer) {
    Point by{outer.left - n->outer.left, outer.top - n->outer.top};
    n->outer = outer;
    if (!IsChild(n)) ShiftOwnedPopups(n, by);
    core::ApplyNativeGeometry(n);
    if (!n->native) core::InvalidateOverlaysOver(n);
}

void Activate(NativeWindow* n, Delivery deliver) {
    auto& a = A();
    if (a.foreground == n) return;
    WindowHandle old = a.foreground;
    // Set before any message goes out, so that a procedure asking GetForegroundWindow during
    // WM_ACTIVATE already sees the new window.
    a.foreground = n;
    // With a live previous window the activation stays inside the program, so only WM_ACTIVATE
    // goes to both sides. WM_ACTIVATEAPP is kept for the case where no live window had the
    // foreground.
    if (old && core::Lookup(old)) {
        deliver(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<intptr_t>(static_cast<WindowHandle>(n)));
    } else {
        deliver(n, WM_ACTIVATEAPP, 1, 0);
    }
    deliver(n, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<intptr_t>(old));
}

void Deactivate(NativeWindow* n, Delivery deliver) {
    auto& a = A();
    if (a.foreground != n) return;
    a.foreground = nullptr;
    // The high word tells whether the window is minimised: a minimised window gets wParam 0x10000,
    // any other gets 0.
    deliver(n, WM_ACTIVATE, MakeWParam(WA_INACTIVE, n->minimized ? 1 : 0), 0);
    deliver(n, WM_ACTIVATEAPP, 0, 0);
}

void Minimize(NativeWindow* n, Delivery deliver, bool tellBackend) {
    if (n->minimized || IsChild(n)) return;
    // Saved before outer is overwritten with the parking position. The early return above matters
    // here: a second call would otherwise save the parking position as the place to come back to.
    n->restoreOuter = n->outer;
    n->minimized = true;
    n->outer = {kMinimizedPos, kMinimizedPos, kMinimizedPos + kMinimizedWidth,
                kMinimizedPos + kMinimizedHeight};
    // tellBackend is false when the back end itself reported the change, so that it is not asked
    // to do again what it has just done.
    if (tellBackend && n->native) Backend().ApplyVisibility(n, n->visible, true);
    ReportGeometry(n, deliver, SIZE_MINIMIZED);
    // Runs after minimized is set, because Deactivate puts that flag into its WM_ACTIVATE.
    Deactivate(n, deliver);
}

void Restore(NativeWindow* n, Delivery deliver, bool tellBackend) {
    if (!n->minimized) return;
    // Cleared before the geometry is applied and reported, since ClientInOuterSpace answers an
    // empty rectangle as long as the flag is set.
    n->minimized = false;
    n->outer = n->restoreOuter;
    if (tellBackend && n->native) {
        Backend().ApplyVisibility(n, n->visible, false);
        core::ApplyNativeGeometry(n);
    }
    ReportGeometry(n, deliver, SIZE_RESTORED);
}

}  // namespace

// ---- core internals ----

namespace core {

FrameBorders InEngineBorders(uint32_t style, uint32_t exStyle) {
    int32_t edge = 0;
    // WS_CAPTION is made of the WS_BORDER and WS_DLGFRAME bits together, so it must be compared in
    // full; a plain bit test would take a window with only a thin border for a captioned one.
    if ((style & WS_CAPTION) == WS_CAPTION || (style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) {
        edge = 3;
    } else if (style & WS_BORDER) {
        edge = 1;
    }
    int32_t caption = (style & WS_CAPTION) == WS_CAPTION ? 18 : 0;
    // A captioned window gets {3, 21, 3, 3}, so an outer size of 200 by 100 leaves a client area
    // of 194 by 76. With WS_BORDER alone each side is 1.
    return {edge, edge + caption, edge, edge};
}

Rect ClientInOuterSpace(const NativeWindow* n) {
    if (n->minimized) return {n->outer.left, n->outer.top, n->outer.left, n->outer.top};
    FrameBorders b = BordersOf(n);
    Rect c{n->outer.left + b.left, n->outer.top + b.top, n->outer.right - b.right,
           n->outer.bottom - b.bottom};
    // A window smaller than its frame gets an empty client area instead of a negative size: a
    // captioned in-engine window 10 high has its client top at 21 and its bottom at 7, which
    // becomes height 0.
    if (c.right < c.left) c.right = c.left;
    if (c.bottom < c.top) c.bottom = c.top;
    return c;
}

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

void ApplyNativeGeometry(NativeWindow* n) {
    if (!n->native) return;
    Backend().ApplyGeometry(n, n->outer, ClientInOuterSpace(n));
}

// Compares first, so that a background window going away leaves the foreground as it is.
void ForgetForeground(WindowHandle window) {
    auto& a = A();
    if (a.foreground == window) a.foreground = nullptr;
}

void ResetActivation() {
    A().foreground = nullptr;
}

}  // namespace core

// ---- visibility ----

bool ShowWindow(WindowHandle window, int command) {
    NativeWindow* n = core::Lookup(window);
    if (!n) return false;
    bool wasVisible = n->visible;
    bool child = IsChild(n);
    if (command == SW_HIDE) {
        if (!wasVisible) return false;
        n->visible = false;
        if (n->native) Backend().ApplyVisibility(window, false, n->minimized);
        if (!n->native) core::InvalidateOverlaysOver(window);
        if (A().foreground == window) Deactivate(n, SendDelivery);
        return true;
    }
    n->visible = true;
    if (!wasVisible) {
        // A window that was hidden has to be drawn in full; these marks make NextPaint hand out a
        // WM_PAINT for it.
        n->invalid = true;
        n->eraseBackground = true;
    }
    if (n->native && !wasVisible) Backend().ApplyVisibility(window, true, n->minimized);
    if (!n->native) core::InvalidateOverlaysOver(window);
    switch (command) {
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
        case SW_SHOWMINNOACTIVE:
            // A hidden native window was shown just above, so the back end gets two calls here:
            // visible, then visible and minimised.
            Minimize(n, SendDelivery, true);
            break;
        case SW_SHOWNORMAL:
        case SW_SHOWDEFAULT:
        // There is no maximised state: SW_SHOWMAXIMIZED takes the same path as a restore.
        case SW_SHOWMAXIMIZED:
        case SW_RESTORE:
            Restore(n, SendDelivery, true);
            // Restore sends messages, and a procedure may destroy the window while handling them,
            // hence the second lookup.
            if (!child && core::Lookup(window)) Activate(n, SendDelivery);
            break;
        case SW_SHOW:
            if (!child && !n->minimized) Activate(n, SendDelivery);
            break;
        // SW_SHOWNA and SW_SHOWNOACTIVATE end here: the window is visible now, but the foreground
        // does not change.
        default:
            break;
    }
    return wasVisible;
}

bool IsWindowVisible(WindowHandle window) {
    NativeWindow* n = core::Lookup(window);
    // A child shows only if each ancestor up to its top-level window is visible too. The limit of
    // 64 levels ends the walk should the parent links form a loop; the answer is then false.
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

// ---- rectangles ----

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
    // Negative sizes count as 0, so right and bottom never lie before left and top.
    Rect outer{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    // A minimised window stays parked. The new rectangle takes effect, and is reported, when the
    // window is restored.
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
        // Changed before the ApplyStyle call below, so that a call with SWP_FRAMECHANGED passes
        // the new bit on. Other values of insertAfter have no effect.
        if (insertAfter == HWND_TOPMOST) n->exStyle |= WS_EX_TOPMOST;
        if (insertAfter == HWND_NOTOPMOST) n->exStyle &= ~WS_EX_TOPMOST;
    }
    if ((flags & SWP_FRAMECHANGED) && n->native) Backend().ApplyStyle(window, n->style, n->exStyle);
    Rect outer = n->minimized ? n->restoreOuter : n->outer;
    // The move keeps the size and comes first, because the sizing below counts from the new left
    // and top. For {10, 10, 110, 60} moved to 30, 40 the result is {30, 40, 130, 90}; a width of
    // 200 then puts right at 230.
    if (!(flags & SWP_NOMOVE)) outer = Offset(outer, {x - outer.left, y - outer.top});
    if (!(flags & SWP_NOSIZE)) {
        outer.right = outer.left + std::max(width, 0);
        outer.bottom = outer.top + std::max(height, 0);
    }
    if (n->minimized) {
        n->restoreOuter = outer;
    } else {
        SetOuter(n, outer);
        // Runs even with SWP_NOMOVE and SWP_NOSIZE set: a style change may have altered the frame,
        // and so the client area, while the outer rectangle stayed.
        ReportGeometry(n, SendDelivery, SIZE_RESTORED);
    }
    if (!core::Lookup(window)) return true;
    if (flags & SWP_SHOWWINDOW) ShowWindow(window, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(window, SW_HIDE);
    return true;
}

// ---- screen ----

int32_t GetSystemMetrics(int index) {
    auto& backend = Backend();
    FrameBorders b = backend.BordersFor(WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, WS_EX_APPWINDOW);
    switch (index) {
        case SM_CXSCREEN:
            return backend.ScreenRect().Width();
        case SM_CYSCREEN:
            return backend.ScreenRect().Height();
        case SM_CYCAPTION:
            // Takes the top edge to be as thick as the bottom one, so what remains is the caption:
            // 21 at the top and 3 at the bottom would give 18.
            return std::max(0, b.top - b.bottom);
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

// ---- activation ----

WindowHandle GetForegroundWindow() {
    return core::Lookup(A().foreground);
}

bool SetForegroundWindow(WindowHandle window) {
    NativeWindow* n = core::Lookup(window);
    // Only top-level windows can be in the foreground, so a child stands for its top-level
    // ancestor.
    for (int guard = 0; n && IsChild(n) && guard < 64; ++guard) n = core::Lookup(n->parent);
    if (!n) return false;
    // Done even if the window already is the foreground window here, in which case Activate sends
    // nothing.
    if (n->native) Backend().Raise(n);
    Activate(n, SendDelivery);
    return true;
}

// ---- native changes reported by back ends ----

namespace backend {

// Takes the client corner, not the outer one, and shifts the outer rectangle by the difference: a
// client area known at {103, 121} and reported at {153, 171} moves everything by 50, 50. It does
// not go through SetOuter, which would send the geometry back to the back end.
void NotifyMoved(WindowHandle window, Point clientTopLeft) {
    NativeWindow* n = core::Lookup(window);
    if (!n || n->minimized || IsChild(n)) return;
    Rect c = core::ClientInOuterSpace(n);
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
    Rect c = core::ClientInOuterSpace(n);
    // A report that matches the known size, such as the echo of the program's own resize, ends
    // here without messages.
    if (c.Width() == clientWidth && c.Height() == clientHeight) return;
    // Only the difference in client size is added, so the frame keeps its thickness and the top
    // left corner stays: from 640 by 480 to 800 by 600, right grows by 160 and bottom by 120.
    n->outer.right += clientWidth - c.Width();
    n->outer.bottom += clientHeight - c.Height();
    n->restoreOuter = n->outer;
    ReportGeometry(n, PostDelivery, SIZE_RESTORED);
}

void NotifyMinimized(WindowHandle window) {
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
        // If another window has gained the focus first, Activate has already told this one, and
        // Deactivate ignores the late report because the foreground is no longer this window.
        Deactivate(n, PostDelivery);
    }
}

}  // namespace backend
}  // namespace platform
