/*
 * Keeps 8-bit masks in zeroed rows, copies between them, and paints a colour into a 32-bit canvas
 * with the mask values as weights. The clipped calls first cut the whole mask to the target's clip
 * rectangle and hand what is left to ApplyColor, which cuts again to the bounds of mask and target
 * before blending pixel by pixel. A mask picture applies the opacity while painting, whereas a
 * table in a ramp mode has position and opacity already worked into its weights. SetPosition and
 * SetOpacity only store their value, so Rebuild has to follow them.
 */
#include "graphics/pixels/mask_bitmap.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "graphics/pixels/bitmap32.h"
#include "graphics/pixels/pixel_rules.h"

bool TMaskBitmap::Create(int32_t width, int32_t height) {
    if (bytes_) return false;
    if (width < 0 || height < 0) return false;
    // Worked out in 64 bits, since rounding up a width near the int32 limit or multiplying by the
    // height could overflow 32. A width of 5 gives a pitch of 8, and 3 such rows take 24 bytes.
    const int64_t pitch = (static_cast<int64_t>(width) + 3) & ~int64_t{3};
    const int64_t size = pitch * height;
    // The trailing () zeroes the bytes. A size of 0 still yields a non-null pointer, so an empty
    // mask counts as created.
    uint8_t* memory = size <= INT32_MAX ? new (std::nothrow) uint8_t[static_cast<size_t>(size)]() : nullptr;
    if (memory == nullptr) {
        width_ = height_ = pitch_ = byteSize_ = 0;
        return false;
    }
    bytes_.reset(memory);
    width_ = width;
    height_ = height;
    pitch_ = static_cast<int32_t>(pitch);
    byteSize_ = static_cast<int32_t>(size);
    return true;
}

bool TMaskBitmap::CreateCopy(const TMaskBitmap& other) {
    if (!Create(other.width_, other.height_)) return false;
    // Writes the visible columns only; the row padding stays at the zeroes left by Create.
    Copy(0, 0, other);
    return true;
}

bool TMaskBitmap::CreateFilled(int32_t width, int32_t height, uint8_t value) {
    if (!Create(width, height)) return false;
    Fill(value);
    return true;
}

// Create refuses while bytes exist, so this has to come before a mask is created anew. The size
// fields keep their old values until then.
void TMaskBitmap::FreeBytes() {
    bytes_.reset();
}

bool TMaskBitmap::CopyRect(int32_t x, int32_t y, const TMaskBitmap& source, TRect rect) {
    if (!bytes_ || !source.bytes_) return true;
    // A point left of or above this mask drops the columns or rows that would land outside.
    if (x < 0) {
        // With x = -3 and left = 0, left becomes 3: the first three columns are skipped and column
        // 3 lands at x = 0.
        rect.left -= x;
        x = 0;
    }
    if (y < 0) {
        rect.top -= y;
        y = 0;
    }
    // Cut to the source, keeping the point on the rectangle's corner.
    if (rect.left < 0) {
        x -= rect.left;
        rect.left = 0;
    }
    if (rect.top < 0) {
        y -= rect.top;
        rect.top = 0;
    }
    rect.right = std::min(rect.right, source.width_);
    rect.bottom = std::min(rect.bottom, source.height_);
    // Leaving here keeps width_ - x and height_ - y positive for the limits below. A copy that
    // lands wholly outside still counts as success.
    if (x >= width_ || y >= height_) return true;
    rect.right = std::min(rect.right, rect.left + (width_ - x));
    rect.bottom = std::min(rect.bottom, rect.top + (height_ - y));
    if (rect.IsEmpty()) return true;
    const size_t count = static_cast<size_t>(rect.Width());
    for (int32_t j = 0; j < rect.Height(); ++j) {
        // memmove, because the source may be this same mask and the two spans of a row may then
        // overlap.
        std::memmove(bytes_.get() + static_cast<size_t>(y + j) * pitch_ + x,
                     source.bytes_.get() + static_cast<size_t>(rect.top + j) * source.pitch_ + rect.left,
                     count);
    }
    return true;
}

void TMaskBitmap::Copy(int32_t x, int32_t y, const TMaskBitmap& source) {
    CopyRect(x, y, source, TRect(0, 0, source.width_, source.height_));
}

void TMaskBitmap::Fill(uint8_t value) {
    if (bytes_) std::memset(bytes_.get(), value, static_cast<size_t>(byteSize_));
}

