#pragma once
// TScreenBitmap: the 32-bit canvas the frame is composed in, which knows the display's back
// surface and copies itself into it each frame in the surface's own pixel format (through the
// converters of graphics/display/surface_converters.h). The screen canvas derives from it.

#include <cstdint>

#include "graphics/pixels/bitmap32.h"
#include "platform/display/display.h"

// The format code of a surface's pixel format: 0-2 palettised (2, 4, 8 bits), 3/4/5 16 bits
// (5-5-5, 5-6-5, other masks), 6/7/8 24 bits (red high, red low, other), 9/10/11 32 bits (the same),
// 255 any other bit count.
int32_t SurfaceFormatCodeOf(const platform::PixelFormat& format);

class TScreenBitmap : public TBitmap32 {
  public:
    TScreenBitmap() = default;
    ~TScreenBitmap() override;

    // An opaque black canvas of the size (0xFF000000); fails when the canvas has pixels already.
    virtual bool CreateCanvas(const TPoint& size);
    // Keeps the surface (not owned) and takes its pixel format; false for a null surface or one of
    // 8 bits per pixel or fewer (kept all the same: nothing is ever converted into it).
    virtual bool AttachSurface(platform::DisplaySurface* surface);
    // Locks the surface (retrying a bounded number of times while it is busy), converts the canvas
    // into it from the top-left pixel, cut to the smaller of the two, in the surface's format when
    // that has a converter, and unlocks it; answers whether the unlock succeeded.
    virtual bool CopyToSurface(platform::DisplaySurface* surface);

    platform::DisplaySurface* Surface() const { return surface_; }
    int32_t FormatCode() const { return formatCode_; }
    int32_t BitsPerPixel() const { return bits_; }
    uint32_t RedMask() const { return red_; }
    uint32_t GreenMask() const { return green_; }
    uint32_t BlueMask() const { return blue_; }

  private:
    platform::DisplaySurface* surface_ = nullptr;
    int32_t formatCode_ = 255;
    int32_t bits_ = 0;
    uint32_t red_ = 0;
    uint32_t green_ = 0;
    uint32_t blue_ = 0;
};
