/*
 * Exercises single-instance names and raise requests against the headless back end, which each
 * test sets up first and which plays the other running copy and records the raises.
 */
#include "platform/process.h"

#include <gtest/gtest.h>

#include "platform/headless/headless_backend.h"

namespace platform {
namespace {

using headless::ScopedHeadless;

TEST(ProcessTest, OneHolderPerNameUntilReleased) {
    ScopedHeadless headless;
    SingleInstance first, second;
    EXPECT_TRUE(first.Acquire(u"Tessaly+"));
    EXPECT_FALSE(first.Acquire(u"Pellory Day")) << "one name per holder";
    EXPECT_FALSE(second.Acquire(u"Tessaly+"));
    // Succeeds only if the refused call on the first holder left no claim on this name.
    EXPECT_TRUE(second.Acquire(u"Pellory Day"));
    first.Release();
    EXPECT_FALSE(first.Held());
    EXPECT_TRUE(SingleInstance().Acquire(u"Tessaly+")) << "released names are free (and freed again)";
    EXPECT_FALSE(SingleInstance().Acquire(u""));
}

TEST(ProcessTest, PreRegisteredCopyIsRunningAndIsAskedToComeForward) {
    ScopedHeadless headless;
    headless->PreRegisterInstance(u"Tessaly+");
    SingleInstance instance;
    EXPECT_FALSE(instance.Acquire(u"Tessaly+"));
    RequestRaise(u"Tessaly+");
    // Exactly one entry: the refused Acquire must not add a raise request of its own.
    ASSERT_EQ(headless->RaiseRequests().size(), 1u);
    EXPECT_EQ(headless->RaiseRequests()[0], u"Tessaly+");
}

}  // namespace
}  // namespace platform
