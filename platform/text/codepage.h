#pragma once
// Code pages of the platform layer.
//   - Shift-JIS (code page 932 as the engine tabulates it): a fixed table, independent of any
//     setting, generated once from iconv's CP932 and kept in sjis_table.cpp (tools/sjis_table
//     writes it again). The user-defined area (lead bytes 0xF0-0xF9) is absent, 0x80 reads as '?',
//     0xA0 and 0xFD-0xFF are unmapped.
//   - The "ANSI" code page: what Windows calls the system code page. Here it is a setting of the
//     layer (default 932) and conversions go through iconv, one character at a time, so a byte
//     sequence or a character the code page cannot convert only affects that character.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// ---- Shift-JIS table ----

struct SjisPair {
    uint16_t code;  // lead byte * 256 + trail byte
    char16_t unit;
};

constexpr size_t kSjisPairCount = 7724;
// UTF-16 unit of each single byte; 0xFFFF for a lead byte or an unmapped byte.
extern const char16_t kSjisSingleBytes[256];
// The double-byte codes in ascending code order (several codes may share one unit).
extern const SjisPair kSjisPairs[kSjisPairCount];

// Lead byte 0x81-0x9F or 0xE0-0xFC; trail byte 0x40-0x7E or 0x80-0xFC.
constexpr bool IsSjisLeadByte(uint8_t byte) {
    return static_cast<uint8_t>(byte ^ 0x20) >= 0xA1 && static_cast<uint8_t>(byte ^ 0x20) <= 0xDC;
}
constexpr bool IsSjisTrailByte(uint8_t byte) {
    return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

// ---- iconv-backed code pages ----

// One character of a code page: the byte or bytes (high byte first for two bytes).
struct CodePageChar {
    uint16_t code = 0;
    uint8_t length = 0;  // 0: the character cannot be converted
};

// Whether iconv knows the code page as a single- or double-byte page (e.g. 932, 936, 949, 950,
// 1250-1258, 874, 437). UTF-8 and other multi-byte pages are not code pages in this sense.
bool IsCodePageAvailable(uint32_t codePage);

// Derives the Shift-JIS table from iconv's CP932 with the engine's adjustments (what
// sjis_table.cpp holds): false when iconv has no CP932.
bool BuildSjisTableFromIconv(std::array<char16_t, 256>& singleBytes, std::vector<SjisPair>& pairs);

// ---- the ANSI code page ----

constexpr uint32_t kDefaultAnsiCodePage = 932;

// The ANSI code page in use (process-wide).
uint32_t AnsiCodePage();
// Chooses the ANSI code page; false (and no change) when iconv does not have it.
bool SetAnsiCodePage(uint32_t codePage);

// _ismbblead / _ismbbtrail of the ANSI code page. Single-byte pages have no lead bytes; their trail
// test is false for every byte.
bool IsAnsiLeadByte(uint8_t byte);
bool IsAnsiTrailByte(uint8_t byte);

// MultiByteToWideChar of one character (one byte, or two bytes given as lead * 256 + trail):
// false when the code page has no character for those bytes.
bool AnsiDecodeChar(uint16_t code, bool doubleByte, char16_t& unit);
// WideCharToMultiByte of one unit; length 0 when the code page cannot convert it.
CodePageChar AnsiEncodeChar(char16_t unit);

// Whole strings, stopping at nothing (NUL bytes convert to NUL units and back). A lead byte
// followed by a trail byte is one character; a character without a conversion becomes
// `replacement` (nothing when it is 0). A lead byte at the very end stands alone.
std::u16string AnsiToUtf16(std::string_view bytes, char16_t replacement = u'\u25A1');
// A unit without a conversion becomes `replacement` (nothing when it is 0).
std::string Utf16ToAnsi(std::u16string_view text, char replacement = '?');

}  // namespace platform
