#pragma once
// TScreenCanvas: the engine's one screen object. It is the 32-bit canvas tied to the display's back
// surface (TScreenBitmap) and carries the layer face drawing into it (TScreenLayers), so a frame is
// composed by adding graphic objects to layers, redrawn by Present and copied into the back surface
// by CopyToSurface. While it lives, its face is the process's screen (TScreenLayers::Current).

#include <cstdint>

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
    // TScreenBitmap::CopyToSurface); false without a surface or when the copy failed.
    bool PresentTo(platform::DisplaySurface* surface);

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

    Face layers_;
};
