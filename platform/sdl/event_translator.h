#pragma once
// Turns SDL events into what the window system expects of a back end: window changes become
// notifications to the core, and mouse, keyboard and text input become posted messages shaped as
// the engine's window procedures know them (signed client coordinates, double clicks, the click
// that activates a window, wheel notches of 120, system keys with Alt or F10, one WM_CHAR per
// UTF-16 unit). Kept apart from the SDL window handling so that it runs on made-up events in tests.

#include <SDL.h>

#include <cstdint>
#include <map>
#include <string_view>

#include "platform/window/window_system.h"

namespace platform::sdl {

// Where translated events go; the back end forwards to the window system.
class EventSink {
  public:
    virtual ~EventSink() = default;
    virtual void Post(const Message& message) = 0;
    virtual void Moved(WindowHandle window, Point clientTopLeft) = 0;
    virtual void Sized(WindowHandle window, int32_t width, int32_t height) = 0;
    virtual void Minimized(WindowHandle window) = 0;
    virtual void Restored(WindowHandle window) = 0;
    virtual void Focus(WindowHandle window, bool gained) = 0;
    virtual void CloseRequest(WindowHandle window) = 0;
    virtual void Exposed(WindowHandle window) = 0;
    virtual void Composition(WindowHandle window, std::u16string_view text, int32_t caret) = 0;
    // Cursor position in screen coordinates (WM_MOUSEWHEEL carries it).
    virtual Point CursorScreenPos() = 0;
    // The window a quit request (SDL_QUIT) is a close request for; null when none.
    virtual WindowHandle MainWindow() = 0;
};

class EventTranslator {
  public:
    explicit EventTranslator(EventSink& sink) : sink_(sink) {}

    // Starts tracking a native window: its SDL window id, whether its class wants double clicks,
    // and the client rectangle (screen coordinates) and minimised state the core knows.
    void AddWindow(uint32_t sdlWindowId, WindowHandle window, bool doubleClicks, const Rect& client);
    void RemoveWindow(WindowHandle window);
    // What the core set itself, so that SDL's echo of the change is not reported back as news.
    void SetKnownClient(WindowHandle window, const Rect& client);
    void SetKnownMinimized(WindowHandle window, bool minimized);

    void Translate(const SDL_Event& event);

    // A click this soon (ms) after the window gained the focus is the click that activated it.
    static constexpr uint32_t kActivationClickMs = 250;

  private:
    struct Tracked {
        WindowHandle window = nullptr;
        bool doubleClicks = false;
        Rect client;
        bool minimized = false;
        bool focused = false;
        bool activationPending = false;  // focus came, no click or key yet
        uint32_t focusTime = 0;
    };

    Tracked* Find(uint32_t sdlWindowId);
    Tracked* Find(WindowHandle window);
    Tracked* FocusedOrOnly();
    void WindowEvent(const SDL_WindowEvent& event);
    void MouseMotion(const SDL_MouseMotionEvent& event);
    void MouseButton(const SDL_MouseButtonEvent& event);
    void MouseWheel(const SDL_MouseWheelEvent& event);
    void Key(const SDL_KeyboardEvent& event);
    void Text(uint32_t sdlWindowId, const char* utf8);
    void Editing(uint32_t sdlWindowId, const char* utf8, int32_t start);
    uintptr_t MouseKeys(uint32_t buttonMask) const;
    void Post(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

    EventSink& sink_;
    std::map<uint32_t, Tracked> windows_;
    uint16_t modifiers_ = 0;  // SDL_Keymod of the last key event
    uint32_t buttons_ = 0;    // SDL_BUTTON masks held, as seen by button events
};

}  // namespace platform::sdl
