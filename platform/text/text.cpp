/*
 * Converts between UTF-8 and UTF-16, reads integers from wide text, compares text without regard
 * to ASCII case and expands printf-style formats into UTF-16. The functions share helpers but keep
 * no state between calls. The formatter parses each percent field into a small record, takes the
 * arguments in order and passes both to a routine for the kind of conversion. Integers, text,
 * characters and pointers are then laid out by one common padding step, whereas floating-point
 * fields are handed to snprintf with their width and flags.
 */
#include "platform/text/text.h"

#include <cstdio>
#include <limits>

namespace platform {

// ---------------------------------------------------------------------------------------------
// UTF-8 <-> UTF-16

namespace {

// Stands in for each malformed piece of UTF-8.
constexpr char16_t kReplacement = 0xFFFD;

// The value must not exceed 0x10FFFF, or the first half would leave the surrogate range;
// Utf8ToUtf16 makes sure of that through its byte limits.
void AppendCodePoint(std::u16string& out, uint32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
        return;
    }
    // U+1F600 leaves 0xF600 here; its upper ten bits, 0x3D, give 0xD83D and its lower ten, 0x200,
    // give 0xDE00.
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
}

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

}  // namespace

// Malformed input does not stop the conversion. Each bad piece gives one replacement unit, and at
// least one byte is consumed each time round, so the loop ends.
std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    // An upper bound: one to three bytes make one unit, and four bytes make two.
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        size_t need = 0;
        uint32_t cp = 0;
        // Allowed range of the second byte; rejects overlong forms and values above U+10FFFF.
        // Encoded surrogates (ED A0..BF) are accepted so that a lone surrogate written by
        // Utf16ToUtf8 comes back as the same unit.
        unsigned char low = 0x80, high = 0xBF;
        // C0 and C1 are left out because they could only begin overlong forms of ASCII.
        if (lead >= 0xC2 && lead <= 0xDF) {
            need = 1;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            need = 2;
            cp = lead & 0x0F;
            // A smaller second byte would encode a value below U+0800, which fits in two bytes.
            if (lead == 0xE0) low = 0xA0;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            need = 3;
            cp = lead & 0x07;
            // A smaller second byte would encode a value below U+10000, which fits in three bytes.
            if (lead == 0xF0) low = 0x90;
            // F4 8F BF BF is U+10FFFF, the last code point.
            if (lead == 0xF4) high = 0x8F;
        } else {
            // A stray continuation byte or an impossible lead byte is replaced alone, and reading
            // resumes at the next byte.
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        // Counts the lead and the bytes accepted after it. A byte that does not fit is not
        // counted, so it is read again as a new start: E3 81 41 gives U+FFFD and then "A".
        size_t used = 1;
        bool ok = true;
        for (size_t k = 0; k < need; ++k) {
            if (i + used >= text.size()) {
                ok = false;
                break;
            }
            const unsigned char byte = static_cast<unsigned char>(text[i + used]);
            const bool inRange = k == 0 ? (byte >= low && byte <= high) : IsContinuation(byte);
            if (!inRange) {
                ok = false;
                break;
            }
            // Each byte adds six bits: E3 81 82 goes from 0x3 to 0xC1 to 0x3042.
            cp = (cp << 6) | (byte & 0x3F);
            ++used;
        }
        i += used;
        if (!ok) {
            out.push_back(kReplacement);
            continue;
        }
        AppendCodePoint(out, cp);
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    // A single unit needs at most three bytes, and a surrogate pair needs four for its two units.
    out.reserve(text.size() * 3);
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t cp = text[i];
        const bool high = cp >= 0xD800 && cp <= 0xDBFF;
        // A surrogate without its partner fails this test and is written as three bytes like any
        // other unit: 0xD800 becomes ED A0 80.
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // The reverse of AppendCodePoint: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 =
            // 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Numbers

namespace {

bool IsBlank(char16_t unit) {
    return unit == u' ' || (unit >= 0x09 && unit <= 0x0D);
}

int DigitValue(char16_t unit) {
    if (unit >= u'0' && unit <= u'9') return unit - u'0';
    if (unit >= u'a' && unit <= u'z') return unit - u'a' + 10;
    if (unit >= u'A' && unit <= u'Z') return unit - u'A' + 10;
    // Above the largest base, 36, so any other character ends a number.
    return 99;
}

}  // namespace

// Follows strtol: blanks, a sign and a base prefix may come first, and results out of range are
// clamped to the 32-bit limits. `end` receives the index after the last digit, or 0 when there is
// no number.
int32_t WideToLong(std::u16string_view text, int base, size_t* end) {
    // Set first, so that the early returns report that nothing was read.
    if (end) *end = 0;
    if (base == 1 || base < 0 || base > 36) return 0;
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    const bool hexPrefix = i + 1 < text.size() && text[i] == u'0' && AsciiLower(text[i + 1]) == u'x';
    // "0x" counts as a prefix only when a hex digit follows; otherwise the "0" alone is the number.
    const bool hexDigitFollows = hexPrefix && i + 2 < text.size() && DigitValue(text[i + 2]) < 16;
    if (base == 0) {
        if (hexDigitFollows) {
            base = 16;
            i += 2;
        } else if (i < text.size() && text[i] == u'0') {
            // The leading zero is not skipped but read as an octal digit. "0" is therefore a
            // number, and "08" gives 0 with `end` at 1.
            base = 8;
        } else {
            base = 10;
        }
    } else if (base == 16 && hexDigitFollows) {
        i += 2;
    }
    // Values from here on are outside the 32-bit range with either sign, so their exact size no
    // longer matters.
    constexpr int64_t kLimit = int64_t{1} << 32;
    int64_t value = 0;
    size_t digits = 0;
    while (i < text.size()) {
        const int digit = DigitValue(text[i]);
        if (digit >= base) break;
        // Stops growing at the limit, which keeps the 64-bit value from overflowing. The remaining
        // digits are still consumed, so `end` lies behind the whole number.
        if (value < kLimit) value = value * base + digit;
        ++digits;
        ++i;
    }
    // Blanks or a sign without digits do not count as consumed: `end` stays 0.
    if (digits == 0) return 0;
    if (end) *end = i;
    if (negative) {
        // Negating in 64 bits lets -2147483648 through exactly; anything lower is clamped.
        value = -value;
        if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
        return static_cast<int32_t>(value);
    }
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

// ---------------------------------------------------------------------------------------------
// Comparison

char16_t AsciiUpper(char16_t unit) {
    // Units outside a-z, accented letters included, come back unchanged.
    return (unit >= u'a' && unit <= u'z') ? unit - 0x20 : unit;
}
char16_t AsciiLower(char16_t unit) {
    return (unit >= u'A' && unit <= u'Z') ? unit + 0x20 : unit;
}

namespace {

// C-string semantics over views: the end of a view reads as NUL, and a NUL ends the text.
int CompareFolded(std::u16string_view a, std::u16string_view b, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const char16_t ca = AsciiLower(i < a.size() ? a[i] : u'\0');
        const char16_t cb = AsciiLower(i < b.size() ? b[i] : u'\0');
        // The order is that of the lower-case forms: "_" (0x5F) sorts before "A", which is
        // compared as 0x61.
        if (ca != cb) return ca < cb ? -1 : 1;
        // Ends the comparison for equal texts even when count is larger than both views.
        if (ca == 0) return 0;
    }
    return 0;
}

}  // namespace

int WideICompare(std::u16string_view a, std::u16string_view b) {
    // The huge count is no limit in practice, since both views read as NUL past their ends.
    return CompareFolded(a, b, std::numeric_limits<size_t>::max());
}

int WideNICompare(std::u16string_view a, std::u16string_view b, size_t count) {
    return CompareFolded(a, b, count);
}

// ---------------------------------------------------------------------------------------------
// Formatter

namespace {

// None and Long both mean 32 bits for integers, as `long` has on Windows.
enum class Length { None, Short, Long, LongLong };

struct Field {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alternate = false;
    bool zero = false;
    int width = 0;
    // -1 means that no precision was given, which differs from 0: "%d" prints a zero as "0",
    // "%.0d" prints nothing.
    int precision = -1;
    Length length = Length::None;
    bool narrowText = false;  // %S, %hs, %hc
};

class ArgReader {
  public:
    explicit ArgReader(std::span<const FormatArg> args) : args_(args) {}
    // Null once the arguments are used up; a conversion that gets null prints nothing.
    const FormatArg* Next() { return next_ < args_.size() ? &args_[next_++] : nullptr; }

  private:
    // Only a view: the caller's arguments must outlive the reader.
    std::span<const FormatArg> args_;
    size_t next_ = 0;
};

int64_t AsSigned(const FormatArg& arg) {
    switch (arg.kind) {
        case FormatArg::Kind::Int:
            return arg.i;
        case FormatArg::Kind::UInt:
            // Values above the signed maximum turn negative here, but the bits are kept, and
            // casting back to unsigned restores the number.
            return static_cast<int64_t>(arg.u);
        case FormatArg::Kind::Double: {
            // Only NaN differs from itself; it has no integer value and becomes 0.
            if (!(arg.d == arg.d)) return 0;
            // Slightly below 2^63, so the cast further down stays within the range where it is
            // defined.
            if (arg.d >= 9.2e18) return std::numeric_limits<int64_t>::max();
            if (arg.d <= -9.2e18) return std::numeric_limits<int64_t>::min();
            return static_cast<int64_t>(arg.d);
        }
        // Text given to a numeric conversion counts as 0.
        default:
            return 0;
    }
}

double AsDouble(const FormatArg& arg) {
    switch (arg.kind) {
        case FormatArg::Kind::Int:
            return static_cast<double>(arg.i);
        case FormatArg::Kind::UInt:
            return static_cast<double>(arg.u);
        case FormatArg::Kind::Double:
            return arg.d;
        default:
            return 0.0;
    }
}

void AppendAscii(std::u16string& out, std::string_view text) {
    // Through unsigned char, so that a byte above 0x7F is not sign-extended into 0xFFxx.
    for (char c : text) out.push_back(static_cast<unsigned char>(c));
}

void Pad(std::u16string& out, int count, char16_t unit) {
    if (count > 0) out.append(static_cast<size_t>(count), unit);
}

// Lays out prefix (sign or 0x), zero padding and body within the field width.
void EmitField(std::u16string& out, const Field& field, std::u16string_view prefix, std::u16string_view body,
               bool zeroPadAllowed) {
    const int length = static_cast<int>(prefix.size() + body.size());
    const int fill = field.width > length ? field.width - length : 0;
    // Left alignment wins over the zero flag, because zeros after a number would change its value.
    if (field.left) {
        out.append(prefix);
        out.append(body);
        Pad(out, fill, u' ');
        return;
    }
    if (field.zero && zeroPadAllowed) {
        // The sign or "0x" goes before the zeros: -42 in "%06d" gives "-00042".
        out.append(prefix);
        Pad(out, fill, u'0');
        out.append(body);
        return;
    }
    Pad(out, fill, u' ');
    out.append(prefix);
    out.append(body);
}

void FormatInteger(std::u16string& out, const Field& field, char16_t conversion, const FormatArg& arg) {
    const bool isSigned = conversion == u'd' || conversion == u'i';
    int64_t signedValue = AsSigned(arg);
    uint64_t magnitude = 0;
    bool negative = false;
    // Arguments are cut to the size the length prefix names, as a variable argument list would be read.
    switch (field.length) {
        // For example, 65535 prints as -1 with "%hd", and -1 prints as 65535 with "%hu".
        case Length::Short:
            if (isSigned)
                signedValue = static_cast<int16_t>(signedValue);
            else
                magnitude = static_cast<uint16_t>(signedValue);
            break;
        case Length::LongLong:
            if (!isSigned) magnitude = static_cast<uint64_t>(signedValue);
            break;
        default:
            // Without a 64-bit prefix only the low 32 bits count: -1 with "%x" prints ffffffff.
            if (isSigned)
                signedValue = static_cast<int32_t>(signedValue);
            else
                magnitude = static_cast<uint32_t>(signedValue);
            break;
    }
    if (isSigned) {
        negative = signedValue < 0;
        // Subtracting in unsigned arithmetic gives the lowest 64-bit value its magnitude, 2^63,
        // where a signed negation would overflow.
        magnitude = negative ? static_cast<uint64_t>(0) - static_cast<uint64_t>(signedValue)
                             : static_cast<uint64_t>(signedValue);
    }
    const unsigned base = (conversion == u'x' || conversion == u'X') ? 16 : conversion == u'o' ? 8 : 10;
    const char* digitsSet = conversion == u'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    std::u16string digits;
    // Zero leaves the string empty, and the precision then decides what is printed for it.
    for (uint64_t v = magnitude; v != 0; v /= base) digits.insert(digits.begin(), digitsSet[v % base]);
    // The precision is a minimum number of digits: 5 with "%.3d" gives "005", while 0 with "%.0d"
    // stays empty.
    if (field.precision >= 0) {
        if (static_cast<int>(digits.size()) < field.precision)
            digits.insert(0, static_cast<size_t>(field.precision) - digits.size(), u'0');
    } else if (digits.empty()) {
        digits = u"0";
    }
    // The alternate form of octal promises a leading zero, so none is added when the precision has
    // already supplied one.
    if (conversion == u'o' && field.alternate && (digits.empty() || digits[0] != u'0'))
        digits.insert(0, 1, u'0');
    std::u16string prefix;
    if (negative)
        prefix = u"-";
    else if (isSigned && field.plus)
        prefix = u"+";
    else if (isSigned && field.space)
        prefix = u" ";
    // Zero gets no "0x", as in C.
    if (field.alternate && magnitude != 0 && base == 16) prefix += conversion == u'X' ? u"0X" : u"0x";
    // A given precision switches the zero flag off: 5 with "%08.3d" is padded with spaces to "
    // 005".
    EmitField(out, field, prefix, digits, field.precision < 0);
}

// Rebuilds the field as a narrow format and leaves rounding, padding, infinities and NaN to
// snprintf. No length prefix is copied, since the value passed is a plain double.
void FormatFloat(std::u16string& out, const Field& field, char16_t conversion, const FormatArg& arg) {
    std::string format = "%";
    if (field.left) format += '-';
    if (field.plus) format += '+';
    if (field.space) format += ' ';
    if (field.alternate) format += '#';
    if (field.zero) format += '0';
    if (field.width > 0) format += std::to_string(field.width);
    // Precisions beyond what a double can show only add zeros; the cap keeps the buffer bounded.
    if (field.precision >= 0) format += "." + std::to_string(field.precision > 400 ? 400 : field.precision);
    format += static_cast<char>(conversion);
    const double value = AsDouble(arg);
    // The first call only measures. Its result leaves out the terminating NUL, hence the extra
    // byte in the buffer.
    const int needed = std::snprintf(nullptr, 0, format.c_str(), value);
    if (needed <= 0) return;
    std::string buffer(static_cast<size_t>(needed) + 1, '\0');
    std::snprintf(buffer.data(), buffer.size(), format.c_str(), value);
    // Drops the NUL that snprintf wrote at the end.
    buffer.resize(static_cast<size_t>(needed));
    AppendAscii(out, buffer);
}

// The kind of the argument decides how it is read, not the conversion letter, so a number given to
// "%s" prints as a number.
void FormatText(std::u16string& out, const Field& field, const FormatArg& arg) {
    std::u16string converted;
    std::u16string_view text;
    switch (arg.kind) {
        case FormatArg::Kind::Wide:
            text = arg.wide;
            break;
        case FormatArg::Kind::Narrow:
            // `text` is only a view of `converted`, which therefore has to live until the field is
            // written.
            converted = Utf8ToUtf16(arg.narrow);
            text = converted;
            break;
        case FormatArg::Kind::Double: {
            // A default field, so that the caller's width and precision are applied once, to the
            // finished text below.
            Field plainField;
            FormatFloat(converted, plainField, u'g', arg);
            text = converted;
            break;
        }
        default: {
            Field plainField;
            FormatInteger(converted, plainField, arg.kind == FormatArg::Kind::UInt ? u'u' : u'd', arg);
            text = converted;
            break;
        }
    }
    // Text ends at an embedded NUL, as a C string would.
    const size_t nul = text.find(u'\0');
    if (nul != std::u16string_view::npos) text = text.substr(0, nul);
    // The precision is a maximum here, counted in UTF-16 units: "abcdef" with "%.3s" gives "abc".
    if (field.precision >= 0 && text.size() > static_cast<size_t>(field.precision))
        text = text.substr(0, static_cast<size_t>(field.precision));
    // The zero flag works on text too: "ab" with "%05s" gives "000ab".
    EmitField(out, field, {}, text, true);
}

void FormatChar(std::u16string& out, const Field& field, const FormatArg& arg) {
    char16_t unit = 0;
    switch (arg.kind) {
        case FormatArg::Kind::Wide:
            unit = arg.wide.empty() ? 0 : arg.wide[0];
            break;
        case FormatArg::Kind::Narrow:
            unit = arg.narrow.empty() ? 0 : static_cast<unsigned char>(arg.narrow[0]);
            break;
        default: {
            const int64_t v = AsSigned(arg);
            // With %C or %hc only the low eight bits are used: 0x141 prints as "A".
            unit = field.narrowText ? static_cast<unsigned char>(v) : static_cast<char16_t>(v);
            break;
        }
    }
    // A NUL unit would end the text early in a C buffer; here it simply prints nothing.
    const std::u16string body = unit ? std::u16string(1, unit) : std::u16string();
    EmitField(out, field, {}, body, true);
}

void FormatPointer(std::u16string& out, const Field& field, const FormatArg& arg) {
    const uint64_t value = static_cast<uint64_t>(AsSigned(arg));
    Field hex;
    // The digits depend on the value, not on the platform: 0x1234 prints as 00001234, and a value
    // above 32 bits takes sixteen digits.
    hex.precision = value > 0xFFFFFFFFu ? 16 : 8;
    // Without this, FormatInteger would cut the value to 32 bits.
    hex.length = Length::LongLong;
    std::u16string body;
    FormatInteger(body, hex, u'X', FormatArg(static_cast<unsigned long long>(value)));
    Field spaced = field;
    // The body already has its zeros, so a wider field is filled with spaces.
    spaced.zero = false;
    EmitField(out, spaced, {}, body, false);
}

// Reads an optional number or '*' at pos. Returns false when nothing was there.
bool ReadCount(std::u16string_view format, size_t& pos, ArgReader& args, int& value, bool& fromArgument) {
    fromArgument = false;
    if (pos < format.size() && format[pos] == u'*') {
        ++pos;
        // A missing argument counts as 0, and so does text.
        const FormatArg* arg = args.Next();
        fromArgument = true;
        const int64_t v = arg ? AsSigned(*arg) : 0;
        // The cap on both sides also makes it possible to negate a negative width without
        // overflow.
        value = static_cast<int>(v > 1000000 ? 1000000 : v < -1000000 ? -1000000 : v);
        return true;
    }
    if (pos >= format.size() || format[pos] < u'0' || format[pos] > u'9') return false;
    int64_t v = 0;
    while (pos < format.size() && format[pos] >= u'0' && format[pos] <= u'9') {
        // Widths from data are capped so a hostile format cannot ask for gigabytes of padding.
        if (v < 1000000) v = v * 10 + (format[pos] - u'0');
        ++pos;
    }
    // The loop may overshoot by one digit, up to 9999999, so the result is cut once more.
    value = static_cast<int>(v > 1000000 ? 1000000 : v);
    return true;
}

}  // namespace

std::u16string FormatV(std::u16string_view format, std::span<const FormatArg> args) {
    std::u16string out;
    ArgReader reader(args);
    size_t pos = 0;
    while (pos < format.size()) {
        const char16_t unit = format[pos];
        if (unit != u'%') {
            out.push_back(unit);
            ++pos;
            continue;
        }
        // Remembers where the percent sign stands, for fields that have to be copied as they are.
        const size_t start = pos++;
        if (pos < format.size() && format[pos] == u'%') {
            out.push_back(u'%');
            ++pos;
            continue;
        }
        Field field;
        // Flags may come in any order and may repeat. A zero in this place is a flag, not part of
        // the width: "%010d" means zero padding and width 10.
        for (; pos < format.size(); ++pos) {
            const char16_t flag = format[pos];
            if (flag == u'-')
                field.left = true;
            else if (flag == u'+')
                field.plus = true;
            else if (flag == u' ')
                field.space = true;
            else if (flag == u'#')
                field.alternate = true;
            else if (flag == u'0')
                field.zero = true;
            else
                break;
        }
        bool fromArgument = false;
        int width = 0;
        if (ReadCount(format, pos, reader, width, fromArgument)) {
            // Only '*' can deliver a negative width; as in C it means left alignment with the
            // positive width.
            if (width < 0) {
                field.left = true;
                width = -width;
            }
            field.width = width;
        }
        if (pos < format.size() && format[pos] == u'.') {
            ++pos;
            int precision = 0;
            // A point without a number means precision 0.
            if (!ReadCount(format, pos, reader, precision, fromArgument)) precision = 0;
            // A negative precision taken from an argument counts as none given.
            field.precision = precision < 0 ? -1 : precision;
        }
        // Length prefixes: h, l, ll, L, w, I, I32, I64.
        if (pos < format.size()) {
            const std::u16string_view rest = format.substr(pos);
            // The longer prefixes are tested before the single letters they begin with; otherwise
            // "ll" would be taken as "l" and leave an "l" behind as the conversion.
            if (rest.starts_with(u"ll")) {
                field.length = Length::LongLong;
                pos += 2;
            } else if (rest.starts_with(u"I64")) {
                field.length = Length::LongLong;
                pos += 3;
            } else if (rest.starts_with(u"I32")) {
                field.length = Length::Long;
                pos += 3;
            } else if (rest[0] == u'h') {
                field.length = Length::Short;
                // Matters for %hc only; FormatText goes by the kind of its argument instead.
                field.narrowText = true;
                ++pos;
            } else if (rest[0] == u'l' || rest[0] == u'w' || rest[0] == u'L') {
                field.length = Length::Long;
                ++pos;
            } else if (rest[0] == u'I') {
                field.length = Length::LongLong;  // pointer-sized
                ++pos;
            }
        }
        if (pos >= format.size()) {
            // The format ended inside a field: the unfinished piece is copied as text, though
            // arguments read for '*' remain used.
            out.append(format.substr(start));
            break;
        }
        const char16_t conversion = format[pos++];
        // The field from its percent sign to the conversion letter, for the default case below,
        // which takes no argument for the conversion itself.
        const std::u16string_view whole = format.substr(start, pos - start);
        switch (conversion) {
            case u'd':
            case u'i':
            case u'u':
            case u'x':
            case u'X':
            case u'o':
                // When the arguments have run out the field vanishes, its padding included, and
                // the text after it goes on.
                if (const FormatArg* arg = reader.Next()) FormatInteger(out, field, conversion, *arg);
                break;
            case u'e':
            case u'E':
            case u'f':
            case u'F':
            case u'g':
            case u'G':
            case u'a':
            case u'A':
                if (const FormatArg* arg = reader.Next()) FormatFloat(out, field, conversion, *arg);
                break;
            case u's':
            case u'S':
                if (const FormatArg* arg = reader.Next()) FormatText(out, field, *arg);
                break;
            case u'c':
            case u'C':
                if (conversion == u'C') field.narrowText = true;
                if (const FormatArg* arg = reader.Next()) FormatChar(out, field, *arg);
                break;
            case u'p':
                if (const FormatArg* arg = reader.Next()) FormatPointer(out, field, *arg);
                break;
            default:
                // Unknown conversions (including %n, which never writes here) are copied as they stand.
                out.append(whole);
                break;
        }
    }
    return out;
}

}  // namespace platform
