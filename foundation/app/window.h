#pragma once
// TWindow wraps one top-level window of the window system: it registers its class, creates the
// window, keeps its geometry and strings, and turns every message into a call of a virtual handler.
// Other objects attach as message hooks: each hook sees every message before the window's own
// handlers, and once per frame the window sends the frame tick (1126) to its hooks only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window/window_system.h"

class TWindow;

// A message hook: (window, message, wParam, lParam, user value). Its result is ignored; a hook can
// observe a message but not swallow it.
using TWindowHook = void (*)(TWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                             uintptr_t user);

// Result codes of TWindow::Create.
constexpr int32_t kWindowCreateFailed = 0x2002001;
constexpr int32_t kWindowClassFailed = 0x2002002;

// Registers a window class whose procedure is TWindow::WindowProc, unless a class of that name exists.
bool RegisterWindowClass(std::u16string_view className, platform::CursorHandle cursor,
                         platform::IconHandle icon, std::u16string_view menuName, uintptr_t background,
                         uint32_t classStyle, platform::IconHandle smallIcon);

class TWindow {
  public:
    explicit TWindow(std::u16string name);
    // A window that is still alive is destroyed without reaching this object any more (its handlers
    // would otherwise run on a deleted object).
    virtual ~TWindow();
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;

    // The window handle of a window object; null for a null object.
    static platform::WindowHandle GetHwnd(const TWindow* window) {
        return window ? window->handle_ : nullptr;
    }
    platform::WindowHandle GetHwnd() const { return handle_; }
    // The window procedure of every class registered here.
    static intptr_t WindowProc(platform::WindowHandle window, uint32_t message, uintptr_t wParam,
                               intptr_t lParam);

    virtual bool IsMinimized() const { return minimized_; }
    virtual bool IsWindowed() const { return true; }
    virtual bool IsFullScreen() const { return false; }
    virtual bool IsInSizeMove() const { return inSizeMove_; }
    virtual std::u16string GetName() const { return name_; }
    virtual std::u16string GetCaption() const { return caption_; }
    // The setters store; on a live window they also apply and return that result (else 0).
    virtual int SetCaption(std::u16string_view caption);
    virtual int SetPosition(int32_t x, int32_t y);
    virtual int SetClientSize(int32_t width, int32_t height) { return SetSize(width, height); }
    virtual int SetSize(int32_t width, int32_t height);

    virtual bool RegisterClass();
    // 0, or kWindowClassFailed / kWindowCreateFailed.
    virtual int32_t Create(platform::WindowHandle parent, uintptr_t menu, intptr_t createParam);

    virtual void AddHook(TWindowHook hook, uintptr_t user);
    // Removes every registration of the pair.
    virtual void RemoveHook(TWindowHook hook, uintptr_t user);

    // Operations on the window; each does nothing (false / 0) while there is no window.
    virtual bool Show(int showCommand);
    virtual bool IsVisible() const;
    virtual bool Destroy();
    virtual bool ApplyCaption();
    virtual bool SetText(std::u16string_view text);
    virtual bool ScreenToClient(platform::Point* point) const;
    virtual bool ClientToScreen(platform::Point* point) const;
    virtual bool ApplyRect();
    // Sizes are client sizes (0: keep the current size); the window is kept inside the full-screen
    // client area and never placed left of or above 0. Answers whether it fits; it is moved when it
    // fits or when forced.
    virtual bool MoveResizeCentred(int32_t width, int32_t height, bool repaint, bool centre, bool force);
    virtual bool MoveResize(int32_t x, int32_t y, int32_t width, int32_t height, bool repaint, bool force);
    virtual bool IsForeground() const;
    virtual bool GetWindowRect(platform::Rect* rect) const;
    virtual bool GetClientRect(platform::Rect* rect) const;
    // The cursor position in client coordinates.
    virtual bool GetCursorPos(platform::Point* point) const;
    virtual platform::DeviceContext GetDC();
    virtual int ReleaseDC(platform::DeviceContext dc);
    virtual bool InvalidateRect(const platform::Rect* rect, bool erase);
    virtual bool UpdateWindow();
    virtual uintptr_t SetTimer(uintptr_t id, uint32_t milliseconds, platform::TimerProc procedure);
    virtual bool KillTimer(uintptr_t id);
    // Calls every hook in order with the frame tick (1126, 0, 0); the window's handlers do not see it.
    virtual void SendFrameTick();
    // Detaches the input-method context from the window and keeps it; ImeOn attaches it again.
    virtual void ImeOff();
    virtual void ImeOn();

