/*
 * Hands out sprites from a fixed array by advancing a cursor, and holds the process-wide pointer
 * through which labels reach the pool.
 */
#include "game/ui/text_sprite_pool.h"

#include "graphics/text/text_sprite.h"

namespace {

TextSpritePool* gPool = nullptr;

}  // namespace

TextSpritePool::TextSpritePool() : sprites_(std::make_unique<TTextSprite[]>(kSize)) {}

TextSpritePool::~TextSpritePool() {
    // A pool registered later stays in place when an older one is destroyed.
    if (gPool == this) gPool = nullptr;
}

TTextSprite* TextSpritePool::Next(TTextStyle* style) {
    if (cursor_ >= kSize) return nullptr;
    TTextSprite* sprite = &sprites_[cursor_++];
    sprite->SetStyle(style);
    return sprite;
}

TTextSprite& TextSpritePool::At(size_t index) {
    return sprites_[index];
}

void RegisterTextSpritePool(TextSpritePool* pool) {
    gPool = pool;
}

TextSpritePool* GetTextSpritePool() {
    return gPool;
}
