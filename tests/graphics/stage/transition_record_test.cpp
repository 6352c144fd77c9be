/*
 * Checks the shared life of a transition with a minimal effect that adds little beyond counting
 * its updates. Start ties the effect to a slot and takes the new object, Run advances it by the
 * services' clock, and Finish moves the new object into the slot, or into the base slot when the
 * flag asks for it. Until Finish the slot keeps its old object, and an effect destroyed early has
 * to give the new one back and unhook itself. The cases steer the clock and switches through the
 * fixture's services and judge ownership by reference counts.
 */
#include "graphics/stage/transition_record.h"

#include <gtest/gtest.h>

#include <memory>

#include "foundation/core/state_archive.h"
#include "foundation/core/stream.h"
#include "graphics/sprites/graphic_banks.h"
#include "graphics/sprites/savable_sprites.h"
#include "graphics/stage/graphic_layer_manager.h"
#include "graphics/stage/sprite_state.h"
#include "tests/support/stage_services_fixture.h"

namespace {

// The smallest transition: counts its updates and never ends by itself.
class PlainEffect : public GrDwarfEffect {
  public:
    int32_t JobCode() const override { return 0xC001; }
    // Start puts this value into Time when Time is negative, as the flag cases below show with -1.
    int32_t DefaultTime() const override { return 500; }
    void AddToLayer(TLayerContainer::Layer& list, int32_t /*alpha*/) override {
        if (after_) list.push_back(after_.get());
    }
    int updates = 0;

