#include "platform/headless/fake_clock.h"

namespace platform::headless {

FakeTickClock::FakeTickClock(uint32_t start, uint32_t spinReads)
    : now_(start), spinReads_(spinReads), driver_(std::this_thread::get_id()) {}

uint32_t FakeTickClock::Now() {
    std::lock_guard lock(mutex_);
    if (std::this_thread::get_id() == driver_ && ++readsInRow_ > spinReads_) {
        ++now_;
        moved_.notify_all();
    }
    return now_;
}

void FakeTickClock::Sleep(uint32_t milliseconds) {
    std::unique_lock lock(mutex_);
    if (std::this_thread::get_id() == driver_) {
        readsInRow_ = 0;
        now_ += milliseconds;
        moved_.notify_all();
        return;
    }
    lock.unlock();
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    lock.lock();
    const uint32_t start = now_;
    // A worker wakes when the driver has moved the clock far enough; the real-time bound keeps a
    // worker from hanging forever once the driver has stopped advancing (for example at teardown).
    moved_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                    [&] { return static_cast<uint32_t>(now_ - start) >= milliseconds; });
}

void FakeTickClock::Advance(uint32_t milliseconds) {
    std::lock_guard lock(mutex_);
    readsInRow_ = 0;
    now_ += milliseconds;
    moved_.notify_all();
}

void FakeTickClock::Set(uint32_t value) {
    std::lock_guard lock(mutex_);
    readsInRow_ = 0;
    now_ = value;
    moved_.notify_all();
}

}  // namespace platform::headless
