// Text sprites rendered through the IPA faces of fonts-ipafont-gothic, and image texts drawn from a
// small made-up character set.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/display/layer_container.h"
#include "graphics/pixels/bitmap32.h"
#include "graphics/text/text_sprite.h"
#include "graphics/text/text_style.h"
#include "platform/headless/headless_backend.h"
#include "platform/headless/headless_display.h"

namespace {

class TextSpriteTest : public ::testing::Test {
  protected:
    // An ASSERT failing in SetUp makes gtest skip the test body. A missing font therefore shows as
    // this one message, not as a row of wrong widths and pixels measured on some other face.
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"))
            << "fonts-ipafont-gothic is not installed";
    }
};

// The first and one past the last column holding a pixel with any alpha; (0, 0) when none does.
std::pair<int32_t, int32_t> LitColumns(const TBitmap32& picture) {
    // Starting at the two far ends lets the first lit pixel set both bounds. A picture lit only in
    // column 5 gives (5, 6). If no pixel is lit, end stays 0, which a lit column can't produce
    // because it stores at least x + 1 = 1.
    int32_t first = picture.Width();
    int32_t end = 0;
    for (int32_t y = 0; y < picture.Height(); ++y) {
        for (int32_t x = 0; x < picture.Width(); ++x) {
            // Alpha is the top byte of a pixel, so a faint antialiased edge pixel counts as lit
            // too.
            if ((picture.GetPixel(x, y) >> 24) == 0) continue;
            first = std::min(first, x);
            end = std::max(end, x + 1);
        }
    }
    return end == 0 ? std::make_pair(0, 0) : std::make_pair(first, end);
}

TEST_F(TextSpriteTest, PictureHasTheMeasuredSizeAndShadowGrowsItByThreeByThree) {
    struct Case {
        uint32_t flags;
        int32_t shadowX, shadowY;
        TPoint size;
    };
    // "AB" is two half-width steps of 12 in a font 24 high, so 24 x 24 without effects. A shadow
    // adds its absolute offset plus one on each axis: (2, 2) adds 3 and 3, while (-2, 0) adds 3
    // and 1, giving 27 x 25. The sign has no influence on the size.
    const Case cases[] = {
        {TTextStyle::kGray, 2, 2, {24, 24}},
        {TTextStyle::kGray | TTextStyle::kShadow, 2, 2, {27, 27}},
        {TTextStyle::kGray | TTextStyle::kShadow, -2, 0, {27, 25}},
    };
    for (const Case& c : cases) {
        // The sprite keeps looking at the style it was given, as later changes to the style's font
        // show, so the style must outlive it. Declaring the style first has it destroyed last; the
        // other tests keep the same order.
        TTextStyle style;
        style.flags = c.flags;
        style.shadowX = c.shadowX;
        style.shadowY = c.shadowY;
        TTextSprite sprite;
        sprite.SetStyle(&style);
        sprite.SetText(u"AB");
        sprite.Update();
        ASSERT_NE(sprite.GetBitmap(), nullptr);
        EXPECT_EQ(TPoint(sprite.GetBitmap()->Width(), sprite.GetBitmap()->Height()), c.size);
        EXPECT_EQ(sprite.GetSize(), c.size) << "the face has the picture's size";
        EXPECT_TRUE(sprite.GetBitmap()->HasAlpha());
        EXPECT_FALSE(sprite.IsDirty());
    }
}

TEST_F(TextSpriteTest, ShadowIsDrawnInTheEdgeColourBehindTheText) {
    TTextStyle style;
    style.flags = TTextStyle::kGray | TTextStyle::kShadow;
    TTextSprite sprite;
    sprite.SetStyle(&style);
    sprite.SetColors(0xFFFFFFFF, 0xFF0000FF);
    sprite.SetText(u"I");
    sprite.Update();
    const TBitmap32& picture = *sprite.GetBitmap();
    // Somewhere the shadow shows on its own: pure edge colour, 2 pixels right and down of the text.
    bool shadowSeen = false;
    // Both comparisons are exact. A blended edge pixel matches neither colour, so only a fully
    // covered shadow pixel whose counterpart, 2 left and 2 up, is fully covered text counts. The
    // offset is the style's default, as the test sets none.
    for (int32_t y = 0; y < picture.Height(); ++y)
        for (int32_t x = 0; x < picture.Width(); ++x)
            if (picture.GetPixel(x, y) == 0xFF0000FF && picture.GetPixel(x - 2, y - 2) == 0xFFFFFFFF)
                shadowSeen = true;
    EXPECT_TRUE(shadowSeen);
}

