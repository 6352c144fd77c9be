#pragma once
// TStreamSound: a long sound (music) played from a file through a ring buffer of about three seconds,
// cut into 16 blocks, that a worker thread of its own refills block by block while the buffer plays
// in a loop. It loops to a loop start given in its name (";is<frame>" or ";it<milliseconds>"), or
// plays to the end of its data and stops itself. Two kinds read the data: TAcmStreamSound (RIFF/WAVE,
// converted to the sound device's output format) and TOggStreamSound (Ogg Vorbis).
//
// Threads: the worker wakes on the buffer's position notifications; it takes the sound device's lock
// only around the calls on the buffer and decodes outside it, so a fade or another sound holding the
// lock only delays it. It decodes a refill aside and copies it into the playing ring under the
// mixer's lock, so the output never reads a block while it is being written. The main thread
// changes the loop flag, the source and the position counters only while no worker runs, and it
// never holds the sound lock while it waits for the worker (the caller must not hold it either when
// it stops, plays, pauses or closes a stream).
//
// A concrete kind's destructor must call Close: the worker and Close use the kind's source
// operations, which are gone once the kind's part of the object is destroyed.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/threads/threads.h"
#include "sound_input/sound/pcm_converter.h"
#include "sound_input/sound/static_sound.h"
#include "sound_input/sound/wave_reader.h"

class TFileStream;

class TStreamSound : public TStaticSound {
  public:
    // Blocks in the ring buffer.
    static constexpr uint32_t kBlocks = 16;
    // How long StopWithFade ramps the volume down.
    static constexpr uint32_t kStreamFadeMs = 50;
    // Failures of OpenFile's steps.
    static constexpr int32_t kReaderFailed = -100;  // the wave file cannot be read
    static constexpr int32_t kBufferFailed = -102;  // the ring buffer cannot be made
    static constexpr int32_t kSourceFailed = -103;  // the decoder cannot be set up
    // SourceRead's answers.
    static constexpr int32_t kReadOk = 0;
    static constexpr int32_t kReadFailed = -1;

    ~TStreamSound() override;

    // Whether the worker runs (the sound plays).
    bool IsPlaying(int32_t voice = kAllVoices) const override;
    // The loop flag of the last Play.
    bool IsLoop(int32_t voice = kAllVoices) const override;
    // Applied to the ring buffer; the voice argument is ignored.
    void SetPan(int32_t pan, int32_t voice = kAllVoices) override;
    void SetVolume(int32_t attenuation, int32_t voice = kAllVoices) override;
    void SetFrequency(uint32_t hz, int32_t voice = kAllVoices) override;

    // Opens the file, cutting the name at its first ";": what follows is the option list, read left
    // to right while the next character is ";": ";is" and decimal digits set the loop start in
    // sample frames, ";it" and digits in milliseconds; anything else ends the list. The voice count
    // is ignored (a stream has one voice).
    bool OpenFile(std::u16string_view name, int32_t voices) override;
    // A stream is read from a file only.
    bool OpenResource(std::u16string_view name, int32_t voices) override;
    bool OpenMemory(const uint8_t* data, uint32_t size, int32_t voices) override;
    // Fades out when playing, closes the source, releases the buffer and leaves the registry.
    void Close() override;

    // Plays from the current position (a running stream is faded out first, which rewinds it); the
    // voice is ignored. 0, or -1 when not open or the worker or the buffer cannot be started.
    int32_t Play(bool loop, int32_t voice = kAllVoices) override;
    // Stops at once and joins the worker; the position is kept, so the next Play continues. False
    // when not open or not playing.
    bool Stop(int32_t voice = kAllVoices) override;
    // Fades out over 50 ms, stops, joins the worker and rewinds: the next Play starts at the
    // beginning. False when not open.
    bool StopWithFade(int32_t voice = kAllVoices) override;

    // The loop start, set in one unit and derived in the others once the format is known.
    virtual void SetLoopStartBytes(uint32_t bytes);
    virtual void SetLoopStartSamples(uint32_t samples);
    virtual void SetLoopStartMs(uint32_t ms);
    uint32_t GetLoopStartBytes() const { return loopStartBytes_; }
    uint32_t GetLoopStartSamples() const { return loopStartSamples_; }
    uint32_t GetLoopStartMs() const { return loopStartMs_; }
    // The position in the data in bytes: the bytes played since the start, folded into the loop.
    virtual uint32_t GetPosition() const;

    uint32_t GetBlockSize() const { return blockSize_; }
    uint32_t GetBufferSize() const { return bufferSize_; }
    // Whether a worker thread exists that was not joined yet (one that ended by itself is joined by
    // the next Play, Stop, StopWithFade or Close).
    bool HasWorker() const { return worker_.joinable(); }
    // Waits until the worker has handled every notification its buffer has set so far and waits for
    // the next one, or has ended. For outputs whose mixer runs only when pulled (the headless one):
    // called after each mix step, it makes every refill happen at a known point of the output.
    void WaitForWorkerIdle() const;

