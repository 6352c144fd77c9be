/*
 * Turns a name into a path, follows that path to a plain file or into nested archives, and hands
 * back a stream or a decoded picture. Resolve expands the alias and joins the base folder,
 * ResolveWithRewrites tries each rule on the result, and ResolveArchivePath walks the components
 * until one is a plain file, then looks up the rest as an archive entry. An empty entry record
 * tells the callers that the path led to a plain file; otherwise the extracted entry comes in a
 * memory block. The filter list is shared by archive lookups and picture decoding, and its order
 * decides which filter is asked first. Filters must therefore be added before archives or pictures
 * can be read.
 */
#include "foundation/pictures/file_manager.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "foundation/core/stream.h"
#include "foundation/core/utilities.h"
#include "foundation/pictures/dib.h"
#include "platform/files/files.h"

namespace {

// Points to the manager constructed last and does not own it. The constructor sets it and the
// destructor clears it.
TFileManager* gFileManager = nullptr;

// A name ending in a separator never names a file (Win32 refuses "file\" as well).
bool NamesPlainFileByText(std::u16string_view path) {
    return !path.empty() && !platform::IsPathSeparator(path.back());
}

// An existing file that is not a folder.
bool IsPlainFile(std::u16string_view path) {
    if (!NamesPlainFileByText(path)) return false;
    const uint32_t attributes = platform::GetAttributes(path);
    return attributes != platform::kInvalidAttributes && (attributes & platform::kAttributeDirectory) == 0;
}

// Filters answer non-zero when they accept; -1 is the call set's "not supported".
bool Accepts(int32_t answer) {
    return answer != 0 && answer != kPluginNotSupported;
}

// Passed to GetFile as its callback when an entry is extracted; the answer is 0 whatever the
// arguments.
int32_t AlwaysContinue(int32_t, int32_t, intptr_t) {
    return 0;
}

// Equal ignoring case, '/' and '\' alike.
bool SameEntryName(std::u16string_view a, std::u16string_view b) {
    // Names of different length are never equal here: folding works unit by unit, so no character
    // can match a longer sequence.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (platform::IsPathSeparator(a[i]) && platform::IsPathSeparator(b[i])) continue;
        if (platform::FoldNameUnit(a[i]) != platform::FoldNameUnit(b[i])) return false;
    }
    return true;
}

}  // namespace

TFileManager* GetFileManager() {
    return gFileManager;
}

TFileManager::TFileManager() {
    gFileManager = this;
}

