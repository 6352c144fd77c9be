#pragma once
// The file manager: every file the engine reads goes through it. It turns a name into a path (alias
// prefix, base folder, rewrite rules), finds out whether the path is a plain file or an entry inside
// an archive file (also an archive inside an archive), opens a stream on either, and decodes pictures
// by offering the data to its filters until one accepts it.
//
// One instance per process (GetFileManager); main thread only. Failures are false or null results;
// nothing is thrown. What a call hands out (streams, memory blocks, pictures) belongs to the caller.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/core/stream.h"
#include "foundation/pictures/dib.h"
#include "foundation/pictures/plugin_filter.h"
#include "platform/files/files.h"

class TFileManager {
  public:
    // Header bytes offered to the filters' IsSupported.
    static constexpr size_t kArchiveHeaderBytes = 2176;
    static constexpr size_t kMemoryHeaderBytes = 4096;
    static constexpr size_t kFileHeaderBytes = 4352;
    // Pictures may sit behind a wrapper header of this many bytes.
    static constexpr size_t kWrapperBytes = 128;

    // Becomes the process's file manager.
    TFileManager();
    virtual ~TFileManager();
    TFileManager(const TFileManager&) = delete;
    TFileManager& operator=(const TFileManager&) = delete;

    // SetBaseFolder(GetProgramFolder()).
    virtual void ResetBaseFolder();
    // Stores the folder without one trailing backslash; an empty text turns joining off.
    virtual void SetBaseFolder(std::u16string_view folder);
    virtual std::u16string GetProgramFolder();
    virtual std::u16string GetBaseFolder() { return baseFolder_; }
    // Resolves the text in the buffer and writes the result back: at most capacity - 1 units and a
    // terminator. Answers the buffer.
    virtual char16_t* ResolveInto(char16_t* buffer, size_t capacity);
    // The alias prefix expanded, then joined to the base folder (CombinePath) when there is one.
    virtual std::u16string Resolve(std::u16string_view name);
    // Alias keys include their angle brackets ("<bg>") and are compared exactly.
    virtual void SetAlias(std::u16string key, std::u16string value);
    virtual void RemoveAlias(const std::u16string& key);
    virtual std::u16string GetAlias(const std::u16string& key);
    // A leading "<key>" replaced by the alias's value (an unknown key drops the prefix).
    virtual std::u16string ExpandAlias(std::u16string_view text);
    // Rewrite rules: tried in order before the plain name; the first that leads to an existing file
    // or entry wins.
    virtual void AddRewrite(std::u16string search, std::u16string replacement);
    virtual void RemoveRewrite(std::u16string_view search);
    // Whether the resolved name is an existing plain file (archive entries do not count).
    virtual bool Exists(std::u16string_view name);
    // The file's information (times, attributes, size, names); false when it is not found.
    virtual bool QueryFile(std::u16string_view name, TFindFileInfo& info);
    // A file stream on a plain file, or a memory stream over an archive entry; null when the name
    // leads to neither.
    virtual std::unique_ptr<TStream> OpenStream(std::u16string_view name);
    // The decoded picture as its two blocks (bitmap information with palette, pixel rows).
    virtual bool LoadPicture(std::u16string_view name, MemBlock& info, MemBlock& bits);
    // LoadPicture into a TDib that takes the blocks over.
    virtual std::unique_ptr<TDib> PictureToDib(std::u16string_view name);
    // Resolves the path and tries the rewrite rules, then the path itself, with ResolveArchivePath;
    // the path becomes the one that led somewhere.
    virtual bool ResolveWithRewrites(std::u16string& path, MemBlock& entryData, ArchiveFileInfo& entryRecord);
    // A plain file (no entry data, empty record), or a path whose leading part is an archive file and
    // whose rest names an entry in it (entry data: the whole extracted entry; record: its
    // description). Archives inside archives are followed through filters that read from memory.
    virtual bool ResolveArchivePath(std::u16string_view path, MemBlock& entryData,
                                    ArchiveFileInfo& entryRecord);

    // Puts the filter in front of the others (it is offered data first) and owns it; answers 1.
    int32_t AddFilter(std::unique_ptr<TPluginFilter> filter);
    void ClearFilters();
    // Iteration in offering order; null at the end.
    TPluginFilter* FirstFilter();
    TPluginFilter* NextFilter();
    // The first filter that accepts the data's first bytes; null for no data.
    TPluginFilter* FindFilterForMemory(std::u16string_view name, const uint8_t* data, int64_t length);
    // The first filter that accepts the file's bytes from `offset` on; null when it cannot be read.
    TPluginFilter* FindFilterForFile(std::u16string_view path, size_t offset);

    // The length of an extracted entry: its record's size, never more than the block holds.
    static uint32_t EntryLength(const ArchiveFileInfo& record, const platform::MemHandle* data);

  private:
    // Bytes a picture load reads at once: a file shorter than this is read whole by the first read.
    static constexpr size_t kWholeFileBytes = 16 * 1024;
    // The first bytes of a file: the header the filters are offered is its first kFileHeaderBytes,
    // zero-filled past `size`.
    struct FileHeader {
        std::array<uint8_t, kWholeFileBytes> bytes;
        size_t size = 0;
        // Reads up to `count` bytes from the start of the file.
        void Read(platform::File& file, size_t count);
    };
    // The first filter that accepts the header from `offset` on; null when fewer bytes were read.
    TPluginFilter* OfferFileHeader(const std::u16string& resolved, const FileHeader& header, size_t offset);
    // LoadPicture of a plain file: one open for both the filter search and the decode.
    bool LoadPictureFromFile(const std::u16string& path, MemBlock& info, MemBlock& bits);
    // Lookups of the rest of a path in an archive: 0 the rest named an entry, n > 0 the first n units
    // named an entry followed by a separator (an archive inside the archive), -1 nothing.
    int LookupInFile(const std::u16string& archive, std::u16string_view rest, MemBlock& entryData,
                     ArchiveFileInfo& entryRecord);
    int LookupInMemory(const platform::MemHandle& container, const ArchiveFileInfo& containerRecord,
                       std::u16string_view rest, MemBlock& entryData, ArchiveFileInfo& entryRecord);

    std::vector<std::unique_ptr<TPluginFilter>> filters_;
    size_t cursor_ = 0;
    bool hasBaseFolder_ = false;
    std::u16string baseFolder_;
    std::map<std::u16string, std::u16string> aliases_;
    std::vector<std::pair<std::u16string, std::u16string>> rewrites_;
};

// The process's file manager; null when none exists.
TFileManager* GetFileManager();
