#pragma once
// Sound output of the platform layer: a device with a primary output format and secondary buffers
// (static or streaming) that a software mixer plays. Each buffer has a play cursor and a write
// cursor, a status, a volume (attenuation in hundredths of a decibel), a pan, a frequency and
// position notifications that set events; duplicates share a buffer's data with their own cursor,
// volume, pan and frequency. The caller writes PCM through a two-region Lock / Unlock.
//
// The mixer uses its own short internal lock: a caller may hold any lock of its own (the engine's
// sound lock, held through its busy fades) while the output keeps mixing. Every Buffer and Device
// operation may be called from any thread.
//
// Back ends: the SDL one mixes in SDL's audio callback (44100 Hz, signed 16-bit, stereo; SDL
// converts when the hardware differs); the headless one renders only when a test pulls frames
// (platform/headless/headless_audio.h) and can be told to fail at every step.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/threads/threads.h"
#include "platform/window/window_system.h"

namespace platform::audio {

// Outcome of an operation. The codes other than Ok stand for the device failures the engine maps
// to its own result codes.
enum class Result : int32_t {
    Ok = 0,
    Allocated,            // the device or resource is held by someone else
    ControlUnavailable,   // the buffer was created without the control (volume, pan, ...)
    NoAggregation,        // aggregation is not supported
    Uninitialized,        // the device was not initialised
    BadFormat,            // the wave format is not supported
    InvalidCall,          // not valid in the object's state (e.g. notifications on a playing buffer)
    PriorityLevelNeeded,  // the cooperative level is too low for the call
    Unsupported,          // the function is not supported
    InvalidParam,         // a parameter is out of range
    OutOfMemory,          // memory could not be had
    BufferLost,           // the buffer lost its memory; Restore it and write its data again
    NoDriver,             // no sound output exists (no device, or the back end failed to open)
    Generic,              // any other failure
};

// A PCM wave format, laid out as the 18-byte format record of a wave file (format tag 1 = PCM).
struct WaveFormat {
    uint16_t formatTag = 1;
    uint16_t channels = 2;
    uint32_t samplesPerSec = 44100;
    uint32_t avgBytesPerSec = 176400;
    uint16_t blockAlign = 4;
    uint16_t bitsPerSample = 16;
    uint16_t extraSize = 0;
};
inline constexpr uint16_t kFormatPcm = 1;
// A PCM format with block align and byte rate computed from rate, bits and channels.
WaveFormat MakePcmFormat(uint32_t samplesPerSec, uint16_t bitsPerSample, uint16_t channels);
// Whether a secondary buffer can hold the format: PCM, 1 or 2 channels, 8 (unsigned) or 16
// (signed) bits, 100 ... 200000 Hz, block align and byte rate consistent.
bool IsPlayableFormat(const WaveFormat& format);

// Buffer capabilities asked for at creation (BufferDesc::flags).
inline constexpr uint32_t kBufferStatic = 0x0002;                // whole sound written once
inline constexpr uint32_t kBufferLocSoftware = 0x0008;           // mixed in software (always true here)
inline constexpr uint32_t kBufferCtrlFrequency = 0x0020;         // SetFrequency allowed
inline constexpr uint32_t kBufferCtrlPan = 0x0040;               // SetPan allowed
inline constexpr uint32_t kBufferCtrlVolume = 0x0080;            // SetVolume allowed
inline constexpr uint32_t kBufferCtrlPositionNotify = 0x0100;    // SetNotificationPositions allowed
inline constexpr uint32_t kBufferGetCurrentPosition2 = 0x10000;  // accurate play cursor (always)
inline constexpr uint32_t kBufferGlobalFocus = 0x8000;           // keeps playing without focus (always)

// What a secondary buffer is made of. Size in bytes: a whole number of frames, 4 ... 0x0FFFFFFF.
struct BufferDesc {
    uint32_t flags = 0;
    uint32_t bufferBytes = 0;
    WaveFormat format;
};

// GetStatus bits.
inline constexpr uint32_t kStatusPlaying = 0x1;
inline constexpr uint32_t kStatusBufferLost = 0x2;
inline constexpr uint32_t kStatusLooping = 0x4;  // only together with kStatusPlaying

// Lock flags.
inline constexpr uint32_t kLockFromWriteCursor = 0x1;  // the offset is ignored: lock at the write cursor
inline constexpr uint32_t kLockEntireBuffer = 0x2;     // the byte count is ignored: lock it all

// Volume and pan limits (hundredths of a decibel).
inline constexpr int32_t kVolumeMax = 0;
inline constexpr int32_t kVolumeMin = -10000;  // silence
inline constexpr int32_t kPanLeft = -10000;    // right channel silent
inline constexpr int32_t kPanRight = 10000;    // left channel silent
inline constexpr uint32_t kFrequencyOriginal = 0;
inline constexpr uint32_t kFrequencyMin = 100;
inline constexpr uint32_t kFrequencyMax = 200000;

// A notification position: the event is set when the play cursor passes `offset` (a byte offset
// in the buffer), or when the buffer stops (by Stop or by reaching its end) for kOffsetStop.
inline constexpr uint32_t kOffsetStop = 0xFFFFFFFF;
struct NotifyPosition {
    uint32_t offset = 0;
    Event* event = nullptr;  // not owned; must outlive the buffer or the next SetNotificationPositions
};

// The two parts of a locked range: the second is empty unless the range wraps past the end.
struct LockedRegions {
    uint8_t* first = nullptr;
    uint32_t firstBytes = 0;
    uint8_t* second = nullptr;
    uint32_t secondBytes = 0;
};

// Gain factor of an attenuation in hundredths of a decibel: 10^(att/2000); 0 at -10000 and below.
float GainOfAttenuation(int32_t hundredthsOfDb);

// What a test can see of a buffer.
struct BufferState {
    bool playing = false;
    bool looping = false;
    bool lost = false;
    uint32_t playCursor = 0;  // bytes
    int32_t volume = 0;
    int32_t pan = 0;
    uint32_t frequency = 0;         // as set (0 = original)
    uint32_t notificationsSet = 0;  // position events set so far
    uint32_t stopsSet = 0;          // stop events set so far
};

class Mixer;
struct Voice;

// A secondary buffer. Owned by whoever created it; destroying it stops it (without a stop
// notification). A buffer that outlives its device stays valid but is no longer heard.
class Buffer {
  public:
    ~Buffer();
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    // Locks `bytes` bytes from `offset` (modified by the kLock* flags) for writing; the range wraps
    // into a second region at the end of the buffer. InvalidParam for an offset or size outside
    // the buffer (or 0 bytes), BufferLost while lost. Data is written in place: what lies after the
    // play cursor of a playing buffer is heard as soon as the cursor gets there.
    Result Lock(uint32_t offset, uint32_t bytes, LockedRegions& regions, uint32_t flags = 0);
    // Ends a Lock; InvalidParam when the regions are not of this buffer.
    Result Unlock(const LockedRegions& regions);
    // Starts playing from the play cursor, looping at the end when `loop`. On a playing buffer it
    // only changes the looping flag (no rewind: restarting is Stop + SetCurrentPosition(0) + Play).
    // BufferLost when the buffer is lost.
    Result Play(bool loop);
    // Stops; the play cursor stays where it is. Sets the stop notification when it was playing.
    Result Stop();
    // Moves the play cursor (rounded down to a frame); InvalidParam beyond the end.
    Result SetCurrentPosition(uint32_t offset);
    // Play cursor and write cursor in bytes (either may be null). The mixer reads data only as it
    // mixes, so the write cursor is the play cursor. A non-looping buffer that reached its end
    // stands at 0.
    Result GetCurrentPosition(uint32_t* play, uint32_t* write) const;
    // kStatus* bits.
    Result GetStatus(uint32_t& status) const;
    // Attenuation -10000 ... 0 (InvalidParam outside); ControlUnavailable without kBufferCtrlVolume.
    Result SetVolume(int32_t hundredthsOfDb);
    Result GetVolume(int32_t& hundredthsOfDb) const;
    // -10000 ... 10000: the channel opposite the pan side is attenuated by |pan| hundredths of a dB.
    // ControlUnavailable without kBufferCtrlPan.
    Result SetPan(int32_t pan);
    Result GetPan(int32_t& pan) const;
    // Playback rate in Hz (kFrequencyMin ... kFrequencyMax), kFrequencyOriginal = the format's
    // rate. ControlUnavailable without kBufferCtrlFrequency.
    Result SetFrequency(uint32_t hz);
    Result GetFrequency(uint32_t& hz) const;
    // The buffer's format.
    Result GetFormat(WaveFormat& format) const;
    // Replaces the notification positions (an empty list clears them). ControlUnavailable without
    // kBufferCtrlPositionNotify, InvalidCall while playing, InvalidParam for an offset beyond the
    // buffer or a null event.
    Result SetNotificationPositions(std::span<const NotifyPosition> positions);
    // Gives a lost buffer its memory back (the data must be written again); Ok when not lost.
    Result Restore();
    // Size in bytes, and the creation flags.
    uint32_t Size() const;
    uint32_t Flags() const;
    // Everything a test may want to see at once.
    BufferState State() const;

