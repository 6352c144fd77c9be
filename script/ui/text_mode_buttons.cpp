/*
 * Places, feeds and draws the buttons that stand beside message window 0, and switches the text
 * modes they control. The shared base loads pictures, positions a button against the window and
 * gives it its turn in a frame; the mode classes choose which button shows and what a click
 * changes. Auto and skip write their flags straight into the engine settings, which each update
 * reads back to pick the normal or stop button. Hiding the text instead suspends the game under
 * its own reason, so that Dwarf has to keep updating through its own suspension.
 */
#include "script/ui/text_mode_buttons.h"

#include <algorithm>
#include <string>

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

// The layer of the user-interface Dwarfs, the topmost.
constexpr int32_t kInterfaceLayer = 255;
// The animation files of a button's states, in the order normal, pressed, disabled, hover.
constexpr std::array<std::u16string_view, TAnimButton::kAnimations> kStateSuffixes = {u"", u"_on",
                                                                                      u"_disable", u"_over"};

void InvalidateScreen() {
    TEngineCore* engine = GetEngineCore();
    if (gGraphic* graphic = engine ? engine->GetGraphic() : nullptr) graphic->Invalidate();
}

// The point lies in the rectangle (0, 0, w, h) of the screen.
bool OnScreen(TPoint point, TPoint screen) {
    // The right and bottom edges are outside: on an 800 by 600 screen (799, 599) is in and (800,
    // 0) is not.
    return point.x >= 0 && point.y >= 0 && point.x < screen.x && point.y < screen.y;
}

gGraphic* Stage() {
    TEngineCore* engine = GetEngineCore();
    return engine ? engine->GetGraphic() : nullptr;
}

}  // namespace

// ---- TButtonPlacement ----

void TButtonPlacement::Set(int32_t code, int32_t dx, int32_t dy, const gDocFrame* window, TPoint size) {
    align = code;
    x = dx;
    y = dy;
    Place(window, size);
}

void TButtonPlacement::Place(const gDocFrame* window, TPoint size) {
    const gGraphic* graphic = Stage();
    // The offset alone stands as the position when there is no stage or window to align against.
    // Otherwise it is added to the aligned point: (100, 400) with offset (5, -3) gives (105, 397).
    position = TPoint(x, y);
    if (graphic == nullptr || window == nullptr) return;
    const TPoint at = AlignPlacement(*graphic, align, size.x, size.y, window->Area());
    position = TPoint(at.x + x, at.y + y);
}

// The computed position is not archived, so the owner has to call Place again after loading.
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
    // The flags are cleared after ResetDwarf, so whatever it leaves in them does not matter here.
    ResetDwarf();
    blocksThread_ = false;
    startPending_ = false;
    deleteWhenFinished_ = false;
}

gDocFrame* TButtonBarDwarf::FirstWindow() {
    gDoc* doc = GetDoc();
    return doc ? doc->GetFrame(0) : nullptr;
}

// A missing gCore or document manager does not by itself forbid the buttons, but a missing window
// 0 does. The window must also have a shown blend above 0, so a fully transparent window takes its
// buttons with it.
bool TButtonBarDwarf::TextButtonsMayShow() {
    const gCore* core = GetGameStateCore();
    if (core != nullptr && core->IsSuspended()) return false;
    const gDoc* doc = GetDoc();
    if (doc != nullptr && doc->IsLogViewOpen()) return false;
    const gDocFrame* first = FirstWindow();
    return first != nullptr && first->GetShownBlend() > 0;
}

void TButtonBarDwarf::LoadButton(TAnimButton& button, TWidgetListener* listener, int32_t id,
                                 std::u16string_view stem) {
    const TEngineSettings* settings = GetEngineSettings();
    const std::u16string folder = (settings ? settings->systemFolder : std::u16string(u"data")) + u"\\";
    // A state whose file fails to load keeps a null image and adds nothing to the size; the other
    // states still load.
    std::array<TGraphicObject*, TAnimButton::kAnimations> images{};
    TPoint size(0, 0);
    for (int i = 0; i < TAnimButton::kAnimations; ++i) {
        AnisObjEx& animation = button.Animation(i);
        if (!animation.Load(folder + std::u16string(stem) +
                            std::u16string(kStateSuffixes[static_cast<size_t>(i)]) + u".as"))
            continue;
        images[static_cast<size_t>(i)] = &animation;
        const TPoint state = animation.GetSize();
        // Width and height grow separately: states of 40 by 20 and 44 by 18 give a button of 44 by
        // 20. PlaceButton later aligns this box, so all states share one position.
        size = TPoint(std::max(size.x, state.x), std::max(size.y, state.y));
    }
    button.SetVisible(false);
    button.SetImagePlacement(TCompositeWidget::kImagesAtWidget);
    button.SetupWithImages(nullptr, listener, id, 1, 0, 0, size.x, size.y, images[0], images[1], images[2],
                           images[3]);
}

