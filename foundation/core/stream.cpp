/*
 * Implements byte streams over memory, movable memory blocks, files and registered resources. In
 * the base class, integers, lines and characters all come down to the virtual Read and Write, and
 * Effective picks between raw UTF-16 units and a conversion through bytes. Memory streams override
 * the integer calls to work straight on the buffer; their writes ask MakeRoom for space, which may
 * call the virtual Grow, and then finish with Advance. Position, size, capacity and the ownership
 * flag must therefore change together, and a buffer pointer taken before a write may be stale
 * after it. Resources sit in one table behind a mutex and are lent to streams without a copy.
 */
#include "foundation/core/stream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "foundation/core/byte_order.h"
#include "foundation/core/exceptions.h"
#include "foundation/core/text_encoding.h"
#include "platform/text/codepage.h"

namespace {

constexpr int32_t kFileOpenFailed = 0x1001001;
// The byte encodings read a line through a work buffer of this many bytes.
constexpr size_t kLineWorkBytes = 1024;

// SetEncoding stores any code unchanged, so 99 or an unknown number can reach this point; all of
// those behave as UTF-16.
int Effective(int encoding) {
    switch (encoding) {
        case kEncodingSjis:
        case kEncodingUtf8:
        case kEncodingAnsi:
            return encoding;
        default:
            return kEncodingUtf16;
    }
}

// The default branch is the ANSI one, so callers must take the UTF-16 case out first, as both
// ReadLine forms do.
std::u16string BytesToWide(int encoding, std::string_view bytes) {
    switch (Effective(encoding)) {
        case kEncodingSjis:
            return SjisToWide(bytes);
        case kEncodingUtf8:
            return Utf8ToWide(bytes);
        default:
            return AnsiToWide(bytes);
    }
}

std::string WideToBytes(int encoding, std::u16string_view text) {
    switch (Effective(encoding)) {
        case kEncodingSjis:
            return WideToSjis(text);
        case kEncodingUtf8:
            return WideToUtf8(text);
        default:
            return WideToAnsi(text);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TStream

TStream::TStream(int encoding) : encoding_(encoding == kEncodingDefault ? kEncodingUtf16 : encoding) {}

// The 0 of a failed read looks the same as a stored zero byte; only IsEof afterwards tells them
// apart.
uint8_t TStream::ReadU8() {
    uint8_t bytes[1];
    return Read(bytes, 1) == 1 ? bytes[0] : 0;
}

uint16_t TStream::ReadU16() {
    uint8_t bytes[2];
    return Read(bytes, 2) == 2 ? LoadLe16(bytes) : 0;
}

uint32_t TStream::ReadU32() {
    uint8_t bytes[4];
    return Read(bytes, 4) == 4 ? LoadLe32(bytes) : 0;
}

// The end flag is tested after the read because a failed read also yields 0. The LF or NUL that
// ends a line has been consumed when this returns false, so the next call starts on the following
// line.
bool TStream::NextLineByte(uint8_t& byte) {
    for (;;) {
        byte = ReadU8();
        if (IsEof() || byte == '\n' || byte == 0) return false;
        if (byte != '\r') return true;
    }
}

bool TStream::NextLineUnit(char16_t& unit) {
    for (;;) {
        unit = ReadU16();
        if (IsEof() || unit == u'\n' || unit == 0) return false;
        if (unit != u'\r') return true;
    }
}

// The space test comes before NextLineByte, so a full buffer consumes nothing more and the rest of
// the line waits for the next call. With size 4, "abcdef" gives "abc" and then "def". A line of
// exactly size - 1 bytes leaves its LF unread, and the next call then answers 0. An empty line
// answers 0 too, so use IsEof to detect the end.
size_t TStream::ReadLineA(char* buffer, size_t size) {
    if (!buffer || size == 0) return 0;
    size_t stored = 0;
    uint8_t byte;
    while (stored + 1 < size && NextLineByte(byte)) buffer[stored++] = static_cast<char>(byte);
    buffer[stored] = 0;
    return stored;
}

// A maximum of 0 reads nothing at all, not even the line end; any negative value means no limit.
size_t TStream::ReadLineA(std::string& line, int maximum) {
    line.clear();
    uint8_t byte;
    while ((maximum < 0 || line.size() < static_cast<size_t>(maximum)) && NextLineByte(byte)) {
        line.push_back(static_cast<char>(byte));
    }
    return line.size();
}

size_t TStream::ReadLineW(char16_t* buffer, size_t sizeInBytes) {
    size_t units = sizeInBytes / 2;
    if (!buffer || units == 0) return 0;
    size_t stored = 0;
    char16_t unit;
    while (stored + 1 < units && NextLineUnit(unit)) buffer[stored++] = unit;
    buffer[stored] = 0;
    return stored;
}

size_t TStream::ReadLineW(std::u16string& line, int maximum) {
    line.clear();
    char16_t unit;
    while ((maximum < 0 || line.size() < static_cast<size_t>(maximum)) && NextLineUnit(unit))
        line.push_back(unit);
    return line.size();
}

size_t TStream::ReadLine(char16_t* buffer, size_t sizeInBytes) {
    if (Effective(encoding_) == kEncodingUtf16) return ReadLineW(buffer, sizeInBytes);
    char work[kLineWorkBytes];
    size_t length = ReadLineA(work, std::min(sizeInBytes, kLineWorkBytes));
    // Sizes below 2 must leave here, since sizeInBytes / 2 - 1 below is unsigned and would wrap to
    // a huge count.
    if (!buffer || sizeInBytes < 2) return 0;
    std::u16string wide = BytesToWide(encoding_, std::string_view(work, length));
    size_t stored = std::min(wide.size(), sizeInBytes / 2 - 1);
    std::copy_n(wide.begin(), stored, buffer);
    buffer[stored] = 0;
    return stored;
}

// For byte encodings the maximum limits bytes before conversion while the answer counts units
// after it: three UTF-8 bytes that form one character count as 3 against the maximum but as 1 in
// the answer.
size_t TStream::ReadLine(std::u16string& line, int maximum) {
    if (Effective(encoding_) == kEncodingUtf16) return ReadLineW(line, maximum);
    std::string bytes;
    ReadLineA(bytes, maximum);
    line = BytesToWide(encoding_, bytes);
    return line.size();
}

char16_t TStream::ReadChar() {
    switch (Effective(encoding_)) {
        case kEncodingSjis:
            return ReadCharSjis();
        case kEncodingUtf8:
            return ReadCharUtf8();
        case kEncodingAnsi:
            return ReadCharAnsi();
        default:
            return ReadCharUtf16();
    }
}

// A lead byte becomes the high half of the code: 0x82 followed by 0xA0 gives 0x82A0, which is
// U+3042. Any other byte is looked up by itself.
char16_t TStream::ReadCharSjis() {
    uint16_t code = ReadU8();
    if (platform::IsSjisLeadByte(static_cast<uint8_t>(code)))
        code = static_cast<uint16_t>(code << 8 | ReadU8());
    return SjisToUnicode(code);
}

// Decodes sequences of one to three bytes; continuation bytes are masked but not checked. For C3
// A9, 0xC3 << 6 is 0x30C0, the mask 0x7FF leaves 0x0C0, and adding 0x29 gives U+00E9. For any
// other first byte, such as the lead of a four-byte sequence, the answer is 0 and just that one
// byte is consumed.
char16_t TStream::ReadCharUtf8() {
    uint32_t b = ReadU8();
    if (b < 0x80) return static_cast<char16_t>(b);
    if ((b & 0xE0) == 0xC0) return static_cast<char16_t>(((b << 6) & 0x7FF) | (ReadU8() & 0x3F));
    if ((b & 0xF0) == 0xE0) {
        // Two separate statements fix the order of the reads, which the operands of | would not.
        // For E3 81 82 the parts are 0xE3000, 0x040 and 0x02; the cast to 16 bits drops the marker
        // bits of the lead byte and leaves 0x3042.
        uint32_t second = ReadU8();
        uint32_t third = ReadU8();
        return static_cast<char16_t>((b << 12) | ((second << 6) & 0xFFF) | (third & 0x3F));
    }
    return 0;
}

char16_t TStream::ReadCharAnsi() {
    uint16_t code = ReadU8();
    bool pair = platform::IsAnsiLeadByte(static_cast<uint8_t>(code));
    if (pair) code = static_cast<uint16_t>(code << 8 | ReadU8());
    char16_t unit = 0;
    if (!platform::AnsiDecodeChar(code, pair, unit)) return kUnmappedUnit;
    return unit;
}

uint32_t TStream::WriteU8(uint8_t value) {
    return Write(&value, 1);
}

uint32_t TStream::WriteU16(uint16_t value) {
    uint8_t bytes[2];
    StoreLe16(bytes, value);
    return Write(bytes, 2);
}

uint32_t TStream::WriteU32(uint32_t value) {
    uint8_t bytes[4];
    StoreLe32(bytes, value);
    return Write(bytes, 4);
}

uint32_t TStream::WriteText(std::u16string_view text) {
    if (Effective(encoding_) == kEncodingUtf16) return WriteStringW(text);
    return WriteStringA(WideToBytes(encoding_, text));
}

uint32_t TStream::WriteStringA(std::string_view text) {
    return Write(text.data(), static_cast<uint32_t>(text.size()));
}

// The units are laid out low byte first whatever the host's byte order, then go out in a single
// Write call.
uint32_t TStream::WriteStringW(std::u16string_view text) {
    std::string bytes(text.size() * 2, '\0');
    for (size_t i = 0; i < text.size(); ++i) StoreLe16(reinterpret_cast<uint8_t*>(&bytes[2 * i]), text[i]);
    return Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

uint32_t TStream::WriteLine(std::u16string_view text) {
    if (Effective(encoding_) == kEncodingUtf16) return WriteLineW(text);
    return WriteLineA(WideToBytes(encoding_, text));
}

// No line end is added; only an LF inside the text is expanded. The answer leaves the added CRs
// out: "a\nb" puts four bytes into the stream and answers 3.
uint32_t TStream::WriteLineA(std::string_view text) {
    for (char c : text) {
        if (c == '\n') WriteS8('\r');
        WriteS8(static_cast<int8_t>(c));
    }
    return static_cast<uint32_t>(text.size());
}

uint32_t TStream::WriteLineW(std::u16string_view text) {
    for (char16_t unit : text) {
        if (unit == u'\n') WriteU16(u'\r');
        WriteU16(unit);
    }
    return static_cast<uint32_t>(text.size());
}

uint32_t TStream::WriteChar(char16_t unit) {
    switch (Effective(encoding_)) {
        case kEncodingSjis:
            return WriteCharSjis(unit);
        case kEncodingUtf8:
            return WriteCharUtf8(unit);
        case kEncodingAnsi:
            return WriteCharAnsi(unit);
        default:
            return WriteCharUtf16(unit);
    }
}

uint32_t TStream::WriteCharSjis(char16_t unit) {
    uint16_t code = UnicodeToSjis(unit);
    // A one-byte code leaves high at 0, which is no lead byte, so it takes the single write of low
    // at the end.
    auto high = static_cast<uint8_t>(code >> 8), low = static_cast<uint8_t>(code & 0xFF);
    if (platform::IsSjisLeadByte(high) && platform::IsSjisTrailByte(low)) return WriteU8(high) + WriteU8(low);
    return WriteU8(low);
}

// The answer comes from the encoded length and not from the write, and it cannot be summed to
// follow the position: U+3042 takes three bytes but answers 2.
uint32_t TStream::WriteCharUtf8(char16_t unit) {
    std::string bytes;
    AppendUtf8(bytes, unit);
    WriteStringA(bytes);
    return bytes.size() == 1 ? 1 : 2;
}

uint32_t TStream::WriteCharAnsi(char16_t unit) {
    platform::CodePageChar c = platform::AnsiEncodeChar(unit);
    // A length of 0 is taken as having no code in the ANSI code page, and kUnmappedSjis is written
    // in its place.
    uint16_t code = c.length == 0 ? kUnmappedSjis : c.code;
    auto high = static_cast<uint8_t>(code >> 8), low = static_cast<uint8_t>(code & 0xFF);
    if (platform::IsAnsiLeadByte(high) && platform::IsAnsiTrailByte(low)) return WriteU8(high) + WriteU8(low);
    return WriteU8(low);
}

// Working one byte at a time needs nothing but Read from the source. When a write fails, the
// source has already moved past that byte, so it stands one byte beyond the count answered.
uint32_t TStream::CopyFrom(TStream& source, uint32_t count) {
    uint32_t copied = 0;
    while (copied < count) {
        uint8_t byte;
        if (source.Read(&byte, 1) != 1) break;
        if (WriteU8(byte) != 1) break;
        ++copied;
    }
    return copied;
}

// ---------------------------------------------------------------------------------------------
// TMemoryStream

TMemoryStream::TMemoryStream(int encoding) : TStream(encoding) {
    memory_ = true;
}

TMemoryStream::TMemoryStream(const void* buffer, uint32_t size, int encoding) : TStream(encoding) {
    memory_ = true;
    owned_ = false;
    // MakeRoom answers 0 while this is set, which blocks Write, the integer writes and CopyFrom
    // alike. That is what makes the const_cast below acceptable.
    readOnly_ = true;
    buffer_ = static_cast<uint8_t*>(const_cast<void*>(buffer));
    capacity_ = buffer_ ? size : 0;
    size_ = capacity_;
}

TMemoryStream::~TMemoryStream() {
    // Virtual dispatch no longer reaches derived classes here. A TLocalMemoryStream has already
    // released its block and cleared buffer_ by now, so this frees a null pointer.
    TMemoryStream::Free();
}

// The end flag is set only by a call that finds nothing left. With 4 bytes remaining, a request
// for 10 gives 4 and leaves the flag as it was, so compare the count as well.
uint32_t TMemoryStream::Read(void* buffer, uint32_t count) {
    if (position_ >= size_) {
        eof_ = true;
        return 0;
    }
    uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(count, size_ - position_));
    if (n > 0) std::memcpy(buffer, buffer_ + position_, n);
    position_ += n;
    return n;
}

// The bytes between the data and the position may be left over from before a Rewind or be fresh
// from realloc, which does not clear them. With size 10 and position 16, bytes 10 to 15 are
// zeroed.
void TMemoryStream::ZeroGapBeforePosition() {
    if (position_ > size_ && position_ <= capacity_) std::memset(buffer_ + size_, 0, position_ - size_);
}

// Every write passes through here, and buffer_ may be read only afterwards because Grow can move
// it. With capacity 2048, position 2040 and count 20, the room is 8, so Grow is asked for 20. A
// buffer that cannot grow yields 8, and Write then stores just those 8 bytes.
uint32_t TMemoryStream::MakeRoom(uint32_t count) {
    if (readOnly_ || count == 0) return 0;
    uint64_t room = capacity_ > position_ ? capacity_ - position_ : 0;
    if (count > room) room = std::min<uint64_t>(Grow(count), count);
    // Checks what Grow answered against the real capacity, so an override that claims too much
    // cannot cause a write past the buffer. The gap is cleared only after this, when it is known
    // to lie inside the buffer.
    if (room == 0 || position_ + room > capacity_) return 0;
    ZeroGapBeforePosition();
    return static_cast<uint32_t>(std::min<uint64_t>(room, count));
}

// Overwriting inside the data leaves the size alone. The count must not exceed what MakeRoom
// granted; this keeps the position within the 32-bit capacity, so the cast loses nothing.
void TMemoryStream::Advance(uint32_t count) {
    position_ += count;
    if (position_ > size_) size_ = static_cast<uint32_t>(position_);
}

uint32_t TMemoryStream::Write(const void* buffer, uint32_t count) {
    uint32_t room = MakeRoom(count);
    if (room == 0) return 0;
    std::memcpy(buffer_ + position_, buffer, room);
    Advance(room);
    return room;
}

// The sum is formed in 64 bits so that neither a negative nor an oversized target wraps. With size
// 10, offset -4 from the end gives 6. An origin other than current or end counts from the start. A
// refused seek changes neither the position nor the end flag.
bool TMemoryStream::Seek(int32_t offset, int origin) {
    int64_t base = origin == kSeekCurrent ? static_cast<int64_t>(position_) : origin == kSeekEnd ? size_ : 0;
    int64_t target = base + offset;
    if (target < 0 || target > static_cast<int64_t>(UINT32_MAX)) return false;
    position_ = static_cast<uint64_t>(target);
    eof_ = false;
    return true;
}

// All or nothing, unlike Read: with 3 bytes left, a 4-byte value gives 0 and the position stays,
// so those 3 bytes can still be read in smaller pieces. A successful read clears the end flag.
template <typename T>
T TMemoryStream::ReadLittle() {
    static_assert(sizeof(T) <= 4);
    if (position_ + sizeof(T) > size_) {
        eof_ = true;
        return 0;
    }
    eof_ = false;
    T value;
    if constexpr (sizeof(T) == 1) {
        value = buffer_[position_];
    } else if constexpr (sizeof(T) == 2) {
        value = LoadLe16(buffer_ + position_);
    } else {
        value = LoadLe32(buffer_ + position_);
    }
    position_ += sizeof(T);
    return value;
}

// Here too a value is never split: if less than its full size is available, nothing is stored and
// the position stays, whereas Write would store the part that fits.
template <typename T>
uint32_t TMemoryStream::WriteLittle(T value) {
    static_assert(sizeof(T) <= 4);
    if (MakeRoom(sizeof(T)) < sizeof(T)) return 0;
    if constexpr (sizeof(T) == 1) {
        buffer_[position_] = value;
    } else if constexpr (sizeof(T) == 2) {
        StoreLe16(buffer_ + position_, value);
    } else {
        StoreLe32(buffer_ + position_, value);
    }
    Advance(sizeof(T));
    return sizeof(T);
}

uint8_t TMemoryStream::ReadU8() {
    return ReadLittle<uint8_t>();
}
uint16_t TMemoryStream::ReadU16() {
    return ReadLittle<uint16_t>();
}
uint32_t TMemoryStream::ReadU32() {
    return ReadLittle<uint32_t>();
}
uint32_t TMemoryStream::WriteU8(uint8_t value) {
    return WriteLittle(value);
}
uint32_t TMemoryStream::WriteU16(uint16_t value) {
    return WriteLittle(value);
}
uint32_t TMemoryStream::WriteU32(uint32_t value) {
    return WriteLittle(value);
}

// Room for the full count is made before the source is read, so the capacity can grow by far more
// than the bytes that arrive. There is a single Read call, and a short one ends the copy.
uint32_t TMemoryStream::CopyFrom(TStream& source, uint32_t count) {
    uint32_t room = MakeRoom(count);
    if (room == 0) return 0;
    uint32_t got = source.Read(buffer_ + position_, room);
    Advance(got);
    return got;
}

bool TMemoryStream::Attach(void* buffer, uint32_t size, bool owned) {
    // Attaching the buffer already held must not free it; this way its size or ownership can be
    // changed in place. The flags are set after Free, which resets them. Attaching null with owned
    // false leaves a stream that cannot grow, so its writes answer 0.
    if (buffer != buffer_) Free();
    buffer_ = static_cast<uint8_t*>(buffer);
    capacity_ = buffer_ ? size : 0;
    size_ = capacity_;
    position_ = 0;
    owned_ = owned;
    readOnly_ = false;
    return true;
}

// A buffer the stream does not own comes back as the same pointer that was lent, and must not be
// passed to std::free on the strength of this call. Ask OwnsBuffer beforehand, because the flag is
// reset to true here.
uint8_t* TMemoryStream::Detach(bool shrink) {
    uint8_t* buffer = buffer_;
    if (buffer && owned_ && shrink && size_ > 0 && size_ < capacity_) {
        // If realloc fails, the original block is still valid and is handed out at its full
        // capacity. The size_ > 0 test above keeps a zero size away from realloc.
        if (void* smaller = std::realloc(buffer, size_)) buffer = static_cast<uint8_t*>(smaller);
    }
    buffer_ = nullptr;
    capacity_ = 0;
    size_ = 0;
    position_ = 0;
    owned_ = true;
    readOnly_ = false;
    return buffer;
}

uint32_t TMemoryStream::Grow(uint32_t count) {
    uint64_t room = capacity_ > position_ ? capacity_ - position_ : 0;
    // A buffer the stream does not own is never reallocated.
    if (!owned_ || readOnly_) return static_cast<uint32_t>(room);
    // Rounds down to whole KiB and adds two: a need of 1 byte gives 2048, a need of 1024 gives
    // 3072. The arithmetic is 64-bit, so the limit test below sees the true value before it is
    // stored in the 32-bit capacity_.
    uint64_t wanted = ((position_ + count) / 1024 + 2) * 1024;
    if (capacity_ >= wanted) return static_cast<uint32_t>(room);
    if (wanted > UINT32_MAX) return static_cast<uint32_t>(room);
    // A null buffer_ makes this a first allocation. On failure the old block and its contents
    // remain in use, so the result goes to a separate pointer first.
    void* grown = std::realloc(buffer_, wanted);
    if (!grown) return static_cast<uint32_t>(room);
    buffer_ = static_cast<uint8_t*>(grown);
    capacity_ = static_cast<uint32_t>(wanted);
    return count;
}

// Setting owned_ back to true and readOnly_ to false lets the next write allocate a new buffer,
// even after a borrowed one.
void TMemoryStream::Free() {
    if (owned_) std::free(buffer_);
    buffer_ = nullptr;
    capacity_ = 0;
    size_ = 0;
    position_ = 0;
    owned_ = true;
    readOnly_ = false;
}

bool TMemoryStream::LoadFile(std::u16string_view path) {
    TFileStream file;
    if (!file.Open(path, TFileStream::kModeRead | TFileStream::kModeOpenExisting)) return false;
    // The file is read into a separate vector first, so a short read returns before the stream has
    // been touched. The Write then overwrites from the current position, and older data beyond the
    // file's length stays.
    std::vector<uint8_t> bytes(file.Size());
    if (file.Read(bytes.data(), static_cast<uint32_t>(bytes.size())) != bytes.size()) return false;
    if (Write(bytes.data(), static_cast<uint32_t>(bytes.size())) != bytes.size()) return false;
    Seek(0, kSeekBegin);
    return true;
}

void TMemoryStream::Rewind() {
    position_ = 0;
    size_ = 0;
}

// ---------------------------------------------------------------------------------------------
// TLocalMemoryStream

TLocalMemoryStream::TLocalMemoryStream() : TMemoryStream(kEncodingDefault) {}

TLocalMemoryStream::~TLocalMemoryStream() {
    ReleaseBlock();
}

// While a block is held it stays locked and buffer_ is its locked address, so it is unlocked
// before being deleted or given back. buffer_ must be cleared as well: the base destructor would
// otherwise pass block memory to std::free.
void TLocalMemoryStream::ReleaseBlock() {
    if (block_) {
        block_->Unlock();
        if (owned_) delete block_;
    }
    block_ = nullptr;
    buffer_ = nullptr;
    capacity_ = 0;
    size_ = 0;
    position_ = 0;
    owned_ = true;
}

uint32_t TLocalMemoryStream::Grow(uint32_t count) {
    uint64_t wanted = position_ + count + 1024;
    // Evaluated when called, so the last return sees the capacity taken from the block after it
    // was locked again.
    auto room = [this] { return static_cast<uint32_t>(capacity_ > position_ ? capacity_ - position_ : 0); };
    if (wanted > UINT32_MAX) return room();
    bool grown = false;
    if (block_) {
        // The block must be unlocked to be resized and may move, so buffer_ is fetched again
        // below, even when the resize failed. There is no ownership test as in
        // TMemoryStream::Grow: a lent block is resized through the MemHandle its lender holds.
        block_->Unlock();
        grown = block_->Reallocate(wanted, true);
    } else if (auto made = platform::MemHandle::Allocate(wanted, true)) {
        block_ = made.release();
        owned_ = true;
        grown = true;
    }
    buffer_ = block_ ? static_cast<uint8_t*>(block_->Lock()) : nullptr;
    capacity_ = buffer_ ? static_cast<uint32_t>(block_->Size()) : 0;
    // Without a locked address the data cannot be reached, so the stream reports itself empty
    // although block_ is kept for release.
    if (!buffer_) {
        size_ = 0;
        return 0;
    }
    return grown ? count : room();
}

void TLocalMemoryStream::Free() {
    ReleaseBlock();
}

// Unlike the base version this does not keep the memory: an owned block is deleted, which
// invalidates a pointer obtained from GetHandle, and the next write allocates another.
void TLocalMemoryStream::Rewind() {
    ReleaseBlock();
    TMemoryStream::Rewind();
}

// Block memory cannot go to std::free, so the data is copied; the copy has exactly size_ bytes,
// which leaves the shrink argument without effect. If malloc fails, the answer is null and the
// stream is emptied all the same.
uint8_t* TLocalMemoryStream::Detach(bool) {
    uint8_t* copy = nullptr;
    if (buffer_ && size_ > 0) {
        copy = static_cast<uint8_t*>(std::malloc(size_));
        if (copy) std::memcpy(copy, buffer_, size_);
    }
    ReleaseBlock();
    return copy;
}

bool TLocalMemoryStream::Attach(void*, uint32_t, bool) {
    return false;
}

bool TLocalMemoryStream::AttachHandle(platform::MemHandle* block, uint32_t size, bool owned) {
    if (!block || size > block->Size()) return false;
    // ReleaseBlock has to run before owned_ is overwritten, because the old flag decides whether
    // the old block is deleted. A block already held is only unlocked once, which balances the
    // Lock that follows.
    if (block != block_) ReleaseBlock();
    if (block == block_) block_->Unlock();
    block_ = block;
    buffer_ = static_cast<uint8_t*>(block->Lock());
    capacity_ = buffer_ ? static_cast<uint32_t>(block->Size()) : 0;
    size_ = buffer_ ? size : 0;
    position_ = 0;
    owned_ = owned;
    return true;
}

// With no block held this answers null and a size of 0. The ownership flag is reset, so ask
// OwnsBuffer before the call if the block may have been lent.
platform::MemHandle* TLocalMemoryStream::DetachHandle(uint32_t* size) {
    platform::MemHandle* block = block_;
    if (size) *size = size_;
    if (block_) block_->Unlock();
    block_ = nullptr;
    buffer_ = nullptr;
    capacity_ = 0;
    size_ = 0;
    position_ = 0;
    owned_ = true;
    return block;
}

// ---------------------------------------------------------------------------------------------
// TFileStream

TFileStream::TFileStream(int encoding) : TStream(encoding), file_(&own_) {}

TFileStream::TFileStream(std::u16string_view path, uint32_t mode, int encoding) : TFileStream(encoding) {
    // The delegated constructor has completed by this point, so the throw still runs the
    // destructor.
    if (!Open(path, mode)) throw TException(kFileOpenFailed, std::u16string(path));
}

TFileStream::~TFileStream() {
    Close();
}

bool TFileStream::Open(std::u16string_view path, uint32_t mode) {
    Close();
    path_ = path;
    mode_ = mode;
    if (!own_.Open(path, mode)) {
        lastError_ = own_.LastError();
        return false;
    }
    file_ = &own_;
    ownsHandle_ = true;
    sizeAtOpen_ = static_cast<uint32_t>(own_.Size());
    if (sizeAtOpen_ != 0) eof_ = false;
    return true;
}

// Null is refused before Close, so the current file stays in use. The caller must keep the
// attached file alive until this stream is closed or given another one. A negative size is
// recorded as 0.
bool TFileStream::AttachHandle(platform::File* file) {
    if (!file) return false;
    Close();
    file_ = file;
    ownsHandle_ = false;
    sizeAtOpen_ = static_cast<uint32_t>(std::max<int64_t>(file->Size(), 0));
    return true;
}

// file_ goes back to own_ and not to null, so the other methods can use it without a null test; a
// closed stream is recognised by IsOpen alone.
void TFileStream::Close() {
    if (ownsHandle_) own_.Close();
    file_ = &own_;
    ownsHandle_ = true;
    path_.clear();
}

uint32_t TFileStream::Read(void* buffer, uint32_t count) {
    uint32_t got = file_->IsOpen() ? static_cast<uint32_t>(file_->Read(buffer, count)) : 0;
    // Set anew by each call: a read that ends exactly at the end of the file leaves the flag
    // false, and the next one sets it.
    eof_ = got < count;
    return got;
}

uint32_t TFileStream::Write(const void* buffer, uint32_t count) {
    if (!file_->IsOpen()) return 0;
    return static_cast<uint32_t>(file_->Write(buffer, count));
}

bool TFileStream::Seek(int32_t offset, int origin) {
    if (!file_->IsOpen()) return false;
    platform::SeekOrigin from = origin == kSeekCurrent ? platform::SeekOrigin::Current
                                : origin == kSeekEnd   ? platform::SeekOrigin::End
                                                       : platform::SeekOrigin::Begin;
    if (!file_->Seek(offset, from)) return false;
    // As for memory streams, a seek ends a past short read: readers that put a unit back after
    // reading up to the end rely on it.
    eof_ = false;
    return true;
}

// UINT32_MAX reports a failed query; a position of 4 GiB or more keeps only its low 32 bits.
uint32_t TFileStream::Tell() {
    int64_t position = file_->Tell();
    return position < 0 ? UINT32_MAX : static_cast<uint32_t>(position);
}

// Looks the file up by path and not through the open handle. After AttachHandle the path is empty,
// so the lookup does not refer to the attached file.
bool TFileStream::GetInfo(TFindFileInfo& info) {
    return FindFileInfo(path_, info);
}

uint32_t TFileStream::GetCurrentSize() {
    int64_t size = file_->Size();
    return size < 0 ? UINT32_MAX : static_cast<uint32_t>(size);
}

// ---------------------------------------------------------------------------------------------
// Finding files

bool FindFileInfo(std::u16string_view path, TFindFileInfo& info) {
    platform::FindData data;
    if (!platform::FindFirst(path, data)) return false;
    info.lastWriteTime = TTimeValue(TFileTime::FromValue(data.lastWriteTime));
    info.creationTime =
        data.creationTime ? TTimeValue(TFileTime::FromValue(data.creationTime)) : TTimeValue();
    info.lastAccessTime =
        data.lastAccessTime ? TTimeValue(TFileTime::FromValue(data.lastAccessTime)) : TTimeValue();
    // Tests the converted value, so a nonzero raw time that converts to 0 is replaced too.
    // lastWriteTime must already be filled in at this point.
    if (info.creationTime.Get() == 0) info.creationTime = info.lastWriteTime;
    if (info.lastAccessTime.Get() == 0) info.lastAccessTime = info.lastWriteTime;
    info.attributes = static_cast<uint8_t>(data.attributes & 0x7F);
    info.size = static_cast<uint32_t>(data.size);
    info.name = data.name.substr(0, 1024);
    info.shortName = data.shortName;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Resources

namespace {

// The mutex guards the map, but not the spans handed out from it. Map nodes do not move, so a span
// survives the registration of other resources; replacing the same key releases the bytes it
// points to.
struct ResourceTable {
    std::mutex mutex;
    std::map<std::pair<std::u16string, std::u16string>, std::vector<uint8_t>> entries;
};

// Built on first use, so code running during static initialization can already register data.
ResourceTable& Resources() {
    static ResourceTable table;
    return table;
}

// Registration and lookup both pass type and name through here, so "bitmap" finds "BITMAP".
std::u16string UpperName(std::u16string_view name) {
    std::u16string upper(name);
    for (char16_t& unit : upper) unit = platform::AsciiUpper(unit);
    return upper;
}

}  // namespace

// The lock ends with the return while the span stays in use. A missing entry and one registered
// without bytes both give an empty span.
std::span<const uint8_t> FindResourceData(std::u16string_view type, std::u16string_view name) {
    ResourceTable& table = Resources();
    std::lock_guard lock(table.mutex);
    auto it = table.entries.find({UpperName(type), UpperName(name)});
    if (it == table.entries.end()) return {};
    return it->second;
}

void RegisterResourceData(std::u16string type, std::u16string name, std::vector<uint8_t> bytes) {
    ResourceTable& table = Resources();
    std::lock_guard lock(table.mutex);
    table.entries[{UpperName(type), UpperName(name)}] = std::move(bytes);
}

bool TResourceStream::Open(std::u16string_view name, std::u16string_view type) {
    if (name.empty()) return false;
    // The lookup takes the type first, the reverse of this method's own parameters. It runs before
    // Free, so a failed open leaves the stream's current data in place.
    std::span<const uint8_t> data = FindResourceData(type, name);
    if (data.empty()) return false;
    Free();
    buffer_ = const_cast<uint8_t*>(data.data());
    capacity_ = static_cast<uint32_t>(data.size());
    size_ = capacity_;
    position_ = 0;
    // These flags must follow Free, which resets them. They keep the table's bytes from being
    // freed or written through this stream.
    owned_ = false;
    readOnly_ = true;
    return true;
}

// Drops the resource instead of restarting it: the stream becomes an empty, growable memory
// stream. To read the same data again, seek to the start.
void TResourceStream::Rewind() {
    Free();
    TMemoryStream::Rewind();
}
