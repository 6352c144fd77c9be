#include "graphics/pixels/blit.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/core/cpu_features.h"
#include "graphics/pixels/bitmap32.h"
#include "graphics/pixels/blit_internal.h"
#include "graphics/pixels/mask_bitmap.h"
#include "graphics/pixels/stretch_blit.h"
#include "graphics/pixels/surface_sprite_record.h"
#include "tests/graphics/pixels/graphics_test_support.h"

namespace {

bool IsStretchTable(int t) {
    return t == 2 || t == 3 || t == 6 || t == 7;
}

// A random drawing situation: picture, target, sprite state and mask, mirrored into the model.
struct Scene {
    TBitmap32 picture;
    TBitmap32 target;
    TMaskBitmap maskBits;
    TMaskTable maskTable;
    TSurfaceSprite sprite;
    ref::Mask refMask;
    ref::Sprite refSprite;
    TRect src;
    int x = 0, y = 0, width = 0, height = 0;

    Scene(PixelSource& rnd, int table, int index) {
        const int pw = rnd.Range(1, 9), ph = rnd.Range(1, 6);
        picture.Create(pw, ph);
        for (int i = 0; i < pw * ph; ++i) picture.Pixels()[i] = rnd.Pixel();
        const int tw = 24, th = 14;
        target.Create(tw, th);
        for (int i = 0; i < tw * th; ++i)
            target.Pixels()[i] = rnd.Below(3) == 0 ? rnd.Pixel() : rnd.OpaquePixel();
        target.SetAlphaFlag((table & 1) == 0);

        const int l = rnd.Range(0, pw - 1), t = rnd.Range(0, ph - 1);
        src = TRect::FromEdges(l, t, rnd.Range(l + 1, pw), rnd.Range(t + 1, ph));
        width = IsStretchTable(table) ? rnd.Range(1, 20) : src.Width();
        height = IsStretchTable(table) ? rnd.Range(1, 10) : src.Height();
        x = rnd.Range(0, tw - width);
        y = rnd.Range(0, th - height);

        uint32_t flag = static_cast<uint32_t>(index);
        if (rnd.Below(3) == 0) flag |= TSurfaceSprite::kTint;
        sprite.SetPicture(&picture);
        sprite.SetFlag(flag);
        // The key is a pixel of the picture most of the time, so that keyed pixels occur.
        sprite.SetColorKey(rnd.Below(4) ? picture.Pixels()[rnd.Below(static_cast<uint32_t>(pw * ph))]
                                        : rnd.Pixel());
        const uint32_t opacity = rnd.Byte();
        const uint32_t tint = rnd.Below(2) ? 0xFFFFFF : rnd.Below(0x1000000);
        sprite.SetModulation((opacity << 24) | tint);
        sprite.SetColorFill(rnd.Pixel());

        const int mw = rnd.Range(1, 5), mh = rnd.Range(1, 4);
        maskBits.Create(mw, mh);
        refMask.w = mw;
        refMask.h = mh;
        for (int j = 0; j < mh; ++j)
            for (int i = 0; i < mw; ++i) {
                const uint8_t v = static_cast<uint8_t>(rnd.Byte());
                maskBits.Bytes()[j * maskBits.Pitch() + i] = v;
                refMask.values.push_back(v);
            }
        if (rnd.Below(2)) {
            maskTable.SetSlope(rnd.Range(1, 9));
            maskTable.SetMode(rnd.Range(1, 2));
            maskTable.SetOpacity(static_cast<int32_t>(rnd.Byte()));
            maskTable.Rebuild(rnd.Range(0, 600));
        }
        maskTable.mask = rnd.Below(20) == 0 ? nullptr : &maskBits;
        for (int i = 0; i < 256; ++i) refMask.table[i] = maskTable.Table()[i];
        refMask.present = maskTable.mask != nullptr;
        if (index & 16) sprite.SetMask(&maskTable);
        sprite.SetFlag(flag);

        refSprite.flag = flag;
        refSprite.key = sprite.GetColorKey();
        refSprite.fill = sprite.GetColorFill();
        refSprite.modulation = sprite.GetModulation();
        refSprite.mask = (index & 16) ? &refMask : nullptr;
    }

