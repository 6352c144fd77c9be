#pragma once
// The per-frame pool of text sprites the game's text labels draw with: 512 sprites made once, a
// cursor the application's frame step puts back to the first sprite every frame, and one sprite
// taken per drawn line. Texts are not cached; a label draws its lines again every frame.
//
// The pool never hands out more than it holds: once every sprite of a frame is taken, Next answers
// null and further lines of that frame are not drawn.

#include <cstddef>
#include <memory>

class TTextSprite;
class TTextStyle;

class TextSpritePool {
  public:
    static constexpr size_t kSize = 512;

    TextSpritePool();
    ~TextSpritePool();
    TextSpritePool(const TextSpritePool&) = delete;
    TextSpritePool& operator=(const TextSpritePool&) = delete;

    // The next free sprite, given `style`; null when the frame has taken all of them.
    TTextSprite* Next(TTextStyle* style);
    // Back to the first sprite: the start of a frame.
    void Reset() { cursor_ = 0; }
    // Sprites taken since the last Reset.
    size_t Used() const { return cursor_; }
    TTextSprite& At(size_t index);

  private:
    std::unique_ptr<TTextSprite[]> sprites_;
    size_t cursor_ = 0;
};

// The process's pool (not owned; null takes it back). The game application makes and registers
// one; without a pool the labels draw nothing.
void RegisterTextSpritePool(TextSpritePool* pool);
TextSpritePool* GetTextSpritePool();
