#pragma once
// Synchronisation objects the engine's threads rely on: events that a thread can wait for one of,
// and a re-entrant critical section. Threads themselves are std::thread.

#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <span>

namespace platform {

inline constexpr uint32_t kWaitForever = 0xFFFFFFFF;
inline constexpr int kWaitTimeout = -1;
inline constexpr int kWaitFailed = -2;

// A signal flag. An auto-reset event is cleared by the one wait it releases; a manual-reset event
// stays set until Reset.
class Event {
  public:
    explicit Event(bool manualReset = false, bool initiallySet = false);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    // Waits until set or the timeout (milliseconds, real time) passes; true when set.
    bool Wait(uint32_t timeoutMs = kWaitForever);

  private:
    friend int WaitAny(std::span<Event* const> events, uint32_t timeoutMs);
    bool manual_;
    bool set_;
};

// Waits until one of the events is set; answers the index of the first set one (consuming it when
// auto-reset), kWaitTimeout when the time passed, kWaitFailed for an empty or null list.
int WaitAny(std::span<Event* const> events, uint32_t timeoutMs = kWaitForever);
inline int WaitAny(std::initializer_list<Event*> events, uint32_t timeoutMs = kWaitForever) {
    return WaitAny(std::span<Event* const>(events.begin(), events.size()), timeoutMs);
}

// A lock the owning thread may take again.
class CriticalSection {
  public:
    void Enter() { mutex_.lock(); }
    bool TryEnter() { return mutex_.try_lock(); }
    void Leave() { mutex_.unlock(); }
    // For std::lock_guard / std::unique_lock.
    void lock() { Enter(); }
    void unlock() { Leave(); }
    bool try_lock() { return TryEnter(); }

  private:
    std::recursive_mutex mutex_;
};

// Holds a critical section for a scope.
class CriticalSectionLock {
  public:
    explicit CriticalSectionLock(CriticalSection& section) : section_(section) { section_.Enter(); }
    ~CriticalSectionLock() { section_.Leave(); }
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

  private:
    CriticalSection& section_;
};

// Thread priorities are not changed on this platform; these keep the callers' protocol.
inline constexpr int kThreadPriorityNormal = 0;
inline int GetThreadPriority() {
    return kThreadPriorityNormal;
}
inline bool SetThreadPriority(int) {
    return true;
}

}  // namespace platform
