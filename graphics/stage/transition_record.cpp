/*
 * Carries a sprite state from its old object to a new one over a span of game time. Start binds
 * the state and takes ownership of the new object, OnStart stamps the clock, and OnUpdate hands
 * the time to the derived class or ends early. Finish puts the new object into the state and
 * deletes the old one, which the state keeps until then.
 */
#include "graphics/stage/transition_record.h"

#include <algorithm>

#include "foundation/core/state_archive.h"
#include "graphics/display/surface_sprite.h"
#include "graphics/sprites/engine_services.h"
#include "graphics/sprites/savable_sprites.h"
#include "graphics/stage/graphic_layer_manager.h"
#include "graphics/stage/sprite_state.h"
#include "graphics/stage/stage_services.h"

// The product is formed in 64 bits before dividing. ScaleBy(-5, 1, 2) gives -2, not -3, and a zero
// denominator gives 0.
int32_t ScaleBy(int64_t value, int64_t numerator, int64_t denominator) {
    if (denominator == 0) return 0;
    // C++ division truncates toward zero, as the transitions' positions and mixes are divided.
    return static_cast<int32_t>(value * numerator / denominator);
}

// Only the bank references are given back here; the unique_ptr deletes the object afterwards.
GrDwarfEffect::~GrDwarfEffect() {
    if (after_ != nullptr) ReleaseGraphicObject(after_.get());
}

// With Time 1000 and 250 ms elapsed, p = 250 * 8192 / 1000 = 2048; from 1000 ms on it stays at
// 8192.
int32_t GrDwarfEffect::Progress(uint32_t now) const {
    if (Time <= 0) return kFullProgress;
    const int64_t p = static_cast<int64_t>(Elapsed(now)) * kFullProgress / Time;
    return static_cast<int32_t>(std::min<int64_t>(p, kFullProgress));
}

bool GrDwarfEffect::Start(gDwarfSprite& state, std::unique_ptr<TSpriteObject> after) {
    layer_ = &state;
    state.SetTransition(this);
    blocksThread_ = (state.Flag & gSpriteState::kFlagNoBlock) == 0;
    held_ = (state.Flag & gSpriteState::kFlagHold) != 0;
    if (!held_) {
        if (TStageServices* services = GetStageServices()) services->ReleaseHeldGraphics();
    }
    Abort = false;
    if (Time == -1) Time = DefaultTime();
    // The real start time is set by OnStart, so time spent held does not count.
    start = 0;
    after_ = std::move(after);
    before_ = state.GetObject();
    return true;
}

void GrDwarfEffect::OnStart() {
    Abort = false;
    start = GetGameTime();
    if (TStageServices* services = GetStageServices()) {
        services->ClearHold();
        services->FlushInput();
    }
}

bool GrDwarfEffect::OnUpdate() {
    const uint32_t now = GetGameTime();
    // A start in the future (a save loaded with a clock behind it) counts from now. The difference
    // is read as signed, so a clock that wraps past 2^32 keeps counting.
    if (static_cast<int32_t>(now - start) < 0) start = now;
    TStageServices* services = GetStageServices();
    const bool skip = services != nullptr && (services->IsSkipping() || !services->IsScreenEffectOn());
    if (Abort || skip) {
        Finish();
        return false;
    }
    return UpdateEffect(now);
}

void GrDwarfEffect::Finish() {
    gDwarfSprite* state = layer_;
    TSpriteObject* after = after_.release();
    if (after != nullptr) after->Invalidate();
    if (state != nullptr) {
        state->SetObject(after);
    } else {
        // Without a state the new object has nowhere to go.
        DeleteGraphicObject(after);
    }
    // SetObject only stores the reference, so the old object must be deleted here, once the state
    // no longer points at it.
    DeleteGraphicObject(before_);
    before_ = nullptr;
    if (state != nullptr) {
        if ((state->Flag & gSpriteState::kFlagTakeOver) != 0) {
            TStageServices* services = GetStageServices();
            if (gGraphic* stage = services ? services->GetStage() : nullptr) stage->TakeOverSprite(state->No);
        }
        // Cleared only while it still names this transition, so another one bound to the state
        // keeps its link.
        if (state->GetTransition() == this) state->SetTransition(nullptr);
    }
    layer_ = nullptr;
    finished_ = true;
}

void GrDwarfEffect::Serialize(TStateArchive& archive) {
    TSectionScope scope(archive, u"GrDwarfEffect");
    GrDwarf::Serialize(archive);
    archive.SerializeBits(u"Abort", &Abort);
    archive.SerializeInt(u"Time", Time);
    // Loading may replace the raw pointer, so ownership leaves after_ for the call and returns
    // right after it.
    TSpriteObject* after = after_.release();
    SerializeSpriteObject(archive, u"SprAfter", after);
    after_.reset(after);
    // Elapsed time is saved rather than the start: 300 ms loaded at clock 5000 gives start 4700.
    const uint32_t now = GetGameTime();
    int elapsed = static_cast<int>(Elapsed(now));
    archive.SerializeInt(u"NowTime", elapsed);
    if (archive.IsStoring()) return;
    start = now - static_cast<uint32_t>(elapsed);
    if (layer_ != nullptr) {
        layer_->SetTransition(this);
        before_ = layer_->GetObject();
    }
}
