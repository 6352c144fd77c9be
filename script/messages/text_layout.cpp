/*
 * Lays text out one character at a time: PlaceCharacter picks the spot, then AdvanceCharacter
 * moves the pen and decides whether the line closes. Everything remembered between characters sits
 * in the caller's TLayoutPen, so both calls must alternate on the same pen. A wrap leaves hang
 * permissions there for the next placement.
 */
#include "script/messages/text_layout.h"

#include <algorithm>
#include <cstdint>

#include "script/messages/text_attributes.h"

namespace text_layout {

namespace {

// Percent of a size, truncating; 64-bit so that the product cannot overflow.
int64_t PercentOf(int32_t percent, int32_t size) {
    return static_cast<int64_t>(percent) * size / 100;
}

// Pen steps saturate: markup can ask for lines of ten million pixels, and a long document of them
// must not overflow the pen.
int32_t AddSaturated(int32_t a, int32_t b) {
    return static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(a) + b, INT32_MIN, INT32_MAX));
}

}  // namespace

int32_t CellOf(int32_t pitch, int32_t fontSize) {
    // Pitch 100 at size 24 gives 24; a negative pitch gives 1.
    return static_cast<int32_t>(std::clamp<int64_t>(PercentOf(pitch, fontSize), 1, INT32_MAX));
}

int32_t LineStepOf(int32_t lineHeight, int32_t fontSize) {
    return static_cast<int32_t>(std::clamp<int64_t>(PercentOf(lineHeight, fontSize), INT32_MIN, INT32_MAX));
}

int32_t AdvanceOf(char16_t ch, int32_t cell, bool halfWidthSpace) {
    if (ch <= 0x7E || (ch >= 0xFF61 && ch <= 0xFF9F)) return cell / 2;
    if (ch == 0x3000 && halfWidthSpace) return cell / 2;
    return cell;
}

TLayoutRules TLayoutRules::From(const gDocAttr& attrs, int32_t areaWidth, bool halfWidthSpace) {
    TLayoutRules rules;
    rules.cell = CellOf(attrs.LS, attrs.FontSize);
    rules.lineStep = LineStepOf(attrs.LH, attrs.FontSize);
    rules.areaWidth = areaWidth;
    rules.indentLeft = attrs.IndentLeft;
    rules.indent1st = attrs.Indent1st;
    rules.indentHead = attrs.IndentHead;
    rules.indentTail = attrs.IndentTail;
    rules.halfWidthSpace = halfWidthSpace;
    return rules;
}

TPlacement PlaceCharacter(TLayoutPen& pen, char16_t ch) {
    TPlacement placement;
    bool hangs =
        (pen.mayHangWide && Contains(kNoLineStart, ch)) || (pen.mayHangNarrow && Contains(kNarrowHang, ch));
    if (hangs) {
        placement.x = pen.hangX;
        placement.y = pen.hangY;
        placement.hung = true;
    } else {
        placement.x = pen.x;
        placement.y = pen.y;
        pen.justWrapped = false;
    }
    pen.mayHangWide = false;
    pen.mayHangNarrow = false;
    // A hung character pulls the pen back to the closed line, so the wrap that follows steps down
    // one line, not two.
    pen.x = placement.x;
    pen.y = placement.y;
    return placement;
}

void AdvanceCharacter(TLayoutPen& pen, char16_t ch, const TLayoutRules& rules, TPlacement& placement) {
    int32_t cell = std::max(rules.cell, 1);
    pen.x = AddSaturated(pen.x, AdvanceOf(ch, cell, rules.halfWidthSpace));
    // Both sets act before the fit test, so a wrap on this character already uses the new indent;
    // a character in both sets ends with indent1st.
    if (Contains(rules.indentHead, ch)) pen.indent = pen.x;
    if (Contains(rules.indentTail, ch)) pen.indent = rules.indent1st;

    int32_t room = static_cast<int32_t>((static_cast<int64_t>(rules.areaWidth) - pen.x) / cell);
    // With cells of 24 in an area of 240, a pen at 168 leaves 3 cells and the line goes on; at 192
    // it leaves 2 and the line closes.
    if (room >= 3) return;

    pen.hangX = pen.x;
    pen.hangY = pen.y;
    pen.justWrapped = true;
    if (Contains(kNoLineEnd, ch) && room > 0) return;

    // An indentHead character that closes the line has just set the indent to the pen, far right,
    // so the new line falls back to indentLeft.
    pen.x = pen.indent == pen.x ? rules.indentLeft : pen.indent;
    pen.y = AddSaturated(pen.y, rules.lineStep);
    pen.mayHangWide = room > 1;
    pen.mayHangNarrow = room > 0;
    placement.wrapped = true;
}

TPlacement LayoutCharacter(TLayoutPen& pen, char16_t ch, const TLayoutRules& rules) {
    TPlacement placement = PlaceCharacter(pen, ch);
    AdvanceCharacter(pen, ch, rules, placement);
    return placement;
}

bool BreakLine(TLayoutPen& pen, const TLayoutRules& rules) {
    bool moved = false;
    // A break right after a wrap adds no empty row; a second one does move.
    if (!pen.justWrapped) {
        pen.x = pen.x == pen.indent ? rules.indentLeft : pen.indent;
        pen.y = AddSaturated(pen.y, rules.lineStep);
        moved = true;
    }
    pen.justWrapped = false;
    return moved;
}

}  // namespace text_layout
