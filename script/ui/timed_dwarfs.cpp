/*
 * Runs the timed effects and waits a script starts: sound, clock and movie waits, stage shake,
 * screen fade and volume fades. A start method binds the thread and arms the object through Begin,
 * and OnUpdate then answers true while the effect goes on. When its end condition holds, OnUpdate
 * calls Finish itself and answers false, so what Finish leaves behind (volume, stage position,
 * closed movie) is the same for a natural end and an early one. Progress is worked out from the
 * game clock and a stored start time, not counted in frames. The engine core, stage, input and
 * music are looked up on each use and may be null, which mostly ends a wait or turns a step into
 * nothing.
 */
#include "script/ui/timed_dwarfs.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/core/exceptions.h"
#include "foundation/core/state_archive.h"
#include "graphics/display/layer_container.h"
#include "graphics/stage/graphic_layer_manager.h"
#include "platform/time/clock.h"
#include "script/engine/engine_core.h"
#include "script/engine/engine_settings.h"
#include "script/engine/game_state_core.h"
#include "sound_input/input/input_manager.h"
#include "sound_input/sound/audio_manager.h"

// ---- TTimedDwarf ----

TTimedDwarf::TTimedDwarf() {
    TTimedDwarf::Reset();
}

void TTimedDwarf::Finish() {
    blocksThread_ = false;
    finished_ = true;
}

// Leaves the object idle rather than ready to run: finished is set, so only a later Begin arms it.
// The derived classes call this first and then clear their own fields.
void TTimedDwarf::Reset() {
    ResetDwarf();
    blocksThread_ = false;
    startPending_ = false;
    finished_ = true;
    deleteWhenFinished_ = false;
}

// The clock is an unsigned 32-bit count that may wrap between the two readings. The wrapped case
// answers one less than the plain unsigned difference: earlier 0xFFFFFFF0 and later 0x10 give 31.
uint32_t TTimedDwarf::Elapsed(uint32_t earlier, uint32_t later) {
    return later >= earlier ? later - earlier : later - earlier - 1;
}

void TTimedDwarf::Begin(Thread* thread, bool blocks) {
    thread_ = thread;
    finished_ = false;
    startPending_ = true;
    blocksThread_ = blocks;
}

// The base Finish is named explicitly because derived Finish methods end by calling this; a
// virtual call here would recurse without end. Resetting the input keeps the click that ended this
// wait from also being taken by whatever runs next.
void TTimedDwarf::FinishAndResetInput() {
    TTimedDwarf::Finish();
    if (TInputManager* input = GetEngineInput()) input->Reset();
    RequestPresent();
}

bool TTimedDwarf::GameSuspended() {
    const gCore* core = GetGameStateCore();
    return core != nullptr && core->IsSuspended();
}

bool TTimedDwarf::SkippedOrDecided() {
    const gCore* core = GetGameStateCore();
    return (core != nullptr && core->IsSkipping()) || DecideReleased();
}

// Looks at buttons released, not held, so a button still down from before does not end a wait
// until it is let go. Without input or settings there is no click.
bool TTimedDwarf::DecideReleased() {
    const TInputManager* input = GetEngineInput();
    const TEngineSettings* settings = GetEngineSettings();
    return input != nullptr && settings != nullptr &&
           (input->GetCombined().ReleasedBits() & settings->decideMask) != 0;
}

void TTimedDwarf::RequestPresent() {
    if (gCore* core = GetGameStateCore()) core->RequestPresent();
}

uint32_t TTimedDwarf::Clock() {
    const gCore* core = GetGameStateCore();
    return core ? core->GetClock() : 0;
}

gGraphic* TTimedDwarf::Stage() {
    TEngineCore* engine = GetEngineCore();
    return engine ? engine->GetGraphic() : nullptr;
}

// ---- SoundWaitDwarf ----

void SoundWaitDwarf::Reset() {
    TTimedDwarf::Reset();
    type_ = kTypeTime;
    arg_ = 0;
    startTime_ = 0;
}

void SoundWaitDwarf::Start(Thread* thread, int32_t type, int32_t arg) {
    Begin(thread, true);
    type_ = type;
    arg_ = arg;
}

