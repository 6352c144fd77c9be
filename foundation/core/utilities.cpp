/*
 * Provides a random number source, C-style operations on wide and narrow strings, local calendar
 * time with formatting, and path and folder helpers over the platform layer. These groups do not
 * depend on each other. Time values are seconds: MakeLocal builds them from calendar fields and
 * LocalFields takes them apart, both by the C library's local time zone. The pointer-based wide
 * string functions take no capacity, so the caller must provide enough room and NUL-terminated
 * input.
 */
#include "foundation/core/utilities.h"

#include <cstring>
#include <vector>

#include "platform/files/files.h"
#include "platform/time/clock.h"

// ---------------------------------------------------------------------------------------------
// TMt19937

void TMt19937::Seed(uint32_t seed) {
    engine_.Seed(seed);
    seeded_ = true;
}

uint32_t TMt19937::Next() {
    // The default seed is applied only if Seed was never called, so it cannot replace a seed
    // chosen by the caller.
    if (engine_.BlockUsedUp() && !seeded_) Seed(kDefaultSeed);
    return engine_.Next();
}

// ---------------------------------------------------------------------------------------------
// Wide strings

int WideLength(const char16_t* text, int maximum) {
    // A negative maximum means no limit. The limit is tested before the unit is read, so
    // text[maximum] is not touched and a text of exactly that length needs no NUL.
    int length = 0;
    while ((maximum < 0 || length < maximum) && text[length] != 0) ++length;
    return length;
}

int WideLengthLimit(const char16_t* text, int limit) {
    // Turns a negative limit into 0, because WideLength would take it as unlimited.
    return WideLength(text, limit < 0 ? 0 : limit);
}

// Copies the NUL as well, so the destination needs the length of the source plus one unit.
char16_t* WideCopy(char16_t* destination, const char16_t* source) {
    int i = 0;
    do {
        destination[i] = source[i];
    } while (source[i++] != 0);
    return destination;
}

// The destination needs up to n + 1 units, because the NUL comes on top of the n copied: "abcd"
// with n = 3 writes four units. The rest is not padded, and n of 0 or less gives an empty string.
char16_t* WideCopyN(char16_t* destination, const char16_t* source, int n) {
    int i = 0;
    for (; i < n && source[i] != 0; ++i) destination[i] = source[i];
    destination[i] = 0;
    return destination;
}

// The buffer must have room for one more unit after the present NUL, since the NUL moves up by
// one.
char16_t* WideAppendChar(char16_t* text, char16_t unit) {
    const int length = WideLength(text);
    text[length] = unit;
    text[length + 1] = 0;
    return text;
}

int WideFindChar(const char16_t* text, char16_t unit) {
    for (int i = 0;; ++i) {
        // The unit is compared before the end is tested, so searching for 0 finds the terminator
        // and returns the length of the text.
        if (text[i] == unit) return i;
        if (text[i] == 0) return -1;
    }
}

int WideFindLastChar(const char16_t* text, char16_t unit) {
    int found = -1;
    for (int i = 0;; ++i) {
        // As in WideFindChar, this comes before the end test, so a search for 0 returns the
        // position of the NUL.
        if (text[i] == unit) found = i;
        if (text[i] == 0) return found;
    }
}

// Returns the offset in units, or -1; an empty search string is found at 0.
int WideFindString(const char16_t* text, const char16_t* search) {
    const std::u16string_view haystack(text);
    const size_t at = haystack.find(std::u16string_view(search));
    return at == std::u16string_view::npos ? -1 : static_cast<int>(at);
}

void WStringAppendChar(std::u16string& text, char16_t unit) {
    text.push_back(unit);
}

std::u16string WStringPlusChar(const std::u16string& text, char16_t unit) {
    return text + unit;
}

// Without a match the result is empty, not the unchanged text, so a caller that wants the original
// back has to check for that. An empty search matches at 0 and puts the replacement in front.
std::u16string ReplaceFirst(std::u16string_view text, std::u16string_view search,
                            std::u16string_view replacement) {
    const size_t at = text.find(search);
    if (at == std::u16string_view::npos) return {};
    std::u16string result(text.substr(0, at));
    result.append(replacement);
    result.append(text.substr(at + search.size()));
    return result;
}

