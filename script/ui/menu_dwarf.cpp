/*
 * Shows the script's menu, follows keys and mouse through it and carries out the choice. Open
 * takes the menu and builds the text style and the visuals, OnStart lays them out, and each
 * OnUpdate either registers the drawing or, once something is decided, acts on it and finishes.
 * cursor_ and decided_ are unit indices, -1 for none, and are written from the keys as well as the
 * mouse. The units and their visuals belong to the Menu, while the layers receive bare pointers to
 * them, so Finish withdraws the screen's entries before it lets go of the menu.
 */
#include "script/ui/menu_dwarf.h"

#include <algorithm>

#include "foundation/core/exceptions.h"
#include "foundation/core/state_archive.h"
#include "graphics/display/surface_sprite.h"
#include "graphics/resources/resource_manager.h"
#include "graphics/sprites/engine_services.h"
#include "graphics/sprites/savable_sprites.h"
#include "graphics/stage/graphic_layer_manager.h"
#include "graphics/stage/sprite_state.h"
#include "graphics/text/text_sprite.h"
#include "script/engine/dwarf.h"
#include "script/engine/engine_core.h"
#include "script/engine/engine_settings.h"
#include "script/engine/game_state_core.h"
#include "script/messages/message_window.h"
#include "script/ui/menu.h"
#include "script/vm/script_thread.h"
#include "sound_input/input/input_manager.h"
#include "sound_input/sound/audio_manager.h"
#include "sound_input/sound/static_sound.h"
#include "sound_input/sound/volume_table.h"

namespace {

// Indexed by what StateOf answers: 0 highlighted, 1 normal, 2 pressed. Only the normal text is
// greyed.
constexpr std::array<uint32_t, MenuDwarf::kTextStates> kDefaultTextColors = {0xFFFFFFFF, 0xFFC0C0C0,
                                                                             0xFFFFFFFF};
constexpr uint32_t kDefaultTextBackColor = 0xFF000000;
constexpr int32_t kOpaque = 255;
constexpr uint32_t kDefaultTextAttr = 0x220;

gCore* Core() {
    TEngineCore* engine = GetEngineCore();
    return engine ? engine->GetCore() : nullptr;
}

TInputManager* Input() {
    TEngineCore* engine = GetEngineCore();
    return engine ? engine->GetInputManager() : nullptr;
}

// What AlignPlacement measures the screen by: the engine's stage, else the process's screen.
const TGraphicObject& Stage() {
    // Static because a reference to it is returned. It stands in when there is neither a stage nor
    // a screen, so callers need no null test.
    static const TColorBox kNoScreen;
    if (TEngineCore* engine = GetEngineCore(); engine != nullptr && engine->GetGraphic() != nullptr)
        return *engine->GetGraphic();
    if (const TScreenLayers* screen = TScreenLayers::Current()) return *screen;
    return kNoScreen;
}

TPoint PlaceBox(int32_t code, const TPoint& size, const TRect& rect, int32_t dx, int32_t dy) {
    // The offset comes after the alignment: a box aligned to (300, 200) with the offset (0, -40)
    // stands at (300, 160).
    const TPoint at = AlignPlacement(Stage(), code, size.x, size.y, rect);
    return TPoint(AddClamped(at.x, dx), AddClamped(at.y, dy));
}

// The audio manager's sound-effect option: its mute, and its volume (255 without an audio manager).
bool EffectsMuted() {
    const gMusic* music = GetMusic();
    return music != nullptr && music->GetMute(kMixerSe);
}
int32_t EffectsVolume() {
    const gMusic* music = GetMusic();
    return music ? music->GetVolume(kMixerSe) : 255;
}

}  // namespace

// ---- ImageDef ----

ImageDef::~ImageDef() {
    Clear();
}

void ImageDef::Clear() {
    // The list owns its sprites through bare pointers, so dropping the entries alone would leak
    // them.
    for (Entry& entry : entries_) DeleteGraphicObject(entry.Sprite);
    entries_.clear();
}

