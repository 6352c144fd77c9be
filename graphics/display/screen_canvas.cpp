#include "graphics/display/screen_canvas.h"

TScreenCanvas::TScreenCanvas() : layers_(*this) {}

TScreenCanvas::~TScreenCanvas() = default;

bool TScreenCanvas::PresentTo(platform::DisplaySurface* surface) {
    if (!surface) return false;
    layers_.Present();
    if (Surface() != surface) AttachSurface(surface);
    return CopyToSurface(surface);
}
