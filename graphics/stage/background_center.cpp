/*
 * Draws the stage background from a fixed table of parts into one canvas that a single sprite
 * shows. Build lists the parts' current objects by depth and draws them. BuildSplit compares the
 * current records with the pending ones and draws a state in between, changing the objects for the
 * drawing and putting them back before it returns. Both use the same steps to prepare the canvas
 * and finish the sprite. UpdateParts makes the pending records current, and a Build after it shows
 * the result. Saving stores the changed parts, and loading composes the picture again from the
 * parts.
 */
#include "graphics/stage/background_center.h"

#include <memory>
#include <utility>
#include <vector>

#include "foundation/core/exceptions.h"
#include "foundation/core/state_archive.h"
#include "graphics/display/layer_container.h"
#include "graphics/display/surface_sprite.h"
#include "graphics/sprites/engine_services.h"
#include "graphics/sprites/graphic_banks.h"
#include "graphics/sprites/savable_sprites.h"
#include "graphics/stage/graphic_layer_manager.h"
#include "graphics/stage/stage_services.h"

namespace {

// Full progress: at p = 0 Mix gives its first value, at p = 8192 its second.
constexpr int32_t kFull = 8192;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;

// a + (b - a) x p / 8192 in 64 bits, truncating toward zero.
int32_t Mix(int32_t a, int32_t b, int32_t p) {
    // The multiplication comes before the division, because p / 8192 alone would be 0 for every p
    // below 8192. Mix(100, 300, 2048) is 100 + 200 x 2048 / 8192 = 150, and Mix(0, -3, 4096) is
    // -1.
    return static_cast<int32_t>(a + (static_cast<int64_t>(b) - a) * p / kFull);
}

TPoint MixPoint(const TPoint& a, const TPoint& b, int32_t p) {
    return TPoint(Mix(a.x, b.x, p), Mix(a.y, b.y, p));
}

// The stage's size; 640 x 480 when there is no stage yet or it has no size.
TPoint StageSize() {
    TStageServices* services = GetStageServices();
    gGraphic* stage = services ? services->GetStage() : nullptr;
    TPoint size = stage ? stage->GetSize() : TPoint(0, 0);
    // One unusable dimension replaces both: 800 x 0 also becomes 640 x 480.
    if (size.x <= 0 || size.y <= 0) size = TPoint(640, 480);
    return size;
}

// What a split frame changes on a part's object, to be put back after the drawing.
struct TSavedLook {
    TSpriteObject* object = nullptr;
    TPoint position;
    uint32_t opacity = 0;
    uint32_t subBlend = 0;
    // Stays false for an object without a picture part, so RestoreLook leaves the drawing size
    // alone.
    bool hasDestSize = false;
    TPoint destSize;
};

// Has to run before the first change to the object, which must not be null.
TSavedLook SaveLook(TSpriteObject* object) {
    TSavedLook saved;
    saved.object = object;
    saved.position = object->GetPosition();
    saved.opacity = object->GetOpacity();
    saved.subBlend = object->GetSubBlend();
    if (SprObj* picture = PicturePart(object)) {
        saved.hasDestSize = true;
        picture->GetDestSize(saved.destSize);
    }
    return saved;
}

void RestoreLook(const TSavedLook& saved) {
    saved.object->SetPosition(saved.position);
    saved.object->SetOpacity(saved.opacity);
    saved.object->SetSubBlend(saved.subBlend);
    if (!saved.hasDestSize) return;
    if (SprObj* picture = PicturePart(saved.object)) picture->SetDestSize(saved.destSize);
}

}  // namespace

// The table gets its full length here, and part numbers serve as indices into it.
gBgsCenter::gBgsCenter() : parts_(static_cast<size_t>(kPartCount)) {}

gBgsCenter::~gBgsCenter() = default;

void gBgsCenter::SetNo(int32_t n) {
    gDwarfSprite::SetNo(n);
    for (size_t i = 0; i < parts_.size(); ++i) parts_[i].SetNo(static_cast<int32_t>(i));
}

void gBgsCenter::Clear() {
    gDwarfSprite::Clear();
    OffsetX = 0;
    OffsetY = 0;
    for (gBgSprite& part : parts_) part.Clear();
    // The parts are cleared before this, so the new picture shows none of the old ones.
    SetObject(Build(nullptr));
}

void gBgsCenter::UpdateParts() {
    for (gBgSprite& part : parts_) {
        // An object that both records share must survive, as the pending record goes on using it.
        // After the copy the two share one object, so a second call without a new change releases
        // nothing.
        if (part.GetObject() != part.Pending().GetObject()) part.ReleaseObject();
        part.CopyState(part.Pending());
    }
}

