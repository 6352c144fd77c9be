#pragma once
// The software mixer behind platform/audio/audio.h: every playing buffer is converted to 44100 Hz stereo
// (8-bit unsigned or 16-bit signed, mono or stereo sources; linear interpolation when the rate
// differs), weighted by its volume and pan gains, summed and saturated to 16 bits. The play
// cursors advance with the mix, and notification events are set at the end of the mix of a block,
// still under the mixer's lock (so an event is never set after its buffer is gone; setting one
// only takes the events' own short lock). The lock is held only for the mix of one block and for
// the short buffer operations, never while waiting.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/audio.h"

namespace platform::audio {

// Steps a test can make fail (headless back end). Ok = the step succeeds.
struct FailureSwitches {
    Result create = Result::Ok;            // Device::Create
    Result cooperativeLevel = Result::Ok;  // SetCooperativeLevel
    Result primaryBuffer = Result::Ok;     // CreatePrimaryBuffer
    Result setFormat = Result::Ok;         // SetPrimaryFormat
    Result createBuffer = Result::Ok;      // CreateBuffer
    Result duplicate = Result::Ok;         // DuplicateBuffer
    Result notify = Result::Ok;            // SetNotificationPositions
    bool loseBufferOnNextPlay = false;     // the next Play loses its buffer (then clears itself)
};

// One secondary buffer as the mixer sees it. Duplicates share `data`. Everything but `data`'s
// bytes, `format`, `flags` and `frames` is guarded by the mixer's lock.
struct Voice {
    std::shared_ptr<std::vector<uint8_t>> data;
    WaveFormat format;
    uint32_t flags = 0;
    uint32_t frames = 0;  // data size in frames

    bool playing = false;
    bool looping = false;
    bool lost = false;
    uint32_t frame = 0;     // play cursor in frames
    uint32_t fraction = 0;  // between `frame` and the next, in 1/2^32
    int32_t volume = 0;
    int32_t pan = 0;
    uint32_t frequency = 0;
    float gainLeft = 1.0f;
    float gainRight = 1.0f;
    std::vector<NotifyPosition> notifications;
    uint32_t notificationsSet = 0;
    uint32_t stopsSet = 0;
};

class Mixer {
  public:
    Mixer();
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // Mixes `frames` stereo frames (left, right interleaved) into `out`, replacing what it held,
    // then sets the events whose positions were passed (and the stop events of buffers that
    // reached their end). Answers the number of events set. Called by the output back end.
    size_t Render(int16_t* out, size_t frames);

    // The lock guarding the voices (buffer operations take it briefly).
    std::mutex& Lock() const { return mutex_; }
    // Adds a voice to the mix list, or takes it out (it stops, without a stop event).
    void Attach(const std::shared_ptr<Voice>& voice);
    void Detach(const Voice* voice);
    size_t VoiceCount() const;
    // Recomputes the voice's channel gains from its volume and pan (lock held).
    static void UpdateGains(Voice& voice);
    // Adds the voice's stop events to `events` (lock held; the caller sets them before leaving it).
    static void CollectStopEvents(Voice& voice, std::vector<Event*>& events);

    // Switches shared with the headless back end; null = nothing fails.
    void SetFailureSwitches(std::shared_ptr<FailureSwitches> switches);
    // A copy of the switches (all Ok without any).
    FailureSwitches Switches() const;
    // Clears loseBufferOnNextPlay and answers whether it was set.
    bool TakeBufferLoss();

    // Introspection for tests: the state of every attached voice in attach order.
    std::vector<BufferState> States() const;
    static BufferState StateOf(const Voice& voice);

  private:
    void MixVoice(Voice& voice, float* acc, size_t frames, std::vector<Event*>& events);

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Voice>> voices_;
    std::vector<float> accumulator_;
    std::vector<Event*> firing_;  // events passed during a Render (lock held)
    std::shared_ptr<FailureSwitches> switches_;
};

}  // namespace platform::audio
