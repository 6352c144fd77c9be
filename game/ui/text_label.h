#pragma once
// TextLabel: a text a game screen draws anew every frame. It keeps a font style, a position (Y is
// the bottom of the first line), a colour, an opacity and a line height, and draws one text sprite
// of the application's per-frame pool (text_sprite_pool.h) per line into its layer of the screen.

#include <cstdint>
#include <string_view>

#include "graphics/text/text_style.h"

class TextLabel {
  public:
    // The face the game's labels use.
    static constexpr std::u16string_view kFaceName = u"MS UI Gothic";

    TextLabel() = default;
    virtual ~TextLabel() = default;
    TextLabel(const TextLabel&) = delete;
    TextLabel& operator=(const TextLabel&) = delete;

    virtual bool IsVisible() const { return visible_; }
    virtual void SetVisible(bool visible) { visible_ = visible; }
    virtual void SetLayer(float layer) { layer_ = static_cast<int32_t>(layer); }
    virtual void SetPos(float x, float y);
    // The font size alone; the font is made again when next used.
    virtual void SetSize(int32_t size);
    virtual void SetColourWord(uint32_t colour) { colour_ = colour; }
    // Opaque; each channel modulo 256.
    virtual void SetColour(int32_t r, int32_t g, int32_t b);
    // Channels 0-1.
    virtual void SetColour(float r, float g, float b);
    // 0-1 as 0-255.
    virtual void SetOpacity(float opacity) { opacity_ = static_cast<int32_t>(opacity * 255.0f); }
    virtual void SetLineHeight(float height) { lineHeight_ = static_cast<int32_t>(height); }
    // The game's face at that size; the line height becomes the size.
    virtual void SetFontSize(int32_t size);
    // One sprite per line (lines end at U+000A; a trailing one leaves an empty last line), the first
    // with its top at Y - the font size, each next one LineHeight lower. Lines beyond what the
    // frame's pool has left are not drawn.
    virtual void DrawText(std::u16string_view text);
    virtual void OnHook() {}

    TTextStyle& GetStyle() { return style_; }
    int32_t GetX() const { return x_; }
    int32_t GetY() const { return y_; }
    int32_t GetLayer() const { return layer_; }
    uint32_t GetColour() const { return colour_; }
    int32_t GetOpacity() const { return opacity_; }
    int32_t GetLineHeight() const { return lineHeight_; }

  private:
    bool visible_ = true;
    int32_t layer_ = 0;
    TTextStyle style_;
    int32_t x_ = 0;
    int32_t y_ = 0;
    uint32_t colour_ = 0;
    int32_t opacity_ = 255;
    int32_t lineHeight_ = 0;
};
