/*
 * Checks conversion between ANSI byte strings and UTF-16. The first tests compare the built-in
 * Shift-JIS table with one built from iconv and run the byte class rules over all 256 values. The
 * rest go through the active code page, a setting that outlives each call: SetAnsiCodePage changes
 * what later Ansi calls answer, so those tests share a fixture that restores the default.
 */
#include "platform/text/codepage.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace platform;

namespace {

// The checked-in table must be exactly what the generator derives from iconv today.
TEST(CodePageTest, CheckedInShiftJisTableMatchesIconv) {
    std::array<char16_t, 256> singles{};
    std::vector<SjisPair> pairs;
    ASSERT_TRUE(BuildSjisTableFromIconv(singles, pairs));
    // Must stop here on a mismatch: the loop below indexes pairs up to kSjisPairCount.
    ASSERT_EQ(pairs.size(), kSjisPairCount);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(singles[i], kSjisSingleBytes[i]) << i;
    for (size_t i = 0; i < kSjisPairCount; ++i) {
        ASSERT_EQ(pairs[i].code, kSjisPairs[i].code) << i;
        ASSERT_EQ(pairs[i].unit, kSjisPairs[i].unit) << i;
    }
    EXPECT_TRUE(std::is_sorted(kSjisPairs, kSjisPairs + kSjisPairCount,
                               [](const SjisPair& a, const SjisPair& b) { return a.code < b.code; }));
    // Lead bytes 0xF0 to 0xF9 are the user-defined area of code page 932 and get no entries.
    EXPECT_TRUE(std::none_of(kSjisPairs, kSjisPairs + kSjisPairCount,
                             [](const SjisPair& p) { return p.code >= 0xF000 && p.code < 0xFA00; }));
    EXPECT_EQ(kSjisSingleBytes[0x80], u'?');
    // 0xFFFF, never a Unicode character, marks bytes that mean nothing alone, lead bytes included.
    for (int b : {0xA0, 0xFD, 0xFE, 0xFF, 0x81, 0x9F, 0xE0, 0xFC})
        EXPECT_EQ(kSjisSingleBytes[b], 0xFFFF) << b;
    // Half-width katakana run in step from 0xA1 = U+FF61, so 0xB1 is 0x10 further on.
    EXPECT_EQ(kSjisSingleBytes[0xB1], u'\uFF71');
}

TEST(CodePageTest, ShiftJisByteClasses) {
    for (int b = 0; b < 256; ++b) {
        bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        bool trail = (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
        EXPECT_EQ(IsSjisLeadByte(static_cast<uint8_t>(b)), lead) << b;
        EXPECT_EQ(IsSjisTrailByte(static_cast<uint8_t>(b)), trail) << b;
    }
}

class AnsiCodePageTest : public ::testing::Test {
  protected:
    // Runs even when an ASSERT ends the test early.
    void TearDown() override { SetAnsiCodePage(kDefaultAnsiCodePage); }
};

TEST_F(AnsiCodePageTest, DefaultsToShiftJis) {
    EXPECT_EQ(AnsiCodePage(), 932u);
    for (int b = 0; b < 256; ++b) {
        bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        EXPECT_EQ(IsAnsiLeadByte(static_cast<uint8_t>(b)), lead) << b;
    }
    EXPECT_TRUE(IsAnsiTrailByte(0x40));
    EXPECT_FALSE(IsAnsiTrailByte(0x7F));
    // The literal is split because \xA0A would be read as one hex escape.
    EXPECT_EQ(AnsiToUtf16("\x82\xA0"
                          "A"),
              u"\u3042A");
    // A lead byte at the end stands alone and has no character; an unmappable pair gives one square.
    EXPECT_EQ(AnsiToUtf16("A\x82"), u"A\u25A1");
    EXPECT_EQ(AnsiToUtf16("A\x82", 0), u"A");
    // The explicit length carries the zero byte through.
    EXPECT_EQ(AnsiToUtf16(std::string("a\0b", 3)), std::u16string(u"a\0b", 3));
    EXPECT_EQ(Utf16ToAnsi(u"\u3042x\u0E01"), "\x82\xA0x?");
    EXPECT_EQ(Utf16ToAnsi(u"\u2252"), "\x81\xE0");

    char16_t unit = 0;
    ASSERT_TRUE(AnsiDecodeChar(0x82A0, true, unit));
    EXPECT_EQ(unit, u'\u3042');
    // 0x00 is no trail byte, so the decode fails.
    EXPECT_FALSE(AnsiDecodeChar(0x8200, true, unit));
    EXPECT_EQ(AnsiEncodeChar(u'\u3042').code, 0x82A0);
    EXPECT_EQ(AnsiEncodeChar(u'\u3042').length, 2);
    // Length 0 reports an unmappable character, where Utf16ToAnsi writes '?'.
    EXPECT_EQ(AnsiEncodeChar(u'\u0E01').length, 0);
}

TEST_F(AnsiCodePageTest, OtherCodePagesThroughIconv) {
    // A refused page leaves the active one in place.
    EXPECT_FALSE(SetAnsiCodePage(65001));
    EXPECT_FALSE(SetAnsiCodePage(99999));
    EXPECT_EQ(AnsiCodePage(), 932u);

    ASSERT_TRUE(SetAnsiCodePage(1252));
    EXPECT_FALSE(IsAnsiLeadByte(0x81));
    EXPECT_EQ(Utf16ToAnsi(u"caf\u00E9"), "caf\xE9");
    EXPECT_EQ(AnsiToUtf16("caf\xE9"), u"caf\u00E9");

    ASSERT_TRUE(SetAnsiCodePage(950));
    EXPECT_TRUE(IsAnsiLeadByte(0xA4));
    // 0x40 alone is '@'; after lead byte 0xA4 it is a trail byte.
    EXPECT_EQ(AnsiToUtf16("\xA4\x40"), u"\u4E00");
    EXPECT_EQ(Utf16ToAnsi(u"\u4E00"), "\xA4\x40");
}

}  // namespace
