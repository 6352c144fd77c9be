#include "sound_input/sound/ogg_source.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "foundation/core/byte_order.h"
#include "foundation/core/stream.h"

namespace {

size_t ReadCallback(void* buffer, size_t size, size_t count, void* source) {
    if (size == 0 || count == 0) return 0;
    const size_t wanted = std::min<size_t>(size * count, std::numeric_limits<uint32_t>::max() / size * size);
    const uint32_t got = static_cast<TStream*>(source)->Read(buffer, static_cast<uint32_t>(wanted));
    return got / size;
}

// Moves the stream to the first Ogg capture pattern, however far in it lies (the library itself
// gives up after 64 KiB without a page). False when the stream holds none.
bool SkipToFirstPage(TStream& stream) {
    constexpr uint32_t kPiece = 4096;
    uint8_t bytes[kPiece + 3];
    uint64_t start = stream.Tell();  // stream offset of bytes[0]
    uint32_t carried = 0;
    for (;;) {
        const uint32_t got = stream.Read(bytes + carried, kPiece);
        if (got == 0) return false;
        const uint32_t count = carried + got;
        for (uint32_t i = 0; i + 4 <= count; ++i) {
            if (std::memcmp(bytes + i, "OggS", 4) != 0) continue;
            const uint64_t page = start + i;
            if (page > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
            return stream.Seek(static_cast<int32_t>(page), kSeekBegin);
        }
        // The last three bytes may begin a pattern that the next piece completes.
        carried = std::min<uint32_t>(3, count);
        std::memmove(bytes, bytes + count - carried, carried);
        start += count - carried;
    }
}

// A decoded sample on the 16-bit scale: ×32767, truncated towards zero, clipped.
int16_t ToSample(float value) {
    const float scaled = value * 32767.0f;
    if (scaled >= 32767.0f) return 32767;
    if (scaled <= -32768.0f) return -32768;
    if (!(scaled == scaled)) return 0;  // NaN from a damaged stream
    return static_cast<int16_t>(scaled);
}

}  // namespace

struct TOggDecoder::Vorbis {
    OggVorbis_File file{};
    bool open = false;
};

TOggDecoder::TOggDecoder() : vorbis_(std::make_unique<Vorbis>()) {}

TOggDecoder::~TOggDecoder() {
    Free();
}

void TOggDecoder::Bind(TStream* stream) {
    Free();
    stream_ = stream;
}

bool TOggDecoder::Init() {
    CloseVorbis();
    state_ = State::ReadHeaders;
    pending_ = 0;
    pendingOffset_ = 0;
    haveFormat_ = false;
    if (stream_ == nullptr) return false;
    pcm_.assign(kChunkBytes, 0);
    return stream_->Seek(0, kSeekBegin);
}

void TOggDecoder::Free() {
    CloseVorbis();
    pcm_.clear();
    pcm_.shrink_to_fit();
    pending_ = 0;
    pendingOffset_ = 0;
    state_ = State::ReadHeaders;
}

void TOggDecoder::CloseVorbis() {
    if (!vorbis_->open) return;
    ov_clear(&vorbis_->file);
    vorbis_->open = false;
}

bool TOggDecoder::OpenHeaders() {
    if (stream_ == nullptr) return false;
    if (pcm_.size() != kChunkBytes) pcm_.assign(kChunkBytes, 0);
    if (!SkipToFirstPage(*stream_)) return false;
    // The stream is read front to back as one sequence of pages, without the seeking open that
    // first looks for the last page: a truncated file then still gives the sound up to its cut,
    // and the end of the first logical stream is where the decoding stops anyway.
    const ov_callbacks callbacks{ReadCallback, nullptr, nullptr, nullptr};
    if (ov_open_callbacks(stream_, &vorbis_->file, nullptr, 0, callbacks) != 0) return false;
    vorbis_->open = true;
    const vorbis_info* info = ov_info(&vorbis_->file, 0);
    if (info == nullptr || info->channels <= 0 || info->rate <= 0 ||
        info->rate > std::numeric_limits<int32_t>::max()) {
        return false;
    }
    format_ = TWaveFormat::Pcm(static_cast<uint32_t>(info->rate), 16, static_cast<uint16_t>(info->channels));
    haveFormat_ = true;
    framesPerChunk_ = static_cast<int>(kChunkBytes / 2) / info->channels;
    return true;
}

bool TOggDecoder::DecodeChunk() {
    for (;;) {
        float** channels = nullptr;
        int link = 0;
        const long frames = ov_read_float(&vorbis_->file, &channels, framesPerChunk_, &link);
        // A hole in the data is skipped; the stream goes on after it.
        if (frames == OV_HOLE) continue;
        if (frames <= 0 || link != 0) return false;
        const int count = format_.channels;
        uint8_t* bytes = pcm_.data();
        for (long frame = 0; frame < frames; ++frame) {
            for (int channel = 0; channel < count; ++channel) {
                const int16_t sample = ToSample(channels[channel][frame]);
                StoreLe16(bytes + 2 * (frame * count + channel), static_cast<uint16_t>(sample));
            }
        }
        pendingOffset_ = 0;
        pending_ = static_cast<uint32_t>(frames * count * 2);
        return true;
    }
}

uint32_t TOggDecoder::Read(void* buffer, uint32_t bytes) {
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t delivered = 0;
    while (delivered < bytes) {
        if (pending_ > 0) {
            const uint32_t count = std::min(pending_, bytes - delivered);
            if (out != nullptr) std::memcpy(out + delivered, pcm_.data() + pendingOffset_, count);
            pendingOffset_ += count;
            pending_ -= count;
            delivered += count;
            continue;
        }
        if (state_ == State::Finished) break;
        if (state_ == State::ReadHeaders) {
            if (!OpenHeaders()) {
                CloseVorbis();
                state_ = State::Finished;
                break;
            }
            state_ = State::Decode;
            continue;
        }
        if (!DecodeChunk()) {
            CloseVorbis();
            state_ = State::Finished;
        }
    }
    return delivered;
}
