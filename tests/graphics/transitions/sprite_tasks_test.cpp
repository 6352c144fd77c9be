/*
 * Runs the tasks that change what a stage slot already shows: move and zoom, opacity fade, and the
 * split that brings in new background parts. Start attaches a task to its slot, and updates
 * interpolate between a start and a target value from the time since the first update. The update
 * that reaches the end applies the target, answers false and detaches the task, so no extra call
 * is needed as with the scroll and slice effects. Saved tasks must attach themselves again on
 * loading and keep their progress.
 */
#include "graphics/transitions/sprite_tasks.h"

#include <gtest/gtest.h>

#include <memory>

#include "foundation/core/state_archive.h"
#include "foundation/core/stream.h"
#include "graphics/pixels/bitmap32.h"
#include "graphics/sprites/graphic_banks.h"
#include "graphics/sprites/savable_sprites.h"
#include "graphics/stage/background_center.h"
#include "graphics/stage/graphic_layer_manager.h"
#include "graphics/stage/sprite_state.h"
#include "tests/support/stage_services_fixture.h"

namespace {

using Geometry = GrZomeDwarf::Geometry;

class SpriteTasksTest : public fixtures::StageTest {
  protected:
    void SetUp() override {
        StageTest::SetUp();
        services_.WriteBmp("wide.bmp", 100, 50, 0x0000FF);
        services_.WriteBmp("red.bmp", 8, 8, 0xFF0000);
    }

    // A picture sprite for a state to own.
    SprObjEx* Picture(const char16_t* name) { return services_.PictureSprite(name).release(); }

    // Gathers place and size in the task's own type, so a whole comparison with From or To is one
    // check.
    static Geometry GeometryOf(const TSpriteObject& object) {
        return Geometry{object.GetX(), object.GetY(), object.GetWidth(), object.GetHeight()};
    }

    // The composed background's pixel.
    uint32_t BackgroundPixel(int32_t x, int32_t y) {
        auto* composed = dynamic_cast<SprObjEx*>(stage_.GetBackground().GetObject());
        // Zero is not a colour the tests expect: even black is 0xFF000000 here. A missing sprite
        // or bitmap therefore fails the comparison instead of passing as black.
        if (composed == nullptr || composed->GetBitmap() == nullptr) return 0;
        return composed->GetBitmap()->GetPixel(x, y);
    }

