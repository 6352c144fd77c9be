#pragma once
// A fixture for the sound objects: a headless sound device whose mix runs only when the test pulls
// it, a sound master, a sound opener that opens names below a temporary folder through the sound
// factory (as the resource manager does), and a file manager based on that folder for the music
// players. Sounds are written as 44100 Hz 16-bit stereo WAVE files. Header-only.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/pictures/file_manager.h"
#include "platform/audio/audio.h"
#include "platform/headless/headless_audio.h"
#include "sound_input/sound/sound_device.h"
#include "sound_input/sound/sound_factory.h"
#include "sound_input/sound/sound_master.h"
#include "sound_input/sound/sound_opener.h"
#include "sound_input/sound/static_sound.h"
#include "tests/support/sound_fixtures.h"
#include "tests/support/temp_folder.h"

namespace fixtures {

// Opens names below a folder; counts what it was asked for.
class FolderSoundOpener : public TSoundOpener {
  public:
    explicit FolderSoundOpener(const TempFolder& folder) : folder_(folder) {}
    std::unique_ptr<TStaticSound> OpenSound(std::u16string_view name, int32_t voices) override {
        ++opens;
        lastVoices = voices;
        if (name.empty()) return nullptr;
        return factory_.OpenFile(folder_.Win(name));
    }
    int32_t opens = 0;
    int32_t lastVoices = 0;

  private:
    const TempFolder& folder_;
    TSoundFactory factory_;
};

class SoundObjectTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::audio::SelectOutput(platform::audio::OutputKind::Headless);
        platform::headless::Audio().Reset();
        ASSERT_EQ(TSoundDevice::Create(nullptr, nullptr, 44100, 16, true), 0);
        ASSERT_NE(TSoundDevice::GetOutput(), nullptr);
        files_.SetBaseFolder(folder_.Win());
    }
    void TearDown() override {
        platform::headless::Audio().SetAfterEventsHook(nullptr);
        TSoundDevice::RequestShutdown();
        platform::headless::Audio().Reset();
        platform::audio::SelectOutput(platform::audio::OutputKind::Auto);
    }

    // A stereo ramp of `frames` frames as "<name>" in the folder; answers the name.
    std::u16string WriteSound(const std::string& name, uint32_t frames = 4410) {
        folder_.WriteHost(name, PcmWave(Ramp(frames, 2), 2, 44100));
        return std::u16string(name.begin(), name.end());
    }
    // Whether a buffer of the device plays now, and the volumes of those that do.
    static bool AnyBufferPlaying() {
        for (const auto& state : platform::headless::Audio().Buffers()) {
            if (state.playing) return true;
        }
        return false;
    }
    static std::vector<int32_t> PlayingVolumes() {
        std::vector<int32_t> volumes;
        for (const auto& state : platform::headless::Audio().Buffers()) {
            if (state.playing) volumes.push_back(state.volume);
        }
        return volumes;
    }

    TempFolder folder_;
    TSoundMaster master_;
    FolderSoundOpener opener_{folder_};
    TFileManager files_;
};

}  // namespace fixtures
