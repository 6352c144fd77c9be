/*
 * Loads sprite definitions from text files and checks what is accepted, how counts, chips, steps
 * and texture names are read, and what a refused or repeated load leaves behind. Most tests
 * describe a definition as an SpdFixture, which is rendered into a temporary game folder and read
 * back through data_; a few write the bytes themselves where the encoding or the order of lines
 * matters. The resource manager needs its filter and base folder before any load, since texture
 * names are resolved against that folder. Textures have different widths, so a test can tell from
 * Width() which file ended up in a slot.
 */
#include "graphics/sprites/spd_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/pictures/png_filter.h"
#include "graphics/pixels/bitmap32.h"
#include "graphics/resources/resource_manager.h"
#include "graphics/sprites/texture_set.h"
#include "platform/text/text.h"
#include "tests/support/picture_fixtures.h"
#include "tests/support/temp_folder.h"
#include "tests/support/utf16_text.h"
#include "tools/sprite_data/spd_writer.h"

namespace {

// A game folder (the file manager's base folder) with textures of distinct sizes, a picture just
// outside it, and the definitions the tests write there.
class SpdDataTest : public testing::Test {
  protected:
    // The base folder is game, one level below the temporary folder, so outside.png really exists
    // but can be reached only by climbing out. The widths 4, 8, 3 and 5 identify t0, t1, beside
    // and outside.
    void SetUp() override {
        files_.AddFilter(std::make_unique<TPngFilter>());
        files_.SetBaseFolder(folder_.Win(u"game"));
        folder_.WriteHost("game/t0.png", fixtures::GreyPng(4, 2, 0x80));
        folder_.WriteHost("game/t1.png", fixtures::GreyPng(8, 4, 0x80));
        folder_.WriteHost("game/sub/beside.png", fixtures::GreyPng(3, 3, 0x80));
        folder_.WriteHost("outside.png", fixtures::GreyPng(5, 5, 0x80));
    }

    // Takes a host path with forward slashes, relative to the game folder, while the names given
    // to the loader use backslashes.
    void Write(std::string_view relative, const SpdFixture& fixture) {
        folder_.WriteHost("game/" + std::string(relative), RenderSpdFile(fixture));
    }
    // Writes the fixture as game\a.spd and loads it with the test's texture set.
    bool LoadFixture(const SpdFixture& fixture) {
        Write("a.spd", fixture);
        return data_.LoadWithTextureSet(u"a.spd", &set_);
    }

