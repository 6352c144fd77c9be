#pragma once
// TBitmap32: the 32-bit ARGB canvas. Every loaded picture, every work picture of a transition, the
// rendered text of a text sprite, the save thumbnails and the screen canvas are TBitmap32 objects.
// The canvas owns its pixels (top-down rows, pitch = width * 4), keeps a clip rectangle that the fills
// and drawing respect, and carries flag bits telling the sprite code how to treat its pixels.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "graphics/pixels/geometry.h"

class TDib;

// Transparency options of a picture: what image specifiers produce, picture conversion applies and
// the surface bank keeps with each picture.
struct TTransparency {
    // Mode bits.
    static constexpr uint16_t kColour = 1;         // pixels of TransColor are transparent
    static constexpr uint16_t kIndex = 2;          // pixels of palette index TransIndex are transparent
    static constexpr uint16_t kCorner = 0xF0;      // pixels like a corner pixel are transparent
    static constexpr uint16_t kCornerLeft = 0x10;  // column 0, else the last column
    static constexpr uint16_t kCornerTop = 0x20;   // row 0, else the last row

    uint16_t TransFlag = 0;
    uint32_t TransColor = 0;  // Win32 colour value 0x00BBGGRR
    int32_t TransIndex = -1;
};

class TBitmap32 {
  public:
    static constexpr uint32_t kClipFlag = 0x10000;
    static constexpr uint32_t kAlphaFlag = 0x20000;
    static constexpr uint32_t kColorKeyFlag = 0x40000;

    TBitmap32();
    virtual ~TBitmap32();
    TBitmap32(const TBitmap32&) = delete;
    TBitmap32& operator=(const TBitmap32&) = delete;

    // Number of live canvases; the first one created runs the processor feature test.
    static int LiveCount();

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    int32_t Pitch() const { return pitch_; }
    int32_t ByteSize() const { return byteSize_; }
    uint32_t Flags() const { return flags_; }
    bool HasAlpha() const { return (flags_ & kAlphaFlag) != 0; }
    bool HasColorKey() const { return (flags_ & kColorKeyFlag) != 0; }
    const TRect& ClipRect() const { return clip_; }
    uint32_t UserWord() const { return userWord_; }
    uint32_t* Pixels() { return pixels_.get(); }
    const uint32_t* Pixels() const { return pixels_.get(); }
    // Address of pixel (x, y); the caller keeps it inside the canvas.
    uint32_t* PixelPtr(int32_t x, int32_t y) { return pixels_.get() + static_cast<intptr_t>(y) * width_ + x; }
    const uint32_t* PixelPtr(int32_t x, int32_t y) const {
        return pixels_.get() + static_cast<intptr_t>(y) * width_ + x;
    }

    virtual void ResetClip();
    // Stores the rectangle as given (not cut to the canvas) and sets the clip flag.
    virtual void SetClip(const TRect& rect);
    virtual void SetUserWord(uint32_t value);
    virtual void SetFlags(uint32_t flags);
    virtual void SetColorKeyFlag(int on);
    virtual void SetAlphaFlag(int on);
    // False when pixels exist or the memory cannot be had (the canvas is then 0 x 0).
    virtual bool Create(int32_t width, int32_t height);
    virtual bool CreateCopy(const TBitmap32& source);
    virtual bool CreateFromDib(const TDib& dib, const TTransparency* transparency);
    virtual bool CreateFromDib(const TDib& dib);
    virtual bool CreateFilled(int32_t width, int32_t height, uint32_t colour);
    virtual bool CreateFilled(const TPoint& size, uint32_t colour);
    virtual bool Create(const TPoint& size);
    virtual void FreePixels();
    virtual void FillRect(TRect rect, uint32_t colour);
    virtual void Fill(uint32_t colour);
    // A new canvas holding a copy (empty when the copy failed); the caller owns it.
    virtual std::unique_ptr<TBitmap32> Clone() const;
    // Copies a rectangle of the source byte for byte to (x, y), cut to both canvases.
    virtual bool CopyRect(int32_t x, int32_t y, const TBitmap32& source, TRect sourceRect);
    virtual void Copy(int32_t x, int32_t y, const TBitmap32& source);
    virtual bool ConvertDib(const TDib& dib, const TTransparency* transparency);
    virtual bool TakeAlphaFromDib(const TDib& dib);
    virtual void SetPixel(int32_t x, int32_t y, uint32_t colour);
    virtual uint32_t GetPixel(int32_t x, int32_t y) const;
    virtual void HLine(int32_t x1, int32_t x2, int32_t y, uint32_t colour);
    virtual void VLine(int32_t x, int32_t y1, int32_t y2, uint32_t colour);
    virtual void FrameRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour);
    virtual void AlphaFillRect(TRect rect, uint32_t colour);
    virtual void AlphaFill(uint32_t colour);
    virtual void AddFillRect(TRect rect, uint32_t colour);
    virtual void SubFillRect(TRect rect, uint32_t colour);
    virtual void Circle(int32_t cx, int32_t cy, int32_t radius, uint32_t colour);
    virtual void Triangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                          uint32_t colour);
    // Turns the rectangle into shades of the tone colour, alpha kept.
    virtual void ToneRect(TRect rect, uint32_t colour);
    virtual void Tone(uint32_t colour);

    // The pixel rule of SetPixel and Circle: colour c composited over the pixel d.
    static uint32_t PixelRule(uint32_t d, uint32_t c);

  private:
    // The rectangle cut to the canvas and to the clip rectangle; false when nothing is left.
    bool ClipToCanvas(TRect& rect) const;
    void DrawSpan(uint32_t* first, int32_t count, int32_t step, uint32_t colour);

    // Pixel memory starts on a cache line (kPixelAlignment bytes): rows whose pitch is a multiple of
    // it then start on one too, and the wide stores of the copy loops never straddle two lines there.
    static constexpr size_t kPixelAlignment = 64;
    struct PixelMemoryDeleter {
        void operator()(uint32_t* p) const;
    };

    int32_t width_ = 0;
    int32_t height_ = 0;
    std::unique_ptr<uint32_t[], PixelMemoryDeleter> pixels_;
    int32_t byteSize_ = 0;
    int32_t pitch_ = 0;
    uint32_t flags_ = 0;
    TRect clip_;
    uint32_t userWord_ = 0;
};