TEST_F(TextSpriteTest, BoldGreyGlyphsAreOnePixelWider) {
    // The columns are worked out before the lambda returns, because the picture belongs to the
    // local sprite and goes away with it.
    auto render = [](uint32_t flags) {
        TTextStyle style;
        style.flags = flags;
        TTextSprite sprite;
        sprite.SetStyle(&style);
        sprite.SetText(u"I");
        sprite.Update();
        return LitColumns(*sprite.GetBitmap());
    };
    const auto plain = render(TTextStyle::kGray);
    // Guards the comparison at the end: a blank picture would give (0, 0) for the plain text, and
    // the offsets checked below would then say nothing about glyphs.
    ASSERT_LT(plain.first, plain.second);
    // Bold also makes a heavier face (weight 700), so only the emboldening of the same font is
    // compared here: the renderer's one extra column shows on the right.
    TTextStyle style;
    // The order matters here. The font is made while the flags still lack kBold, so it has the
    // plain weight. CreateFont doesn't clear fontDirty, so the test does, otherwise Update would
    // make a new font, this time from the bold flags.
    ASSERT_TRUE(style.CreateFont());
    style.fontDirty = false;
    style.flags = TTextStyle::kGray | TTextStyle::kBold;  // the font stays the one made above
    TTextSprite sprite;
    sprite.SetStyle(&style);
    sprite.SetText(u"I");
    sprite.Update();
    const auto bold = LitColumns(*sprite.GetBitmap());
    EXPECT_EQ(bold.first, plain.first);
    EXPECT_EQ(bold.second, plain.second + 1);
}

TEST_F(TextSpriteTest, JapaneseTextRendersWithTheMappedFace) {
    TTextStyle style;
    TTextSprite sprite;
    sprite.SetStyle(&style);
    sprite.SetText(u"日本語テキスト");
    sprite.Update();
    // The test never calls CreateFont, so a font found here was made by Update on the style it was
    // given.
    ASSERT_NE(style.font, nullptr);
    EXPECT_EQ(style.font->Face().family, "IPAGothic");
    const TBitmap32& picture = *sprite.GetBitmap();
    EXPECT_EQ(TPoint(picture.Width(), picture.Height()), TPoint(7 * 24, 24));
    // Seven full-width characters take 7 x 24 = 168 columns. A first lit column below 24 lies in
    // the first cell, and an end above 144 means that a column of the seventh cell is lit.
    const auto lit = LitColumns(picture);
    EXPECT_LT(lit.first, 24) << "the first character draws";
    EXPECT_GT(lit.second, 6 * 24) << "the last character draws";
}

