/*
 * Turns a string into glyph bitmaps and draws them into a 32-bit canvas or an 8-bit mask.
 * DrawString sets the rotation and moves the pen; for each character RenderGlyph or
 * RenderGlyphMono fetches the bitmap into a shared buffer, widens it for bold styles and calls the
 * sink's Place. The sink reads the bits, pitch, format and colours back from the renderer, so
 * these must be final before Place runs, and the next glyph overwrites them.
 */
#include "graphics/text/glyph_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "graphics/display/glyph_blit.h"
#include "graphics/pixels/bitmap32.h"
#include "graphics/pixels/mask_bitmap.h"
#include "graphics/text/text_style.h"

namespace {

// Highest grey level of a glyph pixel; it stands for full coverage.
constexpr uint8_t kTopLevel = 16;

// Bytes per row at one byte a pixel, rounded up to a multiple of 4: width 5 gives 8.
int32_t GrayPitch(int32_t width) {
    return (width + 3) / 4 * 4;
}

// Bytes per row at one bit a pixel, rounded up to whole 32-bit words: width 32 gives 4, width 33
// gives 8.
int32_t MonoPitch(int32_t width) {
    return (width + 31) / 32 * 4;
}

// The leftmost pixel is the highest bit of its byte: i = 10 tests 0x20 in byte 1.
bool MonoBit(const uint8_t* row, int32_t i) {
    return (row[i >> 3] & (0x80u >> (i & 7))) != 0;
}

// Grey level to mask value: 0 stays 0, 1-16 become 16 * level - 1 (16 gives 255).
uint8_t LevelToMask(uint8_t level) {
    // Without this return, level 0 would compute -1 and wrap to 255, turning empty pixels solid.
    if (level == 0) return 0;
    // A level of 17 would compute 271 and wrap to 15, so higher levels are held at 16.
    if (level > kTopLevel) level = kTopLevel;
    return static_cast<uint8_t>(16 * level - 1);
}

// Writes the current glyph into a canvas: shadow, outline, then the text, each cut to the
// canvas's clip rectangle.
class BitmapSink final : public TGlyphSink {
  public:
    explicit BitmapSink(TBitmap32& target) : target_(target) {}

    // Later copies cover earlier ones, so the text must come last. The outline is four copies
    // moved one pixel left, right, up and down; the shadow and outline share the edge colour.
    void Place(const TGlyphRenderer& renderer, int32_t x, int32_t y, int32_t width, int32_t height) override {
        // Positions in 64 bits: offsets and origins are plain style fields anyone may set.
        const TTextStyle& style = *renderer.Style();
        const TPoint origin = style.GetTextOrigin();
        const int64_t px = static_cast<int64_t>(x) + origin.x;
        const int64_t py = static_cast<int64_t>(y) + origin.y;
        if (style.flags & TTextStyle::kShadow)
            Blit(renderer, px + style.shadowX, py + style.shadowY, width, height, renderer.EdgeColor());
        if (style.flags & TTextStyle::kOutline) {
            Blit(renderer, px - 1, py, width, height, renderer.EdgeColor());
            Blit(renderer, px + 1, py, width, height, renderer.EdgeColor());
            Blit(renderer, px, py - 1, width, height, renderer.EdgeColor());
            Blit(renderer, px, py + 1, width, height, renderer.EdgeColor());
        }
        Blit(renderer, px, py, width, height, renderer.TextColor());
    }