  private:
    friend class Device;
    Buffer(std::shared_ptr<Mixer> mixer, std::shared_ptr<Voice> voice);
    std::shared_ptr<Mixer> mixer_;
    std::shared_ptr<Voice> voice_;
};

class OutputBackend;

// The sound output device.
class Device {
  public:
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // Opens the output of the back end in use (see SelectOutput); `deviceId` null = the default
    // device (the only one). NoDriver when there is no output or it cannot be opened.
    static Result Create(const void* deviceId, std::unique_ptr<Device>& device);
    // Sets the cooperative level for the owner window (priority level: the primary format may be
    // set).
    Result SetCooperativeLevel(WindowHandle window);
    // Makes the primary buffer (the mixed output); again: Ok, there is only the one.
    Result CreatePrimaryBuffer();
    // Sets the primary format: InvalidCall without a primary buffer, PriorityLevelNeeded without the
    // cooperative level, BadFormat when not playable. The mix itself always runs at 44100 Hz,
    // 16-bit stereo; the format set here is what PrimaryFormat reports.
    Result SetPrimaryFormat(const WaveFormat& format);
    const WaveFormat& PrimaryFormat() const { return primaryFormat_; }
    // Makes a secondary buffer, silent (zero or 0x80 for 8-bit), stopped at 0, volume 0, pan 0,
    // original frequency. BadFormat / InvalidParam for a bad format or size.
    Result CreateBuffer(const BufferDesc& desc, std::unique_ptr<Buffer>& buffer);
    // Makes a buffer sharing `original`'s data, with its volume, pan and frequency, stopped at 0
    // and without notifications.
    Result DuplicateBuffer(const Buffer& original, std::unique_ptr<Buffer>& duplicate);
    // Buffers alive now (duplicates included).
    size_t BufferCount() const;
    // The mixer (tests, benchmarks, back ends).
    Mixer& GetMixer() { return *mixer_; }