    // Members are destroyed in reverse order, so data_ goes before the set_ it points to, and both
    // go before the manager and the folder. Keep this order when adding members.
    TempFolder folder_;
    TResourceManager files_;
    TTextureSet set_;
    TSpdData data_;
};

// Index 0 is the 4 pixel wide texture and index 1 the 8 pixel wide one; the tests below rely on
// that order.
SpdFixture TwoTextures() {
    SpdFixture fixture;
    fixture.textures = {u"t0.png", u"t1.png"};
    return fixture;
}

TEST_F(SpdDataTest, OnlyUtf16WithTheMarkLoads) {
    const std::u16string text = RenderSpdText(TwoTextures());
    const std::string utf8 = platform::Utf16ToUtf8(text);
    // Dropping the first two bytes removes the byte order mark and leaves the UTF-16 text itself
    // intact, so a refusal of this file can only be due to the missing mark.
    std::string noMark = RenderSpdFile(TwoTextures()).substr(2);

    folder_.WriteHost("game/utf8.spd", utf8);
    folder_.WriteHost("game/utf8bom.spd", "\xEF\xBB\xBF" + utf8);
    folder_.WriteHost("game/nomark.spd", noMark);
    for (const char16_t* name : {u"utf8.spd", u"utf8bom.spd", u"nomark.spd", u"missing.spd"}) {
        EXPECT_FALSE(data_.LoadWithTextureSet(name, &set_)) << platform::Utf16ToUtf8(name);
        EXPECT_EQ(data_.GetTextureCount(), 0u);
    }
    // The same definition loads once it has the right encoding, which shows that the refusals
    // above were not caused by its content.
    EXPECT_TRUE(LoadFixture(TwoTextures()));
    ASSERT_EQ(data_.GetTextureCount(), 2u);
    ASSERT_NE(data_.GetTexture(1), nullptr);
    EXPECT_EQ(data_.GetTexture(1)->Width(), 8);
    EXPECT_EQ(data_.GetName(), u"a.spd");
    // Four bytes are counted per pixel: 4 * 2 = 8 and 8 * 4 = 32 pixels, together 40, give 160
    // bytes.
    EXPECT_EQ(data_.GetTextureBytes(), uint32_t{(4 * 2 + 8 * 4) * 4});
}

TEST_F(SpdDataTest, KindMustBeExactlyWsdAndARefusalChangesNothing) {
    // A good load comes first so that a refusal has something to destroy. The bad files hold one
    // texture and three characters, so a partial load would turn the counts 2 and 0 into 1 and 3.
    ASSERT_TRUE(LoadFixture(TwoTextures()));
    // The comparison is exact: neither lower case nor a blank on either side is accepted.
    for (const char16_t* kind : {u"wsd", u"WSD ", u" WSD", u""}) {
        SpdFixture fixture;
        fixture.kind = kind;
        fixture.textures = {u"t0.png"};
        fixture.characters.resize(3);
        Write("bad.spd", fixture);
        EXPECT_FALSE(data_.Load(u"bad.spd")) << '"' << platform::Utf16ToUtf8(kind) << '"';
        EXPECT_EQ(data_.GetTextureCount(), 2u);
        EXPECT_EQ(data_.GetCharacterCount(), 0u);
    }
}

TEST_F(SpdDataTest, CountsReadAsIntegersWithBase0) {
    SpdFixture fixture;
    // Sixteen names cover the largest count in the table, so the written numTexture decides the
    // result and not the length of the list.
    for (int n = 0; n < 16; ++n) fixture.textures.push_back(u"t0.png");
    struct Case {
        const char16_t* written;
        size_t expected;
    };
    // A leading 0 means octal, so 010 is 8, and 0x10 is 16. Reading stops at the first character
    // that is no digit, so 3abc gives 3 and abc gives 0. A negative count becomes 0, and the load
    // still succeeds with an empty list.
    for (const Case& c :
         {Case{u"010", 8}, Case{u"0x10", 16}, Case{u"3abc", 3}, Case{u"-4", 0}, Case{u"abc", 0}}) {
        fixture.numTexture = c.written;
        ASSERT_TRUE(LoadFixture(fixture));
        EXPECT_EQ(data_.GetTextureCount(), c.expected) << platform::Utf16ToUtf8(c.written);
    }
}

TEST_F(SpdDataTest, CountsAreExactWhereverTheNumberedKeysStand) {
    // Fourteen lines, written out as they stand in the file (no line end after the last). The counts
    // are larger than the line count, and the keys of the last texture, character and animation
    // stand early: "File15" on line 7.
    const std::u16string lines[] = {
        u"[FileInfo]",      u"kind=WSD",   u"numTexture=0x10",      u"numCharactor=20",
        u"numAnimation=18", u"[Texture]",  u"File15=t1.png",        u"File0=t0.png",
        u"[Charactor_19]",  u"numChip=16", u"Chip0=15,1,2,0,0,8,4", u"[Animation_17]",
        u"Step0=time,2,19", u"Step1=end",
    };
    std::u16string text;
    // The line break is put in front of a line as soon as text holds something, which is what
    // leaves the last line without one.
    for (const std::u16string& line : lines) text += (text.empty() ? u"" : u"\r\n") + line;
    folder_.WriteHost("game/hand.spd", Utf16LeBytes(text));
    ASSERT_TRUE(data_.LoadWithTextureSet(u"hand.spd", &set_));

    ASSERT_EQ(data_.GetTextureCount(), 16u);
    ASSERT_NE(data_.GetTexture(0), nullptr);
    EXPECT_EQ(data_.GetTexture(0)->Width(), 4);
    // The count alone creates the slots: 1 to 14 have no File key and stay null, without shifting
    // index 15.
    for (size_t n = 1; n < 15; ++n) EXPECT_EQ(data_.GetTexture(n), nullptr) << n;
    ASSERT_NE(data_.GetTexture(15), nullptr);
    EXPECT_EQ(data_.GetTexture(15)->Width(), 8);

    ASSERT_EQ(data_.GetCharacterCount(), 20u);
    const auto& chips = data_.GetCharacter(19).GetChips();
    ASSERT_EQ(chips.size(), 16u);
    // Chip0=15,1,2,0,0,8,4 reads as texture 15, position (1, 2), source corner (0, 0), width 8 and
    // height 4.
    EXPECT_EQ(chips[0].GetBitmap(), data_.GetTexture(15));
    EXPECT_EQ(chips[0].GetPosition(), TPoint(1, 2));
    EXPECT_EQ(chips[0].GetSrcRect(), TRect::FromEdges(0, 0, 8, 4));
    // Chip 1 has no line of its own but exists because numChip is 16.
    EXPECT_EQ(chips[1].GetBitmap(), nullptr);
    EXPECT_TRUE(data_.GetCharacter(18).GetChips().empty());

    ASSERT_EQ(data_.GetAnimationCount(), 18u);
    const TSpdStepList& steps = data_.GetAnimation(17);
    ASSERT_EQ(TSpdData::GetStepCount(steps), 2u);
    // In time,2,19 the first number is the ticks and the second the character, hence number 19.
    EXPECT_EQ(steps[0].opcode, TSpdStep::kTime);
    EXPECT_EQ(steps[0].number, 19);
    EXPECT_EQ(steps[1].opcode, TSpdStep::kEnd);
}

TEST_F(SpdDataTest, HostileCountsStopAtAMemoryCeiling) {
    SpdFixture fixture;
    fixture.textures = {u"t0.png"};
    // The three list counts exceed the limit in different notations, and the animation count does
    // not even fit in 32 bits. Each is cut to kMaxCount, and the load goes on instead of failing.
    fixture.numTexture = u"0x7fffffff";
    fixture.numCharactor = u"2147483647";
    fixture.numAnimation = u"99999999999";
    fixture.characters.resize(2);
    fixture.characters[0].numChip = u"0x7fffffff";
    fixture.characters[1].numChip = u"0x7fffffff";
    fixture.characters[0].chips = {SpdChipValue(0, 0, 0, 0, 0, 4, 2)};
    ASSERT_TRUE(LoadFixture(fixture));
    EXPECT_EQ(data_.GetTextureCount(), TSpdData::kMaxCount);
    EXPECT_EQ(data_.GetCharacterCount(), TSpdData::kMaxCount);
    EXPECT_EQ(data_.GetAnimationCount(), TSpdData::kMaxCount);
    // kMaxChips limits the sum over the whole file, not one character. Two characters ask for
    // 0x7fffffff chips each, and together they get exactly kMaxChips.
    size_t chips = 0;
    for (size_t n = 0; n < data_.GetCharacterCount(); ++n) chips += data_.GetCharacter(n).GetChips().size();
    EXPECT_EQ(chips, TSpdData::kMaxChips);
    // What the file does describe is still read.
    EXPECT_NE(data_.GetTexture(0), nullptr);
    EXPECT_EQ(data_.GetCharacter(0).GetChips().at(0).GetBitmap(), data_.GetTexture(0));
}

TEST_F(SpdDataTest, ChipsTakeTextureSourceAndPosition) {
    SpdFixture fixture = TwoTextures();
    fixture.characters.resize(4);
    // Blanks after the commas are harmless; pieces after the seventh are ignored.
    fixture.characters[0].chips = {u"1, 10, 20, 2, 1, 5, 3", u"0,-3,-4,0,0,4,2,99"};
    // Six numbers end the character's chips: the complete Chip1 is never read.
    fixture.characters[1].chips = {u"1,10,20,0,0,8", SpdChipValue(1, 1, 1, 0, 0, 8, 4)};
    // Texture indices outside the list leave their chips default; the chips after them are read.
    fixture.characters[2].chips = {SpdChipValue(2, 5, 5, 0, 0, 1, 1), SpdChipValue(-1, 5, 5, 0, 0, 1, 1),
                                   SpdChipValue(0, 7, 8, 0, 0, 4, 2)};
    // numChip beyond the chip lines: the rest stay default. Far-off numbers are held to int32.
    fixture.characters[3].chips = {SpdChipValue(0, 1, 2, 0, 0, 4, 2),
                                   u"0,2147483647,-2147483648,2147483647,2147483647,9,9"};
    fixture.characters[3].numChip = u"3";
    ASSERT_TRUE(LoadFixture(fixture));
    ASSERT_EQ(data_.GetCharacterCount(), 4u);

    const auto& first = data_.GetCharacter(0).GetChips();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].GetBitmap(), data_.GetTexture(1));
    EXPECT_EQ(first[0].GetPosition(), TPoint(10, 20));
    // The last two numbers are a size, not a corner: 2 + 5 = 7 and 1 + 3 = 4 give the right and
    // bottom edges.
    EXPECT_EQ(first[0].GetSrcRect(), TRect::FromEdges(2, 1, 7, 4));
    EXPECT_EQ(first[1].GetPosition(), TPoint(-3, -4));
    // The rectangle is the union of both chips: the first covers (10, 20) to (15, 23), the second
    // (-3, -4) to (1, -2).
    EXPECT_EQ(data_.GetCharacter(0).GetLocalRect(), TRect::FromEdges(-3, -4, 15, 23));

    const auto& second = data_.GetCharacter(1).GetChips();
    // Both slots exist although no chip was read: a line that is too short ends the reading but
    // does not shrink the list.
    ASSERT_EQ(second.size(), 2u);
    for (const TChipSprite& chip : second) {
        EXPECT_EQ(chip.GetBitmap(), nullptr);
        EXPECT_EQ(chip.GetPosition(), TPoint(0, 0));
    }

    const auto& third = data_.GetCharacter(2).GetChips();
    ASSERT_EQ(third.size(), 3u);
    EXPECT_EQ(third[0].GetBitmap(), nullptr);
    EXPECT_EQ(third[1].GetBitmap(), nullptr);
    EXPECT_EQ(third[2].GetBitmap(), data_.GetTexture(0));
    EXPECT_EQ(third[2].GetPosition(), TPoint(7, 8));

    const auto& fourth = data_.GetCharacter(3).GetChips();
    ASSERT_EQ(fourth.size(), 3u);
    EXPECT_NE(fourth[0].GetBitmap(), nullptr);
    EXPECT_EQ(fourth[1].GetPosition(), TPoint(2147483647, -2147483648));
    // Left 2147483647 plus width 9 would overflow, so the right edge stays at the int32 maximum
    // instead of wrapping to a negative number.
    EXPECT_EQ(fourth[1].GetSrcRect().right, 2147483647);
    EXPECT_EQ(fourth[2].GetBitmap(), nullptr);
    // The union with the far chip must keep its extreme top edge as well, without wrapping.
    const TRect far = data_.GetCharacter(3).GetLocalRect();
    EXPECT_EQ(far.top, -2147483648);
}

