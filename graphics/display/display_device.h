#pragma once
// TDDrawDevice: the display device the engine shows its finished frames through. In full screen it
// takes an exclusive display mode with a flipping primary surface and its back buffer; in a window
// a primary surface with a clipper and an off-screen back surface that is blitted into the
// window's client area. The surfaces come from the platform's display layer (platform/display/display.h).
//
// Waits for a busy surface are bounded: after kBusyRetries "still drawing" answers in a row the
// operation gives up as failed, so a display that stops answering never hangs the frame loop.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "graphics/pixels/geometry.h"
#include "platform/display/display.h"

// A display mode: size and bits per pixel.
struct TDisplayMode {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Bits = 0;
    friend bool operator==(const TDisplayMode&, const TDisplayMode&) = default;
};

class TDDrawDevice {
  public:
    // Results of Open (0 is success).
    static constexpr int32_t kOutOfMemory = 0x1000001;
    static constexpr int32_t kNoInterface = 0x1001003;
    static constexpr int32_t kNoWindow = 0x2001001;
    static constexpr int32_t kCreateFailed = 0x3004101;
    static constexpr int32_t kCooperativeLevelFailed = 0x3004102;
    static constexpr int32_t kNoDisplayModes = 0x3004103;
    static constexpr int32_t kDepthNotSupported = 0x3004104;
    static constexpr int32_t kSetModeFailed = 0x3004105;
    static constexpr int32_t kPrimaryFailed = 0x3004106;
    static constexpr int32_t kBackBufferFailed = 0x3004107;
    static constexpr int32_t kOffScreenFailed = 0x3004108;
    static constexpr int32_t kClipperFailed = 0x3004109;
    static constexpr int32_t kClipperWindowFailed = 0x3004110;
    static constexpr int32_t kClipperAttachFailed = 0x3004111;
    static constexpr int32_t kRestoreFailed = 0x3004112;
    static constexpr int32_t kNoHardware = 0x3004113;
    static constexpr int32_t kUnsupportedMode = 0x3004114;
    static constexpr int32_t kOutOfVideoMemory = 0x3004115;

    // Messages sent to the window: the surfaces are about to be released, the surfaces were restored.
    static constexpr uint32_t kSurfacesReleased = 0x7E9;  // WM_USER + 1001
    static constexpr uint32_t kSurfacesRestored = 0x7E8;  // WM_USER + 1000

    // "Still drawing" answers accepted in a row before a wait gives up.
    static constexpr int32_t kBusyRetries = 1000;

    // Makes the display object (the platform's display device); emulation only asks for a device
    // without hardware help, which ours never have. Null means the device cannot be made.
    using Factory = std::function<std::unique_ptr<platform::DisplayBackend>(bool emulationOnly)>;

    TDDrawDevice();
    virtual ~TDDrawDevice();
    TDDrawDevice(const TDDrawDevice&) = delete;
    TDDrawDevice& operator=(const TDDrawDevice&) = delete;

    // Replaces the maker of the display object (tests); takes effect at the next Open that needs one.
    void SetFactory(Factory factory) { factory_ = std::move(factory); }

    virtual int32_t Open(platform::WindowHandle window, bool fullScreen, const TDisplayMode& mode);
    virtual int32_t Open(platform::WindowHandle window, bool fullScreen, int32_t width, int32_t height,
                         int32_t bits);
    // Releases the surfaces (telling the window first); `final` also releases the display object.
    virtual void Close(bool final);
    virtual bool RestoreSurfaces();
    // Shows the back surface: a flip in full screen (a blit with `blitOnly`), a blit into the target
    // rectangle in a window.
    virtual bool Present(bool blitOnly);
    virtual int32_t MapError(platform::DisplayResult result, int32_t fallback) const;
    // The source rectangle copied unscaled to (x, y) of the back surface; `flags` are the unscaled
    // blit's (platform::BlitFastFlags: source or destination colour key, wait).
    virtual bool BltFastToBack(int32_t x, int32_t y, platform::DisplaySurface* source,
                               const TRect& sourceRect, uint32_t flags);
    // Raw pixel values of the back surface's format.
    virtual bool FillBackRect(const TRect& rect, uint32_t colour);
    virtual bool FillBack(uint32_t colour);
    // Fills, presents and fills again, so both buffers of a flip chain end up filled.
    virtual bool Clear(uint32_t colour);
    virtual void FlipToGdi();
    virtual bool IsModeAvailable(const TDisplayMode& mode) const;
    // Puts the palette back on the primary surface of an 8-bit display, restoring the surface first
    // when it was lost; false when it stays lost. True on any other display.
    virtual bool RestorePalette();

    // The target rectangle := the window's client area in screen coordinates.
    void UpdateClientRect(platform::WindowHandle window);
    // Rebuilds the mode list; answers its length.
    int32_t EnumModes();

    // Read by the application; the target rectangle is also written by it.
    TDisplayMode Mode;
    platform::WindowHandle Window = nullptr;
    TRect TargetRect;
    bool EmulationOnly = false;
    bool FullScreen = true;
    bool BackInVideoMemory = true;
    int32_t BackBufferCount = 2;
    std::unique_ptr<platform::DisplayBackend> DirectDraw;
    std::unique_ptr<platform::DisplaySurface> PrimarySurface;
    platform::DisplaySurface* BackSurface = nullptr;  // the chain's back buffer or OffScreen
    std::unique_ptr<platform::DisplaySurface> OffScreen;
    std::vector<TDisplayMode> DisplayModes;
    // An 8-bit display's palette: 256 entries, all 0 when made by RestoreSurfaces; empty otherwise.
    // The platform's surfaces hold raw pixel values and no palette of their own: the device keeps it.
    std::vector<uint32_t> Palette;

  private:
    // The primary surface has 8 bits per pixel.
    bool IsEightBit() const;
    int32_t OpenFullScreen();
    int32_t OpenWindowed();
    // Runs a step again while it answers StillDrawing, at most kBusyRetries times.
    platform::DisplayResult Retry(const std::function<platform::DisplayResult()>& step) const;
    // The result of a drawing step: true on success; a lost surface is restored (false).
    bool Finish(platform::DisplayResult result);

    Factory factory_;
    bool clipperAttached_ = false;
};
