#include "graphics/display/surface_sprite.h"

#include <algorithm>
#include <thread>

#include "graphics/display/cross_fade.h"
#include "graphics/display/display_device.h"
#include "graphics/display/screen_bitmap.h"
#include "graphics/display/surface_converters.h"
#include "graphics/pixels/bitmap32.h"
#include "graphics/pixels/blit.h"
#include "graphics/pixels/pixel_rules.h"

// ---- Clipping ---------------------------------------------------------------------------------------

bool IntersectClip(const TRect& clip, TRect& rect) {
    if (clip.right < clip.left || clip.bottom < clip.top) return false;
    if (rect.left > clip.right || rect.right < clip.left || rect.top > clip.bottom ||
        rect.bottom < clip.top) {
        return false;
    }
    rect.left = std::max(rect.left, clip.left);
    rect.right = std::min(rect.right, clip.right);
    rect.top = std::max(rect.top, clip.top);
    rect.bottom = std::min(rect.bottom, clip.bottom);
    return !rect.IsEmpty();
}

namespace {

// One axis of an unscaled clip, in 64 bits so that far-off positions cannot overflow. Rejects the
// draw of [first, last) of the source at pos when it lies wholly past [low, high), emptying the span.
bool SpanMisses(int32_t low, int32_t high, int32_t pos, int32_t& first, int32_t& last) {
    if (pos >= high) {
        last = first;
        return true;
    }
    if (int64_t{last} - first + pos <= low) {
        first = last;
        return true;
    }
    return false;
}

// Cuts the draw of [first, last) at pos to [low, high).
void CutSpan(int32_t low, int32_t high, int32_t& pos, int32_t& first, int32_t& last) {
    if (pos < low) {
        first = static_cast<int32_t>(first + (int64_t{low} - pos));
        pos = low;
    }
    if (int64_t{pos} + (int64_t{last} - first) > high)
        last = static_cast<int32_t>(first + (int64_t{high} - pos));
}

// The scale ratio of one axis, size / source extent in 16.16 fixed point. It is taken in 64 bits: a
// size of 32768 or more would overflow 32.
int64_t StretchRatio(int32_t size, int32_t first, int32_t last) {
    return (int64_t{size} << 16) / (int64_t{last} - first);
}

// One axis of a scaled clip: the draw of [first, last) of the source scaled to `size` at pos, cut to
// [low, high), the cut carried over to the source by the ratio. Computed in 64 bits and held to the
// int32 range when stored, so that far-off positions cannot overflow.
void CutStretchSpan(int32_t low, int32_t high, int64_t ratio, int32_t& pos, int32_t& first, int32_t& last,
                    int32_t& size) {
    int64_t p = pos, f = first, l = last, s = size;
    if (p < low) {
        const int64_t d = low - p;
        s -= d;
        f += (d << 16) / ratio;
        p = low;
    }
    if (p + s > high) {
        const int64_t d = p + s - high;
        s -= d;
        l -= (d << 16) / ratio;
    }
    pos = ClampToInt32(p);
    first = ClampToInt32(f);
    last = ClampToInt32(l);
    size = ClampToInt32(s);
}

}  // namespace

bool DrawableClip(const TBitmap32& target, TRect& clip) {
    return IntersectRects(target.ClipRect(), TRect(0, 0, target.Width(), target.Height()), clip);
}

bool ClipBlit(const TRect& clip, TPoint& position, TRect& rect) {
    if (clip.right < clip.left || clip.bottom < clip.top) return false;
    if (SpanMisses(clip.left, clip.right, position.x, rect.left, rect.right)) return false;
    if (SpanMisses(clip.top, clip.bottom, position.y, rect.top, rect.bottom)) return false;
    CutSpan(clip.left, clip.right, position.x, rect.left, rect.right);
    CutSpan(clip.top, clip.bottom, position.y, rect.top, rect.bottom);
    return !rect.IsEmpty();
}

