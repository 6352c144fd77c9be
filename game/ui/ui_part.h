#pragma once
// The game screens' sprites. A UiPart is one SPD sprite object kept by value with its position as
// last set (floating point), the screen layer it draws into and forwarding operations for
// visibility, colour, opacity and animation. A UiItem builds itself from one row of a screen's item
// table: a definition of the screen's LocalSpdBank, by position or by a name specifier, an
// animation and a place. Drawing registers the sprite in the screen's layers for the current frame
// only, so the screens draw their parts again every frame.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/core/utilities.h"
#include "graphics/sprites/spd_object.h"

class LocalSpdBank;

// Item-table rows. An index row names the definition by its position in the bank; a specifier row
// by a specifier (see ParseSpec); a format row by a printf format that makes the specifier.
struct UiIndexRow5 {
    int32_t layer;
    int32_t index;
    int32_t animation;
    int32_t x;
    int32_t y;
};
struct UiIndexRow4 {
    int32_t index;
    int32_t animation;
    int32_t x;
    int32_t y;
};
struct UiSpecRow5 {
    int32_t layer;
    const char16_t* spec;
    int32_t animation;
    int32_t x;
    int32_t y;
};
struct UiSpecRow4 {
    const char16_t* spec;
    int32_t animation;
    int32_t x;
    int32_t y;
};

// The definition a specifier names, loaded through the bank: "name" alone, or "name" followed by
// options ";A<n>" or ";C<n>" that replace `animation` (C integers: "0x" hexadecimal, a leading "0"
// octal, else decimal; the last option wins). Any other letter after a ";" ends the options. Null
// when the name could not be loaded.
TSpdData* ParseSpec(std::u16string_view specifier, LocalSpdBank& bank, int32_t& animation);

class UiPart {
  public:
    UiPart();
    virtual ~UiPart() = default;

    virtual SpdObj& GetSprite() { return sprite_; }
    virtual const SpdObj& GetSprite() const { return sprite_; }
    virtual bool IsVisible() const { return sprite_.IsVisible(); }
    virtual float GetX() const { return baseX_; }
    virtual float GetY() const { return baseY_; }
    virtual int32_t GetLayer() const { return layer_; }
    virtual int32_t GetAnimation() const { return sprite_.GetSeqNo(); }
    virtual bool IsPlaying() const { return sprite_.IsPlaying(); }
    virtual void SetVisible(bool visible) { sprite_.SetVisible(visible); }
    virtual void SetX(float x);
    virtual void SetY(float y);
    virtual void SetPos(float x, float y);
    // From the position last set.
    virtual void MoveBy(float dx, float dy) { SetPos(baseX_ + dx, baseY_ + dy); }
    virtual void Scale(float fx, float fy) { sprite_.Scale(fx, fy); }
    virtual void SetLayer(float layer) { layer_ = static_cast<int32_t>(layer); }
    // 0-1 as 0-255.
    virtual void SetOpacity(float opacity);
    virtual void SetColourWord(uint32_t colour) { sprite_.SetColor(colour); }
    virtual void SetColour(int32_t r, int32_t g, int32_t b);
    // Channels 0-1.
    virtual void SetColour(float r, float g, float b);
    // Shows the definition (not owned) and lets it animate.
    virtual void AttachData(TSpdData* data) { sprite_.AttachData(data); }
    // Selects animation n, then plays it from its first step.
    virtual void PlayAnimation(int32_t n);
    virtual void Play() { sprite_.Start(); }
    virtual void Replay() { sprite_.Restart(); }
    virtual void Stop() { sprite_.Stop(); }
    // Kept as it stands, not stepped.
    virtual void Pause() { sprite_.Hold(); }
    // Adds the sprite at the back of its layer of the screen for this frame.
    virtual void Draw();

  private:
    SpdObj sprite_;
    float baseX_ = 0;
    float baseY_ = 0;
    int32_t layer_ = 0;
};

class UiItem : public UiPart {
  public:
    // Each answers whether the definition was found; the row forms take x and y as integers.
    virtual bool BuildFromIndexRow5(const UiIndexRow5& row, LocalSpdBank& bank);
    virtual bool BuildFromIndex5(int32_t layer, int32_t index, int32_t animation, float x, float y,
                                 LocalSpdBank& bank);
    virtual bool BuildFromIndexRow4(const UiIndexRow4& row, LocalSpdBank& bank);
    virtual bool BuildFromIndex4(int32_t index, int32_t animation, float x, float y, LocalSpdBank& bank);
    virtual bool BuildFromSpecRow5(const UiSpecRow5& row, LocalSpdBank& bank);
    virtual bool BuildFromSpec5(int32_t layer, std::u16string_view spec, int32_t animation, float x, float y,
                                LocalSpdBank& bank);
    virtual bool BuildFromSpecRow4(const UiSpecRow4& row, LocalSpdBank& bank);
    virtual bool BuildFromSpec4(std::u16string_view spec, int32_t animation, float x, float y,
                                LocalSpdBank& bank);
    // The definition at that position of the bank; false (nothing attached) when there is none.
    virtual bool AttachByIndex(int32_t index, int32_t animation, LocalSpdBank& bank);
    // The definition the specifier names, playing the animation it gives or else `animation`.
    virtual bool AttachBySpec(std::u16string_view spec, int32_t animation, LocalSpdBank& bank);

    // The row's format (printf rules) filled with the arguments is the specifier.
    template <typename... Args>
    bool BuildFromFormatRow5(LocalSpdBank& bank, const UiSpecRow5& row, const Args&... args) {
        if (!row.spec) return false;
        return BuildFromSpec5(row.layer, FormatWide(row.spec, args...), row.animation,
                              static_cast<float>(row.x), static_cast<float>(row.y), bank);
    }
    template <typename... Args>
    bool BuildFromFormatRow4(LocalSpdBank& bank, const UiSpecRow4& row, const Args&... args) {
        if (!row.spec) return false;
        return BuildFromSpec4(FormatWide(row.spec, args...), row.animation, static_cast<float>(row.x),
                              static_cast<float>(row.y), bank);
    }
};