    ref::Canvas Expected(int table, bool simd) const {
        ref::Canvas want = ToCanvas(target);
        ref::Blit(table, simd, want, x, y, refSprite, ToCanvas(picture), src.left, src.top, src.right,
                  src.bottom, width, height);
        return want;
    }

    void Draw(int table, int index) { BlitTables[table][index](target, x, y, sprite, src, width, height); }
};

TEST(BlitTables, EveryRoutineOfEveryTableAgreesWithTheModelInBothForms) {
    PixelSource rnd(2024);
    for (bool simd : {false, true}) {
        ScopedPixelForm form(simd);
        for (int table = 0; table < 8; ++table) {
            for (int index = 0; index < 32; ++index) {
                for (int n = 0; n < 60; ++n) {
                    Scene scene(rnd, table, index);
                    const ref::Canvas want = scene.Expected(table, simd);
                    scene.Draw(table, index);
                    const ref::Canvas got = ToCanvas(scene.target);
                    for (size_t i = 0; i < want.px.size(); ++i) {
                        ASSERT_EQ(Hex(got.px[i]), Hex(want.px[i]))
                            << FormName(simd) << " table " << table << " index " << index << " case " << n
                            << " pixel (" << i % want.w << "," << i / want.w << ") flag "
                            << Hex(scene.refSprite.flag) << " modulation " << Hex(scene.refSprite.modulation)
                            << " fill " << Hex(scene.refSprite.fill);
                    }
                }
            }
        }
    }
}

// A picture like a game sprite: runs of 1-12 pixels that are fully opaque, fully transparent,
// key-coloured or of random alpha, so that the SIMD loops meet groups of four of each kind and
// groups that mix them.
void FillSpriteLike(PixelSource& rnd, TBitmap32& picture, uint32_t key) {
    const int count = picture.Width() * picture.Height();
    for (int i = 0; i < count;) {
        const uint32_t kind = rnd.Below(4);
        for (int run = rnd.Range(1, 12); run > 0 && i < count; --run, ++i) {
            const uint32_t rgb = rnd.Below(0x1000000);
            const uint32_t alpha = kind == 0 ? 0xFFu : kind == 1 ? 0u : rnd.Byte();
            picture.Pixels()[i] = kind == 3 ? key : (alpha << 24) | rgb;
        }
    }
}

// Larger areas run the SIMD loops' four-pixel groups, not only their tails: every routine with a
// SIMD form, at two opacities and with an opaque and a half-transparent fill colour.
TEST(BlitTables, WideAreasAgreeWithTheModel) {
    constexpr uint32_t kKey = 0xFF00FF00u;
    struct Routine {
        int table;
        std::vector<int> indices;
    };
    const Routine routines[] = {
        {kBlitPlainAlpha, {0, 1, 6, 7, 8, 14, 15, 16}},
        {kBlitPlainOpaque, {0, 1, 2, 4, 6, 7, 8, 14, 15, 16}},
        {kBlitStretchOpaque, {0, 1, 8}},
        {kBlitFillAlpha, {0, 1, 8, 9}},
        {kBlitFillOpaque, {0, 1, 8, 9}},
        {kBlitStretchFillAlpha, {0, 1, 8, 9}},
        {kBlitStretchFillOpaque, {0, 1, 8, 9}},
    };
    PixelSource rnd(99);
    for (bool simd : {false, true}) {
        ScopedPixelForm form(simd);
        for (const Routine& routine : routines) {
            const int table = routine.table;
            for (int index : routine.indices) {
                TBitmap32 picture, target;
                picture.Create(37, 5);
                FillSpriteLike(rnd, picture, kKey);
                target.Create(64, 12);
                target.SetAlphaFlag((table & 1) == 0);
                TMaskBitmap bits;
                bits.Create(7, 3);
                for (int i = 0; i < bits.ByteSize(); ++i) bits.Bytes()[i] = static_cast<uint8_t>(rnd.Byte());
                TMaskTable mask;
                mask.mask = &bits;
                TSurfaceSprite sprite;
                sprite.SetPicture(&picture);
                sprite.SetFlag(static_cast<uint32_t>(index));
                if (index & 16) sprite.SetMask(&mask);
                sprite.SetColorKey(kKey);
                ref::Mask rm;
                rm.w = 7;
                rm.h = 3;
                for (int j = 0; j < 3; ++j)
                    for (int i = 0; i < 7; ++i) rm.values.push_back(bits.Bytes()[j * bits.Pitch() + i]);
                for (int i = 0; i < 256; ++i) rm.table[i] = static_cast<uint8_t>(i);
                for (uint32_t fill : {0xFF3070B0u, 0x80FF2040u}) {
                    for (uint32_t opacity : {255u, 200u}) {
                        for (int i = 0; i < 64 * 12; ++i) target.Pixels()[i] = rnd.Pixel();
                        sprite.SetOpacity(opacity);
                        sprite.SetColorFill(fill);
                        ref::Sprite rs;
                        rs.flag = static_cast<uint32_t>(index);
                        rs.key = kKey;
                        rs.fill = fill;
                        rs.modulation = sprite.GetModulation();
                        rs.mask = &rm;
                        const int w = IsStretchTable(table) ? 61 : 37, h = IsStretchTable(table) ? 9 : 5;
                        ref::Canvas want = ToCanvas(target);
                        ref::Blit(table, simd, want, 3, 2, rs, ToCanvas(picture), 0, 0, 37, 5, w, h);
                        BlitTables[table][index](target, 3, 2, sprite, TRect(0, 0, 37, 5), w, h);
                        ASSERT_EQ(ToCanvas(target).px, want.px)
                            << FormName(simd) << " table " << table << " index " << index << " fill "
                            << Hex(fill) << " opacity " << opacity;
                    }
                }
            }
        }
    }
}

// The two register widths of the SIMD full-opacity copy, at every width up to past two of their
// widest steps: every pixel of the area gets its source colour with alpha 0xFF, and the pixels
// around the area stay as they were.
TEST(BlitTables, FullOpacityCopyAtEveryWidth) {
    struct Variant {
        const char* name;
        void (*copy)(const blit_detail::Area&);
        bool available;
    };
    const Variant variants[] = {{"16 bytes", blit_detail::OpaqueCopySse2, true},
                                {"32 bytes", blit_detail::OpaqueCopyAvx2, cpu::HasAvx2()}};
    PixelSource rnd(7);
    for (const Variant& v : variants) {
        if (!v.available) continue;
        for (int width = 1; width <= 70; ++width) {
            TBitmap32 picture, target;
            picture.Create(width, 3);
            target.Create(width + 2, 5);
            for (int i = 0; i < picture.Width() * 3; ++i) picture.Pixels()[i] = rnd.Pixel();
            for (int i = 0; i < target.Width() * 5; ++i) target.Pixels()[i] = rnd.Pixel();
            ref::Canvas want = ToCanvas(target);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < width; ++x)
                    want.At(x + 1, y + 1) = picture.Pixels()[y * width + x] | 0xFF000000u;
            blit_detail::Area area;
            area.dst = target.PixelPtr(1, 1);
            area.dstPitch = target.Pitch();
            area.src = picture.Pixels();
            area.srcPitch = picture.Pitch();
            area.width = width;
            area.height = 3;
            v.copy(area);
            ASSERT_EQ(ToCanvas(target).px, want.px) << v.name << " width " << width;
        }
    }
}

