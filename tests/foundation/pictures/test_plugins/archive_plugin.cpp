// A test archive plug-in reading the "TPAK" format, from a file and from memory:
//   "TPAK", entry count (u32), then per entry: name length in UTF-16 units (u16), the name
//   (UTF-16LE, '\' between folders), a behaviour byte, the data size (u32) and the data.
// A record's position is the offset of the entry's size field, so GetFile finds the entry both in a
// file and in memory. GetFileInfo finds the entry whose whole name is the wanted name or the start of
// it up to a separator (so a path through an archive inside this archive finds the inner archive).
// The behaviour byte makes an entry misreport itself, to test the engine's checks:
//   1 position far past the archive, 2 a name longer than the one asked for,
//   3 extracted into a block 16 bytes larger than the entry, 4 a size larger than the data.

#include "tests/foundation/pictures/test_plugins/plugin_common.h"

using namespace test_plugin;

namespace {

const char16_t* const kInfo[4] = {u"00AM", u"Test archive plug-in", u"*.TPAK", u"Test archives"};

struct Entry {
    std::u16string name;
    uint8_t behaviour = 0;
    uint32_t position = 0;  // offset of the size field
    uint32_t size = 0;
};

bool ParseArchive(const uint8_t* data, size_t size, std::vector<Entry>& entries) {
    if (size < 8 || std::memcmp(data, "TPAK", 4) != 0) return false;
    const uint32_t count = Load32(data + 4);
    size_t at = 8;
    for (uint32_t i = 0; i < count; ++i) {
        if (size - at < 2) return false;
        const size_t units = static_cast<size_t>(data[at] | (data[at + 1] << 8));
        at += 2;
        if (size - at < units * 2 + 5) return false;
        Entry entry;
        for (size_t u = 0; u < units; ++u)
            entry.name += static_cast<char16_t>(data[at + 2 * u] | (data[at + 2 * u + 1] << 8));
        at += units * 2;
        entry.behaviour = data[at++];
        entry.position = static_cast<uint32_t>(at);
        entry.size = Load32(data + at);
        at += 4;
        if (size - at < entry.size) return false;
        at += entry.size;
        entries.push_back(entry);
    }
    return true;
}

bool LoadInput(const void* buffer, int64_t length, uint32_t flag, std::vector<uint8_t>& storage,
               const uint8_t*& data, size_t& size) {
    if ((flag & 7) == TESSALY_INPUT_FILE) {
        if (!ReadFile(static_cast<const char16_t*>(buffer), length, storage)) return false;
        data = storage.data();
        size = storage.size();
        return true;
    }
    if ((flag & 7) != TESSALY_INPUT_MEMORY || length < 0) return false;
    data = static_cast<const uint8_t*>(buffer);
    size = static_cast<size_t>(length);
    return true;
}

char16_t Fold(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
}
bool IsSeparator(char16_t c) {
    return c == u'\\' || c == u'/';
}

bool SameUnit(char16_t a, char16_t b, bool ignoreCase) {
    if (IsSeparator(a) && IsSeparator(b)) return true;
    return ignoreCase ? Fold(a) == Fold(b) : a == b;
}

// The entry's whole name is the wanted name, or its start followed by a separator.
bool Matches(const std::u16string& stored, const char16_t* wanted, bool ignoreCase) {
    size_t i = 0;
    for (; i < stored.size(); ++i) {
        if (!wanted[i] || !SameUnit(stored[i], wanted[i], ignoreCase)) return false;
    }
    return wanted[i] == 0 || IsSeparator(wanted[i]);
}

void WriteText(uint8_t* out, const std::u16string& text) {
    for (size_t i = 0; i < text.size() && i < TESSALY_FILE_INFO_TEXT_UNITS - 1; ++i)
        Store16(out + 2 * i, text[i]);
}

void WriteRecord(const Entry& entry, uint8_t* record) {
    std::memset(record, 0, TESSALY_FILE_INFO_SIZE);
    std::memcpy(record, "TPAK", 4);
    Store32(record + 8, entry.behaviour == 1 ? 0x7FFFFFF0u : entry.position);
    Store32(record + 12, entry.size);
    Store32(record + 16, entry.behaviour == 4 ? entry.size + 1000 : entry.size);
    Store32(record + 20, 1000000000u);
    std::u16string name = entry.name;
    if (entry.behaviour == 2) name += u"_longer_than_asked";
    const size_t split = name.find_last_of(u'\\');
    const size_t pathLength = split == std::u16string::npos ? 0 : split + 1;
    WriteText(record + 24, name.substr(0, pathLength));
    WriteText(record + 424, name.substr(pathLength));
    Store32(record + 824, 0x12345678u);
}

// The entry whose size field is at `position` in data[0, size).
int32_t Extract(const uint8_t* data, size_t size, size_t position, TessalyPluginDestination* destination,
                uint32_t flag, uint8_t behaviour) {
    if (position > size || size - position < 4) return 2;
    const uint32_t length = Load32(data + position);
    if (size - position - 4 < length) return 2;
    std::vector<uint8_t> bytes(data + position + 4, data + position + 4 + length);
    if (((flag >> 8) & 7) == TESSALY_OUTPUT_FILE) {
        FILE* f = std::fopen(ToUtf8(destination->file_name).c_str(), "wb");
        if (!f) return 6;
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        std::fclose(f);
        return written ? 0 : 6;
    }
    if (behaviour == 3) bytes.resize(bytes.size() + 16, 0xEE);
    return HandOut(bytes, &destination->block) ? 0 : 4;
}

}  // namespace

