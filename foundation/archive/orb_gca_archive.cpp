/*
 * Opens GCA archives and extracts single entries into memory. Opening reads the header, deciphers
 * and unpacks the directory where its flags ask for it, and leaves the parsed records in the
 * facade's directory, which extraction then consults. Entries are either stored separately, each
 * with its own offset and key, or run together through shared blocks (solid), where an index built
 * at the first extraction tells where to start. In both layouts bytes come through ReadExact,
 * which deciphers on the way. AllocateBuffers must have succeeded before an entry with content can
 * be extracted.
 */
#include "foundation/archive/orb_gca_archive.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "foundation/archive/orb_crc32.h"
#include "foundation/archive/orb_file_stream.h"
#include "foundation/archive/orb_gca_decoder.h"
#include "foundation/core/byte_order.h"

namespace {

constexpr uint32_t kMagicGca0 = OrbMagic("GCA0");
constexpr uint32_t kMagicGca1 = OrbMagic("GCA1");
constexpr uint32_t kMagicGca3 = OrbMagic("GCA3");
constexpr size_t kCopyChunk = 1u << 20;
// A packed directory larger than this is not a directory.
constexpr uint32_t kMaxPackedDirectory = 256u << 20;

}  // namespace

// Holds the state behind OrbGcaArchive and serves as the byte source for its own block reader.
// Corrupt data is signalled by throwing from the helpers, while refusals by the callback come back
// as false.
class OrbGcaArchiveImpl : public OrbByteSource {
  public:
    explicit OrbGcaArchiveImpl(OrbGcaArchive* facade) : facade_(facade), cipher_(keys_.defaultSeed) {
        // The decoder reports progress inside one block; adding produced_, the bytes of the blocks
        // finished before it, turns that into progress over the whole job.
        decoder_.progress = [this](uint64_t estimate) { facade_->Progress(produced_ + estimate, total_); };
    }

    bool AllocateBuffers();
    void FreeBuffers();
    void SetKeySettings(const OrbGcaKeySettings& keys) {
        keys_ = keys;
        // The default seed is the base of every key schedule, so new settings need a new cipher
        // object, not just another SetKey.
        cipher_ = OrbGcaCipher(keys.defaultSeed);
    }
    bool Open();
    void Close();
    bool Extract(int32_t index, void* buffer);

    // Reads stored bytes from the archive file, deciphering them while an enciphered part is read.
    void ReadExact(void* buffer, size_t count) override {
        // A short read is an error, never a partial result. Deciphering advances the keystream by
        // exactly count bytes, which keeps it aligned with the file position.
        if (file_->Read(buffer, count) != count) OrbThrowDataError();
        if (decipherOnRead_) cipher_.Process(buffer, count);
    }

    std::string path_;
    std::string password_;
    bool passwordGiven_ = false;
    OrbGcaKeySettings keys_;

  private:
    // Per entry of a solid archive: where its first block starts, the keystream state at that
    // block, and the entry's offset inside the block's decoded bytes.
    struct SolidPosition {
        uint64_t blockPosition = 0;
        // Index into cipherStates_. It stays -1 when the entries are not enciphered, and for empty
        // entries that precede the first block.
        int32_t cipherState = -1;
        uint64_t offset = 0;
    };

    OrbDirectory& Directory() { return facade_->directory_; }
    std::string KeyBase() const { return password_.empty() ? keys_.defaultKey : password_; }
    bool OpenHeader();
    bool OpenGca3(uint64_t headerPosition, bool extended, uint64_t fileSize);
    bool CheckPassword();
    std::vector<uint8_t> DecodeDirectory(const uint8_t* data, size_t size, uint32_t unpackedSize);
    uint32_t ReadBlock(OrbByteSource& source, uint8_t* out);
    uint32_t SkipBlock(uint8_t* scratch);
    void ExtractSeparate(int32_t index, OrbMemoryStream& out);
    bool ExtractSolid(int32_t index, OrbMemoryStream& out);
    bool BuildSolidIndex();
    void ReadThroughBlocks(uint64_t count, OrbMemoryStream* out);
    void WriteExact(OrbMemoryStream& out, const uint8_t* data, size_t count);
    void SeekOrThrow(uint64_t position) {
        if (!file_->Seek(position)) OrbThrowDataError();
    }

