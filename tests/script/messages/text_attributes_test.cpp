/*
 * Exercises the text attribute record by setting its public fields and reading the results back:
 * shadow colour, ruby height, comparison with the defaults, font bits, and a save and load through
 * one memory stream. Each test builds its own record, so no state carries over between them. The
 * two formulas are checked on plain numbers first, then the record's own methods work from its
 * current fields.
 */
#include "script/messages/text_attributes.h"

#include <gtest/gtest.h>

#include "foundation/core/state_archive.h"
#include "foundation/core/stream.h"

namespace {

TEST(ShadowColorOf, DarkColoursGetLightGreyAndTheRestAlmostBlack) {
    struct Case {
        uint32_t colour;
        uint32_t shadow;
    } cases[] = {
        {0xFFFFFF, 0x070707}, {0x0F0F0F, 0xF0F0F0},                          // no bit of 0xF0F0F0
        {0x101010, 0x000000}, {0xFF0000, 0x070000}, {0xFF00FF00, 0x000700},  // alpha plays no part
    };
    // A colour with some bit of 0xF0F0F0 is darkened channel by channel: FF becomes 07 and 10
    // becomes 00, so 0x101010 ends up black.
    for (const Case& c : cases) EXPECT_EQ(ShadowColorOf(c.colour), c.shadow) << std::hex << c.colour;
}

TEST(gDocAttrTest, RubyHeightIsCappedAtHalfTheSizeAndMayBeNegative) {
    struct Case {
        int32_t lineHeight;
        int32_t size;
        int32_t ruby;
    } cases[] = {{120, 30, 6}, {300, 30, 15}, {80, 30, -6}, {140, 24, 9}};
    // The rows fit size * (lineHeight - 100) / 100 with the fraction dropped: 140 at size 24 gives
    // 9.6, hence 9. At 300 and size 30 it would be 60, so the cap of 15 applies.
    for (const Case& c : cases) EXPECT_EQ(gDocAttr::RubyHeightOf(c.lineHeight, c.size), c.ruby);
    gDocAttr attrs;
    attrs.LH = 80;
    attrs.FontSize = 30;
    attrs.Y = attrs.RubyHeight();
    EXPECT_EQ(attrs.Y, -6);
}

TEST(gDocAttrTest, DefaultsAreNotReportedAsChangedUntilSomethingMoves) {
    gDocAttr attrs;
    EXPECT_FALSE(attrs.IsNotDefault());
    EXPECT_EQ(attrs.Y, 9);
    EXPECT_EQ(attrs.BkCol, 0x00070707u);
    attrs.X = 12;
    EXPECT_TRUE(attrs.IsNotDefault());
    attrs.SetDefaults();
    EXPECT_FALSE(attrs.IsNotDefault());
    // A shadow colour that came back from a save opaque is still the default one.
    attrs.BkCol = 0xFF070707;
    EXPECT_FALSE(attrs.IsNotDefault());
    attrs.IndentHead = u"「";
    EXPECT_TRUE(attrs.IsNotDefault());
}

TEST(gDocAttrTest, FontAttrBitsAreSetAndCleared) {
    gDocAttr attrs;
    attrs.SetFontAttrBits(gDocAttr::kBold | gDocAttr::kOutline, true);
    EXPECT_EQ(attrs.GetFontAttr(), 0x231u);
    attrs.SetFontAttrBits(gDocAttr::kShadow, false);
    // Clearing the shadow takes 0x20 out of the low byte, turning 0x31 into 0x11; the 0xFF mask
    // hides the 0x200 bit.
    EXPECT_EQ(attrs.TestFontAttr(0xFF), 0x11u);
    attrs.SetFontAttr(0x4);
    EXPECT_EQ(attrs.GetFontAttr(), 0x4u);
}

TEST(gDocAttrTest, SaveAndLoadKeepEveryFieldIndentRightIncluded) {
    gDocAttr saved;
    // The numbers all differ, so two fields stored or loaded in swapped order would show up below.
    saved.X = -3;
    saved.Y = 40;
    saved.LS = 90;
    saved.LH = 160;
    saved.IndentLeft = 5;
    saved.IndentRight = 77;
    saved.Indent1st = 8;
    saved.Font = u"MS UI Gothic";
    saved.FontAttr = 0x213;
    saved.FontSize = 30;
    saved.Color = 0xFF102030;
    saved.BkCol = 0xFF405060;
    saved.IndentHead = u"「（";
    saved.IndentTail = u"」";
    saved.Indent = 33;

    TMemoryStream stream;
    {
        TStateArchive archive(&stream, true, false);
        saved.Serialize(archive);
    }
    // Loading reads the same stream, so it must be rewound after the writing archive has gone out
    // of scope.
    stream.Seek(0, 0);
    gDocAttr loaded;
    TStateArchive archive(&stream, false, false);
    loaded.Serialize(archive);

    EXPECT_EQ(loaded.X, -3);
    EXPECT_EQ(loaded.Y, 40);
    EXPECT_EQ(loaded.LS, 90);
    EXPECT_EQ(loaded.LH, 160);
    EXPECT_EQ(loaded.IndentLeft, 5);
    EXPECT_EQ(loaded.IndentRight, 77);
    EXPECT_EQ(loaded.Indent1st, 8);
    EXPECT_EQ(loaded.Font, u"MS UI Gothic");
    EXPECT_EQ(loaded.FontAttr, 0x213u);
    EXPECT_EQ(loaded.FontSize, 30);
    EXPECT_EQ(loaded.Color, 0xFF102030u);
    EXPECT_EQ(loaded.BkCol, 0xFF405060u);
    EXPECT_EQ(loaded.IndentHead, u"「（");
    EXPECT_EQ(loaded.IndentTail, u"」");
    EXPECT_EQ(loaded.Indent, 33);

    gDocAttr copy;
    copy.CopyFrom(loaded);
    EXPECT_EQ(copy.Indent, 33);
    EXPECT_EQ(copy.IndentRight, 77);
}

}  // namespace
