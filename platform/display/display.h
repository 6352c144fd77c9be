#pragma once
// The display device: the surfaces the engine draws its finished frames into and the calls that
// show them. The engine keeps one device per process (graphics/display/display_device.h); this
// layer offers what it needs, one operation at a time, with a result for each:
//   - the mode list, the cooperative level (exclusive full screen or a normal window), setting and
//     restoring a display mode, the desktop's pixel format;
//   - a full-screen primary surface with a chain of back buffers to flip, or a windowed primary
//     surface with a clipper and an off-screen back surface blitted into the window;
//   - lock with pitch and pixel format, flip, blit (scaled), unscaled blit, colour fill, restore.
// Surfaces are plain memory in the format they were made in. Whatever reaches a primary surface
// (a flip, a blit) is shown in the device's window through the window system, so the window keeps
// it as its last frame like any presented frame. A surface can be lost (the back end says so) and
// then refuses every use until it is restored; a back end may also answer "still drawing" for a
// while, and callers retry a bounded number of times.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/window/window_system.h"

namespace platform {

enum class DisplayResult : int32_t {
    Ok = 0,
    Failed,            // the step failed for another reason
    OutOfMemory,       // no memory for the object
    NoInterface,       // the object lacks the interface asked for
    NoHardware,        // no display hardware
    UnsupportedMode,   // the mode cannot be used
    OutOfVideoMemory,  // no video memory for the surface
    SurfaceLost,       // the surface's memory was taken away; restore it first
    StillDrawing,      // the device is busy with the surface; try again
};

// A surface's pixel layout: bits per pixel and the channel masks (0 for palettised formats).
struct PixelFormat {
    int32_t bits = 0;
    uint32_t red = 0;
    uint32_t green = 0;
    uint32_t blue = 0;
    friend bool operator==(const PixelFormat&, const PixelFormat&) = default;
};

// A display mode as listed; modes differing only in refresh rate are listed once each.
struct DisplayMode {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bits = 0;
    int32_t refresh = 0;
};

// How a picture reached the screen.
enum class PresentKind : int32_t {
    Flip,        // the flip chain turned
    Blit,        // the back surface was blitted to the primary surface
    RedrawBlit,  // the same, for a repaint request
};

// Flags of an unscaled blit (DisplayBackend::BlitFast). A key flag whose surface has no such key
// fails the blit. The wait flags are accepted; a busy device still answers StillDrawing, which the
// caller retries a bounded number of times.
enum BlitFastFlags : uint32_t {
    kBlitFastNoColorKey = 0x0,
    kBlitFastSourceColorKey = 0x1,  // source pixels equal to the source surface's key are skipped
    kBlitFastDestColorKey = 0x2,    // only target pixels equal to the target surface's key are written
    kBlitFastWait = 0x10,
    kBlitFastDoNotWait = 0x20,
};

// Bytes of a PixelFormat's pixel as 0xAARRGGBB (alpha 0); each channel is widened to 8 bits by
// repeating its top bits. Formats of 8 bits or less give 0.
uint32_t PixelToArgb(const PixelFormat& format, const uint8_t* pixel);

class DisplayBackend;

// A surface: memory in one pixel format, width x height pixels, rows `Pitch()` bytes apart.
class DisplaySurface {
  public:
    enum class Kind { Primary, BackBuffer, OffScreen };
    DisplaySurface(DisplayBackend& owner, Kind kind, int32_t width, int32_t height, const PixelFormat& format,
                   bool videoMemory);
    ~DisplaySurface();
    DisplaySurface(const DisplaySurface&) = delete;
    DisplaySurface& operator=(const DisplaySurface&) = delete;

