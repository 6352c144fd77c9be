// The message queue and delivery: posted messages (from any thread), WM_QUIT, the order in which
// PeekMessage hands out posted messages, WM_QUIT, WM_PAINT and WM_TIMER, sent and dispatched
// delivery, the key state the queue tracks, and the requests a pump acts on (raise, terminate).

#include <algorithm>
#include <array>
#include <deque>
#include <mutex>

#include "platform/time/clock.h"
#include "platform/window/window_backend.h"
#include "platform/window/window_internal.h"
#include "platform/window/window_system.h"

namespace platform {
namespace {

struct MessageQueue {
    // Shared with threads that post.
    std::mutex mutex;
    std::deque<Message> posted;
    bool quitPosted = false;
    int32_t quitCode = 0;
    // Window procedures running now, nested; destroyed windows are freed only at depth 0.
    int deliveryDepth = 0;
    std::array<bool, 256> keys{};
    bool raisePending = false;
};

// Never destroyed: nothing of the window system runs from a static destructor.
MessageQueue& Q() {
    static auto* queue = new MessageQueue;
    return *queue;
}

void TrackKey(const Message& m) {
    bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
    bool up = m.message == WM_KEYUP || m.message == WM_SYSKEYUP;
    if (!down && !up) return;
    uint32_t vk = m.wParam & 0xFF;
    auto& keys = Q().keys;
    keys[vk] = down;
    if (vk == VK_LSHIFT || vk == VK_RSHIFT) keys[VK_SHIFT] = down;
    if (vk == VK_LCONTROL || vk == VK_RCONTROL) keys[VK_CONTROL] = down;
    if (vk == VK_LMENU || vk == VK_RMENU) keys[VK_MENU] = down;
}

void HandleRaiseRequest() {
    auto& q = Q();
    if (!q.raisePending) return;
    q.raisePending = false;
    WindowHandle main = backend::MainWindow();
    if (!main) return;
    if (IsIconic(main)) ShowWindow(main, SW_RESTORE);
    SetForegroundWindow(main);
}

intptr_t CallProcedure(WindowProc procedure, const Message& message) {
    auto& q = Q();
    ++q.deliveryDepth;
    intptr_t result = procedure(message.window, message.message, message.wParam, message.lParam);
    --q.deliveryDepth;
    return result;
}

}  // namespace

// ---- core internals ----

namespace core {

intptr_t Deliver(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    NativeWindow* n = Lookup(window);
    if (!n || !n->procedure) return 0;
    WindowProc procedure = n->procedure;
    const Message delivered{window, message, wParam, lParam};
    Backend().MessageDelivered(delivered, false);
    return CallProcedure(procedure, delivered);
}

void PurgeQueue(WindowHandle window) {
    auto& q = Q();
    std::lock_guard lock(q.mutex);
    std::erase_if(q.posted, [window](const Message& m) { return m.window == window; });
}

void ResetQueue() {
    auto& q = Q();
    {
        std::lock_guard lock(q.mutex);
        q.posted.clear();
    }
    q.quitPosted = false;
    q.quitCode = 0;
    q.keys.fill(false);
    q.raisePending = false;
}

}  // namespace core

// ---- messages ----

bool PeekMessage(Message& out, bool remove) {
    auto& q = Q();
    if (q.deliveryDepth == 0) core::FreeDestroyedWindows();
    Backend().PumpEvents();
    HandleRaiseRequest();
    backend::HandleTerminationRequest();
    bool posted = false;
    {
        std::lock_guard lock(q.mutex);
        if (!q.posted.empty()) {
            out = q.posted.front();
            posted = true;
            if (remove) q.posted.pop_front();
        }
    }
    if (posted) {
        if (remove) TrackKey(out);
        return true;
    }
    if (q.quitPosted) {
        out = {nullptr, WM_QUIT, static_cast<uintptr_t>(static_cast<uint32_t>(q.quitCode)), 0};
        if (remove) q.quitPosted = false;
        return true;
    }
    if (core::NextPaint(out)) return true;
    return core::NextTimer(out, remove);
}

bool PostMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    auto& q = Q();
    // Liveness is asked under the queue's lock: a window freed meanwhile has its messages purged
    // only after it stopped being live, so none for it can stay behind.
    std::lock_guard lock(q.mutex);
    if (window && !core::Lookup(window)) return false;
    q.posted.push_back({window, message, wParam, lParam});
    return true;
}

void PostQuitMessage(int32_t exitCode) {
    auto& q = Q();
    q.quitPosted = true;
    q.quitCode = exitCode;
}

intptr_t SendMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return core::Deliver(window, message, wParam, lParam);
}

intptr_t DispatchMessage(const Message& message) {
    NativeWindow* n = core::Lookup(message.window);
    if (message.message == WM_TIMER && message.lParam) {
        if (message.window && !n) return 0;
        auto callback = reinterpret_cast<TimerProc>(message.lParam);
        callback(message.window, WM_TIMER, message.wParam, TimeGetTime());
        return 0;
    }
    if (!n || !n->procedure) return 0;
    WindowProc procedure = n->procedure;
    Backend().MessageDelivered(message, true);
    intptr_t result = CallProcedure(procedure, message);
    if (message.message == WM_PAINT) {
        // A procedure that leaves the window marked would be sent WM_PAINT for ever.
        ValidateRect(message.window, nullptr);
        if (core::Lookup(message.window)) core::InvalidateOverlays(message.window);
    }
    return result;
}

bool TranslateMessage(const Message&) {
    return false;
}

int16_t GetKeyState(uint32_t virtualKey) {
    return Q().keys[virtualKey & 0xFF] ? static_cast<int16_t>(0x8000) : 0;
}

// ---- calls from back ends ----

namespace backend {

void NotifyCloseRequest(WindowHandle window) {
    PostMessage(window, WM_CLOSE, 0, 0);
}

void NotifyRaiseRequest() {
    Q().raisePending = true;
}

}  // namespace backend
}  // namespace platform
