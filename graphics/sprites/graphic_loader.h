#pragma once
// The graphic loader: an image specifier whose pictures come from the surface bank, with three
// option letters more that choose what an SPD object shows: "A" animation sequence, "C" character
// (combination) and "T" texture, each a number up to the next ";" or the end ("x.spd;A2").
// The engine core embeds one loader and points it at its surface bank; a loader without a bank of
// its own uses the surface bank of the registered engine services.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "graphics/sprites/specifier.h"

class SurfaceBank;
class TSpriteObject;

class TGraphicLoader : public TImageSpec {
  public:
    TGraphicLoader() = default;
    ~TGraphicLoader() override;

    // Resets A, C and T to -1, then parses; always true.
    bool Parse(std::u16string_view spec) override;
    // "A", "C", "T": the number after the letter; answers the position of the next ";" or the end.
    // Other letters: the image specifier's options.
    size_t ParseOption(size_t position) override;
    // One counted reference to the bank's picture, or null.
    TBitmap32* LoadPicture(std::u16string_view name, const TTransparency& transparency) override;
    // Parses and caches the picture in the surface bank without a reference; false when it cannot be
    // loaded.
    virtual bool Preload(std::u16string_view spec);
    // The sprite object for the specifier by the name's extension, with a fixed fallback order (a
    // picture, an animation script, an SPD definition); null when no kind can load it. Every object
    // made marks the image-shown table.
    virtual std::unique_ptr<TSpriteObject> CreateGraphicObject(std::u16string_view spec);

    void SetSurfaceBank(SurfaceBank* bank) { surfaceBank_ = bank; }
    SurfaceBank* GetSurfaceBank() const;

    int32_t GetT() const { return T; }
    int32_t GetC() const { return C; }
    int32_t GetA() const { return A; }

  protected:
    int32_t T = -1;  // texture number
    int32_t C = -1;  // character (combination) number
    int32_t A = -1;  // animation sequence number

  private:
    // The SPD options of a parsed specifier (-1: not given).
    struct TSpdSelection {
        int32_t a;
        int32_t c;
        int32_t t;
    };

    // A picture sprite for the specifier, parsed anew; null when the picture cannot be had.
    std::unique_ptr<TSpriteObject> MakePicture(std::u16string_view spec);
    // A started animation object for the script name; null when the script cannot be loaded.
    std::unique_ptr<TSpriteObject> MakeAnimation(const std::u16string& name, const std::u16string& options);
    // A started SPD object for the definition name (or "<SPD:n>"), showing the first of A, C, T given
    // (else Select(0)); null when the definition cannot be had.
    std::unique_ptr<TSpriteObject> MakeSpd(const std::u16string& name, const std::u16string& options,
                                           const TSpdSelection& selection);

    SurfaceBank* surfaceBank_ = nullptr;
};
