#pragma once
// TGraphicObject: the abstract drawable. Everything that can be put into a layer and drawn into a
// 32-bit canvas derives from it (sprites, text sprites, layer containers, and above the graphics
// layer the engine core, message frames and widgets). It holds visibility, a depth (the index of the
// layer it goes into), a position, and the placement operations with their align codes.
//
// The screen is reached through the process-wide screen face of layer_container.h: Invalidate adds a
// dirty rectangle there and the placement operations read the screen size from it. Without a screen
// the size is 0 x 0 and invalidation does nothing.

#include <cstdint>
#include <memory>

#include "graphics/pixels/geometry.h"

class TBitmap32;

// A Win32 colour value 0x00BBGGRR as an opaque 0xAARRGGBB colour.
uint32_t ColorRefToArgb(uint32_t colorRef);
// The opaque colour of the low bytes of r, g and b.
uint32_t MakeOpaqueColor(uint32_t r, uint32_t g, uint32_t b);

// Kind ids answered by GetKind.
enum GraphicKind : int16_t {
    kKindPicture = 1,
    kKindBlend = 4,
    kKindText = 5,
    kKindColorBox = 6,
    kKindAddColorBox = 7,
    kKindAnimation = 10,
    kKindImageText = 11,
    kKindFormattedImageText = 12,
    kKindSpdCharacter = 13,
    kKindLayerContainer = 14,
    kKindSpdCharacterBase = 16,
    kKindWidget = 18,
    kKindSpd = 20,
    kKindEngineCore = 0x1000,
};

// Align codes: a coordinate whose bits 4-19 hold 0x8000 is a placement code rather than a position.
constexpr int32_t kAlignCentre = 0x80000;
constexpr int32_t kAlignStart = 0x80001;
constexpr int32_t kAlignEnd = 0x80002;
constexpr int32_t kAlignQuarter = 0x80003;
constexpr int32_t kAlignThreeQuarters = 0x80004;

inline bool IsAlignCode(int32_t v) {
    return ((static_cast<uint32_t>(v) >> 4) & 0xFFFF) == 0x8000;
}

// The coordinate of an object of `size` placed by code v into an area of `extent` (divisions
// truncate toward zero); a plain coordinate, or a code other than the five, passes unchanged.
int32_t ResolveAlign(int32_t v, int32_t extent, int32_t size);

// Position plus offset, held to the int32 range, so far-off coordinates cannot overflow.
int32_t AddClamped(int32_t a, int64_t b);
// The rectangle of the given position and size, its far edges held to the int32 range.
TRect RectOfSize(int32_t x, int32_t y, int32_t width, int32_t height);

class TGraphicObject {
  public:
    TGraphicObject() = default;
    TGraphicObject(const TGraphicObject&) = default;
    TGraphicObject& operator=(const TGraphicObject&) = default;
    virtual ~TGraphicObject() = default;

