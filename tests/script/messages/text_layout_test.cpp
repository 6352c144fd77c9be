/*
 * Drives the character layout with a pen and a fixed set of rules, checking where each character
 * lands and where the pen stands afterwards. The rules are derived once from the attributes and an
 * area width, while the pen carries the position, the wrap indent and the line state from one call
 * to the next. A line is closed as soon as a character leaves too little room, before the next one
 * is known, so that next character may still be pulled back onto the closed line. Explicit line
 * breaks use the same pen and take account of such a wrap.
 */
#include "script/messages/text_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/messages/text_attributes.h"

namespace {

using text_layout::TLayoutPen;
using text_layout::TLayoutRules;
using text_layout::TPlacement;

// Size 24 at pitch 100 and line height 140: cells of 24, lines of 33, ten cells across.
TLayoutRules TenCells() {
    // The defaults give 24 * 100 / 100 = 24 for the cell and 24 * 140 / 100 = 33 for the line
    // step, the fraction being dropped.
    gDocAttr attrs;
    return TLayoutRules::From(attrs, 240, false);
}

// The pen is the caller's and is left after the last character, so a test can set its start and
// inspect its end. The result has one placement per character, with the same index as the text.
std::vector<TPlacement> LayOut(TLayoutPen& pen, std::u16string_view text, const TLayoutRules& rules) {
    std::vector<TPlacement> out;
    for (char16_t ch : text) out.push_back(text_layout::LayoutCharacter(pen, ch, rules));
    return out;
}

TEST(TextLayout, DerivedCellNeverDropsBelowOneTheLineStepFollowsItsFormula) {
    EXPECT_EQ(text_layout::CellOf(100, 24), 24);
    EXPECT_EQ(text_layout::CellOf(50, 30), 15);
    EXPECT_EQ(text_layout::CellOf(0, 24), 1);
    EXPECT_EQ(text_layout::CellOf(-100, 24), 1);
    EXPECT_EQ(text_layout::CellOf(100, 0), 1);
    EXPECT_EQ(text_layout::LineStepOf(140, 24), 33);
    EXPECT_EQ(text_layout::LineStepOf(0, 24), 0);
    EXPECT_EQ(text_layout::LineStepOf(-50, 24), -12);
    EXPECT_EQ(text_layout::LineStepOf(140, 0), 0);

    // A pitch of 0 lays out with one-pixel cells instead of dividing by 0.
    gDocAttr attrs;
    // The cell is held at 1, so the two full-width characters move the pen by 1 each and leave it
    // at 2, far from the edge of 240.
    attrs.LS = 0;
    TLayoutRules rules = TLayoutRules::From(attrs, 240, false);
    TLayoutPen pen;
    LayOut(pen, u"あい", rules);
    EXPECT_EQ(pen.x, 2);
    EXPECT_EQ(pen.y, 0);
}

TEST(TextLayout, AdvancesByHalfOrFullCells) {
    struct Case {
        char16_t ch;
        bool halfWidthSpace;
        int32_t advance;
    } cases[] = {
        {u'A', false, 12},      {u'~', false, 12},      {u'\x7F', false, 24},
        {u'\xFF61', false, 12}, {u'\xFF9F', false, 12}, {u'\xFFA0', false, 24},
        {u'あ', false, 24},     {u'\x3000', false, 24}, {u'\x3000', true, 12},
    };
    for (const Case& c : cases) {
        gDocAttr attrs;
        // A width of 2400 is a hundred cells, so no wrap can disturb the pen and its x is exactly
        // the advance of the one character. Half cells go to ASCII up to '~' and to 0xFF61-0xFF9F;
        // 0x3000 joins them when the flag is set.
        TLayoutRules rules = TLayoutRules::From(attrs, 2400, c.halfWidthSpace);
        TLayoutPen pen;
        text_layout::LayoutCharacter(pen, c.ch, rules);
        EXPECT_EQ(pen.x, c.advance) << std::hex << static_cast<int>(c.ch);
    }
}

// The second character's placement after the first closed a line (or not).
TEST(TextLayout, KinsokuHangingAndOpeningBrackets) {
    struct Case {
        const char* what;
        int32_t startX;
        char16_t first;
        char16_t second;
        int32_t x;
        int32_t y;
        bool hung;
    } cases[] = {
        {"two cells left: small tsu hangs", 168, u'あ', u'っ', 192, 0, true},
        {"one cell left: small tsu starts the line", 192, u'あ', u'っ', 0, 33, false},
        {"two cells left: full stop hangs", 168, u'あ', u'。', 192, 0, true},
        {"one cell left: full stop hangs", 192, u'あ', u'。', 216, 0, true},
        {"one cell left: closing bracket hangs", 192, u'あ', u'」', 216, 0, true},
        {"plain character wraps", 168, u'あ', u'い', 0, 33, false},
        {"opening bracket, two cells left: no break", 168, u'「', u'あ', 192, 0, false},
        {"opening bracket, one cell left: no break", 192, u'「', u'あ', 216, 0, false},
        {"opening bracket, no cell left: breaks", 216, u'「', u'あ', 0, 33, false},
        {"room enough: nothing happens", 0, u'あ', u'っ', 24, 0, false},
    };
    const TLayoutRules rules = TenCells();
    for (const Case& c : cases) {
        TLayoutPen pen;
        // The cells left are counted after the first character: from 168 it moves the pen to 192,
        // leaving 48 of 240, or two cells; from 192 it leaves one.
        pen.x = c.startX;
        text_layout::LayoutCharacter(pen, c.first, rules);
        TPlacement placement = text_layout::LayoutCharacter(pen, c.second, rules);
        EXPECT_EQ(placement.x, c.x) << c.what;
        EXPECT_EQ(placement.y, c.y) << c.what;
        EXPECT_EQ(placement.hung, c.hung) << c.what;
    }
}

TEST(TextLayout, HungCharacterWrapsAgainFromTheClosedLine) {
    const TLayoutRules rules = TenCells();
    TLayoutPen pen;
    pen.x = 168;
    // The small tsu goes back to x 192 on the first line, and the line is then closed again. The
    // step is not counted twice, so the third character is at y 33 and not 66.
    auto placed = LayOut(pen, u"あっい", rules);
    EXPECT_TRUE(placed[1].hung);
    EXPECT_TRUE(placed[1].wrapped);
    EXPECT_EQ(placed[2].x, 0);
    EXPECT_EQ(placed[2].y, 33);
}

TEST(TextLayout, IndentHeadAndTailSteerTheWrapIndent) {
    gDocAttr attrs;
    attrs.IndentHead = u"「";
    attrs.IndentTail = u"」";
    const TLayoutRules rules = TLayoutRules::From(attrs, 240, false);
    TLayoutPen pen;
    // The bracket has index 0, the twelve characters follow at 1 to 12, the closing bracket is 13
    // and the last three are 14 to 16. The bracket fills 0 to 24, which makes 24 the wrap indent.
    std::u16string text = u"「" + std::u16string(12, u'あ') + u"」" + std::u16string(3, u'い');
    auto placed = LayOut(pen, text, rules);
    struct Expect {
        size_t index;
        int32_t x;
        int32_t y;
    } expects[] = {
        {0, 0, 0},                     // the bracket
        {7, 168, 0},                   // the last on the first line
        {8, 24, 33},                   // the continuation starts under the character after the bracket
        {12, 120, 33}, {13, 144, 33},  // the closing bracket returns the indent to Indent1st
        {14, 168, 33}, {15, 0, 66},    // so the next line starts at 0
    };
    // Index 7 moves the pen to 192 and closes the line, so index 8 starts at 24; from there index
    // 14 reaches 168 and closes the second line in turn.
    for (const Expect& e : expects) {
        EXPECT_EQ(placed[e.index].x, e.x) << e.index;
        EXPECT_EQ(placed[e.index].y, e.y) << e.index;
    }
}

TEST(TextLayout, LineBreaks) {
    gDocAttr attrs;
    attrs.IndentLeft = 10;
    TLayoutRules rules = TLayoutRules::From(attrs, 240, false);

    // Right after an automatic wrap a break adds no empty line; the next one does.
    TLayoutPen pen;
    pen.x = 168;
    text_layout::LayoutCharacter(pen, u'あ', rules);
    EXPECT_EQ(pen.y, 33);
    // The automatic wrap has already moved the pen down, so this break is absorbed and returns
    // false. That happens once per wrap: the next call steps from 33 to 66.
    EXPECT_FALSE(text_layout::BreakLine(pen, rules));
    EXPECT_EQ(pen.y, 33);
    EXPECT_TRUE(text_layout::BreakLine(pen, rules));
    EXPECT_EQ(pen.y, 66);

    struct Case {
        int32_t x;
        int32_t indent;
        int32_t newX;
    } cases[] = {
        {24, 24, 10},  // at the wrap indent: IndentLeft
        {50, 24, 24},  // elsewhere: the wrap indent
        {0, 0, 10},
    };
    for (const Case& c : cases) {
        TLayoutPen p;
        p.x = c.x;
        p.indent = c.indent;
        // A fresh pen has no automatic wrap behind it, so the break always moves down by 33 here
        // and just the new x depends on the row.
        text_layout::BreakLine(p, rules);
        EXPECT_EQ(p.x, c.newX);
        EXPECT_EQ(p.y, 33);
    }
}

TEST(TextLayout, AnEmptyAreaStillAdvancesAndWraps) {
    gDocAttr attrs;
    const TLayoutRules rules = TLayoutRules::From(attrs, 0, false);
    TLayoutPen pen;
    // With a width of 0 no character fits, yet each is placed once and then closes its line, so y
    // goes 0, 33, 66 without looping in search of room.
    auto placed = LayOut(pen, u"あいう", rules);
    EXPECT_EQ(placed[0].y, 0);
    EXPECT_EQ(placed[1].x, 0);
    EXPECT_EQ(placed[1].y, 33);
    EXPECT_EQ(placed[2].y, 66);
}

}  // namespace
