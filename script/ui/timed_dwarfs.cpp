#include "script/ui/timed_dwarfs.h"

#include "foundation/core/state_archive.h"
#include "script/engine/engine_core.h"
#include "script/engine/engine_settings.h"
#include "script/engine/game_state_core.h"
#include "sound_input/input/input_manager.h"

namespace {

// A decide button (the settings' decide mask) was let go in this frame.
bool DecideReleased() {
    const TInputManager* input = GetEngineInput();
    const TEngineSettings* settings = GetEngineSettings();
    return input != nullptr && settings != nullptr &&
           (input->GetCombined().ReleasedBits() & settings->decideMask) != 0;
}

// The fades' shortest time.
constexpr int32_t kMinFadeMs = 100;

}  // namespace

// ---- TTimedDwarf ----

TTimedDwarf::TTimedDwarf() {
    TTimedDwarf::Reset();
}

void TTimedDwarf::Finish() {
    blocksThread_ = false;
    finished_ = true;
}

void TTimedDwarf::Reset() {
    ResetDwarf();
    blocksThread_ = false;
    startPending_ = false;
    finished_ = true;
    deleteWhenFinished_ = false;
}

uint32_t TTimedDwarf::Elapsed(uint32_t earlier, uint32_t later) {
    return later >= earlier ? later - earlier : later - earlier - 1;
}

void TTimedDwarf::Begin(Thread* thread, bool blocks) {
    thread_ = thread;
    finished_ = false;
    startPending_ = true;
    blocksThread_ = blocks;
}

bool TTimedDwarf::GameSuspended() {
    const gCore* core = GetGameStateCore();
    return core != nullptr && core->IsSuspended();
}

void TTimedDwarf::RequestPresent() {
    if (gCore* core = GetGameStateCore()) core->RequestPresent();
}

uint32_t TTimedDwarf::Clock() {
    const gCore* core = GetGameStateCore();
    return core ? core->GetClock() : 0;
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

void SoundWaitDwarf::OnStart() {
    startTime_ = Clock();
}

bool SoundWaitDwarf::OnUpdate() {
    if (GameSuspended()) return true;
    const gCore* core = GetGameStateCore();
    if ((core != nullptr && core->IsSkipping()) || DecideReleased()) {
        Finish();
        return false;
    }
    // A sound of the audio manager cannot be waited for yet: those waits end at once.
    const bool over = type_ != kTypeTime ||
                      static_cast<int64_t>(Elapsed(startTime_, Clock())) >= static_cast<int64_t>(arg_);
    if (over) {
        Finish();
        return false;
    }
    RequestPresent();
    return true;
}

void SoundWaitDwarf::Finish() {
    TTimedDwarf::Finish();
    if (TInputManager* input = GetEngineInput()) input->Reset();
    RequestPresent();
}

// ---- WaitDwarf ----

void WaitDwarf::Reset() {
    TTimedDwarf::Reset();
    until_ = 0;
}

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

void QuakeDwarf::Reset() {
    TTimedDwarf::Reset();
    count_ = 1;
    period_ = 1;
    amplitude_ = 0;
    angle_ = 0;
    steady_ = false;
}

void QuakeDwarf::Start(Thread* thread, int32_t count, int32_t period, int32_t amplitude, int32_t angle,
                       bool steady) {
    Begin(thread, true);
    count_ = count < 1 ? 1 : count;
    period_ = period < 1 ? 1 : period;
    amplitude_ = amplitude;
    angle_ = angle;
    steady_ = steady;
}

bool QuakeDwarf::OnUpdate() {
    // The shake itself is not drawn yet: the quake is over at once.
    Finish();
    return false;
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

bool MediaDwarf::OnUpdate() {
    // No movie plays yet: there is nothing to wait for.
    Finish();
    RequestPresent();
    return false;
}

void MediaDwarf::Serialize(TStateArchive& archive) {
    TSectionScope scope(archive, u"MediaDwarf");
    archive.SerializeInt(u"Flag", flag_);
}

// ---- TransitionWaitDwarf ----

void TransitionWaitDwarf::Start(Thread* thread, int32_t /*kind*/, int32_t /*ms*/, uint32_t /*colour*/) {
    Begin(thread, true);
}

bool TransitionWaitDwarf::OnUpdate() {
    // The screen fade is not run from here yet: the wait is over at once.
    Finish();
    RequestPresent();
    return false;
}

// ---- BgmFadeDwarf ----

void BgmFadeDwarf::Reset() {
    TTimedDwarf::Reset();
    defTime_ = kDefaultTime;
    type_ = kTypeIn;
    vol_ = 0;
    volStart_ = 0;
    volTarget_ = 0;
    startTime_ = 0;
    time_ = 0;
}

void BgmFadeDwarf::BeginFade(Thread* thread, int32_t type, int32_t volStart, int32_t volTarget, int32_t vol,
                             int32_t flags, int32_t ms) {
    Begin(thread, (flags & kBlockingFlags) == kBlockingFlags);
    type_ = type;
    volStart_ = volStart;
    volTarget_ = volTarget;
    vol_ = vol;
    startTime_ = Clock();
    time_ = ms <= kMinFadeMs ? kMinFadeMs : ms;
}

// The music player has no volume yet: every fade starts from silence (0).
void BgmFadeDwarf::FadeIn(Thread* thread, std::u16string_view /*name*/, int32_t flags, int32_t ms) {
    BeginFade(thread, kTypeIn, 0, 0, 0, flags, ms);
}

void BgmFadeDwarf::FadeOut(Thread* thread, int32_t flags, int32_t ms) {
    BeginFade(thread, kTypeOut, 0, 0, 0, flags, ms);
}

void BgmFadeDwarf::FadeTo(Thread* thread, int32_t volume, int32_t flags, int32_t ms) {
    BeginFade(thread, kTypeTo, 0, volume, volume, flags, ms);
}

bool BgmFadeDwarf::OnUpdate() {
    // The music player has no volume to fade yet: the fade is over at once.
    Finish();
    return false;
}

void BgmFadeDwarf::Serialize(TStateArchive& archive) {
    TSectionScope scope(archive, u"BgmFadeDwarf");
    Dwarf::Serialize(archive);
    archive.SerializeInt(u"DefTime", defTime_);
    if (Finished()) return;
    archive.SerializeS16AsInt(u"Type", type_);
    archive.SerializeS16AsInt(u"Vol", vol_);
    archive.SerializeS16AsInt(u"VolStart", volStart_);
    archive.SerializeS16AsInt(u"VolTarget", volTarget_);
    archive.SerializeS16AsInt(u"Time", time_);
    if (archive.IsStoring()) {
        archive.WriteInt(static_cast<int32_t>(Elapsed(startTime_, Clock())));
    } else {
        startTime_ = Clock() - static_cast<uint32_t>(archive.ReadInt());
    }
}