// The same copy over one buffer with the target placed at several distances from the source (the
// same offset modulo 4 KiB, a little above it, further above), with rows that follow each other
// (copied as one run) and rows with a gap between them: the area gets the source with alpha 0xFF and
// nothing else in the buffer changes.
TEST(BlitTables, FullOpacityCopyOfRunsAtEveryDistance) {
    struct Variant {
        const char* name;
        void (*copy)(const blit_detail::Area&);
        bool available;
    };
    const Variant variants[] = {{"16 bytes", blit_detail::OpaqueCopySse2, true},
                                {"32 bytes", blit_detail::OpaqueCopyAvx2, cpu::HasAvx2()}};
    PixelSource rnd(11);
    std::vector<uint32_t> buffer(3072);
    for (const Variant& v : variants) {
        if (!v.available) continue;
        for (int32_t delta : {0, 3, 16, 200, 600}) {
            for (int32_t gap : {0, 2}) {
                for (int32_t width = 1; width <= 70; ++width) {
                    for (int32_t height : {1, 3}) {
                        for (uint32_t& p : buffer) p = rnd.Pixel();
                        std::vector<uint32_t> want = buffer;
                        blit_detail::Area area;
                        area.src = buffer.data() + 4;
                        area.dst = buffer.data() + 4 + 1024 + delta;
                        area.srcPitch = width * 4;
                        area.dstPitch = (width + gap) * 4;
                        area.width = width;
                        area.height = height;
                        for (int32_t y = 0; y < height; ++y)
                            for (int32_t x = 0; x < width; ++x)
                                want[4 + 1024 + delta + y * (width + gap) + x] =
                                    buffer[4 + y * width + x] | 0xFF000000u;
                        v.copy(area);
                        ASSERT_EQ(buffer, want) << v.name << " distance " << delta << " gap " << gap
                                                << " size " << width << "x" << height;
                    }
                }
            }
        }
    }
}

