/*
 * Connects a window of the system to a C++ object: a window's messages reach the object's own
 * handlers, and its stored properties are applied to the real window. Create registers the class
 * and makes the window; the window procedure ties the new handle to the object on the first
 * message and from then on passes messages to Dispatch. Dispatch records the current message in
 * the object and calls HandleMessage, which runs the hooks and then selects a handler. The
 * placement functions meet in PlaceWindow, which works in client sizes and keeps the window on the
 * screen. The message boxes meet in MessageBoxModal, which announces the box before and after
 * through Dispatch. Calls that need the system window check handle_ first and report failure
 * without it.
 */
#include "foundation/app/window.h"

#include <algorithm>

#include "foundation/app/app_shell.h"

namespace {

// The window being created: set by Create just before the window system makes the window, taken by
// the window procedure on the window's first message (which arrives before CreateWindow returns).
TWindow* windowBeingCreated = nullptr;

constexpr size_t kStringBufferUnits = 1023;

// Gives an empty title while no shell exists, so a message box can be shown before the application
// object is there.
std::u16string ShellTitle() {
    const TAppShellBase* shell = TAppShellBase::GetShell();
    return shell ? shell->GetTitle() : std::u16string();
}

}  // namespace

// A class name that is already known counts as success and the existing class is left as it is.
// The other arguments therefore matter only for the first registration of a name; a second window
// with the same name but another icon or cursor gets the first one's.
bool RegisterWindowClass(std::u16string_view className, platform::CursorHandle cursor,
                         platform::IconHandle icon, std::u16string_view menuName, uintptr_t background,
                         uint32_t classStyle, platform::IconHandle smallIcon) {
    platform::WindowClass existing;
    if (platform::GetClassInfo(className, &existing)) return true;
    platform::WindowClass windowClass;
    windowClass.name = className;
    windowClass.procedure = &TWindow::WindowProc;
    // Only the low 16 bits are passed on as class style: 0x12008 becomes 0x2008.
    windowClass.style = classStyle & 0xFFFF;
    windowClass.icon = icon;
    // Without a small icon of its own the class uses the large one for both.
    windowClass.smallIcon = smallIcon ? smallIcon : icon;
    windowClass.cursor = cursor;
    windowClass.background = background;
    windowClass.menuName = menuName;
    return platform::RegisterClass(windowClass);
}

// ---------------------------------------------------------------------------------------------
// Construction, creation, procedure

TWindow::TWindow(std::u16string name)
    : name_(std::move(name)), cursor_(platform::LoadCursor(platform::IDC_ARROW)) {}

// The handle and the object pointer stored in the window are cleared before DestroyWindow, because
// that call sends messages at once and they must not be dispatched to an object that is already
// being destroyed. As a result OnDestroy does not run on this path and no quit message is posted
// from here. A window that the system has already destroyed is left alone.
TWindow::~TWindow() {
    if (windowBeingCreated == this) windowBeingCreated = nullptr;
    if (!handle_ || !platform::IsWindow(handle_)) return;
    platform::WindowHandle handle = handle_;
    handle_ = nullptr;
    platform::SetWindowLongPtr(handle, platform::GWLP_OBJECT, 0);
    platform::DestroyWindow(handle);
}

// Later messages find their object through the pointer kept in the window. Only a window without
// that pointer takes the pending object, and taking it clears the pending slot, so one Create call
// binds one window. A message that finds neither gets the system's default treatment.
intptr_t TWindow::WindowProc(platform::WindowHandle window, uint32_t message, uintptr_t wParam,
                             intptr_t lParam) {
    auto* self = reinterpret_cast<TWindow*>(platform::GetWindowLongPtr(window, platform::GWLP_OBJECT));
    if (!self && windowBeingCreated) {
        self = windowBeingCreated;
        windowBeingCreated = nullptr;
        self->handle_ = window;
        platform::SetWindowLongPtr(window, platform::GWLP_OBJECT, reinterpret_cast<intptr_t>(self));
    }
    if (!self) return platform::DefWindowProc(window, message, wParam, lParam);
    return self->Dispatch(message, wParam, lParam);
}

