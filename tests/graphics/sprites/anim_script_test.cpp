/*
 * Checks how animation script text becomes a list of commands. The text is written as UTF-16LE,
 * parsed by TAsScript into a TAnimScript, and each command is turned back into a short line such
 * as "100 i [a] 5 6", so expected results read like scripts. Parsing returns the number of
 * commands, with 0 for a script that does not load. Further tests cover name sharing, token
 * length, replacing a loaded script, damaged text and the writer's quoting.
 */
#include "graphics/sprites/anim_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/core/stream.h"
#include "graphics/sprites/anim_object.h"
#include "platform/text/text.h"
#include "tools/sprite_data/anim_script_writer.h"

namespace {

// The script text as the parser reads it (UTF-16LE, the byte-order mark already consumed).
int32_t ParseText(TAnimScript& animation, std::u16string_view text) {
    // No final line end is added, so the text ends exactly as the test gives it and an unfinished
    // last line can be tested.
    const std::string bytes = TAnimScriptWriter().Line(text).SetFinalLineEnd(false).Bytes().substr(2);
    TMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()), kEncodingUtf16);
    TAsScript parser(animation);
    return parser.Parse(stream);
}

// One command as "time letter fields", image commands with their name.
std::string Describe(const TAnimScript& animation, const TAsCommand& command) {
    const std::string time = std::to_string(command.time) + " ";
    // The casts below rely on the type field naming the command's real class; they do no check at
    // run time.
    switch (command.type) {
        case kAsSize: {
            const auto& c = static_cast<const TAsSize&>(command);
            return time + "s " + std::to_string(c.width) + " " + std::to_string(c.height);
        }
        case kAsImage: {
            const auto& c = static_cast<const TAsImage&>(command);
            // A negative index marks an image without a name and must not be used to look one up.
            const std::string name =
                c.imageIndex < 0 ? "-" : platform::Utf16ToUtf8(animation.GetImageNames()[c.imageIndex]);
            return time + "i [" + name + "] " + std::to_string(c.x) + " " + std::to_string(c.y);
        }
        case kAsOffset: {
            const auto& c = static_cast<const TAsOffset&>(command);
            return time + "o " + std::to_string(c.dx) + " " + std::to_string(c.dy);
        }
        case kAsMove: {
            const auto& c = static_cast<const TAsMove&>(command);
            return time + "m " + std::to_string(c.dx) + " " + std::to_string(c.dy);
        }
        case kAsBlend:
            return time + "b " + std::to_string(static_cast<const TAsBlend&>(command).opacity);
        case kAsJump: {
            // The time is what the script asked for; the number after @ is the command index the
            // parser resolved it to.
            const auto& c = static_cast<const TAsJump&>(command);
            return time + "j " + std::to_string(c.targetTime) + " @" + std::to_string(c.targetLine);
        }
        case kAsBranch: {
            const auto& c = static_cast<const TAsBranch&>(command);
            // Selector and operator appear as their numeric values: x, y, b, r are 0 to 3, and >,
            // >=, <, <=, ==, != are 0 to 5. So "2000 f r < 30 0" reads back as "2000 f 3 2 30 0
            // @0".
            return time + "f " + std::to_string(c.selector) + " " + std::to_string(c.op) + " " +
                   std::to_string(c.value) + " " + std::to_string(c.targetTime) + " @" +
                   std::to_string(c.targetLine);
        }
        case kAsWait:
            return time + "w";
        default:
            return time + "?";
    }
}

std::vector<std::string> DescribeAll(const TAnimScript& animation) {
    std::vector<std::string> lines;
    for (const auto& command : animation.GetCommands()) lines.push_back(Describe(animation, *command));
    return lines;
}

struct FormatCase {
    const char* what;
    std::u16string text;
    std::vector<std::string> commands;
};

}  // namespace

