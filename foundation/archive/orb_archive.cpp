/*
 * Answers queries about an archive's entries and turns raw directory bytes into the records and
 * names behind those answers. A query opens the archive on first use and then reads directory_,
 * the table shared by all steps here. To fill it, ReadContainerHeader finds the header, a
 * version-specific parser checks the CRC and unpacks the body if needed, and ParseEntries splits
 * the result. Malformed bytes raise an exception that the directory parsers do not catch, so they
 * belong inside Guarded, as ExtractFramed does for extraction.
 */
#include "foundation/archive/orb_archive.h"

#include "foundation/archive/orb_crc32.h"
#include "foundation/archive/orb_file_stream.h"

#include "foundation/archive/orb_stream.h"
#include "foundation/core/byte_order.h"

int32_t OrbArchive::GetCount() {
    if (!open_ && !Open()) return 0;
    return directory_.Count();
}

const OrbEntryRecord* OrbArchive::Record(int32_t index) {
    if (!open_ && !Open()) return nullptr;
    if (index < 0 || index >= directory_.Count()) return nullptr;
    return &directory_.records[static_cast<size_t>(index)];
}

std::string OrbArchive::GetName(int32_t index) {
    // Record supplies the lazy open and the range check. ParseEntries fills names before records,
    // so an index valid for records is valid here too.
    if (Record(index) == nullptr) return {};
    return directory_.names[static_cast<size_t>(index)];
}

uint32_t OrbArchive::GetCrc(int32_t index) {
    const OrbEntryRecord* r = Record(index);
    return r ? r->crc : 0;
}

uint64_t OrbArchive::GetPackedSize(int32_t index) {
    const OrbEntryRecord* r = Record(index);
    return r ? r->storedSize : 0;
}

uint64_t OrbArchive::GetSize(int32_t index) {
    const OrbEntryRecord* r = Record(index);
    return r ? r->size : 0;
}

uint64_t OrbArchive::GetTime(int32_t index) {
    const OrbEntryRecord* r = Record(index);
    return r ? r->time : 0;
}

bool OrbArchive::Report(uint32_t code, const std::string& name) {
    // Without a callback the code alone decides: a CRC mismatch stops, an extraction begin does
    // not. With one, only its answer counts.
    if (!error_) return !OrbIsInformationalReport(code);
    return error_(code, name, this) != 0;
}

void OrbArchive::Progress(uint64_t produced, uint64_t total) {
    if (progress_) progress_(produced, total, this);
}

namespace orb_directory {

OrbEntryRecord ParseStoredRecord(const uint8_t* record, uint32_t& flags) {
    flags = LoadLe32(record);
    OrbEntryRecord r;
    r.crc = LoadLe32(record + 4);
    // Both sizes are 32-bit in this layout and widen to 64 bits; bytes 8 to 11 of the record are
    // not read.
    r.storedSize = LoadLe32(record + 12);
    r.size = LoadLe32(record + 16);
    r.extra = LoadLe32(record + 20);
    r.time = LoadLe64(record + 24);
    return r;
}

OrbEntryRecord ParseMemoryRecord(const uint8_t* record) {
    OrbEntryRecord r;
    r.crc = LoadLe32(record);
    r.extra = LoadLe32(record + 4);
    r.time = LoadLe64(record + 8);
    r.size = LoadLe64(record + 16);
    r.storedSize = LoadLe64(record + 24);
    return r;
}

std::vector<std::string> ParseNames(const uint8_t* area, size_t size, size_t count, bool alwaysLong) {
    std::vector<std::string> names;
    names.reserve(count);
    size_t pos = 0;
    for (size_t i = 0; i < count; ++i) {
        if (pos >= size) OrbThrowDataError();
        size_t length = area[pos];
        // The second byte selects the prefix form. Bytes 2C 01 give a two-byte length of 300,
        // while 05 61 gives length 5 with 'a' as the first character. Unless alwaysLong is set, a
        // two-byte length therefore cannot exceed 0x1FFF.
        const bool twoBytes = alwaysLong || (pos + 1 < size && area[pos + 1] < 0x20);
        if (twoBytes) {
            if (size - pos < 2) OrbThrowDataError();
            length = LoadLe16(area + pos);
            pos += 2;
        } else {
            pos += 1;
        }
        // Comparing with the bytes left avoids a sum that could wrap; pos never passes size.
        if (length > size - pos) OrbThrowDataError();
        names.emplace_back(reinterpret_cast<const char*>(area + pos), length);
        pos += length;
    }
    return names;
}

std::vector<uint64_t> EntryOffsets(const OrbDirectory& directory, uint64_t dataStart) {
    std::vector<uint64_t> offsets(directory.records.size());
    uint64_t offset = dataStart;
    for (size_t i = 0; i < directory.records.size(); ++i) {
        offsets[i] = offset;
        // Tested before adding, since the unsigned sum would wrap silently. With dataStart 100 and
        // stored sizes 10 and 20, the offsets are 100 and 110.
        if (directory.records[i].storedSize > UINT64_MAX - offset) OrbThrowDataError();
        offset += directory.records[i].storedSize;
    }
    return offsets;
}

void ParseEntries(const uint8_t* bytes, size_t size, int32_t count, bool memoryRecords,
                  OrbDirectory& directory) {
    directory.Clear();
    if (count <= 0) return;
    // Widened to 64 bits so the product cannot wrap. Three records put the names at byte 96, and
    // the check below also bounds the reservations by the real input size.
    const uint64_t recordBytes = uint64_t{static_cast<uint32_t>(count)} * 32;
    if (recordBytes > size) OrbThrowDataError();
    const size_t n = static_cast<size_t>(count);
    directory.names =
        ParseNames(bytes + recordBytes, size - static_cast<size_t>(recordBytes), n, memoryRecords);
    directory.records.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        uint32_t flags = 0;
        const uint8_t* p = bytes + i * 32;
        directory.records.push_back(memoryRecords ? ParseMemoryRecord(p) : ParseStoredRecord(p, flags));
        // Memory records carry no flag word, so they add 0 here.
        directory.flags |= flags;
        directory.totalSize += directory.records.back().size;
    }
}

}  // namespace orb_directory