    OrbGcaArchive* facade_;
    std::unique_ptr<OrbFileStream> file_;
    uint64_t dataStart_ = 0;
    bool solid_ = false;
    bool anyPacked_ = false;
    bool anyCrc_ = false;
    bool anyCiphered_ = false;
    // Says whether ReadExact deciphers. It must be off while header and directory are read, since
    // those bytes are deciphered separately, if at all.
    bool decipherOnRead_ = false;
    std::vector<uint64_t> entryOffsets_;  // separate layout: offset of each entry in the data area

    OrbCrc32 crc_;
    uint32_t runningCrc_ = 0;
    OrbGcaCipher cipher_;

    uint64_t total_ = 0;
    uint64_t produced_ = 0;

    // The window of outputBuffer_ not yet consumed in a solid run: blockPos_ is the next byte,
    // blockLeft_ the number remaining.
    uint32_t blockPos_ = 0;
    uint32_t blockLeft_ = 0;
    bool indexBuilt_ = false;
    std::vector<SolidPosition> solidIndex_;
    // Cipher copies taken at block starts; entries that begin in the same block share one.
    std::vector<OrbGcaCipher> cipherStates_;

    std::unique_ptr<uint8_t[]> blockBuffer_;
    std::unique_ptr<uint8_t[]> outputBuffer_;
    OrbGcaBlockDecoder decoder_;
};

// All or nothing: if one allocation fails, the others are released too, so decoder_.IsAllocated()
// can stand for the whole set elsewhere.
bool OrbGcaArchiveImpl::AllocateBuffers() {
    FreeBuffers();
    blockBuffer_.reset(new (std::nothrow) uint8_t[kOrbGcaBlockBufferSize]);
    outputBuffer_.reset(new (std::nothrow) uint8_t[kOrbGcaBlockBufferSize]);
    if (blockBuffer_ && outputBuffer_ && decoder_.Allocate()) return true;
    FreeBuffers();
    return false;
}

void OrbGcaArchiveImpl::FreeBuffers() {
    blockBuffer_.reset();
    outputBuffer_.reset();
    decoder_.Free();
}

// Drops everything derived from the current file, including the solid index, whose positions and
// cipher states mean nothing for another one. Path, password, key settings and work buffers
// survive, so the archive can be opened again.
void OrbGcaArchiveImpl::Close() {
    file_.reset();
    Directory().Clear();
    facade_->open_ = false;
    entryOffsets_.clear();
    indexBuilt_ = false;
    solidIndex_.clear();
    cipherStates_.clear();
    decipherOnRead_ = false;
}

bool OrbGcaArchiveImpl::Open() {
    Close();
    anyPacked_ = anyCrc_ = anyCiphered_ = false;
    file_ = std::make_unique<OrbFileStream>();
    if (!file_->OpenRead(path_) || !OpenHeader()) {
        Close();
        return false;
    }
    // Entry offsets in the separate layout, checked once so that no sum can wrap.
    entryOffsets_ = orb_directory::EntryOffsets(Directory(), dataStart_);
    // Set last, so a failure on the way, thrown or returned, never leaves the archive marked open.
    facade_->open_ = true;
    return true;
}

bool OrbGcaArchiveImpl::CheckPassword() {
    // Report returning true means stop. If the callback lets the work go on, KeyBase supplies the
    // default key whenever the password text is empty.
    return passwordGiven_ || !facade_->Report(kOrbReportNoPassword);
}

