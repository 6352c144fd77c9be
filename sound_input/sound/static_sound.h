#pragma once
// A whole sound held in one sound-device buffer, played on one or more voices.

#include <cstdint>
#include <string>
#include <string_view>

class TStaticSound {
  public:
    TStaticSound() = default;
    TStaticSound(const TStaticSound&) = delete;
    TStaticSound& operator=(const TStaticSound&) = delete;
    virtual ~TStaticSound();

    virtual bool IsOpen() const { return openCount_ > 0; }
    virtual const std::u16string& GetName() const { return name_; }
    // Opens the sound from a file or from a copy of a memory block with `voices` voices (0 counts as
    // 1); false when the sound is already open, the data cannot be read or no sound device is open.
    virtual bool OpenFile(std::u16string_view name, int32_t voices);
    virtual bool OpenMemory(const uint8_t* data, uint32_t size, int32_t voices);
    virtual void Close();

  protected:
    int32_t openCount_ = 0;
    std::u16string name_;
    int32_t voicesWanted_ = 0;
};