    Kind GetKind() const { return kind_; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    int32_t Pitch() const { return pitch_; }
    const PixelFormat& Format() const { return format_; }
    bool InVideoMemory() const { return videoMemory_; }
    bool IsLost() const { return lost_; }
    // The surface's bytes, for the back end and for tests; the engine locks instead.
    const uint8_t* Bytes() const { return bytes_.data(); }

    // Gives the memory to the caller until Unlock; SurfaceLost or StillDrawing leave it unlocked.
    DisplayResult Lock(uint8_t** bits, int32_t* pitch);
    DisplayResult Unlock();
    // Gives a lost surface its memory back (the contents are undefined, here black).
    DisplayResult Restore();
    // The back end took the memory away.
    void MarkLost() { lost_ = true; }
    // The colour keys of unscaled blits, raw pixel values of the surface's format: the source key
    // marks the pixels a blit from this surface leaves out, the destination key the pixels a blit
    // into it may replace. None after creation; a restore keeps them.
    void SetColorKey(bool destination, std::optional<uint32_t> key) {
        (destination ? destKey_ : sourceKey_) = key;
    }
    std::optional<uint32_t> ColorKey(bool destination) const { return destination ? destKey_ : sourceKey_; }

  private:
    friend class DisplayBackend;
    DisplayBackend& owner_;
    Kind kind_;
    int32_t width_;
    int32_t height_;
    int32_t pitch_;
    PixelFormat format_;
    bool videoMemory_;
    bool lost_ = false;
    bool locked_ = false;
    std::optional<uint32_t> sourceKey_;
    std::optional<uint32_t> destKey_;
    std::vector<uint8_t> bytes_;
    // The flip chain a primary surface turns: its back buffers in order.
    std::vector<std::unique_ptr<DisplaySurface>> chain_;
};

// One display device. The core of each operation is shared; a back end says where it fails, what
// the machine offers and how a picture is shown.
class DisplayBackend {
  public:
    // The steps a back end may refuse (the headless one on request).
    enum class Step {
        QueryInterface,
        CooperativeLevel,
        SetMode,
        CreatePrimary,
        CreateFlipChainOf2,  // a flip chain with two back buffers
        AttachedBackBuffer,
        CreateOffScreenVideo,
        CreateOffScreenSystem,
        CreateClipper,
        ClipperWindow,
        AttachClipper,
        Restore,
        Blit,
        Fill,
    };

    DisplayBackend() = default;
    virtual ~DisplayBackend();
    DisplayBackend(const DisplayBackend&) = delete;
    DisplayBackend& operator=(const DisplayBackend&) = delete;

    // "sdl" or "headless".
    virtual const char* Name() const = 0;
    // Whether the device offers the full interface the engine uses (asked once after making it).
    DisplayResult QueryInterface() { return Check(Step::QueryInterface); }

    // -- modes and cooperation --
    // Exclusive full screen for the window, or normal windowed drawing.
    DisplayResult SetCooperativeLevel(WindowHandle window, bool exclusive);
    // Every mode the device offers, in its own order (refresh variants follow each other).
    virtual std::vector<DisplayMode> EnumModes() = 0;
    // Sets a full-screen mode (after exclusive cooperation).
    DisplayResult SetDisplayMode(int32_t width, int32_t height, int32_t bits);
    // Puts the desktop's mode back.
    void RestoreDisplayMode();
    // The desktop's pixel format (what a window's surfaces get).
    virtual PixelFormat DesktopFormat() = 0;
    // Makes the window not stay above others.
    virtual void SetNotTopmost(WindowHandle) {}
    // Shows the desktop's own picture over a full-screen mode (for system boxes).
    virtual void FlipToDesktop() {}

    // -- surfaces --
    // Full screen: a primary surface at the set mode with `backBuffers` back buffers to flip.
    DisplayResult CreateFlipChain(int32_t backBuffers, std::unique_ptr<DisplaySurface>* primary);
    // The first back buffer of a flip chain (owned by the primary surface).
    DisplayResult AttachedBackBuffer(DisplaySurface& primary, DisplaySurface** back);
    // Window: the primary surface (the window's picture, in the desktop format).
    DisplayResult CreatePrimary(std::unique_ptr<DisplaySurface>* primary);
    // Window: an off-screen surface in the desktop format, in video or in system memory.
    DisplayResult CreateOffScreen(int32_t width, int32_t height, bool videoMemory,
                                  std::unique_ptr<DisplaySurface>* surface);
    // The clipper that keeps windowed blits inside the window: made, bound to the window, attached to
    // the primary surface, detached again.
    DisplayResult CreateClipper();
    DisplayResult SetClipperWindow(WindowHandle window);
    DisplayResult AttachClipper(DisplaySurface& primary);
    void DetachClipper(DisplaySurface& primary);
    void ReleaseClipper() { clipper_ = ClipperState{}; }
    bool HasClipper() const { return clipper_.made; }

