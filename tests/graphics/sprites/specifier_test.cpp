/*
 * Checks the reading of picture specifiers, a file name followed by options after a semicolon, and
 * their effect on a sprite. Parse splits the text and scans the options one after another through
 * ParseOption, which answers where to go on or that the scan is over. LoadInto then parses, gets
 * the picture from the current resource manager and sets the sprite's picture and source
 * rectangle. The parsing tests work on text alone, while the applying tests need the fixture's
 * manager and picture files. One TImageSpec serves many texts, so each parse must clear what the
 * one before it set.
 */
#include "graphics/sprites/specifier.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <optional>
#include <string>

#include "foundation/pictures/bmp_filter.h"
#include "foundation/pictures/png_filter.h"
#include "graphics/pixels/surface_sprite_record.h"
#include "graphics/resources/resource_manager.h"
#include "platform/text/text.h"
#include "tests/support/picture_fixtures.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

TEST(ParseNumberBase0, ReadsLikeWcstolWithBase0) {
    struct Case {
        std::u16string text;
        int32_t value;
        // Counts the characters used up, including leading blanks, sign and prefix. It is 0 when
        // there was no number at all.
        size_t length;
    };
    // In 08 the 8 is no octal digit, so only the 0 is read. A 0x without a hexadecimal digit after
    // it also counts as a lone 0 of length 1. Numbers beyond int32 are held at its ends, but their
    // digits are still used up: the last text has length 21.
    const Case cases[] = {
        {u"", 0, 0},
        {u"12abc", 12, 2},
        {u"abc", 0, 0},
        {u"0x10", 16, 4},
        {u"0X1f", 31, 4},
        {u"010", 8, 3},
        {u"08", 0, 1},
        {u"0", 0, 1},
        {u"0x", 0, 1},
        {u"0xg", 0, 1},
        {u" \t-5", -5, 4},
        {u"+7,", 7, 2},
        {u"-", 0, 0},
        {u"- 3", 0, 0},
        {u"-0x10", -16, 5},
        {u"2147483647", kMax, 10},
        {u"2147483648", kMax, 10},
        {u"-2147483648", kMin, 11},
        {u"-99999999999999999999", kMin, 21},
    };
    for (const Case& c : cases) {
        // Starts at a value no case expects, so a length that was never written would be noticed,
        // even where 0 is the answer.
        size_t length = 99;
        EXPECT_EQ(ParseNumberBase0(c.text, &length), c.value) << platform::Utf16ToUtf8(c.text);
        EXPECT_EQ(length, c.length) << platform::Utf16ToUtf8(c.text);
    }
}

// The defaults describe a specifier without options. An empty rect or grid means that the parse
// must report none.
struct ParseCase {
    std::u16string spec;
    std::u16string name;
    uint16_t flag = 0;
    uint32_t colour = 0;
    int32_t index = -1;
    std::optional<TRect> rect;
    std::optional<std::array<int32_t, 4>> grid;
};

// A case that sets only transparency parameters.
ParseCase Keys(std::u16string spec, std::u16string name, uint16_t flag = 0, uint32_t colour = 0,
               int32_t index = -1) {
    return ParseCase{std::move(spec), std::move(name), flag, colour, index, std::nullopt, std::nullopt};
}
// A case with a source rectangle (and perhaps a corner key).
ParseCase Rect(std::u16string spec, TRect rect, uint16_t flag = 0) {
    return ParseCase{std::move(spec), u"a", flag, 0, -1, rect, std::nullopt};
}

// Takes the right and bottom edges, whereas the options give width and height: s(10,20,30,40)
// corresponds to Edges(10, 20, 40, 60).
TRect Edges(int32_t l, int32_t t, int32_t r, int32_t b) {
    return TRect::FromEdges(l, t, r, b);
}

