#pragma once
// RIFF/WAVE reading: the wave format record, the chunk walk over a whole file image in memory (what
// static sounds use) and TWaveReader, which walks the chunks of a file, a memory block or any engine
// stream and then reads the PCM bytes of the "data" chunk piece by piece (what streamed sounds use).
//
// Every size a file states is checked against the bytes that are really there: a truncated or lying
// file fails to open instead of being read past its end.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/core/stream.h"

// The "fmt " chunk of a wave file (WAVEFORMATEX): 14 bytes at least, 18 with the size of the extra
// bytes that compressed formats append.
struct TWaveFormat {
    static constexpr uint16_t kPcm = 1;
    static constexpr uint16_t kMsAdpcm = 2;
    static constexpr uint16_t kImaAdpcm = 0x11;
    // Shortest "fmt " chunk that is accepted, and the size of the full record.
    static constexpr uint32_t kMinimumBytes = 14;
    static constexpr uint32_t kRecordBytes = 18;
    // Sample rates a sound may have (the range a sound buffer plays at).
    static constexpr uint32_t kMinimumRate = 100;
    static constexpr uint32_t kMaximumRate = 200000;

    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint16_t extraSize = 0;
    // The extra bytes stored after the 18-byte record, as far as the chunk holds them.
    std::vector<uint8_t> extra;

    // Reads the record from a chunk of `size` bytes (at least kMinimumBytes); the fields a shorter
    // chunk does not hold stay 0.
    static TWaveFormat FromBytes(const uint8_t* bytes, uint32_t size);
    // A 16-bit or 8-bit PCM format with block align and byte rate derived from the others.
    static TWaveFormat Pcm(uint32_t samplesPerSec, uint16_t bitsPerSample, uint16_t channels);

    bool IsPcm() const { return formatTag == kPcm; }
    // Whether the numbers can describe sound at all: 1 ... 8 channels, a rate within the playable
    // range, a non-zero block align and byte rate, PCM samples of 8, 16, 24 or 32 bits with the
    // block align they imply, and no more extra bytes claimed than the chunk held. Anything else
    // would divide by zero or walk past the data further on.
    bool IsPlausible() const;
};

// The chunk walk over a file image: finds the first "fmt " and the first "data" chunk. Each output
// may be null when the caller does not need it; the walk fails when the image is not "RIFF" ...
// "WAVE", when a "fmt " chunk is shorter than 14 bytes or when an asked-for chunk is missing. A
// chunk whose data would run past the image ends the walk, so every pointer answered lies inside
// the image with its whole size.
bool WalkWaveImage(const uint8_t* image, uint32_t size, const uint8_t** format, uint32_t* formatSize,
                   const uint8_t** data, uint32_t* dataSize);

class TWaveReader {
  public:
    TWaveReader() = default;
    virtual ~TWaveReader();
    TWaveReader(const TWaveReader&) = delete;
    TWaveReader& operator=(const TWaveReader&) = delete;

    // Reads the caller's block, which must stay alive and unchanged while the reader is open.
    // False (and closed) when the block is not a wave file that ReadFormat accepts.
    virtual bool OpenMemory(const uint8_t* data, uint32_t size);
    // Opens the file (engine name, Windows form); false as above or when it cannot be opened.
    virtual bool OpenFile(std::u16string_view name);
    // Reads from a stream that the reader then owns (an archive entry, for example).
    virtual bool OpenStream(std::unique_ptr<TStream> stream);
    // May be called on a closed reader.
    virtual void Close();
    // Moves to `offset` bytes into the "data" chunk; false (position kept) beyond its end.
    virtual bool SeekData(uint32_t offset);
    // Copies up to `bytes` bytes of the "data" chunk from the position; a null buffer only skips.
    // Answers the count, which is short only at the end of the data (or a failing stream).
    virtual uint32_t Read(void* buffer, uint32_t bytes);
    // Walks the chunks: the format, the data chunk's place and size, the frame count. Called by the
    // open operations; false when the stream is no readable wave file.
    virtual bool ReadFormat();

    bool IsOpen() const { return stream_ != nullptr; }
    const std::u16string& GetName() const { return name_; }
    // Null until a format was read.
    const TWaveFormat* GetFormat() const { return format_.get(); }
    // The "fmt " chunk as stored, padded with zeros to at least 18 bytes.
    const std::vector<uint8_t>& GetFormatBytes() const { return formatBytes_; }
    uint32_t GetDataOffset() const { return dataOffset_; }
    uint32_t GetDataSize() const { return dataSize_; }
    // Sample frames: from the "fact" chunk, else data size / block align; -1 until known.
    int32_t GetFrames() const { return frames_; }
    uint32_t GetPosition() const { return position_; }

  private:
    bool Open(std::unique_ptr<TStream> stream);

    std::u16string name_;
    std::unique_ptr<TStream> stream_;
    uint32_t dataOffset_ = 0;
    uint32_t dataSize_ = 0;
    int32_t frames_ = -1;
    uint32_t position_ = 0;
    std::unique_ptr<TWaveFormat> format_;
    std::vector<uint8_t> formatBytes_;
};
