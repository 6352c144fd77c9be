#pragma once
// Coloured rectangles as drawables: TColorBox composes its colour over the target by the colour's
// alpha, TAddColorBox adds it. The screen fader puts one of them over the whole screen.

#include <cstdint>

#include "graphics/display/graphic_object.h"

class TColorBox : public TGraphicObject {
  public:
    TColorBox() = default;
    ~TColorBox() override = default;

    TPoint GetSize() const override { return TPoint(width_, height_); }
    void SetSize(int32_t width, int32_t height) override {
        width_ = width;
        height_ = height;
    }
    // Fills its rectangle at its position; the visible flag is not tested here (DrawAt tests it).
    void Draw(TBitmap32& target) override;
    int16_t GetKind() const override { return kKindColorBox; }

    virtual uint32_t GetColor() const { return colour_; }
    virtual void SetColor(uint32_t colour) { colour_ = colour; }
    virtual void SetBox(int32_t width, int32_t height, uint32_t colour, uint32_t alpha);
    virtual uint32_t GetAlpha() const { return colour_ >> 24; }
    virtual void SetAlpha(uint32_t alpha) { colour_ = (colour_ & 0xFFFFFFu) | alpha << 24; }
    // Draws with the alpha scaled by the opacity (0-255) and then restores it.
    virtual void DrawWithOpacity(TBitmap32& target, uint32_t opacity);

  private:
    int32_t width_ = 0;
    int32_t height_ = 0;
    uint32_t colour_ = 0;
};

class TAddColorBox : public TColorBox {
  public:
    // Adds the colour to the pixels of its rectangle.
    void Draw(TBitmap32& target) override;
    int16_t GetKind() const override { return kKindAddColorBox; }
};
