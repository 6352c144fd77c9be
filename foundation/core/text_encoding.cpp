/*
 * Converts text between UTF-16 and Shift-JIS, UTF-8 or the ANSI code page, and copies and edits
 * narrow strings without splitting double-byte characters. The string converters cut their input
 * with Limit, then go character by character through the single-character functions, or hand the
 * text to the platform layer for the ANSI code page. Their buffer forms run the same conversions
 * and finish in CopyOut or NarrowOut, which keep to the capacity and write the closing NUL. The
 * only lasting state is the reverse Shift-JIS table, built on first use and constant afterwards.
 */
#include "foundation/core/text_encoding.h"

#include <algorithm>
#include <array>
#include <memory>

#include "platform/text/codepage.h"

namespace {

using platform::IsSjisLeadByte;
using platform::IsSjisTrailByte;

// Reverse of the Shift-JIS table: single bytes first, then pairs in ascending code order, so the
// lowest code of a unit wins.
const std::array<uint16_t, 65536>& SjisEncodeTable() {
    // Built once, on the first call; the language makes that initialization thread-safe. The 128
    // KiB array lives on the heap, so building it does not burden the stack.
    static const std::unique_ptr<std::array<uint16_t, 65536>> table = [] {
        auto t = std::make_unique<std::array<uint16_t, 65536>>();
        // 0 marks a unit without a code, which is why UnicodeToSjis must deal with NUL before it
        // looks here.
        t->fill(0);
        for (int byte = 1; byte < 256; ++byte) {
            char16_t unit = platform::kSjisSingleBytes[byte];
            // 0xFFFF in the single-byte table means the byte has no character. An entry that is
            // already filled is kept, so the lower byte stays.
            if (unit != 0xFFFF && (*t)[unit] == 0) (*t)[unit] = static_cast<uint16_t>(byte);
        }
        for (const auto& pair : platform::kSjisPairs) {
            if ((*t)[pair.unit] == 0) (*t)[pair.unit] = pair.code;
        }
        return t;
    }();
    return *table;
}

// The bytes up to the count and the first NUL.
std::string_view Limit(std::string_view bytes, int count) {
    // A negative count, or one beyond the end, leaves the view whole. The cut comes before the NUL
    // search, so nothing past the count is examined. The result still points into the caller's
    // memory.
    if (count >= 0 && static_cast<size_t>(count) < bytes.size())
        bytes = bytes.substr(0, static_cast<size_t>(count));
    if (auto nul = bytes.find('\0'); nul != std::string_view::npos) bytes = bytes.substr(0, nul);
    return bytes;
}

std::u16string_view Limit(std::u16string_view text, int count) {
    if (count >= 0 && static_cast<size_t>(count) < text.size())
        text = text.substr(0, static_cast<size_t>(count));
    if (auto nul = text.find(u'\0'); nul != std::u16string_view::npos) text = text.substr(0, nul);
    return text;
}

// With capacity 4 and five units of text, three units and the NUL are written and 3 is returned. A
// null output or a capacity of 0 writes nothing at all, not even the NUL.
size_t CopyOut(char16_t* output, size_t capacity, std::u16string_view text) {
    if (!output || capacity == 0) return 0;
    size_t count = std::min(text.size(), capacity - 1);
    std::copy_n(text.begin(), count, output);
    output[count] = 0;
    return count;
}

// Narrow output one character at a time, so that a character that does not fit whole is left out.
template <typename AppendOne>
size_t NarrowOut(char* output, size_t capacity, std::u16string_view text, AppendOne appendOne) {
    if (!output || capacity == 0) return 0;
    size_t stored = 0;
    std::string piece;
    for (char16_t unit : text) {
        // The callback only appends, so the reused buffer has to be emptied for each unit.
        piece.clear();
        appendOne(piece, unit);
        // Stops at the first character that does not fit instead of trying later, shorter ones, so
        // the output is always a prefix of the full conversion. For example, a three-byte UTF-8
        // character followed by "b" with capacity 3 stores nothing, since 3 > 2.
        if (stored + piece.size() > capacity - 1) break;
        std::copy(piece.begin(), piece.end(), output + stored);
        stored += piece.size();
    }
    output[stored] = 0;
    return stored;
}

// Uses '?' for a unit without a conversion, the same replacement that WideToAnsi passes to the
// platform layer, so the buffer form and the string form agree.
void AppendAnsiUnit(std::string& out, char16_t unit) {
    platform::CodePageChar c = platform::AnsiEncodeChar(unit);
    if (c.length == 2) {
        out.push_back(static_cast<char>(c.code >> 8));
        out.push_back(static_cast<char>(c.code & 0xFF));
    } else if (c.length == 1) {
        out.push_back(static_cast<char>(c.code));
    } else {
        out.push_back('?');
    }
}

// The length of the ANSI character at the start of the text (1, or 2 for a lead byte with a
// following byte).
size_t MbcsCharLength(std::string_view text) {
    // Only the first byte is tested for its class; the second merely has to exist and not be NUL,
    // so a lead byte at the very end counts as one character and the walk never runs past the
    // text.
    if (text.size() >= 2 && platform::IsAnsiLeadByte(static_cast<uint8_t>(text[0])) && text[1] != '\0')
        return 2;
    return 1;
}

// Indexed by unit - 0xFF61: U+FF71 is entry 16, which holds U+30A2. The order must follow the
// half-width block; the assertion below checks only the number of entries.
constexpr char16_t kHalfWidthKana[] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3, 0x30E5,
    0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3,
    0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC,
    0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4,
    0x30E6, 0x30E8, 0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3};
