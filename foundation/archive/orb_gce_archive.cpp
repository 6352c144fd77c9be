/*
 * Opens GCE archives and extracts single entries into caller memory. Open reads the container
 * header, branches on its version, hands the directory bytes to the facade's parser and then
 * computes a file offset for each entry. Packed data, whether a directory or an entry, goes
 * through ReadBlock one block at a time, while unpacked entries are copied in chunks. Extract
 * relies on the file handle, directory and offsets left by a successful Open, and Close drops all
 * three. Malformed blocks and short reads inside the block path throw, whereas header checks
 * return false.
 */
#include "foundation/archive/orb_gce_archive.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/archive/orb_file_stream.h"
#include "foundation/archive/orb_gce_decoder.h"
#include "foundation/core/byte_order.h"

namespace {

constexpr uint32_t kMagicGce0 = OrbMagic("GCE0");
constexpr uint32_t kMagicGce1 = OrbMagic("GCE1");
constexpr uint32_t kMagicGce3 = OrbMagic("GCE3");
constexpr size_t kCopyChunk = 256u << 10;
constexpr uint32_t kMaxPackedDirectory = 256u << 20;

// Borrows the file stream, which must outlive it, and reads from wherever the last seek or read
// left the position.
class FileSource : public OrbByteSource {
  public:
    explicit FileSource(OrbFileStream& file) : file_(file) {}
    void ReadExact(void* buffer, size_t count) override {
        // A short read throws, so ReadBlock and the copy loop can treat the bytes as complete.
        if (file_.Read(buffer, count) != count) OrbThrowDataError();
    }

  private:
    OrbFileStream& file_;
};

// The buffers of one extraction or one packed directory (the decoder fills what it reads).
struct BlockBuffers {
    std::unique_ptr<uint8_t[]> block{new uint8_t[kOrbGceBufferSize]};
    std::unique_ptr<int32_t[]> matches{new int32_t[65536]};
};

// Reads one block at the source's position and returns its decoded length. `out` must hold
// kOrbGceBufferSize bytes, since that is the capacity promised to the decoder.
uint32_t ReadBlock(OrbByteSource& source, BlockBuffers& buffers, uint8_t* out) {
    uint8_t* raw = buffers.block.get();
    source.ReadExact(raw, 8);
    const size_t headerSize = OrbGceBlockHeader::HeaderSizeOf(LoadLe32(raw));
    if (headerSize == 0) OrbThrowDataError();
    // The first 8 bytes hold the magic that decides how long the header is, so the rest can only
    // be fetched now.
    if (headerSize > 8) source.ReadExact(raw + 8, headerSize - 8);
    const OrbGceBlockHeader header = OrbGceBlockHeader::Parse(raw, headerSize);
    if (header.magic == kOrbGceStoredBlock) {
        // Stored data skips the work buffer and goes straight to the output.
        source.ReadExact(out, header.decodedSize);
        return header.decodedSize;
    }
    const size_t payload = static_cast<size_t>(header.PayloadSize());
    // The payload lands directly behind the header because the decoder takes both as one
    // contiguous range.
    source.ReadExact(raw + headerSize, payload);
    return OrbGceDecodeLzp(raw, headerSize + payload, out, kOrbGceBufferSize, buffers.matches.get());
}

}  // namespace

class OrbGceArchiveImpl {
  public:
    explicit OrbGceArchiveImpl(OrbGceArchive* facade) : facade_(facade) {}

    bool Open();
    void Close();
    bool Extract(int32_t index, void* buffer);

    std::string path_;

  private:
    OrbDirectory& Directory() { return facade_->directory_; }
    bool OpenHeader();
    bool OpenGce3(uint64_t headerPosition, bool extended, uint64_t fileSize);
    std::vector<uint8_t> DecodeDirectory(const uint8_t* data, size_t size, uint32_t unpackedSize);