extern "C" {

int32_t GetPluginInfo(int32_t info, char16_t* buffer, int32_t length) {
    return CopyInfo(info, kInfo, buffer, length);
}

int32_t IsSupported(const char16_t*, const TessalyPluginSource* source) {
    uint8_t head[4];
    return SourceBytes(source, head, sizeof head) && std::memcmp(head, "TPAK", 4) == 0 ? 1 : 0;
}

int32_t GetArchiveInfo(const void* buffer, int64_t length, uint32_t flag, TessalyPluginBlock* listing) {
    std::vector<uint8_t> storage;
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (!buffer || !listing) return -1;
    if (!LoadInput(buffer, length, flag, storage, data, size)) return 6;
    std::vector<Entry> entries;
    if (!ParseArchive(data, size, entries)) return 2;
    std::vector<uint8_t> records((entries.size() + 1) * TESSALY_FILE_INFO_SIZE, 0);
    for (size_t i = 0; i < entries.size(); ++i)
        WriteRecord(entries[i], records.data() + i * TESSALY_FILE_INFO_SIZE);
    return HandOut(records, listing) ? 0 : 4;
}

int32_t GetFileInfo(const void* buffer, int64_t length, const char16_t* name, uint32_t flag,
                    uint8_t record[TESSALY_FILE_INFO_SIZE]) {
    std::vector<uint8_t> storage;
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (!buffer || !name || !record) return -1;
    if (!LoadInput(buffer, length, flag, storage, data, size)) return 6;
    std::vector<Entry> entries;
    if (!ParseArchive(data, size, entries)) return 2;
    for (const Entry& entry : entries) {
        if (!Matches(entry.name, name, (flag & TESSALY_FLAG_IGNORE_CASE) != 0)) continue;
        WriteRecord(entry, record);
        return 0;
    }
    return 6;
}

int32_t GetFile(const void* source, int64_t length, TessalyPluginDestination* destination, uint32_t flag,
                TessalyProgressCallback progress, intptr_t user) {
    if (!source || !destination || length < 0) return -1;
    if (progress && progress(0, 1, user) != 0) return 1;
    if ((flag & 7) == TESSALY_INPUT_MEMORY) {
        // The source points at the entry's size field.
        const uint8_t* at = static_cast<const uint8_t*>(source);
        return Extract(at, static_cast<size_t>(length), 0, destination, flag, 0);
    }
    if ((flag & 7) != TESSALY_INPUT_FILE) return -1;
    std::vector<uint8_t> bytes;
    if (!ReadFile(static_cast<const char16_t*>(source), 0, bytes)) return 6;
    std::vector<Entry> entries;
    if (!ParseArchive(bytes.data(), bytes.size(), entries)) return 2;
    for (const Entry& entry : entries) {
        if (entry.position == static_cast<uint64_t>(length)) {
            return Extract(bytes.data(), bytes.size(), entry.position, destination, flag, entry.behaviour);
        }
    }
    return 2;
}

}  // extern "C"
