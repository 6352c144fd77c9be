#pragma once
// The engine's settings block: file names, screen size, save-slot count, cursor and menu sounds from
// section "Q8Setting" of the settings file (read only), the player's options from section "Q8Status"
// (read at start, written back at exit), and a few values the program sets and never stores.
//
// The application opens the settings file and hands the store over; Read and Write select their
// own sections on it, so the store is left on "Q8Status" afterwards.
//
// Values from the file are taken with these limits, because a stray value would otherwise reach
// arithmetic or file operations that cannot cope with it:
// - Volumes are clamped to 0-255 (the volume chain multiplies them).
// - "RecordMax" is clamped to 0-kMaxRecordMax (the save scan walks every slot file).
// - "ScreenSize" and "MouseOffset" are read as "%d,%d" reads them (blanks and a sign before each
//   number, the comma right after the first, anything after the second ignored; a number beyond the
//   32-bit range counts as out of range). "ScreenSize" is taken only when both sides are
//   1-kMaxScreenSide, "MouseOffset" only when both values are within +-kMaxScreenSide; otherwise
//   the fields keep their values.
// - Save-file names. "Save" and "SaveThumbnail" are patterns formatted with the slot file number: they
//   must hold exactly one integer conversion (%d, %i, %u, %x, %X or %o with flags "-+ #0", a width
//   and a precision of at most two digits each, and an optional h or l), and "%%" may appear anywhere.
//   "SaveCommon", "SaveMemory" and "SaveImgDisp" are plain names: no conversion at all ("%%" is
//   allowed). Every save name must resolve to a place inside the program's folder: relative, no drive
//   or ':' anywhere, no control character, not rooted at '\' or '/', and no ".." step that climbs above
//   the folder (a component made only of dots and blanks with two or more dots counts as "..", as
//   Windows reads it; "save\..\x.sav" stays inside). "SaveCommon" must not be empty; "SaveMemory" and
//   "SaveImgDisp" may be (no separate file). A name that breaks a rule is ignored and
//   the field keeps its value.

#include <cstdint>
#include <string>
#include <string_view>

class TProfileBase;

// Reads "x,y" as swscanf's "%d,%d" does: blanks and a sign before each decimal number, the comma
// right after the first number, anything after the second ignored. False, with x and y untouched,
// unless both numbers were read. Numbers beyond the 32-bit range give INT32_MIN or INT32_MAX.
bool ScanIntPair(std::u16string_view text, int32_t& x, int32_t& y);

// The player's options of section "Q8Status", in the order of their keys. The settings block keeps a
// copy of them as they stood when reading began; Write stores only what differs from that copy.
struct TEngineStatus {
    std::u16string font = u"ＭＳ ゴシック";
    bool textBold = false;
    int32_t textInterval = 100;  // percentage of the scripted delay between characters; 0: at once
    int32_t cdDrive = -1;        // carried only: CD audio always opens the default drive
    bool mute = false;
    bool seMute = false;
    bool bgmMute = false;
    bool cdMute = false;
    bool voiceMute = false;
    int32_t volume = 255;
    int32_t seVolume = 255;
    int32_t bgmVolume = 255;
    int32_t cdVolume = 255;
    int32_t voiceVolume = 255;
    bool joypad = false;
    bool screenEffect = true;
    int32_t autoTextTimeout = -1;         // ms after a text without voice
    int32_t autoTextTimeoutVoice = 1000;  // ms after a voiced text
    int32_t textOff = 4;                  // trigger bits that hide the text windows
    bool skipMessage = false;
    bool autoText = false;

    bool operator==(const TEngineStatus&) const = default;
};

class TEngineSettings {
  public:
    static constexpr int32_t kMaxRecordMax = 1000;
    static constexpr int32_t kMaxScreenSide = 8192;

    // Every field at its default.
    TEngineSettings() = default;

    // Section "Q8Setting", then section "Q8Status"; a missing file, section or key keeps the field's
    // current value. Integers are read as the store's ReadInt reads them (blanks, sign, 0x hexadecimal,
    // leading-0 octal, saturating); booleans are true for any nonzero value. Always true.
    bool Read(TProfileBase& store);
    // Section "Q8Status" only: each key whose value equals the copy taken when reading began is
    // deleted, every other one written (booleans as 0 or 1). False when the store refused a change.
    bool Write(TProfileBase& store);

    // Whether the name may be used as the slot-file or thumbnail pattern / as a fixed save-file name
    // (see the rules at the top of this file).
    static bool IsSafeSavePattern(std::u16string_view pattern);
    static bool IsSafeSaveName(std::u16string_view name, bool mayBeEmpty);

    void SetSaveVariablesOnly(bool on) { saveVariablesOnly = on; }
    void SetSeOn(std::u16string_view name) { seOn = name; }
    void SetSeDecide(std::u16string_view name) { seDecide = name; }
    void SetRecordMax(int32_t count) { recordMax = count; }
    void SetTextOff(int32_t bits) { status.textOff = bits; }
    void SetTextInterval(int32_t percent) { status.textInterval = percent; }
    void SetSkipHeld(bool held) { skipHeld = held; }
    bool GetJoypad() const { return status.joypad; }

    const TEngineStatus& GetStatusCopy() const { return statusCopy_; }

    // Section "Q8Status".
    TEngineStatus status;

    // Section "Q8Setting".
    std::u16string systemFolder = u"data";
    std::u16string name = u"data\\main.q8";
    std::u16string memName = u"data\\main.q8m";
    std::u16string imgDisp;
    std::u16string save = u"save\\save%02d.sav";
    std::u16string saveThumbnail = u"save\\save%02d.img";
    std::u16string saveCommon = u"save\\save00.sav";
    std::u16string saveMemory;
    std::u16string saveImgDisp;
    std::u16string title = u"Q8";
    std::u16string product = u"Q8";
    std::u16string version;  // carried only
    std::u16string mouseCursor = u"data\\cursor.bmp;t";
    int32_t mouseOffsetX = 0;
    int32_t mouseOffsetY = 0;
    std::u16string seOn;
    std::u16string seDecide;
    bool usedCd = false;  // carried only
    int32_t recordMax = 8;
    int32_t screenWidth = 640;
    int32_t screenHeight = 480;

    // Set by the program, never stored.
    bool saveVariablesOnly = false;
    uint32_t hideTextKeyMask = 0x200;  // pad bit 9
    uint32_t decideMask = 0x10000010;  // left mouse button, pad bit 4
    bool skipHeld = false;             // pad bit 8 or the middle mouse button, every frame

  private:
    TEngineStatus statusCopy_;
};