TEST_F(SpdDataTest, StepWordsAndTheirNumbers) {
    // The expected opcodes are plain numbers, so the table fixes the values themselves and not
    // just the names in TSpdStep. The defaults let a dropped word be written with its first two
    // fields only.
    struct Case {
        const char16_t* written;
        bool kept;
        int32_t opcode = 0, ticks = 0, number = 0;
        float zoomX = 0, zoomY = 0;
    };
    // Columns are text, kept, opcode, ticks, number, zoomX and zoomY. The place of the ticks
    // differs by word: time has them first, blend and zoom last. Zoom numbers are thousandths, so
    // 1500 becomes 1.5. For flag the second number selects the opcode: 9 when it is 7, 10 when it
    // is 0.
    const Case cases[] = {
        {u"end", true, 0, 0, 0, 0, 0},
        {u"pause", true, 1, 0, 0, 0, 0},
        {u"time,3,2", true, 2, 3, 2, 0, 0},
        {u"time, 010, 0x1", true, 2, 8, 1, 0, 0},
        {u"mark", true, 3, 0, 0, 0, 0},
        {u"until", true, 4, 0, 0, 0, 0},
        {u"for,3", true, 5, 0, 3, 0, 0},
        {u"next", true, 6, 0, 0, 0, 0},
        {u"hide", true, 7, 0, 0, 0, 0},
        {u"show", true, 8, 0, 0, 0, 0},
        {u"flag,3,7", true, 9, 0, 3, 0, 0},
        {u"flag,3,0", true, 10, 0, 3, 0, 0},
        {u"blend,128,4", true, 11, 4, 128, 0, 0},
        {u"zoom,1500,500,20", true, 14, 20, 0, 1.5f, 0.5f},
        {u"Time,5,0", false},
        {u" end", false},
        {u"end ", false},
        {u"wait,1", false},
        // Words short of their numbers are dropped rather than read past the list.
        {u"time,3", false},
        {u"for", false},
        {u"flag,3", false},
        {u"blend,128", false},
        {u"zoom,1000,1000", false},
    };
    for (const Case& c : cases) {
        SpdFixture fixture;
        fixture.animations.resize(1);
        // The show after the tested word reveals what happened to it. A kept word gives two steps;
        // a dropped one gives one step with show at index 0, so a bad word neither leaves a gap
        // nor ends the animation.
        fixture.animations[0].steps = {c.written, u"show"};
        ASSERT_TRUE(LoadFixture(fixture));
        const TSpdStepList& steps = data_.GetAnimation(0);
        const std::string label = platform::Utf16ToUtf8(c.written);
        if (!c.kept) {
            ASSERT_EQ(TSpdData::GetStepCount(steps), 1u) << label;
            EXPECT_EQ(steps[0].opcode, TSpdStep::kShow) << label;
            continue;
        }
        ASSERT_EQ(TSpdData::GetStepCount(steps), 2u) << label;
        EXPECT_EQ(steps[0].opcode, c.opcode) << label;
        EXPECT_EQ(steps[0].ticks, c.ticks) << label;
        EXPECT_EQ(steps[0].number, c.number) << label;
        EXPECT_FLOAT_EQ(steps[0].zoomX, c.zoomX) << label;
        EXPECT_FLOAT_EQ(steps[0].zoomY, c.zoomY) << label;
    }
}

