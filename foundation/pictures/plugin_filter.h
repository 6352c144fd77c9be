#pragma once
// Picture and archive filters. Every filter answers one call set of eight calls (GetPluginInfo,
// IsSupported, GetPictureInfo, GetPicture, GetPreview, GetArchiveInfo, GetFileInfo, GetFile).
// TPluginFilter on its own wraps an external plug-in library (a .so exporting that call set, see
// plugin_filter_abi.h); the built-in filters derive from TPictureFilter or TArchiveFilter and
// implement the calls in the program. The file manager speaks to filters only through the call set.
//
// Pictures travel as two movable memory blocks: the bitmap-information block (a 40-byte Windows
// bitmap header followed by its colour table or three channel masks) and the pixel rows. Archive
// listings travel as arrays of 828-byte ArchiveFileInfo records.
//
// Calls answer result codes and never throw. What a call hands out belongs to the caller.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/core/stream.h"
#include "foundation/pictures/dib.h"
#include "foundation/pictures/plugin_filter_abi.h"
#include "platform/files/files.h"
#include "platform/memory/memory_handle.h"

using MemBlock = std::unique_ptr<platform::MemHandle>;

// ---- result codes and flags of the call set ----

constexpr int32_t kPluginSuccess = 0;
constexpr int32_t kPluginNotSupported = -1;
constexpr int32_t kPluginBadData = 2;
constexpr int32_t kPluginNoMemory = 4;
constexpr int32_t kPluginNotFound = 6;

constexpr uint32_t kPluginInputFile = TESSALY_INPUT_FILE;
constexpr uint32_t kPluginInputMemory = TESSALY_INPUT_MEMORY;
constexpr uint32_t kPluginOutputFile = TESSALY_OUTPUT_FILE << 8;
constexpr uint32_t kPluginOutputMemory = TESSALY_OUTPUT_MEMORY << 8;
constexpr uint32_t kPluginIgnoreCase = TESSALY_FLAG_IGNORE_CASE;

inline uint32_t PluginInputKind(uint32_t flag) {
    return flag & 7;
}
inline uint32_t PluginOutputKind(uint32_t flag) {
    return (flag >> 8) & 7;
}

// ---- archive file records ----

// One archive entry as the call set describes it. Stored as 828 little-endian bytes: method (8),
// position, packed size, size, time (4 each), path and name (200 UTF-16 units each, zero-terminated),
// CRC-32 (4).
struct ArchiveFileInfo {
    static constexpr size_t kSize = TESSALY_FILE_INFO_SIZE;
    static constexpr size_t kTextUnits = TESSALY_FILE_INFO_TEXT_UNITS;

    std::array<char, 8> method{};  // ASCII, zero-padded; a first byte of 0 means no entry
    uint32_t position = 0;
    uint32_t packedSize = 0;
    uint32_t size = 0;
    int32_t time = 0;
    std::u16string path;  // folder part with its trailing separator (at most 199 units)
    std::u16string name;  // the rest of the stored name (at most 199 units)
    uint32_t crc = 0;

    bool IsEmpty() const { return method[0] == 0; }
    std::u16string FullName() const { return path + name; }
    void SetMethod(std::string_view tag);
    // Writes the 828 bytes; path and name are cut to 199 units and terminated.
    void Store(uint8_t* out) const;
    // Reads 828 bytes; a path or name without terminator ends after 199 units.
    static ArchiveFileInfo Load(const uint8_t* in);
};

// The number of whole records in a listing block.
size_t ListingRecordCount(const platform::MemHandle* listing);

// ---- what IsSupported looks at ----

// The first bytes of the data (a zero-padded header buffer), or an open file positioned at the start
// of the data from which the filter reads what it needs itself (advancing the file).
class PluginData {
  public:
    static PluginData Header(const uint8_t* bytes, size_t length) {
        return PluginData(bytes, length, nullptr);
    }
    static PluginData OpenFile(platform::File& file) { return PluginData(nullptr, 0, &file); }

    bool IsFile() const { return file_ != nullptr; }
    const uint8_t* Bytes() const { return bytes_; }
    size_t Length() const { return length_; }
    platform::File* File() const { return file_; }
    // The first `count` bytes into out; false when fewer are there.
    bool Read(uint8_t* out, size_t count) const;

  private:
    PluginData(const uint8_t* bytes, size_t length, platform::File* file)
        : bytes_(bytes), length_(length), file_(file) {}

    const uint8_t* bytes_;
    size_t length_;
    platform::File* file_;
};

// Where GetFile puts an entry: `block` for output kind memory, the file `fileName` (Windows form) for
// output kind file.
struct FileDestination {
    std::u16string fileName;
    MemBlock block;
};

// ---- pictures ----

