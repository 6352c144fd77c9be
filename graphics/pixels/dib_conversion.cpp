// Conversions from device-independent pictures (TDib) into canvases and masks. TDib pixels are in
// Win32 colour order (palette entries blue, green, red, reserved; 24-bit pixels blue, green, red),
// canvases hold 0xAARRGGBB.
#include <algorithm>

#include "foundation/pictures/dib.h"
#include "graphics/pixels/bitmap32.h"
#include "graphics/pixels/mask_bitmap.h"
#include "graphics/pixels/pixel_rules.h"

namespace {

// What the conversions read of a picture.
struct DibView {
    int32_t width = 0;
    int32_t height = 0;  // rows, always positive
    int32_t bitCount = 0;
    const uint8_t* top = nullptr;  // the picture's top row
    // Signed, because a picture stored bottom-up has its next row down at a lower address. Row()
    // then works for both storage orders, with y counted from the top.
    intptr_t step = 0;             // bytes from one row to the next one down
    const uint8_t* palette = nullptr;
    int32_t colours = 0;
    bool Valid() const { return top != nullptr && width > 0 && height > 0; }
    const uint8_t* Row(int32_t y) const { return top + step * y; }
};

DibView ViewOf(const TDib& dib) {
    DibView v;
    // An empty picture yields the default view: null top and zero sizes, so Valid() is false and
    // callers can still pass the sizes to Create.
    if (dib.IsEmpty()) return v;
    v.width = std::max(dib.GetWidth(), 0);
    v.height = dib.GetAbsHeight();
    v.bitCount = dib.GetBitCount();
    v.top = dib.GetTopRow();
    v.step = dib.GetRowStep();
    v.palette = dib.GetPalette();
    // The cap is applied while the count is still unsigned, so a huge value becomes 256 rather
    // than a negative number after the cast.
    v.colours = static_cast<int32_t>(std::min<uint32_t>(dib.GetColorCount(), 256));
    return v;
}

// Palette index of pixel x in a row of 1, 4 or 8 bits.
uint32_t IndexAt(const uint8_t* row, int32_t x, int32_t bits) {
    switch (bits) {
        case 1:
            // The leftmost pixel sits in the highest bit: x = 10 reads byte 1 and shifts it right
            // by 5.
            return (row[x >> 3] >> (7 - (x & 7))) & 1;
        case 4:
            // The even pixel of each pair is in the high half of the byte: x = 2 takes the high
            // half of byte 1, x = 3 its low half.
            return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
        default:
            return row[x];
    }
}

// The Win32 colour value 0x00BBGGRR of palette entry i.
uint32_t PaletteColour(const DibView& v, uint32_t i) {
    const uint8_t* e = v.palette + 4 * i;
    return static_cast<uint32_t>(e[0]) << 16 | static_cast<uint32_t>(e[1]) << 8 | e[2];
}
// Always opaque, as the fourth palette byte is reserved and carries no alpha.
uint32_t PaletteArgb(const DibView& v, uint32_t i) {
    const uint8_t* e = v.palette + 4 * i;
    return MakeArgb(0xFF, e[2], e[1], e[0]);
}
// The weights add up to 256, so the shift keeps the result within 0 to 255: white gives 255, pure
// red 77 * 255 >> 8 = 76.
uint32_t PaletteBrightness(const DibView& v, uint32_t i) {
    const uint8_t* e = v.palette + 4 * i;
    return (77u * e[2] + 150u * e[1] + 29u * e[0]) >> 8;
}

// The Win32 colour value of a 24- or 32-bit pixel (blue, green, red bytes).
uint32_t PixelColour(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
}

bool PaletteDepth(int32_t bits) {
    return bits == 1 || bits == 4 || bits == 8;
}

// The corner pixel chosen by the mode bits: its palette index (8 bits or less) or its colour.
uint32_t CornerValue(const DibView& v, uint16_t mode) {
    const int32_t x = (mode & TTransparency::kCornerLeft) ? 0 : v.width - 1;
    const int32_t y = (mode & TTransparency::kCornerTop) ? 0 : v.height - 1;
    const uint8_t* row = v.Row(y);
    if (v.bitCount <= 8) return PaletteDepth(v.bitCount) ? IndexAt(row, x, v.bitCount) : 0;
    return PixelColour(row + x * (v.bitCount / 8));
}

}  // namespace

