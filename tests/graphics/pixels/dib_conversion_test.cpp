// Pictures (TDib) into canvases and masks.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "foundation/pictures/dib.h"
#include "graphics/pixels/bitmap32.h"
#include "graphics/pixels/mask_bitmap.h"
#include "platform/memory/memory_handle.h"

namespace {

// Palette entries as blue, green, red, reserved.
void SetPalette(TDib& dib, const std::vector<uint32_t>& argb) {
    std::vector<uint8_t> quads;
    // Blue goes first because a DIB palette entry is stored that way, so 0x102030 becomes the
    // bytes 30 20 10 00.
    for (uint32_t c : argb) quads.insert(quads.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 0});
    // A fatal assertion returns from this helper only; the calling test carries on after it.
    ASSERT_TRUE(dib.SetPaletteQuads(0, static_cast<uint32_t>(argb.size()), quads.data()));
}

// Copies the pixels as one contiguous run, row after row, so expected lists read left to right
// from the top row down.
std::vector<uint32_t> Pixels(const TBitmap32& b) {
    return std::vector<uint32_t>(b.Pixels(), b.Pixels() + b.Width() * b.Height());
}

// Win32 colour value of an 0xRRGGBB colour.
uint32_t Win32(uint32_t rgb) {
    // Swaps the outer bytes and leaves the top byte zero: 0x123456 becomes 0x563412. Callers can
    // therefore OR an alpha value into the result.
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

TEST(DibConversion, PalettePictureWithACornerKey) {
    TDib dib;
    ASSERT_TRUE(dib.Create(3, 2, 8));
    SetPalette(dib, {0x102030, 0xFF0000, 0x00FF00});
    const uint8_t indices[2][3] = {{1, 0, 1}, {2, 1, 0}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) dib.SetIndex(x, y, indices[y][x]);

    TBitmap32 plain;
    ASSERT_TRUE(plain.CreateFromDib(dib));
    // Alpha comes out as 0xFF although the reserved palette bytes are 0.
    EXPECT_EQ(Pixels(plain), (std::vector<uint32_t>{0xFFFF0000u, 0xFF102030u, 0xFFFF0000u, 0xFF00FF00u,
                                                    0xFFFF0000u, 0xFF102030u}));
    EXPECT_FALSE(plain.HasColorKey());
    EXPECT_FALSE(plain.HasAlpha());

    TTransparency corner;
    // The corner pixel has index 1, red, so all three red pixels are keyed, not just the corner.
    corner.TransFlag = 0x30;  // top-left pixel
    TBitmap32 keyed;
    ASSERT_TRUE(keyed.CreateFromDib(dib, &corner));
    EXPECT_TRUE(keyed.HasColorKey());
    // A keyed pixel is cleared to 0 entirely, colour as well as alpha.
    EXPECT_EQ(Pixels(keyed), (std::vector<uint32_t>{0, 0xFF102030u, 0, 0xFF00FF00u, 0, 0xFF102030u}));

    TTransparency byIndex;
    byIndex.TransFlag = 2;  // by palette index
    byIndex.TransIndex = 2;
    TTransparency byColour;
    byColour.TransFlag = 1;  // by colour
    // This is the colour of palette entry 0, which the picture uses at (1, 0); the red pixel at
    // (0, 0) must stay opaque.
    byColour.TransColor = Win32(0x102030);
    TBitmap32 a, b;
    a.CreateFromDib(dib, &byIndex);
    b.CreateFromDib(dib, &byColour);
    EXPECT_EQ(a.GetPixel(0, 1), 0u);
    EXPECT_EQ(b.GetPixel(1, 0), 0u);
    EXPECT_EQ(b.GetPixel(0, 0), 0xFFFF0000u);
}

TEST(DibConversion, IndexPastTheColourCountBecomesZero) {
    // An 8-bit picture whose header lists two colours but whose pixels use indices 2 and 255.
    std::vector<uint8_t> info(40 + 8, 0);
    // Writes the value low byte first, as the header's 32-bit fields require.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k) info[at + k] = uint8_t(v >> (8 * k));
    };
    // A 40-byte BITMAPINFOHEADER: width 4, height 1, one plane, 8 bits per pixel, 4 bytes of image
    // data and 2 colours used.
    put32(0, 40);
    put32(4, 4);
    put32(8, 1);
    info[12] = 1;
    info[14] = 8;
    put32(20, 4);
    put32(32, 2);
    const uint8_t palette[8] = {0x30, 0x20, 0x10, 0, 0xFF, 0xFF, 0xFF, 0};
    std::copy(palette, palette + 8, info.begin() + 40);
    // Four one-byte indices fill a 4-byte aligned row exactly, so no padding is needed.
    const std::vector<uint8_t> bits = {0, 1, 2, 255};
    auto infoBlock = platform::MemHandle::Allocate(info.size());
    auto bitsBlock = platform::MemHandle::Allocate(bits.size());
    std::copy(info.begin(), info.end(), static_cast<uint8_t*>(infoBlock->Lock()));
    std::copy(bits.begin(), bits.end(), static_cast<uint8_t*>(bitsBlock->Lock()));
    infoBlock->Unlock();
    bitsBlock->Unlock();
    TDib dib;
    // Both blocks are unlocked before they are moved into the picture, and neither handle may be
    // used here afterwards.
    ASSERT_TRUE(dib.Attach(std::move(infoBlock), std::move(bitsBlock)));
    ASSERT_EQ(dib.GetColorCount(), 2u);
    TBitmap32 b;
    ASSERT_TRUE(b.CreateFromDib(dib));
    // The stray indices give 0, fully transparent, rather than opaque black 0xFF000000.
    EXPECT_EQ(Pixels(b), (std::vector<uint32_t>{0xFF102030u, 0xFFFFFFFFu, 0, 0}));
    TMaskBitmap m;
    ASSERT_TRUE(m.CreateFromDib(dib));
    EXPECT_EQ(m.At(1, 0), 255);
    EXPECT_EQ(m.At(2, 0), 0);
}

