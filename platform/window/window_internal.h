#pragma once
// Internals of the window system shared by its own sources (window table, geometry, queue, timers,
// painting, message boxes, dialog host). Nothing outside platform/ includes this.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/text_painter.h"
#include "platform/window/window_backend.h"
#include "platform/window/window_system.h"

namespace platform {

struct DeviceContextData {
    WindowHandle window = nullptr;
};

// Extra state a window kind attaches to its window (dialogs and their controls).
class WindowExtension {
  public:
    virtual ~WindowExtension() = default;
};

class NativeWindow {
  public:
    uint64_t serial = 0;
    std::u16string className;
    WindowProc procedure = nullptr;
    uint32_t classStyle = 0;
    CursorHandle classCursor = 0;
    IconHandle classIcon = 0;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    std::u16string text;
    WindowHandle parent = nullptr;  // child windows
    WindowHandle owner = nullptr;   // popups (dialogs)
    std::vector<WindowHandle> children;
    // Outer rectangle: screen coordinates for top-level windows, parent-client coordinates for children.
    Rect outer;
    Rect restoreOuter;  // outer rectangle to come back to after a minimise
    // Client origin and size the window was last told about through WM_MOVE / WM_SIZE.
    Point reportedOrigin;
    int32_t reportedWidth = -1;
    int32_t reportedHeight = -1;
    bool native = false;  // shown by the back end
    bool visible = false;
    bool minimized = false;
    bool enabled = true;
    bool destroying = false;
    bool created = false;  // WM_CREATE answered
    intptr_t objectSlot = 0;
    intptr_t userData = 0;
    intptr_t controlId = 0;
    bool invalid = false;
    bool eraseBackground = false;
    bool imeAttached = true;
    DeviceContextData dc;
    // The picture the engine presented last (top-level native windows).
    Canvas lastFrame;
    bool hasFrame = false;
    // Input-method composition shown inline by the dialog host.
    std::u16string composition;
    int32_t compositionCaret = 0;
    std::unique_ptr<WindowExtension> extension;
};

// Something drawn over a window's last frame that takes the user's input while a modal loop runs.
class ModalOverlay {
  public:
    virtual ~ModalOverlay() = default;
    // The top-level native window it is drawn over (null when none is visible).
    virtual WindowHandle Surface() const = 0;
    // Draws itself over the composed picture (client coordinates of the surface).
    virtual void Paint(Canvas& canvas) = 0;
    // Keyboard, mouse and character messages aimed at the surface.
    virtual void HandleInput(const Message& message) = 0;
    // The user asked to close the surface while this overlay is up.
    virtual void HandleCloseRequest() = 0;
    // WM_QUIT arrived (`quit`) or no event can ever arrive: end now.
    virtual void Abandon(bool quit) = 0;
    virtual bool Done() const = 0;
};

namespace core {

// ---- window table and classes (window_table.cpp) ----
// Creates a window; `inEngine` keeps a top-level window away from the back end (dialogs).
WindowHandle CreateWindowInternal(uint32_t exStyle, std::u16string_view className,
                                  std::u16string_view caption, uint32_t style, int32_t x, int32_t y,
                                  int32_t width, int32_t height, WindowHandle parentOrOwner,
                                  uintptr_t menuOrId, intptr_t createParam, bool inEngine);
// Registers a class the window system uses itself (silently keeps an existing one).
void EnsureInternalClass(std::u16string_view name, WindowProc procedure);
// Sets a window's text without telling observers (typing into an edit field).
void SetTextQuietly(WindowHandle window, std::u16string_view text);
// The live window behind a handle, null for dead handles. Any thread may ask.
NativeWindow* Lookup(WindowHandle window);
// Whether a window is a child window (WS_CHILD): placed in its parent's client area.
bool IsChild(const NativeWindow* window);
// Every window not yet freed, in creation order (windows being destroyed included).
const std::vector<std::unique_ptr<NativeWindow>>& Windows();
// The nearest top-level ancestor through parents and owners that the back end shows.
WindowHandle NativeRoot(WindowHandle window);
// A native window that can show an overlay now (visible, not minimised), null otherwise.
WindowHandle OverlaySurface(WindowHandle window);
// Frees the memory of destroyed windows. Only when no window procedure runs: a procedure may still
// hold its own handle after destroying itself.
void FreeDestroyedWindows();
// Forgets every window and class without messages; the native windows are removed through
// `backend` (the back end they were made by; null when none was ever selected).
void ResetWindowTable(WindowBackend* backend);

// ---- geometry, visibility and activation (window_geometry.cpp) ----
// Frame thickness the in-engine decoration gives a non-native top-level window.
FrameBorders InEngineBorders(uint32_t style, uint32_t exStyle);
// Client rectangle in the coordinates of the outer rectangle (screen for top-level windows,
// parent client for children).
Rect ClientInOuterSpace(const NativeWindow* window);
// Client rectangle of a window in screen coordinates.
Rect ClientScreenRect(WindowHandle window);
// Outer rectangle in screen coordinates.
Rect ScreenOuterRect(WindowHandle window);
// Tells the back end the geometry of a native window.
void ApplyNativeGeometry(NativeWindow* window);
// A window going away stops being the foreground window (no messages).
void ForgetForeground(WindowHandle window);
// No window is in the foreground.
void ResetActivation();

// ---- message queue and delivery (message_queue.cpp) ----
// Delivers a message to a window procedure now (sent, not posted).
intptr_t Deliver(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Drops the posted messages of a window that is no longer live.
void PurgeQueue(WindowHandle window);
// Empties the queue and forgets WM_QUIT, the key state and a pending raise request.
void ResetQueue();

// ---- timers (window_timers.cpp) ----
// The first due timer as a WM_TIMER message; `remove` schedules its next run.
bool NextTimer(Message& out, bool remove);
// Removes the timers of a window going away.
void KillTimersOf(WindowHandle window);
void ResetTimers();

// ---- painting and the cursor (window_paint.cpp) ----
// WM_PAINT for the first window marked for painting that can show it.
bool NextPaint(Message& out);
// The arrow cursor again.
void ResetCursor();

// ---- modal loops and overlays (modal_loop.cpp) ----
// Runs a nested message loop until the overlay is done.
void RunModal(ModalOverlay& overlay);
// The overlay of the innermost modal loop, null when none runs.
ModalOverlay* TopOverlay();
// The overlays of a surface need drawing again.
void InvalidateOverlays(WindowHandle surface);
// A window drawn by the engine changed: the overlays of the native window it is drawn in need
// drawing again.
void InvalidateOverlaysOver(WindowHandle window);
// Presents the last frame of a surface with every overlay of the running modal loops over it.
void PresentComposite(WindowHandle surface);
// Text input wanted by the window system (the dialog host asks; the core tells the back end on change).
void SetTextInputWanted(WindowHandle surface, bool on, const Rect& candidate);

}  // namespace core
}  // namespace platform
