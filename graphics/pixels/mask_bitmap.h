#pragma once
// Masks: 8-bit pictures whose bytes (0-255) weight other drawing.
//   TMaskBitmap: the 8-bit image (rows of bytes, pitch rounded up to 4).
//   MaskPicture: a mask that can also take the alpha bytes of a 32-bit picture and paint a colour
//                into a canvas weighted by its values (the alpha-channel images and mask wipes).
//   TMaskTable:  a borrowed mask plus 256 weights mapping each mask value to a weight; transitions
//                move a ramp through the table so that bright or dark parts of the mask come first.

#include <array>
#include <cstdint>
#include <memory>

#include "graphics/pixels/geometry.h"

class TDib;
class TBitmap32;

class TMaskBitmap {
  public:
    TMaskBitmap() = default;
    virtual ~TMaskBitmap() = default;
    TMaskBitmap(const TMaskBitmap&) = delete;
    TMaskBitmap& operator=(const TMaskBitmap&) = delete;

    uint8_t* Bytes() { return bytes_.get(); }
    const uint8_t* Bytes() const { return bytes_.get(); }
    int32_t ByteSize() const { return byteSize_; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    int32_t Pitch() const { return pitch_; }
    // Value (x, y); the caller keeps it inside the mask.
    uint8_t At(int32_t x, int32_t y) const { return bytes_[static_cast<size_t>(y) * pitch_ + x]; }

    // False when bytes exist or the memory cannot be had (the mask is then 0 x 0).
    virtual bool Create(int32_t width, int32_t height);
    virtual bool CreateCopy(const TMaskBitmap& other);
    // Each value the brightness of the picture's pixel.
    virtual bool CreateFromDib(const TDib& dib);
    virtual bool CreateFilled(int32_t width, int32_t height, uint8_t value);
    virtual void FreeBytes();
    // Copies a rectangle of the source to (x, y), cut to both masks.
    virtual bool CopyRect(int32_t x, int32_t y, const TMaskBitmap& source, TRect rect);
    virtual void Copy(int32_t x, int32_t y, const TMaskBitmap& source);
    // Every byte, row padding included.
    virtual void Fill(uint8_t value);

  private:
    std::unique_ptr<uint8_t[]> bytes_;
    int32_t byteSize_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t pitch_ = 0;
};

class MaskPicture : public TMaskBitmap {
  public:
    // For a 32-bit picture each value becomes the picture's alpha byte; other depths change nothing.
    virtual bool TakeDibAlpha(const TDib& dib);
    // By brightness, or (useAlpha) from the alpha bytes of a 32-bit picture.
    virtual bool LoadDib(const TDib& dib, bool useAlpha);
    // Paints the colour into the target through the weighted pixel rule, each pixel weighted by the
    // mask value (times the opacity). `rect` is in mask coordinates, placed at (x, y).
    virtual void ApplyColor(TBitmap32& target, int32_t x, int32_t y, uint32_t colour, TRect rect,
                            int32_t opacity);
    // The whole mask at (x, y), cut to the target's clip rectangle first.
    virtual void ApplyColorClipped(TBitmap32& target, int32_t x, int32_t y, uint32_t colour, int32_t opacity);
};

class TMaskTable {
  public:
    enum Mode : int32_t { kIdentity = 0, kRamp = 1, kInvertedRamp = 2 };

    TMaskTable();
    virtual ~TMaskTable() = default;

    virtual void ApplyColor(TBitmap32& target, int32_t x, int32_t y, uint32_t colour, TRect rect,
                            int32_t opacity);
    virtual void ApplyColorClipped(TBitmap32& target, int32_t x, int32_t y, uint32_t colour, int32_t opacity);

    // Refills the table for a ramp position (the position is not stored).
    void Rebuild(int32_t position);
    void SetMode(int32_t mode);
    void SetSlope(int32_t slope);
    void SetRange(int32_t range);
    void SetPosition(int32_t position) { position_ = position; }
    void SetOpacity(int32_t opacity) { opacity_ = opacity; }

    int32_t Mode() const { return mode_; }
    int32_t Opacity() const { return opacity_; }
    int32_t Slope() const { return slope_; }
    int32_t Range() const { return range_; }
    int32_t Position() const { return position_; }
    const std::array<uint8_t, 256>& Table() const { return table_; }
    // The weight of a mask value.
    uint8_t WeightOf(uint8_t value) const { return table_[value]; }

    // Borrowed; set directly by the user of the table.
    TMaskBitmap* mask = nullptr;

  private:
    int32_t mode_ = kIdentity;
    int32_t opacity_ = 255;
    int32_t slope_ = 1;
    int32_t range_ = 256;
    int32_t position_ = 0;
    std::array<uint8_t, 256> table_;
};