// The time is taken here and not in Start, so a timed wait counts from the moment the pending
// start is carried out.
void SoundWaitDwarf::OnStart() {
    startTime_ = Clock();
}

bool SoundWaitDwarf::OnUpdate() {
    if (GameSuspended()) return true;
    bool over = SkippedOrDecided();
    if (!over && type_ == kTypeTime) {
        // Compared in 64 bits so that a negative duration stays negative and is over at once,
        // instead of turning into a huge unsigned number.
        over = static_cast<int64_t>(Elapsed(startTime_, Clock())) >= static_cast<int64_t>(arg_);
    } else if (!over) {
        over = !WaitedSoundPlaying();
    }
    if (over) {
        Finish();
        return false;
    }
    RequestPresent();
    return true;
}

// A looping sound counts as not playing, since waiting for its end would never finish; the same
// goes for a missing channel or music object. The wait then ends on its next update.
bool SoundWaitDwarf::WaitedSoundPlaying() const {
    const gMusic* music = GetMusic();
    if (music == nullptr) return false;
    switch (type_) {
        case kTypeSe:
        case kTypeVoice: {
            const gSe* channel = type_ == kTypeSe ? music->GetSeChannel(arg_) : music->GetVoiceChannel();
            return channel != nullptr && !channel->IsLoop() && channel->IsPlaying();
        }
        case kTypeMusic:
            return !music->GetBgm().IsLoop() && music->GetBgm().IsPlaying();
        default:
            return false;
    }
}

void SoundWaitDwarf::StopWaitedSound() {
    gMusic* music = GetMusic();
    if (music == nullptr) return;
    switch (type_) {
        case kTypeSe:
        case kTypeVoice: {
            gSe* channel = type_ == kTypeSe ? music->GetSeChannel(arg_) : music->GetVoiceChannel();
            if (channel != nullptr) channel->Stop();
            break;
        }
        case kTypeMusic:
            music->GetBgm().Stop();
            break;
        default:
            break;
    }
}

// For the sound types the sound is stopped however the wait ended, by click, skipping or silence.
// A wait for time alone leaves the sounds untouched.
void SoundWaitDwarf::Finish() {
    if (type_ != kTypeTime) StopWaitedSound();
    FinishAndResetInput();
}

// ---- WaitDwarf ----

void WaitDwarf::Reset() {
    TTimedDwarf::Reset();
    until_ = 0;
}

// The value is a point on the game clock, not a duration: with the clock at 5000, a wait of 200 ms
// needs 5200. A point already passed ends the wait on its first update. Clicks and skipping are
// not looked at.
void WaitDwarf::Start(Thread* thread, int32_t until) {
    Begin(thread, true);
    until_ = until;
}

bool WaitDwarf::OnUpdate() {
    if (GameSuspended()) return true;
    if (static_cast<int32_t>(Clock()) >= until_) {
        Finish();
        return false;
    }
    RequestPresent();
    return true;
}

// ---- QuakeDwarf ----

const std::array<int16_t, QuakeDwarf::kSineSize>& QuakeDwarf::SineTable() {
    static const std::array<int16_t, kSineSize> table = [] {
        std::array<int16_t, kSineSize> sine{};
        for (size_t k = 0; k < kSineSize; ++k)
            sine[k] = static_cast<int16_t>(
                std::lround(256.0 * std::sin(2.0 * std::numbers::pi * static_cast<double>(k) / 256.0)));
        return sine;
    }();
    return table;
}

void QuakeDwarf::MoveStage(int32_t x, int32_t y) {
    if (gGraphic* stage = Stage()) stage->SetPosition(x, y);
    // The strip the shake uncovers lies outside the stage's own rectangle.
    if (TScreenLayers* screen = TScreenLayers::Current()) screen->RequestFullRedraw();
}

void QuakeDwarf::Reset() {
    TTimedDwarf::Reset();
    startTime_ = 0;
    amplitudeX_ = 0;
    amplitudeY_ = 0;
    period_ = 1;
    count_ = 1;
    steady_ = false;
    // Puts the stage back in case a shake had moved it. Unlike MoveStage this asks for no full
    // redraw.
    if (gGraphic* stage = Stage()) stage->SetPosition(0, 0);
}