bool OrbGcaArchiveImpl::OpenHeader() {
    const uint64_t fileSize = file_->GetSize();
    uint8_t b[16];
    uint64_t headerPosition = 0;
    bool extended = false;
    if (!facade_->ReadContainerHeader(*file_, 'A', b, headerPosition, extended)) return false;
    const uint32_t magic = LoadLe32(b);
    if (magic == kMagicGca3) return OpenGca3(headerPosition, extended, fileSize);
    if (magic != kMagicGca0 && magic != kMagicGca1) {
        // An unknown version is not read as another one.
        facade_->Report(kOrbReportBadHeader);
        return false;
    }
    // GCA0 and GCA1 share one header layout; the magic alone tells separate entries from a solid
    // run.
    solid_ = magic == kMagicGca1;
    const uint32_t flags = LoadLe32(b + 4);
    const int32_t count = static_cast<int32_t>(LoadLe32(b + 8));
    const uint32_t directorySize = LoadLe32(b + 12);
    // The size includes the 16 header bytes already read, so a size of 100 leaves a body of 84.
    // Anything below 16 would make that subtraction wrap.
    if (directorySize < 16 || directorySize > fileSize) return false;
    dataStart_ = extended ? 16 : directorySize;
    std::vector<uint8_t> body(directorySize - 16);
    if (!body.empty() && file_->Read(body.data(), body.size()) != body.size()) return false;

    if (flags & 4) {
        if (!CheckPassword()) return false;
        cipher_.SetKey(KeyBase() + keys_.directorySuffix);
        cipher_.Process(body.data(), body.size());
        if (body.size() < 8) OrbThrowDataError();
        // The word eight bytes before the end must decipher to zero; another value points to a
        // wrong key. The callback may still choose to continue, in which case the body is parsed
        // as it is.
        if (LoadLe32(body.data() + body.size() - 8) != 0 && facade_->Report(kOrbReportWrongPassword))
            return false;
    }
    if (!facade_->ParseVersion0Directory(b, body, flags, count,
                                         [this](const uint8_t* data, size_t size, uint32_t unpacked) {
                                             return DecodeDirectory(data, size, unpacked);
                                         }))
        return false;
    // These flags describe the entries and are available only after parsing. Bit 4 in the header's
    // own flags, tested above, concerns the directory instead.
    const uint32_t entryFlags = Directory().flags;
    anyPacked_ = entryFlags & 1;
    anyCrc_ = entryFlags & 2;
    anyCiphered_ = entryFlags & 4;
    return true;
}

bool OrbGcaArchiveImpl::OpenGca3(uint64_t headerPosition, bool extended, uint64_t fileSize) {
    uint8_t h[32];
    if (!file_->Seek(headerPosition) || file_->Read(h, 32) != 32) return false;
    const uint32_t flags = LoadLe32(h + 4);
    anyPacked_ = flags & 0x10;
    anyCiphered_ = flags & 0x20;
    solid_ = flags & 0x100;
    anyCrc_ = true;
    const uint64_t directorySize = LoadLe64(h + 8);
    // The minimum of 32 covers the header copied into dir below and keeps the later subtraction
    // from wrapping.
    if (directorySize < 32 || directorySize > fileSize) return false;
    // With a GCAX record the data follows it; without one the header is at the start and the data
    // follows the directory.
    dataStart_ = extended ? 16 : directorySize;
    std::vector<uint8_t> dir(static_cast<size_t>(directorySize));
    std::memcpy(dir.data(), h, 32);
    if (dir.size() > 32 && file_->Read(dir.data() + 32, dir.size() - 32) != dir.size() - 32) return false;

    if (flags & 2) {
        if (!CheckPassword()) return false;
        cipher_.SetKey(KeyBase() + keys_.directorySuffix);
        // The first 16 bytes stay plain because flags and size are needed before any key is set.
        // The keystream starts at offset 16, where the first word must decipher to zero.
        cipher_.Process(dir.data() + 16, dir.size() - 16);
        if (LoadLe32(dir.data() + 16) != 0 && facade_->Report(kOrbReportWrongPassword)) return false;
    }
    return facade_->ParseVersion3Directory(dir, flags,
                                           [this](const uint8_t* data, size_t size, uint32_t unpacked) {
                                               return DecodeDirectory(data, size, unpacked);
                                           });
}

// Unpacks a directory block by block until exactly unpackedSize bytes are gathered. The input lies
// in memory and has already been deciphered by the caller, so it is read through its own source
// and not through ReadExact of this class.
std::vector<uint8_t> OrbGcaArchiveImpl::DecodeDirectory(const uint8_t* data, size_t size,
                                                        uint32_t unpackedSize) {
    if (unpackedSize > kMaxPackedDirectory) OrbThrowDataError();
    // Without the reader's buffers, borrow a set for this step only.
    const bool borrowed = !decoder_.IsAllocated();
    if (borrowed && !AllocateBuffers()) throw std::bad_alloc();
    // A destructor does the release so that borrowed buffers are also freed when a block throws.
    struct Release {
        OrbGcaArchiveImpl* impl;
        bool active;
        ~Release() {
            if (active) impl->FreeBuffers();
        }
    } release{this, borrowed};

    OrbMemorySource source(data, size);
    std::vector<uint8_t> plain;
    // The stated size is only a claim at this point, so at most 1 MiB is reserved ahead and the
    // rest grows with data actually decoded.
    plain.reserve(std::min<size_t>(unpackedSize, 1u << 20));
    total_ = 0;
    produced_ = 0;
    decipherOnRead_ = false;
    while (plain.size() < unpackedSize) {
        const uint32_t length = ReadBlock(source, outputBuffer_.get());
        // Compared by subtraction, which cannot wrap inside this loop: with 100000 stated and
        // 65536 gathered, a block of 40000 exceeds the remaining 34464 and is rejected.
        if (length > unpackedSize - plain.size()) OrbThrowDataError();
        plain.insert(plain.end(), outputBuffer_.get(), outputBuffer_.get() + length);
        produced_ += length;
        facade_->Progress(produced_, total_);
    }
    return plain;
}

