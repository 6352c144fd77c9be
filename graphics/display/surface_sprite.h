#pragma once
// The sprite core every picture on screen passes through.
//
// - The clipping helpers cut a draw to a clipping rectangle before the pixel routines, which clip
//   nothing themselves: IntersectClip for a source rectangle, ClipBlit for an unscaled draw,
//   ClipStretchBlit for a scaled one.
// - DrawSurfaceSprite draws a TSurfaceSprite record (graphics/pixels/surface_sprite_record.h) into a
//   canvas: cut to its picture and to the target, then one entry of the blit tables.
// - TSpriteObject is the interface by which layers, sprite states and transitions handle every kind
//   of sprite: a graphic object with a blend value and operations for sub-blend, opacity and mask.
// - SprObj, the picture sprite, joins a TSurfaceSprite and a TSpriteObject face in one object.
// - DrawShrinkArea and DrawShrunk draw a sprite's picture reduced by area averaging (save
//   thumbnails); DrawToSurfaceLocked, DrawToSurface and DrawToScreenSurface write a sprite straight
//   into a display surface in the surface's own pixel format (the mouse cursor).

#include <cstdint>
#include <memory>

#include "graphics/display/graphic_object.h"
#include "graphics/pixels/geometry.h"
#include "graphics/pixels/surface_sprite_record.h"

class TBitmap32;
class TMaskTable;

namespace platform {
class DisplaySurface;
}

// Cuts rect to clip; false when nothing of at least one pixel is left or the clip is inverted.
bool IntersectClip(const TRect& clip, TRect& rect);
// The part of a canvas a draw may touch: its clip rectangle cut to its pixels (the clip is stored as
// it was set and may reach past the canvas, while the routines write wherever they are told). False
// when nothing is left.
bool DrawableClip(const TBitmap32& target, TRect& clip);
// An unscaled draw of rect at (x, y) cut to clip: position and rect are moved in place. False when
// nothing is left.
bool ClipBlit(const TRect& clip, TPoint& position, TRect& rect);
// A draw of rect scaled to size at (x, y) cut to clip: the cut is carried over to the source by the
// scale ratios. Position, rect and size change in place. False when nothing is left, also when the
// picture shrinks by 65536 times or more (no usable ratio).
bool ClipStretchBlit(const TRect& clip, TPoint& position, TRect& rect, TPoint& size);

// Draws the sprite with its source rectangle's top-left corner at (x, y): plain or stretched, by the
// pixel routine its flag word chooses, cut to the picture, the target's clip and the target itself.
void DrawSurfaceSprite(TBitmap32& target, int32_t x, int32_t y, const TSurfaceSprite& sprite);

// The rectangle of the sprite's picture reduced to width x height at (x, y) by the area-averaging
// shrink (ShrinkArea of graphics/display/cross_fade.h); the flag word, key, opacity and mask play no
// part. Nothing without a picture, when width or height <= 0 or the rectangle is empty, nor when
// ShrinkArea refuses the request (a rectangle outside the picture or smaller than the size, an area
// outside the target).
void DrawShrinkArea(TBitmap32& target, int32_t x, int32_t y, const TSurfaceSprite& sprite, const TRect& rect,
                    int32_t width, int32_t height);
// The sprite shrunk to its destination size at (x, y): cut to its picture and to the target as a
// stretched draw is, then DrawShrinkArea.
void DrawShrunk(TBitmap32& target, int32_t x, int32_t y, const TSurfaceSprite& sprite);

// Writes the rectangle of the sprite's picture with its top-left corner at (x, y) of the surface,
// converted into the surface's own pixel format; with the colour-key bit, pixels equal to the key
// (all 32 bits) are skipped. No blending, opacity, mask or stretching. The surface is locked (a busy
// surface is retried a bounded number of times) and unlocked again in every case. Nothing is written
// for an empty rectangle, one not inside the picture, an area not inside the surface, or a format
// without a converter.
void DrawToSurfaceLocked(platform::DisplaySurface& surface, int32_t x, int32_t y,
                         const TSurfaceSprite& sprite, const TRect& rect);
