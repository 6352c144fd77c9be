/*
 * Keeps the drawing state of one sprite and hands that state to the blit tables. The source
 * rectangle, the drawn size and the flag word are kept in step: changing the rectangle resets the
 * size to it, and the size setters set or clear the stretch bit to match. The geometry setters do
 * nothing until a picture is bound, so SetPicture comes first. The blit methods take rectangle and
 * size as arguments, not from the stored fields, and pass the sprite itself along for flags,
 * colours and mask.
 */
#include "graphics/pixels/surface_sprite_record.h"

#include "graphics/pixels/bitmap32.h"
#include "graphics/pixels/blit.h"

void TSurfaceSprite::SetPicture(TBitmap32* picture) {
    if (picture == nullptr) {
        ResetDefaults();
        return;
    }
    picture_ = picture;
    if (picture->HasColorKey()) {
        // SetFlag replaces the whole word, so the current bits are or-ed in to survive.
        SetFlag(flag_ | kColorKey);
        SetColorKey(0);
    }
    if (picture->HasAlpha()) SetFlag(flag_ | kSrcAlpha);
    // Needs picture_ already set, because it returns early on null.
    SetSrcWhole();
}

void TSurfaceSprite::SetSrcWhole() {
    if (picture_ == nullptr) return;
    src_ = TRect(0, 0, picture_->Width(), picture_->Height());
    flag_ &= ~kSubRect;
    // Must follow the assignment of src_, from which it takes the new size.
    ClearDestSize();
}

void TSurfaceSprite::SetSrcRect(const TRect& rect) {
    if (picture_ == nullptr) return;
    // A rectangle covering the whole picture counts as no sub-rectangle, so kSubRect stays clear
    // for it.
    if (rect == TRect(0, 0, picture_->Width(), picture_->Height())) {
        SetSrcWhole();
        return;
    }
    flag_ |= kSubRect;
    src_ = rect;
    ClearDestSize();
}

void TSurfaceSprite::ClearDestSize() {
    if (picture_ == nullptr) return;
    flag_ &= ~kStretched;
    destWidth_ = src_.Width();
    destHeight_ = src_.Height();
}

void TSurfaceSprite::SetDestSize(const TPoint& size) {
    SetDestSize(size.x, size.y);
}

void TSurfaceSprite::SetDestSize(int32_t width, int32_t height) {
    if (picture_ == nullptr) return;
    if (width == src_.Width() && height == src_.Height()) {
        ClearDestSize();
        return;
    }
    flag_ |= kStretched;
    destWidth_ = width;
    destHeight_ = height;
}

void TSurfaceSprite::ZoomX(double fx) {
    if (picture_ == nullptr) return;
    // A factor of 1 ends stretching only if the height is unstretched too; otherwise the bit must
    // stay for the other axis.
    if (fx == 1.0 && destHeight_ == src_.Height()) {
        ClearDestSize();
        return;
    }
    flag_ |= kStretched;
    // Scales the source width, not the current drawn width, so repeated calls do not accumulate.
    // The cast drops the fraction: 5 pixels at 1.5 give 7.
    destWidth_ = static_cast<int32_t>(src_.Width() * fx);
}

void TSurfaceSprite::ZoomY(double fy) {
    if (picture_ == nullptr) return;
    if (fy == 1.0 && destWidth_ == src_.Width()) {
        ClearDestSize();
        return;
    }
    flag_ |= kStretched;
    destHeight_ = static_cast<int32_t>(src_.Height() * fy);
}

void TSurfaceSprite::Zoom(double fx, double fy) {
    if (picture_ == nullptr) return;
    // Tests the factors, not the resulting sizes: 10 pixels at 1.05 still give 10, yet the sprite
    // is marked stretched.
    if (fx == 1.0 && fy == 1.0) {
        ClearDestSize();
        return;
    }
    flag_ |= kStretched;
    destWidth_ = static_cast<int32_t>(src_.Width() * fx);
    destHeight_ = static_cast<int32_t>(src_.Height() * fy);
}

void TSurfaceSprite::SetFlag(uint32_t word) {
    flag_ = word;
}

