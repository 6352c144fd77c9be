#include "foundation/core/text_encoding.h"

#include <gtest/gtest.h>

#include "platform/text/codepage.h"

namespace {

TEST(TextEncodingTest, ShiftJisCharacters) {
    struct Case {
        uint16_t code;
        char16_t unit;
    };
    const Case decode[] = {
        {0x0000, 0x0000}, {0x0041, u'A'},   {0x82A0, 0x3042}, {0xF040, 0x25A1}, {0x0080, u'?'},
        {0x00A0, 0x25A1}, {0x00FD, 0x25A1}, {0x00B1, 0xFF71}, {0x0082, 0x25A1}, {0x8790, 0x2252},
        {0x81E0, 0x2252}, {0xFC4B, 0x9ED1}, {0xFC4C, 0x25A1},
    };
    for (const auto& c : decode) EXPECT_EQ(SjisToUnicode(c.code), c.unit) << std::hex << c.code;
    const Case encode[] = {
        {0x0000, 0x0000}, {0x0041, u'A'},   {0x82A0, 0x3042}, {0x81E0, 0x2252},  // lowest duplicate wins
        {0x00B1, 0xFF71}, {0x81A0, 0x0E01}, {0x003F, u'?'},
    };
    for (const auto& c : encode)
        EXPECT_EQ(UnicodeToSjis(c.unit), c.code) << std::hex << static_cast<int>(c.unit);
}

TEST(TextEncodingTest, StringConversions) {
    EXPECT_EQ(SjisToWide("\x82\xA0\x41"), u"\u3042A");
    EXPECT_EQ(SjisToWide("\x82\xA0\x41", 1), u"\u25A1");  // a lead byte at the end of the count
    EXPECT_EQ(SjisToWide("\x82\x20x"), u"\u25A1 x");      // no valid trail: the next byte starts anew
    EXPECT_EQ(SjisToWide(std::string("a\0b", 3)), u"a");
    EXPECT_EQ(WideToSjis(u"\u3042A\u0E01"), "\x82\xA0\x41\x81\xA0");

    EXPECT_EQ(Utf8ToWide("\xE3\x81\x82"), u"\u3042");
    EXPECT_EQ(Utf8ToWide("\xF0\x9F\x98\x80z"), u" z");  // four bytes: one space, input past the sequence
    EXPECT_EQ(Utf8ToWide("\xC3\xA9"), u"\u00E9");
    EXPECT_EQ(WideToUtf8(u"\u00E9"), "\xC3\xA9");
    EXPECT_EQ(WideToUtf8(u"\xD83D"), "\xED\xA0\xBD");  // a lone surrogate as its own three bytes
    EXPECT_EQ(WideToUtf8(u"abc", 2), "ab");

    EXPECT_EQ(AnsiToWide("\x82\xA0x"), u"\u3042x");
    EXPECT_EQ(WideToAnsi(u"\u3042\u0E01"), "\x82\xA0?");
    EXPECT_EQ(AnsiCharToUnicode(0x82A0), u'\u3042');
    EXPECT_EQ(AnsiCharToUnicode(0x41), u'A');
    EXPECT_EQ(UnicodeToAnsiChar(u'\u3042'), 0x82A0);
    EXPECT_EQ(UnicodeToAnsiChar(u'\u0E01'), kUnmappedSjis);
    EXPECT_EQ(AnsiCharToUnicode(0), 0);
}

TEST(TextEncodingTest, Utf8Primitives) {
    EXPECT_EQ(Utf8Decode("\x80"), u' ');
    EXPECT_EQ(Utf8Decode("\xF8"), u' ');
    EXPECT_EQ(Utf8Decode("\xE3\x81"), static_cast<char16_t>(0x3040));  // missing byte reads as 0
    EXPECT_EQ(Utf8Next("\xE3\x81\x82x"), 3u);
    EXPECT_EQ(Utf8Next("\x41\x80\x80"), 3u);
    std::string out;
    AppendUtf8(out, 0x10000);
    EXPECT_TRUE(out.empty());
    AppendSjisChar(out, 0x82A0);
    AppendSjisChar(out, 0x0041);
    AppendSjisChar(out, 0x8220);  // not a pair: only the low byte
    EXPECT_EQ(out, "\x82\xA0\x41\x20");
}

// The buffer forms never write past the capacity they are given.
TEST(TextEncodingTest, BufferFormsRespectTheirCapacity) {
    char16_t wide[4];
    std::fill(std::begin(wide), std::end(wide), u'#');
    EXPECT_EQ(SjisToWide(wide, 3, "abcdef"), 2u);
    EXPECT_EQ(std::u16string(wide), u"ab");
    EXPECT_EQ(wide[3], u'#');
    EXPECT_EQ(Utf8ToWide(wide, 0, "abc"), 0u);
    EXPECT_EQ(wide[0], u'a');
    EXPECT_EQ(AnsiToWide(wide, 4, "\x82\xA0"), 1u);
    EXPECT_EQ(wide[0], u'\u3042');

    char narrow[5];
    std::fill(std::begin(narrow), std::end(narrow), '#');
    // Two characters of two bytes do not fit in 4 - 1 bytes: the second is left out whole.
    EXPECT_EQ(WideToSjis(narrow, 4, u"\u3042\u3044"), 2u);
    EXPECT_EQ(std::string(narrow), "\x82\xA0");
    EXPECT_EQ(narrow[4], '#');
    EXPECT_EQ(WideToUtf8(narrow, 4, u"a\u3042"), 1u);
    EXPECT_EQ(WideToAnsi(narrow, 5, u"ab\u3042c"), 4u);
    EXPECT_EQ(std::string(narrow), "ab\x82\xA0");

    char16_t full[3];
    EXPECT_EQ(ToFullWidthString(full, 3, u"abc"), 2u);
    EXPECT_EQ(std::u16string(full), u"ａｂ");
}

TEST(TextEncodingTest, FullWidth) {
    EXPECT_EQ(ToFullWidth(u'A'), u'\uFF21');
    EXPECT_EQ(ToFullWidth(u' '), u'\u3000');
    EXPECT_EQ(ToFullWidth(u'\uFF71'), u'\u30A2');
    EXPECT_EQ(ToFullWidth(u'\uFF61'), u'\u3002');
    EXPECT_EQ(ToFullWidth(u'\uFF9D'), u'\u30F3');
    EXPECT_EQ(ToFullWidth(u'\uFF9E'), u'\u2033');
    EXPECT_EQ(ToFullWidth(u'\uFF9F'), u'\u00B0');
    EXPECT_EQ(ToFullWidth(0x7F), 0x7F);
    EXPECT_EQ(ToFullWidth(u'\u3042'), u'\u3042');
    EXPECT_EQ(ToFullWidthString(u"A b\uFF76\u3042"), u"Ａ\u3000ｂ\u30AB\u3042");
}

TEST(TextEncodingTest, DoubleByteAwareNarrowStrings) {
    // 0x83 0x5C is one character whose trail byte happens to be a backslash.
    EXPECT_EQ(ReplaceMbcsChar("a\\\x83\x5C\\b", '\\', '/'), "a/\x83\x5C/b");
    EXPECT_EQ(ReplaceMbcsChar("\x82\xA0x\x82\xA0", 0x82A0, 'y'), "yxy");
    EXPECT_EQ(CopyMbcsString(std::string("ab\0c", 4)), "ab");

    char buffer[4] = "x";
    EXPECT_TRUE(AppendMbcsChar(buffer, 4, 0x82A0));
    EXPECT_EQ(std::string(buffer), "x\x82\xA0");
    EXPECT_FALSE(AppendMbcsChar(buffer, 4, 'z'));
    char copy[4];
    EXPECT_EQ(CopyMbcsString(copy, 4, "a\x82\xA0\x82\xA0"), 3u);
    EXPECT_EQ(CopyMbcsString(copy, 3, "a\x82\xA0"), 1u);  // the pair is not split
    EXPECT_EQ(std::string(copy), "a");
}

}  // namespace
