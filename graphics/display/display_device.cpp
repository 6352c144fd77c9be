/*
 * Drives a display backend in full-screen or windowed mode: it sets up a visible surface and a
 * back surface, and moves finished frames from the second to the first. Open creates the backend
 * when there is none, takes one of two setup paths and ends by restoring the surfaces, which also
 * tells the window they are ready. Drawing goes to BackSurface and Present shows it. Fills, blits
 * and flips pass through Retry, which waits out a busy surface, and Finish, which restores lost
 * surfaces. Close releases everything and can keep the backend for another Open.
 */
#include "graphics/display/display_device.h"

#include <algorithm>
#include <iterator>
#include <thread>

#include "platform/time/clock.h"

using platform::DisplayResult;

namespace {

// The depths a full-screen mode is searched in; a search starts at the first entry equal to the
// asked depth and runs to the end.
constexpr int32_t kDepthChain[] = {16, 24, 32, 24, 16};

// Settling time of a new mode before the surfaces are restored.
constexpr uint32_t kSettleMilliseconds = 500;

// Entries of an 8-bit display's palette.
constexpr size_t kPaletteEntries = 256;

}  // namespace

// The default factory ignores the flag that Open passes from EmulationOnly.
TDDrawDevice::TDDrawDevice() : factory_([](bool) { return platform::CreateDisplayBackend(); }) {}

TDDrawDevice::~TDDrawDevice() {
    Close(true);
}

// Four causes have codes of their own whichever step failed; any other failure becomes the
// fallback, which names the step.
int32_t TDDrawDevice::MapError(DisplayResult result, int32_t fallback) const {
    switch (result) {
        case DisplayResult::OutOfMemory:
            return kOutOfMemory;
        case DisplayResult::NoHardware:
            return kNoHardware;
        case DisplayResult::UnsupportedMode:
            return kUnsupportedMode;
        case DisplayResult::OutOfVideoMemory:
            return kOutOfVideoMemory;
        default:
            return fallback;
    }
}

// Runs the step at most kBusyRetries + 1 times, yielding the thread between attempts. Only
// StillDrawing is repeated; if it persists, it is returned like any other failure.
DisplayResult TDDrawDevice::Retry(const std::function<DisplayResult()>& step) const {
    DisplayResult result = step();
    for (int32_t tries = 0; result == DisplayResult::StillDrawing && tries < kBusyRetries; ++tries) {
        std::this_thread::yield();
        result = step();
    }
    return result;
}

// A lost surface still gives false when the restore succeeds, because the failed operation is not
// repeated here.
bool TDDrawDevice::Finish(DisplayResult result) {
    if (result == DisplayResult::Ok) return true;
    if (result == DisplayResult::SurfaceLost) RestoreSurfaces();
    return false;
}

int32_t TDDrawDevice::Open(platform::WindowHandle window, bool fullScreen, int32_t width, int32_t height,
                           int32_t bits) {
    return Open(window, fullScreen, TDisplayMode{width, height, bits});
}

int32_t TDDrawDevice::Open(platform::WindowHandle window, bool fullScreen, const TDisplayMode& mode) {
    if (!window) return kNoWindow;
    Window = window;
    FullScreen = fullScreen;
    Mode = mode;
    if (Mode.Bits == 0) Mode.Bits = 16;
    if (!DirectDraw) {
        DirectDraw = factory_ ? factory_(EmulationOnly) : nullptr;
        if (!DirectDraw) return kCreateFailed;
        if (const DisplayResult r = DirectDraw->QueryInterface(); r != DisplayResult::Ok) {
            // Dropping the backend makes the next Open create a new one; otherwise the test above
            // would skip this setup and use a backend without its interface.
            DirectDraw.reset();
            return MapError(r, kNoInterface);
        }
    }
    const int32_t opened = FullScreen ? OpenFullScreen() : OpenWindowed();
    if (opened != 0) return opened;
    // Reached only after a successful setup, in windowed mode as well, and blocks the calling
    // thread for the whole time.
    platform::Sleep(kSettleMilliseconds);
    return RestoreSurfaces() ? 0 : kRestoreFailed;
}

