// Window and thread timers: SetTimer / KillTimer, and the WM_TIMER the queue hands out once a
// timer is due (after posted messages, WM_QUIT and WM_PAINT).

#include <vector>

#include "platform/time/clock.h"
#include "platform/window/window_internal.h"
#include "platform/window/window_system.h"

namespace platform {
namespace {

struct TimerRecord {
    WindowHandle window = nullptr;
    uintptr_t id = 0;
    uint32_t interval = 0;
    uint32_t due = 0;
    TimerProc callback = nullptr;
};

struct Timers {
    std::vector<TimerRecord> records;
    // Timers without a window get their ids from here.
    uintptr_t nextThreadTimer = 1;
};

// Never destroyed: nothing of the window system runs from a static destructor.
Timers& Tm() {
    static auto* timers = new Timers;
    return *timers;
}

}  // namespace

namespace core {

bool NextTimer(Message& out, bool remove) {
    uint32_t now = TimeGetTime();
    for (auto& t : Tm().records) {
        if (static_cast<int32_t>(now - t.due) < 0) continue;
        out = {t.window, WM_TIMER, t.id, reinterpret_cast<intptr_t>(t.callback)};
        if (remove) t.due = now + t.interval;
        return true;
    }
    return false;
}

void KillTimersOf(WindowHandle window) {
    std::erase_if(Tm().records, [window](const TimerRecord& t) { return t.window == window; });
}

void ResetTimers() {
    Tm().records.clear();
}

}  // namespace core

uintptr_t SetTimer(WindowHandle window, uintptr_t id, uint32_t milliseconds, TimerProc callback) {
    auto& timers = Tm();
    if (window && !core::Lookup(window)) return 0;
    if (!window) id = timers.nextThreadTimer++;
    uint32_t due = TimeGetTime() + milliseconds;
    for (auto& t : timers.records) {
        if (t.window == window && t.id == id) {
            t = {window, id, milliseconds, due, callback};
            return id;
        }
    }
    timers.records.push_back({window, id, milliseconds, due, callback});
    return id;
}

bool KillTimer(WindowHandle window, uintptr_t id) {
    return std::erase_if(Tm().records,
                         [&](const TimerRecord& t) { return t.window == window && t.id == id; }) > 0;
}

}  // namespace platform
