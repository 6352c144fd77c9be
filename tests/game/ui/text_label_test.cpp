// Text labels draw through a pool registered by the test on a screen face of its own; glyphs come
// from the IPA faces of fonts-ipafont-gothic.
#include "game/ui/text_label.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ui/text_sprite_pool.h"
#include "graphics/display/layer_container.h"
#include "graphics/pixels/bitmap32.h"
#include "graphics/text/text_sprite.h"

namespace {

// The registered pool is global state, so each test registers its own pool first and clears the
// registration afterwards, before pool_ is destroyed. canvas_ is declared before screen_ because
// screen_ is constructed from it.
class TextLabelTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(screen_.SetSizeAndLayers(640, 480, 4));
        RegisterTextSpritePool(&pool_);
    }
    void TearDown() override { RegisterTextSpritePool(nullptr); }

    // The text sprites of a layer, in drawing order.
    std::vector<TTextSprite*> Drawn(int32_t layer) {
        std::vector<TTextSprite*> sprites;
        for (TGraphicObject* object : *screen_.GetLayer(layer))
            sprites.push_back(dynamic_cast<TTextSprite*>(object));
        return sprites;
    }

    TBitmap32 canvas_;
    TScreenLayers screen_{canvas_};
    TextSpritePool pool_;
};

TEST_F(TextLabelTest, EachLineIsOneSpriteLineHeightBelowTheOneBefore) {
    TextLabel label;
    label.SetLayer(2);
    label.SetPos(30, 100);
    label.SetLineHeight(20);
    // 300 does not fit a byte and keeps its low eight bits: 300 - 256 = 44 = 0x2C, the red
    // expected below.
    label.SetColour(300, 2, 3);
    label.SetOpacity(0.5f);
    label.DrawText(u"one\ntwo\n");

    const std::vector<TTextSprite*> sprites = Drawn(2);
    // The closing newline opens a third, empty line, which takes a sprite of its own.
    ASSERT_EQ(sprites.size(), 3u);
    // The label's y is the foot of its first line, so the sprite's top lies one font size higher.
    const int32_t top = 100 - label.GetStyle().size;
    const std::u16string texts[] = {u"one", u"two", u""};
    for (size_t i = 0; i < sprites.size(); ++i) {
        ASSERT_NE(sprites[i], nullptr);
        EXPECT_EQ(sprites[i]->GetText(), texts[i]);
        EXPECT_EQ(sprites[i]->GetX(), 30);
        EXPECT_EQ(sprites[i]->GetY(), top + 20 * static_cast<int32_t>(i));
        EXPECT_EQ(sprites[i]->GetColor(), 0xFF2C0203u);
        EXPECT_EQ(sprites[i]->GetOpacity(), 127u);
        // The sprite points to the label's own style, not to a copy, so the label must still exist
        // when the layer is drawn.
        EXPECT_EQ(sprites[i]->GetStyle(), &label.GetStyle());
    }
    EXPECT_EQ(pool_.Used(), 3u);

    label.SetVisible(false);
    label.DrawText(u"hidden");
    EXPECT_EQ(pool_.Used(), 3u);
}

TEST_F(TextLabelTest, FontSizeSetsTheGameFaceAndTheLineHeight) {
    TextLabel label;
    label.SetFontSize(20);
    EXPECT_EQ(label.GetStyle().face, u"MS UI Gothic");
    EXPECT_EQ(label.GetStyle().size, 20);
    EXPECT_EQ(label.GetLineHeight(), 20);
    label.SetPos(10, 100);
    label.SetColourWord(0xFFFFFFFF);
    label.DrawText(u"■\n■");  // full-width blocks, lit in the middle of their cells

    const std::vector<TTextSprite*> sprites = Drawn(0);
    ASSERT_EQ(sprites.size(), 2u);
    EXPECT_EQ(sprites[0]->GetY(), 80);
    EXPECT_EQ(sprites[1]->GetY(), 100);

    screen_.DrawAllLayers(canvas_);
    // The cells span x 10 to 29 and y 80 to 99 and 100 to 119, so these two points are their
    // middles; 75 and 125 lie above and below the text.
    EXPECT_EQ(canvas_.GetPixel(20, 90), 0xFFFFFFFFu);
    EXPECT_EQ(canvas_.GetPixel(20, 110), 0xFFFFFFFFu);
    EXPECT_EQ(canvas_.GetPixel(20, 75), 0xFF000000u);
    EXPECT_EQ(canvas_.GetPixel(20, 125), 0xFF000000u);
}

TEST_F(TextLabelTest, AFrameDrawsNoMoreLinesThanThePoolHoldsAndTheNextStartsAfresh) {
    TextLabel label;
    std::u16string text = u"x";
    // The text starts with one line and gains one per pass, ending at kSize + 40 lines, 40 more
    // than the pool has.
    for (size_t i = 1; i < TextSpritePool::kSize + 40; ++i) text += u"\nx";
    label.DrawText(text);
    EXPECT_EQ(pool_.Used(), TextSpritePool::kSize);
    EXPECT_EQ(Drawn(0).size(), TextSpritePool::kSize);
    label.DrawText(u"more");
    EXPECT_EQ(Drawn(0).size(), TextSpritePool::kSize);

    // Both steps belong together: Reset makes the pool hand out its first sprite again, and
    // ClearAll takes the old entries, which point at the same sprites, off the layers.
    pool_.Reset();
    screen_.ClearAll();
    label.DrawText(u"next frame");
    ASSERT_EQ(Drawn(0).size(), 1u);
    EXPECT_EQ(Drawn(0)[0], &pool_.At(0));
    EXPECT_EQ(Drawn(0)[0]->GetText(), u"next frame");
}

TEST_F(TextLabelTest, WithoutAPoolNothingIsDrawn) {
    RegisterTextSpritePool(nullptr);
    TextLabel label;
    label.DrawText(u"text");
    EXPECT_TRUE(Drawn(0).empty());
}

}  // namespace
