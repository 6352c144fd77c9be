/*
 * Turns SDL events into Win32-style messages and window notifications for the sink. Translate
 * sorts each event to a handler, which finds the tracked window by its SDL id and compares or
 * updates the state kept for it: client rectangle, minimized, focus and pending activation. Button
 * and modifier state is shared across windows, so mouse messages can carry the key flags Windows
 * programs expect. Windows must be added before their events count; most events for unknown ids
 * are dropped, while keyboard and text events fall back to the focused or only window.
 */
#include "platform/sdl/event_translator.h"

#include <algorithm>
#include <string>

#include "platform/sdl/sdl_keymap.h"
#include "platform/text/text.h"

namespace platform::sdl {

void EventTranslator::AddWindow(uint32_t sdlWindowId, WindowHandle window, bool doubleClicks,
                                const Rect& client) {
    Tracked tracked;
    tracked.window = window;
    tracked.doubleClicks = doubleClicks;
    tracked.client = client;
    // Adding an id a second time replaces its whole state, focus included.
    windows_[sdlWindowId] = tracked;
}

void EventTranslator::RemoveWindow(WindowHandle window) {
    // Matches by handle, since the map is keyed by SDL's id.
    std::erase_if(windows_, [window](const auto& entry) { return entry.second.window == window; });
}

void EventTranslator::SetKnownClient(WindowHandle window, const Rect& client) {
    // Once the known rectangle is up to date, an SDL event that reports the same position or size
    // is dropped in WindowEvent instead of reaching the sink.
    if (Tracked* tracked = Find(window)) tracked->client = client;
}

void EventTranslator::SetKnownMinimized(WindowHandle window, bool minimized) {
    // Works like the known rectangle: a minimize or restore event that matches this flag is not
    // passed on.
    if (Tracked* tracked = Find(window)) tracked->minimized = minimized;
}

EventTranslator::Tracked* EventTranslator::Find(uint32_t sdlWindowId) {
    const auto found = windows_.find(sdlWindowId);
    return found == windows_.end() ? nullptr : &found->second;
}

EventTranslator::Tracked* EventTranslator::Find(WindowHandle window) {
    for (auto& [id, tracked] : windows_) {
        if (tracked.window == window) return &tracked;
    }
    return nullptr;
}

// Keyboard events name the window with the keyboard focus; without one (some X setups give focus
// to nobody until a window manager runs) the only window is meant.
EventTranslator::Tracked* EventTranslator::FocusedOrOnly() {
    for (auto& [id, tracked] : windows_) {
        if (tracked.focused) return &tracked;
    }
    // With several windows and none focused the target would be ambiguous, so the result is null
    // and the callers drop the input.
    return windows_.size() == 1 ? &windows_.begin()->second : nullptr;
}

void EventTranslator::Post(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    sink_.Post(Message{window, message, wParam, lParam});
}

void EventTranslator::Translate(const SDL_Event& event) {
    switch (event.type) {
        case SDL_WINDOWEVENT:
            WindowEvent(event.window);
            break;
        case SDL_QUIT:
            // A quit request becomes a close request for the main window, which leaves the
            // decision to the sink; without a main window it has no effect.
            if (WindowHandle main = sink_.MainWindow()) sink_.CloseRequest(main);
            break;
        case SDL_MOUSEMOTION:
            MouseMotion(event.motion);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            MouseButton(event.button);
            break;
        case SDL_MOUSEWHEEL:
            MouseWheel(event.wheel);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            Key(event.key);
            break;
        case SDL_TEXTINPUT:
            Text(event.text.windowID, event.text.text);
            break;
        case SDL_TEXTEDITING:
            Editing(event.edit.windowID, event.edit.text, event.edit.start);
            break;
        case SDL_TEXTEDITING_EXT:
            Editing(event.editExt.windowID, event.editExt.text, event.editExt.start);
            break;
        default:
            break;
    }
}

void EventTranslator::WindowEvent(const SDL_WindowEvent& event) {
    Tracked* tracked = Find(event.windowID);
    if (!tracked) return;
    // The handle is copied and the state updated before the sink is called, and `tracked` is not
    // used after that call.
    const WindowHandle window = tracked->window;
    switch (event.event) {
        case SDL_WINDOWEVENT_MOVED: {
            const Point origin{event.data1, event.data2};
            if (origin == Point{tracked->client.left, tracked->client.top}) return;
            // Moves the rectangle and keeps its size: {10, 20, 650, 500} moved to (30, 40) becomes
            // {30, 40, 670, 520}.
            tracked->client = {origin.x, origin.y, origin.x + tracked->client.Width(),
                               origin.y + tracked->client.Height()};
            sink_.Moved(window, origin);
            return;
        }
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // SDL can report one resize through both events; the second then matches the stored
            // size and stops here.
            if (event.data1 == tracked->client.Width() && event.data2 == tracked->client.Height()) return;
            tracked->client.right = tracked->client.left + event.data1;
            tracked->client.bottom = tracked->client.top + event.data2;
            sink_.Sized(window, event.data1, event.data2);
            return;
        case SDL_WINDOWEVENT_MINIMIZED:
            if (tracked->minimized) return;
            tracked->minimized = true;
            sink_.Minimized(window);
            return;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            // The window cannot be resized, so a maximise only brings it back from the task bar.
            if (!tracked->minimized) return;
            tracked->minimized = false;
            sink_.Restored(window);
            return;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            tracked->focused = true;
            // Arms the check in MouseButton: a press soon after this time counts as the click that
            // activated the window.
            tracked->activationPending = true;
            tracked->focusTime = event.timestamp;
            sink_.Focus(window, true);
            return;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            tracked->focused = false;
            // Without this, an activation from an earlier focus could still be pending.
            tracked->activationPending = false;
            sink_.Focus(window, false);
            return;
        case SDL_WINDOWEVENT_EXPOSED:
            sink_.Exposed(window);
            return;
        case SDL_WINDOWEVENT_CLOSE:
            sink_.CloseRequest(window);
            return;
        default:
            return;
    }
}

uintptr_t EventTranslator::MouseKeys(uint32_t buttonMask) const {
    uintptr_t keys = 0;
    if (buttonMask & SDL_BUTTON_LMASK) keys |= MK_LBUTTON;
    if (buttonMask & SDL_BUTTON_RMASK) keys |= MK_RBUTTON;
    if (buttonMask & SDL_BUTTON_MMASK) keys |= MK_MBUTTON;
    // SDL mouse events carry no modifiers, so Shift and Ctrl come from the last keyboard event
    // seen by Key.
    if (modifiers_ & KMOD_SHIFT) keys |= MK_SHIFT;
    if (modifiers_ & KMOD_CTRL) keys |= MK_CONTROL;
    return keys;
}

void EventTranslator::MouseMotion(const SDL_MouseMotionEvent& event) {
    Tracked* tracked = Find(event.windowID);
    if (!tracked) return;
    // While a button is held the pointer is captured and may report positions outside the
    // client area (negative ones too); those go on as they are, without a cursor query.
    const bool inside = event.x >= 0 && event.y >= 0 && event.x < tracked->client.Width() &&
                        event.y < tracked->client.Height();
    if (inside) {
        // The cursor query goes out ahead of the move, as on Windows. Its lParam holds the
        // hit-test code in the low word and the mouse message in the high word.
        Post(tracked->window, WM_SETCURSOR, reinterpret_cast<uintptr_t>(tracked->window),
             MakeLParam(static_cast<int32_t>(HTCLIENT), static_cast<int32_t>(WM_MOUSEMOVE)));
    }
    Post(tracked->window, WM_MOUSEMOVE, MouseKeys(event.state), MakeLParam(event.x, event.y));
}

void EventTranslator::MouseButton(const SDL_MouseButtonEvent& event) {
    struct ButtonMessages {
        uint8_t button;
        uint32_t down, up, doubleClick;
    };
    static constexpr ButtonMessages kButtons[] = {
        {SDL_BUTTON_LEFT, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK},
        {SDL_BUTTON_RIGHT, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK},
        {SDL_BUTTON_MIDDLE, WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK},
    };
    const ButtonMessages* messages = nullptr;
    for (const ButtonMessages& candidate : kButtons) {
        if (candidate.button == event.button) messages = &candidate;
    }
    if (!messages) return;  // side buttons have no messages
    const bool pressed = event.state == SDL_PRESSED;
    // The mask changes before the window lookup, so a release over an untracked window still
    // clears its button. A press message therefore includes its own button and a release does not:
    // letting go of the right button while the left is held sends only MK_LBUTTON.
    if (pressed)
        buttons_ |= SDL_BUTTON(event.button);
    else
        buttons_ &= ~SDL_BUTTON(event.button);
    Tracked* tracked = Find(event.windowID);
    if (!tracked) return;
    const intptr_t position = MakeLParam(event.x, event.y);
    if (!pressed) {
        Post(tracked->window, messages->up, MouseKeys(buttons_), position);
        return;
    }
    // SDL may deliver the activating click before or after the focus event. An unfocused window
    // covers the first order, the pending flag with its time limit the second.
    const bool activating = !tracked->focused || (tracked->activationPending &&
                                                  event.timestamp - tracked->focusTime <= kActivationClickMs);
    // Cleared on the first press, so a quick second click is not taken for another activation.
    tracked->activationPending = false;
    if (activating) {
        Post(tracked->window, WM_MOUSEACTIVATE, reinterpret_cast<uintptr_t>(tracked->window),
             MakeLParam(static_cast<int32_t>(HTCLIENT), static_cast<int32_t>(messages->down)));
    }
    // Every second click of a series is the double click, as the system's click counter gives it.
    const bool isDouble = tracked->doubleClicks && event.clicks >= 2 && event.clicks % 2 == 0;
    Post(tracked->window, isDouble ? messages->doubleClick : messages->down, MouseKeys(buttons_), position);
}

void EventTranslator::MouseWheel(const SDL_MouseWheelEvent& event) {
    Tracked* tracked = Find(event.windowID);
    if (!tracked) return;
    int32_t notches = event.y;
    // A flipped direction means SDL's values are reversed; negating restores the usual sign.
    if (event.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
    // A purely horizontal scroll has y = 0 and sends nothing.
    if (notches == 0) return;
    // Windows counts 120 per notch and stores the delta in a signed 16-bit half of wParam. The
    // clamp prevents a wrap: 300 notches would be 36000 and become 32767.
    const int32_t delta = std::clamp(notches * 120, -32768, 32767);
    // WM_MOUSEWHEEL carries screen coordinates, unlike the other mouse messages here, which use
    // the client position.
    const Point cursor = sink_.CursorScreenPos();
    Post(tracked->window, WM_MOUSEWHEEL,
         MakeWParam(static_cast<uint32_t>(MouseKeys(buttons_)), static_cast<uint32_t>(delta) & 0xFFFF),
         MakeLParam(cursor.x, cursor.y));
}

void EventTranslator::Key(const SDL_KeyboardEvent& event) {
    // Stored before any early return, so MouseKeys stays current even when the key itself is
    // dropped.
    modifiers_ = event.keysym.mod;
    Tracked* tracked = Find(event.windowID);
    if (!tracked) tracked = FocusedOrOnly();
    if (!tracked) return;
    const bool released = event.state == SDL_RELEASED;
    // A key press shows the window is already in use, so the next click is no longer an activating
    // one. This also holds for keys without a virtual key code.
    if (!released) tracked->activationPending = false;
    const uint8_t vk = VirtualKeyFromSdl(event.keysym.scancode, event.keysym.sym);
    if (vk == 0) return;
    const bool alt = (event.keysym.mod & KMOD_ALT) != 0;
    // When Alt is released, SDL's modifier state may no longer contain it; checking the key itself
    // keeps that release a system message.
    const bool altKey =
        event.keysym.scancode == SDL_SCANCODE_LALT || event.keysym.scancode == SDL_SCANCODE_RALT;
    const bool control = (event.keysym.mod & KMOD_CTRL) != 0;
    // Alt with another key, Alt itself and F10 are system keys; Ctrl+Alt chords (AltGr) are not.
    const bool system = vk == VK_F10 || ((alt || altKey) && !control);
    const uint32_t message =
        system ? (released ? WM_SYSKEYUP : WM_SYSKEYDOWN) : (released ? WM_KEYUP : WM_KEYDOWN);
    const intptr_t lParam =
        static_cast<intptr_t>(KeyMessageLParam(event.keysym.scancode, released, event.repeat != 0, alt));
    Post(tracked->window, message, vk, lParam);
}

void EventTranslator::Text(uint32_t sdlWindowId, const char* utf8) {
    Tracked* tracked = Find(sdlWindowId);
    if (!tracked) tracked = FocusedOrOnly();
    if (!tracked || !utf8) return;
    // Characters come from SDL's text events, not from Key. Each UTF-16 unit is a message of its
    // own with repeat count 1, so U+1F600 arrives as 0xD83D and then 0xDE00.
    for (char16_t unit : platform::Utf8ToUtf16(utf8)) Post(tracked->window, WM_CHAR, unit, 1);
}

void EventTranslator::Editing(uint32_t sdlWindowId, const char* utf8, int32_t start) {
    Tracked* tracked = Find(sdlWindowId);
    if (!tracked) tracked = FocusedOrOnly();
    if (!tracked) return;
    // Null is treated as empty text, and empty text is still passed on, so the sink learns that
    // the composition has no text now.
    const std::u16string text = platform::Utf8ToUtf16(utf8 ? utf8 : "");
    // SDL counts the caret in characters; the engine counts UTF-16 units.
    int32_t caret = 0;
    // Walks `start` characters and counts a surrogate pair as two units: for "a", U+1F600, "b" and
    // start 2, the caret goes 0, 1, 3. A start past the end stops at the text's length, and a
    // negative one gives 0.
    for (int32_t characters = 0; caret < static_cast<int32_t>(text.size()) && characters < start;
         ++characters) {
        const char16_t unit = text[static_cast<size_t>(caret)];
        caret += (unit >= 0xD800 && unit <= 0xDBFF && caret + 1 < static_cast<int32_t>(text.size())) ? 2 : 1;
    }
    sink_.Composition(tracked->window, text, caret);
}

}  // namespace platform::sdl