TEST(ImageSpecParse, OptionsTable) {
    // Flags of several options are combined: t0 and t2 give 0x30 | 0xC0 = 0xF0. Colour digits come
    // in the order red, green, blue but are stored with red in the lowest byte, so txFF8001
    // becomes 0x000180FF. Right and bottom edges are sums held to int32: 2147483647 + 10 stays at
    // kMax.
    const ParseCase cases[] = {
        Keys(u"data\\cursor.bmp", u"data\\cursor.bmp"),
        Keys(u"data\\cursor.bmp;", u"data\\cursor.bmp"),
        Keys(u"data\\cursor.bmp;t", u"data\\cursor.bmp", 0x30),
        Keys(u";t", u"", 0x30),
        Keys(u"a;t0;t2", u"a", 0xF0),
        Keys(u"a;t3", u"a", 0x90),
        Keys(u"a;t1;tp5", u"a", 0x62, 0, 5),
        Keys(u"a;tp", u"a", 0x02, 0, 0),
        Keys(u"a;tp12x;t1", u"a", 0x02, 0, 12),  // the x after the digits ends the scan
        Keys(u"a;tp99999999999", u"a", 0x02, 0, kMax),
        Keys(u"a;tx0000ff", u"a", 0x01, 0x00FF0000),
        Keys(u"a;txFF8001", u"a", 0x01, 0x000180FF),
        Keys(u"a;tq;t1", u"a", 0x30),  // q is no option separator: t1 is never read
        Keys(u"a;;t2", u"a", 0xC0),
        Keys(u"a;z;t1", u"a"),   // a letter that starts no option ends the scan
        Keys(u"a;T1;t1", u"a"),  // letters are case-sensitive
        Rect(u"a;s(10,20,30,40)", Edges(10, 20, 40, 60)),
        Rect(u"a;c[10,20,30,40)", Edges(10, 20, 40, 60)),  // the bracket is not looked at
        Rect(u"a;s(0x10,010,1,1)", Edges(16, 8, 17, 9)),
        Rect(u"a;s(1,2,3,4)t0", Edges(1, 2, 4, 6)),  // t0 right after ")" is ignored
        Rect(u"a;t2;s( 1, 2, 3, 4)", Edges(1, 2, 4, 6), 0xC0),
        Rect(u"a;s(2147483647,0,10,-2147483648)", Edges(kMax, 0, kMax, kMin)),
        ParseCase{u"a;b(4,2,1,1);t2", u"a", 0xC0, 0, -1, std::nullopt, std::array<int32_t, 4>{4, 2, 1, 1}},
        // Lists that run into the end of the text end the scan and set nothing of their own.
        Keys(u"a;t1;s(1,2,3", u"a", 0x60),
        Keys(u"a;t1;s(1,2,3,4", u"a", 0x60),
        Keys(u"a;t1;b(4,2,1", u"a", 0x60),
        Keys(u"a;t1;b", u"a", 0x60),
        Keys(u"a;t1;c(", u"a", 0x60),
        Keys(u"a;t1;s", u"a", 0x60),
        // A colour with fewer than six digits sets no key and ends the scan.
        Keys(u"a;t1;tx00ff", u"a", 0x60),
        Keys(u"a;tx", u"a"),
        Keys(u"a;tx00ff00;t1", u"a", 0x61, 0x0000FF00),
    };
    // One object runs through the whole table, so a value left from the previous case would make
    // the next one fail.
    TImageSpec spec;
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(platform::Utf16ToUtf8(c.spec));
        // Parse answers true even when an option is cut short; what was read before that point
        // stays valid.
        EXPECT_TRUE(spec.Parse(c.spec));
        EXPECT_EQ(spec.GetName(), c.name);
        const size_t semicolon = c.spec.find(u';');
        // The options text keeps its leading semicolon and is stored in full, including parts the
        // scan never reached.
        EXPECT_EQ(spec.GetOptions(), semicolon == std::u16string::npos ? u"" : c.spec.substr(semicolon));
        EXPECT_EQ(spec.GetTransparency().TransFlag, c.flag);
        EXPECT_EQ(spec.GetTransparency().TransColor, c.colour);
        EXPECT_EQ(spec.GetTransparency().TransIndex, c.index);
        EXPECT_EQ(spec.HasSrcRect(), c.rect.has_value());
        if (c.rect) {
            EXPECT_EQ(spec.GetSrcRect(), *c.rect);
        }
        EXPECT_EQ(spec.HasGrid(), c.grid.has_value());
        if (c.grid) {
            // The four numbers are columns, rows, and then the column and row of the chosen cell.
            const int32_t* grid = spec.GetGrid();
            EXPECT_EQ((std::array<int32_t, 4>{grid[0], grid[1], grid[2], grid[3]}), *c.grid);
        }
    }
}

