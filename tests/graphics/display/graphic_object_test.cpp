#include "graphics/display/graphic_object.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "graphics/display/layer_container.h"
#include "graphics/pixels/bitmap32.h"
#include "tests/graphics/display/graphic_object_probe.h"

namespace {

// A 640 x 480 screen for the operations that read the screen size or invalidate.
struct Screen {
    TBitmap32 canvas;
    TScreenLayers layers{canvas};
    Screen() { layers.SetSizeAndLayers(640, 480, 256); }
};

TEST(ResolveAlign, CodesAndPlainValues) {
    struct Case {
        int32_t v, extent, size, expected;
    };
    const Case cases[] = {
        {0x80000, 640, 100, 270},  // centre
        {0x80001, 640, 100, 0},    // start
        {0x80002, 640, 100, 540},  // end
        {0x80003, 640, 100, 110},  // quarter
        {0x80004, 640, 100, 430},  // three quarters
        {300, 640, 100, 300},      // plain coordinate
        {-5, 640, 100, -5},
        {0x80000, 639, 100, 269},  // divisions truncate toward zero
        {0x80000, 0, 101, -50},
        {0x80003, 0, 101, -50},
        {0x80005, 640, 100, 0x80005},    // a code beyond the five passes unchanged
        {0x180000, 640, 100, 0x180000},  // so does one with bits above 19 set
        {0x80000, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(),
         std::numeric_limits<int32_t>::max()},  // held to the int32 range, no overflow
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResolveAlign(c.v, c.extent, c.size), c.expected)
            << std::hex << "v=0x" << c.v << std::dec << " extent=" << c.extent << " size=" << c.size;
    }
}

TEST(ResolveAlign, AlignCodesAreReadFromBits4To19) {
    EXPECT_TRUE(IsAlignCode(0x80000));
    EXPECT_TRUE(IsAlignCode(0x8000F));
    EXPECT_TRUE(IsAlignCode(0x7FF80004));  // bits 20-31 are not looked at
    EXPECT_FALSE(IsAlignCode(0x90000));
    EXPECT_FALSE(IsAlignCode(300));
}

TEST(ColourConversion, Win32ColourBecomesOpaqueArgb) {
    EXPECT_EQ(ColorRefToArgb(0x00332211u), 0xFF112233u);
    EXPECT_EQ(ColorRefToArgb(0xAB332211u), 0xFF112233u);  // the top byte is dropped
    EXPECT_EQ(MakeOpaqueColor(0x111, 0x22, 0x33), 0xFF112233u);
}

TEST(GraphicObjectPlacement, PlaceAtPlaceInAndOnScreen) {
    Screen screen;
    std::vector<DrawRecord> log;
    Probe p(log, "p", 100, 50);

    p.PlaceAt(kAlignCentre, kAlignCentre, 320, 240);
    EXPECT_EQ(p.GetPosition(), TPoint(270, 215));  // its middle on the anchor
    p.PlaceAt(kAlignEnd, kAlignStart, 320, 240);
    EXPECT_EQ(p.GetPosition(), TPoint(220, 240));  // right edge on the anchor, top edge on it
    p.PlaceAt(12, 34, 320, 240);
    EXPECT_EQ(p.GetPosition(), TPoint(12, 34));  // plain values ignore the anchor

    const TRect r = TRect(100, 200, 300, 150);
    p.PlaceIn(kAlignCentre, kAlignEnd, r);
    EXPECT_EQ(p.GetPosition(), TPoint(200, 300));
    p.PlaceIn(7, kAlignStart, r);
    EXPECT_EQ(p.GetPosition(), TPoint(7, 200));  // a plain x ignores the rectangle's left

    p.PlaceOnScreen(kAlignCentre, kAlignThreeQuarters);
    EXPECT_EQ(p.GetPosition(), TPoint(270, 335));
    p.SetXAligned(kAlignEnd);
    p.SetYAligned(kAlignQuarter);
    EXPECT_EQ(p.GetPosition(), TPoint(540, 95));
}

TEST(GraphicObjectPlacement, WithoutAScreenCodesResolveAgainstNothing) {
    ASSERT_EQ(TScreenLayers::Current(), nullptr);
    std::vector<DrawRecord> log;
    Probe p(log, "p", 100, 50);
    p.PlaceOnScreen(kAlignCentre, 9);
    EXPECT_EQ(p.GetPosition(), TPoint(-50, 9));
    p.Invalidate();  // no screen: nothing to do, nothing to crash on
}

