// The window table: classes, the windows in creation order, creation and destruction with their
// messages, and the per-window data (styles, texts, data slots, enabling, input-method context).

#include <algorithm>
#include <mutex>
#include <unordered_set>

#include "platform/text/text.h"
#include "platform/window/window_backend.h"
#include "platform/window/window_internal.h"
#include "platform/window/window_system.h"

namespace platform {
namespace {

// Keeps the registered classes and the windows in one table and carries windows from creation to
// destruction. A handle is the window's own address, and Lookup tests it against the live set
// before anything reads through it. Delivering a message runs a window procedure that may destroy
// windows, so code here looks a handle up again after a delivery before relying on it. Destruction
// runs in passes over the tree, first the messages and then the removal. Removed windows wait in a
// graveyard, so pointers held further up the call stack stay readable until FreeDestroyedWindows
// runs.
struct ClassRecord {
    WindowClass cls;
    int liveWindows = 0;
};

struct WindowTable {
    std::vector<std::unique_ptr<ClassRecord>> classes;
    // Each window is held by pointer because its address is the handle: growing or erasing from
    // the vector must not move it.
    std::vector<std::unique_ptr<NativeWindow>> windows;  // creation order
    // Destroyed windows whose memory waits until no procedure runs.
    std::vector<std::unique_ptr<NativeWindow>> graveyard;
    // Threads that post ask whether a handle is live.
    std::mutex liveMutex;
    // Only the addresses are compared, so a stale handle can be tested without reading its memory.
    // liveMutex guards this set alone, not the other members.
    std::unordered_set<const NativeWindow*> live;
    // Starts at 1 because the serial doubles as the input context, where 0 means none.
    uint64_t nextSerial = 1;
    // The back end's reason when the last top-level window could not be made.
    std::u16string creationFailure;
};

// Never destroyed: nothing of the window system runs from a static destructor (see
// platform/window/window_system.cpp).
WindowTable& T() {
    static auto* table = new WindowTable;
    return *table;
}

ClassRecord* FindClass(std::u16string_view name) {
    for (auto& record : T().classes) {
        if (WideICompare(record->cls.name, name) == 0) return record.get();
    }
    return nullptr;
}

void SetLive(NativeWindow* n, bool live) {
    auto& t = T();
    std::lock_guard lock(t.liveMutex);
    if (live) {
        t.live.insert(n);
    } else {
        t.live.erase(n);
    }
}

// Visibility, enabling and minimising live in flags, not in the stored style, and are turned back
// into bits on request. A visible, disabled window gives WS_VISIBLE | WS_DISABLED.
uint32_t StateStyleBits(const NativeWindow* n) {
    uint32_t bits = 0;
    if (n->visible) bits |= WS_VISIBLE;
    if (!n->enabled) bits |= WS_DISABLED;
    if (n->minimized) bits |= WS_MINIMIZE;
    return bits;
}

// Tells a parent before its children. Each window is marked before its message, so a DestroyWindow
// call on it from a procedure returns false instead of starting a second destruction.
void SendDestroyTree(WindowHandle window) {
    NativeWindow* n = core::Lookup(window);
    if (!n) return;
    n->destroying = true;
    core::Deliver(window, WM_DESTROY, 0, 0);
    n = core::Lookup(window);
    if (!n) return;
    // Works on a copy, since a child's procedure may change the parent's list during the loop. A
    // child that has gone by its turn is skipped by Lookup.
    auto children = n->children;
    for (WindowHandle child : children) SendDestroyTree(child);
}

// Runs in the opposite order to SendDestroyTree: the children get their last message while the
// parent is still live.
void SendNcDestroyTree(WindowHandle window) {
    NativeWindow* n = core::Lookup(window);
    if (!n) return;
    auto children = n->children;
    for (WindowHandle child : children) SendNcDestroyTree(child);
    core::Deliver(window, WM_NCDESTROY, 0, 0);
}

// Removes a window and its children from the table without sending messages; callers that owe the
// window any must send them first.
void FreeTree(WindowHandle window) {
    auto& t = T();
    NativeWindow* n = core::Lookup(window);
    if (!n) return;
    // The copy is needed because each child erases itself from n->children while this loop runs.
    auto children = n->children;
    for (WindowHandle child : children) FreeTree(child);
    if (n->native) Backend().DestroyNativeWindow(window);
    core::ForgetForeground(window);
    core::KillTimersOf(window);
    // Not live any more before its queued messages go, so that no thread posts one in between.
    SetLive(n, false);
    core::PurgeQueue(window);
    if (ClassRecord* c = FindClass(n->className)) --c->liveWindows;
    if (n->parent) {
        if (NativeWindow* p = core::Lookup(n->parent)) std::erase(p->children, window);
    }
    auto it =
        std::find_if(t.windows.begin(), t.windows.end(), [window](auto& w) { return w.get() == window; });
    if (it == t.windows.end()) return;
    // Moved, not deleted, because callers up the stack may still hold the pointer. While it waits
    // here, its address cannot go to a new window, so an old handle fails Lookup instead of
    // matching a stranger.
    t.graveyard.push_back(std::move(*it));
    t.windows.erase(it);
}

}  // namespace

// ---- core internals ----

namespace core {

NativeWindow* Lookup(WindowHandle window) {
    if (!window) return nullptr;
    auto& t = T();
    std::lock_guard lock(t.liveMutex);
    return t.live.count(window) ? window : nullptr;
}

bool IsChild(const NativeWindow* window) {
    return (window->style & WS_CHILD) != 0;
}

const std::vector<std::unique_ptr<NativeWindow>>& Windows() {
    return T().windows;
}

// Climbs from a child to its parent and from any other window to its owner until it meets one with
// a native window. The walk examines at most 64 windows, so a loop in the links ends in null.
WindowHandle NativeRoot(WindowHandle window) {
    NativeWindow* n = Lookup(window);
    for (int guard = 0; n && guard < 64; ++guard) {
        if (n->native) return n;
        n = Lookup(IsChild(n) ? n->parent : n->owner);
    }
    return nullptr;
}

WindowHandle OverlaySurface(WindowHandle window) {
    NativeWindow* root = Lookup(NativeRoot(window));
    if (!root || !root->visible || root->minimized || root->destroying) return nullptr;
    return root;
}

// Unlike SetWindowText, this tells the back end neither of a new caption nor of changed text; it
// only invalidates the overlays.
void SetTextQuietly(WindowHandle window, std::u16string_view text) {
    if (NativeWindow* n = Lookup(window)) {
        n->text = text;
        InvalidateOverlaysOver(window);
    }
}

// Can be called repeatedly: the first registration of a name stands, even if a later call brings
// another procedure.
void EnsureInternalClass(std::u16string_view name, WindowProc procedure) {
    if (FindClass(name)) return;
    WindowClass cls;
    cls.name = name;
    cls.procedure = procedure;
    cls.cursor = IDC_ARROW;
    RegisterClass(cls);
}

void FreeDestroyedWindows() {
    T().graveyard.clear();
}

// Drops everything without sending messages. It empties the graveyard too, so no window procedure
// may be running. nextSerial carries on, so new windows do not repeat earlier input contexts.
void ResetWindowTable(WindowBackend* backend) {
    auto& t = T();
    for (auto& w : t.windows) {
        if (w->native && backend) backend->DestroyNativeWindow(w.get());
    }
    t.windows.clear();
    t.graveyard.clear();
    t.classes.clear();
    std::lock_guard lock(t.liveMutex);
    t.live.clear();
}

// Returns null if the class is unknown, a child has no live parent, the back end refuses,
// WM_CREATE answers -1, or a procedure destroys the window along the way. With inEngine, a
// top-level window gets no native window.
WindowHandle CreateWindowInternal(uint32_t exStyle, std::u16string_view className,
                                  std::u16string_view caption, uint32_t style, int32_t x, int32_t y,
                                  int32_t width, int32_t height, WindowHandle parentOrOwner,
                                  uintptr_t menuOrId, intptr_t createParam, bool inEngine) {
    auto& t = T();
    ClassRecord* cls = FindClass(className);
    if (!cls) return nullptr;
    bool child = (style & WS_CHILD) != 0;
    if (child && !Lookup(parentOrOwner)) return nullptr;

    auto window = std::make_unique<NativeWindow>();
    NativeWindow* n = window.get();
    n->serial = t.nextSerial++;
    n->className = cls->cls.name;
    n->procedure = cls->cls.procedure;
    n->classStyle = cls->cls.style & 0xFFFF;
    n->classCursor = cls->cls.cursor;
    n->classIcon = cls->cls.icon;
    // The state bits are stripped because flags hold them. WS_VISIBLE is acted on only at the end,
    // by ShowWindow.
    n->style = style & ~(WS_VISIBLE | WS_DISABLED | WS_MINIMIZE);
    n->exStyle = exStyle;
    n->text = caption;
    n->enabled = (style & WS_DISABLED) == 0;
    if (child) {
        n->parent = parentOrOwner;
        n->controlId = static_cast<intptr_t>(menuOrId);
    } else {
        // A dead owner becomes null and creation goes on, whereas a dead parent has already made
        // it fail.
        n->owner = Lookup(parentOrOwner);
    }

    if (child) {
        if (x == CW_USEDEFAULT) x = y = 0;
        if (width == CW_USEDEFAULT) width = height = 0;
    } else {
        // A default width sets the height too, and a default x sets y too. With a work area of
        // 1920 by 1040 at 0,0, full defaults give 1440 by 780 at 32,32.
        Rect work = Backend().WorkArea();
        if (width == CW_USEDEFAULT) {
            width = work.Width() * 3 / 4;
            height = work.Height() * 3 / 4;
        } else if (height == CW_USEDEFAULT) {
            height = work.Height() * 3 / 4;
        }
        if (x == CW_USEDEFAULT) {
            x = work.left + 32;
            y = work.top + 32;
        }
    }
    // Negative sizes become zero, so right and bottom never lie before left and top: x 10 with
    // width -5 gives left 10 and right 10.
    n->outer = {x, y, x + std::max(width, 0), y + std::max(height, 0)};
    n->restoreOuter = n->outer;
    n->native = !child && !inEngine;

    // The window enters the table and the live set before the back end or any procedure sees it;
    // otherwise Lookup would reject the handle during WM_CREATE.
    t.windows.push_back(std::move(window));
    SetLive(n, true);
    ++cls->liveWindows;
    if (child) Lookup(n->parent)->children.push_back(n);

    if (n->native) {
        NativeWindowState state;
        state.caption = n->text;
        state.className = n->className;
        state.style = n->style;
        state.exStyle = n->exStyle;
        state.outer = n->outer;
        state.client = ClientInOuterSpace(n);
        state.iconId = static_cast<int>(n->classIcon);
        t.creationFailure.clear();
        if (!Backend().CreateNativeWindow(n, state)) {
            t.creationFailure = Utf8ToUtf16(Backend().NativeWindowError());
            // Cleared so that FreeTree does not ask the back end to destroy a window it never
            // made. No destroy messages are due, as WM_CREATE was not sent.
            n->native = false;
            FreeTree(n);
            return nullptr;
        }
    }

    CreateStruct cs{createParam,      child ? n->parent : n->owner, n->style, exStyle, x, y, n->outer.Width(),
                    n->outer.Height()};
    // A refusal goes through the full DestroyWindow, so the procedure still gets WM_DESTROY and
    // WM_NCDESTROY. If it has already destroyed the window itself, that call does nothing.
    if (Deliver(n, WM_CREATE, 0, reinterpret_cast<intptr_t>(&cs)) == -1) {
        DestroyWindow(n);
        return nullptr;
    }
    if (!Lookup(n)) return nullptr;
    n->created = true;
    // A new window hears of its size first, then of its position.
    Rect c = ClientInOuterSpace(n);
    // The rectangle was taken after WM_CREATE returned, so it reflects the window as the procedure
    // left it.
    n->reportedOrigin = {c.left, c.top};
    n->reportedWidth = c.Width();
    n->reportedHeight = c.Height();
    Deliver(n, WM_SIZE, SIZE_RESTORED, MakeLParam(c.Width(), c.Height()));
    if (!Lookup(n)) return nullptr;
    Deliver(n, WM_MOVE, 0, MakeLParam(c.left, c.top));
    if (!Lookup(n)) return nullptr;
    if (style & WS_VISIBLE) ShowWindow(n, child ? SW_SHOWNA : SW_SHOW);
    // Showing can run procedures as well, so the handle is checked a last time.
    return Lookup(n);
}

}  // namespace core

// ---- classes ----

bool RegisterClass(const WindowClass& windowClass) {
    // A name that is already registered is refused and the earlier class stays as it was.
    if (!windowClass.procedure || windowClass.name.empty() || FindClass(windowClass.name)) return false;
    auto record = std::make_unique<ClassRecord>();
    record->cls = windowClass;
    record->cls.style &= 0xFFFF;
    T().classes.push_back(std::move(record));
    return true;
}

bool GetClassInfo(std::u16string_view name, WindowClass* out) {
    ClassRecord* record = FindClass(name);
    if (!record) return false;
    if (out) *out = record->cls;
    return true;
}

// ---- windows ----

WindowHandle CreateWindow(uint32_t exStyle, std::u16string_view className, std::u16string_view caption,
                          uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                          WindowHandle parent, uintptr_t menuOrId, intptr_t createParam) {
    return core::CreateWindowInternal(exStyle, className, caption, style, x, y, width, height, parent,
                                      menuOrId, createParam, false);
}

std::u16string WindowCreationFailure() {
    return T().creationFailure;
}

// Owned windows go first, then this window is hidden, then its tree gets WM_DESTROY from the top
// down and WM_NCDESTROY from the bottom up, and only then is it removed. Returns false for a dead
// handle or a destruction already under way.
bool DestroyWindow(WindowHandle window) {
    NativeWindow* n = core::Lookup(window);
    if (!n || n->destroying) return false;
    n->destroying = true;
    // Collected first, because destroying a window erases it from the list being walked.
    std::vector<WindowHandle> owned;
    for (auto& w : T().windows) {
        if (w->owner == window && !w->destroying) owned.push_back(w.get());
    }
    for (WindowHandle w : owned) DestroyWindow(w);
    if (n->visible && n->native) Backend().ApplyVisibility(window, false, n->minimized);
    n->visible = false;
    if (!n->native) core::InvalidateOverlaysOver(window);
    core::ForgetForeground(window);
    SendDestroyTree(window);
    SendNcDestroyTree(window);
    FreeTree(window);
    return true;
}

bool IsWindow(WindowHandle window) {
    return core::Lookup(window) != nullptr;
}

intptr_t DefWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    NativeWindow* n = core::Lookup(window);
    if (!n) return 0;
    switch (message) {
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        case WM_SYSCOMMAND:
            // The low four bits are ignored when matching the command: 0xF063 is treated as
            // 0xF060.
            switch (wParam & 0xFFF0) {
                case SC_CLOSE:
                    // Sent through the window's own procedure rather than destroying directly, so
                    // a window that handles WM_CLOSE can decline.
                    SendMessage(window, WM_CLOSE, 0, 0);
                    break;
                case SC_MINIMIZE:
                    ShowWindow(window, SW_MINIMIZE);
                    break;
                case SC_RESTORE:
                    ShowWindow(window, SW_RESTORE);
                    break;
                default:
                    break;
            }
            return 0;
        case WM_SYSKEYDOWN:
            // Posted, not sent, so the key message finishes before the window starts to close.
            if (wParam == VK_F4 && (lParam & KEY_ALT_BIT)) PostMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
        case WM_PAINT: {
            PaintStruct ps;
            BeginPaint(window, &ps);
            EndPaint(window, &ps);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;
        case WM_MOUSEACTIVATE:
            return MA_ACTIVATE;
        case WM_SETCURSOR:
            if (LoWord(static_cast<uintptr_t>(lParam)) == HTCLIENT && n->classCursor) {
                SetCursor(n->classCursor);
                return 1;
            }
            return 0;
        default:
            return 0;
    }
}

// Returns 0 for a dead window or an unknown index, which a caller cannot tell from a slot that
// holds 0.
intptr_t GetWindowLongPtr(WindowHandle window, int index) {
    NativeWindow* n = core::Lookup(window);
    if (!n) return 0;
    switch (index) {
        case GWLP_OBJECT:
            return n->objectSlot;
        case GWLP_USERDATA:
            return n->userData;
        case GWLP_ID:
            return n->controlId;
        case GWL_STYLE:
            return static_cast<intptr_t>(static_cast<uint32_t>(n->style | StateStyleBits(n)));
        case GWL_EXSTYLE:
            return static_cast<intptr_t>(n->exStyle);
        default:
            return 0;
    }
}

intptr_t SetWindowLongPtr(WindowHandle window, int index, intptr_t value) {
    NativeWindow* n = core::Lookup(window);
    if (!n) return 0;
    intptr_t previous = GetWindowLongPtr(window, index);
    switch (index) {
        case GWLP_OBJECT:
            n->objectSlot = value;
            break;
        case GWLP_USERDATA:
            n->userData = value;
            break;
        case GWLP_ID:
            n->controlId = value;
            break;
        case GWL_STYLE:
        case GWL_EXSTYLE: {
            uint32_t bits = static_cast<uint32_t>(value);
            // A child keeps WS_CHILD whatever the caller passes, because IsChild decides by that
            // bit whether the parent or the owner link is followed.
            if (index == GWL_STYLE) {
                // Visibility, enabling and minimising keep their own calls.
                n->style = (bits & ~(WS_VISIBLE | WS_DISABLED | WS_MINIMIZE)) | (n->style & WS_CHILD);
            } else {
                n->exStyle = bits;
            }
            if (n->native) {
                Backend().ApplyStyle(window, n->style, n->exStyle);
                core::ApplyNativeGeometry(n);
            } else {
                core::InvalidateOverlaysOver(window);
            }
            break;
        }
        default:
            return 0;
    }
    return previous;
}

// Returns whether the window was disabled before, not whether the call succeeded. Disabling an
// enabled window returns false and sends WM_ENABLE with 0; a call that changes nothing sends no
// message.
bool EnableWindow(WindowHandle window, bool enable) {
    NativeWindow* n = core::Lookup(window);
    if (!n) return false;
    bool wasDisabled = !n->enabled;
    if (n->enabled == enable) return wasDisabled;
    n->enabled = enable;
    if (!n->native) core::InvalidateOverlaysOver(window);
    core::Deliver(window, WM_ENABLE, enable ? 1 : 0, 0);
    return wasDisabled;
}

bool IsWindowEnabled(WindowHandle window) {
    NativeWindow* n = core::Lookup(window);
    return n && n->enabled;
}

bool SetWindowText(WindowHandle window, std::u16string_view text) {
    NativeWindow* n = core::Lookup(window);
    if (!n) return false;
    n->text = text;
    if (n->native) Backend().ApplyCaption(window, text);
    if (!n->native) core::InvalidateOverlaysOver(window);
    Backend().WindowTextChanged(window, text);
    return true;
}

std::u16string GetWindowText(WindowHandle window) {
    NativeWindow* n = core::Lookup(window);
    return n ? n->text : std::u16string();
}

// Cuts the text to fit and always terminates it once the buffer and count are valid. Ten
// characters with a count of 4 copy three, add the zero and return 3; a dead window gives an empty
// string.
int32_t GetWindowText(WindowHandle window, char16_t* buffer, int32_t count) {
    if (!buffer || count <= 0) return 0;
    NativeWindow* n = core::Lookup(window);
    size_t length = n ? std::min<size_t>(n->text.size(), static_cast<size_t>(count - 1)) : 0;
    if (length) std::copy_n(n->text.data(), length, buffer);
    buffer[length] = 0;
    return static_cast<int32_t>(length);
}

WindowHandle GetParent(WindowHandle window) {
    NativeWindow* n = core::Lookup(window);
    return n ? n->parent : nullptr;
}

// Freeing an owner does not clear this link in other windows, so it is looked up before it is
// returned.
WindowHandle GetOwner(WindowHandle window) {
    NativeWindow* n = core::Lookup(window);
    return n ? core::Lookup(n->owner) : nullptr;
}

// Returns the oldest match among windows that are neither children nor being destroyed. An empty
// class name matches any class, but an empty caption matches only windows with empty text.
WindowHandle FindWindow(std::u16string_view className, std::u16string_view caption) {
    for (auto& w : T().windows) {
        if (core::IsChild(w.get()) || w->destroying) continue;
        if (!className.empty() && WideICompare(w->className, className) != 0) continue;
        if (WideICompare(w->text, caption) == 0) return w.get();
    }
    return nullptr;
}

InputContext ImmGetContext(WindowHandle window) {
    NativeWindow* n = core::Lookup(window);
    return n && n->imeAttached ? static_cast<InputContext>(n->serial) : 0;
}

// Only zero or non-zero matters: zero detaches, any other value attaches the window's own context.
// Passing the returned value back later restores the earlier state.
InputContext ImmAssociateContext(WindowHandle window, InputContext context) {
    NativeWindow* n = core::Lookup(window);
    if (!n) return 0;
    InputContext previous = n->imeAttached ? static_cast<InputContext>(n->serial) : 0;
    n->imeAttached = context != 0;
    return previous;
}

namespace backend {

// The oldest native window not being destroyed; when that one goes, the next in creation order
// takes its place.
WindowHandle MainWindow() {
    for (auto& w : T().windows) {
        if (w->native && !w->destroying) return w.get();
    }
    return nullptr;
}

// Runs the ordinary destruction with its messages. The window still counts as native, so FreeTree
// also calls DestroyNativeWindow for it.
void NotifyNativeWindowLost(WindowHandle window) {
    DestroyWindow(window);
}

}  // namespace backend
}  // namespace platform
