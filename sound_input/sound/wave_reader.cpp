/*
 * Finds the format and sample data inside RIFF/WAVE content, by two separate routes. WalkWaveImage
 * scans an image already in memory and hands back pointers into it, while TWaveReader works on a
 * stream it owns, whether that comes from memory, a file or the caller. Every open method of the
 * reader ends in Open, which drops the previous stream and has ReadFormat walk the chunks, check
 * them and stop at the first data byte. After that SeekData and Read work in byte offsets within
 * the data chunk, sharing position_, which stays between 0 and dataSize_.
 */
#include "sound_input/sound/wave_reader.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "foundation/core/byte_order.h"
#include "foundation/core/stream.h"

namespace {

constexpr uint32_t kChunkHeaderBytes = 8;

// The array type admits only four-character literals plus their terminator. Four bytes are
// compared, so the caller must have checked that many are there.
bool IsTag(const uint8_t* bytes, const char (&tag)[5]) {
    return std::memcmp(bytes, tag, 4) == 0;
}

// Samples per block of the ADPCM formats, stored as the first extra field; 0 when unknown.
uint32_t AdpcmSamplesPerBlock(const TWaveFormat& format) {
    if (format.formatTag != TWaveFormat::kImaAdpcm && format.formatTag != TWaveFormat::kMsAdpcm) return 0;
    if (format.extra.size() < 2) return 0;
    return LoadLe16(format.extra.data());
}

// A frame count from a "fact" chunk cannot exceed what the data chunk holds: whole PCM frames, or
// whole ADPCM blocks. Formats whose block layout is unknown here are taken at their word.
bool FactFitsData(const TWaveFormat& format, uint32_t dataSize, uint32_t frames) {
    // The division relies on a nonzero blockAlign, so IsPlausible has to pass before this is
    // called, as it does in ReadFormat.
    if (format.IsPcm()) return frames <= dataSize / format.blockAlign;
    const uint32_t perBlock = AdpcmSamplesPerBlock(format);
    if (perBlock == 0) return true;
    // Rounds up so that a cut-off last block still counts: 2500 bytes at a blockAlign of 1024 give
    // (2500 + 1023) / 1024 = 3 blocks.
    const uint64_t blocks = (uint64_t{dataSize} + format.blockAlign - 1) / format.blockAlign;
    return frames <= blocks * perBlock;
}

}  // namespace

// Accepts records of several lengths: fields beyond `size` keep their defaults, and a null or too
// short record yields a default format instead of an error.
TWaveFormat TWaveFormat::FromBytes(const uint8_t* bytes, uint32_t size) {
    TWaveFormat format;
    if (bytes == nullptr || size < kMinimumBytes) return format;
    format.formatTag = LoadLe16(bytes);
    format.channels = LoadLe16(bytes + 2);
    format.samplesPerSec = LoadLe32(bytes + 4);
    format.avgBytesPerSec = LoadLe32(bytes + 8);
    format.blockAlign = LoadLe16(bytes + 12);
    if (size >= 16) format.bitsPerSample = LoadLe16(bytes + 14);
    if (size >= kRecordBytes) {
        format.extraSize = LoadLe16(bytes + 16);
        // The stated extra size may exceed the bytes present, so only those present are copied.
        // extraSize keeps the stated value, which lets IsPlausible notice the shortfall in a
        // compressed format.
        const uint32_t stored = std::min<uint32_t>(format.extraSize, size - kRecordBytes);
        format.extra.assign(bytes + kRecordBytes, bytes + kRecordBytes + stored);
    }
    return format;
}

TWaveFormat TWaveFormat::Pcm(uint32_t samplesPerSec, uint16_t bitsPerSample, uint16_t channels) {
    TWaveFormat format;
    format.formatTag = kPcm;
    format.channels = channels;
    format.samplesPerSec = samplesPerSec;
    format.bitsPerSample = bitsPerSample;
    // 16-bit stereo gives 2 * (16 / 8) = 4 bytes per frame, and at 44100 Hz 176400 bytes per
    // second.
    format.blockAlign = static_cast<uint16_t>(channels * (bitsPerSample / 8));
    format.avgBytesPerSec = samplesPerSec * format.blockAlign;
    return format;
}

bool TWaveFormat::IsPlausible() const {
    if (channels == 0 || channels > 8) return false;
    if (samplesPerSec < kMinimumRate || samplesPerSec > kMaximumRate) return false;
    if (blockAlign == 0 || avgBytesPerSec == 0) return false;
    if (IsPcm()) {
        if (bitsPerSample != 8 && bitsPerSample != 16 && bitsPerSample != 24 && bitsPerSample != 32)
            return false;
        // Frame counts are derived from blockAlign, so for PCM it must agree exactly with the
        // channels and sample width.
        return blockAlign == channels * (bitsPerSample / 8);
    }
    // Compressed formats read their extra bytes (ADPCM coefficients and block sizes).
    return extraSize <= extra.size();
}

