/*
 * Runs tables of inputs through the platform text functions and compares the results with fixed
 * expectations. It covers printf-style formatting, number parsing, ASCII case-insensitive
 * comparison and conversion between UTF-8 and UTF-16. The tests share no state and need no setup,
 * so they can run in any order. Format strings and text are treated as data that may be malformed,
 * so many rows fix what happens on missing arguments, overflow or broken encodings.
 */
#include "platform/text/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

using platform::Format;
using platform::FormatArg;
using platform::FormatV;

// Comparing as UTF-8 lets a failure print readable text instead of a list of 16-bit numbers.
std::string Narrow(const std::u16string& text) {
    return platform::Utf16ToUtf8(text);
}

TEST(TextFormat, Conversions) {
    struct Case {
        std::u16string got;
        std::u16string want;
    };
    const std::u16string japanese = u"アプリケーション";
    const Case cases[] = {
        {Format(u"%04x", 0x1A), u"001a"},
        {Format(u"%x", 0x2002001), u"2002001"},
        {Format(u"%X", 0xBEEF), u"BEEF"},
        {Format(u"%x", -1), u"ffffffff"},
        {Format(u"%d", -42), u"-42"},
        {Format(u"%i|%u", 7, 4000000000u), u"7|4000000000"},
        {Format(u"%u", -1), u"4294967295"},
        {Format(u"%5d|%-5d|%05d", 42, 42, -42), u"   42|42   |-0042"},
        {Format(u"%+d % d %+d", 5, 5, -5), u"+5  5 -5"},
        {Format(u"%.3d|%8.3d|%08.3d", 7, 7, 7), u"007|     007|     007"},
        {Format(u"%.0d|", 0), u"|"},
        {Format(u"%#x %#o %#x", 255, 8, 0), u"0xff 010 0"},
        {Format(u"%o", 8), u"10"},
        {Format(u"%*d|%-*d|%.*d", 4, 1, 3, 2, 2, 3), u"   1|2  |03"},
        {Format(u"%*d", -4, 1), u"1   "},
        {Format(u"%s!", japanese), u"アプリケーション!"},
        {Format(u"%ls|%S|%hs", u"wide", "narrow", "h"), u"wide|narrow|h"},
        {Format(u"%5s|%-5s|%.2s", u"ab", u"ab", u"abcdef"), u"   ab|ab   |ab"},
        {Format(u"%c%c", u'ア', 65), u"アA"},
        {Format(u"%%d %d%%", 3), u"%d 3%"},
        {Format(u"%lld %I64d %I64x", 9000000000LL, -9000000000LL, 0x123456789ALL),
         u"9000000000 -9000000000 123456789a"},
        {Format(u"%hd %hu", 70000, 70000), u"4464 4464"},
        {Format(u"%ld", 2147483648LL), u"-2147483648"},
        {Format(u"%.2f|%e|%g", 3.14159, 1.5, 0.0001), u"3.14|1.500000e+00|0.0001"},
        {Format(u"%8.3f|%-8.1f|", -2.5, 2.25), u"  -2.500|2.2     |"},
        {Format(u"%p", 0x1234u), u"00001234"},
        {Format(u"error %04x: %s", 0x100a, u""), u"error 100a: "},
    };
    for (const Case& c : cases) EXPECT_EQ(Narrow(c.got), Narrow(c.want));
}

TEST(TextFormat, FormatsFromDataNeverReadPastArguments) {
    struct Case {
        std::u16string got;
        std::u16string want;
    };
    // In the "%*d" row the star takes the single argument 5 as its width, which leaves none for
    // the conversion, so not even the padding is printed. In "%d %d %d" the two spaces are literal
    // text and stay.
    const Case cases[] = {
        // A conversion without an argument prints nothing (no padding either).
        {Format(u"a%sb%dc%5xd"), u"abcd"},
        {Format(u"%d %d %d", 1), u"1  "},
        {Format(u"%s %s", u"x"), u"x "},
        {Format(u"%*d", 5), u""},
        // Mismatched arguments are converted, never misread.
        {Format(u"%s", 42), u"42"},
        {Format(u"%s", -7), u"-7"},
        {Format(u"%d|%x", u"text", u"text"), u"0|0"},
        {Format(u"%f", 2), u"2.000000"},
        {Format(u"%d", 3.9), u"3"},
        // Unknown conversions and a lone '%' stay as written; %n writes nothing anywhere.
        {Format(u"%y %n %", 1), u"%y %n %"},
        {Format(u"100%"), u"100%"},
        {Format(u"%-"), u"%-"},
        // Text stops at an embedded NUL as a C string would.
        {Format(u"[%s]", std::u16string(u"ab\0cd", 5)), u"[ab]"},
        {Format(u"[%c]", 0), u"[]"},
    };
    for (const Case& c : cases) EXPECT_EQ(Narrow(c.got), Narrow(c.want));
}

TEST(TextFormat, HugeWidthFromDataIsBounded) {
    const std::u16string out = Format(u"%999999999999d", 1);
    // The width is cut to about a million units instead of being allocated as asked or overflowing
    // an int. Padding still goes on the left, so the digit stays last.
    EXPECT_LE(out.size(), 1000001u);
    EXPECT_EQ(out.back(), u'1');
}

TEST(TextFormat, NoArgumentListAtAll) {
    // The three conversions find no argument and print nothing, while %% takes none and still
    // gives its percent sign.
    EXPECT_EQ(Narrow(FormatV(u"%s%d%c%%", {})), "%");
}

