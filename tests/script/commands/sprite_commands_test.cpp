// The sprite and background commands 0x1501-0x1553, run from assembled listings by the headless
// engine's frames; what they show is read from the presented frame.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "graphics/stage/graphic_layer_manager.h"
#include "graphics/transitions/blend_transition.h"
#include "graphics/transitions/sprite_tasks.h"
#include "platform/text/text.h"
#include "script/engine/dwarf.h"
#include "tests/support/engine_frame_fixture.h"
#include "tests/support/picture_fixtures.h"

namespace {

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kBlue = 0x0000FF;

class SpriteCommandsTest : public EngineFrameFixture {
  protected:
    void WriteFiles() override {
        folder_.WriteHost("data/red.bmp", fixtures::FlatBmp(100, 80, kRed));
        folder_.WriteHost("data/blue.bmp", fixtures::FlatBmp(100, 80, kBlue));
    }
    gGraphic& Stage() { return *engine_.GetGraphic(); }
    gSprite& Slot(int32_t i) { return Stage().GetSprite(i); }
    // Whether gCore's list holds a running Dwarf of the JobCode.
    bool Running(int32_t jobCode) {
        for (const Dwarf* dwarf : core_->GetDwarfList()->Items())
            if (dwarf != nullptr && dwarf->JobCode() == jobCode && !dwarf->Finished()) return true;
        return false;
    }
    // Frames until the game integer A holds v (at most 100); whether it came to hold.
    bool UntilA(int32_t v) {
        for (int i = 0; i < 100 && Int(u"A") != v; ++i) Frame();
        return Int(u"A") == v;
    }
    // A click, then frames until A holds v and one more; whether A came to hold v.
    bool ClickUntilA(int32_t v) {
        Click();
        const bool reached = UntilA(v);
        Frame();
        return reached;
    }
    static uint32_t RedOf(uint32_t rgb) { return (rgb >> 16) & 0xFF; }
    static uint32_t BlueOf(uint32_t rgb) { return rgb & 0xFF; }
};

TEST_F(SpriteCommandsTest, AStyleCrossFadesOverItsTimeAndTheSamePictureAgainSwapsAtOnce) {
    Start("    spr.image 1, \"data\\\\red.bmp\", 10, 20, 0\n" + Store("A", 1) +
          "    spr.image 1, \"data\\\\blue.bmp\", 10, 20, 20\n" + Store("A", 2) +
          "    spr.image 1, \"data\\\\blue.bmp\", 10, 20\n" + Store("A", 3) + "    click\n");
    // Style 20: the normal cross-fade over 400 ms.
    Stage().SetStyle(20, 1, 400, nullptr);
    ASSERT_TRUE(UntilA(1));
    Frame();
    // Style 0 swaps at once; the cross-fade has begun in the frame since.
    EXPECT_GE(RedOf(Pixel(10, 20)), 0xE0u);
    EXPECT_GE(RedOf(Pixel(109, 99)), 0xE0u);
    EXPECT_EQ(Pixel(9, 20), kBlack);
    EXPECT_EQ(Pixel(110, 20), kBlack);
    EXPECT_EQ(Int(u"A"), 1) << "the cross-fade holds the thread";
    EXPECT_TRUE(Running(0xC001));

    // About half-way: red and blue both show.
    Frames(12);
    const uint32_t middle = Pixel(50, 50);
    EXPECT_GT(RedOf(middle), 0x40u);
    EXPECT_LT(RedOf(middle), 0xC0u);
    EXPECT_GT(BlueOf(middle), 0x40u);
    EXPECT_LT(BlueOf(middle), 0xC0u);
    EXPECT_EQ(Int(u"A"), 1);

    // 400 ms: blue alone and the thread goes on; the same picture, place and flag again swap at
    // once although the slot's style is still 20.
    Frames(14);
    EXPECT_EQ(Pixel(50, 50), kBlue);
    EXPECT_TRUE(UntilA(2));
    Frames(3);
    EXPECT_EQ(Int(u"A"), 3);
    EXPECT_FALSE(Running(0xC001));
    EXPECT_EQ(Slot(1).EStyle, 0);
}

TEST_F(SpriteCommandsTest, FillsCoverTheScreenOrTheirRectangleInAnOpaqueColour) {
    Start("    spr.fill 2, 0x00FF00\n" + Store("A", 1) + "    spr.rect 3, 0x0000FF, 100, 50, 20, 10\n" +
          Store("A", 2) + "    click\n");
    ASSERT_TRUE(UntilA(2));
    Frame();
    for (auto [x, y] : {std::pair{0, 0}, std::pair{639, 479}, std::pair{320, 240}, std::pair{119, 40}})
        EXPECT_EQ(Pixel(x, y), kGreen) << x << "," << y;
    EXPECT_EQ(Pixel(100, 50), kBlue);
    EXPECT_EQ(Pixel(119, 59), kBlue);
    EXPECT_EQ(Pixel(120, 59), kGreen);
    EXPECT_EQ(Pixel(119, 60), kGreen);
    EXPECT_EQ(Slot(2).Color, 0xFF00FF00u);
    EXPECT_EQ(Slot(2).W, 640);
    EXPECT_EQ(Slot(2).H, 480);
}

TEST_F(SpriteCommandsTest, MoveAndResizeWithFlag8TakesPercentages) {
    Start("    spr.image 3, \"data\\\\red.bmp\", 0, 0\n    spr.moveresize 3, 0, 0, 50, 50, 0, 8\n" +
          Store("A", 1) + "    spr.move 4, 10, 10\n" + Store("A", 2) + "    click\n");
    ASSERT_TRUE(UntilA(2));
    Frame();
    EXPECT_EQ(Pixel(49, 39), kRed) << "100 x 80 halved";
    EXPECT_EQ(Pixel(50, 0), kBlack);
    EXPECT_EQ(Pixel(0, 40), kBlack);
    EXPECT_FLOAT_EQ(Slot(3).ZoomX, 0.5f);
    EXPECT_FLOAT_EQ(Slot(3).ZoomY, 0.5f);
    EXPECT_EQ(Slot(4).X, 10) << "a slot without an object takes the place";
}

TEST_F(SpriteCommandsTest, BackgroundPartsAreDrawnWhenTheBackgroundIsComposed) {
    Start(
        "    bg.fill 0, 0x0000FF\n    bg.offset 5, 7\n    bg.image 1, \"data\\\\red.bmp\", 100, 100\n"
        "    bg.screen 2, \"data\\\\red.bmp\"\n    bg.visible 2, 0\n" +
        Store("A", 1) + "    click\n    bg.show\n" + Store("A", 2) + "    click\n");
    ASSERT_TRUE(UntilA(1));
    Frame();
    EXPECT_EQ(Pixel(320, 240), kBlack) << "the parts change only their pending records";
    Click();
    ASSERT_TRUE(UntilA(2));
    Frame();
    EXPECT_EQ(Pixel(320, 240), kBlue);
    EXPECT_EQ(Pixel(0, 0), kBlue) << "part 2 is hidden";
    EXPECT_EQ(Pixel(105, 107), kRed) << "the part at (100, 100) plus the background offset";
    EXPECT_EQ(Pixel(204, 186), kRed);
    EXPECT_EQ(Pixel(104, 107), kBlue);
    EXPECT_EQ(Pixel(205, 186), kBlue);
}

TEST_F(SpriteCommandsTest, PartBlendAndMovesWaitForTheNextComposition) {
    // Background part 0 blue over the screen, part 1 the 100 x 80 red picture at (100, 100);
    // then a blend of 128 for part 0 (with a third argument that is dropped) and part 1 moved;
    // then part 1 moved and resized to 50 x 40 at the top left corner.
    Start("    bg.fill 0, 0x0000FF\n    bg.image 1, \"data\\\\red.bmp\", 100, 100\n    bg.show\n" +
          Store("A", 1) + "    click\n    bg.blend 0, 128, 7\n    bg.move 1, 300, 200\n" + Store("A", 2) +
          "    click\n    bg.show\n" + Store("A", 3) +
          "    click\n    bg.moveresize 1, 0, 0, 50, 40\n    bg.show\n" + Store("A", 4) + "    click\n");
    ASSERT_TRUE(UntilA(1));
    Frame();
    EXPECT_EQ(Pixel(100, 100), kRed);
    EXPECT_EQ(Pixel(320, 240), kBlue);

    // Blend and move change the parts' new state only: the composed picture stays.
    ASSERT_TRUE(ClickUntilA(2));
    EXPECT_EQ(Pixel(100, 100), kRed);
    EXPECT_EQ(Pixel(199, 179), kRed);
    EXPECT_EQ(Pixel(300, 200), kBlue);
    EXPECT_EQ(Pixel(320, 240), kBlue);

    // Composed: part 0 at half opacity over black, part 1 at (300, 200) in its own size.
    ASSERT_TRUE(ClickUntilA(3));
    const uint32_t halfBlue = Pixel(320, 100);
    EXPECT_EQ(halfBlue & 0xFFFF00, 0u);
    EXPECT_NEAR(static_cast<int>(BlueOf(halfBlue)), 128, 2);
    EXPECT_EQ(Pixel(100, 100), halfBlue);
    EXPECT_EQ(Pixel(300, 200), kRed);
    EXPECT_EQ(Pixel(399, 279), kRed);
    EXPECT_EQ(Pixel(400, 200), halfBlue);
    EXPECT_EQ(Pixel(300, 280), halfBlue);

    // Moved and resized in pixels.
    ASSERT_TRUE(ClickUntilA(4));
    EXPECT_EQ(Pixel(0, 0), kRed);
    EXPECT_EQ(Pixel(49, 39), kRed);
    EXPECT_EQ(Pixel(50, 0), halfBlue);
    EXPECT_EQ(Pixel(0, 40), halfBlue);
    EXPECT_EQ(Pixel(300, 200), halfBlue);
}

TEST_F(SpriteCommandsTest, TheSplitComposesThePartsAndTheBackgroundCanBeHiddenAndShown) {
    // 0x1551 without its time does nothing; with it, the split of the pending parts. Then the
    // background hidden under a fill that is removed again, and shown.
    Start("    bg.fill 0, 0x0000FF\n    frame\n    exec! 0x1551\n" + Store("A", 1) +
          "    click\n    bg.split 300\n" + Store("A", 2) +
          "    click\n    bg.off\n    spr.fill 2, 0xFF0000\n" + Store("A", 3) +
          "    click\n    spr.remove 2\n" + Store("A", 4) + "    click\n    bg.on\n" + Store("A", 5) +
          "    click\n");
    ASSERT_TRUE(UntilA(1));
    Frame();
    EXPECT_FALSE(Running(BgsSplitDwarf::kJobCode));
    EXPECT_EQ(Pixel(320, 240), kBlack);

    Click();
    EXPECT_TRUE(FramesUntil([&] { return Running(BgsSplitDwarf::kJobCode); }));
    ASSERT_TRUE(UntilA(2));
    Frames(2);
    EXPECT_FALSE(Running(BgsSplitDwarf::kJobCode));
    for (auto [x, y] : {std::pair{0, 0}, std::pair{639, 479}, std::pair{320, 240}})
        EXPECT_EQ(Pixel(x, y), kBlue) << x << "," << y;

    // Hidden by 0x1553: where the fill was, the background is not drawn again.
    ASSERT_TRUE(ClickUntilA(3));
    EXPECT_EQ(Pixel(320, 240), kRed);
    ASSERT_TRUE(ClickUntilA(4));
    EXPECT_EQ(Stage().GetBackground().Blend, 0);
    EXPECT_NE(Pixel(320, 240), kBlue);
    EXPECT_NE(Pixel(0, 0), kBlue);
    // Shown by 0x1552 over the whole screen.
    ASSERT_TRUE(ClickUntilA(5));
    EXPECT_EQ(Stage().GetBackground().Blend, 255);
    EXPECT_EQ(Pixel(320, 240), kBlue);
    EXPECT_EQ(Pixel(639, 479), kBlue);
}

TEST_F(SpriteCommandsTest, AHeldTransitionStartsWithTheNextOneThatIsNotHeld) {
    // Style 1: the normal cross-fade with its own 500 ms.
    Start("    spr.image 1, \"data\\\\red.bmp\", 0, 0, 1, 2\n" + Store("A", 1) +
          "    click\n    spr.image 2, \"data\\\\blue.bmp\", 200, 0, 1, 0\n" + Store("A", 2) + "    click\n");
    Frames(10);
    EXPECT_EQ(Int(u"A"), 1) << "a held transition does not hold the thread";
    EXPECT_EQ(Pixel(0, 0), kBlack) << "and has not started";
    Click();
    Frames(14);
    const uint32_t red = RedOf(Pixel(0, 0));
    const uint32_t blue = BlueOf(Pixel(200, 0));
    EXPECT_GT(red, 0x20u);
    EXPECT_LT(red, 0xE0u);
    EXPECT_NEAR(static_cast<int>(red), static_cast<int>(blue), 8) << "both fade in together";
    EXPECT_TRUE(UntilA(2));
    Frame();
    EXPECT_EQ(Pixel(0, 0), kRed);
    EXPECT_EQ(Pixel(200, 0), kBlue);
}

TEST_F(SpriteCommandsTest, ATransitionFinishesAtOnceWhileSkipping) {
    // msg.skip 1 lets skipping work.
    Start("    msg.skip 1\n    spr.image 1, \"data\\\\red.bmp\", 0, 0, 20\n" + Store("A", 1) +
          "    click\n    click\n");
    Stage().SetStyle(20, 1, 2000, nullptr);
    for (int i = 0; i < 10 && !Running(0xC001); ++i) Frame();
    ASSERT_TRUE(Running(0xC001)) << "a cross-fade of 2000 ms";
    EXPECT_EQ(Int(u"A"), 0);
    // One frame with the skip key held.
    settings_->skipHeld = true;
    Frame();
    settings_->skipHeld = false;
    EXPECT_FALSE(Running(0xC001));
    EXPECT_EQ(Slot(1).GetTransition(), nullptr);
    Frame();
    EXPECT_EQ(Int(u"A"), 1) << "the thread goes on";
    EXPECT_EQ(Pixel(50, 50), kRed);
}

TEST_F(SpriteCommandsTest, SlotValuesAndStylesOutsideTheMap) {
    Start("    spr.image 1, \"data\\\\red.bmp\", 0, 0, 99\n" + Store("A", 1) +
          "    spr.blendtype 1, 5\n    spr.blendtype 2, 1\n    spr.blendtype 3, 2\n"
          "    spr.blend 1, 255\n    spr.connect.window 1, 8, 1\n    spr.connect.window 1, 2, 1\n"
          "    spr.depth 1, 40\n    spr.remove 5\n" +
          Store("A", 2) + "    click\n");
    ASSERT_TRUE(UntilA(2)) << "style 99 is not in the map: the plain swap";
    Frames(2);
    EXPECT_NE(Slot(1).GetObject(), nullptr);
    EXPECT_EQ(Slot(1).BlendType, 0u) << "type 5 is normal";
    EXPECT_EQ(Slot(2).BlendType, 2u);
    EXPECT_EQ(Slot(3).BlendType, 6u);
    EXPECT_FALSE(Running(BlendDwarf::kJobCode)) << "the current blend and flag start no fade";
    EXPECT_EQ(Slot(1).Connect, 0x400) << "window 8 does nothing";
    EXPECT_EQ(Slot(1).Depth, 40);
}

TEST_F(SpriteCommandsTest, MissingArgumentsAndNamesOutsideTheGameDoNothing) {
    const std::string outside = platform::Utf16ToUtf8(folder_.Win(u"data\\red.bmp"));
    std::string escaped;
    for (char c : outside) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    // Values under the command's frame that a handler must not read as its arguments.
    Start(
        "    push.i 1\n    push.i 1\n    frame\n    push.i 1\n    exec! 0x1501\n    frame\n    push.i 1\n"
        "    exec! 0x1503\n    frame\n    exec! 0x150B\n    drop\n    drop\n" +
        ("    spr.image 2, \"" + escaped + "\"\n") + "    spr.image 3, \"data\\\\..\\\\..\\\\red.bmp\"\n" +
        Store("A", 1) + "    click\n");
    testing::internal::CaptureStderr();
    Frames(3);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Int(u"A"), 1);
    for (int32_t i : {1, 2, 3}) EXPECT_EQ(Slot(i).GetObject(), nullptr) << i;
    EXPECT_EQ(Pixel(0, 0), kBlack);
    EXPECT_NE(err.find("warning 0x1002: #spr.image で指定された\"" + outside + "\"を開くことができません。"),
              std::string::npos)
        << err;
}

}  // namespace
