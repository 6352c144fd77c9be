#pragma once
// gCore's single-purpose timed Dwarfs, which the script starts with a command and may wait for:
//   SoundWaitDwarf:      waits a number of ms of game clock, or for a sound to end (JobCode 4).
//   WaitDwarf:           waits until the game clock reaches a moment (JobCode 5).
//   QuakeDwarf:          shakes the screen (JobCode 8).
//   MediaDwarf:          waits for the stage's movie (JobCode 9).
//   TransitionWaitDwarf: fades the screen to or from a colour and waits for it (JobCode 14).
//   BgmFadeDwarf:        fades the music's volume (JobCode 256).
// (The sound-effect fades, one per channel, are in script/engine/dwarf.h over the same fade.)
// Each is gCore's own and reused: saved in the Dwarf list by its JobCode only and found again on
// load in the state gCore's section gives it (a wait or quake without a section of its own is over
// after loading). Times are read on the game clock: while it is suspended they do nothing; on every
// pass in which they keep running they ask for the frame to be shown.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "script/vm/dwarf.h"

class TSoundObject;
class TStateArchive;
class Thread;
class gGraphic;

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
    // The finish of the waits that end on a click: not blocking, finished, the pads' states reset
    // (the click that ended the wait acts once), a present requested.
    void FinishAndResetInput();
    // The game clock is suspended: the Dwarf waits without counting.
    static bool GameSuspended();
    // Message skipping is on, or a decide button was let go in this frame.
    static bool SkippedOrDecided();
    // A decide button (the settings' decide mask) was let go in this frame.
    static bool DecideReleased();
    // Asks gCore to show this frame.
    static void RequestPresent();
    // gCore's game clock (0 without one).
    static uint32_t Clock();
    // The engine's stage, or null.
    static gGraphic* Stage();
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
    // Not blocking, finished, the waited sound of types 1-3 stopped, the pads' states reset, a
    // present requested.
    void Finish() override;

    int32_t GetType() const { return type_; }
    int32_t GetArg() const { return arg_; }
    uint32_t GetStartTime() const { return startTime_; }

  protected:
    // Types 1-3: the waited sound of the audio manager still plays and does not loop (a looping
    // sound is not waited for); a channel that does not exist plays nothing.
    virtual bool WaitedSoundPlaying() const;
    // Types 1-3: stops the waited sound (that channel, the voice or the music).
    virtual void StopWaitedSound();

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
    static constexpr size_t kSineSize = 320;

    int32_t JobCode() const override { return kJobCode; }
    // Also puts the stage back to (0, 0).
    void Reset() override;
    // From the game clock now: count shakes of period ms (each below 1 becomes 1) of the amplitude in
    // pixels along the angle in degrees (0 is along x, 90 along y; any angle is taken modulo 360);
    // steady keeps the amplitude, else it starts at 120 % and falls linearly to 0. Blocks the thread.
    virtual void Start(Thread* thread, int32_t count, int32_t period, int32_t amplitude, int32_t angle,
                       bool steady);
    // Moves the stage by the shake at the time since the start and has the whole screen drawn
    // again; ends once count x period ms have passed.
    bool OnUpdate() override;
    // Not blocking, finished, the stage back at (0, 0).
    void Finish() override;

    // round(256 sin(2 pi k / 256)) for k = 0-319: a 256-step sine with its first quarter repeated,
    // so that entry k + 64 is the cosine of entry k.
    static const std::array<int16_t, kSineSize>& SineTable();

    int32_t GetCount() const { return count_; }
    int32_t GetPeriod() const { return period_; }
    int32_t GetAmplitudeX() const { return amplitudeX_; }
    int32_t GetAmplitudeY() const { return amplitudeY_; }
    bool IsSteady() const { return steady_; }

  private:
    // The stage's position (the offset every layer is drawn at) and a full redraw.
    static void MoveStage(int32_t x, int32_t y);

    uint32_t startTime_ = 0;
    int32_t amplitudeX_ = 0;
    int32_t amplitudeY_ = 0;
    int32_t period_ = 1;
    int32_t count_ = 1;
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
    // Waits for the movie the stage's player has open; blocks the thread unless flag bit 0 is set.
    virtual void Start(Thread* thread, int32_t flag);
    // Ends once the player has no open movie (it closes one by itself at its end), or on a released
    // decide button with flag bit 1.
    bool OnUpdate() override;
    // The movie closed, then as FinishAndResetInput.
    void Finish() override;
    // Section "MediaDwarf": "Flag" (compact int).
    void Serialize(TStateArchive& archive) override;
    int32_t GetFlag() const { return flag_; }

  private:
    int32_t flag_ = 0;
};

class TransitionWaitDwarf : public TTimedDwarf {
  public:
    static constexpr int32_t kJobCode = 14;

    // The fader's kinds.
    static constexpr int32_t kKindFromColour = 0;
    static constexpr int32_t kKindToColour = 1;

    int32_t JobCode() const override { return kJobCode; }
    // Starts the stage's screen fader on the game clock, in the screen's own layer: kind 0 fades the
    // colour (0xAARRGGBB; the commands make it opaque) away, kind 1 fades the screen to it, over ms.
    // Blocks the thread.
    virtual void Start(Thread* thread, int32_t kind, int32_t ms, uint32_t colour);
    // Ends when skipping, on a released decide button, or once the fader has stopped fading.
    bool OnUpdate() override;
    // The fader jumps to its end (the colour gone for kind 0, covering the screen for kind 1) and
    // goes idle, then as FinishAndResetInput.
    void Finish() override;
};

