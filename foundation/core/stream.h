#pragma once
// Byte streams: raw reads and writes, seek and tell, little-endian values, and text in one of four
// encodings chosen per stream (UTF-16LE by default, Shift-JIS, UTF-8, the ANSI code page) with line
// reading and writing. TMemoryStream keeps its bytes in a growable buffer (or reads a caller's
// buffer), TLocalMemoryStream keeps them in a movable memory block (the form in which pictures and
// files travel to and from plug-ins), TFileStream wraps a file of the platform layer, and
// TResourceStream reads data bound into the program.
//
// Reads and writes report short counts, never errors; the end flag tells a short read.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/core/utilities.h"
#include "platform/files/files.h"
#include "platform/memory/memory_handle.h"

// Text encoding codes.
enum : int {
    kEncodingSjis = 0,
    kEncodingUtf16 = 1,
    kEncodingUtf8 = 2,
    kEncodingAnsi = 3,
    // Passed to a constructor: the process default encoding, which is UTF-16.
    kEncodingDefault = 99,
};

// What FindFileInfo reports of a file.
struct TFindFileInfo {
    TTimeValue creationTime;  // a zero creation or access time is replaced by the last-write time
    TTimeValue lastWriteTime;
    TTimeValue lastAccessTime;
    uint8_t attributes = 0;  // the file attributes masked with 0x7F
    uint32_t size = 0;       // low 32 bits
    std::u16string name;     // up to 1024 units
    std::u16string shortName;
};

// Seek origins.
enum : int { kSeekBegin = 0, kSeekCurrent = 1, kSeekEnd = 2 };

class TStream {
  public:
    explicit TStream(int encoding = kEncodingDefault);
    virtual ~TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;

    virtual int GetEncoding() const { return encoding_; }
    virtual bool IsEof() const { return eof_; }
    virtual bool IsMemory() const { return memory_; }

    // The bytes read / written.
    virtual uint32_t Read(void* buffer, uint32_t count) = 0;
    virtual uint32_t Write(const void* buffer, uint32_t count) = 0;
    // Origin kSeekBegin, kSeekCurrent or kSeekEnd.
    virtual bool Seek(int32_t offset, int origin) = 0;
    virtual uint32_t Tell() = 0;
    virtual uint32_t Size() = 0;
    // Stores the code unchanged (99 is kept as 99 here; only the constructor maps it).
    virtual void SetEncoding(int encoding) { encoding_ = encoding; }

    // Little-endian values through Read; a read that comes short gives 0.
    virtual uint8_t ReadU8();
    virtual int8_t ReadS8() { return static_cast<int8_t>(ReadU8()); }
    virtual uint16_t ReadU16();
    virtual int16_t ReadS16() { return static_cast<int16_t>(ReadU16()); }
    virtual uint32_t ReadU32();
    virtual int32_t ReadS32() { return static_cast<int32_t>(ReadU32()); }

    // One text line in the stream's encoding. A line ends at LF or NUL (neither stored) or at the end
    // of the data; every CR is dropped.
    // The buffer form: size is the buffer's size in bytes; stores at most size / 2 - 1 units and a
    // NUL (a byte encoding reads at most min(size, 1024) - 1 bytes per call); answers the units stored.
    virtual size_t ReadLine(char16_t* buffer, size_t sizeInBytes);
    // The string form: at most maximum units (UTF-16) or bytes (byte encodings); -1 is no maximum.
    virtual size_t ReadLine(std::u16string& line, int maximum = -1);
    // Byte lines for the single-byte encodings: at most size - 1 bytes and a NUL / maximum bytes.
    virtual size_t ReadLineA(char* buffer, size_t size);
    virtual size_t ReadLineA(std::string& line, int maximum = -1);
    virtual size_t ReadLineUtf8(char* buffer, size_t size) { return ReadLineA(buffer, size); }
    virtual size_t ReadLineUtf8(std::string& line, int maximum = -1) { return ReadLineA(line, maximum); }
    virtual size_t ReadLineAnsi(char* buffer, size_t size) { return ReadLineA(buffer, size); }
    virtual size_t ReadLineAnsi(std::string& line, int maximum = -1) { return ReadLineA(line, maximum); }
    // A UTF-16 line: size in bytes, at most size / 2 - 1 units and a NUL / maximum units.
    virtual size_t ReadLineW(char16_t* buffer, size_t sizeInBytes);
    virtual size_t ReadLineW(std::u16string& line, int maximum = -1);

    // One character in the stream's encoding as a UTF-16 unit.
    virtual char16_t ReadChar();
    virtual char16_t ReadCharSjis();
    virtual char16_t ReadCharUtf8();
    virtual char16_t ReadCharAnsi();
    virtual char16_t ReadCharUtf16() { return ReadU16(); }

