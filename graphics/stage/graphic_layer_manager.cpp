/*
 * Runs the stage: a table of sprite slots, the composed background and a map of transition styles.
 * BuildLayerLists sorts the background, the slots and the text windows into the layer lists for
 * drawing, while Tick moves animations and fader on. CreateEffect turns a style entry into a
 * configured transition. Teardown follows a fixed order: lists emptied, transitions finished, then
 * objects released. Serialize reads back its values in the order it wrote them.
 */
#include "graphics/stage/graphic_layer_manager.h"

#include <algorithm>
#include <bit>

#include "foundation/core/exceptions.h"
#include "foundation/core/state_archive.h"
#include "graphics/sprites/anim_object.h"
#include "graphics/sprites/engine_services.h"
#include "graphics/sprites/graphic_banks.h"
#include "graphics/stage/graphic_dwarf.h"
#include "graphics/stage/stage_services.h"
#include "graphics/stage/transition_record.h"
#include "script/vm/dwarf.h"

namespace {

// Matches the eight bits in the high byte of Connect, one for each window.
constexpr int32_t kWindowCount = 8;

AlphaChBank* EngineAlphaBank() {
    TEngineServices* services = GetEngineServices();
    return services ? services->GetAlphaChBank() : nullptr;
}

// Gives an entry's image back to the bank that holds it.
void ReleaseStyleImage(gGraphic::TStyleEntry& entry) {
    // The image goes back to the bank noted in its entry, and the engine's bank is used when none
    // is noted. The pointer is cleared in either case, so a second call does nothing.
    if (entry.image == nullptr) return;
    AlphaChBank* bank = entry.bank ? entry.bank : EngineAlphaBank();
    if (bank != nullptr) bank->Release(entry.image);
    entry.image = nullptr;
}

}  // namespace

gGraphic::gGraphic() : sprites_(static_cast<size_t>(kSpriteCount)) {}

gGraphic::~gGraphic() {
    Reset();
    // The images still referenced by the style map stay with the alpha-picture bank, which goes
    // after the stage.
}

bool gGraphic::Init(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return false;
    if (!SetSizeAndLayers(width, height, kLayerCount)) return false;
    // A slot's number must equal its index, since GrDwarf saves the number and finds the slot by
    // it on loading.
    for (size_t i = 0; i < sprites_.size(); ++i) sprites_[i].SetNo(static_cast<int32_t>(i));
    background_.SetNo(gBgsCenter::kNumber);
    return true;
}

void gGraphic::FinishTransitions() {
    // A finish may move its object down to the base slot (take-over), so every transition ends
    // before any slot lets go of its object; otherwise a slot already emptied could receive one.
    auto finish = [](gDwarfSprite& state) {
        GrDwarf* transition = state.GetTransition();
        if (transition == nullptr) return;
        transition->Finish();
        // Finish may already have cleared or replaced the reference, so it is reset only if it
        // still names the same transition.
        if (state.GetTransition() == transition) state.SetTransition(nullptr);
    };
    for (gSprite& sprite : sprites_) finish(sprite);
    finish(background_);
}

void gGraphic::Reset() {
    // The lists are emptied first: they may still hold the objects about to be deleted.
    ClearAll();
    FinishTransitions();
    for (gSprite& sprite : sprites_) sprite.ReleaseObject();
    background_.ReleaseObject();
    ClearAll();
}

void gGraphic::ClearStage() {
    offsetX_ = 0;
    offsetY_ = 0;
    ClearAll();
    FinishTransitions();
    for (gSprite& sprite : sprites_) sprite.Clear();
    background_.Clear();
    ClearAll();
    ClearStyles();
    AlphaChBank* bank = EngineAlphaBank();
    // Fills in the default styles: style k makes type k, with time -1 and no image.
    for (int32_t k = 0; k < kStyleCount; ++k) {
        TStyleEntry& entry = styles_[k];
        entry.bank = bank;
        entry.Type = k;
        entry.Time = -1;
        entry.image = nullptr;
    }
    baseSprite_ = 0;
}

void gGraphic::ClearStyles() {
    // Dropping the entries alone would leave their images unreleased in the bank.
    for (auto& [id, entry] : styles_) ReleaseStyleImage(entry);
    styles_.clear();
}