// A null transparency converts without any keying. The canvas takes the picture's size first, so
// ConvertDib then covers all of it.
bool TBitmap32::CreateFromDib(const TDib& dib, const TTransparency* transparency) {
    const DibView v = ViewOf(dib);
    if (!Create(v.width, v.height)) return false;
    return ConvertDib(dib, transparency);
}

bool TBitmap32::CreateFromDib(const TDib& dib) {
    return CreateFromDib(dib, nullptr);
}

bool TBitmap32::ConvertDib(const TDib& dib, const TTransparency* transparency) {
    const DibView v = ViewOf(dib);
    // Having nothing to convert counts as success and leaves both pixels and flags untouched.
    if (!v.Valid() || !pixels_) return true;
    // Only rows and columns both pictures have are written.
    const int32_t w = std::min(width_, v.width), h = std::min(height_, v.height);
    const uint16_t mode = transparency ? transparency->TransFlag : 0;
    const bool keyed =
        (mode & (TTransparency::kColour | TTransparency::kIndex | TTransparency::kCorner)) != 0;
    const bool byColour = (mode & TTransparency::kColour) != 0;
    const bool byCorner = (mode & TTransparency::kCorner) != 0;
    // The top byte is dropped because PixelColour and PaletteColour leave it zero; a value with
    // bits there could never match.
    const uint32_t optionColour = transparency ? (transparency->TransColor & 0xFFFFFF) : 0;

    if (v.bitCount == 32) {
        SetAlphaFlag(1);
        if (keyed) SetColorKeyFlag(1);
        const uint32_t corner = byCorner ? CornerValue(v, mode) : 0;
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* src = v.Row(y);
            uint32_t* dst = PixelPtr(0, y);
            for (int32_t x = 0; x < w; ++x) {
                const uint8_t* p = src + 4 * x;
                const uint32_t colour = PixelColour(p);
                // The fourth byte takes no part in the comparison, so a matching pixel is cleared
                // whatever its alpha. Colour and corner tests can both be active, and either one
                // is enough.
                const bool clear = (byColour && colour == optionColour) || (byCorner && colour == corner);
                dst[x] = clear ? 0 : MakeArgb(p[3], p[2], p[1], p[0]);
            }
        }
        return true;
    }
    if (keyed) SetColorKeyFlag(1);
    // Read from the picture's own corner, even if a smaller canvas does not reach it. For palette
    // depths this is an index, otherwise a colour.
    const uint32_t corner = byCorner ? CornerValue(v, mode) : 0;

    if (PaletteDepth(v.bitCount)) {
        const bool byIndex = (mode & TTransparency::kIndex) != 0;
        const uint32_t optionIndex = transparency ? static_cast<uint32_t>(transparency->TransIndex) : 0;
        const uint32_t count = v.palette ? static_cast<uint32_t>(std::clamp(v.colours, 0, 256)) : 0;
        // Keying is settled once per palette entry, so the pixel loop is a plain lookup. With 256
        // slots, any index that IndexAt can return stays in bounds.
        uint32_t table[256] = {};  // indices at or past the colour count stay 0
        for (uint32_t i = 0; i < count; ++i) {
            // Colour matching clears every entry of that colour, while corner and index matching
            // clear one entry. If entries 2 and 5 are both red, a corner pixel of index 2 leaves
            // pixels of index 5 visible.
            const bool clear = (byColour && PaletteColour(v, i) == optionColour) ||
                               (byCorner && i == corner) || (byIndex && i == optionIndex);
            table[i] = clear ? 0 : PaletteArgb(v, i);
        }
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* src = v.Row(y);
            uint32_t* dst = PixelPtr(0, y);
            for (int32_t x = 0; x < w; ++x) dst[x] = table[IndexAt(src, x, v.bitCount)];
        }
        return true;
    }
    if (v.bitCount == 24) {
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* src = v.Row(y);
            uint32_t* dst = PixelPtr(0, y);
            for (int32_t x = 0; x < w; ++x) {
                const uint8_t* p = src + 3 * x;
                const uint32_t colour = PixelColour(p);
                const bool clear = (byColour && colour == optionColour) || (byCorner && colour == corner);
                dst[x] = clear ? 0 : MakeArgb(0xFF, p[2], p[1], p[0]);
            }
        }
    }
    return true;  // other depths write nothing
}