// Runs a scope with the eight-pixel loops allowed or not.
class ScopedWideLoops {
  public:
    explicit ScopedWideLoops(bool wide) : saved_(blit_detail::gBlitAvx2) { blit_detail::gBlitAvx2 = wide; }
    ~ScopedWideLoops() { blit_detail::gBlitAvx2 = saved_; }

  private:
    bool saved_;
};

// The routines with loops of eight pixels besides those of four, with and without them, at widths
// around both group sizes and at several target columns, the mask tiled across runs of 0 and 255
// longer than eight, over opaque, transparent and mixed target rows, with an opaque and a
// half-transparent fill colour: every result as the model's SIMD form gives it. The picture drawn at column 0
// with the target's width has rows that follow each other in both canvases.
TEST(BlitTables, EightAndFourPixelLoopsAgreeWithTheModel) {
    constexpr uint32_t kKey = 0xFF00FF00u;
    constexpr int kTargetWidth = 80;
    PixelSource rnd(31);
    TMaskBitmap bits;
    bits.Create(19, 3);
    ref::Mask rm;
    rm.w = 19;
    rm.h = 3;
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 19; ++i) {
            const uint8_t value = j == 0 ? (i < 9 ? 0 : i < 18 ? 255 : 77) : static_cast<uint8_t>(rnd.Byte());
            bits.Bytes()[j * bits.Pitch() + i] = value;
            rm.values.push_back(value);
        }
    }
    for (int i = 0; i < 256; ++i) rm.table[i] = static_cast<uint8_t>(i);
    TMaskTable mask;
    mask.mask = &bits;
    const std::pair<int, int> routines[] = {{kBlitPlainAlpha, 0},
                                            {kBlitPlainOpaque, 0},
                                            {kBlitPlainOpaque, TSurfaceSprite::kColorKey},
                                            {kBlitPlainOpaque, TSurfaceSprite::kSrcAlpha},
                                            {kBlitPlainOpaque, TSurfaceSprite::kAdditive},
                                            {kBlitPlainOpaque, TSurfaceSprite::kSubtractive},
                                            {kBlitPlainOpaque, TSurfaceSprite::kMask},
                                            {kBlitFillAlpha, 0},
                                            {kBlitFillAlpha, 1},
                                            {kBlitFillAlpha, 8},
                                            {kBlitFillAlpha, 9},
                                            {kBlitFillOpaque, 0},
                                            {kBlitFillOpaque, 1},
                                            {kBlitFillOpaque, 8},
                                            {kBlitFillOpaque, 9}};
    ScopedPixelForm form(true);
    for (bool wide : {false, true}) {
        if (wide && !cpu::HasAvx2()) continue;
        ScopedWideLoops loops(wide);
        for (auto [table, index] : routines) {
            for (uint32_t fill : {0xFF3070B0u, 0x80FF2040u}) {
                for (uint32_t opacity : {255u, 200u}) {
                    for (int width : {1, 4, 7, 8, 9, 15, 16, 17, 23, 31, 32, 33, 47, 64, 65, kTargetWidth}) {
                        for (int x : {0, 1, 5}) {
                            if (x + width > kTargetWidth) continue;
                            TBitmap32 picture, target;
                            picture.Create(width, 3);
                            FillSpriteLike(rnd, picture, kKey);
                            target.Create(kTargetWidth, 5);
                            // Row 1 opaque, row 2 transparent, the rest anything.
                            for (int i = 0; i < kTargetWidth * 5; ++i) {
                                const uint32_t p = rnd.Pixel();
                                const int row = i / kTargetWidth;
                                target.Pixels()[i] = row == 1 ? p | 0xFF000000u : row == 2 ? Rgb(p) : p;
                            }
                            target.SetAlphaFlag((table & 1) == 0);
                            TSurfaceSprite sprite;
                            sprite.SetPicture(&picture);
                            sprite.SetFlag(static_cast<uint32_t>(index));
                            if (index & 16) sprite.SetMask(&mask);
                            sprite.SetOpacity(opacity);
                            sprite.SetColorFill(fill);
                            sprite.SetColorKey(kKey);
                            ref::Sprite rs;
                            rs.flag = static_cast<uint32_t>(index);
                            rs.modulation = sprite.GetModulation();
                            rs.fill = fill;
                            rs.key = kKey;
                            rs.mask = &rm;
                            ref::Canvas want = ToCanvas(target);
                            ref::Blit(table, true, want, x, 1, rs, ToCanvas(picture), 0, 0, width, 3, width,
                                      3);
                            BlitTables[table][index](target, x, 1, sprite, TRect(0, 0, width, 3), width, 3);
                            ASSERT_EQ(ToCanvas(target).px, want.px)
                                << (wide ? "eight" : "four") << " table " << table << " index " << index
                                << " fill " << Hex(fill) << " opacity " << opacity << " width " << width
                                << " column " << x;
                        }
                    }
                }
            }
        }
    }
}

