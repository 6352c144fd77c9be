/*
 * Slides one picture over or off another by drawing it once per row or column, each time through a
 * one-pixel clip and shifted to alternate sides. Each update stores the progress; AddToLayer turns
 * it into a pixel offset, loads that into the strip and lists the strip after the still picture,
 * so the strip draws on top. The strip borrows its source, and Finish clears it.
 */
#include "graphics/transitions/slice_transition.h"

#include <algorithm>

#include "foundation/core/state_archive.h"
#include "graphics/display/layer_container.h"
#include "graphics/display/surface_sprite.h"
#include "graphics/pixels/bitmap32.h"
#include "graphics/stage/graphic_layer_manager.h"
#include "graphics/stage/stage_services.h"

namespace {

gGraphic* RegisteredStage() {
    TStageServices* services = GetStageServices();
    return services != nullptr ? services->GetStage() : nullptr;
}

}  // namespace

TPoint TransitionScreenSize() {
    if (gGraphic* stage = RegisteredStage()) return stage->GetSize();
    return TGraphicObject::ScreenSize();
}

void InvalidateWholeStage() {
    if (gGraphic* stage = RegisteredStage()) {
        stage->Invalidate();
        return;
    }
    // Without a registered stage the current screen layers are redrawn instead; with neither,
    // nothing happens.
    if (TScreenLayers* screen = TScreenLayers::Current()) screen->RequestFullRedraw();
}

// ---- TSliceStrip ----

void TSliceStrip::DrawLine(TBitmap32& target, const TRect& line, const TRect& limit, int32_t mx, int32_t my) {
    TRect clip;
    // A line shifted wholly outside the limit is skipped, leaving the target's clip as it was.
    if (!IntersectRects(line, limit, clip)) return;
    target.SetClip(clip);
    // The whole source is drawn each time; the clip lets only the one row or column through.
    source_->DrawAt(target, mx, my);
}

void TSliceStrip::Draw(TBitmap32& target) {
    if (source_ == nullptr || !IsVisible()) return;
    // The strip stands for the screen; a container that draws it moved (the stage's offset) moves
    // the lines and the source with it.
    const int32_t ox = GetX();
    const int32_t oy = GetY();
    // Negative offsets count as no shift, and a positive dy_ wins over dx_ below.
    if (dx_ <= 0 && dy_ <= 0) {
        source_->DrawAt(target, ox, oy);
        return;
    }
    const TRect area = RectOfSize(ox, oy, width_, height_);
    const TRect saved = target.ClipRect();
    // Whether clipping was on is kept apart from the rectangle, so that the end can restore either
    // state.
    const bool wasClipped = (target.Flags() & TBitmap32::kClipFlag) != 0;
    // A redraw of part of the screen sets the clip to that part; the lines stay inside it.
    TRect limit;
    if (IntersectRects(area, saved, limit)) {
        if (dy_ > 0) {
            for (int32_t i = 0; i < width_; ++i) {
                // With dy_ = 100 in a 480-high strip at the top, column 0 covers -100 to 380 and
                // column 1 covers 100 to 580; the limit cuts them to 0-380 and 100-480.
                const int32_t shift = (i % 2 != 0) ? dy_ : -dy_;
                const int32_t x = AddClamped(area.left, i);
                DrawLine(
                    target,
                    TRect::FromEdges(x, AddClamped(area.top, shift), x + 1, AddClamped(area.bottom, shift)),
                    limit, ox, AddClamped(oy, shift));
            }
        } else {
            for (int32_t i = 0; i < height_; ++i) {
                const int32_t shift = (i % 2 != 0) ? dx_ : -dx_;
                const int32_t y = AddClamped(area.top, i);
                DrawLine(
                    target,
                    TRect::FromEdges(AddClamped(area.left, shift), y, AddClamped(area.right, shift), y + 1),
                    limit, AddClamped(ox, shift), oy);
            }
        }
    }
    if (wasClipped) {
        target.SetClip(saved);
    } else {
        target.ResetClip();
    }
}

// ---- GdeSlice ----

void GdeSlice::OnStart() {
    GrDwarfEffect::OnStart();
    InvalidateWholeStage();
}

bool GdeSlice::UpdateEffect(uint32_t now) {
    const int32_t p = GrDwarfEffect::Progress(now);
    // The last step still stores full progress and returns true, so a draw after it shows the end
    // position.
    if (p == kFullProgress) Abort = true;
    InvalidateWholeStage();
    Shown = p;
    return true;
}

void GdeSlice::AddToLayer(TLayerContainer::Layer& list, int32_t alpha) {
    const Layout layout = GetLayout();
    TSpriteObject* still = layout.newMoves ? before_ : after_.get();
    TSpriteObject* moving = layout.newMoves ? after_.get() : before_;
    if (still != nullptr) {
        still->SetBlend(static_cast<uint32_t>(alpha));
        list.push_back(still);
    }
    if (moving == nullptr) return;
    // The moving picture takes the layer alpha too, so a fading layer fades both halves alike.
    moving->SetBlend(static_cast<uint32_t>(alpha));
    const TPoint size = TransitionScreenSize();
    // An arriving picture starts a full screen away and closes in, a leaving one starts in place.
    // At a quarter of the progress on a 640-pixel-wide stage the horizontal offset is 480 for the
    // first and 160 for the second.
    const int32_t share = layout.newMoves ? kFullProgress - Shown : Shown;
    const int32_t offset = ScaleBy(share, layout.vertical ? size.y : size.x, kFullProgress);
    // Draw takes its line count and its area from this size, so it is set anew on each pass to
    // follow the stage.
    strip_.SetSize(size.x, size.y);
    strip_.SetSource(moving, layout.vertical ? 0 : offset, layout.vertical ? offset : 0);
    // The list receives a pointer to a member, so this effect must outlive the list's use of it.
    list.push_back(&strip_);
}

void GdeSlice::Finish() {
    if (Finished()) return;
    InvalidateWholeStage();
    // The source is dropped before the common finish, so the strip keeps no pointer to a picture
    // that may go away.
    strip_.SetSource(nullptr, 0, 0);
    GrDwarfEffect::Finish();
}

void GdeSlice::Serialize(TStateArchive& archive) {
    TSectionScope scope(archive, u"GdeSlice");
    GrDwarfEffect::Serialize(archive);
    archive.SerializeS16AsInt(u"Progress", Shown);
    // A damaged save cannot push the pictures beyond the ends of the slide.
    if (archive.IsLoading()) Shown = std::clamp(Shown, 0, kFullProgress);
}
