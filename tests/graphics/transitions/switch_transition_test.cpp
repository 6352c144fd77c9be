/*
 * Checks the effect that swaps pictures at once. From Start on, the state's layer list holds the
 * new object alone while the old one still waits in the state. The first Run then puts the new
 * object in the state, releases the old one and detaches the effect. Starting with no new object
 * empties the state in the same way.
 */
#include "graphics/transitions/switch_transition.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "graphics/stage/sprite_state.h"
#include "tests/support/stage_services_fixture.h"

namespace {

class SwitchTransitionTest : public testing::Test {
  protected:
    void SetUp() override {
        services.WriteBmp("old.bmp", 4, 4, 0xFF0000);
        services.WriteBmp("new.bmp", 4, 4, 0x0000FF);
        state.SetNo(7);
        state.Clear();
        state.LoadImage(u"old.bmp", 0, 0, 0);
    }

    // Declared before the state, so the services are still there when the state is destroyed.
    fixtures::StageServices services;
    gSprite state;
};

TEST_F(SwitchTransitionTest, ShowsOnlyTheNewObjectUntilItsFirstUpdateEndsIt) {
    for (const bool screenEffect : {true, false}) {
        SCOPED_TRACE(screenEffect);
        services.screenEffect = screenEffect;
        // The first pass leaves new.bmp in the state, so each pass loads the old picture again.
        // The results must be the same with screen effects on and off.
        state.LoadImage(u"old.bmp", 0, 0, 0);
        GrDwarfEffectC000 effect;
        EXPECT_EQ(effect.JobCode(), 0xC000);
        effect.SetTime(-1);
        std::unique_ptr<TSpriteObject> after = CreateGraphicObject(u"new.bmp");
        TSpriteObject* shown = after.get();
        effect.Start(state, std::move(after));
        EXPECT_EQ(effect.Time, 0);
        EXPECT_EQ(state.GetTransition(), &effect);

        TLayerContainer::Layer list;
        // The list is asked of the state, not of the effect, so this also checks that the state
        // hands the drawing over to its transition.
        state.AddToLayer(list, 100);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list.front(), shown);
        EXPECT_EQ(shown->GetBlend(), 100u);

        EXPECT_FALSE(effect.Run());
        EXPECT_TRUE(effect.Finished());
        EXPECT_EQ(state.GetObject(), shown);
        EXPECT_EQ(state.GetTransition(), nullptr);
        EXPECT_EQ(services.References(u"old.bmp"), 0);
        EXPECT_EQ(services.References(u"new.bmp"), 1);
    }
}

TEST_F(SwitchTransitionTest, ASwitchToNothingEmptiesTheState) {
    GrDwarfEffectC000 effect;
    effect.Start(state, nullptr);
    TLayerContainer::Layer list;
    state.AddToLayer(list, 255);
    EXPECT_TRUE(list.empty());
    effect.Run();
    EXPECT_TRUE(effect.Finished());
    EXPECT_EQ(state.GetObject(), nullptr);
    EXPECT_EQ(services.References(u"old.bmp"), 0);
}

}  // namespace