void TButtonBarDwarf::SetButtonEnabled(TAnimButton& button, bool enabled) {
    // This runs every frame for some buttons, so an unchanged state returns early and causes no
    // redraw.
    if (button.IsEnabled() == enabled) return;
    button.SetEnabled(enabled);
    if (button.IsVisible()) button.Invalidate();
}

void TButtonBarDwarf::ReleaseButton(TAnimButton& button) {
    button.SetVisible(false);
    // The button lets go of its image pointers before the animations behind them are dismissed, so
    // it does not keep pointing at released pictures.
    button.SetImages(nullptr, nullptr, nullptr, nullptr);
    for (int i = 0; i < TAnimButton::kAnimations; ++i) {
        button.Animation(i).Dismiss();
        button.Animation(i).ClearCommands();
    }
}

void TButtonBarDwarf::PlaceButton(TAnimButton& button, TButtonPlacement& placement, const gDocFrame* window) {
    // The button's size must be known by now, which is why graphics are loaded before placing. The
    // window's area is read only at this moment; a window that moves later needs another call.
    placement.Place(window, button.GetSize());
    const bool visible = button.IsVisible();
    // The first redraw covers the old position and the second the new one. Dropping the first
    // would leave the old picture behind, dropping the second would leave the new spot undrawn.
    if (visible) button.Invalidate();
    button.SetPosition(placement.position.x, placement.position.y);
    if (visible) button.Invalidate();
}

void TButtonBarDwarf::RunButton(TAnimButton& button) {
    // Input comes before drawing, so a change of look caused by the pointer can appear in the same
    // frame.
    if (const TInputManager* input = GetEngineInput()) button.OnInput(*input);
    if (gGraphic* stage = Stage()) stage->AddBackTo(kInterfaceLayer, &button);
}

void TButtonBarDwarf::ConsumeInput() {
    if (TInputManager* input = GetEngineInput()) input->Reset();
}

// ---- TTextModeDwarf ----

TTextModeDwarf::TTextModeDwarf(int32_t buttonCount) : buttonCount_(buttonCount) {
    for (TAnimButton& button : buttons_) button.SetVisible(false);
}

void TTextModeDwarf::LoadGraphics() {
    for (int32_t id = 0; id < buttonCount_; ++id) {
        // The stop button's suffix comes before the state suffix: stem "txauto" gives
        // "txauto_stop_on.as" for its pressed picture.
        const std::u16string stem = std::u16string(FileStem()) + (id == kStopButton ? u"_stop" : u"");
        LoadButton(Button(id), this, id, stem);
    }
    // The virtual Reset runs here, so a derived class also clears its own state, and any placement
    // set before loading is lost.
    Reset();
}

void TTextModeDwarf::ReleaseGraphics() {
    for (TAnimButton& button : buttons_) ReleaseButton(button);
}

void TTextModeDwarf::Reset() {
    ClearDwarf();
    placement_ = TButtonPlacement();
    HideButtons();
}

void TTextModeDwarf::SetPlacement(int32_t align, int32_t x, int32_t y) {
    placement_.align = align;
    placement_.x = x;
    placement_.y = y;
    Place();
}

void TTextModeDwarf::Place() {
    // Both buttons share one placement, but each is aligned with its own size. The position kept
    // in placement_ is therefore that of the last button placed.
    for (int32_t id = 0; id < buttonCount_; ++id) PlaceButton(Button(id), placement_, FirstWindow());
}

void TTextModeDwarf::HideButtons() {
    for (TAnimButton& button : buttons_) button.SetVisible(false);
}

void TTextModeDwarf::Serialize(TStateArchive& archive) {
    {
        TSectionScope scope(archive, SectionName());
        placement_.Serialize(archive, u"X", u"Y");
    }
    if (archive.IsLoading()) Place();
}