// The window's name doubles as its class name, so windows with equal names share one class.
bool TWindow::RegisterClass() {
    return RegisterWindowClass(name_, cursor_, icon_, menuName_, background_, classStyle_, smallIcon_);
}

// Returns 0 on success. A refused CreateWindow and a false OnAfterCreate give the same error
// value, so that value alone does not tell whether a window exists.
int32_t TWindow::Create(platform::WindowHandle parent, uintptr_t menu, intptr_t createParam) {
    if (!RegisterClass()) return kWindowClassFailed;
    windowBeingCreated = this;
    // The extra 100 pixels of height are replaced below by the exact client size when one is set.
    const int32_t height = height_ == platform::CW_USEDEFAULT ? height_ : height_ + 100;
    const platform::WindowHandle created = platform::CreateWindow(exStyle_, name_, caption_, style_, x_, y_,
                                                                  width_, height, parent, menu, createParam);
    // Still set only if no message reached the window procedure, for example when creation failed
    // early. Left in place, it would make the next unrelated window attach itself to this object.
    if (windowBeingCreated == this) windowBeingCreated = nullptr;
    if (!created) return kWindowCreateFailed;
    // Normally the window procedure has stored the handle by now; this covers a creation during
    // which no message arrived.
    if (!handle_) handle_ = created;
    // The first window created while the shell has no main window becomes the main one, and its
    // WM_DESTROY later ends the message loop.
    if (TAppShellBase* shell = TAppShellBase::GetShell(); shell && !shell->GetMainWindow())
        shell->SetMainWindow(this);
    // CreateWindow takes outer sizes while width_ and height_ mean the client area, so the window
    // is placed a second time once its real frame can be measured. With no width set, the system's
    // own choice stands.
    if (width_ != platform::CW_USEDEFAULT) {
        // An unset x means that no position was asked for, so the window is centred; otherwise the
        // stored position is used.
        if (x_ == platform::CW_USEDEFAULT) {
            MoveResizeCentred(width_, height_, true, true, true);
        } else {
            MoveResize(x_, y_, width_, height_, true, true);
        }
    }
    return OnAfterCreate() ? 0 : kWindowCreateFailed;
}

// ---------------------------------------------------------------------------------------------
// Stored properties

int TWindow::SetCaption(std::u16string_view caption) {
    // The value is kept even without a window, and Create uses it later; 0 then means "not applied
    // yet", not an error.
    caption_ = caption;
    return handle_ ? ApplyCaption() : 0;
}

int TWindow::SetPosition(int32_t x, int32_t y) {
    x_ = x;
    y_ = y;
    return handle_ ? ApplyRect() : 0;
}

// These are client sizes. Without a window they are only stored for Create.
int TWindow::SetSize(int32_t width, int32_t height) {
    width_ = width;
    height_ = height;
    return handle_ ? ApplyRect() : 0;
}

// ---------------------------------------------------------------------------------------------
// Hooks

void TWindow::AddHook(TWindowHook hook, uintptr_t user) {
    // The same pair may be added more than once and is then called once for each entry.
    hooks_.push_back({hook, user});
}

// Removes every entry with this callback and user value, so a pair added twice is gone after one
// call. Both must match, which lets one function serve several users.
void TWindow::RemoveHook(TWindowHook hook, uintptr_t user) {
    const auto matches = [&](const Hook& h) { return h.callback == hook && h.user == user; };
    if (hookDepth_ > 0) {
        // A hook may remove itself or others while the hooks run: blank the entries now and drop
        // them once no hook is running.
        for (Hook& h : hooks_) {
            if (matches(h)) h.callback = nullptr;
        }
        return;
    }
    std::erase_if(hooks_, matches);
}

// Entries blanked by RemoveHook but not yet erased are not counted.
size_t TWindow::GetHookCount() const {
    return static_cast<size_t>(
        std::count_if(hooks_.begin(), hooks_.end(), [](const Hook& h) { return h.callback; }));
}

