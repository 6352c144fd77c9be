#pragma once
// A periodic callback on a thread of its own, timed by the millisecond tick and coarse sleeps.
// The callback gets (the tick value, the user value). Passes that fall due while a callback is slow
// are caught up back to back; lateness of 30 periods or more is dropped.

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

class OrbTimerThread {
  public:
    using Callback = void (*)(uint32_t now, uintptr_t user);
    // Starts body on a new thread into `thread`; false when no thread could be started.
    using ThreadStarter = std::function<bool(std::function<void()> body, std::thread& thread)>;

    // Starts the thread at once, paused and without a callback.
    OrbTimerThread();
    // The same with a starter of our choosing (tests use one that fails).
    explicit OrbTimerThread(const ThreadStarter& starter);
    // Pauses, waits for a running callback, then stops the thread and waits for its end.
    virtual ~OrbTimerThread();
    OrbTimerThread(const OrbTimerThread&) = delete;
    OrbTimerThread& operator=(const OrbTimerThread&) = delete;

    // Pauses (waiting for a running callback), then stores the values; a period of 0 becomes 1 ms.
    virtual void SetPeriod(uint32_t periodMs, uint32_t stepMs, uintptr_t user, Callback callback);
    // False without a callback; otherwise unpauses.
    virtual bool Resume();
    // Pauses; with wait, returns only after a running callback has returned. True when it was running.
    virtual bool Pause(bool wait);
    virtual bool IsRunning() const { return !paused_.load(); }
    // Thread priorities are not used on this platform: always normal (0), and setting succeeds.
    virtual int GetPriority() const { return 0; }
    virtual bool SetPriority(int priority);

    bool HasThread() const { return hasThread_; }

  private:
    void Start(const ThreadStarter& starter);
    void Body();
    void WaitForCallback();

    std::atomic<bool> paused_{true};
    std::atomic<bool> inCallback_{false};
    std::atomic<bool> keepRunning_{true};
    std::atomic<bool> alive_{false};
    std::atomic<uintptr_t> user_{0};
    std::atomic<uint32_t> period_{1000};
    std::atomic<uint32_t> step_{100};
    std::atomic<Callback> callback_{nullptr};
    std::thread thread_;
    bool hasThread_ = false;
};