TEST_F(SpdDataTest, AnimationsEndAtTheirFirstMissingStep) {
    SpdFixture fixture;
    fixture.animations.resize(11);
    fixture.animations[0].steps = {u"time,1,0", u"time,1,1"};
    fixture.animations[0].comment = u"walk";
    // Step2 is missing, so Step3 is never read.
    fixture.extraLines = {u"[Animation_0]", u"Step3=end"};
    // Animation 9 has no Step2, but section 10 has Step2 and Step3. A search running on past its
    // own section would count 4 steps here instead of 2.
    fixture.animations[9].steps = {u"time,1,0", u"time,1,1"};
    fixture.animations[10].steps = {u"time,1,0", u"time,1,1", u"time,1,2", u"end"};
    ASSERT_TRUE(LoadFixture(fixture));
    ASSERT_EQ(data_.GetAnimationCount(), 11u);
    EXPECT_EQ(TSpdData::GetStepCount(data_.GetAnimation(0)), 2u);
    // The keys of [Animation_10] that follow are not taken for animation 9.
    EXPECT_EQ(TSpdData::GetStepCount(data_.GetAnimation(9)), 2u);
    EXPECT_EQ(TSpdData::GetStepCount(data_.GetAnimation(10)), 4u);
    // Animations without any step keep their place in the list and are simply empty.
    EXPECT_EQ(TSpdData::GetStepCount(data_.GetAnimation(5)), 0u);
}

