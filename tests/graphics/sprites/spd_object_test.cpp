/*
 * Plays, measures, invalidates and draws sprite objects on top of a small generated definition.
 * Load writes the file and fills data_, an SpdObj is built on that data, and Start runs the first
 * tick at once. After that RunSpdSteps advances one object, while TickAllSpdObjs advances the
 * objects that have data attached. Objects share one TSpdData, so playback state must stay in the
 * object, and a draw must put the shared character and chips back as they were.
 */
#include "graphics/sprites/spd_object.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "foundation/pictures/png_filter.h"
#include "graphics/display/layer_container.h"
#include "graphics/pixels/bitmap32.h"
#include "graphics/resources/resource_manager.h"
#include "graphics/sprites/texture_set.h"
#include "tests/support/picture_fixtures.h"
#include "tests/support/temp_folder.h"
#include "tools/sprite_data/spd_writer.h"

namespace {

// A definition loaded from a generated file: one white 4 x 2 texture, seven characters (character n
// is one chip of the whole texture at (n, 0); character 6's chip sits at (-2, -2)) and the
// animations given.
class SpdObjTest : public testing::Test {
  protected:
    // The texture is pure white, so the colour and opacity set on an object can be read directly
    // from the drawn pixels.
    void SetUp() override {
        files_.AddFilter(std::make_unique<TPngFilter>());
        files_.SetBaseFolder(folder_.Win());
        folder_.WriteHost("white.png", fixtures::GreyPng(4, 2, 0xFF));
    }

    // Each call overwrites object.spd and refills the same data_, so objects built on an earlier
    // call see the new definition. The reference stays valid for the whole test.
    TSpdData& Load(const std::vector<std::vector<std::u16string>>& animations) {
        SpdFixture fixture;
        fixture.textures = {u"white.png"};
        for (int32_t n = 0; n < 7; ++n) {
            SpdFixtureCharacter character;
            // The numbers are texture, position, source corner and size. Distinct positions make
            // each character recognisable by its rectangle, and number 6 reaches to the negative
            // side of the origin.
            character.chips = {n == 6 ? SpdChipValue(0, -2, -2, 0, 0, 4, 2)
                                      : SpdChipValue(0, n, 0, 0, 0, 4, 2)};
            fixture.characters.push_back(character);
        }
        for (const auto& steps : animations) fixture.animations.push_back({steps, u""});
        folder_.WriteHost("object.spd", RenderSpdFile(fixture));
        EXPECT_TRUE(data_.LoadWithTextureSet(u"object.spd", &set_));
        return data_;
    }

    // The characters shown on `frames` successive frames, the first being the one Start runs.
    static std::vector<int32_t> Play(SpdObj& object, int frames) {
        std::vector<int32_t> shown;
        // Start already runs the first tick, so the loop below ticks only frames - 1 times. The
        // ticks go to the whole set of objects, which means this one must have data attached to
        // advance.
        object.Start();
        shown.push_back(object.GetCombiNo());
        for (int i = 1; i < frames; ++i) {
            TickAllSpdObjs();
            shown.push_back(object.GetCombiNo());
        }
        return shown;
    }

