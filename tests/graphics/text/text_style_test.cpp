// Text styles: fonts from the platform's glyph service (pinned to the IPA faces of
// fonts-ipafont-gothic) and the measuring rule of fixed cells.

#include <gtest/gtest.h>

#include <filesystem>

#include "graphics/text/text_style.h"

namespace {

class TextStyleTest : public ::testing::Test {
  protected:
    // Names and widths below hold for this one font, so each test stops here when it isn't
    // installed.
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"))
            << "fonts-ipafont-gothic is not installed";
    }
};

TEST_F(TextStyleTest, DefaultStyleMakesTheMappedGothicFace) {
    TTextStyle style;
    EXPECT_EQ(style.face, u"ＭＳ ゴシック");
    EXPECT_EQ(style.flags, 0x200u);  // grey-level glyphs only
    EXPECT_EQ(style.size, 24);
    EXPECT_TRUE(style.fontDirty);
    ASSERT_TRUE(style.CreateFont());
    EXPECT_TRUE(style.fontDirty) << "CreateFont leaves the dirty flag alone";
    // The requested name differs from the family found, yet fallback is false: a mapped face
    // counts as found. The next test gets the same family with fallback true.
    EXPECT_EQ(style.font->Face().family, "IPAGothic");
    EXPECT_FALSE(style.font->Face().fallback);
    EXPECT_EQ(style.font->Metrics().height, 24);
}

TEST_F(TextStyleTest, MissingFaceFallsBackToTheDefaultFace) {
    TTextStyle style;
    // SetFont makes the font at once, so no CreateFont is needed. At size 20 a half-width step is
    // 10, so "ab" measures 20.
    ASSERT_TRUE(style.SetFont(u"Nonexistent Face", 20));
    EXPECT_TRUE(style.font->Face().fallback);
    EXPECT_EQ(style.font->Face().family, "IPAGothic");
    EXPECT_EQ(style.Measure(u"ab").x, 20);
}

TEST_F(TextStyleTest, EveryNewFontHasANewSerial) {
    TTextStyle style;
    ASSERT_TRUE(style.CreateFont());
    const uint32_t first = style.FontSerial();
    style.DeleteFont();
    EXPECT_EQ(style.font, nullptr);
    ASSERT_TRUE(style.CreateFont());
    // The serial is compared and not the pointer, because a new font may be placed at the address
    // of the deleted one.
    EXPECT_NE(style.FontSerial(), first);
}

TEST_F(TextStyleTest, MeasureAdvancesByHalfAndWholeCells) {
    TTextStyle style;
    ASSERT_TRUE(style.CreateFont());
    struct Case {
        std::u16string text;
        int32_t width;
    };
    // '~' (126) is still half-width while 127 takes a whole cell, so that case gives 12 + 24 = 36.
    // U+FF60 and U+FFA0 take 24 each. The last string gets an explicit length of 5, since a plain
    // literal would already end at its 0 unit.
    const Case cases[] = {
        {u"AB", 24},  // two half-width steps of 12
        {u"", 0},
        {u"あい", 48},  // full-width characters add 24 each
        {u"Aあ", 36},
        {u"\uFF71\uFF9F", 24},               // half-width katakana
        {u"\uFF60\uFFA0", 48},               // just outside that range
        {u"~\x7F", 36},                      // 127 is not half-width
        {std::u16string(u"AB\0CD", 5), 24},  // stops at the first 0 unit
    };
    for (const Case& c : cases) {
        EXPECT_EQ(style.Measure(c.text), TPoint(c.width, 24)) << c.width;
    }
}

TEST_F(TextStyleTest, ShadowAndOutlineGrowTheBoxAndMoveTheOrigin) {
    struct Case {
        uint32_t flags;
        int32_t shadowX, shadowY, outlineWidth;
        TPoint extra, origin;
    };
    // A shadow adds its absolute offset plus 1, an outline twice its width plus 1, and with both
    // the larger wins on each axis: outline 1 with shadow (-3, 2) gives max(3, 4) = 4 and max(3,
    // 3) = 3. The origin moves by the size of a negative offset, or by 1 for an outline, whatever
    // its width; again the larger wins.
    const Case cases[] = {
        {TTextStyle::kGray, 2, 2, 1, {0, 0}, {0, 0}},
        {TTextStyle::kShadow, 2, 2, 1, {3, 3}, {0, 0}},
        {TTextStyle::kShadow, -2, 0, 1, {3, 1}, {2, 0}},
        {TTextStyle::kShadow, 0, -5, 1, {1, 6}, {0, 5}},
        {TTextStyle::kOutline, 2, 2, 1, {3, 3}, {1, 1}},
        {TTextStyle::kOutline, 2, 2, 3, {7, 7}, {1, 1}},
        {TTextStyle::kOutline | TTextStyle::kShadow, 4, 1, 1, {5, 3}, {1, 1}},
        {TTextStyle::kOutline | TTextStyle::kShadow, -3, 2, 1, {4, 3}, {3, 1}},
    };
    TTextStyle style;
    ASSERT_TRUE(style.CreateFont());
    // The font is made once, so Measure and GetTextOrigin must read the flags and offsets at each
    // call.
    for (const Case& c : cases) {
        style.flags = c.flags;
        style.shadowX = c.shadowX;
        style.shadowY = c.shadowY;
        style.outlineWidth = c.outlineWidth;
        EXPECT_EQ(style.Measure(u"AB"), TPoint(24 + c.extra.x, 24 + c.extra.y)) << c.flags;
        EXPECT_EQ(style.GetTextOrigin(), c.origin) << c.flags;
    }
}

TEST_F(TextStyleTest, StyleWithoutAFontMeasuresWithTheStockFont) {
    TTextStyle style;
    ASSERT_EQ(style.font, nullptr);
    // RenderFont gives a usable font even while style.font is null. The stock font has half-width
    // steps of 8 and a height of 16, so "AB" measures 16 x 16 and not the 24 x 24 of the style's
    // own size.
    ASSERT_NE(style.RenderFont(), nullptr);
    EXPECT_EQ(style.Measure(u"AB"), TPoint(16, 16));
}

}  // namespace
