// The sprite and background commands: pictures, fills, opacity, sub-blend, movement and links of the
// stage's 256 sprite slots (0x1501-0x1511), and the 256 parts of the composed background with its
// composition and split (0x1540-0x1553).
//
// A slot command that changes what a slot shows finishes the slot's running transition, sets the
// slot's record and hands a transition of the slot's style (a screen-effect Dwarf of the stage's
// style map) to gCore after hiding the message windows of its group; the picture is drawn from the
// next frame on. The background part commands change only the parts' pending records; what is drawn
// changes when 0x1550 composes the background (or 0x1551 splits it in).
//
// Arguments come off the stack last first. A command given fewer arguments than it needs, or a slot
// or part number outside 0-255, does nothing; optional ones missing take their defaults. Names that
// would leave the game's folders are refused like pictures that cannot be opened.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "graphics/display/layer_container.h"
#include "graphics/sprites/data_names.h"
#include "graphics/sprites/engine_services.h"
#include "graphics/sprites/graphic_banks.h"
#include "graphics/sprites/savable_sprites.h"
#include "graphics/stage/background_center.h"
#include "graphics/stage/graphic_layer_manager.h"
#include "graphics/stage/sprite_state.h"
#include "graphics/stage/transition_record.h"
#include "graphics/transitions/sprite_tasks.h"
#include "script/commands/script_commands.h"
#include "script/engine/engine_core.h"
#include "script/engine/game_state_core.h"
#include "script/vm/script_thread.h"

namespace {

// The window groups hidden when a transition starts: slot commands, full-screen picture and fill,
// the composed background.
constexpr int32_t kMaskSprite = 2;
constexpr int32_t kMaskFullScreen = 4;
constexpr int32_t kMaskBackground = 8;

constexpr uint32_t kOpaque = 0xFF000000u;
constexpr int32_t kSlotCount = gGraphic::kSpriteCount;
constexpr int32_t kPartCount = gBgsCenter::kPartCount;
constexpr int32_t kWindowCount = 8;

// Sub-blend codes of the script's types 0, 1 and 2 (normal, additive, multiply).
uint32_t SubBlendOfType(int32_t type) {
    switch (type) {
        case 1:
            return 2;
        case 2:
            return 6;
        default:
            return 0;
    }
}

gCore& Core(Thread& thread) {
    return *static_cast<gCore*>(thread.Host());
}

gGraphic* Stage() {
    TEngineCore* core = GetEngineCore();
    return core ? core->GetGraphic() : nullptr;
}

// The command's arguments in script order. Each is taken off the stack as a string at the index
// `text` names and as an integer elsewhere, so no value below the frame is read.
class TArgs {
  public:
    TArgs(Thread& thread, int32_t text = -1) : values_(static_cast<size_t>(std::max(thread.ArgCount(), 0))) {
        for (int32_t i = Count() - 1; i >= 0; --i) {
            if (i == text) {
                text_ = thread.PopStringArg();
            } else {
                values_[static_cast<size_t>(i)] = thread.PopIntArg();
            }
        }
    }
    int32_t Count() const { return static_cast<int32_t>(values_.size()); }
    bool Has(int32_t i) const { return i < Count(); }
    int32_t Int(int32_t i, int32_t fallback = 0) const {
        return Has(i) ? values_[static_cast<size_t>(i)] : fallback;
    }
    const std::u16string& Text() const { return text_; }