// A one-row picture drawn through an opaque target, returning the target row.
std::vector<uint32_t> DrawRow(int table, const std::vector<uint32_t>& row, uint32_t flag, uint32_t opacity,
                              int width, uint32_t fill = 0xFF000000u, uint32_t background = 0xFF000000u,
                              uint32_t key = 0) {
    TBitmap32 picture, target;
    picture.Create(static_cast<int32_t>(row.size()), 1);
    std::copy(row.begin(), row.end(), picture.Pixels());
    target.CreateFilled(width, 1, background);
    TSurfaceSprite sprite;
    sprite.SetPicture(&picture);
    sprite.SetFlag(flag);
    sprite.SetOpacity(opacity);
    sprite.SetColorFill(fill);
    sprite.SetColorKey(key);
    BlitTables[table][flag & 31](target, 0, 0, sprite, TRect(0, 0, static_cast<int32_t>(row.size()), 1),
                                 width, 1);
    return std::vector<uint32_t>(target.Pixels(), target.Pixels() + width);
}

// The full-opacity copy entry of both plain tables with pictures of every width up to 17 and of
// heights whose rows together make runs from one pixel to past a thousand: drawn whole onto a canvas
// exactly as wide (rows that follow each other, at a row where they start off a 32-byte boundary
// too), cut at each side (rows with a gap), and drawn with an opacity below 255 or a tint, in the
// plain form and the SIMD form with and without eight-pixel loops: every result as the model gives
// it, and the rows around the area untouched.
TEST(BlitTables, FullOpacityCopyEntryOfWholeAndCutPictures) {
    struct Cut {
        int l, t, r, b;  // taken off each side
    };
    const Cut cuts[] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    const uint32_t modulations[] = {0xFFFFFFFFu, 0xC8FFFFFFu, 0xFF80C0FFu};
    PixelSource rnd(41);
    for (int formCase = 0; formCase < 3; ++formCase) {
        const bool simd = formCase > 0, wide = formCase == 2;
        if (wide && !cpu::HasAvx2()) continue;
        ScopedPixelForm form(simd);
        ScopedWideLoops loops(wide);
        for (int table : {kBlitPlainAlpha, kBlitPlainOpaque}) {
            for (int pw = 1; pw <= 17; ++pw) {
                for (int ph : {1, 2, 3, 8, 17, 70}) {
                    for (const Cut& cut : cuts) {
                        if (cut.l + cut.r >= pw || cut.t + cut.b >= ph) continue;
                        for (uint32_t modulation : modulations) {
                            for (int extra : {0, 3}) {
                                TBitmap32 picture, target;
                                picture.Create(pw, ph);
                                for (int i = 0; i < pw * ph; ++i) picture.Pixels()[i] = rnd.Pixel();
                                const TRect src = TRect::FromEdges(cut.l, cut.t, pw - cut.r, ph - cut.b);
                                // As wide as the rectangle or wider, two rows taller: drawn at row 1.
                                const int tw = src.Width() + extra;
                                target.Create(tw, src.Height() + 2);
                                for (int i = 0; i < tw * target.Height(); ++i)
                                    target.Pixels()[i] = rnd.Pixel();
                                target.SetAlphaFlag(table == kBlitPlainAlpha);
                                TSurfaceSprite sprite;
                                sprite.SetPicture(&picture);
                                sprite.SetFlag(modulation == modulations[2] ? TSurfaceSprite::kTint : 0);
                                sprite.SetModulation(modulation);
                                ref::Sprite refSprite;
                                refSprite.flag = sprite.GetFlag();
                                refSprite.modulation = modulation;
                                ref::Canvas want = ToCanvas(target);
                                ref::Blit(table, simd, want, 0, 1, refSprite, ToCanvas(picture), src.left,
                                          src.top, src.right, src.bottom, 0, 0);
                                BlitTables[table][0](target, 0, 1, sprite, src, 0, 0);
                                ASSERT_EQ(ToCanvas(target).px, want.px)
                                    << FormName(simd) << (wide ? " wide" : "") << " table " << table
                                    << " picture " << pw << "x" << ph << " cut " << cut.l << cut.t << cut.r
                                    << cut.b << " modulation " << Hex(modulation) << " canvas width " << tw;
                            }
                        }
                    }
                }
            }
        }
    }
}