// Copies nothing: the results point into `image` and last only as long as it does. An output may
// be null when the caller does not need it, and a chunk is required only if one of its outputs was
// asked for. Outputs are written only on success.
bool WalkWaveImage(const uint8_t* image, uint32_t size, const uint8_t** format, uint32_t* formatSize,
                   const uint8_t** data, uint32_t* dataSize) {
    if (image == nullptr || size < 12) return false;
    if (!IsTag(image, "RIFF") || !IsTag(image + 8, "WAVE")) return false;
    const uint64_t riffSize = LoadLe32(image + 4);

    const uint8_t* foundFormat = nullptr;
    uint32_t foundFormatSize = 0;
    const uint8_t* foundData = nullptr;
    uint32_t foundDataSize = 0;
    uint64_t position = 12;
    while (position < riffSize + 4 && position + kChunkHeaderBytes <= size) {
        const uint8_t* chunk = image + position;
        const uint32_t chunkSize = LoadLe32(chunk + 4);
        // A chunk running past the image ends the walk but keeps what was found before it, whereas
        // ReadFormat rejects such a file. The sum is done in 64 bits, so a huge chunk size cannot
        // wrap around and pass.
        if (position + kChunkHeaderBytes + chunkSize > size) break;
        if (IsTag(chunk, "fmt ") && foundFormat == nullptr) {
            if (chunkSize < TWaveFormat::kMinimumBytes) return false;
            foundFormat = chunk + kChunkHeaderBytes;
            foundFormatSize = chunkSize;
        } else if (IsTag(chunk, "data") && foundData == nullptr) {
            foundData = chunk + kChunkHeaderBytes;
            foundDataSize = chunkSize;
        }
        // Chunks start at even offsets: an odd-sized chunk is followed by one pad byte.
        position += kChunkHeaderBytes + uint64_t{chunkSize} + (chunkSize & 1);
    }

    if ((format != nullptr || formatSize != nullptr) && foundFormat == nullptr) return false;
    if ((data != nullptr || dataSize != nullptr) && foundData == nullptr) return false;
    if (format != nullptr) *format = foundFormat;
    if (formatSize != nullptr) *formatSize = foundFormatSize;
    if (data != nullptr) *data = foundData;
    if (dataSize != nullptr) *dataSize = foundDataSize;
    return true;
}

TWaveReader::~TWaveReader() {
    Close();
}

bool TWaveReader::OpenMemory(const uint8_t* data, uint32_t size) {
    if (data == nullptr) return false;
    name_.clear();
    return Open(std::make_unique<TMemoryStream>(data, size));
}

bool TWaveReader::OpenFile(std::u16string_view name) {
    Close();
    auto file = std::make_unique<TFileStream>();
    if (!file->Open(name, TFileStream::kModeRead | TFileStream::kModeOpenExisting)) return false;
    const bool opened = Open(std::move(file));
    // Set only after Open, because Open calls Close, which clears the name.
    if (opened) name_ = std::u16string(name);
    return opened;
}

bool TWaveReader::OpenStream(std::unique_ptr<TStream> stream) {
    if (!stream) return false;
    name_.clear();
    return Open(std::move(stream));
}

// Takes ownership of the stream. If parsing fails the stream is released too, so the reader ends
// up closed, not half set up.
bool TWaveReader::Open(std::unique_ptr<TStream> stream) {
    Close();
    stream_ = std::move(stream);
    if (ReadFormat()) return true;
    Close();
    return false;
}

void TWaveReader::Close() {
    stream_.reset();
    format_.reset();
    formatBytes_.clear();
    name_.clear();
    dataOffset_ = 0;
    dataSize_ = 0;
    // -1 means no frame count is known yet; ReadFormat uses it to tell whether a "fact" chunk was
    // seen.
    frames_ = -1;
    position_ = 0;
}