  private:
    std::vector<int32_t> values_;
    std::u16string text_;
};

gSprite* SlotOf(int32_t n) {
    gGraphic* stage = Stage();
    if (stage == nullptr || n < 0 || n >= kSlotCount) return nullptr;
    return &stage->GetSprite(n);
}

gBgSprite* PartOf(int32_t n) {
    gGraphic* stage = Stage();
    if (stage == nullptr || n < 0 || n >= kPartCount) return nullptr;
    return &stage->GetPart(n);
}

// A slot's (or the background's) running transition ends at once, putting its new object in place.
void FinishTransition(gDwarfSprite& state) {
    GrDwarf* transition = state.GetTransition();
    if (transition == nullptr) return;
    transition->Finish();
    if (state.GetTransition() == transition) state.SetTransition(nullptr);
}

uint32_t ClampedBlend(int32_t blend) {
    return static_cast<uint32_t>(std::clamp(blend, 0, 255));
}

// Hands a new Dwarf of the thread to gCore after hiding the windows of the mask.
void HandOver(Thread& thread, int32_t mask, std::unique_ptr<Dwarf> dwarf) {
    Core(thread).ShowWindows(mask, false, dwarf.release());
}

// The transition of the style from the state's object to `after` (none: to nothing). A style whose
// type names no transition swaps at once.
void StartEffect(Thread& thread, gDwarfSprite& state, int32_t style, std::unique_ptr<TSpriteObject> after,
                 int32_t mask) {
    gGraphic* stage = Stage();
    std::unique_ptr<GrDwarfEffect> effect = stage ? stage->CreateEffect(&thread, style) : nullptr;
    if (effect == nullptr) {
        state.ReleaseObject();
        if (after != nullptr) {
            after->Invalidate();
            state.SetObject(after.release());
        }
        return;
    }
    effect->Start(state, std::move(after));
    HandOver(thread, mask, std::move(effect));
}

// The graphic object for a specifier from the script, or null (a name leaving the game's folders
// counts as one that cannot be opened).
std::unique_ptr<TSpriteObject> CreateScriptObject(std::u16string_view spec) {
    if (!IsContainedImageSpec(spec)) return nullptr;
    return CreateGraphicObject(spec);
}

void WarnImage(Thread& thread, std::u16string_view spec) {
    Core(thread).Warning(kWarningImageLoad, spec);
}

// Places the object at (x, y), codes resolved against the screen, moved by the offset.
void PlaceWithOffset(TSpriteObject& object, int32_t x, int32_t y, const TPoint& offset) {
    const TPoint p = object.ResolveOnScreen(x, y);
    object.SetPosition(AddClamped(p.x, offset.x), AddClamped(p.y, offset.y));
}

// The opaque fill picture of the surface bank in a new sprite at (x, y), or null without a bank or
// for a size it cannot make.
std::unique_ptr<TSpriteObject> MakeFill(uint32_t colour, int32_t x, int32_t y, int32_t w, int32_t h) {
    TEngineCore* core = GetEngineCore();
    SurfaceBank* bank = core ? core->GetSurfaceBank() : nullptr;
    TBitmap32* picture = bank ? bank->GetFill(colour, w, h, -1) : nullptr;
    if (picture == nullptr) return nullptr;
    auto sprite = std::make_unique<SprObjEx>();
    sprite->SetPicture(picture);
    sprite->PlaceOnScreen(x, y);
    return sprite;
}

TPoint ScreenSize() {
    gGraphic* stage = Stage();
    return stage ? stage->GetSize() : TPoint(640, 480);
}

// ---- sprite slots ----

// Removes the slot's picture or fill with a transition of the style; nothing when it shows nothing.
void ClearSlot(Thread& thread, gSprite& slot, int32_t style, int32_t flag, int32_t mask) {
    // A transition still bringing a picture in is finished first, so that picture is the one
    // removed rather than left behind.
    FinishTransition(slot);
    if (slot.GetObject() == nullptr) return;
    slot.ImageName.clear();
    slot.Color = 0;
    slot.Flag = flag;
    slot.EStyle = style;
    StartEffect(thread, slot, style, nullptr, mask);
}

void ShowPicture(Thread& thread, gSprite& slot, const std::u16string& spec, int32_t x, int32_t y,
                 int32_t style, int32_t flag, int32_t mask, const TPoint& offset) {
    FinishTransition(slot);
    // The same picture again: the plain swap, whatever the slot's style.
    if (slot.IsSameImage(spec, x, y, flag)) style = 0;
    if (spec.empty()) {
        ClearSlot(thread, slot, style, flag, mask);
        return;
    }
    std::unique_ptr<TSpriteObject> object = CreateScriptObject(spec);
    if (object == nullptr) {
        WarnImage(thread, spec);
        ClearSlot(thread, slot, style, flag, mask);
        return;
    }
    slot.ImageName = spec;
    slot.Flag = flag;
    slot.X = x;
    slot.Y = y;
    slot.Color = 0;
    object->Scale(slot.ZoomX, slot.ZoomY);
    PlaceWithOffset(*object, x, y, offset);
    object->SetSubBlend(slot.BlendType);
    object->SetOpacity(ClampedBlend(slot.Blend));
    slot.EStyle = style;
    StartEffect(thread, slot, style, std::move(object), mask);
}

// 0x1501: slot, image, [x], [y], [style], [flag].
void ShowImage(Thread& thread) {
    const TArgs args(thread, 1);
    gSprite* slot = args.Count() >= 2 ? SlotOf(args.Int(0)) : nullptr;
    if (slot == nullptr) return;
    ShowPicture(thread, *slot, args.Text(), args.Int(2, slot->X), args.Int(3, slot->Y),
                args.Int(4, slot->EStyle), args.Int(5, slot->Flag), kMaskSprite, Stage()->GetOffset());
}

// 0x1508: slot, image, [style], [flag]; at (0, 0) without the sprite offset.
void ShowScreenImage(Thread& thread) {
    const TArgs args(thread, 1);
    gSprite* slot = args.Count() >= 2 ? SlotOf(args.Int(0)) : nullptr;
    if (slot == nullptr) return;
    ShowPicture(thread, *slot, args.Text(), 0, 0, args.Int(2, slot->EStyle), args.Int(3, slot->Flag),
                kMaskFullScreen, TPoint(0, 0));
}

// 0x1502: slot, [style], [flag].
void RemoveImage(Thread& thread) {
    const TArgs args(thread);
    gSprite* slot = args.Count() >= 1 ? SlotOf(args.Int(0)) : nullptr;
    if (slot == nullptr) return;
    ClearSlot(thread, *slot, args.Int(1, slot->EStyle), args.Int(2, slot->Flag), kMaskSprite);
}

void FillSlot(Thread& thread, gSprite& slot, uint32_t colour, int32_t x, int32_t y, int32_t w, int32_t h,
              int32_t style, int32_t flag, int32_t mask) {
    FinishTransition(slot);
    colour |= kOpaque;
    if (slot.IsSameFill(colour, x, y, w, h, flag)) return;
    std::unique_ptr<TSpriteObject> fill = MakeFill(colour, x, y, w, h);
    if (fill != nullptr) {
        fill->SetSubBlend(slot.BlendType);
        fill->SetOpacity(ClampedBlend(slot.Blend));
    }
    slot.Color = colour;
    slot.W = w;
    slot.H = h;
    slot.X = x;
    slot.Y = y;
    slot.Flag = flag;
    slot.EStyle = style;
    slot.ImageName.clear();
    StartEffect(thread, slot, style, std::move(fill), mask);
}

// 0x1503: slot, colour, [style], [flag]; the whole screen.
void FillScreen(Thread& thread) {
    const TArgs args(thread);
    gSprite* slot = args.Count() >= 2 ? SlotOf(args.Int(0)) : nullptr;
    if (slot == nullptr) return;
    const TPoint screen = ScreenSize();
    FillSlot(thread, *slot, static_cast<uint32_t>(args.Int(1)), 0, 0, screen.x, screen.y,
             args.Int(2, slot->EStyle), args.Int(3, slot->Flag), kMaskFullScreen);
}

// 0x1504: slot, colour, [x], [y], [w], [h], [style], [flag].
void FillRectangle(Thread& thread) {
    const TArgs args(thread);
    gSprite* slot = args.Count() >= 2 ? SlotOf(args.Int(0)) : nullptr;
    if (slot == nullptr) return;
    const TPoint screen = ScreenSize();
    FillSlot(thread, *slot, static_cast<uint32_t>(args.Int(1)), args.Int(2, slot->X), args.Int(3, slot->Y),
             args.Int(4, screen.x), args.Int(5, screen.y), args.Int(6, slot->EStyle), args.Int(7, slot->Flag),
             kMaskSprite);
}

// Commands of a slot and one value (0x1505, 0x1507, 0x1511, 0x150C, 0x150D): exactly two arguments.
template <void (*Apply)(gSprite& slot, int32_t value)>
void SetSlotValue(Thread& thread) {
    const TArgs args(thread);
    gSprite* slot = args.Count() == 2 ? SlotOf(args.Int(0)) : nullptr;
    if (slot != nullptr) Apply(*slot, args.Int(1));
}

void ApplyVisible(gSprite& slot, int32_t visible) {
    slot.Visible = visible != 0;
    slot.InvalidateObject();
}

void ApplyBlendType(gSprite& slot, int32_t type) {
    slot.SetBlendType(SubBlendOfType(type));
}

void ApplyDepth(gSprite& slot, int32_t depth) {
    slot.Depth = depth;
    slot.InvalidateObject();
}

void SetConnectBit(gSprite& slot, uint16_t bit, bool on) {
    slot.Connect =
        on ? static_cast<uint16_t>(slot.Connect | bit) : static_cast<uint16_t>(slot.Connect & ~bit);
}

template <uint16_t Bit>
void ApplyConnect(gSprite& slot, int32_t on) {
    SetConnectBit(slot, Bit, on != 0);
}

// 0x150E: slot, window (0-7), on.
void ConnectWindow(Thread& thread) {
    const TArgs args(thread);
    gSprite* slot = args.Count() == 3 ? SlotOf(args.Int(0)) : nullptr;
    const int32_t window = args.Int(1);
    if (slot == nullptr || window < 0 || window >= kWindowCount) return;
    SetConnectBit(*slot, static_cast<uint16_t>(0x100 << window), args.Int(2) != 0);
}

// 0x1506: slot, blend, [time], [flag].
void FadeBlend(Thread& thread) {
    const TArgs args(thread);
    gSprite* slot = args.Count() >= 2 ? SlotOf(args.Int(0)) : nullptr;
    if (slot == nullptr) return;
    const int32_t blend = args.Int(1);
    const int32_t flag = args.Int(3, 0);
    if (blend == slot->Blend && flag == slot->Flag) return;
    FinishTransition(*slot);
    slot->Flag = flag;
    auto fade = std::make_unique<BlendDwarf>();
    fade->SetThread(&thread);
    fade->Start(*slot, blend, args.Int(2, 0));
    HandOver(thread, kMaskSprite, std::move(fade));
}

void MoveSlot(Thread& thread, gSprite& slot, int32_t x, int32_t y, bool hasSize, int32_t w, int32_t h,
              int32_t time, int32_t flag) {
    FinishTransition(slot);
    float zoomX = 1.0f;
    float zoomY = 1.0f;
    const TSpriteObject* object = slot.GetObject();
    if (hasSize && (flag & gSpriteState::kFlagPercent) != 0) {
        zoomX = static_cast<float>(w) / 100.0f;
        zoomY = static_cast<float>(h) / 100.0f;
    } else if (hasSize && object != nullptr) {
        // An object without width or height keeps that side, rather than scaling by a division by 0.
        if (object->GetWidth() != 0) zoomX = static_cast<float>(w) / static_cast<float>(object->GetWidth());
        if (object->GetHeight() != 0) zoomY = static_cast<float>(h) / static_cast<float>(object->GetHeight());
    }
    if (slot.IsSameGeometry(x, y, zoomX, zoomY, flag)) return;
    slot.W = 0;
    slot.H = 0;
    slot.ZoomX = zoomX;
    slot.ZoomY = zoomY;
    slot.X = x;
    slot.Y = y;
    slot.Flag = flag;
    auto move = std::make_unique<GrZomeDwarf>();
    move->SetThread(&thread);
    move->Start(slot, x, y, zoomX, zoomY, time);
    HandOver(thread, kMaskSprite, std::move(move));
}

// 0x150A: slot, x, y, [time], [flag]; the size stays.
void MoveSprite(Thread& thread) {
    const TArgs args(thread);
    gSprite* slot = args.Count() >= 3 ? SlotOf(args.Int(0)) : nullptr;
    if (slot == nullptr) return;
    MoveSlot(thread, *slot, args.Int(1), args.Int(2), false, 0, 0, args.Int(3, 0), args.Int(4, 0));
}

// 0x150B: slot, x, y, w, h, [time], [flag].
void MoveResizeSprite(Thread& thread) {
    const TArgs args(thread);
    gSprite* slot = args.Count() >= 5 ? SlotOf(args.Int(0)) : nullptr;
    if (slot == nullptr) return;
    MoveSlot(thread, *slot, args.Int(1), args.Int(2), true, args.Int(3), args.Int(4), args.Int(5, 0),
             args.Int(6, 0));
}

// 0x1510: x, y.
void SetSpriteOffset(Thread& thread) {
    const TArgs args(thread);
    gGraphic* stage = Stage();
    if (stage != nullptr && args.Count() == 2) stage->SetOffset(args.Int(0), args.Int(1));
}

// ---- background parts ----

// The part loses its pending object; its Flag becomes 0.
void ClearPart(gBgSprite& part) {
    part.Pending().Flag = 0;
    part.SetPendingObject(nullptr);
}

void ShowPartPicture(Thread& thread, gBgSprite& part, const std::u16string& spec, int32_t x, int32_t y,
                     const TPoint& offset) {
    gSpriteState& next = part.Pending();
    next.X = x;
    next.Y = y;
    next.Flag = 0;
    std::unique_ptr<TSpriteObject> object = spec.empty() ? nullptr : CreateScriptObject(spec);
    if (object == nullptr) {
        if (!spec.empty()) WarnImage(thread, spec);
        ClearPart(part);
        return;
    }
    PlaceWithOffset(*object, x, y, offset);
    object->SetSubBlend(next.BlendType);
    object->SetOpacity(ClampedBlend(next.Blend));
    part.SetPendingObject(object.release());
}

TPoint BackgroundOffset() {
    gGraphic* stage = Stage();
    return stage ? stage->GetBackground().GetOffset() : TPoint(0, 0);
}

// 0x1541: part, image, [x], [y]; moved by the background offset.
void ShowPartImage(Thread& thread) {
    const TArgs args(thread, 1);
    gBgSprite* part = args.Count() >= 2 ? PartOf(args.Int(0)) : nullptr;
    if (part == nullptr) return;
    ShowPartPicture(thread, *part, args.Text(), args.Int(2, part->Pending().X),
                    args.Int(3, part->Pending().Y), BackgroundOffset());
}

// 0x1547: part, image; at (0, 0) without the offset.
void ShowPartScreenImage(Thread& thread) {
    const TArgs args(thread, 1);
    gBgSprite* part = args.Count() == 2 ? PartOf(args.Int(0)) : nullptr;
    if (part == nullptr) return;
    ShowPartPicture(thread, *part, args.Text(), 0, 0, TPoint(0, 0));
}

// 0x1542: part, [count]; the parts within 0-255 lose their objects.
void RemoveParts(Thread& thread) {
    const TArgs args(thread);
    if (args.Count() < 1) return;
    const int64_t first = args.Int(0);
    const int64_t end = first + args.Int(1, 1);
    for (int64_t n = std::max<int64_t>(first, 0); n < std::min<int64_t>(end, kPartCount); ++n) {
        if (gBgSprite* part = PartOf(static_cast<int32_t>(n))) ClearPart(*part);
    }
}

void FillPart(gBgSprite& part, uint32_t colour, int32_t x, int32_t y, int32_t w, int32_t h) {
    gSpriteState& next = part.Pending();
    next.X = x;
    next.Y = y;
    next.Flag = 0;
    std::unique_ptr<TSpriteObject> fill = MakeFill(colour | kOpaque, x, y, w, h);
    if (fill != nullptr) {
        fill->SetSubBlend(next.BlendType);
        fill->SetOpacity(ClampedBlend(next.Blend));
    }
    part.SetPendingObject(fill.release());
}

// 0x1543: part, colour; the screen's size at (0, 0).
void FillPartScreen(Thread& thread) {
    const TArgs args(thread);
    gBgSprite* part = args.Count() == 2 ? PartOf(args.Int(0)) : nullptr;
    if (part == nullptr) return;
    const TPoint screen = ScreenSize();
    FillPart(*part, static_cast<uint32_t>(args.Int(1)), 0, 0, screen.x, screen.y);
}

// 0x1544: part, colour, [x], [y], [w], [h].
void FillPartRectangle(Thread& thread) {
    const TArgs args(thread);
    gBgSprite* part = args.Count() >= 2 ? PartOf(args.Int(0)) : nullptr;
    if (part == nullptr) return;
    const TPoint screen = ScreenSize();
    FillPart(*part, static_cast<uint32_t>(args.Int(1)), args.Int(2, part->Pending().X),
             args.Int(3, part->Pending().Y), args.Int(4, screen.x), args.Int(5, screen.y));
}

// 0x1545: part, blend, [a third read and dropped].
void SetPartBlend(Thread& thread) {
    const TArgs args(thread);
    gBgSprite* part = args.Count() >= 2 ? PartOf(args.Int(0)) : nullptr;
    if (part != nullptr) part->Pending().SetBlend(args.Int(1));
}

// Commands of a part and one value (0x1540, 0x1546, 0x154B): exactly two arguments.
template <void (*Apply)(gSpriteState& next, int32_t value)>
void SetPartValue(Thread& thread) {
    const TArgs args(thread);
    gBgSprite* part = args.Count() == 2 ? PartOf(args.Int(0)) : nullptr;
    if (part != nullptr) Apply(part->Pending(), args.Int(1));
}

void ApplyPartVisible(gSpriteState& next, int32_t visible) {
    next.Visible = visible != 0;
}

void ApplyPartBlendType(gSpriteState& next, int32_t type) {
    next.SetBlendType(SubBlendOfType(type));
}

void ApplyPartDepth(gSpriteState& next, int32_t depth) {
    next.Depth = depth;
}

void MovePart(gBgSprite& part, int32_t x, int32_t y, bool hasSize, int32_t w, int32_t h) {
    gSpriteState& next = part.Pending();
    next.X = x;
    next.Y = y;
    next.Flag = 0;
    TSpriteObject* object = next.GetObject();
    if (object == nullptr) return;
    // The object drawn now stays as it is until the background is composed again.
    std::unique_ptr<TSpriteObject> copy;
    if (object == part.GetObject()) {
        std::unique_ptr<TGraphicObject> clone = object->Clone();
        auto* sprite = dynamic_cast<TSpriteObject*>(clone.get());
        if (sprite == nullptr) return;
        clone.release();
        copy.reset(sprite);
        object = sprite;
    }
    object->Invalidate();
    if (hasSize) object->SetSize(w, h);
    object->PlaceOnScreen(x, y);
    object->SetSubBlend(next.BlendType);
    object->SetOpacity(ClampedBlend(next.Blend));
    if (copy != nullptr) part.SetPendingObject(copy.release());
}

// 0x1548: part, x, y.
void MovePartImage(Thread& thread) {
    const TArgs args(thread);
    gBgSprite* part = args.Count() == 3 ? PartOf(args.Int(0)) : nullptr;
    if (part != nullptr) MovePart(*part, args.Int(1), args.Int(2), false, 0, 0);
}

// 0x1549: part, x, y, w, h.
void MoveResizePartImage(Thread& thread) {
    const TArgs args(thread);
    gBgSprite* part = args.Count() == 5 ? PartOf(args.Int(0)) : nullptr;
    if (part != nullptr) MovePart(*part, args.Int(1), args.Int(2), true, args.Int(3), args.Int(4));
}

// 0x154A: x, y.
void SetBackgroundOffset(Thread& thread) {
    const TArgs args(thread);
    gGraphic* stage = Stage();
    if (stage != nullptr && args.Count() == 2) stage->GetBackground().SetOffset(args.Int(0), args.Int(1));
}

// 0x1550: [style], [a second read and dropped]; composes the parts and shows them with the style.
void ShowBackground(Thread& thread) {
    const TArgs args(thread);
    gGraphic* stage = Stage();
    if (stage == nullptr) return;
    gBgsCenter& background = stage->GetBackground();
    const int32_t style = args.Int(0, background.EStyle);
    FinishTransition(background);
    background.UpdateParts();
    std::unique_ptr<TSpriteObject> composed(background.Build(nullptr));
    background.EStyle = style;
    StartEffect(thread, background, style, std::move(composed), kMaskBackground);
}

// 0x1551: time, [a second read and dropped]; the split of the pending parts over the time.
void SplitBackground(Thread& thread) {
    const TArgs args(thread);
    gGraphic* stage = Stage();
    if (stage == nullptr || args.Count() < 1) return;
    gBgsCenter& background = stage->GetBackground();
    FinishTransition(background);
    auto split = std::make_unique<BgsSplitDwarf>();
    split->SetThread(&thread);
    split->Start(background, args.Int(0));
    HandOver(thread, kMaskBackground, std::move(split));
}

// 0x1552 / 0x1553: the composed background shown or hidden; the whole screen drawn again.
template <int32_t Blend>
void SetBackgroundShown(Thread&) {
    gGraphic* stage = Stage();
    if (stage == nullptr) return;
    stage->GetBackground().SetBlend(Blend);
    stage->Invalidate();
    if (TScreenLayers* screen = TScreenLayers::Current()) screen->RequestFullRedraw();
}

}  // namespace

