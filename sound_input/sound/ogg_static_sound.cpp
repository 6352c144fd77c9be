#include "sound_input/sound/ogg_static_sound.h"

#include "foundation/core/stream.h"
#include "sound_input/sound/ogg_source.h"

namespace {

// Bytes asked of the decoder at a time; a shorter answer means the end.
constexpr uint32_t kPieceBytes = 16384;

}  // namespace

bool TOggStaticSound::CheckFormat(TStream& /*stream*/) {
    return true;
}

int32_t TOggStaticSound::Parse() {
    return Decode();
}

int32_t TOggStaticSound::Decode() {
    TMemoryStream source(image_.data(), static_cast<uint32_t>(image_.size()));
    TOggDecoder decoder;
    decoder.Bind(&source);
    if (!decoder.Init()) return 0;
    std::vector<uint8_t> pcm;
    for (;;) {
        const size_t at = pcm.size();
        if (at + kPieceBytes > kMaximumPcmBytes) return 0;
        pcm.resize(at + kPieceBytes);
        const uint32_t got = decoder.Read(pcm.data() + at, kPieceBytes);
        pcm.resize(at + got);
        if (got < kPieceBytes) break;
    }
    if (!decoder.HasFormat() || pcm.empty()) return 0;
    const TWaveFormat format = decoder.GetFormat();
    decoder.Free();
    // The decoded block takes the image's place: the file image is no longer needed.
    image_ = std::move(pcm);
    pcmOffset_ = 0;
    length_ = static_cast<uint32_t>(image_.size());
    return CreateBuffers(format);
}
