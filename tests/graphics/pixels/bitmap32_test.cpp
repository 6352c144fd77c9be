/*
 * Checks the canvas class in two ways: against pixel values worked out by hand, and against the
 * reference model in ref::. In the model tests the canvas is filled with random pixels and copied
 * with ToCanvas before any drawing, then the same shape is drawn on both and every pixel compared.
 * The copy therefore has to be taken before the real call. Most tests use their own local
 * canvases, but the live count and the processor flag are shared by the whole process, so the
 * first test depends on no canvas being alive.
 */
#include "graphics/pixels/bitmap32.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "tests/graphics/pixels/graphics_test_support.h"

namespace {

// Returns a copy, so later drawing does not change it. The row is not checked here: y must lie
// inside the canvas.
std::vector<uint32_t> Row(const TBitmap32& b, int y) {
    return std::vector<uint32_t>(b.PixelPtr(0, y), b.PixelPtr(0, y) + b.Width());
}

ref::Clip ClipOf(const TBitmap32& b) {
    const TRect& c = b.ClipRect();
    return {c.left, c.top, c.right, c.bottom};
}

TEST(Bitmap32, LiveCountRunsTheProcessorTestForTheFirstCanvas) {
    // Runs first, before any other test keeps a canvas alive.
    if (TBitmap32::LiveCount() != 0) GTEST_SKIP() << "another canvas is alive";
    // Cleared beforehand so that a value left from earlier cannot pass for the one the first
    // canvas stores.
    SetMmxFlag(0);
    {
        TBitmap32 first;
        EXPECT_EQ(TBitmap32::LiveCount(), 1);
        EXPECT_EQ(MmxFlag(), DetectMmx(1));
        SetMmxFlag(0);
        TBitmap32 second;  // not the first: the flag is left as it is
        EXPECT_EQ(MmxFlag(), 0);
    }
    // The inner scope has ended, so both canvases are destroyed and counted off.
    EXPECT_EQ(TBitmap32::LiveCount(), 0);
}

TEST(Bitmap32, CreateOnlyOnAnEmptyCanvas) {
    TBitmap32 b;
    EXPECT_EQ(b.Width(), 0);
    ASSERT_TRUE(b.Create(3, 2));
    // Pitch is in bytes: 3 pixels of 4 bytes give 12, and two such rows give 24.
    EXPECT_EQ(b.Pitch(), 12);
    EXPECT_EQ(b.ByteSize(), 24);
    EXPECT_EQ(b.ClipRect(), TRect(0, 0, 3, 2));
    // A canvas that holds pixels refuses a second Create and keeps its size; FreePixels has to
    // come first.
    EXPECT_FALSE(b.Create(5, 5));
    EXPECT_EQ(b.Width(), 3);
    b.FreePixels();
    EXPECT_EQ(b.Width(), 3);  // the old size stays until the next Create
    EXPECT_TRUE(b.Create(5, 5));
    EXPECT_EQ(b.Width(), 5);
}

TEST(Bitmap32, PixelsStartZeroedOnACacheLine) {
    for (int32_t width : {1, 3, 37, 640}) {
        TBitmap32 b;
        ASSERT_TRUE(b.Create(width, 3));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b.Pixels()) % 64, 0u) << width;
        // Reading width * 3 pixels in one run relies on rows following each other without padding.
        EXPECT_EQ(std::vector<uint32_t>(b.Pixels(), b.Pixels() + width * 3),
                  std::vector<uint32_t>(width * 3, 0u));
    }
}

TEST(Bitmap32, FailedAllocationLeavesAnEmptyCanvas) {
    TBitmap32 b;
    // This asks for nearly 2^37 bytes, far past 32 bits, so a size computed in 32 bits would wrap.
    // The failure must leave no half-set size behind, and must not block the later Create(1, 1).
    EXPECT_FALSE(b.Create(INT32_MAX, 16));
    EXPECT_EQ(b.Width(), 0);
    EXPECT_EQ(b.Height(), 0);
    EXPECT_EQ(b.Pixels(), nullptr);
    b.Fill(0xFFFFFFFFu);  // nothing to fill, nothing written
    EXPECT_EQ(b.GetPixel(0, 0), 0u);
    EXPECT_TRUE(b.Create(1, 1));
}

