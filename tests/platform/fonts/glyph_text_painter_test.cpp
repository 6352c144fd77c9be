/*
 * Draws short texts on small in-memory canvases and compares the pixels or the measured widths.
 * Each test creates its own painter of height 14 and stops if it gets null. The pixel comparisons
 * go through one helper that copies the whole canvas out, so two drawings can be compared as plain
 * vectors.
 */
#include "platform/fonts/glyph_text_painter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace platform {
namespace {

// The pixels one character leaves on a white canvas.
std::vector<uint32_t> Drawn(const TextPainter& painter, std::u16string_view text) {
    Canvas canvas(32, 32, 0xFFFFFFFF);
    painter.Draw(canvas, 2, 2, text, 0xFF000000);
    return std::vector<uint32_t>(canvas.Pixels(), canvas.Pixels() + 32 * 32);
}

TEST(GlyphTextPainterTest, JapaneseCharactersDrawAsThemselvesNotAsOneBox) {
    std::unique_ptr<GlyphTextPainter> painter = GlyphTextPainter::Create(14);
    ASSERT_NE(painter, nullptr) << "no Japanese face installed";
    const std::vector<uint32_t> blank(32 * 32, 0xFFFFFFFF);
    const std::vector<uint32_t> first = Drawn(*painter, u"要");
    const std::vector<uint32_t> second = Drawn(*painter, u"結");
    // Needed beside the next check, which would also pass if just one of the two characters left
    // the canvas blank.
    EXPECT_NE(first, blank);
    EXPECT_NE(first, second);
    // The built-in face draws both as the same box.
    EXPECT_EQ(Drawn(BuiltinTextPainter(), u"要"), Drawn(BuiltinTextPainter(), u"結"));
}

TEST(GlyphTextPainterTest, HalfWidthCharactersTakeHalfACell) {
    std::unique_ptr<GlyphTextPainter> painter = GlyphTextPainter::Create(14);
    ASSERT_NE(painter, nullptr);
    const int32_t cell = painter->LineHeight();
    EXPECT_EQ(painter->Measure(u"a"), cell / 2);
    // Widths add up without extra spacing: a cell of 14 would give 7 + 14 = 21.
    EXPECT_EQ(painter->Measure(u"aあ"), cell / 2 + cell);
    EXPECT_EQ(painter->Measure(u"ｱ"), cell / 2);
}

TEST(GlyphTextPainterTest, DrawingStaysInsideTheCanvas) {
    std::unique_ptr<GlyphTextPainter> painter = GlyphTextPainter::Create(14);
    ASSERT_NE(painter, nullptr);
    Canvas canvas(8, 8, 0xFFFFFFFF);
    // Starting at -5 crosses the top and left edges of the 8x8 canvas; starting at 6 crosses the
    // bottom and right ones.
    painter->Draw(canvas, -5, -5, u"要結束遊戲", 0xFF000000);
    painter->Draw(canvas, 6, 6, u"要結束遊戲", 0xFF000000);
    SUCCEED();  // the sanitizers report any write outside
}

}  // namespace
}  // namespace platform