std::u16string FormatWideV(std::u16string_view format, std::span<const platform::FormatArg> args) {
    std::u16string result = platform::FormatV(format, args);
    // Longer output is cut to the limit without any sign to the caller.
    if (result.size() > kFormatWideLimit) result.resize(kFormatWideLimit);
    return result;
}

namespace {

int FoldAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? c + 0x20 : c;
}

// Bytes are compared as unsigned, so values from 0x80 up sort after ASCII. A count of 0 compares
// as equal.
int CompareNarrow(const char* a, const char* b, size_t count, bool fold) {
    for (size_t i = 0; i < count; ++i) {
        int ca = static_cast<unsigned char>(a[i]);
        int cb = static_cast<unsigned char>(b[i]);
        if (fold) {
            ca = FoldAscii(static_cast<unsigned char>(ca));
            cb = FoldAscii(static_cast<unsigned char>(cb));
        }
        // The difference is tested before the NUL, so a shorter string ends the loop here: "ab"
        // against "abc" gives 0 - 'c', a negative result. Past this line both bytes are equal, and
        // one NUL check covers both strings.
        if (ca != cb) return ca - cb;
        if (ca == 0) return 0;
    }
    return 0;
}

}  // namespace

int StrNCompare(const char* a, const char* b, size_t count) {
    return CompareNarrow(a, b, count, false);
}
int StrICompare(const char* a, const char* b) {
    // With this count only the NUL ends the comparison, so both strings must be terminated.
    return CompareNarrow(a, b, SIZE_MAX, true);
}
int StrNICompare(const char* a, const char* b, size_t count) {
    return CompareNarrow(a, b, count, true);
}

// ---------------------------------------------------------------------------------------------
// TTimeValue

namespace {

// FILETIME values with the top bit set are refused by the Win32 conversions.
constexpr uint64_t kMaxFileTime = 0x7FFFFFFFFFFFFFFFull;

// mktime counts years from 1900 and months from 0, and carries fields that are out of range: month
// 13 becomes January of the next year. A negative daylight value lets the library decide whether
// summer time applies, 0 means standard time and a positive value summer time.
int64_t MakeLocal(int year, int month, int day, int hour, int minute, int second, int daylight) {
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    fields.tm_isdst = daylight;
    const std::time_t value = std::mktime(&fields);
    // mktime reports failure as -1, which becomes 0 here. The second just before the epoch has the
    // same value and so also becomes 0.
    return value == static_cast<std::time_t>(-1) ? 0 : static_cast<int64_t>(value);
}

// localtime_r fills the caller's structure instead of a shared static one. It fails when the year
// does not fit the structure.
bool LocalFields(int64_t seconds, std::tm& out) {
    const std::time_t value = static_cast<std::time_t>(seconds);
    return localtime_r(&value, &out) != nullptr;
}

}  // namespace

TTimeValue::TTimeValue(int year, int month, int day, int hour, int minute, int second, int daylight)
    : value_(MakeLocal(year, month, day, hour, minute, second, daylight)) {}

TTimeValue::TTimeValue(const TSystemTime& time, int daylight) {
    // Earlier years leave value_ as it was initialized, without calling mktime.
    if (time.year < 1900) return;
    value_ = MakeLocal(time.year, time.month, time.day, time.hour, time.minute, time.second, daylight);
}

TTimeValue::TTimeValue(const TFileTime& time, int daylight) {
    const uint64_t fileTime = time.Value();
    if (fileTime > kMaxFileTime) return;
    std::tm local{};
    if (!LocalFields(platform::FileTimeToUnixSeconds(fileTime), local)) return;
    // The seconds go to local fields and back instead of being stored directly, so the daylight
    // argument decides how the local clock reading is understood. MakeLocal undoes the + 1900 and
    // + 1.
    value_ = MakeLocal(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                       local.tm_sec, daylight);
}

TTimeValue TTimeValue::Now() {
    return TTimeValue(platform::WallTime());
}