void gGraphic::Tick() {
    // One reading of the clock serves both, so animations and fader advance to the same moment.
    const uint32_t now = GetGameTime();
    TickAnisObjs(0, now);
    fader_.UpdateAt(now);
}

bool gGraphic::BuildLayerLists(bool withDocuments) {
    // The background goes in first, ahead of sprites with Depth 0 in the same list.
    if (Layer* ground = GetLayer(0)) background_.AddToLayer(*ground, 255);

    const bool logView = windows_ != nullptr && windows_->IsLogView();
    const bool shown = windows_ != nullptr && windows_->WindowsShown();
    // The slot index is also used as a layer number below, so the loop stops at the layer count
    // too.
    for (size_t i = 0; i < sprites_.size() && static_cast<int32_t>(i) < LayerCount(); ++i) {
        gSprite& sprite = sprites_[i];
        const uint16_t connect = sprite.Connect;
        // Connect decides where a sprite belongs. With 0 it is a plain stage sprite, sorted by
        // Depth at full alpha; otherwise it follows the text windows or the log and goes into the
        // layer of its own slot index.
        if (connect == 0) {
            if (Layer* list = GetLayer(sprite.Depth)) sprite.AddToLayer(*list, 255);
            continue;
        }
        if (!withDocuments) continue;

        int32_t alpha = 0;
        bool redraw = false;
        if ((connect & 0xFF00) != 0) {
            if (logView) continue;
            // The lowest set bit picks the window: Connect 0x0400 gives window 2, and 0x0600 gives
            // window 1. The test above rules out zero, for which the bit count would be 32.
            const int32_t window = std::countr_zero(static_cast<uint32_t>(connect >> 8));
            // `shown` is false without a window manager, so the null pointer is not used here.
            alpha = shown ? std::clamp(windows_->WindowBlend(window), 0, 255) : 0;
            redraw = windows_ != nullptr && windows_->WindowNeedsRedraw(window);
        } else {
            // Bit 1 ties the sprite to the normal view and bit 2 to the log, so Connect 3 appears
            // in both and Connect 1 is skipped in the log.
            const uint16_t needed = logView ? 2 : 1;
            if ((connect & needed) == 0) continue;
            alpha = shown ? 255 : 0;
            if (windows_ != nullptr) {
                if (logView) {
                    redraw = windows_->LogNeedsRedraw();
                } else {
                    // Such a sprite belongs to no single window, so one window in need of a redraw
                    // is enough.
                    for (int32_t w = 0; w < kWindowCount && !redraw; ++w)
                        redraw = windows_->WindowNeedsRedraw(w);
                }
            }
        }
        if (Layer* list = GetLayer(static_cast<int32_t>(i))) sprite.AddToLayer(*list, alpha);
        if (redraw) sprite.InvalidateObject();
    }

    if (withDocuments && windows_ != nullptr) windows_->AddWindowsTo(*this);
    return true;
}

// Moves the object of slot n down to the base slot and releases those in between. With base 2 and
// n = 5, slots 2, 3 and 4 release theirs and slot 2 receives the object of slot 5. When n is the
// base, the object just goes back into its slot.
void gGraphic::TakeOverSprite(int32_t n) {
    const int32_t base = baseSprite_;
    // A base above n would replace the base slot's object without releasing it.
    if (n < 0 || n >= kSpriteCount || base < 0 || base > n) return;
    gSprite& source = sprites_[static_cast<size_t>(n)];
    TSpriteObject* taken = source.GetObject();
    // The slot lets go without releasing, because the object lives on in the base slot.
    source.SetObject(nullptr);
    for (int32_t i = base; i < n; ++i) sprites_[static_cast<size_t>(i)].ReleaseObject();
    sprites_[static_cast<size_t>(base)].SetObject(taken);
}

// An unknown id gets a new entry, so asking for a style can enlarge the map.
gGraphic::TStyleEntry& gGraphic::GetStyle(int32_t id) {
    return styles_[id];
}

