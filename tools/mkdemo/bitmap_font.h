#pragma once
// The demo's label font: 5 x 7 cells of our own drawing for the capital letters, the digits and a
// few signs, so the labels in the generated pictures come out the same on every machine (the
// system's font faces differ between machines). Small letters draw as capitals; a character
// without a cell draws as a blank.

#include <cstdint>
#include <string_view>

namespace mkdemo {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
// The pen advance of one character, a column of space included.
constexpr int kGlyphAdvance = kGlyphWidth + 1;

// Whether the pixel (x, y) of the character's cell is set.
bool GlyphPixel(char character, int x, int y);

// The width in pixels of the text at the scale (the last character's space column left out).
int TextWidth(std::string_view text, int scale);

}  // namespace mkdemo