// A marker pixel put into the rendered picture survives exactly when nothing is rendered again.
TEST_F(TextSpriteTest, RendersAgainOnlyWhenTextColoursStyleOrFontChange) {
    constexpr uint32_t kMarker = 0x12345678;
    // Declared outside the loop so that it outlives each sprite. Its settings equal those of the
    // loop's style, so the "new style" case shows that a different style object is enough to
    // render again, even with equal values.
    TTextStyle other;
    struct Case {
        const char* what;
        std::function<void(TTextSprite&, TTextStyle&)> change;
        bool rendersAgain;
    };
    // The "same" cases repeat the values in force after SetStyle. The edge colour is then
    // 0xFF1F1F1F, not the 0xFF000000 of a sprite without a style, which is why passing 0xFF000000
    // in "new colours" counts as a change.
    const Case cases[] = {
        {"nothing", [](TTextSprite&, TTextStyle&) {}, false},
        {"same text", [](TTextSprite& s, TTextStyle&) { s.SetText(u"Ab"); }, false},
        {"same colour", [](TTextSprite& s, TTextStyle&) { s.SetColor(0xFFFFFFFF); }, false},
        {"same colours", [](TTextSprite& s, TTextStyle&) { s.SetColors(0xFFFFFFFF, 0xFF1F1F1F); }, false},
        {"same edge colour", [](TTextSprite& s, TTextStyle&) { s.SetEdgeColor(0xFF1F1F1F); }, false},
        {"same style", [](TTextSprite& s, TTextStyle& style) { s.SetStyle(&style); }, false},
        {"new text", [](TTextSprite& s, TTextStyle&) { s.SetText(u"Ac"); }, true},
        {"new colour", [](TTextSprite& s, TTextStyle&) { s.SetColor(0xFFFF0000); }, true},
        {"new edge colour", [](TTextSprite& s, TTextStyle&) { s.SetEdgeColor(0xFF00FF00); }, true},
        {"new colours", [](TTextSprite& s, TTextStyle&) { s.SetColors(0xFFFFFFFF, 0xFF000000); }, true},
        {"new style", [&other](TTextSprite& s, TTextStyle&) { s.SetStyle(&other); }, true},
        {"font made anew", [](TTextSprite&, TTextStyle& style) { style.fontDirty = true; }, true},
        {"font deleted", [](TTextSprite&, TTextStyle& style) { style.DeleteFont(); }, true},
        {"set dirty", [](TTextSprite& s, TTextStyle&) { s.SetDirty(); }, true},
    };
    for (const Case& c : cases) {
        TTextStyle style;
        TTextSprite sprite;
        sprite.SetStyle(&style);
        sprite.SetText(u"Ab");
        sprite.Update();
        ASSERT_NE(sprite.GetBitmap(), nullptr);
        sprite.GetBitmap()->SetPixel(0, 0, kMarker);
        // The marker is read back and not compared with kMarker directly, so the check doesn't
        // depend on how the picture stores a pixel with partial alpha.
        const uint32_t marked = sprite.GetBitmap()->GetPixel(0, 0);
        c.change(sprite, style);
        // A new font leaves the sprite clean: Update finds it by the font itself.
        const bool fontOnly =
            c.what == std::string("font made anew") || c.what == std::string("font deleted");
        // Looked at before Draw, which cleans the sprite. For "new text" this expects true &&
        // !false, so dirty. For "font deleted" it expects true && !true, so clean, although the
        // Draw below must still render.
        EXPECT_EQ(sprite.IsDirty(), c.rendersAgain && !fontOnly) << c.what;
        TBitmap32 target;
        ASSERT_TRUE(target.CreateFilled(64, 64, 0xFF000000));
        sprite.Draw(target);
        // There is no call to Update after the change, so it is Draw itself that has to notice it.
        // Rendering again overwrites the marker, while a needless rendering in one of the "same"
        // cases would fail here as well.
        EXPECT_EQ(sprite.GetBitmap()->GetPixel(0, 0) != marked, c.rendersAgain) << c.what;
        EXPECT_FALSE(sprite.IsDirty()) << c.what;
    }
}

TEST_F(TextSpriteTest, APictureOfTheSameSizeIsReusedAndTheSpriteStateKept) {
    TTextStyle style;
    TTextSprite sprite;
    sprite.SetStyle(&style);
    sprite.SetText(u"Ab");
    sprite.Update();
    sprite.SetOpacity(128);
    // "Ab" and "Cd" both measure 24 x 24, so the pointer must stay the same. "Cde" needs 3 x 12 =
    // 36 columns. The opacity set before both renderings must still be 128 after the picture has
    // changed its size.
    const TBitmap32* first = sprite.GetBitmap();
    sprite.SetText(u"Cd");
    sprite.Update();
    EXPECT_EQ(sprite.GetBitmap(), first);
    sprite.SetText(u"Cde");
    sprite.Update();
    EXPECT_EQ(sprite.GetBitmap()->Width(), 36);
    EXPECT_EQ(sprite.GetOpacity(), 128u);
}

TEST_F(TextSpriteTest, WithoutAStyleNothingIsRenderedOrDrawn) {
    TTextSprite sprite;
    EXPECT_TRUE(sprite.IsDirty());
    EXPECT_EQ(sprite.GetColor(), 0xFFFFFFFFu);
    EXPECT_EQ(sprite.GetEdgeColor(), 0xFF000000u);
    EXPECT_EQ(sprite.GetKind(), 5);
    sprite.SetText(u"text");
    // Without a style Update gives up and leaves the sprite dirty, so the text set here isn't
    // lost: a later Update with a style still has something to do.
    sprite.Update();
    EXPECT_EQ(sprite.GetBitmap(), nullptr);
    EXPECT_TRUE(sprite.IsDirty());
    TBitmap32 target;
    ASSERT_TRUE(target.CreateFilled(16, 16, 0xFF000000));
    sprite.Draw(target);
    sprite.DrawWithAlpha(target, 255);
    EXPECT_EQ(target.GetPixel(5, 5), 0xFF000000u);
}