    // Back pointer to the owner, which creates this object and holds it, so it is not deleted
    // here.
    OrbGceArchive* facade_;
    std::unique_ptr<OrbFileStream> file_;
    uint64_t dataStart_ = 0;
    uint32_t layout_ = 0;
    // Chooses between block decoding and plain copying for the whole archive, not per entry.
    bool anyPacked_ = false;
    std::vector<uint64_t> entryOffsets_;
    // The two progress counters restart with each Extract; produced_ also controls its loops.
    uint64_t total_ = 0;
    uint64_t produced_ = 0;
};

void OrbGceArchiveImpl::Close() {
    file_.reset();
    Directory().Clear();
    entryOffsets_.clear();
    facade_->open_ = false;
}

bool OrbGceArchiveImpl::Open() {
    Close();
    anyPacked_ = false;
    file_ = std::make_unique<OrbFileStream>();
    if (!file_->OpenRead(path_) || !OpenHeader()) {
        Close();
        return false;
    }
    // Needs both the parsed directory and dataStart_, so it runs only after OpenHeader succeeds.
    entryOffsets_ = orb_directory::EntryOffsets(Directory(), dataStart_);
    facade_->open_ = true;
    return true;
}

bool OrbGceArchiveImpl::OpenHeader() {
    const uint64_t fileSize = file_->GetSize();
    uint8_t b[16];
    uint64_t headerPosition = 0;
    bool extended = false;
    if (!facade_->ReadContainerHeader(*file_, 'E', b, headerPosition, extended)) return false;
    const uint32_t magic = LoadLe32(b);
    if (magic == kMagicGce3) return OpenGce3(headerPosition, extended, fileSize);
    if (magic != kMagicGce0 && magic != kMagicGce1) {
        // An unknown version is not read as another one.
        facade_->Report(kOrbReportBadHeader);
        return false;
    }
    layout_ = magic == kMagicGce1 ? 1 : 0;
    const uint32_t flags = LoadLe32(b + 4);
    const int32_t count = static_cast<int32_t>(LoadLe32(b + 8));
    const uint32_t directorySize = LoadLe32(b + 12);
    // The lower bound keeps the subtraction of 16 below from wrapping; the upper bound limits the
    // allocation to the file's size.
    if (directorySize < 16 || directorySize > fileSize) return false;
    dataStart_ = extended ? 16 : directorySize;
    std::vector<uint8_t> body(directorySize - 16);
    if (!body.empty() && file_->Read(body.data(), body.size()) != body.size()) return false;
    if (!facade_->ParseVersion0Directory(b, body, flags, count,
                                         [this](const uint8_t* data, size_t size, uint32_t unpacked) {
                                             return DecodeDirectory(data, size, unpacked);
                                         }))
        return false;
    // Here the packed flag is bit 0 of the parsed directory's flags; GCE3 takes it from bit 4 of
    // its header word.
    anyPacked_ = Directory().flags & 1;
    return true;
}

bool OrbGceArchiveImpl::OpenGce3(uint64_t headerPosition, bool extended, uint64_t fileSize) {
    uint8_t h[32];
    // The GCE3 header is 32 bytes, longer than the 16 already read, so it is read again from its
    // start.
    if (!file_->Seek(headerPosition) || file_->Read(h, 32) != 32) return false;
    const uint32_t flags = LoadLe32(h + 4);
    anyPacked_ = flags & 0x10;
    layout_ = (flags & 0x100) ? 1 : 0;
    const uint64_t directorySize = LoadLe64(h + 8);
    if (directorySize < 32 || directorySize > fileSize) return false;
    // With a GCEX record the data follows it; without one the data follows the directory.
    dataStart_ = extended ? 16 : directorySize;
    std::vector<uint8_t> dir(static_cast<size_t>(directorySize));
    // The parser gets the directory with its header in place, so the bytes already read are put
    // back in front.
    std::memcpy(dir.data(), h, 32);
    if (dir.size() > 32 && file_->Read(dir.data() + 32, dir.size() - 32) != dir.size() - 32) return false;
    return facade_->ParseVersion3Directory(dir, flags,
                                           [this](const uint8_t* data, size_t size, uint32_t unpacked) {
                                               return DecodeDirectory(data, size, unpacked);
                                           });
}

