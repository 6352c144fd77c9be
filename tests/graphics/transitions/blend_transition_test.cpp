/*
 * Drives the cross-fade transitions with a clock set by hand through services.now and checks the
 * mix, the objects' blend values and the drawn pixels. A sprite state holds the old object, Start
 * takes over the incoming one, the first Run starts the clock, and later runs turn elapsed time
 * into a mix from 0 to 255. Pixels are read through DrawOverBlack for one state or through
 * PresentedStage for whole frames. Where a slot or stage is saved too, it goes into the stream
 * before the transition and is read back first, with services.stage already pointing at the stage
 * being filled.
 */
#include "graphics/transitions/blend_transition.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/core/state_archive.h"
#include "foundation/core/stream.h"
#include "graphics/display/display_device.h"
#include "graphics/display/screen_canvas.h"
#include "graphics/pixels/bitmap32.h"
#include "graphics/stage/graphic_layer_manager.h"
#include "graphics/stage/sprite_state.h"
#include "platform/headless/fake_clock.h"
#include "platform/headless/headless_backend.h"
#include "tests/graphics/pixels/graphics_test_support.h"
#include "tests/support/stage_services_fixture.h"

namespace {

// A sprite of a kind the cross-fade object cannot mix: the fade then works on each object alone.
class PlainSprite : public TSpriteObject {
  public:
    TPoint GetSize() const override { return TPoint(4, 4); }
    void SetSize(int32_t, int32_t) override {}
    void Draw(TBitmap32&) override {}
    int16_t GetKind() const override { return kKindText; }
    uint32_t GetCaps() const override { return kCaps; }
    uint32_t GetSubBlend() const override { return 0; }
    uint32_t GetOpacity() const override { return 255; }
    void SetSubBlend(uint32_t) override {}
    // The value is dropped and GetOpacity stays 255, so a fade on this sprite is read through
    // GetBlend, which it inherits.
    void SetOpacity(uint32_t) override {}
};

// Gives each test a flat red old picture and a flat blue new one, so in a drawn pixel the red
// channel measures the old picture and the blue channel the new one.
class BlendTransitionTest : public testing::Test {
  protected:
    void SetUp() override {
        services.WriteBmp("old.bmp", 8, 2, 0xFF0000);
        services.WriteBmp("new.bmp", 8, 2, 0x0000FF);
        state.SetNo(3);
        state.Clear();
    }

    // Declared before state and so destroyed after it: whatever picture the state still holds is
    // given up while the services exist.
    fixtures::StageServices services;
    gSprite state;
};

TEST_F(BlendTransitionTest, EveryCodeFinishesOnItsFirstUpdateWithoutScreenEffects) {
    struct Case {
        std::unique_ptr<GdeBlend> (*make)();
        int32_t code;
        uint32_t subBlend;
    };
    const Case cases[] = {
        {[]() -> std::unique_ptr<GdeBlend> { return std::make_unique<GdeBlendC001>(); }, 0xC001, 0},
        {[]() -> std::unique_ptr<GdeBlend> { return std::make_unique<GdeBlendC002>(); }, 0xC002, 2},
        {[]() -> std::unique_ptr<GdeBlend> { return std::make_unique<GdeBlendC003>(); }, 0xC003, 6},
    };
    // With screen effects off, the first Run goes straight to the end state, whatever the clock
    // says.
    services.screenEffect = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        state.LoadImage(u"old.bmp", 0, 0, 0);
        std::unique_ptr<GdeBlend> effect = c.make();
        EXPECT_EQ(effect->JobCode(), c.code);
        EXPECT_EQ(effect->SubBlendMode(), c.subBlend);
        EXPECT_EQ(effect->DefaultTime(), 500);
        // A time of -1 asks for the default; Start resolves it, which is why Time is read only
        // after Start.
        effect->SetTime(-1);
        std::unique_ptr<TSpriteObject> after = CreateGraphicObject(u"new.bmp");
        // Start takes the ownership, so the bare pointer is kept to recognise the object once the
        // state holds it.
        TSpriteObject* shown = after.get();
        effect->Start(state, std::move(after));
        EXPECT_EQ(effect->Time, 500);
        // Start does not drop the old picture: the state keeps its reference until the transition
        // ends.
        EXPECT_EQ(services.References(u"old.bmp"), 1);

        state.BlendType = 4;  // what the slot asks its picture to draw with
        effect->Run();
        EXPECT_TRUE(effect->Finished());
        EXPECT_EQ(state.GetObject(), shown);
        EXPECT_EQ(shown->GetSubBlend(), 4u) << "the mix's sub-blend does not outlast it";
        EXPECT_EQ(state.GetTransition(), nullptr);
        EXPECT_EQ(services.References(u"old.bmp"), 0);
        EXPECT_EQ(services.References(u"new.bmp"), 1);
        // Lets go of the new picture, so the next case counts references from an empty state
        // again.
        state.Clear();
    }
}

