#pragma once
// The Dwarfs that carry a message to the player (gCore owns one of each and reuses it):
//   TextOutDwarf:   writes a message into the current message window unit by unit at the player's
//                   text speed, holding its thread until the text is out (JobCode 1).
//   ClickDwarf:     holds the script at the end of a line or a page with the line or page icon
//                   until a click, the automatic-text delay, a time-out, or at once while skipping
//                   (JobCode 2).
//   ClickGotoDwarf: an armed jump the script does not wait for: a click moves the thread that
//                   armed it to a code position (JobCode 7).
//
// Their times are milliseconds of gCore's game clock, and "a click" is a decide button (the
// settings' decide mask: the decide key or the left mouse button) in the input manager's released
// word. Whoever acts on a click resets the input manager's pad states, so one click acts once.
//
// The voice is the audio manager's voice channel: the automatic-text and timed waits also wait for
// it to fall silent (a looping voice counts as silent), and the click that ends a wait stops it
// unless StopVoice is off.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "graphics/sprites/savable_sprites.h"
#include "script/vm/dwarf.h"

class TStateArchive;
class Thread;
class gDocFrame;

class TextOutDwarf : public Dwarf {
  public:
    static constexpr int32_t kJobCode = 1;

    TextOutDwarf();
    int32_t JobCode() const override { return kJobCode; }
    bool Transient() const override { return false; }
    bool CoreOwned() const override { return true; }
    void OnStart() override {}
    // One frame of output (false once the text is out).
    bool OnUpdate() override;
    // The rest of the text at once into the current window; the thread goes on.
    void Finish() override;

    // Back to the reset state: finished, not blocking, no thread, paced output at 1 %, no text.
    virtual void Reset();
    // Binds the thread and takes the text; the first unit is due at once.
    virtual void Start(Thread* thread, std::u16string_view text);
    // The delay of one unit in percent of the "TextInterval" setting (0: everything at once).
    void SetInterval(int32_t percent) { interval_ = percent; }
    // false: everything left is written at once.
    void SetIntervalEnable(bool on) { intervalEnable_ = on; }
    int32_t GetInterval() const { return interval_; }
    bool GetIntervalEnable() const { return intervalEnable_; }
    // The part of the message not written yet.
    const std::u16string& GetText() const { return text_; }
    // Section "TextOutDwarf": "IntervalEnable" (a flag), "Interval" (compact int). The text is not
    // kept: a restored output finishes on its first update.
    void Serialize(TStateArchive& archive) override;

  private:
    // Writes the next unit (a character, or one markup escape whole) into the current window and
    // answers the characters the window rendered for it.
    int32_t OutputUnit();
    // One unit's delay in ms: TextInterval x Interval / 100.
    int64_t UnitDelay() const;

    bool intervalEnable_ = true;
    int32_t interval_ = 1;
    std::u16string text_;
    uint32_t lastTime_ = 0;
};

class ClickDwarf : public Dwarf {
  public:
    static constexpr int32_t kJobCode = 2;
    // Two icons (line, page) for each of the eight message windows.
    static constexpr int32_t kIconCount = 16;
    static constexpr int32_t kDefaultAlign = 0x22;
    static constexpr int32_t kHiddenAlign = 0xFFFF;
    // Action: what the click does to the window.
    static constexpr int32_t kActionNone = 0;
    static constexpr int32_t kActionLineBreak = 1;
    static constexpr int32_t kActionNewPage = 2;
    // Type: what else ends the wait.
    static constexpr int32_t kTypeClickOnly = 0;
    static constexpr int32_t kTypeAutoText = 1;
    static constexpr int32_t kTypeTimed = 2;

    ClickDwarf();
    int32_t JobCode() const override { return kJobCode; }
    bool Transient() const override { return false; }
    bool CoreOwned() const override { return true; }
    // Shows the icon at its place by the current window.
    void OnStart() override;
    bool OnUpdate() override;
    // Ends the wait: the action on the window, the input's pad states reset (hold set instead while
    // skipping), a present requested.
    void Finish() override;

