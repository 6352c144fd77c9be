/*
 * Moves one cursor forward over a byte vector it only borrows, so the vector must outlive the
 * reader; a failed integer read leaves the cursor in place, while a failed skip or search leaves
 * it at the end.
 */
#include "script/vm/compiled_data_reader.h"

#include "foundation/core/byte_order.h"
#include "foundation/core/stream.h"

bool TCompiledDataReader::ReadS32(int32_t& value) {
    if (Left() < 4) return false;
    value = LoadLeS32(bytes_.data() + position_);
    position_ += 4;
    return true;
}

bool TCompiledDataReader::Skip(size_t count) {
    if (count > Left()) {
        position_ = bytes_.size();
        return false;
    }
    position_ += count;
    return true;
}

bool TCompiledDataReader::SkipPast(uint8_t value) {
    while (position_ < bytes_.size()) {
        if (bytes_[position_++] == value) return true;
    }
    return false;
}

bool TCompiledDataReader::ReadScrambledString(std::u16string& text) {
    int32_t count = 0;
    if (!ReadS32(count)) return false;
    text.clear();
    if (count <= 0) return true;
    const uint64_t length = uint64_t{2} * static_cast<uint32_t>(count);
    // On this failure the count is already consumed and the text is empty.
    if (length > Left()) return false;
    text.resize(static_cast<size_t>(count));
    for (uint64_t i = 0; i < length; ++i) {
        // The cast undoes the sum modulo 256: for one unit, length 2, stored bytes 0x43 0x03 give
        // 0x41 0x00, the letter A.
        const uint8_t plain = static_cast<uint8_t>(bytes_[position_ + i] - i - length);
        char16_t& unit = text[i / 2];
        unit = static_cast<char16_t>(i % 2 == 0 ? plain : unit | plain << 8);
    }
    position_ += static_cast<size_t>(length);
    return true;
}

bool ReadWholeStream(TStream& stream, std::vector<uint8_t>& bytes) {
    const uint32_t size = stream.Size();
    const uint32_t start = stream.Tell();
    // Without this check the unsigned subtraction below would wrap to a huge size.
    if (start > size) return false;
    bytes.resize(size - start);
    return bytes.empty() || stream.Read(bytes.data(), static_cast<uint32_t>(bytes.size())) == bytes.size();
}