// A volume fade of one sound: a sound-effect or voice channel (SeFadeDwarf, script/engine/dwarf.h)
// or the music (BgmFadeDwarf). A fade runs on the game clock from VolStart to VolTarget over Time ms
// (at least 100), setting the sound's own volume to VolStart + (VolTarget - VolStart) x t / Time
// (integer arithmetic) every pass; it finishes at the end of that time or at once while messages
// are skipped. A fade-out's finish stops the sound and waits (a bounded time) until it reports that
// it stopped; every finish leaves the sound at the fade's end volume: the volume before a fade-out,
// the target of the others.
class TSoundFadeDwarf : public TTimedDwarf {
  public:
    static constexpr int32_t kDefaultTime = 1000;
    // The shortest fade: a shorter time given runs this long.
    static constexpr int32_t kMinTime = 100;
    // Fade flags as the sound commands pass them: loop the sound a fade in starts; a fade was asked
    // for; with both of these the fade blocks its thread.
    static constexpr int32_t kFlagLoop = 1;
    static constexpr int32_t kFlagFade = 2;
    static constexpr int32_t kBlockingFlags = 6;
    // The types of fade.
    static constexpr int32_t kTypeIn = 0;
    static constexpr int32_t kTypeOut = 1;
    static constexpr int32_t kTypeTo = 2;
    // The longest a fade-out's finish waits for its sound to report that it stopped (a sound that
    // never does must not hold the game).
    static constexpr uint32_t kStopWaitMs = 1000;

    // Also DefTime back to 1000 and the fade's values to 0.
    void Reset() override;
    // The fade time the sound commands use when the script gives none.
    int32_t GetDefTime() const { return defTime_; }
    void SetDefTime(int32_t ms) { defTime_ = ms; }
    // Differs from the idle state of Reset (no thread, finished, other flags 0, DefTime 1000).
    bool IsActive() const;

    // From silence up to the sound's own volume: the volume set to 0, the named sound started
    // (looping with flag bit 0).
    virtual void FadeIn(Thread* thread, std::u16string_view name, int32_t flags, int32_t ms);
    // From the sound's volume down to 0; the finish stops the sound and gives it its volume back.
    virtual void FadeOut(Thread* thread, int32_t flags, int32_t ms);
    // From the sound's volume to `volume`.
    virtual void FadeTo(Thread* thread, int32_t volume, int32_t flags, int32_t ms);
    bool OnUpdate() override;
    // For a running fade: not blocking, finished; a fade-out stops its sound and waits for it; the
    // sound left at the fade's end volume. An idle fade only stays finished.
    void Finish() override;
    // The fade's section: the "Dwarf" section, "DefTime" (compact int); while running also "Type",
    // "Vol", "VolStart", "VolTarget", "Time" (16-bit) and "NowTime" (the elapsed time as a compact
    // int; loading puts StartTime that far back on the game clock, so the fade resumes where it
    // was). A value that does not fit its stored field refuses the store with TError 0x100D instead
    // of being stored wrapped.
    void Serialize(TStateArchive& archive) override;

    int32_t GetType() const { return type_; }
    int32_t GetVol() const { return vol_; }
    int32_t GetVolStart() const { return volStart_; }
    int32_t GetVolTarget() const { return volTarget_; }
    int32_t GetTime() const { return time_; }
    uint32_t GetStartTime() const { return startTime_; }

  protected:
    TSoundFadeDwarf();
    // The name of the fade's section.
    virtual std::u16string_view SectionName() const = 0;
    // The faded sound, or null when there is none.
    virtual TSoundObject* Sound() const = 0;
    // Gives the sound the name and plays it.
    virtual void StartSound(std::u16string_view name, bool loop) = 0;
    virtual void StopSound() = 0;
    // Whether the sound still reports that it plays.
    virtual bool SoundPlaying() const;
    // Ms slept between looks while a fade-out's finish waits for its sound.
    virtual uint32_t StopPollMs() const = 0;
    // Vol of a fade to `target` from `current`.
    virtual int32_t FadeToVol(int32_t current, int32_t target) const = 0;
    // The volume a finished fade leaves the sound at.
    virtual int32_t EndVolume() const;

  private:
    // The sound's own volume (0 without a sound), and setting it (on a change only).
    int32_t SoundVolume() const;
    void SetSoundVolume(int32_t volume);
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

// The music's fade (JobCode 256, section "BgmFadeDwarf"): the audio manager's music player. A fade
// to a volume leaves its target as Vol; a fade-out's finish looks every 10 ms whether the music
// stopped.
class BgmFadeDwarf : public TSoundFadeDwarf {
  public:
    static constexpr int32_t kJobCode = 256;

    BgmFadeDwarf() = default;
    int32_t JobCode() const override { return kJobCode; }

  protected:
    std::u16string_view SectionName() const override { return u"BgmFadeDwarf"; }
    TSoundObject* Sound() const override;
    // The player opens the music by name and plays it.
    void StartSound(std::u16string_view name, bool loop) override;
    void StopSound() override;
    uint32_t StopPollMs() const override { return 10; }
    int32_t FadeToVol(int32_t /*current*/, int32_t target) const override { return target; }
    // Vol: the volume before the fade for a fade in or out, the target for a fade to.
    int32_t EndVolume() const override { return GetVol(); }
};