void ImageDef::Serialize(TStateArchive& archive) {
    TSectionScope scope(archive, u"ImageDef");
    // The count travels as a single byte, and the clamp uses the same limit that Add keeps.
    uint8_t size = static_cast<uint8_t>(std::min(entries_.size(), kMaxEntries));
    archive.SerializeU8(u"Size", size);
    if (archive.IsLoading()) {
        // From here on size is the archive's count. The old sprites are deleted before the entries
        // are made anew for the loop to fill.
        Clear();
        entries_.resize(size);
    }
    for (size_t i = 0; i < size; ++i) {
        Entry& entry = entries_[i];
        archive.SerializeS16AsInt(u"Align", entry.Align);
        archive.SerializeS16AsInt(u"Offset X", entry.OffsetX);
        archive.SerializeS16AsInt(u"Offset Y", entry.OffsetY);
        SerializeSpriteObject(archive, u"Sprite", entry.Sprite);
    }
}

void ImageDef::RegisterDraw(TLayerContainer::Layer& layer) const {
    for (const Entry& entry : entries_) {
        if (entry.Sprite != nullptr) layer.push_back(entry.Sprite);
    }
}

bool ImageDef::Add(int32_t align, int32_t x, int32_t y, std::unique_ptr<TSpriteObject> sprite) {
    if (entries_.size() >= kMaxEntries) {
        // The sprite passes to the list in either case: a full list deletes it, and the caller has
        // nothing left to clean up.
        DeleteGraphicObject(sprite.release());
        return false;
    }
    entries_.push_back({align, x, y, sprite.release()});
    return true;
}

void ImageDef::CopyFrom(const ImageDef& other) {
    Clear();
    for (const Entry& entry : other.entries_) {
        if (entry.Sprite == nullptr) continue;
        // Each choice gets sprites of its own, since Place moves them to that choice's rectangle.
        std::unique_ptr<TGraphicObject> copy = entry.Sprite->Clone();
        auto* sprite = dynamic_cast<TSpriteObject*>(copy.get());
        // The unique_ptr still owns the clone at this point and deletes it. Ownership is given up
        // only once the cast has succeeded.
        if (sprite == nullptr) continue;
        copy.release();
        entries_.push_back({entry.Align, entry.OffsetX, entry.OffsetY, sprite});
    }
}

void ImageDef::Place(const TRect& rect) {
    for (Entry& entry : entries_) {
        if (entry.Sprite == nullptr) continue;
        entry.Sprite->SetPosition(
            PlaceBox(entry.Align, entry.Sprite->GetSize(), rect, entry.OffsetX, entry.OffsetY));
    }
}

void ImageDef::Invalidate() const {
    for (const Entry& entry : entries_) {
        if (entry.Sprite != nullptr) entry.Sprite->Invalidate();
    }
}

// ---- TMenuChoiceVisual ----

TMenuChoiceVisual::TMenuChoiceVisual() = default;
TMenuChoiceVisual::~TMenuChoiceVisual() = default;

void TMenuChoiceVisual::Invalidate() const {
    for (const auto& text : texts) {
        if (text) text->Invalidate();
    }
    // The panels are held by value and so are const here, unlike the texts and sprites, which are
    // reached through pointers. Hence the cast.
    for (const TColorBox& panel : panels) const_cast<TColorBox&>(panel).Invalidate();
    for (const ImageDef& list : pictures) list.Invalidate();
}

// ---- MenuDwarf ----

MenuDwarf::MenuDwarf() {
    SetDefaults();
}

MenuDwarf::~MenuDwarf() = default;

void MenuDwarf::LoadSounds() {
    // Dropped first, so a sound whose name is empty, or that cannot be looked up without settings
    // or resources, stays null and PlaySound passes over it.
    cursorSound_.reset();
    decideSound_.reset();
    const TEngineSettings* settings = GetEngineSettings();
    TResourceManager* resources = GetResourceManager();
    if (settings == nullptr || resources == nullptr) return;
    if (!settings->seOn.empty()) cursorSound_ = resources->OpenSound(settings->seOn);
    if (!settings->seDecide.empty()) decideSound_ = resources->OpenSound(settings->seDecide);
}

