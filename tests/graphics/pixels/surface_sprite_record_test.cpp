/*
 * Exercises the sprite record that holds a picture, source rectangle, target size, flags, colours
 * and mask, and then draws with it. The state tests call setters in a chosen order and read the
 * flag word and sizes back, because several setters also change what an earlier one stored: a new
 * source rectangle discards a zoom, and a null picture clears the flags. The last test draws into
 * a small bitmap through each of the four blits and looks at one pixel.
 */
#include "graphics/pixels/surface_sprite_record.h"

#include <gtest/gtest.h>

#include "graphics/pixels/bitmap32.h"
#include "graphics/pixels/mask_bitmap.h"

namespace {

TEST(SurfaceSprite, DefaultsAndReset) {
    TSurfaceSprite s;
    EXPECT_EQ(s.GetBitmap(), nullptr);
    EXPECT_EQ(s.GetFlag(), 0u);
    EXPECT_EQ(s.GetColorFill(), 0xFF000000u);
    EXPECT_EQ(s.GetModulation(), 0xFFFFFFFFu);
    EXPECT_EQ(s.GetOpacity(), 255u);
    TBitmap32 pic;
    pic.Create(4, 4);
    TMaskTable mask;
    s.SetPicture(&pic);
    s.SetMask(&mask);
    // Opacity shares storage with the modulation colour, so the reset below has to bring that back
    // to white as well.
    s.SetOpacity(12);
    EXPECT_TRUE(s.IsMasked());
    EXPECT_EQ(s.ResetDefaults(), 0);
    EXPECT_EQ(s.GetMask(), nullptr);
    EXPECT_EQ(s.GetModulation(), 0xFFFFFFFFu);
    s.SetDestSize(3, 3);  // no picture: nothing
    EXPECT_EQ(s.GetDestWidth(), 0);
}

TEST(SurfaceSprite, UnstretchedWaysLeaveTheStretchBitClear) {
    TBitmap32 pic;
    pic.Create(10, 6);
    TSurfaceSprite s;
    s.SetPicture(&pic);
    // Captures by reference, so each call reads the sprite as it is at that moment.
    auto unstretched = [&] { return !s.IsStretched() && s.GetDestWidth() == 10 && s.GetDestHeight() == 6; };
    // A size equal to the picture's own does not count as stretching, even though it was set
    // explicitly.
    s.SetDestSize(10, 6);
    EXPECT_TRUE(unstretched());
    s.Zoom(2.0, 2.0);
    EXPECT_EQ(s.GetDestWidth(), 20);
    s.Zoom(1.0, 1.0);
    EXPECT_TRUE(unstretched());
    s.ZoomX(3.0);
    // A rectangle covering the whole picture drops the zoom to width 30 and leaves bit 0x100
    // clear; a partial rectangle sets that bit.
    s.SetSrcRect(TRect(0, 0, 10, 6));
    EXPECT_TRUE(unstretched());
    EXPECT_FALSE(s.GetFlag() & 0x100u);
    s.SetDestSize(TPoint(4, 4));
    s.SetSrcWhole();
    EXPECT_TRUE(unstretched());
}

TEST(SurfaceSprite, Zooms) {
    TBitmap32 pic;
    // The odd width shows the rounding: 101 * 0.5 = 50.5 becomes 50.
    pic.Create(101, 10);
    TSurfaceSprite s;
    s.SetPicture(&pic);
    s.ZoomY(2.0);
    s.ZoomX(1.0);  // the height still differs: stays stretched
    EXPECT_TRUE(s.IsStretched());
    EXPECT_EQ(s.GetDestHeight(), 20);
    s.ZoomX(0.5);
    EXPECT_EQ(s.GetDestWidth(), 50);
    // Any source rectangle discards a zoom.
    s.SetSrcRect(TRect(1, 1, 5, 5));
    EXPECT_FALSE(s.IsStretched());
    EXPECT_TRUE(s.GetFlag() & 0x100u);
    // The last two TRect numbers are width and height, so the size is 5 and not 5 - 1 = 4.
    EXPECT_EQ(s.GetDestWidth(), 5);
}

TEST(SurfaceSprite, PictureFlagsAreOnlyEverAdded) {
    TBitmap32 keyed, plain, alpha;
    keyed.Create(2, 2);
    keyed.SetColorKeyFlag(1);
    plain.Create(2, 2);
    alpha.CreateFilled(2, 2, 0x80000000u);
    TSurfaceSprite s;
    // Set before the keyed picture, so that the key of 0 read afterwards can only come from
    // SetPicture.
    s.SetColorKey(0x123);
    s.SetPicture(&keyed);
    EXPECT_TRUE(s.IsColorKey());
    EXPECT_EQ(s.GetColorKey(), 0u);
    s.SetPicture(&plain);
    // The plain picture has no colour key, yet the bit left by the previous picture stays. Only a
    // null picture clears the flags.
    EXPECT_TRUE(s.IsColorKey());
    s.SetPicture(&alpha);
    EXPECT_TRUE(s.IsSrcAlpha());
    s.SetPicture(nullptr);
    EXPECT_EQ(s.GetFlag(), 0u);
}

TEST(SurfaceSprite, SettersTouchOnlyTheirBits) {
    TBitmap32 pic;
    pic.CreateFilled(2, 2, 0xFF445566u);
    TSurfaceSprite s;
    s.SetPicture(&pic);
    s.SetFlag(0x209);
    // Only bits 1 and 2 are taken from the argument: 0x209 | 0x006 = 0x20F. The bits outside that
    // field survive.
    s.SetSubBlend(0xFF);
    EXPECT_EQ(s.GetFlag(), 0x20Fu);
    EXPECT_EQ(s.GetSubBlend(), 6u);
    s.SetModulationRGB(1, 2, 3);
    s.SetOpacity(0x40);
    // Opacity is the top byte and the colour the lower three, so the two setters can be called in
    // either order.
    EXPECT_EQ(s.GetModulation(), 0x40010203u);
    EXPECT_TRUE(s.IsTintActive());
    s.SetModulationRGB(255, 255, 255);
    // White means no tint, although the opacity is still 0x40.
    EXPECT_FALSE(s.IsTintActive());
    s.SetColorKeyFromPixel(1, 1);
    // The key is the full pixel including its alpha byte, and taking it does not switch on flag
    // bit 0x40.
    EXPECT_EQ(s.GetColorKey(), 0xFF445566u);
    EXPECT_FALSE(s.GetFlag() & 0x40);
    TMaskTable mask;
    s.SetMask(&mask);
    s.SetMask(nullptr);
    EXPECT_FALSE(s.IsMasked());
    TSurfaceSprite copy;
    copy.CopyState(s);
    EXPECT_EQ(copy.GetFlag(), s.GetFlag());
    EXPECT_EQ(copy.GetBitmap(), &pic);
    EXPECT_EQ(copy.GetModulation(), s.GetModulation());
}

}  // namespace