namespace {

// Steps shared by Build and BuildSplit: the target (new when none), and its canvas cleared to
// opaque black, or a new opaque black canvas of the stage's size. The new canvas is handed over to
// the surface bank, so that giving the sprite's picture back deletes it; without a bank there is no
// owner for it and the target stays without a picture.
TBitmap32* PrepareCanvas(SprObjEx& target) {
    if (TBitmap32* canvas = target.GetBitmap()) {
        // A clip left from earlier drawing would keep the fill from reaching the whole canvas.
        canvas->ResetClip();
        canvas->AlphaFill(kOpaqueBlack);
        return canvas;
    }
    TEngineServices* services = GetEngineServices();
    SurfaceBank* bank = services ? services->GetSurfaceBank() : nullptr;
    if (bank == nullptr) return nullptr;
    const TPoint size = StageSize();
    return bank->HandOver(CreateFillSurface(kOpaqueBlack, size.x, size.y, -1));
}

void FinishTarget(SprObjEx& target, TBitmap32* canvas) {
    if (canvas != nullptr) target.SetPicture(canvas);
    target.SetPosition(0, 0);
}

}  // namespace

// `made` owns a new sprite until the end, so an exception during the drawing deletes it; a sprite
// passed in by the caller is not touched by that.
SprObjEx* gBgsCenter::Build(SprObjEx* target) {
    std::unique_ptr<SprObjEx> made;
    if (target == nullptr) {
        made = std::make_unique<SprObjEx>();
        target = made.get();
    }
    TBitmap32* canvas = PrepareCanvas(*target);
    if (canvas != nullptr) {
        TLayerContainer layers;
        layers.SetSizeAndLayers(canvas->Width(), canvas->Height(), PartCount());
        for (gBgSprite& part : parts_) {
            // A part whose Depth has no layer is left out. Parts of equal depth enter the list in
            // the order of their numbers.
            if (TLayerContainer::Layer* list = layers.GetLayer(part.Depth)) part.AddToLayer(*list, 255);
        }
        layers.Draw(*canvas);
    }
    FinishTarget(*target, canvas);
    made.release();
    return target;
}

