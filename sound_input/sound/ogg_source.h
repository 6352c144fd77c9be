#pragma once
// TOggDecoder: decodes an Ogg Vorbis file held in an engine stream (a file, an archive entry or a
// memory block) to 16-bit PCM, for the static Ogg sounds that are decoded whole. The stream is read
// through vorbisfile's callbacks, so every source the engine can open works, whatever its name.
//
// Samples are scaled by 32767, truncated and clipped, so that full-scale peaks the encoder
// overshoots end at 32767 and -32768. Only the first logical stream of a chained file is decoded.

#include <cstdint>
#include <memory>
#include <vector>

#include "sound_input/sound/wave_reader.h"

class TOggDecoder {
  public:
    // Bytes of one converted piece: 4096 16-bit samples, interleaved by channel.
    static constexpr uint32_t kChunkBytes = 8192;

    TOggDecoder();
    virtual ~TOggDecoder();
    TOggDecoder(const TOggDecoder&) = delete;
    TOggDecoder& operator=(const TOggDecoder&) = delete;

    // The stream to decode (not owned; it must outlive the decoding).
    virtual void Bind(TStream* stream);
    // Starts over: rewinds the stream; the headers are read by the first Read.
    virtual bool Init();
    // Delivers up to `bytes` bytes of PCM (a null buffer skips them). Fewer means the stream has
    // ended or holds nothing that decodes.
    virtual uint32_t Read(void* buffer, uint32_t bytes);
    // Releases the decoder's state; Init starts again.
    virtual void Free();

    // The output format (PCM, the stream's channels and rate, 16 bits), once Read has read the
    // headers.
    bool HasFormat() const { return haveFormat_; }
    const TWaveFormat& GetFormat() const { return format_; }

  private:
    enum class State { ReadHeaders, Decode, Finished };
    struct Vorbis;

    bool OpenHeaders();
    // Decodes the next piece into the PCM buffer; false at the end of the first logical stream.
    bool DecodeChunk();
    void CloseVorbis();

    TStream* stream_ = nullptr;
    std::unique_ptr<Vorbis> vorbis_;
    State state_ = State::ReadHeaders;
    std::vector<uint8_t> pcm_;
    uint32_t pendingOffset_ = 0;
    uint32_t pending_ = 0;
    int framesPerChunk_ = 0;
    TWaveFormat format_;
    bool haveFormat_ = false;
};