bool ClipStretchBlit(const TRect& clip, TPoint& position, TRect& rect, TPoint& size) {
    if (int64_t{rect.right} - rect.left <= 0) {
        size.x = 0;
        return false;
    }
    if (int64_t{rect.bottom} - rect.top <= 0) {
        size.y = 0;
        return false;
    }
    if (size.x <= 0 || size.y <= 0) return false;
    const int64_t rx = StretchRatio(size.x, rect.left, rect.right);
    const int64_t ry = StretchRatio(size.y, rect.top, rect.bottom);
    // A source 65536 times larger than its size has no usable ratio: a cut could not be carried over.
    if (rx == 0 || ry == 0) return false;
    CutStretchSpan(clip.left, clip.right, rx, position.x, rect.left, rect.right, size.x);
    CutStretchSpan(clip.top, clip.bottom, ry, position.y, rect.top, rect.bottom, size.y);
    if (size.x < 0) {
        size.x = 0;
        return false;
    }
    if (size.y < 0) {
        size.y = 0;
        return false;
    }
    return !rect.IsEmpty();
}

// ---- Drawing a surface sprite -----------------------------------------------------------------------

namespace {

// The source rectangle of a stretched draw at (x, y) cut to the picture and to the part of the
// target a draw may touch, and the destination size cut with it. False when nothing is left.
bool PlaceStretched(const TBitmap32& target, const TBitmap32& picture, const TSurfaceSprite& sprite,
                    TPoint& at, TRect& source, TPoint& size) {
    source = sprite.GetSrcRect();
    if (!IntersectClip(TRect(0, 0, picture.Width(), picture.Height()), source)) return false;
    TRect clip;
    if (!DrawableClip(target, clip)) return false;
    size = TPoint(sprite.GetDestWidth(), sprite.GetDestHeight());
    if (!ClipStretchBlit(clip, at, source, size)) return false;
    return size.x > 0 && size.y > 0;
}

}  // namespace

void DrawSurfaceSprite(TBitmap32& target, int32_t x, int32_t y, const TSurfaceSprite& sprite) {
    const TBitmap32* picture = sprite.GetBitmap();
    if (picture == nullptr || picture->Pixels() == nullptr || target.Pixels() == nullptr) return;

    TPoint at(x, y);
    TRect source;
    const bool fill = sprite.IsColorFill() != 0;
    if (sprite.IsStretched()) {
        TPoint size;
        if (!PlaceStretched(target, *picture, sprite, at, source, size)) return;
        if (fill)
            sprite.BlitStretchedFill(target, at.x, at.y, source, size.x, size.y);
        else
            sprite.BlitStretched(target, at.x, at.y, source, size.x, size.y);
        return;
    }
    source = sprite.GetSrcRect();
    if (!IntersectClip(TRect(0, 0, picture->Width(), picture->Height()), source)) return;
    TRect clip;
    if (!DrawableClip(target, clip)) return;
    if (!ClipBlit(clip, at, source)) return;
    if (fill)
        sprite.BlitFill(target, at.x, at.y, source);
    else
        sprite.Blit(target, at.x, at.y, source);
}

// ---- Shrunk draws -----------------------------------------------------------------------------------

void DrawShrinkArea(TBitmap32& target, int32_t x, int32_t y, const TSurfaceSprite& sprite, const TRect& rect,
                    int32_t width, int32_t height) {
    const TBitmap32* picture = sprite.GetBitmap();
    if (picture == nullptr || width <= 0 || height <= 0 || rect.IsEmpty()) return;
    ShrinkArea(target, x, y, *picture, rect, width, height);
}

void DrawShrunk(TBitmap32& target, int32_t x, int32_t y, const TSurfaceSprite& sprite) {
    const TBitmap32* picture = sprite.GetBitmap();
    if (picture == nullptr || picture->Pixels() == nullptr || target.Pixels() == nullptr) return;
    TPoint at(x, y);
    TRect source;
    TPoint size;
    if (!PlaceStretched(target, *picture, sprite, at, source, size)) return;
    DrawShrinkArea(target, at.x, at.y, sprite, source, size.x, size.y);
}

// ---- Writes into a display surface ------------------------------------------------------------------