TEST_F(SpdDataTest, TextureNamesStayInsideTheGameFolders) {
    SpdFixture fixture;
    const std::u16string absolute = folder_.Win(u"game\\t0.png");
    // The first five names climb out of the game folder, are absolute, or start from a drive or a
    // root. The others are plain names, one with an option after a semicolon, one missing file,
    // and one that climbs only as far as the base folder.
    fixture.textures = {u"..\\outside.png",          absolute,  u"C:t0.png",          u"\\t0.png",
                        u"sub\\..\\..\\outside.png", u"t0.png", u"sub\\beside.png;t", u"missing.png",
                        u"sub\\..\\t0.png"};
    ASSERT_TRUE(LoadFixture(fixture));
    ASSERT_EQ(data_.GetTextureCount(), 9u);
    // The file outside.png exists, so null at index 0 and 4 comes from refusing the name, not from
    // a missing file.
    for (size_t n = 0; n < 5; ++n) EXPECT_EQ(data_.GetTexture(n), nullptr) << n;
    EXPECT_NE(data_.GetTexture(5), nullptr);
    EXPECT_NE(data_.GetTexture(6), nullptr);
    EXPECT_EQ(data_.GetTexture(7), nullptr);
    EXPECT_NE(data_.GetTexture(8), nullptr);  // climbs, but stays inside the game
}

