/*
 * Checks the table that makes transition objects from their codes and the starting and ending
 * rules they share. MakeEffect looks a code up in ScreenTransitionMakers; the tests then start the
 * result on a slot of stage_ and run it by hand. They cover the order of the table, the immediate
 * end when effects are off or skipped, and held transitions, which wait until a later one starts
 * without the held bit.
 */
#include "graphics/transitions/screen_transitions.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "graphics/sprites/graphic_banks.h"
#include "graphics/sprites/savable_sprites.h"
#include "graphics/stage/graphic_layer_manager.h"
#include "graphics/stage/sprite_state.h"
#include "graphics/stage/transition_record.h"
#include "script/vm/dwarf.h"
#include "tests/support/stage_services_fixture.h"

namespace {

// Returns null for an unknown code and for one whose object is not a GrDwarfEffect.
std::unique_ptr<GrDwarfEffect> MakeEffect(int32_t code) {
    for (const TTransitionMaker& maker : ScreenTransitionMakers()) {
        if (maker.code != code) continue;
        std::unique_ptr<Dwarf> made = maker.make();
        auto* effect = dynamic_cast<GrDwarfEffect*>(made.get());
        // Ownership is still with made here, so an object of the wrong type is deleted on return.
        if (effect == nullptr) return nullptr;
        // Released only after the cast has succeeded, so exactly one pointer owns the object at
        // the end.
        made.release();
        return std::unique_ptr<GrDwarfEffect>(effect);
    }
    return nullptr;
}

class ScreenTransitionsTest : public fixtures::StageTest {
  protected:
    void SetUp() override {
        StageTest::SetUp();
        services_.WriteBmp("old.bmp", 8, 8, 0xFF0000);
        services_.WriteBmp("new.bmp", 8, 8, 0x0000FF);
    }
};

TEST_F(ScreenTransitionsTest, EveryCodeMakesItsOwnDwarfInCodeOrder) {
    const std::vector<int32_t> expected = {0x4000, 0x4002, 0x4003, 0xC000, 0xC001, 0xC002, 0xC003,
                                           0xC004, 0xC005, 0xC006, 0xC007, 0xC008, 0xC009, 0xC00A,
                                           0xC00B, 0xC00C, 0xC00D, 0xC00E, 0xC00F, 0xC010, 0xC011};
    const auto makers = ScreenTransitionMakers();
    ASSERT_EQ(makers.size(), expected.size());
    for (size_t i = 0; i < makers.size(); ++i) {
        EXPECT_EQ(makers[i].code, expected[i]);
        std::unique_ptr<Dwarf> made = makers[i].make();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->JobCode(), expected[i]);
        EXPECT_FALSE(made->Transient());
        EXPECT_FALSE(made->CoreOwned());
        // Every one is a graphic Dwarf bound to a sprite state.
        EXPECT_NE(dynamic_cast<GrDwarf*>(made.get()), nullptr) << std::hex << expected[i];
        // Bit 0x8000 marks the effects: 0xC009 has it, while 0x4000, 0x4002 and 0x4003 make
        // graphic Dwarfs that are not effects.
        EXPECT_EQ(dynamic_cast<GrDwarfEffect*>(made.get()) != nullptr, (expected[i] & 0x8000) != 0);
    }
}

TEST_F(ScreenTransitionsTest, SlicesAndScrollsFinishAtTheFirstUpdateWhenEffectsAreOffOrSkipping) {
    const int32_t codes[] = {0xC009, 0xC00A, 0xC00B, 0xC00C, 0xC00E, 0xC00F, 0xC010, 0xC011};
    for (int mode = 0; mode < 2; ++mode) {
        // Mode 0 turns effects off without skipping; mode 1 leaves them on and skips. Either one
        // alone must end the transition.
        services_.screenEffect = mode != 0;
        services_.skipping = mode != 0;
        for (int32_t code : codes) {
            SCOPED_TRACE(testing::Message() << std::hex << code << " mode " << mode);
            gSprite& slot = stage_.GetSprite(10);
            slot.SetObject(services_.PictureSprite(u"old.bmp").release());
            std::unique_ptr<GrDwarfEffect> effect = MakeEffect(code);
            ASSERT_NE(effect, nullptr);
            effect->Time = -1;
            auto incoming = services_.PictureSprite(u"new.bmp");
            // Kept because Start takes the sprite over; it identifies the object the slot must
            // show at the end.
            TSpriteObject* fresh = incoming.get();
            effect->Start(slot, std::move(incoming));
            EXPECT_EQ(effect->Time, 2000);
            // False means there is nothing left to run.
            EXPECT_FALSE(effect->Run());
            EXPECT_TRUE(effect->Finished());
            EXPECT_EQ(slot.GetObject(), fresh);
            EXPECT_EQ(services_.References(u"old.bmp"), 0);
            slot.Clear();
        }
    }
}

TEST_F(ScreenTransitionsTest, HeldTransitionsWaitAndStartWithTheNextOneThatIsNotHeld) {
    std::vector<Dwarf*> listed;
    // The list is captured by reference and still empty here; each transition joins it after its
    // Start, so the third one's Start finds the first two.
    services_.onReleaseHeld = [&listed] {
        for (Dwarf* dwarf : listed) {
            // ClearHeld only lifts the hold; the clock of the transition starts with its next run.
            if ((dwarf->JobCode() & 0x4000) != 0 && dwarf->Held()) dwarf->ClearHeld();
        }
    };
    const int32_t codes[] = {0xC009, 0xC00E, 0xC00F};
    std::unique_ptr<GrDwarfEffect> effects[3];
    for (int i = 0; i < 3; ++i) {
        gSprite& slot = stage_.GetSprite(20 + i);
        slot.Flag = i < 2 ? 2 : 0;  // bit 1: held
        effects[i] = MakeEffect(codes[i]);
        ASSERT_NE(effects[i], nullptr);
        effects[i]->Time = 1000;
        effects[i]->Start(slot, services_.PictureSprite(u"new.bmp"));
        if (i < 2) {
            // Parked: a run does nothing, not even the first update.
            EXPECT_TRUE(effects[i]->Held());
            services_.now = 100 + static_cast<uint32_t>(i);
            // True keeps a parked transition alive although it does nothing.
            EXPECT_TRUE(effects[i]->Run());
            EXPECT_TRUE(effects[i]->StartPending());
        }
        listed.push_back(effects[i].get());
    }
    // The third, started without the bit, let the other two go.
    services_.now = 500;
    for (auto& effect : effects) {
        EXPECT_FALSE(effect->Held());
        effect->Run();
        EXPECT_FALSE(effect->StartPending());
        // The held ones must start at 500 too, not at the 100 or 101 at which they were run while
        // parked.
        EXPECT_EQ(effect->start, 500u);
    }
    // They are stopped early, while the slots and the list the hook refers to still exist.
    for (auto& effect : effects) effect->Finish();
}

}  // namespace
