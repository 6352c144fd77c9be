/*
 * Checks how the engine's settings block is read from an INI file and written back. A table lists
 * keys with their defaults, a raw file value and the parsed result, and several tests loop over
 * it; number pairs, slot counts and save names have case lists of their own. Fixture helpers put
 * raw keys into a temporary file, let a settings object read it and look up what a later write
 * leaves there. The values an object holds before it reads serve as defaults for both directions,
 * so a test that presets them must do so before the read.
 */
#include "script/engine/engine_settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "foundation/core/profile.h"
#include "platform/text/text.h"
#include "tests/support/temp_folder.h"

namespace {

using Pairs = std::initializer_list<std::pair<std::u16string_view, std::u16string_view>>;

// ASCII names and values for failure messages.
std::string Narrow(std::u16string_view text) {
    std::string out;
    // Other units become '?', one for each UTF-16 unit, so a surrogate pair gives two.
    for (char16_t unit : text) out.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
    return out;
}

std::u16string Text(int32_t value) {
    return platform::Format(u"%d", value);
}

// A settings file in a temporary folder, written and inspected through TProfile as the application
// does; the store is handed over on section "Status".
class EngineSettingsTest : public ::testing::Test {
  protected:
    std::u16string Path() const { return temp_.Win(u"game.ini"); }

    // Adds to what the file already holds, so repeated calls build it up and a key written twice
    // keeps the last value. A failed ASSERT leaves this helper only; the calling test goes on.
    void WriteKeys(std::u16string_view section, Pairs pairs) {
        TProfile profile;
        ASSERT_TRUE(profile.SetFile(Path(), section));
        for (const auto& [key, value] : pairs) ASSERT_TRUE(profile.WriteString(key, value));
    }

    // The raw value of a key, or "<none>" when the key is absent.
    std::u16string Value(std::u16string_view section, std::u16string_view key) {
        TProfile profile;
        profile.SetFile(Path(), section);
        // A marker instead of an empty fallback tells an absent key from one with an empty value.
        return profile.ReadString(key, u"<none>");
    }

    // Opens the file anew for each read, on section "Status", although the settings live in
    // "Q8Setting" and "Q8Status"; Read must reach those sections by itself. It must also succeed
    // when the file does not exist yet.
    void ReadInto(TEngineSettings& settings) {
        TProfile store;
        ASSERT_TRUE(store.SetFile(Path(), u"Status"));
        EXPECT_TRUE(settings.Read(store));
    }

    bool WriteFrom(TEngineSettings& settings) {
        TProfile store;
        EXPECT_TRUE(store.SetFile(Path(), u"Status"));
        return settings.Write(store);
    }