  private:
    Device(std::shared_ptr<Mixer> mixer, std::unique_ptr<OutputBackend> output);
    std::shared_ptr<Mixer> mixer_;
    std::unique_ptr<OutputBackend> output_;
    bool cooperative_ = false;
    bool primary_ = false;
    WaveFormat primaryFormat_;
};

// Which back end Device::Create uses.
enum class OutputKind {
    Auto,      // as the window system chooses: headless when TESSALY_PLATFORM=headless, else SDL
    Sdl,       // SDL audio (SDL_AUDIODRIVER picks the driver)
    Headless,  // the pulled null device
};
// Forces the back end of devices created from now on (tests); Auto restores the default.
void SelectOutput(OutputKind kind);

// Output rate of the mixer.
inline constexpr uint32_t kMixRate = 44100;

// ---- back ends ----
// A back end consumes mixed frames: it calls Mixer::Render (platform/audio/audio_mixer.h) whenever it
// needs output. Stopping happens in the destructor, after which the mixer is no longer called.
class OutputBackend {
  public:
    virtual ~OutputBackend() = default;
    // Starts pulling frames from the mixer; NoDriver (or the failure a test switched on) when the
    // output cannot be opened.
    virtual Result Start(std::shared_ptr<Mixer> mixer) = 0;
};
// Made by the sdl library (platform/sdl/sdl_audio.cpp).
std::unique_ptr<OutputBackend> CreateSdlOutput();
// Made by the headless back end (platform/headless/headless_audio.cpp).
std::unique_ptr<OutputBackend> CreateHeadlessOutput();

}  // namespace platform::audio