TEST_F(TextSpriteTest, BothDrawsRenderFirstAndDrawAtTheFacePosition) {
    // Neither entry calls Update, so a draw that skipped the rendering step would leave the target
    // black.
    const std::function<void(TTextSprite&, TBitmap32&)> draws[] = {
        [](TTextSprite& s, TBitmap32& t) { s.Draw(t); },
        [](TTextSprite& s, TBitmap32& t) { s.DrawWithAlpha(t, 255); },
    };
    for (const auto& draw : draws) {
        TTextStyle style;
        TTextSprite sprite;
        sprite.SetStyle(&style);
        sprite.SetColor(0xFFFFFFFF);
        sprite.SetText(u"■");  // a full-width block, lit in the middle of its cell
        sprite.SetPosition(20, 10);
        TBitmap32 target;
        ASSERT_TRUE(target.CreateFilled(64, 64, 0xFF000000));
        draw(sprite, target);
        // The cell is 24 x 24, so (12, 12) within it is its middle, and at position (20, 10) that
        // is target pixel (32, 22). The second check looks where the block would land if the
        // position were ignored.
        EXPECT_EQ(target.GetPixel(20 + 12, 10 + 12), 0xFFFFFFFFu);
        EXPECT_EQ(target.GetPixel(12, 12), 0xFF000000u);
    }
}

// The cursor path writes straight into a display surface; a text sprite renders before it too.
TEST_F(TextSpriteTest, WritingIntoADisplaySurfaceRendersFirst) {
    platform::headless::ScopedHeadless headless;
    platform::headless::HeadlessDisplay display;
    TBitmap32 canvas;
    TScreenLayers screen(canvas);
    ASSERT_TRUE(screen.SetSizeAndLayers(640, 480, 1));
    std::unique_ptr<platform::DisplaySurface> surface;
    // Set before the surface is created, because the check at the end reads the surface as 32-bit
    // pixels with these red, green and blue masks.
    display.SetDesktopFormat({32, 0xFF0000, 0xFF00, 0xFF});
    ASSERT_EQ(display.CreateOffScreen(64, 64, false, &surface), platform::DisplayResult::Ok);

    TTextStyle style;
    TTextSprite sprite;
    sprite.SetStyle(&style);
    sprite.SetColor(0xFFFFFFFF);
    sprite.SetText(u"■");
    sprite.SetPosition(20, 10);
    sprite.DrawToScreenSurface(*surface);
    // Rows are Pitch() bytes apart, which need not be 64 x 4. Pixel (32, 22) starts 32 x 4 = 128
    // bytes into row 22. The masks put blue, green and red in the first three bytes, and the
    // fourth belongs to no mask, so it isn't checked.
    const uint8_t* pixel = surface->Bytes() + (10 + 12) * surface->Pitch() + (20 + 12) * 4;
    EXPECT_EQ(pixel[0], 0xFF);
    EXPECT_EQ(pixel[1], 0xFF);
    EXPECT_EQ(pixel[2], 0xFF);
}

TEST_F(TextSpriteTest, ARenderingShowsTheOwnPictureAgainAfterAnotherWasSet) {
    TTextStyle style;
    TTextSprite sprite;
    sprite.SetStyle(&style);
    sprite.SetText(u"Ab");
    sprite.Update();
    const TBitmap32* own = sprite.GetBitmap();
    TBitmap32 foreign;
    // The foreign picture has the same 24 x 24 size as the sprite's own, so the size couldn't tell
    // them apart; only the pointer comparison at the end can. Reusing the own picture must also
    // make it the shown one again.
    ASSERT_TRUE(foreign.CreateFilled(24, 24, 0xFF00FF00));
    sprite.SetPicture(&foreign);
    sprite.SetText(u"Cd");  // same size: the own picture is reused
    sprite.Update();
    EXPECT_EQ(sprite.GetBitmap(), own);
}

