/*
 * Checks sprite slots, two-record background parts and box placement against a stage whose fixture
 * serves pictures from small bitmaps and counts the references held to them by name. A slot takes
 * an object by pointer or loads one by name, lists it for drawing with an opacity, and passes
 * through a stream and back. A background part adds a pending record that may share the current
 * record's object, so its cases count releases. Reference counts are the main evidence of
 * ownership: a count above the expected value means an object was kept, and zero means it was
 * given back. A small transition class stands in for a running effect that owns the incoming
 * object until it finishes.
 */
#include "graphics/stage/sprite_state.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "foundation/core/state_archive.h"
#include "foundation/core/stream.h"
#include "graphics/display/color_box.h"
#include "graphics/sprites/engine_services.h"
#include "graphics/sprites/graphic_banks.h"
#include "graphics/sprites/savable_sprites.h"
#include "graphics/stage/graphic_dwarf.h"
#include "graphics/stage/graphic_layer_manager.h"
#include "tests/support/stage_services_fixture.h"

namespace {

// A running transition as the stage sees it: it draws its new object in the state's place and, when
// finished, gives the old object back and puts the new one into the state.
class HandOverTransition : public GrDwarf {
  public:
    // Links both ways: the transition needs layer_ to reach the state in Finish, and the state
    // needs the transition pointer to draw it and to finish it from ReleaseObject. The transition
    // owns `incoming` from here until Finish hands it over.
    HandOverTransition(gDwarfSprite& state, TSpriteObject* incoming) : incoming_(incoming) {
        SetLayer(&state);
        state.SetTransition(this);
    }
    // Gives the new object back when the transition goes without having finished. After a
    // hand-over incoming_ is null, so the object that now belongs to the state is not given back a
    // second time.
    ~HandOverTransition() override { DeleteGraphicObject(incoming_); }

    int32_t JobCode() const override { return 0xC000; }
    bool Transient() const override { return true; }
    bool CoreOwned() const override { return false; }
    void OnStart() override {}
    bool OnUpdate() override { return true; }
    // The old object is given back while the state still points to it, since SetObject then puts
    // the new pointer in its place. Clearing incoming_ passes ownership on, and clearing the
    // state's transition pointer keeps the state from calling a transition that is done. Without a
    // layer there is nothing to hand over, but the transition still counts as finished.
    void Finish() override {
        if (layer_ != nullptr) {
            DeleteGraphicObject(layer_->GetObject());
            layer_->SetObject(incoming_);
            incoming_ = nullptr;
            layer_->SetTransition(nullptr);
        }
        finished_ = true;
    }
    // The layer alpha is ignored here, so the listed object keeps the opacity it already has.
    void AddToLayer(TLayerContainer::Layer& list, int32_t /*alpha*/) override {
        if (incoming_ != nullptr) list.push_back(incoming_);
    }

  private:
    TSpriteObject* incoming_;
};

class SpriteStateTest : public fixtures::StageTest {
  protected:
    // The base set-up runs first, and the pictures are then written under the names that the tests
    // load and count by.
    void SetUp() override {
        StageTest::SetUp();
        services_.WriteBmp("red.bmp", 8, 8, 0xFF0000);
        services_.WriteBmp("blue.bmp", 8, 8, 0x0000FF);
        stage_.ClearStage();
    }