int32_t TDDrawDevice::OpenFullScreen() {
    if (const DisplayResult r = DirectDraw->SetCooperativeLevel(Window, true); r != DisplayResult::Ok)
        return MapError(r, kCooperativeLevelFailed);
    // Must come before the depth search, since IsModeAvailable looks only in the list filled here.
    if (EnumModes() == 0) return kNoDisplayModes;
    // Asking for 32 tries 32, 24, 16; asking for 24 starts at the first 24 and tries 24, 32, 24,
    // 16. A depth outside the chain, such as 8, is refused even if the display offers it.
    const int32_t* start = std::find(std::begin(kDepthChain), std::end(kDepthChain), Mode.Bits);
    if (start == std::end(kDepthChain)) return kDepthNotSupported;
    const int32_t* found = std::find_if(start, std::end(kDepthChain), [this](int32_t bits) {
        return IsModeAvailable({Mode.Width, Mode.Height, bits});
    });
    if (found == std::end(kDepthChain)) return kDepthNotSupported;
    Mode.Bits = *found;
    if (const DisplayResult r = DirectDraw->SetDisplayMode(Mode.Width, Mode.Height, Mode.Bits);
        r != DisplayResult::Ok)
        return MapError(r, kSetModeFailed);
    DisplayResult r = DirectDraw->CreateFlipChain(BackBufferCount, &PrimarySurface);
    // When the wanted number of back buffers cannot be had, a single one is enough to flip.
    if (r != DisplayResult::Ok) r = DirectDraw->CreateFlipChain(1, &PrimarySurface);
    if (r != DisplayResult::Ok) return MapError(r, kPrimaryFailed);
    r = DirectDraw->AttachedBackBuffer(*PrimarySurface, &BackSurface);
    if (r != DisplayResult::Ok) {
        BackSurface = nullptr;
        return MapError(r, kBackBufferFailed);
    }
    return 0;
}

int32_t TDDrawDevice::OpenWindowed() {
    if (const DisplayResult r = DirectDraw->SetCooperativeLevel(Window, false); r != DisplayResult::Ok)
        return MapError(r, kCooperativeLevelFailed);
    // A window shares the desktop's format, so the desktop depth replaces the one asked for.
    Mode.Bits = DirectDraw->DesktopFormat().bits;
    DirectDraw->SetNotTopmost(Window);
    if (const DisplayResult r = DirectDraw->CreatePrimary(&PrimarySurface); r != DisplayResult::Ok)
        return MapError(r, kPrimaryFailed);
    // Video memory is tried first, then the same surface without it; the flag records which
    // attempt was used last.
    BackInVideoMemory = true;
    DisplayResult r = DirectDraw->CreateOffScreen(Mode.Width, Mode.Height, true, &OffScreen);
    if (r != DisplayResult::Ok) {
        BackInVideoMemory = false;
        r = DirectDraw->CreateOffScreen(Mode.Width, Mode.Height, false, &OffScreen);
    }
    if (r != DisplayResult::Ok) return MapError(r, kOffScreenFailed);
    // BackSurface only refers to the surface that OffScreen owns; in full screen it refers to a
    // buffer of the primary's flip chain.
    BackSurface = OffScreen.get();
    if (r = DirectDraw->CreateClipper(); r != DisplayResult::Ok) return MapError(r, kClipperFailed);
    if (r = DirectDraw->SetClipperWindow(Window); r != DisplayResult::Ok)
        return MapError(r, kClipperWindowFailed);
    if (r = DirectDraw->AttachClipper(*PrimarySurface); r != DisplayResult::Ok)
        return MapError(r, kClipperAttachFailed);
    // Set only once the attach has succeeded, so that Close detaches nothing that was never
    // attached.
    clipperAttached_ = true;
    return 0;
}

void TDDrawDevice::Close(bool final) {
    if (!DirectDraw) return;
    // The window is told while the surfaces still exist, before any of them is released.
    if (Window) platform::SendMessage(Window, kSurfacesReleased, 0, 0);
    BackSurface = nullptr;
    OffScreen.reset();
    if (PrimarySurface && clipperAttached_) DirectDraw->DetachClipper(*PrimarySurface);
    clipperAttached_ = false;
    PrimarySurface.reset();
    Palette.clear();
    DirectDraw->ReleaseClipper();
    if (FullScreen) {
        DirectDraw->SetCooperativeLevel(Window, false);
        DirectDraw->RestoreDisplayMode();
    }
    if (final) DirectDraw.reset();
}

// In full screen the back buffer comes back with the primary's flip chain, so only the windowed
// off-screen surface needs its own restore. The window is notified only when every needed restore
// succeeded.
bool TDDrawDevice::RestoreSurfaces() {
    if (!PrimarySurface || PrimarySurface->Restore() != DisplayResult::Ok) return false;
    if (!FullScreen && BackSurface && BackSurface->Restore() != DisplayResult::Ok) return false;
    if (IsEightBit() && Palette.empty()) Palette.assign(kPaletteEntries, 0);
    if (Window) platform::SendMessage(Window, kSurfacesRestored, 0, 0);
    return true;
}