// One-run copies of 2 to 2145 pixels (short runs, the blocks of 64 pixels from either end, the long
// loop), with the target whole pages above the source and a little more (the blocks then go from
// the end) or much more, and with the target below the source: the run gets the source with alpha 0xFF and
// nothing else in the buffer changes.
TEST(BlitTables, FullOpacityCopyOfLongRunsAtEveryDistance) {
    if (!cpu::HasAvx2()) GTEST_SKIP() << "no AVX2";
    PixelSource rnd(43);
    std::vector<uint32_t> buffer(16384);
    const int32_t sourceAt = 4200;
    for (int32_t ahead : {0, 3, 16, 255, 900, 2500, -17, -700}) {
        for (int32_t width : {1, 2, 3, 5, 8, 9, 17, 33, 65}) {
            for (int32_t height : {2, 3, 8, 15, 16, 17, 31, 32, 33}) {
                const int32_t count = width * height;
                // Three pages (12 KiB) and `ahead` pixels above the source, or ending -ahead pixels below it.
                const int32_t targetAt = ahead >= 0 ? sourceAt + 3072 + ahead : sourceAt - count + ahead;
                for (uint32_t& p : buffer) p = rnd.Pixel();
                std::vector<uint32_t> want = buffer;
                for (int32_t i = 0; i < count; ++i) want[targetAt + i] = buffer[sourceAt + i] | 0xFF000000u;
                blit_detail::Area area;
                area.src = buffer.data() + sourceAt;
                area.dst = buffer.data() + targetAt;
                area.srcPitch = area.dstPitch = width * 4;
                area.width = width;
                area.height = height;
                blit_detail::OpaqueCopyAvx2(area);
                ASSERT_EQ(buffer, want) << "ahead " << ahead << " size " << width << "x" << height;
            }
        }
    }
}

