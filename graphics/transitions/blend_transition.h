#pragma once
// The cross-fade styles: GdeBlend mixes a sprite state's old picture into the new one over its time.
//   GdeBlendC001: normal cross-fade.
//   GdeBlendC002: the two pictures added (additive sub-blend).
//   GdeBlendC003: the two pictures multiplied (multiplicative sub-blend).
// When both objects are pictures (a picture sprite or an animation's picture part) a blend object
// draws the pair by the mix; otherwise each object is faded on its own, with a sine bump that keeps
// the middle of the fade from looking dim.

#include <array>
#include <cstdint>

#include "graphics/sprites/savable_sprites.h"
#include "graphics/stage/transition_record.h"

class GdeBlend : public GrDwarfEffect {
  public:
    static constexpr int32_t kFullMix = 255;

    GdeBlend() = default;
    ~GdeBlend() override = default;

    // Section "GdeBlend": the "GrDwarfEffect" section, then "BlendMix". Loading sets the blend
    // object up again with the loaded mix.
    void Serialize(TStateArchive& archive) override;
    // The common first update, then the objects' first invalidation.
    void OnStart() override;
    // The pictures' sub-blends and the mix are set to their end before the common finish.
    void Finish() override;
    void AddToLayer(TLayerContainer::Layer& list, int32_t alpha) override;
    int32_t DefaultTime() const override { return 500; }
    bool Start(gDwarfSprite& state, std::unique_ptr<TSpriteObject> after) override;
    // The sub-blend the pair is drawn with: 0, 2 or 6.
    virtual uint32_t SubBlendMode() const = 0;

    int32_t GetBlendMix() const { return blendMix_; }
    const BlendObjEx& GetBlendObject() const { return blend_; }
    // round(256 sin(2 pi i / 256)).
    static const std::array<int16_t, 256>& SineTable();

  protected:
    bool UpdateEffect(uint32_t now) override;

  private:
    // Both objects are pictures, so the blend object draws them as one.
    bool HasPicturePair() const { return blend_.GetBefore() != nullptr && blend_.GetAfter() != nullptr; }
    // Gives the blend object the pair when both objects are pictures, else no pair.
    void SetUpPair();
    void InvalidateObjects();

    BlendObjEx blend_;
    // 0-255: the share of the new picture.
    int32_t blendMix_ = 0;
};

class GdeBlendC001 : public GdeBlend {
  public:
    int32_t JobCode() const override { return 0xC001; }
    uint32_t SubBlendMode() const override { return 0; }
};

class GdeBlendC002 : public GdeBlend {
  public:
    int32_t JobCode() const override { return 0xC002; }
    uint32_t SubBlendMode() const override { return 2; }
};

class GdeBlendC003 : public GdeBlend {
  public:
    int32_t JobCode() const override { return 0xC003; }
    uint32_t SubBlendMode() const override { return 6; }
};
