// SDL audio output: one device at 44100 Hz, signed 16-bit, stereo, with SDL converting when the
// hardware wants something else. The mixer runs in SDL's audio thread.

#include <SDL.h>
#include <dlfcn.h>

#include <memory>
#include <utility>

#include "platform/audio/audio.h"
#include "platform/audio/audio_mixer.h"

namespace platform::audio {

namespace {

// About 23 ms at 44100 Hz: short enough for the engine's 25 ms fades to be heard as steps.
constexpr Uint16 kCallbackFrames = 1024;

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// ALSA prints its own errors on stderr while SDL probes it: several lines on a machine without a
// sound card, where the programs simply run silent. Its printing is switched off before SDL loads
// it (SDL opens the same library instance by the same name).
void SilenceAlsaErrors() {
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_GLOBAL);
    if (alsa == nullptr) return;
    using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetErrorHandler = int (*)(ErrorHandler);
    auto set = reinterpret_cast<SetErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (set != nullptr) set(&IgnoreAlsaError);
}

class SdlOutput final : public OutputBackend {
  public:
    ~SdlOutput() override {
        if (device_ != 0) SDL_CloseAudioDevice(device_);
        if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    Result Start(std::shared_ptr<Mixer> mixer) override {
        mixer_ = std::move(mixer);
        SilenceAlsaErrors();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return Result::NoDriver;
        subsystem_ = true;
        SDL_AudioSpec want{};
        want.freq = static_cast<int>(kMixRate);
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = kCallbackFrames;
        want.callback = &SdlOutput::Callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // No changes allowed: SDL converts to whatever the hardware takes.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device_ == 0) return Result::NoDriver;
        SDL_PauseAudioDevice(device_, 0);
        return Result::Ok;
    }

  private:
    static void SDLCALL Callback(void* userdata, Uint8* stream, int len) {
        auto* self = static_cast<SdlOutput*>(userdata);
        self->mixer_->Render(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(len) / 4);
    }

    std::shared_ptr<Mixer> mixer_;
    SDL_AudioDeviceID device_ = 0;
    bool subsystem_ = false;
};

}  // namespace

std::unique_ptr<OutputBackend> CreateSdlOutput() {
    return std::make_unique<SdlOutput>();
}

}  // namespace platform::audio
