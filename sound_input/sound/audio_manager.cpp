#include "sound_input/sound/audio_manager.h"

#include "foundation/core/state_archive.h"

gMusic::~gMusic() = default;

bool gMusic::Init(TSoundMaster* master) {
    if (master == nullptr) return false;
    master_ = master;
    StopAll();
    return true;
}

void gMusic::StopAll() {
    cdTrack_ = -1;
    cdLoop_ = false;
    cdPlaying_ = false;
    cdVolume_ = 255;
}

void gMusic::Release() {
    StopAll();
}

void gMusic::Serialize(TStateArchive& archive) {
    TSectionScope scope(archive, u"gMusic");
}
