#pragma once
// The window system's text painter on the glyph layer: message boxes and dialogs drawn with the
// system's Japanese Gothic face instead of the built-in ASCII face, so their Japanese questions read
// as text. The face is monospaced: a half-width character takes half the cell height, every other
// character the whole of it.

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/fonts/glyphs.h"
#include "platform/window/text_painter.h"

namespace platform {

class GlyphTextPainter : public TextPainter {
  public:
    // Null when no face can be had (the built-in painter then stays).
    static std::unique_ptr<GlyphTextPainter> Create(int32_t cellHeight = 14);

    int32_t LineHeight() const override;
    int32_t Measure(std::u16string_view text) const override;
    void Draw(Canvas& canvas, int32_t x, int32_t y, std::u16string_view text, uint32_t argb) const override;

  private:
    explicit GlyphTextPainter(std::unique_ptr<GlyphFont> font) : font_(std::move(font)) {}
    int32_t Advance(char16_t unit) const;

    std::unique_ptr<GlyphFont> font_;
};

// Installs a glyph painter for the rest of the process when a face can be had; true when installed.
bool InstallGlyphTextPainter();

}  // namespace platform
