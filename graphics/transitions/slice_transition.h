#pragma once
// The interlaced slide (codes 0xC009-0xC00C): one picture stays in place while the other arrives
// or leaves in screen-wide strips, alternate rows (or columns) sliding in from opposite sides.
//   GdeSliceC009: the new picture slides in horizontally over the old one.
//   GdeSliceC00A: the old picture slides out horizontally, uncovering the new one.
//   GdeSliceC00B: the new picture slides in vertically.
//   GdeSliceC00C: the old picture slides out vertically.
// TSliceStrip is the screen-size drawable that draws one object shifted line by line.
//
// Also the two stage helpers that the push scroll shares: the screen size the transitions move
// things by, and the whole-stage invalidation.
//
// Main thread only.

#include <cstdint>

#include "graphics/display/graphic_object.h"
#include "graphics/stage/transition_record.h"

class TStateArchive;

// The size of the stage the transitions move pictures across: the registered stage's size, else
// the screen's.
TPoint TransitionScreenSize();
// Marks the whole registered stage for redrawing (pictures moved across it leave no trace).
void InvalidateWholeStage();

// Draws its source object line by line: with a vertical offset dy > 0, odd columns moved down by dy
// and even columns up by dy; otherwise with a horizontal offset dx > 0, odd rows moved right and
// even rows left; with neither, plainly. Each line is drawn through a clip of one pixel, cut to the
// strip's area and to the clip the target had, which is put back afterwards.
class TSliceStrip : public TGraphicObject {
  public:
    static constexpr int16_t kKind = kKindEngineCore;

    void SetSource(TGraphicObject* source, int32_t dx, int32_t dy) {
        source_ = source;
        dx_ = dx;
        dy_ = dy;
    }
    TGraphicObject* GetSource() const { return source_; }

    TPoint GetSize() const override { return TPoint(width_, height_); }
    void SetSize(int32_t width, int32_t height) override {
        width_ = width;
        height_ = height;
    }
    void Draw(TBitmap32& target) override;
    int16_t GetKind() const override { return kKind; }

  private:
    // Draws source_ moved by (mx, my) through the clip rect cut to the strip and the saved clip.
    void DrawLine(TBitmap32& target, const TRect& line, const TRect& limit, int32_t mx, int32_t my);

    TGraphicObject* source_ = nullptr;  // not owned
    int32_t dx_ = 0;
    int32_t dy_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

class GdeSlice : public GrDwarfEffect {
  public:
    static constexpr int32_t kDefaultTime = 2000;

    // Section "GdeSlice": the "GrDwarfEffect" section, then "Progress" (s16).
    void Serialize(TStateArchive& archive) override;
    // Also marks the whole stage for redrawing.
    void OnStart() override;
    // The whole stage is redrawn (the strips leave their shifted copies behind), then the common
    // finish.
    void Finish() override;
    // The still picture (blend alpha) first, then the strip drawing the moving one.
    void AddToLayer(TLayerContainer::Layer& list, int32_t alpha) override;
    int32_t DefaultTime() const override { return kDefaultTime; }

    // The progress the pictures are drawn at ("Progress" in the save).
    int32_t Shown = 0;

  protected:
    // Which picture moves, and along which axis.
    struct Layout {
        bool newMoves;  // the new picture slides in (else the old one slides out)
        bool vertical;
    };
    virtual Layout GetLayout() const = 0;
    bool UpdateEffect(uint32_t now) override;

  private:
    TSliceStrip strip_;
};

class GdeSliceC009 : public GdeSlice {
  public:
    int32_t JobCode() const override { return 0xC009; }

  protected:
    Layout GetLayout() const override { return Layout{true, false}; }
};

class GdeSliceC00A : public GdeSlice {
  public:
    int32_t JobCode() const override { return 0xC00A; }

  protected:
    Layout GetLayout() const override { return Layout{false, false}; }
};

class GdeSliceC00B : public GdeSlice {
  public:
    int32_t JobCode() const override { return 0xC00B; }

  protected:
    Layout GetLayout() const override { return Layout{true, true}; }
};

class GdeSliceC00C : public GdeSlice {
  public:
    int32_t JobCode() const override { return 0xC00C; }

  protected:
    Layout GetLayout() const override { return Layout{false, true}; }
};