TEST(Bitmap32, CreateFilledSetsTheAlphaFlagBelowFullAlpha) {
    TBitmap32 half, opaque;
    ASSERT_TRUE(half.CreateFilled(2, 2, 0x80102030u));
    ASSERT_TRUE(opaque.CreateFilled(TPoint(2, 2), 0xFF000000u));
    EXPECT_TRUE(half.HasAlpha());
    EXPECT_FALSE(opaque.HasAlpha());
    EXPECT_EQ(half.GetPixel(1, 1), 0x80102030u);
    auto copy = half.Clone();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetPixel(1, 1), 0x80102030u);
    EXPECT_FALSE(copy->HasAlpha());  // flags are not copied
}

TEST(Bitmap32, FillsClipToTheCanvasAndTheClipRectangle) {
    TBitmap32 b;
    b.CreateFilled(6, 4, 0xFF000000u);
    // Right and bottom edges are exclusive: after the cut to the canvas, columns and rows 0 and 1
    // are filled and column 2 is not.
    b.FillRect(TRect::FromEdges(-3, -3, 2, 2), 0xFF111111u);
    EXPECT_EQ(b.GetPixel(1, 1), 0xFF111111u);
    EXPECT_EQ(b.GetPixel(2, 1), 0xFF000000u);
    // The clip reaches to column 100 but only columns 3 to 5 exist, so the next fill changes just
    // those, in rows 0 and 1.
    b.SetClip(TRect::FromEdges(3, 0, 100, 2));
    EXPECT_TRUE(b.Flags() & 0x10000u);
    b.FillRect(TRect::FromEdges(0, 0, 6, 4), 0xFF222222u);
    EXPECT_EQ(Row(b, 0), (std::vector<uint32_t>{0xFF111111u, 0xFF111111u, 0xFF000000u, 0xFF222222u,
                                                0xFF222222u, 0xFF222222u}));
    EXPECT_EQ(b.GetPixel(3, 2), 0xFF000000u);
    b.ResetClip();
    EXPECT_FALSE(b.Flags() & 0x10000u);
    b.FillRect(TRect::FromEdges(4, 4, 2, 6), 0xFF333333u);  // inverted: nothing
    EXPECT_EQ(b.GetPixel(3, 3), 0xFF000000u);
}

TEST(Bitmap32, CanvasFillsAgreeWithTheModelInBothForms) {
    PixelSource rnd(3);
    for (bool simd : {false, true}) {
        ScopedPixelForm form(simd);
        for (int n = 0; n < 200; ++n) {
            TBitmap32 b;
            b.Create(rnd.Range(1, 12), rnd.Range(1, 6));
            for (int i = 0; i < b.Width() * b.Height(); ++i) b.Pixels()[i] = rnd.Pixel();
            if (rnd.Below(2))
                b.SetClip(
                    TRect::FromEdges(rnd.Range(-2, 5), rnd.Range(-2, 3), rnd.Range(0, 14), rnd.Range(0, 8)));
            ref::Canvas want = ToCanvas(b);
            int l = rnd.Range(-3, 10), t = rnd.Range(-3, 5), r = rnd.Range(-1, 15), bt = rnd.Range(-1, 8);
            const uint32_t colour = rnd.Pixel();
            // Below(5) % 4 maps 0 to 4 onto 0, 1, 2, 3, 0, so the kind with value 0 comes up twice
            // as often as the others.
            const auto kind = static_cast<ref::FillKind>(rnd.Below(5) % 4);
            // About one case in five tests toning instead, and the kind drawn above is then
            // ignored.
            const bool tone = rnd.Below(5) == 4;
            const TRect rect = TRect::FromEdges(l, t, r, bt);
            if (tone) {
                ref::ToneRect(want, ClipOf(b), l, t, r, bt, colour);
                b.ToneRect(rect, colour);
            } else {
                // The model's fills take the pixel form because their results may depend on it;
                // its tone takes none, so toning must give the same pixels in both forms.
                ref::FillRect(kind, simd, want, ClipOf(b), l, t, r, bt, colour);
                switch (kind) {
                    case ref::kFill:
                        b.FillRect(rect, colour);
                        break;
                    case ref::kAlphaFill:
                        b.AlphaFillRect(rect, colour);
                        break;
                    case ref::kAddFill:
                        b.AddFillRect(rect, colour);
                        break;
                    case ref::kSubFill:
                        b.SubFillRect(rect, colour);
                        break;
                }
            }
            ASSERT_EQ(ToCanvas(b).px, want.px) << FormName(simd) << " case " << n;
        }
    }
}