// Sorts each part into one of five cases: unchanged, removed, new, same kind of object, or
// different object. What a case changes is saved first and restored after the drawing.
SprObjEx* gBgsCenter::BuildSplit(int32_t p, SprObjEx* target) {
    std::unique_ptr<SprObjEx> made;
    if (target == nullptr) {
        made = std::make_unique<SprObjEx>();
        target = made.get();
    }
    TBitmap32* canvas = PrepareCanvas(*target);
    if (canvas == nullptr) {
        FinishTarget(*target, canvas);
        made.release();
        return target;
    }

    TLayerContainer layers;
    layers.SetSizeAndLayers(canvas->Width(), canvas->Height(), PartCount());
    std::vector<TSavedLook> saved;
    // Where the objects of a changed part stay after the frame: cur at its old place, nxt at its new.
    std::vector<std::pair<TSpriteObject*, TPoint>> settled;
    std::vector<std::unique_ptr<BlendObj>> blends;

    for (gBgSprite& part : parts_) {
        const gSpriteState& next = part.Pending();
        // A hidden record counts as having no object, so hiding a part fades it out and showing it
        // fades it in.
        TSpriteObject* cur = part.Visible ? part.GetObject() : nullptr;
        TSpriteObject* nxt = next.Visible ? next.GetObject() : nullptr;
        // The current depth holds for the whole split; a new depth in the pending record takes
        // effect once UpdateParts has copied it.
        const int32_t depth = part.Depth;
        if (layers.GetLayer(depth) == nullptr) continue;

        // Also true when both are null, and then there is nothing to draw.
        if (cur == nxt) {
            if (cur != nullptr) layers.AddBackTo(depth, cur);
            continue;
        }
        if (nxt == nullptr) {
            saved.push_back(SaveLook(cur));
            const int32_t o = static_cast<int32_t>(cur->GetOpacity());
            // Fades out from the object's own opacity: 255 at p = 4096 gives 255 - 127 = 128, and
            // p = 8192 gives 0.
            cur->SetOpacity(static_cast<uint32_t>(o - Mix(0, o, p)));
            layers.AddBackTo(depth, cur);
            continue;
        }
        if (cur == nullptr) {
            saved.push_back(SaveLook(nxt));
            const int32_t o = static_cast<int32_t>(nxt->GetOpacity());
            // Fades in up to the object's own opacity: 255 at p = 4096 gives 127.
            nxt->SetOpacity(static_cast<uint32_t>(Mix(0, o, p)));
            layers.AddBackTo(depth, nxt);
            continue;
        }
        // One object is enough here: cur is drawn on its way to the place, opacity and size of
        // nxt, which is only read. Opacity 200 going to 100 gives 175 at p = 2048.
        if (cur->IsSameKind(*nxt)) {
            saved.push_back(SaveLook(cur));
            cur->SetPosition(MixPoint(cur->GetPosition(), nxt->GetPosition(), p));
            const int32_t o = static_cast<int32_t>(cur->GetOpacity());
            cur->SetOpacity(static_cast<uint32_t>(Mix(o, static_cast<int32_t>(nxt->GetOpacity()), p)));
            SprObj* from = PicturePart(cur);
            SprObj* to = PicturePart(nxt);
            if (from != nullptr && to != nullptr) {
                from->SetDestSize(Mix(from->GetDestWidth(), to->GetDestWidth(), p),
                                  Mix(from->GetDestHeight(), to->GetDestHeight(), p));
            }
            layers.AddBackTo(depth, cur);
            continue;
        }

        saved.push_back(SaveLook(cur));
        saved.push_back(SaveLook(nxt));
        // PlaceOnScreen is used to find out positions: the object is put at the old and then the
        // new X and Y, and the position it ends up with is read each time. Both objects travel
        // this way, each between its own pair of positions. With a.x = 0 and b.x = 80, p = 2048
        // puts cur at x = 20.
        cur->PlaceOnScreen(part.X, part.Y);
        const TPoint a = cur->GetPosition();
        cur->PlaceOnScreen(next.X, next.Y);
        const TPoint b = cur->GetPosition();
        cur->SetPosition(MixPoint(a, b, p));
        nxt->PlaceOnScreen(part.X, part.Y);
        const TPoint c = nxt->GetPosition();
        nxt->PlaceOnScreen(next.X, next.Y);
        const TPoint d = nxt->GetPosition();
        nxt->SetPosition(MixPoint(c, d, p));
        settled.emplace_back(cur, a);
        settled.emplace_back(nxt, d);

        SprObj* before = PicturePart(cur);
        SprObj* after = PicturePart(nxt);
        if (before != nullptr && after != nullptr) {
            // SetPair sets both sub-blends to 0; they are put back with the rest.
            auto blend = std::make_unique<BlendObj>();
            blend->SetPair(before, after, 0);
            // Scales the progress to a weight of 0 to 255: p = 4096 gives 127, p = 8192 gives 255.
            blend->SetWeight(static_cast<int32_t>(static_cast<int64_t>(p) * 255 / kFull));
            layers.AddBackTo(depth, blend.get());
            blends.push_back(std::move(blend));
            continue;
        }
        // Without two picture parts there is no pair to blend, so both objects slide at their own
        // opacity.
        layers.AddBackTo(depth, cur);
        layers.AddBackTo(depth, nxt);
    }

    // The lists hold pointers to the objects, so the drawing must come before their values are put
    // back.
    layers.Draw(*canvas);
    for (const TSavedLook& look : saved) RestoreLook(look);
    // Has to follow RestoreLook, which would otherwise overwrite these positions with the saved
    // ones.
    for (const auto& [object, position] : settled) object->SetPosition(position);
    // The lists still point at the blend objects, so they are emptied before those are deleted.
    layers.ClearAll();
    blends.clear();
    FinishTarget(*target, canvas);
    made.release();
    return target;
}

void gBgsCenter::SerializeSection(TStateArchive& archive) {
    TSectionScope scope(archive, u"gBgsCenter");
    const bool loading = archive.IsLoading();
    if (loading) ReleaseObject();
    gDwarfSprite::SerializeSection(archive);
    archive.SerializeS16AsInt(u"Offset X", OffsetX);
    archive.SerializeS16AsInt(u"Offset Y", OffsetY);
    if (!loading) {
        for (size_t i = 0; i < parts_.size(); ++i) {
            // Only changed parts are written, each behind its number, with -1 as the end mark.
            // Changed parts 3 and 7 give the IDs 3, 7, -1. Loading leaves parts that are not named
            // as they are.
            if (!parts_[i].IsAnyChanged()) continue;
            int id = static_cast<int>(i);
            archive.SerializeS16AsInt(u"ID", id);
            parts_[i].SerializeSection(archive);
        }
        int end = -1;
        archive.SerializeS16AsInt(u"ID", end);
        return;
    }
    for (;;) {
        int id = 0;
        archive.SerializeS16AsInt(u"ID", id);
        // Tested before the range check, which would take the end mark for a damaged save.
        if (id == -1) break;
        // A damaged save: the parts are a fixed table.
        if (id < 0 || id >= PartCount()) ThrowError(kErrorArchiveMismatch);
        parts_[static_cast<size_t>(id)].SerializeSection(archive);
    }
    // The composed picture is always drawn anew from the loaded parts.
    ReleaseObject();
    SetObject(Build(nullptr));
}
