#pragma once
// TTextStyle: a font and the look of text drawn with it (face, size, style bits, colours, shadow
// offset, outline width, rotation). It owns the platform font and measures text by the engine's
// fixed cells: half-width characters advance half the cell height, all others the whole of it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "graphics/pixels/geometry.h"
#include "platform/fonts/glyphs.h"
#include "platform/window/window_system.h"

class TTextStyle {
  public:
    static constexpr uint32_t kBold = 0x1;
    static constexpr uint32_t kItalic = 0x2;
    static constexpr uint32_t kUnderline = 0x4;
    static constexpr uint32_t kStrikeOut = 0x8;
    static constexpr uint32_t kOutline = 0x10;
    static constexpr uint32_t kShadow = 0x20;
    static constexpr uint32_t kBoldToo = 0x100;  // weight + 300 again
    static constexpr uint32_t kGray = 0x200;     // anti-aliased glyphs; 1-bit without it

    TTextStyle() = default;
    virtual ~TTextStyle();
    TTextStyle(const TTextStyle&) = delete;
    TTextStyle& operator=(const TTextStyle&) = delete;

    // Makes the font from face, size and flags; true when a font was made. An older font is
    // replaced. The font dirty flag is not touched.
    bool CreateFont();
    void DeleteFont();
    // Stores face and size, then CreateFont.
    bool SetFont(std::u16string_view face, int32_t size);
    void SetColor(uint32_t colour) { textColor = colour; }
    // (extra width + advance, extra height + cell height) of the text up to its first 0 unit.
    TPoint Measure(std::u16string_view text) const;
    // Where the text itself starts inside its measured bitmap, so that a shadow or outline to the
    // left or above stays inside.
    TPoint GetTextOrigin() const;

    // The font glyphs come from: the style's own, or the stock font when it has none.
    platform::GlyphFont* RenderFont() const;
    // Changes whenever a font is made, so that a picture rendered with an older font is known as
    // such even when the new font object sits at the old address.
    uint32_t FontSerial() const { return fontSerial_; }

    // Fields: public, the message system and the game set them directly.
    platform::WindowHandle measuringWindow = nullptr;  // kept for the callers; glyphs need no window
    bool fontDirty = true;
    std::unique_ptr<platform::GlyphFont> font;
    std::u16string face = std::u16string(platform::kDefaultFaceName);
    uint32_t flags = kGray;
    int32_t size = 24;
    uint32_t textColor = 0xFFFFFFFF;
    uint32_t edgeColor = 0xFF1F1F1F;
    float angle = 0;
    int32_t outlineWidth = 1;
    int32_t shadowX = 2;
    int32_t shadowY = 2;

  private:
    uint32_t fontSerial_ = 0;
};

// Half-width units advance half a cell: codes below 127 and the half-width katakana U+FF61-U+FF9F.
inline bool IsHalfWidthUnit(char16_t unit) {
    return unit < 127 || (unit >= 0xFF61 && unit <= 0xFF9F);
}

// The character set fonts are asked for, from the system's default language (Japanese unless the
// ANSI code page says Korean or a Western page).
platform::FontCharset SystemFontCharset();
