#include "platform/sdl/sdl_backend.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/resources/resources.h"
#include "platform/sdl/x11_window.h"
#include "platform/text/text.h"

namespace platform {

std::unique_ptr<WindowBackend> CreateSdlBackend(std::string* whyNot) {
    auto backend = std::make_unique<sdl::SdlBackend>();
    if (!backend->Start()) {
        if (whyNot) *whyNot = backend->StartError();
        return nullptr;
    }
    return backend;
}

}  // namespace platform

#if defined(__SANITIZE_ADDRESS__)
#define TESSALY_SDL_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSALY_SDL_LEAK_CHECKED 1
#endif
#endif

#if defined(TESSALY_SDL_LEAK_CHECKED)
// The desktop libraries SDL loads keep a few allocations until the process ends (the D-Bus
// connection, Xlib's input-method and keyboard caches); they are not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"
           "leak:libX11.so\n"
           "leak:libX11-xcb.so\n"
           "leak:libxcb.so\n";
}
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
#endif

namespace platform::sdl {
namespace {

struct BoxButton {
    int id;
    const char* text;
};

// The buttons of a box type in screen order, and the answer Esc (or closing the box) gives.
std::vector<BoxButton> ButtonsFor(uint32_t type, int* escapeAnswer) {
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
            *escapeAnswer = IDCANCEL;
            return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
        case MB_YESNOCANCEL:
            *escapeAnswer = IDCANCEL;
            return {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}};
        case MB_YESNO:
            *escapeAnswer = IDNO;
            return {{IDYES, "Yes"}, {IDNO, "No"}};
        case MB_RETRYCANCEL:
            *escapeAnswer = IDCANCEL;
            return {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}};
        default:
            *escapeAnswer = IDOK;
            return {{IDOK, "OK"}};
    }
}

uint32_t BoxFlags(uint32_t type) {
    switch (type & MB_ICONMASK) {
        case MB_ICONHAND:
            return SDL_MESSAGEBOX_ERROR;
        case MB_ICONEXCLAMATION:
            return SDL_MESSAGEBOX_WARNING;
        default:
            return SDL_MESSAGEBOX_INFORMATION;
    }
}

bool EnvironmentFlag(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] && std::strcmp(value, "0") != 0;
}

}  // namespace

SdlBackend::SdlBackend() : translator_(*this) {
    input::backend::AttachInput(this, &input_);
}

SdlBackend::~SdlBackend() {
    input::backend::DetachInput(this);
    for (auto& [handle, native] : windows_) Close(native);
    windows_.clear();
    instances_.clear();
    StopVideo();
    Trace("shut down");
}

bool SdlBackend::Start() {
    trace_ = EnvironmentFlag("TESSALY_SDL_TRACE");
    // A class given in the environment is the user's choice; SDL applies it to every window.
    const char* userClass = std::getenv("SDL_VIDEO_X11_WMCLASS");
    userWmClass_ = userClass && userClass[0];
    // A closed window is the program's business (the game asks first), not a reason to quit.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Long compositions of the input method arrive whole instead of cut at 32 bytes.
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // The click that brings the window forward is delivered (after WM_MOUSEACTIVATE), not eaten.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Frames are 640 x 480 pictures made on the CPU; the software renderer shows them anywhere,
    // also on a virtual X server. SDL_RENDER_DRIVER in the environment still chooses another.
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
    // The software renderer then writes into an X image of the window, not through OpenGL.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    return StartVideo();
}

