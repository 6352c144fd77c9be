#pragma once
// Builds animation-script (".as") test data line by line: timed commands with their operands, quoted
// names, comments, blank lines and raw lines, rendered as UTF-16LE bytes after the byte-order mark
// (what a script file holds) or as plain text (to corrupt before rendering).
//
//   TAnimScriptWriter w;
//   w.Image(0, u"a.png", 0, 0).Image(100, u"b c.png", 10, 20).Comment(u"loop").Jump(500, 0);
//   temp.WriteHost("anim.as", w.Bytes());

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

class TAnimScriptWriter {
  public:
    // Lines end with CR LF unless set otherwise; the last line gets one too unless turned off.
    TAnimScriptWriter& SetLineEnd(std::u16string_view ending);
    TAnimScriptWriter& SetFinalLineEnd(bool on);

    // "time word operand..." with the operands as given (numbers are written in decimal).
    TAnimScriptWriter& Command(int32_t time, std::u16string_view word,
                               std::initializer_list<std::u16string_view> operands = {});
    TAnimScriptWriter& Size(int32_t time, int32_t width, int32_t height);
    // The name is quoted when it would not read back as one word (blanks, ";", a leading digit,
    // "-" or quote, or empty).
    TAnimScriptWriter& Image(int32_t time, std::u16string_view name, int32_t x, int32_t y);
    // An image command with the name only (the coordinates default to 0).
    TAnimScriptWriter& Image(int32_t time, std::u16string_view name);
    TAnimScriptWriter& Offset(int32_t time, int32_t dx, int32_t dy);
    TAnimScriptWriter& Move(int32_t time, int32_t dx, int32_t dy);
    TAnimScriptWriter& Blend(int32_t time, int32_t opacity);
    TAnimScriptWriter& Jump(int32_t time, int32_t targetTime);
    // selector "x", "y", "b" or "r"; op ">", ">=", "<", "<=", "==" or "!=".
    TAnimScriptWriter& Branch(int32_t time, std::u16string_view selector, std::u16string_view op,
                              int32_t value, int32_t targetTime);
    TAnimScriptWriter& Wait(int32_t time);
    // "; text" on a line of its own.
    TAnimScriptWriter& Comment(std::u16string_view text);
    TAnimScriptWriter& Blank();
    // Any text as one line.
    TAnimScriptWriter& Line(std::u16string_view text);

    // The script as text, and as the bytes of a script file.
    std::u16string Text() const;
    std::string Bytes() const;

    // A number in decimal, and a name in double quotes.
    static std::u16string Number(int64_t value);
    static std::u16string Quoted(std::u16string_view name);
    // The name as the writer puts it into an image command (quoted when needed).
    static std::u16string NameOperand(std::u16string_view name);

  private:
    std::vector<std::u16string> lines_;
    std::u16string lineEnd_ = u"\r\n";
    bool finalLineEnd_ = true;
};
