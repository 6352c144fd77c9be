// Sound mixer benchmark: 32 looping voices (8- and 16-bit, mono and stereo, 11025 ... 48000 Hz,
// each with its own volume and pan) mixed into 44.1 kHz stereo, in blocks of 1024 frames (one SDL
// audio callback). Rates are items (output frames) per second; one second of sound is 44100 items,
// so the share of a core the mix takes in real time is 44100 / rate.
//
// Beside it, SDL2_mixer mixes the same 32 sounds (built when TESSALY_HAVE_SDL2_MIXER is defined).
// SDL2_mixer converts a sound to the output format and rate when it is loaded, so its mix only adds
// the channels; volume and pan are its channel volume and its panning effect. Its mixing callback
// is caught when it opens the audio device and called here directly, block by block, as SDL's
// audio thread would.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/audio_mixer.h"

#if defined(TESSALY_HAVE_SDL2_MIXER)
#include <SDL.h>
#include <SDL_mixer.h>
#endif

namespace {

constexpr int kVoices = 32;
constexpr size_t kBlock = 1024;

// What one voice plays: a second of a tone in its own format, at its volume and pan.
struct VoiceSpec {
    uint32_t rate;
    uint16_t bits;
    uint16_t channels;
    int32_t volume;  // hundredths of a dB
    int32_t pan;
};

VoiceSpec SpecOf(int i) {
    static constexpr uint32_t kRates[] = {11025, 22050, 32000, 44100, 48000};
    VoiceSpec spec;
    spec.rate = kRates[i % 5];
    spec.bits = (i % 3 == 0) ? 8 : 16;
    spec.channels = (i % 2 == 0) ? 1 : 2;
    spec.volume = -(i * 97) % 3000;
    spec.pan = ((i * 613) % 6001) - 3000;
    return spec;
}

// One second of a tone in the voice's format (little-endian PCM, 8-bit unsigned).
std::vector<uint8_t> ToneOf(const VoiceSpec& spec, int i) {
    const double hz = 110.0 * (1 + i % 7);
    const platform::audio::WaveFormat format =
        platform::audio::MakePcmFormat(spec.rate, spec.bits, spec.channels);
    std::vector<uint8_t> bytes(static_cast<size_t>(spec.rate) * format.blockAlign);
    size_t at = 0;
    for (uint32_t n = 0; n < spec.rate; ++n) {
        const double v = 0.3 * std::sin(2 * std::numbers::pi * hz * n / spec.rate);
        for (int c = 0; c < spec.channels; ++c) {
            if (spec.bits == 8) {
                bytes[at++] = static_cast<uint8_t>(128 + std::lround(v * 127));
            } else {
                const auto s = static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 32767)));
                bytes[at++] = static_cast<uint8_t>(s & 0xFF);
                bytes[at++] = static_cast<uint8_t>(s >> 8);
            }
        }
    }
    return bytes;
}

void BM_TessalyMixer32Voices(benchmark::State& state) {
    using namespace platform::audio;
    SelectOutput(OutputKind::Headless);
    std::unique_ptr<Device> device;
    if (Device::Create(nullptr, device) != Result::Ok) {
        state.SkipWithError("no headless device");
        return;
    }
    std::vector<std::unique_ptr<Buffer>> buffers;
    for (int i = 0; i < kVoices; ++i) {
        const VoiceSpec spec = SpecOf(i);
        const std::vector<uint8_t> tone = ToneOf(spec, i);
        BufferDesc desc{kBufferCtrlVolume | kBufferCtrlPan | kBufferCtrlFrequency,
                        static_cast<uint32_t>(tone.size()),
                        MakePcmFormat(spec.rate, spec.bits, spec.channels)};
        std::unique_ptr<Buffer> buffer;
        device->CreateBuffer(desc, buffer);
        LockedRegions regions;
        buffer->Lock(0, 0, regions, kLockEntireBuffer);
        std::memcpy(regions.first, tone.data(), tone.size());
        buffer->Unlock(regions);
        buffer->SetVolume(spec.volume);
        buffer->SetPan(spec.pan);
        buffer->Play(true);
        buffers.push_back(std::move(buffer));
    }
    std::vector<int16_t> out(kBlock * 2);
    for (auto _ : state) {
        device->GetMixer().Render(out.data(), kBlock);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBlock);
    buffers.clear();
    device.reset();
    SelectOutput(OutputKind::Auto);
}
BENCHMARK(BM_TessalyMixer32Voices);