TEST_F(TextSpriteTest, SameKindCloneAndCopyFollowTextColoursAndStyle) {
    TTextStyle style;
    TTextSprite a;
    a.SetStyle(&style);
    a.SetText(u"Ab");
    a.SetPosition(3, 4);
    a.Update();
    TTextSprite b;
    b.SetStyle(&style);
    b.SetText(u"Ab");
    // Only a has been rendered and given a position, so neither the picture nor the position
    // counts towards being the same kind. Text, colours and style do.
    EXPECT_TRUE(a.IsSameKind(b));
    b.SetColor(0xFF808080);
    EXPECT_FALSE(a.IsSameKind(b));

    auto clone = a.Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(a.IsSameKind(*clone));
    auto& copy = static_cast<TTextSprite&>(*clone);
    ASSERT_NE(copy.GetBitmap(), nullptr);
    EXPECT_NE(copy.GetBitmap(), a.GetBitmap()) << "the clone owns its own picture";
    EXPECT_EQ(copy.GetPosition(), TPoint(3, 4));
    EXPECT_EQ(LitColumns(*copy.GetBitmap()), LitColumns(*a.GetBitmap()));

    // A clean sprite copied into one showing other text renders that text.
    TTextSprite shown;
    shown.SetStyle(&style);
    shown.SetText(u"xx");
    shown.Update();
    // Both sprites are clean and both pictures are 24 x 24. Copying only the text and the clean
    // state would leave the picture of "xx" on show. No Update follows, so the picture must be
    // right when CopyFrom returns.
    shown.CopyFrom(a);
    EXPECT_EQ(shown.GetText(), u"Ab");
    EXPECT_EQ(LitColumns(*shown.GetBitmap()), LitColumns(*a.GetBitmap()));
}

// ---- Image text -----------------------------------------------------------------------------------

// Every character is a 2 x 2 picture of its own colour (0xFF000000 + code); cells 2 x 2, advancing
// by (3, 1).
class SolidCharacterSet final : public TImageCharacterSet {
  public:
    SolidCharacterSet() {
        // Index i stands for code 32 + i, so the 96 entries cover codes 32 to 127. 'A' is code 65,
        // index 33, and its picture has colour 0xFF000041, which lets a test tell from one pixel
        // which character was drawn.
        for (int32_t i = 0; i < 96; ++i) {
            pictures_[i].CreateFilled(2, 2, 0xFF000000u + 32 + i);
            sprites_[i].SetPicture(&pictures_[i]);
        }
    }
    TPoint CellSize() const override { return TPoint(2, 2); }
    TPoint Advance() const override { return TPoint(3, 1); }
    // The index isn't checked, so callers must stay within 0 to 95. Code 0x1F would give -1 and
    // 0x80 would give 96, the two neighbours the drawing test expects to be skipped. The sprite
    // stays owned by the set.
    TSurfaceSprite* Character(int32_t index) override { return &sprites_[index]; }
    // Takes a character code, not an index. It shows the opacity the last drawing left on the
    // shared sprite.
    uint32_t OpacityOf(char16_t c) const { return sprites_[c - 32].GetOpacity(); }

  private:
    // The sprites refer to these pictures, so the pictures come first and are destroyed last.
    TBitmap32 pictures_[96];
    TSurfaceSprite sprites_[96];
};

TEST(ImageTextTest, DrawsPrintableCharactersAndAdvancesForAll) {
    SolidCharacterSet set;
    TImageText text;
    EXPECT_EQ(text.GetKind(), 11);
    text.SetCharacterSet(&set);
    // The literal is split because a hex escape takes in as many hex digits as follow: written in
    // one piece, \x1FB would be a single character.
    text.SetText(
        u"A\x1F"
        u"B\x80"
        u"C");
    text.SetPosition(1, 0);
    EXPECT_EQ(text.GetSize(), TPoint(4 * 3 + 2, 4 * 1 + 2));
    TBitmap32 target;
    ASSERT_TRUE(target.CreateFilled(20, 8, 0xFF000000));
    text.Draw(target);
    struct Case {
        int32_t x, y;
        uint32_t colour;
    };
    // Starting at (1, 0) with steps of (3, 1), the five characters land at (1, 0), (4, 1), (7, 2),
    // (10, 3) and (13, 4). The skipped ones leave black but still use up their step. The last
    // entry is the far corner of C's 2 x 2 cell.
    const Case cases[] = {
        {1, 0, 0xFF000000u + 'A'},  {4, 1, 0xFF000000u},   // 0x1F skipped
        {7, 2, 0xFF000000u + 'B'},  {10, 3, 0xFF000000u},  // 0x80 skipped
        {13, 4, 0xFF000000u + 'C'}, {14, 5, 0xFF000000u + 'C'},
    };
    for (const Case& c : cases) EXPECT_EQ(target.GetPixel(c.x, c.y), c.colour) << c.x;
}

