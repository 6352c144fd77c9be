/*
 * Checks the slice effects by drawing them and reading single pixels. A picture of two coloured
 * halves is put in a stage slot or passed to Start, the effect is run to a known progress, and its
 * layer list is drawn on a 32-bit canvas. Which half shows up on a line then tells which way that
 * line was moved. The other tests check that drawing respects and restores the canvas clip, and
 * that a saved effect goes on from its progress after loading.
 */
#include "graphics/transitions/slice_transition.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/core/state_archive.h"
#include "foundation/core/stream.h"
#include "graphics/pixels/bitmap32.h"
#include "graphics/sprites/graphic_banks.h"
#include "graphics/sprites/savable_sprites.h"
#include "graphics/stage/graphic_layer_manager.h"
#include "graphics/stage/sprite_state.h"
#include "tests/support/stage_services_fixture.h"

namespace {

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;

// A w x h 24-bit BMP whose first half (left, or top when `vertical`) is red and second half green.
void WriteHalves(fixtures::StageServices& services, const std::string& name, int32_t w, int32_t h,
                 bool vertical) {
    // With a negative height the first row written is the top one, so y here matches y on the
    // canvas.
    fixtures::BmpSpec bmp;
    bmp.width = w;
    bmp.height = -h;  // top-down
    for (int32_t y = 0; y < h; ++y) {
        std::string row;
        for (int32_t x = 0; x < w; ++x) {
            const bool first = vertical ? y < h / 2 : x < w / 2;
            // Pixels are stored blue, green, red. The length 3 is passed because the bytes include
            // zeros, at which a plain C string would end.
            row += first ? std::string("\x00\x00\xFF", 3) : std::string("\x00\xFF\x00", 3);
        }
        while (row.size() % 4 != 0) row.push_back('\0');
        bmp.pixels += row;
    }
    services.folder.WriteHost(name, fixtures::MakeBmp(bmp));
}

using SliceTransitionTest = fixtures::StageTest;

TEST_F(SliceTransitionTest, HalfwayAlternateLinesSitHalfAScreenToEitherSide) {
    struct Pixel {
        int32_t x;
        int32_t y;
        uint32_t colour;
    };
    struct Case {
        const char* label;
        const char* file;
        std::unique_ptr<GdeSlice> effect;
        bool oldMoves;  // the picture is the old one (else the new one)
        bool vertical;  // halves one above the other, 4 columns wide (else side by side, 4 rows high)
        std::vector<Pixel> pixels;
    };
    // Each expected pixel follows from the shift. In C009 row 1 moves right by 320, so x = 320
    // shows source column 0 (red) and x = 319 is uncovered. Row 0 moves left by 320, so x = 0
    // shows source column 320 (green). The last pixel of each case lies just outside the 4 rows or
    // 4 columns of the picture and must stay black.
    Case cases[2];
    // C009 at p = 4096: dx = (8192 - 4096) x 640 / 8192 = 320. Odd rows show the left (red) half moved
    // 320 right, even rows the right (green) half moved 320 left.
    cases[0] = {"C009",
                "rows.bmp",
                std::make_unique<GdeSliceC009>(),
                false,
                false,
                {{0, 1, kBlack},
                 {319, 1, kBlack},
                 {320, 1, kRed},
                 {639, 1, kRed},
                 {0, 0, kGreen},
                 {319, 0, kGreen},
                 {320, 0, kBlack},
                 {639, 2, kBlack},
                 {0, 4, kBlack}}};
    // C00C at p = 4096: the old picture leaves with dy = 4096 x 480 / 8192 = 240: odd columns down,
    // even columns up.
    cases[1] = {"C00C",
                "columns.bmp",
                std::make_unique<GdeSliceC00C>(),
                true,
                true,
                {{1, 239, kBlack},
                 {1, 240, kRed},
                 {1, 479, kRed},
                 {0, 0, kGreen},
                 {0, 239, kGreen},
                 {0, 240, kBlack},
                 {2, 100, kGreen},
                 {4, 0, kBlack}}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.label);
        WriteHalves(services_, c.file, c.vertical ? 4 : 640, c.vertical ? 480 : 4, c.vertical);
        const std::u16string file(c.file, c.file + std::char_traits<char>::length(c.file));
        gSprite& slot = stage_.GetSprite(3);
        // Just one picture takes part in each case: C00C starts with an old picture and no new
        // one, C009 with a new picture in an empty slot. Pixels the picture does not cover are
        // therefore the black canvas.
        if (c.oldMoves) slot.SetObject(services_.PictureSprite(file).release());
        c.effect->Time = 2000;
        c.effect->Start(slot, c.oldMoves ? nullptr : services_.PictureSprite(file));
        services_.RunAt(*c.effect, 1000, 2000);
        // The expected pixels hold for this progress alone, so the test stops here if it is not
        // reached.
        ASSERT_EQ(c.effect->Shown, 4096);

        TBitmap32 canvas;
        ASSERT_TRUE(fixtures::DrawOverBlack(*c.effect, canvas, 640, 480));
        for (const Pixel& px : c.pixels) {
            EXPECT_EQ(canvas.GetPixel(px.x, px.y), px.colour) << px.x << "," << px.y;
        }
        // The strip gave the canvas its clip back.
        EXPECT_EQ(canvas.ClipRect(), TRect(0, 0, 640, 480));
        // This bit is clear after drawing on a canvas with its full clip, and set in the next
        // test, where the canvas came with a narrower one.
        EXPECT_EQ(canvas.Flags() & 0x10000u, 0u);
        // Both cases use sprite 3, so the effect is ended and the slot emptied before the next one
        // starts.
        c.effect->Finish();
        slot.Clear();
    }
}

