#pragma once
// The save-state archive: one object writes the engine's live state into a stream or reads it
// back. Every persistent class has one serialize operation that opens a TSectionScope named after
// the class and passes each field with its name to a value operation: storing writes the value,
// loading reads it into the field. Only the values and one marker per section boundary are stored
// (the first UTF-16 unit of the section's name), so writer and reader visit the same fields in the
// same order. The stored forms are fixed: saved files depend on them.
//
// Loading fails with TError 0x100D when a marker does not match, and with TError 0x100C when the
// data end early or a stored count claims more bytes than are left; after either the archive is
// failed and its markers stay silent, so scopes left while the error unwinds raise nothing more.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

class TStream;
class TMemoryStream;

// The archive's load errors: data that end early, and data that do not match what is read (a
// marker, or a value no save can hold, such as a slot number outside the slots).
constexpr int32_t kErrorArchiveShort = 0x100C;
constexpr int32_t kErrorArchiveMismatch = 0x100D;

class TStateArchive {
  public:
    TStateArchive(TStream* stream, bool storing, bool owns);
    virtual ~TStateArchive();
    TStateArchive(const TStateArchive&) = delete;
    TStateArchive& operator=(const TStateArchive&) = delete;

    // Sets stream, direction and ownership anew and clears the failed flag (an owned earlier stream
    // is deleted).
    virtual void Init(TStream* stream, bool storing, bool owns);
    // Hands the stream to the caller and forgets it.
    virtual TStream* DetachStream();
    // Deletes an owned stream and forgets it.
    virtual void Close();
    virtual bool IsStoring() const { return storing_; }
    virtual bool IsLoading() const { return !storing_; }

    bool IsFailed() const { return failed_; }
    // A write came short (disk full, a stream that cannot grow): the stored data are incomplete.
    bool HasWriteError() const { return writeError_; }
    TStream* GetStream() const { return stream_; }

    // The section marker (nothing for an empty name or a failed archive).
    void Marker(std::u16string_view name);

    // Value operations: the name only documents the field; it is not stored.
    void SerializeU8(std::u16string_view name, uint8_t& value);
    void SerializeS8(std::u16string_view name, int& value);
    void SerializeS16(std::u16string_view name, int16_t& value);
    void SerializeS16AsInt(std::u16string_view name, int& value);
    void SerializeInt(std::u16string_view name, int& value);
    void SerializeU32(std::u16string_view name, uint32_t& value);
    void SerializeFloat(std::u16string_view name, float& value);
    // 0xAARRGGBB stored as R, G, B, 0; loads with alpha 0xFF.
    void SerializeColor(std::u16string_view name, uint32_t& argb);
    // Up to eight booleans in one byte, bit 0 the first; an absent one stores 0 and is not loaded.
    void SerializeBits(std::u16string_view name, bool* b0, bool* b1 = nullptr, bool* b2 = nullptr,
                       bool* b3 = nullptr, bool* b4 = nullptr, bool* b5 = nullptr, bool* b6 = nullptr,
                       bool* b7 = nullptr);
    void SerializeBytes(std::u16string_view name, void* data, size_t size);
    // A 4-byte count and the stream's whole data; loading copies them in at the stream's position.
    void SerializeBuffer(std::u16string_view name, TMemoryStream& buffer);
    // A 4-byte count of UTF-16 units (up to a NUL) and the scrambled bytes of the units.
    void SerializeString(std::u16string_view name, std::u16string& text);

    // One-direction forms with the same stored forms.
    void WriteU8(uint8_t value);
    void WriteS8(int value);
    void WriteU16(uint16_t value);
    void WriteS16(int value);
    void WriteInt(int value);
    void WriteU32(uint32_t value);
    void WriteBytes(const void* data, size_t size);
    void WriteColor(uint32_t argb);
    void WriteString(std::u16string_view text);
    uint8_t ReadU8();
    int ReadS8();
    uint16_t ReadU16();
    int ReadS16();
    int ReadInt();
    uint32_t ReadU32();
    void ReadBytes(void* data, size_t size);
    uint32_t ReadColor();
    std::u16string ReadString();

  private:
    [[noreturn]] void Fail(int32_t code);
    void Put(const void* data, size_t size);
    void Get(void* data, size_t size);
    // The bytes left to read (for counts that would claim more).
    uint64_t BytesLeft() const;

    bool owns_ = false;
    bool storing_ = false;
    bool failed_ = false;
    bool writeError_ = false;
    TStream* stream_ = nullptr;
};

// Frames the fields of one section with its marker. A scope left while another exception unwinds
// writes or checks nothing.
class TSectionScope {
  public:
    TSectionScope(TStateArchive& archive, std::u16string_view name);
    ~TSectionScope() noexcept(false);
    TSectionScope(const TSectionScope&) = delete;
    TSectionScope& operator=(const TSectionScope&) = delete;

  private:
    TStateArchive& archive_;
    std::u16string name_;
    int uncaught_;
};