TEST(GraphicObjectPlacement, ResolveRel) {
    Screen screen;
    std::vector<DrawRecord> log;
    Probe p(log, "p", 100, 40);
    EXPECT_EQ(p.ResolveRel(kAlignCentre, kAlignEnd, 5, 5), TPoint(270, 440));  // codes in a: the screen
    EXPECT_EQ(p.ResolveRel(50, 60, kAlignQuarter, kAlignEnd), TPoint(50 + (25 - 50), 60));  // codes in b
    EXPECT_EQ(p.ResolveRel(50, 60, 20, 70), TPoint(30, -10));                               // plain: a - b
}

TEST(GraphicObject, ScaleAsksForTruncatedSizes) {
    std::vector<DrawRecord> log;
    Probe p(log, "p", 101, 51);
    p.Scale(0.5f, 0.5f);
    EXPECT_EQ(p.GetSize(), TPoint(50, 25));
    p.Scale(-1.0f, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(p.GetSize(), TPoint(-50, 0));
    p.SetSize(1000, 1000);
    p.Scale(1e30f, 1.0f);  // held to the int32 range instead of an undefined conversion
    EXPECT_EQ(p.GetSize(), TPoint(std::numeric_limits<int32_t>::max(), 1000));
}

TEST(GraphicObject, RectanglesFollowPositionAndSize) {
    std::vector<DrawRecord> log;
    Probe p(log, "p", 30, 20);
    p.SetPosition(5, 7);
    EXPECT_EQ(p.GetLocalRect(), TRect(0, 0, 30, 20));
    EXPECT_EQ(p.GetRect(), TRect(5, 7, 30, 20));
    p.MoveBy(TPoint(-10, 3));
    EXPECT_EQ(p.GetPosition(), TPoint(-5, 10));
}

TEST(GraphicObject, DrawAtMovesForTheDrawAndPutsBack) {
    TBitmap32 target;
    ASSERT_TRUE(target.Create(8, 8));
    std::vector<DrawRecord> log;
    Probe p(log, "p");
    p.SetPosition(3, 4);
    p.DrawAt(target, 10, -2);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].position, TPoint(13, 2));
    EXPECT_EQ(p.GetPosition(), TPoint(3, 4));

    p.SetVisible(false);
    p.DrawAt(target, 1, 1);
    EXPECT_EQ(log.size(), 1u);
}

TEST(GraphicObject, InvalidateAddsScreenRectangles) {
    Screen screen;
    std::vector<DrawRecord> log;
    Probe p(log, "p", 30, 20);
    p.SetPosition(5, 7);
    p.Invalidate();
    p.InvalidateRect(TRect(1, 2, 3, 4));
    const std::vector<TRect> expected = {TRect(5, 7, 30, 20), TRect(6, 9, 3, 4)};
    EXPECT_EQ(screen.layers.DirtyRects(), expected);
    EXPECT_FALSE(screen.layers.FullRedrawRequested());
}

TEST(GraphicObjectTiles, TilesCoverTheAreaClippedAndTheClipComesBack) {
    TBitmap32 target;
    ASSERT_TRUE(target.Create(200, 100));
    target.SetClip(TRect(0, 0, 150, 100));
    std::vector<DrawRecord> log;
    Probe tile(log, "t", 32, 32);

    tile.DrawTiled(target, 10, 20, 64, 32);
    // (64 + 1) / 32 + 1 = 3 columns, (32 + 1) / 32 + 1 = 2 rows: the third column and the second row
    // lie outside the area and are clipped away by the area's clip.
    ASSERT_EQ(log.size(), 6u);
    const TPoint expected[] = {{10, 20}, {42, 20}, {74, 20}, {10, 52}, {42, 52}, {74, 52}};
    for (size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].position, expected[i]) << i;
        EXPECT_EQ(log[i].clip, TRect(10, 20, 64, 32)) << i;
    }
    EXPECT_EQ(tile.GetPosition(), TPoint(74, 52));  // the last tile's position
    EXPECT_EQ(target.ClipRect(), TRect(0, 0, 150, 100));

    log.clear();
    tile.DrawTiled(target, 140, 0, 40, 10);  // the area is cut to the target's clip
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0].clip, TRect::FromEdges(140, 0, 150, 10));
}

TEST(GraphicObjectTiles, ZeroOrNegativeSizeTilesDrawNothing) {
    TBitmap32 target;
    ASSERT_TRUE(target.Create(16, 16));
    const TPoint sizes[] = {{0, 0}, {0, 8}, {8, 0}, {-4, 8}, {8, -1}};
    for (const TPoint& size : sizes) {
        std::vector<DrawRecord> log;
        Probe tile(log, "t", size.x, size.y);
        tile.SetPosition(3, 3);
        tile.DrawTiled(target, 0, 0, 16, 16);
        EXPECT_TRUE(log.empty()) << size.x << "x" << size.y;
        EXPECT_EQ(tile.GetPosition(), TPoint(3, 3));
    }
}

}  // namespace