TEST_F(SliceTransitionTest, TheStripKeepsInsideTheClipTheTargetHad) {
    WriteHalves(services_, "halves.bmp", 640, 4, false);
    gSprite& slot = stage_.GetSprite(1);
    GdeSliceC009 effect;
    effect.Time = 2000;
    effect.Start(slot, services_.PictureSprite(u"halves.bmp"));
    services_.RunAt(effect, 1000, 2000);

    TBitmap32 canvas;
    ASSERT_TRUE(canvas.CreateFilled(640, 480, kBlack));
    // The third value is a width: the clip covers columns 400 to 499.
    const TRect dirty(400, 0, 100, 480);
    canvas.SetClip(dirty);
    fixtures::DrawLayerList(effect, canvas);
    // Row 1 of the effect would be red from x = 320 to 639. Black at 399 and 500 therefore shows
    // that the clip cut it, not that the picture ended there.
    EXPECT_EQ(canvas.GetPixel(450, 1), kRed);
    EXPECT_EQ(canvas.GetPixel(399, 1), kBlack);
    EXPECT_EQ(canvas.GetPixel(500, 1), kBlack);
    EXPECT_EQ(canvas.ClipRect(), dirty);
    EXPECT_NE(canvas.Flags() & 0x10000u, 0u);
}

TEST_F(SliceTransitionTest, SavedMidwayItLoadsAndGoesOnFromTheSavedProgress) {
    services_.WriteBmp("old.bmp", 8, 8, 0xFF0000);
    services_.WriteBmp("new.bmp", 8, 8, 0x00FF00);
    gSprite& slot = stage_.GetSprite(7);
    slot.SetObject(services_.PictureSprite(u"old.bmp").release());
    GdeSliceC009 effect;
    effect.Time = 2000;
    effect.Start(slot, services_.PictureSprite(u"new.bmp"));
    services_.RunAt(effect, 1000, 1500);
    // 500 of 2000 ms gives 500 x 8192 / 2000 = 2048.
    ASSERT_EQ(effect.Shown, 2048);
    GdeSliceC009 loaded;
    // The load happens with the clock at 90000, far from the 1500 of the last update.
    SaveAndLoad(effect, loaded, slot, u"old.bmp", 90000);
    EXPECT_EQ(loaded.Shown, 2048);
    EXPECT_EQ(loaded.GetLayer(), &slot);
    EXPECT_EQ(slot.GetTransition(), &loaded);
    EXPECT_EQ(loaded.Time, 2000);

    // 500 ms after the load add another 2048 to the saved 2048. Counting from the original start
    // would have put the effect at its end already.
    services_.now = 90500;
    loaded.Run();
    EXPECT_EQ(loaded.Shown, 4096);
    EXPECT_FALSE(loaded.Finished());
    services_.now = 91500;
    // Another 1000 ms bring the progress to 8192. As with the scroll effects, the update that
    // reaches the end does not finish; the one after it does.
    loaded.Run();  // reaches the end
    loaded.Run();  // finishes
    EXPECT_TRUE(loaded.Finished());
    ASSERT_NE(slot.GetObject(), nullptr);
    // The finish let go of the old picture, and the slot is left as the one holder of the new
    // picture.
    EXPECT_EQ(services_.References(u"old.bmp"), 0);
    EXPECT_EQ(services_.References(u"new.bmp"), 1);
}

}  // namespace
