/*
 * Loads the settings block from a profile store and writes the player's options back. Two tables
 * tie each key to a field through a member pointer, so Read and Write are mostly loops over them.
 * Read first copies the current options as a baseline, then replaces fields with values that pass
 * their checks. Write compares against that baseline and keeps only the differences in the store,
 * so it relies on Read having run first. The save-name checks sit in between and decide whether a
 * string may replace a field.
 */
#include "script/engine/engine_settings.h"

#include <algorithm>
#include <limits>

#include "foundation/core/profile.h"
#include "foundation/core/utilities.h"
#include "platform/text/text.h"

namespace {

constexpr std::u16string_view kSettingSection = u"Q8Setting";
constexpr std::u16string_view kStatusSection = u"Q8Status";

// How a string of "Q8Setting" is checked before it replaces the field.
enum class NameRule { Any, SavePattern, SaveName, OptionalSaveName };

struct StringKey {
    const char16_t* key;
    std::u16string TEngineSettings::*field;
    NameRule rule;
};

// A row added here is read by Read with no further code. Write does not use this table, so these
// keys are never stored.
constexpr StringKey kStringKeys[] = {
    {u"SystemFolder", &TEngineSettings::systemFolder, NameRule::Any},
    {u"Name", &TEngineSettings::name, NameRule::Any},
    {u"MemName", &TEngineSettings::memName, NameRule::Any},
    {u"ImgDisp", &TEngineSettings::imgDisp, NameRule::Any},
    {u"Save", &TEngineSettings::save, NameRule::SavePattern},
    {u"SaveThumbnail", &TEngineSettings::saveThumbnail, NameRule::SavePattern},
    {u"SaveCommon", &TEngineSettings::saveCommon, NameRule::SaveName},
    {u"SaveMemory", &TEngineSettings::saveMemory, NameRule::OptionalSaveName},
    {u"SaveImgDisp", &TEngineSettings::saveImgDisp, NameRule::OptionalSaveName},
    {u"Title", &TEngineSettings::title, NameRule::Any},
    {u"Product", &TEngineSettings::product, NameRule::Any},
    {u"Version", &TEngineSettings::version, NameRule::Any},
    {u"MouseCursor", &TEngineSettings::mouseCursor, NameRule::Any},
    {u"SeOn", &TEngineSettings::seOn, NameRule::Any},
    {u"SeDecide", &TEngineSettings::seDecide, NameRule::Any},
};

// One "Q8Status" key after "Font": either a boolean or an integer kept within [low, high].
struct StatusKey {
    const char16_t* key;
    // Exactly one of flag and number is set in each row; Read and Write test flag first and
    // otherwise use number unchecked.
    bool TEngineStatus::*flag;
    int32_t TEngineStatus::*number;
    int32_t low;
    int32_t high;
};

// With the full 32-bit range as default bounds, the clamp in Read changes nothing for numbers that
// have no limits.
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();

constexpr StatusKey Flag(const char16_t* key, bool TEngineStatus::*field) {
    return {key, field, nullptr, 0, 0};
}
constexpr StatusKey Number(const char16_t* key, int32_t TEngineStatus::*field, int32_t low = kIntMin,
                           int32_t high = kIntMax) {
    return {key, nullptr, field, low, high};
}

// Read and Write both walk this table, so a key is stored under the name it is read by. "Font" is
// handled apart because it is a string.
constexpr StatusKey kStatusKeys[] = {
    Flag(u"TextBold", &TEngineStatus::textBold),
    Number(u"TextInterval", &TEngineStatus::textInterval),
    Number(u"CdDrive", &TEngineStatus::cdDrive),
    Flag(u"Mute", &TEngineStatus::mute),
    Flag(u"SeMute", &TEngineStatus::seMute),
    Flag(u"BgmMute", &TEngineStatus::bgmMute),
    Flag(u"CdMute", &TEngineStatus::cdMute),
    Flag(u"VoiceMute", &TEngineStatus::voiceMute),
    Number(u"Volume", &TEngineStatus::volume, 0, 255),
    Number(u"SeVolume", &TEngineStatus::seVolume, 0, 255),
    Number(u"BgmVolume", &TEngineStatus::bgmVolume, 0, 255),
    Number(u"CdVolume", &TEngineStatus::cdVolume, 0, 255),
    Number(u"VoiceVolume", &TEngineStatus::voiceVolume, 0, 255),
    Flag(u"Joypad", &TEngineStatus::joypad),
    Flag(u"ScreenEffect", &TEngineStatus::screenEffect),
    Number(u"AutoTextTimeout", &TEngineStatus::autoTextTimeout),
    Number(u"AutoTextTimeoutVoice", &TEngineStatus::autoTextTimeoutVoice),
    Number(u"TextOff", &TEngineStatus::textOff),
    Flag(u"SkipMessage", &TEngineStatus::skipMessage),
    Flag(u"AutoText", &TEngineStatus::autoText),
};

// Counts the printf conversions of a save-file name; false when one of them is not a plain integer
// conversion (a string, a pointer, a width taken from the arguments, a '%' at the end...), since the
// name is formatted with a single integer and anything else would read past it.
bool CountIntegerConversions(std::u16string_view text, int& count) {
    // On a false return the count covers only the conversions before the bad one, so callers test
    // the result first. In "save%02d.sav" the flag loop takes the 0, the width takes the 2, d ends
    // the conversion and the count becomes 1.
    count = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        if (text[pos++] != u'%') continue;
        // "%%" prints one percent sign and takes no argument, so it is skipped without being
        // counted.
        if (pos < text.size() && text[pos] == u'%') {
            ++pos;
            continue;
        }
        while (pos < text.size() &&
               std::u16string_view(u"-+ #0").find(text[pos]) != std::u16string_view::npos) {
            ++pos;
        }
        // Takes every digit in the run, even past the limit, and then judges the length. No digits
        // at all also passes, since width and precision are optional.
        auto skipDigits = [&](size_t most) {
            size_t digits = 0;
            while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
                ++pos;
                ++digits;
            }
            return digits <= most;
        };
        // Leading zeros were already taken as flags: "%002d" has width 2, while "%123d" has three
        // digits and is refused.
        if (!skipDigits(2)) return false;
        if (pos < text.size() && text[pos] == u'.') {
            ++pos;
            if (!skipDigits(2)) return false;
        }
        // Only one length letter is taken. In "%lld" the second l is then looked up as the
        // conversion letter and refused.
        if (pos < text.size() && (text[pos] == u'h' || text[pos] == u'l')) ++pos;
        // A name that breaks off inside a conversion, such as "save%02", ends here, before the
        // next character is read.
        if (pos >= text.size()) return false;
        if (std::u16string_view(u"diuxXo").find(text[pos]) == std::u16string_view::npos) return false;
        ++pos;
        ++count;
    }
    return true;
}