    // Adds the object's rectangle to the screen's dirty rectangles.
    virtual void Invalidate();
    // Adds a rectangle given in the object's own coordinates to the screen's dirty rectangles.
    virtual void InvalidateRect(const TRect& rect);
    virtual bool IsVisible() const { return visible_; }
    virtual int32_t GetDepth() const { return depth_; }
    virtual TPoint GetPosition() const { return TPoint(x_, y_); }
    virtual int32_t GetX() const { return x_; }
    virtual int32_t GetY() const { return y_; }
    virtual TPoint GetSize() const = 0;
    virtual int32_t GetWidth() const { return GetSize().x; }
    virtual int32_t GetHeight() const { return GetSize().y; }
    virtual TPoint GetOrigin() const { return TPoint(0, 0); }
    virtual TRect GetLocalRect() const { return RectOfSize(0, 0, GetWidth(), GetHeight()); }
    virtual TRect GetRect() const;
    virtual void SetVisible(bool visible) { visible_ = visible; }
    virtual void SetDepth(int32_t depth) { depth_ = depth; }
    virtual void SetX(int32_t x) { x_ = x; }
    virtual void SetY(int32_t y) { y_ = y; }
    virtual void SetPosition(const TPoint& p) { SetPosition(p.x, p.y); }
    virtual void SetPosition(int32_t x, int32_t y) {
        x_ = x;
        y_ = y;
    }
    virtual void MoveBy(const TPoint& d) { MoveBy(d.x, d.y); }
    virtual void MoveBy(int32_t dx, int32_t dy);
    // x resolved against the screen width, y against its height.
    virtual void SetXAligned(int32_t x);
    virtual void SetYAligned(int32_t y);
    // Codes place the object relative to the anchor point (centre puts its middle there, start its
    // left or top edge, end its right or bottom edge); plain values are taken as they are.
    virtual void PlaceAt(const TPoint& p, int32_t anchorX, int32_t anchorY) {
        PlaceAt(p.x, p.y, anchorX, anchorY);
    }
    // Codes place the object inside the rectangle; plain values are absolute.
    virtual void PlaceIn(const TPoint& p, const TRect& r) { PlaceIn(p.x, p.y, r); }
    virtual void PlaceOnScreen(const TPoint& p) { PlaceOnScreen(p.x, p.y); }
    virtual void PlaceAt(int32_t x, int32_t y, int32_t anchorX, int32_t anchorY);
    virtual void PlaceIn(int32_t x, int32_t y, const TRect& r);
    virtual void PlaceOnScreen(int32_t x, int32_t y) { SetPosition(ResolveOnScreen(x, y)); }
    virtual void SetSize(const TPoint& size) { SetSize(size.x, size.y); }
    // An object whose size follows from its content ignores it.
    virtual void SetSize(int32_t width, int32_t height) = 0;
    // Asks for the size times the factors, each product truncated toward zero.
    virtual void Scale(float fx, float fy);
    virtual bool IsSameKind(const TGraphicObject& other) const { return GetKind() == other.GetKind(); }
    virtual int32_t ResolveX(int32_t v, int32_t extent) const { return ResolveAlign(v, extent, GetWidth()); }
    virtual int32_t ResolveY(int32_t v, int32_t extent) const { return ResolveAlign(v, extent, GetHeight()); }
    virtual TPoint ResolveOnScreen(const TPoint& p) const { return ResolveOnScreen(p.x, p.y); }
    virtual TPoint ResolveOnScreen(int32_t x, int32_t y) const;
    // A code a is resolved against the screen; else a plus a code b resolved against the object's
    // own extent; else a - b.
    virtual int32_t ResolveRelX(int32_t a, int32_t b) const;
    virtual int32_t ResolveRelY(int32_t a, int32_t b) const;
    virtual TPoint ResolveRel(const TPoint& a, const TPoint& b) const {
        return ResolveRel(a.x, a.y, b.x, b.y);
    }
    virtual TPoint ResolveRel(int32_t ax, int32_t ay, int32_t bx, int32_t by) const {
        return TPoint(ResolveRelX(ax, bx), ResolveRelY(ay, by));
    }
    // Draws the object moved by (dx, dy) and puts it back; nothing when invisible.
    virtual void DrawAt(TBitmap32& target, int32_t dx, int32_t dy);
    virtual void Draw(TBitmap32& target) = 0;
    // Fills (x, y, x + w, y + h) with copies of the object, cut to that area and the target's clip;
    // the object keeps the last tile's position.
    virtual void DrawTiled(TBitmap32& target, int32_t x, int32_t y, int32_t w, int32_t h);
    virtual int16_t GetKind() const = 0;
    // A copy for the caller, or null for classes that cannot be copied.
    virtual std::unique_ptr<TGraphicObject> Clone() const { return nullptr; }

    // The size of the screen the placement operations resolve against: (0, 0) without a screen.
    static TPoint ScreenSize();

  private:
    bool visible_ = true;
    int32_t depth_ = 0;
    int32_t x_ = 0;
    int32_t y_ = 0;
};
