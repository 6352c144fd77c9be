#pragma once
// UTF-16 text helpers of the platform layer: the engine keeps all wide text as char16_t and
// never relies on wchar_t, the C wide-character library or the process locale.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// UTF-8 <-> UTF-16 at the boundaries to the host (file names, window captions, the terminal).
// Malformed input becomes U+FFFD; a lone surrogate is encoded as its own 3-byte sequence.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// wcstol with a 32-bit long: leading blanks, optional sign, base 0 (0x hex, leading 0 octal), 10 or 16;
// stops at the first unit that is not a digit; saturates at INT32_MIN / INT32_MAX.
// `end` (optional) receives the number of units consumed (0 when no digits were read).
int32_t WideToLong(std::u16string_view text, int base = 10, size_t* end = nullptr);

// Case-insensitive comparisons that fold only ASCII letters (the C locale's _wcsicmp).
// Results are <0, 0, >0 like the C functions.
int WideICompare(std::u16string_view a, std::u16string_view b);
int WideNICompare(std::u16string_view a, std::u16string_view b, size_t count);
char16_t AsciiUpper(char16_t unit);
char16_t AsciiLower(char16_t unit);

// One argument of the printf-style formatter. The formatter takes its arguments typed, so a
// format that comes from data can never read past the arguments or misread one as a pointer:
// a conversion without an argument prints nothing, and a mismatched one is converted
// (a number given to %s prints as a number, text given to %d prints 0).
struct FormatArg {
    enum class Kind { Int, UInt, Double, Wide, Narrow };
    Kind kind;
    int64_t i = 0;
    uint64_t u = 0;
    double d = 0;
    std::u16string_view wide;
    std::string_view narrow;

    FormatArg(int v) : kind(Kind::Int), i(v) {}
    FormatArg(long v) : kind(Kind::Int), i(v) {}
    FormatArg(long long v) : kind(Kind::Int), i(v) {}
    FormatArg(unsigned v) : kind(Kind::UInt), u(v) {}
    FormatArg(unsigned long v) : kind(Kind::UInt), u(v) {}
    FormatArg(unsigned long long v) : kind(Kind::UInt), u(v) {}
    FormatArg(double v) : kind(Kind::Double), d(v) {}
    FormatArg(char16_t v) : kind(Kind::UInt), u(v) {}
    FormatArg(std::u16string_view v) : kind(Kind::Wide), wide(v) {}
    FormatArg(const std::u16string& v) : kind(Kind::Wide), wide(v) {}
    FormatArg(const char16_t* v) : kind(Kind::Wide), wide(v ? std::u16string_view(v) : std::u16string_view()) {}
    FormatArg(std::string_view v) : kind(Kind::Narrow), narrow(v) {}
    FormatArg(const char* v) : kind(Kind::Narrow), narrow(v ? std::string_view(v) : std::string_view()) {}
};

// printf-style formatting with the wide-character semantics the engine's formats were written for:
// %s and %ls take UTF-16 text, %S and %hs narrow text; %d %i %u %x %X %o %c %e %f %g %p %%;
// flags - + space # 0, width and precision (also *), length prefixes h l ll I64 accepted.
// Unknown conversions are copied as they stand. No limit on the length here; callers cut.
std::u16string FormatV(std::u16string_view format, std::span<const FormatArg> args);

template <typename... Args>
std::u16string Format(std::u16string_view format, const Args&... args) {
    const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};
    return FormatV(format, std::span<const FormatArg>(list, sizeof...(Args)));
}

}  // namespace platform