    // Little-endian values through Write; each answers the bytes written.
    virtual uint32_t WriteU8(uint8_t value);
    virtual uint32_t WriteS8(int8_t value) { return WriteU8(static_cast<uint8_t>(value)); }
    virtual uint32_t WriteU16(uint16_t value);
    virtual uint32_t WriteS16(int16_t value) { return WriteU16(static_cast<uint16_t>(value)); }
    virtual uint32_t WriteU32(uint32_t value);
    virtual uint32_t WriteS32(int32_t value) { return WriteU32(static_cast<uint32_t>(value)); }

    // The text in the stream's encoding, without line-end conversion; answers the bytes written.
    virtual uint32_t WriteText(std::u16string_view text);
    // Raw characters without terminator; answer the bytes written.
    virtual uint32_t WriteStringA(std::string_view text);
    virtual uint32_t WriteStringUtf8(std::string_view text) { return WriteStringA(text); }
    virtual uint32_t WriteStringAnsi(std::string_view text) { return WriteStringA(text); }
    virtual uint32_t WriteStringW(std::u16string_view text);
    // The text in the stream's encoding with each LF written as CR LF (a CR already in the text is
    // written as it stands, so CR LF becomes CR CR LF).
    virtual uint32_t WriteLine(std::u16string_view text);
    // Raw characters with each LF written as CR LF; answer the string's length in bytes / units.
    virtual uint32_t WriteLineA(std::string_view text);
    virtual uint32_t WriteLineUtf8(std::string_view text) { return WriteLineA(text); }
    virtual uint32_t WriteLineAnsi(std::string_view text) { return WriteLineA(text); }
    virtual uint32_t WriteLineW(std::u16string_view text);

    // One character in the stream's encoding; answer the bytes written (UTF-8: 1 for one byte,
    // 2 for more).
    virtual uint32_t WriteChar(char16_t unit);
    virtual uint32_t WriteCharSjis(char16_t unit);
    virtual uint32_t WriteCharUtf8(char16_t unit);
    virtual uint32_t WriteCharAnsi(char16_t unit);
    virtual uint32_t WriteCharUtf16(char16_t unit) { return WriteU16(unit); }

    // Copies byte by byte from the source and stops at the first failed write or short read;
    // answers the bytes copied.
    virtual uint32_t CopyFrom(TStream& source, uint32_t count);

  protected:
    void SetEof(bool eof) { eof_ = eof; }

    int encoding_;
    bool eof_ = false;
    bool memory_ = false;

  private:
    // One byte or unit of a line; false at the end of the data.
    bool NextLineByte(uint8_t& byte);
    bool NextLineUnit(char16_t& unit);
};

class TMemoryStream : public TStream {
  public:
    explicit TMemoryStream(int encoding = kEncodingDefault);
    // Reads a caller's buffer of size bytes (not owned, never grown, never written past its size).
    TMemoryStream(const void* buffer, uint32_t size, int encoding = kEncodingDefault);
    ~TMemoryStream() override;

    uint32_t Read(void* buffer, uint32_t count) override;
    uint32_t Write(const void* buffer, uint32_t count) override;
    // Positions before the start are refused; positions past the data are allowed (reads there give
    // nothing, a write there fills the gap with zeros).
    bool Seek(int32_t offset, int origin) override;
    uint32_t Tell() override { return static_cast<uint32_t>(position_); }
    uint32_t Size() override { return size_; }

    uint8_t ReadU8() override;
    uint16_t ReadU16() override;
    uint32_t ReadU32() override;
    uint32_t WriteU8(uint8_t value) override;
    uint32_t WriteU16(uint16_t value) override;
    uint32_t WriteU32(uint32_t value) override;
    // Grows as Write does and reads straight into the buffer; advances by, and answers, the bytes
    // actually copied.
    uint32_t CopyFrom(TStream& source, uint32_t count) override;

    // Uses the buffer as data and capacity, position at its start. An owned buffer must come from
    // std::malloc (it is freed with std::free). What the stream held before is freed first.
    virtual bool Attach(void* buffer, uint32_t size, bool owned);
    // Hands the data to the caller as a std::malloc block (shrunk to the data size when asked) and
    // leaves the stream empty. Null for an empty stream.
    virtual uint8_t* Detach(bool shrink);
    virtual uint8_t* GetBuffer() { return buffer_; }
    virtual uint8_t* GetPositionPointer() { return buffer_ ? buffer_ + position_ : nullptr; }
    // Makes room for count bytes at the position: the new capacity is whole KiB with at least one KiB
    // beyond the need. Answers the room now available for the write (count, or less when the buffer
    // cannot grow), never less than 0.
    virtual uint32_t Grow(uint32_t count);
    // Frees an owned buffer; buffer and capacity become none.
    virtual void Free();
    // Reads the whole file at the position and seeks to the start; false (stream unchanged) when it
    // cannot be opened or read whole.
    virtual bool LoadFile(std::u16string_view path);
    // Position to the start and size 0; the buffer stays for reuse.
    virtual void Rewind();