TEST(Bitmap32, ToneTurnsPureRedIntoGrey95AndKeepsAlpha) {
    TBitmap32 b;
    b.CreateFilled(1, 1, 0x80FF0000u);
    // The tone colour has a zero top byte; the pixel is toned all the same and keeps its own alpha
    // 0x80.
    b.Tone(0xFFFFFF);
    EXPECT_EQ(b.GetPixel(0, 0), 0x805F5F5Fu);
}

TEST(Bitmap32, HorizontalLines) {
    TBitmap32 b;
    b.CreateFilled(12, 1, 0xFF000000u);
    // Equal ends draw nothing, although a line from 5 to 6 includes both of its end pixels.
    b.HLine(5, 5, 0, 0xFFFFFFFFu);
    EXPECT_EQ(Row(b, 0), std::vector<uint32_t>(12, 0xFF000000u));
    b.HLine(5, 6, 0, 0xFFFFFFFFu);
    EXPECT_EQ(b.GetPixel(4, 0), 0xFF000000u);
    EXPECT_EQ(b.GetPixel(5, 0), 0xFFFFFFFFu);
    EXPECT_EQ(b.GetPixel(6, 0), 0xFFFFFFFFu);
    EXPECT_EQ(b.GetPixel(7, 0), 0xFF000000u);
    // Reversed ends are put in order: 9 to 2 covers columns 2 to 9, both included.
    b.HLine(9, 2, 0, 0xFF00FF00u);
    for (int x = 0; x < 12; ++x) EXPECT_EQ(b.GetPixel(x, 0) == 0xFF00FF00u, x >= 2 && x <= 9) << x;
    // Rows outside the canvas are left alone instead of writing outside the pixels.
    b.HLine(0, 11, -1, 0xFFFFFFFFu);
    b.HLine(0, 11, 1, 0xFFFFFFFFu);
    b.VLine(12, 0, 0, 0xFFFFFFFFu);
}

TEST(Bitmap32, HalfTransparentLinesAndFramesComposite) {
    TBitmap32 b;
    b.CreateFilled(4, 4, 0x00000000u);
    // This constructor takes left, top, width and height, unlike FromEdges: rows 2 and 3 are
    // filled. Read as edges, the rectangle would be empty.
    b.FillRect(TRect(0, 2, 4, 2), 0xFF204060u);
    b.VLine(1, 0, 3, 0x80FF0000u);
    EXPECT_EQ(b.GetPixel(1, 0), 0x80FF0000u);  // over transparent: the colour unchanged
    EXPECT_EQ(b.GetPixel(1, 2), ref::BlendArgb(255, 0xFF204060u, 128, 0x80FF0000u));

    TBitmap32 f;
    f.CreateFilled(3, 3, 0xFF000000u);
    // The edges are inclusive, so the frame runs around the single inner pixel (1, 1). A corner
    // belongs to two sides and is blended twice: over black, half-transparent white gives about
    // 128 on a side and about 192 at a corner.
    f.FrameRect(0, 0, 2, 2, 0x80FFFFFFu);
    const uint32_t once = ref::BlendArgb(255, 0xFF000000u, 128, 0x80FFFFFFu);
    const uint32_t twice = ref::BlendArgb(255, once, 128, 0x80FFFFFFu);
    EXPECT_EQ(f.GetPixel(0, 0), twice);
    EXPECT_EQ(f.GetPixel(1, 0), once);
    EXPECT_EQ(f.GetPixel(1, 1), 0xFF000000u);
}

TEST(Bitmap32, CirclesAndTrianglesAgreeWithTheModel) {
    PixelSource rnd(8);
    for (int n = 0; n < 150; ++n) {
        TBitmap32 b;
        b.Create(20, 16);
        for (int i = 0; i < 20 * 16; ++i) b.Pixels()[i] = rnd.Pixel();
        if (rnd.Below(3) == 0)
            b.SetClip(TRect::FromEdges(rnd.Range(0, 8), rnd.Range(0, 6), rnd.Range(8, 24), rnd.Range(6, 20)));
        ref::Canvas want = ToCanvas(b);
        const uint32_t colour = rnd.Pixel();
        if (n % 2) {
            // Circles reaching past every edge are cut at the canvas.
            const int cx = rnd.Range(-5, 25), cy = rnd.Range(-5, 20), r = rnd.Range(-1, 14);
            // The model's circle gets no clip rectangle while its triangle does, so a circle is
            // expected to draw across the whole canvas even when a clip is set.
            ref::Circle(want, cx, cy, r, colour);
            b.Circle(cx, cy, r, colour);
        } else {
            int v[6];
            for (int i = 0; i < 6; ++i) v[i] = rnd.Range(-8, 26);
            ref::Triangle(want, ClipOf(b), v[0], v[1], v[2], v[3], v[4], v[5], colour);
            b.Triangle(v[0], v[1], v[2], v[3], v[4], v[5], colour);
        }
        ASSERT_EQ(ToCanvas(b).px, want.px) << "case " << n;
    }
}

