#pragma once
// The save files' own formats, apart from the game state inside them.
//   TSaveSlotInfo: one slot file's header as scanned (the slot table's entry).
//   Slot file header (integers little-endian): "Q8SV", "046", "1", any bytes up to and including a
//   0x1B byte (the writer puts none), N (int32: the length of what follows up to and including the
//   last text's terminator, 24 + 2 x the characters of the three texts), save time (int32, seconds
//   since 1970), play time (int32, seconds), save counter (uint16), RecordCode1, RecordCode2
//   (int32), then texts 1-3, each UTF-16LE followed by a 16-bit 0. The body (the snapshot) follows.
//   Readers end a text at a 0 or a line feed, so the writer never puts either inside a text.
//   Every file is written whole to a temporary file beside its name and then renamed over it, so a
//   failed or interrupted write leaves the previous file as it was.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class TStream;

struct TSaveSlotInfo {
    // The resolved file name; empty when the scan found no valid file.
    std::u16string path;
    int32_t saveTime = 0;
    int32_t playTime = 0;
    uint16_t saveCounter = 0;
    int32_t recordCode1 = 0;
    int32_t recordCode2 = 0;
    std::u16string text1;
    std::u16string text2;
    std::u16string text3;

    bool operator==(const TSaveSlotInfo&) const = default;
};

namespace save_files {

// The header's fixed fields after N and the three terminators: 4 + 4 + 2 + 4 + 4 + 3 x 2 bytes.
constexpr int32_t kFixedHeaderBytes = 24;

// N of the header: 24 + 2 x the characters of the three texts as the writer stores them.
int32_t HeaderLength(const TSaveSlotInfo& info);
// Writes the header of the slot file (magic to the last text's terminator). A 0 or line feed inside
// a text is written as a blank, so that the text reads back whole. False when a write came short.
bool WriteSlotHeader(TStream& stream, const TSaveSlotInfo& info);
// Reads a header written by WriteSlotHeader (path untouched) and leaves the stream at the body.
// False for a foreign file, one cut short, or one whose length field disagrees with its texts.
bool ReadSlotHeader(TStream& stream, TSaveSlotInfo& info);
// The pattern ("save\save%02d.sav") formatted with the file number.
std::u16string FormatSlotName(std::u16string_view pattern, int32_t fileNumber);
// The folder part of a path: the text before its last '\' or '/'; empty when there is none.
std::u16string FolderOf(std::u16string_view path);
// The temporary file a replacing write goes through: the path with ".tmp" appended.
std::u16string TemporaryNameOf(std::u16string_view path);
// Creates the folders of the path, lets `write` fill a temporary file beside it and renames that
// over the path. False (the old file untouched, no temporary file left) when any step fails,
// `write` included: it answers whether everything it wrote was written.
bool WriteFileReplacing(std::u16string_view path, const std::function<bool(TStream&)>& write);
// The same with the bytes given.
bool WriteFileReplacing(std::u16string_view path, const void* data, size_t size);

}  // namespace save_files
