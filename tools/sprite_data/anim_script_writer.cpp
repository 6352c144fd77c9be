/*
 * Collects script lines in call order and joins them only when the text is asked for. The timed
 * calls all pass through Command, which turns a time, a word and ready-made operands into one
 * stored line, while comments, blanks and raw lines go straight into the same list. Each call
 * returns the writer, so calls can be chained. Times are neither sorted nor checked, so the
 * caller's order is the script's order.
 */
#include "tools/sprite_data/anim_script_writer.h"

#include "tests/support/utf16_text.h"

TAnimScriptWriter& TAnimScriptWriter::SetLineEnd(std::u16string_view ending) {
    // Copied, so the caller's text may go away. Text() applies it while joining, so it also
    // governs lines added before this call.
    lineEnd_ = std::u16string(ending);
    return *this;
}

TAnimScriptWriter& TAnimScriptWriter::SetFinalLineEnd(bool on) {
    finalLineEnd_ = on;
    return *this;
}

TAnimScriptWriter& TAnimScriptWriter::Command(int32_t time, std::u16string_view word,
                                              std::initializer_list<std::u16string_view> operands) {
    std::u16string line = Number(time) + u" " + std::u16string(word);
    for (std::u16string_view operand : operands) {
        line += u' ';
        line += operand;
    }
    lines_.push_back(std::move(line));
    return *this;
}

TAnimScriptWriter& TAnimScriptWriter::Size(int32_t time, int32_t width, int32_t height) {
    // The operands are views of temporary strings, which live until this return statement ends.
    // Command copies them into its line before that, so it must not keep the views.
    return Command(time, u"s", {Number(width), Number(height)});
}

TAnimScriptWriter& TAnimScriptWriter::Image(int32_t time, std::u16string_view name, int32_t x, int32_t y) {
    return Command(time, u"i", {NameOperand(name), Number(x), Number(y)});
}

TAnimScriptWriter& TAnimScriptWriter::Image(int32_t time, std::u16string_view name) {
    return Command(time, u"i", {NameOperand(name)});
}

TAnimScriptWriter& TAnimScriptWriter::Offset(int32_t time, int32_t dx, int32_t dy) {
    return Command(time, u"o", {Number(dx), Number(dy)});
}

TAnimScriptWriter& TAnimScriptWriter::Move(int32_t time, int32_t dx, int32_t dy) {
    return Command(time, u"m", {Number(dx), Number(dy)});
}

TAnimScriptWriter& TAnimScriptWriter::Blend(int32_t time, int32_t opacity) {
    return Command(time, u"b", {Number(opacity)});
}

TAnimScriptWriter& TAnimScriptWriter::Jump(int32_t time, int32_t targetTime) {
    return Command(time, u"j", {Number(targetTime)});
}

TAnimScriptWriter& TAnimScriptWriter::Branch(int32_t time, std::u16string_view selector,
                                             std::u16string_view op, int32_t value, int32_t targetTime) {
    // The selector and operator go in unchecked and unquoted, so malformed ones can be written
    // too: Branch(100, u"x", u">=", 5, 0) gives "100 f x >= 5 0".
    return Command(time, u"f", {selector, op, Number(value), Number(targetTime)});
}

TAnimScriptWriter& TAnimScriptWriter::Wait(int32_t time) {
    return Command(time, u"w");
}

TAnimScriptWriter& TAnimScriptWriter::Comment(std::u16string_view text) {
    lines_.push_back(u"; " + std::u16string(text));
    return *this;
}

TAnimScriptWriter& TAnimScriptWriter::Blank() {
    lines_.emplace_back();
    return *this;
}

TAnimScriptWriter& TAnimScriptWriter::Line(std::u16string_view text) {
    lines_.emplace_back(text);
    return *this;
}

std::u16string TAnimScriptWriter::Text() const {
    std::u16string text;
    for (size_t i = 0; i < lines_.size(); ++i) {
        text += lines_[i];
        // The ending goes between lines, and after the last one only if finalLineEnd_ is set. With
        // no lines the result is empty either way.
        if (i + 1 < lines_.size() || finalLineEnd_) text += lineEnd_;
    }
    return text;
}

std::string TAnimScriptWriter::Bytes() const {
    return Utf16LeBytes(Text());
}

std::u16string TAnimScriptWriter::Number(int64_t value) {
    std::u16string digits;
    const bool negative = value < 0;
    // Works on the magnitude as unsigned so that the most negative value has one too.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    // Tests after the first digit so that 0 gives "0". Digits come out lowest first and are put in
    // front: 120 builds "0", "20", "120".
    do {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative) digits.insert(digits.begin(), u'-');
    return digits;
}

std::u16string TAnimScriptWriter::Quoted(std::u16string_view name) {
    return u"\"" + std::u16string(name) + u"\"";
}

std::u16string TAnimScriptWriter::NameOperand(std::u16string_view name) {
    // Must come before front(), which needs at least one character; the result is a pair of
    // quotes.
    if (name.empty()) return Quoted(name);
    const char16_t first = name.front();
    // These characters matter only in first place: "1.png" gets quotes, "a-1.png" does not.
    bool plain = first != u'-' && first != u'"' && !(first >= u'0' && first <= u'9');
    for (char16_t unit : name) {
        if (unit == u' ' || unit == u'\t' || unit == u'\r' || unit == u'\n' || unit == u';') plain = false;
    }
    return plain ? std::u16string(name) : Quoted(name);
}