// Rounds nest when a hook sends a message to the same window; hookDepth_ counts the open rounds.
void TWindow::CallHooks(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    ++hookDepth_;
    // Indexing (not iterators) keeps hooks added meanwhile safe; they are called in this round too.
    for (size_t i = 0; i < hooks_.size(); ++i) {
        // A copy, because the hook may call AddHook, and a growing vector would move the entry
        // while it is in use.
        const Hook hook = hooks_[i];
        if (hook.callback) hook.callback(this, message, wParam, lParam, hook.user);
    }
    // Only the outermost round erases. If an inner round removed entry 0 while the outer one was
    // at index 1, the old entry 2 would move to index 1 and the outer loop would skip it.
    if (--hookDepth_ == 0) std::erase_if(hooks_, [](const Hook& h) { return !h.callback; });
}

// Goes to the hooks alone: neither HandleMessage nor the stored current message is involved.
void TWindow::SendFrameTick() {
    CallHooks(platform::WM_FRAME_TICK, 0, 0);
}

// ---------------------------------------------------------------------------------------------
// Thin wrappers

bool TWindow::Show(int showCommand) {
    return handle_ && platform::ShowWindow(handle_, showCommand);
}
bool TWindow::IsVisible() const {
    return handle_ && platform::IsWindowVisible(handle_);
}
bool TWindow::Destroy() {
    return handle_ && platform::DestroyWindow(handle_);
}
bool TWindow::ApplyCaption() {
    return SetText(caption_);
}
// Changes the visible text but not caption_, so a later ApplyCaption brings the stored caption
// back.
bool TWindow::SetText(std::u16string_view text) {
    return handle_ && platform::SetWindowText(handle_, text);
}
bool TWindow::ScreenToClient(platform::Point* point) const {
    return handle_ && point && platform::ScreenToClient(handle_, point);
}
bool TWindow::ClientToScreen(platform::Point* point) const {
    return handle_ && point && platform::ClientToScreen(handle_, point);
}
// The window is moved even when it is larger than the screen, but the result is then false; false
// does not prove that nothing happened.
bool TWindow::ApplyRect() {
    return MoveResize(x_, y_, width_, height_, true, true);
}
bool TWindow::IsForeground() const {
    return handle_ && platform::GetForegroundWindow() == handle_;
}
bool TWindow::GetWindowRect(platform::Rect* rect) const {
    return handle_ && rect && platform::GetWindowRect(handle_, rect);
}
bool TWindow::GetClientRect(platform::Rect* rect) const {
    return handle_ && rect && platform::GetClientRect(handle_, rect);
}
// The system reports the position in screen coordinates; it is converted to this window's client
// coordinates.
bool TWindow::GetCursorPos(platform::Point* point) const {
    if (!handle_ || !point || !platform::GetCursorPos(point)) return false;
    return ScreenToClient(point);
}
platform::DeviceContext TWindow::GetDC() {
    return handle_ ? platform::GetDC(handle_) : nullptr;
}
int TWindow::ReleaseDC(platform::DeviceContext dc) {
    return handle_ ? platform::ReleaseDC(handle_, dc) : 0;
}
// A null rect marks the whole client area.
bool TWindow::InvalidateRect(const platform::Rect* rect, bool erase) {
    return handle_ && platform::InvalidateRect(handle_, rect, erase);
}
bool TWindow::UpdateWindow() {
    return handle_ && platform::UpdateWindow(handle_);
}
uintptr_t TWindow::SetTimer(uintptr_t id, uint32_t milliseconds, platform::TimerProc procedure) {
    return handle_ ? platform::SetTimer(handle_, id, milliseconds, procedure) : 0;
}
bool TWindow::KillTimer(uintptr_t id) {
    return handle_ && platform::KillTimer(handle_, id);
}

// Detaches the input context from the window and keeps it for ImeOn. When the window has no
// context at the moment, the one saved earlier stays untouched.
void TWindow::ImeOff() {
    if (!handle_) return;
    const platform::InputContext context = platform::ImmGetContext(handle_);
    if (!context) return;
    savedInputContext_ = context;
    platform::ImmAssociateContext(handle_, 0);
}

// Does nothing unless ImeOff has saved a context before.
void TWindow::ImeOn() {
    if (!handle_ || !savedInputContext_) return;
    platform::ImmAssociateContext(handle_, savedInputContext_);
}