bool TDDrawDevice::IsEightBit() const {
    return PrimarySurface && PrimarySurface->Format().bits == 8;
}

bool TDDrawDevice::Present(bool blitOnly) {
    if (!DirectDraw || !PrimarySurface || !BackSurface) return false;
    const platform::PresentKind kind =
        blitOnly ? platform::PresentKind::RedrawBlit : platform::PresentKind::Blit;
    if (FullScreen) {
        // A flip exchanges the buffers, while the blit below copies and leaves the back surface's
        // picture in place.
        if (!blitOnly) return Finish(Retry([this] { return DirectDraw->Flip(*PrimarySurface); }));
        return Finish(Retry([&] { return DirectDraw->Blit(*PrimarySurface, nullptr, *BackSurface, kind); }));
    }
    // The windowed primary is the whole desktop, so the target must be in screen coordinates;
    // UpdateClientRect supplies them.
    const platform::Rect target{TargetRect.left, TargetRect.top, TargetRect.right, TargetRect.bottom};
    return Finish(Retry([&] { return DirectDraw->Blit(*PrimarySurface, &target, *BackSurface, kind); }));
}

bool TDDrawDevice::BltFastToBack(int32_t x, int32_t y, platform::DisplaySurface* source,
                                 const TRect& sourceRect, uint32_t flags) {
    if (!DirectDraw || !BackSurface || !source) return false;
    const platform::Rect from{sourceRect.left, sourceRect.top, sourceRect.right, sourceRect.bottom};
    // Position and rectangle are handed on without clipping to the back surface.
    return Finish(Retry([&] { return DirectDraw->BlitFast(*BackSurface, x, y, *source, from, flags); }));
}

bool TDDrawDevice::FillBackRect(const TRect& rect, uint32_t colour) {
    if (!DirectDraw || !BackSurface) return false;
    const platform::Rect area{rect.left, rect.top, rect.right, rect.bottom};
    return Finish(Retry([&] { return DirectDraw->Fill(*BackSurface, &area, colour); }));
}

bool TDDrawDevice::FillBack(uint32_t colour) {
    if (!DirectDraw || !BackSurface) return false;
    return Finish(Retry([&] { return DirectDraw->Fill(*BackSurface, nullptr, colour); }));
}

bool TDDrawDevice::Clear(uint32_t colour) {
    FillBack(colour);
    Present(false);
    // After a full-screen flip BackSurface stands for a different buffer, which needs the colour
    // too.
    FillBack(colour);
    return true;
}

void TDDrawDevice::FlipToGdi() {
    if (FullScreen && DirectDraw) DirectDraw->FlipToDesktop();
}

bool TDDrawDevice::IsModeAvailable(const TDisplayMode& mode) const {
    return std::find(DisplayModes.begin(), DisplayModes.end(), mode) != DisplayModes.end();
}

bool TDDrawDevice::RestorePalette() {
    if (!IsEightBit() || Palette.empty()) return true;
    // Setting the palette fails only on a lost surface: restore it and set it again.
    if (!PrimarySurface->IsLost()) return true;
    PrimarySurface->Restore();
    return !PrimarySurface->IsLost();
}

// Converts both client corners to screen coordinates: a 640 x 480 client area at (100, 80) gives
// the edges 100, 80, 740, 560. If the client rectangle cannot be read, the previous TargetRect
// stays.
void TDDrawDevice::UpdateClientRect(platform::WindowHandle window) {
    platform::Rect client;
    if (!platform::GetClientRect(window, &client)) return;
    platform::Point topLeft{client.left, client.top};
    platform::Point bottomRight{client.right, client.bottom};
    platform::ClientToScreen(window, &topLeft);
    platform::ClientToScreen(window, &bottomRight);
    TargetRect = TRect::FromEdges(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
}

// Rebuilds the list from nothing and returns its length, 0 without a backend. Only neighbouring
// duplicates are merged, so 800 x 600 x 16 listed twice in a row for two refresh rates becomes one
// entry.
int32_t TDDrawDevice::EnumModes() {
    DisplayModes.clear();
    if (!DirectDraw) return 0;
    for (const platform::DisplayMode& mode : DirectDraw->EnumModes()) {
        const TDisplayMode entry{mode.width, mode.height, mode.bits};
        // Refresh-rate variants of one mode come in a row.
        if (!DisplayModes.empty() && DisplayModes.back() == entry) continue;
        DisplayModes.push_back(entry);
    }
    return static_cast<int32_t>(DisplayModes.size());
}