TEST(BlitTables, DocumentedDifferencesBetweenTheForms) {
    const std::vector<uint32_t> two = {0x7F000001u, 0x7F000002u};
    for (bool simd : {false, true}) {
        ScopedPixelForm form(simd);
        // Plain copy at full opacity: the source words as they are, or with alpha 0xFF.
        EXPECT_EQ(DrawRow(kBlitPlainOpaque, two, 0, 255, 2),
                  simd ? std::vector<uint32_t>({0xFF000001u, 0xFF000002u}) : two);
        // Source width 2 over width 6: column 3 takes source 0 plain and source 1 in the SIMD form.
        const auto wide = DrawRow(kBlitStretchOpaque, two, 0, 255, 6);
        EXPECT_EQ(wide[3] & 0xFF, simd ? 2u : 1u) << FormName(simd);
        // 2 -> 4 takes 0, 0, 1, 1 and 6 -> 4 takes 0, 1, 3, 4 in both forms.
        const auto four = DrawRow(kBlitStretchOpaque, two, 0, 255, 4);
        EXPECT_EQ(std::vector<uint32_t>({four[0] & 0xFF, four[1] & 0xFF, four[2] & 0xFF, four[3] & 0xFF}),
                  std::vector<uint32_t>({1, 1, 2, 2}));
        const auto shrunk = DrawRow(
            kBlitStretchOpaque,
            {0xFF000000u, 0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u, 0xFF000005u}, 0, 255, 4);
        EXPECT_EQ(shrunk, std::vector<uint32_t>({0xFF000000u, 0xFF000001u, 0xFF000003u, 0xFF000004u}));
    }
    // A red fill of alpha 128 at opacity 255 without source alpha: the stretched fill writes red, the
    // unstretched one mixes about half and half.
    const std::vector<uint32_t> opaque = {0xFF00FF00u};
    EXPECT_EQ(DrawRow(kBlitStretchFillOpaque, opaque, 0, 255, 1, 0x80FF0000u, 0xFF0000FFu)[0], 0x80FF0000u);
    EXPECT_EQ(DrawRow(kBlitFillOpaque, opaque, 0, 255, 1, 0x80FF0000u, 0xFF0000FFu)[0], 0xFF80007Fu);
}

TEST(BlitTables, OpacityZeroAndFillAlphaZeroDrawNothing) {
    PixelSource rnd(5);
    for (bool simd : {false, true}) {
        ScopedPixelForm form(simd);
        for (int table = 0; table < 8; ++table) {
            for (int index = 0; index < 32; ++index) {
                Scene scene(rnd, table, index);
                const auto before = ToCanvas(scene.target).px;
                scene.sprite.SetOpacity(0);
                scene.Draw(table, index);
                ASSERT_EQ(ToCanvas(scene.target).px, before) << table << " " << index;
                if (table >= 4) {
                    scene.sprite.SetOpacity(255);
                    scene.sprite.SetColorFill(0x00FFFFFFu);
                    scene.Draw(table, index);
                    ASSERT_EQ(ToCanvas(scene.target).px, before) << table << " " << index;
                }
            }
        }
    }
}

TEST(BlitTables, ColourKeyComparesAllThirtyTwoBits) {
    for (bool simd : {false, true}) {
        ScopedPixelForm form(simd);
        const auto got = DrawRow(kBlitPlainOpaque, {0xFF123456u, 0x7F123456u}, TSurfaceSprite::kColorKey, 255,
                                 2, 0xFF000000u, 0xFF000000u, 0xFF123456u);
        EXPECT_EQ(got, std::vector<uint32_t>({0xFF000000u, 0x7F123456u}));
    }
}

