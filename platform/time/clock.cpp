/*
 * Hands out the tick and wall clocks through two atomic pointers that start at built-in clocks
 * over the standard library. Installing null puts the built-in one back, so the getters can
 * dereference without a check. The release store pairs with the acquire load, so a thread that
 * sees a new clock also sees it constructed.
 */
#include "platform/time/clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace platform {
namespace {

class RealTickClock final : public TickClock {
public:
    uint32_t Now() override {
        auto since = std::chrono::steady_clock::now().time_since_epoch();
        // Keeps the low 32 bits, so the tick wraps to 0 after about 49.7 days.
        return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
    }
    void Sleep(uint32_t milliseconds) override {
        if (milliseconds == 0) {
            std::this_thread::yield();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
};

class RealWallClock final : public WallClock {
public:
    int64_t Now() override { return static_cast<int64_t>(std::time(nullptr)); }
};

RealTickClock realTicks;
RealWallClock realWall;
std::atomic<TickClock*> installedTicks{&realTicks};
std::atomic<WallClock*> installedWall{&realWall};

}  // namespace

TickClock& Ticks() { return *installedTicks.load(std::memory_order_acquire); }
WallClock& Wall() { return *installedWall.load(std::memory_order_acquire); }
void SetTickClock(TickClock* clock) { installedTicks.store(clock ? clock : &realTicks, std::memory_order_release); }
void SetWallClock(WallClock* clock) { installedWall.store(clock ? clock : &realWall, std::memory_order_release); }

}  // namespace platform