// The sprite's source rectangle at (x, y) of the surface: cut to its picture, then to the screen
// (TGraphicObject::ScreenSize, nothing without a screen) and the surface, then DrawToSurfaceLocked.
void DrawToSurface(platform::DisplaySurface& surface, int32_t x, int32_t y, const TSurfaceSprite& sprite);

class TSpriteObject : public TGraphicObject {
  public:
    // Sprite capability word answered by every sprite class here.
    static constexpr uint32_t kCaps = 7;

    TSpriteObject() = default;
    TSpriteObject(const TSpriteObject&) = default;
    TSpriteObject& operator=(const TSpriteObject&) = default;
    ~TSpriteObject() override = default;

    virtual uint32_t GetBlend() const { return blend_; }
    virtual void SetBlend(uint32_t value) { blend_ = value; }
    virtual uint32_t GetCaps() const = 0;
    // Sub-blend code 0, 2, 4 or 6 (normal, additive, subtractive, multiplicative).
    virtual uint32_t GetSubBlend() const = 0;
    virtual uint32_t GetOpacity() const = 0;
    virtual void SetSubBlend(uint32_t code) = 0;
    virtual void SetOpacity(uint32_t value) = 0;
    virtual void SetMask(TMaskTable* /*mask*/) {}

  private:
    uint32_t blend_ = 255;
};

class SprObj : public TSurfaceSprite, public TSpriteObject {
  public:
    SprObj() = default;
    SprObj(const SprObj&) = default;
    SprObj& operator=(const SprObj&) = default;
    ~SprObj() override = default;

    // The surface state, then the face's visibility, depth, position and blend.
    using TSurfaceSprite::CopyState;
    virtual void CopyState(const SprObj& other);
    // Draws at the face's position with the opacity scaled by blend x alpha / 255 (twice divided by
    // 255); the stored opacity is left as it was. Nothing when invisible or the weight is 0.
    virtual void DrawWithAlpha(TBitmap32& target, uint32_t alpha);
    // When the face is visible, DrawToSurface at its position (the mouse cursor into the back
    // surface).
    virtual void DrawToScreenSurface(platform::DisplaySurface& surface);

    // The face.
    TPoint GetSize() const override { return TPoint(GetDestWidth(), GetDestHeight()); }
    int32_t GetWidth() const override { return GetDestWidth(); }
    int32_t GetHeight() const override { return GetDestHeight(); }
    void SetSize(const TPoint& size) override { SetDestSize(size); }
    void SetSize(int32_t width, int32_t height) override { SetDestSize(width, height); }
    void Scale(float fx, float fy) override { Zoom(fx, fy); }
    // The same kind showing the same picture with an equal source rectangle.
    bool IsSameKind(const TGraphicObject& other) const override;
    void Draw(TBitmap32& target) override { DrawWithAlpha(target, 255); }
    int16_t GetKind() const override { return kKindPicture; }
    std::unique_ptr<TGraphicObject> Clone() const override { return std::make_unique<SprObj>(*this); }
    uint32_t GetCaps() const override { return kCaps; }
    uint32_t GetSubBlend() const override { return TSurfaceSprite::GetSubBlend(); }
    uint32_t GetOpacity() const override { return TSurfaceSprite::GetOpacity(); }
    void SetSubBlend(uint32_t code) override { TSurfaceSprite::SetSubBlend(code); }
    void SetOpacity(uint32_t value) override { TSurfaceSprite::SetOpacity(value); }
    void SetMask(TMaskTable* mask) override { TSurfaceSprite::SetMask(mask); }
};

// True for a picture sprite or an animation-script sprite (kinds 1 and 10), the sprites with a
// picture part; false for null.
bool IsSurfaceObject(const TGraphicObject* object);
// The picture part of such a sprite, else null.
SprObj* PicturePart(TGraphicObject* object);
