#include "platform/threads/threads.h"

#include <chrono>
#include <condition_variable>

namespace platform {
namespace {

// All events share one lock and one condition, so that a thread can wait for any of several
// events; the engine has only a handful of them, so the shared wake-ups cost nothing.
std::mutex& EventMutex() {
    static std::mutex mutex;
    return mutex;
}

std::condition_variable& EventChanged() {
    static std::condition_variable changed;
    return changed;
}

}  // namespace

Event::Event(bool manualReset, bool initiallySet) : manual_(manualReset), set_(initiallySet) {}

Event::~Event() = default;

void Event::Set() {
    {
        std::lock_guard lock(EventMutex());
        set_ = true;
    }
    EventChanged().notify_all();
}

void Event::Reset() {
    std::lock_guard lock(EventMutex());
    set_ = false;
}

bool Event::Wait(uint32_t timeoutMs) {
    Event* self = this;
    return WaitAny(std::span<Event* const>(&self, 1), timeoutMs) == 0;
}

int WaitAny(std::span<Event* const> events, uint32_t timeoutMs) {
    if (events.empty()) return kWaitFailed;
    for (Event* e : events) {
        if (!e) return kWaitFailed;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock lock(EventMutex());
    for (;;) {
        for (size_t i = 0; i < events.size(); ++i) {
            if (!events[i]->set_) continue;
            if (!events[i]->manual_) events[i]->set_ = false;
            return static_cast<int>(i);
        }
        if (timeoutMs == kWaitForever) {
            EventChanged().wait(lock);
        } else if (EventChanged().wait_until(lock, deadline) == std::cv_status::timeout) {
            for (size_t i = 0; i < events.size(); ++i) {
                if (!events[i]->set_) continue;
                if (!events[i]->manual_) events[i]->set_ = false;
                return static_cast<int>(i);
            }
            return kWaitTimeout;
        }
    }
}

}  // namespace platform