TEST_F(SpdDataTest, TexturesResolveFromTheBaseFolderNotBesideTheFile) {
    // The file lies in sub; its texture names are the game's names.
    SpdFixture fixture;
    fixture.textures = {u"beside.png", u"t1.png", u"sub\\beside.png", u"sub\\..\\t0.png"};
    Write("sub/b.spd", fixture);
    // This leftover folder must have no effect. If the load kept it, t1.png would be looked for
    // under elsewhere and come back null.
    set_.SetBaseFolder(u"elsewhere");
    ASSERT_TRUE(data_.LoadWithTextureSet(u"sub\\b.spd", &set_));
    ASSERT_EQ(data_.GetTextureCount(), 4u);
    // Although beside.png lies in the same folder as the definition, the plain name means
    // game\beside.png, which does not exist.
    EXPECT_EQ(data_.GetTexture(0), nullptr);
    ASSERT_NE(data_.GetTexture(1), nullptr);
    EXPECT_EQ(data_.GetTexture(1)->Width(), 8);
    ASSERT_NE(data_.GetTexture(2), nullptr);
    EXPECT_EQ(data_.GetTexture(2)->Width(), 3);
    ASSERT_NE(data_.GetTexture(3), nullptr);
    EXPECT_EQ(data_.GetTexture(3)->Width(), 4);
    // The attached set's base folder is the one the loads set: the empty folder.
    EXPECT_EQ(set_.GetBaseFolder(), u"");
}

TEST_F(SpdDataTest, ClearEmptiesTheListsAndKeepsTheTextureSet) {
    SpdFixture fixture = TwoTextures();
    fixture.characters.resize(2);
    fixture.animations.resize(1);
    ASSERT_TRUE(LoadFixture(fixture));
    data_.Clear();
    EXPECT_EQ(data_.GetTextureCount(), 0u);
    EXPECT_EQ(data_.GetCharacterCount(), 0u);
    EXPECT_EQ(data_.GetAnimationCount(), 0u);
    EXPECT_TRUE(data_.GetName().empty());
    // The set stays attached, so a later load can still resolve textures without attaching it
    // again.
    EXPECT_EQ(data_.GetTextureSet(), &set_);
    EXPECT_EQ(data_.GetTextureBytes(), 0u);
    // Loading again replaces what a previous load left.
    ASSERT_TRUE(LoadFixture(fixture));
    // The second definition has no characters, so any of the two from the load before would show
    // up in the count.
    ASSERT_TRUE(LoadFixture(TwoTextures()));
    EXPECT_EQ(data_.GetCharacterCount(), 0u);
    EXPECT_EQ(data_.GetTextureCount(), 2u);
}

TEST_F(SpdDataTest, WithoutATextureSetTexturesAreNull) {
    Write("a.spd", TwoTextures());
    // The load succeeds without a set: the list gets its two slots, but no picture is loaded and
    // no bytes are counted.
    ASSERT_TRUE(data_.Load(u"a.spd"));
    ASSERT_EQ(data_.GetTextureCount(), 2u);
    EXPECT_EQ(data_.GetTexture(0), nullptr);
    EXPECT_EQ(data_.GetTextureBytes(), 0u);
}

}  // namespace