// ---------------------------------------------------------------------------------------------
// Placement

bool TWindow::MoveResizeCentred(int32_t width, int32_t height, bool repaint, bool centre, bool force) {
    // The current corner is the starting point; PlaceWindow replaces it only on an axis that is to
    // be centred and has a given size.
    platform::Rect outer;
    if (!GetWindowRect(&outer)) return false;
    return PlaceWindow(outer.left, outer.top, width, height, centre, repaint, force);
}

bool TWindow::MoveResize(int32_t x, int32_t y, int32_t width, int32_t height, bool repaint, bool force) {
    platform::Rect outer;
    if (!GetWindowRect(&outer)) return false;
    // A position never set keeps the window where it is.
    if (x == platform::CW_USEDEFAULT) x = outer.left;
    if (y == platform::CW_USEDEFAULT) y = outer.top;
    return PlaceWindow(x, y, width, height, false, repaint, force);
}

// Returns whether the window fits the screen, not whether MoveWindow succeeded. Example: a client
// size of 640 x 480 with a frame adding 16 x 39 gives 656 x 519 outside; centred on 1920 x 1017
// that puts the corner at (1920 - 656) / 2 = 632 and (1017 - 519) / 2 = 249.
bool TWindow::PlaceWindow(int32_t x, int32_t y, int32_t width, int32_t height, bool centre, bool repaint,
                          bool force) {
    platform::Rect outer;
    platform::Rect client;
    if (!GetWindowRect(&outer) || !GetClientRect(&client)) return false;
    // Sizes are client sizes; the frame is added. An unset or zero size keeps the current one.
    const bool widthGiven = width != 0 && width != platform::CW_USEDEFAULT;
    const bool heightGiven = height != 0 && height != platform::CW_USEDEFAULT;
    // The difference between the outer and the client rectangle is the frame. 64 bits keep the sum
    // from overflowing for a width close to the 32-bit limit.
    const int64_t outerWidth = widthGiven ? int64_t{width} + (outer.Width() - client.Width()) : outer.Width();
    const int64_t outerHeight =
        heightGiven ? int64_t{height} + (outer.Height() - client.Height()) : outer.Height();
    const int64_t screenWidth = platform::GetSystemMetrics(platform::SM_CXFULLSCREEN);
    const int64_t screenHeight = platform::GetSystemMetrics(platform::SM_CYFULLSCREEN);
    int64_t left = x;
    int64_t top = y;
    // An axis whose size was not given keeps its position even when centring is asked for.
    if (centre && widthGiven) left = (screenWidth - outerWidth) / 2;
    if (centre && heightGiven) top = (screenHeight - outerHeight) / 2;
    // Signed throughout: a window larger than the screen ends up at 0, not far off to the right.
    if (left + outerWidth > screenWidth) left = screenWidth - outerWidth;
    // The right edge is corrected before the left one, so the left edge wins: 2000 wide on a 1920
    // screen gives -80 and then 0.
    if (left < 0) left = 0;
    if (top + outerHeight > screenHeight) top = screenHeight - outerHeight;
    if (top < 0) top = 0;
    // After the corrections above this is false only when the window is wider or higher than the
    // screen.
    const bool fits = left + outerWidth <= screenWidth && top + outerHeight <= screenHeight;
    // Without force a window that is too large is neither moved nor resized.
    if (force || fits) {
        platform::MoveWindow(handle_, static_cast<int32_t>(left), static_cast<int32_t>(top),
                             static_cast<int32_t>(std::min<int64_t>(outerWidth, INT32_MAX)),
                             static_cast<int32_t>(std::min<int64_t>(outerHeight, INT32_MAX)), repaint);
    }
    return fits;
}

// ---------------------------------------------------------------------------------------------
// Message boxes

