/*
 * Opens a static sound by trying one kind and then the other, and remembers which kind succeeded,
 * so that a run of like files costs one attempt each.
 */
#include "sound_input/sound/sound_factory.h"

#include "sound_input/sound/ogg_static_sound.h"
#include "sound_input/sound/static_sound.h"

std::unique_ptr<TStaticSound> TSoundFactory::Make(bool ogg) {
    if (ogg) return std::make_unique<TOggStaticSound>();
    return std::make_unique<TStaticSound>();
}

std::unique_ptr<TStaticSound> TSoundFactory::OpenFile(std::u16string_view name) {
    std::unique_ptr<TStaticSound> sound = Make(oggFirst_);
    if (sound->OpenFile(name, kVoices)) return sound;
    sound = Make(!oggFirst_);
    if (!sound->OpenFile(name, kVoices)) return nullptr;
    // Reached only after the second kind has opened the data, so input that neither kind accepts
    // leaves the preference as it was.
    oggFirst_ = !oggFirst_;
    return sound;
}

std::unique_ptr<TStaticSound> TSoundFactory::OpenMemory(const uint8_t* data, uint32_t size) {
    std::unique_ptr<TStaticSound> sound = Make(oggFirst_);
    if (sound->OpenMemory(data, size, kVoices)) return sound;
    sound = Make(!oggFirst_);
    if (!sound->OpenMemory(data, size, kVoices)) return nullptr;
    oggFirst_ = !oggFirst_;
    return sound;
}