void MenuDwarf::ReleaseAll() {
    SetDefaults();
    cursorSound_.reset();
    decideSound_.reset();
}

void MenuDwarf::SetDefaults() {
    ResetDwarf();
    deleteWhenFinished_ = false;
    blocksThread_ = false;
    finished_ = true;
    menu_ = nullptr;
    depth_ = 250;
    menuAlign_ = 0;
    menuX_ = 0;
    menuY_ = -40;
    // Width, height and gap are percentages of the text size. At a size of 24 a choice is 24 x
    // 1600 / 100 = 384 wide and 24 x 150 / 100 = 36 high, with 24 x 50 / 100 = 12 between two
    // choices.
    width_ = 1600;
    height_ = 150;
    gap_ = 50;
    textAlign_ = 0;
    textX_ = 0;
    textY_ = 0;
    textCol_ = kDefaultTextColors;
    textBkCol_.fill(kDefaultTextBackColor);
    textBlend_.fill(kOpaque);
    font_.clear();
    textAttr_ = kDefaultTextAttr;
    textSize_ = 24;
    // The first three panels go with the three states. The fourth is registered beneath them in
    // every state and starts out invisible with its blend of 0.
    panels_ = {Panel{0xFF6060D4, 192}, Panel{0xFF808080, 128}, Panel{0xFF6060D4, 192}, Panel{0xFF808080, 0}};
    for (ImageDef& list : panelImages_) list.Clear();
    menuImages_.Clear();
    returnPointId_ = 0;
    takesInput_ = false;
    cursor_ = -1;
    decided_ = -1;
    style_.DeleteFont();
}

void MenuDwarf::Open(Thread* thread, Menu* menu, int32_t returnPointId, int32_t flags) {
    thread_ = thread;
    takesInput_ = (flags & kFlagShowOnly) == 0;
    menu_ = menu;
    // The thread waits only when neither flag is set. With kFlagNoHold it runs on while the menu
    // still takes input, with kFlagShowOnly it runs on and the menu takes none.
    blocksThread_ = (flags & (kFlagNoHold | kFlagShowOnly)) == 0;
    startPending_ = true;
    finished_ = false;
    // The script's default choice starts out highlighted. An index outside the units is dropped by
    // TakeInput.
    cursor_ = menu_ ? menu_->Default : -1;
    decided_ = -1;
    returnPointId_ = returnPointId;

    gCore* core = Core();
    // Transitions parked until now start together with the menu.
    if (core != nullptr && core->GetDwarfList() != nullptr) core->GetDwarfList()->ReleaseHeld();
    // The style has to come first: the choice sizes below are computed from style_.size, and
    // BuildVisuals uses both.
    BuildTextStyle();
    choiceWidth_ = style_.size * width_ / 100;
    choiceHeight_ = style_.size * height_ / 100;
    BuildVisuals();
    // Finish lifts this again with the same bit, so each way of ending the menu has to pass
    // through it.
    if (core != nullptr) core->SuspendSkip(kSkipSuspendBit, true);
}

void MenuDwarf::Close() {
    // The script sees -1, the same value that a jump or call choice leaves.
    if (gCore* core = Core()) core->SetSelect(-1);
    Finish();
}

void MenuDwarf::BuildTextStyle() {
    const TEngineSettings* settings = GetEngineSettings();
    const bool bold = settings != nullptr && settings->status.textBold;
    style_.flags = textAttr_ | (bold ? TTextStyle::kBoldToo : 0u);
    std::u16string face = font_;
    // A font set for the menu takes precedence. Only without one does the font of the settings
    // apply.
    if (face.empty() && settings != nullptr) face = settings->status.font;
    style_.SetFont(face, textSize_);
    style_.fontDirty = false;
}