TEST(AnimScriptFormat, LinesGiveTheseCommands) {
    // A jump goes to the first command, in list order, whose time is not below the target, and to
    // command 0 if there is none. With times 0, 1000, 500, 1500 a jump to 600 therefore gives @1.
    // A missing operand drops an offset or a branch, but an image or a size keeps 0 for it.
    // Operands are not taken from the next line.
    const FormatCase cases[] = {
        {"quoted name with a blank", u"100 i \"a b.png\" 10 20", {"100 i [a b.png] 10 20"}},
        {"whole command word", u"0 image bg 0 0", {"0 i [bg] 0 0"}},
        {"offset missing dy is dropped", u"250 o 5\n300 w", {"300 w"}},
        {"image without coordinates keeps 0, next line intact",
         u"250 i face\n300 b 128",
         {"250 i [face] 0 0", "300 b 128"}},
        {"image without a name", u"250 i\n260 w", {"250 i [-] 0 0", "260 w"}},
        {"hex reads as decimal", u"300 b 0x80", {"300 b 0"}},
        {"decimal opacity", u"300 b 128", {"300 b 128"}},
        {"number stops at the first non-digit", u"12ab w", {"12 w"}},
        {"jump to the second command", u"0 w\n500 w\n1000 j 500", {"0 w", "500 w", "1000 j 500 @1"}},
        {"jump between times goes to the next", u"0 w\n500 w\n1000 j 250", {"0 w", "500 w", "1000 j 250 @1"}},
        {"jump past the last time goes to the first", u"0 w\n100 j 5000", {"0 w", "100 j 5000 @0"}},
        {"times out of order: first in list order",
         u"0 w\n1000 w\n500 w\n1500 j 600",
         {"0 w", "1000 w", "500 w", "1500 j 600 @1"}},
        {"comment after a command", u"100 w ; comment", {"100 w"}},
        {"comment and blank lines", u"; head\n\n   \n0 w\n;tail", {"0 w"}},
        {"tokens after the operands are ignored", u"0 o 1 2 3 junk\n5 w", {"0 o 1 2", "5 w"}},
        {"CR LF line ends", u"0 m 3 -4\r\n10 w\r\n", {"0 m 3 -4", "10 w"}},
        {"last line without a line feed", u"0 w\n100 i a 5 6", {"0 w", "100 i [a] 5 6"}},
        {"branch on random", u"0 w\n2000 f r < 30 0", {"0 w", "2000 f 3 2 30 0 @0"}},
        {"branch selector by its first letter", u"0 f xpos >= 100 0", {"0 f 0 1 100 0 @0"}},
        {"branch operators",
         u"0 f y > 1 0\n0 f b <= 2 0\n0 f r == 3 0\n0 f x != 4 0",
         {"0 f 1 0 1 0 @0", "0 f 2 3 2 0 @0", "0 f 3 4 3 0 @0", "0 f 0 5 4 0 @0"}},
        {"unknown selector, operator, letter", u"0 f q < 1 0\n0 f x => 1 0\n0 z 1\n0 W\n1 w", {"1 w"}},
        {"branch missing its target", u"0 f x < 1\n1 w", {"1 w"}},
        {"size with one number", u"0 s 64\n1 w", {"0 s 64 0", "1 w"}},
        {"unterminated string runs to the end", u"0 i \"open name", {"0 i [open name] 0 0"}},
        {"string may hold ; and a line feed", u"0 i \"a;b\nc\" 1 2", {"0 i [a;b\nc] 1 2"}},
    };
    // The return value and the list are both compared, so a dropped line must be missing from the
    // count too.
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.what);
        TAnimScript animation;
        EXPECT_EQ(ParseText(animation, c.text), static_cast<int32_t>(c.commands.size()));
        EXPECT_EQ(DescribeAll(animation), c.commands);
    }
}

// "0 s 5" lacks its height and does not set the size, though it still counts as a command. 64 by
// 48 is the first complete one, and 8 by 8 comes too late. Without a size command the width is -1.
TEST(AnimScriptFormat, FirstCompleteSizeCommandSetsTheSize) {
    TAnimScript animation;
    ASSERT_EQ(ParseText(animation, u"0 s 5\n0 s 64 48\n10 s 8 8"), 3);
    EXPECT_EQ(animation.GetScriptWidth(), 64);
    EXPECT_EQ(animation.GetScriptHeight(), 48);

    TAnimScript unset;
    ASSERT_EQ(ParseText(unset, u"0 i a"), 1);
    EXPECT_EQ(unset.GetScriptWidth(), -1);
}

// Four images share two names, and the first spelling is the one kept: the third command asks for
// FACE.png and reads back as Face.PNG. Adding a known name returns its index, so OTHER gives 1,
// while each new name gets the next number.
TEST(AnimScriptFormat, ImageNamesIgnoreTheCaseOfAsciiLetters) {
    TAnimScript animation;
    ASSERT_EQ(ParseText(animation, u"0 i Face.PNG\n100 i face.png\n200 i \"FACE.png\"\n300 i other"), 4);
    EXPECT_EQ(animation.GetImageNames(), (std::vector<std::u16string>{u"Face.PNG", u"other"}));
    EXPECT_EQ(DescribeAll(animation)[2], "200 i [Face.PNG] 0 0");

    TAsScript parser(animation);
    EXPECT_EQ(parser.AddImageName(u"OTHER"), 1);
    EXPECT_EQ(parser.AddImageName(u"\u00C4.png"), 2);
    EXPECT_EQ(parser.AddImageName(u"\u00E4.png"), 3);  // only A-Z fold
    EXPECT_EQ(parser.AddImageName(u"\u00C4.PNG"), 2);
}

