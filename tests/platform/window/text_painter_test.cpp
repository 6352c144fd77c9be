/*
 * Measures and draws text with the built-in face on small canvases and checks single pixels
 * against known positions. The last test swaps in another painter through the global setting that
 * CurrentTextPainter reads, and takes it out again.
 */
#include "platform/window/text_painter.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

constexpr uint32_t kBack = 0xFF000000;
constexpr uint32_t kInk = 0xFFFFFFFF;

TEST(TextPainterTest, BuiltinFaceMeasuresHalfAndFullWidthCells) {
    const TextPainter& p = BuiltinTextPainter();
    EXPECT_EQ(p.LineHeight(), 13);
    struct Case {
        std::u16string_view text;
        int32_t width;
    };
    // A half-width cell is 6 pixels and a full-width one 12, so "a漢b" is 6 + 12 + 6 = 24.
    // Half-width katakana count 6 each, and a surrogate pair counts as one full cell, not two.
    const Case cases[] = {
        {u"", 0}, {u"AB", 12}, {u"ＡＢ", 24}, {u"漢字", 24}, {u"ｱｲ", 12}, {u"a漢b", 24}, {u"\U0001F600", 12},
    };
    for (const auto& c : cases) EXPECT_EQ(p.Measure(c.text), c.width);
}

TEST(TextPainterTest, GlyphsLandAtTheExpectedPlace) {
    Canvas canvas(40, 30, kBack);
    BuiltinTextPainter().Draw(canvas, 10, 5, u"A", kInk);
    // 'A': top row .###. three rows below the cell top, full bar on the fifth glyph row.
    EXPECT_EQ(canvas.At(10, 8), kBack);
    EXPECT_EQ(canvas.At(11, 8), kInk);
    EXPECT_EQ(canvas.At(13, 8), kInk);
    EXPECT_EQ(canvas.At(14, 8), kBack);
    for (int x = 10; x <= 14; ++x) EXPECT_EQ(canvas.At(x, 12), kInk) << x;
    EXPECT_EQ(canvas.At(15, 12), kBack);
    int inked = 0;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) inked += canvas.At(x, y) == kInk;
    }
    // Counting over the whole canvas catches stray ink: 3 pixels in the top row, 5 in the bar and
    // 10 in the remaining rows.
    EXPECT_EQ(inked, 18);
}

TEST(TextPainterTest, FullWidthFormsAndOtherCharacters) {
    Canvas a(30, 20, kBack), b(30, 20, kBack);
    BuiltinTextPainter().Draw(a, 0, 0, u"Ａ", kInk);
    // The full-width letter uses the ASCII glyph centred in its cell, (12 - 6) / 2 = 3 pixels to
    // the right.
    BuiltinTextPainter().Draw(b, 3, 0, u"A", kInk);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 30; ++x) ASSERT_EQ(a.At(x, y), b.At(x, y)) << x << "," << y;
    }
    // A character without a glyph is drawn as an outline from (1, 2) to (10, 11).
    Canvas box(30, 20, kBack);
    BuiltinTextPainter().Draw(box, 0, 0, u"漢", kInk);
    EXPECT_EQ(box.At(1, 2), kInk);
    EXPECT_EQ(box.At(10, 11), kInk);
    EXPECT_EQ(box.At(11, 11), kBack);
    EXPECT_EQ(box.At(5, 7), kBack) << "a hollow box";
}

TEST(TextPainterTest, DrawingStaysInsideTheClip) {
    Canvas canvas(40, 20, kBack);
    // The right edge is exclusive: x = 11 may be painted, x = 12 may not. Six letters would be 36
    // pixels wide, and the fill reaches past the canvas on all sides.
    canvas.SetClip({0, 0, 12, 20});
    BuiltinTextPainter().Draw(canvas, 0, 0, u"MMMMMM", kInk);
    canvas.Fill({-5, -5, 100, 100}, kInk);
    for (int y = 0; y < 20; ++y) {
        for (int x = 12; x < 40; ++x) ASSERT_EQ(canvas.At(x, y), kBack);
    }
    EXPECT_EQ(canvas.At(0, 0), kInk);
}

TEST(TextPainterTest, InstalledPainterReplacesTheBuiltinOne) {
    struct Wide final : TextPainter {
        int32_t LineHeight() const override { return 30; }
        int32_t Measure(std::u16string_view t) const override { return static_cast<int32_t>(t.size()) * 20; }
        void Draw(Canvas&, int32_t, int32_t, std::u16string_view, uint32_t) const override {}
    } wide;
    SetTextPainter(&wide);
    EXPECT_EQ(CurrentTextPainter().Measure(u"ab"), 40);
    // Null brings the built-in painter back. Without this the setting would keep pointing to a
    // local object that is gone.
    SetTextPainter(nullptr);
    EXPECT_EQ(CurrentTextPainter().Measure(u"ab"), 12);
}

}  // namespace
}  // namespace platform
