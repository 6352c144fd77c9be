/*
 * Drives picture and archive filters, both those in a shared library and those built into the
 * engine, through one set of calls that answer with status codes and fill memory blocks. For an
 * external filter, Load admits a file from the plug-in folder, BindCalls reads its version text to
 * settle the type and look up the functions, and later calls translate file names, run the
 * function and move its malloc'ed results into MemBlocks. The built-in picture base feeds Decode
 * from a file or memory stream and can turn the result into a TDib. The built-in archive base
 * remembers the last archive so that following calls can continue with it.
 */
#include "foundation/pictures/plugin_filter.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "foundation/core/byte_order.h"
#include "foundation/core/stream.h"
#include "foundation/core/utilities.h"
#include "foundation/pictures/dib.h"
#include "foundation/pictures/file_manager.h"
#include "platform/text/text.h"

namespace {

// Writes a fixed-width UTF-16 field. Text longer than kTextUnits - 1 is cut, and because the whole
// field is zeroed first, the result ends in a zero and holds no leftover bytes.
void StoreText(uint8_t* out, const std::u16string& text) {
    const size_t units = std::min(text.size(), ArchiveFileInfo::kTextUnits - 1);
    std::memset(out, 0, ArchiveFileInfo::kTextUnits * 2);
    for (size_t i = 0; i < units; ++i) StoreLe16(out + 2 * i, text[i]);
}

// Counterpart of StoreText. It stops at the first zero or after kTextUnits - 1 units, so a field
// that a plug-in filled without a terminator cannot lead the read into the next field.
std::u16string LoadText(const uint8_t* in) {
    std::u16string text;
    for (size_t i = 0; i < ArchiveFileInfo::kTextUnits - 1; ++i) {
        const char16_t unit = LoadLe16(in + 2 * i);
        if (unit == 0) break;
        text.push_back(unit);
    }
    return text;
}

// Shared by the decoders and PictureBlocksAgree. It is atomic because it can be set while another
// thread is decoding; a new value counts from the next time it is read.
std::atomic<uint64_t> gMaxPictureBytes{kDefaultMaxPictureBytes};

// The plug-in folder, set on one thread and read on any thread that loads a plug-in.
struct PluginFolderSetting {
    std::mutex mutex;
    // Empty means that no folder was set, and PluginFolder then falls back to the default one.
    std::u16string folder;
};

// The setting is built on first use, so it is ready even for a caller that runs during static
// initialisation.
PluginFolderSetting& ThePluginFolder() {
    static PluginFolderSetting setting;
    return setting;
}

// ---- plug-in paths ----

// Backslashes only and no trailing separator (except after a drive).
std::u16string NormalizeFolder(std::u16string_view folder) {
    std::u16string text(folder);
    // Slashes are converted before the trimming so that a trailing one of either kind goes:
    // "C:/Game/plugin/" becomes "C:\Game\plugin\" and then "C:\Game\plugin". The size test in the
    // loop keeps "C:\" whole, since "C:" alone would no longer pass as absolute.
    std::replace(text.begin(), text.end(), u'/', u'\\');
    while (text.size() > 3 && text.back() == u'\\') text.pop_back();
    return text;
}

// A drive, a backslash, and no "." or ".." components.
bool IsCleanAbsoluteFolder(const std::u16string& folder) {
    // The length is tested first, which keeps the three index reads inside the string.
    const bool drive = folder.size() >= 3 && platform::AsciiUpper(folder[0]) >= u'A' &&
                       platform::AsciiUpper(folder[0]) <= u'Z' && folder[1] == u':' && folder[2] == u'\\';
    if (!drive) return false;
    // Checks the components one at a time from behind the drive. "C:\a\..\b" yields "a" and then
    // "..", which refuses it; "C:\" yields a single empty part and passes. Whole components are
    // compared, so a folder called "..a" is allowed.
    size_t start = 3;
    while (start <= folder.size()) {
        size_t end = folder.find(u'\\', start);
        if (end == std::u16string::npos) end = folder.size();
        const std::u16string_view part(folder.data() + start, end - start);
        if (part == u"." || part == u"..") return false;
        start = end + 1;
    }
    return true;
}

// Accepts a single path component. Separators and a colon could point to another folder or drive,
// and a zero unit would end the path early once it is handed on as a C string. The length must
// stay below kFileNameUnits, which leaves room for a terminator.
bool IsPlainFileName(std::u16string_view name) {
    if (name.empty() || name.size() >= TPluginFilter::kFileNameUnits || name == u"." || name == u"..")
        return false;
    return std::none_of(name.begin(), name.end(), [](char16_t unit) {
        return platform::IsPathSeparator(unit) || unit == u':' || unit == 0;
    });
}

// The host path of a Windows name, in UTF-16 (what plug-ins open). Nothing for a name that does not
// translate.
std::optional<std::u16string> HostName(const void* name) {
    // The untyped pointer is read as zero-terminated UTF-16, so callers must come here only when
    // the flag says that the buffer is a file name.
    if (!name) return std::nullopt;
    auto host = platform::ToHostPath(static_cast<const char16_t*>(name));
    if (!host) return std::nullopt;
    return platform::Utf8ToUtf16(*host);
}

// Takes a malloc'ed block handed out by a plug-in over into a memory block.
bool TakeBlock(TessalyPluginBlock& block, MemBlock& out) {
    // The old content of `out` goes first, so a false answer never leaves an earlier result
    // behind. A block without data counts as a failure, while one with data and size 0 is accepted
    // and just skips the copy.
    out.reset();
    if (!block.data) return false;
    out = platform::MemHandle::Allocate(block.size, false);
    if (out && block.size > 0) std::memcpy(out->Data(), block.data, block.size);
    // The memory came from malloc, so it must go back through free. This happens even when
    // Allocate returned nothing, and clearing the block afterwards keeps a later FreeBlock from
    // releasing it twice.
    std::free(block.data);
    block = {};
    return out != nullptr;
}

// Works on an untouched block too, because free accepts null. That lets the error paths call it
// without knowing whether the plug-in got as far as allocating.
void FreeBlock(TessalyPluginBlock& block) {
    std::free(block.data);
    block = {};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// ArchiveFileInfo

void ArchiveFileInfo::SetMethod(std::string_view tag) {
    // Filling with zeros first and copying at most size - 1 characters keeps the tag terminated:
    // "-lh5-" is followed by zeros, and a longer tag is cut.
    method.fill(0);
    std::copy_n(tag.begin(), std::min(tag.size(), method.size() - 1), method.begin());
}

// The byte layout exchanged with plug-ins, little-endian whatever the host: the method in bytes 0
// to 7, four 32-bit numbers up to 23, the path from 24, the name from 424 and the checksum at 824.
// Load must use the same offsets, and `out` must have room for the whole record.
void ArchiveFileInfo::Store(uint8_t* out) const {
    std::memcpy(out, method.data(), 8);
    StoreLe32(out + 8, position);
    StoreLe32(out + 12, packedSize);
    StoreLe32(out + 16, size);
    StoreLe32(out + 20, static_cast<uint32_t>(time));
    StoreText(out + 24, path);
    StoreText(out + 424, name);
    StoreLe32(out + 824, crc);
}

ArchiveFileInfo ArchiveFileInfo::Load(const uint8_t* in) {
    ArchiveFileInfo record;
    std::memcpy(record.method.data(), in, 8);
    record.position = LoadLe32(in + 8);
    record.packedSize = LoadLe32(in + 12);
    record.size = LoadLe32(in + 16);
    record.time = static_cast<int32_t>(LoadLe32(in + 20));
    record.path = LoadText(in + 24);
    record.name = LoadText(in + 424);
    record.crc = LoadLe32(in + 824);
    return record;
}

// Whole records only: the division drops an incomplete record at the end, so a loop up to this
// count stays inside the block.
size_t ListingRecordCount(const platform::MemHandle* listing) {
    return listing ? listing->Size() / ArchiveFileInfo::kSize : 0;
}

// ---------------------------------------------------------------------------------------------
// PluginData

bool PluginData::Read(uint8_t* out, size_t count) const {
    // File data is taken from the current position, which moves on; memory data is taken from the
    // first byte. In both cases fewer than `count` bytes is a failure, and after a short file read
    // `out` may already be partly overwritten.
    if (file_) return file_->Read(out, count) == count;
    if (!bytes_ || length_ < count) return false;
    std::memcpy(out, bytes_, count);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Picture blocks

uint64_t MaxPictureBytes() {
    return gMaxPictureBytes.load();
}
void SetMaxPictureBytes(uint64_t bytes) {
    gMaxPictureBytes.store(bytes);
}

// Checks that a bitmap header describes no more than the two blocks really hold. Each field is
// tested before it is used in a size, so the sums below work on bounded numbers.
bool PictureBlocksAgree(const platform::MemHandle* info, const platform::MemHandle* bits) {
    if (!info || !bits || info->Size() < 40) return false;
    const uint8_t* header = info->Data();
    const uint32_t headerSize = LoadLe32(header);
    const int32_t width = static_cast<int32_t>(LoadLe32(header + 4));
    const int32_t height = static_cast<int32_t>(LoadLe32(header + 8));
    const uint16_t bitCount = LoadLe16(header + 14);
    const uint32_t compression = LoadLe32(header + 16);
    const uint32_t colorsUsed = LoadLe32(header + 32);
    // The header gives its own size, so it is held against the real block before anything is
    // placed behind it.
    if (headerSize < 40 || headerSize > info->Size()) return false;
    if (width <= 0 || width > kMaxPictureDimension || height == 0 || height < -kMaxPictureDimension ||
        height > kMaxPictureDimension) {
        return false;
    }
    switch (bitCount) {
        case 1:
        case 2:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32:
            break;
        default:
            return false;
    }
    // Compression 3 means explicit colour masks, which make sense for 16 and 32 bits per pixel.
    // Apart from that, uncompressed pixels alone pass, because the image size below is worked out
    // from width and height.
    const bool bitFields = compression == 3 && (bitCount == 16 || bitCount == 32);
    if (compression != 0 && !bitFields) return false;
    if (bitCount <= 8 && colorsUsed > (1u << bitCount)) return false;
    // A colour count of 0 stands for a full table at 8 bits or fewer: 4 bits give 16 entries (64
    // bytes), 8 bits give 256 (1024 bytes). Above 8 bits it means no table. The 64-bit type keeps
    // 4 * colors from wrapping for a huge count in the header.
    const uint64_t colors = colorsUsed != 0 ? colorsUsed : bitCount <= 8 ? (1u << bitCount) : 0;
    // With a 40-byte header the three masks follow it as 12 extra bytes, so a 16-bit picture
    // without a table needs 40 + 12 = 52 bytes of info. A longer header is taken to contain them.
    const uint64_t masks = bitFields && headerSize == 40 ? 12 : 0;
    // The colour table is read right after the 40-byte header, whatever the header's own size says.
    if (std::max<uint64_t>(headerSize, 40) + masks + 4 * colors > info->Size()) return false;
    if (40 + 4 * colors > info->Size()) return false;
    // A negative height marks rows stored top-down, so its absolute value counts. It is widened
    // before the sign is changed, and the product is formed in 64 bits.
    const uint64_t image = DibRowBytes(static_cast<uint64_t>(width), bitCount) *
                           static_cast<uint64_t>(height < 0 ? -static_cast<int64_t>(height) : height);
    // The pixel block may be larger than the image needs but not smaller, and the global limit
    // holds for pictures from plug-ins as well.
    return image <= bits->Size() && image <= MaxPictureBytes();
}

// ---------------------------------------------------------------------------------------------
// TPluginFilter

TPluginFilter::~TPluginFilter() {
    Unload();
}

std::u16string TPluginFilter::PluginFolder() {
    {
        // The lock covers just the read, and the folder is returned as a copy, so no reference to
        // the shared string escapes. The default path is built after the lock is released.
        PluginFolderSetting& setting = ThePluginFolder();
        std::lock_guard lock(setting.mutex);
        if (!setting.folder.empty()) return setting.folder;
    }
    return CombinePath(ProgramFolder(), u"plugin");
}

// The text is stored as given, since Load normalises it when comparing. An empty string brings
// back the default folder. Filters that are already loaded stay as they are.
void TPluginFilter::SetPluginFolder(std::u16string folder) {
    PluginFolderSetting& setting = ThePluginFolder();
    std::lock_guard lock(setting.mutex);
    setting.folder = std::move(folder);
}

void TPluginFilter::Unload() {
    if (module_) dlclose(module_);
    module_ = nullptr;
    // The pointers lead into the closed library, so they must be cleared with it. type_ and the
    // texts keep their values, which is why the calls below test the function pointer as well as
    // the type.
    calls_ = Calls{};
}

int32_t TPluginFilter::Load(std::u16string_view folder, std::u16string_view fileName) {
    // Only a plain name inside the one plug-in folder is loaded: a bare or relative name would let the
    // dynamic loader search its own paths, and ".." would leave the folder.
    const std::u16string wanted = NormalizeFolder(folder);
    // Both parts are judged before they are joined; afterwards a separator inside the file name
    // could no longer be told from the one added here.
    if (!IsCleanAbsoluteFolder(wanted) || !IsPlainFileName(fileName)) return 0;
    const std::u16string allowed = NormalizeFolder(PluginFolder());
    if (!platform::NamesEqualIgnoringCase(wanted, allowed)) return 0;
    const std::u16string path = FormatWide(u"%s\\%s", wanted, fileName);
    const auto host = platform::ToHostPath(path);
    if (!host || host->empty() || host->front() != '/') return 0;

    // The previous library is given up only after the request has passed all the path checks. A
    // refused path therefore leaves the current filter working, whereas a library that fails to
    // open or bind leaves none loaded.
    Unload();
    module_ = dlopen(host->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module_) return 0;
    fileName_ = std::u16string(fileName);
    if (BindCalls()) return 1;
    Unload();
    return 0;
}

bool TPluginFilter::BindCalls() {
    auto bind = [this](const char* name) { return dlsym(module_, name); };
    calls_.getPluginInfo = reinterpret_cast<TessalyGetPluginInfo>(bind("GetPluginInfo"));
    if (!calls_.getPluginInfo) return false;

    // GetPluginInfo refuses to run unless the type is picture or archive, so a provisional type is
    // needed to ask for the version text. The old type is kept for the case where the answer is
    // not recognised.
    const int32_t previousType = type_;
    type_ = kTypePicture;
    char16_t version[kVersionUnits] = {};
    GetPluginInfo(0, version, static_cast<int32_t>(kVersionUnits));
    version_ = version;
    // The third character decides: "00IN" has 'I' at index 2 and is a picture filter, and 'A'
    // there means an archive filter. A text shorter than three characters becomes 0 and ends in
    // the default case.
    switch (version_.size() >= 3 ? version_[2] : 0) {
        case u'A':
            type_ = kTypeArchive;
            break;
        case u'I':
            type_ = kTypePicture;
            break;
        case u'X':  // an export filter: the engine writes no pictures through plug-ins
            type_ = kTypeExport;
            calls_ = Calls{};
            return false;
        default:
            type_ = previousType;
            calls_ = Calls{};
            return false;
    }

    calls_.isSupported = reinterpret_cast<TessalyIsSupported>(bind("IsSupported"));
    // A picture filter is complete with IsSupported alone; its other functions may be absent, and
    // the matching call then answers kPluginNotSupported. An archive filter must export all of its
    // functions.
    bool complete = calls_.isSupported != nullptr;
    if (type_ == kTypePicture) {
        calls_.getPictureInfo = reinterpret_cast<TessalyGetPictureInfo>(bind("GetPictureInfo"));
        calls_.getPicture = reinterpret_cast<TessalyGetPicture>(bind("GetPicture"));
        calls_.getPreview = reinterpret_cast<TessalyGetPreview>(bind("GetPreview"));
    } else {
        calls_.getArchiveInfo = reinterpret_cast<TessalyGetArchiveInfo>(bind("GetArchiveInfo"));
        calls_.getFileInfo = reinterpret_cast<TessalyGetFileInfo>(bind("GetFileInfo"));
        calls_.getFile = reinterpret_cast<TessalyGetFile>(bind("GetFile"));
        complete = complete && calls_.getArchiveInfo && calls_.getFileInfo && calls_.getFile;
    }
    if (complete) return true;
    type_ = kTypeNone;
    calls_ = Calls{};
    return false;
}

// Shared by the built-in filters to answer GetPluginInfo from four fixed texts. The result is the
// index asked for, not a character count, and a call without a buffer gets the same answer.
int32_t TPluginFilter::CopyInfoText(const char16_t* const texts[4], int32_t info, char16_t* buffer,
                                    int32_t length) {
    if (info < 0 || info > 3) return 0;
    if (!buffer || length <= 0) return info;
    int32_t i = 0;
    // One unit is held back for the terminator: a length of 5 takes "00IN" whole, and a length of
    // 3 gives "00".
    for (; i < length - 1 && texts[info][i] != 0; ++i) buffer[i] = texts[info][i];
    buffer[i] = 0;
    return info;
}

int32_t TPluginFilter::GetPluginInfo(int32_t info, char16_t* buffer, int32_t length) {
    if ((type_ != kTypePicture && type_ != kTypeArchive) || !calls_.getPluginInfo) return kPluginNotSupported;
    if (!buffer || length <= 0) return kPluginNotSupported;
    // The text is emptied before the call and its last unit is zeroed after it, so the caller can
    // read a terminated string even if the plug-in wrote nothing or filled the buffer to the end.
    buffer[0] = 0;
    const int32_t result = calls_.getPluginInfo(info, buffer, length);
    buffer[length - 1] = 0;
    return result;
}

int32_t TPluginFilter::IsSupported(const char16_t* name, const PluginData& data) {
    if ((type_ != kTypePicture && type_ != kTypeArchive) || !calls_.isSupported) return kPluginNotSupported;
    // The engine hands plug-ins the first bytes in memory; an open file is read here (and put back
    // where it was) rather than sharing its descriptor.
    TessalyPluginSource source{TESSALY_SOURCE_MEMORY, data.Bytes(), static_cast<uint32_t>(data.Length()), -1};
    // Declared outside the branch because `source` points into it until the plug-in has answered.
    std::vector<uint8_t> head;
    if (data.IsFile()) {
        platform::File& file = *data.File();
        const int64_t start = file.Tell();
        head.resize(4352);
        // Shrinks the buffer to what was really read, so a file shorter than the probe reports its
        // true length and not the zero padding.
        head.resize(file.Read(head.data(), head.size()));
        file.Seek(start, platform::SeekOrigin::Begin);
        source.bytes = head.data();
        source.length = static_cast<uint32_t>(head.size());
    }
    return calls_.isSupported(name ? name : u"", &source);
}

int32_t TPluginFilter::GetPictureInfo(const void* buffer, int64_t length, uint32_t flag,
                                      TessalyPictureInfo* info) {
    if (type_ != kTypePicture || !calls_.getPictureInfo) return kPluginNotSupported;
    // Memory input goes to the plug-in unchanged. For a file, the buffer is a Windows name and has
    // to be translated first, and one that does not translate counts as not found.
    if (PluginInputKind(flag) != kPluginInputFile) return calls_.getPictureInfo(buffer, length, flag, info);
    const auto host = HostName(buffer);
    if (!host) return kPluginNotFound;
    return calls_.getPictureInfo(host->c_str(), length, flag, info);
}

int32_t TPluginFilter::GetPicture(const void* buffer, int64_t length, uint32_t flag, MemBlock& info,
                                  MemBlock& bits, TessalyProgressCallback progress, intptr_t user) {
    if (type_ != kTypePicture || !calls_.getPicture) return kPluginNotSupported;
    return CallPictureFunction(calls_.getPicture, buffer, length, flag, info, bits, progress, user);
}

int32_t TPluginFilter::GetPreview(const void* buffer, int64_t length, uint32_t flag, MemBlock& info,
                                  MemBlock& bits, TessalyProgressCallback progress, intptr_t user) {
    if (type_ != kTypePicture || !calls_.getPreview) return kPluginNotSupported;
    return CallPictureFunction(calls_.getPreview, buffer, length, flag, info, bits, progress, user);
}

// Common path of GetPicture and GetPreview, whose functions share one signature. Both outputs are
// emptied at the start and are filled again only if the call succeeds and the blocks pass the
// check.
int32_t TPluginFilter::CallPictureFunction(TessalyGetPicture function, const void* buffer, int64_t length,
                                           uint32_t flag, MemBlock& info, MemBlock& bits,
                                           TessalyProgressCallback progress, intptr_t user) {
    info.reset();
    bits.reset();
    // Must outlive the plug-in call, since `buffer` is redirected to its characters. The same
    // pattern returns in the archive calls below.
    std::optional<std::u16string> host;
    if (PluginInputKind(flag) == kPluginInputFile) {
        host = HostName(buffer);
        if (!host) return kPluginNotFound;
        buffer = host->c_str();
    }
    TessalyPluginBlock infoBlock{}, bitsBlock{};
    const int32_t result = function(buffer, length, flag, &infoBlock, &bitsBlock, progress, user);
    if (result != kPluginSuccess) {
        // A plug-in may fail after allocating one or both blocks, so both are released here.
        FreeBlock(infoBlock);
        FreeBlock(bitsBlock);
        return result;
    }
    // Both blocks are taken (and the plug-in's memory freed) even when the first is missing.
    const bool infoTaken = TakeBlock(infoBlock, info);
    const bool bitsTaken = TakeBlock(bitsBlock, bits);
    const bool taken = infoTaken && bitsTaken;
    // What a plug-in hands out is checked like a file: the rest of the engine trusts these blocks.
    if (taken && PictureBlocksAgree(info.get(), bits.get())) return kPluginSuccess;
    info.reset();
    bits.reset();
    return kPluginBadData;
}

int32_t TPluginFilter::GetArchiveInfo(const void* buffer, int64_t length, uint32_t flag, MemBlock& listing) {
    listing.reset();
    if (type_ != kTypeArchive || !calls_.getArchiveInfo) return kPluginNotSupported;
    std::optional<std::u16string> host;
    if (PluginInputKind(flag) == kPluginInputFile) {
        host = HostName(buffer);
        if (!host) return kPluginNotFound;
        buffer = host->c_str();
    }
    TessalyPluginBlock block{};
    const int32_t result = calls_.getArchiveInfo(buffer, length, flag, &block);
    if (result != kPluginSuccess) {
        FreeBlock(block);
        return result;
    }
    // The listing is passed on without a look at its records; ListingRecordCount then limits
    // readers to the whole ones.
    return TakeBlock(block, listing) ? kPluginSuccess : kPluginBadData;
}

int32_t TPluginFilter::GetFileInfo(const void* buffer, int64_t length, const char16_t* name, uint32_t flag,
                                   ArchiveFileInfo& record) {
    if (type_ != kTypeArchive || !calls_.getFileInfo) return kPluginNotSupported;
    std::optional<std::u16string> host;
    if (PluginInputKind(flag) == kPluginInputFile) {
        host = HostName(buffer);
        if (!host) return kPluginNotFound;
        buffer = host->c_str();
    }
    // The plug-in fills a zeroed local record, which is unpacked on success alone. After a failure
    // the caller's `record` is unchanged.
    uint8_t bytes[ArchiveFileInfo::kSize] = {};
    const int32_t result = calls_.getFileInfo(buffer, length, name ? name : u"", flag, bytes);
    if (result == kPluginSuccess) record = ArchiveFileInfo::Load(bytes);
    return result;
}

int32_t TPluginFilter::GetFile(const void* source, int64_t length, FileDestination& destination,
                               uint32_t flag, TessalyProgressCallback progress, intptr_t user) {
    destination.block.reset();
    if (type_ != kTypeArchive || !calls_.getFile) return kPluginNotSupported;
    std::optional<std::u16string> host;
    if (PluginInputKind(flag) == kPluginInputFile) {
        host = HostName(source);
        if (!host) return kPluginNotFound;
        source = host->c_str();
    }
    // Starts empty: a file name is entered for file output, and for memory output the plug-in
    // fills in the block.
    TessalyPluginDestination out{};
    std::optional<std::u16string> hostDestination;
    if (PluginOutputKind(flag) == TESSALY_OUTPUT_FILE) {
        hostDestination = HostName(destination.fileName.c_str());
        if (!hostDestination) return kPluginNotFound;
        out.file_name = hostDestination->c_str();
    }
    const int32_t result = calls_.getFile(source, length, &out, flag, progress, user);
    // A block has a use only after a successful call with memory output. In the remaining cases
    // whatever the plug-in left there is freed and its own result is passed on.
    if (result != kPluginSuccess || PluginOutputKind(flag) != TESSALY_OUTPUT_MEMORY) {
        FreeBlock(out.block);
        return result;
    }
    return TakeBlock(out.block, destination.block) ? kPluginSuccess : kPluginBadData;
}

// ---------------------------------------------------------------------------------------------
// TPictureFilter

int32_t TPictureFilter::GetPicture(const void* buffer, int64_t length, uint32_t flag, MemBlock& info,
                                   MemBlock& bits, TessalyProgressCallback, intptr_t) {
    info.reset();
    bits.reset();
    int32_t result = kPluginNotSupported;
    switch (PluginInputKind(flag)) {
        case kPluginInputFile: {
            TFileStream stream(kEncodingDefault);
            if (!buffer || !stream.Open(static_cast<const char16_t*>(buffer), TFileStream::kModeRead)) {
                return kPluginNotFound;
            }
            // Seek takes a signed 32-bit offset, so the range is tested before the cast could turn
            // a large value into a wrong position.
            if (length < 0 || length > INT32_MAX) return kPluginBadData;
            if (length > 0 && !stream.Seek(static_cast<int32_t>(length), kSeekBegin)) return kPluginBadData;
            result = Decode(stream, info, bits);
            break;
        }
        case kPluginInputMemory: {
            if (!buffer || length < 0 || length > UINT32_MAX) return kPluginBadData;
            TMemoryStream stream(buffer, static_cast<uint32_t>(length), kEncodingDefault);
            result = Decode(stream, info, bits);
            break;
        }
        default:
            return kPluginNotSupported;
    }
    // Decode may fail after filling a block; clearing both means that callers find blocks only
    // together with kPluginSuccess.
    if (result != kPluginSuccess) {
        info.reset();
        bits.reset();
    }
    return result;
}

namespace {

// Both blocks must be present, as they are read without a test. They are released whether or not
// the TDib could be made.
std::unique_ptr<TDib> DibFromBlocks(MemBlock& info, MemBlock& bits) {
    auto dib = std::make_unique<TDib>();
    const bool made = dib->CreateFrom(std::span<const uint8_t>(info->Data(), info->Size()),
                                      std::span<const uint8_t>(bits->Data(), bits->Size()));
    info.reset();
    bits.reset();
    return made ? std::move(dib) : nullptr;
}

}  // namespace

std::unique_ptr<TDib> TPictureFilter::DecodeStreamToDib(TStream& stream) {
    MemBlock info, bits;
    if (Decode(stream, info, bits) != kPluginSuccess) return nullptr;
    return DibFromBlocks(info, bits);
}

std::unique_ptr<TDib> TPictureFilter::DecodeFileToDib(std::u16string_view name) {
    const std::u16string path(name);
    MemBlock info, bits;
    // Tries the picture at the start of the file and, after any failure, once more from offset
    // 128. The second attempt opens the file afresh and clears the blocks first.
    if (GetPicture(path.c_str(), 0, kPluginInputFile, info, bits, nullptr, 0) != kPluginSuccess &&
        GetPicture(path.c_str(), 128, kPluginInputFile, info, bits, nullptr, 0) != kPluginSuccess) {
        return nullptr;
    }
    return DibFromBlocks(info, bits);
}

// ---------------------------------------------------------------------------------------------
// TArchiveFilter

const char16_t* TArchiveFilter::Remember(const char16_t* archive, int64_t offset) {
    // Null tells the derived class that the archive and offset are those of the previous call, so
    // it can carry on with what it has. Any difference stores the new pair and returns the name.
    if (remembered_ && lastArchive_ == archive && lastOffset_ == offset) return nullptr;
    remembered_ = true;
    lastArchive_ = archive;
    lastOffset_ = offset;
    return archive;
}

int32_t TArchiveFilter::GetArchiveInfo(const void* buffer, int64_t length, uint32_t flag, MemBlock& listing) {
    listing.reset();
    // Archives inside archives are only read by external filters.
    if (PluginInputKind(flag) != kPluginInputFile || !buffer) return kPluginNotSupported;
    const char16_t* archive = Remember(static_cast<const char16_t*>(buffer), length);
    const int32_t result = ListArchive(archive, length, listing);
    // Without this, repeating the call would get null from Remember and continue with an archive
    // that may never have been opened.
    if (result != kPluginSuccess) Forget();
    return result;
}

int32_t TArchiveFilter::GetFileInfo(const void* buffer, int64_t length, const char16_t* name, uint32_t flag,
                                    ArchiveFileInfo& record) {
    if (PluginInputKind(flag) != kPluginInputFile || !buffer || !name) return kPluginNotSupported;
    const char16_t* archive = Remember(static_cast<const char16_t*>(buffer), length);
    // `archive` is null when the call continues with the remembered archive. In that case
    // kPluginNotFound is the one failure that keeps the memory, because a missing entry says
    // nothing against the archive itself.
    const int32_t result = FindEntry(archive, length, name, flag, record);
    // After a failure with a name given the archive may not have opened: the next call names it again.
    if (result != kPluginSuccess && (archive || result != kPluginNotFound)) Forget();
    return result;
}

int32_t TArchiveFilter::GetFile(const void* source, int64_t length, FileDestination& destination,
                                uint32_t flag, TessalyProgressCallback progress, intptr_t user) {
    destination.block.reset();
    if (PluginInputKind(flag) != kPluginInputFile || !source) return kPluginNotSupported;
    // The entry is taken from the archive named; it is the current one whenever GetFileInfo for the
    // same archive came right before, as the file manager always does.
    const char16_t* archive = Remember(static_cast<const char16_t*>(source), 0);
    // `length` plays no part in Remember here, which is given offset 0; it goes straight to the
    // extraction. The output kind then selects between a memory block and a newly created file.
    int32_t result = kPluginNotSupported;
    switch (PluginOutputKind(flag)) {
        case TESSALY_OUTPUT_MEMORY:
            result = ExtractToMemory(archive, length, destination.block, progress, user);
            break;
        case TESSALY_OUTPUT_FILE: {
            TFileStream stream(kEncodingDefault);
            if (!stream.Open(destination.fileName,
                             TFileStream::kModeWrite | TFileStream::kModeCreateAlways)) {
                return kPluginNotFound;
            }
            result = ExtractToStream(archive, length, stream, progress, user);
            break;
        }
        default:
            return kPluginNotSupported;
    }
    // Partial memory output is dropped. The archive is forgotten only if this call had to name it;
    // one that was already current stays remembered after a failed extraction.
    if (result != kPluginSuccess) {
        destination.block.reset();
        if (archive) Forget();
    }
    return result;
}
