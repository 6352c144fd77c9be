/*
 * Converts values to a fixed little-endian byte form in a stream and back, with storing_ choosing
 * the direction for each Serialize operation. Those operations call the matching Write and Read
 * forms, which in turn move their bytes through Put and Get. The two directions fail differently:
 * a short write only sets writeError_ and storing goes on, while a short read sets failed_ and
 * throws. The data carry no field names or types, so a changed order or width of fields shifts
 * everything read after it.
 */
#include "foundation/core/state_archive.h"

#include <bit>
#include <cstring>
#include <vector>

#include "foundation/core/byte_order.h"
#include "foundation/core/exceptions.h"
#include "foundation/core/stream.h"

TStateArchive::TStateArchive(TStream* stream, bool storing, bool owns)
    : owns_(owns), storing_(storing), stream_(stream) {}

TStateArchive::~TStateArchive() {
    Close();
}

void TStateArchive::Init(TStream* stream, bool storing, bool owns) {
    // Passing the stream already held must not delete it, as it stays in use.
    if (owns_ && stream_ != stream) delete stream_;
    stream_ = stream;
    storing_ = storing;
    owns_ = owns;
    failed_ = false;
    writeError_ = false;
}

TStream* TStateArchive::DetachStream() {
    TStream* stream = stream_;
    stream_ = nullptr;
    // Ownership goes with the stream, so a later Close or the destructor deletes nothing.
    owns_ = false;
    return stream;
}

void TStateArchive::Close() {
    // A stream that is not owned stays attached and usable after Close.
    if (!owns_) return;
    delete stream_;
    stream_ = nullptr;
    owns_ = false;
}

void TStateArchive::Fail(int32_t code) {
    // Set before the throw, so that markers met during unwinding do nothing.
    failed_ = true;
    ThrowError(code);
}

void TStateArchive::Put(const void* data, size_t size) {
    // No exception is raised here, so whoever stores must ask HasWriteError at the end.
    if (!stream_ || stream_->Write(data, static_cast<uint32_t>(size)) != size) writeError_ = true;
}

void TStateArchive::Get(void* data, size_t size) {
    // An empty block succeeds even at the end of the data or without a stream.
    if (size == 0) return;
    if (!stream_ || stream_->Read(data, static_cast<uint32_t>(size)) != size) Fail(kErrorArchiveShort);
}

uint64_t TStateArchive::BytesLeft() const {
    if (!stream_) return 0;
    uint32_t size = stream_->Size(), position = stream_->Tell();
    // A position at or beyond the end counts as nothing left, which keeps the unsigned subtraction
    // from wrapping.
    return position < size ? size - position : 0;
}

void TStateArchive::Marker(std::u16string_view name) {
    if (failed_ || name.empty() || name[0] == 0) return;
    if (storing_) {
        WriteU16(name[0]);
        return;
    }
    // Only the first unit is compared, so two sections whose names begin with the same letter
    // cannot be told apart.
    if (ReadU16() != name[0]) Fail(kErrorArchiveMismatch);
}

// ---- one-direction forms ----

void TStateArchive::WriteU8(uint8_t value) {
    Put(&value, 1);
}
void TStateArchive::WriteS8(int value) {
    WriteU8(static_cast<uint8_t>(value));
}

void TStateArchive::WriteU16(uint16_t value) {
    uint8_t bytes[2];
    StoreLe16(bytes, value);
    Put(bytes, 2);
}

void TStateArchive::WriteS16(int value) {
    WriteU16(static_cast<uint16_t>(value));
}

void TStateArchive::WriteU32(uint32_t value) {
    uint8_t bytes[4];
    StoreLe32(bytes, value);
    Put(bytes, 4);
}

void TStateArchive::WriteInt(int value) {
    // Small values take one byte, others the byte 0x80 and four more: 5 is stored as 05, 300 as 80
    // 2C 01 00 00. The value -128 must not take the short form, because its byte would be 0x80
    // itself; -127 takes the long form too.
    if (value >= -126 && value <= 127) {
        WriteS8(value);
        return;
    }
    WriteU8(0x80);
    WriteU32(static_cast<uint32_t>(value));
}

void TStateArchive::WriteBytes(const void* data, size_t size) {
    Put(data, size);
}

