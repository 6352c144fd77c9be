#pragma once
// What the two archive readers (GCA and GCE) share: the public face with its callbacks and lazy
// queries, the report codes, and the parsing of directory records and names.
//
// All text is narrow, in the process's ANSI code page. Entry numbers are 0-based.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "foundation/archive/orb_stream.h"

class OrbArchive;
class OrbFileStream;

// (bytes produced so far, total bytes to produce, the reader); the answer is ignored.
using OrbProgressCallback = std::function<int(uint64_t produced, uint64_t total, OrbArchive* archive)>;
// (report code, the entry's name or empty text, the reader); non-zero stops the operation.
using OrbErrorCallback = std::function<int(uint32_t code, const std::string& name, OrbArchive* archive)>;

// Report codes passed to the error callback.
constexpr uint32_t kOrbReportBadHeader = 0x0C800400;
constexpr uint32_t kOrbReportNoPassword = 0x04240400;
constexpr uint32_t kOrbReportWrongPassword = 0x0C240400;
constexpr uint32_t kOrbReportDirectoryCrc = 0x0C200400;
constexpr uint32_t kOrbReportSolidIndex = 0x08840400;
constexpr uint32_t kOrbReportExtractBegin = 0x040A0800;
constexpr uint32_t kOrbReportTooLarge = 0x0C880800;
constexpr uint32_t kOrbReportEntryCrc = 0x0C200800;
constexpr uint32_t kOrbReportExtractEnd = 0x040B0800;

// Reports that only inform: without an error callback they go on (every other report stops).
constexpr bool OrbIsInformationalReport(uint32_t code) {
    return code == kOrbReportSolidIndex || code == kOrbReportExtractBegin || code == kOrbReportExtractEnd;
}

// One entry as the readers keep it (the 32-byte in-memory record and the name).
struct OrbEntryRecord {
    uint32_t crc = 0;
    uint32_t extra = 0;       // kept from the directory; no operation reads it
    uint64_t time = 0;        // FILETIME: 100 ns units since 1601-01-01 UTC
    uint64_t size = 0;        // data size
    uint64_t storedSize = 0;  // bytes in the data area
};

struct OrbDirectory {
    std::vector<std::string> names;
    std::vector<OrbEntryRecord> records;
    // OR of the stored records' flag words (GCA0/GCA1, GCE0/GCE1).
    uint32_t flags = 0;
    uint64_t totalSize = 0;

    int32_t Count() const { return static_cast<int32_t>(records.size()); }
    void Clear() { *this = OrbDirectory{}; }
};

class OrbArchive {
  public:
    OrbArchive() = default;
    virtual ~OrbArchive() = default;
    OrbArchive(const OrbArchive&) = delete;
    OrbArchive& operator=(const OrbArchive&) = delete;

    // Work buffers, allocated once per reader; true when every allocation succeeded.
    virtual bool AllocateBuffers() = 0;
    // Close, then free the work buffers.
    virtual void Release() = 0;
    // Stores the archive path; the next query opens it again.
    virtual void SetPath(const std::string& path) = 0;
    // Opens and parses the archive. A damaged archive fails the open (see LastErrorCode).
    virtual bool Open() = 0;
    virtual void Close() = 0;
    // Writes the entry's data (GetSize bytes) into the buffer. Damaged data fails the extraction
    // (see LastErrorCode); the buffer may then hold part of the data.
    virtual bool ExtractToMemory(int32_t index, void* buffer) = 0;

    void SetProgressCallback(OrbProgressCallback callback) { progress_ = std::move(callback); }
    void SetErrorCallback(OrbErrorCallback callback) { error_ = std::move(callback); }

    // Queries open the archive first when it is not open; they answer 0 or an empty text when it
    // cannot be opened or the index is out of range.
    int32_t GetCount();
    std::string GetName(int32_t index);
    uint32_t GetCrc(int32_t index);
    uint64_t GetPackedSize(int32_t index);
    uint64_t GetSize(int32_t index);
    uint64_t GetTime(int32_t index);
    bool IsOpen() const { return open_; }