TEST(ImageSpecParse, ParseOptionAnswersWhereTheScanGoesOn) {
    TImageSpec spec;
    spec.Parse(u"a;t1x");
    // Positions count within the options text, semicolon included. In ;t1x the option starts at 1
    // and ends before index 3, where the x stands.
    EXPECT_EQ(spec.ParseOption(1), 3u);  // after the digit
    spec.Parse(u"a;tq");
    EXPECT_EQ(spec.ParseOption(1), 2u);  // the q is not consumed
    spec.Parse(u"a;q");
    EXPECT_EQ(spec.ParseOption(1), 1u);  // no option: unchanged
    spec.Parse(u"a;s(1,2)");
    // The list holds two of its four numbers, so there is no place to continue from, and the scan
    // ends.
    EXPECT_EQ(spec.ParseOption(1), TImageSpec::kNoPosition);
    spec.Parse(u"a;tx12");
    EXPECT_EQ(spec.ParseOption(1), TImageSpec::kNoPosition);
    spec.Parse(u"a;");
    EXPECT_EQ(spec.ParseOption(1), 1u);  // at the end of the text
}

TEST(ImageSpecParse, EachParseStartsAfresh) {
    TImageSpec spec;
    // Sets a rectangle, a grid, a corner key and a colour at once, so that the plain name after it
    // has something of each kind to clear.
    spec.Parse(u"a;s(1,2,3,4);b(2,2,0,0);t2;tx010203");
    spec.Parse(u"b");
    EXPECT_EQ(spec.GetName(), u"b");
    EXPECT_EQ(spec.GetOptions(), u"");
    EXPECT_FALSE(spec.HasSrcRect());
    EXPECT_FALSE(spec.HasGrid());
    EXPECT_EQ(spec.GetTransparency().TransFlag, 0);
    EXPECT_EQ(spec.GetTransparency().TransColor, 0u);
    EXPECT_EQ(spec.GetTransparency().TransIndex, -1);
}

// ---- applying to a sprite ----

class ImageSpecApplyTest : public testing::Test {
  protected:
    // The sheet is 256 x 128, which a grid of 4 by 2 divides evenly into cells of 64 x 64. The
    // small picture is for the tests that look at pixels and picture lifetime.
    void SetUp() override {
        manager_.AddFilter(std::make_unique<TBmpFilter>());
        manager_.AddFilter(std::make_unique<TPngFilter>());
        manager_.SetBaseFolder(folder_.Win());
        folder_.WriteHost("data/sheet.png", fixtures::MakePng(fixtures::PatternPng(256, 128)));
        folder_.WriteHost("data/small.png", fixtures::MakePng(fixtures::PatternPng(4, 3)));
    }

    // The source rectangle a specifier selects on a fresh sprite.
    TRect Selected(std::u16string_view text) {
        // A new sprite for each call ensures that the rectangle comes from this specifier and not
        // from an earlier load.
        TSurfaceSprite sprite;
        EXPECT_TRUE(spec_.LoadInto(sprite, text));
        return sprite.GetSrcRect();
    }

    TempFolder folder_;
    TResourceManager manager_;
    TImageSpec spec_;
};

TEST_F(ImageSpecApplyTest, GridCellsAndSourceRectangles) {
    EXPECT_EQ(Selected(u"data\\sheet.png"), Edges(0, 0, 256, 128));
    // The cell in column 1 and row 1 starts at (64, 64) and ends at (128, 128).
    EXPECT_EQ(Selected(u"data\\sheet.png;b(4,2,1,1)"), Edges(64, 64, 128, 128));
    // Cell sizes are whole numbers: 256 / 3 gives 85, so column 2 runs from 170 to 255 and the
    // last pixel column belongs to no cell.
    EXPECT_EQ(Selected(u"data\\sheet.png;b(3,2,2,0)"), Edges(170, 0, 255, 64));
    EXPECT_EQ(Selected(u"data\\sheet.png;s(10,20,30,40)"), Edges(10, 20, 40, 60));
    EXPECT_EQ(Selected(u"data\\sheet.png;c(10,20,30,40)"), Edges(10, 20, 40, 60));
    // A source rectangle wins over a grid.
    EXPECT_EQ(Selected(u"data\\sheet.png;b(4,2,1,1);s(1,1,2,2)"), Edges(1, 1, 3, 3));
    // A grid without columns or rows selects the whole picture.
    EXPECT_EQ(Selected(u"data\\sheet.png;b(0,2,1,1)"), Edges(0, 0, 256, 128));
    EXPECT_EQ(Selected(u"data\\sheet.png;b(4,0,1,1)"), Edges(0, 0, 256, 128));
    // Cells far outside are not checked here (drawing cuts them) and do not overflow.
    EXPECT_EQ(Selected(u"data\\sheet.png;b(1,1,2147483647,0)"), Edges(kMax, 0, kMax, 128));
}