// Returns the caller's own pointer, or null if it was null or the conversion failed; on failure
// the caller's structure is left untouched.
std::tm* TTimeValue::ToLocalTime(std::tm* out) const {
    std::tm local{};
    if (!LocalFields(value_, local)) return nullptr;
    if (!out) return nullptr;
    *out = local;
    return out;
}

namespace {

constexpr size_t kTimeFormatLimit = 127;

// Conversions handed to strftime; the '#' form (no leading zeros) maps to glibc's '-' flag.
bool IsTimeConversion(char16_t unit) {
    // The range test must come before the cast, or U+0161 would be cut to 0x61 and pass for 'a'.
    // The test for 0 is needed because strchr also finds the terminator of its string.
    return unit < 0x80 && std::strchr("aAbBcdHIjmMpSUwWxXyYzZ", static_cast<char>(unit)) != nullptr &&
           unit != 0;
}

bool IsNumericTimeConversion(char16_t unit) {
    return unit < 0x80 && unit != 0 && std::strchr("dHIjmMSUwWyY", static_cast<char>(unit)) != nullptr;
}

}  // namespace

std::u16string TTimeValue::Format(std::u16string_view format) const {
    std::tm local{};
    if (!LocalFields(value_, local)) return {};
    std::u16string out;
    for (size_t i = 0; i < format.size(); ++i) {
        // A '%' as the last unit has no conversion after it and is copied as it stands.
        if (format[i] != u'%' || i + 1 >= format.size()) {
            out.push_back(format[i]);
            continue;
        }
        size_t next = i + 1;
        const bool noZeros = format[next] == u'#';
        // Moves past '#' only if something follows. In a final "%#" the '#' itself is taken as the
        // conversion, which is unknown, so both units are copied as text.
        if (noZeros && next + 1 < format.size()) ++next;
        const char16_t conversion = format[next];
        if (conversion == u'%') {
            out.push_back(u'%');
            i = next;
            continue;
        }
        if (!IsTimeConversion(conversion)) {
            // Unknown conversions stay in the output in full, including a '#' between.
            out.append(format.substr(i, next - i + 1));
            i = next;
            continue;
        }
        char pattern[4] = {'%', 0, 0, 0};
        // For March, "%#m" becomes "%-m" and gives "3", where "%m" gives "03". For conversions
        // that are not in the numeric list the '#' is dropped, so "%#x" acts like "%x".
        if (noZeros && IsNumericTimeConversion(conversion)) {
            pattern[1] = '-';
            pattern[2] = static_cast<char>(conversion);
        } else {
            pattern[1] = static_cast<char>(conversion);
        }
        char piece[128];
        const size_t length = std::strftime(piece, sizeof piece, pattern, &local);
        // strftime returns 0 when the piece is empty or does not fit, and the buffer contents are
        // then not used.
        out += platform::Utf8ToUtf16(std::string_view(piece, length));
        i = next;
    }
    // A result above 127 units is discarded as a whole, not cut. The caller sees the same empty
    // string as for a time that cannot be converted.
    if (out.size() > kTimeFormatLimit) return {};
    return out;
}

// ---------------------------------------------------------------------------------------------
// Paths

std::u16string DirectoryPart(std::u16string_view path) {
    // Only the backslash separates here. The result has no trailing backslash: "C:\a" gives "C:",
    // and a path without a backslash gives an empty string.
    const size_t at = path.rfind(u'\\');
    if (at == std::u16string_view::npos) return {};
    return std::u16string(path.substr(0, at));
}

std::u16string ProgramFolder() {
    return DirectoryPart(platform::ModulePath());
}

std::u16string CombinePath(std::u16string_view folder, std::u16string_view name) {
    // A name with a drive or a leading backslash stands on its own, and the folder is ignored. The
    // size is tested first because name[1] is read.
    if (name.size() >= 2 && (name[1] == u':' || name[1] == u'\\' || name[0] == u'\\'))
        return std::u16string(name);
    if (!name.empty() && name[0] == u'\\') {
        std::u16string root(folder.substr(0, 2));
        root.append(name);
        return root;
    }
    std::u16string joined(folder);
    // The backslash is added without looking at the folder, which should therefore come without
    // one at its end, as DirectoryPart returns it.
    joined.push_back(u'\\');
    joined.append(name);
    return joined;
}