void DrawToSurfaceLocked(platform::DisplaySurface& surface, int32_t x, int32_t y,
                         const TSurfaceSprite& sprite, const TRect& rect) {
    if (rect.IsEmpty()) return;
    const TBitmap32* picture = sprite.GetBitmap();
    // The rectangle is read from the picture and written at (x, y) as it stands: both must hold it.
    const bool inPicture = picture != nullptr && picture->Pixels() != nullptr && rect.left >= 0 &&
                           rect.top >= 0 && rect.right <= picture->Width() &&
                           rect.bottom <= picture->Height();
    const bool inSurface = x >= 0 && y >= 0 && int64_t{x} + rect.Width() <= surface.Width() &&
                           int64_t{y} + rect.Height() <= surface.Height();
    if (!inPicture || !inSurface) return;

    uint8_t* bits = nullptr;
    int32_t pitch = 0;
    platform::DisplayResult locked = surface.Lock(&bits, &pitch);
    for (int32_t tries = 0;
         locked == platform::DisplayResult::StillDrawing && tries < TDDrawDevice::kBusyRetries; ++tries) {
        std::this_thread::yield();
        locked = surface.Lock(&bits, &pitch);
    }
    // The surface's own format, whatever format the screen canvas was attached with: a surface is
    // never written in a layout it does not have.
    const int32_t format = SurfaceFormatCodeOf(surface.Format());
    if (locked == platform::DisplayResult::Ok && bits != nullptr && HasSurfaceConverter(format)) {
        uint8_t* to =
            bits + static_cast<intptr_t>(y) * pitch + static_cast<intptr_t>(x) * SurfaceBytesPerPixel(format);
        const uint32_t* from = picture->PixelPtr(rect.left, rect.top);
        if (sprite.IsColorKey()) {
            ConvertSpriteKeyed(format, to, from, rect.Width(), rect.Height(), pitch, picture->Pitch(),
                               sprite.GetColorKey());
        } else {
            ConvertSprite(format, to, from, rect.Width(), rect.Height(), pitch, picture->Pitch());
        }
    }
    surface.Unlock();
}

void DrawToSurface(platform::DisplaySurface& surface, int32_t x, int32_t y, const TSurfaceSprite& sprite) {
    const TBitmap32* picture = sprite.GetBitmap();
    if (picture == nullptr) return;
    TRect source = sprite.GetSrcRect();
    if (!IntersectClip(TRect(0, 0, picture->Width(), picture->Height()), source)) return;
    const TPoint screen = TGraphicObject::ScreenSize();
    const TRect clip(0, 0, std::min(screen.x, surface.Width()), std::min(screen.y, surface.Height()));
    TPoint at(x, y);
    if (!ClipBlit(clip, at, source)) return;
    DrawToSurfaceLocked(surface, at.x, at.y, sprite, source);
}

// ---- SprObj -----------------------------------------------------------------------------------------

void SprObj::CopyState(const SprObj& other) {
    TSurfaceSprite::CopyState(other);
    SetVisible(other.IsVisible());
    SetDepth(other.GetDepth());
    SetPosition(other.GetX(), other.GetY());
    SetBlend(other.GetBlend());
}

void SprObj::DrawToScreenSurface(platform::DisplaySurface& surface) {
    if (IsVisible()) DrawToSurface(surface, GetX(), GetY(), *this);
}

void SprObj::DrawWithAlpha(TBitmap32& target, uint32_t alpha) {
    if (!IsVisible()) return;
    const uint32_t e = Div255(GetBlend() * alpha);
    if (e == 0) return;
    if (e == 255) {
        DrawSurfaceSprite(target, GetX(), GetY(), *this);
        return;
    }
    const uint32_t opacity = GetOpacity();
    SetOpacity(Div255(e * opacity));
    DrawSurfaceSprite(target, GetX(), GetY(), *this);
    SetOpacity(opacity);
}

bool SprObj::IsSameKind(const TGraphicObject& other) const {
    if (other.GetKind() != GetKind()) return false;
    const auto* sprite = dynamic_cast<const SprObj*>(&other);
    return sprite != nullptr && sprite->GetBitmap() == GetBitmap() && sprite->GetSrcRect() == GetSrcRect();
}

bool IsSurfaceObject(const TGraphicObject* object) {
    if (object == nullptr) return false;
    const int16_t kind = object->GetKind();
    return kind == kKindPicture || kind == kKindAnimation;
}

SprObj* PicturePart(TGraphicObject* object) {
    return IsSurfaceObject(object) ? dynamic_cast<SprObj*>(object) : nullptr;
}
