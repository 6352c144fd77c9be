#pragma once
// The SDL back end of the window system: one SDL window per native window (not resizable), frames
// shown through an SDL renderer with one streaming ARGB texture per window, SDL events turned into
// window messages at each pump, SDL's own message box before a window exists, and the instance
// lock of platform/sdl/instance_lock.h. SDL's video starts once; on X11 each window gets its class
// and is watched for destruction by another client through platform/sdl/x11_window.h.
//
// TESSALY_SDL_TRACE=1 writes a line to stderr for the steps an outside observer cannot see
// (video started, a raise request heard, a window destroyed from outside, the back end shut down).

#include <SDL.h>

#include <map>
#include <memory>
#include <string>

#include "platform/sdl/event_translator.h"
#include "platform/sdl/instance_lock.h"
#include "platform/sdl/sdl_input.h"
#include "platform/window/window_backend.h"

namespace platform::sdl {

class SdlBackend final : public WindowBackend, private EventSink {
  public:
    SdlBackend();
    // Closes the windows and SDL's video. Runs only in the window system's orderly shutdown, never
    // from a static destructor (the display may be gone by then).
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    // Starts SDL's video; false (the reason in StartError) when no display can be opened, also when
    // SDL would fall back to a driver that shows nothing (offscreen, dummy) without SDL_VIDEODRIVER
    // asking for it.
    bool Start();
    // Why the display could not be opened, after Start failed.
    const std::string& StartError() const { return startError_; }

    const char* Name() const override { return "sdl"; }
    Rect ScreenRect() override;
    Rect WorkArea() override;
    FrameBorders BordersFor(uint32_t style, uint32_t exStyle) override;
    bool CreateNativeWindow(WindowHandle window, const NativeWindowState& state) override;
    void DestroyNativeWindow(WindowHandle window) override;
    void ApplyCaption(WindowHandle window, std::u16string_view caption) override;
    void ApplyGeometry(WindowHandle window, const Rect& outer, const Rect& client) override;
    void ApplyStyle(WindowHandle window, uint32_t style, uint32_t exStyle) override;
    void ApplyVisibility(WindowHandle window, bool visible, bool minimized) override;
    void ApplyIcon(WindowHandle window, int iconId) override;
    void Raise(WindowHandle window) override;
    void PresentFrame(WindowHandle window, const uint32_t* argb, int32_t width, int32_t height,
                      int32_t pitch) override;
    std::string NativeWindowError() const override { return windowError_; }
    void PumpEvents() override;
    bool WaitEvents(uint32_t timeoutMs) override;
    Point CursorPos() override;
    void SetCursorVisible(bool visible) override;
    void SetTextInput(WindowHandle window, bool on, const Rect& candidate) override;
    std::u16string ClipboardText() override;
    int NativeMessageBox(const MessageBoxRequest& request) override;
    bool AcquireInstance(std::u16string_view name) override;
    void ReleaseInstance(std::u16string_view name) override;
    void RequestRaise(std::u16string_view name) override;

    // -- for the display device (platform/sdl/sdl_display.h) --
    // The next frame presented to the window shows these bytes (an SDL pixel format, rows `pitch`
    // bytes apart) through a streaming texture of that format instead of the frame's ARGB copy.
    void SetNextFrameSource(WindowHandle window, const uint8_t* bytes, uint32_t sdlFormat, int32_t width,
                            int32_t height, int32_t pitch);
    // Full screen on the desktop's own mode, the picture of width x height scaled to fit with black
    // bars; off puts the window back. False when SDL refuses.
    bool SetFullScreen(WindowHandle window, bool on, int32_t width, int32_t height);

  private:
    struct FrameSource {
        WindowHandle window = nullptr;
        const uint8_t* bytes = nullptr;
        uint32_t format = 0;
        int32_t width = 0;
        int32_t height = 0;
        int32_t pitch = 0;
    };

    struct Window {
        SDL_Window* window = nullptr;
        SDL_Renderer* renderer = nullptr;
        SDL_Texture* texture = nullptr;
        int32_t textureWidth = 0;
        int32_t textureHeight = 0;
        uint32_t textureFormat = 0;
        bool hasFrame = false;
        // Full screen with the picture scaled from this logical size (0 x 0 in a window).
        int32_t logicalWidth = 0;
        int32_t logicalHeight = 0;
    };

    // EventSink: forwards to the window system.
    void Post(const Message& message) override;
    void Moved(WindowHandle window, Point clientTopLeft) override;
    void Sized(WindowHandle window, int32_t width, int32_t height) override;
    void Minimized(WindowHandle window) override;
    void Restored(WindowHandle window) override;
    void Focus(WindowHandle window, bool gained) override;
    void CloseRequest(WindowHandle window) override;
    void Exposed(WindowHandle window) override;
    void Composition(WindowHandle window, std::u16string_view text, int32_t caret) override;
    Point CursorScreenPos() override { return CursorPos(); }
    WindowHandle MainWindow() override;

    Window* Find(WindowHandle window);
    // The window unless another client destroyed it: nothing more is asked of SDL for a lost window.
    Window* Live(WindowHandle window);
    bool StartVideo();
    void StopVideo();
    // Destroys what SDL made for the window.
    void Close(Window& native);
    // Windows that another client of the display destroyed are destroyed in the core too.
    void EndLostWindows();
    int DisplayIndex();
    void ShowFrame(Window& native);
    // The cursor on the desktop, as far as it is known.
    Point DesktopCursor();
    void PollInstances();
    void Trace(const char* what);

    bool videoUp_ = false;

    std::string startError_;
    std::string windowError_;  // why the last window could not be made
    // SDL_VIDEO_X11_WMCLASS was set: SDL gives every window that class, and ours are left alone.
    bool userWmClass_ = false;
    bool trace_ = false;
    bool cursorVisible_ = true;
    bool textInput_ = false;
    Point lastCursor_;  // the last desktop position known
    FrameSource nextSource_;
    std::map<WindowHandle, Window> windows_;
    std::map<std::u16string, std::unique_ptr<InstanceLock>> instances_;
    EventTranslator translator_;
    SdlInput input_;
};

}  // namespace platform::sdl
