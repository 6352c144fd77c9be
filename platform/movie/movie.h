#pragma once
// Movies of the platform layer: one movie file decoded on a thread of its own, its pictures taken
// by the caller at the stream clock and its sound played through the sound output's mixer.
//
// The stream clock counts in 100-nanosecond units from the start of the movie. It is the platform
// tick (platform/time/clock.h) minus the time spent stopped, so a fake tick clock drives it in tests.
// The decoder keeps a small queue of pictures ahead of the clock; TakeFrame is non-blocking: it
// takes the newest picture whose time has come and keeps the last one while nothing new is due or
// the stream is stopped. The end is reached when the decoder has delivered everything and the clock
// has passed the end of both the pictures and the sound; a decoder that fails reports the end at
// once, so playback never waits for it.
//
// Pictures are 32-bit xRGB words (0x00RRGGBB). Volume is an attenuation in hundredths of a decibel
// (0 loudest, -10000 silent). A stream is used from one thread (the main thread).

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

namespace audio {
class Device;
}

// What TakeFrame found.
enum class MovieFrameResult {
    NewFrame,   // a newer picture is current now
    SameFrame,  // the current picture stays (nothing due yet, stopped, or none decoded so far)
    End,        // everything was shown (or the decoder failed)
};

class MovieStream {
  public:
    virtual ~MovieStream() = default;

    // The picture size.
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    // Whether the movie's sound plays through the output (a sound stream and an output exist).
    virtual bool HasAudio() const = 0;

    // Runs or stops the clock (and the sound) where it stands.
    virtual void Run() = 0;
    virtual void Stop() = 0;
    virtual bool IsRunning() const = 0;
    // The stream clock (100-ns units) and moving it; the decoder starts again from there unless
    // the clock already stands at that time.
    virtual int64_t GetTime() const = 0;
    virtual void Seek(int64_t time) = 0;

    // Takes the picture due now (see above).
    virtual MovieFrameResult TakeFrame() = 0;
    // The current picture: Width() x Height() xRGB words, rows packed; null before the first one.
    // Valid until the next TakeFrame or Seek.
    virtual const uint32_t* Pixels() const = 0;

    // The sound's attenuation; false without sound (or when the output refuses).
    virtual bool GetVolume(int32_t& hundredthsOfDb) const = 0;
    virtual bool SetVolume(int32_t hundredthsOfDb) = 0;
};

// Opens a movie from a host file (a plain file: no protocols, and the movie may not open other
// files). `output` is the sound output its sound plays through (null: silent); the stream keeps
// its own buffer, which stays valid if the device goes first. Null when the file cannot be read or
// holds no decodable video; `error` (optional) then says why.
std::unique_ptr<MovieStream> OpenMovie(const std::string& hostPath, audio::Device* output,
                                       std::string* error = nullptr);

// ---- test switches (process-wide) ----
// TakeFrame waits (bounded) for the decoder to get past the clock before it answers, so that what
// it answers depends on the clock alone. For tests on the fake clock; off by default.
void SetMovieFramesSynchronous(bool synchronous);
bool MovieFramesSynchronous();
// The decoder of every stream opened from now on fails after decoding `frames` pictures; -1 = off.
void SetMovieDecoderFailureAfter(int32_t frames);
int32_t MovieDecoderFailureAfter();

}  // namespace platform
