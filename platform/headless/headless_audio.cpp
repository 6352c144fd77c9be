/*
 * Plays the part of an audio device by pulling frames from a mixer on request and keeping them for
 * measurement. Starting an output attaches its mixer to the shared control object; Render and
 * Advance then append interleaved stereo samples, which Peak and Rms read by frame index. The
 * mixer is held weakly, so rendering returns 0 once it is gone.
 */
#include "platform/headless/headless_audio.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace platform::headless {

namespace {

// The null device: nothing pulls frames but the test, through HeadlessAudio::Render.
class HeadlessOutput final : public audio::OutputBackend {
  public:
    audio::Result Start(std::shared_ptr<audio::Mixer> mixer) override {
        HeadlessAudio& control = Audio();
        const audio::Result failure = control.Failures().create;
        // Leaving before Attach keeps the previous mixer and its captured samples in place.
        if (failure != audio::Result::Ok) return failure;
        mixer->SetFailureSwitches(control.SharedSwitches());
        control.Attach(mixer);
        return audio::Result::Ok;
    }
};

}  // namespace

// The attached mixer stays, so rendering can go on after a reset.
void HeadlessAudio::Reset() {
    *switches_ = audio::FailureSwitches{};
    captured_.clear();
    hook_ = nullptr;
}

void HeadlessAudio::Attach(const std::shared_ptr<audio::Mixer>& mixer) {
    mixer_ = mixer;
    // Frame 0 of the capture is thus the first frame of the new mixer.
    captured_.clear();
}

void HeadlessAudio::SetAfterEventsHook(std::function<void()> hook) {
    hook_ = std::move(hook);
}

size_t HeadlessAudio::Render(size_t frames) {
    std::shared_ptr<audio::Mixer> mixer = mixer_.lock();
    if (!mixer) return 0;
    int16_t block[kRenderStep * 2];
    size_t done = 0;
    while (done < frames) {
        const size_t count = std::min(kRenderStep, frames - done);
        const size_t events = mixer->Render(block, count);
        captured_.insert(captured_.end(), block, block + count * 2);
        done += count;
        // Runs after the block is captured, once per block however many events it had.
        if (events > 0 && hook_) hook_();
    }
    return done;
}

size_t HeadlessAudio::Advance(uint32_t ms) {
    // The division drops part frames and carries nothing over: at 44100 Hz, 1 ms gives 44 frames.
    return Render(static_cast<size_t>(ms) * audio::kMixRate / 1000);
}

std::vector<audio::BufferState> HeadlessAudio::Buffers() const {
    std::shared_ptr<audio::Mixer> mixer = mixer_.lock();
    if (!mixer) return {};
    return mixer->States();
}

int32_t HeadlessAudio::Peak(size_t first, size_t count, int channel) const {
    int32_t peak = 0;
    for (size_t i = first; i < first + count && 2 * i + 1 < captured_.size(); ++i) {
        // Widening first lets -32768 give 32768, which int16_t cannot hold. The channel must be 0
        // or 1.
        peak = std::max(peak, std::abs(static_cast<int32_t>(captured_[2 * i + channel])));
    }
    return peak;
}

double HeadlessAudio::Rms(size_t first, size_t count, int channel) const {
    double sum = 0;
    size_t n = 0;
    for (size_t i = first; i < first + count && 2 * i + 1 < captured_.size(); ++i, ++n) {
        const double v = captured_[2 * i + channel];
        sum += v * v;
    }
    // Dividing by the frames actually read keeps a range that runs past the capture from lowering
    // the result.
    return n ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
}

HeadlessAudio& Audio() {
    static HeadlessAudio audio;
    return audio;
}

}  // namespace platform::headless

namespace platform::audio {

std::unique_ptr<OutputBackend> CreateHeadlessOutput() {
    return std::make_unique<headless::HeadlessOutput>();
}

}  // namespace platform::audio