#if defined(TESSALY_HAVE_SDL2_MIXER)

// SDL2_mixer's mixing callback, caught as it opens the audio device.
SDL_AudioCallback gSdlMix = nullptr;
void* gSdlMixData = nullptr;

}  // namespace

// Stands in for SDL's own SDL_OpenAudioDevice (the executable's definition comes first for the
// shared libraries): it keeps the callback SDL2_mixer hands over and answers the format asked for,
// so the benchmark can call the mix itself on its own thread. No output device is opened; locking
// and pausing a device id SDL does not know are no-ops. Nothing else in the benchmark program
// opens audio through SDL.
extern "C" SDL_AudioDeviceID SDL_OpenAudioDevice(const char* /*device*/, int /*iscapture*/,
                                                 const SDL_AudioSpec* desired, SDL_AudioSpec* obtained,
                                                 int /*allowed_changes*/) {
    gSdlMix = desired->callback;
    gSdlMixData = desired->userdata;
    if (obtained) {
        *obtained = *desired;
        obtained->silence = 0;
        obtained->size = static_cast<Uint32>(desired->samples) * desired->channels * 2;
    }
    return 0x7FFF;
}

namespace {

// A whole wave file in memory, for Mix_LoadWAV_RW to convert as it would a file.
std::vector<uint8_t> WaveFile(const VoiceSpec& spec, const std::vector<uint8_t>& pcm) {
    const platform::audio::WaveFormat f = platform::audio::MakePcmFormat(spec.rate, spec.bits, spec.channels);
    std::vector<uint8_t> file;
    auto put32 = [&](uint32_t v) {
        for (int k = 0; k < 4; ++k) file.push_back(static_cast<uint8_t>(v >> (8 * k)));
    };
    auto put16 = [&](uint16_t v) {
        file.push_back(static_cast<uint8_t>(v & 0xFF));
        file.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto tag = [&](const char* t) {
        for (int k = 0; k < 4; ++k) file.push_back(static_cast<uint8_t>(t[k]));
    };
    tag("RIFF");
    put32(static_cast<uint32_t>(36 + pcm.size()));
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(f.formatTag);
    put16(f.channels);
    put32(f.samplesPerSec);
    put32(f.avgBytesPerSec);
    put16(f.blockAlign);
    put16(f.bitsPerSample);
    tag("data");
    put32(static_cast<uint32_t>(pcm.size()));
    file.insert(file.end(), pcm.begin(), pcm.end());
    return file;
}

void BM_SdlMixer32Voices(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 ||
        Mix_OpenAudio(44100, AUDIO_S16SYS, 2, static_cast<int>(kBlock)) != 0 || !gSdlMix) {
        state.SkipWithError("SDL2_mixer did not open");
        return;
    }
    Mix_AllocateChannels(kVoices);
    std::vector<Mix_Chunk*> chunks;
    for (int i = 0; i < kVoices; ++i) {
        const VoiceSpec spec = SpecOf(i);
        const std::vector<uint8_t> file = WaveFile(spec, ToneOf(spec, i));
        Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(file.data(), static_cast<int>(file.size())), 1);
        if (!chunk) continue;
        chunks.push_back(chunk);
        const double gain = platform::audio::GainOfAttenuation(spec.volume);
        Mix_Volume(i, static_cast<int>(std::lround(gain * MIX_MAX_VOLUME)));
        const double left = platform::audio::GainOfAttenuation(-std::max(spec.pan, 0));
        const double right = platform::audio::GainOfAttenuation(-std::max(-spec.pan, 0));
        Mix_SetPanning(i, static_cast<Uint8>(std::lround(left * 255)),
                       static_cast<Uint8>(std::lround(right * 255)));
        Mix_PlayChannel(i, chunk, -1);
    }
    if (chunks.size() != kVoices) state.SkipWithError("a sound did not load");
    std::vector<int16_t> out(kBlock * 2);
    for (auto _ : state) {
        gSdlMix(gSdlMixData, reinterpret_cast<Uint8*>(out.data()), static_cast<int>(out.size() * 2));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBlock);
    Mix_HaltChannel(-1);
    for (Mix_Chunk* chunk : chunks) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
BENCHMARK(BM_SdlMixer32Voices);

#endif

}  // namespace
