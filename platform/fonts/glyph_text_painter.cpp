/*
 * Draws text one UTF-16 unit at a time, blending each glyph's grey levels over the pixels already
 * on the canvas. Measuring and drawing share one advance rule, derived from the font's cell height
 * because the font gives no advance widths. Installation creates one painter and registers it with
 * the window system.
 */
#include "platform/fonts/glyph_text_painter.h"

#include <vector>

namespace platform {

namespace {

bool IsHalfWidth(char16_t unit) {
    return unit < 0x80 || (unit >= 0xFF61 && unit <= 0xFF9F);
}

// Mixes one colour channel of `over` into `under` by a grey level 0-16.
uint32_t Mix(uint32_t under, uint32_t over, uint32_t level) {
    // The result is opaque whatever the alpha of either input.
    uint32_t out = 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t a = (under >> shift) & 0xFF;
        const uint32_t b = (over >> shift) & 0xFF;
        // Level must not exceed 16, or the unsigned 16 - level wraps. For example, under 255, over
        // 0, level 4 gives 255 * 12 / 16 = 191.
        out |= ((a * (16 - level) + b * level) / 16) << shift;
    }
    return out;
}

}  // namespace

std::unique_ptr<GlyphTextPainter> GlyphTextPainter::Create(int32_t cellHeight) {
    FontRequest request;
    request.face = std::u16string(kDefaultFaceName);
    request.height = cellHeight;
    std::unique_ptr<GlyphFont> font = CreateGlyphFont(request);
    if (!font) return nullptr;
    return std::unique_ptr<GlyphTextPainter>(new GlyphTextPainter(std::move(font)));
}

int32_t GlyphTextPainter::LineHeight() const {
    return font_->Metrics().height;
}

int32_t GlyphTextPainter::Advance(char16_t unit) const {
    const int32_t cell = font_->Metrics().height;
    return IsHalfWidth(unit) ? cell / 2 : cell;
}

int32_t GlyphTextPainter::Measure(std::u16string_view text) const {
    int32_t width = 0;
    for (char16_t unit : text) width += Advance(unit);
    return width;
}

void GlyphTextPainter::Draw(Canvas& canvas, int32_t x, int32_t y, std::u16string_view text,
                            uint32_t argb) const {
    const int32_t baseline = y + font_->Metrics().ascent;
    std::vector<uint8_t> bitmap;
    const GlyphMatrix identity;
    for (char16_t unit : text) {
        const int32_t pen = x;
        // Moves on before the skips below, so a space still takes its width.
        x += Advance(unit);
        GlyphBox box;
        const uint32_t size = font_->GlyphSize(unit, GlyphFormat::Gray, identity, box);
        if (size == 0) continue;  // a space, or a glyph that cannot be drawn
        bitmap.resize(size);
        if (font_->RenderGlyph(unit, GlyphFormat::Gray, identity, box, bitmap.data(), size) == 0) continue;
        const int32_t left = pen + box.originX;
        // Rows run downwards while originY counts up from the baseline: baseline 22 and originY 11
        // put the top row at 11.
        const int32_t top = baseline - box.originY;
        for (int32_t row = 0; row < box.height; ++row) {
            for (int32_t column = 0; column < box.width; ++column) {
                // Rows are padded, so the step is pitch, not width: width 5 has pitch 8.
                const uint32_t level = bitmap[static_cast<size_t>(row) * box.pitch + column];
                if (level == 0) continue;
                // The canvas clips what falls outside it.
                const int32_t px = left + column, py = top + row;
                canvas.Set(px, py, Mix(canvas.At(px, py), argb, level > 16 ? 16 : level));
            }
        }
    }
}

bool InstallGlyphTextPainter() {
    // Runs once, so a failed creation is not retried; static ownership keeps the registered raw
    // pointer valid after return.
    static std::unique_ptr<GlyphTextPainter> painter = GlyphTextPainter::Create();
    if (!painter) return false;
    SetTextPainter(painter.get());
    return true;
}

}  // namespace platform
