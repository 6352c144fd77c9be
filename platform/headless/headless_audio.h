#pragma once
// The headless sound output: a null device whose mixer runs only when the test pulls frames, so
// every cursor, notification and sample is deterministic. The mixed output is captured; the test
// can make each step of device and buffer creation fail with a chosen result and lose a buffer on
// its next Play. One control object serves the whole process; it follows the most recently
// created headless device.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/audio_mixer.h"

namespace platform::headless {

class HeadlessAudio {
  public:
    // ---- failure switches ----
    // Read by the next Device::Create and, live, by the device it makes; they stay until changed.
    audio::FailureSwitches& Failures() { return *switches_; }
    // Back to nothing failing; also forgets the capture and the hook.
    void Reset();

    // ---- rendering ----
    // Mixes `frames` output frames of the current device into the capture, in steps of at most
    // kRenderStep frames; after each step that set an event the after-events hook runs. Answers
    // the frames rendered (0 without a device).
    size_t Render(size_t frames);
    // Renders the frames of `ms` milliseconds at 44100 Hz (rounded down).
    size_t Advance(uint32_t ms);
    static constexpr size_t kRenderStep = 256;
    // Runs after a render step that set an event; a test (or a streaming helper's test support)
    // waits there until the workers it woke are waiting again. Null: nothing runs.
    void SetAfterEventsHook(std::function<void()> hook);

    // ---- observation ----
    // Interleaved left/right samples rendered since the last ClearCapture.
    const std::vector<int16_t>& Captured() const { return captured_; }
    void ClearCapture() { captured_.clear(); }
    // The mixer of the current device (null when none is alive), and its buffers' states.
    std::shared_ptr<audio::Mixer> CurrentMixer() const { return mixer_.lock(); }
    std::vector<audio::BufferState> Buffers() const;
    // Peak and root mean square of one channel (0 left, 1 right) of captured frames
    // [first, first + count).
    int32_t Peak(size_t first, size_t count, int channel) const;
    double Rms(size_t first, size_t count, int channel) const;

    // Used by the headless output when a device starts.
    void Attach(const std::shared_ptr<audio::Mixer>& mixer);
    std::shared_ptr<audio::FailureSwitches> SharedSwitches() const { return switches_; }

  private:
    std::shared_ptr<audio::FailureSwitches> switches_ = std::make_shared<audio::FailureSwitches>();
    std::weak_ptr<audio::Mixer> mixer_;
    std::vector<int16_t> captured_;
    std::function<void()> hook_;
};

// The process's headless sound control.
HeadlessAudio& Audio();

}  // namespace platform::headless
