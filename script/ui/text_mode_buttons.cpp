#include "script/ui/text_mode_buttons.h"

#include "foundation/core/state_archive.h"
#include "graphics/stage/graphic_layer_manager.h"
#include "graphics/stage/sprite_state.h"
#include "script/engine/engine_core.h"
#include "script/engine/engine_settings.h"
#include "script/engine/game_state_core.h"
#include "script/messages/document_manager.h"
#include "script/messages/message_window.h"
#include "sound_input/input/input_manager.h"

namespace {

// The buttons beside the windows show only while the game runs, window 0 is on screen and the log
// view is closed.
bool ButtonsMayShow() {
    const gCore* core = GetGameStateCore();
    if (core != nullptr && core->IsSuspended()) return false;
    const gDoc* doc = GetDoc();
    if (doc != nullptr && doc->IsLogViewOpen()) return false;
    const gDocFrame* first = TButtonBarDwarf::FirstWindow();
    return first != nullptr && first->GetShownBlend() > 0;
}

void InvalidateScreen() {
    TEngineCore* engine = GetEngineCore();
    if (gGraphic* graphic = engine ? engine->GetGraphic() : nullptr) graphic->Invalidate();
}

}  // namespace

// ---- TButtonPlacement ----

void TButtonPlacement::Set(int32_t code, int32_t dx, int32_t dy, const gDocFrame* window) {
    align = code;
    x = dx;
    y = dy;
    Place(window);
}

void TButtonPlacement::Place(const gDocFrame* window) {
    TEngineCore* engine = GetEngineCore();
    const gGraphic* graphic = engine ? engine->GetGraphic() : nullptr;
    position = TPoint(x, y);
    if (graphic == nullptr || window == nullptr) return;
    // The button's size is 0 x 0 until its pictures are loaded.
    const TPoint at = AlignPlacement(*graphic, align, 0, 0, window->Area());
    position = TPoint(at.x + x, at.y + y);
}

void TButtonPlacement::Serialize(TStateArchive& archive, std::u16string_view xName,
                                 std::u16string_view yName) {
    archive.SerializeInt(u"Align", align);
    archive.SerializeS16AsInt(xName, x);
    archive.SerializeS16AsInt(yName, y);
}

// ---- TButtonBarDwarf ----

TButtonBarDwarf::TButtonBarDwarf() {
    ClearDwarf();
}

void TButtonBarDwarf::ClearDwarf() {
    ResetDwarf();
    blocksThread_ = false;
    startPending_ = false;
    deleteWhenFinished_ = false;
}

gDocFrame* TButtonBarDwarf::FirstWindow() {
    gDoc* doc = GetDoc();
    return doc ? doc->GetFrame(0) : nullptr;
}

// ---- TTextModeDwarf ----

void TTextModeDwarf::Reset() {
    ClearDwarf();
    placement_ = TButtonPlacement();
    HideButtons();
}

void TTextModeDwarf::SetPlacement(int32_t align, int32_t x, int32_t y) {
    placement_.Set(align, x, y, FirstWindow());
}

void TTextModeDwarf::Place() {
    placement_.Place(FirstWindow());
}

void TTextModeDwarf::Serialize(TStateArchive& archive) {
    {
        TSectionScope scope(archive, SectionName());
        placement_.Serialize(archive, u"X", u"Y");
    }
    if (archive.IsLoading()) Place();
}

// ---- TextSkipDwarf ----

void TextSkipDwarf::Reset() {
    TTextModeDwarf::Reset();
    stopRequested_ = false;
}

void TextSkipDwarf::RequestStop() {
    const TEngineSettings* settings = GetEngineSettings();
    if (settings != nullptr && settings->status.skipMessage && !stopRequested_) stopRequested_ = true;
}

bool TextSkipDwarf::OnUpdate() {
    if (!ButtonsMayShow()) {
        HideButtons();
        return true;
    }
    if (!stopRequested_) return true;
    TEngineSettings* settings = GetEngineSettings();
    if (settings != nullptr) settings->status.skipMessage = false;
    TInputManager* input = GetEngineInput();
    const uint32_t decide = settings ? settings->decideMask : 0;
    if (input == nullptr || (input->GetCombined().HeldBits() & decide) == 0) {
        stopRequested_ = false;
        if (input != nullptr) input->Reset();
    }
    if (gCore* core = GetGameStateCore()) core->RequestPresent();
    return true;
}

// ---- TextOffDwarf ----

void TextOffDwarf::Reset() {
    TTextModeDwarf::Reset();
    textHidden_ = false;
}

bool TextOffDwarf::IsTextShown() const {
    const gDocFrame* first = FirstWindow();
    return first != nullptr && first->Blend != 0;
}

void TextOffDwarf::HideText() {
    if (!IsTextShown()) return;
    textHidden_ = true;
    if (gDoc* doc = GetDoc()) doc->ShowWindows(false);
    if (gCore* core = GetGameStateCore()) core->Suspend(gCore::kReasonTextHidden);
    InvalidateScreen();
}

void TextOffDwarf::ShowText() {
    if (!textHidden_) return;
    textHidden_ = false;
    if (gDoc* doc = GetDoc()) doc->ShowWindows(true);
    if (gCore* core = GetGameStateCore()) core->Resume(gCore::kReasonTextHidden);
    InvalidateScreen();
}