// (n - 1) x advance + cell, n = 0 included: cells 2 x 2 advancing by (3, 1).
TEST(ImageTextTest, SizeFollowsTheCountOfCharacters) {
    SolidCharacterSet set;
    TImageText text;
    text.SetText(u"AB");
    EXPECT_EQ(text.GetSize(), TPoint(0, 0)) << "no set";
    text.SetCharacterSet(&set);
    // The empty text gives (-1 x 3 + 2, -1 x 1 + 2) = (-1, 1), so a width can be negative. The
    // last case counts the unprintable 0x1F as well: 2 x 3 + 2 = 8 and 2 x 1 + 2 = 4.
    const struct {
        std::u16string text;
        TPoint size;
    } cases[] = {
        {u"", TPoint(-1, 1)},
        {u"A", TPoint(2, 2)},
        {u"AB", TPoint(5, 3)},
        {u"A\x1F"
         u"B",
         TPoint(8, 4)},
    };
    for (const auto& c : cases) {
        text.SetText(c.text);
        EXPECT_EQ(text.GetSize(), c.size) << c.text.size();
    }
}

TEST(ImageTextTest, AlphaGoesToEveryDrawnCharacterAndResetForgetsTheSet) {
    SolidCharacterSet set;
    TImageText text;
    text.SetCharacterSet(&set);
    text.SetAlpha(100);
    text.SetText(u"Z");
    TBitmap32 target;
    ASSERT_TRUE(target.CreateFilled(4, 4, 0xFF000000));
    text.Draw(target);
    // The text has no character sprites of its own. Draw writes its alpha into the set's sprite,
    // so the value can be read there afterwards.
    EXPECT_EQ(set.OpacityOf(u'Z'), 100u);
    text.Reset();
    EXPECT_EQ(text.GetCharacterSet(), nullptr);
    EXPECT_EQ(text.GetAlpha(), 255u);
    EXPECT_EQ(text.GetSize(), TPoint(0, 0));
    text.Draw(target);  // without a set nothing is drawn
    text.SetCharacterSet(&set);
    text.SetText(u"Z");
    // Set and text are put back first, so that being hidden is the one thing left to stop the
    // drawing. A fresh target is needed because the first Draw already wrote into the other.
    text.SetVisible(false);
    TBitmap32 untouched;
    ASSERT_TRUE(untouched.CreateFilled(4, 4, 0xFF000000));
    text.Draw(untouched);
    EXPECT_EQ(untouched.GetPixel(0, 0), 0xFF000000u) << "hidden";
}

// The one integer is the only argument: a format applies when it reads at most that one.
TEST(ImageTextTest, SetNumberAppliesAFormatThatReadsAtMostTheOneInteger) {
    struct Case {
        std::u16string format;
        bool applied;
        std::u16string text;
    };
    // "%%" reads no argument and prints one percent sign, so "100%%" is accepted. "%*d" and "%.*d"
    // take an extra integer for the width or precision, which makes two. "%s" and "%f" would read
    // the integer as another type. The empty format is accepted and clears the text.
    const Case cases[] = {
        {u"%d", true, u"42"},      {u"Score %05d pts", true, u"Score 00042 pts"},
        {u"%d%%", true, u"42%"},   {u"%x", true, u"2a"},
        {u"%ld", true, u"42"},     {u"no conversion", true, u"no conversion"},
        {u"100%%", true, u"100%"}, {u"", true, u""},
        {u"%d/%d", false, u"old"}, {u"%s", false, u"old"},
        {u"%d %s", false, u"old"}, {u"%f", false, u"old"},
        {u"%*d", false, u"old"},   {u"%.*d", false, u"old"},
        {u"%c", false, u"old"},
    };
    for (const Case& c : cases) {
        TFormattedImageText text;
        EXPECT_EQ(text.GetKind(), 12);
        // The earlier text shows what a refusal does: SetNumber returns false and leaves "old" in
        // place.
        text.SetText(u"old");
        EXPECT_EQ(text.SetNumber(42, c.format), c.applied);
        EXPECT_EQ(text.GetText(), c.text);
    }
}

}  // namespace
