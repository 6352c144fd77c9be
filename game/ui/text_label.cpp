/*
 * Splits a text at its line feeds and queues one pooled sprite per line in the current screen. The
 * setters store values that DrawText passes on, so a new position or colour shows at the next
 * draw. Nothing is drawn until a pool is registered and a screen is current.
 */
#include "game/ui/text_label.h"

#include "game/ui/text_sprite_pool.h"
#include "graphics/display/layer_container.h"
#include "graphics/text/text_sprite.h"

void TextLabel::SetPos(float x, float y) {
    x_ = static_cast<int32_t>(x);
    y_ = static_cast<int32_t>(y);
}

void TextLabel::SetSize(int32_t size) {
    style_.size = size;
    style_.fontDirty = true;
}

void TextLabel::SetColour(int32_t r, int32_t g, int32_t b) {
    const auto channel = [](int32_t v) { return static_cast<uint32_t>(v) & 0xFFu; };
    colour_ = 0xFF000000u | (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

void TextLabel::SetColour(float r, float g, float b) {
    // Fractions are cut off, so 0.5 gives 127. Values above 1 wrap in the integer form: 257
    // becomes 1.
    SetColour(static_cast<int32_t>(r * 255.0f), static_cast<int32_t>(g * 255.0f),
              static_cast<int32_t>(b * 255.0f));
}

void TextLabel::SetFontSize(int32_t size) {
    style_.SetFont(kFaceName, size);
    style_.fontDirty = false;
    lineHeight_ = size;
}

void TextLabel::DrawText(std::u16string_view text) {
    if (!visible_) return;
    TextSpritePool* pool = GetTextSpritePool();
    TScreenLayers* screen = TScreenLayers::Current();
    if (!pool || !screen) return;
    int32_t offset = 0;
    for (;;) {
        TTextSprite* sprite = pool->Next(&style_);
        if (!sprite) return;
        const size_t feed = text.find(u'\n');
        // On the last line feed is npos, which substr takes as the rest of the text.
        sprite->SetText(text.substr(0, feed));
        // With Y 100, size 20 and line height 24 the tops are 80, 104 and 128. SetSize leaves the
        // line height alone, and while that is 0 the lines fall on one another.
        sprite->SetPosition(x_, y_ - style_.size + offset);
        sprite->SetColor(colour_);
        sprite->SetOpacity(static_cast<uint32_t>(opacity_));
        screen->AddBackTo(layer_, sprite);
        if (feed == std::u16string_view::npos) return;
        text.remove_prefix(feed + 1);
        offset += lineHeight_;
    }
}
