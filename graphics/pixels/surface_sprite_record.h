#pragma once
// TSurfaceSprite, the record through which every picture is drawn: a borrowed 32-bit picture, the
// rectangle of it that is drawn, the size it is drawn at, a flag word (colour key, sub-blend, source
// alpha, mask, stretching, colour fill, tint), the colour key, the fill colour, the modulation colour
// whose top byte is the opacity, and a borrowed mask table. The pixel routines read it.

#include <cstdint>

#include "graphics/pixels/geometry.h"

class TBitmap32;
class TMaskTable;

class TSurfaceSprite {
  public:
    // Flag word bits. Bits 0-4 index the pixel-routine tables; bits 5 and 6 choose the table.
    static constexpr uint32_t kColorKey = 0x1;
    static constexpr uint32_t kSubBlendMask = 0x6;
    static constexpr uint32_t kSrcAlpha = 0x8;
    static constexpr uint32_t kMask = 0x10;
    static constexpr uint32_t kStretched = 0x20;
    static constexpr uint32_t kColorFill = 0x40;
    static constexpr uint32_t kSubRect = 0x100;
    static constexpr uint32_t kTint = 0x200;
    // Sub-blend codes.
    static constexpr uint32_t kNormal = 0;
    static constexpr uint32_t kAdditive = 2;
    static constexpr uint32_t kSubtractive = 4;
    static constexpr uint32_t kMultiplicative = 6;

    TSurfaceSprite() = default;
    TSurfaceSprite(const TSurfaceSprite&) = default;
    TSurfaceSprite& operator=(const TSurfaceSprite&) = default;
    virtual ~TSurfaceSprite() = default;

    TBitmap32* GetBitmap() const { return picture_; }
    const TRect& GetSrcRect() const { return src_; }
    void GetDestSize(TPoint& out) const { out = TPoint(destWidth_, destHeight_); }
    int32_t GetDestWidth() const { return destWidth_; }
    int32_t GetDestHeight() const { return destHeight_; }
    uint32_t GetFlag() const { return flag_; }
    int IsColorKey() const { return (flag_ & kColorKey) ? 1 : 0; }
    int IsSrcAlpha() const { return (flag_ & kSrcAlpha) ? 1 : 0; }
    int IsMasked() const { return (flag_ & kMask) ? 1 : 0; }
    uint32_t GetSubBlend() const { return flag_ & kSubBlendMask; }
    int IsStretched() const { return (flag_ & kStretched) ? 1 : 0; }
    int IsColorFill() const { return (flag_ & kColorFill) ? 1 : 0; }
    int IsTinted() const { return (flag_ & kTint) ? 1 : 0; }
    uint32_t GetColorKey() const { return colorKey_; }
    uint32_t GetColorFill() const { return colorFill_; }
    uint32_t GetOpacity() const { return modulation_ >> 24; }
    uint32_t GetModulation() const { return modulation_; }
    TMaskTable* GetMask() const { return mask_; }
    // The tint applies while its bit is set and the modulation colour is not white.
    bool IsTintActive() const { return (flag_ & kTint) && (modulation_ & 0x00FFFFFF) != 0x00FFFFFF; }

    // Binds a picture: takes over its colour-key (key 0) and alpha flags, shows the whole picture
    // unstretched. Null returns every field to its default.
    virtual void SetPicture(TBitmap32* picture);
    // Forgets the picture (given back elsewhere); every other field stays as it is.
    void ClearPicture() { picture_ = nullptr; }
    virtual void SetSrcWhole();
    virtual void SetSrcRect(const TRect& rect);
    virtual void ClearDestSize();
    virtual void SetDestSize(const TPoint& size);
    virtual void SetDestSize(int32_t width, int32_t height);
    virtual void ZoomX(double fx);
    virtual void ZoomY(double fy);
    virtual void Zoom(double fx, double fy);
    virtual void SetFlag(uint32_t word);
    virtual void SetSubBlend(uint32_t code);
    virtual void SetColorKeyFromPixel(const TPoint& point);
    virtual void SetColorKeyFromPixel(int32_t x, int32_t y);
    virtual void SetColorKey(uint32_t colour);
    virtual void SetColorFill(uint32_t colour);
    virtual void SetOpacity(uint32_t value);
    virtual void SetModulationRGB(uint32_t r, uint32_t g, uint32_t b);
    virtual void SetModulation(uint32_t colour);
    virtual void ClearMask();
    virtual void SetMask(TMaskTable* mask);
    virtual int ResetDefaults();
    virtual void CopyState(const TSurfaceSprite& other);

    // Draw an already clipped source rectangle with its top-left corner at (x, y), through the blit
    // table of their kind (plain, stretched, colour fill, stretched colour fill) for the target's
    // alpha flag, at the entry of the flag word. Nothing when the rectangle is empty, nor for the
    // stretched ones when width or height <= 0.
    virtual void BlitStretched(TBitmap32& target, int32_t x, int32_t y, const TRect& rect, int32_t width,
                               int32_t height) const;
    virtual void Blit(TBitmap32& target, int32_t x, int32_t y, const TRect& rect) const;
    virtual void BlitStretchedFill(TBitmap32& target, int32_t x, int32_t y, const TRect& rect, int32_t width,
                                   int32_t height) const;
    virtual void BlitFill(TBitmap32& target, int32_t x, int32_t y, const TRect& rect) const;

  private:
    TBitmap32* picture_ = nullptr;
    TRect src_;
    int32_t destWidth_ = 0;
    int32_t destHeight_ = 0;
    uint32_t flag_ = 0;
    uint32_t colorKey_ = 0;
    uint32_t colorFill_ = 0xFF000000u;
    uint32_t modulation_ = 0xFFFFFFFFu;
    TMaskTable* mask_ = nullptr;
};
