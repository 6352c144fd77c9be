/*
 * Keeps a pointer to the opener constructed last; destroying an older one leaves it in place.
 */
#include "sound_input/sound/sound_opener.h"

namespace {
TSoundOpener* gSoundOpener = nullptr;
}

TSoundOpener* GetSoundOpener() {
    return gSoundOpener;
}

TSoundOpener::TSoundOpener() {
    gSoundOpener = this;
}

TSoundOpener::~TSoundOpener() {
    if (gSoundOpener == this) gSoundOpener = nullptr;
}