    // Message boxes: the first three take the shell's title as caption; all end in MessageBoxModal,
    // which brackets the box with messages 1124 and 1125 through Dispatch. A box without a window
    // is shown without an owner.
    virtual int MessageBox(int stringId, uint32_t type);
    virtual int MessageBox(const std::u16string& text, uint32_t type);
    virtual int MessageBox(const char16_t* text, uint32_t type);
    virtual int MessageBox(const char16_t* text, const char16_t* caption, uint32_t type);
    virtual int MessageBoxModal(std::u16string_view text, std::u16string_view caption, uint32_t type);

    // Stores the message (for handlers and the default processing) and handles it.
    virtual intptr_t Dispatch(uint32_t message, uintptr_t wParam, intptr_t lParam);
    virtual intptr_t HandleMessage();

    // Class properties, used by RegisterClass; set them before Create.
    void SetIcon(platform::IconHandle icon, platform::IconHandle smallIcon = 0) {
        icon_ = icon;
        smallIcon_ = smallIcon;
    }
    void SetCursor(platform::CursorHandle cursor) { cursor_ = cursor; }
    void SetMenuName(std::u16string menuName) { menuName_ = std::move(menuName); }
    void SetClassStyle(uint32_t classStyle) { classStyle_ = classStyle; }
    void SetStyle(uint32_t style, uint32_t exStyle) {
        style_ = style;
        exStyle_ = exStyle;
    }
    uint32_t GetStyle() const { return style_; }
    uint32_t GetExStyle() const { return exStyle_; }
    int32_t GetX() const { return x_; }
    int32_t GetY() const { return y_; }
    int32_t GetWidth() const { return width_; }
    int32_t GetHeight() const { return height_; }
    size_t GetHookCount() const;

    // Handlers (see HandleMessage for the messages they serve).
    virtual intptr_t OnCreate() { return 0; }
    virtual bool OnAfterCreate() { return true; }
    virtual void OnDestroy() {}
    virtual void OnEndSession(bool /*ending*/) {}
    virtual intptr_t OnClose() { return DefaultProcessing(); }
    virtual intptr_t OnSysCommand(uintptr_t /*command*/, intptr_t /*lParam*/) { return DefaultProcessing(); }
    virtual intptr_t OnCommand(uint32_t /*notification*/, uint32_t /*id*/, intptr_t /*control*/) {
        return DefaultProcessing();
    }
    virtual void OnActivate(uintptr_t /*wParam*/, intptr_t /*lParam*/) {}
    virtual uintptr_t OnActivateApp(uintptr_t active);
    virtual void OnEnable(bool /*enabled*/) {}
    virtual void OnPaint(platform::DeviceContext /*dc*/) {}
    virtual intptr_t OnSize();
    virtual intptr_t OnMove() { return 0; }
    virtual void OnMaximized() {}
    virtual void OnMinimized() { minimized_ = true; }
    virtual void OnRestored() { minimized_ = false; }
    virtual void OnSysRestore() {}
    virtual void OnGetMinMaxInfo(intptr_t /*info*/) {}
    virtual void OnKeyDown(uintptr_t /*key*/, intptr_t /*flags*/) {}
    virtual void OnKeyUp(uintptr_t /*key*/, intptr_t /*flags*/) {}
    virtual bool OnSysKeyDown(uintptr_t /*key*/, intptr_t /*flags*/) { return false; }
    virtual bool OnSysKeyUp(uintptr_t /*key*/, intptr_t /*flags*/) { return false; }
    virtual bool OnSetCursor() { return false; }
    virtual void OnCursorChanged() {}
    virtual intptr_t OnPaletteChanged(platform::WindowHandle changedBy);
    virtual intptr_t OnQueryNewPalette();
    virtual void OnInitMenu(uintptr_t /*menu*/) {}
    virtual void OnEnterMenuLoop(uintptr_t /*flag*/) {}
    virtual void OnExitMenuLoop(uintptr_t /*flag*/) {}
    virtual intptr_t OnMouseActivate(platform::WindowHandle /*topWindow*/, uint32_t /*hitTest*/,
                                     uint32_t /*mouseMessage*/) {
        return platform::MA_ACTIVATE;
    }
    virtual void OnLButtonDown(uintptr_t /*keys*/, int32_t /*x*/, int32_t /*y*/) {}
    virtual void OnLButtonUp(uintptr_t /*keys*/, int32_t /*x*/, int32_t /*y*/) {}
    virtual void OnMButtonDown(uintptr_t /*keys*/, int32_t /*x*/, int32_t /*y*/) {}
    virtual void OnMButtonUp(uintptr_t /*keys*/, int32_t /*x*/, int32_t /*y*/) {}
    virtual void OnRButtonDown(uintptr_t /*keys*/, int32_t /*x*/, int32_t /*y*/) {}
    virtual void OnRButtonUp(uintptr_t /*keys*/, int32_t /*x*/, int32_t /*y*/) {}
    virtual void OnLButtonDblClk(uintptr_t /*keys*/, int32_t /*x*/, int32_t /*y*/) {}
    virtual void OnRButtonDblClk(uintptr_t /*keys*/, int32_t /*x*/, int32_t /*y*/) {}
    virtual void OnMouseMove(uintptr_t /*keys*/, int32_t /*x*/, int32_t /*y*/) {}
    virtual void OnEnterSizeMove() { inSizeMove_ = true; }
    virtual void OnExitSizeMove() { inSizeMove_ = false; }
    virtual void OnNcLButtonDown(uintptr_t /*hitTest*/, int32_t /*x*/, int32_t /*y*/) {}
    virtual void OnNcLButtonUp(uintptr_t /*hitTest*/, int32_t /*x*/, int32_t /*y*/) {}
    virtual void OnNcMButtonDown(uintptr_t /*hitTest*/, int32_t /*x*/, int32_t /*y*/) {}
    virtual void OnNcMButtonUp(uintptr_t /*hitTest*/, int32_t /*x*/, int32_t /*y*/) {}
    virtual void OnNcRButtonDown(uintptr_t /*hitTest*/, int32_t /*x*/, int32_t /*y*/) {}
    virtual void OnNcRButtonUp(uintptr_t /*hitTest*/, int32_t /*x*/, int32_t /*y*/) {}
    virtual void OnNcMouseMove(uintptr_t /*hitTest*/, int32_t /*x*/, int32_t /*y*/) {}
    virtual void OnMouseWheel(uint32_t /*keys*/, int32_t /*delta*/, int32_t /*x*/, int32_t /*y*/) {}
    virtual intptr_t OnMciAborted(uint32_t /*deviceId*/) { return 0; }
    virtual intptr_t OnMciSuccessful(uint32_t /*deviceId*/) { return 0; }
    virtual intptr_t OnMciSuperseded(uint32_t /*deviceId*/) { return 0; }
    virtual intptr_t OnMciFailure(uint32_t /*deviceId*/) { return 0; }
    virtual intptr_t OnPowerBroadcast(uintptr_t /*event*/, intptr_t /*data*/) { return 1; }
    virtual void OnBeforeMessageBox() {}
    virtual void OnAfterMessageBox() {}

