/*
 * Turns align codes into coordinates and supplies the default moving, invalidating and drawing of
 * a graphic object. The placement operations pass codes through the virtual ResolveX and ResolveY,
 * whose base versions end in ResolveAlign, and then store a plain position. Sums are formed in 64
 * bits and clamped. Moving an object here does not mark anything dirty, so a caller that wants
 * both places redrawn invalidates before and after the move.
 */
#include "graphics/display/graphic_object.h"

#include <algorithm>

#include "graphics/display/layer_container.h"
#include "graphics/pixels/bitmap32.h"

uint32_t ColorRefToArgb(uint32_t colorRef) {
    const uint32_t r = colorRef & 0xFF;
    const uint32_t g = (colorRef >> 8) & 0xFF;
    const uint32_t b = (colorRef >> 16) & 0xFF;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

uint32_t MakeOpaqueColor(uint32_t r, uint32_t g, uint32_t b) {
    // The masks keep excess bits of one channel out of its neighbour: 0x1FF counts as 0xFF.
    return ColorRefToArgb((r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16);
}

int32_t ResolveAlign(int32_t v, int32_t extent, int32_t size) {
    // 64-bit arithmetic: extents and sizes from outside must not overflow.
    const int64_t e = extent;
    const int64_t s = size;
    // With extent 800 and size 200, centre gives 300, end 600, quarter 100 and three quarters 500.
    // An object larger than the extent gets a negative coordinate from centre or end.
    switch (v) {
        case kAlignCentre:
            return ClampToInt32((e - s) / 2);
        case kAlignStart:
            return 0;
        case kAlignEnd:
            return ClampToInt32(e - s);
        case kAlignQuarter:
            return ClampToInt32(e / 4 - s / 2);
        case kAlignThreeQuarters:
            return ClampToInt32((e * 3) / 4 - s / 2);
        default:
            return v;
    }
}

int32_t AddClamped(int32_t a, int64_t b) {
    return ClampToInt32(a + b);
}

TRect RectOfSize(int32_t x, int32_t y, int32_t width, int32_t height) {
    return TRect::FromEdges(x, y, AddClamped(x, width), AddClamped(y, height));
}

TPoint TGraphicObject::ScreenSize() {
    const TScreenLayers* screen = TScreenLayers::Current();
    return screen ? screen->GetSize() : TPoint(0, 0);
}

// Uses the stored x_ and y_ rather than the virtual getters, so a class that reports its position
// differently must override this as well.
void TGraphicObject::Invalidate() {
    TScreenLayers* screen = TScreenLayers::Current();
    if (screen) screen->InvalidateRect(RectOfSize(x_, y_, GetWidth(), GetHeight()));
}

void TGraphicObject::InvalidateRect(const TRect& rect) {
    TScreenLayers* screen = TScreenLayers::Current();
    if (!screen) return;
    screen->InvalidateRect(TRect::FromEdges(AddClamped(rect.left, x_), AddClamped(rect.top, y_),
                                            AddClamped(rect.right, x_), AddClamped(rect.bottom, y_)));
}

// Built from the virtual GetLocalRect and GetPosition, so overriding either one is enough to
// change the result.
TRect TGraphicObject::GetRect() const {
    const TRect local = GetLocalRect();
    const TPoint p = GetPosition();
    return TRect::FromEdges(AddClamped(local.left, p.x), AddClamped(local.top, p.y),
                            AddClamped(local.right, p.x), AddClamped(local.bottom, p.y));
}

void TGraphicObject::MoveBy(int32_t dx, int32_t dy) {
    x_ = AddClamped(x_, dx);
    y_ = AddClamped(y_, dy);
}

void TGraphicObject::SetXAligned(int32_t x) {
    SetX(ResolveX(x, ScreenSize().x));
}

void TGraphicObject::SetYAligned(int32_t y) {
    SetY(ResolveY(y, ScreenSize().y));
}

// With width 40 and anchorX 100, centre gives -20 + 100 = 80 and end gives 60. Each axis is
// decided separately, so a code and a plain value can be mixed.
void TGraphicObject::PlaceAt(int32_t x, int32_t y, int32_t anchorX, int32_t anchorY) {
    // Resolved against an extent of 0, a code gives the offset of the object's edge from the anchor.
    if (IsAlignCode(x)) x = AddClamped(ResolveX(x, 0), anchorX);
    if (IsAlignCode(y)) y = AddClamped(ResolveY(y, 0), anchorY);
    SetPosition(x, y);
}

void TGraphicObject::PlaceIn(int32_t x, int32_t y, const TRect& r) {
    // The extent is taken in 64 bits because edges of opposite sign can lie further apart than
    // int32 holds. For edges 100 to 300 and width 50, centre gives 75 + 100 = 175.
    if (IsAlignCode(x)) x = AddClamped(ResolveX(x, ClampToInt32(int64_t{r.right} - r.left)), r.left);
    if (IsAlignCode(y)) y = AddClamped(ResolveY(y, ClampToInt32(int64_t{r.bottom} - r.top)), r.top);
    SetPosition(x, y);
}

void TGraphicObject::Scale(float fx, float fy) {
    SetSize(TruncateToInt32(static_cast<double>(GetWidth()) * fx),
            TruncateToInt32(static_cast<double>(GetHeight()) * fy));
}

TPoint TGraphicObject::ResolveOnScreen(int32_t x, int32_t y) const {
    const TPoint screen = ScreenSize();
    return TPoint(ResolveX(x, screen.x), ResolveY(y, screen.y));
}

int32_t TGraphicObject::ResolveRelX(int32_t a, int32_t b) const {
    if (IsAlignCode(a)) return ResolveX(a, ScreenSize().x);
    // Extent and size are both the object's width here, so by the base rule centre, start and end
    // add 0, while quarter adds -10 at width 40.
    if (IsAlignCode(b)) return AddClamped(a, ResolveX(b, GetWidth()));
    // Widened before negation, since the lowest int32 has no positive counterpart.
    return AddClamped(a, -int64_t{b});
}

int32_t TGraphicObject::ResolveRelY(int32_t a, int32_t b) const {
    if (IsAlignCode(a)) return ResolveY(a, ScreenSize().y);
    if (IsAlignCode(b)) return AddClamped(a, ResolveY(b, GetHeight()));
    return AddClamped(a, -int64_t{b});
}

void TGraphicObject::DrawAt(TBitmap32& target, int32_t dx, int32_t dy) {
    if (!IsVisible()) return;
    // The position is saved and set back, not moved by the opposite offset, because a clamped move
    // cannot be reversed that way. A move made inside Draw is undone too.
    const TPoint saved = GetPosition();
    MoveBy(dx, dy);
    Draw(target);
    SetPosition(saved);
}

void TGraphicObject::DrawTiled(TBitmap32& target, int32_t x, int32_t y, int32_t w, int32_t h) {
    const TPoint tile = GetSize();
    // A tile without area cannot cover anything (and would divide by zero below).
    if (tile.x <= 0 || tile.y <= 0) return;
    // Rounds up generously: width 100 with tile 32 gives 4 columns, and so does width 96, where
    // the clip cuts off the surplus one.
    const int64_t columns = (int64_t{w} + 1) / tile.x + 1;
    const int64_t rows = (int64_t{h} + 1) / tile.y + 1;

    const TRect saved = target.ClipRect();
    TRect area;
    // Without overlap the clip becomes an empty rectangle, but the loop still runs, so the object
    // ends at the same position either way.
    if (!IntersectRects(RectOfSize(x, y, w, h), saved, area)) area = TRect::FromEdges(x, y, x, y);
    target.SetClip(area);
    for (int64_t r = 0; r < rows; ++r) {
        for (int64_t c = 0; c < columns; ++c) {
            SetPosition(AddClamped(x, c * tile.x), AddClamped(y, r * tile.y));
            // Calls Draw directly, so visibility is left to the object's own Draw.
            Draw(target);
        }
    }
    // The clip belongs to the caller's canvas and must be put back for later drawing.
    target.SetClip(saved);
}