void QuakeDwarf::Start(Thread* thread, int32_t count, int32_t period, int32_t amplitude, int32_t angle,
                       bool steady) {
    Begin(thread, true);
    startTime_ = Clock();
    count_ = count < 1 ? 1 : count;
    period_ = period < 1 ? 1 : period;
    // The table covers the angles 0-359 only: any other angle is the same direction reduced into
    // that range (negative angles too).
    const int32_t degrees = (angle % 360 + 360) % 360;
    // 0-359 degrees become entries 0-255, for example 90 gives 64 and 359 gives 255. The cosine is
    // read 64 entries (a quarter turn) further on, so the table must reach entry 319. Angle 90
    // thus gives X amplitude 0 and the full amplitude in Y.
    const size_t i = static_cast<size_t>(degrees * 256 / 360);
    const std::array<int16_t, kSineSize>& sine = SineTable();
    // Arithmetic shifts, as the offsets below: -0.9 pixel is -1, not 0.
    amplitudeX_ = static_cast<int32_t>((int64_t{amplitude} * sine[i + 64]) >> 8);
    amplitudeY_ = static_cast<int32_t>((int64_t{amplitude} * sine[i]) >> 8);
    steady_ = steady;
}

bool QuakeDwarf::OnUpdate() {
    if (GameSuspended()) return true;
    const uint64_t t = Elapsed(startTime_, Clock());
    // In 64 bits: count x period ms may exceed 32 bits, where the product could wrap to 0 and be
    // divided by.
    const uint64_t length = static_cast<uint64_t>(count_) * static_cast<uint64_t>(period_);
    if (t >= length) {
        Finish();
        return false;
    }
    // One period is one full swing: with a period of 200 ms, t = 50 gives entry 64, the positive
    // peak, and t = 150 gives entry 192, the negative one. The remainder repeats the swing for the
    // following periods.
    const int64_t s = SineTable()[static_cast<size_t>(t * 256 / static_cast<uint64_t>(period_) % 256)];
    int64_t dx = int64_t{amplitudeX_} * s;
    int64_t dy = int64_t{amplitudeY_} * s;
    if (!steady_) {
        // 120 % at the start, falling linearly to 0 at the end.
        const int64_t k = 120 - static_cast<int64_t>(t * 120 / length);
        dx = dx * k / 100;
        dy = dy * k / 100;
    }
    MoveStage(static_cast<int32_t>(dx >> 8), static_cast<int32_t>(dy >> 8));
    RequestPresent();
    return true;
}

// Returns the stage to its origin, as the last swing may have left it off centre. The input is not
// reset, because no click ends a shake.
void QuakeDwarf::Finish() {
    TTimedDwarf::Finish();
    MoveStage(0, 0);
}

// ---- MediaDwarf ----

void MediaDwarf::Reset() {
    TTimedDwarf::Reset();
    flag_ = 0;
}

void MediaDwarf::Start(Thread* thread, int32_t flag) {
    Begin(thread, (flag & kFlagNoWait) == 0);
    flag_ = flag;
}

// Skipping does not end the movie wait. A click does so only when the flag allows it; otherwise it
// lasts until the player is no longer open. Without a stage it ends at once.
bool MediaDwarf::OnUpdate() {
    if (GameSuspended()) return true;
    gGraphic* stage = Stage();
    const bool open = stage != nullptr && stage->GetMoviePlayer().IsOpen();
    if (!open || ((flag_ & kFlagClickStops) != 0 && DecideReleased())) {
        Finish();
        return false;
    }
    RequestPresent();
    return true;
}

// Closes the player on either way out, so a movie stopped by a click does not play on after the
// script continues.
void MediaDwarf::Finish() {
    if (gGraphic* stage = Stage()) stage->GetMoviePlayer().Close();
    FinishAndResetInput();
}

void MediaDwarf::Serialize(TStateArchive& archive) {
    TSectionScope scope(archive, u"MediaDwarf");
    archive.SerializeInt(u"Flag", flag_);
}

