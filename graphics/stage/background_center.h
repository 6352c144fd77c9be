#pragma once
// gBgsCenter: the composed background of the stage (number 256, layer 0 of gGraphic). It holds 256
// background parts (gBgSprite), each with a current and a pending record, and shows them as one
// screen-size picture sprite whose canvas it draws itself (Build). A change of the pending records
// becomes visible by UpdateParts and Build, or animated by the background split, which shows
// BuildSplit frames in between: parts that keep their picture move, resize and fade to the new
// placement, changed parts slide and cross-fade, removed parts fade out and new ones fade in.
//
// The composed canvas belongs to no cache entry: it is handed over to the surface bank, so giving
// the sprite's picture back deletes it. Every rebuild reuses the canvas of the existing sprite.

#include <cstdint>
#include <vector>

#include "graphics/pixels/geometry.h"
#include "graphics/stage/sprite_state.h"

class SprObjEx;
class TStateArchive;

class gBgsCenter : public gDwarfSprite {
  public:
    static constexpr int32_t kPartCount = 256;
    static constexpr int32_t kNumber = 256;

    gBgsCenter();
    ~gBgsCenter() override;

    // Its own number; part i gets number i.
    void SetNo(int32_t n) override;
    // EStyle 0, its own state cleared, the offsets 0, every part cleared, then a fresh Build of the
    // (now empty) parts as its object.
    void Clear() override;
    // Section "gBgsCenter". Loading rebuilds the composed picture from the loaded parts rather than
    // taking the saved one.
    void SerializeSection(TStateArchive& archive) override;

    virtual TPoint GetOffset() const { return TPoint(OffsetX, OffsetY); }
    virtual void SetOffset(int32_t x, int32_t y) {
        OffsetX = x;
        OffsetY = y;
    }

    // Every part's current record becomes its pending one (the two then share one object).
    void UpdateParts();
    // The current records drawn into the target's canvas (a new opaque black canvas of the stage's
    // size when it has none; cleared to opaque black otherwise), placed at (0, 0). Without a target a
    // new sprite is made, which the caller owns. Answers the target.
    SprObjEx* Build(SprObjEx* target);
    // The intermediate composition at progress p (0-8192) between the current and the pending
    // records, drawn as Build draws; every value changed on the parts' objects is put back after.
    SprObjEx* BuildSplit(int32_t p, SprObjEx* target);

    gBgSprite& GetPart(int32_t i) { return parts_[static_cast<size_t>(i)]; }
    const gBgSprite& GetPart(int32_t i) const { return parts_[static_cast<size_t>(i)]; }
    int32_t PartCount() const { return static_cast<int32_t>(parts_.size()); }

    int32_t OffsetX = 0;
    int32_t OffsetY = 0;

  private:
    std::vector<gBgSprite> parts_;
};