static_assert(std::size(kHalfWidthKana) == 0xFF9D - 0xFF61 + 1);

}  // namespace

// ---- characters ----

char16_t SjisToUnicode(uint16_t code) {
    if (code == 0) return 0;
    // A single byte without a character falls through to the pair search, and ends as U+25A1 when
    // no pair has that code.
    if (code <= 0xFF && platform::kSjisSingleBytes[code] != 0xFFFF) return platform::kSjisSingleBytes[code];
    const auto* begin = platform::kSjisPairs;
    const auto* end = begin + platform::kSjisPairCount;
    // The binary search relies on kSjisPairs being sorted by ascending code.
    const auto* it = std::lower_bound(
        begin, end, code, [](const platform::SjisPair& pair, uint16_t c) { return pair.code < c; });
    if (it != end && it->code == code) return it->unit;
    return kUnmappedUnit;
}

uint16_t UnicodeToSjis(char16_t unit) {
    if (unit == 0) return 0;
    uint16_t code = SjisEncodeTable()[unit];
    return code != 0 ? code : kUnmappedSjis;
}

char16_t AnsiCharToUnicode(uint16_t code) {
    if (code == 0) return 0;
    auto high = static_cast<uint8_t>(code >> 8), low = static_cast<uint8_t>(code & 0xFF);
    // If the two bytes do not form a valid pair, the high byte is ignored and the low byte alone
    // is decoded.
    bool pair = platform::IsAnsiLeadByte(high) && platform::IsAnsiTrailByte(low);
    char16_t unit = 0;
    if (!platform::AnsiDecodeChar(pair ? code : low, pair, unit)) return kUnmappedUnit;
    return unit;
}

uint16_t UnicodeToAnsiChar(char16_t unit) {
    if (unit == 0) return 0;
    platform::CodePageChar c = platform::AnsiEncodeChar(unit);
    // The replacement here is the two-byte code 0x81A0, whereas the string conversions to ANSI put
    // '?'.
    return c.length == 0 ? kUnmappedSjis : c.code;
}

char16_t Utf8Decode(std::string_view bytes) {
    auto at = [&](size_t i) -> uint32_t { return i < bytes.size() ? static_cast<uint8_t>(bytes[i]) : 0; };
    uint32_t b = at(0);
    if (b < 0x80) return static_cast<char16_t>(b);
    // The mask drops the lead byte's marker bits: for C3 A9, (0xC3 << 6) & 0x7FF is 0x0C0, and
    // adding 0x29 gives U+00E9.
    if ((b & 0xE0) == 0xC0) return static_cast<char16_t>(((b << 6) & 0x7FF) | (at(1) & 0x3F));
    // The cast to 16 bits removes the 0xE marker: E3 81 82 gives 0xE3000 | 0x040 | 0x02, which is
    // cut to U+3042. Continuation bytes are masked but not checked.
    if ((b & 0xF0) == 0xE0) return static_cast<char16_t>((b << 12) | ((at(1) << 6) & 0xFFF) | (at(2) & 0x3F));
    return u' ';
}