// The largest pixel block a picture filter allocates (and the largest width or height), so that a
// damaged header cannot ask for gigabytes. Process-wide; tests and the fuzzer lower it.
constexpr uint64_t kDefaultMaxPictureBytes = 256ull << 20;
constexpr int32_t kMaxPictureDimension = 32767;
uint64_t MaxPictureBytes();
void SetMaxPictureBytes(uint64_t bytes);

// Bytes of one pixel row: whole 32-bit words.
inline uint64_t DibRowBytes(uint64_t width, uint32_t bitCount) {
    return (width * bitCount + 31) / 32 * 4;
}

// Whether a bitmap-information block and a pixel block describe one picture the engine can read: a
// header of at least 40 bytes with a sane size, width, height, bit count (1, 2, 4, 8, 16, 24, 32)
// and compression (none, or bit fields for 16 and 32 bits), the colour table and masks inside the
// information block, the rows inside the pixel block, and no more than MaxPictureBytes of rows.
bool PictureBlocksAgree(const platform::MemHandle* info, const platform::MemHandle* bits);

// ---- the filter base ----

class TPluginFilter {
  public:
    static constexpr int32_t kTypeNone = -1;
    static constexpr int32_t kTypePicture = 0;
    static constexpr int32_t kTypeExport = 1;
    static constexpr int32_t kTypeArchive = 2;
    static constexpr size_t kVersionUnits = 10;
    static constexpr size_t kFileNameUnits = 256;

    TPluginFilter() = default;
    virtual ~TPluginFilter();
    TPluginFilter(const TPluginFilter&) = delete;
    TPluginFilter& operator=(const TPluginFilter&) = delete;

    // Loads the plug-in `fileName` from `folder`: the folder must be the program's plug-in folder
    // (an absolute name, see SetPluginFolder) and the file name a plain name; anything else, a
    // library that does not load, or one whose version text or exports do not fit is refused with 0
    // (and freed). Built-in filters answer 1 and do nothing.
    virtual int32_t Load(std::u16string_view folder, std::u16string_view fileName);
    virtual int32_t GetType() const { return type_; }

    // The call set. In TPluginFilter itself each call goes to the loaded library, and answers -1
    // without calling it when the type does not fit or the function is not bound.
    // Info 0 version text, 1 name and banner, 2 file pattern, 3 description; at most length - 1 units
    // and a NUL; answers the info number, 0 for another number.
    virtual int32_t GetPluginInfo(int32_t info, char16_t* buffer, int32_t length);
    // Non-zero when the filter reads the data. The name is a hint only.
    virtual int32_t IsSupported(const char16_t* name, const PluginData& data);
    virtual int32_t GetPictureInfo(const void* buffer, int64_t length, uint32_t flag,
                                   TessalyPictureInfo* info);
    // Input kind file: `buffer` is a file name (const char16_t*, Windows form) and `length` the byte
    // offset of the picture in it; input kind memory: `buffer` points to `length` bytes.
    virtual int32_t GetPicture(const void* buffer, int64_t length, uint32_t flag, MemBlock& info,
                               MemBlock& bits, TessalyProgressCallback progress, intptr_t user);
    virtual int32_t GetPreview(const void* buffer, int64_t length, uint32_t flag, MemBlock& info,
                               MemBlock& bits, TessalyProgressCallback progress, intptr_t user);
    virtual int32_t GetArchiveInfo(const void* buffer, int64_t length, uint32_t flag, MemBlock& listing);
    virtual int32_t GetFileInfo(const void* buffer, int64_t length, const char16_t* name, uint32_t flag,
                                ArchiveFileInfo& record);
    // Input kind file: `source` is the archive's name and `length` the entry's position from its
    // record; input kind memory: `source` is the entry's data inside an archive in memory and `length`
    // the bytes available from there.
    virtual int32_t GetFile(const void* source, int64_t length, FileDestination& destination, uint32_t flag,
                            TessalyProgressCallback progress, intptr_t user);

    const std::u16string& GetVersion() const { return version_; }
    const std::u16string& GetFileName() const { return fileName_; }
    bool IsLoaded() const { return module_ != nullptr; }

    // The one folder plug-ins are loaded from (Windows form). The default is the folder "plugin"
    // beside the program. One setting for the whole process, read and set under a lock, so plug-ins
    // may be loaded on any thread.
    static std::u16string PluginFolder();
    static void SetPluginFolder(std::u16string folder);

  protected:
    // Built-in filters: their fixed type, file name and version text.
    TPluginFilter(int32_t type, std::u16string fileName, std::u16string version)
        : version_(std::move(version)), fileName_(std::move(fileName)), type_(type) {}