  private:
    void Blit(const TGlyphRenderer& renderer, int64_t x64, int64_t y64, int32_t width, int32_t height,
              uint32_t colour) {
        if (target_.Pixels() == nullptr) return;
        // Anything that far away misses the canvas; what is left fits in 32 bits.
        if (x64 + width <= 0 || y64 + height <= 0 || x64 >= target_.Width() || y64 >= target_.Height())
            return;
        const int32_t x = static_cast<int32_t>(x64);
        const int32_t y = static_cast<int32_t>(y64);
        TRect area(x, y, width, height);
        // The canvas bounds are applied as well as the clip rectangle, so the pixel pointer stays
        // inside the canvas whatever the clip rectangle holds.
        if (!IntersectRects(area, TRect(0, 0, target_.Width(), target_.Height()), area)) return;
        if (!IntersectRects(area, target_.ClipRect(), area)) return;
        // Columns and rows of the glyph lost at the left and top: x = -3 with a clip starting at 0
        // gives cutLeft 3. The source pointer has to skip as many.
        const int32_t cutLeft = area.left - x;
        const int32_t cutTop = area.top - y;
        const int32_t pitch = renderer.GlyphPitch();
        const uint8_t* bits = renderer.GlyphBits() + static_cast<intptr_t>(cutTop) * pitch;
        uint32_t* out = target_.PixelPtr(area.left, area.top);
        // Grey glyphs hold one byte per pixel, so any left cut is a plain pointer offset.
        if (renderer.IsGray()) {
            GrayGlyphToBitmap(out, bits + cutLeft, area.Width(), area.Height(), target_.Pitch(), pitch,
                              colour);
            return;
        }
        // A pointer can skip only whole bytes of a 1-bit row: a cut of 16 columns moves it by 2,
        // while a cut of 3 needs the shifted copy below.
        if (cutLeft % 8 == 0) {
            MonoGlyphToBitmap(out, bits + cutLeft / 8, area.Width(), area.Height(), target_.Pitch(), pitch,
                              colour);
            return;
        }
        // A cut inside a byte: the kept columns are moved to the start of each row first.
        const int32_t shiftedPitch = MonoPitch(area.Width());
        // Zeroed for each glyph, since the loop only sets bits and would otherwise keep those of
        // the previous one.
        shifted_.assign(static_cast<size_t>(shiftedPitch) * area.Height(), 0);
        for (int32_t j = 0; j < area.Height(); ++j) {
            const uint8_t* row = bits + static_cast<intptr_t>(j) * pitch;
            uint8_t* dest = shifted_.data() + static_cast<size_t>(j) * shiftedPitch;
            // With cutLeft 3, source column 3 (0x10 of byte 0) lands on column 0 (0x80).
            for (int32_t i = 0; i < area.Width(); ++i)
                if (MonoBit(row, cutLeft + i)) dest[i >> 3] |= static_cast<uint8_t>(0x80u >> (i & 7));
        }
        MonoGlyphToBitmap(out, shifted_.data(), area.Width(), area.Height(), target_.Pitch(), shiftedPitch,
                          colour);
    }

    TBitmap32& target_;
    // Scratch rows for cuts inside a byte, a member so that its memory is reused from glyph to
    // glyph.
    std::vector<uint8_t> shifted_;
};

// Writes the current glyph into an 8-bit mask as coverage values.
class MaskSink final : public TGlyphSink {
  public:
    MaskSink(TMaskBitmap& mask, int32_t spread) : mask_(mask), spread_(spread) {}

    // Uses the position as given: the style's text origin, shadow and outline and the renderer's
    // colours play no part in a mask.
    void Place(const TGlyphRenderer& renderer, int32_t x, int32_t y, int32_t width, int32_t height) override {
        if (mask_.Bytes() == nullptr) return;
        // Spreading applies to grey glyphs only; 1-bit glyphs take the plain path whatever the
        // spread.
        if (renderer.IsGray() && spread_ > 0) {
            Spread(renderer, x, y, width, height);
            return;
        }
        TRect area(x, y, width, height);
        if (!IntersectRects(area, TRect(0, 0, mask_.Width(), mask_.Height()), area)) return;
        for (int32_t py = area.top; py < area.bottom; ++py) {
            const uint8_t* row = renderer.GlyphBits() + static_cast<intptr_t>(py - y) * renderer.GlyphPitch();
            uint8_t* out = mask_.Bytes() + static_cast<intptr_t>(py) * mask_.Pitch();
            // A grey pixel replaces the mask value, zero included, while a 1-bit glyph writes only
            // its set pixels and leaves the rest as they were.
            for (int32_t px = area.left; px < area.right; ++px) {
                if (renderer.IsGray())
                    out[px] = LevelToMask(row[px - x]);
                else if (MonoBit(row, px - x))
                    out[px] = 255;
            }
        }
    }

  private:
    // Adds every lit pixel to the square around it, stopping at 255. With spread 1, two
    // neighbouring pixels of level 8 (mask value 127) leave 254 where their squares overlap, and a
    // third brings it to 255. The work grows with the square of the spread.
    void Spread(const TGlyphRenderer& renderer, int32_t x, int32_t y, int32_t width, int32_t height) {
        const int64_t r = spread_;
        for (int32_t j = 0; j < height; ++j) {
            const uint8_t* row = renderer.GlyphBits() + static_cast<intptr_t>(j) * renderer.GlyphPitch();
            for (int32_t i = 0; i < width; ++i) {
                const uint8_t value = LevelToMask(row[i]);
                if (value == 0) continue;
                const int64_t cx = static_cast<int64_t>(x) + i;
                const int64_t cy = static_cast<int64_t>(y) + j;
                // The square is cut to the mask on all four sides; one that lies wholly outside
                // gives an empty range, and the loops below do nothing.
                const int32_t left = static_cast<int32_t>(std::max<int64_t>(cx - r, 0));
                const int32_t right = static_cast<int32_t>(std::min<int64_t>(cx + r + 1, mask_.Width()));
                const int32_t top = static_cast<int32_t>(std::max<int64_t>(cy - r, 0));
                const int32_t bottom = static_cast<int32_t>(std::min<int64_t>(cy + r + 1, mask_.Height()));
                for (int32_t py = top; py < bottom; ++py) {
                    uint8_t* out = mask_.Bytes() + static_cast<intptr_t>(py) * mask_.Pitch();
                    for (int32_t px = left; px < right; ++px)
                        out[px] = static_cast<uint8_t>(std::min(out[px] + value, 255));
                }
            }
        }
    }