    // The OrbException code (5 damaged data or short read, 6 short write) that ended the last open
    // or extraction; 0 when it succeeded or failed for another reason.
    uint32_t LastErrorCode() const { return lastError_; }

  protected:
    // True when the report stops the operation.
    bool Report(uint32_t code, const std::string& name = {});
    void Progress(uint64_t produced, uint64_t total);
    // The entry table after a lazy open; null when the archive cannot be opened or the index is out
    // of range.
    const OrbEntryRecord* Record(int32_t index);

    // Runs one step of a reader: an OrbException or a failed allocation ends it with false and
    // leaves the exception's code in LastErrorCode.
    template <typename Step>
    bool Guarded(Step&& step) {
        lastError_ = 0;
        try {
            return step();
        } catch (const OrbException& e) {
            lastError_ = e.GetCode();
        } catch (const std::bad_alloc&) {
        }
        return false;
    }
    // Reads the 16-byte container header of a GCA or GCE file (kind 'A' or 'E': the prefix "GCA" or
    // "GCE"), following a leading X record ("GCAX"/"GCEX") to where the header stands. False when
    // the file has no such header; a damaged X record is also reported.
    bool ReadContainerHeader(OrbFileStream& file, char kind, uint8_t header[16], uint64_t& position,
                             bool& extended);
    // The rest of a version-3 directory once its bytes are in memory (and deciphered): the CRC
    // check (reported; a stopping report fails), then the entries, plain or packed (flag bit 0),
    // with `unpack` turning a packed body into plain bytes. False when stopped.
    bool ParseVersion3Directory(
        std::vector<uint8_t>& directory, uint32_t flags,
        const std::function<std::vector<uint8_t>(const uint8_t*, size_t, uint32_t)>& unpack);
    // The same for a version-0/1 directory body read after its 16-byte header: the CRC over header
    // and body (flag bit 1, the CRC in the body's last four bytes), then `count` entries, plain or
    // packed (flag bit 0). False when stopped.
    bool ParseVersion0Directory(
        const uint8_t* header, const std::vector<uint8_t>& body, uint32_t flags, int32_t count,
        const std::function<std::vector<uint8_t>(const uint8_t*, size_t, uint32_t)>& unpack);
    // The frame of every extraction: the lazy open, the index check, the begin and end reports, the
    // refusal of entries of 4 GiB or more, and the guarded extraction itself.
    bool ExtractFramed(int32_t index, const std::function<bool()>& extract);

    OrbDirectory directory_;
    bool open_ = false;
    uint32_t lastError_ = 0;

  private:
    OrbProgressCallback progress_;
    OrbErrorCallback error_;
};

// Directory parsing shared by the readers; every violation throws OrbException 5.
namespace orb_directory {

// Stored record of GCA0/GCA1/GCE0/GCE1: +0 flags, +4 CRC, +12 stored size, +16 data size,
// +20 kept value, +24 FILETIME.
OrbEntryRecord ParseStoredRecord(const uint8_t* record, uint32_t& flags);
// In-memory record as GCA3/GCE3 store it: CRC, kept value, FILETIME, data size, stored size.
OrbEntryRecord ParseMemoryRecord(const uint8_t* record);
// Names in entry order from area[0, size): a one-byte length prefix, or a two-byte one (low byte
// first) when the byte after the first is below 0x20 or `alwaysLong` is set.
std::vector<std::string> ParseNames(const uint8_t* area, size_t size, size_t count, bool alwaysLong);
// Records (count x 32 bytes) and then names from the decoded directory bytes.
void ParseEntries(const uint8_t* bytes, size_t size, int32_t count, bool memoryRecords,
                  OrbDirectory& directory);

// Where each entry's stored bytes begin when the entries lie one after another from dataStart;
// sizes whose sum would wrap are a data error.
std::vector<uint64_t> EntryOffsets(const OrbDirectory& directory, uint64_t dataStart);

}  // namespace orb_directory
