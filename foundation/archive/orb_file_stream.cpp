/*
 * Wraps a platform file as a stream and can also load a whole file into memory. Open records path,
 * mode and size, which the reading, seeking and size methods then rely on. Load tries the path as
 * a plain file first; if that does not open, LoadFromArchive climbs the folders looking for an
 * archive to take the entry from. An archive entry leaves only data_ and size_ filled, with no
 * open file behind them.
 */
#include "foundation/archive/orb_file_stream.h"

#include <limits>

#include "foundation/archive/orb_gca_archive.h"
#include "foundation/archive/orb_path.h"
#include "platform/text/codepage.h"

namespace {

bool ModeWord(uint32_t mode, uint32_t& word) {
    using platform::File;
    switch (mode) {
        case OrbFileStream::kRead:
            word = File::kRead | File::kOpenExisting;
            return true;
        case OrbFileStream::kWrite:
            word = File::kWrite | File::kOpenExisting;
            return true;
        case OrbFileStream::kReadWrite:
            word = File::kReadWrite | File::kOpenExisting;
            return true;
        case OrbFileStream::kCreateWrite:
            word = File::kWrite | File::kCreateAlways;
            return true;
        case OrbFileStream::kCreateReadWrite:
            word = File::kReadWrite | File::kCreateAlways;
            return true;
        default:
            return false;
    }
}

}  // namespace

OrbFileStream::~OrbFileStream() {
    Close();
}

bool OrbFileStream::Open(std::string_view path, uint32_t mode) {
    // Stored before anything can fail, so Reopen can retry a path whose first opening did not
    // succeed.
    path_ = std::string(path);
    mode_ = mode;
    uint32_t word = 0;
    if (!ModeWord(mode, word)) return false;
    Close();
    const std::string absolute = OrbAbsolutePath(path);
    if (!file_.Open(platform::AnsiToUtf16(absolute), word)) return false;
    const int64_t size = file_.Size();
    size_ = size < 0 ? 0 : static_cast<uint64_t>(size);
    eof_ = size_ == 0;
    return true;
}

bool OrbFileStream::Reopen(uint32_t mode) {
    if (path_.empty()) return false;
    // Open assigns path_ and afterwards still reads its argument; a view into path_ itself could
    // dangle by then, hence the copy.
    const std::string path = path_;
    return Open(path, mode);
}

bool OrbFileStream::Close() {
    file_.Close();
    return true;
}

size_t OrbFileStream::Read(void* buffer, size_t count) {
    if (!file_.IsOpen()) return 0;
    const size_t got = file_.Read(buffer, count);
    // A short read does not set the end flag: on a 10-byte file a request for 16 returns 10, and
    // the next request, returning 0, sets it.
    if (got == 0 && count > 0) eof_ = true;
    return got;
}

size_t OrbFileStream::Write(const void* buffer, size_t count) {
    if (!file_.IsOpen()) return 0;
    return file_.Write(buffer, count);
}

bool OrbFileStream::Seek(uint64_t position) {
    // The platform call takes a signed offset, so positions above the int64_t maximum are refused
    // before the cast could turn them negative.
    if (!file_.IsOpen() || position > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        return false;
    return file_.Seek(static_cast<int64_t>(position), platform::SeekOrigin::Begin);
}

int64_t OrbFileStream::Tell() {
    return file_.IsOpen() ? file_.Tell() : -1;
}

uint64_t OrbFileStream::GetSize() {
    if (!file_.IsOpen() || mode_ == kRead) return size_;
    const int64_t size = file_.Size();
    size_ = size < 0 ? 0 : static_cast<uint64_t>(size);
    return size_;
}

uint64_t OrbFileStream::BytesLeft() {
    const int64_t position = Tell();
    const uint64_t size = GetSize();
    if (position < 0) return 0;
    // A position past the end counts as nothing left: position 120 in a 100-byte file gives 0,
    // where the bare subtraction would wrap.
    return static_cast<uint64_t>(position) < size ? size - static_cast<uint64_t>(position) : 0;
}

bool OrbFileStream::Load(std::string_view path) {
    if (!OpenRead(path)) return LoadFromArchive(path);
    const uint64_t size = GetSize();
    // The largest file accepted is 4294967295 bytes. A file that opens but is too large or cannot
    // be read fails here without a search for an archive.
    bool loaded = size < (1ull << 32);
    if (loaded) {
        try {
            data_.assign(static_cast<size_t>(size), 0);
        } catch (const std::bad_alloc&) {
            loaded = false;
        }
    }
    // An empty file skips the read and counts as loaded, although GetData then returns null.
    if (loaded && size > 0) loaded = Seek(0) && Read(data_.data(), data_.size()) == data_.size();
    if (!loaded) {
        Close();
        data_.clear();
        return false;
    }
    return true;
}

bool OrbFileStream::LoadFromArchive(std::string_view path) {
    const std::string absolute = OrbAbsolutePath(path);
    std::string work = absolute;
    for (;;) {
        // Each pass cuts the last path component, so work gets shorter until no backslash remains
        // and the search ends.
        const int cut = OrbFindLastChar(work, '\\');
        if (cut < 0) return false;
        work.resize(static_cast<size_t>(cut));
        std::string archivePath;
        if (OrbPathExists(work + ".dat")) {
            archivePath = work + ".dat";
        } else if (OrbPathExists(work + ".gca")) {
            archivePath = work + ".gca";
        } else {
            continue;
        }
        // The entry name starts at the archive's own base name: for C:\d\sub\p.png in C:\d\sub.gca
        // it is sub\p.png.
        const int folderEnd = OrbFindLastChar(archivePath, '\\');
        const std::string entryName = absolute.substr(static_cast<size_t>(folderEnd + 1));
        OrbGcaArchive reader;
        if (!reader.AllocateBuffers()) return false;
        reader.SetPath(archivePath);
        const int32_t count = reader.GetCount();
        for (int32_t i = 0; i < count; ++i) {
            // The comparison is exact, case included, and the first entry of that name wins.
            if (reader.GetName(i) != entryName) continue;
            const uint64_t size = reader.GetSize(i);
            if (size >= (1ull << 32)) return false;
            std::vector<uint8_t> data;
            try {
                data.assign(static_cast<size_t>(size), 0);
            } catch (const std::bad_alloc&) {
                return false;
            }
            if (!reader.ExtractToMemory(i, data.data())) return false;
            // Replaced only after a successful extraction, so on failure data_ keeps what it held.
            data_ = std::move(data);
            size_ = size;
            return true;
        }
        // The nearest archive decides: if it lacks the entry, archives further up the path are not
        // tried.
        return false;
    }
}

void OrbFileStream::Unload() {
    Close();
    data_.clear();
    data_.shrink_to_fit();
    size_ = 0;
}