    TMaskBitmap& mask_;
    int32_t spread_;
};

}  // namespace

// For 30 degrees the result is (56755, 32767, -32767, 56755): the sine lands just under 32768 and
// is truncated. Truncating toward zero keeps the two sine entries exact opposites.
platform::GlyphMatrix MakeRotation(float angle) {
    if (angle == 0) return {};
    const double radians = angle * 0.017453292;
    const double c = std::cos(radians) * 65536;
    const double s = std::sin(radians) * 65536;
    return {static_cast<int32_t>(c), static_cast<int32_t>(s), static_cast<int32_t>(-s),
            static_cast<int32_t>(c)};
}

void TGlyphRenderer::DrawString(TGlyphSink& sink, int32_t x, int32_t y, std::u16string_view text) {
    if (style_ == nullptr) return;
    // A NaN or infinite angle counts as 0, because the matrix entries could not be converted to
    // integers.
    const float angle = std::isfinite(style_->angle) ? style_->angle : 0.0f;
    // Set before the loop, as FetchGlyph passes this matrix to the font for every glyph.
    transform_ = MakeRotation(angle);
    platform::GlyphFont* font = style_->RenderFont();
    if (font == nullptr) return;
    const platform::FontMetrics& metrics = font->Metrics();
    // The pen runs in 64 bits; a pen that far out draws nothing, so no glyph position overflows.
    constexpr int64_t kPenLimit = INT32_MAX / 2;
    if (y < -kPenLimit || y > kPenLimit) return;
    int64_t pen = x;
    for (char16_t unit : text) {
        if (unit == 0) break;
        // A pen outside the limit skips the glyph but still advances, so text that starts far to
        // the left can come back into range.
        if (pen >= -kPenLimit && pen <= kPenLimit)
            RenderGlyph(sink, static_cast<int32_t>(pen), y, *font, unit, metrics.ascent);
        // With a cell height of 25, a half-width character moves the pen by 12 and any other by
        // 25.
        pen += IsHalfWidthUnit(unit) ? metrics.height / 2 : metrics.height;
    }
}

// The style is kept by address and stays stored after the call, so it must outlive any later
// DrawString that relies on it.
void TGlyphRenderer::DrawStringToMask(TMaskBitmap& mask, int32_t x, int32_t y, const TTextStyle& style,
                                      std::u16string_view text, uint32_t textColor, uint32_t edgeColor,
                                      int32_t spread) {
    style_ = &style;
    textColor_ = textColor;
    edgeColor_ = edgeColor;
    MaskSink sink(mask, spread);
    DrawString(sink, x, y, text);
}

void TGlyphRenderer::DrawStringToBitmap(TBitmap32& bitmap, int32_t x, int32_t y, const TTextStyle& style,
                                        std::u16string_view text, uint32_t textColor, uint32_t edgeColor) {
    style_ = &style;
    textColor_ = textColor;
    edgeColor_ = edgeColor;
    // The sink lives only for this call; the canvas is borrowed.
    BitmapSink sink(bitmap);
    DrawString(sink, x, y, text);
}

void TGlyphRenderer::DrawStringToMask(TMaskBitmap& mask, int32_t x, int32_t y, const TTextStyle& style,
                                      std::u16string_view text, int32_t spread) {
    DrawStringToMask(mask, x, y, style, text, style.textColor, style.edgeColor, spread);
}

void TGlyphRenderer::DrawStringToBitmap(TBitmap32& bitmap, int32_t x, int32_t y, const TTextStyle& style,
                                        std::u16string_view text) {
    DrawStringToBitmap(bitmap, x, y, style, text, style.textColor, style.edgeColor);
}

// Asks the font twice: first for the byte count, then for the bits. Zero from either call means
// there is nothing to draw. The buffer only grows here, so its size says nothing about the current
// glyph; the box gives the dimensions and glyphPitch_ the row step.
bool TGlyphRenderer::FetchGlyph(platform::GlyphFont& font, char16_t unit, platform::GlyphFormat format,
                                platform::GlyphBox& box) {
    const uint32_t size = font.GlyphSize(unit, format, transform_, box);
    if (size == 0) return false;
    if (glyph_.size() < size) glyph_.resize(size);
    if (font.RenderGlyph(unit, format, transform_, box, glyph_.data(),
                         static_cast<uint32_t>(glyph_.size())) == 0)
        return false;
    glyphPitch_ = box.pitch;
    return box.width > 0 && box.height > 0;
}