// Moves at least one byte on non-empty input, which is what ends the loop in Utf8ToWide. The first
// byte is not inspected, so a run of stray continuation bytes is passed in one step.
size_t Utf8Next(std::string_view bytes) {
    if (bytes.empty()) return 0;
    size_t next = 1;
    while (next < bytes.size() && (static_cast<uint8_t>(bytes[next]) & 0xC0) == 0x80) ++next;
    return next;
}

void AppendUtf8(std::string& text, uint32_t cp) {
    if (cp < 0x80) {
        text.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        text.push_back(static_cast<char>(0xC0 | cp >> 6));
        text.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp <= 0xFFFF) {
        // U+3042 becomes E3 81 82: 0xE0 | 3, then 0x80 | 1, then 0x80 | 2.
        text.push_back(static_cast<char>(0xE0 | cp >> 12));
        text.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

void AppendSjisChar(std::string& text, uint16_t code) {
    auto high = static_cast<uint8_t>(code >> 8), low = static_cast<uint8_t>(code & 0xFF);
    if (IsSjisLeadByte(high) && IsSjisTrailByte(low)) text.push_back(static_cast<char>(high));
    text.push_back(static_cast<char>(low));
}

char16_t ToFullWidth(char16_t unit) {
    if (unit == 0x20) return 0x3000;
    // Both ranges run in the same order, so a fixed offset is enough: 0x41 - 0x21 + 0xFF01 is
    // 0xFF21.
    if (unit >= 0x21 && unit <= 0x7E) return static_cast<char16_t>(unit - 0x21 + 0xFF01);
    if (unit >= 0xFF61 && unit <= 0xFF9D) return kHalfWidthKana[unit - 0xFF61];
    if (unit == 0xFF9E) return 0x2033;
    if (unit == 0xFF9F) return 0x00B0;
    return unit;
}

std::u16string ToFullWidthString(std::u16string_view text) {
    std::u16string out(Limit(text, -1));
    // Each unit is replaced by exactly one unit, so the text can be changed in place and keeps its
    // length. The sound marks U+FF9E and U+FF9F stay separate units and are not merged with the
    // kana before them.
    for (char16_t& unit : out) {
        if (unit < 0x7F || (unit >= 0xFF61 && unit <= 0xFF9F)) unit = ToFullWidth(unit);
    }
    return out;
}

size_t ToFullWidthString(char16_t* output, size_t capacity, const char16_t* text) {
    // A null text counts as empty, so the output receives just the NUL and 0 is returned.
    return CopyOut(output, capacity,
                   ToFullWidthString(text ? std::u16string_view(text) : std::u16string_view()));
}

// ---- strings ----

std::u16string SjisToWide(std::string_view bytes, int count) {
    bytes = Limit(bytes, count);
    std::u16string out;
    // No byte yields more than one unit, so this reservation is enough for the whole result.
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        auto b = static_cast<uint8_t>(bytes[i]);
        if (IsSjisLeadByte(b) && i + 1 < bytes.size() &&
            IsSjisTrailByte(static_cast<uint8_t>(bytes[i + 1]))) {
            out.push_back(SjisToUnicode(static_cast<uint16_t>(b << 8 | static_cast<uint8_t>(bytes[i + 1]))));
            // Steps over the trail byte; the loop header then steps over the lead byte.
            ++i;
            continue;
        }
        out.push_back(SjisToUnicode(b));
    }
    return out;
}

std::u16string Utf8ToWide(std::string_view bytes, int count) {
    bytes = Limit(bytes, count);
    std::u16string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        // Decoding and advancing are separate steps, so a four-byte sequence gives a single space:
        // Utf8Decode answers U+0020 and Utf8Next skips all its continuation bytes.
        out.push_back(Utf8Decode(bytes.substr(i)));
        i += Utf8Next(bytes.substr(i));
    }
    return out;
}

std::u16string AnsiToWide(std::string_view bytes, int count) {
    return platform::AnsiToUtf16(Limit(bytes, count), kUnmappedUnit);
}

std::string WideToSjis(std::u16string_view text, int count) {
    std::string out;
    // A unit without a Shift-JIS code comes out as the two bytes 81 A0.
    for (char16_t unit : Limit(text, count)) AppendSjisChar(out, UnicodeToSjis(unit));
    return out;
}