void InstallSpriteCommands(TCommandTable& table) {
    table.Set(0x1501, ShowImage);
    table.Set(0x1502, RemoveImage);
    table.Set(0x1503, FillScreen);
    table.Set(0x1504, FillRectangle);
    table.Set(0x1505, SetSlotValue<ApplyVisible>);
    table.Set(0x1506, FadeBlend);
    table.Set(0x1507, SetSlotValue<ApplyBlendType>);
    table.Set(0x1508, ShowScreenImage);
    table.Set(0x1509, [](Thread&) {});
    table.Set(0x150A, MoveSprite);
    table.Set(0x150B, MoveResizeSprite);
    table.Set(0x150C, SetSlotValue<ApplyConnect<0x1>>);
    table.Set(0x150D, SetSlotValue<ApplyConnect<0x2>>);
    table.Set(0x150E, ConnectWindow);
    table.Set(0x1510, SetSpriteOffset);
    table.Set(0x1511, SetSlotValue<ApplyDepth>);

    table.Set(0x1540, SetPartValue<ApplyPartVisible>);
    table.Set(0x1541, ShowPartImage);
    table.Set(0x1542, RemoveParts);
    table.Set(0x1543, FillPartScreen);
    table.Set(0x1544, FillPartRectangle);
    table.Set(0x1545, SetPartBlend);
    table.Set(0x1546, SetPartValue<ApplyPartBlendType>);
    table.Set(0x1547, ShowPartScreenImage);
    table.Set(0x1548, MovePartImage);
    table.Set(0x1549, MoveResizePartImage);
    table.Set(0x154A, SetBackgroundOffset);
    table.Set(0x154B, SetPartValue<ApplyPartDepth>);
    table.Set(0x1550, ShowBackground);
    table.Set(0x1551, SplitBackground);
    table.Set(0x1552, SetBackgroundShown<255>);
    table.Set(0x1553, SetBackgroundShown<0>);
}
