// The nested message loop of message boxes and dialogs, the composition of their pictures over
// the last frame of the window they belong to, and the text input (with the input method's
// composition) they ask for.

#include <algorithm>
#include <set>
#include <vector>

#include "platform/window/window_internal.h"

namespace platform::core {
namespace {

// How long a modal loop sleeps in the back end when nothing happens (timers still fire on time
// within this step).
constexpr uint32_t kModalWaitMs = 50;

// The overlays are owned by the callers of RunModal; stack borrows their pointers while each loop
// runs, innermost last. The dirty set collects surfaces whose composite must be redrawn once the
// queue is drained. The three text input fields mirror what was last asked of the back end.
struct ModalState {
    std::vector<ModalOverlay*> stack;
    std::set<WindowHandle> dirty;
    WindowHandle textInputWindow = nullptr;
    bool textInputOn = false;
    Rect textInputRect;
};

ModalState& M() {
    static ModalState state;
    return state;
}

bool IsInput(uint32_t message) {
    return IsKeyboardMessage(message) || IsMouseMessage(message) || message == WM_SETCURSOR ||
           message == WM_MOUSEACTIVATE;
}

void PresentDirty() {
    auto& m = M();
    // A copy is walked because PresentComposite erases from the set, which would invalidate the
    // iterator.
    auto dirty = m.dirty;
    for (WindowHandle surface : dirty) PresentComposite(surface);
}

}  // namespace

ModalOverlay* TopOverlay() {
    return M().stack.empty() ? nullptr : M().stack.back();
}

// Marks a surface only while an overlay covers it; the drawing itself waits for PresentDirty, so
// repeated calls between two drains cost one composite.
void InvalidateOverlays(WindowHandle surface) {
    auto& m = M();
    for (ModalOverlay* overlay : m.stack) {
        if (overlay->Surface() == surface) {
            m.dirty.insert(surface);
            return;
        }
    }
}

void InvalidateOverlaysOver(WindowHandle window) {
    WindowHandle root = NativeRoot(window);
    if (root) InvalidateOverlays(root);
}

// Rebuilds the picture from a copy of the last frame, so overlay drawing never soils lastFrame and
// a closed box leaves no trace. The mark goes first: one set again during Paint survives to the
// next round.
void PresentComposite(WindowHandle surface) {
    auto& m = M();
    m.dirty.erase(surface);
    NativeWindow* n = Lookup(surface);
    if (!n || !n->native) return;
    bool covered = std::any_of(m.stack.begin(), m.stack.end(),
                               [surface](ModalOverlay* o) { return o->Surface() == surface; });
    if (!covered) {
        if (n->hasFrame) {
            Backend().PresentFrame(surface, n->lastFrame.Pixels(), n->lastFrame.Width(),
                                   n->lastFrame.Height(), n->lastFrame.Width());
        }
        return;
    }
    Canvas canvas;
    if (n->hasFrame) {
        canvas = n->lastFrame;
    } else {
        Rect client;
        GetClientRect(surface, &client);
        // Each dimension falls back separately: an 800 by 0 client area gives an 800 by 480
        // canvas.
        canvas =
            Canvas(client.Width() > 0 ? client.Width() : 640, client.Height() > 0 ? client.Height() : 480);
    }
    // Bottom to top, so the innermost box ends up above those that opened it.
    for (ModalOverlay* overlay : m.stack) {
        if (overlay->Surface() == surface) overlay->Paint(canvas);
    }
    Backend().PresentFrame(surface, canvas.Pixels(), canvas.Width(), canvas.Height(), canvas.Width());
}

void SetTextInputWanted(WindowHandle surface, bool on, const Rect& candidate) {
    auto& m = M();
    if (!on && !m.textInputOn) return;
    if (on && m.textInputOn && m.textInputWindow == surface && m.textInputRect == candidate) return;
    // Input moving to another window is switched off at the old one first, provided that window
    // still exists.
    if (m.textInputOn && m.textInputWindow != surface && Lookup(m.textInputWindow)) {
        Backend().SetTextInput(m.textInputWindow, false, {});
    }
    if (on) {
        // Switching off acts on the recorded window rather than on the surface passed, and drops
        // its unfinished composition so that it is not left behind.
        Backend().SetTextInput(surface, true, candidate);
    } else if (Lookup(m.textInputWindow)) {
        Backend().SetTextInput(m.textInputWindow, false, {});
        if (NativeWindow* n = Lookup(m.textInputWindow)) n->composition.clear();
    }
    m.textInputWindow = on ? surface : nullptr;
    m.textInputOn = on;
    m.textInputRect = on ? candidate : Rect{};
}

// Blocks until the overlay is done. Loops nest, because a dispatched message may open another box,
// which pushes itself on the same stack.
void RunModal(ModalOverlay& overlay) {
    auto& m = M();
    m.stack.push_back(&overlay);
    CursorHandle savedCursor = SetCursor(IDC_ARROW);
    // The box or dialog shows before any input that is already queued is handled.
    if (overlay.Surface()) PresentComposite(overlay.Surface());
    bool quit = false;
    int32_t quitCode = 0;
    while (!overlay.Done()) {
        Message message;
        while (!overlay.Done() && PeekMessage(message, true)) {
            if (message.message == WM_QUIT) {
                // PeekMessage has already cleared the quit request, so it is remembered here and
                // posted again at the end for the outer loop. A code of -1 arrives as 0xFFFFFFFF
                // in wParam and the cast restores -1.
                quit = true;
                quitCode = static_cast<int32_t>(message.wParam);
                overlay.Abandon(true);
                break;
            }
            WindowHandle root = NativeRoot(message.window);
            // Input for the surface or its children goes to the overlay instead of their
            // procedures; timers, paints and other windows' messages are still dispatched below.
            if (root && root == overlay.Surface() && IsInput(message.message)) {
                overlay.HandleInput(message);
                continue;
            }
            // A disabled window cannot answer its own close button, so the overlay does; an
            // enabled one gets WM_CLOSE normally.
            if (root && root == overlay.Surface() && message.window == root && message.message == WM_CLOSE &&
                !IsWindowEnabled(root)) {
                overlay.HandleCloseRequest();
                continue;
            }
            DispatchMessage(message);
        }
        if (overlay.Done()) break;
        PresentDirty();
        if (!Backend().WaitEvents(kModalWaitMs)) overlay.Abandon(false);
    }
    // The overlay must leave the stack before the last composite, or it would be drawn once more.
    m.stack.erase(std::find(m.stack.begin(), m.stack.end(), &overlay));
    SetCursor(savedCursor);
    if (WindowHandle surface = overlay.Surface()) {
        m.dirty.erase(surface);
        PresentComposite(surface);
    }
    if (quit) PostQuitMessage(quitCode);
}

}  // namespace platform::core

namespace platform::backend {

void NotifyComposition(WindowHandle window, std::u16string_view text, int32_t caret) {
    NativeWindow* n = core::Lookup(core::NativeRoot(window));
    if (!n) return;
    n->composition = text;
    // For three units of text, a caret of 7 is stored as 3 and one of -1 as 0.
    n->compositionCaret = std::clamp<int32_t>(caret, 0, static_cast<int32_t>(text.size()));
    core::InvalidateOverlays(n);
}

}  // namespace platform::backend
