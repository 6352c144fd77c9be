#pragma once
// The interface a back end implements for the window system (platform/window/window_system.h), and the
// calls a back end makes into the shared core. The core owns windows, classes, the queue and the
// geometry; a back end shows native windows, turns device events into messages and offers the
// few native services (boxes, instance lock). All calls happen on the main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/resources/resources.h"
#include "platform/window/window_system.h"

namespace platform {

// Frame thickness of a top-level window of a style: outer minus client on each side.
struct FrameBorders {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// What a native (top-level) window looks like; given at creation.
struct NativeWindowState {
    std::u16string caption;
    std::u16string className;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    Rect outer;   // screen coordinates
    Rect client;  // screen coordinates
    bool visible = false;
    bool minimized = false;
    int iconId = 0;  // compiled-in icon resource id, 0 for none
};

// A message box as asked for.
struct MessageBoxRequest {
    WindowHandle owner = nullptr;
    std::u16string text;
    std::u16string caption;
    uint32_t type = 0;
};

class WindowBackend {
  public:
    virtual ~WindowBackend() = default;
    // "sdl" or "headless".
    virtual const char* Name() const = 0;

    // -- screen --
    // The whole screen in screen coordinates.
    virtual Rect ScreenRect() = 0;
    // The usable part of the screen (without panels).
    virtual Rect WorkArea() = 0;
    // Frame thickness of a top-level window with this style.
    virtual FrameBorders BordersFor(uint32_t style, uint32_t exStyle) = 0;
    // Whether the primary and secondary mouse buttons are swapped.
    virtual bool ButtonsSwapped() { return false; }

    // -- native windows (top-level windows only) --
    // Makes the native window for a new top-level window (still hidden unless state.visible); false on
    // failure.
    virtual bool CreateNativeWindow(WindowHandle window, const NativeWindowState& state) = 0;
    // Why the last CreateNativeWindow failed, in the back end's own words; empty when it did not.
    virtual std::string NativeWindowError() const { return {}; }
    // Removes the native window.
    virtual void DestroyNativeWindow(WindowHandle window) = 0;
    // Applies a new caption.
    virtual void ApplyCaption(WindowHandle window, std::u16string_view caption) = 0;
    // Applies a new geometry (outer and client rectangles in screen coordinates).
    virtual void ApplyGeometry(WindowHandle window, const Rect& outer, const Rect& client) = 0;
    // Applies a new style (WS_CAPTION on or off decides the decoration).
    virtual void ApplyStyle(WindowHandle window, uint32_t style, uint32_t exStyle) = 0;
    // Shows, hides, minimises or restores.
    virtual void ApplyVisibility(WindowHandle window, bool visible, bool minimized) = 0;
    // Applies the window's icon (a compiled-in icon id).
    virtual void ApplyIcon(WindowHandle window, int iconId) = 0;
    // Brings the window to the front and asks for the input focus.
    virtual void Raise(WindowHandle window) = 0;
    // Shows a picture in the client area (0xAARRGGBB, pitch in pixels).
    virtual void PresentFrame(WindowHandle window, const uint32_t* argb, int32_t width, int32_t height,
                              int32_t pitch) = 0;

    // -- events --
    // Turns pending device events into posted messages and notifications (below). Called by every
    // PeekMessage.
    virtual void PumpEvents() = 0;
    // Blocks until device events may be pending or the timeout passed. Called by modal loops when
    // their queue is empty; false means no event can ever arrive (the modal run is then abandoned).
    virtual bool WaitEvents(uint32_t timeoutMs) = 0;

    // -- cursor and text input --
    // Cursor position in screen coordinates.
    virtual Point CursorPos() = 0;
    // Shows or hides the system cursor over the client areas.
    virtual void SetCursorVisible(bool visible) = 0;
    // Starts or stops text input for a window; `candidate` (client coordinates) is where the
    // input method's candidate list should appear.
    virtual void SetTextInput(WindowHandle window, bool on, const Rect& candidate) = 0;
    // Text on the clipboard, empty when none.
    virtual std::u16string ClipboardText() { return {}; }

