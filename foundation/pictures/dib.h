#pragma once
// Device-independent pictures: TDib is a Windows bitmap in memory - an information block (the
// 40-byte bitmap header followed by a colour table or by three channel masks) and a block of pixel
// rows. Picture filters produce them, the resource manager turns them into 32-bit canvases, and the
// engine writes them back out as BMP files (save thumbnails) and raw ARGB files.
//
// Pixel values are 32-bit words in Win32 colour order: red in bits 0-7, green 8-15, blue 16-23,
// and for 32-bit pictures the fourth byte in bits 24-31 (0x00BBGGRR / 0xAABBGGRR). Rows are counted
// from the top whatever the order in memory.
//
// Blocks are validated when they are taken over: a header that claims more colours, rows or pixel
// bytes than its blocks hold is refused, so pixel access never reads or writes outside them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/memory/memory_handle.h"

class TStream;
class TDib;

// The fields of the 40-byte bitmap header, little-endian in the information block.
struct TBitmapInfoHeader {
    uint32_t size = 0;
    int32_t width = 0;
    int32_t height = 0;  // negative for a top-down picture
    uint16_t planes = 0;
    uint16_t bitCount = 0;
    uint32_t compression = 0;  // 0 plain, 3 bit fields
    uint32_t sizeImage = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint32_t clrUsed = 0;
    uint32_t clrImportant = 0;
};

constexpr uint32_t kBitmapHeaderSize = 40;
constexpr uint32_t kCompressionRgb = 0;
constexpr uint32_t kCompressionBitFields = 3;

// Transparency keys of To32Bit: mode bit 1 - pixels of `color` (0x00BBGGRR) are transparent;
// bit 2 - pixels of palette `index` (pictures of 4 and 8 bits); any bit of 0xF0 - pixels equal to a
// corner pixel (column 0 when 0x10 is set, else the last column; row 0 when 0x20 is set, else the
// last row; compared by index up to 8 bits). Colours are compared as 0xAARRGGBB with alpha 0xFF.
struct TDibKeyOptions {
    uint16_t mode = 0;
    uint32_t color = 0;
    int32_t index = -1;
};

// Where TDib::Draw puts pixels: width x height words of 0xAARRGGBB, `pitch` words apart.
struct TArgbTarget {
    uint32_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;
};

struct TDibRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// Raster operations Draw knows (the GDI values).
constexpr uint32_t kRopSrcCopy = 0x00CC0020;
constexpr uint32_t kRopSrcPaint = 0x00EE0086;
constexpr uint32_t kRopSrcAnd = 0x008800C6;
constexpr uint32_t kRopSrcInvert = 0x00660046;
constexpr uint32_t kRopNotSrcCopy = 0x00330008;
constexpr uint32_t kRopBlackness = 0x00000042;
constexpr uint32_t kRopWhiteness = 0x00FF0062;

// Per-depth pixel access of a picture.
class TPixelAccessor {
  public:
    virtual ~TPixelAccessor() = default;
    virtual void SetOwner(TDib* dib) { owner_ = dib; }
    // Palette depths recompute and keep the colour count; always true.
    virtual bool Prepare() { return true; }
    virtual uint32_t GetPixel(int32_t x, int32_t y) const = 0;
    virtual void SetPixel(int32_t x, int32_t y, uint32_t value) = 0;
    virtual uint8_t GetIndex(int32_t, int32_t) const { return 0; }
    virtual void SetIndex(int32_t, int32_t, uint8_t) {}

  protected:
    uint8_t* Row(int32_t y) const;
    TDib* owner_ = nullptr;
};

// The GDI palette of a picture: the colour table as logical palette entries.
class TGdiPalette {
  public:
    struct Entry {
        uint8_t red, green, blue, flags;
    };
    // Entries are 4-byte blue, green, red, reserved. 0 for a count of 0.
    int Create(uint32_t count, const uint8_t* entries);
    // Null when no palette was made.
    const std::vector<Entry>* GetHandle() const { return entries_.empty() ? nullptr : &entries_; }

  private:
    std::vector<Entry> entries_;
};

class TDib {
  public:
    TDib();
    virtual ~TDib();
    TDib(const TDib&) = delete;
    TDib& operator=(const TDib&) = delete;

