/*
 * Fills rectangles in a bitmap, either blended by alpha or added to what is there.
 */
#include "graphics/display/color_box.h"

#include "graphics/pixels/bitmap32.h"
#include "graphics/pixels/pixel_rules.h"

void TColorBox::Draw(TBitmap32& target) {
    target.AlphaFillRect(RectOfSize(GetX(), GetY(), width_, height_), colour_);
}

void TColorBox::SetBox(int32_t width, int32_t height, uint32_t colour, uint32_t alpha) {
    SetSize(width, height);
    SetColor(colour);
    SetAlpha(alpha);
}

void TColorBox::DrawWithOpacity(TBitmap32& target, uint32_t opacity) {
    if (!IsVisible() || opacity == 0) return;
    if (opacity == 255) {
        Draw(target);
        return;
    }
    const uint32_t alpha = GetAlpha();
    // Scales the box's own alpha: 128 at opacity 128 gives about 64.
    SetAlpha(Div255(alpha * opacity));
    Draw(target);
    // Put back so that repeated fades start from the full alpha instead of shrinking it at each
    // draw.
    SetAlpha(alpha);
}

void TAddColorBox::Draw(TBitmap32& target) {
    target.AddFillRect(RectOfSize(GetX(), GetY(), GetWidth(), GetHeight()), GetColor());
}