bool SdlBackend::StartVideo() {
    if (videoUp_) return true;
    // Without a Wayland display SDL still probes for one, and the Wayland client library complains
    // on stderr; X11 is the only candidate then, unless SDL_VIDEODRIVER asks otherwise.
    const char* waylandDisplay = std::getenv("WAYLAND_DISPLAY");
    if (!(waylandDisplay && waylandDisplay[0])) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    // A write into the connection of a display server that has gone would end the process by
    // SIGPIPE, silently. Ignored, the write fails, and Xlib reports the broken connection and ends
    // the program with status 1, as when it finds the connection closed while reading.
    std::signal(SIGPIPE, SIG_IGN);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        startError_ = SDL_GetError();
        return false;
    }
    // When no display answers, SDL falls back to drivers that show nothing, and the program would
    // run unseen for ever: those run only when SDL_VIDEODRIVER asks for them.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool invisible =
        driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (invisible && !(asked && asked[0])) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        startError_ = "no display server answered";
        return false;
    }
    videoUp_ = true;
    // SDL starts with text input on; the game window runs with the input method detached, and
    // the dialog host switches text input on while an edit field has the focus.
    SDL_StopTextInput();
    textInput_ = false;
    SDL_ShowCursor(cursorVisible_ ? SDL_ENABLE : SDL_DISABLE);
    Trace("video started");
    return true;
}

void SdlBackend::StopVideo() {
    if (!videoUp_) return;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoUp_ = false;
}

void SdlBackend::Trace(const char* what) {
    if (trace_) std::fprintf(stderr, "tessaly-sdl: %s\n", what);
}

SdlBackend::Window* SdlBackend::Find(WindowHandle window) {
    const auto found = windows_.find(window);
    return found == windows_.end() ? nullptr : &found->second;
}

SdlBackend::Window* SdlBackend::Live(WindowHandle window) {
    Window* native = Find(window);
    return native && !x11::Lost(native->window) ? native : nullptr;
}

int SdlBackend::DisplayIndex() {
    if (Window* main = Live(backend::MainWindow())) {
        const int index = SDL_GetWindowDisplayIndex(main->window);
        if (index >= 0) return index;
    }
    return 0;
}

