#pragma once
// The file manager with the loaders that the graphics and sound code need on top of it: a picture as
// a 32-bit canvas (optionally completed by its alpha companion picture), a picture as an 8-bit mask
// taken from its brightness, and a sound object, through an installed sound factory or as a plain
// whole-buffer static sound. Names go through the file manager's resolution like every other file.
// Every object returned belongs to the caller; every failure is a null answer.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/pictures/file_manager.h"
#include "graphics/pixels/bitmap32.h"
#include "sound_input/sound/sound_opener.h"

class MaskPicture;
class TStaticSound;
class TSoundFactoryBase;

// The name of a picture's alpha companion: 'a' inserted before the last '.' of the whole text
// (folders included), or appended when there is none: bg\title.png gives bg\titlea.png.
std::u16string AlphaCompanionName(std::u16string_view name);

class TResourceManager : public TFileManager, public TSoundOpener {
  public:
    TResourceManager();
    ~TResourceManager() override;

    // The picture as a canvas; with `withAlpha`, a canvas without alpha of its own takes the
    // brightness of the companion picture (AlphaCompanionName) as alpha when that exists.
    virtual std::unique_ptr<TBitmap32> LoadPictureWithMask(std::u16string_view name, bool withAlpha);
    // The same with the transparency parameters of an image specifier applied in the conversion;
    // null when the conversion fails.
    virtual std::unique_ptr<TBitmap32> LoadPictureWithMask(std::u16string_view name,
                                                           const TTransparency& transparency, bool withAlpha);
    // An 8-bit mask holding the picture's brightness.
    virtual std::unique_ptr<MaskPicture> LoadMask(std::u16string_view name);
    // Installs the factory OpenSound uses; with `owned` the manager deletes it when the manager goes.
    // A factory stored earlier is not deleted, even an owned one: the caller that replaces it
    // deletes it.
    virtual void SetSoundFactory(TSoundFactoryBase* factory, bool owned);
    // A sound opened through the factory (from memory for an archive entry, else from the file), or
    // without a factory a static sound with 8 voices. `voices` is not used. The sound channels open
    // their sounds here: the resource manager is the process's sound opener.
    std::unique_ptr<TStaticSound> OpenSound(std::u16string_view name, int32_t voices = 0) override;

    TSoundFactoryBase* GetSoundFactory() const { return soundFactory_; }

  private:
    TSoundFactoryBase* soundFactory_ = nullptr;
    bool ownsSoundFactory_ = false;
};

// The process-wide file manager when it is a resource manager, else null.
TResourceManager* GetResourceManager();
