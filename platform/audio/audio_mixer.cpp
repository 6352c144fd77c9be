#include "platform/audio/audio_mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace platform::audio {

namespace {

constexpr uint64_t kOne = uint64_t{1} << 32;
constexpr float kFractionScale = 1.0f / 4294967296.0f;

// One source frame as two floats in 16-bit units (8-bit samples are unsigned around 0x80).
template <int Bits, int Channels>
inline void ReadFrame(const uint8_t* data, uint32_t index, float& left, float& right) {
    if constexpr (Bits == 16) {
        const uint8_t* p = data + static_cast<size_t>(index) * 2 * Channels;
        left = static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
        if constexpr (Channels == 2) {
            right = static_cast<int16_t>(static_cast<uint16_t>(p[2] | (p[3] << 8)));
        } else {
            right = left;
        }
    } else {
        const uint8_t* p = data + static_cast<size_t>(index) * Channels;
        left = static_cast<float>((static_cast<int>(p[0]) - 128) * 256);
        if constexpr (Channels == 2) {
            right = static_cast<float>((static_cast<int>(p[1]) - 128) * 256);
        } else {
            right = left;
        }
    }
}

// Mixes `count` output frames of one voice from fixed-point position `position` (32.32 frames),
// never reaching the end of the data within the run. Answers the position after the run.
template <int Bits, int Channels>
uint64_t MixRun(const uint8_t* data, uint32_t frames, bool looping, uint64_t position, uint64_t step,
                float gainLeft, float gainRight, float* acc, size_t count) {
    float left = 0;
    float right = 0;
    if (step == kOne && (position & 0xFFFFFFFFu) == 0) {
        // Same rate, on a frame: the samples are taken as they are.
        const uint32_t first = static_cast<uint32_t>(position >> 32);
        for (size_t k = 0; k < count; ++k) {
            ReadFrame<Bits, Channels>(data, first + static_cast<uint32_t>(k), left, right);
            acc[2 * k] += left * gainLeft;
            acc[2 * k + 1] += right * gainRight;
        }
        return position + count * kOne;
    }
    float nextLeft = 0;
    float nextRight = 0;
    // While the next frame lies inside the data the loop needs no wrap test.
    const uint64_t lastFrame = static_cast<uint64_t>(frames - 1) << 32;
    const size_t inside =
        position >= lastFrame
            ? 0
            : static_cast<size_t>(std::min<uint64_t>((lastFrame - position + step - 1) / step, count));
    size_t k = 0;
    for (; k < inside; ++k) {
        const uint32_t index = static_cast<uint32_t>(position >> 32);
        const float fraction = static_cast<float>(position & 0xFFFFFFFFu) * kFractionScale;
        ReadFrame<Bits, Channels>(data, index, left, right);
        ReadFrame<Bits, Channels>(data, index + 1, nextLeft, nextRight);
        acc[2 * k] += (left + (nextLeft - left) * fraction) * gainLeft;
        acc[2 * k + 1] += (right + (nextRight - right) * fraction) * gainRight;
        position += step;
    }
    for (; k < count; ++k) {
        const uint32_t index = static_cast<uint32_t>(position >> 32);
        const float fraction = static_cast<float>(position & 0xFFFFFFFFu) * kFractionScale;
        ReadFrame<Bits, Channels>(data, index, left, right);
        // Past the last frame a loop continues at the first; a sound that ends holds its last.
        uint32_t next = index + 1;
        if (next >= frames) next = looping ? 0 : index;
        ReadFrame<Bits, Channels>(data, next, nextLeft, nextRight);
        acc[2 * k] += (left + (nextLeft - left) * fraction) * gainLeft;
        acc[2 * k + 1] += (right + (nextRight - right) * fraction) * gainRight;
        position += step;
    }
    return position;
}

using RunFunction = uint64_t (*)(const uint8_t*, uint32_t, bool, uint64_t, uint64_t, float, float, float*,
                                 size_t);

RunFunction RunFor(const WaveFormat& format) {
    if (format.bitsPerSample == 16) return format.channels == 2 ? MixRun<16, 2> : MixRun<16, 1>;
    return format.channels == 2 ? MixRun<8, 2> : MixRun<8, 1>;
}

}  // namespace

Mixer::Mixer() = default;
Mixer::~Mixer() = default;

void Mixer::Attach(const std::shared_ptr<Voice>& voice) {
    std::lock_guard<std::mutex> lock(mutex_);
    voices_.push_back(voice);
}

void Mixer::Detach(const Voice* voice) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(voices_, [voice](const std::shared_ptr<Voice>& v) { return v.get() == voice; });
}

size_t Mixer::VoiceCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return voices_.size();
}

