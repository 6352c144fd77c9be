/*
 * Checks a lockable memory block through its life: allocation with an exact size and zero fill,
 * counted locks, and resizing, which is refused while a lock is held.
 */
#include "platform/memory/memory_handle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

using platform::MemHandle;

namespace {

TEST(MemHandleTest, ExactSizeZeroFillAndLockCount) {
    auto block = MemHandle::Allocate(1001);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->Size(), 1001u);
    auto* bytes = static_cast<uint8_t*>(block->Lock());
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::count(bytes, bytes + 1001, 0), 1001);
    bytes[0] = 7;
    EXPECT_EQ(block->Lock(), bytes);
    EXPECT_EQ(block->LockCount(), 2);
    // Locked blocks do not move.
    EXPECT_FALSE(block->Reallocate(5000));
    // Unlock tells whether the block is still locked: 2 to 1 gives true, 1 to 0 false, and a
    // further call leaves the count at 0.
    EXPECT_TRUE(block->Unlock());
    EXPECT_FALSE(block->Unlock());
    EXPECT_FALSE(block->Unlock());
    EXPECT_EQ(block->LockCount(), 0);

    ASSERT_TRUE(block->Reallocate(5000));
    EXPECT_EQ(block->Size(), 5000u);
    EXPECT_EQ(block->Data()[0], 7);
    // Growing keeps the old bytes and zeroes the 5000 - 1001 = 3999 new ones.
    EXPECT_EQ(std::count(block->Data() + 1001, block->Data() + 5000, 0), 3999);
    ASSERT_TRUE(block->Reallocate(3));
    EXPECT_EQ(block->Size(), 3u);
}

TEST(MemHandleTest, EmptyBlockHasNoAddress) {
    auto block = MemHandle::Allocate(0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->Size(), 0u);
    EXPECT_EQ(block->Lock(), nullptr);
    // The null lock was not counted, so the block can still be resized.
    EXPECT_EQ(block->LockCount(), 0);
    ASSERT_TRUE(block->Reallocate(16));
    EXPECT_NE(block->Lock(), nullptr);
    EXPECT_EQ(MemHandle::Allocate(SIZE_MAX / 2), nullptr);
}

}  // namespace