  protected:
    // Reached only when the base decides to go on, so `updates` shows whether an update was
    // skipped. Returning true means the effect never ends itself.
    bool UpdateEffect(uint32_t /*now*/) override {
        ++updates;
        return true;
    }
};

class TransitionRecordTest : public fixtures::StageTest {
  protected:
    void SetUp() override {
        StageTest::SetUp();
        services_.WriteBmp("old.bmp", 4, 4, 0xFF0000);
        services_.WriteBmp("new.bmp", 4, 4, 0x0000FF);
    }
};

TEST_F(TransitionRecordTest, ProgressIsComputedIn64BitsAndTheClockWrapsModulo32Bits) {
    PlainEffect effect;
    // Progress runs from 0 to 8192: 250 of 500 gives 250 * 8192 / 500 = 4096. In the last row
    // 0x100 - 0xFFFFFF00 is 0x200 modulo 32 bits, so half of 0x400 has passed and the result is
    // 4096 again.
    struct Case {
        int32_t time;
        uint32_t start;
        uint32_t now;
        int32_t progress;
    } cases[] = {
        {500, 1000, 1250, 4096},
        {500, 1000, 2000, 8192},  // capped
        {0, 1000, 1000, 8192},    // no duration: at its end
        {-5, 1000, 1000, 8192},
        {600000, 0, 540000, 8192 * 9 / 10},                 // 540000 * 8192 overflows 32 bits
        {0x400, 0xFFFFFF00u, 0x100, 0x200 * 8192 / 0x400},  // the clock wrapped
    };
    for (const Case& c : cases) {
        effect.Time = c.time;
        effect.start = c.start;
        EXPECT_EQ(effect.Progress(c.now), c.progress) << c.time << " " << c.now;
    }
}

TEST_F(TransitionRecordTest, StartTakesTheFlagsFromTheStateAndReleasesHeldOnesUnlessHeld) {
    struct Case {
        int32_t flag;
        bool blocks;
        bool held;
        int releases;
    } cases[] = {
        {0, true, false, 1},
        {1, false, false, 1},  // bit 0: does not block
        {2, true, true, 0},    // bit 1: held
    };
    for (const Case& c : cases) {
        gSprite& slot = stage_.GetSprite(3);
        slot.Flag = c.flag;
        // The counter runs on across the rounds, so only the difference belongs to this one.
        const int before = services_.heldReleases;
        PlainEffect effect;
        effect.Time = -1;
        effect.Start(slot, services_.PictureSprite(u"new.bmp"));
        EXPECT_EQ(effect.BlocksThread(), c.blocks);
        EXPECT_EQ(effect.Held(), c.held);
        EXPECT_EQ(services_.heldReleases - before, c.releases);
        EXPECT_EQ(effect.Time, 500);
        EXPECT_EQ(slot.GetTransition(), &effect);
        effect.Finish();
        EXPECT_EQ(slot.GetTransition(), nullptr);
        slot.Clear();
    }
}

TEST_F(TransitionRecordTest, FinishPutsTheNewObjectIntoTheStateAndGivesTheOldOneBack) {
    gSprite& slot = stage_.GetSprite(1);
    TSpriteObject* old = services_.PictureSprite(u"old.bmp").release();
    slot.SetObject(old);
    auto effect = std::make_unique<PlainEffect>();
    effect->Time = 500;
    auto incoming = services_.PictureSprite(u"new.bmp");
    // Taken before the move, because `incoming` is empty afterwards and the address is needed to
    // recognise the object in the slot.
    TSpriteObject* fresh = incoming.get();
    effect->Start(slot, std::move(incoming));
    effect->Run();
    // While it runs the state keeps the old picture.
    EXPECT_EQ(slot.GetObject(), old);
    effect->Finish();
    EXPECT_TRUE(effect->Finished());
    EXPECT_EQ(slot.GetObject(), fresh);
    EXPECT_EQ(services_.References(u"old.bmp"), 0);
    EXPECT_EQ(services_.References(u"new.bmp"), 1);
}

TEST_F(TransitionRecordTest, ScreenEffectOffOrSkippingFinishesOnTheFirstUpdate) {
    for (int mode = 0; mode < 2; ++mode) {
        // Mode 0 turns the screen effect off without skipping; mode 1 leaves it on and skips. Each
        // round therefore has a single reason to finish.
        services_.screenEffect = mode != 0;
        services_.skipping = mode != 0;
        gSprite& slot = stage_.GetSprite(2);
        PlainEffect effect;
        effect.Time = 500;
        effect.Start(slot, services_.PictureSprite(u"new.bmp"));
        EXPECT_FALSE(effect.Run());
        EXPECT_TRUE(effect.Finished());
        // The effect ended without reaching UpdateEffect, yet the new object still has to arrive
        // in the slot.
        EXPECT_EQ(effect.updates, 0);
        EXPECT_NE(slot.GetObject(), nullptr);
        slot.Clear();
    }
}

TEST_F(TransitionRecordTest, TakeOverFlagMovesTheNewObjectToTheBaseSlot) {
    stage_.SetBaseSprite(4);
    gSprite& slot = stage_.GetSprite(6);
    slot.Flag = 4;  // bit 2: take over at the end
    PlainEffect effect;
    effect.Time = 500;
    auto incoming = services_.PictureSprite(u"new.bmp");
    TSpriteObject* fresh = incoming.get();
    effect.Start(slot, std::move(incoming));
    effect.Finish();
    EXPECT_EQ(stage_.GetSprite(4).GetObject(), fresh);
    EXPECT_EQ(slot.GetObject(), nullptr);
}

TEST_F(TransitionRecordTest, DestroyingAnUnfinishedTransitionGivesTheNewObjectBack) {
    // The slot outlives the effect, so a transition pointer left in it would dangle once the inner
    // scope ends.
    gSprite& slot = stage_.GetSprite(5);
    {
        PlainEffect effect;
        effect.Start(slot, services_.PictureSprite(u"new.bmp"));
        EXPECT_EQ(services_.References(u"new.bmp"), 1);
    }
    EXPECT_EQ(services_.References(u"new.bmp"), 0);
    EXPECT_EQ(slot.GetTransition(), nullptr);
}

TEST_F(TransitionRecordTest, SavedMidwayTheTransitionLoadsWithItsElapsedTimeAndState) {
    gSprite& slot = stage_.GetSprite(9);
    slot.SetObject(services_.PictureSprite(u"old.bmp").release());
    PlainEffect effect;
    effect.Time = 2000;
    effect.Start(slot, services_.PictureSprite(u"new.bmp"));
    // Elapsed time is measured from this Run, so the save at 10750 falls 750 into the 2000.
    services_.now = 10000;
    effect.Run();
    services_.now = 10750;
    PlainEffect loaded;
    SaveAndLoad(effect, loaded, slot, u"old.bmp", 50000);
    EXPECT_EQ(loaded.GetLayer(), &slot);
    EXPECT_EQ(slot.GetTransition(), &loaded);
    EXPECT_EQ(loaded.Time, 2000);
    // The start is shifted to the clock at loading, 50000, so the 39250 between saving and loading
    // does not count: 750 * 8192 / 2000 = 3072.
    EXPECT_EQ(loaded.Progress(50000), 750 * 8192 / 2000);
    ASSERT_NE(loaded.GetLayer(), nullptr);
    loaded.Finish();
    EXPECT_EQ(services_.References(u"new.bmp"), 1);
    EXPECT_EQ(services_.References(u"old.bmp"), 0);
}

}  // namespace