    // Release gives up the smart pointer's ownership, so whoever receives the raw pointer must see
    // that it is given back. In these tests that is a slot, a background part or a transition.
    TSpriteObject* Make(const char16_t* name) { return CreateGraphicObject(name).release(); }
};

TEST_F(SpriteStateTest, IsChangedOnlyWhenAValueLeavesItsDefault) {
    struct Case {
        const char* what;
        std::function<void(gSprite&)> change;
    } cases[] = {
        {"nothing", [](gSprite&) {}},
        {"BlendType 2", [](gSprite& s) { s.BlendType = 2; }},
        {"Depth", [](gSprite& s) { s.Depth = 40; }},
        {"invisible", [](gSprite& s) { s.Visible = false; }},
        {"ZoomY", [](gSprite& s) { s.ZoomY = 0.5f; }},
        {"EStyle", [](gSprite& s) { s.EStyle = 3; }},
        {"Connect", [](gSprite& s) { s.Connect = 0x100; }},
        {"fill colour only", [](gSprite& s) { s.Color = 0xFF00FF00u; }},
    };
    // Paired with `cases` by index, so a new case needs its value at the same position. A fill
    // colour by itself does not count as a change, unlike the other altered values.
    const bool expected[] = {false, true, true, true, true, true, true, false};
    for (size_t i = 0; i < std::size(cases); ++i) {
        gSprite& slot = stage_.GetSprite(12);
        // The cases share one slot; without this the value set by one case would still be there in
        // the next and could make it pass for the wrong reason.
        slot.Clear();
        cases[i].change(slot);
        EXPECT_EQ(slot.IsChanged(), expected[i]) << cases[i].what;
    }
    stage_.GetSprite(12).Clear();
    EXPECT_FALSE(stage_.GetSprite(12).IsChanged());
}

TEST_F(SpriteStateTest, AddToLayerScalesTheBlendByTheLayerAlpha) {
    // In the first three cases one factor is 255 or 0, so the result is plain: alpha 128 with
    // blend 255 gives 128, alpha 255 with blend 200 gives 200, and alpha 0 gives 0.
    struct Case {
        int32_t alpha;
        int32_t blend;
        uint32_t opacity;
    } cases[] = {
        {128, 255, 128},
        {255, 200, 200},
        {0, 255, 0},
        {255, 300, 255},  // a script value past the byte is held to it
    };
    gSprite& slot = stage_.GetSprite(1);
    slot.SetObject(Make(u"red.bmp"));
    for (const Case& c : cases) {
        TLayerContainer::Layer list;
        slot.Blend = c.blend;
        slot.AddToLayer(list, c.alpha);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list.front(), slot.GetObject());
        // AddToLayer writes the scaled opacity to the slot's own object, which is also the one
        // listed, so it has to be read after the call.
        EXPECT_EQ(slot.GetObject()->GetOpacity(), c.opacity) << c.alpha << " " << c.blend;
    }
    TLayerContainer::Layer list;
    // A hidden slot lists nothing even though it still holds an object and the layer is at full
    // alpha.
    slot.Visible = false;
    slot.AddToLayer(list, 255);
    EXPECT_TRUE(list.empty());
}

TEST_F(SpriteStateTest, IsSameImageIgnoresTheCaseOfTheName) {
    gSprite& slot = stage_.GetSprite(2);
    EXPECT_FALSE(slot.IsSameImage(u"", 0, 0, 0));  // no object
    slot.LoadImage(u"red.bmp", 10, 20, 1);
    // The name is changed by hand after the load, so the comparison runs against the name kept in
    // the slot. The calls below then vary one argument at a time: y, the flag and one letter of
    // the name.
    slot.ImageName = u"Bg\\Red.BMP";
    EXPECT_TRUE(slot.IsSameImage(u"bg\\red.bmp", 10, 20, 1));
    EXPECT_FALSE(slot.IsSameImage(u"bg\\red.bmp", 10, 21, 1));
    EXPECT_FALSE(slot.IsSameImage(u"bg\\red.bmp", 10, 20, 0));
    EXPECT_FALSE(slot.IsSameImage(u"bg\\rod.bmp", 10, 20, 1));
}

TEST_F(SpriteStateTest, LoadImagePlacesTheObjectAndAMissingImageLeavesTheSlotEmpty) {
    gSprite& slot = stage_.GetSprite(3);
    // Set before the load on purpose: the new object must take opacity 90 from the slot at load
    // time, without AddToLayer being called.
    slot.Blend = 90;
    slot.LoadImage(u"red.bmp", 30, 40, 0);
    ASSERT_NE(slot.GetObject(), nullptr);
    EXPECT_EQ(slot.GetObject()->GetPosition(), TPoint(30, 40));
    EXPECT_EQ(slot.GetObject()->GetOpacity(), 90u);
    EXPECT_EQ(services_.References(u"red.bmp"), 1);

    // A failed load still gives the earlier picture back and stores the new flag 4, so the slot
    // ends empty instead of showing the old picture. The failure is reported as one warning
    // carrying the name.
    slot.LoadImage(u"missing.bmp", 1, 2, 4);
    EXPECT_EQ(slot.GetObject(), nullptr);
    EXPECT_EQ(slot.Flag, 4);
    EXPECT_EQ(services_.References(u"red.bmp"), 0);
    ASSERT_EQ(services_.warnings.size(), 1u);
    EXPECT_EQ(services_.warnings[0].code, 0x1002);
    EXPECT_EQ(services_.warnings[0].text, u"missing.bmp");
}

