#include "graphics/resources/resource_manager.h"

#include "foundation/pictures/dib.h"
#include "graphics/pixels/mask_bitmap.h"
#include "sound_input/sound/sound_factory.h"
#include "sound_input/sound/static_sound.h"

namespace {

// Every sound the manager makes itself gets this many voices, so that a sound effect can overlap
// its own earlier plays.
constexpr int32_t kStaticSoundVoices = 8;

}  // namespace

std::u16string AlphaCompanionName(std::u16string_view name) {
    std::u16string out(name);
    const size_t dot = out.rfind(u'.');
    if (dot == std::u16string::npos) {
        out.push_back(u'a');
    } else {
        out.insert(dot, 1, u'a');
    }
    return out;
}

TResourceManager::TResourceManager() = default;

TResourceManager::~TResourceManager() {
    if (ownsSoundFactory_) delete soundFactory_;
}

namespace {

// A canvas without alpha of its own takes the companion picture's brightness as alpha; a missing
// companion leaves it as it is.
void AddAlphaCompanion(TResourceManager& manager, std::u16string_view name, TBitmap32& bitmap) {
    if (bitmap.HasAlpha()) return;
    const std::unique_ptr<TDib> companion = manager.PictureToDib(AlphaCompanionName(name));
    if (companion) bitmap.TakeAlphaFromDib(*companion);
}

}  // namespace

std::unique_ptr<TBitmap32> TResourceManager::LoadPictureWithMask(std::u16string_view name, bool withAlpha) {
    const std::unique_ptr<TDib> dib = PictureToDib(name);
    if (!dib) return nullptr;
    auto bitmap = std::make_unique<TBitmap32>();
    // A picture too large for a canvas is a failure, not an empty canvas that callers would draw.
    if (!bitmap->CreateFromDib(*dib)) return nullptr;
    if (withAlpha) AddAlphaCompanion(*this, name, *bitmap);
    return bitmap;
}

std::unique_ptr<TBitmap32> TResourceManager::LoadPictureWithMask(std::u16string_view name,
                                                                 const TTransparency& transparency,
                                                                 bool withAlpha) {
    const std::unique_ptr<TDib> dib = PictureToDib(name);
    if (!dib) return nullptr;
    auto bitmap = std::make_unique<TBitmap32>();
    if (!bitmap->CreateFromDib(*dib, &transparency)) return nullptr;
    if (withAlpha) AddAlphaCompanion(*this, name, *bitmap);
    return bitmap;
}

std::unique_ptr<MaskPicture> TResourceManager::LoadMask(std::u16string_view name) {
    const std::unique_ptr<TDib> dib = PictureToDib(name);
    if (!dib) return nullptr;
    auto mask = std::make_unique<MaskPicture>();
    mask->LoadDib(*dib, false);
    return mask;
}

void TResourceManager::SetSoundFactory(TSoundFactoryBase* factory, bool owned) {
    // A factory stored earlier is left alone, owned or not: whoever replaces it takes it back (ask
    // GetSoundFactory first). Only the factory held at the end is deleted here, by the destructor.
    soundFactory_ = factory;
    ownsSoundFactory_ = owned;
}

std::unique_ptr<TStaticSound> TResourceManager::OpenSound(std::u16string_view name, int32_t /*voices*/) {
    std::u16string path(name);
    MemBlock entryData;
    ArchiveFileInfo entryRecord;
    if (!ResolveWithRewrites(path, entryData, entryRecord)) {
        path = Resolve(name);
        entryData.reset();
        entryRecord = ArchiveFileInfo{};
    }

    if (!entryRecord.IsEmpty()) {
        if (!entryData) return nullptr;
        const uint32_t size = EntryLength(entryRecord, entryData.get());
        const auto* data = static_cast<const uint8_t*>(entryData->Lock());
        std::unique_ptr<TStaticSound> sound;
        if (soundFactory_) {
            sound = soundFactory_->OpenMemory(data, size);
        } else {
            sound = std::make_unique<TStaticSound>();
            if (!sound->OpenMemory(data, size, kStaticSoundVoices)) sound.reset();
        }
        entryData->Unlock();
        return sound;
    }

    if (soundFactory_) return soundFactory_->OpenFile(path);
    auto sound = std::make_unique<TStaticSound>();
    if (!sound->OpenFile(path, kStaticSoundVoices)) return nullptr;
    return sound;
}

TResourceManager* GetResourceManager() {
    return dynamic_cast<TResourceManager*>(GetFileManager());
}
