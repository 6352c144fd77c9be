#include "graphics/display/surface_sprite.h"

#include <gtest/gtest.h>

#include <limits>

#include "graphics/pixels/bitmap32.h"
#include "tests/graphics/pixels/graphics_test_support.h"

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

TEST(SpriteClipping, IntersectClip) {
    struct Case {
        const char* name;
        TRect clip, rect;
        bool ok;
        TRect expected;
    };
    const Case cases[] = {
        {"inside", TRect(0, 0, 10, 10), TRect(2, 2, 3, 3), true, TRect(2, 2, 3, 3)},
        {"cut on every side", TRect(0, 0, 10, 10), TRect::FromEdges(-5, -5, 15, 15), true,
         TRect(0, 0, 10, 10)},
        {"touching the right edge", TRect(0, 0, 10, 10), TRect::FromEdges(10, 0, 12, 5), false, {}},
        {"inverted clip", TRect::FromEdges(5, 0, 4, 10), TRect(0, 0, 3, 3), false, {}},
    };
    for (const Case& c : cases) {
        TRect r = c.rect;
        EXPECT_EQ(IntersectClip(c.clip, r), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(r, c.expected) << c.name;
        }
    }
}

TEST(SpriteClipping, ClipBlit) {
    struct Case {
        const char* name;
        TRect clip;
        TPoint at;
        TRect rect;
        bool ok;
        TPoint atAfter;
        TRect rectAfter;
    };
    const TRect clip = TRect(10, 20, 100, 50);  // (10, 20) - (110, 70)
    const Case cases[] = {
        {"inside", clip, {15, 25}, TRect(0, 0, 8, 8), true, {15, 25}, TRect(0, 0, 8, 8)},
        {"left and top cut",
         clip,
         {5, 17},
         TRect(2, 3, 8, 8),
         true,
         {10, 20},
         TRect::FromEdges(7, 6, 10, 11)},
        {"right and bottom cut", clip, {105, 66}, TRect(0, 0, 8, 8), true, {105, 66}, TRect(0, 0, 5, 4)},
        {"wholly right", clip, {110, 25}, TRect(4, 4, 8, 8), false, {110, 25}, TRect::FromEdges(4, 4, 4, 12)},
        {"wholly left", clip, {2, 25}, TRect(4, 4, 8, 8), false, {2, 25}, TRect::FromEdges(12, 4, 12, 12)},
        {"wholly below", clip, {15, 70}, TRect(4, 4, 8, 8), false, {15, 70}, TRect::FromEdges(4, 4, 12, 4)},
        {"wholly above", clip, {15, 12}, TRect(4, 4, 8, 8), false, {15, 12}, TRect::FromEdges(4, 12, 12, 12)},
        {"inverted clip",
         TRect::FromEdges(5, 5, 4, 9),
         {0, 0},
         TRect(0, 0, 8, 8),
         false,
         {0, 0},
         TRect(0, 0, 8, 8)},
        {"far off, no overflow",
         clip,
         {kMin, kMax - 2},
         TRect(0, 0, 8, 8),
         false,
         {kMin, kMax - 2},
         TRect::FromEdges(8, 0, 8, 8)},
    };
    for (const Case& c : cases) {
        TPoint at = c.at;
        TRect rect = c.rect;
        EXPECT_EQ(ClipBlit(c.clip, at, rect), c.ok) << c.name;
        EXPECT_EQ(at, c.atAfter) << c.name;
        EXPECT_EQ(rect, c.rectAfter) << c.name;
    }
}

TEST(SpriteClipping, ClipStretchBlit) {
    struct Case {
        const char* name;
        TPoint at;
        TRect rect;
        TPoint size;
        bool ok;
        TPoint atAfter;
        TRect rectAfter;
        TPoint sizeAfter;
    };
    const TRect clip = TRect(0, 0, 100, 100);
    const Case cases[] = {
        {"twice as wide, 20 columns left of the clip",
         {-20, 10},
         TRect(0, 0, 50, 10),
         {100, 10},
         true,
         {0, 10},
         TRect::FromEdges(10, 0, 50, 10),
         {80, 10}},
        {"halved, cut at the right and bottom",
         {80, 90},
         TRect(0, 0, 40, 40),
         {20, 20},
         true,
         {80, 90},
         TRect::FromEdges(0, 0, 40, 20),
         {20, 10}},
        {"wholly right of the clip",
         {100, 10},
         TRect(0, 0, 10, 10),
         {20, 20},
         false,
         {100, 10},
         TRect::FromEdges(0, 0, 0, 10),
         {0, 20}},
        {"wholly below the clip",
         {10, 130},
         TRect(0, 0, 10, 10),
         {20, 20},
         false,
         {10, 130},
         TRect::FromEdges(0, 0, 10, -15),
         {20, 0}},
        {"empty source", {0, 0}, TRect(3, 3, 0, 4), {20, 20}, false, {0, 0}, TRect(3, 3, 0, 4), {0, 20}},
        {"zero size", {0, 0}, TRect(0, 0, 4, 4), {0, 20}, false, {0, 0}, TRect(0, 0, 4, 4), {0, 20}},
        // 40000 << 16 overflows 32 bits; in 64 the ratio is 4 and the cut of 39900 columns is 9975.
        {"wide size, ratio in 64 bits",
         {-39900, 0},
         TRect(0, 0, 10000, 10),
         {40000, 10},
         true,
         {0, 0},
         TRect::FromEdges(9975, 0, 10000, 10),
         {100, 10}},
        // A source 65536 times wider than the size has a ratio of 0: nothing can be carried over.
        {"zero ratio", {0, 0}, TRect(0, 0, 70000, 1), {1, 1}, false, {0, 0}, TRect(0, 0, 70000, 1), {1, 1}},
    };
    for (const Case& c : cases) {
        TPoint at = c.at;
        TRect rect = c.rect;
        TPoint size = c.size;
        EXPECT_EQ(ClipStretchBlit(clip, at, rect, size), c.ok) << c.name;
        EXPECT_EQ(at, c.atAfter) << c.name;
        EXPECT_EQ(rect, c.rectAfter) << c.name;
        EXPECT_EQ(size, c.sizeAfter) << c.name;
    }
}