// ---- TransitionWaitDwarf ----

void TransitionWaitDwarf::Start(Thread* thread, int32_t kind, int32_t ms, uint32_t colour) {
    Begin(thread, true);
    // The stage advances its fader to the game clock, so the fade starts on it too.
    if (gGraphic* stage = Stage())
        stage->GetFader().StartAt(Clock(), kind, static_cast<uint32_t>(ms), colour, -1);
}

bool TransitionWaitDwarf::OnUpdate() {
    if (GameSuspended()) return true;
    gGraphic* stage = Stage();
    const int state = stage != nullptr ? stage->GetFader().GetState() : TScreenFader::kIdle;
    // A fader that reached its end at its last update is done too: it goes idle at its next one.
    const bool fading = state == TScreenFader::kFadingIn || state == TScreenFader::kFadingOut;
    if (!fading || SkippedOrDecided()) {
        Finish();
        return false;
    }
    RequestPresent();
    return true;
}

// The fader is told to finish as well, because a click or skipping can end the wait while the fade
// is still under way.
void TransitionWaitDwarf::Finish() {
    if (gGraphic* stage = Stage()) stage->GetFader().Finish();
    FinishAndResetInput();
}

// ---- TSoundFadeDwarf ----

TSoundFadeDwarf::TSoundFadeDwarf() = default;

void TSoundFadeDwarf::Reset() {
    TTimedDwarf::Reset();
    defTime_ = kDefaultTime;
    type_ = kTypeIn;
    vol_ = 0;
    volStart_ = 0;
    volTarget_ = 0;
    startTime_ = 0;
    time_ = 0;
}

// True as soon as the control state or the default time differs from its reset value. The type,
// volumes and time of the last fade are not consulted, so leftovers from a finished fade do not
// count.
bool TSoundFadeDwarf::IsActive() const {
    return thread_ != nullptr || !finished_ || blocksThread_ || startPending_ || held_ ||
           deleteWhenFinished_ || defTime_ != kDefaultTime;
}

bool TSoundFadeDwarf::SoundPlaying() const {
    const TSoundObject* sound = Sound();
    return sound != nullptr && sound->IsPlaying();
}

// A fade-out ends at the volume the sound had before it, not at 0: the sound is stopped by then,
// and the next one played should not start out silent.
int32_t TSoundFadeDwarf::EndVolume() const {
    return type_ == kTypeOut ? vol_ : volTarget_;
}

int32_t TSoundFadeDwarf::SoundVolume() const {
    const TSoundObject* sound = Sound();
    return sound ? sound->GetVolume(false) : 0;
}

void TSoundFadeDwarf::SetSoundVolume(int32_t volume) {
    // Only a change: the music player re-applies every volume it is given, and one without its
    // stream would try to open it again each time.
    TSoundObject* sound = Sound();
    if (sound != nullptr && sound->GetVolume(false) != volume) sound->SetVolume(volume);
}

void TSoundFadeDwarf::BeginFade(Thread* thread, int32_t type, int32_t volStart, int32_t volTarget,
                                int32_t vol, int32_t flags, int32_t ms) {
    Begin(thread, (flags & kBlockingFlags) == kBlockingFlags);
    type_ = type;
    volStart_ = volStart;
    volTarget_ = volTarget;
    vol_ = vol;
    startTime_ = Clock();
    // Short, zero and negative times are raised to the minimum.
    time_ = ms <= kMinTime ? kMinTime : ms;
}

// The order matters: the current volume is read first as the target, then set to 0 before the
// sound starts, so that it is not heard at full volume for a moment.
void TSoundFadeDwarf::FadeIn(Thread* thread, std::u16string_view name, int32_t flags, int32_t ms) {
    const int32_t volume = SoundVolume();
    BeginFade(thread, kTypeIn, 0, volume, volume, flags, ms);
    SetSoundVolume(0);
    StartSound(name, (flags & kFlagLoop) != 0);
}

void TSoundFadeDwarf::FadeOut(Thread* thread, int32_t flags, int32_t ms) {
    const int32_t volume = SoundVolume();
    BeginFade(thread, kTypeOut, volume, 0, volume, flags, ms);
}