bool TBitmap32::TakeAlphaFromDib(const TDib& dib) {
    // Set before the checks, so the canvas is marked as having alpha even when the picture
    // supplies none.
    SetAlphaFlag(1);
    const DibView v = ViewOf(dib);
    if (!v.Valid() || !pixels_) return true;
    const int32_t w = std::min(width_, v.width), h = std::min(height_, v.height);
    const uint32_t count = v.palette ? static_cast<uint32_t>(std::clamp(v.colours, 0, 256)) : 0;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* src = v.Row(y);
        uint32_t* dst = PixelPtr(0, y);
        for (int32_t x = 0; x < w; ++x) {
            uint32_t alpha;
            if (PaletteDepth(v.bitCount)) {
                const uint32_t i = IndexAt(src, x, v.bitCount);
                // An index without a palette entry gives alpha 0, which also keeps the read inside
                // the palette.
                alpha = i < count ? PaletteBrightness(v, i) : 0;
            } else if (v.bitCount == 24) {
                const uint8_t* p = src + 3 * x;
                alpha = (77u * p[2] + 150u * p[1] + 29u * p[0]) >> 8;
            } else if (v.bitCount == 32) {
                // Takes the red byte directly; for a grey pixel this equals the weighted
                // brightness used for 24 bits.
                alpha = src[4 * x + 2];
            } else {
                return true;
            }
            // Builds on the pixel already in the canvas, so colours have to be loaded before this
            // call.
            dst[x] = WithAlpha(dst[x], alpha);
        }
    }
    return true;
}

bool TMaskBitmap::CreateFromDib(const TDib& dib) {
    const DibView v = ViewOf(dib);
    // The mask gets exactly the picture's size, so the loops below need no clipping.
    if (!Create(v.width, v.height)) return false;
    if (!v.Valid()) return true;
    const uint32_t count = v.palette ? static_cast<uint32_t>(std::clamp(v.colours, 0, 256)) : 0;
    for (int32_t y = 0; y < v.height; ++y) {
        const uint8_t* src = v.Row(y);
        uint8_t* dst = bytes_.get() + static_cast<size_t>(y) * pitch_;
        for (int32_t x = 0; x < v.width; ++x) {
            uint32_t value;
            if (PaletteDepth(v.bitCount)) {
                const uint32_t i = IndexAt(src, x, v.bitCount);
                value = i < count ? PaletteBrightness(v, i) : 0;
            } else if (v.bitCount == 24 || v.bitCount == 32) {
                // Both depths start with blue, green, red and differ only in pixel size; the
                // fourth byte of a 32-bit pixel is ignored here.
                const uint8_t* p = src + (v.bitCount / 8) * x;
                value = (29u * p[0] + 150u * p[1] + 77u * p[2]) >> 8;
            } else {
                return true;
            }
            dst[x] = static_cast<uint8_t>(value);
        }
    }
    return true;
}

// Other depths have no alpha byte, so they leave the mask as it was and still report success.
bool MaskPicture::TakeDibAlpha(const TDib& dib) {
    const DibView v = ViewOf(dib);
    if (v.bitCount != 32 || !v.Valid() || Bytes() == nullptr) return true;
    // The mask may have been created at another size, so only the shared area is written.
    const int32_t w = std::min(Width(), v.width), h = std::min(Height(), v.height);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* src = v.Row(y);
        uint8_t* dst = Bytes() + static_cast<size_t>(y) * Pitch();
        for (int32_t x = 0; x < w; ++x) dst[x] = src[4 * x + 3];
    }
    return true;
}

// Without useAlpha the mask holds brightness; with it, the fourth byte of each 32-bit pixel. In
// the second case a picture of another depth sets only the size, and the contents stay as Create
// left them.
bool MaskPicture::LoadDib(const TDib& dib, bool useAlpha) {
    if (!useAlpha) return CreateFromDib(dib);
    const DibView v = ViewOf(dib);
    if (!Create(v.width, v.height)) return false;
    return TakeDibAlpha(dib);
}
