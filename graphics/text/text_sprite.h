#pragma once
// Text shown as sprites.
//
// - TTextSprite: a sprite whose picture is its own rendered text. It keeps a style (borrowed), the
//   colours and the text, and renders the picture again only when one of them changed or the
//   style's font was made anew; drawing goes through the picture-sprite face it shares with SprObj.
// - TImageText: a string drawn from per-character pictures of a character set instead of a font;
//   TFormattedImageText adds a number formatted into the text.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "graphics/display/graphic_object.h"
#include "graphics/display/surface_sprite.h"
#include "graphics/text/glyph_renderer.h"

class TBitmap32;
class TTextStyle;

class TTextSprite : public TGlyphRenderer, public SprObj {
  public:
    TTextSprite();
    ~TTextSprite() override;
    TTextSprite(const TTextSprite&) = delete;
    TTextSprite& operator=(const TTextSprite&) = delete;

    // The text part.
    virtual TTextStyle* GetStyle() const { return style_; }
    virtual void GetColors(uint32_t& textColor, uint32_t& edgeColor) const {
        textColor = textColor_;
        edgeColor = edgeColor_;
    }
    virtual uint32_t GetColor() const { return textColor_; }
    virtual uint32_t GetEdgeColor() const { return edgeColor_; }
    virtual bool IsDirty() const { return dirty_; }
    virtual const std::u16string& GetText() const { return text_; }
    virtual void SetDirty() { dirty_ = true; }
    // A new style brings its own colours.
    virtual void SetStyle(TTextStyle* style);
    virtual void SetColor(uint32_t colour);
    virtual void SetColors(uint32_t textColor, uint32_t edgeColor);
    virtual void SetEdgeColor(uint32_t colour);
    virtual void SetText(std::u16string_view text);
    // Style, colours, text and dirty flag of the other, then Update.
    virtual void CopyFrom(const TTextSprite& other);
    // Renders the text into the picture when it changed since the last rendering (or the style's
    // font was made anew). Without a style nothing happens.
    virtual void Update();

    // The picture part: Update, then the picture drawn with its top-left corner at (x, y).
    virtual void Draw(TBitmap32& target, int32_t x, int32_t y);

    // The face. Draw is the picture part's Draw at the face's position (visibility is left to the
    // layers); DrawWithAlpha brings the picture up to date first.
    void Draw(TBitmap32& target) override { Draw(target, GetX(), GetY()); }
    void DrawWithAlpha(TBitmap32& target, uint32_t alpha) override;
    // Renders first, like every other draw of the sprite.
    void DrawToScreenSurface(platform::DisplaySurface& surface) override;
    // Another text sprite with the same text, colours and style.
    bool IsSameKind(const TGraphicObject& other) const override;
    int16_t GetKind() const override { return kKindText; }
    // A separate text sprite with its own copy of the picture and the same sprite state.
    std::unique_ptr<TGraphicObject> Clone() const override;

  private:
    // Binds the owned picture when the picture part shows anything else.
    void BindPicture();

    TTextStyle* style_ = nullptr;
    // The font the picture was last rendered with: its address and serial (a new font may sit at
    // the address of the old one).
    const void* renderedFont_ = nullptr;
    uint32_t renderedSerial_ = 0;
    uint32_t textColor_ = 0xFFFFFFFF;
    uint32_t edgeColor_ = 0xFF000000;
    std::u16string text_;
    bool dirty_ = true;
    std::unique_ptr<TBitmap32> picture_;
};

// What TImageText draws its characters from: one picture sprite per printable ASCII character.
class TImageCharacterSet {
  public:
    virtual ~TImageCharacterSet() = default;
    // The size of one character's picture.
    virtual TPoint CellSize() const = 0;
    // The step from one character's position to the next.
    virtual TPoint Advance() const = 0;
    // The sprite of character index 0-95 (the code minus 32); null when the set has none.
    virtual TSurfaceSprite* Character(int32_t index) = 0;
};

class TImageText : public TGraphicObject {
  public:
    TImageText() = default;
    ~TImageText() override = default;

    // ((n - 1) advances + one cell) for n characters, an empty text included (one advance short of
    // a cell); (0, 0) without a set.
    TPoint GetSize() const override;
    // The size follows from the text.
    void SetSize(int32_t, int32_t) override {}
    using TGraphicObject::SetSize;
    // Characters 32-127 from the set at the given alpha; every character advances, drawn or not.
    void Draw(TBitmap32& target) override;
    int16_t GetKind() const override { return kKindImageText; }

    virtual TImageCharacterSet* GetCharacterSet() const { return set_; }
    virtual uint32_t GetAlpha() const { return alpha_; }
    virtual void SetCharacterSet(TImageCharacterSet* set) { set_ = set; }
    virtual void SetText(std::u16string_view text) { text_ = std::u16string(text); }
    virtual void SetAlpha(uint32_t alpha) { alpha_ = alpha; }
    // No character set, alpha 255.
    virtual void Reset();
    const std::u16string& GetText() const { return text_; }

  private:
    TImageCharacterSet* set_ = nullptr;
    std::u16string text_;
    uint32_t alpha_ = 255;
};

// How many integer conversions a printf-style format holds; -1 when it also holds a conversion
// that would take an argument of another kind (text, floating point, character, pointer, or a
// width or precision given as *).
int32_t CountIntegerConversions(std::u16string_view format);

class TFormattedImageText : public TImageText {
  public:
    int16_t GetKind() const override { return kKindFormattedImageText; }
    // The text becomes the format applied to the value, as printf applies it. A format with at most
    // one integer conversion and no other conversion taking an argument is applied ("100%%" gives
    // "100%"); a format that would read a second argument, or one of another kind, leaves the text
    // as it was and returns false.
    virtual bool SetNumber(int32_t value, std::u16string_view format);
};
