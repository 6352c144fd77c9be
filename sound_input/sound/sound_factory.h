#pragma once
// The interface by which the resource manager opens sounds: a factory makes an open static sound from
// a file name or from a block of memory (read only during the call), or answers null.

#include <cstdint>
#include <memory>
#include <string_view>

class TStaticSound;

class TSoundFactoryBase {
  public:
    virtual ~TSoundFactoryBase() = default;

    virtual std::unique_ptr<TStaticSound> OpenFile(std::u16string_view name) = 0;
    virtual std::unique_ptr<TStaticSound> OpenMemory(const uint8_t* data, uint32_t size) = 0;
};
