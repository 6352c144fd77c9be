#include "graphics/display/screen_canvas.h"

#include <cstring>

TScreenCanvas::TScreenCanvas() : layers_(*this) {}

TScreenCanvas::~TScreenCanvas() = default;

bool TScreenCanvas::AttachSurface(platform::DisplaySurface* surface) {
    ForgetCopiedPicture();
    return TScreenBitmap::AttachSurface(surface);
}

bool TScreenCanvas::PresentTo(platform::DisplaySurface* surface) {
    unchanged_ = false;
    if (!surface) return false;
    layers_.Present();
    if (Surface() != surface) AttachSurface(surface);
    // A frame that redraws the same picture (the game redraws the whole canvas every frame, also
    // while it waits for a click) costs a comparison instead of the conversion into the surface and
    // everything the display does with it afterwards.
    if (!UpdateCopiedPicture()) {
        unchanged_ = true;
        return true;
    }
    const bool copied = CopyToSurface(surface);
    if (!copied) copiedValid_ = false;
    return copied;
}

bool TScreenCanvas::UpdateCopiedPicture() {
    if (!Pixels() || Width() <= 0 || Height() <= 0) {
        copiedValid_ = false;
        return true;
    }
    const size_t rowBytes = static_cast<size_t>(Width()) * sizeof(uint32_t);
    const size_t size = static_cast<size_t>(Width()) * static_cast<size_t>(Height());
    if (copiedSize_ != size) {
        copied_ = std::make_unique_for_overwrite<uint32_t[]>(size);
        copiedSize_ = size;
        copiedValid_ = false;
    }
    // Rows are compared until one differs; from there on they are only copied.
    // An invalid copy counts as changed and becomes valid here.
    bool changed = !copiedValid_;
    uint32_t* copy = copied_.get();
    for (int32_t y = 0; y < Height(); ++y, copy += Width()) {
        const uint32_t* row = PixelPtr(0, y);
        if (!changed && std::memcmp(copy, row, rowBytes) == 0) continue;
        std::memcpy(copy, row, rowBytes);
        changed = true;
    }
    copiedValid_ = true;
    return changed;
}
