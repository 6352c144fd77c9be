#pragma once
// Drawing of the window system's own pictures (message boxes, dialogs): a plain ARGB canvas with a
// few shapes, and the text painter behind which the face is chosen. The built-in painter has a
// small bitmap face (ASCII, full-width ASCII forms drawn as their ASCII glyph in a wide cell,
// everything else as a box); the glyph layer can install a better painter.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/window/window_system.h"

namespace platform {

// A picture of 0xAARRGGBB words; every operation clips to the canvas.
class Canvas {
  public:
    Canvas() = default;
    Canvas(int32_t width, int32_t height, uint32_t fill = 0xFF000000);
    // Copies a picture (pitch in pixels).
    void Assign(const uint32_t* argb, int32_t width, int32_t height, int32_t pitch);

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    const uint32_t* Pixels() const { return pixels_.data(); }
    uint32_t At(int32_t x, int32_t y) const;
    void Set(int32_t x, int32_t y, uint32_t argb);

    void Fill(const Rect& rect, uint32_t argb);
    // A one-pixel outline inside the rectangle.
    void Frame(const Rect& rect, uint32_t argb);
    // Every other pixel of the outline (focus marks).
    void DottedFrame(const Rect& rect, uint32_t argb);
    // Darkens the whole picture by a factor 0-256 (256 keeps it).
    void Dim(uint32_t factor);
    // Restricts drawing (intersected with the canvas); Reset lifts it.
    void SetClip(const Rect& clip);
    void ResetClip();
    const Rect& Clip() const { return clip_; }

  private:
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<uint32_t> pixels_;
    Rect clip_;
};

class TextPainter {
  public:
    virtual ~TextPainter() = default;
    // Height of one line in pixels.
    virtual int32_t LineHeight() const = 0;
    // Advance of a text in pixels.
    virtual int32_t Measure(std::u16string_view text) const = 0;
    // Draws one line with its top-left corner at (x, y).
    virtual void Draw(Canvas& canvas, int32_t x, int32_t y, std::u16string_view text,
                      uint32_t argb) const = 0;
};

// The painter in use (the built-in one unless another was installed).
const TextPainter& CurrentTextPainter();
// Installs a painter (the caller keeps it alive); null puts the built-in one back.
void SetTextPainter(const TextPainter* painter);
// The built-in bitmap painter: 13-pixel lines, 6-pixel half-width and 12-pixel full-width cells.
const TextPainter& BuiltinTextPainter();

}  // namespace platform
