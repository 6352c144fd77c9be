#include "graphics/display/screen_fader.h"

#include <gtest/gtest.h>

#include "foundation/app/task_list.h"
#include "graphics/display/layer_container.h"
#include "graphics/pixels/bitmap32.h"

namespace {

// The fader's states (also the modes a fade starts in) and its box selectors.
constexpr int kFadingIn = 0;
constexpr int kFadingOut = 1;
constexpr int kFinished = 2;
constexpr int kIdle = 3;
constexpr int kPlainBox = 0;
constexpr int kAdditiveBox = 2;

// An application whose clock the test sets.
class FakeApplication : public TTimedTaskList {
  public:
    uint32_t now = 0;
    uint32_t CurrentTime() override { return now; }
};

struct FaderFixture : ::testing::Test {
    TBitmap32 canvas;
    TScreenLayers screen{canvas};
    TScreenFader fader;

    void SetUp() override { ASSERT_TRUE(screen.SetSizeAndLayers(64, 48, 8)); }
    // The objects the screen holds in a layer.
    size_t InLayer(int32_t layer) { return screen.GetLayer(layer)->size(); }
};

TEST_F(FaderFixture, StartCoversTheScreenInTheLastLayerByDefault) {
    EXPECT_EQ(fader.GetState(), kIdle);
    fader.StartAt(1000, kFadingOut, 100, 0xFF203040u, -1);
    EXPECT_EQ(fader.GetLayer(), 7);
    EXPECT_EQ(InLayer(7), 1u);
    EXPECT_EQ(screen.GetLayer(7)->front(), &fader.ColorBox());
    EXPECT_EQ(fader.ColorBox().GetSize(), TPoint(64, 48));
    EXPECT_EQ(fader.ColorBox().GetAlpha(), 0u);  // fading out starts from the picture
    EXPECT_TRUE(screen.FullRedrawRequested());

    screen.ClearAll();
    fader.StartAt(1000, kFadingIn, 100, 0xFF203040u, 3);
    EXPECT_EQ(fader.GetLayer(), 3);
    EXPECT_EQ(fader.ColorBox().GetAlpha(), 255u);

    screen.ClearAll();
    fader.StartAt(1000, kFadingIn, 100, 0, 8);  // beyond the count: the last layer
    EXPECT_EQ(fader.GetLayer(), 7);
}

TEST_F(FaderFixture, AddToLayerUsesTheChosenBoxAndIgnoresMissingLayers) {
    fader.SetBoxSelector(kAdditiveBox);
    fader.StartAt(0, kFadingIn, 10, 0xFF010101u, 2);
    ASSERT_EQ(InLayer(2), 1u);
    EXPECT_EQ(screen.GetLayer(2)->front(), &fader.AddColorBox());

    screen.ClearAll();
    fader.SetBoxSelector(1);  // neither box
    fader.AddToLayer();
    EXPECT_EQ(InLayer(2), 0u);

    screen.SetSizeAndLayers(64, 48, 2);  // the fader's layer is gone
    fader.SetBoxSelector(kPlainBox);
    fader.AddToLayer();
    EXPECT_EQ(InLayer(0) + InLayer(1), 0u);
}

TEST_F(FaderFixture, RampsTheAlphaOverItsDuration) {
    struct Step {
        uint32_t now;
        uint32_t alpha;
        int state;
    };
    fader.StartAt(1000, kFadingOut, 200, 0xFF000000u, -1);
    const Step out[] = {
        {990, 0, kFadingOut},  // before the start counts as no time
        {1100, 127, kFadingOut}, {1199, 253, kFadingOut}, {1200, 255, kFinished},
        {1300, 255, kIdle},      {1400, 255, kIdle},
    };
    for (const Step& s : out) {
        EXPECT_EQ(fader.UpdateAt(s.now), s.state) << s.now;
        EXPECT_EQ(fader.GetAlpha(), s.alpha) << s.now;
    }

    fader.StartAt(5000, kFadingIn, 100, 0xFF000000u, -1);
    EXPECT_EQ(fader.UpdateAt(5050), kFadingIn);
    EXPECT_EQ(fader.GetAlpha(), 255u - 127u);

    // A fade of several hours reaches its middle at the middle: no 32-bit overflow of the product.
    fader.StartAt(0, kFadingOut, 40000000u, 0, -1);
    fader.UpdateAt(20000000u);
    EXPECT_EQ(fader.GetAlpha(), 127u);
}

TEST_F(FaderFixture, ZeroDurationEndsAtTheFirstUpdateAndIdlesAtTheSecond) {
    for (int mode : {kFadingIn, kFadingOut}) {
        fader.StartAt(50, mode, 0, 0xFF000000u, -1);
        screen.ClearDirty();
        EXPECT_EQ(fader.UpdateAt(50), kFinished);
        EXPECT_EQ(fader.GetAlpha(), mode == kFadingIn ? 0u : 255u);
        EXPECT_TRUE(screen.FullRedrawRequested());
        EXPECT_EQ(fader.UpdateAt(51), kIdle);
    }
}

TEST_F(FaderFixture, FinishResetAndTheApplicationClock) {
    FakeApplication app;
    app.now = 300;
    fader.FadeOut(100, 0xFF112233u, 1);
    EXPECT_EQ(fader.GetColor(), 0xFF112233u);
    fader.Finish();
    EXPECT_EQ(fader.GetAlpha(), 255u);
    EXPECT_EQ(fader.GetState(), kIdle);

    fader.FadeIn(100, 1);  // the stored colour, started at the application's time
    EXPECT_EQ(fader.ColorBox().GetColor(), 0xFF112233u);
    app.now = 350;
    app.RunFrame();  // the frame time follows the application's clock
    EXPECT_EQ(fader.Update(), kFadingIn);
    EXPECT_EQ(fader.GetAlpha(), 255u - 127u);

    fader.Reset();
    EXPECT_EQ(fader.GetState(), kIdle);
    EXPECT_EQ(fader.GetAlpha(), 0u);
}

TEST(ScreenFader, WithoutAScreenNothingIsRegistered) {
    TScreenFader fader;
    fader.StartAt(0, kFadingOut, 10, 0, -1);
    EXPECT_EQ(fader.GetLayer(), -1);
    EXPECT_EQ(fader.UpdateAt(20), kFinished);
}

}  // namespace
