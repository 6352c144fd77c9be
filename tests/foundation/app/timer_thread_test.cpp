#include "foundation/app/timer_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/headless/fake_clock.h"

namespace {

using platform::headless::ScopedFakeClocks;

// Records the time of every pass; the first pass can be held until the test lets it go.
struct Recorder {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<uint32_t> times;
    bool holdFirst = false;
    bool released = false;

    static void Callback(uint32_t now, uintptr_t user) {
        auto* self = reinterpret_cast<Recorder*>(user);
        std::unique_lock lock(self->mutex);
        self->times.push_back(now);
        self->changed.notify_all();
        if (self->holdFirst && self->times.size() == 1) {
            self->changed.wait_for(lock, std::chrono::seconds(20), [&] { return self->released; });
        }
    }

    // Real-time bound only so that a broken timer fails the test instead of hanging it.
    bool WaitForCount(size_t count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), [&] { return times.size() >= count; });
    }
    void Release() {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    std::vector<uint32_t> Times() {
        std::lock_guard lock(mutex);
        return times;
    }
};

TEST(TimerThread, ResumeNeedsACallback) {
    ScopedFakeClocks clocks;
    OrbTimerThread timer;
    EXPECT_TRUE(timer.HasThread());
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_FALSE(timer.Resume());
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_EQ(timer.GetPriority(), 0);
    EXPECT_TRUE(timer.SetPriority(2));
}

TEST(TimerThread, TicksOncePerPeriod) {
    ScopedFakeClocks clocks;
    Recorder recorder;
    OrbTimerThread timer;
    timer.SetPeriod(17, 1, reinterpret_cast<uintptr_t>(&recorder), &Recorder::Callback);
    EXPECT_TRUE(timer.Resume());
    EXPECT_TRUE(timer.IsRunning());
    for (int ms = 0; ms < 170; ++ms) clocks.ticks.Advance(1);
    ASSERT_TRUE(recorder.WaitForCount(10));
    const std::vector<uint32_t> times = recorder.Times();
    ASSERT_EQ(times.size(), 10u);  // the 11th pass is due at 187
    for (size_t i = 0; i < times.size(); ++i) EXPECT_GE(times[i], 17 * (i + 1));
    EXPECT_TRUE(timer.Pause(true));
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_FALSE(timer.Pause(true));
}

TEST(TimerThread, PeriodZeroTicksEveryMillisecond) {
    ScopedFakeClocks clocks;
    Recorder recorder;
    OrbTimerThread timer;
    timer.SetPeriod(0, 1, reinterpret_cast<uintptr_t>(&recorder), &Recorder::Callback);
    timer.Resume();
    // The clock moves only here, so a timer that does not wait would pass again at the same time.
    for (uint32_t ms = 1; ms <= 3; ++ms) {
        clocks.ticks.Advance(1);
        ASSERT_TRUE(recorder.WaitForCount(ms));
    }
    timer.Pause(true);
    EXPECT_EQ(recorder.Times(), (std::vector<uint32_t>{1, 2, 3}));
}

// A pass blocked for `blockedPeriods` periods; returns the times of the passes that followed at once.
std::vector<uint32_t> PassesAfterBlock(uint32_t blockedPeriods, size_t expectedPasses) {
    ScopedFakeClocks clocks;
    Recorder recorder;
    recorder.holdFirst = true;
    OrbTimerThread timer;
    timer.SetPeriod(10, 1, reinterpret_cast<uintptr_t>(&recorder), &Recorder::Callback);
    timer.Resume();
    clocks.ticks.Advance(10);
    EXPECT_TRUE(recorder.WaitForCount(1));
    clocks.ticks.Advance(10 * blockedPeriods);
    recorder.Release();
    EXPECT_TRUE(recorder.WaitForCount(expectedPasses));
    // The clock stands still, so nothing else can be due; one more period gives exactly one pass.
    clocks.ticks.Advance(10);
    EXPECT_TRUE(recorder.WaitForCount(expectedPasses + 1));
    timer.Pause(true);
    return recorder.Times();
}

TEST(TimerThread, LatePassesAreCaughtUpBackToBack) {
    const std::vector<uint32_t> times = PassesAfterBlock(10, 11);
    std::vector<uint32_t> want = {10};
    want.insert(want.end(), 10, 110);  // ten passes owed, all handed the same time
    want.push_back(120);
    EXPECT_EQ(times, want);
}

TEST(TimerThread, LatenessOf30PeriodsOrMoreRestartsTheSchedule) {
    const std::vector<uint32_t> times = PassesAfterBlock(40, 3);
    EXPECT_EQ(times, (std::vector<uint32_t>{10, 410, 410, 420}));
}

struct SlowPass {
    std::atomic<bool> entered{false};
    std::atomic<bool> returned{false};
    static void Callback(uint32_t, uintptr_t user) {
        auto* self = reinterpret_cast<SlowPass*>(user);
        if (self->entered.exchange(true)) return;
        // Runs until the clock reaches 50; only the pausing thread moves the clock now.
        while (platform::TimeGetTime() < 50) platform::Sleep(1);
        self->returned = true;
    }
};

TEST(TimerThread, PauseWaitsForARunningCallback) {
    ScopedFakeClocks clocks;
    SlowPass pass;
    OrbTimerThread timer;
    timer.SetPeriod(10, 1, reinterpret_cast<uintptr_t>(&pass), &SlowPass::Callback);
    timer.Resume();
    clocks.ticks.Advance(10);
    while (!pass.entered) std::this_thread::yield();
    // Pause(true) sleeps 1 ms at a time on the driving thread, which moves the fake clock.
    EXPECT_TRUE(timer.Pause(true));
    EXPECT_TRUE(pass.returned);
    EXPECT_GE(platform::TimeGetTime(), 50u);
}

TEST(TimerThread, SetPeriodPausesARunningTimer) {
    ScopedFakeClocks clocks;
    Recorder recorder;
    OrbTimerThread timer;
    timer.SetPeriod(10, 1, reinterpret_cast<uintptr_t>(&recorder), &Recorder::Callback);
    timer.Resume();
    timer.SetPeriod(20, 1, reinterpret_cast<uintptr_t>(&recorder), &Recorder::Callback);
    EXPECT_FALSE(timer.IsRunning());
    clocks.ticks.Advance(100);
    timer.Pause(true);
    EXPECT_TRUE(recorder.Times().empty());
}

TEST(TimerThread, FailedStartLeavesAThreadlessTimer) {
    Recorder recorder;
    {
        OrbTimerThread timer([](std::function<void()>, std::thread&) { return false; });
        EXPECT_FALSE(timer.HasThread());
        timer.SetPeriod(1, 1, reinterpret_cast<uintptr_t>(&recorder), &Recorder::Callback);
        EXPECT_TRUE(timer.Resume());
        EXPECT_TRUE(timer.Pause(true));  // returns at once: no thread to wait for
    }                                    // destruction returns at once too
    EXPECT_TRUE(recorder.Times().empty());
}

TEST(TimerThread, DestructionStopsTheThreadWithinAStep) {
    ScopedFakeClocks clocks;
    Recorder recorder;
    auto timer = std::make_unique<OrbTimerThread>();
    timer->SetPeriod(100000, 5, reinterpret_cast<uintptr_t>(&recorder), &Recorder::Callback);
    timer->Resume();
    timer.reset();  // the thread's end moves the fake clock by a few ms, never a whole period
    EXPECT_LT(platform::TimeGetTime(), 100000u);
    EXPECT_TRUE(recorder.Times().empty());
}

}  // namespace