  protected:
    // DefWindowProc of the stored message (0 without a window).
    intptr_t DefaultProcessing();
    uint32_t CurrentMessage() const { return message_; }
    uintptr_t CurrentWParam() const { return wParam_; }
    intptr_t CurrentLParam() const { return lParam_; }

  private:
    struct Hook {
        TWindowHook callback;
        uintptr_t user;
    };
    void CallHooks(uint32_t message, uintptr_t wParam, intptr_t lParam);
    // Converts client sizes to outer sizes and keeps the window on screen; false when it does not fit.
    bool PlaceWindow(int32_t x, int32_t y, int32_t width, int32_t height, bool centre, bool repaint,
                     bool force);

    platform::WindowHandle handle_ = nullptr;
    platform::InputContext savedInputContext_ = 0;
    uint32_t message_ = 0;
    uintptr_t wParam_ = 0;
    intptr_t lParam_ = 0;
    bool minimized_ = false;
    bool inSizeMove_ = false;
    std::vector<Hook> hooks_;
    int hookDepth_ = 0;
    std::u16string name_;
    std::u16string caption_;
    platform::CursorHandle cursor_;
    platform::IconHandle icon_ = 0;
    std::u16string menuName_;
    uintptr_t background_ = 0;
    uint32_t classStyle_ = platform::CS_DBLCLKS;
    platform::IconHandle smallIcon_ = 0;
    uint32_t exStyle_ = platform::WS_EX_APPWINDOW;
    uint32_t style_ = platform::WS_CAPTION | platform::WS_SYSMENU | platform::WS_MINIMIZEBOX;
    int32_t x_ = platform::CW_USEDEFAULT;
    int32_t y_ = platform::CW_USEDEFAULT;
    int32_t width_ = platform::CW_USEDEFAULT;
    int32_t height_ = platform::CW_USEDEFAULT;
};

// A menu handle with a flag. There are no menus on this platform; the holder keeps the values only.
using TMenuHandleValue = uintptr_t;
class TMenuHandle {
  public:
    // Stores both; false for a null menu.
    bool Attach(TMenuHandleValue menu, bool flag);
    // Clears the handle and sets the flag.
    void Destroy();
    TMenuHandleValue Get() const { return menu_; }
    bool Flag() const { return flag_; }

  private:
    TMenuHandleValue menu_ = 0;
    bool flag_ = false;
};
