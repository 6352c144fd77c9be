#pragma once
// TAcmConverter: converts the sound of a wave source to the output's PCM format (the sound device's
// primary format) piece by piece, for streamed wave music. The conversion is our own: 8-bit unsigned
// or 16-bit signed PCM and IMA or Microsoft ADPCM, mono or stereo, at any playable rate, becomes 8-
// or 16-bit PCM with one or two channels at the output rate (linear interpolation between
// neighbouring frames). Formats it cannot convert fail Open.
//
// The converter keeps the bookkeeping of a buffered conversion: a source buffer that is refilled
// after the bytes the last conversion did not use ("leftover"), a destination buffer whose converted
// bytes are handed out over several calls ("pending"), and the source bytes used since Open
// ("consumed"). TAcmReaderConverter takes its source from a TWaveReader.

#include <cstdint>
#include <vector>

#include "sound_input/sound/wave_reader.h"

class TAcmConverter {
  public:
    TAcmConverter() = default;
    virtual ~TAcmConverter();
    TAcmConverter(const TAcmConverter&) = delete;
    TAcmConverter& operator=(const TAcmConverter&) = delete;

    // Whether Open can convert between the two formats.
    static bool CanConvert(const TWaveFormat& source, const TWaveFormat& destination);
    // The destination buffer a streamed sound uses: a sixteenth of three seconds of output, rounded
    // up to whole frames.
    static uint32_t DefaultDestinationBufferSize(const TWaveFormat& destination);

    // Set before Open. The source total is the number of source bytes there are in all.
    void SetSourceFormat(const TWaveFormat& format) { sourceFormat_ = format; }
    void SetDestinationFormat(const TWaveFormat& format) { destinationFormat_ = format; }
    void SetSourceTotal(uint32_t bytes) { sourceTotal_ = bytes; }
    // 0 chooses DefaultDestinationBufferSize; other sizes are rounded up to whole frames.
    void SetDestinationBufferSize(uint32_t bytes) { destinationBufferSize_ = bytes; }
    // Source frames to convert at most (the "fact" count of a compressed file, whose last block
    // is padded); -1 for all.
    void SetFrameLimit(int64_t frames) { frameLimit_ = frames; }

    // Sizes and allocates the buffers and starts a conversion; false (closed) for formats it cannot
    // convert. The flags are those of the conversion interface this replaces; none changes anything.
    virtual bool Open(uint32_t flags);
    // Releases the buffers; may be called again.
    virtual void Close();
    // Delivers up to `bytes` converted bytes (a null buffer skips them); fewer only at the end of
    // the source.
    virtual uint32_t Convert(void* buffer, uint32_t bytes);
    // Reads source bytes for the conversion; this base class has no source of its own.
    virtual uint32_t ReadSource(void* buffer, uint32_t bytes);

    bool IsOpen() const { return open_; }
    const TWaveFormat& GetSourceFormat() const { return sourceFormat_; }
    const TWaveFormat& GetDestinationFormat() const { return destinationFormat_; }
    uint32_t GetSourceTotal() const { return sourceTotal_; }
    uint32_t GetSourceBufferSize() const { return sourceBufferSize_; }
    uint32_t GetDestinationBufferSize() const { return destinationBufferSize_; }
    uint32_t GetPending() const { return pending_; }
    uint32_t GetLeftover() const { return leftover_; }
    uint32_t GetConsumed() const { return consumed_; }

  private:
    struct Frame {
        int32_t left = 0;
        int32_t right = 0;
    };
    Frame LoadFrame(const uint8_t* bytes) const;
    void StoreFrame(uint8_t* bytes, Frame frame) const;
    // Decodes one unit of the source (a PCM frame or an ADPCM block) into unitFrames_.
    void DecodeUnit(const uint8_t* bytes, uint32_t size);
    // Output frames that unitFrames_ yields from the current resampling state.
    uint64_t OutputsOfUnit() const;
    // One conversion of the first `sourceLength` bytes of the source buffer into the destination
    // buffer: whole units are used as long as everything they produce fits. At the end of the
    // source (`last`) a short ADPCM block is decoded as far as it goes.
    void ConvertBuffer(uint32_t sourceLength, bool last, uint32_t& used, uint32_t& produced);

    TWaveFormat sourceFormat_;
    TWaveFormat destinationFormat_;
    uint32_t sourceTotal_ = 0;
    uint32_t sourceBufferSize_ = 0;
    uint32_t destinationBufferSize_ = 0;
    std::vector<uint8_t> sourceBuffer_;
    std::vector<uint8_t> destinationBuffer_;
    bool open_ = false;
    uint32_t produced_ = 0;
    uint32_t pending_ = 0;
    uint32_t leftover_ = 0;
    uint32_t consumed_ = 0;
    bool adpcm_ = false;
    int64_t frameLimit_ = -1;
    uint64_t framesTaken_ = 0;
    std::vector<Frame> unitFrames_;
    std::vector<int16_t> blockSamples_;

    // Resampling state: the step between output frames and the position of the next one, both in
    // source frames as 32.32 fixed point, and the last source frame taken.
    uint64_t step_ = 0;
    uint64_t phase_ = 0;
    Frame previous_;
    bool havePrevious_ = false;
};

// The converter of streamed wave music: its source is the "data" chunk of a wave reader.
class TAcmReaderConverter : public TAcmConverter {
  public:
    // Also takes the reader's format as the source format, its data size as the source total and,
    // for a compressed format, its frame count as the frame limit. The reader is not owned.
    void SetReader(TWaveReader* reader);
    uint32_t ReadSource(void* buffer, uint32_t bytes) override;

  private:
    TWaveReader* reader_ = nullptr;
};
