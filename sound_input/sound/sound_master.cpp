#include "sound_input/sound/sound_master.h"

#include <algorithm>

namespace {
TSoundMaster* gSoundMaster = nullptr;
}

TSoundMaster* GetSoundMaster() {
    return gSoundMaster;
}

TSoundMaster::TSoundMaster() {
    gSoundMaster = this;
}

TSoundMaster::~TSoundMaster() {
    if (gSoundMaster == this) gSoundMaster = nullptr;
}

bool TSoundMaster::IsMuted(bool /*effective*/) const {
    return mute_;
}

int32_t TSoundMaster::GetVolume(bool /*effective*/) const {
    return volume_;
}

void TSoundMaster::SetMute(bool mute) {
    if (mute == mute_) return;
    mute_ = mute;
}

void TSoundMaster::SetVolume(int32_t volume) {
    volume = std::clamp(volume, 0, 255);
    if (volume == volume_) return;
    volume_ = volume;
}