TFileManager::~TFileManager() {
    // The filters are destroyed while GetFileManager still answers this object.
    ClearFilters();
    // If a newer manager has registered itself meanwhile, destroying this one must leave that
    // registration alone.
    if (gFileManager == this) gFileManager = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Names

void TFileManager::ResetBaseFolder() {
    SetBaseFolder(GetProgramFolder());
}

void TFileManager::SetBaseFolder(std::u16string_view folder) {
    baseFolder_ = std::u16string(folder);
    // The flag is taken before the backslash is dropped: for a lone "\" baseFolder_ ends up empty,
    // yet Resolve still goes through CombinePath. Only a backslash is dropped; a trailing '/'
    // stays.
    hasBaseFolder_ = !baseFolder_.empty();
    if (!baseFolder_.empty() && baseFolder_.back() == u'\\') baseFolder_.pop_back();
}

std::u16string TFileManager::GetProgramFolder() {
    return ProgramFolder();
}

char16_t* TFileManager::ResolveInto(char16_t* buffer, size_t capacity) {
    // With no capacity there is no room even for the terminator, so the buffer is left untouched.
    if (!buffer || capacity == 0) return buffer;
    const std::u16string resolved = Resolve(buffer);
    // One unit is kept for the terminator: with capacity 4, a resolved text of 10 units is cut to
    // 3 without notice. The text is a separate string, so overwriting the input buffer here does
    // no harm.
    const size_t units = std::min(resolved.size(), capacity - 1);
    std::copy_n(resolved.begin(), units, buffer);
    buffer[units] = 0;
    return buffer;
}

std::u16string TFileManager::Resolve(std::u16string_view name) {
    std::u16string expanded = ExpandAlias(name);
    if (!hasBaseFolder_) return expanded;
    return CombinePath(baseFolder_, expanded);
}

void TFileManager::SetAlias(std::u16string key, std::u16string value) {
    aliases_[std::move(key)] = std::move(value);
}

void TFileManager::RemoveAlias(const std::u16string& key) {
    aliases_.erase(key);
}

std::u16string TFileManager::GetAlias(const std::u16string& key) {
    auto found = aliases_.find(key);
    return found == aliases_.end() ? std::u16string() : found->second;
}

std::u16string TFileManager::ExpandAlias(std::u16string_view text) {
    // Only a bracketed key at the very start counts; an unclosed '<' leaves the text as it is.
    if (text.empty() || text[0] != u'<') return std::u16string(text);
    const size_t close = text.find(u'>');
    if (close == std::u16string_view::npos) return std::u16string(text);
    // With "<bg>" set to "art", "<bg>\sky.bmp" has its '>' at index 3, so the key is the first 4
    // units and the result is "art\sky.bmp". The value is inserted as it stands: an alias inside
    // it is not expanded in turn.
    return GetAlias(std::u16string(text.substr(0, close + 1))) + std::u16string(text.substr(close + 1));
}

void TFileManager::AddRewrite(std::u16string search, std::u16string replacement) {
    // Rules are kept in the order added, and a second rule with the same search text does not
    // replace the first. RemoveRewrite drops both.
    rewrites_.emplace_back(std::move(search), std::move(replacement));
}

void TFileManager::RemoveRewrite(std::u16string_view search) {
    std::erase_if(rewrites_, [search](const auto& rule) { return rule.first == search; });
}

bool TFileManager::Exists(std::u16string_view name) {
    // Rewrite rules are not tried here, so OpenStream may succeed on a name for which this answers
    // false.
    return IsPlainFile(Resolve(name));
}

bool TFileManager::QueryFile(std::u16string_view name, TFindFileInfo& info) {
    const std::u16string path = Resolve(name);
    // The file search takes wildcards; a name is only ever one file here.
    if (path.find_first_of(u"*?") != std::u16string::npos) return false;
    return FindFileInfo(path, info);
}

// ---------------------------------------------------------------------------------------------
// Filters

int32_t TFileManager::AddFilter(std::unique_ptr<TPluginFilter> filter) {
    if (!filter) return 0;
    // The newest filter goes to the front, which moves the others up by one. The cursor is an
    // index and would then point at a different filter, so the iteration starts over.
    filters_.insert(filters_.begin(), std::move(filter));
    cursor_ = 0;
    return 1;
}

void TFileManager::ClearFilters() {
    // Destroys the filters: pointers handed out by FirstFilter, NextFilter or the FindFilter
    // methods are dangling afterwards.
    filters_.clear();
    cursor_ = 0;
}

TPluginFilter* TFileManager::FirstFilter() {
    cursor_ = 0;
    return NextFilter();
}

TPluginFilter* TFileManager::NextFilter() {
    // The manager holds a single cursor, so two iterations cannot be interleaved; a nested
    // FirstFilter restarts the outer one.
    if (cursor_ >= filters_.size()) return nullptr;
    return filters_[cursor_++].get();
}

TPluginFilter* TFileManager::FindFilterForMemory(std::u16string_view name, const uint8_t* data,
                                                 int64_t length) {
    if (!data || length <= 0) return nullptr;
    // The filters are told a header of kMemoryHeaderBytes even when the data is shorter, so the
    // copy is zero-filled and they never read past the caller's block.
    std::array<uint8_t, kMemoryHeaderBytes> header{};
    std::memcpy(header.data(), data, static_cast<size_t>(std::min<int64_t>(length, kMemoryHeaderBytes)));
    // The view need not end in a terminator, while IsSupported takes a plain pointer.
    const std::u16string text(name);
    for (auto& filter : filters_) {
        if (Accepts(filter->IsSupported(text.c_str(), PluginData::Header(header.data(), header.size())))) {
            return filter.get();
        }
    }
    return nullptr;
}

TPluginFilter* TFileManager::FindFilterForFile(std::u16string_view path, size_t offset) {
    const std::u16string resolved = Resolve(path);
    // Such an offset would leave no header bytes to offer, so the file is not even opened.
    if (offset >= kFileHeaderBytes) return nullptr;
    platform::File file;
    if (!file.Open(resolved, platform::File::kRead | platform::File::kOpenExisting)) return nullptr;
    FileHeader header;
    header.Read(file, kFileHeaderBytes);
    return OfferFileHeader(resolved, header, offset);
}

TPluginFilter* TFileManager::OfferFileHeader(const std::u16string& resolved, const FileHeader& header,
                                             size_t offset) {
    // An offset beyond the bytes read is refused: a file of 100 bytes is not offered at offset
    // 128. One of exactly 128 bytes is, and the filters then see only zeros.
    if (header.size == 0 || header.size < offset || offset >= kFileHeaderBytes) return nullptr;
    // The window shrinks as the offset grows: at offset 128 the filters get 4352 - 128 = 4224
    // bytes. Bytes read beyond kFileHeaderBytes are not offered.
    const auto data = PluginData::Header(header.bytes.data() + offset, kFileHeaderBytes - offset);
    for (auto& filter : filters_) {
        if (Accepts(filter->IsSupported(resolved.c_str(), data))) return filter.get();
    }
    return nullptr;
}

uint32_t TFileManager::EntryLength(const ArchiveFileInfo& record, const platform::MemHandle* data) {
    if (!data) return 0;
    // The size in the record is the filter's claim, so the block's real size limits it: a record
    // of 500 over a block of 300 gives 300.
    return static_cast<uint32_t>(std::min<uint64_t>(record.size, data->Size()));
}

// ---------------------------------------------------------------------------------------------
// Resolution

bool TFileManager::ResolveWithRewrites(std::u16string& path, MemBlock& entryData,
                                       ArchiveFileInfo& entryRecord) {
    // The rules search the resolved path, not the name as given, so their text may match parts
    // that came from the alias or base folder.
    const std::u16string resolved = Resolve(path);
    for (const auto& [search, replacement] : rewrites_) {
        std::u16string rewritten = ReplaceFirst(resolved, search, replacement);
        // An empty result skips the rule without touching the disk. The caller's path changes only
        // on success, so after a failure it still holds its original text.
        if (rewritten.empty() || !ResolveArchivePath(rewritten, entryData, entryRecord)) continue;
        path = std::move(rewritten);
        return true;
    }
    if (!ResolveArchivePath(resolved, entryData, entryRecord)) return false;
    path = resolved;
    return true;
}

bool TFileManager::ResolveArchivePath(std::u16string_view path, MemBlock& entryData,
                                      ArchiveFileInfo& entryRecord) {
    // Both outputs are cleared first, so a plain file is recognised by its empty record and
    // nothing from an earlier attempt remains.
    entryRecord = ArchiveFileInfo{};
    entryData.reset();
    if (IsPlainFile(path)) return true;

    // The leading separators of a rooted or network name survive the splitting.
    std::u16string prefix;
    size_t at = 0;
    if (!path.empty() && platform::IsPathSeparator(path[0])) {
        prefix.push_back(path[at++]);
        if (path.size() > 1 && platform::IsPathSeparator(path[1])) prefix.push_back(path[at++]);
    }
    // Components are added one by one until the prefix names a plain file: the archive. Any name
    // may be an archive; only the archive filters decide, by its contents.
    size_t restStart = std::u16string_view::npos;
    // For "data\pack.dat\img\a.bmp" the prefix grows from "data" to "data\pack.dat", which is a
    // plain file, and the rest becomes "img\a.bmp". Repeated separators between components
    // collapse into one backslash.
    while (restStart == std::u16string_view::npos) {
        while (at < path.size() && platform::IsPathSeparator(path[at])) ++at;
        // All components are used up and none completed the name of a plain file.
        if (at >= path.size()) return false;
        size_t end = at;
        while (end < path.size() && !platform::IsPathSeparator(path[end])) ++end;
        prefix.append(path.substr(at, end - at));
        if (IsPlainFile(prefix)) {
            // Steps over one separator. For "pack.dat\" this equals the path's length, which
            // substr accepts, giving an empty rest: the archive itself is named, and the result is
            // success with an empty record.
            restStart = end < path.size() ? end + 1 : end;
        } else {
            prefix.push_back(u'\\');
        }
        at = end;
    }
    std::u16string_view rest = path.substr(restStart);
    if (rest.empty()) return true;

    MemBlock data;
    ArchiveFileInfo record;
    int found = LookupInFile(prefix, rest, data, record);
    // An entry followed by a separator is an archive inside the archive: continue in its memory image.
    while (found > 0) {
        // A positive result is smaller than the rest's length and has a separator at that index.
        // For "inner.dat\a.bmp" it is 9, so skipping 10 units leaves "a.bmp". If nothing follows
        // the separator, the next lookup matches no entry and the whole path fails.
        rest = rest.substr(static_cast<size_t>(found) + 1);
        MemBlock inner;
        ArchiveFileInfo innerRecord;
        found = LookupInMemory(*data, record, rest, inner, innerRecord);
        // The outer block may be freed only now, since the lookup above read from it.
        data = std::move(inner);
        record = innerRecord;
    }
    if (found < 0) return false;
    // The outputs are filled only when the last component was found; a failure deeper down leaves
    // them empty.
    entryData = std::move(data);
    entryRecord = record;
    return true;
}

int TFileManager::LookupInFile(const std::u16string& archive, std::u16string_view rest, MemBlock& entryData,
                               ArchiveFileInfo& entryRecord) {
    platform::File file;
    if (!file.Open(archive, platform::File::kRead | platform::File::kOpenExisting)) return -1;
    std::array<uint8_t, kArchiveHeaderBytes> header{};
    file.Read(header.data(), header.size());
    // Closed before the filters are asked, because they are given the archive's path and not this
    // handle.
    file.Close();

    const std::u16string wanted(rest);
    for (auto& filter : filters_) {
        // Picture filters share the list and are passed over here.
        if (filter->GetType() != TPluginFilter::kTypeArchive) continue;
        if (!Accepts(
                filter->IsSupported(archive.c_str(), PluginData::Header(header.data(), header.size())))) {
            continue;
        }
        ArchiveFileInfo record;
        if (filter->GetFileInfo(archive.c_str(), 0, wanted.c_str(), kPluginInputFile | kPluginIgnoreCase,
                                record) != kPluginSuccess) {
            continue;
        }
        // The record comes from a filter that may be external: its name must lie within the rest.
        const size_t n = record.FullName().size();
        // A name longer than the rest cannot be its leading part, and this check also keeps
        // rest[n] below within bounds.
        if (record.IsEmpty() || n == 0 || n > rest.size()) continue;
        // A name that stops in the middle of a component, such as "img" for "img2\a.bmp", ends the
        // whole lookup; later filters are not asked.
        if (n < rest.size() && !platform::IsPathSeparator(rest[n])) return -1;
        FileDestination destination;
        if (filter->GetFile(archive.c_str(), record.position, destination,
                            kPluginInputFile | kPluginOutputMemory, AlwaysContinue, 0) != kPluginSuccess ||
            !destination.block) {
            continue;
        }
        entryData = std::move(destination.block);
        entryRecord = record;
        // A matched name has at least one unit, so 0 is free to mean that the whole rest was used.
        return n == rest.size() ? 0 : static_cast<int>(n);
    }
    entryRecord = ArchiveFileInfo{};
    return -1;
}

int TFileManager::LookupInMemory(const platform::MemHandle& container, const ArchiveFileInfo& containerRecord,
                                 std::u16string_view rest, MemBlock& entryData,
                                 ArchiveFileInfo& entryRecord) {
    const uint32_t size = EntryLength(containerRecord, &container);
    const uint8_t* data = container.Data();
    if (!data || size == 0) return -1;
    std::array<uint8_t, kFileHeaderBytes> header{};
    std::memcpy(header.data(), data, std::min<size_t>(size, header.size()));

    for (auto& filter : filters_) {
        if (filter->GetType() != TPluginFilter::kTypeArchive) continue;
        if (!Accepts(filter->IsSupported(containerRecord.name.c_str(),
                                         PluginData::Header(header.data(), header.size())))) {
            continue;
        }
        MemBlock listing;
        // An archive in memory has no path to query by name, so the filter lists its entries and
        // the matching is done here.
        if (filter->GetArchiveInfo(data, size, kPluginInputMemory, listing) != kPluginSuccess || !listing)
            continue;
        const size_t count = ListingRecordCount(listing.get());
        for (size_t i = 0; i < count; ++i) {
            const ArchiveFileInfo record =
                ArchiveFileInfo::Load(listing->Data() + i * ArchiveFileInfo::kSize);
            // The first empty record ends the listing, even if the block has room for more.
            if (record.IsEmpty()) break;
            const std::u16string full = record.FullName();
            const size_t n = full.size();
            if (n == 0 || n > rest.size() || (n < rest.size() && !platform::IsPathSeparator(rest[n])))
                continue;
            // The length check above ensures a match ends at a component: "art" fits "art\a.bmp"
            // but not "artwork.bmp".
            if (!SameEntryName(rest.substr(0, n), full)) continue;
            // The position comes from the filter: it must lie inside the container.
            if (record.position > size) continue;
            FileDestination destination;
            // The filter gets the entry's start as its source, with the length reduced to match:
            // position 200 in a container of 1000 leaves 800 bytes.
            if (filter->GetFile(data + record.position, size - record.position, destination,
                                kPluginInputMemory | kPluginOutputMemory, AlwaysContinue,
                                0) != kPluginSuccess ||
                !destination.block) {
                // A failed extraction does not end the search: the remaining records are tried,
                // then the remaining filters.
                continue;
            }
            entryData = std::move(destination.block);
            entryRecord = record;
            return n == rest.size() ? 0 : static_cast<int>(n);
        }
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Streams and pictures

std::unique_ptr<TStream> TFileManager::OpenStream(std::u16string_view name) {
    std::u16string path(name);
    MemBlock data;
    ArchiveFileInfo record;
    if (!ResolveWithRewrites(path, data, record)) return nullptr;
    if (record.IsEmpty()) {
        // An archive named with a trailing separator also resolves with an empty record, but there
        // is no file to open under that name.
        if (!IsPlainFile(path)) return nullptr;
        auto stream = std::make_unique<TFileStream>(kEncodingDefault);
        if (!stream->Open(path, TFileStream::kModeRead | TFileStream::kModeOpenExisting)) return nullptr;
        return stream;
    }
    auto stream = std::make_unique<TLocalMemoryStream>();
    const uint32_t length = EntryLength(record, data.get());
    // The stream takes the block over only if this succeeds. Until the release below, data still
    // owns it and frees it on the failure return.
    if (!stream->AttachHandle(data.get(), length, true)) return nullptr;
    data.release();
    return stream;
}

bool TFileManager::LoadPicture(std::u16string_view name, MemBlock& info, MemBlock& bits) {
    // Cleared before anything can fail, so an early false never leaves the blocks of a previous
    // picture behind.
    info.reset();
    bits.reset();
    std::u16string path = Resolve(name);
    MemBlock data;
    ArchiveFileInfo record;
    if (!ResolveWithRewrites(path, data, record)) return false;

    if (record.IsEmpty()) {
        // The resolution has just found the plain file; looking it up again would only repeat that.
        // What remains to refuse is an archive named with a trailing separator, which resolves with
        // no entry but names no file.
        if (!NamesPlainFileByText(path)) return false;
        return LoadPictureFromFile(path, info, bits);
    }

    // A record that is not empty comes with a block, since both lookups pass over an extraction
    // that yields none.
    const uint8_t* bytes = data->Data();
    int64_t length = EntryLength(record, data.get());
    TPluginFilter* filter = FindFilterForMemory(path, bytes, length);
    // The data is offered from its first byte, then once more behind the wrapper. It must be
    // longer than the wrapper so that something remains: 1000 bytes leave 872, and 128 bytes get
    // no second try.
    if (!filter && length > static_cast<int64_t>(kWrapperBytes)) {
        bytes += kWrapperBytes;
        length -= static_cast<int64_t>(kWrapperBytes);
        filter = FindFilterForMemory(path, bytes, length);
    }
    if (!filter) return false;
    // The filter reads straight from the entry's block, which data must keep alive until the call
    // returns.
    return filter->GetPicture(bytes, length, kPluginInputMemory, info, bits, nullptr, 0) == kPluginSuccess;
}

void TFileManager::FileHeader::Read(platform::File& file, size_t count) {
    size = file.Read(bytes.data(), count);
    // The filters see a header of kFileHeaderBytes, zero-filled past the end of a shorter file.
    if (size < kFileHeaderBytes) std::memset(bytes.data() + size, 0, kFileHeaderBytes - size);
}

// The header is read once and offered at offset 0, then behind the wrapper, as two FindFilterForFile
// calls would offer it. A built-in picture filter then decodes without opening the file again: a
// file that the first read took whole (most small pictures) from those bytes in memory, a larger
// one from the same open file rewound to the picture's start. Either is what its GetPicture would
// read after opening the file itself; external filters are handed the path.
bool TFileManager::LoadPictureFromFile(const std::u16string& path, MemBlock& info, MemBlock& bits) {
    const std::u16string resolved = Resolve(path);
    platform::File file;
    if (!file.Open(resolved, platform::File::kRead | platform::File::kOpenExisting)) return false;
    FileHeader header;
    // Asks for the full 16384 bytes, not just the header, so that a small file needs no second
    // read.
    header.Read(file, header.bytes.size());
    size_t offset = 0;
    TPluginFilter* filter = OfferFileHeader(resolved, header, offset);
    if (!filter) {
        offset = kWrapperBytes;
        filter = OfferFileHeader(resolved, header, offset);
    }
    if (!filter) return false;

    auto* builtIn = dynamic_cast<TPictureFilter*>(filter);
    // The header came from resolved, while GetPicture is given path. If resolving again changed
    // the text, the two may be different files, so the open one is used only when they are equal.
    if (!builtIn || resolved != path) {
        file.Close();
        return filter->GetPicture(path.c_str(), static_cast<int64_t>(offset), kPluginInputFile, info, bits,
                                  nullptr, 0) == kPluginSuccess;
    }
    int32_t result;
    // Only a short read proves that the file ended. A file of exactly 16384 bytes fills the buffer
    // and takes the other branch.
    if (header.size < header.bytes.size()) {
        file.Close();
        // The subtraction cannot wrap: OfferFileHeader accepted this offset, so at least that many
        // bytes were read.
        TMemoryStream stream(header.bytes.data() + offset, static_cast<uint32_t>(header.size - offset),
                             kEncodingDefault);
        result = builtIn->Decode(stream, info, bits);
    } else {
        TFileStream stream(kEncodingDefault);
        if (!stream.AttachHandle(&file) || !stream.Seek(static_cast<int32_t>(offset), kSeekBegin))
            return false;
        result = builtIn->Decode(stream, info, bits);
    }
    if (result == kPluginSuccess) return true;
    // A decode that failed halfway may have filled one of the blocks; the caller gets none.
    info.reset();
    bits.reset();
    return false;
}

std::unique_ptr<TDib> TFileManager::PictureToDib(std::u16string_view name) {
    MemBlock info, bits;
    if (!LoadPicture(name, info, bits)) return nullptr;
    auto dib = std::make_unique<TDib>();
    // A 16- or 32-bit picture without bit fields is attached all the same; blocks that do not hold
    // what their header claims are not.
    dib->Attach(std::move(info), std::move(bits));
    // Whether the blocks were accepted is read from the picture itself: an empty one becomes null,
    // so a caller never receives a TDib without a picture.
    if (dib->IsEmpty()) return nullptr;
    return dib;
}