void gGraphic::SetStyle(int32_t id, int32_t type, int32_t time, MaskPicture* image) {
    TStyleEntry& entry = styles_[id];
    // Must come before the bank is overwritten, as the old image belongs to the old bank.
    ReleaseStyleImage(entry);
    entry.bank = EngineAlphaBank();
    entry.Type = type;
    entry.Time = time;
    entry.image = image;
}

std::unique_ptr<GrDwarfEffect> gGraphic::CreateEffect(Thread* thread, int32_t id) {
    TStyleEntry& entry = styles_[id];
    TStageServices* services = GetStageServices();
    if (services == nullptr) return nullptr;
    std::unique_ptr<Dwarf> made(services->CreateGraphicDwarf(entry.Type, thread));
    auto* effect = dynamic_cast<GrDwarfEffect*>(made.get());
    // Anything the factory makes that is not a transition cannot be configured or started here.
    if (effect == nullptr) return nullptr;
    // Ownership passes from the general pointer to the typed one; on the early return above,
    // `made` still deletes the object.
    made.release();
    std::unique_ptr<GrDwarfEffect> result(effect);
    result->SetTime(entry.Time);
    result->SetImage(entry.image);
    return result;
}

void gGraphic::Serialize(TStateArchive& archive) {
    TSectionScope scope(archive, u"gGraphic");
    archive.SerializeS16AsInt(u"Offset X", offsetX_);
    archive.SerializeS16AsInt(u"Offset Y", offsetY_);

    if (archive.IsStoring()) {
        for (size_t i = 0; i < sprites_.size(); ++i) {
            // Unchanged slots are skipped, so each record carries its slot number and -1 ends the
            // list.
            if (!sprites_[i].IsChanged()) continue;
            int id = static_cast<int>(i);
            archive.SerializeS16AsInt(u"SpriteID", id);
            sprites_[i].SerializeSection(archive);
        }
        int end = -1;
        archive.SerializeS16AsInt(u"SpriteID", end);
    } else {
        for (;;) {
            int id = 0;
            archive.SerializeS16AsInt(u"SpriteID", id);
            // The end mark has to be caught before the range check, which would reject it.
            if (id == -1) break;
            // A damaged save: the slots are a fixed table.
            if (id < 0 || id >= kSpriteCount) ThrowError(kErrorArchiveMismatch);
            sprites_[static_cast<size_t>(id)].SerializeSection(archive);
        }
    }

    background_.SerializeSection(archive);

    {
        TSectionScope styles(archive, u"GdeStyleMap");
        // Without engine services the map's pictures have no bank to be named by; an empty bank
        // stores them as none.
        AlphaChBank fallback;
        AlphaChBank* bank = EngineAlphaBank();
        if (bank == nullptr) bank = &fallback;
        if (archive.IsStoring()) {
            for (auto& [key, entry] : styles_) {
                int id = key;
                archive.SerializeS16AsInt(u"ID", id);
                archive.SerializeInt(u"Type", entry.Type);
                archive.SerializeInt(u"Time", entry.Time);
                // SerializeRef gets a local copy of the pointer, so storing cannot change the
                // entry.
                MaskPicture* image = entry.image;
                (entry.bank ? entry.bank : bank)->SerializeRef(archive, image);
            }
            int end = -1;
            archive.SerializeS16AsInt(u"ID", end);
        } else {
            for (;;) {
                int id = 0;
                archive.SerializeS16AsInt(u"ID", id);
                if (id == -1) break;
                int type = 0;
                int time = 0;
                archive.SerializeInt(u"Type", type);
                archive.SerializeInt(u"Time", time);
                MaskPicture* image = nullptr;
                bank->SerializeRef(archive, image);
                // A picture of the stand-in bank goes with it at the end of this scope.
                if (bank == &fallback) image = nullptr;
                // An entry already in the map is overwritten, and entries the save does not name
                // stay as they are.
                TStyleEntry& entry = styles_[id];
                ReleaseStyleImage(entry);
                // With no bank noted, a later release looks up the engine's bank at that time.
                entry.bank = bank == &fallback ? nullptr : bank;
                entry.Type = type;
                entry.Time = time;
                entry.image = image;
            }
        }
    }

    archive.SerializeBits(u"ToneMode", &toneMode_);
}