// A non-empty name that stays inside the folder it is joined to.
bool StaysInsideFolder(std::u16string_view path) {
    for (char16_t unit : path) {
        if (unit < 0x20) return false;
    }
    return IsContainedDataName(path);
}

bool InRange(int32_t value, int32_t low, int32_t high) {
    return value >= low && value <= high;
}

bool PassesRule(NameRule rule, std::u16string_view value) {
    switch (rule) {
        case NameRule::Any:
            return true;
        case NameRule::SavePattern:
            return TEngineSettings::IsSafeSavePattern(value);
        case NameRule::SaveName:
            return TEngineSettings::IsSafeSaveName(value, false);
        case NameRule::OptionalSaveName:
            return TEngineSettings::IsSafeSaveName(value, true);
    }
    return false;
}

}  // namespace

bool ScanIntPair(std::u16string_view text, int32_t& x, int32_t& y) {
    size_t used = 0;
    const int32_t first = platform::WideToLong(text, 10, &used);
    // For "640,480" the first number uses 3 characters and the comma stands at index 3; dropping 4
    // characters leaves "480". "640x480" fails here, as does a blank before the comma.
    if (used == 0 || used >= text.size() || text[used] != u',') return false;
    text.remove_prefix(used + 1);
    const int32_t second = platform::WideToLong(text, 10, &used);
    if (used == 0) return false;
    x = first;
    y = second;
    return true;
}

