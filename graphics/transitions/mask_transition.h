#pragma once
// The wipe styles: the old and the new picture are drawn through two mask tables over one 8-bit
// mask, the old one by the inverted ramp and the new one by the ramp, and the ramp moves through the
// mask values over the transition's time. The masked drawing repeats the mask over the canvas, so a
// narrow ramp wipes every band of the screen together.
//   GdeMask:             the wipe over a generated ramp (the subclass builds the ramp).
//   GdeMaskUp:           32-pixel bands, each from its left edge to its right.
//   GdeMaskDown:         32-pixel bands, each from its right edge to its left.
//   GdeMaskMirror:       32-pixel bands, from both edges towards the middle.
//   GdeMaskBands:        16-pixel bands across the screen, one after the other from the left.
//   GdeMaskBandsReverse: the same from the right.
//   GdeAMask:            the wipe by an alpha picture of the style map, dark parts first.
// Each removes its masks from the objects that are still alive when it ends or is destroyed, since
// the tables die with it.

#include <cstdint>

#include "graphics/pixels/mask_bitmap.h"
#include "graphics/stage/transition_record.h"

class GdeMask : public GrDwarfEffect {
  public:
    ~GdeMask() override;

    // Section "GdeMask": the "GrDwarfEffect" section, then "Progress". Loading attaches the tables
    // again and rebuilds them for the loaded progress.
    void Serialize(TStateArchive& archive) override;
    // Full progress, the masks removed, then the common finish.
    void Finish() override;
    // Both objects with the layer alpha: the old one first.
    void AddToLayer(TLayerContainer::Layer& list, int32_t alpha) override;
    // Progress 0 and the tables attached: the old picture whole, the new one hidden.
    bool Start(gDwarfSprite& state, std::unique_ptr<TSpriteObject> after) override;
    // Moves the ramp to the step of p (0-8192) and invalidates both objects; unless forced, nothing
    // when the step is the one of the stored progress.
    virtual void SetProgress(int32_t p, bool force);

    // The number of ramp steps: ((slope + 1) x range) / 256 + 1.
    int32_t StepCount() const;
    int32_t StepOf(int32_t p) const;
    int32_t GetProgress() const { return progress_; }
    const MaskPicture& GetMaskPicture() const { return picture_; }
    const TMaskTable& TableBefore() const { return tableBefore_; }
    const TMaskTable& TableAfter() const { return tableAfter_; }

  protected:
    GdeMask() = default;
    // Builds the width x 1 ramp of `value`(i) and sets the tables' range to `range`.
    template <typename ValueOf>
    void BuildRamp(int32_t width, int32_t range, ValueOf value) {
        if (!picture_.CreateFilled(width, 1, 0)) return;
        for (int32_t i = 0; i < width; ++i) picture_.Bytes()[i] = value(i);
        SetUpTables(range);
    }
    bool UpdateEffect(uint32_t now) override;

  private:
    void SetUpTables(int32_t range);
    void AttachMasks();
    // Removes the masks from the objects still alive: the new one while held, the old one while the
    // state still shows it.
    void DetachMasks();
    void InvalidateObjects();

    MaskPicture picture_;
    TMaskTable tableBefore_;
    TMaskTable tableAfter_;
    int32_t progress_ = 0;
};

class GdeMaskUp : public GdeMask {
  public:
    GdeMaskUp();
    int32_t JobCode() const override { return 0xC004; }
    int32_t DefaultTime() const override { return 500; }
};

class GdeMaskDown : public GdeMask {
  public:
    GdeMaskDown();
    int32_t JobCode() const override { return 0xC005; }
    int32_t DefaultTime() const override { return 500; }
};

class GdeMaskMirror : public GdeMask {
  public:
    GdeMaskMirror();
    int32_t JobCode() const override { return 0xC006; }
    int32_t DefaultTime() const override { return 500; }
};

// The ramp spans the stage's width (640 without a stage).
class GdeMaskBands : public GdeMask {
  public:
    GdeMaskBands();
    int32_t JobCode() const override { return 0xC007; }
    int32_t DefaultTime() const override { return 2000; }
};

class GdeMaskBandsReverse : public GdeMask {
  public:
    GdeMaskBandsReverse();
    int32_t JobCode() const override { return 0xC008; }
    int32_t DefaultTime() const override { return 2000; }
};

// The alpha picture comes from the style map; the wipe holds a reference of its own to it (taken by
// SetImage, or re-acquired by name when a save is loaded), so a style changed while the wipe runs
// cannot free the picture its masks read. It gives the reference back when it finishes or is
// destroyed.
class GdeAMask : public GrDwarfEffect {
  public:
    static constexpr int32_t kSlope = 8;
    static constexpr int32_t kRange = 256;
    static constexpr int32_t kTotal = (kSlope + 1) * kRange;

    GdeAMask();
    ~GdeAMask() override;

    int32_t JobCode() const override { return 0xC00D; }
    int32_t DefaultTime() const override { return 2000; }
    // Section "GdeAMask": the "GrDwarfEffect" section, "Process", then the picture as an
    // "AlphaChBank" section. Loading attaches the tables again at the loaded position.
    void Serialize(TStateArchive& archive) override;
    // The common first update, then both objects invalidated.
    void OnStart() override;
    // The masks removed, the picture dropped, then the common finish.
    void Finish() override;
    void AddToLayer(TLayerContainer::Layer& list, int32_t alpha) override;
    bool Start(gDwarfSprite& state, std::unique_ptr<TSpriteObject> after) override;
    void SetImage(MaskPicture* image) override;

    MaskPicture* GetImage() const { return image_; }
    bool OwnsImageReference() const { return ownsReference_; }
    int32_t GetProcess() const { return process_; }
    const TMaskTable& TableBefore() const { return tableBefore_; }
    const TMaskTable& TableAfter() const { return tableAfter_; }

  protected:
    bool UpdateEffect(uint32_t now) override;

  private:
    // Tables over the picture at the stored position; each object's mask replaced by its table, or
    // removed without a picture.
    void AttachMasks();
    void DetachMasks();
    void MoveRamp(int32_t position);
    void InvalidateObjects();
    void DropImage();

    MaskPicture* image_ = nullptr;
    bool ownsReference_ = false;
    TMaskTable tableBefore_;
    TMaskTable tableAfter_;
    int32_t process_ = 0;
};
