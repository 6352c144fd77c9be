#pragma once
// Time sources of the platform layer. Both the millisecond tick (the engine's timeGetTime) and the
// wall clock are injectable, so that tests run on fake clocks.

#include <cstdint>
#include <ctime>

namespace platform {

// Millisecond tick counter with 32-bit wrap, and sleeping against it.
class TickClock {
public:
    virtual ~TickClock() = default;
    // Milliseconds since an arbitrary start; all differences are taken in 32-bit arithmetic.
    virtual uint32_t Now() = 0;
    // Sleeps the calling thread; 0 only yields.
    virtual void Sleep(uint32_t milliseconds) = 0;
};

// Seconds since 1970 (UTC) for save stamps and generator seeds.
class WallClock {
public:
    virtual ~WallClock() = default;
    virtual int64_t Now() = 0;
};

// The installed clocks (the real ones unless a test or the headless back end installed others).
TickClock& Ticks();
WallClock& Wall();
// Installs a clock; nullptr puts the real one back. The caller keeps ownership.
void SetTickClock(TickClock* clock);
void SetWallClock(WallClock* clock);

// Shorthands used all through the engine.
inline uint32_t TimeGetTime() { return Ticks().Now(); }
inline void Sleep(uint32_t milliseconds) { Ticks().Sleep(milliseconds); }
inline int64_t WallTime() { return Wall().Now(); }

}  // namespace platform