Rect SdlBackend::ScreenRect() {
    SDL_Rect bounds{0, 0, 640, 480};
    if (StartVideo()) SDL_GetDisplayBounds(DisplayIndex(), &bounds);
    return {bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
}

Rect SdlBackend::WorkArea() {
    SDL_Rect bounds{0, 0, 640, 480};
    if (StartVideo() && SDL_GetDisplayUsableBounds(DisplayIndex(), &bounds) != 0) return ScreenRect();
    return {bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
}

// Window positions pass between the engine and SDL as client positions, and the engine keeps the
// outer position of its window in the settings to put it back there at the next start. The real
// frame is known only once the window manager has framed a shown window, and it would differ
// between the start (not known yet) and the end of a run, so a saved position would creep by
// the frame size from run to run. The frame is therefore reported as nothing: the outer
// rectangle is the client rectangle and the window manager adds its frame around it.
FrameBorders SdlBackend::BordersFor(uint32_t, uint32_t) {
    return {};
}

bool SdlBackend::CreateNativeWindow(WindowHandle window, const NativeWindowState& state) {
    windowError_.clear();
    if (!StartVideo()) {
        windowError_ = startError_;
        return false;
    }
    uint32_t flags = SDL_WINDOW_HIDDEN;
    if ((state.style & WS_CAPTION) != WS_CAPTION) flags |= SDL_WINDOW_BORDERLESS;
    const std::string caption = platform::Utf16ToUtf8(state.caption);
    // Another client may destroy the window as soon as it exists: it is watched from the start.
    x11::BeginCreate();
    SDL_Window* sdlWindow =
        SDL_CreateWindow(caption.c_str(), state.client.left, state.client.top,
                         std::max(1, state.client.Width()), std::max(1, state.client.Height()), flags);
    x11::EndCreate(sdlWindow);
    if (!sdlWindow) {
        windowError_ = std::string("cannot create a window: ") + SDL_GetError();
        return false;
    }
    SDL_Renderer* renderer = SDL_CreateRenderer(sdlWindow, -1, 0);
    if (!renderer) {
        windowError_ = std::string("cannot draw into the window: ") + SDL_GetError();
        Window made;
        made.window = sdlWindow;
        Close(made);
        return false;
    }
    // The window is still hidden: a window manager reads the class when the window is first shown.
    if (!userWmClass_) x11::SetWindowClass(sdlWindow, platform::Utf16ToUtf8(state.className));
    Window& native = windows_[window];
    native.window = sdlWindow;
    native.renderer = renderer;
    WindowClass windowClass;
    const bool doubleClicks = GetClassInfo(state.className, &windowClass) && (windowClass.style & CS_DBLCLKS);
    translator_.AddWindow(SDL_GetWindowID(sdlWindow), window, doubleClicks, state.client);
    if (state.iconId != 0) ApplyIcon(window, state.iconId);
    translator_.SetKnownMinimized(window, state.minimized);
    if (state.visible) ApplyVisibility(window, true, state.minimized);
    return true;
}

void SdlBackend::DestroyNativeWindow(WindowHandle window) {
    Window* native = Find(window);
    if (!native) return;
    translator_.RemoveWindow(window);
    Close(*native);
    windows_.erase(window);
}

void SdlBackend::Close(Window& native) {
    if (native.texture) SDL_DestroyTexture(native.texture);
    if (native.renderer) SDL_DestroyRenderer(native.renderer);
    if (native.window) {
        x11::BeforeDestroy(native.window);
        SDL_DestroyWindow(native.window);
        x11::Forget(native.window);
    }
    native = Window{};
}

void SdlBackend::ApplyCaption(WindowHandle window, std::u16string_view caption) {
    if (Window* native = Live(window))
        SDL_SetWindowTitle(native->window, platform::Utf16ToUtf8(caption).c_str());
}

void SdlBackend::ApplyGeometry(WindowHandle window, const Rect&, const Rect& client) {
    Window* native = Live(window);
    // A minimised window has no client area in the core's books; SDL keeps its own place for it.
    if (!native || client.Width() <= 0 || client.Height() <= 0) return;
    translator_.SetKnownClient(window, client);
    int x = 0, y = 0, width = 0, height = 0;
    SDL_GetWindowPosition(native->window, &x, &y);
    SDL_GetWindowSize(native->window, &width, &height);
    if (x != client.left || y != client.top) SDL_SetWindowPosition(native->window, client.left, client.top);
    if (width != client.Width() || height != client.Height())
        SDL_SetWindowSize(native->window, client.Width(), client.Height());
}

void SdlBackend::ApplyStyle(WindowHandle window, uint32_t style, uint32_t) {
    if (Window* native = Live(window))
        SDL_SetWindowBordered(native->window, (style & WS_CAPTION) == WS_CAPTION ? SDL_TRUE : SDL_FALSE);
}

void SdlBackend::ApplyVisibility(WindowHandle window, bool visible, bool minimized) {
    Window* native = Live(window);
    if (!native) return;
    translator_.SetKnownMinimized(window, minimized);
    // SDL waits for the notification of a show or a hide, which a window destroyed meanwhile by
    // another client never sends: the server is asked first (the window then ends at the next pump).
    if (!x11::Alive(native->window)) return;
    if (!visible) {
        SDL_HideWindow(native->window);
        return;
    }
    const uint32_t flags = SDL_GetWindowFlags(native->window);
    if (flags & SDL_WINDOW_HIDDEN) SDL_ShowWindow(native->window);
    if (minimized && !(flags & SDL_WINDOW_MINIMIZED)) SDL_MinimizeWindow(native->window);
    if (!minimized && (flags & SDL_WINDOW_MINIMIZED)) SDL_RestoreWindow(native->window);
    if (native->hasFrame) ShowFrame(*native);
}

void SdlBackend::ApplyIcon(WindowHandle window, int iconId) {
    Window* native = Live(window);
    const IconImage* icon = FindIcon(iconId);
    if (!native || !icon || icon->width <= 0 || icon->height <= 0) return;
    if (icon->argb.size() < static_cast<size_t>(icon->width) * static_cast<size_t>(icon->height)) return;
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(icon->argb.data()), icon->width,
                                           icon->height, 32, icon->width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return;
    SDL_SetWindowIcon(native->window, surface);  // SDL keeps its own copy
    SDL_FreeSurface(surface);
}

void SdlBackend::Raise(WindowHandle window) {
    Window* native = Live(window);
    if (!native) return;
    SDL_RaiseWindow(native->window);
    Trace("raised the main window");
}

void SdlBackend::PresentFrame(WindowHandle window, const uint32_t* argb, int32_t width, int32_t height,
                              int32_t pitch) {
    const FrameSource source = nextSource_;
    nextSource_ = FrameSource{};
    Window* native = Live(window);
    if (!native || !argb || width <= 0 || height <= 0 || pitch < width) return;
    // A display surface of the same picture goes up in its own format.
    const bool fromSurface =
        source.window == window && source.bytes && source.width == width && source.height == height;
    const uint32_t format = fromSurface ? source.format : static_cast<uint32_t>(SDL_PIXELFORMAT_ARGB8888);
    if (!native->texture || native->textureWidth != width || native->textureHeight != height ||
        native->textureFormat != format) {
        if (native->texture) SDL_DestroyTexture(native->texture);
        native->texture =
            SDL_CreateTexture(native->renderer, format, SDL_TEXTUREACCESS_STREAMING, width, height);
        native->textureWidth = native->texture ? width : 0;
        native->textureHeight = native->texture ? height : 0;
        native->textureFormat = native->texture ? format : 0;
        native->hasFrame = false;
        if (!native->texture) return;
        // The engine's pictures leave the alpha byte at 0: it means nothing on screen.
        SDL_SetTextureBlendMode(native->texture, SDL_BLENDMODE_NONE);
    }
    const int updated = fromSurface ? SDL_UpdateTexture(native->texture, nullptr, source.bytes, source.pitch)
                                    : SDL_UpdateTexture(native->texture, nullptr, argb, pitch * 4);
    if (updated != 0) return;
    native->hasFrame = true;
    ShowFrame(*native);
}

void SdlBackend::SetNextFrameSource(WindowHandle window, const uint8_t* bytes, uint32_t sdlFormat,
                                    int32_t width, int32_t height, int32_t pitch) {
    nextSource_ = FrameSource{window, bytes, sdlFormat, width, height, pitch};
}

bool SdlBackend::SetFullScreen(WindowHandle window, bool on, int32_t width, int32_t height) {
    Window* native = Live(window);
    if (!native) return false;
    if (SDL_SetWindowFullscreen(native->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return false;
    // The logical size scales the picture to the screen and letterboxes it; 0 x 0 turns that off.
    SDL_RenderSetLogicalSize(native->renderer, on ? width : 0, on ? height : 0);
    native->logicalWidth = on ? width : 0;
    native->logicalHeight = on ? height : 0;
    if (!on) {
        // Back in a window, the window gets the core's client rectangle again: SDL's idea of the
        // size may still be the screen's when no window manager took part in the switch.
        Rect client;
        Point topLeft;
        if (GetClientRect(window, &client) && ClientToScreen(window, &topLeft) && client.Width() > 0 &&
            client.Height() > 0) {
            SDL_SetWindowSize(native->window, client.Width(), client.Height());
            SDL_SetWindowPosition(native->window, topLeft.x, topLeft.y);
        }
    }
    if (native->hasFrame) ShowFrame(*native);
    return true;
}

void SdlBackend::ShowFrame(Window& native) {
    SDL_SetRenderDrawColor(native.renderer, 0, 0, 0, 255);
    SDL_RenderClear(native.renderer);
    if (native.texture) SDL_RenderCopy(native.renderer, native.texture, nullptr, nullptr);
    SDL_RenderPresent(native.renderer);
}

void SdlBackend::PumpEvents() {
    PollInstances();
    if (!videoUp_) return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        x11::Note(event);
        input_.Note(event);
        translator_.Translate(event);
        if (event.type == SDL_TEXTEDITING_EXT) SDL_free(event.editExt.text);
    }
    EndLostWindows();
}

void SdlBackend::EndLostWindows() {
    std::vector<WindowHandle> lost;
    for (auto& [handle, native] : windows_)
        if (x11::Lost(native.window)) lost.push_back(handle);
    for (WindowHandle handle : lost) {
        Trace("a window was destroyed from outside");
        backend::NotifyNativeWindowLost(handle);
    }
}

bool SdlBackend::WaitEvents(uint32_t timeoutMs) {
    if (!videoUp_) return false;
    // Short slices: raise requests arrive on a socket SDL does not watch.
    SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<uint32_t>(timeoutMs, 50)));
    return true;
}

void SdlBackend::PollInstances() {
    for (auto& [name, lock] : instances_) {
        if (!lock->PollRaiseRequest()) continue;
        Trace("raise request heard");
        backend::NotifyRaiseRequest();
    }
}

Point SdlBackend::CursorPos() {
    if (!videoUp_) return {};
    // Over one of our windows SDL knows the position from the window's own pointer events, which
    // are always current; SDL's global position is a cached answer that some X servers (Xvfb
    // with synthetic input) refresh only now and then.
    SDL_Window* focus = SDL_GetMouseFocus();
    auto inWindow = [&](const Window& native) -> Point {
        int x = 0, y = 0;
        if (native.window == focus) {
            SDL_GetMouseState(&x, &y);
            return {x, y};
        }
        const Point desktop = DesktopCursor();
        SDL_GetWindowPosition(native.window, &x, &y);
        return {desktop.x - x, desktop.y - y};
    };
    // In full screen the screen is the picture's mode: positions map into the scaled picture and
    // stay inside it, as a cursor on a real mode of that size would.
    for (auto& [handle, native] : windows_) {
        if (native.logicalWidth <= 0 || native.logicalHeight <= 0) continue;
        int width = 0, height = 0;
        SDL_GetWindowSize(native.window, &width, &height);
        return PictureFromWindow(inWindow(native), width, height, native.logicalWidth, native.logicalHeight);
    }
    for (auto& [handle, native] : windows_) {
        if (native.window != focus) continue;
        Point local = inWindow(native);
        int left = 0, top = 0;
        SDL_GetWindowPosition(focus, &left, &top);
        lastCursor_ = {left + local.x, top + local.y};
        // A window sized apart from its picture (resized from outside: it has no frame to drag)
        // shows the picture stretched over its client area; over it the cursor is a position in
        // the picture, so that a click reads where the picture shows it.
        int width = 0, height = 0;
        SDL_GetWindowSize(native.window, &width, &height);
        if (native.textureWidth <= 0 || native.textureHeight <= 0 || width <= 0 || height <= 0 ||
            (width == native.textureWidth && height == native.textureHeight)) {
            return lastCursor_;
        }
        local.x = static_cast<int32_t>(static_cast<int64_t>(local.x) * native.textureWidth / width);
        local.y = static_cast<int32_t>(static_cast<int64_t>(local.y) * native.textureHeight / height);
        return {left + local.x, top + local.y};
    }
    return DesktopCursor();
}

Point SdlBackend::DesktopCursor() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "x11") == 0) {
        int x = 0, y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        lastCursor_ = {x, y};
    }
    // Elsewhere (Wayland) only the position over our own windows is known: the last one stays.
    return lastCursor_;
}