TEST_F(SpriteStateTest, ARunningTransitionDrawsInTheStatesPlaceAndIsFinishedBeforeTheRelease) {
    gSprite& slot = stage_.GetSprite(4);
    slot.SetObject(Make(u"red.bmp"));
    TSpriteObject* incoming = Make(u"blue.bmp");
    // From here the slot holds red.bmp and the transition holds blue.bmp, yet the list below must
    // contain the blue object alone.
    HandOverTransition transition(slot, incoming);

    TLayerContainer::Layer list;
    slot.AddToLayer(list, 255);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.front(), incoming);

    // The order inside the call matters: Finish first gives red.bmp back and moves blue.bmp into
    // the slot, and the release then gives blue.bmp back. Released the other way round, the slot
    // would end up holding blue.bmp.
    slot.ReleaseObject();
    EXPECT_TRUE(transition.Finished());
    EXPECT_EQ(slot.GetTransition(), nullptr);
    EXPECT_EQ(slot.GetObject(), nullptr);
    EXPECT_EQ(services_.References(u"red.bmp"), 0);
    EXPECT_EQ(services_.References(u"blue.bmp"), 0);
}

TEST_F(SpriteStateTest, SpriteSectionRoundTripKeepsEveryValueAndThePicture) {
    gSprite& slot = stage_.GetSprite(5);
    slot.LoadImage(u"blue.bmp", 12, 34, 2);
    slot.Depth = 77;
    slot.Visible = false;
    slot.Color = 0x80123456u;
    slot.W = 64;
    slot.H = 48;
    slot.ZoomX = 1.5f;
    slot.ZoomY = 0.25f;
    slot.BlendType = 2;
    slot.Blend = 128;
    slot.EStyle = 7;
    slot.Connect = 0x8001;

    TMemoryStream stream;
    {
        // The inner scope ends the writing archive before the stream is rewound and handed to the
        // reading one.
        TStateArchive out(&stream, true, false);
        slot.SerializeSection(out);
    }
    // Writing leaves the position at the end, so the load has to start again from the beginning.
    stream.Seek(0, kSeekBegin);
    gSprite& copy = stage_.GetSprite(6);
    copy.SetObject(Make(u"red.bmp"));  // replaced by the load
    TStateArchive in(&stream, false, false);
    copy.SerializeSection(in);

    // The number is part of the section: slot 6 was loaded, but it now carries the 5 of the slot
    // that was saved.
    EXPECT_EQ(copy.No, 5);
    EXPECT_EQ(copy.Depth, 77);
    EXPECT_FALSE(copy.Visible);
    EXPECT_EQ(copy.Color, 0xFF123456u);  // the colour is stored without its alpha
    EXPECT_EQ(copy.W, 64);
    EXPECT_EQ(copy.H, 48);
    EXPECT_EQ(copy.ZoomX, 1.5f);
    EXPECT_EQ(copy.ZoomY, 0.25f);
    EXPECT_EQ(copy.Flag, 2);
    EXPECT_EQ(copy.X, 12);
    EXPECT_EQ(copy.Y, 34);
    EXPECT_EQ(copy.BlendType, 2u);
    EXPECT_EQ(copy.Blend, 128);
    EXPECT_EQ(copy.EStyle, 7);
    EXPECT_EQ(copy.Connect, 0x8001);
    ASSERT_NE(copy.GetObject(), nullptr);
    EXPECT_EQ(copy.GetObject()->GetPosition(), TPoint(12, 34));
    // One reference belongs to slot 5 and one to the copy in slot 6, so the load fetched the
    // picture for itself.
    EXPECT_EQ(services_.References(u"blue.bmp"), 2);
    EXPECT_EQ(services_.References(u"red.bmp"), 0);
}

// The byte after a section's opening marker: the first field of the section.
uint8_t FirstFieldByte(TMemoryStream& stream) {
    // The marker takes bytes 0 and 1, so at least three bytes must have been written before this
    // is called.
    return stream.GetBuffer()[2];
}

