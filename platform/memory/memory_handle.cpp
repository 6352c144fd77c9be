#include "platform/memory/memory_handle.h"

#include <cstdlib>
#include <cstring>

namespace platform {
namespace {
// The engine was a 32-bit program: no block of its could pass 2 GiB, and a size beyond that only
// comes from damaged data.
constexpr size_t kMaxBlockSize = 0x7FFFFFFF;
}  // namespace

std::unique_ptr<MemHandle> MemHandle::Allocate(size_t size, bool zeroInit) {
    std::unique_ptr<MemHandle> block(new MemHandle());
    if (size == 0) return block;
    if (size > kMaxBlockSize) return nullptr;
    // calloc/malloc of at least one byte, so a size-0 block and a failed allocation stay apart.
    void* data = zeroInit ? std::calloc(size, 1) : std::malloc(size);
    if (!data) return nullptr;
    block->data_ = static_cast<uint8_t*>(data);
    block->size_ = size;
    return block;
}

MemHandle::~MemHandle() {
    std::free(data_);
}

bool MemHandle::Reallocate(size_t size, bool zeroInit) {
    if (locks_ > 0) return false;
    if (size == 0) {
        std::free(data_);
        data_ = nullptr;
        size_ = 0;
        return true;
    }
    if (size > kMaxBlockSize) return false;
    void* data = std::realloc(data_, size);
    if (!data) return false;
    data_ = static_cast<uint8_t*>(data);
    if (zeroInit && size > size_) std::memset(data_ + size_, 0, size - size_);
    size_ = size;
    return true;
}

void* MemHandle::Lock() {
    if (!data_) return nullptr;
    ++locks_;
    return data_;
}

bool MemHandle::Unlock() {
    if (locks_ == 0) return false;
    --locks_;
    return locks_ > 0;
}

}  // namespace platform
