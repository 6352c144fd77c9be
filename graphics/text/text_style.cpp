/*
 * Turns a style's face, size and flag bits into a platform font, and works out how large a bitmap
 * a string needs and where the text starts in it. CreateFont fills a request and raises the serial
 * that TTextSprite::Update compares with the one it last rendered. Measure takes its cell height
 * from RenderFont, which falls back to a stock font, while GetTextOrigin reads only flags and
 * shadow offsets.
 */
#include "graphics/text/text_style.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/text/codepage.h"

namespace {

constexpr int32_t kNormalWeight = 400;
constexpr int32_t kBoldStep = 300;
// A device context's own font before any is selected: the default face, 16 pixels.
constexpr int32_t kStockFontHeight = 16;

int32_t Saturate(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

platform::FontCharset SystemFontCharset() {
    switch (platform::AnsiCodePage()) {
        case 932:
            return platform::FontCharset::ShiftJis;
        case 949:
            return platform::FontCharset::Hangul;
        default:
            return platform::FontCharset::Ansi;
    }
}

TTextStyle::~TTextStyle() = default;

bool TTextStyle::CreateFont() {
    platform::FontRequest request;
    request.face = face;
    request.height = size;
    // The two bold bits add up: both set give 400 + 300 + 300 = 1000.
    request.weight = kNormalWeight + ((flags & kBold) ? kBoldStep : 0) + ((flags & kBoldToo) ? kBoldStep : 0);
    request.italic = (flags & kItalic) != 0;
    request.underline = (flags & kUnderline) != 0;
    request.strikeOut = (flags & kStrikeOut) != 0;
    request.charset = SystemFontCharset();
    font = platform::CreateGlyphFont(request);
    // Counted even when no font came back, so a sprite rendered with the earlier font still
    // renders again.
    ++fontSerial_;
    return font != nullptr;
}

void TTextStyle::DeleteFont() {
    font.reset();
}

bool TTextStyle::SetFont(std::u16string_view newFace, int32_t newSize) {
    face = std::u16string(newFace);
    size = newSize;
    return CreateFont();
}

platform::GlyphFont* TTextStyle::RenderFont() const {
    if (font) return font.get();
    // Built once on first use and shared by every style without a font; its charset stays as first
    // chosen.
    static const std::unique_ptr<platform::GlyphFont> stock = [] {
        platform::FontRequest request;
        request.face = std::u16string(platform::kDefaultFaceName);
        request.height = kStockFontHeight;
        request.charset = SystemFontCharset();
        return platform::CreateGlyphFont(request);
    }();
    return stock.get();
}

TPoint TTextStyle::Measure(std::u16string_view text) const {
    const platform::GlyphFont* used = RenderFont();
    const int32_t cell = used != nullptr ? used->Metrics().height : 0;
    int64_t advance = 0;
    for (char16_t unit : text) {
        if (unit == 0) break;
        advance += IsHalfWidthUnit(unit) ? cell / 2 : cell;
    }
    // In 64 bits: the offsets are plain fields anyone may set.
    int64_t extraWidth = 0;
    int64_t extraHeight = 0;
    if (flags & kShadow) {
        extraWidth = std::llabs(shadowX) + 1;
        extraHeight = std::llabs(shadowY) + 1;
    }
    if (flags & kOutline) {
        const int64_t least = 2 * static_cast<int64_t>(outlineWidth) + 1;
        // Shadow and outline share the margin, so the larger counts, not the sum: a shadow offset
        // of 2 needs 3, an outline width of 3 needs 7, giving 7.
        extraWidth = std::max(extraWidth, least);
        extraHeight = std::max(extraHeight, least);
    }
    return TPoint(Saturate(extraWidth + advance), Saturate(extraHeight + cell));
}

TPoint TTextStyle::GetTextOrigin() const {
    TPoint origin;
    if (flags & kShadow) {
        // Only a negative offset moves the text: -3 starts it at 3. Widening first keeps the
        // negation of INT32_MIN from overflowing.
        if (shadowX < 0) origin.x = Saturate(-static_cast<int64_t>(shadowX));
        if (shadowY < 0) origin.y = Saturate(-static_cast<int64_t>(shadowY));
    }
    if (flags & kOutline) {
        if (origin.x == 0) origin.x = 1;
        if (origin.y == 0) origin.y = 1;
    }
    return origin;
}
