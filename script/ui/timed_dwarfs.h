#pragma once
// gCore's single-purpose timed Dwarfs, which the script starts with a command and may wait for:
//   SoundWaitDwarf:      waits a number of ms of game clock, or for a sound to end (JobCode 4).
//   WaitDwarf:           waits until the game clock reaches a moment (JobCode 5).
//   QuakeDwarf:          shakes the screen (JobCode 8).
//   MediaDwarf:          waits for a movie (JobCode 9).
//   TransitionWaitDwarf: fades the screen to or from a colour and waits for it (JobCode 14).
//   BgmFadeDwarf:        fades the music's volume (JobCode 256).
// Each is gCore's own and reused: saved in the Dwarf list by its JobCode only and found again on
// load in the state gCore's section gives it (a wait or quake without a section of its own is over
// after loading). While the game clock is suspended they do nothing; on every pass in which they
// keep running they ask for the frame to be shown.
//
// What the waits hang on that does not exist yet finishes at once when started: the quake, the
// movie, the screen fade, the music fade, and the sound waits of types 1-3 (a sound-effect channel,
// the voice, the music), whose sounds the audio manager does not play yet.

#include <cstdint>
#include <string_view>

#include "script/vm/dwarf.h"

class TStateArchive;
class Thread;

// The common part: gCore's own, never deleted by the list; Reset leaves no thread, finished, the
// other flags 0.
class TTimedDwarf : public Dwarf {
  public:
    TTimedDwarf();
    bool Transient() const override { return false; }
    bool CoreOwned() const override { return true; }
    void OnStart() override {}
    // Not blocking, finished.
    void Finish() override;
    virtual void Reset();

    // Milliseconds from the game-clock reading `earlier` to `later`: later - earlier, one less when
    // the 32-bit clock wrapped in between.
    static uint32_t Elapsed(uint32_t earlier, uint32_t later);

  protected:
    // A start: binds the thread, clears Finished, sets StartPending, blocks as asked.
    void Begin(Thread* thread, bool blocks);
    // The game clock is suspended: the Dwarf waits without counting.
    static bool GameSuspended();
    // Asks gCore to show this frame.
    static void RequestPresent();
    // gCore's game clock (0 without one).
    static uint32_t Clock();
};

class SoundWaitDwarf : public TTimedDwarf {
  public:
    static constexpr int32_t kJobCode = 4;
    // What is waited for.
    static constexpr int32_t kTypeTime = 0;
    static constexpr int32_t kTypeSe = 1;
    static constexpr int32_t kTypeVoice = 2;
    static constexpr int32_t kTypeMusic = 3;

    int32_t JobCode() const override { return kJobCode; }
    void Reset() override;
    // type 0: arg ms of game clock from the first update; 1: sound-effect channel arg (255 the
    // voice channel); 2: the voice; 3: the music. Blocks the thread.
    virtual void Start(Thread* thread, int32_t type, int32_t arg);
    // StartTime := the game clock.
    void OnStart() override;
    // Ends when skipping, on a released decide button, or when the wait is over.
    bool OnUpdate() override;
    // Not blocking, finished, the pads' states reset (the click that ended the wait acts once), a
    // present requested.
    void Finish() override;

    int32_t GetType() const { return type_; }
    int32_t GetArg() const { return arg_; }
    uint32_t GetStartTime() const { return startTime_; }

  private:
    int32_t type_ = kTypeTime;
    int32_t arg_ = 0;
    uint32_t startTime_ = 0;
};

class WaitDwarf : public TTimedDwarf {
  public:
    static constexpr int32_t kJobCode = 5;

    int32_t JobCode() const override { return kJobCode; }
    void Reset() override;
    // Waits until the game clock reaches `until` (an absolute game time); blocks the thread.
    virtual void Start(Thread* thread, int32_t until);
    // Ends once the game clock, read as a signed number, is at least Until.
    bool OnUpdate() override;
    int32_t GetUntil() const { return until_; }

  private:
    int32_t until_ = 0;
};

class QuakeDwarf : public TTimedDwarf {
  public:
    static constexpr int32_t kJobCode = 8;