TEST_F(BlendTransitionTest, HalfWayTwoPicturesAreCrossFadedAtMix127) {
    state.LoadImage(u"old.bmp", 0, 0, 0);
    GdeBlendC001 effect;
    effect.SetTime(500);
    std::unique_ptr<TSpriteObject> after = CreateGraphicObject(u"new.bmp");
    // Both pointers are taken before Start, because after is empty once it has been moved from.
    auto* afterPicture = dynamic_cast<SprObj*>(after.get());
    auto* beforePicture = dynamic_cast<SprObj*>(state.GetObject());
    ASSERT_NE(afterPicture, nullptr);
    ASSERT_NE(beforePicture, nullptr);
    services.now = 1000;
    effect.Start(state, std::move(after));
    EXPECT_EQ(effect.GetBlendObject().GetBefore(), beforePicture);
    EXPECT_EQ(effect.GetBlendObject().GetAfter(), afterPicture);

    effect.Run();  // the first update starts the clock
    // 250 of 500 ms have passed: 250 x 255 / 500 = 127.5, cut to 127.
    services.now = 1250;
    effect.Run();
    EXPECT_EQ(effect.GetBlendMix(), 127);
    EXPECT_EQ(effect.GetBlendObject().GetWeight(), 127);
    EXPECT_FALSE(effect.Finished());

    // Two opaque pictures on top of each other at weight 127, plain form: each channel is
    // floor((E x (255 - 127) + F x 127) / 255), red 255 x 128 / 255 = 128 and blue 127.
    ScopedPixelForm plain(false);
    TBitmap32 drawn;
    ASSERT_TRUE(fixtures::DrawOverBlack(state, drawn, 8, 2));
    for (int32_t y = 0; y < 2; ++y) {
        // The top byte is masked off and only the colour is compared: 0x80 is the red 128 and 0x7F
        // the blue 127.
        for (int32_t x = 0; x < 8; ++x)
            EXPECT_EQ(drawn.GetPixel(x, y) & 0xFFFFFFu, 0x80007Fu) << x << "," << y;
    }

    services.now = 1500;
    effect.Run();  // full mix: Abort
    EXPECT_EQ(effect.GetBlendMix(), 255);
    EXPECT_TRUE(effect.Abort);
    // Reaching the full mix raises Abort; the state is checked for the new picture after one more
    // run.
    effect.Run();
    EXPECT_TRUE(effect.Finished());
    EXPECT_EQ(state.GetObject(), afterPicture);
}

TEST_F(BlendTransitionTest, ObjectsThatCannotBeMixedFadeOneByOne) {
    // clock (mix = clock x 255 / 500), layer alpha, before's blend, after's blend. At mix 127 the sine bump
    // S[63] / 3 = 85 lifts both.
    struct Case {
        uint32_t now;
        int32_t alpha;
        uint32_t before;
        uint32_t after;
    };
    // At mix 127 the old object gets 255 - 127 + 85 = 213 and the new one 127 + 85 = 212. With
    // layer alpha 128 these become 213 x 128 / 255 = 106 and 212 x 128 / 255 = 106, both cut down.
    const Case cases[] = {
        {0, 255, 255, 0},      // mix 0: S[0] = 0, no bump
        {250, 255, 213, 212},  // mix 127
        {250, 128, 106, 106},  // the same scaled by the layer alpha, floor(v * 128 / 255)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now);
        state.Clear();
        state.SetObject(new PlainSprite);
        GdeBlendC001 effect;
        effect.SetTime(500);
        auto after = std::make_unique<PlainSprite>();
        PlainSprite* afterSprite = after.get();
        services.now = 0;
        effect.Start(state, std::move(after));
        // A null here shows that the blend object took no pair, so the transition has to list both
        // objects itself.
        EXPECT_EQ(effect.GetBlendObject().GetBefore(), nullptr);
        effect.Run();
        services.now = c.now;
        effect.Run();
        TLayerContainer::Layer list;
        // The layer alpha comes in with this call, so the blend values are read after it. The old
        // object is listed first and the new one last.
        effect.AddToLayer(list, c.alpha);
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list.front(), state.GetObject());
        EXPECT_EQ(list.back(), afterSprite);
        EXPECT_EQ(state.GetObject()->GetBlend(), c.before);
        EXPECT_EQ(afterSprite->GetBlend(), c.after);
    }
}