void MenuDwarf::BuildVisuals() {
    if (menu_ == nullptr) return;
    for (size_t i = 0; i < menu_->Size(); ++i) {
        MenuUnit& unit = menu_->Unit(i);
        auto visual = std::make_unique<TMenuChoiceVisual>();
        if (unit.IsText()) {
            // One finished sprite per state: when the cursor moves, RegisterDraw picks another
            // sprite and no text is rendered again.
            for (size_t state = 0; state < kTextStates; ++state) {
                auto text = std::make_unique<TTextSprite>();
                text->SetStyle(&style_);
                text->SetText(unit.Text);
                text->SetColors(textCol_[state], textBkCol_[state]);
                // Clamped before the cast, because a negative blend would turn into a huge
                // unsigned opacity: -1 becomes 0, and 300 becomes 255.
                text->SetOpacity(static_cast<uint32_t>(std::clamp(textBlend_[state], 0, 255)));
                text->Update();
                visual->texts[state] = std::move(text);
            }
            for (size_t panel = 0; panel < kPanels; ++panel) {
                visual->panels[panel].SetBox(choiceWidth_, choiceHeight_, panels_[panel].color,
                                             static_cast<uint32_t>(std::clamp(panels_[panel].blend, 0, 255)));
                visual->pictures[panel].CopyFrom(panelImages_[panel]);
            }
        }
        // Picture and cancel choices receive a visual too, with nothing filled in. An earlier
        // opening's visual is deleted by the exchange.
        unit.SetVisual(std::move(visual));
    }
}

void MenuDwarf::OnStart() {
    Layout();
    Refresh();
    if (gCore* core = Core()) core->SetHold(false);
    // Keys let go before the menu came up must not decide it, so it starts from cleared input.
    if (TInputManager* input = Input()) input->Reset();
}

void MenuDwarf::Layout() {
    if (menu_ == nullptr) return;
    int32_t textChoices = 0;
    // Only text choices are stacked in the block. Picture choices stay where their sprites stand.
    for (size_t i = 0; i < menu_->Size(); ++i) textChoices += menu_->Unit(i).IsText() ? 1 : 0;
    const int32_t size = style_.size;
    const int32_t h = size * height_ / 100;
    const int32_t w = size * width_ / 100;
    const int32_t g = size * gap_ / 100;
    // Three choices of height 36 with gaps of 12 give 2 x 12 + 3 x 36 = 132. Without the test, a
    // menu with no text choice would come out at -12.
    const int32_t blockHeight = textChoices > 0 ? g * (textChoices - 1) + textChoices * h : 0;
    const TPoint screenSize = Stage().GetSize();
    const TPoint blockAt =
        PlaceBox(menuAlign_, TPoint(w, blockHeight), TRect(0, 0, screenSize.x, screenSize.y), menuX_, menuY_);
    block_ = TRect(blockAt.x, blockAt.y, w, blockHeight);
    menuImages_.Place(block_);

    int32_t placed = 0;
    for (size_t i = 0; i < menu_->Size(); ++i) {
        MenuUnit& unit = menu_->Unit(i);
        TWidget& hit = unit.HitArea();
        const int32_t id = static_cast<int32_t>(i);
        if (unit.IsCancel()) {
            // The cancel choice has no place on the screen. It is reached through Menu::Cancel
            // when the cancel key is let go.
            hit.SetEnabled(false);
            continue;
        }
        if (unit.IsPicture()) {
            TRect area;
            for (TSpriteObject* picture : unit.Sprite) {
                if (picture == nullptr) continue;
                const TRect rect = picture->GetRect();
                // The hit area becomes the smallest rectangle around all the pictures: spans of
                // 100-200 and 150-260 give 100-260. The first picture is taken as it is, since
                // joining it with the empty rectangle would stretch the area to the origin.
                area = area.IsEmpty()
                           ? rect
                           : TRect::FromEdges(std::min(area.left, rect.left), std::min(area.top, rect.top),
                                              std::max(area.right, rect.right),
                                              std::max(area.bottom, rect.bottom));
            }
            hit.Setup(nullptr, this, id, 1, area.left, area.top, area.Width(), area.Height());
            hit.SetEnabled(true);
            hit.SetVisible(true);
            continue;
        }
        if (!unit.IsText()) continue;
        // Counts text choices by placed and not by i, so units of other types leave no hole. With
        // the default sizes the third text choice starts 2 x (36 + 12) = 96 below the block's top.
        const TRect rect(block_.left, block_.top + placed * (h + g), w, h);
        hit.Setup(nullptr, this, id, 1, rect.left, rect.top, w, h);
        hit.SetEnabled(takesInput_);
        hit.SetVisible(true);
        if (TMenuChoiceVisual* visual = unit.Visual(); visual != nullptr && !visual->IsEmpty()) {
            for (auto& text : visual->texts)
                text->SetPosition(PlaceBox(textAlign_, text->GetSize(), rect, textX_, textY_));
            for (TColorBox& panel : visual->panels) {
                panel.SetSize(w, h);
                panel.SetPosition(rect.left, rect.top);
            }
            for (ImageDef& list : visual->pictures) list.Place(rect);
        }
        ++placed;
    }
}

