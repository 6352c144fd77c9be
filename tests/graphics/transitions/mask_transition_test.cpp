/*
 * Checks the wipes, which put a mask on both the old and the new picture and move the border
 * between them as time passes. RunTo brings a wipe to a chosen progress, DrawRow turns one canvas
 * row into letters, and Expected builds the row a formula predicts. As the masks are tables inside
 * the wipe object, the tests also check that they are taken off when a wipe finishes or is
 * destroyed, and that a loaded wipe uses its own. For the alpha-picture wipe they count the
 * references in services_.alphaBank, which a running wipe adds to and must give back.
 */
#include "graphics/transitions/mask_transition.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "foundation/core/state_archive.h"
#include "foundation/core/stream.h"
#include "graphics/pixels/bitmap32.h"
#include "graphics/stage/graphic_layer_manager.h"
#include "graphics/stage/sprite_state.h"
#include "tests/support/stage_services_fixture.h"

namespace {

// The canvas pixels are compared whole, with the opaque top byte, while WriteBmp takes the colour
// without it.
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlue = 0xFF0000FFu;

// A stage whose sprite slot 3 shows the old picture (red) and transitions bring in the new one
// (blue). With Time 8192 the progress p equals the elapsed milliseconds.
class MaskTransitionTest : public fixtures::StageTest {
  protected:
    // The pictures are as wide as the default row of 640, so every letter in it comes from one of
    // them and not from the black below.
    void SetUp() override {
        StageTest::SetUp();
        services_.WriteBmp("old.bmp", 640, 2, 0xFF0000);
        services_.WriteBmp("new.bmp", 640, 2, 0x0000FF);
        Slot().LoadImage(u"old.bmp", 0, 0, 0);
    }
    // Some tests point the services at a stage of their own that is gone by the tear-down.
    void TearDown() override { services_.stage = nullptr; }

    gSprite& Slot() { return stage_.GetSprite(3); }
    // Starts the transition at clock 1000 and runs it to progress p.
    void RunTo(GrDwarfEffect& effect, gDwarfSprite& state, int32_t p) {
        // Progress is elapsed x 8192 / Time, so this time makes one millisecond one unit. It is
        // set before Start, which settles the final time.
        effect.SetTime(8192);
        services_.now = 1000;
        effect.Start(state, CreateGraphicObject(u"new.bmp"));
        // This run only fixes the starting time at 1000; the one below moves the wipe.
        effect.Run();
        services_.now = 1000 + static_cast<uint32_t>(p);
        effect.Run();
    }
    // The state's layer list drawn over black, one row of the canvas as 'N' (new), 'O' (old) and
    // '?' (anything else).
    std::string DrawRow(gDwarfSprite& state, int32_t width = 640) {
        TBitmap32 canvas;
        // A fatal assertion needs a void function, so a failed draw is only recorded here and the
        // row is still returned.
        EXPECT_TRUE(fixtures::DrawOverBlack(state, canvas, width, 2));
        std::string row;
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t pixel = canvas.GetPixel(x, 1);
            // A half-turned pixel matches neither colour and becomes '?', so it cannot pass for
            // old or new.
            row += pixel == kBlue ? 'N' : pixel == kRed ? 'O' : '?';
        }
        return row;
    }
};

// What a whole-band wipe shows: `isNew`(x) for every pixel.
std::string Expected(int32_t width, const std::function<bool(int32_t)>& isNew) {
    // The formula gets the canvas column, not the column inside a band.
    std::string row;
    for (int32_t x = 0; x < width; ++x) row += isNew(x) ? 'N' : 'O';
    return row;
}

