/*
 * Stores and recovers the header in front of a slot file's body, and replaces whole files by way
 * of a temporary neighbour. WriteSlotHeader and ReadSlotHeader mirror each other field by field,
 * so a change of order or width in one needs the same change in the other. On success both leave
 * the stream just past the third text's terminator, where the body begins. Nothing is kept between
 * calls, and a short read or write is answered with false.
 */
#include "script/state/save_files.h"

#include <array>

#include "foundation/core/stream.h"
#include "foundation/core/utilities.h"
#include "platform/files/files.h"

namespace save_files {

namespace {

constexpr std::array<uint8_t, 8> kMagic = {'Q', '8', 'S', 'V', '0', '4', '6', '1'};
constexpr uint8_t kEscape = 0x1B;
constexpr char16_t kLineFeed = u'\n';

// A text as the header stores it: a 0 or line feed would end it early on reading.
std::u16string StoredText(std::u16string_view text) {
    std::u16string stored(text);
    for (char16_t& unit : stored) {
        // One unit replaces one unit, so the stored length equals the given length and
        // HeaderLength can count the texts unconverted.
        if (unit == 0 || unit == kLineFeed) unit = u' ';
    }
    return stored;
}

bool WriteText(TStream& stream, std::u16string_view text) {
    const std::u16string stored = StoredText(text);
    for (char16_t unit : stored) {
        if (stream.WriteU16(unit) != 2) return false;
    }
    return stream.WriteU16(0) == 2;
}

// A text up to its 0 or line feed; false when the data end first.
bool ReadText(TStream& stream, std::u16string& text) {
    text.clear();
    for (;;) {
        uint8_t bytes[2];
        if (stream.Read(bytes, 2) != 2) return false;
        // Low byte first: the bytes 0x42 0x30 give the unit 0x3042.
        const char16_t unit = static_cast<char16_t>(bytes[0] | (bytes[1] << 8));
        if (unit == 0 || unit == kLineFeed) return true;
        text.push_back(unit);
    }
}

// Puts the value together from its bytes, lowest first, so the host's byte order does not matter:
// 18 00 00 00 gives 24. When the data end early, value keeps what it held.
template <typename T>
bool ReadValue(TStream& stream, T& value) {
    uint8_t bytes[sizeof(T)];
    if (stream.Read(bytes, sizeof(T)) != sizeof(T)) return false;
    uint64_t v = 0;
    for (size_t i = 0; i < sizeof(T); ++i) v |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    value = static_cast<T>(v);
    return true;
}

}  // namespace

int32_t HeaderLength(const TSaveSlotInfo& info) {
    const size_t units = info.text1.size() + info.text2.size() + info.text3.size();
    // The three terminators are already in the fixed part: texts of 3, 0 and 5 characters give 24
    // + 2 x 8 = 40.
    return kFixedHeaderBytes + static_cast<int32_t>(2 * units);
}

bool WriteSlotHeader(TStream& stream, const TSaveSlotInfo& info) {
    if (stream.Write(kMagic.data(), kMagic.size()) != kMagic.size()) return false;
    if (stream.WriteU8(kEscape) != 1) return false;
    if (stream.WriteS32(HeaderLength(info)) != 4) return false;
    if (stream.WriteS32(info.saveTime) != 4 || stream.WriteS32(info.playTime) != 4) return false;
    if (stream.WriteU16(info.saveCounter) != 2) return false;
    if (stream.WriteS32(info.recordCode1) != 4 || stream.WriteS32(info.recordCode2) != 4) return false;
    return WriteText(stream, info.text1) && WriteText(stream, info.text2) && WriteText(stream, info.text3);
}

// Reads into a local record and hands it over only after the length check, so a failed read leaves
// info as it was. The stream is not moved back then.
bool ReadSlotHeader(TStream& stream, TSaveSlotInfo& info) {
    std::array<uint8_t, 8> magic{};
    if (stream.Read(magic.data(), magic.size()) != magic.size() || magic != kMagic) return false;
    // Whatever stands before the first 0x1B is not looked at.
    for (;;) {
        uint8_t byte = 0;
        if (stream.Read(&byte, 1) != 1) return false;
        if (byte == kEscape) break;
    }
    int32_t length = 0;
    if (!ReadValue(stream, length)) return false;
    // Taken after the length field, because N does not count the field itself.
    const uint32_t start = stream.Tell();
    TSaveSlotInfo read;
    // The move at the end replaces the whole record, so the caller's path has to be carried along.
    read.path = info.path;
    if (!ReadValue(stream, read.saveTime) || !ReadValue(stream, read.playTime) ||
        !ReadValue(stream, read.saveCounter) || !ReadValue(stream, read.recordCode1) ||
        !ReadValue(stream, read.recordCode2)) {
        return false;
    }
    if (!ReadText(stream, read.text1) || !ReadText(stream, read.text2) || !ReadText(stream, read.text3))
        return false;
    // The body starts N bytes after the length field: a length that disagrees with the texts would
    // put a load at the wrong byte.
    if (static_cast<int64_t>(stream.Tell()) - start != length) return false;
    info = std::move(read);
    return true;
}

std::u16string FormatSlotName(std::u16string_view pattern, int32_t fileNumber) {
    return FormatWide(pattern, fileNumber);
}

std::u16string FolderOf(std::u16string_view path) {
    const size_t cut = path.find_last_of(u"\\/");
    return cut == std::u16string_view::npos ? std::u16string() : std::u16string(path.substr(0, cut));
}

std::u16string TemporaryNameOf(std::u16string_view path) {
    return std::u16string(path) + u".tmp";
}

bool WriteFileReplacing(std::u16string_view path, const std::function<bool(TStream&)>& write) {
    const std::u16string folder = FolderOf(path);
    if (!folder.empty() && !CreateDirectoryPath(folder)) return false;
    const std::u16string temporary = TemporaryNameOf(path);
    platform::File file;
    if (!file.Open(temporary, platform::File::kWrite | platform::File::kCreateAlways)) return false;
    bool written = false;
    {
        // The stream lives only in this block, so it is gone before the file it is attached to is
        // flushed and closed.
        TFileStream stream;
        stream.AttachHandle(&file);
        written = write(stream);
    }
    written = written && file.Flush();
    file.Close();
    // The rename waits for the flush and the close, so the old file gives way only to complete
    // data.
    if (written && platform::MoveFile(temporary, path)) return true;
    platform::DeleteFile(temporary);
    return false;
}

bool WriteFileReplacing(std::u16string_view path, const void* data, size_t size) {
    return WriteFileReplacing(path, [data, size](TStream& stream) {
        // The stream takes a 32-bit count. A larger size is refused before the cast could cut it
        // down, and the temporary file is then deleted as after a failed write.
        return size <= UINT32_MAX && stream.Write(data, static_cast<uint32_t>(size)) == size;
    });
}

}  // namespace save_files
