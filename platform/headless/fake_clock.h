#pragma once
// Fake clocks for the headless back end and tests.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/time/clock.h"

namespace platform::headless {

// A tick clock that moves only when told. Sleep on the driving thread (the one that created the
// clock) advances it; Sleep on another thread waits until the driver has advanced far enough.
// Busy-wait loops that only read the clock terminate because, after `spinReads` reads in a row
// without a Sleep or Advance, each further read advances the clock by 1 ms.
class FakeTickClock final : public TickClock {
public:
    explicit FakeTickClock(uint32_t start = 0, uint32_t spinReads = 1000);
    uint32_t Now() override;
    void Sleep(uint32_t milliseconds) override;
    void Advance(uint32_t milliseconds);
    void Set(uint32_t value);

private:
    std::mutex mutex_;
    std::condition_variable moved_;
    uint32_t now_;
    uint32_t spinReads_;
    uint32_t readsInRow_ = 0;
    std::thread::id driver_;
};

class FakeWallClock final : public WallClock {
public:
    explicit FakeWallClock(int64_t start = 1700000000) : now_(start) {}
    int64_t Now() override { return now_.load(); }
    void Set(int64_t value) { now_.store(value); }
    void Advance(int64_t seconds) { now_ += seconds; }

private:
    std::atomic<int64_t> now_;
};

// Installs fake clocks for the lifetime of the object and restores the real ones after.
class ScopedFakeClocks {
public:
    explicit ScopedFakeClocks(uint32_t tickStart = 0, int64_t wallStart = 1700000000)
        : ticks(tickStart), wall(wallStart) {
        SetTickClock(&ticks);
        SetWallClock(&wall);
    }
    ~ScopedFakeClocks() {
        SetTickClock(nullptr);
        SetWallClock(nullptr);
    }
    ScopedFakeClocks(const ScopedFakeClocks&) = delete;
    ScopedFakeClocks& operator=(const ScopedFakeClocks&) = delete;

    FakeTickClock ticks;
    FakeWallClock wall;
};

}  // namespace platform::headless
