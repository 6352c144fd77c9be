#pragma once
// Small services used throughout the engine: the Mersenne Twister, NUL-terminated wide-string
// helpers, printf-style formatting into wide strings, time values, Windows-form path helpers and the
// safe-release idiom for owned pointers.

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <span>
#include <string>
#include <string_view>

#include "foundation/core/mersenne_twister.h"
#include "platform/text/text.h"

// ---------------------------------------------------------------------------------------------
// Random numbers: MT19937 in its 1998 reference form, with the 1998 seeding routine.

class TMt19937 {
  public:
    static constexpr int kStateWords = MersenneTwister::kStateWords;
    static constexpr uint32_t kDefaultSeed = 4357;

    TMt19937() = default;
    // Fills the state from the seed and generates the first block at once.
    void Seed(uint32_t seed);
    // The next tempered output; a generator never seeded seeds itself with 4357 first.
    uint32_t Next();
    bool IsSeeded() const { return seeded_; }

  private:
    bool seeded_ = false;
    MersenneTwister engine_;
};

// ---------------------------------------------------------------------------------------------
// NUL-terminated UTF-16 strings. Lengths and indices count UTF-16 units.

// Units up to the NUL, stopping at maximum (-1: no maximum).
int WideLength(const char16_t* text, int maximum = -1);
int WideLengthLimit(const char16_t* text, int limit);
// Copies up to and including the NUL; returns destination.
char16_t* WideCopy(char16_t* destination, const char16_t* source);
// Copies n units (stopping early at a NUL in the source) and adds a NUL; returns destination.
char16_t* WideCopyN(char16_t* destination, const char16_t* source, int n);
// Appends one unit and a NUL at the end of the text; returns text.
char16_t* WideAppendChar(char16_t* text, char16_t unit);
// Index of the first / last occurrence, -1 when absent; the unit 0 matches the terminating NUL.
int WideFindChar(const char16_t* text, char16_t unit);
int WideFindLastChar(const char16_t* text, char16_t unit);
// Index of the first occurrence of search; 0 for an empty search text, -1 when absent.
int WideFindString(const char16_t* text, const char16_t* search);
inline char16_t PeekWideChar(const char16_t* text) {
    return *text;
}
inline const char16_t* NextWideChar(const char16_t* text) {
    return text + 1;
}
inline bool IsOrdered(const char16_t* first, const char16_t* last) {
    return last >= first;
}

void WStringAppendChar(std::u16string& text, char16_t unit);
std::u16string WStringPlusChar(const std::u16string& text, char16_t unit);
// The text with the first occurrence of search replaced; empty when search does not occur (callers
// test for that).
std::u16string ReplaceFirst(std::u16string_view text, std::u16string_view search,
                            std::u16string_view replacement);

// printf-style formatting (platform::FormatV semantics: %s takes UTF-16 text; a format from data can
// never read past its arguments). Results are cut at 1023 units, the engine's buffer size.
constexpr size_t kFormatWideLimit = 1023;
std::u16string FormatWideV(std::u16string_view format, std::span<const platform::FormatArg> args);
template <typename... Args>
std::u16string FormatWide(std::u16string_view format, const Args&... args) {
    const platform::FormatArg list[] = {platform::FormatArg(args)..., platform::FormatArg(0)};
    return FormatWideV(format, std::span<const platform::FormatArg>(list, sizeof...(Args)));
}

// The C library's strncmp, _stricmp and _strnicmp (ASCII folding only).
int StrNCompare(const char* a, const char* b, size_t count);
int StrICompare(const char* a, const char* b);
int StrNICompare(const char* a, const char* b, size_t count);

// ---------------------------------------------------------------------------------------------
// Time values

// A calendar time as the Win32 SYSTEMTIME gives it.
struct TSystemTime {
    uint16_t year = 0;
    uint16_t month = 0;
    uint16_t dayOfWeek = 0;
    uint16_t day = 0;
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
    uint16_t milliseconds = 0;
};

// A Win32 FILETIME: 100-nanosecond steps since 1601-01-01 UTC.
struct TFileTime {
    uint32_t low = 0;
    uint32_t high = 0;
    uint64_t Value() const { return (static_cast<uint64_t>(high) << 32) | low; }
    static TFileTime FromValue(uint64_t value) {
        return {static_cast<uint32_t>(value), static_cast<uint32_t>(value >> 32)};
    }
};

// Seconds since 1970 (UTC); 0 stands for no time.
class TTimeValue {
  public:
    TTimeValue() = default;
    explicit TTimeValue(int64_t seconds) : value_(seconds) {}
    // Local calendar time through mktime; daylight is tm_isdst (-1: let the library decide).
    TTimeValue(int year, int month, int day, int hour, int minute, int second, int daylight = -1);
    // 0 when the year is below 1900.
    TTimeValue(const TSystemTime& time, int daylight = -1);
    // The file time as local calendar time, then as above; 0 when it cannot be converted.
    TTimeValue(const TFileTime& time, int daylight = -1);

    static TTimeValue Now();
    int64_t Get() const { return value_; }
    bool operator==(const TTimeValue&) const = default;

    // The local time of the value, copied into out when given; null when it cannot be converted.
    std::tm* ToLocalTime(std::tm* out) const;
    // strftime of the local time with the format's UTF-16 units kept as they stand; empty when the
    // value cannot be converted or the result needs more than 127 units.
    std::u16string Format(std::u16string_view format) const;

  private:
    int64_t value_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Paths (Windows form, backslashes)

// The text before the last backslash; empty when there is none.
std::u16string DirectoryPart(std::u16string_view path);
// The program's folder in Windows form, without a trailing backslash (the folder of the program file,
// which is also the application shell's folder).
std::u16string ProgramFolder();
// Joins a folder and a name: a name with a drive ("D:x"), a UNC or rooted name, or whose second
// unit is a backslash, stays as it is; the name "\" is the root of the folder's drive; otherwise
// folder + "\" + name.
std::u16string CombinePath(std::u16string_view folder, std::u16string_view name);
// GetFileAttributesW (platform::kInvalidAttributes when the path does not exist).
uint32_t GetPathAttributes(std::u16string_view path);
// Deletes a file; true when it was deleted.
bool DeletePath(std::u16string_view path);
// Whether the path names an existing file that is not a folder.
bool IsFile(std::u16string_view path);
// Creates every missing folder of the path (split at '\' and '/'); true when the path is a folder
// afterwards. False at once when a component is a file, and for a missing path over 511 units.
bool CreateDirectoryPath(std::u16string_view path);
// True when a name taken from a data file (a script name, a texture list entry, a save name of the
// settings file) resolves to a place inside the folder it is resolved against: not empty, no
// leading "\" or "/", no drive or device prefix (no ":" anywhere, which also keeps out "C:name" and
// stream suffixes), and, walking its components ("\" and "/" both separate), no parent step that
// climbs above where the name started ("data\..\x.png" stays inside, "data\..\..\x.png" does
// not). A component made only of dots and blanks with two or more dots is a parent step: Windows
// reads "..." and ".. " as "..".
bool IsContainedDataName(std::u16string_view name);

// ---------------------------------------------------------------------------------------------
// Owned pointers

template <typename T>
void SafeFree(T*& pointer) {
    if (!pointer) return;
    std::free(pointer);
    pointer = nullptr;
}

template <typename T>
void SafeDelete(T*& pointer) {
    if (!pointer) return;
    delete pointer;
    pointer = nullptr;
}
