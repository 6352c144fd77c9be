#pragma once
// The Dwarfs that carry a message to the player (gCore owns one of each and reuses it):
//   TextOutDwarf:   writes a message into the current message window unit by unit at the player's
//                   text speed, holding its thread until the text is out (JobCode 1).
//   ClickDwarf:     holds the script at the end of a line or a page with the line or page icon
//                   until a click, the automatic-text delay, a time-out, or at once while skipping
//                   (JobCode 2).
//   ClickGotoDwarf: an armed jump the script does not wait for: a click moves the thread that
//                   armed it to a code position (JobCode 7).

#include <cstdint>
#include <string>
#include <string_view>

#include "script/vm/dwarf.h"

class TStateArchive;
class Thread;

class TextOutDwarf : public Dwarf {
  public:
    static constexpr int32_t kJobCode = 1;

    TextOutDwarf();
    int32_t JobCode() const override { return kJobCode; }
    bool Transient() const override { return false; }
    bool CoreOwned() const override { return true; }
    void OnStart() override {}
    bool OnUpdate() override;
    void Finish() override;

    // Back to the reset state: finished, no thread, paced output at 1 %, no text.
    virtual void Reset();
    // Binds the thread and takes the text; the first unit is due at once.
    virtual void Start(Thread* thread, std::u16string_view text);
    void SetInterval(int32_t percent) { interval_ = percent; }
    void SetIntervalEnable(bool on) { intervalEnable_ = on; }
    int32_t GetInterval() const { return interval_; }
    bool GetIntervalEnable() const { return intervalEnable_; }
    // Section "TextOutDwarf".
    void Serialize(TStateArchive& archive) override;

  private:
    bool intervalEnable_ = true;
    int32_t interval_ = 1;
    std::u16string text_;
    uint32_t lastTime_ = 0;
};

class ClickDwarf : public Dwarf {
  public:
    static constexpr int32_t kJobCode = 2;

    ClickDwarf();
    int32_t JobCode() const override { return kJobCode; }
    bool Transient() const override { return false; }
    bool CoreOwned() const override { return true; }
    void OnStart() override;
    bool OnUpdate() override;
    void Finish() override;

    // The line and page icons of the eight message windows, then Reset.
    virtual void LoadIcons();
    virtual void ReleaseIcons();
    virtual void Reset();
    virtual void SetMode(int32_t type, int32_t timeout, int32_t voiceTimeout);
    // which 0: the line icon, 1: the page icon of the current message window; others ignored.
    virtual void SetIconPlacement(int32_t which, int32_t align, int32_t x, int32_t y);
    virtual void SetStopVoice(bool stop);
    // action 0 nothing, 1 line break, 2 new page; icon type 0 none, 1 line, 2 (or more) page.
    virtual void Start(Thread* thread, int32_t action, int32_t iconType);
    // Section "ClickDwarf".
    void Serialize(TStateArchive& archive) override;
};

class ClickGotoDwarf : public Dwarf {
  public:
    static constexpr int32_t kJobCode = 7;

    ClickGotoDwarf();
    int32_t JobCode() const override { return kJobCode; }
    bool Transient() const override { return false; }
    bool CoreOwned() const override { return true; }
    void OnStart() override {}
    bool OnUpdate() override;
    void Finish() override;

    // No thread, finished, position -1.
    virtual void Reset();
    // Position := pos; a position of 0 or more also binds the thread and arms the jump.
    virtual void Start(Thread* thread, int32_t pos);
    int32_t GetPosition() const { return pos_; }
    // Section "ClickGotoDwarf".
    void Serialize(TStateArchive& archive) override;

  private:
    int32_t pos_ = -1;
};