// Reads one block from source into out and returns its decoded length. Eight bytes are fetched
// first because the magic among them decides how long the full header is.
uint32_t OrbGcaArchiveImpl::ReadBlock(OrbByteSource& source, uint8_t* out) {
    uint8_t* raw = blockBuffer_.get();
    source.ReadExact(raw, 8);
    const size_t headerSize = OrbGcfHeader::HeaderSizeOf(LoadLe32(raw));
    if (headerSize == 0) OrbThrowDataError();
    if (headerSize > 8) source.ReadExact(raw + 8, headerSize - 8);
    const OrbGcfHeader header = OrbGcfHeader::Parse(raw, headerSize);
    if (header.magic == kOrbGcf0) {
        source.ReadExact(out, header.decodedSize);
        return header.decodedSize;
    }
    const size_t payload = static_cast<size_t>(header.PayloadSize());
    // The payload goes directly behind the header, since the decoder takes header and payload as
    // one contiguous piece.
    source.ReadExact(raw + headerSize, payload);
    return decoder_.DecodePacked(raw, headerSize + payload, out, kOrbGcaBlockBufferSize);
}

// Passes over one block without decoding it and returns the length it would decode to. Only the
// header is read: with a payload of 5000 and the file at 1008 after the header, the next position
// is 6008. The contents of scratch are overwritten with meaningless bytes when deciphering.
uint32_t OrbGcaArchiveImpl::SkipBlock(uint8_t* scratch) {
    uint8_t* raw = blockBuffer_.get();
    ReadExact(raw, 8);
    const size_t headerSize = OrbGcfHeader::HeaderSizeOf(LoadLe32(raw));
    if (headerSize == 0) OrbThrowDataError();
    if (headerSize > 8) ReadExact(raw + 8, headerSize - 8);
    const OrbGcfHeader header = OrbGcfHeader::Parse(raw, headerSize);
    const uint64_t payload = header.PayloadSize();
    const int64_t position = file_->Tell();
    if (position < 0) OrbThrowDataError();
    SeekOrThrow(static_cast<uint64_t>(position) + payload);
    // Keep the keystream in step with the bytes skipped.
    if (decipherOnRead_) cipher_.Process(scratch, static_cast<size_t>(payload));
    return header.decodedSize;
}

void OrbGcaArchiveImpl::WriteExact(OrbMemoryStream& out, const uint8_t* data, size_t count) {
    // The checksum covers decoded bytes that belong to the entry; bytes discarded ahead of it in a
    // solid block do not come through here.
    if (anyCrc_) runningCrc_ = crc_.Update(data, count, runningCrc_);
    if (out.Write(data, count) != count) throw OrbException(kOrbWriteError);
}

// Index must name an existing record and buffer must hold the record's full size. The
// layout-specific method produces the bytes, and the checksum gathered by WriteExact is compared
// at the end.
bool OrbGcaArchiveImpl::Extract(int32_t index, void* buffer) {
    const OrbEntryRecord& record = Directory().records[static_cast<size_t>(index)];
    OrbMemoryStream out(buffer, static_cast<size_t>(record.size));
    total_ = record.size;
    produced_ = 0;
    runningCrc_ = 0;
    // An empty entry succeeds before the buffer check, so it needs neither work buffers nor a
    // checksum comparison.
    if (record.size == 0) return true;
    // The work buffers come from AllocateBuffers; extracting without them fails.
    if (!decoder_.IsAllocated()) return false;
    if (solid_) {
        if (!ExtractSolid(index, out)) return false;
    } else {
        ExtractSeparate(index, out);
    }
    decipherOnRead_ = false;
    if (anyCrc_ && runningCrc_ != record.crc) {
        // A mismatch fails whatever the callback answers: the bytes are not the entry's.
        facade_->Report(kOrbReportEntryCrc, Directory().names[static_cast<size_t>(index)]);
        return false;
    }
    return true;
}

