#pragma once
// gDocAttr: the text attributes of a message window: the pen, the character pitch and line height,
// the indents, the font face, style bits, size and colours, and the two character sets that steer
// the wrap indent. A message window is a gDocAttr (its current attributes) and keeps a second one
// with the attributes in force where its document begins, so the document can be rendered again
// from scratch.

#include <cstdint>
#include <string>

class TStateArchive;

// Shadow and outline colour for a text colour: light and middle colours get an almost black
// shadow ((c >> 5) & 0x070707), very dark ones (no bit of 0xF0F0F0) a light grey 0xF0F0F0.
constexpr uint32_t ShadowColorOf(uint32_t colour) {
    return (colour & 0xF0F0F0) != 0 ? (colour >> 5) & 0x070707 : 0xF0F0F0;
}

class gDocAttr {
  public:
    // FontAttr bits.
    static constexpr uint32_t kBold = 0x001;
    static constexpr uint32_t kItalic = 0x002;
    static constexpr uint32_t kUnderline = 0x004;
    static constexpr uint32_t kStrikeOut = 0x008;
    static constexpr uint32_t kOutline = 0x010;   // glyph first drawn in BkCol at its four neighbours
    static constexpr uint32_t kShadow = 0x020;    // glyph first drawn in BkCol two pixels right and down
    static constexpr uint32_t kTextBold = 0x100;  // added when applied while "TextBold" is on; never stored
    static constexpr uint32_t kAttr200 = 0x200;   // the text style's flag 0x200 (grey glyphs)

    // Defaults.
    static constexpr int32_t kDefaultPitch = 100;
    static constexpr int32_t kDefaultLineHeight = 140;
    static constexpr uint32_t kDefaultFontAttr = 0x220;
    static constexpr int32_t kDefaultFontSize = 24;
    static constexpr uint32_t kDefaultColor = 0xFFFFFFFF;

    gDocAttr();
    virtual ~gDocAttr();
    gDocAttr(const gDocAttr& other);
    gDocAttr& operator=(const gDocAttr& other);

    // Ruby room above a line: min(LH - 100, 50) * FontSize / 100, truncating (may be negative).
    static int32_t RubyHeightOf(int32_t lineHeight, int32_t fontSize);
    int32_t RubyHeight() const { return RubyHeightOf(LH, FontSize); }

    // FontAttr.
    virtual uint32_t GetFontAttr() const { return FontAttr; }
    // FontAttr & mask.
    virtual uint32_t TestFontAttr(uint32_t mask) const { return FontAttr & mask; }
    // Sets (on) or clears the mask bits of FontAttr.
    virtual void SetFontAttrBits(uint32_t mask, bool on);
    // FontAttr := value.
    virtual void SetFontAttr(uint32_t value);
    // False exactly when every field has its default (the pen at the start of a document included).
    virtual bool IsNotDefault() const;
    // Every field to its default, then X := Indent1st, Y := ruby height, Indent := Indent1st.
    virtual void SetDefaults();
    // Copies every field, Indent included.
    virtual void CopyFrom(const gDocAttr& other);
    // Section "gDocAttr" in both directions (throws TError on a broken archive while loading).
    virtual void Serialize(TStateArchive& archive);

    // Fields (public: the message commands and the backlog read and set them directly).
    int32_t X = 0;                    // pen x relative to the left of the message area
    int32_t Y = 0;                    // pen y (top of the line) relative to the top of the message area
    int32_t LS = kDefaultPitch;       // character pitch, percent of FontSize
    int32_t LH = kDefaultLineHeight;  // line height, percent of FontSize
    int32_t IndentLeft = 0;           // x of a new line when the wrap indent cannot be used
    int32_t IndentRight = 0;          // kept and saved; layout does not read it
    int32_t Indent1st = 0;            // x of a document's first line and the indent after an IndentTail char
    std::u16string Font;              // face; empty: the "Font" setting
    uint32_t FontAttr = kDefaultFontAttr;
    int32_t FontSize = kDefaultFontSize;
    uint32_t Color = kDefaultColor;                 // ARGB
    uint32_t BkCol = ShadowColorOf(kDefaultColor);  // ARGB shadow and outline colour
    std::u16string IndentHead;  // after one of these characters the wrap indent moves to the pen
    std::u16string IndentTail;  // after one of these the wrap indent returns to Indent1st
    int32_t Indent = 0;         // the wrap indent
};