void TTextModeDwarf::OnWidgetEvent(int32_t id, int32_t event, int32_t /*argument*/) {
    if (event != TWidget::kEventLeftClick) return;
    // The action runs first and the input is dropped afterwards, so Dwarfs updated later in the
    // frame do not react to the same click.
    OnClick(id);
    ConsumeInput();
}

bool TTextModeDwarf::ShowModeButton(int32_t shown) {
    if (!TextButtonsMayShow()) {
        HideButtons();
        return false;
    }
    // Only the other button is hidden here; the caller still decides whether the chosen one
    // becomes visible, since that depends on its placement code.
    Button(shown == kStopButton ? kNormalButton : kStopButton).SetVisible(false);
    return true;
}

// ---- TextAutoDwarf ----

bool TextAutoDwarf::OnUpdate() {
    const TEngineSettings* settings = GetEngineSettings();
    // The button shown is the one that would change the current mode. Without settings the mode
    // counts as off.
    const int32_t shown = settings != nullptr && settings->status.autoText ? kStopButton : kNormalButton;
    if (!ShowModeButton(shown)) return true;
    TAnimButton& button = Button(shown);
    // Without a placement the button is neither drawn nor clickable.
    if (GetAlign() == kHidden) {
        button.SetVisible(false);
        return true;
    }
    button.SetVisible(true);
    RunButton(button);
    return true;
}

void TextAutoDwarf::OnClick(int32_t id) {
    if (TEngineSettings* settings = GetEngineSettings()) settings->status.autoText = id == kNormalButton;
}

// ---- TextSkipDwarf ----

void TextSkipDwarf::Reset() {
    TTextModeDwarf::Reset();
    stopRequested_ = false;
}

void TextSkipDwarf::RequestStop() {
    const TEngineSettings* settings = GetEngineSettings();
    // Only the request is noted here; the settings flag changes in OnUpdate, which also watches
    // for the button being let go.
    if (settings != nullptr && settings->status.skipMessage && !stopRequested_) stopRequested_ = true;
}

bool TextSkipDwarf::OnUpdate() {
    if (!TextButtonsMayShow()) {
        HideButtons();
        return true;
    }
    TEngineSettings* settings = GetEngineSettings();
    if (stopRequested_) {
        // The flag is cleared again on every update while the stop is pending, so skipping stays
        // off until the button is released.
        if (settings != nullptr) settings->status.skipMessage = false;
        TInputManager* input = GetEngineInput();
        // Without settings the mask is 0, no button counts as held, and the stop ends on this
        // update.
        const uint32_t decide = settings ? settings->decideMask : 0;
        if (input == nullptr || (input->GetCombined().HeldBits() & decide) == 0) {
            stopRequested_ = false;
            if (input != nullptr) input->Reset();
        }
        if (gCore* core = GetGameStateCore()) core->RequestPresent();
        // Returning here keeps the buttons from being fed input or drawn while the press that
        // stopped the skipping is still down.
        return true;
    }
    const int32_t shown = settings != nullptr && settings->status.skipMessage ? kStopButton : kNormalButton;
    // The result can be ignored because TextButtonsMayShow was already checked above; the call
    // serves to hide the other button.
    ShowModeButton(shown);
    TAnimButton& button = Button(shown);
    button.SetVisible(GetAlign() != kHidden);
    const gCore* core = GetGameStateCore();
    SetButtonEnabled(button, core == nullptr || !core->IsSkipSuspended());
    RunButton(button);
    return true;
}

void TextSkipDwarf::OnClick(int32_t id) {
    if (TEngineSettings* settings = GetEngineSettings()) settings->status.skipMessage = id == kNormalButton;
}

// ---- TextOffDwarf ----

TextOffDwarf::TextOffDwarf() : TTextModeDwarf(1) {}

void TextOffDwarf::OnClick(int32_t id) {
    if (id != kNormalButton) return;
    HideText();
    mode_ = kModeButton;
}

bool TextOffDwarf::MayShowAgain(TPoint pointer, uint32_t released) const {
    // After a button or key hid the text, a release of any button brings it back, wherever the
    // pointer is.
    if (mode_ == kModeButton) return released != 0;
    TEngineCore* engine = GetEngineCore();
    const gGraphic* stage = Stage();
    // Without an engine or stage the pointer cannot be judged, so the text is allowed back and not
    // left hidden.
    if (engine == nullptr || stage == nullptr) return true;
    const TPoint screen = stage->GetSize();
    // The current screen mode picks the rule, not the stored mode. At height 600 in full screen
    // the text stays hidden on row 599 and returns from row 598 upwards.
    if (engine->IsFullScreen()) return pointer.y < screen.y - 1;
    return OnScreen(pointer, screen);
}