TEST_F(MaskTransitionTest, EveryWipeFinishesOnItsFirstUpdateWithoutScreenEffects) {
    struct Case {
        int32_t code;
        int32_t time;
        std::function<std::unique_ptr<GrDwarfEffect>()> make;
    };
    const Case cases[] = {
        {0xC004, 500, [] { return std::make_unique<GdeMaskUp>(); }},
        {0xC005, 500, [] { return std::make_unique<GdeMaskDown>(); }},
        {0xC006, 500, [] { return std::make_unique<GdeMaskMirror>(); }},
        {0xC007, 2000, [] { return std::make_unique<GdeMaskBands>(); }},
        {0xC008, 2000, [] { return std::make_unique<GdeMaskBandsReverse>(); }},
        {0xC00D, 2000, [] { return std::make_unique<GdeAMask>(); }},
    };
    services_.WriteBmp("wipe.bmp", 4, 4, 0x808080);
    // This load holds the first reference, which stays in the bank throughout the test.
    MaskPicture* image = services_.alphaBank.Load(u"wipe.bmp");
    ASSERT_NE(image, nullptr);
    services_.screenEffect = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Replaces the new picture left by the previous case, so the reference counts start
        // afresh.
        Slot().LoadImage(u"old.bmp", 0, 0, 0);
        std::unique_ptr<GrDwarfEffect> effect = c.make();
        EXPECT_EQ(effect->JobCode(), c.code);
        effect->SetTime(-1);
        // The image is given to every wipe, but the reference count after the loop must be back at
        // one whichever of them used it.
        effect->SetImage(image);
        std::unique_ptr<TSpriteObject> after = CreateGraphicObject(u"new.bmp");
        auto* shown = dynamic_cast<SprObj*>(after.get());
        ASSERT_NE(shown, nullptr);
        effect->Start(Slot(), std::move(after));
        EXPECT_EQ(effect->Time, c.time);
        // The mask is already on the new picture after Start, before any run.
        EXPECT_NE(shown->GetMask(), nullptr);

        effect->Run();
        EXPECT_TRUE(effect->Finished());
        EXPECT_EQ(Slot().GetObject(), shown);
        EXPECT_EQ(Slot().GetTransition(), nullptr);
        // The mask lives in the wipe, so it has to be off the picture before the wipe is destroyed
        // at the end of this round.
        EXPECT_EQ(shown->GetMask(), nullptr);
        EXPECT_EQ(services_.References(u"old.bmp"), 0);
        EXPECT_EQ(services_.References(u"new.bmp"), 1);
        EXPECT_EQ(DrawRow(Slot()), std::string(640, 'N'));
    }
    // The style map's reference is the only one left: each transition gave its own back.
    EXPECT_EQ(services_.alphaBank.FindEntry(image)->references, 1);
}

