#pragma once
// TStaticSound: a whole sound held in one output buffer and played on one or more voices at once.
// The first voice owns the buffer, the others are duplicates of it sharing its data; each Play takes
// the next voice in turn, so a quick series of plays overlaps instead of cutting itself off. It reads
// RIFF/WAVE PCM from a file, from data bound into the program (type "WAVE") or from memory. Effects,
// voices and the game's system sounds are static sounds, and the streaming sounds derive from it.
//
// Every operation fails (false, -1 or nothing) while the sound device or its output is missing; the
// open operations fail on a sound that is already open. Every call on a buffer is made under the
// sound device's lock.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio.h"
#include "sound_input/sound/sound_device.h"
#include "sound_input/sound/wave_reader.h"

class TStream;

// The output buffer format that plays PCM data of `format` as it is (no extra format bytes); the
// static and the streamed sounds open their buffers with it.
platform::audio::WaveFormat ToOutputFormat(const TWaveFormat& format);

class TStaticSound : public TDeviceSound {
  public:
    // Where the sound's data came from.
    enum SourceKind : int32_t { kSourceFile = 0, kSourceResource = 1, kSourceMemory = 2 };
    // The voice argument that means every voice (or, for Play, the next one in turn).
    static constexpr int32_t kAllVoices = -1;
    // How long StopWithFade ramps the volume down.
    static constexpr uint32_t kFadeMs = 25;

    TStaticSound();
    TStaticSound(const TStaticSound&) = delete;
    TStaticSound& operator=(const TStaticSound&) = delete;
    virtual ~TStaticSound();

    virtual bool IsOpen() const { return openCount_ > 0; }
    // Bytes of PCM data, and their duration.
    virtual uint32_t GetLength() const { return length_; }
    virtual uint32_t GetLengthMs() const { return lengthMs_; }
    virtual const std::u16string& GetName() const { return name_; }
    // kAllVoices: whether any voice plays; else whether that voice does.
    virtual bool IsPlaying(int32_t voice = kAllVoices) const;
    // kAllVoices: the loop flag of the last Play; else that voice's.
    virtual bool IsLoop(int32_t voice = kAllVoices) const;
    // kAllVoices: the default for later plays; else the value the voice's last Play applied.
    virtual int32_t GetPan(int32_t voice = kAllVoices) const;
    virtual int32_t GetVolume(int32_t voice = kAllVoices) const;
    virtual int32_t GetFrequency(int32_t voice = kAllVoices) const;
    virtual int32_t GetUserValue() const { return userValue_; }
    // Store the value as the default of later plays, then apply it now to every voice
    // (kAllVoices) or to the one named. Pan -10000 ... 10000 and attenuation -10000 ... 0 in
    // hundredths of a decibel, frequency 100 ... 200000 Hz or 0 for the sound's own rate; values
    // outside are brought to the nearest limit.
    virtual void SetPan(int32_t pan, int32_t voice = kAllVoices);
    virtual void SetVolume(int32_t attenuation, int32_t voice = kAllVoices);
    virtual void SetFrequency(uint32_t hz, int32_t voice = kAllVoices);
    virtual void SetUserValue(int32_t value) { userValue_ = value; }
    // The format of the first voice's buffer.
    virtual bool GetFormat(platform::audio::WaveFormat& format) const;

    // Open with `voices` voices (0 or less counts as 1). The memory block is copied (it is read
    // only during the call); a resource is looked up by name among the data of type "WAVE" bound
    // into the program.
    virtual bool OpenFile(std::u16string_view name, int32_t voices);
    virtual bool OpenResource(std::u16string_view name, int32_t voices);
    virtual bool OpenMemory(const uint8_t* data, uint32_t size, int32_t voices);
    // Releases the buffers and the data and leaves the device's registry; the sound may be opened
    // again.
    virtual void Close();
    virtual void Register();
    virtual void Unregister();

    // Plays the next voice in turn, or the voice given (a voice beyond the buffers made plays
    // voice 0). A voice that plays is stopped and rewound first. Answers the voice used, or -1;
    // a failure restarts the turn at voice 0. A lost buffer is restored once.
    virtual int32_t Play(bool loop, int32_t voice = kAllVoices);
    // Ramps the voice's volume down over 25 ms from the level it plays at, stops it, gives it that
    // level back and rewinds it; the volume of later plays stays the one last set.
    // Answers whether it was playing (kAllVoices: whether any was).
    virtual bool StopWithFade(int32_t voice = kAllVoices);
    // Stops at once without rewinding; answers whether it was playing.
    virtual bool Stop(int32_t voice = kAllVoices);

    // Remembers which voices play and stops them; Resume plays them on from where they stopped.
    void Pause() override;
    void Resume() override;

    int32_t GetSourceKind() const { return sourceKind_; }
    int32_t GetOpenCount() const { return openCount_; }
    int32_t GetVoicesWanted() const { return voicesWanted_; }
    int32_t GetNextVoice() const { return nextVoice_; }

  protected:
    struct TVoice {
        std::unique_ptr<platform::audio::Buffer> buffer;
        int32_t pan = 0;
        int32_t volume = 0;
        int32_t frequency = 0;
        bool loop = false;
        bool paused = false;  // it was playing when the sound was paused
    };

    // Whether the stream holds data this kind can open: here "RIFF", a size and "WAVE".
    virtual bool CheckFormat(TStream& stream);
    // Makes the owner buffer from the PCM data and the duplicates; answers the buffers made.
    virtual int32_t CreateBuffers(const TWaveFormat& format);
    // Finds the format and the PCM data in the image and makes the buffers; answers the buffers
    // made.
    virtual int32_t Parse();
    // Gives lost buffers their memory back and writes the data again; answers the buffers restored.
    virtual int32_t Restore();
    // Stops and releases every voice's buffer.
    virtual void ReleaseBuffers();

    // Whether the device and its output exist.
    static bool HasOutput();
    // Copies the PCM data into the owner buffer.
    bool WriteData(platform::audio::Buffer& buffer);
    // Takes the image and runs Parse; registers on success, else frees the image.
    bool Finish(std::vector<uint8_t> image, std::u16string_view name, int32_t kind, int32_t voices);
    bool IsVoice(int32_t voice) const { return voice >= 0 && voice < static_cast<int32_t>(voices_.size()); }
    // Runs apply(buffer) on the buffer of `voice` (every voice for kAllVoices) whose status can be read.
    template <typename Apply>
    void ApplyToLiveVoices(int32_t voice, Apply apply);

    std::vector<uint8_t> image_;
    uint32_t pcmOffset_ = 0;
    uint32_t length_ = 0;
    int32_t openCount_ = 0;
    int32_t sourceKind_ = kSourceFile;
    std::u16string name_;
    uint32_t lengthMs_ = 0;
    int32_t voicesWanted_ = 0;
    int32_t nextVoice_ = 0;
    int32_t userValue_ = 0;
    uint32_t controlFlags_ = 0;
    uint32_t focusFlags_ = 0;
    int32_t pan_ = 0;
    uint32_t frequency_ = 0;
    int32_t volume_ = 0;
    bool loop_ = false;
    std::vector<TVoice> voices_;
    bool registered_ = false;
};