bool TEngineSettings::IsSafeSavePattern(std::u16string_view pattern) {
    int conversions = 0;
    if (!CountIntegerConversions(pattern, conversions) || conversions != 1) return false;
    return StaysInsideFolder(pattern);
}

bool TEngineSettings::IsSafeSaveName(std::u16string_view name, bool mayBeEmpty) {
    if (name.empty()) return mayBeEmpty;
    int conversions = 0;
    // Plain names go through the same scan, so a stray "%d" is refused while "a%%b.sav" has a
    // count of 0 and passes.
    if (!CountIntegerConversions(name, conversions) || conversions != 0) return false;
    return StaysInsideFolder(name);
}

bool TEngineSettings::Read(TProfileBase& store) {
    // This must come before any option is read, because Write deletes keys that equal this copy.
    // With volume 255 here and 200 in the file, Write stores 200 again; once the player returns to
    // 255 the key is deleted and the next start gets 255 from the default.
    statusCopy_ = status;

    store.SetSection(kSettingSection);
    for (const StringKey& entry : kStringKeys) {
        std::u16string& field = this->*entry.field;
        // The field's current value is the fallback, so a missing key leaves the field as it was.
        std::u16string value = store.ReadString(entry.key, field);
        if (PassesRule(entry.rule, value)) field = std::move(value);
    }
    int32_t x = 0;
    int32_t y = 0;
    const std::u16string offset = store.ReadString(u"MouseOffset", u"");
    // The pair is taken whole or not at all: "9000,10" exceeds 8192 in x, so y keeps its old value
    // too.
    if (ScanIntPair(offset, x, y) && InRange(x, -kMaxScreenSide, kMaxScreenSide) &&
        InRange(y, -kMaxScreenSide, kMaxScreenSide)) {
        mouseOffsetX = x;
        mouseOffsetY = y;
    }
    usedCd = store.ReadInt(u"UsedCd", usedCd ? 1 : 0) != 0;
    // Unlike the pairs, an out-of-range count is pulled to the nearest limit: 5000 becomes 1000
    // and -3 becomes 0.
    recordMax = std::clamp(store.ReadInt(u"RecordMax", recordMax), 0, kMaxRecordMax);
    const std::u16string size = store.ReadString(u"ScreenSize", u"");
    if (ScanIntPair(size, x, y) && InRange(x, 1, kMaxScreenSide) && InRange(y, 1, kMaxScreenSide)) {
        screenWidth = x;
        screenHeight = y;
    }

    store.SetSection(kStatusSection);
    status.font = store.ReadString(u"Font", status.font);
    for (const StatusKey& entry : kStatusKeys) {
        if (entry.flag) {
            bool& flag = status.*entry.flag;
            flag = store.ReadInt(entry.key, flag ? 1 : 0) != 0;
            continue;
        }
        int32_t& number = status.*entry.number;
        // A stored volume of 300 becomes 255 and one of -5 becomes 0.
        number = std::clamp(store.ReadInt(entry.key, number), entry.low, entry.high);
    }
    return true;
}

bool TEngineSettings::Write(TProfileBase& store) {
    store.SetSection(kStatusSection);
    bool ok =
        status.font == statusCopy_.font ? store.DeleteKey(u"Font") : store.WriteString(u"Font", status.font);
    for (const StatusKey& entry : kStatusKeys) {
        int32_t value = 0;
        bool unchanged = false;
        if (entry.flag) {
            value = status.*entry.flag ? 1 : 0;
            unchanged = status.*entry.flag == statusCopy_.*entry.flag;
        } else {
            value = status.*entry.number;
            unchanged = value == statusCopy_.*entry.number;
        }
        // Deleting an unchanged key also removes an older value still in the store, which would
        // otherwise come back at the next Read.
        const bool stored = unchanged ? store.DeleteKey(entry.key) : store.WriteInt(entry.key, value);
        // The store call has already run by now, so one refusal does not keep the later keys from
        // being saved, yet the result stays false.
        ok = stored && ok;
    }
    return ok;
}