// With no partner there is no sine bump: the new object's blend is the mix itself, 127 at half
// time, where a pair would give it 212.
TEST_F(BlendTransitionTest, AnObjectAloneFadesInOrOut) {
    GdeBlendC001 effect;
    effect.SetTime(500);
    auto after = std::make_unique<PlainSprite>();
    PlainSprite* afterSprite = after.get();
    effect.Start(state, std::move(after));  // the state shows nothing
    // The clock has not been set yet, and the half-way value below holds for a start at 0.
    effect.Run();
    services.now = 250;
    effect.Run();
    TLayerContainer::Layer list;
    effect.AddToLayer(list, 255);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(afterSprite->GetBlend(), 127u);

    services.now = 500;
    effect.Run();
    effect.Run();
    ASSERT_TRUE(effect.Finished());
    // The object is left fully opaque, so nothing of the fade stays on it after the end.
    EXPECT_EQ(afterSprite->GetBlend(), 255u);
}

TEST_F(BlendTransitionTest, SineTableIsTheRoundedSine) {
    // A full turn has 256 entries and the amplitude is 256, so index 64 is a quarter turn and
    // index 192 the lowest point.
    const auto& s = GdeBlend::SineTable();
    EXPECT_EQ(s[0], 0);
    EXPECT_EQ(s[32], 181);  // 256 sin(pi / 4) = 181.02
    EXPECT_EQ(s[64], 256);
    EXPECT_EQ(s[128], 0);
    EXPECT_EQ(s[192], -256);
}

TEST_F(BlendTransitionTest, SaveAndLoadSetThePairUpAgainAtTheSavedMix) {
    gGraphic stage;
    ASSERT_TRUE(stage.Init(640, 480));
    // Saving and loading work with the stage the services point at, so this pointer has to follow
    // the stage in use.
    services.stage = &stage;
    gSprite& slot = stage.GetSprite(5);
    slot.LoadImage(u"old.bmp", 0, 0, 0);
    auto effect = std::make_unique<GdeBlendC002>();
    effect->SetTime(500);
    effect->Start(slot, CreateGraphicObject(u"new.bmp"));
    effect->Run();
    services.now = 100;
    effect->Run();
    // 100 ms of 500 give 100 x 255 / 500 = 51, a value that neither a restart at 0 nor a jump to
    // the end could produce.
    ASSERT_EQ(effect->GetBlendMix(), 51);

    TMemoryStream stream;
    {
        // The inner block destroys the writing archive before the stream is rewound and read.
        TStateArchive archive(&stream, true, false);
        slot.SerializeSection(archive);
        effect->Serialize(archive);
    }
    gGraphic loadedStage;
    ASSERT_TRUE(loadedStage.Init(640, 480));
    services.stage = &loadedStage;
    ASSERT_TRUE(stream.Seek(0, kSeekBegin));
    GdeBlendC002 loaded;
    {
        TStateArchive archive(&stream, false, false);
        // The slot is read before the transition, because the loaded transition pairs its new
        // picture with the object the slot already holds.
        loadedStage.GetSprite(5).SerializeSection(archive);
        loaded.Serialize(archive);
    }
    EXPECT_EQ(loaded.GetLayer(), &loadedStage.GetSprite(5));
    EXPECT_EQ(loadedStage.GetSprite(5).GetTransition(), &loaded);
    EXPECT_EQ(loaded.GetBlendMix(), 51);
    EXPECT_EQ(loaded.GetBlendObject().GetWeight(), 51);
    EXPECT_EQ(loaded.GetBlendObject().GetBefore(),
              dynamic_cast<SprObj*>(loadedStage.GetSprite(5).GetObject()));
    ASSERT_NE(loaded.GetBlendObject().GetAfter(), nullptr);
    // The sub-blend of this code is set on the new picture again after the load.
    EXPECT_EQ(loaded.GetBlendObject().GetAfter()->GetSubBlend(), 2u);

    effect.reset();
    // The fixture outlives both local stages, so its pointer must not be left on one of them.
    services.stage = nullptr;
}

