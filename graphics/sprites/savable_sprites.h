#pragma once
// The sprite objects the engine creates for image specifiers and keeps in its sprite states, in the
// forms that survive a save and a load:
//   SprObjEx:   a picture sprite (kind 1), section "SprObjEx".
//   AnisObjEx:  an animation-script sprite (kind 10) whose pictures come from the surface bank,
//               section "AnisObjEx".
//   SpdObjEx:   an SPD sprite (kind 20), section "SpdObjEx".
//   BlendObj:   two picture sprites mixed by a weight (kind 4), used by the cross-fade transition and
//               the background split; BlendObjEx is its savable form, section "BlendObjEx".
// SerializeSpriteObject writes and reads any of the first three as a "Code" record: an empty section
// under the field name, a kind byte, then the object's own section.
//
// Objects hold counted bank references (a picture or an SPD definition); whoever deletes one gives
// them back first (DeleteGraphicObject of engine_services.h). Values stored as 16-bit come back cut
// to their low 16 bits, as the save format has it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "graphics/display/graphic_object.h"
#include "graphics/display/surface_sprite.h"
#include "graphics/sprites/anim_object.h"
#include "graphics/sprites/spd_object.h"

class TStateArchive;

class SprObjEx : public SprObj {
  public:
    SprObjEx() = default;
    SprObjEx(const SprObjEx&) = default;
    ~SprObjEx() override = default;

    // A copy holding a bank reference of its own to the picture, so that it can be given back
    // (DeleteGraphicObject) independently of this one.
    std::unique_ptr<TGraphicObject> Clone() const override;
    // Section "SprObjEx". The face's visibility and depth, the tint and the mask are not saved.
    virtual void Serialize(TStateArchive& archive);
};

class SpdObjEx : public SpdObj {
  public:
    SpdObjEx() = default;
    explicit SpdObjEx(TSpdData* data) : SpdObj(data) {}
    SpdObjEx(const SpdObjEx&) = default;
    ~SpdObjEx() override = default;

    // A copy holding a bank reference of its own to the definition.
    std::unique_ptr<TGraphicObject> Clone() const override;
    // Section "SpdObjEx". After loading the play state is reset and an object saved playing starts
    // its animation again from the first step.
    virtual void Serialize(TStateArchive& archive);
};

class AnisObjEx : public AnisObj {
  public:
    AnisObjEx() = default;
    // The copy takes a bank reference of its own to the picture it shows (it gives it back itself).
    AnisObjEx(const AnisObjEx& other);
    // Gives its picture back.
    ~AnisObjEx() override;

    // Remembers the name, loads the script and caches every picture it names in the surface bank.
    bool Load(std::u16string_view name) override;
    // Gives the current picture back, then takes the named one (relative to the script's folder;
    // options allowed) from the surface bank; a picture that cannot be had leaves none.
    void ShowImage(std::u16string_view name) override;
    // The current picture back to the surface bank; the picture part is left without one.
    void ReleaseImage() override;
    std::unique_ptr<TGraphicObject> Clone() const override { return std::make_unique<AnisObjEx>(*this); }

    // The script name, then the animation state of other; the picture shown so far is given back and
    // other's picture is shown with a reference of this object's own.
    virtual bool CopyExState(const AnisObjEx& other);
    // Hides (invalidating), stops and gives the picture back.
    virtual void Dismiss();
    // Section "AnisObjEx". The start time is stored relative to the game clock.
    virtual void Serialize(TStateArchive& archive);

    const std::u16string& GetScriptName() const { return scriptName_; }

  private:
    std::u16string scriptName_;
};

class BlendObj : public TGraphicObject {
  public:
    BlendObj() = default;
    ~BlendObj() override = default;

    virtual SprObj* GetBefore() const { return before_; }
    virtual SprObj* GetAfter() const { return after_; }
    virtual int32_t GetWeight() const { return weight_; }
    virtual int32_t GetBlend() const { return blend_; }
    virtual int32_t GetMode() const { return mode_; }
    // Stores the pair (not owned) and sets the sub-blend bits (1-2) of both flag words to subBlend
    // (0, 2, 4 or 6).
    virtual void SetPair(SprObj* before, SprObj* after, uint32_t subBlend);
    virtual void SetWeight(int32_t weight) { weight_ = weight; }
    virtual void SetBlend(int32_t blend) { blend_ = blend; }
    virtual void SetUnused(int32_t /*value*/) {}
    virtual void SetMode(int32_t mode) { mode_ = mode; }
    // Both pictures with their blend set to Div255(blend x alpha): after alone by the weight, before
    // alone by 255 - weight, both by before's sub-blend (0: the cross-fade; 2 or 6: one over the
    // other; 4: nothing). Their blends are put back afterwards.
    virtual void DrawWithAlpha(TBitmap32& target, uint32_t alpha);

    // Invalidates both pictures.
    void Invalidate() override;
    void InvalidateRect(const TRect& /*rect*/) override {}
    TPoint GetPosition() const override { return TPoint(0, 0); }
    TPoint GetSize() const override { return TPoint(0, 0); }
    void SetSize(const TPoint& /*size*/) override {}
    void SetSize(int32_t /*width*/, int32_t /*height*/) override {}
    void Draw(TBitmap32& target) override { DrawWithAlpha(target, 255); }
    int16_t GetKind() const override { return kKindBlend; }

  protected:
    SprObj* before_ = nullptr;
    SprObj* after_ = nullptr;
    int32_t weight_ = 0;
    int32_t mode_ = 0;
    int32_t blend_ = 255;
};

class BlendObjEx : public BlendObj {
  public:
    BlendObjEx() = default;
    ~BlendObjEx() override;

    // Section "BlendObjEx": after as a "Code" record, then the mode and the face. Loading into a
    // blend object without after creates the saved object, which this blend object then owns.
    virtual void Serialize(TStateArchive& archive);

  private:
    std::unique_ptr<TSpriteObject> ownedAfter_;
};

// The "Code" record of a savable sprite object. Storing writes the kind byte (1 picture, 2
// animation, 3 SPD, 0 none or another kind) and the object's section. Loading reads the kind byte:
// an unknown byte leaves the pointer as it is; a null pointer receives a new object of the saved
// kind; an existing object of the saved kind is loaded in place, and one of another kind is given
// back (DeleteGraphicObject) and replaced by a new object of the saved kind. The caller owns the
// object the pointer holds.
void SerializeSpriteObject(TStateArchive& archive, std::u16string_view name, TSpriteObject*& object);
