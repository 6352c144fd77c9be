#pragma once
// Reading the engine's compiled data files (the compiled script "Q8CD" and the memory definition
// "Q8MM"): the whole file as bytes, read front to back with every read checking that its bytes are
// there, and the scrambled strings both formats share.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TStream;

class TCompiledDataReader {
  public:
    explicit TCompiledDataReader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

    size_t Left() const { return bytes_.size() - position_; }
    size_t Position() const { return position_; }

    // A 32-bit little-endian integer; false when fewer than four bytes are left.
    bool ReadS32(int32_t& value);
    // A count that must not be negative.
    bool ReadCount(int32_t& count) { return ReadS32(count) && count >= 0; }
    // Moves on by `count` bytes; false (and to the end) when fewer are left.
    bool Skip(size_t count);
    // Moves past the next byte of that value; false when there is none.
    bool SkipPast(uint8_t value);
    // A unit count, then the UTF-16LE text scrambled byte by byte (stored byte i = plain byte i + i +
    // byte length); a negative count is the empty text with no bytes. False when the bytes are short.
    bool ReadScrambledString(std::u16string& text);

  private:
    const std::vector<uint8_t>& bytes_;
    size_t position_ = 0;
};

// The rest of the stream from its position; false when it cannot be read whole.
bool ReadWholeStream(TStream& stream, std::vector<uint8_t>& bytes);
