/*
 * Turns the platform's pixel format into one surface format code and uses it to move the composed
 * 32-bit canvas into a display surface. Attaching a surface records its format for the getters.
 * Copying does not depend on that record: it locks the surface it is given, works the code out
 * again, converts the area both share and unlocks.
 */
#include "graphics/display/screen_bitmap.h"

#include <algorithm>
#include <thread>

#include "graphics/display/display_device.h"
#include "graphics/display/surface_converters.h"

int32_t SurfaceFormatCodeOf(const platform::PixelFormat& format) {
    // All three masks must match exactly, because the bit count alone does not give the channel
    // order: at 32 bits, red 0xFF0000 and red 0xFF lead to different converters.
    const auto masks = [&](uint32_t red, uint32_t green, uint32_t blue) {
        return format.red == red && format.green == green && format.blue == blue;
    };
    switch (format.bits) {
        case 2:
            return 0;
        case 4:
            return 1;
        case 8:
            return 2;
        case 16:
            if (masks(0x7C00, 0x03E0, 0x001F)) return kSurfaceRgb555;
            if (masks(0xF800, 0x07E0, 0x001F)) return kSurfaceRgb565;
            return 5;
        case 24:
            if (masks(0xFF0000, 0xFF00, 0xFF)) return kSurfaceRgb888;
            if (masks(0xFF, 0xFF00, 0xFF0000)) return kSurfaceBgr888;
            return 8;
        case 32:
            if (masks(0xFF0000, 0xFF00, 0xFF)) return kSurfaceXrgb8888;
            if (masks(0xFF, 0xFF00, 0xFF0000)) return kSurfaceXbgr8888;
            return 11;
        default:
            return 255;
    }
}

TScreenBitmap::~TScreenBitmap() = default;

bool TScreenBitmap::CreateCanvas(const TPoint& size) {
    return CreateFilled(size.x, size.y, 0xFF000000);
}

bool TScreenBitmap::AttachSurface(platform::DisplaySurface* surface) {
    // Stored before the null check, so passing null detaches the surface, while the format fields
    // keep their previous values.
    surface_ = surface;
    if (!surface) return false;
    const platform::PixelFormat& format = surface->Format();
    bits_ = format.bits;
    red_ = format.red;
    green_ = format.green;
    blue_ = format.blue;
    formatCode_ = SurfaceFormatCodeOf(format);
    return bits_ > 8;
}

bool TScreenBitmap::CopyToSurface(platform::DisplaySurface* surface) {
    if (!surface) return false;
    uint8_t* bits = nullptr;
    int32_t pitch = 0;
    platform::DisplayResult locked = surface->Lock(&bits, &pitch);
    for (int32_t tries = 0;
         locked == platform::DisplayResult::StillDrawing && tries < TDDrawDevice::kBusyRetries; ++tries) {
        // Gives the processor away between attempts; with the first call above, Lock runs at most
        // kBusyRetries + 1 times.
        std::this_thread::yield();
        locked = surface->Lock(&bits, &pitch);
    }
    // The surface's own format decides the converter, so a surface other than the attached one is
    // never written in a layout it does not have.
    const int32_t format = SurfaceFormatCodeOf(surface->Format());
    if (locked == platform::DisplayResult::Ok && bits && Pixels() && HasSurfaceConverter(format)) {
        // A canvas of 800x600 and a surface of 640x480 convert 640x480 pixels. Both pitches are
        // passed on because the rows of each side are stepped separately.
        const int32_t width = std::min(Width(), surface->Width());
        const int32_t height = std::min(Height(), surface->Height());
        if (width > 0 && height > 0) ConvertCanvas(format, bits, Pixels(), width, height, pitch, Pitch());
    }
    return surface->Unlock() == platform::DisplayResult::Ok;
}