int TWindow::MessageBox(int stringId, uint32_t type) {
    // Stays empty when there is no shell; the box is shown all the same.
    std::u16string text;
    if (const TAppShellBase* shell = TAppShellBase::GetShell()) {
        std::u16string buffer(kStringBufferUnits, u'\0');
        const int32_t length =
            shell->LoadString(stringId, buffer.data(), static_cast<int32_t>(buffer.size()));
        // Cuts the buffer to the length reported; a negative length counts as no text.
        text = buffer.substr(0, static_cast<size_t>(std::max(length, 0)));
    }
    return MessageBoxModal(text, ShellTitle(), type);
}

int TWindow::MessageBox(const std::u16string& text, uint32_t type) {
    return MessageBoxModal(text, ShellTitle(), type);
}

int TWindow::MessageBox(const char16_t* text, uint32_t type) {
    return MessageBoxModal(text ? std::u16string_view(text) : std::u16string_view(), ShellTitle(), type);
}

int TWindow::MessageBox(const char16_t* text, const char16_t* caption, uint32_t type) {
    // A null caption selects the shell's title, while an empty string is kept as an empty caption.
    const std::u16string title = caption ? std::u16string(caption) : ShellTitle();
    return MessageBoxModal(text ? std::u16string_view(text) : std::u16string_view(), title, type);
}

// The notices go through Dispatch, so hooks see them as well as the handlers. The call returns
// only when the box has been answered, and other messages may be dispatched to this window in
// between.
int TWindow::MessageBoxModal(std::u16string_view text, std::u16string_view caption, uint32_t type) {
    Dispatch(platform::WM_BEFORE_MESSAGE_BOX, 0, 0);
    const int answer = platform::MessageBox(handle_, text, caption, type);
    Dispatch(platform::WM_AFTER_MESSAGE_BOX, 0, 0);
    return answer;
}

// ---------------------------------------------------------------------------------------------
// Messages

intptr_t TWindow::DefaultProcessing() {
    // Works on the stored message, so a handler can call it without arguments, but it is
    // meaningful only while a message is being dispatched.
    return handle_ ? platform::DefWindowProc(handle_, message_, wParam_, lParam_) : 0;
}

// Example: a WM_COMMAND handler opens a message box. The nested call sets message_ to
// WM_BEFORE_MESSAGE_BOX and puts WM_COMMAND back before it returns, so DefaultProcessing in the
// handler still gets the command.
intptr_t TWindow::Dispatch(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // A handler may send further messages; the outer message is put back for its default processing.
    const uint32_t outerMessage = message_;
    const uintptr_t outerWParam = wParam_;
    const intptr_t outerLParam = lParam_;
    message_ = message;
    wParam_ = wParam;
    lParam_ = lParam;
    const intptr_t result = HandleMessage();
    message_ = outerMessage;
    wParam_ = outerWParam;
    lParam_ = outerLParam;
    return result;
}

uintptr_t TWindow::OnActivateApp(uintptr_t active) {
    // Being activated ends the minimized state; being deactivated does not change it.
    if (active) minimized_ = false;
    return active;
}

intptr_t TWindow::OnSize() {
    // Reads the stored wParam_, so it has to be called from within a dispatch. Other size codes
    // are ignored.
    switch (wParam_) {
        case platform::SIZE_RESTORED:
            OnRestored();
            break;
        case platform::SIZE_MINIMIZED:
            OnMinimized();
            break;
        case platform::SIZE_MAXIMIZED:
            OnMaximized();
            break;
        default:
            break;
    }
    return 0;
}

intptr_t TWindow::OnPaletteChanged(platform::WindowHandle changedBy) {
    // The window's own change is passed over: realizing the palette again in answer to it could
    // set off the same message over and over.
    if (changedBy == handle_) return reinterpret_cast<intptr_t>(changedBy);
    return OnQueryNewPalette();
}

// Returns the number of palette entries that changed. When there are any, the whole window is
// repainted, since its pixels were drawn with the old mapping.
intptr_t TWindow::OnQueryNewPalette() {
    platform::DeviceContext dc = GetDC();
    if (!dc) return 0;
    const uint32_t changed = platform::RealizePalette(dc);
    ReleaseDC(dc);
    if (changed) InvalidateRect(nullptr, true);
    return changed;
}

