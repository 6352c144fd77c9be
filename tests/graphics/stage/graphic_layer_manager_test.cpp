/*
 * Exercises the stage's graphic manager: its sprite slots, background, style table, layer lists,
 * save format and fader. Most cases load small generated bitmaps into slots, build the layer
 * lists, and then check which list holds a slot's object or how many references the image bank
 * still counts. A fake window layer supplies the visibility, blend and redraw answers that decide
 * where linked slots go. The saving tests write through an archive into a memory stream, rewind it
 * and read it back, either into a second stage or field by field. Time comes from the fixture's
 * services, so the fade can be stepped to exact moments.
 */
#include "graphics/stage/graphic_layer_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/core/state_archive.h"
#include "foundation/core/stream.h"
#include "graphics/pixels/bitmap32.h"
#include "graphics/sprites/engine_services.h"
#include "graphics/sprites/graphic_banks.h"
#include "graphics/sprites/savable_sprites.h"
#include "graphics/stage/transition_record.h"
#include "tests/support/error_code.h"
#include "tests/support/stage_services_fixture.h"

namespace {

// Answers the stage's window queries from public fields, which a test sets before it calls
// BuildLayerLists. WindowBlend uses its index unchecked, so only windows 0 to 7 may be asked for.
// AddWindowsTo leaves the container as it is and just counts the call, so a test can tell whether
// the stage asked for the windows at all.
class FakeWindows : public TStageWindows {
  public:
    bool IsLogView() override { return logView; }
    bool WindowsShown() override { return shown; }
    int32_t WindowBlend(int32_t i) override { return blends[static_cast<size_t>(i)]; }
    bool WindowNeedsRedraw(int32_t i) override { return redrawWindow == i; }
    bool LogNeedsRedraw() override { return redrawLog; }
    void AddWindowsTo(TLayerContainer& /*stage*/) override { ++adds; }

    bool logView = false;
    bool shown = true;
    // All eight values differ, so the opacity a slot ends up with tells which window it came from:
    // a slot linked to windows 0 and 1 must get 100, not 200.
    int32_t blends[8] = {100, 200, 30, 40, 50, 60, 70, 80};
    // No window has the number -1, so no window asks for a redraw until a test sets one.
    int32_t redrawWindow = -1;
    bool redrawLog = false;
    int adds = 0;
};

// The smallest transition the tests can start: it adds nothing to a layer and its step ignores the
// clock, so what a test observes comes from the stage's handling of it.
class CountedEffect : public GrDwarfEffect {
  public:
    int32_t JobCode() const override { return 0xC005; }
    int32_t DefaultTime() const override { return 500; }
    void AddToLayer(TLayerContainer::Layer& /*list*/, int32_t /*alpha*/) override {}

  protected:
    bool UpdateEffect(uint32_t /*now*/) override { return true; }
};

// A Dwarf of the factory that is not a transition.
class OtherDwarf : public Dwarf {
  public:
    // The flag belongs to the test and is held by reference, so it must outlive the object. The
    // destructor sets it, which is how a test sees a deletion that happens inside the stage.
    explicit OtherDwarf(bool& gone) : gone_(gone) {}
    ~OtherDwarf() override { gone_ = true; }
    int32_t JobCode() const override { return 0x4000; }
    bool Transient() const override { return true; }
    bool CoreOwned() const override { return false; }
    void OnStart() override {}
    bool OnUpdate() override { return false; }
    void Finish() override {}

  private:
    bool& gone_;
};

// The base SetUp has to come first, because the bitmaps are written through its services_ and the
// stage is cleared through its stage_. The three pictures have different sizes and colours, so
// references and pixels can be told apart.
class GraphicLayerManagerTest : public fixtures::StageTest {
  protected:
    void SetUp() override {
        StageTest::SetUp();
        services_.WriteBmp("red.bmp", 8, 8, 0xFF0000);
        services_.WriteBmp("blue.bmp", 6, 6, 0x0000FF);
        services_.WriteBmp("mask.bmp", 4, 4, 0x808080);
        stage_.ClearStage();
    }