    // Palette entries from `first` on, `count` of them, cut so that no entry past the colour count
    // is written. RGB entries are red, green, blue, ignored; quads are blue, green, red, reserved.
    virtual bool SetPaletteRGB(uint32_t first, uint32_t count, const uint8_t* entries);
    virtual bool SetPaletteQuads(uint32_t first, uint32_t count, const uint8_t* entries);
    // False (and no GDI palette) without a palette or with a colour count outside 1-256.
    virtual bool CreateGdiPalette();
    // A top-down copy of a picture given by its header (with colour table) and pixel rows. The
    // caller vouches that the blocks hold what the header claims; the span form checks it.
    virtual bool CreateFrom(const void* header, const void* bits);
    bool CreateFrom(std::span<const uint8_t> info, std::span<const uint8_t> bits);
    // A new top-down picture (colour table zeroed, pixels zeroed); false for a depth other than
    // 1, 2, 4, 8, 16, 24, 32 or a size beyond 2 GiB. What the picture held is freed first.
    virtual bool Create(int32_t width, int32_t height, uint16_t bitCount);
    // Takes both blocks over (they stay locked until Free). False for a 16- or 32-bit picture
    // without bit fields (it is attached all the same), and for blocks that do not hold what the
    // header claims (then nothing is attached and the blocks are freed).
    virtual bool Attach(std::unique_ptr<platform::MemHandle> info, std::unique_ptr<platform::MemHandle> bits);
    virtual void Free();
    // A "BITMAP" resource bound into the program (see FindResourceData).
    virtual bool LoadResource(std::u16string_view name);
    // The picture as a BMP file; 1, or 0 when a write comes short.
    virtual int SaveBmp(TStream& stream);
    // The raw ARGB file; alpha from the mask's red channel when a mask is given (0 when its size
    // differs), else the fourth byte of 32-bit pixels.
    virtual int SaveArgb(TStream& stream, const TDib* mask);
    // The value in each 32-bit word of the pixel block, up to the image size.
    virtual void Fill(uint32_t value);
    // Outside the picture the getters answer 0 and the setters do nothing.
    virtual uint32_t GetPixel(int32_t x, int32_t y) const;
    virtual void SetPixel(int32_t x, int32_t y, uint32_t value);
    virtual uint8_t GetIndex(int32_t x, int32_t y) const;
    virtual void SetIndex(int32_t x, int32_t y, uint8_t index);
    // A region into 32-bit 0xAARRGGBB (4, 8, 24 and 32 bits; transparent pixels written as 0) or
    // 16-bit A4R4G4B4 pixels (4, 8, 24 and 32 bits). The region is cut to the picture; pitches
    // are in bytes.
    virtual void To32Bit(uint32_t* destination, int32_t width, int32_t height, int32_t pitch, int32_t sourceX,
                         int32_t sourceY, const TDibKeyOptions* options) const;
    virtual void To16Bit(uint16_t* destination, int32_t width, int32_t height, int32_t pitch, int32_t sourceX,
                         int32_t sourceY, const void* ignored) const;
    // Draws into a 32-bit target (nearest-pixel stretching, as COLORONCOLOR); answers the rows
    // drawn, 0 without pixels or for an unknown raster operation.
    virtual int Draw(const TArgbTarget& target, int32_t x, int32_t y, uint32_t rop);
    virtual int Draw(const TArgbTarget& target, int32_t x, int32_t y, int32_t width, int32_t height,
                     uint32_t rop);
    virtual int Draw(const TArgbTarget& target, const TDibRect& destination, const TDibRect& source,
                     uint32_t rop);

    // ---- what other parts read directly ----
    bool IsEmpty() const { return info_ == nullptr; }
    TBitmapInfoHeader GetHeader() const;
    int32_t GetWidth() const;
    // biHeight as stored (negative for top-down); GetAbsHeight is the row count.
    int32_t GetHeight() const;
    int32_t GetAbsHeight() const;
    uint16_t GetBitCount() const;
    uint32_t GetCompression() const;
    uint32_t GetSizeImage() const;
    // biClrUsed when not 0; else 2^bits for 1, 4 and 8 bits; else 0.
    uint32_t GetColorCount() const;
    // The colour table (4-byte blue, green, red, reserved entries); null without colours.
    const uint8_t* GetPalette() const { return palette_; }
    uint8_t* GetPalette() { return palette_; }
    // Channel masks of a bit-field picture (0, 1, 2: red, green, blue); 0 when there are none.
    uint32_t GetMask(int channel) const;
    // The top row in memory and the signed distance to the next row down.
    const uint8_t* GetTopRow() const;
    uint8_t* GetTopRow();
    int32_t GetRowStep() const { return rowStep_; }
    // Whole bytes only (meaningless below 8 bits).
    uint8_t* GetPixelAddress(int32_t x, int32_t y);
    const uint8_t* GetInfo() const { return info_; }
    uint32_t GetInfoSize() const { return infoSize_; }
    const uint8_t* GetBits() const { return bits_; }
    uint8_t* GetBits() { return bits_; }
    size_t GetBitsSize() const { return bitsHandle_ ? bitsHandle_->Size() : 0; }
    TPixelAccessor* GetAccessor() const { return accessor_.get(); }
    const TGdiPalette* GetGdiPalette() const { return gdiPalette_.get(); }

  private:
    // Points header, palette, bits, row step and accessor at the blocks; false when they do not
    // hold what the header claims.
    bool Bind();
    bool InPicture(int32_t x, int32_t y) const;
    uint32_t RowBytes() const;
    // The pixel as 0xAARRGGBB (alpha 0xFF below 32 bits) for drawing and conversion.
    uint32_t ArgbAt(int32_t x, int32_t y) const;

    std::unique_ptr<platform::MemHandle> infoHandle_;
    std::unique_ptr<platform::MemHandle> bitsHandle_;
    uint32_t infoSize_ = 0;
    uint8_t* info_ = nullptr;
    uint8_t* palette_ = nullptr;
    std::unique_ptr<TGdiPalette> gdiPalette_;
    int32_t rowStep_ = 0;
    uint8_t* bits_ = nullptr;
    std::unique_ptr<TPixelAccessor> accessor_;
};
