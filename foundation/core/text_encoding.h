#pragma once
// Conversions between UTF-16 (the engine's text in memory) and the byte encodings that files and
// plug-ins bring: Shift-JIS through the engine's own fixed table (independent of any setting),
// UTF-8 coded here (kept to 16-bit units), and the ANSI code page of the platform layer. Also the
// double-byte-aware operations on narrow strings (ANSI code page) and the half-width to full-width
// conversion.
//
// Counts limit how much input is converted: units for UTF-16 input, bytes for narrow input; -1
// converts everything. Every converter also stops at a NUL. The buffer forms take the capacity of
// the output (in units or bytes, including the NUL) and never write past it: they store what fits,
// always NUL-terminate when the capacity is not 0, and answer the units or bytes stored.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Replacements for characters without a conversion: U+25A1 WHITE SQUARE and its Shift-JIS code.
constexpr char16_t kUnmappedUnit = 0x25A1;
constexpr uint16_t kUnmappedSjis = 0x81A0;

// ---- characters ----

// A single byte (up to 255) or a double-byte code (lead * 256 + trail) to UTF-16; 0 gives 0;
// an unmapped code gives U+25A1.
char16_t SjisToUnicode(uint16_t code);
// The lowest Shift-JIS code of a unit (a single byte wins over a pair); 0 gives 0; an unmapped unit
// gives 0x81A0.
uint16_t UnicodeToSjis(char16_t unit);
// One or two bytes (high byte first when it is a lead byte of the ANSI code page and the low byte a
// trail byte) to UTF-16; 0 gives 0; no conversion gives U+25A1.
char16_t AnsiCharToUnicode(uint16_t code);
// One unit to one byte or a two-byte code (first * 256 + second); 0 gives 0; no conversion gives
// 0x81A0.
uint16_t UnicodeToAnsiChar(char16_t unit);

// The code point at the start of a UTF-8 sequence of one to three bytes, kept to 16 bits; a
// continuation byte, a four-byte lead or 0xF8-0xFF gives U+0020. Missing bytes at the end of the
// input read as 0, as the NUL of a C string would.
char16_t Utf8Decode(std::string_view bytes);
// The offset after the first byte and any continuation bytes (0x80-0xBF) that follow it.
size_t Utf8Next(std::string_view bytes);
// One byte below 0x80, two below 0x800, three up to 0xFFFF (a surrogate unit on its own as three
// bytes); larger code points append nothing.
void AppendUtf8(std::string& text, uint32_t codePoint);
// The high byte first when it is a lead byte and the low byte a trail byte, then the low byte.
void AppendSjisChar(std::string& text, uint16_t code);

// 0x20 -> U+3000; 0x21-0x7E -> U+FF01-U+FF5E; half-width katakana and punctuation U+FF61-U+FF9D to
// their full-width forms; U+FF9E -> U+2033, U+FF9F -> U+00B0; anything else unchanged.
char16_t ToFullWidth(char16_t unit);
// Every unit below 0x7F and every unit U+FF61-U+FF9F through ToFullWidth, up to the first NUL.
std::u16string ToFullWidthString(std::u16string_view text);
// The buffer form: stores at most capacity - 1 units and a NUL; answers the units stored.
size_t ToFullWidthString(char16_t* output, size_t capacity, const char16_t* text);

// ---- strings ----

// A lead byte followed by a valid trail byte is one code; a lead byte without one is looked up on
// its own (giving U+25A1) and the next byte starts a new character.
std::u16string SjisToWide(std::string_view bytes, int count = -1);
std::u16string Utf8ToWide(std::string_view bytes, int count = -1);
// Through the ANSI code page; a character without a conversion becomes U+25A1.
std::u16string AnsiToWide(std::string_view bytes, int count = -1);
std::string WideToSjis(std::u16string_view text, int count = -1);
std::string WideToUtf8(std::u16string_view text, int count = -1);
// Through the ANSI code page; a unit without a conversion becomes '?'.
std::string WideToAnsi(std::u16string_view text, int count = -1);

// Buffer forms (capacities in units for wide output, bytes for narrow output).
size_t SjisToWide(char16_t* output, size_t capacity, std::string_view bytes, int count = -1);
size_t Utf8ToWide(char16_t* output, size_t capacity, std::string_view bytes, int count = -1);
size_t AnsiToWide(char16_t* output, size_t capacity, std::string_view bytes, int count = -1);
size_t WideToSjis(char* output, size_t capacity, std::u16string_view text, int count = -1);
size_t WideToUtf8(char* output, size_t capacity, std::u16string_view text, int count = -1);
size_t WideToAnsi(char* output, size_t capacity, std::u16string_view text, int count = -1);

// ---- double-byte-aware narrow strings (ANSI code page) ----

// The characters of the text up to the first NUL, a lead byte and its trail byte kept together;
// a lead byte without a trail byte stands alone.
std::string CopyMbcsString(std::string_view input);
// Buffer form: a pair that would not fit whole is left out; always NUL-terminated (capacity > 0).
size_t CopyMbcsString(char* output, size_t capacity, const char* input);
// Appends one character: two bytes (high first) when the high byte is a lead byte and the low
// byte a trail byte, else the low byte.
void AppendMbcsChar(std::string& text, uint16_t code);
// Buffer form at the end of the NUL-terminated text; false (text unchanged) when it would not fit.
bool AppendMbcsChar(char* text, size_t capacity, uint16_t code);
// A copy in which every character equal to `from` (one- or two-byte code) becomes `to`.
std::string ReplaceMbcsChar(std::string_view text, uint16_t from, uint16_t to);
