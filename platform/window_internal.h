#pragma once
// Internals of the window system shared by its own sources (window table, message boxes, dialog
// host). Nothing outside platform/ includes this.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/text_painter.h"
#include "platform/window_backend.h"
#include "platform/window_system.h"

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

// Creates a window; `inEngine` keeps a top-level window away from the back end (dialogs).
WindowHandle CreateWindowInternal(uint32_t exStyle, std::u16string_view className,
                                  std::u16string_view caption, uint32_t style, int32_t x, int32_t y,
                                  int32_t width, int32_t height, WindowHandle parentOrOwner,
                                  uintptr_t menuOrId, intptr_t createParam, bool inEngine);
// Registers a class the window system uses itself (silently keeps an existing one).
void EnsureInternalClass(std::u16string_view name, WindowProc procedure);
// Sets a window's text without telling observers (typing into an edit field).
void SetTextQuietly(WindowHandle window, std::u16string_view text);
// The live window behind a handle, null for dead handles.
NativeWindow* Lookup(WindowHandle window);
// The nearest top-level ancestor through parents and owners that the back end shows.
WindowHandle NativeRoot(WindowHandle window);
// A native window that can show an overlay now (visible, not minimised), null otherwise.
WindowHandle OverlaySurface(WindowHandle window);
// Frame thickness the in-engine decoration gives a non-native top-level window.
FrameBorders InEngineBorders(uint32_t style, uint32_t exStyle);
// Client rectangle of a window in screen coordinates.
Rect ClientScreenRect(WindowHandle window);

// Outer rectangle in screen coordinates.
Rect ScreenOuterRect(WindowHandle window);
// Delivers a message to a window procedure now (sent, not posted).
intptr_t Deliver(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Runs a nested message loop until the overlay is done.
void RunModal(ModalOverlay& overlay);
// The overlay of the innermost modal loop, null when none runs.
ModalOverlay* TopOverlay();
// The overlays of a surface need drawing again.
void InvalidateOverlays(WindowHandle surface);
// Presents the last frame of a surface with every overlay of the running modal loops over it.
void PresentComposite(WindowHandle surface);
// Text input wanted by the window system (the dialog host asks; the core tells the back end on change).
void SetTextInputWanted(WindowHandle surface, bool on, const Rect& candidate);

}  // namespace core
}  // namespace platform