// A stage shown through the headless display: each frame empties the screen's and the stage's
// lists, runs the transition at the clock, builds the stage's lists, redraws the whole canvas (as
// the game asks after every frame) and presents it; the frame is what the window was shown.
class PresentedStage {
  public:
    // The members are built before this body runs, so the window calls below already meet the
    // headless platform and the fake clocks.
    PresentedStage() {
        platform::WindowClass cls;
        cls.name = u"BlendTransitionTest";
        cls.procedure = platform::DefWindowProc;
        platform::RegisterClass(cls);
        window_ =
            platform::CreateWindow(0, u"BlendTransitionTest", u"Stage",
                                   platform::WS_POPUP | platform::WS_VISIBLE, 0, 0, 640, 480, nullptr, 0, 0);
        // The chain stops at the first step that fails and leaves opened_ false; each step needs
        // the one before it, as the screen attaches to the back surface that Open made.
        opened_ = window_ != nullptr && device_.Open(window_, false, 640, 480, 32) == 0 &&
                  screen_.SetSizeAndLayers(640, 480, 256) && screen_.AttachSurface(device_.BackSurface);
        device_.UpdateClientRect(window_);
    }
    // The body runs before the members are destroyed, so the device closes while the headless
    // platform is still in place.
    ~PresentedStage() { device_.Close(true); }
    bool Opened() const { return opened_; }

    // Returns an empty vector when drawing or presenting fails, so callers should check the size
    // of a frame before they trust that two frames are equal.
    std::vector<uint32_t> Frame(fixtures::StageServices& services, gGraphic& stage, GdeBlend& effect,
                                uint32_t now) {
        services.now = now;
        // The transition has to run before the lists are built, or the frame would show the mix of
        // the previous clock value.
        effect.Run();
        screen_.Layers().ClearAll();
        stage.ClearAll();
        stage.BuildLayerLists(false);
        screen_.Layers().AddBackTo(0, &stage);
        screen_.Layers().RequestFullRedraw();
        if (!screen_.PresentTo(device_.BackSurface) || !device_.Present(false)) return {};
        // The newest recorded frame is the one just presented.
        return headless_->Frames().back().argb;
    }

  private:
    // Declared first so that it is destroyed last, after the device and the screen that depend on
    // it.
    platform::headless::ScopedHeadless headless_;
    platform::headless::ScopedFakeClocks clocks_;
    platform::WindowHandle window_ = nullptr;
    TDDrawDevice device_;
    TScreenCanvas screen_;
    bool opened_ = false;
};

// "same", or where two presented frames first differ.
std::string FrameDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    // Sizes are compared first because the loop indexes b by the length of a.
    if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        // The index is turned back into a position by the width of 640: 16030 is column 30 of row
        // 25.
        if (a[i] != b[i])
            return "pixel (" + std::to_string(i % 640) + ", " + std::to_string(i / 640) +
                   "): " + std::to_string(a[i]) + " and " + std::to_string(b[i]);
    }
    return "same";
}