    // A background whose part 0 gets a red picture in its pending record only.
    gBgsCenter& BackgroundWithNewPart() {
        gBgsCenter& background = stage_.GetBackground();
        background.Clear();
        // Only the pending record gets the picture, so the part's current object stays null until
        // the split takes it over.
        background.GetPart(0).SetPendingObject(Picture(u"red.bmp"));
        return background;
    }
};

TEST_F(SpriteTasksTest, MoveAndZoomGoesHalfwayAtHalfTimeAndEndsAtTheTarget) {
    gSprite& slot = stage_.GetSprite(5);
    slot.SetObject(Picture(u"wide.bmp"));
    TSpriteObject* object = slot.GetObject();
    GrZomeDwarf zoom;
    // The factors scale the current size: 100 x 50 by 2.0 gives the target size 200 x 100. The
    // position is an absolute target.
    zoom.Start(slot, 200, 100, 2.0f, 2.0f, 1000);
    EXPECT_EQ(zoom.From, (Geometry{0, 0, 100, 50}));
    EXPECT_EQ(zoom.To, (Geometry{200, 100, 200, 100}));
    EXPECT_EQ(GeometryOf(*object), zoom.From);  // it stays until the first update
    EXPECT_EQ(slot.GetTransition(), &zoom);

    services_.now = 1000;
    // The first update sets the starting time, so the 1000 ms run from 1000 to 2000 no matter when
    // Start was called.
    EXPECT_TRUE(zoom.Run());
    services_.now = 1500;
    EXPECT_TRUE(zoom.Run());
    // Each of the four values is halfway: x from 0 to 200 gives 100, the width from 100 to 200
    // gives 150, the height from 50 to 100 gives 75.
    EXPECT_EQ(GeometryOf(*object), (Geometry{100, 50, 150, 75}));

    TLayerContainer::Layer list;
    zoom.AddToLayer(list, 90);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(object->GetBlend(), 90u);
    // A hidden slot adds nothing to the list even while a task is running on it.
    slot.Visible = false;
    list.clear();
    zoom.AddToLayer(list, 90);
    EXPECT_TRUE(list.empty());

    services_.now = 2000;
    EXPECT_FALSE(zoom.Run());
    EXPECT_TRUE(zoom.Finished());
    EXPECT_EQ(GeometryOf(*object), zoom.To);
    EXPECT_EQ(slot.GetTransition(), nullptr);
    EXPECT_EQ(zoom.GetLayer(), nullptr);
}

TEST_F(SpriteTasksTest, OpacityFadeIsHalfwayAtHalfTimeAndEndsAtTheTarget) {
    gSprite& slot = stage_.GetSprite(6);
    slot.SetObject(Picture(u"wide.bmp"));
    BlendDwarf fade;
    fade.Start(slot, 55, 1000);
    // The start value is what the slot has now, fully opaque, so halfway to 55 is 255 - 100 = 155.
    EXPECT_EQ(fade.From, 255);
    services_.RunAt(fade, 1000, 1500);
    EXPECT_EQ(slot.Blend, 155);
    EXPECT_EQ(slot.GetObject()->GetOpacity(), 155u);
    // This update comes 600 ms late. The value must stop at the target and not run on past it.
    services_.now = 2600;
    EXPECT_FALSE(fade.Run());
    EXPECT_TRUE(fade.Finished());
    EXPECT_EQ(slot.Blend, 55);
    EXPECT_EQ(slot.GetTransition(), nullptr);
}

TEST_F(SpriteTasksTest, ATimeOfMinusOneEndsAtTheFirstUpdate) {
    gSprite& slot = stage_.GetSprite(8);
    slot.SetObject(Picture(u"wide.bmp"));
    GrZomeDwarf zoom;
    zoom.Start(slot, 10, 20, 1.0f, 1.0f, -1);
    // For these tasks -1 means no duration at all, unlike the scroll effect, where it selects 2000
    // ms. The first update is then also the last.
    EXPECT_EQ(zoom.Time, 0);
    EXPECT_FALSE(zoom.Run());
    EXPECT_TRUE(zoom.Finished());
    EXPECT_EQ(GeometryOf(*slot.GetObject()), (Geometry{10, 20, 100, 50}));

    BlendDwarf fade;
    // The zoom has finished and left the slot, so the fade can use the same one.
    fade.Start(slot, 0, -1);
    EXPECT_FALSE(fade.Run());
    EXPECT_EQ(slot.Blend, 0);
}

TEST_F(SpriteTasksTest, TheSplitShowsSplitFramesAndEndsWithThePartsTakenOver) {
    gBgsCenter& background = BackgroundWithNewPart();
    gBgSprite& part = background.GetPart(0);
    // The composed sprite is remembered because the split has to draw into it and must not replace
    // it.
    TSpriteObject* composed = background.GetObject();
    ASSERT_NE(composed, nullptr);
    const int heldReleases = services_.heldReleases;

    BgsSplitDwarf split;
    split.Start(background, 1000);
    EXPECT_EQ(background.GetTransition(), &split);
    EXPECT_EQ(services_.heldReleases, heldReleases);  // the split leaves held transitions alone
    services_.now = 1000;
    EXPECT_TRUE(split.Run());
    // At progress 0 the new part is still fully transparent, so the background is plain black.
    EXPECT_EQ(BackgroundPixel(0, 0), 0xFF000000u);
    services_.now = 1500;
    EXPECT_TRUE(split.Run());
    // The new part fades in: half its opacity over black, drawn into the same sprite.
    EXPECT_EQ(background.GetObject(), composed);
    // Half of 255 over black is 127 or 128, and the range leaves room for rounding in the blend.
    const uint32_t red = (BackgroundPixel(0, 0) >> 16) & 0xFF;
    EXPECT_GE(red, 0x7Eu);
    EXPECT_LE(red, 0x81u);
    EXPECT_EQ(part.GetObject(), nullptr);  // the current record is not changed while it runs

    services_.now = 2000;
    EXPECT_FALSE(split.Run());
    EXPECT_TRUE(split.Finished());
    // At the end the part takes over its pending object itself, not a copy: both records hold the
    // same pointer.
    EXPECT_EQ(part.GetObject(), part.Pending().GetObject());
    EXPECT_EQ(background.GetObject(), composed);
    EXPECT_EQ(BackgroundPixel(0, 0), 0xFFFF0000u);
    // The red picture is 8 pixels wide, so column 8 is the first one beside it.
    EXPECT_EQ(BackgroundPixel(8, 0), 0xFF000000u);
    EXPECT_EQ(background.GetTransition(), nullptr);
}

TEST_F(SpriteTasksTest, SkippingOrScreenEffectOffEndsTheSplitAtItsFirstUpdate) {
    for (int mode = 0; mode < 2; ++mode) {
        SCOPED_TRACE(mode);
        // Pass 0 skips with screen effects on, pass 1 does not skip but has them off, so each
        // condition is tested without the other.
        services_.skipping = mode == 0;
        services_.screenEffect = mode == 0;
        gBgsCenter& background = BackgroundWithNewPart();
        BgsSplitDwarf split;
        split.Start(background, 1000);
        EXPECT_FALSE(split.Run());
        EXPECT_TRUE(split.Finished());
        EXPECT_EQ(BackgroundPixel(0, 0), 0xFFFF0000u);
    }
}

TEST_F(SpriteTasksTest, ASplitSavedMidwayLoadsAndGoesOnFromTheSavedProgress) {
    gBgsCenter& background = BackgroundWithNewPart();
    TMemoryStream stream;
    {
        BgsSplitDwarf split;
        split.Start(background, 1000);
        // 250 of 1000 ms gives a progress of 2048.
        services_.RunAt(split, 1000, 1250);
        TStateArchive out(&stream, true, false);
        split.Serialize(out);
    }
    // Destroying the split at the end of the block also detached it, so the background is free for
    // the loaded one.
    EXPECT_EQ(background.GetTransition(), nullptr);

    services_.now = 70000;
    stream.Seek(0, kSeekBegin);
    BgsSplitDwarf loaded;
    TStateArchive in(&stream, false, false);
    loaded.Serialize(in);
    EXPECT_EQ(loaded.GetLayer(), &background);
    EXPECT_EQ(background.GetTransition(), &loaded);
    EXPECT_EQ(loaded.Time, 1000);
    EXPECT_EQ(loaded.Progress(70000), 2048);
    // The loaded split counts as started, so its next update goes on from the saved progress and
    // does not begin again at zero.
    EXPECT_FALSE(loaded.StartPending());

    // The 250 ms here and the 250 before the save make half the duration, hence the same half red
    // as in the test without a save. The last 500 ms, up to 70750, complete it.
    services_.now = 70250;
    EXPECT_TRUE(loaded.Run());
    const uint32_t red = (BackgroundPixel(0, 0) >> 16) & 0xFF;
    EXPECT_GE(red, 0x7Eu);
    EXPECT_LE(red, 0x81u);
    services_.now = 70750;
    EXPECT_FALSE(loaded.Run());
    EXPECT_EQ(BackgroundPixel(0, 0), 0xFFFF0000u);
}

TEST_F(SpriteTasksTest, AMoveAndZoomSavedMidwayLoadsWhereItWas) {
    gSprite& slot = stage_.GetSprite(9);
    slot.SetObject(Picture(u"wide.bmp"));
    TMemoryStream stream;
    {
        GrZomeDwarf zoom;
        zoom.Start(slot, 200, 100, 2.0f, 2.0f, 1000);
        services_.RunAt(zoom, 1000, 1500);
        TStateArchive out(&stream, true, false);
        zoom.Serialize(out);
    }
    services_.now = 8000;
    stream.Seek(0, kSeekBegin);
    GrZomeDwarf loaded;
    TStateArchive in(&stream, false, false);
    loaded.Serialize(in);
    EXPECT_EQ(loaded.From, (Geometry{0, 0, 100, 50}));
    EXPECT_EQ(loaded.To, (Geometry{200, 100, 200, 100}));
    EXPECT_EQ(loaded.Progress(8000), 4096);
    EXPECT_EQ(slot.GetTransition(), &loaded);
    services_.now = 8250;
    loaded.Run();
    // The progress is 4096 + 2048 = 6144, three quarters of the way. The height is 50 + 37.5, cut
    // down to 87.
    EXPECT_EQ(GeometryOf(*slot.GetObject()), (Geometry{150, 75, 175, 87}));
}

}  // namespace
