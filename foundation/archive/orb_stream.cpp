/*
 * Builds little-endian values and length-prefixed text on the virtual Read and Write, and
 * implements those two over a caller's buffer. Short transfers show up as zero, empty text or a
 * smaller count. In the memory stream one cursor serves both reading and writing.
 */
#include "foundation/archive/orb_stream.h"

#include <algorithm>
#include <cstring>

uint8_t OrbStream::ReadUInt8() {
    uint8_t bytes[1] = {};
    if (Read(bytes, 1) != 1) return 0;
    return bytes[0];
}

uint16_t OrbStream::ReadUInt16() {
    uint8_t bytes[2] = {};
    if (Read(bytes, 2) != 2) return 0;
    return LoadLe16(bytes);
}

uint32_t OrbStream::ReadUInt32() {
    uint8_t bytes[4] = {};
    // A partial value is dropped, not padded: with three bytes left in a memory stream, they are
    // consumed and the result is 0.
    if (Read(bytes, 4) != 4) return 0;
    return LoadLe32(bytes);
}

void OrbStream::WriteUInt8(uint8_t value) {
    Write(&value, 1);
}

void OrbStream::WriteUInt16(uint16_t value) {
    uint8_t bytes[2];
    StoreLe16(bytes, value);
    Write(bytes, 2);
}

void OrbStream::WriteUInt32(uint32_t value) {
    uint8_t bytes[4];
    StoreLe32(bytes, value);
    Write(bytes, 4);
}

std::string OrbStream::ReadBody(uint64_t length) {
    const uint64_t left = BytesLeft();
    // A stream that answers UINT64_MAX never takes this branch, so its text is allocated at the
    // claimed length.
    if (length > left) {
        // Consume what is there, as a short read would, without allocating the claimed length.
        uint8_t scratch[4096];
        for (uint64_t rest = left; rest > 0;) {
            const size_t got = Read(scratch, static_cast<size_t>(std::min<uint64_t>(rest, sizeof scratch)));
            // A read that yields nothing must end the loop, as rest would no longer shrink.
            if (got == 0) break;
            rest -= got;
        }
        return {};
    }
    std::string text(static_cast<size_t>(length), '\0');
    if (length > 0 && Read(text.data(), text.size()) != text.size()) return {};
    return text;
}

std::string OrbStream::ReadString32() {
    uint8_t bytes[4] = {};
    if (Read(bytes, 4) != 4) return {};
    return ReadBody(LoadLe32(bytes));
}

std::string OrbStream::ReadString16() {
    uint8_t bytes[2] = {};
    if (Read(bytes, 2) != 2) return {};
    return ReadBody(LoadLe16(bytes));
}

void OrbStream::WriteString32(std::string_view text) {
    const size_t length = std::min<size_t>(text.size(), 0xFFFFFFFFu);
    WriteUInt32(static_cast<uint32_t>(length));
    Write(text.data(), length);
}

void OrbStream::WriteString16(std::string_view text) {
    // The prefix holds the clamped length, so it matches the bytes that follow: a text of 70,000
    // bytes is written as 65,535.
    const size_t length = std::min<size_t>(text.size(), 0xFFFF);
    WriteUInt16(static_cast<uint16_t>(length));
    Write(text.data(), length);
}

OrbMemoryStream::~OrbMemoryStream() {
    start_ = nullptr;
    capacity_ = 0;
    cursor_ = 0;
}

bool OrbMemoryStream::Attach(void* buffer, size_t capacity) {
    start_ = static_cast<uint8_t*>(buffer);
    capacity_ = capacity;
    cursor_ = 0;
    // The flag is cleared even for a capacity of 0; the first Read or Write then sets it.
    eof_ = false;
    return true;
}

size_t OrbMemoryStream::Read(void* buffer, size_t count) {
    const size_t n = std::min<size_t>(count, BytesLeft());
    if (n > 0) std::memcpy(buffer, start_ + cursor_, n);
    cursor_ += n;
    // Taking exactly the last byte already sets the flag, even though the request was met in full.
    if (cursor_ >= capacity_) eof_ = true;
    return n;
}

size_t OrbMemoryStream::Write(const void* buffer, size_t count) {
    const size_t n = std::min<size_t>(count, BytesLeft());
    if (n > 0) std::memcpy(start_ + cursor_, buffer, n);
    cursor_ += n;
    if (cursor_ >= capacity_) eof_ = true;
    return n;
}

bool OrbMemoryStream::Seek(uint64_t position) {
    // Both failing paths leave the cursor where it was, so a later read continues from the old
    // position.
    if (position >= 0x80000000ull) return false;
    if (position >= capacity_) {
        eof_ = true;
        return false;
    }
    cursor_ = static_cast<size_t>(position);
    eof_ = false;
    return true;
}