void OrbGcaArchiveImpl::ExtractSeparate(int32_t index, OrbMemoryStream& out) {
    const OrbEntryRecord& record = Directory().records[static_cast<size_t>(index)];
    SeekOrThrow(entryOffsets_[static_cast<size_t>(index)]);
    decipherOnRead_ = anyCiphered_;
    // Each entry has its own keystream, keyed by password and entry name, so entries can be
    // extracted in any order.
    if (anyCiphered_) cipher_.SetKey(KeyBase() + Directory().names[static_cast<size_t>(index)]);
    uint8_t* chunk = outputBuffer_.get();
    if (anyPacked_) {
        while (produced_ < record.size) {
            const uint32_t length = ReadBlock(*this, chunk);
            // A block must not run past the entry's recorded size, which is also the size of the
            // caller's buffer.
            if (length > record.size - produced_) OrbThrowDataError();
            WriteExact(out, chunk, length);
            produced_ += length;
            facade_->Progress(produced_, total_);
        }
        return;
    }
    // Plain data lies in the entry's stored extent.
    if (record.size > record.storedSize) OrbThrowDataError();
    while (produced_ < record.size) {
        // Chunks pass through outputBuffer_, so kCopyChunk must not exceed that buffer's size. An
        // entry of 2621440 bytes goes in two chunks of 1048576 and one of 524288.
        const size_t length = static_cast<size_t>(std::min<uint64_t>(kCopyChunk, record.size - produced_));
        ReadExact(chunk, length);
        WriteExact(out, chunk, length);
        produced_ += length;
        facade_->Progress(produced_, total_);
    }
}

// Starts at the block holding the entry's first byte, decodes and drops the bytes before it, then
// writes the entry. The index is built on first use and kept until Close.
bool OrbGcaArchiveImpl::ExtractSolid(int32_t index, OrbMemoryStream& out) {
    if (!indexBuilt_ && !BuildSolidIndex()) return false;
    const SolidPosition& at = solidIndex_[static_cast<size_t>(index)];
    SeekOrThrow(at.blockPosition);
    if (anyCiphered_) {
        if (at.cipherState < 0 || static_cast<size_t>(at.cipherState) >= cipherStates_.size())
            OrbThrowDataError();
        // Copying the saved cipher restores generator, counter and current word together, so
        // reading can start mid-run without deciphering everything before it.
        cipher_ = cipherStates_[static_cast<size_t>(at.cipherState)];
    }
    decipherOnRead_ = anyCiphered_;
    // Forgets what an earlier extraction left in outputBuffer_, which belongs to another position
    // in the run.
    blockLeft_ = 0;
    // Bytes ahead of the entry have to be decoded too and count as work: an entry of 300 bytes at
    // offset 700 makes a total of 1000.
    total_ += at.offset;
    ReadThroughBlocks(at.offset, nullptr);
    ReadThroughBlocks(Directory().records[static_cast<size_t>(index)].size, &out);
    return true;
}

// Consumes count decoded bytes, fetching a new block whenever the current one is used up. A null
// out discards them, which is how the bytes before an entry are skipped.
void OrbGcaArchiveImpl::ReadThroughBlocks(uint64_t count, OrbMemoryStream* out) {
    while (count > 0) {
        if (blockLeft_ == 0) {
            const uint32_t length = ReadBlock(*this, outputBuffer_.get());
            blockPos_ = 0;
            blockLeft_ = length;
            produced_ += length;
            facade_->Progress(produced_, total_);
            continue;
        }
        const uint32_t take = static_cast<uint32_t>(std::min<uint64_t>(count, blockLeft_));
        if (out) WriteExact(*out, outputBuffer_.get() + blockPos_, take);
        blockPos_ += take;
        blockLeft_ -= take;
        count -= take;
    }
}