// Hooks run before the handler and have no return value, so they can watch a message but not stop
// it. Each case decides whether the system's default processing follows; a case that returns
// without it has dealt with the message completely.
intptr_t TWindow::HandleMessage() {
    using namespace platform;
    const uint32_t message = message_;
    const uintptr_t wParam = wParam_;
    const intptr_t lParam = lParam_;
    CallHooks(message, wParam, lParam);
    const int32_t x = XFromLParam(lParam);
    const int32_t y = YFromLParam(lParam);
    switch (message) {
        case WM_CREATE:
            return OnCreate();
        // OnDestroy runs first, while the handle is still valid. Only the main window posts the
        // quit message, so closing another window leaves the application running.
        case WM_DESTROY: {
            OnDestroy();
            const TAppShellBase* shell = TAppShellBase::GetShell();
            if (shell && shell->GetMainWindow() == this) PostQuitMessage(0);
            return 0;
        }
        case WM_MOVE:
            return OnMove();
        case WM_SIZE:
            return OnSize();
        case WM_ACTIVATE:
            OnActivate(wParam, lParam);
            return 0;
        case WM_ENABLE:
            OnEnable(wParam != 0);
            return 0;
        case WM_PAINT: {
            PaintStruct paint;
            // BeginPaint also marks the area as drawn; without it the system would keep sending
            // WM_PAINT. Without a handle OnPaint gets a null device context.
            DeviceContext dc = handle_ ? BeginPaint(handle_, &paint) : nullptr;
            OnPaint(dc);
            // The handle is checked again because OnPaint may have destroyed the window.
            if (handle_) EndPaint(handle_, &paint);
            return 0;
        }
        case WM_CLOSE:
            return OnClose();
        case WM_ENDSESSION:
            OnEndSession(wParam != 0);
            return 0;
        case WM_ACTIVATEAPP:
            OnActivateApp(wParam);
            return 0;
        case WM_SETCURSOR:
            // A result of 1 tells the system that the cursor has been set; otherwise it would put
            // the class cursor back.
            return OnSetCursor() ? 1 : DefaultProcessing();
        case WM_ERASEBKGND:
            // Claims that the background has been erased, so the system does not fill it before
            // each paint; OnPaint has to cover the whole area itself.
            return 1;
        case WM_MOUSEACTIVATE:
            return OnMouseActivate(reinterpret_cast<WindowHandle>(wParam),
                                   LoWord(static_cast<uintptr_t>(lParam)),
                                   HiWord(static_cast<uintptr_t>(lParam)));
        case WM_GETMINMAXINFO:
            OnGetMinMaxInfo(lParam);
            return 0;
        // The last message a window gets. The handle is cleared only after the default processing,
        // which needs it; from then on the wrappers report failure instead of using a dead handle.
        case WM_NCDESTROY: {
            const intptr_t result = DefaultProcessing();
            handle_ = nullptr;
            return result;
        }
        // The handlers for the frame area only observe: the default processing always follows,
        // because it does the moving, the sizing and the caption buttons.
        case WM_NCMOUSEMOVE:
            OnNcMouseMove(wParam, x, y);
            return DefaultProcessing();
        case WM_NCLBUTTONDOWN:
            OnNcLButtonDown(wParam, x, y);
            return DefaultProcessing();
        case WM_NCLBUTTONUP:
            OnNcLButtonUp(wParam, x, y);
            return DefaultProcessing();
        case WM_NCRBUTTONDOWN:
            OnNcRButtonDown(wParam, x, y);
            return DefaultProcessing();
        case WM_NCRBUTTONUP:
            OnNcRButtonUp(wParam, x, y);
            return DefaultProcessing();
        case WM_NCMBUTTONDOWN:
            OnNcMButtonDown(wParam, x, y);
            return DefaultProcessing();
        case WM_NCMBUTTONUP:
            OnNcMButtonUp(wParam, x, y);
            return DefaultProcessing();
        case WM_KEYDOWN:
            OnKeyDown(wParam, lParam);
            return 0;
        case WM_KEYUP:
            OnKeyUp(wParam, lParam);
            return 0;
        case WM_SYSKEYDOWN:
            // A true result swallows the key. Otherwise the system handles it, which keeps
            // combinations such as Alt+F4 working.
            return OnSysKeyDown(wParam, lParam) ? 0 : DefaultProcessing();
        case WM_SYSKEYUP:
            return OnSysKeyUp(wParam, lParam) ? 0 : DefaultProcessing();
        case WM_COMMAND:
            // The notification code comes first, then the command id: a wParam of 0x00010064 is
            // passed as code 1 and id 100.
            return OnCommand(HiWord(wParam), LoWord(wParam), lParam);
        case WM_SYSCOMMAND:
            if (wParam == SC_RESTORE) {
                // Called before the default processing, so the window has not been restored yet at
                // this point.
                OnSysRestore();
                return DefaultProcessing();
            }
            return OnSysCommand(wParam, lParam);
        case WM_INITMENU:
            OnInitMenu(wParam);
            return 0;
        case WM_MOUSEMOVE:
            OnMouseMove(wParam, x, y);
            return 0;
        case WM_LBUTTONDOWN:
            OnLButtonDown(wParam, x, y);
            return 0;
        case WM_LBUTTONUP:
            OnLButtonUp(wParam, x, y);
            return 0;
        case WM_LBUTTONDBLCLK:
            OnLButtonDblClk(wParam, x, y);
            return 0;
        case WM_RBUTTONDOWN:
            OnRButtonDown(wParam, x, y);
            return 0;
        case WM_RBUTTONUP:
            OnRButtonUp(wParam, x, y);
            return 0;
        case WM_RBUTTONDBLCLK:
            OnRButtonDblClk(wParam, x, y);
            return 0;
        case WM_MBUTTONDOWN:
            OnMButtonDown(wParam, x, y);
            return 0;
        case WM_MBUTTONUP:
            OnMButtonUp(wParam, x, y);
            return 0;
        case WM_MOUSEWHEEL:
            // The wheel distance is signed and must be cast: 0xFF88 is -120, one notch towards the
            // user. Unlike in the other client mouse messages, x and y are screen coordinates
            // here.
            OnMouseWheel(LoWord(wParam), static_cast<int16_t>(HiWord(wParam)), x, y);
            return DefaultProcessing();
        case WM_ENTERMENULOOP:
            OnEnterMenuLoop(wParam);
            return 0;
        case WM_EXITMENULOOP:
            OnExitMenuLoop(wParam);
            return 0;
        case WM_POWERBROADCAST:
            return OnPowerBroadcast(wParam, lParam);
        case WM_ENTERSIZEMOVE:
            OnEnterSizeMove();
            return 0;
        case WM_EXITSIZEMOVE:
            OnExitSizeMove();
            return 0;
        case WM_QUERYNEWPALETTE:
            return OnQueryNewPalette();
        case WM_PALETTECHANGED:
            OnPaletteChanged(reinterpret_cast<WindowHandle>(wParam));
            return 0;
        case MM_MCINOTIFY: {
            const uint32_t device = LoWord(static_cast<uintptr_t>(lParam));
            // wParam tells how the playback command ended; an unlisted value is left to the
            // system.
            switch (wParam) {
                case 1:
                    return OnMciSuccessful(device);
                case 2:
                    return OnMciSuperseded(device);
                case 4:
                    return OnMciAborted(device);
                case 8:
                    return OnMciFailure(device);
                default:
                    return DefaultProcessing();
            }
        }
        // This message and the next are sent by MessageBoxModal and end here, without default
        // processing.
        case WM_BEFORE_MESSAGE_BOX:
            OnBeforeMessageBox();
            return 0;
        case WM_AFTER_MESSAGE_BOX:
            OnAfterMessageBox();
            return 0;
        default:
            return DefaultProcessing();
    }
}

// ---------------------------------------------------------------------------------------------
// TMenuHandle

bool TMenuHandle::Attach(TMenuHandleValue menu, bool flag) {
    // A null menu is refused and leaves the previous handle and flag in place.
    if (!menu) return false;
    menu_ = menu;
    flag_ = flag;
    return true;
}

// Resets the stored values only; no call to the window system is made here.
void TMenuHandle::Destroy() {
    menu_ = 0;
    flag_ = true;
}