    // The layer whose list holds the object, or -1.
    static int32_t LayerOf(gGraphic& stage, const TGraphicObject* object) {
        for (int32_t i = 0; i < stage.LayerCount(); ++i) {
            const auto& list = *stage.GetLayer(i);
            // Compares pointers, not contents, and stops at the lowest layer that matches. An
            // object listed in two layers would therefore be reported once.
            if (std::find(list.begin(), list.end(), object) != list.end()) return i;
        }
        return -1;
    }
    // Draws onto an opaque black canvas and returns a copy of the pixels, which stays valid after
    // the canvas is gone. The size must match the 640 x 480 given to Init. EXPECT_TRUE is used
    // since the fatal ASSERT macros need a function that returns void.
    static std::vector<uint32_t> Draw(gGraphic& stage) {
        TBitmap32 canvas;
        EXPECT_TRUE(canvas.CreateFilled(640, 480, 0xFF000000u));
        stage.Draw(canvas);
        return std::vector<uint32_t>(canvas.Pixels(), canvas.Pixels() + 640 * 480);
    }
};

TEST_F(GraphicLayerManagerTest, InitMakes256ScreenLayersAndNumbersTheSlots) {
    gGraphic graphic;
    // A width of 0 is refused, and the same object must still accept a proper Init afterwards.
    EXPECT_FALSE(graphic.Init(0, 480));
    ASSERT_TRUE(graphic.Init(640, 480));
    EXPECT_EQ(graphic.LayerCount(), 256);
    EXPECT_EQ(graphic.GetSize(), TPoint(640, 480));
    EXPECT_EQ(graphic.GetSprite(255).No, 255);
    // The background continues the numbering after the 256 sprite slots, 0 to 255. Background
    // parts have their own numbers, and a part's pending state carries the same number as the
    // part.
    EXPECT_EQ(graphic.GetBackground().No, 256);
    EXPECT_EQ(graphic.GetPart(17).No, 17);
    EXPECT_EQ(graphic.GetPart(17).Pending().No, 17);
    EXPECT_TRUE(graphic.IsMovieStopped());
}

TEST_F(GraphicLayerManagerTest, BuildLayerListsFollowsTheLinkWord) {
    struct Case {
        uint16_t connect;
        bool withDocuments;
        bool logView;
        bool shown;
        int32_t layer;  // -1: left out
        uint32_t opacity;
    } cases[] = {
        {0, true, false, true, 40, 255},     // free: its Depth
        {0, false, true, false, 40, 255},    // free slots ignore the windows
        {0x100, true, false, true, 7, 100},  // window 0: its own number, the window's blend
        {0x300, true, false, true, 7, 100},  // the lowest linked window counts
        {0x200, true, false, true, 7, 200},  // window 1
        {0x100, true, false, false, 7, 0},   // windows hidden
        {0x100, true, true, true, -1, 0},    // no linked slot in the log view
        {0x100, false, false, true, -1, 0},  // the stage without documents
        {1, true, false, true, 7, 255},      // shown with the windows
        {1, true, false, false, 7, 0},      {1, true, true, true, -1, 0},  // ... but not in the log view
        {2, true, false, true, -1, 0},                                     // only in the log view
        {2, true, true, true, 7, 255},      {3, false, false, true, -1, 0},
    };
    FakeWindows windows;
    stage_.SetWindows(&windows);
    gSprite& slot = stage_.GetSprite(7);
    slot.LoadImage(u"red.bmp", 0, 0, 0);
    slot.Depth = 40;
    for (const Case& c : cases) {
        // Empties the lists left by the previous case; otherwise LayerOf could find the slot's
        // object where an earlier case put it.
        stage_.ClearAll();
        slot.Connect = c.connect;
        windows.logView = c.logView;
        windows.shown = c.shown;
        // No case expects 77, so an opacity that matches must have been written by BuildLayerLists
        // and cannot be left over from the case before.
        slot.GetObject()->SetOpacity(77);
        EXPECT_TRUE(stage_.BuildLayerLists(c.withDocuments));
        EXPECT_EQ(LayerOf(stage_, slot.GetObject()), c.layer) << std::hex << c.connect << " " << c.logView;
        if (c.layer >= 0) {
            EXPECT_EQ(slot.GetObject()->GetOpacity(), c.opacity) << std::hex << c.connect;
        }
    }
    // The last case was built without documents, yet the background is still in layer 0: it does
    // not depend on that flag.
    EXPECT_EQ(LayerOf(stage_, stage_.GetBackground().GetObject()), 0);

    // The count is compared with its value at this point, as the cases above have already raised
    // it. A build without documents must not ask for the windows; a build with them asks exactly
    // once.
    const int adds = windows.adds;
    stage_.ClearAll();
    stage_.BuildLayerLists(false);
    EXPECT_EQ(windows.adds, adds);
    stage_.BuildLayerLists(true);
    EXPECT_EQ(windows.adds, adds + 1);

    // Without windows nothing is shown and nothing is in the log view.
    stage_.SetWindows(nullptr);
    stage_.ClearAll();
    slot.Connect = 1;
    stage_.BuildLayerLists(true);
    EXPECT_EQ(LayerOf(stage_, slot.GetObject()), 7);
    EXPECT_EQ(slot.GetObject()->GetOpacity(), 0u);
}

// Window n has the bit 0x100 << n, so 0x400 reacts to window 2 and 0x100 ignores window 1. Connect
// 1 follows any window or the log outside the log view. Connect 2 in the log view follows the log
// alone, so a redraw of window 0 leaves it untouched.
TEST_F(GraphicLayerManagerTest, ALinkedSlotIsRedrawnWithItsWindow) {
    struct Case {
        uint16_t connect;
        bool logView;
        int32_t redrawWindow;
        bool redrawLog;
        bool redrawn;
    } cases[] = {
        {0x100, false, 0, false, true}, {0x100, false, 1, false, false},  // another window
        {0x400, false, 2, false, true}, {1, false, 5, false, true},       // any of the eight windows
        {1, false, -1, true, false},    {2, true, 0, true, true},         // the log window in the log view
        {2, true, 0, false, false},     {0, false, 0, true, false},  // free slots are not tied to a window
    };
    TBitmap32 canvas;
    // The screen is not handed to the stage, yet building the lists marks dirty rectangles on it,
    // so it has to exist before the first build.
    TScreenLayers screen(canvas);
    ASSERT_TRUE(screen.SetSizeAndLayers(640, 480, 1));
    FakeWindows windows;
    stage_.SetWindows(&windows);
    gSprite& slot = stage_.GetSprite(4);
    slot.LoadImage(u"red.bmp", 0, 0, 0);
    for (const Case& c : cases) {
        slot.Connect = c.connect;
        windows.logView = c.logView;
        windows.redrawWindow = c.redrawWindow;
        windows.redrawLog = c.redrawLog;
        stage_.ClearAll();
        // Done after ClearAll and directly before the build, so any rectangle found below was
        // added by BuildLayerLists itself.
        screen.ClearDirty();
        stage_.BuildLayerLists(true);
        EXPECT_EQ(!screen.DirtyRects().empty(), c.redrawn) << std::hex << c.connect << " " << c.redrawWindow;
    }
}

TEST_F(GraphicLayerManagerTest, TakeOverSpriteMovesTheObjectDownToTheBaseSlot) {
    // Slots 3 to 6 each hold an object made from red.bmp, which gives the 4 references expected
    // below. Blue marks the single object that is to be moved.
    for (int32_t i = 3; i < 7; ++i) stage_.GetSprite(i).LoadImage(u"red.bmp", 0, 0, 0);
    stage_.GetSprite(7).LoadImage(u"blue.bmp", 0, 0, 0);
    stage_.GetSprite(7).Depth = 12;
    TSpriteObject* taken = stage_.GetSprite(7).GetObject();

    // A base above n would lose the base slot's object: nothing happens.
    stage_.SetBaseSprite(9);
    stage_.TakeOverSprite(7);
    EXPECT_EQ(stage_.GetSprite(7).GetObject(), taken);
    EXPECT_EQ(services_.References(u"red.bmp"), 4);

    stage_.SetBaseSprite(3);
    // With base 3, the object of slot 7 goes to slot 3 and slots 4 to 7 end up empty. The four red
    // objects are released, so their count falls from 4 to 0, while blue stays at 1 because the
    // object is moved and not copied.
    stage_.TakeOverSprite(7);
    EXPECT_EQ(stage_.GetSprite(3).GetObject(), taken);
    for (int32_t i = 4; i < 8; ++i) EXPECT_EQ(stage_.GetSprite(i).GetObject(), nullptr) << i;
    EXPECT_EQ(services_.References(u"red.bmp"), 0);
    EXPECT_EQ(services_.References(u"blue.bmp"), 1);
    EXPECT_EQ(stage_.GetSprite(7).Depth, 12);  // only the objects move

    // With the base itself the slot keeps its object.
    stage_.TakeOverSprite(3);
    EXPECT_EQ(stage_.GetSprite(3).GetObject(), taken);
}

TEST_F(GraphicLayerManagerTest, ClearStageRestoresTheStylesAndTheSlotsButKeepsToneMode) {
    // The test never releases this image itself. The count of 0 checked below shows that
    // ClearStage gives back the reference once the image has been put into a style.
    MaskPicture* image = services_.alphaBank.Load(u"mask.bmp");
    ASSERT_NE(image, nullptr);
    stage_.SetStyle(5, 9, 300, image);
    stage_.SetStyle(40, 2, 100, nullptr);
    gSprite& slot = stage_.GetSprite(8);
    slot.LoadImage(u"red.bmp", 0, 0, 0);
    slot.Connect = 0x100;
    stage_.SetOffset(3, 4);
    stage_.SetBaseSprite(6);
    stage_.SetToneMode(true);

    stage_.ClearStage();
    const gGraphic::TStyleEntry& style = stage_.GetStyle(5);
    EXPECT_EQ(style.Type, 5);
    EXPECT_EQ(style.Time, -1);
    EXPECT_EQ(style.image, nullptr);
    EXPECT_EQ(style.bank, &services_.alphaBank);
    EXPECT_EQ(services_.alphaBank.FindEntry(image)->references, 0);
    // The size is checked besides style 5, so an entry left behind by style 40 would show up here.
    EXPECT_EQ(stage_.GetStyles().size(), 18u);
    EXPECT_FALSE(slot.IsChanged());
    EXPECT_EQ(services_.References(u"red.bmp"), 0);
    EXPECT_EQ(stage_.GetOffset(), TPoint(0, 0));
    EXPECT_EQ(stage_.GetBaseSprite(), 0);
    EXPECT_TRUE(stage_.GetToneMode());
}

TEST_F(GraphicLayerManagerTest, CreateEffectConfiguresOnlyTransitions) {
    int32_t askedCode = -1;
    bool otherGone = false;
    bool makeOther = false;
    // Notes the code the stage asks for and returns a raw object that the stage must take over: it
    // either comes back in the unique_ptr or has to be deleted inside CreateEffect.
    services_.makeDwarf = [&](int32_t code, Thread*) -> Dwarf* {
        askedCode = code;
        if (makeOther) return new OtherDwarf(otherGone);
        return new CountedEffect();
    };
    std::unique_ptr<GrDwarfEffect> effect = stage_.CreateEffect(nullptr, 5);
    ASSERT_NE(effect, nullptr);
    // Style 5 is still at its cleared values, Type 5 and Time -1, so the factory is asked for 5
    // and the effect receives -1. Style 30 below is set to another type, and the code asked for is
    // then that type and not the style number.
    EXPECT_EQ(askedCode, 5);
    EXPECT_EQ(effect->Time, -1);

    stage_.SetStyle(30, 0xC003, 250, nullptr);
    effect = stage_.CreateEffect(nullptr, 30);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(askedCode, 0xC003);
    EXPECT_EQ(effect->Time, 250);

    makeOther = true;
    // An object that is not a GrDwarfEffect gives null, and the flag proves it was deleted rather
    // than leaked.
    EXPECT_EQ(stage_.CreateEffect(nullptr, 5), nullptr);
    EXPECT_TRUE(otherGone);
    // With no factory set the result is null as well. This also drops the lambda, which refers to
    // locals of this test while services_ lives on.
    services_.makeDwarf = nullptr;
    EXPECT_EQ(stage_.CreateEffect(nullptr, 5), nullptr);
}

TEST_F(GraphicLayerManagerTest, ResetReleasesTheObjectsAndKeepsTheValues) {
    gSprite& slot = stage_.GetSprite(10);
    slot.LoadImage(u"red.bmp", 0, 0, 0);
    slot.Depth = 20;
    stage_.SetOffset(5, 6);
    // A running transition that hands its object down to the base slot when it ends.
    stage_.SetBaseSprite(3);
    gSprite& moving = stage_.GetSprite(7);
    moving.Flag = 4;  // take over at the end
    moving.LoadImage(u"red.bmp", 0, 0, 4);
    // The effect is a local, so Reset may finish it but must not delete it.
    CountedEffect effect;
    effect.Start(moving, CreateGraphicObject(u"blue.bmp"));
    // Fills the lists first, so that Reset has pointers to remove: the background in layer 0 and
    // slot 10 in layer 20, its Depth.
    stage_.BuildLayerLists(true);
    stage_.Reset();
    EXPECT_TRUE(effect.Finished());
    // Ending the transition would normally pass its object down to base slot 3. Reset must leave
    // nothing there, and the reference to blue.bmp must be gone too.
    EXPECT_EQ(stage_.GetSprite(3).GetObject(), nullptr);
    EXPECT_EQ(services_.References(u"blue.bmp"), 0);
    EXPECT_EQ(slot.GetObject(), nullptr);
    EXPECT_EQ(stage_.GetBackground().GetObject(), nullptr);
    EXPECT_EQ(slot.Depth, 20);
    EXPECT_EQ(stage_.GetOffset(), TPoint(5, 6));
    EXPECT_EQ(services_.References(u"red.bmp"), 0);
    // No list keeps a deleted object.
    EXPECT_TRUE(stage_.GetLayer(0)->empty());
    EXPECT_TRUE(stage_.GetLayer(20)->empty());
}

TEST_F(GraphicLayerManagerTest, SavingListsOnlyTheChangedSlots) {
    stage_.GetSprite(2).LoadImage(u"red.bmp", 1, 2, 0);
    // This slot has no picture; one changed value is enough for it to be saved.
    stage_.GetSprite(9).BlendType = 2;
    TMemoryStream stream;
    {
        // The inner block destroys the writing archive before the stream is rewound and read.
        TStateArchive out(&stream, true, false);
        stage_.Serialize(out);
    }

    // Read the list back field by field.
    stream.Seek(0, kSeekBegin);
    TStateArchive in(&stream, false, false);
    in.Marker(u"gGraphic");
    int value = 0;
    in.SerializeS16AsInt(u"Offset X", value);
    in.SerializeS16AsInt(u"Offset Y", value);
    std::vector<int> ids;
    gSprite scratch;
    // The list has no count: it is a run of slot numbers, each followed by that slot's section,
    // and -1 ends it. The section has to be read into scratch even though its content is not
    // checked, or the next number would be read from the wrong place.
    for (;;) {
        int id = 0;
        in.SerializeS16AsInt(u"SpriteID", id);
        ids.push_back(id);
        if (id == -1) break;
        scratch.SerializeSection(in);
    }
    EXPECT_EQ(ids, (std::vector<int>{2, 9, -1}));
}

TEST_F(GraphicLayerManagerTest, AWholeStageSurvivesASaveAndDrawsTheSame) {
    gBgSprite& part = stage_.GetPart(3);
    // release() gives up ownership here, so from SetPendingObject on the part has to own the
    // object.
    TSpriteObject* ground = CreateGraphicObject(u"blue.bmp").release();
    ground->SetPosition(100, 100);
    part.SetPendingObject(ground);
    part.Pending().X = 100;
    part.Pending().Y = 100;
    gBgsCenter& background = stage_.GetBackground();
    // The part's object is only pending so far. UpdateParts has to come before Build, so that
    // Build finds the part when it fills the background's own object.
    background.UpdateParts();
    background.Build(dynamic_cast<SprObjEx*>(background.GetObject()));
    stage_.GetSprite(2).LoadImage(u"red.bmp", 96, 98, 0);
    // The red square covers x 96 to 103 and y 98 to 105 and so overlaps the blue part. Half
    // blended, its pixels depend on both pictures, and the comparison of the two drawings covers
    // blending as well as position.
    stage_.GetSprite(2).SetBlend(128);
    stage_.GetSprite(9).LoadImage(u"blue.bmp", 300, 200, 0);
    stage_.GetSprite(9).Depth = 1;
    stage_.SetOffset(-7, 12);
    stage_.SetToneMode(true);
    MaskPicture* image = services_.alphaBank.Load(u"mask.bmp");
    stage_.SetStyle(20, 0xC010, 700, image);
    stage_.BuildLayerLists(true);
    const std::vector<uint32_t> before = Draw(stage_);

    TMemoryStream stream;
    {
        TStateArchive out(&stream, true, false);
        stage_.Serialize(out);
    }
    stream.Seek(0, kSeekBegin);
    gGraphic loaded;
    // The second stage gets the same size and the same cleared start as the fixture's stage, so
    // differences can only come from what was saved and loaded.
    ASSERT_TRUE(loaded.Init(640, 480));
    loaded.ClearStage();
    TStateArchive in(&stream, false, false);
    loaded.Serialize(in);

    EXPECT_EQ(loaded.GetOffset(), TPoint(-7, 12));
    EXPECT_TRUE(loaded.GetToneMode());
    EXPECT_EQ(loaded.GetStyle(20).Type, 0xC010);
    EXPECT_EQ(loaded.GetStyle(20).Time, 700);
    // The same pointer is expected because both stages take their images from one bank,
    // services_.alphaBank.
    EXPECT_EQ(loaded.GetStyle(20).image, image);
    loaded.BuildLayerLists(true);
    const std::vector<uint32_t> after = Draw(loaded);
    // The 6 x 6 part at (100, 100) ends at pixel (105, 105), which the red sprite does not reach,
    // so pure blue is expected there.
    EXPECT_EQ(after[640 * 105 + 105], 0xFF0000FFu);  // the background part is there
    EXPECT_TRUE(before == after);

    // ToneMode off comes back off.
    stage_.SetToneMode(false);
    TMemoryStream second;
    {
        TStateArchive out(&second, true, false);
        stage_.Serialize(out);
    }
    second.Seek(0, kSeekBegin);
    TStateArchive again(&second, false, false);
    // This stage still has ToneMode on from the first load, so the saved false must overwrite it
    // and cannot merely be a default.
    loaded.Serialize(again);
    EXPECT_FALSE(loaded.GetToneMode());
}

TEST_F(GraphicLayerManagerTest, ASlotNumberOutsideTheSlotsFailsTheLoad) {
    gSprite source;
    source.SetNo(2);
    source.Clear();
    source.LoadImage(u"red.bmp", 0, 0, 0);
    TMemoryStream stream;
    {
        TStateArchive out(&stream, true, false);
        // Builds a damaged save by hand in the order Serialize reads: the section, both offsets,
        // then slot numbers with their sections. Slot 2 is valid, while 300 lies beyond the last
        // slot, 255.
        TSectionScope scope(out, u"gGraphic");
        int value = 0;
        out.SerializeS16AsInt(u"Offset X", value);
        out.SerializeS16AsInt(u"Offset Y", value);
        int id = 2;
        out.SerializeS16AsInt(u"SpriteID", id);
        source.SerializeSection(out);
        id = 300;
        out.SerializeS16AsInt(u"SpriteID", id);
    }
    stream.Seek(0, kSeekBegin);
    TStateArchive in(&stream, false, false);
    EXPECT_EQ(ErrorCode([&] { stage_.Serialize(in); }), 0x100D) << "the archive's mismatch error";
    // Slot 2 was loaded before the damage and is the stage's to release.
    EXPECT_EQ(services_.References(u"red.bmp"), 2);
    // One reference is held by source and one by slot 2 of the stage. Reset drops the stage's, so
    // the count goes from 2 to 1 and the object loaded before the error is not leaked.
    stage_.Reset();
    EXPECT_EQ(services_.References(u"red.bmp"), 1);
}

// Tick steps the fader by the game clock. The screen's lists are emptied every frame and the fader's
// box is put back into its layer each time (as the engine core does when it joins the screen), so a
// fade, and the cover a finished fade-out leaves, stays on screen.
TEST_F(GraphicLayerManagerTest, TickStepsTheFadeWhoseBoxJoinsItsScreenLayerEveryFrame) {
    TBitmap32 canvas;
    TScreenLayers screen(canvas);
    // The fade below goes into layer 250, so the screen needs more than 250 layers.
    ASSERT_TRUE(screen.SetSizeAndLayers(640, 480, 256));
    // Collects every object of every layer with its layer number, so comparing with a single pair
    // also proves that nothing else is listed and that the box is not there twice.
    const auto layered = [&] {
        std::vector<std::pair<int32_t, const TGraphicObject*>> found;
        for (int32_t i = 0; i < screen.LayerCount(); ++i) {
            for (const TGraphicObject* object : *screen.GetLayer(i)) found.emplace_back(i, object);
        }
        return found;
    };
    TScreenFader& fader = stage_.GetFader();
    fader.AddToLayer();
    EXPECT_TRUE(layered().empty()) << "no fade yet";

    fader.StartAt(1000, 1, 200, 0xFF00FF00u, 250);  // fade out to green in layer 250
    const TGraphicObject* box = &fader.ColorBox();
    struct Frame {
        uint32_t now;
        uint32_t alpha;
    };
    // 100 ms of 200: 100 x 255 / 200 = 127; then the end (255), kept once the fader is idle.
    for (const Frame& f : {Frame{1100, 127}, Frame{1200, 255}, Frame{1300, 255}}) {
        SCOPED_TRACE(f.now);
        // Follows the order of a frame: empty the lists, move the clock, let Tick compute the new
        // alpha, then put the box back. Without the last call the layer would stay empty.
        screen.ClearAll();
        services_.now = f.now;
        stage_.Tick();
        fader.AddToLayer();
        ASSERT_EQ(layered(), (std::vector<std::pair<int32_t, const TGraphicObject*>>{{250, box}}));
        EXPECT_EQ(fader.ColorBox().GetAlpha(), f.alpha);
    }
    EXPECT_EQ(fader.GetState(), 3) << "idle";
    // The canvas is overwritten without the screen knowing, so a full redraw is requested before
    // Present. At alpha 255 the cover is opaque, and both opposite corners must be pure green.
    canvas.Fill(0xFF000000u);
    screen.RequestFullRedraw();
    screen.Present();
    EXPECT_EQ(canvas.GetPixel(0, 0), 0xFF00FF00u);
    EXPECT_EQ(canvas.GetPixel(639, 479), 0xFF00FF00u);
}

}  // namespace