void SdlBackend::SetCursorVisible(bool visible) {
    cursorVisible_ = visible;
    if (videoUp_) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void SdlBackend::SetTextInput(WindowHandle window, bool on, const Rect& candidate) {
    if (!videoUp_ || !Live(window)) return;
    if (!on) {
        if (textInput_) SDL_StopTextInput();
        textInput_ = false;
        return;
    }
    SDL_Rect area{candidate.left, candidate.top, candidate.Width(), candidate.Height()};
    SDL_SetTextInputRect(&area);
    if (!textInput_) SDL_StartTextInput();
    textInput_ = true;
}

std::u16string SdlBackend::ClipboardText() {
    if (!videoUp_ || !SDL_HasClipboardText()) return {};
    char* text = SDL_GetClipboardText();
    if (!text) return {};
    std::u16string result = platform::Utf8ToUtf16(text);
    SDL_free(text);
    return result;
}

int SdlBackend::NativeMessageBox(const MessageBoxRequest& request) {
    const std::string text = platform::Utf16ToUtf8(request.text);
    const std::string caption = platform::Utf16ToUtf8(request.caption);
    int escapeAnswer = IDOK;
    const std::vector<BoxButton> buttons = ButtonsFor(request.type, &escapeAnswer);
    size_t defaultIndex = (request.type & MB_DEFMASK) >> 8;
    if (defaultIndex >= buttons.size()) defaultIndex = 0;
    std::vector<SDL_MessageBoxButtonData> data;
    for (size_t i = 0; i < buttons.size(); ++i) {
        uint32_t flags = 0;
        if (i == defaultIndex) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (buttons[i].id == escapeAnswer) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data.push_back({flags, buttons[i].id, buttons[i].text});
    }
    Window* owner = Live(request.owner);
    const SDL_MessageBoxData box{BoxFlags(request.type) | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT,
                                 owner ? owner->window : nullptr,
                                 caption.c_str(),
                                 text.c_str(),
                                 static_cast<int>(data.size()),
                                 data.data(),
                                 nullptr};
    int answer = -1;
    if (SDL_ShowMessageBox(&box, &answer) != 0 || answer < 0) return escapeAnswer;
    return answer;
}

bool SdlBackend::AcquireInstance(std::u16string_view name) {
    const std::u16string key(name);
    if (instances_.count(key)) return false;
    auto lock = std::make_unique<InstanceLock>();
    if (!lock->Acquire(name)) return false;
    instances_[key] = std::move(lock);
    return true;
}

void SdlBackend::ReleaseInstance(std::u16string_view name) {
    instances_.erase(std::u16string(name));
}

void SdlBackend::RequestRaise(std::u16string_view name) {
    InstanceLock::RequestRaise(name);
}

// ---- EventSink ----------------------------------------------------------------------------------

void SdlBackend::Post(const Message& message) {
    platform::PostMessage(message.window, message.message, message.wParam, message.lParam);
}

void SdlBackend::Moved(WindowHandle window, Point clientTopLeft) {
    backend::NotifyMoved(window, clientTopLeft);
}

void SdlBackend::Sized(WindowHandle window, int32_t width, int32_t height) {
    backend::NotifySized(window, width, height);
}

void SdlBackend::Minimized(WindowHandle window) {
    backend::NotifyMinimized(window);
}

void SdlBackend::Restored(WindowHandle window) {
    backend::NotifyRestored(window);
}

void SdlBackend::Focus(WindowHandle window, bool gained) {
    backend::NotifyFocus(window, gained);
}

void SdlBackend::CloseRequest(WindowHandle window) {
    backend::NotifyCloseRequest(window);
}

void SdlBackend::Exposed(WindowHandle window) {
    // The retained texture puts the last picture back at once; the core still gets its WM_PAINT.
    if (Window* native = Live(window); native && native->hasFrame) ShowFrame(*native);
    backend::NotifyExposed(window);
}

void SdlBackend::Composition(WindowHandle window, std::u16string_view text, int32_t caret) {
    backend::NotifyComposition(window, text, caret);
}

WindowHandle SdlBackend::MainWindow() {
    return backend::MainWindow();
}

}  // namespace platform::sdl
