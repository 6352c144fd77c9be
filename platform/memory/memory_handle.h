#pragma once
// Movable memory blocks: what the engine calls local and global memory handles. A block has an
// exact size (the size query answers what was asked for, not what the allocator rounded to), a lock
// count, and may move when it is reallocated while unlocked. Blocks travel between owners (a picture
// filter hands its header and pixel blocks to the caller), so they are heap objects referred to by
// pointer; whoever owns one frees it by deleting it (or through the unique_ptr it came in).

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

class MemHandle {
  public:
    // LocalAlloc(LMEM_MOVEABLE [| LMEM_ZEROINIT]): null when the memory cannot be had (and for sizes
    // beyond 2 GiB - 1, which only damaged data asks for).
    static std::unique_ptr<MemHandle> Allocate(size_t size, bool zeroInit = true);

    ~MemHandle();
    MemHandle(const MemHandle&) = delete;
    MemHandle& operator=(const MemHandle&) = delete;

    // LocalReAlloc(LMEM_MOVEABLE [| LMEM_ZEROINIT]): the contents up to the smaller size are kept,
    // the grown part is zeroed when asked. Fails (false, block unchanged) while the block is locked
    // or when the memory cannot be had.
    bool Reallocate(size_t size, bool zeroInit = true);
    // LocalLock: the block's address, valid until the matching Unlock; counts the locks.
    // A block of size 0 has no address (null) and is not locked.
    void* Lock();
    // LocalUnlock: false when the block is not locked, or when this was the last lock (as Win32).
    bool Unlock();
    // LocalSize: exactly the size last asked for.
    size_t Size() const { return size_; }
    int LockCount() const { return locks_; }
    // The contents without locking (for code that owns the block outright, e.g. tests).
    uint8_t* Data() { return data_; }
    const uint8_t* Data() const { return data_; }

  private:
    MemHandle() = default;

    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    int locks_ = 0;
};

}  // namespace platform