    // -- message boxes and dialogs --
    // The box without an owning window (no window exists or the owner cannot show it); answers the result id.
    virtual int NativeMessageBox(const MessageBoxRequest& request) = 0;
    // Asked before an in-engine box runs: an answer here ends it at once (scripted answers).
    virtual std::optional<int> PreAnswerMessageBox(const MessageBoxRequest&) { return std::nullopt; }
    // The answer of an in-engine box whose run was abandoned (WaitEvents answered false).
    virtual std::optional<int> AbandonedMessageBoxAnswer(const MessageBoxRequest&) { return std::nullopt; }
    // Every box's answer, after it ended.
    virtual void MessageBoxAnswered(const MessageBoxRequest&, int /*answer*/) {}
    // A modal dialog started its loop (after WM_INITDIALOG).
    virtual void DialogStarted(WindowHandle /*dialog*/, int /*templateId*/) {}
    // A modal dialog ended; `abandoned` when the run was abandoned.
    virtual void DialogEnded(WindowHandle /*dialog*/, intptr_t /*result*/, bool /*abandoned*/) {}
    // Whether modal dialogs may run with no visible window to draw them in (scripted runs).
    virtual bool RunsWithoutWindows() const { return false; }
    // The result of a modal dialog whose run was abandoned.
    virtual intptr_t AbandonedDialogResult(WindowHandle /*dialog*/) { return IDCANCEL; }

    // -- observation (no effect on behaviour) --
    // A window's text changed (captions, control texts).
    virtual void WindowTextChanged(WindowHandle /*window*/, std::u16string_view /*text*/) {}
    // A message reached a window procedure; `posted` tells DispatchMessage from sent/synchronous delivery.
    virtual void MessageDelivered(const Message& /*message*/, bool /*posted*/) {}

    // -- single instance --
    // Takes the process-wide instance lock of a name; false when another holder has it.
    virtual bool AcquireInstance(std::u16string_view name) = 0;
    // Gives the lock back.
    virtual void ReleaseInstance(std::u16string_view name) = 0;
    // Asks the holder of the name to bring its main window forward.
    virtual void RequestRaise(std::u16string_view name) = 0;
};

// The back end in use; chosen on first use by TESSALY_PLATFORM (headless | sdl), by default sdl
// when DISPLAY or WAYLAND_DISPLAY is set. Headless runs only when asked for: with no display, or
// when the sdl back end cannot start, the program ends (see BackendName in window_system.h).
WindowBackend& Backend();
// Installs a back end (tests, headless runs) and resets the window system: every window is freed
// without messages, classes, queue, timers and key state are cleared, and the previous back end is
// destroyed. Null re-selects on next use. No static destructor destroys a back end.
void InstallBackend(std::unique_ptr<WindowBackend> backend);
// Made by the sdl library (platform/sdl), which the core links; null when SDL cannot start, with
// the reason in `whyNot` when given.
std::unique_ptr<WindowBackend> CreateSdlBackend(std::string* whyNot = nullptr);
std::unique_ptr<WindowBackend> CreateHeadlessBackend();

// ---- Calls a back end makes into the core (from PumpEvents) ----
// Native changes update the core's geometry at once and arrive at the window as posted messages.
namespace backend {
// The native window was moved: its client area now starts at this screen point. Posts WM_MOVE.
void NotifyMoved(WindowHandle window, Point clientTopLeft);
// The native client area got this size, or was minimised / restored. Posts WM_MOVE/WM_SIZE as Windows would.
void NotifySized(WindowHandle window, int32_t clientWidth, int32_t clientHeight);
void NotifyMinimized(WindowHandle window);
void NotifyRestored(WindowHandle window);
// The native window gained or lost the input focus. Posts WM_ACTIVATEAPP and WM_ACTIVATE.
void NotifyFocus(WindowHandle window, bool gained);
// The user asked to close the window (title-bar button, window manager). Posts WM_CLOSE.
void NotifyCloseRequest(WindowHandle window);
// The native window is gone without the program's doing (another client of the display destroyed
// it): the window is destroyed as DestroyWindow does, so WM_DESTROY reaches it at once and a main
// window ends the message loop. Asking first (WM_CLOSE) could only hang: nothing is left to answer in.
void NotifyNativeWindowLost(WindowHandle window);
// The client area needs painting again (exposed). Marks it; WM_PAINT follows.
void NotifyExposed(WindowHandle window);
// The input method's composition (pre-edit) text and caret position changed; empty text ends it.
void NotifyComposition(WindowHandle window, std::u16string_view text, int32_t caret);
// Another copy of the program asked this one to come forward: the main window is restored and raised.
void NotifyRaiseRequest();
// The first top-level window still alive (the program's main window), null when none.
WindowHandle MainWindow();
// Called at each pump: after SIGINT/SIGTERM (see CloseOnTerminationSignals), posts WM_CLOSE to the
// main window, or WM_QUIT when there is none.
void HandleTerminationRequest();
// Acts as if a termination signal had arrived (for tests).
void RequestTerminationForTest();
}  // namespace backend

}  // namespace platform
