// Painting and what shows on screen: paint marks and WM_PAINT, device contexts, the frames the
// engine presents, exposure reported by back ends, and the cursor.

#include <memory>

#include "platform/resources/resources.h"
#include "platform/window/window_backend.h"
#include "platform/window/window_internal.h"
#include "platform/window/window_system.h"

namespace platform {
namespace {

// There is one cursor for the whole window system, not one for each window.
struct PaintState {
    CursorHandle cursor = IDC_ARROW;
    // What GetDC answers for the screen (no window).
    DeviceContextData screenDc;
};

// Never destroyed: nothing of the window system runs from a static destructor.
PaintState& P() {
    static auto* state = new PaintState;
    return *state;
}

}  // namespace

namespace core {

// Does not clear the mark, so the same window is answered again until BeginPaint or ValidateRect
// clears it. With several marked windows the earliest created comes first.
bool NextPaint(Message& out) {
    for (auto& w : Windows()) {
        if (w->invalid && w->visible && !w->minimized && !w->destroying) {
            out = {w.get(), WM_PAINT, 0, 0};
            return true;
        }
    }
    return false;
}

// Changes the stored handle only. Calling Backend() here could select and start a back end in the
// middle of a shutdown.
void ResetCursor() {
    P().cursor = IDC_ARROW;
}

}  // namespace core

// ---- paint marks and device contexts ----

bool InvalidateRect(WindowHandle window, const Rect*, bool erase) {
    NativeWindow* n = core::Lookup(window);
    if (!n) return false;
    n->invalid = true;
    // A wish to erase is kept until the next BeginPaint or ValidateRect; a later call with erase
    // false does not cancel it.
    n->eraseBackground = n->eraseBackground || erase;
    if (!n->native) core::InvalidateOverlaysOver(window);
    return true;
}

bool ValidateRect(WindowHandle window, const Rect*) {
    NativeWindow* n = core::Lookup(window);
    if (!n) return false;
    n->invalid = false;
    n->eraseBackground = false;
    return true;
}

bool UpdateWindow(WindowHandle window) {
    NativeWindow* n = core::Lookup(window);
    if (!n) return false;
    // Skips the queue but leaves the mark alone; clearing it is up to the procedure, through
    // BeginPaint or ValidateRect.
    if (n->invalid && n->visible) core::Deliver(window, WM_PAINT, 0, 0);
    return true;
}

DeviceContext BeginPaint(WindowHandle window, PaintStruct* paint) {
    NativeWindow* n = core::Lookup(window);
    if (!n) return nullptr;
    bool erase = n->eraseBackground;
    // Both marks are cleared before WM_ERASEBKGND is sent, so an InvalidateRect made while erasing
    // survives and leads to another WM_PAINT.
    n->invalid = false;
    n->eraseBackground = false;
    n->dc.window = window;
    if (erase) core::Deliver(window, WM_ERASEBKGND, reinterpret_cast<uintptr_t>(&n->dc), 0);
    if (paint) {
        paint->dc = &n->dc;
        paint->erase = erase;
        // The area to paint is the whole client area, as the marks carry no rectangle.
        GetClientRect(window, &paint->paint);
    }
    return &n->dc;
}

bool EndPaint(WindowHandle window, const PaintStruct*) {
    return core::Lookup(window) != nullptr;
}

DeviceContext GetDC(WindowHandle window) {
    NativeWindow* n = core::Lookup(window);
    // Null and dead handles share the screen's context. A live window has a single context of its
    // own, so repeated calls answer the same pointer and ReleaseDC has nothing to free.
    if (!n) return &P().screenDc;
    n->dc.window = window;
    return &n->dc;
}

int ReleaseDC(WindowHandle, DeviceContext dc) {
    return dc ? 1 : 0;
}

uint32_t RealizePalette(DeviceContext) {
    return 0;
}

// ---- frames ----

void PresentFrame(WindowHandle window, const uint32_t* argb, int32_t width, int32_t height, int32_t pitch) {
    // A frame for a child or an in-engine window is stored with the native window it appears in,
    // replacing that window's last frame.
    NativeWindow* root = core::Lookup(core::NativeRoot(window));
    // The pitch counts pixels, so one below the width would make rows overlap; such a picture is
    // dropped and the previous frame stays.
    if (!root || !argb || width <= 0 || height <= 0 || pitch < width) return;
    root->lastFrame.Assign(argb, width, height, pitch);
    root->hasFrame = true;
    core::PresentComposite(root);
}

// ---- cursor and icons ----

bool GetCursorPos(Point* point) {
    if (!point) return false;
    *point = Backend().CursorPos();
    return true;
}

CursorHandle LoadCursor(CursorHandle) {
    return IDC_ARROW;
}

CursorHandle SetCursor(CursorHandle cursor) {
    auto& p = P();
    CursorHandle previous = p.cursor;
    if (previous == cursor) return previous;
    p.cursor = cursor;
    // The back end learns only whether a cursor shows, not which handle was set.
    Backend().SetCursorVisible(cursor != 0);
    return previous;
}

CursorHandle GetCursor() {
    return P().cursor;
}

IconHandle LoadIcon(int resourceId) {
    // The resource id itself serves as the handle once the icon is known to exist.
    return FindIcon(resourceId) ? static_cast<IconHandle>(resourceId) : 0;
}

// ---- calls from back ends ----

namespace backend {

void NotifyExposed(WindowHandle window) {
    if (!core::Lookup(window)) return;
    // No erase is asked for, as the contents have not changed. The overlays are marked separately,
    // because they are drawn over the last frame and not by the window's procedure.
    InvalidateRect(window, nullptr, false);
    core::InvalidateOverlays(window);
}

}  // namespace backend
}  // namespace platform
