#pragma once
// The window system of the platform layer: window objects with procedures, a message queue with
// posted, sent and synchronously delivered messages, message boxes and the presentation of the
// engine's frames. It keeps the behaviour the engine was written against (numbered messages,
// result ids, synchronous create/move/size/destroy) without imitating any system API.
//
// Everything here runs on the main thread, except PostMessage, which any thread may call.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

struct Point {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// Right and bottom are exclusive.
struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool Contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// A window owned by the window system; the handle stays valid until WM_NCDESTROY has been delivered.
class NativeWindow;
using WindowHandle = NativeWindow*;

// A window procedure; also the shape of a dialog procedure.
using WindowProc = intptr_t (*)(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// A timer callback given to SetTimer: called by DispatchMessage in place of the window procedure.
using TimerProc = void (*)(WindowHandle window, uint32_t message, uintptr_t id, uint32_t time);

// Cursor and icon handles: a handle names a shape; 0 is "none".
using CursorHandle = uintptr_t;
using IconHandle = uintptr_t;
// A window's input-method context; 0 is "none".
using InputContext = uintptr_t;
// A device-context stand-in: enough to bracket painting, nothing is drawn through it.
struct DeviceContextData;
using DeviceContext = DeviceContextData*;

// ---- Message numbers -------------------------------------------------------------------------
inline constexpr uint32_t WM_NULL = 0x0000;
inline constexpr uint32_t WM_CREATE = 0x0001;
inline constexpr uint32_t WM_DESTROY = 0x0002;
inline constexpr uint32_t WM_MOVE = 0x0003;
inline constexpr uint32_t WM_SIZE = 0x0005;
inline constexpr uint32_t WM_ACTIVATE = 0x0006;
inline constexpr uint32_t WM_SETFOCUS = 0x0007;
inline constexpr uint32_t WM_KILLFOCUS = 0x0008;
inline constexpr uint32_t WM_ENABLE = 0x000A;
inline constexpr uint32_t WM_PAINT = 0x000F;
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_QUIT = 0x0012;
inline constexpr uint32_t WM_ERASEBKGND = 0x0014;
inline constexpr uint32_t WM_ENDSESSION = 0x0016;
inline constexpr uint32_t WM_SHOWWINDOW = 0x0018;
inline constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
inline constexpr uint32_t WM_SETCURSOR = 0x0020;
inline constexpr uint32_t WM_MOUSEACTIVATE = 0x0021;
inline constexpr uint32_t WM_GETMINMAXINFO = 0x0024;
inline constexpr uint32_t WM_NCDESTROY = 0x0082;
inline constexpr uint32_t WM_NCMOUSEMOVE = 0x00A0;
inline constexpr uint32_t WM_NCLBUTTONDOWN = 0x00A1;
inline constexpr uint32_t WM_NCLBUTTONUP = 0x00A2;
inline constexpr uint32_t WM_NCLBUTTONDBLCLK = 0x00A3;
inline constexpr uint32_t WM_NCRBUTTONDOWN = 0x00A4;
inline constexpr uint32_t WM_NCRBUTTONUP = 0x00A5;
inline constexpr uint32_t WM_NCRBUTTONDBLCLK = 0x00A6;
inline constexpr uint32_t WM_NCMBUTTONDOWN = 0x00A7;
inline constexpr uint32_t WM_NCMBUTTONUP = 0x00A8;
inline constexpr uint32_t WM_KEYDOWN = 0x0100;
inline constexpr uint32_t WM_KEYUP = 0x0101;
inline constexpr uint32_t WM_CHAR = 0x0102;  // one UTF-16 unit of committed text in wParam
inline constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
inline constexpr uint32_t WM_SYSKEYUP = 0x0105;
inline constexpr uint32_t WM_SYSCHAR = 0x0106;
inline constexpr uint32_t WM_INITDIALOG = 0x0110;
inline constexpr uint32_t WM_COMMAND = 0x0111;
inline constexpr uint32_t WM_SYSCOMMAND = 0x0112;
inline constexpr uint32_t WM_TIMER = 0x0113;
inline constexpr uint32_t WM_INITMENU = 0x0116;
inline constexpr uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
inline constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
inline constexpr uint32_t WM_MBUTTONUP = 0x0208;
inline constexpr uint32_t WM_MBUTTONDBLCLK = 0x0209;
inline constexpr uint32_t WM_MOUSEWHEEL = 0x020A;  // signed delta in the high word of wParam, 120 a notch
inline constexpr uint32_t WM_ENTERMENULOOP = 0x0211;
inline constexpr uint32_t WM_EXITMENULOOP = 0x0212;
inline constexpr uint32_t WM_POWERBROADCAST = 0x0218;
inline constexpr uint32_t WM_ENTERSIZEMOVE = 0x0231;
inline constexpr uint32_t WM_EXITSIZEMOVE = 0x0232;
inline constexpr uint32_t WM_QUERYNEWPALETTE = 0x030F;
inline constexpr uint32_t WM_PALETTECHANGED = 0x0311;
inline constexpr uint32_t MM_MCINOTIFY = 0x03B9;  // 953
inline constexpr uint32_t WM_USER = 0x0400;
// The window object's own numbers: around a modal message box, and the per-frame hook tick.
inline constexpr uint32_t WM_BEFORE_MESSAGE_BOX = WM_USER + 100;  // 1124
inline constexpr uint32_t WM_AFTER_MESSAGE_BOX = WM_USER + 101;   // 1125
inline constexpr uint32_t WM_FRAME_TICK = WM_USER + 102;          // 1126

// Ranges the modal loops treat as user input.
inline constexpr bool IsKeyboardMessage(uint32_t m) {
    return m >= WM_KEYDOWN && m <= 0x0109;
}
inline constexpr bool IsMouseMessage(uint32_t m) {
    return (m >= WM_MOUSEMOVE && m <= 0x020E) || (m >= WM_NCMOUSEMOVE && m <= 0x00AD);
}

// ---- Message parameters ------------------------------------------------------------------------
inline constexpr uint32_t WA_INACTIVE = 0;
inline constexpr uint32_t WA_ACTIVE = 1;
inline constexpr uint32_t WA_CLICKACTIVE = 2;
inline constexpr uint32_t SIZE_RESTORED = 0;
inline constexpr uint32_t SIZE_MINIMIZED = 1;
inline constexpr uint32_t SIZE_MAXIMIZED = 2;
inline constexpr uint32_t SC_MINIMIZE = 0xF020;
inline constexpr uint32_t SC_CLOSE = 0xF060;
inline constexpr uint32_t SC_KEYMENU = 0xF100;
inline constexpr uint32_t SC_RESTORE = 0xF120;
inline constexpr uint32_t HTCAPTION = 2;
inline constexpr uint32_t HTCLIENT = 1;
inline constexpr uint32_t HTNOWHERE = 0;
inline constexpr intptr_t MA_ACTIVATE = 1;
// Key state bits of mouse messages (wParam).
inline constexpr uint32_t MK_LBUTTON = 0x0001;
inline constexpr uint32_t MK_RBUTTON = 0x0002;
inline constexpr uint32_t MK_SHIFT = 0x0004;
inline constexpr uint32_t MK_CONTROL = 0x0008;
inline constexpr uint32_t MK_MBUTTON = 0x0010;
// lParam bits of key messages.
inline constexpr intptr_t KEY_EXTENDED_BIT = intptr_t(1) << 24;
inline constexpr intptr_t KEY_ALT_BIT = intptr_t(1) << 29;
inline constexpr intptr_t KEY_PREVIOUS_BIT = intptr_t(1) << 30;
inline constexpr intptr_t KEY_RELEASE_BIT = intptr_t(1) << 31;

// ---- Virtual keys ('0'-'9' and 'A'-'Z' are their ASCII codes) ---------------------------------
inline constexpr uint32_t VK_LBUTTON = 0x01;
inline constexpr uint32_t VK_RBUTTON = 0x02;
inline constexpr uint32_t VK_MBUTTON = 0x04;
inline constexpr uint32_t VK_BACK = 0x08;
inline constexpr uint32_t VK_TAB = 0x09;
inline constexpr uint32_t VK_RETURN = 0x0D;
inline constexpr uint32_t VK_SHIFT = 0x10;
inline constexpr uint32_t VK_CONTROL = 0x11;
inline constexpr uint32_t VK_MENU = 0x12;
inline constexpr uint32_t VK_PAUSE = 0x13;
inline constexpr uint32_t VK_CAPITAL = 0x14;
inline constexpr uint32_t VK_ESCAPE = 0x1B;
inline constexpr uint32_t VK_SPACE = 0x20;
inline constexpr uint32_t VK_PRIOR = 0x21;
inline constexpr uint32_t VK_NEXT = 0x22;
inline constexpr uint32_t VK_END = 0x23;
inline constexpr uint32_t VK_HOME = 0x24;
inline constexpr uint32_t VK_LEFT = 0x25;
inline constexpr uint32_t VK_UP = 0x26;
inline constexpr uint32_t VK_RIGHT = 0x27;
inline constexpr uint32_t VK_DOWN = 0x28;
inline constexpr uint32_t VK_INSERT = 0x2D;
inline constexpr uint32_t VK_DELETE = 0x2E;
inline constexpr uint32_t VK_NUMPAD0 = 0x60;
inline constexpr uint32_t VK_F1 = 0x70;
inline constexpr uint32_t VK_F4 = 0x73;
inline constexpr uint32_t VK_F10 = 0x79;
inline constexpr uint32_t VK_F12 = 0x7B;
inline constexpr uint32_t VK_LSHIFT = 0xA0;
inline constexpr uint32_t VK_RSHIFT = 0xA1;
inline constexpr uint32_t VK_LCONTROL = 0xA2;
inline constexpr uint32_t VK_RCONTROL = 0xA3;
inline constexpr uint32_t VK_LMENU = 0xA4;
inline constexpr uint32_t VK_RMENU = 0xA5;

// ---- Styles ------------------------------------------------------------------------------------
inline constexpr uint32_t WS_OVERLAPPED = 0x00000000;
inline constexpr uint32_t WS_POPUP = 0x80000000;
inline constexpr uint32_t WS_CHILD = 0x40000000;
inline constexpr uint32_t WS_MINIMIZE = 0x20000000;
inline constexpr uint32_t WS_VISIBLE = 0x10000000;
inline constexpr uint32_t WS_DISABLED = 0x08000000;
inline constexpr uint32_t WS_CAPTION = 0x00C00000;
inline constexpr uint32_t WS_BORDER = 0x00800000;
inline constexpr uint32_t WS_DLGFRAME = 0x00400000;
inline constexpr uint32_t WS_SYSMENU = 0x00080000;
inline constexpr uint32_t WS_THICKFRAME = 0x00040000;
inline constexpr uint32_t WS_GROUP = 0x00020000;
inline constexpr uint32_t WS_TABSTOP = 0x00010000;
inline constexpr uint32_t WS_MINIMIZEBOX = 0x00020000;
inline constexpr uint32_t WS_MAXIMIZEBOX = 0x00010000;
inline constexpr uint32_t WS_EX_DLGMODALFRAME = 0x00000001;
inline constexpr uint32_t WS_EX_TOPMOST = 0x00000008;
inline constexpr uint32_t WS_EX_APPWINDOW = 0x00040000;
inline constexpr uint32_t CS_DBLCLKS = 0x0008;
inline constexpr int32_t CW_USEDEFAULT = INT32_MIN;  // 0x80000000

// ShowWindow commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWMINNOACTIVE = 7;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;
inline constexpr int SW_SHOWDEFAULT = 10;

// SetWindowPos flags and insert-after values.
inline constexpr uint32_t SWP_NOSIZE = 0x0001;
inline constexpr uint32_t SWP_NOMOVE = 0x0002;
inline constexpr uint32_t SWP_NOZORDER = 0x0004;
inline constexpr uint32_t SWP_NOREDRAW = 0x0008;
inline constexpr uint32_t SWP_NOACTIVATE = 0x0010;
inline constexpr uint32_t SWP_FRAMECHANGED = 0x0020;
inline constexpr uint32_t SWP_SHOWWINDOW = 0x0040;
inline constexpr uint32_t SWP_HIDEWINDOW = 0x0080;
inline constexpr uint32_t SWP_NOCOPYBITS = 0x0100;
inline constexpr uint32_t SWP_NOOWNERZORDER = 0x0200;
inline const WindowHandle HWND_TOP = nullptr;
inline const WindowHandle HWND_TOPMOST = reinterpret_cast<WindowHandle>(intptr_t(-1));
inline const WindowHandle HWND_NOTOPMOST = reinterpret_cast<WindowHandle>(intptr_t(-2));

// Window data slots (GetWindowLongPtr / SetWindowLongPtr).
inline constexpr int GWLP_OBJECT = 0;  // the first extra slot of the class: the window object's pointer
inline constexpr int GWLP_ID = -12;
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GWLP_USERDATA = -21;

// System metrics.
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXFULLSCREEN = 16;
inline constexpr int SM_CYFULLSCREEN = 17;
inline constexpr int SM_SWAPBUTTON = 23;

// Message-box types, flags and results.
inline constexpr uint32_t MB_OK = 0x00;
inline constexpr uint32_t MB_OKCANCEL = 0x01;
inline constexpr uint32_t MB_YESNOCANCEL = 0x03;
inline constexpr uint32_t MB_YESNO = 0x04;
inline constexpr uint32_t MB_RETRYCANCEL = 0x05;
inline constexpr uint32_t MB_TYPEMASK = 0x0F;
inline constexpr uint32_t MB_ICONHAND = 0x10;
inline constexpr uint32_t MB_ICONQUESTION = 0x20;
inline constexpr uint32_t MB_ICONEXCLAMATION = 0x30;
inline constexpr uint32_t MB_ICONASTERISK = 0x40;
inline constexpr uint32_t MB_ICONMASK = 0xF0;
inline constexpr uint32_t MB_DEFBUTTON2 = 0x100;
inline constexpr uint32_t MB_DEFBUTTON3 = 0x200;
inline constexpr uint32_t MB_DEFMASK = 0xF00;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDRETRY = 4;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Cursor shapes.
inline constexpr CursorHandle IDC_ARROW = 32512;

// ---- Parameter packing -------------------------------------------------------------------------
inline constexpr uint16_t LoWord(uintptr_t v) {
    return static_cast<uint16_t>(v & 0xFFFF);
}
inline constexpr uint16_t HiWord(uintptr_t v) {
    return static_cast<uint16_t>((v >> 16) & 0xFFFF);
}
inline constexpr intptr_t MakeLParam(int32_t low, int32_t high) {
    return static_cast<intptr_t>(static_cast<int32_t>((static_cast<uint32_t>(low) & 0xFFFF) |
                                                      ((static_cast<uint32_t>(high) & 0xFFFF) << 16)));
}
inline constexpr uintptr_t MakeWParam(uint32_t low, uint32_t high) {
    return static_cast<uintptr_t>((low & 0xFFFF) | ((high & 0xFFFF) << 16));
}
// Signed coordinates of mouse and move messages.
inline constexpr int32_t XFromLParam(intptr_t l) {
    return static_cast<int16_t>(LoWord(static_cast<uintptr_t>(l)));
}
inline constexpr int32_t YFromLParam(intptr_t l) {
    return static_cast<int16_t>(HiWord(static_cast<uintptr_t>(l)));
}

// ---- Window classes ----------------------------------------------------------------------------
struct WindowClass {
    std::u16string name;  // compared without regard to ASCII case
    WindowProc procedure = nullptr;
    uint32_t style = 0;  // low 16 bits kept (CS_DBLCLKS)
    IconHandle icon = 0;
    IconHandle smallIcon = 0;  // 0: the icon serves as small icon
    CursorHandle cursor = 0;
    uintptr_t background = 0;  // kept for callers; nothing paints with it
    std::u16string menuName;   // kept; there are no menus
};

// Registers a class; false when the name is taken or the procedure is missing.
bool RegisterClass(const WindowClass& windowClass);
// Looks a class up by name; false when unknown.
bool GetClassInfo(std::u16string_view name, WindowClass* out);

// WM_CREATE's lParam points at this.
struct CreateStruct {
    intptr_t createParam = 0;
    WindowHandle parent = nullptr;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;  // outer geometry after defaults were applied
};

// ---- Windows -----------------------------------------------------------------------------------
// Creates a window of a registered class. Outer geometry in screen coordinates (CW_USEDEFAULT for
// a system-chosen position; a CW_USEDEFAULT width also ignores the height). A window without
// WS_CHILD is a top-level window the back end shows natively. Before returning it delivers
// WM_CREATE (the procedure sees the new handle on this first message), then WM_SIZE and WM_MOVE;
// WS_VISIBLE shows it. Null when the class is unknown or WM_CREATE answered -1.
WindowHandle CreateWindow(uint32_t exStyle, std::u16string_view className, std::u16string_view caption,
                          uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                          WindowHandle parent, uintptr_t menuOrId, intptr_t createParam);
// Why the last top-level window could not be created, in the back end's words (the native window
// system's own reason); empty after a top-level window was created, and when the failure was not
// the back end's (unknown class, WM_CREATE answered -1).
std::u16string WindowCreationFailure();
// Destroys owned windows first, then delivers WM_DESTROY (parent before children) and WM_NCDESTROY
// (children before parent) synchronously and frees the handle. False for an unknown handle.
bool DestroyWindow(WindowHandle window);
// True while the handle names a live window.
bool IsWindow(WindowHandle window);
// The default processing: WM_CLOSE destroys the window, WM_SYSCOMMAND closes/minimises/restores,
// Alt+F4 closes, WM_PAINT validates, WM_ERASEBKGND answers 1, WM_MOUSEACTIVATE MA_ACTIVATE,
// WM_SETCURSOR over the client area sets the class cursor; everything else answers 0.
intptr_t DefWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Data slots and styles: GWLP_OBJECT, GWLP_USERDATA, GWLP_ID, GWL_STYLE, GWL_EXSTYLE. Set returns
// the previous value. A style change is applied at once; the outer rectangle stays, the client
// rectangle follows the new frame (SetWindowPos with SWP_FRAMECHANGED then delivers WM_SIZE/WM_MOVE).
intptr_t GetWindowLongPtr(WindowHandle window, int index);
intptr_t SetWindowLongPtr(WindowHandle window, int index, intptr_t value);

// Shows, hides, minimises or restores; minimise/restore deliver WM_MOVE and WM_SIZE synchronously
// (SIZE_MINIMIZED / SIZE_RESTORED); showing a top-level window activates it. Answers whether the
// window was visible before.
bool ShowWindow(WindowHandle window, int command);
bool IsWindowVisible(WindowHandle window);
bool IsIconic(WindowHandle window);
// Enables or disables input to a window, delivering WM_ENABLE on a change; answers whether the
// window was disabled before.
bool EnableWindow(WindowHandle window, bool enable);
bool IsWindowEnabled(WindowHandle window);

// The window's text (caption of a top-level window, label or contents of a control).
bool SetWindowText(WindowHandle window, std::u16string_view text);
std::u16string GetWindowText(WindowHandle window);
// Copies at most count - 1 units and a terminator; answers the units copied.
int32_t GetWindowText(WindowHandle window, char16_t* buffer, int32_t count);

// Outer rectangle in screen coordinates.
bool GetWindowRect(WindowHandle window, Rect* rect);
// Client rectangle in client coordinates (left and top 0).
bool GetClientRect(WindowHandle window, Rect* rect);
bool ScreenToClient(WindowHandle window, Point* point);
bool ClientToScreen(WindowHandle window, Point* point);
// Moves and sizes the outer rectangle (children: relative to the parent's client area); delivers
// WM_MOVE when the position changed and WM_SIZE when the size changed, synchronously.
bool MoveWindow(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint);
// Moves, sizes, shows, hides and re-applies the frame by the SWP_ flags; insertAfter is a
// z-order hint only (HWND_TOPMOST / HWND_NOTOPMOST are kept as WS_EX_TOPMOST).
bool SetWindowPos(WindowHandle window, WindowHandle insertAfter, int32_t x, int32_t y, int32_t width,
                  int32_t height, uint32_t flags);
WindowHandle GetParent(WindowHandle window);
// The owner of a popup (a dialog's owner); null for others.
WindowHandle GetOwner(WindowHandle window);

// SM_CXSCREEN/SM_CYSCREEN: screen size; SM_CXFULLSCREEN/SM_CYFULLSCREEN: the client size of a
// captioned window filling the work area; SM_CYCAPTION; SM_SWAPBUTTON. 0 for anything else.
int32_t GetSystemMetrics(int index);
// The full screen rectangle and the work area (screen minus panels), in screen coordinates.
Rect ScreenRect();
Rect WorkArea();

WindowHandle GetForegroundWindow();
// Makes a top-level window (or the top-level window of a child) the foreground window and asks the
// back end to raise it; WM_ACTIVATEAPP / WM_ACTIVATE are delivered on a change.
bool SetForegroundWindow(WindowHandle window);
// Finds a live top-level window by class (empty: any) and caption, ASCII case ignored.
WindowHandle FindWindow(std::u16string_view className, std::u16string_view caption);

// Cursor position in screen coordinates.
bool GetCursorPos(Point* point);
// The handle of a system cursor shape (IDC_ARROW); every id gives the arrow today.
CursorHandle LoadCursor(CursorHandle id);
// Sets the cursor shown over client areas; 0 hides the system cursor there. Answers the previous one.
CursorHandle SetCursor(CursorHandle cursor);
CursorHandle GetCursor();
// The handle of a compiled-in icon (platform/resources/resources.h), 0 when there is none.
IconHandle LoadIcon(int resourceId);

// Painting: InvalidateRect marks the window (null rect: all of it); a marked window receives
// WM_PAINT when its queue has nothing else, or at once through UpdateWindow. BeginPaint clears the
// mark. Device contexts are stand-ins that only bracket painting.
struct PaintStruct {
    DeviceContext dc = nullptr;
    bool erase = false;
    Rect paint;
};
bool InvalidateRect(WindowHandle window, const Rect* rect, bool erase);
bool ValidateRect(WindowHandle window, const Rect* rect);
bool UpdateWindow(WindowHandle window);
DeviceContext BeginPaint(WindowHandle window, PaintStruct* paint);
bool EndPaint(WindowHandle window, const PaintStruct* paint);
DeviceContext GetDC(WindowHandle window);
int ReleaseDC(WindowHandle window, DeviceContext dc);
// Palettes do not exist on the displays we drive: no entry ever changes.
uint32_t RealizePalette(DeviceContext dc);

// Timers fire as WM_TIMER (wParam = id, lParam = the callback) when the queue has no posted
// messages; measured on platform::TimeGetTime. SetTimer answers the id (0 on failure).
uintptr_t SetTimer(WindowHandle window, uintptr_t id, uint32_t milliseconds, TimerProc callback);
bool KillTimer(WindowHandle window, uintptr_t id);

// Input method: ImmGetContext answers the window's context (0 while detached); associating 0
// detaches it and answers the previous one. The game window runs detached; text input is switched
// on only while a dialog's edit field has the focus.
InputContext ImmGetContext(WindowHandle window);
InputContext ImmAssociateContext(WindowHandle window, InputContext context);

// State of a virtual key as seen by the messages retrieved so far: bit 15 set while down.
int16_t GetKeyState(uint32_t virtualKey);

// ---- Messages ----------------------------------------------------------------------------------
struct Message {
    WindowHandle window = nullptr;
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

// Takes (remove) or looks at the next message. It first lets the back end turn device events into
// posted messages. Order: posted messages in order; then WM_QUIT when PostQuitMessage was called;
// then WM_PAINT for a marked window; then due timers. False when there is nothing.
bool PeekMessage(Message& out, bool remove = true);
// Appends to the queue; a null window makes a thread message. Safe from any thread. False for a
// handle that names no window.
bool PostMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Ends the message loop: WM_QUIT with wParam = code follows every message already posted or posted later.
void PostQuitMessage(int32_t exitCode);
// Delivers to the window procedure at once and answers its result (0 for a dead handle).
intptr_t SendMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Delivers a retrieved message to its window procedure (or the timer callback); thread messages
// and dead handles answer 0.
intptr_t DispatchMessage(const Message& message);
// Committed text already arrives as WM_CHAR from the back end's text input, so this never adds
// messages; it answers false.
bool TranslateMessage(const Message& message);

// ---- Message boxes -----------------------------------------------------------------------------
// A modal box; answers IDOK, IDCANCEL, IDYES or IDNO (MB_OK, MB_OKCANCEL, MB_YESNO, MB_YESNOCANCEL,
// MB_RETRYCANCEL). With a visible owner the box is drawn by the engine over the owner's last frame
// (also in full screen) and runs a nested message loop: Enter = default button, Esc = Cancel or
// No (OK in an OK box), Tab and arrows move between buttons, clicks on buttons; the owner is
// disabled meanwhile. Without one, the back end's native box is shown and the text goes to stderr.
int MessageBox(WindowHandle owner, std::u16string_view text, std::u16string_view caption, uint32_t type);

// ---- Frames ------------------------------------------------------------------------------------
// Shows a picture (0xAARRGGBB words, pitch in pixels) in the window's client area. The window keeps
// a copy as its last frame; modal boxes and dialogs draw over it.
void PresentFrame(WindowHandle window, const uint32_t* argb, int32_t width, int32_t height, int32_t pitch);

// Name of the back end in use: "sdl" or "headless". TESSALY_PLATFORM=headless|sdl chooses; by
// default sdl when DISPLAY or WAYLAND_DISPLAY is set. With no display and no choice, or a display
// that cannot be opened, the first use of the window system ends the program with exit code 1,
// its last line on stderr saying so and naming TESSALY_PLATFORM=headless.
const char* BackendName();

// Ends the window system's run: every window is freed without messages and the back end shuts
// down (the sdl back end closes its windows and its display connection). Programs call it when
// their run is over, before main returns; nothing else tears the back end down, so that exit()
// called inside a library (Xlib's, when the display is lost) never calls into a dead device.
void ShutdownWindowSystem();

}  // namespace platform