    // Objects in the tests are locals and are destroyed before these members, so the data they
    // point to outlives them.
    TempFolder folder_;
    TResourceManager files_;
    TTextureSet set_;
    TSpdData data_;
};

TEST_F(SpdObjTest, TimeStepsShowTheirCharacterForTheirTicks) {
    SpdObj object(&Load({{u"time,3,0", u"time,2,1", u"end"}}));
    EXPECT_EQ(Play(object, 5), (std::vector<int32_t>{0, 0, 0, 1, 1}));
    // The five frames are used up, but the end step has not been reached yet, so the object still
    // counts as playing. The next tick runs end and answers true.
    EXPECT_TRUE(object.IsPlaying());
    EXPECT_TRUE(object.RunSpdSteps());
    EXPECT_EQ(object.GetStatus(), SpdObj::kStopped);
    EXPECT_EQ(object.GetCombiNo(), 1);
    // Ticking a stopped object is harmless: it answers true again and the last character stays.
    EXPECT_TRUE(object.RunSpdSteps());
    EXPECT_EQ(object.GetCombiNo(), 1);
}

TEST_F(SpdObjTest, LoopsRepeatBetweenMarkAndUntilOrNext) {
    SpdObj endless(&Load({{u"mark", u"time,1,0", u"time,1,1", u"until"}}));
    // The steps mark and until take no frame of their own, so characters 0 and 1 alternate without
    // a pause between rounds.
    EXPECT_EQ(Play(endless, 7), (std::vector<int32_t>{0, 1, 0, 1, 0, 1, 0}));
    EXPECT_TRUE(endless.IsPlaying());

    // Finish checking endless before this Load, because it refills the data_ that endless still
    // points to.
    SpdObj loop(&Load({{u"for,3", u"mark", u"time,1,2", u"next", u"end"}}));
    // Three passes of one tick each fill exactly three frames. The fourth tick finds the loop used
    // up and reaches end.
    EXPECT_EQ(Play(loop, 3), (std::vector<int32_t>{2, 2, 2}));
    EXPECT_TRUE(loop.IsPlaying());
    EXPECT_TRUE(loop.RunSpdSteps());
    EXPECT_FALSE(loop.IsPlaying());
}

TEST_F(SpdObjTest, ATickThatCouldNeverEndStopsTheAnimation) {
    // Neither list has a step that takes a frame between mark and until, so a single tick would go
    // round forever if it were not cut off.
    for (const auto& steps : std::vector<std::vector<std::u16string>>{
             {u"time,1,1", u"mark", u"until"},
             {u"time,1,1", u"mark", u"for,5", u"next", u"until"},
         }) {
        SpdObj object(&Load({steps}));
        // The first tick is spent on time,1,1 and is fine, so Start answers false. The endless
        // loop is met on the second tick, which stops the object with character 1 still showing.
        EXPECT_FALSE(object.Start());
        EXPECT_EQ(object.GetCombiNo(), 1);
        EXPECT_TRUE(object.RunSpdSteps());
        EXPECT_EQ(object.GetStatus(), SpdObj::kStopped);
    }
}

TEST_F(SpdObjTest, BlendTweenReachesItsEndOnTheLastTick) {
    SpdObj blend(&Load({{u"blend,0,4", u"time,1,1"}}));
    std::vector<int32_t> values;
    blend.Start();
    values.push_back(blend.GetPlayState().blend);
    for (int i = 0; i < 3; ++i) {
        blend.RunSpdSteps();
        values.push_back(blend.GetPlayState().blend);
    }
    // Start takes the first of the four ticks. The value falls by 64 a tick and lands exactly on
    // the target in the last one.
    EXPECT_EQ(values, (std::vector<int32_t>{192, 128, 64, 0}));
    // A tween occupies its ticks without touching the character; time,1,1 takes effect only on the
    // fifth tick.
    EXPECT_EQ(blend.GetCombiNo(), 0);
    blend.RunSpdSteps();
    EXPECT_EQ(blend.GetCombiNo(), 1);
}

TEST_F(SpdObjTest, ZoomTweenGrowsTheCharactersRectangle) {
    // Character 6 reaches from (-2, -2) to (2, 0); its rectangle grows with the zoom on all sides.
    SpdObj zoom(&Load({{u"zoom,2000,2000,2", u"pause"}}));
    // The character is chosen before the animation, and selecting the animation leaves it in
    // place. The steps contain no time, so character 6 stays throughout.
    zoom.SetCombiNo(6);
    zoom.SetSeqNo(0);
    EXPECT_EQ(zoom.GetLocalRect(), TRect::FromEdges(-2, -2, 2, 0));
    zoom.Start();
    EXPECT_FLOAT_EQ(zoom.GetPlayState().zoomX, 1.5f);
    // Halfway from 1.0 to 2.0 the zoom is 1.5: -2 becomes -3 and 2 becomes 3, while the bottom
    // edge at 0 stays where it is.
    EXPECT_EQ(zoom.GetLocalRect(), TRect::FromEdges(-3, -3, 3, 0));
    zoom.RunSpdSteps();
    EXPECT_FLOAT_EQ(zoom.GetPlayState().zoomY, 2.0f);
    EXPECT_EQ(zoom.GetLocalRect(), TRect::FromEdges(-4, -4, 4, 0));
    EXPECT_EQ(zoom.GetSize(), TPoint(8, 4));
    // The pause step keeps the object playing, and the zoom reached by the tween remains.
    zoom.RunSpdSteps();
    EXPECT_TRUE(zoom.IsPlaying());
    EXPECT_FLOAT_EQ(zoom.GetPlayState().zoomX, 2.0f);
}

TEST_F(SpdObjTest, NegativeTickCountsLastOneFrame) {
    SpdObj time(&Load({{u"time,-5,1", u"time,1,2", u"blend,0,-3", u"time,1,3"}}));
    // A count of -5 or -3 takes one tick. The blend takes the third frame, during which character
    // 2 stays, and it reaches its target 0 at once.
    EXPECT_EQ(Play(time, 4), (std::vector<int32_t>{1, 2, 2, 3}));
    EXPECT_EQ(time.GetPlayState().blend, 0);
}

TEST_F(SpdObjTest, HideShowAndFlagStepsTakeOneFrameEach) {
    SpdObj object(&Load({{u"hide", u"flag,3,7", u"show", u"flag,3,0", u"flag,9,1", u"flag,-1,1", u"end"}}));
    object.Start();
    EXPECT_FALSE(object.IsVisible());
    // The 7 in flag,3,7 only means "set": the flag reads 1 afterwards, not 7.
    object.RunSpdSteps();
    EXPECT_EQ(object.GetFlag(3), 1);
    object.RunSpdSteps();
    EXPECT_TRUE(object.IsVisible());
    object.RunSpdSteps();
    EXPECT_EQ(object.GetFlag(3), 0);
    // Flag numbers outside 0-7 are ignored.
    object.RunSpdSteps();
    object.RunSpdSteps();
    EXPECT_EQ(object.GetFlag(9), 0);
    EXPECT_EQ(object.GetFlag(-1), 0);
    // Six steps have taken six frames, the two ignored flag steps included. The seventh tick
    // reaches end.
    EXPECT_TRUE(object.IsPlaying());
    EXPECT_TRUE(object.RunSpdSteps());
    object.SetFlag(8, 1);
    EXPECT_EQ(object.GetFlag(8), 0);
    // SetFlag stores the value as given: the "flag" steps give 0 or 1, a caller any byte.
    for (int32_t value : {5, 2, 255, 1, 0}) {
        object.SetFlag(7, value);
        EXPECT_EQ(object.GetFlag(7), value);
    }
}

TEST_F(SpdObjTest, OneNumberSelectsAnAnimationElseACharacterElseATexture) {
    SpdObj object(&Load({{u"time,1,0"}, {u"time,1,1"}}));
    object.SetSeqNo(1);
    EXPECT_EQ(object.GetSeqNo(), 1);
    // There are two animations, seven characters and one texture. The number 5 is no animation but
    // is a character; 7 and -3 are neither, so they fall through to texture 0.
    object.SetSeqNo(5);
    EXPECT_EQ(object.GetSeqNo(), -1);
    EXPECT_EQ(object.GetCombiNo(), 5);
    // The chip covers 5 to 9, but the rectangle also takes in the origin, so its left edge is 0.
    EXPECT_EQ(object.GetLocalRect(), TRect::FromEdges(0, 0, 9, 2));
    for (int32_t n : {7, -3}) {
        object.Select(n);
        EXPECT_EQ(object.GetSeqNo(), -1);
        EXPECT_EQ(object.GetCombiNo(), -1);
        EXPECT_EQ(object.GetTextureNo(), 0);
        EXPECT_EQ(object.GetLocalRect(), TRect::FromEdges(0, 0, 4, 2));
    }
    // Without data every number is outside the lists.
    SpdObj empty;
    empty.SetSeqNo(0);
    EXPECT_EQ(empty.GetSeqNo(), -1);
    EXPECT_EQ(empty.GetCombiNo(), -1);
    EXPECT_EQ(empty.GetTextureNo(), 0);
    // Without data there is nothing to play, and a tick answers true as for a stopped object.
    EXPECT_TRUE(empty.RunSpdSteps());
}

TEST_F(SpdObjTest, StartRestartAndHold) {
    SpdObj object(&Load({{u"time,2,0", u"time,2,1", u"time,2,2", u"end"}}));
    EXPECT_EQ(Play(object, 3), (std::vector<int32_t>{0, 0, 1}));
    object.Start();  // already playing: goes on undisturbed
    EXPECT_EQ(object.GetCombiNo(), 1);
    object.RunSpdSteps();
    object.RunSpdSteps();
    EXPECT_EQ(object.GetCombiNo(), 2);
    // Unlike Start, Restart goes back to step 0 even while playing, and it runs the first tick at
    // once.
    object.Restart();
    EXPECT_EQ(object.GetCombiNo(), 0);

    object.RunSpdSteps();
    object.RunSpdSteps();
    EXPECT_EQ(object.GetCombiNo(), 1);
    object.Hold();
    EXPECT_EQ(object.GetStatus(), SpdObj::kHeld);
    // A held object answers true like a stopped one and does not advance.
    EXPECT_TRUE(object.RunSpdSteps());
    EXPECT_EQ(object.GetCombiNo(), 1);
    object.Start();  // no resume: step 0 again
    EXPECT_EQ(object.GetCombiNo(), 0);
    EXPECT_TRUE(object.IsPlaying());
    EXPECT_EQ(object.Stop(), 0);
}

TEST_F(SpdObjTest, OnlyObjectsWithDataAttachedAreTicked) {
    Load({{u"time,1,1", u"time,1,2", u"end"}});
    // The count is compared with this starting value, because the set of objects is shared by the
    // whole program.
    const size_t before = CountSpdObjs();
    SpdObj object;
    object.Init();
    object.Start();
    EXPECT_FALSE(object.IsInSet());
    EXPECT_EQ(CountSpdObjs(), before);
    TickAllSpdObjs();
    EXPECT_EQ(object.GetCombiNo(), 0);

    object.AttachData(&data_);
    // Attaching the same data twice must not enter the object twice, or each tick would advance it
    // by two.
    object.AttachData(&data_);
    EXPECT_EQ(CountSpdObjs(), before + 1);
    // Start was called before there was any data, and no second Start is needed: this tick runs
    // step 0.
    TickAllSpdObjs();
    EXPECT_EQ(object.GetCombiNo(), 1);
    TickAllSpdObjs();
    EXPECT_EQ(object.GetCombiNo(), 2);
    {
        // A copy joins the set itself and takes over the current character. The braces end its
        // life, which must remove it from the set again.
        SpdObj copy(object);
        EXPECT_TRUE(copy.IsInSet());
        EXPECT_EQ(copy.GetCombiNo(), 2);
        EXPECT_EQ(CountSpdObjs(), before + 2);
    }
    EXPECT_EQ(CountSpdObjs(), before + 1);
    object.Init();
    EXPECT_EQ(CountSpdObjs(), before);
    EXPECT_EQ(object.GetData(), nullptr);
}

TEST_F(SpdObjTest, InvalidationMarksTheRectangleAtThePosition) {
    TBitmap32 canvas;
    ASSERT_TRUE(canvas.CreateFilled(32, 32, 0xFF000000u));
    TScreenLayers screen(canvas);
    SpdObj object(&Load({}));
    object.SetCombiNo(6);
    object.SetPosition(10, 20);
    // Clears marks made so far, so that the single rectangle below can only come from Invalidate.
    screen.ClearDirty();
    object.Invalidate();
    ASSERT_EQ(screen.DirtyRects().size(), 1u);
    // The local rectangle (-2, -2, 2, 0) moved by (10, 20) gives (8, 18, 12, 20).
    EXPECT_EQ(screen.DirtyRects()[0], TRect::FromEdges(8, 18, 12, 20));
}

// Draws the object at (2, 3) into a black 12 x 8 canvas; answers the canvas.
struct Drawn {
    // Moves the object to (2, 3) and leaves it there. Each Drawn has a fresh canvas, so earlier
    // draws cannot show through.
    explicit Drawn(SpdObj& object) {
        canvas.CreateFilled(12, 8, 0xFF000000u);
        object.SetPosition(2, 3);
        object.Draw(canvas);
    }
    uint32_t At(int32_t x, int32_t y) const { return *canvas.PixelPtr(x, y); }
    // Whether every pixel outside the 4 x 2 area at (2, 3) is still black.
    bool OnlyTheArea(uint32_t inside) const {
        for (int32_t y = 0; y < 8; ++y) {
            for (int32_t x = 0; x < 12; ++x) {
                // Right and bottom are exclusive: x runs from 2 to 5 and y from 3 to 4. Passing
                // black as the inside colour checks that nothing was drawn at all.
                const bool in = x >= 2 && x < 6 && y >= 3 && y < 5;
                if (At(x, y) != (in ? inside : 0xFF000000u)) return false;
            }
        }
        return true;
    }
    TBitmap32 canvas;
};

TEST_F(SpdObjTest, DrawsAtTheOpacityOfColourBlendAndAnimation) {
    SpdObj object(&Load({{u"blend,0,1", u"pause"}}));
    object.SetCombiNo(0);
    EXPECT_TRUE(Drawn(object).OnlyTheArea(0xFFFFFFFFu));

    object.SetColor(0x80FFFFFFu);
    // Half opacity over black: white 0xFF at alpha 0x80 leaves 0x80 in each colour channel, and
    // the canvas stays opaque.
    EXPECT_TRUE(Drawn(object).OnlyTheArea(0xFF808080u));
    // The colour tints every chip channel by channel.
    object.SetColor(0x80FF0000u);
    EXPECT_TRUE(Drawn(object).OnlyTheArea(0xFF800000u));
    // The character is the definition's and is put back after the draw.
    EXPECT_EQ(data_.GetCharacter(0).GetColor(), 0xFFFFFFFFu);
    EXPECT_EQ(data_.GetCharacter(0).GetPosition(), TPoint(0, 0));

    // The texture itself when no character is selected.
    object.SetColor(0x80FFFFFFu);
    object.SetTextureNo(0);
    EXPECT_TRUE(Drawn(object).OnlyTheArea(0xFF808080u));

    // An opacity that works out to 0 draws nothing.
    object.SetCombiNo(0);
    object.SetColor(0x00FFFFFFu);
    EXPECT_TRUE(Drawn(object).OnlyTheArea(0xFF000000u));
    object.SetColor(0xFFFFFFFFu);
    object.SetBlend(0);
    EXPECT_TRUE(Drawn(object).OnlyTheArea(0xFF000000u));
    object.SetBlend(255);
    SpdObj faded(&data_);
    // The blend lasts one tick, which Start itself runs, so the object is fully faded before it is
    // drawn.
    faded.Start();
    EXPECT_EQ(faded.GetPlayState().blend, 0);
    EXPECT_TRUE(Drawn(faded).OnlyTheArea(0xFF000000u));
    // Shares its definition with faded and is still drawn at full opacity, because the blend of an
    // animation belongs to the object.
    EXPECT_TRUE(Drawn(object).OnlyTheArea(0xFFFFFFFFu));
}

TEST_F(SpdObjTest, SetSizeZoomsTheCharacter) {
    SpdObj object(&Load({}));
    object.SetCombiNo(0);
    // The size is turned into zoom factors of the 4 x 2 character: 8 / 4 = 2 and 1 / 2 = 0.5.
    object.SetSize(8, 1);
    EXPECT_FLOAT_EQ(object.GetZoomX(), 2.0f);
    EXPECT_FLOAT_EQ(object.GetZoomY(), 0.5f);
    EXPECT_EQ(object.GetLocalRect(), TRect::FromEdges(0, 0, 8, 1));
    Drawn drawn(object);
    // Drawn at (2, 3), the 8 x 1 area covers x from 2 to 9 in row 3 only, so (9, 3) is its last
    // pixel and both (10, 3) and (2, 4) stay black.
    EXPECT_EQ(drawn.At(9, 3), 0xFFFFFFFFu);
    EXPECT_EQ(drawn.At(10, 3), 0xFF000000u);
    EXPECT_EQ(drawn.At(2, 4), 0xFF000000u);
    // The shared chip is put back unstretched where it was.
    const TChipSprite& chip = data_.GetCharacter(0).GetChips().at(0);
    EXPECT_EQ(chip.GetPosition(), TPoint(0, 0));
    EXPECT_EQ(chip.GetSize(), TPoint(4, 2));
    EXPECT_FALSE(chip.IsStretched());
    EXPECT_FALSE(chip.IsTinted());
}

TEST_F(SpdObjTest, FarOffNumbersOfTheFileAreHeldToTheirRanges) {
    SpdFixture fixture;
    fixture.textures = {u"white.png"};
    SpdFixtureCharacter character;
    // Two chips carry extreme numbers; the third is ordinary, so the character still has something
    // to draw.
    character.chips = {u"0,2147483647,-2147483648,2147483647,2147483647,2147483647,2147483647",
                       u"0,-2147483648,2147483647,0,0,4,2", u"0,0,0,0,0,4,2"};
    fixture.characters = {character};
    fixture.animations = {{{u"zoom,2147483647,-2147483648,1", u"blend,2147483647,1", u"blend,-2147483648,2",
                            u"time,2147483647,0"},
                           u""}};
    folder_.WriteHost("far.spd", RenderSpdFile(fixture));
    ASSERT_TRUE(data_.LoadWithTextureSet(u"far.spd", &set_));

    TBitmap32 canvas;
    ASSERT_TRUE(canvas.CreateFilled(16, 16, 0xFF000000u));
    TScreenLayers screen(canvas);
    SpdObj object(&data_);
    object.SetCombiNo(0);
    object.SetSeqNo(0);
    object.SetPosition(2147483647, -2147483647);
    // Five frames cover the steps: one for zoom, one for the first blend, two for the second, and
    // the start of time. Each frame is drawn at the far position or at the origin, so sums of
    // extreme positions, sizes and zooms are worked out in every state.
    for (int frame = 0; frame < 5; ++frame) {
        if (frame == 0)
            object.Start();
        else
            object.RunSpdSteps();
        object.Invalidate();
        object.Draw(canvas);
        object.SetPosition(0, 0);
        object.Draw(canvas);
    }
    EXPECT_TRUE(object.IsPlaying());
    // The tween's own value is not cut to 0-255; it ends on the number given in the file.
    EXPECT_EQ(object.GetPlayState().blend, std::numeric_limits<int32_t>::min());
}

}  // namespace