TEST(Bitmap32, TriangleAboveTheCanvasFillsFromRowZero) {
    TBitmap32 b;
    b.CreateFilled(10, 6, 0xFF000000u);
    // The sides must be advanced over the ten rows above the canvas. At row 0 they stand at 2.5
    // and 7.5, at row 5 at 1.25 and 8.75, so (2, 5) is inside. Started from the apex at row 0, the
    // left side would only have reached 3.75 by row 5.
    b.Triangle(5, -10, 0, 10, 10, 10, 0xFFFFFFFFu);
    EXPECT_EQ(b.GetPixel(5, 0), 0xFFFFFFFFu);
    EXPECT_EQ(b.GetPixel(0, 0), 0xFF000000u);
    EXPECT_EQ(b.GetPixel(2, 5), 0xFFFFFFFFu);
    EXPECT_EQ(b.GetPixel(0, 5), 0xFF000000u);
}

TEST(Bitmap32, CopyRectCutsToBothCanvases) {
    TBitmap32 src, dst;
    src.Create(4, 3);
    // Values 1 to 12 are all nonzero, so a 0 in the target marks a pixel that was not copied.
    for (int i = 0; i < 12; ++i) src.Pixels()[i] = static_cast<uint32_t>(i + 1);
    dst.CreateFilled(3, 3, 0u);
    // Source column 0 falls off the left and source row 2 off the bottom, which leaves 2, 3, 4 and
    // 6, 7, 8.
    EXPECT_TRUE(dst.CopyRect(-1, 1, src, TRect::FromEdges(0, 0, 4, 3)));
    EXPECT_EQ(Row(dst, 0), (std::vector<uint32_t>{0, 0, 0}));
    EXPECT_EQ(Row(dst, 1), (std::vector<uint32_t>{2, 3, 4}));
    EXPECT_EQ(Row(dst, 2), (std::vector<uint32_t>{6, 7, 8}));
    dst.Fill(0u);
    // A source rectangle reaching outside the source is cut to it, keeping its placement.
    dst.CopyRect(0, 0, src, TRect::FromEdges(-1, -1, 2, 2));
    EXPECT_EQ(Row(dst, 0), (std::vector<uint32_t>{0, 0, 0}));
    // The rectangle starts one pixel outside the source, so source pixel (0, 0) lands at (1, 1)
    // rather than moving up to the corner.
    EXPECT_EQ(Row(dst, 1), (std::vector<uint32_t>{0, 1, 2}));
    dst.Copy(2, 2, src);
    EXPECT_EQ(dst.GetPixel(2, 2), 1u);
    // Both placements lie wholly outside the 3x3 target, so nothing is left to copy after the cut.
    dst.Copy(5, 0, src);
    dst.Copy(0, -7, src);
}

TEST(Bitmap32, PixelAccessOutsideTheCanvas) {
    TBitmap32 b;
    b.CreateFilled(2, 2, 0xFF000000u);
    b.SetPixel(-1, 0, 0xFFFFFFFFu);
    // Without a check of x, this write would land on the first pixel of the next row.
    b.SetPixel(2, 0, 0xFFFFFFFFu);
    // Outside reads give 0, the same value as a fully transparent black pixel.
    EXPECT_EQ(b.GetPixel(-1, 0), 0u);
    EXPECT_EQ(b.GetPixel(0, 2), 0u);
    // SetPixel composites a half-transparent colour over the old pixel instead of storing it.
    b.SetPixel(1, 1, 0x80FFFFFFu);
    EXPECT_EQ(b.GetPixel(1, 1), ref::BlendArgb(255, 0xFF000000u, 128, 0x80FFFFFFu));
}

}  // namespace
