#pragma once
// gCore: the game-state core of the script engine, owned by the engine core. It runs the script
// engine's part of every host frame, keeps the game clock (the millisecond tick less every stretch
// during which a suspend reason was set), the play-time counters, the script's result registers,
// the window title and the quit request.
//
// Script thread 0 is held as a reading position in its compiled script, placed at the start label;
// the interpreter that steps it, the other thread slots, the per-frame tasks, save files and
// snapshots arrive with their own subsystems.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/core/utilities.h"

class TScriptCursor;

class gCore {
  public:
    static constexpr int32_t kSuspendReasons = 5;
    // Suspend reasons in use.
    static constexpr int32_t kReasonEngine = 0;
    static constexpr int32_t kReasonApplication = 1;
    static constexpr int32_t kReasonBacklog = 2;
    static constexpr int32_t kReasonTextHidden = 3;
    // Script thread that cannot be started.
    static constexpr int32_t kErrorThreadLoad = 0x1008;
    // Input bits that cancel: pad bit 5 or the right mouse button.
    static constexpr uint32_t kCancelMask = 0x20000020;
    // The play time counts in steps of this many milliseconds of game clock.
    static constexpr uint32_t kPlayTimeStepMs = 10000;

    gCore() = default;
    virtual ~gCore();
    gCore(const gCore&) = delete;
    gCore& operator=(const gCore&) = delete;

    // TotalGameTime := 0 (the common save restores it), then Reset; true.
    virtual bool Init();
    // Thread 0 on the script (empty: the setting "Name") at the label (empty: "START"). A script that
    // cannot be read, a label it does not have, or a thread 0 that already exists raises TError
    // 0x1008 with the script name.
    virtual void Start(std::u16string_view name, std::u16string_view label);
    // Gives the script back before deletion.
    virtual void ReleaseAll();
    // The common save: not kept yet, both do nothing.
    virtual void WriteCommonSave() {}
    virtual void ReadCommonSave() {}
    // Back to the start state: generator seeded with the wall time, registers 0, title from the
    // setting "Title", no suspend reason, clock restarted, frame flag and present request set, thread
    // 0 given back.
    virtual void Reset();
    // One host frame: false once Exit was asked, else true (the frame is presented).
    virtual bool Run(uint32_t now);
    // The first save-point snapshot: not kept yet, does nothing.
    virtual void TakeSnapshot() {}

    // Sets a suspend reason (0-4; others ignored, answer false); the first one freezes the clock.
    // Answers the reason's previous state.
    virtual bool Suspend(int32_t reason);
    // Clears a reason; when none is left the suspended stretch is added to the clock offset, so it
    // never counts. A reason that was not set is ignored.
    virtual void Resume(int32_t reason);
    bool IsSuspended() const;
    bool IsSuspendedFor(int32_t reason) const;
    bool IsSuspendedExcept(int32_t reason) const;

    // The cached game clock (ms).
    uint32_t GetClock() const { return clock_; }
    // Unless suspended: clock := tick - clock offset. Answers the clock.
    uint32_t UpdateClock();
    void AddClockOffset(uint32_t ms) { clockOffset_ += ms; }

    // Yes/No box "ゲームを終了します。\nよろしいですか？" through the main window; IDYES or IDNO.
    virtual int AskExit();
    // With ask and the answer No: nothing, 7. Otherwise quit is set, a present requested and the
    // next Run answers false; the answer is IDYES (6).
    virtual int Exit(bool ask);
    bool IsQuitRequested() const { return quit_; }

    // A script warning: one line "warning 0x%04x: <text>" (UTF-8) on the error output. The warning
    // box is off for the whole run, so the script simply continues.
    virtual void Warning(int32_t code, std::u16string_view text);

    // The title, also put on the main window's caption.
    virtual void SetTitle(std::u16string_view title);
    const std::u16string& GetTitle() const { return title_; }
    void SetCursor(bool cursor) { cursor_ = cursor; }
    bool GetCursor() const { return cursor_; }
    int32_t GetResult() const { return result_; }
    void SetResult(int32_t value) { result_ = value; }
    int32_t GetSelect() const { return select_; }
    void SetSelect(int32_t value) { select_ = value; }
    void SetSubmenuEnabled(bool on) { submenuEnabled_ = on; }
    bool IsSubmenuEnabled() const { return submenuEnabled_; }
    bool GetFrameFlag() const { return frameFlag_; }
    void SetFrameFlag(bool on) { frameFlag_ = on; }
    bool IsPresentRequested() const { return presentRequested_; }
    void RequestPresent() { presentRequested_ = true; }
    void SetHold(bool hold) { hold_ = hold; }
    bool GetHold() const { return hold_; }
    TMt19937& GetRandom() { return random_; }
    // Seconds, counted in steps of 10 of game clock.
    int32_t GetPlayTime() const { return playTime_; }
    int32_t GetTotalGameTime() const { return totalGameTime_; }
    void SetTotalGameTime(int32_t seconds) { totalGameTime_ = seconds; }

    // Thread 0's reading position, or null before Start.
    TScriptCursor* GetScriptCursor() const { return script_.get(); }

  private:
    // Gives thread 0's script back to the script bank.
    void ReleaseScript();

    bool quit_ = false;
    std::unique_ptr<TScriptCursor> script_;
    std::array<bool, kSuspendReasons> suspended_{};
    uint32_t suspendedAt_ = 0;
    uint32_t clock_ = 0;
    uint32_t clockOffset_ = 0;
    bool frameFlag_ = true;
    bool presentRequested_ = true;
    bool hold_ = false;
    bool submenuEnabled_ = false;
    int32_t result_ = 0;
    int32_t select_ = 0;
    std::u16string title_;
    bool cursor_ = true;
    int32_t playTime_ = 0;
    int32_t totalGameTime_ = 0;
    uint32_t lastTick_ = 0;
    TMt19937 random_;
};