// Saved half-way with its stage, a cross-fade loaded into a fresh stage goes on to present the same
// frames as the one that kept running, to its end. The pictures overlap in part, so the frames hold
// the old picture alone, the mix and the new picture alone.
TEST_F(BlendTransitionTest, ACrossFadeSavedHalfWayContinuesAfterALoadToTheSameFrames) {
    ScopedPixelForm plain(false);
    services.WriteBmp("wide.bmp", 64, 48, 0xC02010);
    services.WriteBmp("small.bmp", 48, 32, 0x1040E0);
    PresentedStage shown;
    ASSERT_TRUE(shown.Opened());
    // The lambdas return three different pointer types; std::function converts each result to the
    // base pointer.
    const std::function<std::unique_ptr<GdeBlend>()> makers[] = {
        [] { return std::make_unique<GdeBlendC001>(); },
        [] { return std::make_unique<GdeBlendC002>(); },
        [] { return std::make_unique<GdeBlendC003>(); },
    };
    // The mixes are 127, 204, 254 and 255, and the run at 1600 comes after the full mix and
    // finishes the transition.
    const uint32_t rest[] = {1250, 1400, 1499, 1500, 1600};
    for (const auto& make : makers) {
        gGraphic stage;
        ASSERT_TRUE(stage.Init(640, 480));
        stage.ClearStage();
        services.stage = &stage;
        gSprite& slot = stage.GetSprite(5);
        slot.LoadImage(u"wide.bmp", 0, 0, 0);
        std::unique_ptr<GdeBlend> running = make();
        SCOPED_TRACE(running->JobCode());
        running->SetTime(500);
        std::unique_ptr<TSpriteObject> after = CreateGraphicObject(u"small.bmp");
        // The new picture covers columns 24 to 71 and rows 20 to 51, the old one columns 0 to 63
        // and rows 0 to 47, so the mix shows in columns 24 to 63 of rows 20 to 47.
        after->SetPosition(24, 20);
        running->Start(slot, std::move(after));
        shown.Frame(services, stage, *running, 1000);  // the first update starts the clock
        shown.Frame(services, stage, *running, 1200);

        TMemoryStream stream;
        {
            TStateArchive out(&stream, true, false);
            // Saved at 200 of 500 ms, mix 102. The stage goes first, since the transition refers
            // to a slot in it.
            stage.Serialize(out);
            running->Serialize(out);
        }
        std::vector<std::vector<uint32_t>> kept;
        // The running fade is taken to its end before the loaded one exists, because both use the
        // same clock and the same services.stage.
        for (uint32_t now : rest) kept.push_back(shown.Frame(services, stage, *running, now));
        EXPECT_TRUE(running->Finished());
        ASSERT_EQ(kept.front().size(), 640u * 480u);
        EXPECT_NE(FrameDifference(kept.front(), kept.back()), "same") << "the fade moves";
        // Only this code has sub-blend 0, for which the plain weighted mean holds. It gives red
        // 104, green 47 and blue 119, each cut down.
        if (running->JobCode() == 0xC001) {
            // At 1250 the mix is 250 x 255 / 500 = 127: (30, 25) lies in both pictures.
            const uint32_t want = ((0xC0 * 128 + 0x10 * 127) / 255) << 16 |
                                  ((0x20 * 128 + 0x40 * 127) / 255) << 8 | ((0x10 * 128 + 0xE0 * 127) / 255);
            EXPECT_EQ(kept.front()[25 * 640 + 30], want);
        }

        gGraphic loadedStage;
        ASSERT_TRUE(loadedStage.Init(640, 480));
        loadedStage.ClearStage();
        services.stage = &loadedStage;
        // The clock goes back from 1600 to the moment of saving, so the loaded fade has the same
        // 300 ms left as the saved one had.
        services.now = 1200;
        std::unique_ptr<GdeBlend> loaded = make();
        ASSERT_TRUE(stream.Seek(0, kSeekBegin));
        {
            TStateArchive in(&stream, false, false);
            loadedStage.Serialize(in);
            loaded->Serialize(in);
        }
        for (size_t i = 0; i < std::size(rest); ++i) {
            EXPECT_EQ(FrameDifference(shown.Frame(services, loadedStage, *loaded, rest[i]), kept[i]), "same")
                << "at " << rest[i];
        }
        EXPECT_TRUE(loaded->Finished());
        services.stage = nullptr;
    }
}

TEST_F(BlendTransitionTest, ADamagedMixLoadsHeldToItsRange) {
    gGraphic stage;
    ASSERT_TRUE(stage.Init(640, 480));
    services.stage = &stage;
    stage.GetSprite(4).SetObject(new PlainSprite);
    GdeBlendC001 effect;
    effect.SetTime(500);
    // Without an incoming object the old one fades out alone.
    effect.Start(stage.GetSprite(4), nullptr);
    effect.Run();
    services.now = 250;
    effect.Run();
    TMemoryStream stream;
    {
        TStateArchive archive(&stream, true, false);
        effect.Serialize(archive);
    }
    // The section ends with "BlendMix" and the closing marker, two bytes each.
    ASSERT_TRUE(stream.Seek(-4, kSeekEnd));
    // Overwrites the saved mix of 127 with a value far above 255.
    stream.WriteU16(1000);

    gGraphic loadedStage;
    ASSERT_TRUE(loadedStage.Init(640, 480));
    services.stage = &loadedStage;
    // Only the transition was saved, so the slot needs an object of its own for the loaded fade to
    // work on.
    loadedStage.GetSprite(4).SetObject(new PlainSprite);
    ASSERT_TRUE(stream.Seek(0, kSeekBegin));
    GdeBlendC001 loaded;
    {
        TStateArchive archive(&stream, false, false);
        loaded.Serialize(archive);
    }
    EXPECT_EQ(loaded.GetBlendMix(), 255);
    TLayerContainer::Layer list;
    loaded.AddToLayer(list, 255);
    ASSERT_EQ(list.size(), 1u);
    // Held to 255, the fade-out gives 255 - 255 = 0; the unchecked 1000 would have made the
    // difference negative.
    EXPECT_EQ(loadedStage.GetSprite(4).GetObject()->GetBlend(), 0u);
    services.stage = nullptr;
}

}  // namespace
