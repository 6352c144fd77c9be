/*
 * Checks how a picture sprite is cut, blended, shrunk and written into a display surface. The
 * clipping functions are tried first on bare rectangles, because they narrow position, source and
 * size in place. Draws into a bitmap are then compared with known pixels, with a reference blit,
 * or with ShrinkArea called on rectangles cut by hand. Surface writes are compared with a snapshot
 * into which the converter was called directly, so the snapshot has to be taken before the draw.
 * Writes to a surface also depend on a current screen, which cuts them too.
 */
#include "graphics/display/surface_sprite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "graphics/display/cross_fade.h"
#include "graphics/display/layer_container.h"
#include "graphics/display/screen_bitmap.h"
#include "graphics/display/surface_converters.h"
#include "graphics/pixels/bitmap32.h"
#include "platform/headless/headless_backend.h"
#include "platform/headless/headless_display.h"
#include "tests/graphics/pixels/graphics_test_support.h"

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
// The far-off clipping case starts at this x, where the distance to the clip's left edge at 10 no
// longer fits in 32 bits.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

TEST(SpriteClipping, IntersectClip) {
    struct Case {
        const char* name;
        // TRect takes a position and a size, FromEdges takes left, top, right and bottom. Right
        // and bottom lie just outside the rectangle, so a rectangle starting at x = 10 misses a
        // clip that ends at 10.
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
    // A cut on the left or top moves the position and the source edge together: from (5, 17) to
    // the clip corner (10, 20) is 5 columns and 3 rows, so source edges 2 and 3 become 7 and 6. A
    // cut on the right or bottom only shortens the source: 105 + 8 passes 110 by 3, leaving 5
    // columns.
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
    // The outputs are compared after a refusal as well. A miss collapses the source to zero width
    // or height at one edge and leaves the position as it was, while an inverted clip changes
    // nothing.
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
    // The size is what is covered on the target, and the ratio of size to source converts a cut
    // there into source pixels. With 100 columns from 50 the ratio is 2, so 20 columns off the
    // left remove 10 from the source and leave a size of 80. With 20 rows from 40 it is one half,
    // so 10 rows off the bottom remove 20.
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
    // On a miss the size is held at 0 but the source edge is not. For the rectangle at y = 130,
    // the bottom at 150 lies 50 below the clip, which removes 25 source rows and takes the bottom
    // edge from 10 to -15. An empty source also comes back with a width of 0, but a zero ratio
    // leaves all three values as they were.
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
        // Each draw blends into what the target already holds, so it is made black again before
        // every case.
        target.Fill(0xFF000000u);
        sprite.SetBlend(c.blend);
        sprite.DrawWithAlpha(target, c.alpha);
        EXPECT_EQ(target.GetPixel(1, 1), c.pixel) << c.blend << " " << c.alpha;
        // The product of blend and alpha is used for one draw only. The sprite's own opacity stays
        // 255; otherwise repeated draws would fade it further each time.
        EXPECT_EQ(sprite.GetOpacity(), 255u);
    }

    target.Fill(0xFF000000u);
    sprite.SetBlend(128);
    sprite.Draw(target);  // through the face: DrawWithAlpha(target, 255)
    EXPECT_EQ(target.GetPixel(0, 0), 0xFF808080u);
}

TEST_F(SpriteFixture, DrawsAtTheFacePositionCutToTheClip) {
    // The picture would cover columns 6 to 9. The clip ends at 7, so column 6 is the only one
    // drawn, although column 7 is still on the canvas.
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
    // The three draws leave the canvas at different sides. At (6, 6) a 2 by 2 corner remains, at
    // (-2, -3) two pixels of the top row, and the stretched 40 by 40 draw at (-5, 3) covers rows 3
    // to 7 across the full width.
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
    // The 4 by 4 picture becomes 8 wide and 2 high, so (7, 1) is its last pixel and row 2 must
    // stay black.
    sprite.SetDestSize(8, 2);
    sprite.SetFlag(sprite.GetFlag() | TSurfaceSprite::kStretched);
    sprite.Draw(target);
    EXPECT_EQ(target.GetPixel(7, 1), 0xFFFFFFFFu);
    EXPECT_EQ(target.GetPixel(0, 2), 0xFF000000u);
}

