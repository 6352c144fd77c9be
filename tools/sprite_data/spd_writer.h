#pragma once
// A builder of SPD sprite-definition files for tests, fuzz seeds and the demo: textures as image
// specifier texts, characters of chip lines, animations of step lines, all written as the text that
// stands in the file ("time,3,0", "1, 10, 20, 0, 0, 32, 32"), so edge cases are written as they
// would be found. The text is rendered with CR LF line ends, and as file bytes in UTF-16LE after
// the byte-order mark.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct SpdFixtureCharacter {
    // "Chip%d" values, in order.
    std::vector<std::u16string> chips;
    // The "numChip" value as written; empty writes the number of chips.
    std::u16string numChip;
};

struct SpdFixtureAnimation {
    // "Step%d" values, in order.
    std::vector<std::u16string> steps;
    // Written as "comment" when not empty.
    std::u16string comment;
};

struct SpdFixture {
    std::u16string kind = u"WSD";
    // "File%d" values (image specifiers), in order.
    std::vector<std::u16string> textures;
    std::vector<SpdFixtureCharacter> characters;
    std::vector<SpdFixtureAnimation> animations;
    // The counts as written in "FileInfo"; empty writes the length of the list.
    std::u16string numTexture;
    std::u16string numCharactor;
    std::u16string numAnimation;
    // Lines written before the "FileInfo" header, and lines written after everything else.
    std::vector<std::u16string> leadingLines;
    std::vector<std::u16string> extraLines;
};

// "t,x,y,left,top,width,height".
std::u16string SpdChipValue(int32_t texture, int32_t x, int32_t y, int32_t left, int32_t top, int32_t width,
                            int32_t height);

// The file's text, each line ended by CR LF, without the byte-order mark.
std::u16string RenderSpdText(const SpdFixture& fixture);
// The file's bytes: the text in UTF-16LE after FF FE.
std::string RenderSpdFile(const SpdFixture& fixture);