TEST(DibConversion, OneAndFourBitPixelOrder) {
    TDib one, four;
    // Eight 1-bit pixels share a byte, so a width of 9 puts pixel 8 into a second byte.
    ASSERT_TRUE(one.Create(9, 1, 1));
    SetPalette(one, {0x000000, 0xFFFFFF});
    one.SetIndex(0, 0, 1);
    one.SetIndex(8, 0, 1);
    TBitmap32 b1;
    b1.CreateFromDib(one);
    EXPECT_EQ(b1.GetPixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(b1.GetPixel(1, 0), 0xFF000000u);
    EXPECT_EQ(b1.GetPixel(8, 0), 0xFFFFFFFFu);
    ASSERT_TRUE(four.Create(2, 1, 4));
    SetPalette(four, {0x000000, 0x111111, 0x222222});
    // Both pixels share one byte, so different indices reveal swapped halves.
    four.SetIndex(0, 0, 2);
    four.SetIndex(1, 0, 1);
    TBitmap32 b4;
    b4.CreateFromDib(four);
    EXPECT_EQ(Pixels(b4), (std::vector<uint32_t>{0xFF222222u, 0xFF111111u}));
}

TEST(DibConversion, TrueColourPictures) {
    TDib dib24, dib32;
    ASSERT_TRUE(dib24.Create(2, 1, 24));
    dib24.SetPixel(0, 0, Win32(0x123456));
    dib24.SetPixel(1, 0, Win32(0xABCDEF));
    TTransparency key;
    key.TransFlag = 1;  // by colour
    key.TransColor = Win32(0xABCDEF);
    TBitmap32 b24;
    ASSERT_TRUE(b24.CreateFromDib(dib24, &key));
    EXPECT_EQ(Pixels(b24), (std::vector<uint32_t>{0xFF123456u, 0}));
    EXPECT_TRUE(b24.HasColorKey());

    ASSERT_TRUE(dib32.Create(2, 1, 32));
    dib32.SetPixel(0, 0, 0x80000000u | Win32(0x123456));
    // Alpha 0 without a key keeps its colour, 0x00ABCDEF, unlike a keyed pixel, which becomes 0.
    dib32.SetPixel(1, 0, 0x00000000u | Win32(0xABCDEF));
    TBitmap32 b32;
    ASSERT_TRUE(b32.CreateFromDib(dib32));
    EXPECT_TRUE(b32.HasAlpha());
    EXPECT_EQ(Pixels(b32), (std::vector<uint32_t>{0x80123456u, 0x00ABCDEFu}));
    TBitmap32 k32;
    // The key's top byte is 0 while the pixel's alpha is 0x80, yet they match.
    key.TransColor = Win32(0x123456);  // alpha is not compared
    k32.CreateFromDib(dib32, &key);
    EXPECT_EQ(Pixels(k32), (std::vector<uint32_t>{0, 0x00ABCDEFu}));
}

TEST(DibConversion, AlphaFromACompanionPicture) {
    TDib white, black, argb;
    white.Create(2, 2, 24);
    white.Fill(0xFFFFFFFFu);
    // Never filled: the test relies on a new picture starting out black.
    black.Create(2, 2, 24);
    argb.Create(1, 1, 32);
    // Alpha is 0 and red is 0x7F, so the result shows which byte was read.
    argb.SetPixel(0, 0, 0x00000000u | Win32(0x7F0000));
    TBitmap32 b;
    b.CreateFilled(2, 2, 0xFF123456u);
    ASSERT_TRUE(b.TakeAlphaFromDib(white));
    EXPECT_TRUE(b.HasAlpha());
    EXPECT_EQ(b.GetPixel(1, 1), 0xFF123456u);
    b.TakeAlphaFromDib(black);
    EXPECT_EQ(b.GetPixel(1, 1), 0x00123456u);
    b.TakeAlphaFromDib(argb);  // red byte; only the overlapping pixel changes
    EXPECT_EQ(b.GetPixel(0, 0), 0x7F123456u);
    // This pixel lies outside the 1x1 source and keeps the 0 taken from the black picture.
    EXPECT_EQ(b.GetPixel(1, 1), 0x00123456u);
}

TEST(DibConversion, MasksByBrightnessAndByAlpha) {
    TDib white, red, argb;
    white.Create(2, 1, 24);
    white.Fill(0xFFFFFFFFu);
    red.Create(1, 1, 24);
    red.SetPixel(0, 0, Win32(0xFF0000));
    argb.Create(2, 1, 32);
    argb.SetPixel(0, 0, 0x40000000u);
    argb.SetPixel(1, 0, 0xC0FFFFFFu);
    MaskPicture m1, m2, m3, m4;
    ASSERT_TRUE(m1.CreateFromDib(white));
    EXPECT_EQ(m1.At(1, 0), 255);
    ASSERT_TRUE(m2.LoadDib(red, false));
    // Brightness is weighted by channel: red counts for about 0.299, and 0.299 * 255 is roughly
    // 76, where a plain average would give 85.
    EXPECT_EQ(m2.At(0, 0), 76);
    ASSERT_TRUE(m3.LoadDib(argb, true));
    EXPECT_EQ(m3.At(0, 0), 0x40);
    EXPECT_EQ(m3.At(1, 0), 0xC0);
    // The same picture read by brightness ignores alpha: black gives 0 and white 255, instead of
    // 0x40 and 0xC0.
    ASSERT_TRUE(m4.LoadDib(argb, false));
    EXPECT_EQ(m4.At(0, 0), 0);
    EXPECT_EQ(m4.At(1, 0), 255);
}

}  // namespace
