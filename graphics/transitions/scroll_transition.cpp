/*
 * Draws both pictures displaced along one axis by a share of the screen that grows with the
 * progress. Start remembers where the pictures stood, UpdateEffect stores the progress, and
 * AddToLayer computes positions from those remembered places, so repeated drawing adds up no
 * error. Finish restores the places before the common finish runs.
 */
#include "graphics/transitions/scroll_transition.h"

#include <algorithm>

#include "foundation/core/state_archive.h"
#include "graphics/display/surface_sprite.h"
#include "graphics/transitions/slice_transition.h"

namespace {

// The point moved by (by) along the axis.
TPoint MovedAlong(const TPoint& from, bool vertical, int64_t by) {
    if (vertical) return TPoint(from.x, AddClamped(from.y, by));
    return TPoint(AddClamped(from.x, by), from.y);
}

}  // namespace

bool GdeScroll::Start(gDwarfSprite& state, std::unique_ptr<TSpriteObject> after) {
    // The common start comes first because the places are read through before_ and after_, and
    // `after` is moved away here.
    GrDwarfEffect::Start(state, std::move(after));
    if (before_ != nullptr) BeforeAt = before_->GetPosition();
    if (after_ != nullptr) AfterAt = after_->GetPosition();
    return true;
}

bool GdeScroll::UpdateEffect(uint32_t now) {
    const int32_t p = GrDwarfEffect::Progress(now);
    if (p == kFullProgress) Abort = true;
    InvalidateWholeStage();
    Shown = p;
    return true;
}

void GdeScroll::AddToLayer(TLayerContainer::Layer& list, int32_t alpha) {
    const Direction direction = GetDirection();
    const TPoint size = TransitionScreenSize();
    const int32_t extent = direction.vertical ? size.y : size.x;
    // Halfway across a 640-pixel-wide stage off is 320: with sign +1 the old picture stands 320 to
    // the right of its place and the new one 320 - 640 = -320, to the left.
    const int64_t off = ScaleBy(Shown, extent, kFullProgress);
    // The old picture travels off by the offset, the new one follows a screen behind it.
    if (before_ != nullptr) {
        before_->SetBlend(static_cast<uint32_t>(alpha));
        before_->SetPosition(MovedAlong(BeforeAt, direction.vertical, direction.sign * off));
        list.push_back(before_);
    }
    if (after_ != nullptr) {
        after_->SetBlend(static_cast<uint32_t>(alpha));
        after_->SetPosition(MovedAlong(AfterAt, direction.vertical, direction.sign * (off - extent)));
        list.push_back(after_.get());
    }
}

void GdeScroll::Finish() {
    // A repeated finish must not move pictures that may have been placed elsewhere since.
    if (Finished()) return;
    if (before_ != nullptr) before_->SetPosition(BeforeAt);
    if (after_ != nullptr) after_->SetPosition(AfterAt);
    // The pictures were drawn away from their places; finished early, those copies would stay.
    InvalidateWholeStage();
    GrDwarfEffect::Finish();
}

void GdeScroll::Serialize(TStateArchive& archive) {
    TSectionScope scope(archive, u"GdeScroll");
    GrDwarfEffect::Serialize(archive);
    archive.SerializeS16AsInt(u"Progress", Shown);
    // The resting places are saved, since the pictures' current positions are displaced while the
    // scroll runs.
    archive.SerializeS16AsInt(u"Before X", BeforeAt.x);
    archive.SerializeS16AsInt(u"Before Y", BeforeAt.y);
    archive.SerializeS16AsInt(u"After X", AfterAt.x);
    archive.SerializeS16AsInt(u"After Y", AfterAt.y);
    // Keeps the offset between zero and one screen extent after loading.
    if (archive.IsLoading()) Shown = std::clamp(Shown, 0, kFullProgress);
}