void TSurfaceSprite::SetSubBlend(uint32_t code) {
    // Bits outside the mask are dropped, so a code of 7 is stored as 6 and cannot disturb the
    // colour-key bit.
    flag_ = (flag_ & ~kSubBlendMask) | (code & kSubBlendMask);
}

void TSurfaceSprite::SetColorKeyFromPixel(const TPoint& point) {
    SetColorKeyFromPixel(point.x, point.y);
}

void TSurfaceSprite::SetColorKeyFromPixel(int32_t x, int32_t y) {
    if (picture_ == nullptr) return;
    // Stores the key only; kColorKey must be set separately for it to take effect.
    colorKey_ = picture_->GetPixel(x, y);
}

void TSurfaceSprite::SetColorKey(uint32_t colour) {
    colorKey_ = colour;
}

void TSurfaceSprite::SetColorFill(uint32_t colour) {
    colorFill_ = colour;
}

void TSurfaceSprite::SetOpacity(uint32_t value) {
    // Only the low 8 bits of the value survive the shift: 255 is full opacity, while 256 wraps to
    // 0.
    modulation_ = (modulation_ & 0x00FFFFFFu) | (value << 24);
}

void TSurfaceSprite::SetModulationRGB(uint32_t r, uint32_t g, uint32_t b) {
    modulation_ = (modulation_ & 0xFF000000u) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
}

void TSurfaceSprite::SetModulation(uint32_t colour) {
    // Replaces the opacity too, since it is the top byte: 0x00FFFFFF leaves the sprite at opacity
    // 0.
    modulation_ = colour;
}

void TSurfaceSprite::ClearMask() {
    // Bit and pointer change together here and in SetMask, whereas SetFlag can alter the bit
    // alone.
    flag_ &= ~kMask;
    mask_ = nullptr;
}

void TSurfaceSprite::SetMask(TMaskTable* mask) {
    if (mask == nullptr) {
        ClearMask();
        return;
    }
    flag_ |= kMask;
    mask_ = mask;
}

int TSurfaceSprite::ResetDefaults() {
    picture_ = nullptr;
    src_ = TRect();
    destWidth_ = destHeight_ = 0;
    flag_ = 0;
    colorKey_ = 0;
    colorFill_ = 0xFF000000u;
    modulation_ = 0xFFFFFFFFu;
    mask_ = nullptr;
    return 0;
}

void TSurfaceSprite::CopyState(const TSurfaceSprite& other) {
    // Copies pointers only, so both sprites then refer to the same picture and mask.
    picture_ = other.picture_;
    src_ = other.src_;
    destWidth_ = other.destWidth_;
    destHeight_ = other.destHeight_;
    flag_ = other.flag_;
    colorKey_ = other.colorKey_;
    colorFill_ = other.colorFill_;
    modulation_ = other.modulation_;
    mask_ = other.mask_;
}

void TSurfaceSprite::BlitStretched(TBitmap32& target, int32_t x, int32_t y, const TRect& rect, int32_t width,
                                   int32_t height) const {
    if (width <= 0 || height <= 0 || rect.IsEmpty()) return;
    BlitThroughTable(true, false, target, x, y, *this, rect, width, height);
}

void TSurfaceSprite::Blit(TBitmap32& target, int32_t x, int32_t y, const TRect& rect) const {
    if (rect.IsEmpty()) return;
    BlitThroughTable(false, false, target, x, y, *this, rect, rect.Width(), rect.Height());
}

void TSurfaceSprite::BlitStretchedFill(TBitmap32& target, int32_t x, int32_t y, const TRect& rect,
                                       int32_t width, int32_t height) const {
    if (width <= 0 || height <= 0 || rect.IsEmpty()) return;
    BlitThroughTable(true, true, target, x, y, *this, rect, width, height);
}

void TSurfaceSprite::BlitFill(TBitmap32& target, int32_t x, int32_t y, const TRect& rect) const {
    if (rect.IsEmpty()) return;
    BlitThroughTable(false, true, target, x, y, *this, rect, rect.Width(), rect.Height());
}
