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
    TEngineCore* engine = GetEngineCore();
    const gCore* core = engine ? engine->GetCore() : nullptr;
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

void SerializePlacement(TStateArchive& archive, const char16_t* section, int32_t& align, int32_t& x,
                        int32_t& y) {
    TSectionScope scope(archive, section);
    archive.SerializeInt(u"Align", align);
    archive.SerializeS16AsInt(u"X", x);
    archive.SerializeS16AsInt(u"Y", y);
}

}  // namespace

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

TPoint TButtonBarDwarf::PlaceAgainst(const gDocFrame* window, int32_t align, int32_t w, int32_t h, int32_t x,
                                     int32_t y) {
    TEngineCore* engine = GetEngineCore();
    const gGraphic* graphic = engine ? engine->GetGraphic() : nullptr;
    if (graphic == nullptr || window == nullptr) return TPoint(x, y);
    const TPoint at = AlignPlacement(*graphic, align, w, h, window->Area());
    return TPoint(at.x + x, at.y + y);
}

gDocFrame* TButtonBarDwarf::FirstWindow() {
    gDoc* doc = GetDoc();
    return doc ? doc->GetFrame(0) : nullptr;
}

// ---- TTextModeDwarf ----

void TTextModeDwarf::Reset() {
    ClearDwarf();
    align_ = kHidden;
    x_ = 0;
    y_ = 0;
    HideButtons();
}

void TTextModeDwarf::SetPlacement(int32_t align, int32_t x, int32_t y) {
    align_ = align;
    x_ = x;
    y_ = y;
    Place();
}

void TTextModeDwarf::Place() {
    position_ = PlaceAgainst(FirstWindow(), align_, 0, 0, x_, y_);
}

void TTextModeDwarf::Serialize(TStateArchive& archive) {
    SerializePlacement(archive, SectionName(), align_, x_, y_);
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
    TEngineCore* engine = GetEngineCore();
    TEngineSettings* settings = GetEngineSettings();
    if (settings != nullptr) settings->status.skipMessage = false;
    TInputManager* input = engine ? engine->GetInputManager() : nullptr;
    const uint32_t decide = settings ? settings->decideMask : 0;
    if (input == nullptr || (input->GetCombined().HeldBits() & decide) == 0) {
        stopRequested_ = false;
        if (input != nullptr) input->Reset();
    }
    if (gCore* core = engine ? engine->GetCore() : nullptr) core->RequestPresent();
    return true;
}

// ---- TextOffDwarf ----

void TextOffDwarf::Reset() {
    ClearDwarf();
    align_ = kHidden;
    x_ = 0;
    y_ = 0;
    textHidden_ = false;
}

void TextOffDwarf::SetPlacement(int32_t align, int32_t x, int32_t y) {
    align_ = align;
    x_ = x;
    y_ = y;
    Place();
}

void TextOffDwarf::Place() {
    position_ = PlaceAgainst(FirstWindow(), align_, 0, 0, x_, y_);
}

bool TextOffDwarf::IsTextShown() const {
    const gDocFrame* first = FirstWindow();
    return first != nullptr && first->Blend != 0;
}

void TextOffDwarf::HideText() {
    if (!IsTextShown()) return;
    textHidden_ = true;
    if (gDoc* doc = GetDoc()) doc->ShowWindows(false);
    TEngineCore* engine = GetEngineCore();
    if (gCore* core = engine ? engine->GetCore() : nullptr) core->Suspend(gCore::kReasonTextHidden);
    InvalidateScreen();
}

void TextOffDwarf::ShowText() {
    if (!textHidden_) return;
    textHidden_ = false;
    if (gDoc* doc = GetDoc()) doc->ShowWindows(true);
    TEngineCore* engine = GetEngineCore();
    if (gCore* core = engine ? engine->GetCore() : nullptr) core->Resume(gCore::kReasonTextHidden);
    InvalidateScreen();
}

void TextOffDwarf::Serialize(TStateArchive& archive) {
    SerializePlacement(archive, u"TextOffDwarf", align_, x_, y_);
    if (archive.IsLoading()) Place();
}