    int32_t JobCode() const override { return kJobCode; }
    void Reset() override;
    // Count and period below 1 become 1; blocks the thread.
    virtual void Start(Thread* thread, int32_t count, int32_t period, int32_t amplitude, int32_t angle,
                       bool steady);
    bool OnUpdate() override;
    int32_t GetCount() const { return count_; }
    int32_t GetPeriod() const { return period_; }

  private:
    int32_t count_ = 1;
    int32_t period_ = 1;
    int32_t amplitude_ = 0;
    int32_t angle_ = 0;
    bool steady_ = false;
};

class MediaDwarf : public TTimedDwarf {
  public:
    static constexpr int32_t kJobCode = 9;
    // Flag bits: the thread goes on; a decide click stops the movie.
    static constexpr int32_t kFlagNoWait = 1;
    static constexpr int32_t kFlagClickStops = 2;

    int32_t JobCode() const override { return kJobCode; }
    void Reset() override;
    // Blocks the thread unless flag bit 0 is set.
    virtual void Start(Thread* thread, int32_t flag);
    bool OnUpdate() override;
    // Section "MediaDwarf": "Flag" (compact int).
    void Serialize(TStateArchive& archive) override;
    int32_t GetFlag() const { return flag_; }

  private:
    int32_t flag_ = 0;
};

class TransitionWaitDwarf : public TTimedDwarf {
  public:
    static constexpr int32_t kJobCode = 14;

    int32_t JobCode() const override { return kJobCode; }
    // kind 0 fades the colour away, 1 fades the screen to the colour (0xRRGGBB); blocks the thread.
    virtual void Start(Thread* thread, int32_t kind, int32_t ms, uint32_t colour);
    bool OnUpdate() override;
};

class BgmFadeDwarf : public TTimedDwarf {
  public:
    static constexpr int32_t kJobCode = 256;
    static constexpr int32_t kDefaultTime = 1000;
    // Fade flags as the sound commands pass them: loop the sound a fade in starts; a fade was asked
    // for; with both of these the fade blocks its thread.
    static constexpr int32_t kFlagLoop = 1;
    static constexpr int32_t kFlagFade = 2;
    static constexpr int32_t kBlockingFlags = 6;
    // The types of fade.
    static constexpr int32_t kTypeIn = 0;
    static constexpr int32_t kTypeOut = 1;
    static constexpr int32_t kTypeTo = 2;

    int32_t JobCode() const override { return kJobCode; }
    // Reset also sets DefTime back to 1000.
    void Reset() override;
    int32_t GetDefTime() const { return defTime_; }
    void SetDefTime(int32_t ms) { defTime_ = ms; }
    virtual void FadeIn(Thread* thread, std::u16string_view name, int32_t flags, int32_t ms);
    virtual void FadeOut(Thread* thread, int32_t flags, int32_t ms);
    virtual void FadeTo(Thread* thread, int32_t volume, int32_t flags, int32_t ms);
    bool OnUpdate() override;
    // Section "BgmFadeDwarf": the "Dwarf" section, "DefTime" (compact int); while running also
    // "Type", "Vol", "VolStart", "VolTarget", "Time" (16-bit) and "NowTime" (the elapsed time as a
    // compact int; loading puts StartTime that far back, so the fade resumes where it was).
    void Serialize(TStateArchive& archive) override;

    int32_t GetType() const { return type_; }
    int32_t GetTime() const { return time_; }
    int32_t GetVolTarget() const { return volTarget_; }

  private:
    // Type, volumes, StartTime := now and Time (at least 100 ms), then the start.
    void BeginFade(Thread* thread, int32_t type, int32_t volStart, int32_t volTarget, int32_t vol,
                   int32_t flags, int32_t ms);

    int32_t defTime_ = kDefaultTime;
    int32_t type_ = kTypeIn;
    int32_t vol_ = 0;
    int32_t volStart_ = 0;
    int32_t volTarget_ = 0;
    uint32_t startTime_ = 0;
    int32_t time_ = 0;
};
