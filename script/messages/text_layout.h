#pragma once
// Character placement and line breaking of message text. The pen moves by fixed cells (a full-width
// character one cell, a half-width one half a cell); a line is closed early, when fewer than three
// cells remain after a character, so that a following character that may not begin a line
// (kinsoku) can still hang back onto the closed line, and an opening bracket is not left alone at a
// line's end. The message window draws with these rules and the backlog indexes its text with them
// without drawing, each on its own pen.

#include <cstdint>
#include <string_view>

class gDocAttr;

namespace text_layout {

// Characters that may not begin a line (47).
inline constexpr std::u16string_view kNoLineStart =
    u"…‥・ー―～、。，．！？」』）］｝〉》〕】’”〟゛゜ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮ々";
// The full stops and closing brackets that may still hang when only one cell was left (16).
inline constexpr std::u16string_view kNarrowHang = u"。．」』）］｝〉》〕】’”〟゛゜";
// Opening brackets: a line is not broken right after one (12).
inline constexpr std::u16string_view kNoLineEnd = u"「『（［｛〈《〔【‘“〝";

inline bool Contains(std::u16string_view set, char16_t ch) {
    return set.find(ch) != std::u16string_view::npos;
}

// The advance of a full-width character: LS * FontSize / 100, at least 1 (a pitch or size of 0 or
// less from markup would otherwise make the fit test divide by 0).
int32_t CellOf(int32_t pitch, int32_t fontSize);
// The line step: LH * FontSize / 100, also when it is 0 or negative (lines then stay on one row
// or climb); whoever divides by it guards the division.
int32_t LineStepOf(int32_t lineHeight, int32_t fontSize);
// Half a cell for units up to U+007E and the half-width katakana U+FF61-U+FF9F; a full cell for
// U+3000 unless halfWidthSpace (then half); a full cell for the rest.
int32_t AdvanceOf(char16_t ch, int32_t cell, bool halfWidthSpace);

// What the rules read besides the pen.
struct TLayoutRules {
    int32_t cell = 1;       // CellOf, never below 1
    int32_t lineStep = 1;   // LineStepOf: may be 0 or negative
    int32_t areaWidth = 0;  // area right - area left (0 for an empty area)
    int32_t indentLeft = 0;
    int32_t indent1st = 0;
    std::u16string_view indentHead;
    std::u16string_view indentTail;
    bool halfWidthSpace = false;

    // Cell, line step, indents and indent sets of the attributes; the views borrow its strings.
    static TLayoutRules From(const gDocAttr& attrs, int32_t areaWidth, bool halfWidthSpace);
};

// The moving part: pen, wrap indent, the position a hanging character goes back to, and the flags.
struct TLayoutPen {
    int32_t x = 0;
    int32_t y = 0;
    int32_t indent = 0;
    int32_t hangX = 0;
    int32_t hangY = 0;
    bool justWrapped = false;    // the pen stands at a line an automatic wrap began
    bool mayHangWide = false;    // two cells were left: any no-line-start character may hang
    bool mayHangNarrow = false;  // one cell was left: only kNarrowHang characters may hang
};

// Where a character goes and what its advance did.
struct TPlacement {
    int32_t x = 0;
    int32_t y = 0;
    bool hung = false;     // placed at the hang position, on the closed line
    bool wrapped = false;  // the pen moved to a new line after the character
};

// Step one of placing: the hang test. Returns the position; clears both hang permissions, and
// clears justWrapped unless the character hangs. The pen is set to the position.
TPlacement PlaceCharacter(TLayoutPen& pen, char16_t ch);
// The rest of placing, after drawing: the advance, the wrap indent of IndentHead / IndentTail, and
// the fit test that closes a line with fewer than three cells left. Sets placement.wrapped.
void AdvanceCharacter(TLayoutPen& pen, char16_t ch, const TLayoutRules& rules, TPlacement& placement);
// Both steps for a character that is not drawn (the backlog index).
TPlacement LayoutCharacter(TLayoutPen& pen, char16_t ch, const TLayoutRules& rules);
// An explicit line break: moves to the next line unless an automatic wrap just did; clears
// justWrapped. True when the pen moved.
bool BreakLine(TLayoutPen& pen, const TLayoutRules& rules);

}  // namespace text_layout