void Mixer::UpdateGains(Voice& voice) {
    // The pan attenuates only the channel opposite its side.
    voice.gainLeft = GainOfAttenuation(voice.volume - std::max(voice.pan, 0));
    voice.gainRight = GainOfAttenuation(voice.volume - std::max(-voice.pan, 0));
}

void Mixer::CollectStopEvents(Voice& voice, std::vector<Event*>& events) {
    for (const NotifyPosition& n : voice.notifications) {
        if (n.offset != kOffsetStop) continue;
        events.push_back(n.event);
        ++voice.stopsSet;
    }
}

void Mixer::SetFailureSwitches(std::shared_ptr<FailureSwitches> switches) {
    std::lock_guard<std::mutex> lock(mutex_);
    switches_ = std::move(switches);
}

FailureSwitches Mixer::Switches() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return switches_ ? *switches_ : FailureSwitches{};
}

bool Mixer::TakeBufferLoss() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!switches_ || !switches_->loseBufferOnNextPlay) return false;
    switches_->loseBufferOnNextPlay = false;
    return true;
}

BufferState Mixer::StateOf(const Voice& voice) {
    BufferState state;
    state.playing = voice.playing;
    state.looping = voice.playing && voice.looping;
    state.lost = voice.lost;
    state.playCursor = voice.frame * voice.format.blockAlign;
    state.volume = voice.volume;
    state.pan = voice.pan;
    state.frequency = voice.frequency;
    state.notificationsSet = voice.notificationsSet;
    state.stopsSet = voice.stopsSet;
    return state;
}

std::vector<BufferState> Mixer::States() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<BufferState> states;
    states.reserve(voices_.size());
    for (const auto& voice : voices_) states.push_back(StateOf(*voice));
    return states;
}

void Mixer::MixVoice(Voice& voice, float* acc, size_t frames, std::vector<Event*>& events) {
    const uint32_t total = voice.frames;
    if (total == 0) return;
    const uint8_t* data = voice.data->data();
    const uint32_t rate = voice.frequency ? voice.frequency : voice.format.samplesPerSec;
    const uint64_t step = (static_cast<uint64_t>(rate) << 32) / kMixRate;
    const uint64_t end = static_cast<uint64_t>(total) << 32;
    const RunFunction run = RunFor(voice.format);
    const uint32_t startFrame = voice.frame;
    uint64_t position = (static_cast<uint64_t>(voice.frame) << 32) | voice.fraction;
    uint64_t advanced = 0;  // source frames passed, counting every wrap
    bool ended = false;

    size_t done = 0;
    while (done < frames) {
        // Output frames until the position reaches the end of the data.
        const uint64_t untilEnd = (end - position + step - 1) / step;
        const size_t count = static_cast<size_t>(std::min<uint64_t>(untilEnd, frames - done));
        const uint64_t before = position;
        position = run(data, total, voice.looping, position, step, voice.gainLeft, voice.gainRight,
                       acc + 2 * done, count);
        advanced += (position >> 32) - (before >> 32);
        done += count;
        if (position < end) continue;
        if (!voice.looping) {
            // Only the frames up to the end were played.
            advanced -= (position >> 32) - total;
            ended = true;
            break;
        }
        while (position >= end) position -= end;
    }

    // Position events: a position is passed when its frame was played during this block.
    for (const NotifyPosition& n : voice.notifications) {
        if (n.offset == kOffsetStop) continue;
        const uint32_t frame = n.offset / voice.format.blockAlign;
        const uint64_t distance = (static_cast<uint64_t>(frame) + total - startFrame) % total;
        if (advanced < total && distance >= advanced) continue;
        events.push_back(n.event);
        ++voice.notificationsSet;
    }

    if (ended) {
        // A sound that played to its end stops and stands at its start again.
        voice.playing = false;
        voice.frame = 0;
        voice.fraction = 0;
        CollectStopEvents(voice, events);
        return;
    }
    voice.frame = static_cast<uint32_t>(position >> 32);
    voice.fraction = static_cast<uint32_t>(position & 0xFFFFFFFFu);
}

size_t Mixer::Render(int16_t* out, size_t frames) {
    std::lock_guard<std::mutex> lock(mutex_);
    accumulator_.assign(frames * 2, 0.0f);
    for (const auto& voice : voices_) {
        if (!voice->playing || voice->lost) continue;
        MixVoice(*voice, accumulator_.data(), frames, firing_);
    }
    for (size_t i = 0; i < frames * 2; ++i) {
        const float v = std::clamp(accumulator_[i], -32768.0f, 32767.0f);
        out[i] = static_cast<int16_t>(std::lrint(v));
    }
    // Set before the lock is left: once a buffer is destroyed or its positions are replaced (both
    // under the lock) its events may go, and no late Set may reach them.
    for (Event* event : firing_) event->Set();
    const size_t set = firing_.size();
    firing_.clear();
    return set;
}

}  // namespace platform::audio