// Source-alpha draws of soft pictures (transparent ends, soft and opaque runs), cut by the clip on
// every side, give the blit table's results in both forms over target pixels of every alpha, with
// and without opacity, tint, colour key and an alpha target.
TEST(SpriteSourceAlpha, ClippedDrawsGiveTheTablesResults) {
    struct Case {
        const char* name;
        uint32_t modulation;
        uint32_t flag;
        bool alphaTarget;
    };
    const Case cases[] = {
        {"opaque target", 0xFFFFFFFFu, TSurfaceSprite::kSrcAlpha, false},
        {"opacity 200", 0xC8FFFFFFu, TSurfaceSprite::kSrcAlpha, false},
        {"tinted", 0xFF80C0FFu, TSurfaceSprite::kSrcAlpha | TSurfaceSprite::kTint, false},
        {"keyed", 0xFFFFFFFFu, TSurfaceSprite::kSrcAlpha | TSurfaceSprite::kColorKey, false},
        {"alpha target", 0xFFFFFFFFu, TSurfaceSprite::kSrcAlpha, true},
    };
    PixelSource src(41);
    for (bool simd : {false, true}) {
        ScopedPixelForm form(simd);
        for (const Case& c : cases) {
            TBitmap32 picture, target;
            ASSERT_TRUE(picture.Create(29, 7));
            ASSERT_TRUE(target.Create(40, 12));
            for (int32_t y = 0; y < 7; ++y)
                for (int32_t x = 0; x < 29; ++x) {
                    // Opaque middle, transparent ends and soft pixels between them.
                    const int32_t edge = std::min(x, 28 - x);
                    // With 29 columns, 0 to 3 and 25 to 28 are transparent, 4 to 8 and 20 to 24
                    // get a random alpha, and 9 to 19 are opaque.
                    const uint32_t a = edge < 4 ? 0 : edge < 9 ? src.Byte() : 255;
                    picture.SetPixel(x, y, a << 24 | src.Below(0x1000000));
                }
            for (int32_t y = 0; y < 12; ++y)
                for (int32_t x = 0; x < 40; ++x) target.SetPixel(x, y, src.Pixel());
            target.SetAlphaFlag(c.alphaTarget ? 1 : 0);
            target.SetClip(TRect::FromEdges(3, 2, 37, 10));
            TSurfaceSprite sprite;
            sprite.SetPicture(&picture);
            sprite.SetFlag(c.flag);
            sprite.SetModulation(c.modulation);
            // The key is taken from an opaque pixel of the picture, so the keyed case is certain
            // to have something to skip. The other cases do not set the flag that uses it.
            sprite.SetColorKey(picture.GetPixel(10, 3));

            // The reference starts from a copy of the target made before any draw, because both
            // sides blend over what is there.
            ref::Canvas want = ToCanvas(target);
            ref::Sprite model;
            model.flag = c.flag;
            model.modulation = c.modulation;
            model.key = sprite.GetColorKey();
            // At (-2, 5) the clip cuts 5 columns on the left and 2 rows at the bottom; at (17, 1) 9
            // columns on the right and a row at the top.
            ref::Blit(c.alphaTarget ? 0 : 1, simd, want, 3, 5, model, ToCanvas(picture), 5, 0, 29, 5, 0, 0);
            ref::Blit(c.alphaTarget ? 0 : 1, simd, want, 17, 2, model, ToCanvas(picture), 0, 1, 20, 7, 0, 0);
            // The two draws overlap in columns 17 to 26 and rows 5 to 7, so they run in the same
            // order as the reference blits above.
            DrawSurfaceSprite(target, -2, 5, sprite);
            DrawSurfaceSprite(target, 17, 1, sprite);
            EXPECT_EQ(ToCanvas(target).px, want.px) << c.name << " " << FormName(simd);
        }
    }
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
    // CopyState brings over the source rectangle too, which had been narrowed to 2 by 2 above.
    other.CopyState(sprite);
    EXPECT_EQ(other.GetPosition(), TPoint(3, 4));
    EXPECT_EQ(other.GetBlend(), 77u);
    EXPECT_EQ(other.GetSrcRect(), sprite.GetSrcRect());
}