    // -- drawing --
    // Turns the flip chain: the first back buffer becomes visible and the shown picture goes to the
    // back of the chain.
    DisplayResult Flip(DisplaySurface& primary);
    // Copies `source` (the whole of it) into `target` at `targetRect` (null: the whole target),
    // scaled to fit (nearest pixel). Into a primary surface the picture is shown, with `kind`.
    DisplayResult Blit(DisplaySurface& target, const Rect* targetRect, DisplaySurface& source,
                       PresentKind kind);
    // Copies a rectangle of `source` unscaled to (x, y) of `target`; cut to both surfaces. `flags`
    // (BlitFastFlags) choose the colour keys that decide which pixels are written.
    DisplayResult BlitFast(DisplaySurface& target, int32_t x, int32_t y, DisplaySurface& source,
                           const Rect& sourceRect, uint32_t flags = kBlitFastNoColorKey);
    // Fills a rectangle (null: the whole surface) with a raw pixel value of the surface's format.
    DisplayResult Fill(DisplaySurface& target, const Rect* rect, uint32_t raw);

    // -- surface loss and busy answers --
    // Every surface of the device loses its memory (the headless back end on request).
    void LoseSurfaces();
    // The next `count` locks, flips, blits and fills answer StillDrawing.
    void SetStillDrawing(int32_t count) { stillDrawing_ = count; }

    WindowHandle Window() const { return window_; }
    bool Exclusive() const { return exclusive_; }

  protected:
    // Whether the back end lets a step succeed; Ok by default.
    virtual DisplayResult Check(Step) { return DisplayResult::Ok; }
    // The back end applies the cooperative level; Ok by default.
    virtual DisplayResult ApplyCooperativeLevel(WindowHandle, bool /*exclusive*/) {
        return DisplayResult::Ok;
    }
    // The back end applies a mode or puts the desktop's back; Ok by default.
    virtual DisplayResult ApplyDisplayMode(const DisplayMode&) { return DisplayResult::Ok; }
    virtual void ApplyDesktopMode() {}
    // Shows a primary surface's picture (or, windowed, the blitted source) in the window. The default
    // hands an ARGB copy to the window system's PresentFrame.
    virtual void Show(WindowHandle window, const DisplaySurface& picture, PresentKind kind,
                      const Rect& target);

  private:
    friend class DisplaySurface;
    struct ClipperState {
        bool made = false;
        WindowHandle window = nullptr;
        bool attached = false;
    };
    // Counts one busy answer down; true while the device is busy.
    bool Busy();
    void Register(DisplaySurface* surface);
    void Unregister(DisplaySurface* surface);
    DisplayResult Usable(DisplaySurface& surface);

    WindowHandle window_ = nullptr;
    bool exclusive_ = false;
    DisplayMode mode_;
    bool modeSet_ = false;
    ClipperState clipper_;
    int32_t stillDrawing_ = 0;
    std::vector<DisplaySurface*> surfaces_;
};

// An ARGB copy of a surface (0xAARRGGBB, alpha 0, packed rows), as PixelToArgb reads it.
std::vector<uint32_t> SurfaceToArgb(const DisplaySurface& surface);

// Makes the display device of the window system's back end: the sdl one when the sdl back end
// runs, else the headless one (platform/headless/headless_display.h). Null when none can be made
// (the display is gone).
std::unique_ptr<DisplayBackend> CreateDisplayBackend();
// Made by the sdl library; null when the sdl window back end does not run.
std::unique_ptr<DisplayBackend> CreateSdlDisplayBackend();
std::unique_ptr<DisplayBackend> CreateHeadlessDisplayBackend();

}  // namespace platform