bool TWaveReader::ReadFormat() {
    if (!stream_) return false;
    format_.reset();
    formatBytes_.clear();
    dataOffset_ = 0;
    dataSize_ = 0;
    frames_ = -1;
    position_ = 0;

    uint8_t header[12];
    if (!stream_->Seek(0, kSeekBegin) || stream_->Read(header, sizeof header) != sizeof header) return false;
    if (!IsTag(header, "RIFF") || !IsTag(header + 8, "WAVE")) return false;
    // The RIFF chunk ends where it says or where the file ends, whichever comes first: a stated size
    // beyond the file must not let a sub-chunk reach past the bytes that are there.
    const uint64_t riffEnd = std::min<uint64_t>(8 + uint64_t{LoadLe32(header + 4)}, stream_->Size());

    bool haveData = false;
    uint64_t position = 12;
    while (position + kChunkHeaderBytes <= riffEnd) {
        uint8_t chunk[kChunkHeaderBytes];
        // The stream's Seek takes a signed 32-bit offset, so a chunk starting beyond that range
        // cannot be reached.
        if (position > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
        // Seeking to each header absolutely means it does not matter how much of the previous
        // chunk was read.
        if (!stream_->Seek(static_cast<int32_t>(position), kSeekBegin)) return false;
        if (stream_->Read(chunk, sizeof chunk) != sizeof chunk) return false;
        const uint32_t chunkSize = LoadLe32(chunk + 4);
        const uint64_t chunkEnd = position + kChunkHeaderBytes + chunkSize;
        if (chunkEnd > riffEnd) return false;

        if (IsTag(chunk, "fmt ") && !format_) {
            if (chunkSize < TWaveFormat::kMinimumBytes) return false;
            // The stored bytes are zero-padded to at least a full record, but FromBytes is given
            // the real chunk size and so does not take the padding for file content.
            formatBytes_.assign(std::max(chunkSize, TWaveFormat::kRecordBytes), 0);
            if (stream_->Read(formatBytes_.data(), chunkSize) != chunkSize) return false;
            format_ = std::make_unique<TWaveFormat>(TWaveFormat::FromBytes(formatBytes_.data(), chunkSize));
        } else if (IsTag(chunk, "data") && dataSize_ == 0) {
            haveData = true;
            dataOffset_ = static_cast<uint32_t>(position + kChunkHeaderBytes);
            dataSize_ = chunkSize;
        } else if (IsTag(chunk, "fact") && frames_ == -1) {
            if (chunkSize < 4) return false;
            uint8_t count[4];
            if (stream_->Read(count, sizeof count) != sizeof count) return false;
            const uint32_t frames = LoadLe32(count);
            if (frames > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) return false;
            frames_ = static_cast<int32_t>(frames);
        }
        // With a 5-byte chunk at 12, chunkEnd is 12 + 8 + 5 = 25 and the next header is looked for
        // at 26.
        position = chunkEnd + (chunkSize & 1);
    }

    // haveData is separate from dataSize_ so that an empty data chunk still counts as present.
    if (!format_ || !format_->IsPlausible() || !haveData) return false;
    if (frames_ == -1) {
        // Only PCM tells its length by its size; a compressed format needs the "fact" count.
        if (!format_->IsPcm()) return false;
        // Leftover bytes that do not fill a frame are not counted: 1002 bytes at 4 per frame give
        // 250 frames.
        const uint32_t frames = dataSize_ / format_->blockAlign;
        if (frames > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) return false;
        frames_ = static_cast<int32_t>(frames);
    } else if (!FactFitsData(*format_, dataSize_, static_cast<uint32_t>(frames_))) {
        return false;
    }
    return SeekData(0);
}

// The offset is in bytes from the start of the data and is not aligned to a block here. Seeking
// exactly to the end is allowed, and Read then returns 0. On failure position_ is unchanged.
bool TWaveReader::SeekData(uint32_t offset) {
    if (!stream_ || !format_) return false;
    // Past the end of the data a later Read would count the remaining bytes below zero.
    if (offset > dataSize_) return false;
    const uint64_t target = uint64_t{dataOffset_} + offset;
    if (target > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
    if (!stream_->Seek(static_cast<int32_t>(target), kSeekBegin)) return false;
    position_ = offset;
    return true;
}

uint32_t TWaveReader::Read(void* buffer, uint32_t bytes) {
    if (!stream_ || !format_) return 0;
    // Stops at the end of the data so that following chunks are never read as sound: with 1000
    // bytes of data and position_ at 900, a request for 256 gets 100.
    const uint32_t count = std::min(bytes, dataSize_ - position_);
    if (count == 0) return 0;
    // A null buffer skips the bytes instead of reading them and counts them as if read.
    if (buffer == nullptr) {
        if (!stream_->Seek(static_cast<int32_t>(count), kSeekCurrent)) return 0;
        position_ += count;
        return count;
    }
    const uint32_t got = stream_->Read(buffer, count);
    // Advances by what the stream delivered, so position_ stays in step after a short read.
    position_ += got;
    return got;
}
