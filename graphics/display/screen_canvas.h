#pragma once
// TScreenCanvas: the engine's one screen object. It is the 32-bit canvas tied to the display's back
// surface (TScreenBitmap) and carries the layer face drawing into it (TScreenLayers), so a frame is
// composed by adding graphic objects to layers, redrawn by Present and copied into the back surface
// by CopyToSurface. While it lives, its face is the process's screen (TScreenLayers::Current).

#include <cstdint>
#include <memory>

#include "graphics/display/layer_container.h"
#include "graphics/display/screen_bitmap.h"

class TScreenCanvas : public TScreenBitmap {
  public:
    TScreenCanvas();
    ~TScreenCanvas() override;
    TScreenCanvas(const TScreenCanvas&) = delete;
    TScreenCanvas& operator=(const TScreenCanvas&) = delete;

    TScreenLayers& Layers() { return layers_; }
    // The canvas's pixels through the canvas's own CreateCanvas, then the layer vector; false when the
    // canvas already has pixels.
    bool SetSizeAndLayers(int32_t width, int32_t height, int32_t count) {
        return layers_.SetSizeAndLayers(width, height, count);
    }
    // Redraws the dirty part into the canvas, then copies the canvas into the surface (see
    // TScreenBitmap::CopyToSurface) unless the canvas holds exactly what was last copied into that
    // surface; false without a surface or when the copy failed.
    bool PresentTo(platform::DisplaySurface* surface);
    // Whether the last PresentTo found the canvas as it was last copied and copied nothing.
    bool LastPresentUnchanged() const { return unchanged_; }
    // The surface no longer holds the last copy (it was filled, restored or drawn over): the next
    // PresentTo copies whatever the canvas holds.
    void ForgetCopiedPicture() { copiedValid_ = false; }
    // A new surface holds nothing of the last copy.
    bool AttachSurface(platform::DisplaySurface* surface) override;

  private:
    // The face, with its canvas pixels created by the screen canvas rather than by itself.
    class Face : public TScreenLayers {
      public:
        explicit Face(TScreenCanvas& owner) : TScreenLayers(owner), owner_(owner) {}

      protected:
        bool CreateCanvas(const TPoint& size) override { return owner_.CreateCanvas(size); }

      private:
        TScreenCanvas& owner_;
    };

    // Compares the canvas with the copy of what was last copied into the surface, bringing the
    // copy up to date row by row; true when a row differed or the copy was not valid before.
    bool UpdateCopiedPicture();

    Face layers_;
    // The canvas as it was last copied into the surface, rows packed, and whether it is valid.
    std::unique_ptr<uint32_t[]> copied_;
    size_t copiedSize_ = 0;
    bool copiedValid_ = false;
    bool unchanged_ = false;
};