TEST(TextNumbers, WideToLong) {
    struct Case {
        std::u16string text;
        int base;
        int32_t value;
        // Index just past the last unit that was used, or 0 when no number was found, even if
        // blanks or a sign came first.
        size_t end;
    };
    // Base 0 picks the base from the prefix: "019" is octal, stops at the 9 and gives 1 with end
    // 2, and "0xg" uses just the "0". Values out of range stick at the 32-bit limits, yet the end
    // still passes the remaining digits, as in the row with 23 nines. 0xFFFFFFFF therefore gives
    // INT32_MAX and not -1. "zz" in base 36 is 35 * 36 + 35 = 1295. An invalid base such as 1
    // gives 0 and uses nothing.
    const Case cases[] = {
        {u"12abc", 10, 12, 2},
        {u"  \t-34", 10, -34, 6},
        {u"+7", 10, 7, 2},
        {u"0x1F", 0, 31, 4},
        {u"0X1f", 16, 31, 4},
        {u"1f", 16, 31, 2},
        {u"017", 0, 15, 3},
        {u"019", 0, 1, 2},
        {u"0", 0, 0, 1},
        {u"0xg", 0, 0, 1},
        {u"-0x10", 0, -16, 5},
        {u"abc", 10, 0, 0},
        {u"", 10, 0, 0},
        {u"-", 10, 0, 0},
        {u"2147483647", 10, INT32_MAX, 10},
        {u"2147483648", 10, INT32_MAX, 10},
        {u"99999999999999999999999", 10, INT32_MAX, 23},
        {u"-2147483648", 10, INT32_MIN, 11},
        {u"-2147483649", 10, INT32_MIN, 11},
        {u"0xFFFFFFFF", 0, INT32_MAX, 10},
        {u"１２", 10, 0, 0},  // full-width digits are not digits here
        {u"101", 2, 5, 3},
        {u"zz", 36, 1295, 2},
        {u"12", 1, 0, 0},
    };
    for (const Case& c : cases) {
        // No row expects 999, so a call that forgets to write the end is caught.
        size_t end = 999;
        EXPECT_EQ(platform::WideToLong(c.text, c.base, &end), c.value) << Narrow(c.text);
        EXPECT_EQ(end, c.end) << Narrow(c.text);
    }
    EXPECT_EQ(platform::WideToLong(u"55"), 55);
}

TEST(TextCompare, AsciiOnlyFolding) {
    EXPECT_EQ(platform::WideICompare(u"Data\\Main.Q8", u"data\\main.q8"), 0);
    EXPECT_LT(platform::WideICompare(u"abc", u"ABD"), 0);
    EXPECT_GT(platform::WideICompare(u"abcd", u"ABC"), 0);
    EXPECT_LT(platform::WideICompare(u"", u"a"), 0);
    // Folding is to lower case, so '_' (0x5F) sorts below letters as in the C library.
    EXPECT_LT(platform::WideICompare(u"_", u"A"), 0);
    // Non-ASCII letters are not folded.
    EXPECT_NE(platform::WideICompare(u"Ä", u"ä"), 0);
    EXPECT_NE(platform::WideICompare(u"Ａ", u"ａ"), 0);
    // The limit of 3 stops before 'd' meets 'x'; a limit of 4 reaches them. A limit beyond both
    // texts ends where they end.
    EXPECT_EQ(platform::WideNICompare(u"ABCdef", u"abcxyz", 3), 0);
    EXPECT_NE(platform::WideNICompare(u"ABCdef", u"abcxyz", 4), 0);
    EXPECT_EQ(platform::WideNICompare(u"ab", u"AB", 10), 0);
    EXPECT_EQ(platform::AsciiUpper(u'q'), u'Q');
    EXPECT_EQ(platform::AsciiLower(u'Q'), u'q');
    EXPECT_EQ(platform::AsciiUpper(u'ä'), u'ä');
}

TEST(TextUtf, RoundTripsAndMalformedInput) {
    const std::u16string samples[] = {u"",
                                      u"ascii",
                                      u"ゲームを終了します。",
                                      u"\U0001F600 pair",
                                      std::u16string(1, char16_t(0xD800)),
                                      std::u16string(1, char16_t(0xDFFF))};
    // Lone surrogates must survive the round trip too, so they are encoded as three bytes instead
    // of being replaced.
    for (const std::u16string& s : samples) EXPECT_EQ(platform::Utf8ToUtf16(platform::Utf16ToUtf8(s)), s);
    EXPECT_EQ(platform::Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xED\xA0\x80");
    EXPECT_EQ(platform::Utf16ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");

    struct Bad {
        std::string bytes;
        std::u16string want;
    };
    // A broken sequence gives one U+FFFD for the part that was valid so far: E3 81 is a proper
    // start and counts once. C0 can't start a sequence and 90 can't follow F4, so there each byte
    // is replaced separately. The literal "a\xFF" is split from "b" because b would be read as
    // another hex digit.
    const Bad bad[] = {
        {"a\xFF"
         "b",
         u"a\uFFFDb"},
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong
        {"\xE3\x81", u"\uFFFD"},                            // truncated at the end
        {"\xE3\x81z", u"\uFFFDz"},                          // truncated before ASCII
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {"\x80", u"\uFFFD"},
    };
    for (const Bad& b : bad) EXPECT_EQ(platform::Utf8ToUtf16(b.bytes), b.want);
}

}  // namespace