// ---- Shrunk draws -----------------------------------------------------------------------------------

// A 6 x 4 picture of distinct pixels; the expected result of each case is ShrinkArea's own output.
struct ShrunkFixture : ::testing::Test {
    TBitmap32 picture, target, expected;
    TSurfaceSprite sprite;

    void SetUp() override {
        ASSERT_TRUE(picture.CreateFilled(6, 4, 0));
        // Red rises by 40 per column and blue by 60 per row, up to 200 and 180, so both stay
        // within a byte and an average tells which columns and rows went into it.
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 6; ++x)
                *picture.PixelPtr(x, y) = 0xFF000000u | uint32_t(x * 40) << 16 | uint32_t(y * 60);
        ASSERT_TRUE(target.CreateFilled(8, 8, 0xFF102030u));
        ASSERT_TRUE(expected.CreateFilled(8, 8, 0xFF102030u));
        sprite.SetPicture(&picture);
    }
    std::vector<uint32_t> Pixels(const TBitmap32& b) const {
        return std::vector<uint32_t>(b.Pixels(), b.Pixels() + b.Width() * b.Height());
    }
};

TEST_F(ShrunkFixture, ShrinksToTheDestinationSizeCutLikeAStretchedDraw) {
    struct Case {
        const char* name;
        int32_t x, y;
        TPoint size;
        TRect clip;
        // ShrinkArea's arguments for the same picture, or an empty rectangle for no draw.
        int32_t ex, ey;
        TRect source;
        int32_t ew, eh;
    };
    const TRect whole(0, 0, 8, 8);
    // At 3 by 2 each destination pixel stands for 2 by 2 source pixels. Starting at x = -2 loses
    // two destination columns and so four source columns, leaving a 1 by 2 result; a clip one row
    // high keeps the top two source rows. A size of 7 exceeds the 6 source columns, and nothing is
    // drawn.
    const Case cases[] = {
        {"whole picture halved", 1, 2, {3, 2}, whole, 1, 2, TRect(0, 0, 6, 4), 3, 2},
        // Two destination columns left of the target: the source loses 4 columns.
        {"cut on the left", -2, 0, {3, 2}, whole, 0, 0, TRect(4, 0, 2, 4), 1, 2},
        {"cut by the clip", 0, 0, {3, 2}, TRect(0, 0, 8, 1), 0, 0, TRect(0, 0, 6, 2), 3, 1},
        {"same size", 0, 0, {6, 4}, whole, 0, 0, TRect(0, 0, 6, 4), 6, 4},
        {"larger than the source", 0, 0, {7, 4}, whole, 0, 0, TRect(), 0, 0},
        {"zero size", 0, 0, {0, 2}, whole, 0, 0, TRect(), 0, 0},
        {"off the target", 8, 0, {3, 2}, whole, 0, 0, TRect(), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        target.Fill(0xFF102030u);
        expected.Fill(0xFF102030u);
        target.SetClip(c.clip);
        sprite.SetDestSize(c.size);
        DrawShrunk(target, c.x, c.y, sprite);
        if (!c.source.IsEmpty()) ShrinkArea(expected, c.ex, c.ey, picture, c.source, c.ew, c.eh);
        EXPECT_EQ(Pixels(target), Pixels(expected));
    }
    // The average really is taken: the halved picture's first pixel mixes columns 0-1 and rows 0-1.
    target.Fill(0);
    target.SetClip(whole);
    sprite.SetDestSize(3, 2);
    DrawShrunk(target, 0, 0, sprite);
    // Columns 0 and 1 hold red 0 and 40, which average to 20 or 0x14; rows 0 and 1 hold blue 0 and
    // 60, which average to 30 or 0x1E.
    EXPECT_EQ(target.GetPixel(0, 0), 0xFF14001Eu);
}

TEST_F(ShrunkFixture, DrawShrinkAreaRefusals) {
    // DrawShrinkArea does not cut a request to fit as DrawShrunk does; it drops it whole. At x = 6
    // a width of 3 would need column 8, one past the target's last.
    DrawShrinkArea(target, 0, 0, sprite, TRect(0, 0, 6, 4), 0, 2);
    DrawShrinkArea(target, 0, 0, sprite, TRect(0, 0, 6, 4), 3, -1);
    DrawShrinkArea(target, 0, 0, sprite, TRect(2, 0, 0, 4), 1, 1);
    DrawShrinkArea(target, 0, 0, sprite, TRect(-1, 0, 6, 4), 3, 2);  // outside the picture
    DrawShrinkArea(target, 6, 0, sprite, TRect(0, 0, 6, 4), 3, 2);   // outside the target
    TSurfaceSprite none;
    DrawShrinkArea(target, 0, 0, none, TRect(0, 0, 6, 4), 3, 2);
    DrawShrunk(target, 0, 0, none);
    EXPECT_EQ(Pixels(target), Pixels(expected));
    // The flag word, opacity and key play no part.
    sprite.SetOpacity(0);
    sprite.SetFlag(TSurfaceSprite::kColorKey | TSurfaceSprite::kColorFill);
    DrawShrinkArea(target, 1, 1, sprite, TRect(0, 0, 6, 4), 6, 4);
    ShrinkArea(expected, 1, 1, picture, TRect(0, 0, 6, 4), 6, 4);
    EXPECT_EQ(Pixels(target), Pixels(expected));
}

// ---- Writes into a display surface ------------------------------------------------------------------

using platform::PixelFormat;

// A 640 x 480 screen, a headless display and a 3 x 2 picture of distinct pixels.
struct SurfaceFixture : ::testing::Test {
    platform::headless::ScopedHeadless headless;
    platform::headless::HeadlessDisplay display;
    TBitmap32 canvas;
    // Refers to the canvas declared before it, so it is destroyed first. Tests reset the pointer
    // to take the current screen away.
    std::unique_ptr<TScreenLayers> screen;
    TBitmap32 picture;
    SprObj sprite;
    std::unique_ptr<platform::DisplaySurface> surface;

    void SetUp() override {
        screen = std::make_unique<TScreenLayers>(canvas);
        ASSERT_TRUE(screen->SetSizeAndLayers(640, 480, 4));
        ASSERT_TRUE(picture.CreateFilled(3, 2, 0));
        // The step fits below the alpha byte even six times over: the pixels run from 0x80214263
        // to 0x80C78E52, all different and none zero, so a write onto a blank surface can be seen.
        for (int32_t i = 0; i < 6; ++i) picture.Pixels()[i] = 0x80000000u + 0x00214263u * uint32_t(i + 1);
        sprite.SetPicture(&picture);
        MakeSurface({32, 0xFF0000, 0xFF00, 0xFF}, 16, 8);
    }
    void MakeSurface(const PixelFormat& format, int32_t width, int32_t height) {
        surface.reset();
        display.SetDesktopFormat(format);
        ASSERT_EQ(display.CreateOffScreen(width, height, false, &surface), platform::DisplayResult::Ok);
    }
    std::vector<uint8_t> Bytes() const {
        return std::vector<uint8_t>(surface->Bytes(),
                                    surface->Bytes() + surface->Pitch() * surface->Height());
    }
    // The surface as it is now with the rectangle of the picture converted in at (x, y).
    std::vector<uint8_t> With(int32_t x, int32_t y, const TRect& rect, bool keyed = false) const {
        // The snapshot is of the surface now, so callers take it before the draw under test; taken
        // later, it would already hold what that draw wrote.
        std::vector<uint8_t> bytes = Bytes();
        const int32_t format = SurfaceFormatCodeOf(surface->Format());
        uint8_t* to = bytes.data() + y * surface->Pitch() + x * SurfaceBytesPerPixel(format);
        const uint32_t* from = picture.PixelPtr(rect.left, rect.top);
        if (keyed)
            ConvertSpriteKeyed(format, to, from, rect.Width(), rect.Height(), surface->Pitch(),
                               picture.Pitch(), sprite.GetColorKey());
        else
            ConvertSprite(format, to, from, rect.Width(), rect.Height(), surface->Pitch(), picture.Pitch());
        return bytes;
    }
};

// Each surface is written in its own format, whatever the screen canvas was attached with.
TEST_F(SurfaceFixture, WritesInTheSurfacesOwnFormat) {
    const PixelFormat formats[] = {
        {16, 0x7C00, 0x03E0, 0x001F}, {16, 0xF800, 0x07E0, 0x001F}, {24, 0xFF0000, 0xFF00, 0xFF},
        {24, 0xFF, 0xFF00, 0xFF0000}, {32, 0xFF0000, 0xFF00, 0xFF}, {32, 0xFF, 0xFF00, 0xFF0000},
    };
    TScreenBitmap attached;
    std::unique_ptr<platform::DisplaySurface> other;
    display.SetDesktopFormat({32, 0xFF0000, 0xFF00, 0xFF});
    ASSERT_EQ(display.CreateOffScreen(4, 4, false, &other), platform::DisplayResult::Ok);
    // A canvas attached to a 32-bit surface is present throughout. If the draw took its format
    // from there, the 16- and 24-bit surfaces would not match.
    ASSERT_TRUE(attached.AttachSurface(other.get()));
    for (const PixelFormat& format : formats) {
        SCOPED_TRACE(format.bits);
        MakeSurface(format, 16, 8);
        const std::vector<uint8_t> want = With(5, 3, TRect(0, 0, 3, 2));
        DrawToSurface(*surface, 5, 3, sprite);
        EXPECT_EQ(Bytes(), want);
        // The comparison above would also hold if neither side wrote anything; this rules that
        // out.
        EXPECT_NE(Bytes(), std::vector<uint8_t>(want.size(), 0));
    }
}

TEST_F(SurfaceFixture, CutToThePictureTheScreenAndTheSurface) {
    struct Case {
        const char* name;
        TRect source;  // the sprite's source rectangle
        int32_t x, y;
        bool drawn;
        int32_t wx, wy;
        TRect rect;  // what is written at (wx, wy)
    };
    // Cutting the source to the picture does not move the target: edges -2 and -1 become 0 and the
    // write still starts at (4, 4). The surface's edge does move it: from (-1, -1) the write
    // starts at (0, 0) with source pixel (1, 1). At (14, 7) only two columns and one row are left
    // of 16 by 8.
    const Case cases[] = {
        {"source reaching past the picture", TRect::FromEdges(-2, -1, 5, 4), 4, 4, true, 4, 4,
         TRect(0, 0, 3, 2)},
        {"right and bottom edge of the surface", TRect(0, 0, 3, 2), 14, 7, true, 14, 7, TRect(0, 0, 2, 1)},
        {"left and top of the surface", TRect(0, 0, 3, 2), -1, -1, true, 0, 0, TRect(1, 1, 2, 1)},
        {"past the surface", TRect(0, 0, 3, 2), 16, 0, false, 0, 0, TRect()},
        {"source outside the picture", TRect(3, 0, 2, 2), 0, 0, false, 0, 0, TRect()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeSurface({32, 0xFF0000, 0xFF00, 0xFF}, 16, 8);
        sprite.SetSrcRect(c.source);
        const std::vector<uint8_t> want = c.drawn ? With(c.wx, c.wy, c.rect) : Bytes();
        DrawToSurface(*surface, c.x, c.y, sprite);
        EXPECT_EQ(Bytes(), want);
    }
    // The screen is smaller than the surface: the screen cuts.
    screen.reset();
    TBitmap32 small;
    TScreenLayers smallScreen(small);
    // On a 6 by 4 screen the picture at (4, 3) keeps columns 4 and 5 and row 3, although the
    // surface could hold all of it.
    ASSERT_TRUE(smallScreen.SetSizeAndLayers(6, 4, 1));
    MakeSurface({32, 0xFF0000, 0xFF00, 0xFF}, 16, 8);
    sprite.SetSrcWhole();
    std::vector<uint8_t> want = With(4, 3, TRect(0, 0, 2, 1));
    DrawToSurface(*surface, 4, 3, sprite);
    EXPECT_EQ(Bytes(), want);
}

TEST_F(SurfaceFixture, NothingWithoutAScreenOrPicture) {
    const std::vector<uint8_t> before = Bytes();
    TSurfaceSprite none;
    DrawToSurface(*surface, 0, 0, none);
    screen.reset();
    DrawToSurface(*surface, 0, 0, sprite);
    EXPECT_EQ(Bytes(), before);
}

TEST_F(SurfaceFixture, ColourKeySkipsTheKeyedPixels) {
    // The key is the picture's pixel (1, 0). All six pixels differ, so it is the only one skipped,
    // and at (2, 2) it falls on surface pixel (3, 2), which keeps the 0 of a new surface.
    sprite.SetColorKey(picture.Pixels()[1]);
    sprite.SetFlag(sprite.GetFlag() | TSurfaceSprite::kColorKey);
    MakeSurface({16, 0xF800, 0x07E0, 0x001F}, 16, 8);
    const std::vector<uint8_t> want = With(2, 2, TRect(0, 0, 3, 2), true);
    DrawToSurface(*surface, 2, 2, sprite);
    EXPECT_EQ(Bytes(), want);
    EXPECT_EQ(surface->Bytes()[2 * surface->Pitch() + 3 * 2], 0);  // the keyed pixel stays
}

// Requests the locked write refuses, and surfaces it cannot write: nothing is written, the surface
// is left unlocked and a busy surface does not hang the caller.
TEST_F(SurfaceFixture, LockedWriteRefusalsLeaveTheSurfaceUnlocked) {
    const std::vector<uint8_t> before = Bytes();
    // Unlike DrawToSurface, the locked write refuses a request that does not fit instead of
    // cutting it.
    DrawToSurfaceLocked(*surface, 0, 0, sprite, TRect(0, 0, 4, 2));   // wider than the picture
    DrawToSurfaceLocked(*surface, 14, 0, sprite, TRect(0, 0, 3, 2));  // past the surface
    DrawToSurfaceLocked(*surface, -1, 0, sprite, TRect(0, 0, 3, 2));
    DrawToSurfaceLocked(*surface, 0, 0, sprite, TRect(1, 0, 0, 2));
    EXPECT_EQ(Bytes(), before);
    // A surface that stays busy for so long has to be given up on. The count is then cleared so
    // that the lost surface is tried by itself.
    display.SetStillDrawing(1 << 30);
    DrawToSurfaceLocked(*surface, 0, 0, sprite, TRect(0, 0, 3, 2));
    display.SetStillDrawing(0);
    display.LoseSurfaces();
    DrawToSurfaceLocked(*surface, 0, 0, sprite, TRect(0, 0, 3, 2));
    ASSERT_EQ(surface->Restore(), platform::DisplayResult::Ok);
    EXPECT_EQ(Bytes(), std::vector<uint8_t>(before.size(), 0));

    MakeSurface({32, 0x3FF00000, 0xFFC00, 0x3FF}, 16, 8);  // no converter
    const std::vector<uint8_t> untouched = Bytes();
    DrawToSurface(*surface, 0, 0, sprite);
    EXPECT_EQ(Bytes(), untouched);
    uint8_t* bits = nullptr;
    int32_t pitch = 0;
    EXPECT_EQ(surface->Lock(&bits, &pitch), platform::DisplayResult::Ok);
    EXPECT_EQ(surface->Unlock(), platform::DisplayResult::Ok);
}

TEST_F(SurfaceFixture, ScreenSurfaceDrawIsAtTheFacePositionWhenVisible) {
    sprite.SetPosition(7, 1);
    // Computed once on the blank surface: the hidden draw must not produce it, and the visible
    // draw that follows must.
    const std::vector<uint8_t> want = With(7, 1, TRect(0, 0, 3, 2));
    sprite.SetVisible(false);
    sprite.DrawToScreenSurface(*surface);
    EXPECT_NE(Bytes(), want);
    sprite.SetVisible(true);
    sprite.DrawToScreenSurface(*surface);
    EXPECT_EQ(Bytes(), want);
}

}  // namespace