// Walks the whole run once, reading block headers only, and matches entry sizes against decoded
// block lengths. With entries of 300, 700 and 500 and blocks of 1000, the first two get offsets 0
// and 300 in the first block and the third gets offset 0 in the second.
bool OrbGcaArchiveImpl::BuildSolidIndex() {
    if (facade_->Report(kOrbReportSolidIndex)) return false;
    SeekOrThrow(dataStart_);
    decipherOnRead_ = anyCiphered_;
    // A solid run has a single keystream from its first block on, so no entry name enters the key.
    if (anyCiphered_) cipher_.SetKey(KeyBase());
    const OrbDirectory& dir = Directory();
    solidIndex_.assign(dir.records.size(), SolidPosition{});
    cipherStates_.clear();

    uint64_t left = 0;
    uint64_t used = 0;
    uint64_t blockPosition = 0;
    // The keystream state at the start of the current block; kept only for blocks where an entry
    // begins.
    std::optional<OrbGcaCipher> blockCipher;
    bool blockCipherKept = false;
    auto startBlock = [&] {
        if (anyCiphered_) {
            // Taken before SkipBlock, because the block header is enciphered as well and reading
            // it already advances the keystream.
            blockCipher = cipher_;
            blockCipherKept = false;
        }
        const int64_t position = file_->Tell();
        if (position < 0) OrbThrowDataError();
        blockPosition = static_cast<uint64_t>(position);
        left = SkipBlock(outputBuffer_.get());
        used = 0;
    };
    for (size_t i = 0; i < dir.records.size(); ++i) {
        uint64_t s = dir.records[i].size;
        // Done before the position is recorded, so an entry that begins exactly on a block
        // boundary points at the new block, not at the end of the finished one.
        if (s > 0 && left == 0) startBlock();
        SolidPosition& at = solidIndex_[i];
        at.blockPosition = blockPosition;
        at.offset = used;
        if (blockCipher) {
            // Pushed once for each block where an entry begins. A long entry spanning many blocks
            // adds no copies for those in its middle, which matters as each copy carries a full
            // generator state.
            if (!blockCipherKept) {
                cipherStates_.push_back(*blockCipher);
                blockCipherKept = true;
            }
            at.cipherState = static_cast<int32_t>(cipherStates_.size() - 1);
        }
        while (s > 0) {
            if (left == 0) {
                // The entry continues in the next block: 2500 bytes over blocks of 1000 end at
                // offset 500 of the third, where the following entry starts.
                startBlock();
                continue;
            }
            const uint64_t take = std::min(s, left);
            s -= take;
            left -= take;
            used += take;
        }
    }
    decipherOnRead_ = false;
    // Set only after the full walk; if a block throws midway, the next extraction builds the index
    // afresh.
    indexBuilt_ = true;
    return true;
}

OrbGcaArchive::OrbGcaArchive() : impl_(std::make_unique<OrbGcaArchiveImpl>(this)) {}
// Defined here because destroying impl_ needs the complete OrbGcaArchiveImpl type.
OrbGcaArchive::~OrbGcaArchive() = default;

bool OrbGcaArchive::AllocateBuffers() {
    return impl_->AllocateBuffers();
}

// Also gives up the work buffers, so AllocateBuffers has to be called again before further
// extraction.
void OrbGcaArchive::Release() {
    Close();
    impl_->FreeBuffers();
}

void OrbGcaArchive::SetPath(const std::string& path) {
    Close();
    impl_->path_ = path;
}

void OrbGcaArchive::SetPasswordGiven(bool given) {
    impl_->passwordGiven_ = given;
}
// Does not mark the password as given; that is SetPasswordGiven's part, and without it the
// missing-password report is still raised for an enciphered directory.
void OrbGcaArchive::SetPassword(const std::string& password) {
    impl_->password_ = password;
}
void OrbGcaArchive::SetKeySettings(const OrbGcaKeySettings& settings) {
    // Closed first because a solid index may hold cipher states formed from the old settings.
    Close();
    impl_->SetKeySettings(settings);
}
const OrbGcaKeySettings& OrbGcaArchive::KeySettings() const {
    return impl_->keys_;
}

void OrbGcaArchive::Close() {
    impl_->Close();
}

bool OrbGcaArchive::Open() {
    if (Guarded([&] { return impl_->Open(); })) return true;
    // A throw inside Open skips the cleanup there, so the partly read state is dropped here;
    // closing twice does no harm.
    impl_->Close();
    return false;
}

bool OrbGcaArchive::ExtractToMemory(int32_t index, void* buffer) {
    return ExtractFramed(index, [&] { return impl_->Extract(index, buffer); });
}
