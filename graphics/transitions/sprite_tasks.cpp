#include "graphics/transitions/sprite_tasks.h"

#include <algorithm>

#include "foundation/core/state_archive.h"
#include "graphics/display/surface_sprite.h"
#include "graphics/sprites/engine_services.h"
#include "graphics/sprites/savable_sprites.h"
#include "graphics/stage/background_center.h"
#include "graphics/stage/sprite_state.h"
#include "graphics/stage/stage_services.h"

namespace {

// from + (to - from) x p / 8192 in 64 bits, truncating toward zero and held to the int32 range.
int32_t Between(int32_t from, int32_t to, int32_t p) {
    const int64_t step = (int64_t{to} - from) * p / GrSpriteTask::kFullProgress;
    return ClampToInt32(from + step);
}

GrZomeDwarf::Geometry GeometryOf(const TSpriteObject& object) {
    return GrZomeDwarf::Geometry{object.GetX(), object.GetY(), object.GetWidth(), object.GetHeight()};
}

// Replaces the background's object by the sprite a build answered. The background keeps its own
// sprite across builds; a different one (a first build, or an object of another kind) takes its
// place and the old one is given back. The state's ReleaseObject is not used, as it would finish the
// running split itself.
void ShowComposed(gBgsCenter& background, SprObjEx* composed) {
    TSpriteObject* old = background.GetObject();
    background.SetObject(composed);
    if (old != composed) DeleteGraphicObject(old);
    if (composed != nullptr) composed->Invalidate();
}

}  // namespace

// ---- GrSpriteTask ----

void GrSpriteTask::OnStart() {
    start = GetGameTime();
    if (TStageServices* services = GetStageServices()) {
        services->ClearHold();
        services->FlushInput();
    }
}

void GrSpriteTask::AddToLayer(TLayerContainer::Layer& list, int32_t alpha) {
    if (layer_ == nullptr || !layer_->Visible) return;
    TSpriteObject* object = layer_->GetObject();
    if (object == nullptr) return;
    object->SetBlend(static_cast<uint32_t>(alpha));
    list.push_back(object);
}

int32_t GrSpriteTask::Progress(uint32_t now) const {
    if (Time <= 0) return kFullProgress;
    const int64_t p = static_cast<int64_t>(now - start) * kFullProgress / Time;
    return static_cast<int32_t>(std::min<int64_t>(p, kFullProgress));
}

void GrSpriteTask::Bind(gDwarfSprite& state, int32_t time, bool releaseHeld) {
    layer_ = &state;
    state.SetTransition(this);
    blocksThread_ = (state.Flag & gSpriteState::kFlagNoBlock) == 0;
    held_ = (state.Flag & gSpriteState::kFlagHold) != 0;
    if (releaseHeld && !held_) {
        if (TStageServices* services = GetStageServices()) services->ReleaseHeldGraphics();
    }
    Time = time == -1 ? 0 : time;
    start = 0;
}

uint32_t GrSpriteTask::Now() {
    const uint32_t now = GetGameTime();
    // Read as signed so that a clock wrapping past 2^32 keeps counting.
    if (static_cast<int32_t>(now - start) < 0) start = now;
    return now;
}

void GrSpriteTask::SerializeTiming(TStateArchive& archive) {
    archive.SerializeInt(u"Time", Time);
    const uint32_t now = GetGameTime();
    int elapsed = static_cast<int>(now - start);
    archive.SerializeInt(u"NowTime", elapsed);
    if (archive.IsStoring()) return;
    start = now - static_cast<uint32_t>(elapsed);
    if (layer_ != nullptr) layer_->SetTransition(this);
}

void GrSpriteTask::Unbind() {
    if (layer_ != nullptr && layer_->GetTransition() == this) layer_->SetTransition(nullptr);
    layer_ = nullptr;
    finished_ = true;
}

// ---- GrZomeDwarf ----

bool GrZomeDwarf::Start(gDwarfSprite& state, int32_t x, int32_t y, float zoomX, float zoomY, int32_t time) {
    if (TSpriteObject* object = state.GetObject()) {
        From = GeometryOf(*object);
        // The target geometry is what the object's own zoom and placement give; the object then goes
        // back to where it is until the first update moves it.
        object->Scale(zoomX, zoomY);
        object->PlaceOnScreen(x, y);
        To = GeometryOf(*object);
        object->SetPosition(From.x, From.y);
        object->SetSize(From.w, From.h);
        applied_ = From;
        moving_ = true;
    }
    Bind(state, time, true);
    return true;
}