void TStateArchive::WriteColor(uint32_t argb) {
    // Alpha is dropped: 0x80102030 is stored as 10 20 30 00 and loads as 0xFF102030.
    uint8_t bytes[4] = {static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8),
                        static_cast<uint8_t>(argb), 0};
    Put(bytes, 4);
}

void TStateArchive::WriteString(std::u16string_view text) {
    // The text is cut at the first NUL, so anything behind one is not saved.
    if (auto nul = text.find(u'\0'); nul != std::u16string_view::npos) text = text.substr(0, nul);
    const uint32_t length = static_cast<uint32_t>(text.size() * 2);
    std::vector<uint8_t> bytes(length);
    for (uint32_t i = 0; i < length; ++i) {
        uint8_t raw = static_cast<uint8_t>(i % 2 == 0 ? text[i / 2] : text[i / 2] >> 8);
        // Each byte is shifted by its index plus the byte length, modulo 256. "A" has length 2 and
        // bytes 41 00, stored as 43 03; ReadString subtracts the same sums.
        bytes[i] = static_cast<uint8_t>(raw + i + length);
    }
    WriteU32(static_cast<uint32_t>(text.size()));
    Put(bytes.data(), bytes.size());
}

uint8_t TStateArchive::ReadU8() {
    uint8_t value = 0;
    Get(&value, 1);
    return value;
}

int TStateArchive::ReadS8() {
    return static_cast<int8_t>(ReadU8());
}

uint16_t TStateArchive::ReadU16() {
    uint8_t bytes[2] = {};
    Get(bytes, 2);
    return LoadLe16(bytes);
}

int TStateArchive::ReadS16() {
    return static_cast<int16_t>(ReadU16());
}

uint32_t TStateArchive::ReadU32() {
    uint8_t bytes[4] = {};
    Get(bytes, 4);
    return LoadLe32(bytes);
}

int TStateArchive::ReadInt() {
    uint8_t first = ReadU8();
    // Any other first byte is the value itself, sign-extended, so 0xFF gives -1.
    if (first == 0x80) return static_cast<int32_t>(ReadU32());
    return static_cast<int8_t>(first);
}

void TStateArchive::ReadBytes(void* data, size_t size) {
    Get(data, size);
}

uint32_t TStateArchive::ReadColor() {
    uint8_t bytes[4] = {};
    Get(bytes, 4);
    return 0xFF000000u | static_cast<uint32_t>(bytes[0]) << 16 | static_cast<uint32_t>(bytes[1]) << 8 |
           bytes[2];
}

std::u16string TStateArchive::ReadString() {
    int32_t count = static_cast<int32_t>(ReadU32());
    // A count that is negative as a signed number is treated as an empty string, and no text bytes
    // are consumed.
    if (count <= 0) return {};
    const uint64_t length = static_cast<uint64_t>(count) * 2;
    // Checked before the vector is allocated, so a damaged count raises the archive error instead
    // of requesting up to 4 GB.
    if (length > BytesLeft()) Fail(kErrorArchiveShort);
    std::vector<uint8_t> bytes(length);
    Get(bytes.data(), bytes.size());
    std::u16string text(static_cast<size_t>(count), u'\0');
    for (uint64_t i = 0; i < length; ++i) {
        uint8_t raw = static_cast<uint8_t>(bytes[i] - i - length);
        // The even byte assigns the low half and the following odd byte adds the high half, so the
        // bytes must be handled in ascending order.
        text[i / 2] = static_cast<char16_t>(i % 2 == 0 ? raw : text[i / 2] | raw << 8);
    }
    return text;
}

// ---- value operations ----

void TStateArchive::SerializeU8(std::u16string_view, uint8_t& value) {
    if (storing_) {
        WriteU8(value);
    } else {
        value = ReadU8();
    }
}

void TStateArchive::SerializeS8(std::u16string_view, int& value) {
    if (storing_) {
        WriteS8(value);
    } else {
        value = ReadS8();
    }
}

void TStateArchive::SerializeS16(std::u16string_view, int16_t& value) {
    if (storing_) {
        WriteS16(value);
    } else {
        value = static_cast<int16_t>(ReadS16());
    }
}

