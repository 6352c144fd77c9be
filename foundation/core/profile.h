#pragma once
// Settings stores. TProfileBase is a section of keys with string, integer and raw byte-block
// values; TProfile keeps them in one INI file through the platform's private-profile engine (names
// without a folder part live in the platform's profile folder, so callers pass full paths).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class TProfileBase {
  public:
    virtual ~TProfileBase() = default;

    virtual bool SetSection(std::u16string_view name) = 0;
    virtual int32_t ReadInt(std::u16string_view key, int32_t defaultValue) = 0;
    // Stores at most size - 1 units and a NUL; answers the buffer.
    virtual char16_t* ReadString(std::u16string_view key, char16_t* buffer, size_t size,
                                 std::u16string_view defaultValue) = 0;
    // A byte-block value: with no buffer, *size receives the size needed.
    virtual bool ReadBinary(std::u16string_view key, void* buffer, size_t* size) = 0;
    virtual bool WriteInt(std::u16string_view key, int32_t value) = 0;
    virtual bool WriteString(std::u16string_view key, std::u16string_view text) = 0;
    virtual bool WriteStruct(std::u16string_view key, const void* data, size_t size) = 0;
    virtual bool DeleteKey(std::u16string_view key) = 0;
    // The value read into a 1023-unit buffer.
    virtual std::u16string ReadString(std::u16string_view key, std::u16string_view defaultValue);
    // A byte-block value in a new array (its size in *size); null when there is none.
    virtual std::unique_ptr<uint8_t[]> ReadBlob(std::u16string_view key, size_t* size);
    virtual bool SetFile(std::u16string_view path, std::u16string_view section = {}) = 0;
    virtual bool EndAccess() { return SetMode(0); }
    // Access mode: 0 none, 1 reading, 2 writing.
    virtual bool SetMode(int mode) = 0;
    // Where the values are kept, as a user knows it (a file's name); empty when the store cannot say.
    virtual std::u16string GetStoreName() const { return {}; }
    // Why the first write or deletion that failed did so, as a short phrase for a message ("the file
    // is read-only"); empty while none failed.
    virtual std::u16string GetWriteFailure() const { return {}; }
};

class TProfile : public TProfileBase {
  public:
    TProfile() = default;
    ~TProfile() override { EndAccess(); }

    using TProfileBase::ReadString;

    // An empty name is "Main".
    bool SetSection(std::u16string_view name) override;
    // The default formatted with "%d" as the default text, read into 512 units and converted like
    // wcstol in base 0 (0x hexadecimal, leading 0 octal, text after the digits ignored, no digits 0).
    int32_t ReadInt(std::u16string_view key, int32_t defaultValue) override;
    char16_t* ReadString(std::u16string_view key, char16_t* buffer, size_t size,
                         std::u16string_view defaultValue) override;
    // INI files hold no readable byte blocks here: always false.
    bool ReadBinary(std::u16string_view key, void* buffer, size_t* size) override;
    bool WriteInt(std::u16string_view key, int32_t value) override;
    bool WriteString(std::u16string_view key, std::u16string_view text) override;
    // Hexadecimal bytes followed by a checksum byte.
    bool WriteStruct(std::u16string_view key, const void* data, size_t size) override;
    bool DeleteKey(std::u16string_view key) override;
    // An empty path is "win.ini", an empty section "Main". The path's folder is created with all
    // missing parents; false when that fails (path and section are kept all the same). A failure
    // of writes to the file before is forgotten.
    bool SetFile(std::u16string_view path, std::u16string_view section = {}) override;
    bool SetMode(int mode) override {
        mode_ = mode;
        return true;
    }

    // The file's name without its folder.
    std::u16string GetStoreName() const override;
    std::u16string GetWriteFailure() const override { return writeFailure_; }

    int GetMode() const { return mode_; }
    const std::u16string& GetFile() const { return path_; }
    const std::u16string& GetSection() const { return section_; }

  private:
    // Keeps the reason of the first failed write; answers `written`.
    bool NoteWrite(bool written);

    int mode_ = 0;
    std::u16string path_;
    std::u16string section_;
    std::u16string writeFailure_;
};