bool TextOffDwarf::OnUpdate() {
    TAnimButton& button = Button(kNormalButton);
    const gCore* core = GetGameStateCore();
    // The text-hidden reason is left out of this test. Counting it would stop this update as soon
    // as the text was hidden, and nothing here could bring it back.
    if (core != nullptr && core->IsSuspendedExcept(gCore::kReasonTextHidden)) {
        button.SetVisible(false);
        return true;
    }
    TInputManager* input = GetEngineInput();
    const TEngineSettings* settings = GetEngineSettings();
    const platform::Point cursor = input ? input->GetMousePos() : platform::Point{0, 0};
    const TPoint pointer(cursor.x, cursor.y);
    const uint32_t released = input ? input->GetCombined().ReleasedBits() : 0;
    if (IsTextShown() && !IsHidden()) {
        // Without settings only the key trigger is active, with the default mask below.
        const int32_t trigger = settings ? settings->status.textOff : 4;
        const uint32_t hideKeys = settings ? settings->hideTextKeyMask : 0x200;
        TEngineCore* engine = GetEngineCore();
        const gGraphic* stage = Stage();
        const TPoint screen = stage ? stage->GetSize() : TPoint(0, 0);
        const bool fullScreen = engine != nullptr && engine->IsFullScreen();
        // The triggers form one chain, so at most one fires per update and the stored mode matches
        // what hid the text. The button gets the input only when none fired.
        if ((trigger & 1) != 0 && fullScreen && pointer.y >= screen.y - 1) {
            HideText();
            mode_ = kModeBottomRow;
        } else if ((trigger & 2) != 0 && !fullScreen && !OnScreen(pointer, screen)) {
            HideText();
            mode_ = kModeOutside;
        } else if ((trigger & 4) != 0 && (released & hideKeys) != 0) {
            HideText();
            mode_ = kModeButton;
        } else if (input != nullptr) {
            button.OnInput(*input);
        }
    } else if (IsHidden() && MayShowAgain(pointer, released)) {
        // The release that brought the text back is consumed so it does not also advance the text,
        // and the button is placed again in case the window's area changed meanwhile.
        ShowText();
        ConsumeInput();
        Place();
    }
    const gDocFrame* first = FirstWindow();
    // The state is tested afresh because the steps above may have hidden or shown the text; the
    // button then follows in the same update.
    if (IsTextShown() && !IsHidden() && first != nullptr && first->GetShownBlend() > 0) {
        button.SetVisible(true);
        // The button is added directly, not through RunButton, which would feed it the same input
        // a second time.
        if (gGraphic* stage = Stage()) stage->AddBackTo(kInterfaceLayer, &button);
    } else {
        button.SetVisible(false);
    }
    return true;
}

void TextOffDwarf::Reset() {
    TTextModeDwarf::Reset();
    // Only the flag is dropped. Showing the windows and resuming the clock belong to ShowText,
    // which does nothing once the flag is down.
    textHidden_ = false;
}

bool TextOffDwarf::IsTextShown() const {
    const gDocFrame* first = FirstWindow();
    // This reads the window's own Blend, not the shown blend used for drawing, so callers also
    // check IsHidden to tell whether the text is really on view.
    return first != nullptr && first->Blend != 0;
}

void TextOffDwarf::HideText() {
    if (!IsTextShown()) return;
    // The flag records that the suspension below came from this Dwarf, so ShowText can undo
    // exactly that one.
    textHidden_ = true;
    if (gDoc* doc = GetDoc()) doc->ShowWindows(false);
    if (gCore* core = GetGameStateCore()) core->Suspend(gCore::kReasonTextHidden);
    InvalidateScreen();
}

void TextOffDwarf::ShowText() {
    // Without this guard a stray call would show windows and resume a suspension that this Dwarf
    // had not made.
    if (!textHidden_) return;
    textHidden_ = false;
    if (gDoc* doc = GetDoc()) doc->ShowWindows(true);
    if (gCore* core = GetGameStateCore()) core->Resume(gCore::kReasonTextHidden);
    InvalidateScreen();
}
