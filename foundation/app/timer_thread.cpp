#include "foundation/app/timer_thread.h"

#include <algorithm>
#include <system_error>

#include "platform/time/clock.h"

namespace {

bool StartStdThread(std::function<void()> body, std::thread& thread) {
    try {
        thread = std::thread(std::move(body));
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

// Lateness from which the schedule restarts instead of catching up.
constexpr uint64_t kCatchUpPeriods = 30;
// Periods below this are raised to it.
constexpr uint32_t kShortestPeriodMs = 1;

}  // namespace

OrbTimerThread::OrbTimerThread() {
    Start(StartStdThread);
}

OrbTimerThread::OrbTimerThread(const ThreadStarter& starter) {
    Start(starter);
}

void OrbTimerThread::Start(const ThreadStarter& starter) {
    hasThread_ = starter([this] { Body(); }, thread_);
    if (!hasThread_) return;
    // The thread reads its first base time before it reports itself alive, so the schedule starts at
    // the time of construction.
    while (!alive_.load()) std::this_thread::yield();
}

OrbTimerThread::~OrbTimerThread() {
    paused_.store(true);
    if (!hasThread_) return;
    if (alive_.load()) WaitForCallback();
    keepRunning_.store(false);
    // Joining waits exactly until the thread has ended; polling with sleeps would, on a fake
    // clock, move time on for as long as the thread is not scheduled.
    if (thread_.joinable()) thread_.join();
}

void OrbTimerThread::Body() {
    uint32_t base = platform::TimeGetTime();
    uint32_t now = base;
    alive_.store(true);
    while (keepRunning_.load()) {
        while (static_cast<uint32_t>(now - base) < period_.load() && keepRunning_.load()) {
            platform::Sleep(step_.load());
            now = platform::TimeGetTime();
        }
        if (!keepRunning_.load()) break;
        const uint32_t period = period_.load();
        if (static_cast<uint32_t>(now - base) < kCatchUpPeriods * period) {
            base += period;
        } else {
            base = now - period;
        }
        // The flag goes up before the paused flag is read, so a Pause that has set its flag and then
        // sees no callback running can be sure none will start.
        inCallback_.store(true);
        if (!paused_.load()) {
            if (Callback callback = callback_.load()) callback(now, user_.load());
        }
        inCallback_.store(false);
    }
    alive_.store(false);
}

void OrbTimerThread::WaitForCallback() {
    while (inCallback_.load()) platform::Sleep(1);
}

void OrbTimerThread::SetPeriod(uint32_t periodMs, uint32_t stepMs, uintptr_t user, Callback callback) {
    Pause(true);
    // A period of 0 would never wait: the thread would call the callback back to back for ever.
    period_.store(std::max<uint32_t>(periodMs, kShortestPeriodMs));
    step_.store(stepMs);
    user_.store(user);
    callback_.store(callback);
}

bool OrbTimerThread::Resume() {
    if (!callback_.load()) return false;
    paused_.store(false);
    return true;
}

bool OrbTimerThread::Pause(bool wait) {
    const bool wasRunning = !paused_.exchange(true);
    if (wait && alive_.load()) WaitForCallback();
    return wasRunning;
}

bool OrbTimerThread::SetPriority(int) {
    return true;
}