TEST_F(SpriteStateTest, BackgroundPartSavesASharedObjectOnceAndLoadsItBackShared) {
    struct Case {
        bool separate;
        uint8_t storedFlag;
    } cases[] = {{false, 0}, {true, 1}};
    for (const Case& c : cases) {
        gBgSprite part;
        part.SetNo(3);
        part.Clear();
        // SetObject puts the same object into both the current and the pending record. Only a
        // following SetPendingObject gives the pending record one of its own.
        part.SetObject(Make(u"red.bmp"));
        if (c.separate) part.SetPendingObject(Make(u"blue.bmp"));
        part.Pending().X = 50;

        TMemoryStream stream;
        {
            TStateArchive out(&stream, true, false);
            part.SerializeSection(out);
        }
        // The section begins with a flag: 0 when both records share one object, 1 when the pending
        // record has a separate one.
        EXPECT_EQ(FirstFieldByte(stream), c.storedFlag);

        stream.Seek(0, kSeekBegin);
        gBgSprite loaded;
        loaded.SetObject(Make(u"blue.bmp"));  // shared before the load, replaced by it
        TStateArchive in(&stream, false, false);
        loaded.SerializeSection(in);
        ASSERT_NE(loaded.GetObject(), nullptr);
        EXPECT_EQ(loaded.Pending().X, 50);
        EXPECT_EQ(loaded.Pending().GetObject() == loaded.GetObject(), !c.separate);
        // `part` and `loaded` hold one red.bmp each. In the separate case each also holds a
        // pending blue.bmp, which makes 2; in the shared case the blue.bmp given to `loaded`
        // beforehand must be gone, which makes 0.
        EXPECT_EQ(services_.References(u"red.bmp"), 2);
        EXPECT_EQ(services_.References(u"blue.bmp"), c.separate ? 2 : 0);
    }
    // Both parts of a round are destroyed at its end, so a count left here would mean that a
    // destructor missed an object.
    EXPECT_EQ(services_.References(u"red.bmp"), 0);
    EXPECT_EQ(services_.References(u"blue.bmp"), 0);
}

TEST_F(SpriteStateTest, BackgroundPartReleasesEachObjectOnce) {
    gBgSprite part;
    part.SetObject(Make(u"red.bmp"));
    // A new pending object leaves the shared current one alone.
    part.SetPendingObject(Make(u"blue.bmp"));
    EXPECT_EQ(services_.References(u"red.bmp"), 1);
    // Another pending object replaces the pending record's own one.
    part.SetPendingObject(Make(u"blue.bmp"));
    EXPECT_EQ(services_.References(u"blue.bmp"), 1);
    // Releasing the current object keeps the pending one.
    part.ReleaseObject();
    EXPECT_EQ(services_.References(u"red.bmp"), 0);
    EXPECT_EQ(services_.References(u"blue.bmp"), 1);
    // Both records taking one object give back an object only the pending record held.
    part.SetObject(Make(u"red.bmp"));
    EXPECT_EQ(services_.References(u"blue.bmp"), 0);
    EXPECT_EQ(part.Pending().GetObject(), part.GetObject());
    // Clears both records, giving the object they share back once.
    part.Empty();
    EXPECT_EQ(part.Pending().GetObject(), nullptr);
    EXPECT_EQ(services_.References(u"red.bmp"), 0);
    // A shared object at destruction goes once (the sanitizer watches the second).
    part.SetObject(Make(u"red.bmp"));
}

TEST(AlignPlacement, PlacesTheBoxByTheCodesNibbles) {
    TColorBox stage;
    stage.SetSize(640, 480);
    const TRect rect = TRect::FromEdges(100, 50, 301, 251);  // 201 x 201
    // The low nibble of the code chooses x and the high nibble y. For 0x21, 1 puts x at the
    // rectangle's left edge, 100, and 2 puts y against its bottom edge from inside, 251 - 20 =
    // 231. Nibble 0 centres in the rectangle and 4 on the stage; 6 sits inside the stage's far
    // edge, while 7 and 8 start at the far edge of the rectangle and of the stage.
    struct Case {
        int32_t code;
        TPoint expected;
    } cases[] = {
        {0xFFFF, TPoint(0, 0)},        {0x44, TPoint((640 - 30) / 2, (480 - 20) / 2)},
        {0x21, TPoint(100, 251 - 20)}, {0x00, TPoint(100 + (201 - 30) / 2, 50 + 201 / 2 - 20 / 2)},
        {0x12, TPoint(301 - 30, 50)},  {0x66, TPoint(640 - 30, 480 - 20)},
        {0x77, TPoint(301, 251)},      {0x88, TPoint(640, 480)},
        {0x35, TPoint(0, 0)},          {0xF9, TPoint(0, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AlignPlacement(stage, c.code, 30, 20, rect), c.expected) << std::hex << c.code;
    }
    // A box wider than the rectangle: the centre truncates toward zero.
    EXPECT_EQ(AlignPlacement(stage, 0x10, 205, 20, rect).x, 100 + (201 - 205) / 2);
}

}  // namespace