bool MenuDwarf::OnUpdate() {
    // Comes before the early returns, so a suspended or finished menu leaves none of its last
    // drawing in the screen's layer.
    ForgetScreenDraws();
    gCore* core = Core();
    if (core != nullptr && core->IsSuspended()) return true;
    if (menu_ == nullptr) {
        Finish();
        return false;
    }
    if (takesInput_ && TakeInput()) {
        // Decide has to run before Finish, which sets menu_ to null.
        Decide();
        Finish();
        return false;
    }
    if (core != nullptr) core->RequestPresent();
    RegisterDraw();
    return true;
}

bool MenuDwarf::TakeInput() {
    TInputManager* input = Input();
    if (input == nullptr) return false;
    const int32_t old = cursor_;
    const uint32_t released = input->GetCombined().ReleasedBits();
    // The keys go one step a frame, and up wins when both are let go together.
    if ((released & kUpBit) != 0) {
        MoveCursor(-1);
    } else if ((released & kDownBit) != 0) {
        MoveCursor(1);
    }

    // Comes before the hover test, which needs this frame's hover state. A click is reported from
    // here through OnWidgetEvent and has set decided_ by the time the loop ends.
    for (size_t i = 0; i < menu_->Size(); ++i) menu_->Unit(i).HitArea().OnInput(*input);

    if (input->IsMouseActive()) {
        // While the mouse is in use, hovering alone places the cursor, and a key's step from above
        // is lost. Where hit areas overlap, the last unit in the list wins.
        cursor_ = -1;
        for (size_t i = 0; i < menu_->Size(); ++i) {
            if (menu_->Unit(i).HitArea().IsHover()) cursor_ = static_cast<int32_t>(i);
        }
    }
    // A menu the script changed while it is open keeps no cursor outside its units.
    if (menu_->UnitAt(cursor_) == nullptr) cursor_ = -1;
    if (cursor_ != old) {
        // Leaving the choices redraws in silence; the sound belongs to arriving on one.
        if (cursor_ >= 0) PlayCursorSound();
        Refresh();
    }

    // Read a second time because a click resets the input in OnWidgetEvent, and the first reading
    // would still hold its releases.
    const uint32_t releasedNow = input->GetCombined().ReleasedBits();
    // A click stands against the keys. Among the keys, decide goes before cancel, though only
    // while a choice is highlighted.
    if (decided_ < 0) {
        if (cursor_ >= 0 && (releasedNow & kDecideMask) != 0) {
            decided_ = cursor_;
        } else if (menu_->Cancel >= 0 && (releasedNow & kCancelMask) != 0) {
            decided_ = menu_->Cancel;
        }
    }
    // Cancel is a plain public number and may point past the units. Such a decision is dropped and
    // the menu stays open.
    if (menu_->UnitAt(decided_) == nullptr) decided_ = -1;
    return decided_ >= 0;
}

