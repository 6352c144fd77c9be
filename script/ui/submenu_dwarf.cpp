/*
 * Runs three buttons that share one turn per frame but keep separate placements. Each update asks
 * the base class whether anything may show, then refreshes every button's enabled state and
 * visibility before handing it input and a place on the stage. A left click comes back through
 * OnWidgetEvent and leaves as a script hook call.
 */
#include "script/ui/submenu_dwarf.h"

#include "foundation/core/state_archive.h"
#include "script/engine/engine_core.h"
#include "script/engine/game_state_core.h"

namespace {

// The animation stems of the save, load and configuration buttons.
constexpr std::array<std::u16string_view, SubmenuDwarf::kButtons> kStems = {u"smsave", u"smload", u"smcfg"};

}  // namespace

SubmenuDwarf::SubmenuDwarf() {
    for (TAnimButton& button : buttons_) button.SetVisible(false);
    Reset();
}

void SubmenuDwarf::LoadGraphics() {
    for (int32_t i = 0; i < kButtons; ++i) LoadButton(Button(i), this, i, kStems[static_cast<size_t>(i)]);
    // Reset also wipes the placements, so SetButton has to come after the pictures are loaded.
    Reset();
}

void SubmenuDwarf::ReleaseGraphics() {
    for (TAnimButton& button : buttons_) ReleaseButton(button);
}

void SubmenuDwarf::Reset() {
    ClearDwarf();
    placements_.fill(TButtonPlacement());
    HideButtons();
}

void SubmenuDwarf::SetButton(int32_t index, int32_t align, int32_t x, int32_t y) {
    if (index < 0 || index >= kButtons) return;
    TButtonPlacement& placement = placements_[static_cast<size_t>(index)];
    placement.align = align;
    placement.x = x;
    placement.y = y;
    Place(index);
}

void SubmenuDwarf::PlaceAll() {
    for (int32_t i = 0; i < kButtons; ++i) Place(i);
}

void SubmenuDwarf::Place(int32_t index) {
    if (index < 0 || index >= kButtons) return;
    PlaceButton(Button(index), placements_[static_cast<size_t>(index)], FirstWindow());
}

void SubmenuDwarf::HideButtons() {
    for (TAnimButton& button : buttons_) button.SetVisible(false);
}

void SubmenuDwarf::Serialize(TStateArchive& archive) {
    {
        TSectionScope scope(archive, u"SubmenuDwarf");
        for (TButtonPlacement& placement : placements_) placement.Serialize(archive, u"X", u"Y");
    }
    // Only the code and offset are archived, so the screen positions must be worked out again from
    // window 0.
    if (archive.IsLoading()) PlaceAll();
}

// Record value 1 enables save and load, any other non-zero value only load, and 0 neither;
// configuration needs just SubmenuEnabled. Without a gCore all three are disabled.
bool SubmenuDwarf::IsButtonEnabled(int32_t index) {
    const gCore* core = GetGameStateCore();
    if (core == nullptr || !core->IsSubmenuEnabled()) return false;
    const int32_t record = core->GetRecordEnabled();
    switch (index) {
        case 0:
            return record == 1;
        case 1:
            return record != 0;
        default:
            return true;
    }
}

bool SubmenuDwarf::OnUpdate() {
    if (!TextButtonsMayShow()) {
        HideButtons();
        return true;
    }
    for (int32_t i = 0; i < kButtons; ++i) {
        TAnimButton& button = Button(i);
        SetButtonEnabled(button, IsButtonEnabled(i));
        button.SetVisible(GetAlign(i) != kHidden);
        RunButton(button);
    }
    return true;
}

void SubmenuDwarf::OnWidgetEvent(int32_t id, int32_t event, int32_t /*argument*/) {
    if (event != TWidget::kEventLeftClick) return;
    // The input is consumed even when there is no engine to call.
    if (TEngineCore* engine = GetEngineCore()) engine->CallHook(id + 1, 0, 0);
    ConsumeInput();
}
