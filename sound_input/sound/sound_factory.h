#pragma once
// The interface by which the resource manager opens sounds: a factory makes an open static sound from
// a file name or from a block of memory (read only during the call), or answers null.
//
// TSoundFactory, the one the game installs, tries the two kinds of static sound in turn, Ogg Vorbis
// and RIFF/WAVE, starting with the kind that worked last.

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

class TSoundFactory : public TSoundFactoryBase {
  public:
    // Voices of every sound the factory opens.
    static constexpr int32_t kVoices = 8;

    // The preferred kind first; when only the other kind opens the data, it becomes the preferred
    // one. Null when neither does.
    std::unique_ptr<TStaticSound> OpenFile(std::u16string_view name) override;
    std::unique_ptr<TStaticSound> OpenMemory(const uint8_t* data, uint32_t size) override;

    bool IsOggFirst() const { return oggFirst_; }
    void SetOggFirst(bool oggFirst) { oggFirst_ = oggFirst; }

  private:
    // A new, closed sound of the preferred kind (ogg true) or the other.
    static std::unique_ptr<TStaticSound> Make(bool ogg);

    bool oggFirst_ = true;
};