std::string WideToUtf8(std::u16string_view text, int count) {
    std::string out;
    // Surrogates are encoded one by one, so a pair takes six bytes instead of the four of standard
    // UTF-8. Utf8ToWide turns those six bytes back into the same two units.
    for (char16_t unit : Limit(text, count)) AppendUtf8(out, unit);
    return out;
}

std::string WideToAnsi(std::u16string_view text, int count) {
    return platform::Utf16ToAnsi(Limit(text, count), '?');
}

size_t SjisToWide(char16_t* output, size_t capacity, std::string_view bytes, int count) {
    // The whole input is converted before the cut, so a small capacity does not shorten the work.
    return CopyOut(output, capacity, SjisToWide(bytes, count));
}

size_t Utf8ToWide(char16_t* output, size_t capacity, std::string_view bytes, int count) {
    return CopyOut(output, capacity, Utf8ToWide(bytes, count));
}

size_t AnsiToWide(char16_t* output, size_t capacity, std::string_view bytes, int count) {
    return CopyOut(output, capacity, AnsiToWide(bytes, count));
}

size_t WideToSjis(char* output, size_t capacity, std::u16string_view text, int count) {
    return NarrowOut(output, capacity, Limit(text, count),
                     [](std::string& out, char16_t unit) { AppendSjisChar(out, UnicodeToSjis(unit)); });
}

size_t WideToUtf8(char* output, size_t capacity, std::u16string_view text, int count) {
    // Each surrogate counts as a character of its own here, so a full buffer can end between the
    // two halves of a pair.
    return NarrowOut(output, capacity, Limit(text, count),
                     [](std::string& out, char16_t unit) { AppendUtf8(out, unit); });
}

size_t WideToAnsi(char* output, size_t capacity, std::u16string_view text, int count) {
    return NarrowOut(output, capacity, Limit(text, count), AppendAnsiUnit);
}

// ---- double-byte-aware narrow strings ----

std::string CopyMbcsString(std::string_view input) {
    return std::string(Limit(input, -1));
}

size_t CopyMbcsString(char* output, size_t capacity, const char* input) {
    if (!output || capacity == 0) return 0;
    std::string_view text = input ? std::string_view(input) : std::string_view();
    size_t stored = 0;
    for (size_t i = 0; i < text.size();) {
        size_t length = MbcsCharLength(text.substr(i));
        // With capacity 4 and two double-byte characters, the first is stored and the second is
        // left out, because 2 + 2 > 3.
        if (stored + length > capacity - 1) break;
        std::copy_n(text.data() + i, length, output + stored);
        stored += length;
        i += length;
    }
    output[stored] = 0;
    return stored;
}

void AppendMbcsChar(std::string& text, uint16_t code) {
    auto high = static_cast<uint8_t>(code >> 8), low = static_cast<uint8_t>(code & 0xFF);
    if (platform::IsAnsiLeadByte(high) && platform::IsAnsiTrailByte(low))
        text.push_back(static_cast<char>(high));
    // A low byte of 0 is not appended, unlike in AppendSjisChar, so no NUL gets into the text.
    if (low != 0) text.push_back(static_cast<char>(low));
}

// The capacity is that of the whole buffer, not of the room left, and the text must already be
// NUL-terminated because its length is measured first.
bool AppendMbcsChar(char* text, size_t capacity, uint16_t code) {
    if (!text || capacity == 0) return false;
    std::string piece;
    AppendMbcsChar(piece, code);
    size_t length = std::char_traits<char>::length(text);
    if (length + piece.size() > capacity - 1) return false;
    std::copy(piece.begin(), piece.end(), text + length);
    text[length + piece.size()] = 0;
    return true;
}

std::string ReplaceMbcsChar(std::string_view text, uint16_t from, uint16_t to) {
    text = Limit(text, -1);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t length = MbcsCharLength(text.substr(i));
        uint16_t code = static_cast<uint8_t>(text[i]);
        if (length == 2) code = static_cast<uint16_t>(code << 8 | static_cast<uint8_t>(text[i + 1]));
        // Whole characters are compared, so a one-byte code never matches the second half of a
        // pair: with 0x5C as `from`, the pair 83 5C is read as 0x835C and kept. A `to` of 0
        // deletes the matches, since AppendMbcsChar adds nothing for it.
        if (code == from) {
            AppendMbcsChar(out, to);
        } else {
            out.append(text.substr(i, length));
        }
        i += length;
    }
    return out;
}