bool OrbArchive::ExtractFramed(int32_t index, const std::function<bool()>& extract) {
    if (!open_ && !Open()) return false;
    if (index < 0 || index >= directory_.Count()) return false;
    // This reference points into directory_, which must not be rebuilt while the extraction runs.
    const std::string& name = directory_.names[static_cast<size_t>(index)];
    // The answer is ignored, so a callback cannot cancel from the begin report.
    Report(kOrbReportExtractBegin, name);
    if (directory_.records[static_cast<size_t>(index)].size >= (1ull << 32)) {
        Report(kOrbReportTooLarge, name);
        return false;
    }
    if (!Guarded(extract)) return false;
    Report(kOrbReportExtractEnd, name);
    return true;
}

bool OrbArchive::ReadContainerHeader(OrbFileStream& file, char kind, uint8_t header[16], uint64_t& position,
                                     bool& extended) {
    auto hasPrefix = [kind](const uint8_t* bytes) {
        return bytes[0] == 'G' && bytes[1] == 'C' && bytes[2] == kind;
    };
    uint8_t first[16];
    if (!file.Seek(0) || file.Read(first, 16) != 16 || !hasPrefix(first)) return false;
    position = 0;
    extended = first[3] == 'X';
    if (extended) {
        if (LoadLe32(first + 4) != 0) {
            Report(kOrbReportBadHeader);
            return false;
        }
        // The header is read again at this position, or at 0 for a plain file, so both cases share
        // the final prefix check. Only one X record is followed.
        position = LoadLe64(first + 8);
    }
    return file.Seek(position) && file.Read(header, 16) == 16 && hasPrefix(header);
}

bool OrbArchive::ParseVersion0Directory(
    const uint8_t* header, const std::vector<uint8_t>& body, uint32_t flags, int32_t count,
    const std::function<std::vector<uint8_t>(const uint8_t*, size_t, uint32_t)>& unpack) {
    if (flags & 2) {
        if (body.size() < 4) OrbThrowDataError();
        const OrbCrc32 crc;
        // The header's CRC seeds the body's. In a 100-byte body, bytes 0 to 95 are covered and 96
        // to 99 hold the stored value. A callback answering 0 lets parsing continue despite a
        // mismatch.
        const uint32_t computed = crc.Update(body.data(), body.size() - 4, crc.Compute(header, 16));
        if (computed != LoadLe32(body.data() + body.size() - 4) && Report(kOrbReportDirectoryCrc))
            return false;
    }
    if (flags & 1) {
        if (body.size() < 4) OrbThrowDataError();
        const std::vector<uint8_t> plain = unpack(body.data() + 4, body.size() - 4, LoadLe32(body.data()));
        orb_directory::ParseEntries(plain.data(), plain.size(), count, false, directory_);
    } else {
        orb_directory::ParseEntries(body.data(), body.size(), count, false, directory_);
    }
    return true;
}

bool OrbArchive::ParseVersion3Directory(
    std::vector<uint8_t>& directory, uint32_t flags,
    const std::function<std::vector<uint8_t>(const uint8_t*, size_t, uint32_t)>& unpack) {
    // Needs at least 32 bytes in directory. The CRC was computed with its own field zero, so the
    // field is saved and then cleared; the caller's buffer stays changed.
    const uint32_t storedCrc = LoadLe32(directory.data() + 20);
    StoreLe32(directory.data() + 20, 0);
    if (OrbCrc32().Compute(directory.data(), directory.size()) != storedCrc && Report(kOrbReportDirectoryCrc))
        return false;
    const int32_t count = static_cast<int32_t>(LoadLe32(directory.data() + 24));
    const uint8_t* body = directory.data() + 32;
    const size_t bodySize = directory.size() - 32;
    if (flags & 1) {
        if (bodySize < 8) OrbThrowDataError();
        // The first four body bytes go to unpack as its third argument, the next four are skipped,
        // and packed data starts at byte 8, not 4 as in version 0.
        const std::vector<uint8_t> plain = unpack(body + 8, bodySize - 8, LoadLe32(body));
        orb_directory::ParseEntries(plain.data(), plain.size(), count, true, directory_);
    } else {
        orb_directory::ParseEntries(body, bodySize, count, true, directory_);
    }
    return true;
}