uint32_t GetPathAttributes(std::u16string_view path) {
    return platform::GetAttributes(path);
}

bool DeletePath(std::u16string_view path) {
    return platform::DeleteFile(path);
}

// True only for something that exists and is not a folder; a failed search also answers false.
bool IsFile(std::u16string_view path) {
    platform::FindData data;
    if (!platform::FindFirst(path, data)) return false;
    return (data.attributes & platform::kAttributeDirectory) == 0;
}

namespace {

constexpr size_t kDirectoryPathBuffer = 512;

bool IsNameSeparator(char16_t c) {
    return c == u'\\' || c == u'/';
}

// The dots of a component made only of dots and blanks (empty included), or -1 for any other
// component. Windows drops trailing dots and blanks of a component, so "...", ".. " and the like
// climb like "..": two or more dots are taken for the parent folder, fewer for the folder itself.
int DotComponent(std::u16string_view component) {
    int dots = 0;
    for (char16_t unit : component) {
        if (unit == u'.') {
            ++dots;
        } else if (unit != u' ') {
            return -1;
        }
    }
    return dots;
}

}  // namespace

bool IsContainedDataName(std::u16string_view name) {
    if (name.empty()) return false;
    if (IsNameSeparator(name.front())) return false;
    // A colon is refused anywhere in the name, not just after a drive letter.
    if (name.find(u':') != std::u16string_view::npos) return false;
    // Folders entered so far; "." and empty components stay where they are.
    size_t depth = 0;
    size_t start = 0;
    // The bound includes name.size(), so the empty component after a trailing separator is still
    // visited; start then becomes size + 1 and the loop ends.
    while (start <= name.size()) {
        size_t end = start;
        while (end < name.size() && !IsNameSeparator(name[end])) ++end;
        const int dots = DotComponent(name.substr(start, end - start));
        if (dots >= 2) {
            // The name is refused as soon as it climbs above its starting folder, even if it would
            // come back later: "a\..\b" passes, while "a\..\..\b" fails at the second "..". The
            // test also keeps the unsigned depth from wrapping below 0.
            if (depth == 0) return false;
            --depth;
        } else if (dots < 0) {
            ++depth;
        }
        start = end + 1;
    }
    return true;
}

bool CreateDirectoryPath(std::u16string_view path) {
    const uint32_t attributes = platform::GetAttributes(path);
    // Whatever already exists settles the answer: true for a folder, false for a file.
    if (attributes != platform::kInvalidAttributes) return (attributes & platform::kAttributeDirectory) != 0;
    if (path.size() >= kDirectoryPathBuffer) return false;

    bool result = true;
    std::u16string rebuilt;
    // The loop below drops empty components, so the leading backslashes of a rooted or network
    // path have to be put back first.
    if (!path.empty() && path[0] == u'\\') {
        rebuilt.push_back(u'\\');
        if (path.size() > 1 && path[1] == u'\\') rebuilt.push_back(u'\\');
    }
    size_t pos = 0;
    while (pos < path.size()) {
        const size_t end = path.find_first_of(u"\\/", pos);
        const std::u16string_view component =
            path.substr(pos, end == std::u16string_view::npos ? std::u16string_view::npos : end - pos);
        pos = end == std::u16string_view::npos ? path.size() : end + 1;
        if (component.empty()) continue;
        rebuilt.append(component);
        // Each prefix is checked without a trailing separator: "C:\a/b" is tried as "C:", "C:\a"
        // and "C:\a\b", with '/' turned into a backslash.
        const uint32_t found = platform::GetAttributes(rebuilt);
        if (found == platform::kInvalidAttributes) {
            // A failure here does not end the loop, because a prefix such as the server part of a
            // network path may be neither found nor created while the folders below it exist.
            if (!platform::CreateDirectory(rebuilt)) result = false;
        } else if (found & platform::kAttributeDirectory) {
            // An existing folder proves that the path up to here is usable, so it cancels a
            // failure noted for a shorter prefix.
            result = true;
        } else {
            // A file in the place of a folder blocks everything below it, so there is no point in
            // going on.
            return false;
        }
        rebuilt.push_back(u'\\');
    }
    return result;
}