void TStateArchive::SerializeS16AsInt(std::u16string_view, int& value) {
    if (storing_) {
        WriteS16(value);
    } else {
        value = ReadS16();
    }
}

void TStateArchive::SerializeInt(std::u16string_view, int& value) {
    if (storing_) {
        WriteInt(value);
    } else {
        value = ReadInt();
    }
}

void TStateArchive::SerializeU32(std::u16string_view, uint32_t& value) {
    if (storing_) {
        WriteU32(value);
    } else {
        value = ReadU32();
    }
}

void TStateArchive::SerializeFloat(std::u16string_view, float& value) {
    uint64_t bits = 0;
    if (storing_) {
        // Floats are stored as 8-byte doubles, low word first: 1.0 gives the words 0 and
        // 0x3FF00000. Every float fits a double exactly, so widening loses nothing.
        bits = std::bit_cast<uint64_t>(static_cast<double>(value));
        WriteU32(static_cast<uint32_t>(bits));
        WriteU32(static_cast<uint32_t>(bits >> 32));
        return;
    }
    // The two reads are separate statements to fix their order; within one expression the compiler
    // could choose either first.
    bits = ReadU32();
    bits |= static_cast<uint64_t>(ReadU32()) << 32;
    value = static_cast<float>(std::bit_cast<double>(bits));
}

void TStateArchive::SerializeColor(std::u16string_view, uint32_t& argb) {
    if (storing_) {
        WriteColor(argb);
    } else {
        argb = ReadColor();
    }
}

void TStateArchive::SerializeBits(std::u16string_view, bool* b0, bool* b1, bool* b2, bool* b3, bool* b4,
                                  bool* b5, bool* b6, bool* b7) {
    bool* bits[8] = {b0, b1, b2, b3, b4, b5, b6, b7};
    if (storing_) {
        uint8_t byte = 0;
        for (int i = 0; i < 8; ++i) {
            // With b0 and b2 true and the others false or absent, the byte is 0x05.
            if (bits[i] && *bits[i]) byte |= static_cast<uint8_t>(1u << i);
        }
        WriteU8(byte);
        return;
    }
    uint8_t byte = ReadU8();
    for (int i = 0; i < 8; ++i) {
        // An absent flag keeps its bit position, so the flags after it still load from their own
        // bits.
        if (bits[i]) *bits[i] = (byte >> i) & 1;
    }
}

void TStateArchive::SerializeBytes(std::u16string_view, void* data, size_t size) {
    if (storing_) {
        WriteBytes(data, size);
    } else {
        ReadBytes(data, size);
    }
}

void TStateArchive::SerializeBuffer(std::u16string_view, TMemoryStream& buffer) {
    if (storing_) {
        // The count is the buffer's whole size, whatever its current position.
        WriteU32(buffer.Size());
        WriteBytes(buffer.GetBuffer(), buffer.Size());
        return;
    }
    uint32_t count = ReadU32();
    if (count > BytesLeft()) Fail(kErrorArchiveShort);
    // The stream pointer is valid here, since ReadU32 would already have thrown without a stream.
    // A count of zero leaves the buffer untouched, with any data it held before.
    if (count > 0 && buffer.CopyFrom(*stream_, count) != count) Fail(kErrorArchiveShort);
}

void TStateArchive::SerializeString(std::u16string_view, std::u16string& text) {
    if (storing_) {
        WriteString(text);
    } else {
        text = ReadString();
    }
}

// ---- TSectionScope ----

TSectionScope::TSectionScope(TStateArchive& archive, std::u16string_view name)
    : archive_(archive), name_(name), uncaught_(std::uncaught_exceptions()) {
    // The opening marker; a mismatch on loading throws from the constructor, so the destructor
    // does not run for this scope.
    archive_.Marker(name_);
}

// The closing marker can throw on a mismatch, hence noexcept(false); destructors are noexcept by
// default, and the throw would end the program.
TSectionScope::~TSectionScope() noexcept(false) {
    // A higher count than at construction means an exception is leaving this scope, and a second
    // throw would terminate. Comparing with the saved count rather than zero lets a scope opened
    // and finished normally during an unwinding still handle its marker.
    if (std::uncaught_exceptions() > uncaught_) return;
    archive_.Marker(name_);
}