void GrZomeDwarf::Apply(const Geometry& geometry) {
    applied_ = geometry;
    // Started without an object there is no geometry to go to; an object put into the state since
    // (by another transition) keeps its own.
    TSpriteObject* object = layer_ != nullptr ? layer_->GetObject() : nullptr;
    if (object == nullptr || !moving_) return;
    object->Invalidate();
    object->SetPosition(geometry.x, geometry.y);
    object->SetSize(geometry.w, geometry.h);
    object->Invalidate();
}

bool GrZomeDwarf::OnUpdate() {
    const int32_t p = Progress(Now());
    if (layer_ == nullptr || Time <= 0 || p >= kFullProgress) {
        Finish();
        return false;
    }
    const Geometry geometry{Between(From.x, To.x, p), Between(From.y, To.y, p), Between(From.w, To.w, p),
                            Between(From.h, To.h, p)};
    if (!(geometry == applied_)) Apply(geometry);
    return true;
}

void GrZomeDwarf::Finish() {
    if (finished_) return;
    Apply(To);
    Unbind();
}

void GrZomeDwarf::Serialize(TStateArchive& archive) {
    TSectionScope scope(archive, u"GrZomeDwarf");
    GrDwarf::Serialize(archive);
    archive.SerializeS16AsInt(u"From X", From.x);
    archive.SerializeS16AsInt(u"From Y", From.y);
    archive.SerializeS16AsInt(u"From W", From.w);
    archive.SerializeS16AsInt(u"From H", From.h);
    archive.SerializeS16AsInt(u"To X", To.x);
    archive.SerializeS16AsInt(u"To Y", To.y);
    archive.SerializeS16AsInt(u"To W", To.w);
    archive.SerializeS16AsInt(u"To H", To.h);
    SerializeTiming(archive);
    if (archive.IsStoring()) return;
    // The object was saved where the last update left it.
    TSpriteObject* object = layer_ != nullptr ? layer_->GetObject() : nullptr;
    moving_ = object != nullptr;
    applied_ = moving_ ? GeometryOf(*object) : From;
}

// ---- BlendDwarf ----

bool BlendDwarf::Start(gDwarfSprite& state, int32_t to, int32_t time) {
    From = state.Blend;
    To = to;
    applied_ = From;
    Bind(state, time, true);
    return true;
}

bool BlendDwarf::OnUpdate() {
    const int32_t p = Progress(Now());
    if (layer_ == nullptr || Time <= 0 || p >= kFullProgress) {
        Finish();
        return false;
    }
    const int32_t blend = Between(From, To, p);
    if (blend == applied_) return true;
    applied_ = blend;
    layer_->SetBlend(blend);
    layer_->InvalidateObject();
    return true;
}

void BlendDwarf::Finish() {
    if (finished_) return;
    if (layer_ != nullptr) {
        layer_->SetBlend(To);
        layer_->InvalidateObject();
    }
    applied_ = To;
    Unbind();
}

void BlendDwarf::Serialize(TStateArchive& archive) {
    TSectionScope scope(archive, u"BlendDwarf");
    GrDwarf::Serialize(archive);
    archive.SerializeS16AsInt(u"From", From);
    archive.SerializeS16AsInt(u"To", To);
    SerializeTiming(archive);
    if (archive.IsStoring()) return;
    applied_ = layer_ != nullptr ? layer_->Blend : From;
}

// ---- BgsSplitDwarf ----

bool BgsSplitDwarf::Start(gBgsCenter& background, int32_t time) {
    // The split does not start held transitions: it is the background's own update, not a change
    // that the script lines up with the sprites.
    Bind(background, time, false);
    return true;
}

gBgsCenter* BgsSplitDwarf::Background() const {
    // A damaged save may bind the split to a sprite slot; it then has no background to work on.
    return dynamic_cast<gBgsCenter*>(layer_);
}

bool BgsSplitDwarf::OnUpdate() {
    const uint32_t now = Now();
    TStageServices* services = GetStageServices();
    const bool skip = services != nullptr && (services->IsSkipping() || !services->IsScreenEffectOn());
    const int32_t p = Progress(now);
    gBgsCenter* background = Background();
    if (skip || background == nullptr || Time <= 0 || p >= kFullProgress) {
        Finish();
        return false;
    }
    ShowComposed(*background, background->BuildSplit(p, dynamic_cast<SprObjEx*>(background->GetObject())));
    return true;
}

void BgsSplitDwarf::Finish() {
    if (finished_) return;
    if (gBgsCenter* background = Background()) {
        background->UpdateParts();
        ShowComposed(*background, background->Build(dynamic_cast<SprObjEx*>(background->GetObject())));
    }
    Unbind();
}

void BgsSplitDwarf::Serialize(TStateArchive& archive) {
    TSectionScope scope(archive, u"BgsSplitDwarf");
    GrDwarf::Serialize(archive);
    SerializeTiming(archive);
}
