/*
 * Checks 8-bit masks: how their rows are padded, cut and copied, how a 256-entry table turns mask
 * values into weights, and how a colour is drawn through a mask onto a 32-bit canvas. Mask
 * contents are compared as flat lists that leave the row padding out, and blended pixels are
 * compared with the reference model in namespace ref. Each test builds its own masks and targets,
 * so the tests share no state.
 */
#include "graphics/pixels/mask_bitmap.h"

#include <gtest/gtest.h>

#include <vector>

#include "graphics/pixels/bitmap32.h"
#include "tests/graphics/pixels/graphics_test_support.h"

namespace {

std::vector<uint8_t> Values(const TMaskBitmap& m) {
    std::vector<uint8_t> v;
    for (int y = 0; y < m.Height(); ++y)
        for (int x = 0; x < m.Width(); ++x) v.push_back(m.At(x, y));
    return v;
}

TEST(MaskBitmap, CreatePadsRowsToFourBytes) {
    TMaskBitmap m;
    ASSERT_TRUE(m.Create(5, 2));
    EXPECT_EQ(m.Pitch(), 8);
    EXPECT_EQ(m.ByteSize(), 16);
    // A mask that still holds bytes refuses a second Create; after FreeBytes below, creation works
    // again.
    EXPECT_FALSE(m.Create(1, 1));
    m.Fill(7);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m.Bytes()[i], 7);  // padding included
    m.FreeBytes();
    EXPECT_TRUE(m.CreateFilled(2, 2, 9));
    EXPECT_EQ(Values(m), (std::vector<uint8_t>{9, 9, 9, 9}));
}

TEST(MaskBitmap, CopyRectCutsToBothMasks) {
    TMaskBitmap src, dst;
    src.Create(4, 2);
    // Row 0 holds 1 to 4 and row 1 holds 11 to 14, so each expected number shows which source
    // pixel it came from.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) src.Bytes()[y * src.Pitch() + x] = static_cast<uint8_t>(10 * y + x + 1);
    dst.CreateFilled(3, 2, 0);
    // x = -3 drops the three leftmost columns and lands at column 0.
    dst.CopyRect(-3, 0, src, TRect(0, 0, 4, 2));
    EXPECT_EQ(Values(dst), (std::vector<uint8_t>{4, 0, 0, 14, 0, 0}));
    // A rectangle larger than the destination is cut to it.
    dst.Fill(0);
    // From (1, 1) just two columns and one row fit, so 1 and 2 of source row 0 land in the last
    // row.
    dst.CopyRect(1, 1, src, TRect(0, 0, 4, 2));
    EXPECT_EQ(Values(dst), (std::vector<uint8_t>{0, 0, 0, 0, 1, 2}));
    // A rectangle reaching outside the source is cut to the source.
    dst.Fill(0);
    // Cutting the top edge from -1 to 0 also moves the landing row down by one, so 3 and 4 appear
    // in row 1 and source row 1 falls off the bottom.
    dst.CopyRect(0, 0, src, TRect::FromEdges(2, -1, 9, 5));
    EXPECT_EQ(Values(dst), (std::vector<uint8_t>{0, 0, 0, 3, 4, 0}));
    TMaskBitmap copy;
    ASSERT_TRUE(copy.CreateCopy(src));
    EXPECT_EQ(Values(copy), Values(src));
}

TEST(MaskTable, RampsAndOpacity) {
    TMaskTable t;
    for (int i = 0; i < 256; ++i) ASSERT_EQ(t.Table()[i], i);
    t.SetSlope(8);
    t.SetPosition(300);
    t.SetMode(1);  // ramp
    for (int i = 0; i < 256; ++i) {
        const int want = std::clamp(300 - 8 * i, 0, 255);
        ASSERT_EQ(t.Table()[i], want) << i;
    }
    // Entry 5 is 300 - 40 = 260, cut to 255; entry 38 is 300 - 304 = -4, cut to 0.
    EXPECT_EQ(t.Table()[5], 255);
    EXPECT_EQ(t.Table()[38], 0);
    t.SetMode(2);  // inverted ramp
    for (int i = 0; i < 256; ++i) ASSERT_EQ(t.Table()[i], 255 - std::clamp(300 - 8 * i, 0, 255)) << i;
    t.SetMode(1);  // ramp

    // Drawing at another opacity folds it into the table.
    TMaskBitmap bits;
    // Mask value 0 still draws here, because the ramp's entry 0 is 255 before the opacity is
    // applied.
    bits.CreateFilled(1, 1, 0);
    t.mask = &bits;
    TBitmap32 target;
    target.CreateFilled(1, 1, 0xFF000000u);
    t.ApplyColor(target, 0, 0, 0xFFFFFFFFu, TRect(0, 0, 1, 1), 128);
    EXPECT_EQ(t.Opacity(), 128);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(t.Table()[i], std::clamp(300 - 8 * i, 0, 255) * 128 / 255) << i;
    EXPECT_EQ(target.GetPixel(0, 0), ref::BlendOpaque(0xFF000000u, 0xFFFFFFFFu, 255 * 128 / 255));
}

TEST(MaskPicture, ApplyColorWeightsByTheMaskAndTheOpacity) {
    MaskPicture mask;
    mask.Create(3, 1);
    mask.Bytes()[0] = 0;
    mask.Bytes()[1] = 128;
    mask.Bytes()[2] = 255;
    for (int opacity : {255, 100}) {
        TBitmap32 target;
        target.CreateFilled(3, 1, 0xFF102030u);
        // A transparent target is not blended: it takes the source colour with the weight as its
        // alpha, which is 100 at opacity 100.
        target.Pixels()[2] = 0;  // transparent
        mask.ApplyColor(target, 0, 0, 0xFFFF0000u, TRect(0, 0, 3, 1), opacity);
        EXPECT_EQ(target.GetPixel(0, 0), 0xFF102030u);  // mask value 0 leaves the pixel
        const uint32_t o = static_cast<uint32_t>(opacity);
        EXPECT_EQ(target.GetPixel(1, 0),
                  ref::Rule(0, true, true, 0xFF102030u, 0xFFFF0000u, o == 255 ? 128 : 128 * o / 255));
        EXPECT_EQ(target.GetPixel(2, 0), o == 255 ? 0xFFFF0000u : ref::WithAlpha(0xFFFF0000u, 255 * o / 255));
    }
}

// The mask at (-1, 3) covers columns -1 to 2 and rows 3 to 6; the clip and the canvas leave
// columns 1 to 2 and rows 3 to 4.
TEST(MaskPicture, ApplyColorClippedStaysInsideTheClipAndTheCanvas) {
    MaskPicture mask;
    mask.CreateFilled(4, 4, 255);
    TBitmap32 target;
    target.CreateFilled(5, 5, 0xFF000000u);
    target.SetClip(TRect::FromEdges(1, 1, 40, 40));  // reaches past the canvas
    mask.ApplyColorClipped(target, -1, 3, 0xFFFFFFFFu, 255);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(target.GetPixel(x, y) == 0xFFFFFFFFu, x >= 1 && x <= 2 && y >= 3) << x << "," << y;
    // Opacity 0 and a table without a mask draw nothing.
    target.Fill(0xFF000000u);
    mask.ApplyColorClipped(target, 0, 0, 0xFFFFFFFFu, 0);
    TMaskTable empty;
    empty.ApplyColorClipped(target, 0, 0, 0xFFFFFFFFu, 255);
    EXPECT_EQ(target.GetPixel(2, 2), 0xFF000000u);
}

}  // namespace
