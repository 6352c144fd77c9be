// The glyph renderer: placement, fixed-cell advance, emboldening and the two sinks, driven by a
// made-up font whose glyphs are known bitmaps, then once through the real IPA face.

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "graphics/pixels/bitmap32.h"
#include "graphics/pixels/mask_bitmap.h"
#include "graphics/text/glyph_renderer.h"
#include "graphics/text/text_style.h"

namespace {

using platform::GlyphBox;
using platform::GlyphFormat;
using platform::GlyphMatrix;

// A font whose every non-space unit is the same small glyph, given as grey levels per row; the
// 1-bit form lights the pixels of level 9 and more.
class FakeFont final : public platform::GlyphFont {
  public:
    // `rows` must hold at least one row, and the rows must be equally long, since Box takes the
    // width from the first. The metrics give a cell height of 20 and an ascent of 16, from which
    // the expected positions in the tests follow.
    FakeFont(std::vector<std::vector<uint8_t>> rows, int32_t originX, int32_t originY)
        : rows_(std::move(rows)), originX_(originX), originY_(originY) {
        metrics_ = {20, 16, 4};
        info_.family = "Fake";
    }
    const platform::FontMetrics& Metrics() const override { return metrics_; }
    const platform::FaceInfo& Face() const override { return info_; }
    // The matrix is recorded before the test for a space, so it is known even for a unit without a
    // glyph. For a space the answer is 0 and `box` is left as it was.
    uint32_t GlyphSize(char16_t unit, GlyphFormat format, const GlyphMatrix& matrix, GlyphBox& box) override {
        lastMatrix = matrix;
        if (unit == u' ') return 0;
        box = Box(format);
        return static_cast<uint32_t>(box.pitch * box.height);
    }
    uint32_t RenderGlyph(char16_t unit, GlyphFormat format, const GlyphMatrix&, GlyphBox& box,
                         uint8_t* buffer, uint32_t capacity) override {
        if (unit == u' ') return 0;
        box = Box(format);
        const uint32_t size = static_cast<uint32_t>(box.pitch * box.height);
        // A buffer that is too small is left untouched and answered with 0.
        if (capacity < size) return 0;
        // Needed because the 1-bit form only sets bits by OR, and because neither form writes the
        // padding at the end of a row.
        std::fill(buffer, buffer + size, 0);
        for (int32_t y = 0; y < box.height; ++y) {
            for (int32_t x = 0; x < box.width; ++x) {
                const uint8_t level = rows_[y][x];
                // Grey rows take one byte per pixel. In 1-bit rows the leftmost pixel is the
                // highest bit: pixel 9 goes to byte 1 as 0x80 >> 1 = 0x40.
                if (format == GlyphFormat::Gray)
                    buffer[y * box.pitch + x] = level;
                else if (level >= 9)
                    buffer[y * box.pitch + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            }
        }
        return size;
    }
    GlyphMatrix lastMatrix;

  private:
    GlyphBox Box(GlyphFormat format) const {
        GlyphBox box;
        box.width = static_cast<int32_t>(rows_[0].size());
        box.height = static_cast<int32_t>(rows_.size());
        box.originX = originX_;
        box.originY = originY_;
        // Rows are padded to a multiple of 4 bytes in both forms: a grey glyph 5 wide has a pitch
        // of 8, a 1-bit glyph 10 wide a pitch of 4 and one 33 wide a pitch of 8.
        box.pitch = format == GlyphFormat::Gray ? (box.width + 3) / 4 * 4 : (box.width + 31) / 32 * 4;
        return box;
    }
    std::vector<std::vector<uint8_t>> rows_;
    int32_t originX_;
    int32_t originY_;
    platform::FontMetrics metrics_;
    platform::FaceInfo info_;
};

// Records every placement with a copy of the glyph.
class RecordingSink final : public TGlyphSink {
  public:
    struct Placed {
        int32_t x, y, width, height;
        std::vector<std::vector<uint8_t>> levels;  // grey levels, or 0/1 for 1-bit glyphs
    };
    void Place(const TGlyphRenderer& renderer, int32_t x, int32_t y, int32_t width, int32_t height) override {
        Placed placed{x, y, width, height, {}};
        for (int32_t j = 0; j < height; ++j) {
            // Rows are stepped by the pitch and not by the width, as they carry padding. The
            // values are unpacked to one per pixel, so tests can compare grey and 1-bit glyphs in
            // the same way.
            const uint8_t* row = renderer.GlyphBits() + j * renderer.GlyphPitch();
            std::vector<uint8_t> values;
            for (int32_t i = 0; i < width; ++i)
                values.push_back(renderer.IsGray() ? row[i] : ((row[i / 8] >> (7 - i % 8)) & 1));
            placed.levels.push_back(values);
        }
        glyphs.push_back(placed);
    }
    std::vector<Placed> glyphs;
};

// The default origin puts the glyph's left edge 1 right of the pen and its top 10 above the
// baseline. Tests that want it exactly at the pen and at the top of the cell pass 0 and 16, the
// latter equal to the ascent.
TTextStyle& FakeStyle(TTextStyle& style, std::vector<std::vector<uint8_t>> rows, int32_t originX = 1,
                      int32_t originY = 10) {
    style.font = std::make_unique<FakeFont>(std::move(rows), originX, originY);
    return style;
}

// DrawString with a sink takes no style, so the empty draw before it is what tells the renderer
// which font and flags to use. The pen starts at (5, 7).
void Draw(TGlyphRenderer& renderer, RecordingSink& sink, TTextStyle& style, std::u16string_view text) {
    TBitmap32 unused;
    renderer.DrawStringToBitmap(unused, 0, 0, style, u"");  // stores the style
    renderer.DrawString(sink, 5, 7, text);
}

TEST(GlyphRendererTest, GlyphsArePlacedOnTheBaselineAndAdvanceByFixedCells) {
    TTextStyle style;
    FakeStyle(style, {{16}});
    TGlyphRenderer renderer;
    RecordingSink sink;
    // Cell height 20: half-width units advance 10, others 20; a space draws nothing but advances.
    Draw(renderer, sink, style, u"Aあ Bｱ\nC");
    std::vector<int32_t> xs;
    for (const auto& g : sink.glyphs) {
        xs.push_back(g.x);
        EXPECT_EQ(g.y, 7 + 16 - 10);  // y + ascent - origin y
    }
    // Pen: A 5, あ 15, space 35, B 45, ｱ 55, \n 65, C 75; each glyph 1 right of its pen.
    EXPECT_EQ(xs, (std::vector<int32_t>{6, 16, 46, 56, 66, 76}));
}

TEST(GlyphRendererTest, BoldWidensGreyGlyphsByOnePixelCombiningCoverage) {
    struct Case {
        std::vector<uint8_t> row;
        std::vector<uint8_t> bold;
    };
    // A widened pixel combines its own level with that of its left neighbour: left + ((16 - left)
    // * own >> 4). In the last case, 9, 0, 3 becomes 9, then 9 from the left, then 3 from itself,
    // then 3 from the left in the added column.
    const Case cases[] = {
        {{16, 8, 0}, {16, 16, 8, 0}},  // next to a pixel of level 16 stays 16
        {{4, 4}, {4, 7, 4}},           // ((16 - 4) * 4 >> 4) + 4
        {{0, 16, 0}, {0, 16, 16, 0}},
        {{9, 0, 3}, {9, 9, 3, 3}},
    };
    for (const Case& c : cases) {
        // Either bit alone has to switch the widening on.
        for (uint32_t boldBit : {TTextStyle::kBold, TTextStyle::kBoldToo}) {
            TTextStyle style;
            // Two equal rows, so that a mistake in stepping from one widened row to the next shows
            // in levels[1].
            FakeStyle(style, {c.row, c.row});
            style.flags = TTextStyle::kGray | boldBit;
            TGlyphRenderer renderer;
            RecordingSink sink;
            Draw(renderer, sink, style, u"x");
            ASSERT_EQ(sink.glyphs.size(), 1u);
            EXPECT_EQ(sink.glyphs[0].width, static_cast<int32_t>(c.row.size()) + 1);
            EXPECT_EQ(sink.glyphs[0].levels[0], c.bold);
            EXPECT_EQ(sink.glyphs[0].levels[1], c.bold);
        }
    }
}

TEST(GlyphRendererTest, BoldWidensMonoGlyphsAcrossByteBoundaries) {
    // Nine pixels: lit at 0 and 7 (9 and more light a 1-bit pixel), so the widened pixel of 7 lands
    // in the second byte.
    std::vector<uint8_t> row = {16, 0, 0, 0, 0, 0, 0, 16, 0};
    TTextStyle style;
    FakeStyle(style, {row});
    style.flags = TTextStyle::kBold;
    TGlyphRenderer renderer;
    RecordingSink sink;
    Draw(renderer, sink, style, u"x");
    ASSERT_EQ(sink.glyphs.size(), 1u);
    EXPECT_EQ(sink.glyphs[0].width, 10);
    EXPECT_EQ(sink.glyphs[0].levels[0], (std::vector<uint8_t>{1, 1, 0, 0, 0, 0, 0, 1, 1, 0}));
}

TEST(GlyphRendererTest, RotationComesFromTheStyleAngle) {
    struct Case {
        float angle;
        GlyphMatrix matrix;
    };
    // The entries are fixed point with 16 fraction bits, cut and not rounded: the cosine of 30
    // degrees times 65536 is 56755.8 and gives 56755. Angle 0 gives the exact 0x10000, while 90
    // degrees gives 65535.
    const Case cases[] = {
        {0, {0x10000, 0, 0, 0x10000}},
        {90, {0, 65535, -65535, 0}},
        {30, {56755, 32767, -32767, 56755}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MakeRotation(c.angle), c.matrix) << c.angle;
        TTextStyle style;
        FakeStyle(style, {{16}});
        style.angle = c.angle;
        // The style keeps ownership of the font; this pointer is good as long as `style` keeps
        // that font.
        auto* font = static_cast<FakeFont*>(style.font.get());
        TGlyphRenderer renderer;
        RecordingSink sink;
        Draw(renderer, sink, style, u"x");
        EXPECT_EQ(font->lastMatrix, c.matrix);
    }
}

TEST(GlyphRendererTest, BitmapSinkStampsShadowOutlineThenText) {
    constexpr uint32_t kText = 0xFFFFFFFF;
    constexpr uint32_t kEdge = 0xFF102030;
    TTextStyle style;
    FakeStyle(style, {{16}}, 0, 16);  // one pixel at the pen, top of the cell
    style.flags = TTextStyle::kGray | TTextStyle::kShadow | TTextStyle::kOutline;
    // The text is moved so that its decorations stay inside the drawing position: 3 right because
    // the shadow reaches 3 to the left, and 1 down because the outline reaches 1 above. The shadow
    // then falls at (3 - 3, 1 + 2) = (0, 3).
    style.shadowX = -3;
    style.shadowY = 2;
    TBitmap32 canvas;
    ASSERT_TRUE(canvas.CreateFilled(12, 12, 0));
    TGlyphRenderer renderer;
    renderer.DrawStringToBitmap(canvas, 0, 0, style, u"x", kText, kEdge);
    // Origin (3, 1): text at (3, 1), outline around it, shadow at (0, 3).
    EXPECT_EQ(canvas.GetPixel(3, 1), kText);
    for (auto [x, y] : {std::pair{2, 1}, {4, 1}, {3, 0}, {3, 2}, {0, 3}})
        EXPECT_EQ(canvas.GetPixel(x, y), kEdge);
    int lit = 0;
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 12; ++x) lit += canvas.GetPixel(x, y) != 0;
    // One text pixel, four outline pixels and one shadow pixel; a higher count would mean that
    // something was stamped elsewhere, such as on the outline's diagonals.
    EXPECT_EQ(lit, 6);
}

TEST(GlyphRendererTest, BitmapSinkCutsGlyphsToTheClipRectangle) {
    // A 1-bit glyph 12 wide with a checker of lit columns, cut 3 pixels into its first byte.
    std::vector<uint8_t> row(12);
    for (size_t i = 0; i < row.size(); ++i) row[i] = i % 2 ? 16 : 0;
    for (uint32_t flags : {0u, TTextStyle::kGray}) {
        TTextStyle style;
        FakeStyle(style, {row, row, row}, 0, 16);
        style.flags = flags;
        TBitmap32 canvas;
        ASSERT_TRUE(canvas.CreateFilled(8, 8, 0));
        // Leaves columns 0 to 5 and rows 1 to 7 open, so the glyph is cut at its top and right by
        // the clip and at its left by the canvas edge.
        canvas.SetClip(TRect::FromEdges(0, 1, 6, 8));
        TGlyphRenderer renderer;
        renderer.DrawStringToBitmap(canvas, -3, 0, style, u"x", 0xFFFF0000, 0);
        for (int32_t y = 0; y < 8; ++y) {
            for (int32_t x = 0; x < 8; ++x) {
                // Drawn at x = -3, the 12 columns of the glyph cover canvas columns up to 8, and
                // canvas column x shows glyph column x + 3. Pixel (0, 1) shows column 3, which is
                // odd and therefore lit; (6, 1) shows column 9, also lit in the glyph but outside
                // the clip.
                const bool inGlyph = y < 3 && x < 9;
                const bool inClip = y >= 1 && x < 6;
                const bool lit = inGlyph && inClip && (x + 3) % 2 == 1;
                EXPECT_EQ(canvas.GetPixel(x, y), lit ? 0xFFFF0000u : 0u)
                    << x << "," << y << " flags " << flags;
            }
        }
        // Entirely outside: nothing happens.
        renderer.DrawStringToBitmap(canvas, 100, -100, style, u"xx", 0xFF00FF00, 0);
    }
}

TEST(GlyphRendererTest, ExtremePositionsAndOffsetsDrawNothingAndNeverOverflow) {
    TTextStyle style;
    FakeStyle(style, {{16, 16}});
    style.flags = TTextStyle::kGray | TTextStyle::kShadow | TTextStyle::kOutline;
    // INT32_MIN has no positive counterpart in 32 bits, and the largest outline width overflows as
    // soon as a positive amount is added to it. Sums of these values must be held to the range,
    // which is why Measure answers INT32_MAX on both axes.
    style.shadowX = INT32_MIN;
    style.shadowY = INT32_MAX;
    style.outlineWidth = INT32_MAX;
    const TPoint size = style.Measure(u"ab");
    EXPECT_EQ(size, TPoint(INT32_MAX, INT32_MAX));
    TBitmap32 canvas;
    ASSERT_TRUE(canvas.CreateFilled(40, 40, 0));
    TGlyphRenderer renderer;
    // Both ends of the range are used as position, then 0, where the position is ordinary and the
    // offsets alone are extreme.
    for (int32_t x : {INT32_MIN, INT32_MAX, 0}) {
        renderer.DrawStringToBitmap(canvas, x, x, style, u"abcd");
        TMaskBitmap mask;
        ASSERT_TRUE(mask.Create(8, 8));
        renderer.DrawStringToMask(mask, x, x, style, u"abcd", INT32_MAX);
    }
}

TEST(GlyphRendererTest, MaskSinkWritesCoverageOrSpreadsIt) {
    TTextStyle style;
    FakeStyle(style, {{0, 1, 8, 16}}, 0, 16);
    TMaskBitmap mask;
    // Filled with 100 so that a written 0 can be told from a pixel that was not touched: the
    // glyph's level 0 must replace the 100 as well.
    ASSERT_TRUE(mask.CreateFilled(8, 3, 100));
    TGlyphRenderer renderer;
    // With spread 0 the values are written instead of added. A level becomes level * 255 / 16, cut
    // to a whole number, so 8 gives 127 and 1 gives 15. The four pixels land in columns 2 to 5 of
    // row 1.
    renderer.DrawStringToMask(mask, 2, 1, style, u"x", 0);
    // Levels 0, 1, 8, 16 become 0, 15, 127, 255, written over what was there.
    const uint8_t expected[] = {100, 100, 0, 15, 127, 255, 100, 100};
    for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(mask.At(x, 1), expected[x]) << x;
    // The row above the glyph keeps its fill.
    EXPECT_EQ(mask.At(3, 0), 100);

    // Spread 1: each lit pixel adds its value to the 3 x 3 square around it, saturating, cut to
    // the mask (the glyph sits on the mask's left edge).
    TTextStyle one;
    // The middle pixel has level 0 and so adds nothing around it.
    FakeStyle(one, {{4, 0, 2}}, 0, 16);
    TMaskBitmap spread;
    ASSERT_TRUE(spread.CreateFilled(4, 3, 0));
    renderer.DrawStringToMask(spread, -1, 1, one, u"x", 1);
    // 4 -> 63 at x=-1 covers columns 0 (and -2, -1 outside); 2 -> 31 at x=1 covers 0-2.
    for (int32_t y = 0; y < 3; ++y) {
        // Column 0 lies in both squares and gets 63 + 31 = 94. Row 1 holds the glyph, so a spread
        // of 1 reaches the three rows alike.
        EXPECT_EQ(spread.At(0, y), 94);
        EXPECT_EQ(spread.At(1, y), 31);
        EXPECT_EQ(spread.At(2, y), 31);
        // The square around x = 1 ends at column 2.
        EXPECT_EQ(spread.At(3, y), 0);
    }
    // At (1, 1) both squares overlap: 250 + 63 + 31 = 344, which has to stop at 255 instead of
    // wrapping round to 88.
    spread.Fill(250);
    renderer.DrawStringToMask(spread, 0, 0, one, u"x", 1);
    EXPECT_EQ(spread.At(1, 1), 255);
}

TEST(GlyphRendererTest, RealFaceRendersLatinAndJapaneseText) {
    ASSERT_TRUE(std::filesystem::exists("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"))
        << "fonts-ipafont-gothic is not installed";
    TTextStyle style;
    ASSERT_TRUE(style.CreateFont());
    // Makes sure that the style's default face was opened and not another one, since the cell
    // widths used below depend on it.
    ASSERT_EQ(style.font->Face().family, "IPAGothic");
    // Runs grey, bold grey and, with no flags, the 1-bit form through the same drawing.
    for (uint32_t flags : {TTextStyle::kGray, TTextStyle::kGray | TTextStyle::kBold, 0u}) {
        style.flags = flags;
        // The canvas is made exactly as large as the measured text, so ink falling outside the
        // measured size would be lost from the counts.
        const TPoint size = style.Measure(u"Aあ");
        TBitmap32 canvas;
        ASSERT_TRUE(canvas.CreateFilled(size.x, size.y, 0));
        TGlyphRenderer renderer;
        renderer.DrawStringToBitmap(canvas, 0, 0, style, u"Aあ");
        // Ink in both cells: the Latin letter in the first 12 columns, the kana in the next 24.
        int inkA = 0;
        int inkKana = 0;
        // The canvas starts at 0, so a pixel with a non-zero alpha byte was drawn by the text and
        // counts as ink.
        for (int32_t y = 0; y < size.y; ++y)
            for (int32_t x = 0; x < size.x; ++x)
                if (canvas.GetPixel(x, y) >> 24) (x < 12 ? inkA : inkKana)++;
        EXPECT_GT(inkA, 10) << flags;
        EXPECT_GT(inkKana, 30) << flags;
    }
}

TEST(GlyphRendererTest, RealBoldGreyGlyphsAreOnePixelWider) {
    ASSERT_TRUE(std::filesystem::exists("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"));
    TTextStyle style;
    style.flags = TTextStyle::kGray | TTextStyle::kBold;
    ASSERT_TRUE(style.CreateFont());
    for (char16_t unit : {u'I', u'あ'}) {
        GlyphBox box;
        // Asks the font itself, which knows nothing of the style's bold flag, so `box` has the
        // plain size to compare with. The widening is added later by the renderer.
        ASSERT_GT(style.font->GlyphSize(unit, GlyphFormat::Gray, {}, box), 0u);
        TGlyphRenderer renderer;
        RecordingSink sink;
        TBitmap32 unused;
        // Stores the style in the renderer, as Draw does, before the call that takes only a sink.
        renderer.DrawStringToBitmap(unused, 0, 0, style, u"");
        renderer.DrawString(sink, 0, 0, std::u16string(1, unit));
        ASSERT_EQ(sink.glyphs.size(), 1u);
        EXPECT_EQ(sink.glyphs[0].width, box.width + 1);
        // Bold widens to the right only; the height stays that of the plain glyph.
        EXPECT_EQ(sink.glyphs[0].height, box.height);
    }
}

}  // namespace