std::vector<uint8_t> OrbGceArchiveImpl::DecodeDirectory(const uint8_t* data, size_t size,
                                                        uint32_t unpackedSize) {
    if (unpackedSize > kMaxPackedDirectory) OrbThrowDataError();
    OrbMemorySource source(data, size);
    BlockBuffers buffers;
    std::unique_ptr<uint8_t[]> out(new uint8_t[kOrbGceBufferSize]);
    std::vector<uint8_t> plain;
    // Reserves at most 1 MiB up front, so a large declared size costs memory only as blocks really
    // decode.
    plain.reserve(std::min<size_t>(unpackedSize, 1u << 20));
    while (plain.size() < unpackedSize) {
        const uint32_t length = ReadBlock(source, buffers, out.get());
        if (length > unpackedSize - plain.size()) OrbThrowDataError();
        plain.insert(plain.end(), out.get(), out.get() + length);
    }
    return plain;
}

bool OrbGceArchiveImpl::Extract(int32_t index, void* buffer) {
    // The index is not checked here and must be valid for the open directory; `buffer` must hold
    // record.size bytes.
    const OrbEntryRecord& record = Directory().records[static_cast<size_t>(index)];
    OrbMemoryStream out(buffer, static_cast<size_t>(record.size));
    total_ = record.size;
    produced_ = 0;
    // Tested before the layout, so an empty entry succeeds in either layout.
    if (record.size == 0) return true;
    // Layout 1 has no decoder: its entries cannot be extracted.
    if (layout_ != 0) return false;
    if (!file_->Seek(entryOffsets_[static_cast<size_t>(index)])) OrbThrowDataError();
    FileSource source(*file_);
    // Serves decoded blocks and plain chunks alike, so kCopyChunk must not exceed
    // kOrbGceBufferSize.
    std::unique_ptr<uint8_t[]> chunk(new uint8_t[kOrbGceBufferSize]);
    auto write = [&](size_t count) {
        if (out.Write(chunk.get(), count) != count) throw OrbException(kOrbWriteError);
        produced_ += count;
        facade_->Progress(produced_, total_);
    };
    if (anyPacked_) {
        BlockBuffers buffers;
        while (produced_ < record.size) {
            const uint32_t length = ReadBlock(source, buffers, chunk.get());
            // Blocks must add up to the entry size exactly: for 100,000 bytes, a first block of
            // 65,536 leaves room for 34,464, and one byte more throws.
            if (length > record.size - produced_) OrbThrowDataError();
            write(length);
        }
        return true;
    }
    // Without this, a size above the stored size would read on into bytes that do not belong to
    // the entry.
    if (record.size > record.storedSize) OrbThrowDataError();
    while (produced_ < record.size) {
        // A 600 KiB entry is copied as 256, 256 and 88 KiB.
        const size_t length = static_cast<size_t>(std::min<uint64_t>(kCopyChunk, record.size - produced_));
        source.ReadExact(chunk.get(), length);
        write(length);
    }
    return true;
}

OrbGceArchive::OrbGceArchive() : impl_(std::make_unique<OrbGceArchiveImpl>(this)) {}
OrbGceArchive::~OrbGceArchive() = default;

void OrbGceArchive::SetPath(const std::string& path) {
    // The open directory and offsets belong to the old path, so they are dropped before it
    // changes.
    Close();
    impl_->path_ = path;
}

void OrbGceArchive::Close() {
    impl_->Close();
}

bool OrbGceArchive::Open() {
    if (Guarded([&] { return impl_->Open(); })) return true;
    // An exception leaves the inner Open before its own cleanup, so the state is cleared here;
    // closing twice does no harm.
    impl_->Close();
    return false;
}

bool OrbGceArchive::ExtractToMemory(int32_t index, void* buffer) {
    // Entries are handed out as stored, without testing their listed CRC: GCE archives were never
    // checked against those fields, so a field that does not match its data is no sign of damage.
    return ExtractFramed(index, [&] { return impl_->Extract(index, buffer); });
}
