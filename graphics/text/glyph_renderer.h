#pragma once
// TGlyphRenderer: walks a string, asks the style's font for each character's glyph bitmap (grey
// levels 0-16 or 1 bit per pixel, rotated by the style's angle) and hands it to a sink that draws
// it into a canvas or an 8-bit mask. Characters advance by fixed cells (half the cell height for a
// half-width character, the whole cell otherwise), never by the glyphs' own widths; bold styles
// widen every glyph by one pixel here.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/fonts/glyphs.h"

class TBitmap32;
class TMaskBitmap;
class TTextStyle;
class TGlyphRenderer;

// Receives each rendered glyph: its bitmap is the renderer's current glyph, to be placed with its
// top-left corner at (x, y).
class TGlyphSink {
  public:
    virtual ~TGlyphSink() = default;
    virtual void Place(const TGlyphRenderer& renderer, int32_t x, int32_t y, int32_t width,
                       int32_t height) = 0;
};

// The glyph transformation for an angle in degrees: the identity for 0, else the rotation
// (cos, sin, -sin, cos) in 16.16, each truncated.
platform::GlyphMatrix MakeRotation(float angle);

class TGlyphRenderer {
  public:
    TGlyphRenderer() = default;
    virtual ~TGlyphRenderer() = default;
    TGlyphRenderer(const TGlyphRenderer&) = delete;
    TGlyphRenderer& operator=(const TGlyphRenderer&) = delete;

    // Draws the text up to its first 0 unit, pen starting at (x, y) (the top of the cell), with the
    // stored style; without a style nothing is drawn.
    virtual void DrawString(TGlyphSink& sink, int32_t x, int32_t y, std::u16string_view text);
    // Grey glyphs become mask values (level 16 = 255); `spread` > 0 adds each glyph pixel to the
    // (2 spread + 1)-square around it instead of writing it.
    virtual void DrawStringToMask(TMaskBitmap& mask, int32_t x, int32_t y, const TTextStyle& style,
                                  std::u16string_view text, uint32_t textColor, uint32_t edgeColor,
                                  int32_t spread);
    // Shadow, outline and the text itself in the given colours, as the style asks.
    virtual void DrawStringToBitmap(TBitmap32& bitmap, int32_t x, int32_t y, const TTextStyle& style,
                                    std::u16string_view text, uint32_t textColor, uint32_t edgeColor);
    virtual void DrawStringToMask(TMaskBitmap& mask, int32_t x, int32_t y, const TTextStyle& style,
                                  std::u16string_view text, int32_t spread);
    virtual void DrawStringToBitmap(TBitmap32& bitmap, int32_t x, int32_t y, const TTextStyle& style,
                                    std::u16string_view text);
    // One character with its pen at (x, y); `ascent` places the baseline. An empty or failing
    // glyph draws nothing.
    virtual void RenderGlyph(TGlyphSink& sink, int32_t x, int32_t y, platform::GlyphFont& font, char16_t unit,
                             int32_t ascent);
    virtual void RenderGlyphMono(TGlyphSink& sink, int32_t x, int32_t y, platform::GlyphFont& font,
                                 char16_t unit, int32_t ascent);

    // The glyph being placed (valid inside a sink's Place).
    bool IsGray() const { return gray_; }
    const uint8_t* GlyphBits() const { return glyph_.data(); }
    int32_t GlyphPitch() const { return glyphPitch_; }
    const TTextStyle* Style() const { return style_; }
    uint32_t TextColor() const { return textColor_; }
    uint32_t EdgeColor() const { return edgeColor_; }
    const platform::GlyphMatrix& Transform() const { return transform_; }

  private:
    // Fetches the glyph into the glyph buffer; false when there is nothing to draw.
    bool FetchGlyph(platform::GlyphFont& font, char16_t unit, platform::GlyphFormat format,
                    platform::GlyphBox& box);

    bool gray_ = false;
    std::vector<uint8_t> glyph_;
    int32_t glyphPitch_ = 0;
    platform::GlyphMatrix transform_;
    const TTextStyle* style_ = nullptr;
    uint32_t textColor_ = 0;
    uint32_t edgeColor_ = 0;
    std::vector<uint8_t> work_;
};