void MenuDwarf::MoveCursor(int32_t step) {
    const int32_t count = static_cast<int32_t>(menu_->Size());
    if (count == 0) return;
    // A menu without a highlighted choice moves as if the first one were: up wraps to the last
    // choice, down goes to the second.
    int32_t cursor = std::clamp(cursor_, 0, count - 1);
    // One full cycle at most: a menu whose only unit is the cancel choice has nothing to land on,
    // and the cursor then stays where it was.
    for (int32_t tries = 0; tries < count; ++tries) {
        // Adding count keeps the remainder from going negative: from 0 one step up in a menu of
        // three gives (0 - 1 + 3) % 3 = 2.
        cursor = (cursor + step + count) % count;
        if (!menu_->Unit(static_cast<size_t>(cursor)).IsCancel()) {
            cursor_ = cursor;
            return;
        }
    }
}

void MenuDwarf::Decide() {
    MenuUnit* unit = menu_->UnitAt(decided_);
    if (unit == nullptr) return;
    PlayDecideSound();
    if (gDocFrame* window = GetDocFrame()) window->ClearText();
    gCore* core = Core();
    switch (unit->Type) {
        case MenuUnit::kTextJump:
        case MenuUnit::kPictureJump:
            if (core != nullptr) core->SetSelect(-1);
            if (thread_ != nullptr) thread_->Seek(unit->Value);
            break;
        case MenuUnit::kTextCall:
        case MenuUnit::kPictureCall:
            if (core != nullptr) core->SetSelect(-1);
            if (thread_ != nullptr) {
                // The call frame of the script's own calls: the return point's id and where the
                // return comes back to.
                thread_->Stack().PushInt(returnPointId_);
                // Pushed before the Seek, which moves the position. Afterwards it would name the
                // called routine and not the place to come back to.
                thread_->Stack().PushInt(thread_->Position());
                thread_->Seek(unit->Value);
            }
            break;
        // Takes the two select types and the cancel choice: their value is the script's answer,
        // and the thread is not moved.
        default:
            if (core != nullptr) core->SetSelect(unit->Value);
            break;
    }
}

int32_t MenuDwarf::StateOf(int32_t index, MenuUnit& unit) const {
    // The cursor goes before the press: a highlighted choice stays in state 0 while the button is
    // held on it, and 2 shows only on a pressed choice without the cursor.
    if (index == cursor_) return 0;
    return unit.HitArea().IsLeftDown() ? 2 : 1;
}

void MenuDwarf::RegisterDraw() {
    TLayerContainer::Layer* layer = nullptr;
    // The sign of the depth picks the target: 250 means layer 250 of the stage, -3 means layer 3
    // of the process's screen.
    const bool onScreen = depth_ < 0;
    if (!onScreen) {
        TEngineCore* engine = GetEngineCore();
        if (engine != nullptr && engine->GetGraphic() != nullptr)
            layer = engine->GetGraphic()->GetLayer(depth_);
    } else if (TScreenLayers* screen = TScreenLayers::Current()) {
        layer = screen->GetLayer(-depth_);
    }
    if (layer == nullptr) return;
    // Other objects may be in the layer already, so the menu's own entries are those from this
    // count on.
    const auto first = layer->size();

    menuImages_.RegisterDraw(*layer);
    for (size_t i = 0; i < menu_->Size(); ++i) {
        MenuUnit& unit = menu_->Unit(i);
        const int32_t state = StateOf(static_cast<int32_t>(i), unit);
        if (unit.IsPicture()) {
            // Goes in before the state's picture because it lies beneath it. A state without a
            // picture shows this one alone.
            if (unit.Sprite[3] != nullptr) layer->push_back(unit.Sprite[3]);
            if (TSpriteObject* picture = unit.Sprite[static_cast<size_t>(state)]) layer->push_back(picture);
            continue;
        }
        TMenuChoiceVisual* visual = unit.Visual();
        if (!unit.IsText() || visual == nullptr || visual->IsEmpty()) continue;
        // Later entries lie over earlier ones: the images at the bottom, then the two panels, and
        // the text on top. Index 3 comes first in each pair, as it is shared by all states.
        visual->pictures[3].RegisterDraw(*layer);
        visual->pictures[static_cast<size_t>(state)].RegisterDraw(*layer);
        layer->push_back(&visual->panels[3]);
        layer->push_back(&visual->panels[static_cast<size_t>(state)]);
        layer->push_back(visual->texts[static_cast<size_t>(state)].get());
    }
    if (!onScreen) return;
    screenLayer_ = layer;
    // Kept only for the screen's layer, so that ForgetScreenDraws can take out exactly these
    // entries next time.
    screenDrawn_.assign(std::next(layer->begin(), static_cast<std::ptrdiff_t>(first)), layer->end());
}

