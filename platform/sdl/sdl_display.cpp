/*
 * Carries out display requests through the SDL window back end, which owns the windows and
 * textures. Mode changes go to its SetFullScreen, and fullScreenWindow_ remembers the window
 * switched so that it can be put back. Show offers the surface's own bytes to the back end before
 * handing over to the base class.
 */
#include "platform/sdl/sdl_display.h"

#include <SDL.h>

#include "platform/sdl/sdl_backend.h"

namespace platform {

// Null when the window system runs on another back end. The device keeps a reference, so the back
// end must outlive it.
std::unique_ptr<DisplayBackend> CreateSdlDisplayBackend() {
    auto* windows = dynamic_cast<sdl::SdlBackend*>(&Backend());
    if (!windows) return nullptr;
    return std::make_unique<sdl::SdlDisplay>(*windows);
}

}  // namespace platform

namespace platform::sdl {
namespace {

// The format of one SDL pixel format as bits and masks; 32 bits 0xFF0000, 0xFF00, 0xFF when SDL
// cannot say.
PixelFormat FromSdl(uint32_t sdlFormat) {
    int bits = 0;
    uint32_t red = 0, green = 0, blue = 0, alpha = 0;
    if (sdlFormat == SDL_PIXELFORMAT_UNKNOWN ||
        SDL_PixelFormatEnumToMasks(sdlFormat, &bits, &red, &green, &blue, &alpha) != SDL_TRUE || bits <= 8)
        return {32, 0xFF0000, 0xFF00, 0xFF};
    // The padding of a 24-in-32 format counts as a pixel's bits.
    return {static_cast<int32_t>(SDL_BYTESPERPIXEL(sdlFormat)) * 8, red, green, blue};
}

}  // namespace

std::vector<DisplayMode> SdlDisplay::EnumModes() {
    return {{640, 480, 16, 0}, {640, 480, 24, 0}, {640, 480, 32, 0}};
}

PixelFormat SdlDisplay::DesktopFormat() {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return {32, 0xFF0000, 0xFF00, 0xFF};
    return FromSdl(mode.format);
}

// Asking for exclusive use switches nothing yet; ApplyDisplayMode does. Giving it up restores the
// remembered window, whichever window is passed.
DisplayResult SdlDisplay::ApplyCooperativeLevel(WindowHandle window, bool exclusive) {
    if (!exclusive && fullScreenWindow_) {
        windows_.SetFullScreen(fullScreenWindow_, false, 0, 0);
        fullScreenWindow_ = nullptr;
    }
    (void)window;
    return DisplayResult::Ok;
}

// Only the size is passed on. The window is remembered after success alone, so a refusal leaves
// nothing new to undo.
DisplayResult SdlDisplay::ApplyDisplayMode(const DisplayMode& mode) {
    if (!windows_.SetFullScreen(Window(), true, mode.width, mode.height))
        return DisplayResult::UnsupportedMode;
    fullScreenWindow_ = Window();
    return DisplayResult::Ok;
}

void SdlDisplay::ApplyDesktopMode() {
    if (!fullScreenWindow_) return;
    windows_.SetFullScreen(fullScreenWindow_, false, 0, 0);
    fullScreenWindow_ = nullptr;
}

void SdlDisplay::Show(WindowHandle window, const DisplaySurface& picture, PresentKind kind,
                      const Rect& target) {
    if (!window || picture.Width() <= 0 || picture.Height() <= 0) return;
    const PixelFormat& format = picture.Format();
    const uint32_t sdlFormat =
        SDL_MasksToPixelFormatEnum(format.bits, format.red, format.green, format.blue, 0);
    // Without a matching SDL format no source is set and the ARGB copy is shown. The source must
    // come before the base Show, as it applies to the next frame presented.
    if (sdlFormat != SDL_PIXELFORMAT_UNKNOWN)
        windows_.SetNextFrameSource(window, picture.Bytes(), sdlFormat, picture.Width(), picture.Height(),
                                    picture.Pitch());
    DisplayBackend::Show(window, picture, kind, target);
}

}  // namespace platform::sdl