    // "line%d.as" and "page%d.as" of the system folder for windows 1-8 (falling back to "line.as"
    // and "page.as"), then Reset.
    virtual void LoadIcons();
    // Gives every icon's pictures and script back.
    virtual void ReleaseIcons();
    // Finished, no thread, Type 1, Timeout -1, VoiceTimeout 0, StopVoice on, every icon placed
    // 0x22 at offset (0, 0), hidden and stopped.
    virtual void Reset();
    virtual void SetMode(int32_t type, int32_t timeout, int32_t voiceTimeout);
    // which 0: the line icon, 1: the page icon of the current message window; others ignored.
    virtual void SetIconPlacement(int32_t which, int32_t align, int32_t x, int32_t y);
    virtual void SetStopVoice(bool stop) { stopVoice_ = stop; }
    // action 0 nothing, 1 line break, 2 new page; icon type 0 none, 1 line, 2 (or more) page.
    virtual void Start(Thread* thread, int32_t action, int32_t iconType);
    // Section "ClickDwarf": "Type", "Timeout", "VoiceTimeout" (compact ints, StopVoice off as the
    // top bit of "VoiceTimeout"), then for each icon "Align" (compact int), "Offset X" and
    // "Offset Y" (16-bit).
    void Serialize(TStateArchive& archive) override;

    int32_t GetAction() const { return action_; }
    int32_t GetIconType() const { return iconType_; }
    int32_t GetType() const { return type_; }
    int32_t GetTimeout() const { return timeout_; }
    int32_t GetVoiceTimeout() const { return voiceTimeout_; }
    bool GetStopVoice() const { return stopVoice_; }
    int32_t GetAlign(int32_t icon) const { return align_[static_cast<size_t>(icon)]; }
    TPoint GetOffset(int32_t icon) const { return offset_[static_cast<size_t>(icon)]; }
    // The delays computed at Start (ms).
    int64_t GetAutoTimeoutMs() const { return autoTimeoutMs_; }
    int64_t GetTimeoutMs() const { return timeoutMs_; }
    // Icon 2f (line) and 2f + 1 (page) of message window f.
    AnisObjEx& Icon(int32_t icon) { return icons_[static_cast<size_t>(icon)]; }

  private:
    // The icon of the current window for the wait's icon type; -1 without one.
    int32_t CurrentIcon() const;
    // Icon kind (0 line, 1 page) of the current window; -1 while the window number lies outside 0-7.
    static int32_t IconOfCurrentFrame(int32_t kind);
    // A delay given in ms, or when negative -delay x (n x 80 + 300) for the n characters the
    // current window has rendered.
    static int64_t DelayFor(int32_t setting);

    int32_t action_ = kActionNone;
    int32_t iconType_ = 0;
    std::array<AnisObjEx, kIconCount> icons_;
    int32_t frameCount_ = 0;
    int32_t type_ = kTypeAutoText;
    int32_t timeout_ = -1;
    int32_t voiceTimeout_ = 0;
    bool stopVoice_ = true;
    uint32_t startTime_ = 0;
    uint32_t voiceEndTime_ = 0;
    int64_t autoTimeoutMs_ = 0;
    int64_t timeoutMs_ = 0;
    std::array<int32_t, kIconCount> align_{};
    std::array<TPoint, kIconCount> offset_{};
    // The icon OnStart showed, which Finish stops; -1 for none.
    int32_t shownIcon_ = -1;
};

class ClickGotoDwarf : public Dwarf {
  public:
    static constexpr int32_t kJobCode = 7;

    ClickGotoDwarf();
    int32_t JobCode() const override { return kJobCode; }
    bool Transient() const override { return false; }
    bool CoreOwned() const override { return true; }
    void OnStart() override {}
    // At a click: every other running Dwarf finished, the input's pad states reset, the thread moved
    // to the position, and the jump finished.
    bool OnUpdate() override;
    void Finish() override { finished_ = true; }

    // No thread, finished, position -1.
    virtual void Reset();
    // Position := pos; a position of 0 or more also binds the thread and arms the jump.
    virtual void Start(Thread* thread, int32_t pos);
    int32_t GetPosition() const { return pos_; }
    // Section "ClickGotoDwarf": "Pos" (compact int), "Complete" (a flag: Finished).
    void Serialize(TStateArchive& archive) override;

  private:
    int32_t pos_ = -1;
};