// A 4 x 4 opaque white picture shown by a picture sprite over an opaque black target.
struct SpriteFixture : ::testing::Test {
    TBitmap32 picture;
    TBitmap32 target;
    SprObj sprite;

    void SetUp() override {
        ASSERT_TRUE(picture.CreateFilled(4, 4, 0xFFFFFFFFu));
        ASSERT_TRUE(target.CreateFilled(8, 8, 0xFF000000u));
        sprite.SetPicture(&picture);
    }
};

TEST_F(SpriteFixture, BlendWeightsTheOpacityAndLeavesItStored) {
    ScopedPixelForm plain(false);  // the SIMD form may round one step lower
    struct Case {
        uint32_t blend, alpha, pixel;
    };
    const Case cases[] = {
        {128, 255, 0xFF808080u},                         // blend 128 draws with opacity 128
        {255, 128, 0xFF808080u},                         // so does alpha 128
        {128, 128, 0xFF404040u},                         // Div255(128 * 128) = 64
        {255, 255, 0xFFFFFFFFu}, {0, 255, 0xFF000000u},  // nothing drawn
        {255, 0, 0xFF000000u},
    };
    for (const Case& c : cases) {
        target.Fill(0xFF000000u);
        sprite.SetBlend(c.blend);
        sprite.DrawWithAlpha(target, c.alpha);
        EXPECT_EQ(target.GetPixel(1, 1), c.pixel) << c.blend << " " << c.alpha;
        EXPECT_EQ(sprite.GetOpacity(), 255u);
    }

    target.Fill(0xFF000000u);
    sprite.SetBlend(128);
    sprite.Draw(target);  // through the face: DrawWithAlpha(target, 255)
    EXPECT_EQ(target.GetPixel(0, 0), 0xFF808080u);
}

TEST_F(SpriteFixture, DrawsAtTheFacePositionCutToTheClip) {
    sprite.SetPosition(6, 2);
    target.SetClip(TRect(0, 0, 7, 8));
    sprite.Draw(target);
    EXPECT_EQ(target.GetPixel(6, 2), 0xFFFFFFFFu);
    EXPECT_EQ(target.GetPixel(7, 2), 0xFF000000u);  // beyond the clip
    EXPECT_EQ(target.GetPixel(5, 2), 0xFF000000u);

    sprite.SetVisible(false);
    target.Fill(0xFF000000u);
    sprite.Draw(target);
    EXPECT_EQ(target.GetPixel(6, 2), 0xFF000000u);
}

TEST_F(SpriteFixture, AClipWiderThanTheCanvasNeverLetsADrawOutside) {
    // The clip is stored as set; without the cut to the canvas these draws would write past the rows.
    target.SetClip(TRect(-100, -100, 300, 300));
    sprite.SetPosition(6, 6);
    sprite.Draw(target);
    sprite.SetPosition(-2, -3);
    sprite.Draw(target);
    sprite.SetDestSize(40, 40);
    sprite.SetFlag(sprite.GetFlag() | TSurfaceSprite::kStretched);
    sprite.SetPosition(-5, 3);
    sprite.Draw(target);
    EXPECT_EQ(target.GetPixel(7, 7), 0xFFFFFFFFu);
    EXPECT_EQ(target.GetPixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(target.GetPixel(0, 7), 0xFFFFFFFFu);
}

TEST_F(SpriteFixture, StretchedDrawFillsItsDestination) {
    sprite.SetDestSize(8, 2);
    sprite.SetFlag(sprite.GetFlag() | TSurfaceSprite::kStretched);
    sprite.Draw(target);
    EXPECT_EQ(target.GetPixel(7, 1), 0xFFFFFFFFu);
    EXPECT_EQ(target.GetPixel(0, 2), 0xFF000000u);
}

TEST_F(SpriteFixture, SameKindMeansSamePictureAndSourceRectangle) {
    SprObj other;
    other.SetPicture(&picture);
    other.SetPosition(5, 5);
    other.SetBlend(10);
    EXPECT_TRUE(sprite.IsSameKind(other));
    other.SetSrcRect(TRect(0, 0, 2, 2));
    EXPECT_FALSE(sprite.IsSameKind(other));

    std::unique_ptr<TGraphicObject> copy = sprite.Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetKind(), 1);
    EXPECT_TRUE(sprite.IsSameKind(*copy));

    sprite.SetPosition(3, 4);
    sprite.SetBlend(77);
    other.CopyState(sprite);
    EXPECT_EQ(other.GetPosition(), TPoint(3, 4));
    EXPECT_EQ(other.GetBlend(), 77u);
    EXPECT_EQ(other.GetSrcRect(), sprite.GetSrcRect());
}

}  // namespace
