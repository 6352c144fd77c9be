/*
 * Checks the waiting and locking rules of the thread primitives: which waits use up an event,
 * which index WaitAny answers, and who may enter a held section. A timeout of 0 polls, so most
 * checks need no second thread.
 */
#include "platform/threads/threads.h"

#include <gtest/gtest.h>

#include <thread>

namespace platform {
namespace {

TEST(ThreadsTest, AutoResetEventReleasesOneWait) {
    Event event;
    event.Set();
    EXPECT_TRUE(event.Wait(0));
    EXPECT_FALSE(event.Wait(0)) << "consumed by the first wait";
    Event manual(true, true);
    EXPECT_TRUE(manual.Wait(0));
    EXPECT_TRUE(manual.Wait(0));
    manual.Reset();
    EXPECT_FALSE(manual.Wait(0));
}

TEST(ThreadsTest, WaitAnyAnswersTheFirstSetEvent) {
    Event refill, stop;
    EXPECT_EQ(WaitAny({&refill, &stop}, 0), kWaitTimeout);
    stop.Set();
    EXPECT_EQ(WaitAny({&refill, &stop}, 0), 1);
    refill.Set();
    stop.Set();
    // The lowest set index wins and just that event is consumed, so stop is still set for the next
    // call.
    EXPECT_EQ(WaitAny({&refill, &stop}, 0), 0);
    EXPECT_EQ(WaitAny({&refill, &stop}, 0), 1);
    EXPECT_EQ(WaitAny({}, 0), kWaitFailed);
    EXPECT_EQ(WaitAny({&refill, nullptr}, 0), kWaitFailed);
}

TEST(ThreadsTest, WaitAnyWakesWhenAnotherThreadSets) {
    Event refill, stop;
    std::thread worker([&] { stop.Set(); });
    // Without a timeout this holds whether the worker sets the event before or during the wait.
    EXPECT_EQ(WaitAny({&refill, &stop}), 1);
    worker.join();
}

TEST(ThreadsTest, CriticalSectionIsReentrant) {
    CriticalSection section;
    CriticalSectionLock outer(section);
    {
        CriticalSectionLock inner(section);
        EXPECT_TRUE(section.TryEnter());
        // Balances the TryEnter, leaving outer as the sole hold.
        section.Leave();
    }
    bool otherGot = true;
    std::thread other([&] { otherGot = section.TryEnter(); });
    other.join();
    EXPECT_FALSE(otherGot);
}

}  // namespace
}  // namespace platform
