#include "sound_input/sound/static_sound.h"

TStaticSound::~TStaticSound() {
    Close();
}

// No sound device is opened by this program yet, so every open fails as it does on a machine
// without sound.
bool TStaticSound::OpenFile(std::u16string_view /*name*/, int32_t /*voices*/) {
    return false;
}

bool TStaticSound::OpenMemory(const uint8_t* /*data*/, uint32_t /*size*/, int32_t /*voices*/) {
    return false;
}

void TStaticSound::Close() {
    openCount_ = 0;
}
