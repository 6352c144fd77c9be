#pragma once
// Image specifiers: a file name followed by options after semicolons ("data\cursor.bmp;t") that
// choose a cell of a sprite sheet or a source rectangle and how the transparent colour is found when
// the picture is converted to 32 bits. TImageSpec parses such a text, loads the picture with those
// transparency parameters and applies it to a surface sprite. The texture set and the graphic loader
// derive from it and replace LoadPicture with their caches.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/pixels/bitmap32.h"
#include "graphics/pixels/geometry.h"

class TSurfaceSprite;

// Reads a number as wcstol does with base 0 (optional sign; 0x hexadecimal; leading 0 octal;
// decimal), stopping at the first character that is no digit of the base; values beyond int32 are
// clamped. `length` receives the characters consumed (0 when no digits: the value is then 0).
int32_t ParseNumberBase0(std::u16string_view text, size_t* length = nullptr);

class TImageSpec {
  public:
    static constexpr size_t kNoPosition = std::u16string_view::npos;

    TImageSpec() = default;
    TImageSpec(const TImageSpec&) = delete;
    TImageSpec& operator=(const TImageSpec&) = delete;
    virtual ~TImageSpec();

    // Splits the text into name and options and reads the options; always true.
    virtual bool Parse(std::u16string_view spec);
    // Reads the option whose first character is at `position` of the options text: the position just
    // after it, `position` itself when no option starts there, kNoPosition when its numbers run into
    // the end of the text ("b", "c" or "s" without all four numbers and their separators, "tx" with
    // fewer than six characters after it); such an unfinished option changes nothing.
    virtual size_t ParseOption(size_t position);
    // Parse, then ApplyTo.
    virtual bool LoadInto(TSurfaceSprite& sprite, std::u16string_view spec);
    // Loads the picture and sets up the sprite (sub-blend 0, the picture, the source rectangle or
    // grid cell); false leaves the sprite untouched.
    virtual bool ApplyTo(TSurfaceSprite& sprite);
    // The picture for a name and transparency, or null. The base class loads through the resource
    // manager without the alpha companion and keeps each picture while a sprite shows it: once
    // ApplyTo gives a sprite another picture, the one this specifier loaded for it before goes (a
    // picture fetched here without ApplyTo stays until the specifier goes). Subclasses answer
    // pictures owned by their caches.
    virtual TBitmap32* LoadPicture(std::u16string_view name, const TTransparency& transparency);

    const std::u16string& GetName() const { return name_; }
    const std::u16string& GetOptions() const { return options_; }
    const TTransparency& GetTransparency() const { return transparency_; }
    bool HasSrcRect() const { return hasSrcRect_; }
    const TRect& GetSrcRect() const { return srcRect_; }
    bool HasGrid() const { return hasGrid_; }
    // Columns, rows, column, row.
    const int32_t* GetGrid() const { return grid_; }

  protected:
    std::u16string name_;
    std::u16string options_;  // from the first ';' to the end, that ';' included
    bool hasSrcRect_ = false;
    TRect srcRect_;
    bool hasGrid_ = false;
    int32_t grid_[4] = {0, 0, 0, 0};
    TTransparency transparency_;

  private:
    // A picture the base LoadPicture made, and the sprite ApplyTo last gave it to (null: none yet).
    struct LoadedPicture {
        std::unique_ptr<TBitmap32> picture;
        const TSurfaceSprite* shownBy = nullptr;
    };

    // The sprite shows `picture` now: the pictures loaded here that it showed before are deleted.
    void ShownBy(const TSurfaceSprite& sprite, const TBitmap32* picture);

    std::vector<LoadedPicture> loaded_;
};
