#pragma once
// A parsed SPD sprite definition: texture pictures, characters made of chips cut out of them, and
// animations of step commands. TSpdData loads its textures through a texture set (or, in the SPD
// bank, through the surface bank by overriding LoadTexture and ReleaseTexture).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/sprites/spd_character.h"

class TBitmap32;
class TStream;
class TTextureSet;

// One step of an animation; fields a command word does not set are 0.
struct TSpdStep {
    enum Opcode : int32_t {
        kEnd = 0,
        kPause = 1,
        kTime = 2,
        kMark = 3,
        kUntil = 4,
        kFor = 5,
        kNext = 6,
        kHide = 7,
        kShow = 8,
        kFlagSet = 9,
        kFlagClear = 10,
        kBlend = 11,
        kZoom = 14,
    };

    virtual ~TSpdStep() = default;

    int32_t opcode = 0;
    int32_t ticks = 0;
    int32_t number = 0;
    float zoomX = 0.0f;
    float zoomY = 0.0f;
};

using TSpdStepList = std::vector<TSpdStep>;

class TSpdData {
  public:
    // The ceilings of the counts a file gives: real definitions hold tens of textures, characters
    // and animations and a few chips per character. A hostile count stops here (a few megabytes and
    // a few hundredths of a second to parse) instead of asking for gigabytes.
    static constexpr size_t kMaxCount = 0x1000;
    static constexpr size_t kMaxChips = 0x4000;

    TSpdData() = default;
    TSpdData(const TSpdData&) = delete;
    TSpdData& operator=(const TSpdData&) = delete;
    virtual ~TSpdData();

    // The picture of a texture specifier: through the attached texture set (its base folder set to
    // `folder` first), null without one.
    virtual TBitmap32* LoadTexture(std::u16string_view folder, std::u16string_view name);
    // Gives a texture back; nothing here.
    virtual void ReleaseTexture(TBitmap32* texture);
    // Reads a definition from a stream positioned after the byte-order mark; false (definition
    // unchanged) unless FileInfo/kind is "WSD". What was held before is released first.
    //
    // The counts of the file are taken as written ("0x10" is sixteen textures, whatever the number
    // of lines), held only to a memory ceiling far above any real file: kMaxCount each, and kMaxChips
    // for all characters together. Texture names that are absolute or whose path, resolved against
    // `folder`, leaves the game's folders load nothing and stay null. A chip whose texture index
    // lies outside the list is left a default chip, and a step that lacks the numbers its word needs
    // is dropped.
    virtual bool ParseSpdFile(TStream& stream, std::u16string_view folder);
    // Opens the named file through the file manager; false when it is missing or lacks the mark.
    // Textures are resolved from the base folder (an empty folder), not beside the file.
    virtual bool Load(std::u16string_view name);
    virtual bool LoadWithTextureSet(std::u16string_view name, TTextureSet* set);
    // Releases the textures and empties every list and the name; the texture set stays attached.
    virtual void Clear();

    // Sum of the byte sizes of the non-null textures.
    uint32_t GetTextureBytes() const;
    const std::u16string& GetName() const { return name_; }
    size_t GetTextureCount() const { return textures_.size(); }
    TBitmap32* GetTexture(size_t index) const { return textures_[index]; }
    size_t GetCharacterCount() const { return characters_.size(); }
    TSpdCharacter& GetCharacter(size_t index) { return characters_[index]; }
    size_t GetAnimationCount() const { return animations_.size(); }
    const TSpdStepList& GetAnimation(size_t index) const { return *animations_[index]; }
    static size_t GetStepCount(const TSpdStepList& steps) { return steps.size(); }
    TTextureSet* GetTextureSet() const { return textureSet_; }

  protected:
    // Releases the textures and empties the three lists; the name and the texture set stay.
    void ClearContents();
    // LoadTexture, or null for a name that could leave the game's folders.
    TBitmap32* LoadContainedTexture(std::u16string_view folder, std::u16string_view name);

    std::u16string name_;
    std::vector<TBitmap32*> textures_;
    std::vector<TSpdCharacter> characters_;
    std::vector<std::unique_ptr<TSpdStepList>> animations_;
    TTextureSet* textureSet_ = nullptr;
};