void TSoundFadeDwarf::FadeTo(Thread* thread, int32_t volume, int32_t flags, int32_t ms) {
    const int32_t current = SoundVolume();
    BeginFade(thread, kTypeTo, current, volume, FadeToVol(current, volume), flags, ms);
}

bool TSoundFadeDwarf::OnUpdate() {
    if (GameSuspended()) return true;
    const gCore* core = GetGameStateCore();
    // A Time below 1 comes only from a damaged save: such a fade is over.
    const bool over = time_ <= 0 || Elapsed(startTime_, Clock()) >= static_cast<uint32_t>(time_);
    if (over || (core != nullptr && core->IsSkipping())) {
        Finish();
        return false;
    }
    const int64_t t = Elapsed(startTime_, Clock());
    const int64_t span = int64_t{volTarget_} - volStart_;
    // Linear, with the product in 64 bits: from 80 to 20 over 1000 ms, t = 250 gives 80 + (-60 x
    // 250 / 1000) = 65. The exact end volume is set by Finish, not here.
    SetSoundVolume(static_cast<int32_t>(volStart_ + span * t / time_));
    RequestPresent();
    return true;
}

void TSoundFadeDwarf::Finish() {
    // Read before the base Finish sets the flag. Finishing an idle or already finished fade must
    // not stop the sound or change its volume.
    const bool running = !finished_;
    TTimedDwarf::Finish();
    if (!running) return;
    if (type_ == kTypeOut) {
        StopSound();
        const uint32_t start = platform::TimeGetTime();
        while (SoundPlaying() && platform::TimeGetTime() - start < kStopWaitMs) platform::Sleep(StopPollMs());
    }
    SetSoundVolume(EndVolume());
}

void TSoundFadeDwarf::Serialize(TStateArchive& archive) {
    TSectionScope scope(archive, SectionName());
    Dwarf::Serialize(archive);
    archive.SerializeInt(u"DefTime", defTime_);
    // A finished fade stores nothing further, so the base state has to be handled before this test
    // for loading to take the same path as storing.
    if (Finished()) return;
    if (archive.IsStoring()) {
        for (int32_t value : {type_, vol_, volStart_, volTarget_, time_}) {
            // These fields are kept in 16 bits, so a value outside that range, such as a time of
            // 40000 ms, raises an error instead of being stored cut off.
            if (value < INT16_MIN || value > INT16_MAX) ThrowError(kErrorArchiveMismatch);
        }
    }
    archive.SerializeS16AsInt(u"Type", type_);
    archive.SerializeS16AsInt(u"Vol", vol_);
    archive.SerializeS16AsInt(u"VolStart", volStart_);
    archive.SerializeS16AsInt(u"VolTarget", volTarget_);
    archive.SerializeS16AsInt(u"Time", time_);
    if (archive.IsStoring()) {
        // The time already run is stored rather than the start time, because the clock may stand
        // elsewhere at loading. The start is then set back from the current clock and may wrap
        // below 0, which Elapsed allows for: clock 1000 and 3000 ms run give a time of 2999.
        const uint32_t elapsed = Elapsed(startTime_, Clock());
        if (elapsed > static_cast<uint32_t>(INT32_MAX)) ThrowError(kErrorArchiveMismatch);
        archive.WriteInt(static_cast<int32_t>(elapsed));
    } else {
        startTime_ = Clock() - static_cast<uint32_t>(archive.ReadInt());
    }
}

// ---- BgmFadeDwarf ----

TSoundObject* BgmFadeDwarf::Sound() const {
    gMusic* music = GetMusic();
    return music ? &music->GetBgm() : nullptr;
}

// Opens the named music before playing it. The fade-in has already set the volume to 0, and the
// updates raise it from there.
void BgmFadeDwarf::StartSound(std::u16string_view name, bool loop) {
    gMusic* music = GetMusic();
    if (music == nullptr) return;
    music->GetBgm().Open(name);
    music->GetBgm().Play(loop);
}

void BgmFadeDwarf::StopSound() {
    if (gMusic* music = GetMusic()) music->GetBgm().Stop();
}
