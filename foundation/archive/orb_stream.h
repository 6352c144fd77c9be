#pragma once
// The archive library's own byte streams and its exception. The library keeps a small I/O layer of
// its own, independent of the engine's TStream: narrow (ANSI) text, little-endian values, and
// results instead of exceptions; only the archive readers turn short reads and writes into
// OrbException.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "foundation/core/byte_order.h"

// Thrown by value by the archive readers. Code 5: a read came up short or the data is damaged;
// code 6: a write came up short. Derives from nothing on purpose, so only a handler for
// OrbException itself (or a catch-all) catches it; the readers' public operations do.
class OrbException {
  public:
    explicit OrbException(uint32_t code, std::string message = {})
        : code_(code), message_(std::move(message)) {}
    uint32_t GetCode() const { return code_; }
    const std::string& GetMessage() const { return message_; }

  private:
    uint32_t code_;
    std::string message_;
};

constexpr uint32_t kOrbDataError = 5;
constexpr uint32_t kOrbWriteError = 6;

[[noreturn]] inline void OrbThrowDataError() {
    throw OrbException(kOrbDataError);
}

// Kept for the block decoders until they load through foundation/core/byte_order.h themselves.
inline uint32_t OrbLoad32(const uint8_t* p) {
    return LoadLe32(p);
}
// A four-letter magic compared as a 32-bit word.
constexpr uint32_t OrbMagic(const char (&text)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) |
           (static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24);
}

// Abstract byte stream with an end flag (set in a fresh stream).
class OrbStream {
  public:
    virtual ~OrbStream() = default;

    virtual bool IsEof() const { return eof_; }
    // Bytes actually read or written.
    virtual size_t Read(void* buffer, size_t count) = 0;
    virtual size_t Write(const void* buffer, size_t count) = 0;
    // Absolute position; true on success.
    virtual bool Seek(uint64_t position) = 0;
    // Current position; -1 when unknown.
    virtual int64_t Tell() = 0;

    // Typed little-endian values. After a short read the value is 0 (callers test IsEof); short
    // writes are ignored.
    uint8_t ReadUInt8();
    uint16_t ReadUInt16();
    uint32_t ReadUInt32();
    void WriteUInt8(uint8_t value);
    void WriteUInt16(uint16_t value);
    void WriteUInt32(uint32_t value);
    // A 32-bit or 16-bit length, then that many bytes. A length past the bytes left in the stream,
    // or a short body, gives an empty text (and nothing is allocated for a length the stream cannot
    // hold).
    std::string ReadString32();
    std::string ReadString16();
    void WriteString32(std::string_view text);
    void WriteString16(std::string_view text);

  protected:
    // Bytes between the position and the end; streams that cannot tell answer UINT64_MAX.
    virtual uint64_t BytesLeft() { return UINT64_MAX; }

    bool eof_ = true;

  private:
    std::string ReadBody(uint64_t length);
};

// Where an archive reader takes raw bytes from: the archive file or a body already in memory.
// ReadExact throws OrbException 5 on a short read.
class OrbByteSource {
  public:
    virtual ~OrbByteSource() = default;
    virtual void ReadExact(void* buffer, size_t count) = 0;
};

class OrbMemorySource : public OrbByteSource {
  public:
    OrbMemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    void ReadExact(void* buffer, size_t count) override {
        if (count > size_ - pos_) OrbThrowDataError();
        std::memcpy(buffer, data_ + pos_, count);
        pos_ += count;
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// A stream over a buffer the caller owns; it never copies or frees the data.
class OrbMemoryStream : public OrbStream {
  public:
    OrbMemoryStream() = default;
    OrbMemoryStream(void* buffer, size_t capacity) { Attach(buffer, capacity); }
    ~OrbMemoryStream() override;

    bool Attach(void* buffer, size_t capacity);
    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void* buffer, size_t count) override;
    // Positions of 2^31 or more, and positions at or past the capacity, fail (the latter set the
    // end flag); a position inside the buffer clears it.
    bool Seek(uint64_t position) override;
    int64_t Tell() override { return static_cast<int64_t>(cursor_); }
    size_t Capacity() const { return capacity_; }

  protected:
    uint64_t BytesLeft() override { return cursor_ < capacity_ ? capacity_ - cursor_ : 0; }

  private:
    uint8_t* start_ = nullptr;
    size_t capacity_ = 0;
    size_t cursor_ = 0;
};