// The four blits draw through the table of their kind and nothing for an empty rectangle or size.
TEST(SurfaceSprite, BlitsPickTheirKindAndSkipEmptyAreas) {
    TBitmap32 picture;
    ASSERT_TRUE(picture.CreateFilled(4, 4, 0xFF102030));
    TSurfaceSprite sprite;
    sprite.SetPicture(&picture);
    // White differs from both the picture colour and the black target, so the pixel tells whether
    // the picture or the fill colour was drawn.
    sprite.SetColorFill(0xFFFFFFFF);
    const TRect whole(0, 0, 4, 4);
    struct Case {
        const char* name;
        // One signature serves all four blits. Lambdas without captures convert to plain function
        // pointers, and the unstretched ones ignore the size.
        void (*draw)(const TSurfaceSprite&, TBitmap32&, const TRect&, int32_t);
        uint32_t pixel;  // at (1, 1) after drawing the whole picture at (0, 0), size 4
    };
    const Case cases[] = {
        {"plain", [](const TSurfaceSprite& s, TBitmap32& t, const TRect& r, int32_t) { s.Blit(t, 0, 0, r); },
         0xFF102030},
        {"fill",
         [](const TSurfaceSprite& s, TBitmap32& t, const TRect& r, int32_t) { s.BlitFill(t, 0, 0, r); },
         0xFFFFFFFF},
        {"stretched",
         [](const TSurfaceSprite& s, TBitmap32& t, const TRect& r, int32_t n) {
             s.BlitStretched(t, 0, 0, r, n, n);
         },
         0xFF102030},
        {"stretched fill",
         [](const TSurfaceSprite& s, TBitmap32& t, const TRect& r, int32_t n) {
             s.BlitStretchedFill(t, 0, 0, r, n, n);
         },
         0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap32 target;
        ASSERT_TRUE(target.CreateFilled(8, 8, 0xFF000000));
        // Width and height are 0 here, so nothing may be drawn.
        c.draw(sprite, target, TRect(1, 1, 0, 0), 4);
        EXPECT_EQ(target.GetPixel(1, 1), 0xFF000000u);
        // A size of 0 means something only to the stretched blits; the first two ignore it and
        // would draw the whole picture.
        if (c.draw != cases[0].draw && c.draw != cases[1].draw) {
            c.draw(sprite, target, whole, 0);
            EXPECT_EQ(target.GetPixel(1, 1), 0xFF000000u);
        }
        // The same target is used again, which works because the draws before it must have left it
        // black. Size 4 equals the source size, so the picture is not scaled.
        c.draw(sprite, target, whole, 4);
        EXPECT_EQ(target.GetPixel(1, 1), c.pixel);
    }
}