TEST(AnimScriptFormat, ScriptsThatDoNotLoad) {
    // Exactly as long as a token may be; the cases below add one more unit to it.
    const std::u16string longest(TAsScript::kMaxTokenLength, u'n');
    const struct {
        const char* what;
        std::u16string text;
    } cases[] = {
        {"empty", u""},
        {"comments only", u"; one\n;two\n\n"},
        {"no valid command", u"abc\n0 z\n0 o 1"},
        {"a quoted name of 1023 units", u"0 w\n0 i \"" + longest + u"n\" 0 0\n5 w"},
        {"a word of 1023 units", u"0 w\n0 " + longest + u"n"},
        {"a number of 1023 units", u"0 w\n" + std::u16string(1023, u'1') + u" w"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TAnimScript animation;
        // The overlong tokens follow a valid "0 w", so the result of 0 shows that one such token
        // discards the whole script and not just its own line.
        EXPECT_EQ(ParseText(animation, c.text), 0);
        EXPECT_FALSE(animation.HasCommands());
    }

    // At the limit, and inside comments (which are not kept), long texts are fine.
    TAnimScript animation;
    EXPECT_EQ(ParseText(animation, u"0 i \"" + longest + u"\" 0 0\n1 w ; " + std::u16string(5000, u'c')), 2);
    EXPECT_EQ(animation.GetImageNames().front().size(), TAsScript::kMaxTokenLength);
}

// ParseScript must not touch the loaded commands until the new text has proved to hold some. The
// failing stream contains nothing but a comment, and the three old commands are still there
// afterwards.
TEST(AnimScriptFormat, ParseScriptThatFailsKeepsTheCurrentScript) {
    TAnimScript animation;
    ASSERT_EQ(ParseText(animation, u"0 s 10 20\n0 i a\n100 w"), 3);
    const std::string bytes = TAnimScriptWriter().Comment(u"nothing").Bytes().substr(2);
    TMemoryStream empty(bytes.data(), static_cast<uint32_t>(bytes.size()), kEncodingUtf16);
    EXPECT_FALSE(animation.ParseScript(empty, u"C:\\x"));
    EXPECT_EQ(DescribeAll(animation), (std::vector<std::string>{"0 s 10 20", "0 i [a] 0 0", "100 w"}));

    // A script that loads replaces names and size instead of adding to them.
    const std::string next = TAnimScriptWriter().Image(0, u"b").Bytes().substr(2);
    TMemoryStream stream(next.data(), static_cast<uint32_t>(next.size()), kEncodingUtf16);
    EXPECT_TRUE(animation.ParseScript(stream, u"C:\\data"));
    EXPECT_EQ(animation.GetImageNames(), std::vector<std::u16string>{u"b"});
    // The new script has no size command, and the width of 10 from the old one must not linger.
    EXPECT_EQ(animation.GetScriptWidth(), -1);
    EXPECT_EQ(animation.GetFolder(), u"C:\\data");
}

TEST(AnimScriptFormat, DamagedInputNeverCrashes) {
    const std::u16string texts[] = {u"\"",
                                    u"-",
                                    u"--5 w",
                                    u"0",
                                    u"0 i",
                                    u"0 f",
                                    u";",
                                    u"0 f x",
                                    u"\n\n\n",
                                    std::u16string(1, u'\0') + u"0 w",
                                    u"0 j -1\n-1 j 0",
                                    u"99999999999999 w\n0 j 99999999999999"};
    for (const std::u16string& text : texts) {
        TAnimScript animation;
        const int32_t count = ParseText(animation, text);
        EXPECT_EQ(count, static_cast<int32_t>(animation.GetCommands().size()));
        for (const auto& command : animation.GetCommands()) {
            if (command->type != kAsJump) continue;
            // The conversion to size_t turns a negative index into a huge number, so this one
            // comparison checks both ends of the range.
            EXPECT_LT(static_cast<size_t>(static_cast<const TAsJump&>(*command).targetLine),
                      animation.GetCommands().size());
        }
    }
    // An odd trailing byte is the end of the text.
    std::string bytes = TAnimScriptWriter().Wait(5).Bytes().substr(2) + "7";
    // The extra byte is half a UTF-16 unit. It must not be read as a digit that opens another
    // line, so the wait stays the single command.
    TMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()), kEncodingUtf16);
    TAnimScript animation;
    TAsScript parser(animation);
    EXPECT_EQ(parser.Parse(stream), 1);
}

// Left bare, 1st.png would begin like a number, and a b;c would break at the blank and turn into a
// comment at the semicolon. The writer quotes these two and leaves plain.png alone; parsing its
// text again must give the same names.
TEST(AnimScriptFormat, WriterQuotesNamesThatWouldNotReadBack) {
    TAnimScriptWriter writer;
    writer.Image(0, u"plain.png", 1, 2)
        .Image(10, u"1st.png")
        .Image(20, u"a b;c")
        .Branch(30, u"r", u"<", 30, 0);
    EXPECT_EQ(writer.Text(), u"0 i plain.png 1 2\r\n10 i \"1st.png\"\r\n20 i \"a b;c\"\r\n30 f r < 30 0\r\n");
    TAnimScript animation;
    EXPECT_EQ(ParseText(animation, writer.Text()), 4);
    EXPECT_EQ(animation.GetImageNames(), (std::vector<std::u16string>{u"plain.png", u"1st.png", u"a b;c"}));
}
