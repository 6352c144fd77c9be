#pragma once
// Fonts and glyph bitmaps: what the engine needs of the system's font rasteriser. A font is asked
// for by face name and cell height; it answers its cell metrics and, for one UTF-16 unit at a time,
// a glyph bitmap (grey levels 0-16 or 1 bit per pixel) with its black box and origin. Layout is the
// engine's own business: no advance widths are handed out.
//
// The engine names the system's Japanese faces ("ＭＳ ゴシック", "MS UI Gothic", "ＭＳ 明朝", ...);
// they map to the IPA faces. Any other name is looked up as it stands, and a face that cannot be
// found falls back to the default face rather than drawing nothing; without the IPA faces, another
// installed font with the Japanese characters stands in, and when there is none a line on stderr
// names the font packages to install. Bold and italic are synthesised
// when the face has no such style. Underline and strike-out are accepted but glyph bitmaps never
// show them.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// The character set asked for with a font: it chooses the language a fallback face must cover.
enum class FontCharset : uint8_t { Ansi, ShiftJis, Hangul };

struct FontRequest {
    std::u16string face;
    // Cell height in pixels (ascent + descent); negative: character height (em size); 0: 16.
    // Heights beyond kMaxFontHeight are refused.
    int32_t height = 0;
    // 400 normal, 700 bold; 600 and more on a face without a bold style is synthesised.
    int32_t weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    FontCharset charset = FontCharset::ShiftJis;
};

inline constexpr int32_t kMaxFontHeight = 1024;

// Text metrics of a font, in pixels: height = ascent + descent.
struct FontMetrics {
    int32_t height = 0;
    int32_t ascent = 0;
    int32_t descent = 0;
};

// A 2 x 2 transformation in 16.16 fixed point applied to every glyph, y pointing up:
// x' = m11 x + m21 y, y' = m12 x + m22 y. The identity by default.
struct GlyphMatrix {
    int32_t m11 = 0x10000;
    int32_t m12 = 0;
    int32_t m21 = 0;
    int32_t m22 = 0x10000;
    bool operator==(const GlyphMatrix&) const = default;
};

enum class GlyphFormat : uint8_t {
    Gray,  // one byte per pixel, levels 0-16, rows padded to 4 bytes
    Mono,  // one bit per pixel, leftmost pixel in the top bit, rows padded to 4 bytes
};

// Placement of a glyph bitmap relative to the pen position on the baseline.
struct GlyphBox {
    int32_t width = 0;  // black box
    int32_t height = 0;
    int32_t originX = 0;  // left edge of the black box right of the pen
    int32_t originY = 0;  // top edge of the black box above the baseline
    int32_t pitch = 0;    // bytes per row of the bitmap
};

// What a face name resolved to.
struct FaceInfo {
    std::string family;  // the face's family name as the font file gives it, e.g. "IPAGothic"
    std::string file;
    bool fallback = false;  // the asked face was not found; this is the default face
};

class GlyphFont {
  public:
    virtual ~GlyphFont() = default;

    virtual const FontMetrics& Metrics() const = 0;
    virtual const FaceInfo& Face() const = 0;
    // Byte size of the glyph bitmap of one unit, with its box; 0 when the glyph is empty (a space)
    // or cannot be rendered. A unit the face lacks, lone surrogates included, is the face's
    // missing-character glyph.
    virtual uint32_t GlyphSize(char16_t unit, GlyphFormat format, const GlyphMatrix& matrix,
                               GlyphBox& box) = 0;
    // Writes the bitmap into the buffer: the bytes written, 0 when the glyph is empty, cannot be
    // rendered or does not fit in `capacity`.
    virtual uint32_t RenderGlyph(char16_t unit, GlyphFormat format, const GlyphMatrix& matrix, GlyphBox& box,
                                 uint8_t* buffer, uint32_t capacity) = 0;
};

// The face every missing face falls back to.
inline constexpr std::u16string_view kDefaultFaceName = u"ＭＳ ゴシック";

// Null only when no face at all can be had or the height is out of range.
std::unique_ptr<GlyphFont> CreateGlyphFont(const FontRequest& request);
// What a face name resolves to (the mapped or fallback face); empty family when nothing resolves.
FaceInfo ResolveFace(std::u16string_view face, FontCharset charset = FontCharset::ShiftJis);

}  // namespace platform