void MenuDwarf::ForgetScreenDraws() {
    if (screenLayer_ != nullptr && !screenDrawn_.empty()) {
        // Compares addresses without following them, and leaves what others put into the layer.
        screenLayer_->remove_if([this](const TGraphicObject* object) {
            return std::find(screenDrawn_.begin(), screenDrawn_.end(), object) != screenDrawn_.end();
        });
    }
    screenLayer_ = nullptr;
    screenDrawn_.clear();
}

void MenuDwarf::Refresh() {
    menuImages_.Invalidate();
    if (menu_ == nullptr) return;
    for (size_t i = 0; i < menu_->Size(); ++i) {
        MenuUnit& unit = menu_->Unit(i);
        unit.HitArea().Invalidate();
        for (TSpriteObject* picture : unit.Sprite) {
            if (picture != nullptr) picture->Invalidate();
        }
        if (const TMenuChoiceVisual* visual = unit.Visual()) visual->Invalidate();
    }
}

void MenuDwarf::Finish() {
    // The screen's layer points at objects the units own, and the script may clear those once the
    // menu is finished.
    ForgetScreenDraws();
    blocksThread_ = false;
    finished_ = true;
    // Has to come before menu_ is set to null: Refresh reaches the areas to redraw through the
    // units.
    Refresh();
    menu_ = nullptr;
    style_.DeleteFont();
    if (gCore* core = Core()) core->SuspendSkip(kSkipSuspendBit, false);
}

void MenuDwarf::OnWidgetEvent(int32_t id, int32_t event, int32_t /*argument*/) {
    if (event == TWidget::kEventLeftClick) {
        // Layout gave each hit area its unit's index as id, so the id can serve as the decision
        // directly.
        decided_ = id;
        if (TInputManager* input = Input()) input->Reset();
    }
    if (event == TWidget::kEventLeftClick || event == TWidget::kEventHover ||
        event == TWidget::kEventLeftDown)
        Refresh();
}

void MenuDwarf::PlayCursorSound() {
    PlaySound(cursorSound_.get());
}

void MenuDwarf::PlayDecideSound() {
    PlaySound(decideSound_.get());
}

void MenuDwarf::PlaySound(TStaticSound* sound) {
    if (sound == nullptr || EffectsMuted()) return;
    // Read at each playing, so a changed volume option counts from the next sound on.
    sound->SetVolume(AttenuationOfVolume(EffectsVolume()));
    sound->Play(false);
}

// ---- the look ----

void MenuDwarf::SetMenuPlacement(int32_t align, int32_t x, int32_t y) {
    menuAlign_ = align;
    menuX_ = x;
    menuY_ = y;
}

void MenuDwarf::SetSize(int32_t width, int32_t height) {
    // Percentages of the text size and not pixels; Open and Layout turn them into lengths.
    width_ = width;
    height_ = height;
}

void MenuDwarf::SetTextPlacement(int32_t align, int32_t x, int32_t y) {
    textAlign_ = align;
    textX_ = x;
    textY_ = y;
}

void MenuDwarf::SetTextColors(int32_t state, uint32_t colour, uint32_t backColour) {
    if (state < 0 || state >= static_cast<int32_t>(kTextStates)) return;
    // BuildVisuals copies the colours into the text sprites, so a change shows in menus opened
    // after it.
    textCol_[static_cast<size_t>(state)] = colour;
    textBkCol_[static_cast<size_t>(state)] = backColour;
}