void TGlyphRenderer::RenderGlyph(TGlyphSink& sink, int32_t x, int32_t y, platform::GlyphFont& font,
                                 char16_t unit, int32_t ascent) {
    // Sinks read this flag to tell the pixel format, so it is set before anything is placed. A
    // missing style means 1-bit, hence style_ is not null on the grey path below.
    gray_ = style_ != nullptr && (style_->flags & TTextStyle::kGray) != 0;
    if (!gray_) {
        RenderGlyphMono(sink, x, y, font, unit, ascent);
        return;
    }
    platform::GlyphBox box;
    if (!FetchGlyph(font, unit, platform::GlyphFormat::Gray, box)) return;
    int32_t width = box.width;
    if (style_->flags & (TTextStyle::kBold | TTextStyle::kBoldToo)) {
        // One pixel wider: each lit pixel also covers its right-hand neighbour, levels combined as
        // coverage so that a pixel already at 16 stays 16.
        const int32_t pitch = GrayPitch(width + 1);
        // Must start at zero, because the loop reads back what the pixel to the left has already
        // written.
        work_.assign(static_cast<size_t>(pitch) * box.height, 0);
        for (int32_t j = 0; j < box.height; ++j) {
            const uint8_t* in = glyph_.data() + static_cast<size_t>(j) * glyphPitch_;
            uint8_t* out = work_.data() + static_cast<size_t>(j) * pitch;
            for (int32_t i = 0; i < width; ++i) {
                // The clamp also keeps kTopLevel - s below from wrapping around in unsigned
                // arithmetic.
                const uint32_t s = std::min<uint32_t>(in[i], kTopLevel);
                if (s == 0) continue;
                for (int32_t k = i; k <= i + 1; ++k) {
                    const uint32_t v = out[k];
                    // Two neighbours of level 8 become 8, 12, 8: the middle pixel is ((16 - 8) * 8
                    // >> 4) + 8 = 12.
                    out[k] = static_cast<uint8_t>(v == 0 ? s : (((kTopLevel - s) * v) >> 4) + s);
                }
            }
        }
        // Sinks read glyph_, so the widened bitmap has to end up there; the old buffer becomes the
        // next scratch space. Pitch and width change with it, or the sink would step through the
        // rows wrongly and drop the added column.
        glyph_.swap(work_);
        glyphPitch_ = pitch;
        ++width;
    }
    // y + ascent is the baseline, and originY is how far the glyph's top lies above it: y = 100,
    // ascent 20 and originY 18 put the top row at 102.
    sink.Place(*this, x + box.originX, y + ascent - box.originY, width, box.height);
}

// Expects gray_ to be false already, as RenderGlyph leaves it, since the sinks choose their pixel
// format by it.
void TGlyphRenderer::RenderGlyphMono(TGlyphSink& sink, int32_t x, int32_t y, platform::GlyphFont& font,
                                     char16_t unit, int32_t ascent) {
    platform::GlyphBox box;
    if (!FetchGlyph(font, unit, platform::GlyphFormat::Mono, box)) return;
    int32_t width = box.width;
    // The null test is needed here, because RenderGlyph sends a missing style down this path.
    if (style_ != nullptr && (style_->flags & (TTextStyle::kBold | TTextStyle::kBoldToo))) {
        const int32_t pitch = MonoPitch(width + 1);
        work_.assign(static_cast<size_t>(pitch) * box.height, 0);
        for (int32_t j = 0; j < box.height; ++j) {
            const uint8_t* in = glyph_.data() + static_cast<size_t>(j) * glyphPitch_;
            uint8_t* out = work_.data() + static_cast<size_t>(j) * pitch;
            for (int32_t i = 0; i < width; ++i) {
                if (!MonoBit(in, i)) continue;
                out[i >> 3] |= static_cast<uint8_t>(0x80u >> (i & 7));
                // The right-hand neighbour may fall into the next byte: i = 7 sets 0x01 in byte 0
                // and 0x80 in byte 1. The pitch was computed for width + 1, so the last column has
                // room.
                out[(i + 1) >> 3] |= static_cast<uint8_t>(0x80u >> ((i + 1) & 7));
            }
        }
        glyph_.swap(work_);
        glyphPitch_ = pitch;
        ++width;
    }
    // Bold adds its column on the right only, so the left edge and the baseline are the same as
    // for the plain glyph.
    sink.Place(*this, x + box.originX, y + ascent - box.originY, width, box.height);
}