    // googletest builds a new fixture for each test, so each starts with no settings file.
    TempFolder temp_;
};

// Every key with its default, the value a file may hold and what the block makes of it.
struct KeyCase {
    const char16_t* section;
    const char16_t* key;
    const char16_t* defaultValue;
    const char16_t* fileValue;
    // The field after parsing, as text: for RecordMax the file's "012" is octal and gives "10".
    const char16_t* readValue;
    std::u16string (*get)(const TEngineSettings&);
};

#define STRING_FIELD(member) [](const TEngineSettings& s) { return std::u16string(s.member); }
// The cast lets bool fields through as 0 or 1.
#define INT_FIELD(member) [](const TEngineSettings& s) { return Text(static_cast<int32_t>(s.member)); }

// Numbers follow the C prefixes: "010" is 8, "0x1F" is 31, and text after the digits is dropped,
// as in "12 bits". On/off keys turn nonzero values such as "-3" into 1. Volumes are held to 0 to
// 255, so "300" gives 255 and "-4" gives 0, while AutoTextTimeoutVoice stops at 2147483647 when
// the file says "99999999999".
const KeyCase kKeyCases[] = {
    {u"Q8Setting", u"SystemFolder", u"data", u"sys", u"sys", STRING_FIELD(systemFolder)},
    {u"Q8Setting", u"Name", u"data\\main.q8", u"x\\a.q8", u"x\\a.q8", STRING_FIELD(name)},
    {u"Q8Setting", u"MemName", u"data\\main.q8m", u"x\\a.q8m", u"x\\a.q8m", STRING_FIELD(memName)},
    {u"Q8Setting", u"ImgDisp", u"", u"imgdisp.txt", u"imgdisp.txt", STRING_FIELD(imgDisp)},
    {u"Q8Setting", u"Save", u"save\\save%02d.sav", u"sv\\s%03d.dat", u"sv\\s%03d.dat", STRING_FIELD(save)},
    {u"Q8Setting", u"SaveThumbnail", u"save\\save%02d.img", u"sv\\t%d.bmp", u"sv\\t%d.bmp",
     STRING_FIELD(saveThumbnail)},
    {u"Q8Setting", u"SaveCommon", u"save\\save00.sav", u"sv\\common.dat", u"sv\\common.dat",
     STRING_FIELD(saveCommon)},
    {u"Q8Setting", u"SaveMemory", u"", u"sv\\memory.dat", u"sv\\memory.dat", STRING_FIELD(saveMemory)},
    {u"Q8Setting", u"SaveImgDisp", u"", u"sv\\shown.dat", u"sv\\shown.dat", STRING_FIELD(saveImgDisp)},
    {u"Q8Setting", u"Title", u"Q8", u"タイトル", u"タイトル", STRING_FIELD(title)},
    {u"Q8Setting", u"Product", u"Q8", u"Product X", u"Product X", STRING_FIELD(product)},
    {u"Q8Setting", u"Version", u"", u"1.02", u"1.02", STRING_FIELD(version)},
    {u"Q8Setting", u"MouseCursor", u"data\\cursor.bmp;t", u"c.png", u"c.png", STRING_FIELD(mouseCursor)},
    {u"Q8Setting", u"SeOn", u"", u"se\\on.ogg", u"se\\on.ogg", STRING_FIELD(seOn)},
    {u"Q8Setting", u"SeDecide", u"", u"se\\ok.ogg", u"se\\ok.ogg", STRING_FIELD(seDecide)},
    {u"Q8Setting", u"UsedCd", u"0", u"2", u"1", INT_FIELD(usedCd)},
    {u"Q8Setting", u"RecordMax", u"8", u"012", u"10", INT_FIELD(recordMax)},
    {u"Q8Status", u"Font", u"ＭＳ ゴシック", u"IPAGothic", u"IPAGothic", STRING_FIELD(status.font)},
    {u"Q8Status", u"TextBold", u"0", u"-3", u"1", INT_FIELD(status.textBold)},
    {u"Q8Status", u"TextInterval", u"100", u"010", u"8", INT_FIELD(status.textInterval)},
    {u"Q8Status", u"CdDrive", u"-1", u"  +3", u"3", INT_FIELD(status.cdDrive)},
    {u"Q8Status", u"Mute", u"0", u"1", u"1", INT_FIELD(status.mute)},
    {u"Q8Status", u"SeMute", u"0", u"0x10", u"1", INT_FIELD(status.seMute)},
    {u"Q8Status", u"BgmMute", u"0", u"5", u"1", INT_FIELD(status.bgmMute)},
    {u"Q8Status", u"CdMute", u"0", u"1", u"1", INT_FIELD(status.cdMute)},
    {u"Q8Status", u"VoiceMute", u"0", u"1", u"1", INT_FIELD(status.voiceMute)},
    {u"Q8Status", u"Volume", u"255", u"200", u"200", INT_FIELD(status.volume)},
    {u"Q8Status", u"SeVolume", u"255", u"0x1F", u"31", INT_FIELD(status.seVolume)},
    {u"Q8Status", u"BgmVolume", u"255", u"300", u"255", INT_FIELD(status.bgmVolume)},
    {u"Q8Status", u"CdVolume", u"255", u"-4", u"0", INT_FIELD(status.cdVolume)},
    {u"Q8Status", u"VoiceVolume", u"255", u"99999999999", u"255", INT_FIELD(status.voiceVolume)},
    {u"Q8Status", u"Joypad", u"0", u"1", u"1", INT_FIELD(status.joypad)},
    {u"Q8Status", u"ScreenEffect", u"1", u"0", u"0", INT_FIELD(status.screenEffect)},
    {u"Q8Status", u"AutoTextTimeout", u"-1", u"-99999999999", u"-2147483648",
     INT_FIELD(status.autoTextTimeout)},
    {u"Q8Status", u"AutoTextTimeoutVoice", u"1000", u"99999999999", u"2147483647",
     INT_FIELD(status.autoTextTimeoutVoice)},
    {u"Q8Status", u"TextOff", u"4", u"12 bits", u"12", INT_FIELD(status.textOff)},
    {u"Q8Status", u"SkipMessage", u"0", u"1", u"1", INT_FIELD(status.skipMessage)},
    {u"Q8Status", u"AutoText", u"0", u"1", u"1", INT_FIELD(status.autoText)},
};

#undef STRING_FIELD
#undef INT_FIELD

TEST_F(EngineSettingsTest, MissingFileOrSectionsGiveEveryDefault) {
    TEngineSettings settings;
    ReadInto(settings);
    for (const KeyCase& c : kKeyCases) EXPECT_EQ(c.get(settings), c.defaultValue) << Narrow(c.key);
    EXPECT_EQ(settings.mouseOffsetX, 0);
    EXPECT_EQ(settings.mouseOffsetY, 0);
    EXPECT_EQ(settings.screenWidth, 640);
    EXPECT_EQ(settings.screenHeight, 480);
    EXPECT_FALSE(settings.saveVariablesOnly);
    EXPECT_EQ(settings.hideTextKeyMask, 0x200u);
    EXPECT_EQ(settings.decideMask, 0x10000010u);
    EXPECT_FALSE(settings.skipHeld);

    WriteKeys(u"Status", {{u"WindowPos", u"1,2"}});
    TEngineSettings again;
    ReadInto(again);
    for (const KeyCase& c : kKeyCases) EXPECT_EQ(c.get(again), c.defaultValue) << Narrow(c.key);
}

TEST_F(EngineSettingsTest, EveryKeyIsReadFromItsSection) {
    for (const KeyCase& c : kKeyCases) WriteKeys(c.section, {{c.key, c.fileValue}});
    // The same keys in the wrong section are not taken.
    WriteKeys(u"Status", {{u"Volume", u"1"}, {u"Title", u"wrong"}});

    TEngineSettings settings;
    ReadInto(settings);
    // Had the stray keys in "Status" been taken, Volume would be 1 instead of 200 and Title
    // "wrong".
    for (const KeyCase& c : kKeyCases) EXPECT_EQ(c.get(settings), c.readValue) << Narrow(c.key);
}

// A text holding "x,y" and whether it is read (or taken) with those values.
struct PairCase {
    const char16_t* text;
    bool taken;
    // Used only when taken is true; refused rows carry 0 as a filler.
    int32_t x;
    int32_t y;
};

// "x,y" is read as swscanf's "%d,%d" reads it.
TEST(ScanIntPairTest, ReadsAsPercentDCommaPercentD) {
    // Unlike the single-number keys, both numbers are decimal: "010" is 10 here but 8 for
    // TextInterval. Numbers too large stop at the limits of int32_t and still count as read, so
    // range checks are left to the caller.
    const PairCase cases[] = {
        {u"640,480", true, 640, 480},
        {u"640,480abc", true, 640, 480},    // trailing text is ignored
        {u" \t-12,\n+7 px", true, -12, 7},  // blanks and a sign before each number
        {u"010,0x20", true, 10, 0},         // decimal only: "0x20" reads its 0
        {u"99999999999,-99999999999", true, INT32_MAX, INT32_MIN},
        {u"640 ,480", false, 0, 0},  // the comma must follow the first number at once
        {u"640;480", false, 0, 0},
        {u"640,", false, 0, 0},
        {u",480", false, 0, 0},
        {u"- 5,5", false, 0, 0},
        {u"", false, 0, 0},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        // 1 and 2 show whether a refused text left both outputs alone. For "640," the first number
        // is readable, yet x must stay 1.
        int32_t x = 1;
        int32_t y = 2;
        EXPECT_EQ(ScanIntPair(c.text, x, y), c.taken);
        EXPECT_EQ(x, c.taken ? c.x : 1);
        EXPECT_EQ(y, c.taken ? c.y : 2);
    }
}

TEST_F(EngineSettingsTest, ScreenSizeAndMouseOffsetAreScannedThenRangeChecked) {
    // Zero, negative numbers and 8193 are refused while 8192 is taken, and one bad side refuses
    // the pair: "0,480" keeps 640 x 480. The scan alone would accept "99999999999,600" as
    // INT32_MAX and 600; it is the range check that turns it down.
    const PairCase cases[] = {
        {u"", false, 0, 0},
        {u"800,600", true, 800, 600},
        {u"1024, 768", true, 1024, 768},
        {u"+320,+240", true, 320, 240},
        {u"8192,8192", true, 8192, 8192},
        {u"640,480abc", true, 640, 480},
        {u"800,600,32", true, 800, 600},
        {u"1024 ,768", false, 0, 0},
        {u"800x600", false, 0, 0},
        {u"800,", false, 0, 0},
        {u",600", false, 0, 0},
        {u"0x320,240", false, 0, 0},  // reads 0, then "x" is no comma
        {u"99999999999,600", false, 0, 0},
        {u"0,480", false, 0, 0},
        {u"-640,480", false, 0, 0},
        {u"8193,480", false, 0, 0},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        WriteKeys(u"Q8Setting", {{u"ScreenSize", c.text}});
        TEngineSettings settings;
        ReadInto(settings);
        EXPECT_EQ(settings.screenWidth, c.taken ? c.x : 640);
        EXPECT_EQ(settings.screenHeight, c.taken ? c.y : 480);
    }

    // Offsets may be negative, and -8192 and 8192 are still taken. -2147483648 has no positive
    // counterpart in int32_t, so a range check must not rely on negating it.
    const PairCase offsets[] = {
        {u"", false, 0, 0},       {u"-3, 7", true, -3, 7}, {u"-8192,8192", true, -8192, 8192},
        {u"3,4junk", true, 3, 4}, {u"12", false, 0, 0},    {u"-2147483648,0", false, 0, 0},
        {u"0,9000", false, 0, 0},
    };
    for (const PairCase& c : offsets) {
        SCOPED_TRACE(Narrow(c.text));
        WriteKeys(u"Q8Setting", {{u"MouseOffset", c.text}});
        TEngineSettings settings;
        // Values other than the default 0 show that a refused text keeps what the object held
        // before the read.
        settings.mouseOffsetX = 5;
        settings.mouseOffsetY = 6;
        ReadInto(settings);
        EXPECT_EQ(settings.mouseOffsetX, c.taken ? c.x : 5);
        EXPECT_EQ(settings.mouseOffsetY, c.taken ? c.y : 6);
    }
}

TEST_F(EngineSettingsTest, RecordMaxStaysWithinTheSlotLimit) {
    // Unlike the screen size, a value out of range is moved to the nearest limit, not refused:
    // "1001" gives 1000 and "-5" gives 0.
    const std::pair<const char16_t*, int32_t> cases[] = {
        {u"0", 0}, {u"-5", 0}, {u"1000", 1000}, {u"1001", 1000}, {u"99999999999", 1000}};
    for (const auto& [value, expected] : cases) {
        WriteKeys(u"Q8Setting", {{u"RecordMax", value}});
        TEngineSettings settings;
        ReadInto(settings);
        EXPECT_EQ(settings.recordMax, expected) << Narrow(value);
    }
}

TEST_F(EngineSettingsTest, SaveNamesMustFitTheirUseAndStayInsideTheProgramFolder) {
    struct NameCase {
        const char16_t* key;
        const char16_t* value;
        bool taken;
    };
    // A slot pattern must hold one conversion for a single integer: "%*d" would take a second
    // argument, "%n" writes through a pointer and "%lld" reads a wider type, while "%%" is plain
    // text and does not count. For paths, the depth reached at each step matters: save\..\..\t
    // goes 1, 0, -1 and is refused, while save/../t goes 1, 0 and stays inside.
    const NameCase cases[] = {
        // Slot patterns: exactly one integer conversion.
        {u"Save", u"save\\slot%d.sav", true},
        {u"Save", u"save\\100%%\\s%-3.2ld.sav", true},
        {u"Save", u"%x.sav", true},
        {u"Save", u"save\\.hidden\\a..b%02d", true},
        {u"SaveThumbnail", u"save/thumb%02i.img", true},
        {u"Save", u"save\\fixed.sav", false},
        {u"Save", u"save\\%d_%d.sav", false},
        {u"Save", u"save\\%s.sav", false},
        {u"Save", u"save\\%n%d.sav", false},
        {u"Save", u"save\\%*d.sav", false},
        {u"Save", u"save\\%123d.sav", false},
        {u"Save", u"save\\%lld.sav", false},
        {u"Save", u"save\\slot%", false},
        {u"Save", u"", false},
        {u"Save", u"C:\\save\\%02d.sav", false},
        {u"Save", u"save%02d.sav:stream", false},
        {u"Save", u"\\save\\%02d.sav", false},
        {u"Save", u"/tmp/s%02d.sav", false},
        {u"Save", u"\\\\server\\share\\%02d.sav", false},
        {u"Save", u"..\\save%02d.sav", false},
        {u"SaveThumbnail", u"save\\..\\..\\t%02d.img", false},
        {u"SaveThumbnail", u"save\\...\\.. \\t%02d.img", false},  // "..." and ".. " climb like ".."
        // A parent step that stays inside the folder is no escape.
        {u"SaveThumbnail", u"save/../t%02d.img", true},
        {u"SaveThumbnail", u"save\\. .\\t%02d.img", true},
        {u"SaveThumbnail", u"save\\...\\t%02d.img", true},
        // Fixed names: no conversion.
        {u"SaveCommon", u"save\\common.sav", true},
        {u"SaveCommon", u"save\\100%%.sav", true},
        {u"SaveCommon", u"save\\common%d.sav", false},
        {u"SaveCommon", u"save\\%s", false},
        {u"SaveCommon", u"", false},
        {u"SaveCommon", u"..\\common.sav", false},
        {u"SaveCommon", u"D:common.sav", false},
        {u"SaveMemory", u"save\\memory.sav", true},
        {u"SaveMemory", u"save\\memory%02d.sav", false},
        {u"SaveMemory", u"save\\..\\..\\memory.sav", false},
        {u"SaveImgDisp", u"save\\shown.sav", true},
        {u"SaveImgDisp", u"C:\\shown.sav", false},
    };
    for (const NameCase& c : cases) {
        const std::u16string_view key(c.key);
        const std::u16string_view value(c.value);
        SCOPED_TRACE(Narrow(key) + "=" + Narrow(value));
        WriteKeys(u"Q8Setting", {{key, value}});
        TEngineSettings settings;
        // Never read into, so it supplies the values a refused name must leave in place.
        const TEngineSettings defaults;
        ReadInto(settings);
        // Keys not named in the chain fall to saveImgDisp, so a new key in the cases needs a
        // branch here and in the chain below.
        const std::u16string& field = key == u"Save"            ? settings.save
                                      : key == u"SaveThumbnail" ? settings.saveThumbnail
                                      : key == u"SaveCommon"    ? settings.saveCommon
                                      : key == u"SaveMemory"    ? settings.saveMemory
                                                                : settings.saveImgDisp;
        const std::u16string& before = key == u"Save"            ? defaults.save
                                       : key == u"SaveThumbnail" ? defaults.saveThumbnail
                                       : key == u"SaveCommon"    ? defaults.saveCommon
                                       : key == u"SaveMemory"    ? defaults.saveMemory
                                                                 : defaults.saveImgDisp;
        EXPECT_EQ(field, c.taken ? std::u16string(value) : before);
        TProfile cleanup;
        cleanup.SetFile(Path(), u"Q8Setting");
        // The file lives through the whole loop; without the removal, the last Save value would
        // still be read during the SaveThumbnail cases.
        cleanup.DeleteKey(key);
    }
    // An empty separate file name means "no separate file" and is taken.
    WriteKeys(u"Q8Setting", {{u"SaveMemory", u""}});
    TEngineSettings settings;
    // The default is already empty, so an old name is set first; only then does an empty result
    // prove that the key was taken. SaveCommon, by contrast, refuses an empty name.
    settings.saveMemory = u"save\\old.sav";
    ReadInto(settings);
    EXPECT_EQ(settings.saveMemory, u"");
}

TEST_F(EngineSettingsTest, WriteStoresOnlyWhatDiffersFromTheValuesBeforeReading) {
    WriteKeys(u"Status", {{u"WindowPos", u"10,20"}, {u"Windowed", u"1"}});
    WriteKeys(u"Q8Setting", {{u"Title", u"Game"}, {u"RecordMax", u"300"}, {u"Save", u"%d"}});
    WriteKeys(u"Q8Status", {{u"TextBold", u"7"}, {u"Volume", u"255"}, {u"TextInterval", u"0x10"}});

    TEngineSettings settings;
    ReadInto(settings);
    // Changes made after the read are compared with the values from before it, not with the file.
    settings.status.font = u"IPAMincho";
    settings.status.bgmVolume = 200;
    settings.status.screenEffect = false;
    EXPECT_TRUE(WriteFrom(settings));

    EXPECT_EQ(Value(u"Q8Status", u"TextBold"), u"1");     // any nonzero comes back as 1
    EXPECT_EQ(Value(u"Q8Status", u"Volume"), u"<none>");  // equal to its default: removed
    EXPECT_EQ(Value(u"Q8Status", u"TextInterval"), u"16");
    EXPECT_EQ(Value(u"Q8Status", u"Font"), u"IPAMincho");
    EXPECT_EQ(Value(u"Q8Status", u"BgmVolume"), u"200");
    EXPECT_EQ(Value(u"Q8Status", u"ScreenEffect"), u"0");
    // The remaining status keys were never changed and must not appear. Volume is not in the skip
    // list, so it is checked here again.
    for (const KeyCase& c : kKeyCases) {
        const std::u16string_view key(c.key);
        if (std::u16string_view(c.section) != u"Q8Status") continue;
        if (key == u"TextBold" || key == u"TextInterval" || key == u"Font" || key == u"BgmVolume" ||
            key == u"ScreenEffect") {
            continue;
        }
        EXPECT_EQ(Value(u"Q8Status", key), u"<none>") << Narrow(c.key);
    }
    // The other sections stand as they were.
    EXPECT_EQ(Value(u"Status", u"WindowPos"), u"10,20");
    EXPECT_EQ(Value(u"Status", u"Windowed"), u"1");
    EXPECT_EQ(Value(u"Q8Setting", u"Title"), u"Game");
    EXPECT_EQ(Value(u"Q8Setting", u"RecordMax"), u"300");
    EXPECT_EQ(Value(u"Q8Setting", u"Save"), u"%d");
    EXPECT_EQ(Value(u"Q8Setting", u"MouseOffset"), u"<none>");
}

// Two sessions against one file. The second reads 200, but its baseline is still the 255 it held
// before reading, so setting 255 removes the key instead of storing it.
TEST_F(EngineSettingsTest, MusicVolumeChangedAndRestoredLeavesNoKey) {
    {
        TEngineSettings session;
        ReadInto(session);
        session.status.bgmVolume = 200;
        EXPECT_TRUE(WriteFrom(session));
    }
    EXPECT_EQ(Value(u"Q8Status", u"BgmVolume"), u"200");
    {
        TEngineSettings session;
        ReadInto(session);
        EXPECT_EQ(session.status.bgmVolume, 200);
        session.status.bgmVolume = 255;
        EXPECT_TRUE(WriteFrom(session));
    }
    EXPECT_EQ(Value(u"Q8Status", u"BgmVolume"), u"<none>");
}

// The text interval is preset to 50 and textOff to 0, and the file names neither. After the read,
// 50 therefore stands in place of the block's own 100 and also decides what Write leaves out.
TEST_F(EngineSettingsTest, ValuesSetBeforeReadingAreTheDefaultsOfReadAndWrite) {
    WriteKeys(u"Q8Status", {{u"AutoText", u"1"}});
    TEngineSettings settings;
    settings.SetTextInterval(50);
    settings.SetTextOff(0);
    ReadInto(settings);
    EXPECT_EQ(settings.status.textInterval, 50);
    EXPECT_TRUE(settings.status.autoText);
    EXPECT_EQ(settings.GetStatusCopy().textInterval, 50);

    settings.status.textOff = 4;  // back at the block's own default, but not at the program's
    EXPECT_TRUE(WriteFrom(settings));
    // 50 equals the preset value, so no key is written, although the block's own default is 100.
    EXPECT_EQ(Value(u"Q8Status", u"TextInterval"), u"<none>");
    EXPECT_EQ(Value(u"Q8Status", u"TextOff"), u"4");
    EXPECT_EQ(Value(u"Q8Status", u"AutoText"), u"1");
}

TEST_F(EngineSettingsTest, WriteReportsAStoreThatCannotBeWritten) {
    // A regular file takes the name of the parent folder, so the settings file below it cannot be
    // created.
    temp_.WriteHost("blocker", "not a folder");
    TEngineSettings settings;
    // Differs from the default 255, so Write has a key to store.
    settings.status.bgmVolume = 200;
    TProfile store;
    EXPECT_FALSE(store.SetFile(temp_.Win(u"blocker\\game.ini"), u"Status"));
    EXPECT_FALSE(settings.Write(store));
}

}  // namespace