namespace {

// Paints `colour` through the weighted pixel rule, the weight of each pixel from its mask value.
// The rectangle is cut to the mask and the target so that no call writes outside either.
template <typename WeightFn>
void PaintThroughMask(TBitmap32& target, const TMaskBitmap& mask, int32_t x, int32_t y, uint32_t colour,
                      TRect rect, WeightFn weight) {
    if (target.Pixels() == nullptr || mask.Bytes() == nullptr) return;
    // Corner and point move by the same amount, so each mask value keeps its target pixel. With
    // left = -5 and x = -3, left becomes 0 and x becomes 2, and the test of x below finds nothing
    // to cut.
    if (rect.left < 0) {
        x -= rect.left;
        rect.left = 0;
    }
    if (rect.top < 0) {
        y -= rect.top;
        rect.top = 0;
    }
    if (x < 0) {
        rect.left -= x;
        x = 0;
    }
    if (y < 0) {
        rect.top -= y;
        y = 0;
    }
    // For a point at or past the target's right edge the last term is no greater than rect.left,
    // so the rectangle comes out empty. The clip rectangle plays no part at this level.
    rect.right = std::min({rect.right, mask.Width(), rect.left + (target.Width() - x)});
    rect.bottom = std::min({rect.bottom, mask.Height(), rect.top + (target.Height() - y)});
    if (rect.IsEmpty()) return;
    for (int32_t j = rect.top; j < rect.bottom; ++j) {
        uint32_t* row = target.PixelPtr(x, y + (j - rect.top));
        for (int32_t i = rect.left; i < rect.right; ++i) {
            uint32_t& d = row[i - rect.left];
            // The colour's own alpha counts too: alpha 128 under weight 128 blends at 64, and a
            // weight of 0 leaves the pixel as it was.
            d = NormalAlphaToArgb(d, colour, weight(mask.At(i, j)));
        }
    }
}

// The whole mask placed at (x, y), cut against the target's clip rectangle.
bool ClipMaskPlacement(const TBitmap32& target, const TMaskBitmap& mask, int32_t& x, int32_t& y,
                       TRect& rect) {
    // The point and rectangle are adjusted together. With clip.left = 10 and x = 4, rect.left
    // becomes 6 and x becomes 10. They may have changed even when the result is false.
    const TRect& clip = target.ClipRect();
    rect = TRect(0, 0, mask.Width(), mask.Height());
    if (x < clip.left) {
        rect.left += clip.left - x;
        x = clip.left;
    }
    if (y < clip.top) {
        rect.top += clip.top - y;
        y = clip.top;
    }
    // A point beyond the clip's right edge makes the difference negative, which leaves the
    // rectangle empty.
    rect.right = static_cast<int32_t>(
        std::min<int64_t>(rect.right, rect.left + (static_cast<int64_t>(clip.right) - x)));
    rect.bottom = static_cast<int32_t>(
        std::min<int64_t>(rect.bottom, rect.top + (static_cast<int64_t>(clip.bottom) - y)));
    return !rect.IsEmpty();
}

}  // namespace

void MaskPicture::ApplyColor(TBitmap32& target, int32_t x, int32_t y, uint32_t colour, TRect rect,
                             int32_t opacity) {
    if (opacity == 0) return;
    // A negative opacity ends up as 0 and paints nothing; one above 255 counts as full. At opacity
    // 128 a mask value of 200 weighs 100.
    const uint32_t o = static_cast<uint32_t>(std::clamp(opacity, 0, 255));
    PaintThroughMask(target, *this, x, y, colour, rect,
                     [o](uint32_t m) { return o == 255 ? m : Div255(m * o); });
}

void MaskPicture::ApplyColorClipped(TBitmap32& target, int32_t x, int32_t y, uint32_t colour,
                                    int32_t opacity) {
    TRect rect;
    if (ClipMaskPlacement(target, *this, x, y, rect)) ApplyColor(target, x, y, colour, rect, opacity);
}

TMaskTable::TMaskTable() {
    for (int i = 0; i < 256; ++i) table_[i] = static_cast<uint8_t>(i);
}

void TMaskTable::ApplyColor(TBitmap32& target, int32_t x, int32_t y, uint32_t colour, TRect rect,
                            int32_t opacity) {
    if (mask == nullptr || opacity == 0) return;
    // Identity mode bypasses the table and scales by the opacity directly, leaving opacity_ and
    // the table alone.
    if (mode_ == kIdentity) {
        const uint32_t o = static_cast<uint32_t>(std::clamp(opacity, 0, 255));
        PaintThroughMask(target, *mask, x, y, colour, rect,
                         [o](uint32_t m) { return o == 255 ? m : Div255(m * o); });
        return;
    }
    // The ramp tables contain the opacity, so a new one means a refill. It uses the stored
    // position_, which replaces a position that was passed only to Rebuild.
    if (opacity != opacity_) {
        opacity_ = opacity;
        Rebuild(position_);
    }
    PaintThroughMask(target, *mask, x, y, colour, rect, [this](uint32_t m) { return uint32_t{table_[m]}; });
}

void TMaskTable::ApplyColorClipped(TBitmap32& target, int32_t x, int32_t y, uint32_t colour,
                                   int32_t opacity) {
    if (mask == nullptr) return;
    TRect rect;
    if (ClipMaskPlacement(target, *mask, x, y, rect)) ApplyColor(target, x, y, colour, rect, opacity);
}

void TMaskTable::Rebuild(int32_t position) {
    // The weight falls by slope_ for each step of mask value. At position 100 and slope 1, value 0
    // weighs 100, value 60 weighs 40, and values from 100 up weigh 0. Raising the position
    // therefore brings in the dark parts of the mask first.
    auto ramp = [&](int i) {
        return static_cast<uint8_t>(std::clamp<int64_t>(position - static_cast<int64_t>(i) * slope_, 0, 255));
    };
    switch (mode_) {
        case kIdentity:
            for (int i = 0; i < 256; ++i) table_[i] = static_cast<uint8_t>(i);
            break;
        case kRamp:
            for (int i = 0; i < 256; ++i) table_[i] = ramp(i);
            break;
        case kInvertedRamp:
            for (int i = 0; i < 256; ++i) table_[i] = static_cast<uint8_t>(255 - ramp(i));
            break;
        default:
            break;  // other modes keep the table as it was
    }
    // Runs after the mode has filled the table, so that ApplyColor can use the entries as they
    // are. An entry of 200 at opacity 128 becomes 100.
    if (opacity_ < 255) {
        const uint32_t o = static_cast<uint32_t>(std::max(opacity_, 0));
        for (auto& entry : table_) entry = static_cast<uint8_t>(Div255(entry * o));
    }
}

void TMaskTable::SetMode(int32_t mode) {
    if (mode == mode_) return;
    mode_ = mode;
    Rebuild(position_);
}

void TMaskTable::SetSlope(int32_t slope) {
    if (slope == slope_) return;
    slope_ = slope;
    Rebuild(position_);
}

void TMaskTable::SetRange(int32_t range) {
    if (range == range_) return;
    range_ = range;
    Rebuild(position_);
}