TEST(BlitTables, MaskTilesFromTheTargetOrigin) {
    // A 2-column mask (0, 255): drawing one pixel further right swaps which source pixels show.
    TMaskBitmap bits;
    bits.Create(2, 1);
    bits.Bytes()[0] = 0;
    bits.Bytes()[1] = 255;
    TMaskTable mask;
    mask.mask = &bits;
    TBitmap32 picture;
    picture.Create(2, 1);
    picture.Pixels()[0] = 0xFF111111u;
    picture.Pixels()[1] = 0xFF222222u;
    for (bool simd : {false, true}) {
        ScopedPixelForm form(simd);
        for (int x : {0, 1}) {
            TBitmap32 target;
            target.CreateFilled(4, 1, 0xFF000000u);
            TSurfaceSprite sprite;
            sprite.SetPicture(&picture);
            sprite.SetMask(&mask);
            BlitTables[kBlitPlainOpaque][16](target, x, 0, sprite, TRect(0, 0, 2, 1), 0, 0);
            std::vector<uint32_t> want(4, 0xFF000000u);
            want[x + (x == 0 ? 1 : 0)] = x == 0 ? 0xFF222222u : 0xFF111111u;
            EXPECT_EQ(std::vector<uint32_t>(target.Pixels(), target.Pixels() + 4), want)
                << FormName(simd) << x;
        }
    }
}

TEST(BlitTables, TintedAdditiveSpriteWithoutSourceAlphaAddsAtFullStrength) {
    for (bool simd : {false, true}) {
        ScopedPixelForm form(simd);
        for (bool srcAlpha : {false, true}) {
            TBitmap32 picture, target;
            picture.CreateFilled(1, 1, 0xFF404040u);
            target.CreateFilled(1, 1, 0xFF101010u);
            TSurfaceSprite sprite;
            sprite.SetPicture(&picture);
            const uint32_t flag = TSurfaceSprite::kAdditive | TSurfaceSprite::kTint | (srcAlpha ? 8u : 0u);
            sprite.SetFlag(flag);
            sprite.SetModulation(0x80FF8000u);
            BlitTables[kBlitPlainOpaque][flag & 31](target, 0, 0, sprite, TRect(0, 0, 1, 1), 0, 0);
            // Tinted colour (0x40, 0x20, 0): at full strength, or scaled by the modulated alpha 128.
            EXPECT_EQ(target.Pixels()[0], srcAlpha ? 0xFF302010u : 0xFF503010u) << srcAlpha;
        }
    }
}

TEST(StretchBlit, WideSourcesStepInSixtyFourBits) {
    // 40000 source columns squeezed into 2: the second target pixel takes column 20000. A 32-bit step
    // (40000 * 65536) would overflow.
    TBitmap32 picture, target;
    ASSERT_TRUE(picture.Create(40000, 1));
    for (int i = 0; i < 40000; ++i) picture.Pixels()[i] = 0xFF000000u | static_cast<uint32_t>(i);
    target.CreateFilled(2, 1, 0xFF000000u);
    TSurfaceSprite sprite;
    sprite.SetPicture(&picture);
    for (bool simd : {false, true}) {
        ScopedPixelForm form(simd);
        for (int table : {kBlitStretchOpaque, kBlitStretchAlpha}) {
            target.SetAlphaFlag(table == kBlitStretchAlpha);
            BlitTables[table][0](target, 0, 0, sprite, TRect(0, 0, 40000, 1), 2, 1);
            EXPECT_EQ(target.Pixels()[0], 0xFF000000u);
            EXPECT_EQ(target.Pixels()[1], 0xFF000000u | 20000u) << FormName(simd) << table;
        }
    }
}

TEST(StretchBlit, IndexTablesGrowAtTheirCapacity) {
    RequestColumnTable(10);
    const size_t capacity = ColumnTableCapacity();
    const size_t before = IndexTableAllocations();
    RequestColumnTable(static_cast<int32_t>(capacity) - 1);
    EXPECT_EQ(IndexTableAllocations(), before);
    RequestColumnTable(static_cast<int32_t>(capacity));
    EXPECT_EQ(IndexTableAllocations(), before + 1);
    EXPECT_EQ(ColumnTableCapacity(), capacity);
    const int32_t* cols = BuildColumnTable(6, 2);
    EXPECT_EQ(std::vector<int32_t>(cols, cols + 6), (std::vector<int32_t>{0, 0, 0, 1, 1, 1}));
    const int32_t* rows = BuildRowTable(4, 6, 24);
    EXPECT_EQ(std::vector<int32_t>(rows, rows + 4), (std::vector<int32_t>{0, 24, 72, 96}));
}

}  // namespace