    // GetPluginInfo of a built-in: copies texts[info] (info 0-3).
    static int32_t CopyInfoText(const char16_t* const texts[4], int32_t info, char16_t* buffer,
                                int32_t length);

  private:
    struct Calls {
        TessalyGetPluginInfo getPluginInfo = nullptr;
        TessalyIsSupported isSupported = nullptr;
        TessalyGetPictureInfo getPictureInfo = nullptr;
        TessalyGetPicture getPicture = nullptr;
        TessalyGetPreview getPreview = nullptr;
        TessalyGetArchiveInfo getArchiveInfo = nullptr;
        TessalyGetFileInfo getFileInfo = nullptr;
        TessalyGetFile getFile = nullptr;
    };

    void Unload();
    bool BindCalls();
    int32_t CallPictureFunction(TessalyGetPicture function, const void* buffer, int64_t length, uint32_t flag,
                                MemBlock& info, MemBlock& bits, TessalyProgressCallback progress,
                                intptr_t user);

    Calls calls_;
    std::u16string version_;
    std::u16string fileName_;
    int32_t type_ = kTypeNone;
    void* module_ = nullptr;
};

// The common base of the built-in picture filters: GetPicture reads through a stream and decodes
// with Decode; GetPictureInfo and GetPreview answer -1.
class TPictureFilter : public TPluginFilter {
  public:
    int32_t Load(std::u16string_view, std::u16string_view) override { return 1; }
    int32_t GetPictureInfo(const void*, int64_t, uint32_t, TessalyPictureInfo*) override {
        return kPluginNotSupported;
    }
    int32_t GetPicture(const void* buffer, int64_t length, uint32_t flag, MemBlock& info, MemBlock& bits,
                       TessalyProgressCallback progress, intptr_t user) override;
    int32_t GetPreview(const void*, int64_t, uint32_t, MemBlock&, MemBlock&, TessalyProgressCallback,
                       intptr_t) override {
        return kPluginNotSupported;
    }

    // Decodes the picture that starts at the stream's position: 0 with both blocks handed out, or a
    // result code with nothing handed out.
    virtual int32_t Decode(TStream& stream, MemBlock& info, MemBlock& bits) = 0;
    // Decode into a new top-down copy; null on failure.
    virtual std::unique_ptr<TDib> DecodeStreamToDib(TStream& stream);
    // GetPicture from the file at offset 0, then behind a 128-byte wrapper; null when both fail.
    virtual std::unique_ptr<TDib> DecodeFileToDib(std::u16string_view name);

  protected:
    TPictureFilter(std::u16string fileName) : TPluginFilter(kTypePicture, std::move(fileName), u"00IN") {}
};

// The common base of the built-in archive filters. GetArchiveInfo, GetFileInfo and GetFile work on
// archives named by file (input kind memory answers -1) and remember the archive last asked about:
// a call for the same name and offset works on the archive already current.
class TArchiveFilter : public TPluginFilter {
  public:
    int32_t Load(std::u16string_view, std::u16string_view) override { return 1; }
    int32_t GetArchiveInfo(const void* buffer, int64_t length, uint32_t flag, MemBlock& listing) override;
    int32_t GetFileInfo(const void* buffer, int64_t length, const char16_t* name, uint32_t flag,
                        ArchiveFileInfo& record) override;
    int32_t GetFile(const void* source, int64_t length, FileDestination& destination, uint32_t flag,
                    TessalyProgressCallback progress, intptr_t user) override;

    // A null archive name means the archive already current.
    virtual int32_t ListArchive(const char16_t* archive, int64_t offset, MemBlock& listing) = 0;
    virtual int32_t FindEntry(const char16_t* archive, int64_t offset, const char16_t* name, uint32_t flag,
                              ArchiveFileInfo& record) = 0;
    // Extract the entry at `position` of the archive named (opened first), or of the current archive
    // when the name is null.
    virtual int32_t ExtractToMemory(const char16_t* archive, int64_t position, MemBlock& block,
                                    TessalyProgressCallback progress, intptr_t user) = 0;
    virtual int32_t ExtractToStream(const char16_t* archive, int64_t position, TStream& stream,
                                    TessalyProgressCallback progress, intptr_t user) = 0;

  protected:
    TArchiveFilter(std::u16string fileName) : TPluginFilter(kTypeArchive, std::move(fileName), u"00AM") {}

    // Remembers the archive: answers the name to pass on (null when it is the current one).
    const char16_t* Remember(const char16_t* archive, int64_t offset);
    // Forgets the remembered archive, so that the next call opens it again (after it could not be
    // opened, or when the filter's settings change).
    void Forget() { remembered_ = false; }

  private:
    bool remembered_ = false;
    std::u16string lastArchive_;
    int64_t lastOffset_ = 0;
};