    uint32_t Capacity() const { return capacity_; }
    bool OwnsBuffer() const { return owned_; }

  protected:
    // Room at the position for a write of count bytes, growing when needed.
    uint32_t MakeRoom(uint32_t count);
    // After data were placed at the position: advance and extend the size.
    void Advance(uint32_t count);
    void ZeroGapBeforePosition();
    // A little-endian value at the position; 0 with the end flag set when fewer bytes are left.
    template <typename T>
    T ReadLittle();
    // Stores a little-endian value at the position; answers the bytes written (0 without room).
    template <typename T>
    uint32_t WriteLittle(T value);

    bool owned_ = true;
    bool readOnly_ = false;
    uint8_t* buffer_ = nullptr;
    uint32_t capacity_ = 0;
    uint32_t size_ = 0;
    uint64_t position_ = 0;
};

class TLocalMemoryStream : public TMemoryStream {
  public:
    TLocalMemoryStream();
    ~TLocalMemoryStream() override;

    // Reallocates the block to position + count + 1024 bytes (zero-filled growth).
    uint32_t Grow(uint32_t count) override;
    void Free() override;
    void Rewind() override;
    // A copy of the data as a std::malloc block; the stream is emptied.
    uint8_t* Detach(bool shrink) override;
    // Plain buffers are not blocks: refused.
    bool Attach(void* buffer, uint32_t size, bool owned) override;

    // Takes a block as buffer: the given data size, the block's size as capacity; an owned block is
    // freed by the stream. False for no block or a size beyond the block.
    virtual bool AttachHandle(platform::MemHandle* block, uint32_t size, bool owned);
    // Unlocks and hands out the block and the data size, and empties the stream. The caller owns a
    // block the stream owned (always the case for blocks the stream made itself).
    virtual platform::MemHandle* DetachHandle(uint32_t* size);
    virtual platform::MemHandle* GetHandle() { return block_; }

  private:
    void ReleaseBlock();

    platform::MemHandle* block_ = nullptr;
};

class TFileStream : public TStream {
  public:
    // Open modes: the low four bits choose the access, the next four the creation.
    static constexpr uint32_t kModeRead = platform::File::kRead;
    static constexpr uint32_t kModeWrite = platform::File::kWrite;
    static constexpr uint32_t kModeReadWrite = platform::File::kReadWrite;
    static constexpr uint32_t kModeOpenExisting = platform::File::kOpenExisting;
    static constexpr uint32_t kModeCreateNew = platform::File::kCreateNew;
    static constexpr uint32_t kModeOpenAlways = platform::File::kOpenAlways;
    static constexpr uint32_t kModeCreateAlways = platform::File::kCreateAlways;

    explicit TFileStream(int encoding = kEncodingDefault);
    // Opens the file; throws TException 0x1001001 with the path when it cannot.
    TFileStream(std::u16string_view path, uint32_t mode, int encoding = kEncodingDefault);
    ~TFileStream() override;

    uint32_t Read(void* buffer, uint32_t count) override;
    uint32_t Write(const void* buffer, uint32_t count) override;
    bool Seek(int32_t offset, int origin) override;
    uint32_t Tell() override;
    // The size at opening (writes do not change it).
    uint32_t Size() override { return sizeAtOpen_; }

    virtual bool Open(std::u16string_view path, uint32_t mode);
    // Uses an open file without owning it (Close leaves it open). False for none.
    virtual bool AttachHandle(platform::File* file);
    virtual void Close();
    virtual bool GetInfo(TFindFileInfo& info);
    virtual uint32_t GetCurrentSize();

    bool IsOpen() const { return file_ && file_->IsOpen(); }
    const std::u16string& GetPath() const { return path_; }
    uint32_t GetMode() const { return mode_; }
    // The platform error of the last failed open.
    uint32_t GetLastError() const { return lastError_; }

  private:
    bool ownsHandle_ = true;
    std::u16string path_;
    platform::File own_;
    platform::File* file_ = nullptr;
    uint32_t sizeAtOpen_ = 0;
    uint32_t mode_ = 0;
    uint32_t lastError_ = 0;
};

// False when nothing is found at the path.
bool FindFileInfo(std::u16string_view path, TFindFileInfo& info);

// ---- data bound into the program ----

// Raw resources by type and name (e.g. type u"BITMAP"; a name "#102" stands for the id 102). The
// programs bind none; tests and later layers register their own. Data must not be registered again
// under a name while a stream reads it.
std::span<const uint8_t> FindResourceData(std::u16string_view type, std::u16string_view name);
void RegisterResourceData(std::u16string type, std::u16string name, std::vector<uint8_t> bytes);

// A read-only memory stream over a resource.
class TResourceStream : public TMemoryStream {
  public:
    explicit TResourceStream(int encoding = kEncodingDefault) : TMemoryStream(encoding) {}
    // False for an empty name or a missing resource.
    bool Open(std::u16string_view name, std::u16string_view type);
    void Rewind() override;
};