void MenuDwarf::SetPanel(int32_t panel, uint32_t colour, int32_t blend) {
    if (panel < 0 || panel >= static_cast<int32_t>(kPanels)) return;
    panels_[static_cast<size_t>(panel)] = Panel{colour, blend};
}

void MenuDwarf::SetTextAttrBit(uint32_t bit, bool on) {
    textAttr_ = on ? (textAttr_ | bit) : (textAttr_ & ~bit);
}

void MenuDwarf::AddPanelImage(int32_t panel, std::u16string_view spec, int32_t align, int32_t x, int32_t y,
                              int32_t blend) {
    if (panel < 0 || panel >= static_cast<int32_t>(kPanels) || spec.empty()) return;
    AddImageTo(panelImages_[static_cast<size_t>(panel)], spec, align, x, y, blend);
}

void MenuDwarf::AddMenuImage(std::u16string_view spec, int32_t align, int32_t x, int32_t y, int32_t blend) {
    if (spec.empty()) return;
    AddImageTo(menuImages_, spec, align, x, y, blend);
}

void MenuDwarf::AddImageTo(ImageDef& list, std::u16string_view spec, int32_t align, int32_t x, int32_t y,
                           int32_t blend) {
    std::unique_ptr<TSpriteObject> picture = CreateGraphicObject(spec);
    if (picture == nullptr) {
        // An image that cannot be made costs only a warning; the menu goes on without it.
        if (TEngineServices* services = GetEngineServices()) services->Warning(kWarningImage, spec);
        return;
    }
    picture->SetOpacity(static_cast<uint32_t>(std::clamp(blend, 0, 255)));
    list.Add(align, x, y, std::move(picture));
}

void MenuDwarf::ClearPanels() {
    for (size_t panel = 0; panel < kPanels; ++panel) {
        // Unlike SetDefaults this makes the panels black with a blend of 0: they are still
        // registered but show nothing. The images of the menu as a whole are kept.
        panels_[panel] = Panel{0xFF000000, 0};
        panelImages_[panel].Clear();
    }
}

// ---- save state ----

void MenuDwarf::Serialize(TStateArchive& archive) {
    TSectionScope scope(archive, u"MenuDwarf");
    archive.SerializeS16AsInt(u"Depth", depth_);
    archive.SerializeS16AsInt(u"MenuAlign", menuAlign_);
    archive.SerializeS16AsInt(u"MenuX", menuX_);
    archive.SerializeS16AsInt(u"MenuY", menuY_);
    archive.SerializeS16AsInt(u"Width", width_);
    archive.SerializeS16AsInt(u"Height", height_);
    archive.SerializeS16AsInt(u"Gap", gap_);
    archive.SerializeS16AsInt(u"TextAlign", textAlign_);
    archive.SerializeS16AsInt(u"TextX", textX_);
    archive.SerializeS16AsInt(u"TextY", textY_);
    archive.SerializeString(u"Font", font_);
    archive.SerializeU32(u"TextAttr", textAttr_);
    archive.SerializeS16(u"TextSize", textSize_);
    for (size_t state = 0; state < kTextStates; ++state) {
        archive.SerializeColor(u"TextCol", textCol_[state]);
        archive.SerializeColor(u"TextBkCol", textBkCol_[state]);
        archive.SerializeS16AsInt(u"TextBlend", textBlend_[state]);
    }
    for (Panel& panel : panels_) {
        archive.SerializeColor(u"PanelColor", panel.color);
        archive.SerializeS16AsInt(u"PanelBlend", panel.blend);
    }
    for (ImageDef& list : panelImages_) list.Serialize(archive);
    menuImages_.Serialize(archive);
    // The style itself is not stored, so it is derived again from the font, size and attributes
    // just read. The cursor, the decision and the menu pointer are not in the section either.
    if (archive.IsLoading()) BuildTextStyle();
}