TEST_F(MaskTransitionTest, HalfWayTheRampsShowTheNewPictureByTheirBands) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<GdeMask>()> make;
        int32_t p;
        int32_t steps;
        // The step is p x steps / 8192, cut down: 4096 x 33 / 8192 = 16, 4096 x 17 / 8192 = 8 and
        // 1150 x 57 / 8192 = 8, where 1149 would still give 7.
        int32_t step;
        // In the bands, column 18 is pixel 2 of band 1, and 1 + 2 = 3 is below 8, so it is new. In
        // reverse the same column gives 39 - 1 + 2 = 40 and stays old.
        std::function<bool(int32_t)> isNew;
    };
    // Bands: 40 bands of 16 pixels, 57 steps; at step 8 band b shows 8 - b new pixels (b < 8).
    const Case cases[] = {
        {"up", [] { return std::make_unique<GdeMaskUp>(); }, 4096, 33, 16,
         [](int32_t x) { return x % 32 < 16; }},
        {"down", [] { return std::make_unique<GdeMaskDown>(); }, 4096, 33, 16,
         [](int32_t x) { return x % 32 >= 16; }},
        {"mirror", [] { return std::make_unique<GdeMaskMirror>(); }, 4096, 17, 8,
         [](int32_t x) { return x % 32 < 8 || x % 32 >= 24; }},
        {"bands", [] { return std::make_unique<GdeMaskBands>(); }, 1150, 57, 8,
         [](int32_t x) { return x / 16 + x % 16 < 8; }},
        {"bands reverse", [] { return std::make_unique<GdeMaskBandsReverse>(); }, 1150, 57, 8,
         [](int32_t x) { return 39 - x / 16 + x % 16 < 8; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Slot().LoadImage(u"old.bmp", 0, 0, 0);
        std::unique_ptr<GdeMask> effect = c.make();
        // The two band wipes need a mask as wide as the stage; the others repeat a pattern of 32
        // columns.
        EXPECT_EQ(effect->GetMaskPicture().Width(), c.name[0] == 'b' ? 640 : 32);
        RunTo(*effect, Slot(), c.p);
        EXPECT_EQ(effect->GetProgress(), c.p);
        EXPECT_EQ(effect->StepCount(), c.steps);
        EXPECT_EQ(effect->StepOf(c.p), c.step);
        EXPECT_EQ(DrawRow(Slot()), Expected(640, c.isNew));
        effect.reset();
    }
}

TEST_F(MaskTransitionTest, BandsFollowTheStageWidth) {
    gGraphic narrow;
    ASSERT_TRUE(narrow.Init(100, 480));
    // Set before the wipe is constructed, because its mask takes the stage width at that point.
    services_.stage = &narrow;
    GdeMaskBands bands;  // 6 whole bands; the last 4 pixels change with the last step
    EXPECT_EQ(bands.GetMaskPicture().Width(), 100);
    // The mask values run from 0 to 21, which makes 22.
    EXPECT_EQ(bands.TableAfter().Range(), 22);
    // Column 95 is the last pixel of band 5. Columns 96 to 99 share the value 21, so they turn
    // together.
    EXPECT_EQ(bands.GetMaskPicture().At(95, 0), 5 + 15);
    EXPECT_EQ(bands.GetMaskPicture().At(96, 0), 6 + 15);
    services_.stage = nullptr;
    GdeMaskBandsReverse reverse;  // no stage: 640
    EXPECT_EQ(reverse.GetMaskPicture().Width(), 640);
    // Counted from the right, column 0 lies in band 39 at pixel 0, and column 639 in band 0 at
    // pixel 15.
    EXPECT_EQ(reverse.GetMaskPicture().At(0, 0), 39);
    EXPECT_EQ(reverse.GetMaskPicture().At(639, 0), 15);
}

TEST_F(MaskTransitionTest, SavedHalfWayALoadedWipeGoesOnFromThere) {
    auto effect = std::make_unique<GdeMaskDown>();
    // 3000 x 33 / 8192 = 12, so the last 12 of every 32 columns are new, those from 20 on.
    RunTo(*effect, Slot(), 3000);
    const std::string before = DrawRow(Slot());
    ASSERT_EQ(before, Expected(640, [](int32_t x) { return x % 32 >= 20; }));  // step 12

    TMemoryStream stream;
    {
        TStateArchive archive(&stream, true, false);
        Slot().SerializeSection(archive);
        effect->Serialize(archive);
    }
    gGraphic loadedStage;
    ASSERT_TRUE(loadedStage.Init(640, 480));
    // The loaded wipe looks for its slot in this stage, so the pointer moves before anything is
    // read.
    services_.stage = &loadedStage;
    ASSERT_TRUE(stream.Seek(0, kSeekBegin));
    gSprite& loadedSlot = loadedStage.GetSprite(3);
    GdeMaskDown loaded;
    {
        TStateArchive archive(&stream, false, false);
        loadedSlot.SerializeSection(archive);
        loaded.Serialize(archive);
    }
    EXPECT_EQ(loaded.GetLayer(), &loadedSlot);
    EXPECT_EQ(loadedSlot.GetTransition(), &loaded);
    EXPECT_EQ(loaded.GetProgress(), 3000);
    TLayerContainer::Layer list;
    loadedSlot.AddToLayer(list, 255);
    ASSERT_EQ(list.size(), 2u);
    // The masks must be the tables of the loaded wipe; pointers to those of the saved one would
    // tie the loaded pictures to another object.
    EXPECT_EQ(dynamic_cast<SprObj*>(list.front())->GetMask(), &loaded.TableBefore());
    EXPECT_EQ(dynamic_cast<SprObj*>(list.back())->GetMask(), &loaded.TableAfter());
    EXPECT_EQ(DrawRow(loadedSlot), before);

    // Both wipes get the same clock from here on, so they must show the same row: 5000 x 33 / 8192
    // = 20 new columns, from 12 on.
    services_.now += 2000;  // p 5000, step 20
    effect->Run();
    loaded.Run();
    EXPECT_EQ(DrawRow(loadedSlot), DrawRow(Slot()));
    EXPECT_EQ(DrawRow(loadedSlot), Expected(640, [](int32_t x) { return x % 32 >= 12; }));

    services_.now += 8192;
    // The first run past the end shows the full wipe and the second finishes it.
    loaded.Run();
    loaded.Run();
    EXPECT_TRUE(loaded.Finished());
    EXPECT_EQ(DrawRow(loadedSlot), std::string(640, 'N'));
    effect.reset();
}

TEST_F(MaskTransitionTest, ADestroyedWipeLeavesNoMaskOnTheObjectsItLeaves) {
    auto effect = std::make_unique<GdeMaskUp>();
    RunTo(*effect, Slot(), 100);
    // The slot owns this object, so the pointer stays valid after the wipe is gone.
    auto* old = dynamic_cast<SprObj*>(Slot().GetObject());
    ASSERT_NE(old, nullptr);
    EXPECT_NE(old->GetMask(), nullptr);
    effect.reset();
    // A mask left here would point into the destroyed wipe at the next draw.
    EXPECT_EQ(old->GetMask(), nullptr);
    EXPECT_EQ(Slot().GetTransition(), nullptr);
    // The wipe still owned the new picture and gave it up, as the slot never took it over.
    EXPECT_EQ(services_.References(u"new.bmp"), 0);
    EXPECT_EQ(DrawRow(Slot()), std::string(640, 'O'));
}

// The alpha-picture wipe: a 2 x 1 picture with values 0 and 100 repeated over the canvas; a pixel
// of value m turns over the steps 8m to 8m + 255 of 2304.
TEST_F(MaskTransitionTest, AlphaPictureWipeTurnsDarkPixelsFirst) {
    // A local picture outside the bank; it is declared before the loop so that it outlives each
    // wipe that uses it.
    MaskPicture image;
    ASSERT_TRUE(image.Create(2, 1));
    image.Bytes()[0] = 0;
    image.Bytes()[1] = 100;
    struct Case {
        uint32_t elapsed;
        const char* row;
    };
    // At step 400 value 0 has finished at 255, while value 100 does not begin before 800. At 1055,
    // which is 800 + 255, it has just finished too.
    const Case cases[] = {{0, "OO"}, {400, "NO"}, {1055, "NN"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elapsed);
        Slot().LoadImage(u"old.bmp", 0, 0, 0);
        GdeAMask effect;
        effect.SetImage(&image);
        effect.SetTime(2304);  // (slope 8 + 1) x range 256: one step per millisecond
        services_.now = 50;
        effect.Start(Slot(), CreateGraphicObject(u"new.bmp"));
        effect.Run();
        services_.now = 50 + c.elapsed;
        effect.Run();
        EXPECT_EQ(effect.GetProcess(), static_cast<int32_t>(c.elapsed));
        // Four columns hold the two-pixel pattern twice, which shows the repetition as well.
        EXPECT_EQ(DrawRow(Slot(), 4), std::string(c.row) + c.row);
    }
}

TEST_F(MaskTransitionTest, AlphaPictureWithoutAPictureDrawsBothPlainly) {
    GdeAMask effect;
    RunTo(effect, Slot(), 100);
    // Without masks the new picture lies whole on top of the old one, so the row is new even at
    // this early progress.
    EXPECT_EQ(DrawRow(Slot()), std::string(640, 'N'));
    services_.now += 8192;
    effect.Run();
    effect.Run();
    EXPECT_TRUE(effect.Finished());
}

TEST_F(MaskTransitionTest, LoadedAlphaPictureWipeHoldsItsOwnReferenceUntilItEnds) {
    services_.WriteBmp("wipe.bmp", 4, 4, 0x808080);
    MaskPicture* image = services_.alphaBank.Load(u"wipe.bmp");  // the style map's reference
    ASSERT_NE(image, nullptr);
    GdeAMask effect;
    effect.SetImage(image);
    RunTo(effect, Slot(), 1000);
    // 1000 of 8192 ms over 2304 steps give 281.
    const int32_t process = effect.GetProcess();
    // The running wipe holds a reference of its own: the style map may let go of the picture.
    EXPECT_TRUE(effect.OwnsImageReference());
    EXPECT_EQ(services_.alphaBank.FindEntry(image)->references, 2);

    TMemoryStream stream;
    {
        TStateArchive archive(&stream, true, false);
        Slot().SerializeSection(archive);
        effect.Serialize(archive);
    }
    // The same stream is loaded twice, once to end the wipe by Finish and once by destroying it
    // half-way; both must give the reference back.
    for (const bool finish : {true, false}) {
        SCOPED_TRACE(finish);
        gGraphic loadedStage;
        ASSERT_TRUE(loadedStage.Init(640, 480));
        services_.stage = &loadedStage;
        ASSERT_TRUE(stream.Seek(0, kSeekBegin));
        auto loaded = std::make_unique<GdeAMask>();
        {
            TStateArchive archive(&stream, false, false);
            loadedStage.GetSprite(3).SerializeSection(archive);
            loaded->Serialize(archive);
        }
        EXPECT_EQ(loaded->GetImage(), image);
        EXPECT_TRUE(loaded->OwnsImageReference());
        EXPECT_EQ(loaded->GetProcess(), process);
        // The style map, the first wipe and the loaded one hold one reference each.
        EXPECT_EQ(services_.alphaBank.FindEntry(image)->references, 3);
        TLayerContainer::Layer list;
        loadedStage.GetSprite(3).AddToLayer(list, 255);
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(dynamic_cast<SprObj*>(list.front())->GetMask(), &loaded->TableBefore());
        EXPECT_EQ(dynamic_cast<SprObj*>(list.back())->GetMask(), &loaded->TableAfter());
        EXPECT_EQ(loaded->TableAfter().mask, image);
        if (finish) loaded->Finish();
        // After Finish the destructor must not give the reference back a second time, or the count
        // would fall to 1.
        loaded.reset();
        EXPECT_EQ(services_.alphaBank.FindEntry(image)->references, 2);
        // Points the services back before loadedStage is destroyed at the end of the round.
        services_.stage = &stage_;
    }
}

// The base's progress rule is tested with the record; here the wipes' own steps follow it.
TEST_F(MaskTransitionTest, LongWipesAndAWrappedClockKeepTheirSteps) {
    GdeMaskUp ramp;
    ramp.SetTime(10 * 60 * 1000);
    ramp.Start(Slot(), CreateGraphicObject(u"new.bmp"));
    // The clock is set after Start and still counts as the beginning, because the first run takes
    // the starting time.
    services_.now = 0;
    ramp.Run();
    services_.now = 9 * 60 * 1000;  // 540000 x 8192 needs more than 32 bits
    ramp.Run();
    // The exact value 7372.8 is cut to 7372, and 7372 x 33 / 8192 gives step 29.
    EXPECT_EQ(ramp.GetProgress(), 8192 * 9 / 10);
    EXPECT_EQ(ramp.StepOf(ramp.GetProgress()), 29);

    // The starting time is placed just before the 32-bit clock wraps. The unsigned difference is
    // 0x200, half of 0x400, so the progress is 4096.
    ramp.start = 0xFFFFFF00u;
    ramp.SetTime(0x400);
    services_.now = 0x100;  // 0x200 after the start
    ramp.Run();
    EXPECT_EQ(ramp.GetProgress(), 4096);
    EXPECT_FALSE(ramp.Finished());
    // Ends the first wipe, so that the slot is free for the next one.
    ramp.Finish();

    Slot().LoadImage(u"old.bmp", 0, 0, 0);
    GdeAMask alpha;
    alpha.SetTime(60 * 60 * 1000);
    alpha.Start(Slot(), CreateGraphicObject(u"new.bmp"));
    services_.now = 0;
    alpha.Run();
    services_.now = 59 * 60 * 1000;  // 3540000 x 2304 needs more than 32 bits
    alpha.Run();
    // 59 / 60 of 2304 steps is 2265.6, cut down.
    EXPECT_EQ(alpha.GetProcess(), 2265);
}

}  // namespace