TEST_F(ImageSpecApplyTest, SetsPictureAndSubBlendZero) {
    TSurfaceSprite sprite;
    // Set to something other than zero first, otherwise the reset by the load could not be seen.
    sprite.SetSubBlend(TSurfaceSprite::kAdditive);
    ASSERT_TRUE(spec_.LoadInto(sprite, u"data\\small.png"));
    ASSERT_NE(sprite.GetBitmap(), nullptr);
    EXPECT_EQ(sprite.GetBitmap()->Width(), 4);
    EXPECT_EQ(sprite.GetSubBlend(), 0u);
    EXPECT_FALSE(sprite.IsColorKey());
}

TEST_F(ImageSpecApplyTest, TransparencyReachesTheConversion) {
    TSurfaceSprite sprite;
    ASSERT_TRUE(spec_.LoadInto(sprite, u"data\\small.png;t"));
    const TBitmap32* picture = sprite.GetBitmap();
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(sprite.IsColorKey());
    EXPECT_EQ(picture->GetPixel(0, 0), 0u);  // the corner (0, 0) itself is keyed out
    // The neighbour has a different colour in the pattern, so it must survive the key taken from
    // the corner.
    EXPECT_NE(picture->GetPixel(1, 0), 0u);
}

TEST_F(ImageSpecApplyTest, MissingPictureLeavesTheSpriteAlone) {
    TSurfaceSprite sprite;
    // Gives the sprite a known picture and rectangle. The failing load below asks for a grid,
    // which must not be applied when its picture is missing.
    ASSERT_TRUE(spec_.LoadInto(sprite, u"data\\sheet.png;s(1,2,3,4)"));
    sprite.SetSubBlend(TSurfaceSprite::kSubtractive);
    TBitmap32* before = sprite.GetBitmap();
    EXPECT_FALSE(spec_.LoadInto(sprite, u"data\\none.png;b(2,2,1,1)"));
    EXPECT_EQ(sprite.GetBitmap(), before);
    EXPECT_EQ(sprite.GetSrcRect(), Edges(1, 2, 4, 6));
    EXPECT_EQ(sprite.GetSubBlend(), TSurfaceSprite::kSubtractive);
}

TEST_F(ImageSpecApplyTest, KeepsOnlyThePicturesSpritesStillShow) {
    // Pictures alive before the test are counted first, so the checks below see only the change.
    const int live = TBitmap32::LiveCount();
    TSurfaceSprite first;
    TSurfaceSprite second;
    ASSERT_TRUE(spec_.LoadInto(first, u"data\\small.png"));
    ASSERT_TRUE(spec_.LoadInto(second, u"data\\sheet.png"));
    // Each load replaces the first sprite's picture: the one it showed before goes.
    for (int n = 0; n < 3; ++n) ASSERT_TRUE(spec_.LoadInto(first, u"data\\small.png;t"));
    // Five loads have succeeded, but two sprites show two pictures, so the ones they replaced must
    // be gone.
    EXPECT_EQ(TBitmap32::LiveCount(), live + 2);
    ASSERT_NE(first.GetBitmap(), nullptr);
    EXPECT_EQ(first.GetBitmap()->Width(), 4);
    ASSERT_NE(second.GetBitmap(), nullptr);
    EXPECT_EQ(second.GetBitmap()->Width(), 256);
    // A load that fails leaves the sprite, and the picture it shows, alone.
    EXPECT_FALSE(spec_.LoadInto(first, u"data\\none.png"));
    EXPECT_EQ(TBitmap32::LiveCount(), live + 2);
    EXPECT_EQ(first.GetBitmap()->Width(), 4);
}

TEST(ImageSpecWithoutManager, LoadsNothing) {
    // LoadInto is not handed a manager, so this test needs none to be registered. It would fail
    // here if a manager from an earlier test were still current.
    ASSERT_EQ(GetResourceManager(), nullptr);
    TImageSpec spec;
    TSurfaceSprite sprite;
    EXPECT_FALSE(spec.LoadInto(sprite, u"data\\small.png"));
}

}  // namespace
