/*
 * Tests the plain and the additive colour box on small bitmaps, reading single pixels back. SetBox
 * gives size, colour and alpha, SetPosition the place, and Draw or DrawWithOpacity paints the
 * target. Pixels just outside the box are read as well, to catch a box that is too large.
 */
#include "graphics/display/color_box.h"

#include <gtest/gtest.h>

#include "graphics/pixels/bitmap32.h"

namespace {

TEST(ColorBox, FieldsAndKinds) {
    TColorBox box;
    EXPECT_EQ(box.GetSize(), TPoint(0, 0));
    EXPECT_EQ(box.GetColor(), 0u);
    // The alpha argument replaces the colour's top byte, giving 0x80123456.
    box.SetBox(4, 3, 0x00123456u, 0x80);
    EXPECT_EQ(box.GetSize(), TPoint(4, 3));
    EXPECT_EQ(box.GetColor(), 0x80123456u);
    EXPECT_EQ(box.GetAlpha(), 0x80u);
    EXPECT_EQ(box.GetKind(), 6);
    EXPECT_EQ(TAddColorBox().GetKind(), 7);
    EXPECT_FALSE(box.IsSameKind(TAddColorBox()));
}

TEST(ColorBox, DrawsItsRectangleAtItsPosition) {
    TBitmap32 target;
    ASSERT_TRUE(target.CreateFilled(6, 6, 0xFF000000u));
    TColorBox box;
    box.SetBox(2, 3, 0xFF00FF00u, 255);
    // Columns 1 to 2 and rows 2 to 4 are covered, so (3, 2) and (1, 5) lie just outside.
    box.SetPosition(1, 2);
    box.Draw(target);
    EXPECT_EQ(target.GetPixel(1, 2), 0xFF00FF00u);
    EXPECT_EQ(target.GetPixel(2, 4), 0xFF00FF00u);
    EXPECT_EQ(target.GetPixel(3, 2), 0xFF000000u);
    EXPECT_EQ(target.GetPixel(1, 5), 0xFF000000u);
}

TEST(ColorBox, DrawWithOpacityScalesTheAlphaAndRestoresIt) {
    TBitmap32 target;
    ASSERT_TRUE(target.CreateFilled(1, 1, 0xFF000000u));
    TColorBox box;
    box.SetBox(1, 1, 0xFFFFFFFFu, 255);
    box.DrawWithOpacity(target, 128);
    // White at alpha 128 over black: 255 * 128 / 255 = 128 per channel.
    EXPECT_EQ(target.GetPixel(0, 0), 0xFF808080u);
    EXPECT_EQ(box.GetAlpha(), 255u);

    target.Fill(0xFF000000u);
    // Opacity 0 and a hidden box each leave the black target alone.
    box.DrawWithOpacity(target, 0);
    box.SetVisible(false);
    box.DrawWithOpacity(target, 255);
    EXPECT_EQ(target.GetPixel(0, 0), 0xFF000000u);
}

TEST(AddColorBox, AddsItsColour) {
    TBitmap32 target;
    ASSERT_TRUE(target.CreateFilled(2, 1, 0xFF102030u));
    TAddColorBox box;
    box.SetBox(1, 1, 0xFF010203u, 255);
    box.Draw(target);
    // Channel by channel: 0x10 + 0x01, 0x20 + 0x02, 0x30 + 0x03.
    EXPECT_EQ(target.GetPixel(0, 0), 0xFF112233u);
    EXPECT_EQ(target.GetPixel(1, 0), 0xFF102030u);
}

}  // namespace