  protected:
    TStreamSound();

    // Opens the source and makes the ring buffer; 0 or a negative code.
    virtual int32_t CreateBuffer();
    // Positions the source at a sample frame and primes the whole buffer from there; 0, or 1 when
    // the buffer cannot be written.
    virtual int32_t Seek(uint32_t samples);
    // Fills the whole ring buffer from the source; 0, or 1 when the buffer cannot be written.
    virtual int32_t FillAll();
    // Gives a lost ring buffer its memory back and primes it again from the current position.
    int32_t Restore() override;

    // ---- the kind's source ----
    // Opens the named file and sets format_, length_ (PCM bytes of the whole source) and lengthMs_;
    // 0 or a negative code.
    virtual int32_t SourceOpen(std::u16string_view name) = 0;
    // Positions the source at a sample frame; false when it cannot.
    virtual bool SourceSeek(uint32_t samples) = 0;
    // Reads up to `bytes` bytes of PCM in format_; `count` gets the bytes read, which are short only
    // at the end of the data. kReadOk, or kReadFailed when the decoder failed (what was read before
    // the failure is counted).
    virtual int32_t SourceRead(uint8_t* buffer, uint32_t bytes, uint32_t& count) = 0;
    virtual void SourceClose() = 0;

    // The PCM format the source delivers (set by SourceOpen).
    TWaveFormat format_;

  private:
    platform::audio::Buffer* StreamBuffer() const;
    // Sets the notifications and starts the worker; false when either fails.
    bool StartThread();
    void JoinWorker();
    // Makes a worker that is still running end (stops the buffer, sets the stop event) and joins it.
    void EndWorker();
    void ThreadMain();
    // Handles one refill notification; false when the buffer could not be written (the worker ends).
    bool Refill();
    // Reads into `bytes` bytes of the buffer, following the loop; answers the bytes of data written.
    // Sets the end flag at the end of a non-looping source, at a loop that yields nothing and when
    // the decoder fails.
    uint32_t ReadInto(uint8_t* destination, uint32_t bytes);
    void WriteSilence(uint8_t* destination, uint32_t bytes) const;
    // Adds the play cursor's movement since the last measurement to `played_` (sound lock held).
    void UpdatePlayed();
    // Notifications the buffer has set in all (for WaitForWorkerIdle).
    uint32_t EventsSet() const;

    std::thread worker_;
    platform::Event refillEvent_;
    platform::Event stopEvent_;
    bool streamLoop_ = false;
    std::atomic<bool> running_{false};
    uint32_t loopStartBytes_ = 0;
    uint32_t loopStartSamples_ = 0;
    uint32_t loopStartMs_ = 0;
    // Bytes played since the last start (looped bytes included), counted from the start position;
    // `queued_` counts the data bytes written into the ring on the same scale. 64 bits: a loop may
    // run for hours. Guarded by the sound lock while a worker runs.
    uint64_t played_ = 0;
    uint64_t queued_ = 0;
    bool endReached_ = false;
    uint32_t lastCursor_ = 0;
    uint32_t writePosition_ = 0;
    uint32_t bufferSize_ = 0;
    uint32_t blockSize_ = 0;
    uint32_t carry_ = 0;
    // The worker's refill, read from the source before it is handed to the ring.
    std::vector<uint8_t> staging_;

    // What WaitForWorkerIdle looks at.
    mutable std::mutex idleMutex_;
    bool waiting_ = false;
    uint32_t eventsSeen_ = 0;
};

// A RIFF/WAVE file converted to the sound device's output format.
class TAcmStreamSound : public TStreamSound {
  public:
    TAcmStreamSound();
    ~TAcmStreamSound() override;

  protected:
    int32_t SourceOpen(std::u16string_view name) override;
    bool SourceSeek(uint32_t samples) override;
    int32_t SourceRead(uint8_t* buffer, uint32_t bytes, uint32_t& count) override;
    void SourceClose() override;

  private:
    bool OpenConverter();

    std::unique_ptr<TWaveReader> reader_;
    TAcmReaderConverter converter_;
};

// An Ogg Vorbis file (its first logical stream), decoded to 16-bit PCM.
class TOggStreamSound : public TStreamSound {
  public:
    TOggStreamSound();
    ~TOggStreamSound() override;

  protected:
    int32_t SourceOpen(std::u16string_view name) override;
    bool SourceSeek(uint32_t samples) override;
    int32_t SourceRead(uint8_t* buffer, uint32_t bytes, uint32_t& count) override;
    void SourceClose() override;

  private:
    struct Vorbis;
    std::unique_ptr<TFileStream> file_;
    std::unique_ptr<Vorbis> vorbis_;
};
