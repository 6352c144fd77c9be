/*
 * Drives the player's way through the message backlog, one step of OnUpdate a frame. Wheel, keys
 * and automatic scrolling are folded into scroll_, the buttons may then overwrite it through
 * OnWidgetEvent, and the result opens, pages or closes the log view. Whether the view is open is
 * known to gDoc alone and is asked for anew each time. The voice buttons belong to one shown page,
 * so they are built again after an opening or a page step.
 */
#include "script/ui/log_viewer.h"

#include <algorithm>
#include <string>

#include "foundation/core/state_archive.h"
#include "foundation/core/utilities.h"
#include "graphics/stage/graphic_layer_manager.h"
#include "graphics/stage/sprite_state.h"
#include "script/engine/engine_core.h"
#include "script/engine/engine_settings.h"
#include "script/engine/game_state_core.h"
#include "script/messages/backlog.h"
#include "script/messages/document_manager.h"
#include "script/messages/message_window.h"
#include "sound_input/input/input_manager.h"
#include "sound_input/sound/audio_manager.h"

namespace {

constexpr int32_t kInterfaceLayer = 255;
constexpr int32_t kButtonDepth = 1;

struct DefaultPlacement {
    int32_t align, x, y;
};

// Entry i goes to placement i, so the order must stay that of kOpen to kVoice. The last entry,
// 0x31, has 3 in its high nibble: voice buttons take their mark's height and stand 24 to the left
// of the aligned x.
constexpr DefaultPlacement kDefaults[LogViewDwarf::kPlacements] = {
    {0xFFFF, 0, 0}, {0x12, 24, -24}, {0x12, 24, 0}, {0x21, 24, 0}, {0x22, 24, 0}, {0x31, -24, 0},
};

// The animations' file stems: the five buttons, then the voice buttons.
constexpr const char16_t* kStems[LogViewDwarf::kPlacements] = {u"lgon",   u"lgup",  u"lgdown",
                                                               u"lgskip", u"lgoff", u"lgvoice"};

gDocLog* Backlog() {
    gDoc* doc = GetDoc();
    return doc ? doc->GetLog() : nullptr;
}

bool LogViewOpen() {
    const gDoc* doc = GetDoc();
    return doc != nullptr && doc->IsLogViewOpen();
}

gGraphic* Stage() {
    TEngineCore* engine = GetEngineCore();
    return engine ? engine->GetGraphic() : nullptr;
}

}  // namespace

LogViewDwarf::LogViewDwarf() {
    Reset();
}

LogViewDwarf::~LogViewDwarf() = default;

void LogViewDwarf::Finish() {
    gDoc* doc = GetDoc();
    if (doc != nullptr && doc->IsLogViewOpen()) doc->LeaveLogView();
}

void LogViewDwarf::LoadGraphics() {
    for (int32_t id = 0; id < kButtons; ++id)
        LoadButton(buttons_[static_cast<size_t>(id)], this, id, kStems[id]);
    LoadButton(voiceTemplate_, this, kVoice, kStems[kVoice]);
    Reset();
}

void LogViewDwarf::ReleaseGraphics() {
    // The voice buttons go before the template their animations were copied from.
    voiceButtons_.clear();
    for (TAnimButton& button : buttons_) ReleaseButton(button);
    ReleaseButton(voiceTemplate_);
}

void LogViewDwarf::Reset() {
    ClearDwarf();
    autoScroll_ = 0;
    scroll_ = 0;
    for (size_t i = 0; i < placements_.size(); ++i)
        placements_[i] = TButtonPlacement{kDefaults[i].align, kDefaults[i].x, kDefaults[i].y, TPoint()};
    HideButtons();
    voiceButtons_.clear();
    // Placed last, so that the buttons' positions follow the defaults just restored.
    PlaceAll();
}

bool LogViewDwarf::CanOpen() const {
    const gDocLog* log = Backlog();
    return log != nullptr && log->Blend != 0 && log->DocNum > 0;
}

void LogViewDwarf::SetButton(int32_t index, int32_t align, int32_t x, int32_t y) {
    if (index < 0 || index >= kPlacements) return;
    placements_[static_cast<size_t>(index)] = TButtonPlacement{align, x, y, TPoint()};
    // Index 5 is only stored: Place returns for it, and the voice buttons pick the new placement
    // up at their next rebuild.
    Place(index);
}

void LogViewDwarf::Place(int32_t index) {
    if (index < 0 || index >= kButtons) return;
    PlaceButton(buttons_[static_cast<size_t>(index)], placements_[static_cast<size_t>(index)], Backlog());
}

void LogViewDwarf::PlaceAll() {
    for (int32_t i = 0; i < kButtons; ++i) Place(i);
}

TPoint LogViewDwarf::ButtonPosition(int32_t index) const {
    // Index answers 0 for anything outside 0-5, and the remainder also turns 5, the voice
    // placement, into 0, since there are only five buttons.
    return buttons_[Index(index) % kButtons].GetPosition();
}

void LogViewDwarf::HideButtons() {
    for (TAnimButton& button : buttons_) button.SetVisible(false);
    for (const auto& voice : voiceButtons_) voice->SetVisible(false);
}

void LogViewDwarf::UpdateVisibility() {
    const bool open = LogViewOpen();
    for (int32_t i = 0; i < kButtons; ++i) {
        const bool placed = placements_[static_cast<size_t>(i)].align != kHidden;
        // The open button shows exactly when the others do not: with the view closed only index 0
        // can be visible, with it open only 1-4.
        buttons_[static_cast<size_t>(i)].SetVisible(placed && (i == kOpen ? !open : open));
    }
    const bool voices = open && placements_[kVoice].align != kHidden;
    for (const auto& voice : voiceButtons_) voice->SetVisible(voices);
}

void LogViewDwarf::RebuildVoiceButtons() {
    // Cleared before the checks, so a missing backlog or stage leaves no buttons of an earlier
    // page behind.
    voiceButtons_.clear();
    const gDocLog* log = Backlog();
    const gGraphic* stage = Stage();
    if (log == nullptr || stage == nullptr) return;
    const TButtonPlacement& placement = placements_[kVoice];
    const TPoint size = voiceTemplate_.GetSize();
    int32_t id = kVoice;
    for (const TVoiceMarker& mark : log->VoiceMarkers()) {
        // Held on the heap because the button is given pointers to its own animations below.
        // Moving the unique_ptr into the list leaves the button, and so those pointers, in place.
        auto button = std::make_unique<TAnimButton>();
        button->SetName(mark.text);
        // The states whose animation loaded (the template's images); the others stay null.
        std::array<TGraphicObject*, TAnimButton::kAnimations> images{};
        for (int state = 0; state < TAnimButton::kAnimations; ++state) {
            if (voiceTemplate_.GetImage(0, state) == nullptr) continue;
            button->Animation(state).CopyExState(voiceTemplate_.Animation(state));
            images[static_cast<size_t>(state)] = &button->Animation(state);
        }
        // The ids run in step with the list's indices: the third mark gets id 7, and OnWidgetEvent
        // gets back to index 2 by taking kVoice off.
        button->SetupWithImages(nullptr, this, id++, kButtonDepth, 0, 0, size.x, size.y, images[0], images[1],
                                images[2], images[3]);
        button->SetImagePlacement(TCompositeWidget::kImagesAtWidget);
        // Hidden until the UpdateVisibility at the end of OnUpdate shows it.
        button->SetVisible(false);
        // Placement 3 in a nibble follows the mark: the pen position where the voice stood.
        TPoint at = AlignPlacement(*stage, placement.align, size.x, size.y, log->Area());
        if ((placement.align & 0xF) == 3) at.x = log->AreaLeft() + mark.x;
        // With the default 0x31 only this line applies: an area top of 50 and a mark at y 120 give
        // 170, while x keeps its aligned value.
        if ((placement.align & 0xF0) == 0x30) at.y = log->AreaTop() + mark.y;
        button->SetPosition(at.x + placement.x, at.y + placement.y);
        voiceButtons_.push_back(std::move(button));
    }
}

void LogViewDwarf::ReplayVoice(size_t index) {
    // Whatever id lies at or above kVoice ends up here, so the index is checked against the
    // present list.
    if (index >= voiceButtons_.size()) return;
    const std::u16string name = voiceButtons_[index]->GetName();
    // The name comes from the recorded text (a save included): it plays only from inside the
    // game's folders.
    if (!IsContainedDataName(name)) return;
    gMusic* music = GetMusic();
    gSe* voice = music ? music->GetVoiceChannel() : nullptr;
    if (voice == nullptr || !voice->SetName(name, true)) return;
    voice->Play(false);
}

void LogViewDwarf::OnWidgetEvent(int32_t id, int32_t event, int32_t /*argument*/) {
    if (event != TWidget::kEventLeftClick) return;
    switch (id) {
        // Open and up share one action: a step back opens the view while it is closed and pages it
        // while it is open.
        case kOpen:
        case kUp:
            scroll_ = -1;
            break;
        case kDown:
            scroll_ = 1;
            break;
        case kSkip:
            // Works from the next frame on, because OnUpdate has applied autoScroll_ before it
            // feeds the buttons.
            autoScroll_ = 1;
            break;
        case kClose:
            if (gDoc* doc = GetDoc()) doc->LeaveLogView();
            break;
        default:
            if (id >= kVoice) ReplayVoice(static_cast<size_t>(id - kVoice));
            break;
    }
    ConsumeInput();
}

void LogViewDwarf::AddToInterfaceLayer() {
    gGraphic* stage = Stage();
    if (stage == nullptr) return;
    for (TAnimButton& button : buttons_) stage->AddBackTo(kInterfaceLayer, &button);
    for (const auto& voice : voiceButtons_) stage->AddBackTo(kInterfaceLayer, voice.get());
}

bool LogViewDwarf::OnUpdate() {
    const gCore* core = GetGameStateCore();
    const gDocFrame* first = FirstWindow();
    TInputManager* input = GetEngineInput();
    gDoc* doc = GetDoc();
    // The open log view itself suspends the game state, so that one reason is left out of the
    // test. Without the exception the viewer would stop as soon as it opened.
    if ((core != nullptr && core->IsSuspendedExcept(gCore::kReasonBacklog)) || first == nullptr ||
        first->GetShownBlend() <= 0 || input == nullptr || doc == nullptr) {
        HideButtons();
        return true;
    }
    const TEngineSettings* settings = GetEngineSettings();
    const uint32_t decide = settings ? settings->decideMask : 0;
    // Asked afresh at each use, so that a test after input->Reset() does not go by releases noted
    // earlier in the frame.
    const auto released = [input] { return input->GetCombined().ReleasedBits(); };

    // The wheel forward (positive notches) and the log-back key page back; the wheel backward and
    // the forward key page forward.
    scroll_ = 0;
    // Later tests win: a key overrides the wheel, and forward overrides back when both keys are
    // let go in one frame.
    if (input->GetWheel() < 0) scroll_ = 1;
    if (input->GetWheel() > 0) scroll_ = -1;
    if ((released() & kLogBackBit) != 0) scroll_ = -1;
    if ((released() & kLogForwardBit) != 0) scroll_ = 1;
    // Automatic scrolling asks for one page forward each frame until the player does something. A
    // wheel turn or paging key only stops it, since the request is cleared too. A decide or cancel
    // release is left for the tests further down.
    if (autoScroll_ != 0) {
        if (scroll_ == 0 && (released() & (decide | gCore::kCancelMask)) == 0) {
            scroll_ = autoScroll_;
        } else {
            autoScroll_ = 0;
            scroll_ = 0;
        }
    }

    // Set before the input is handed out, so the buttons meet it as the view stands now.
    UpdateVisibility();
    for (TAnimButton& button : buttons_) button.OnInput(*input);
    // By index: a click replays a voice but never changes the list.
    for (size_t i = 0; i < voiceButtons_.size(); ++i) voiceButtons_[i]->OnInput(*input);

    if (!doc->IsLogViewOpen()) {
        if (CanOpen() && scroll_ < 0) {
            doc->EnterLogView();
            // Opening shows the newest page: it is the first step back.
            ++scroll_;
            PlaceAll();
            RebuildVoiceButtons();
        }
    } else {
        // Decide works as a step forward. The reset uses the release up, so the cancel test below
        // looks at fresh input.
        if ((released() & decide) != 0) {
            scroll_ = 1;
            input->Reset();
        }
        if ((released() & gCore::kCancelMask) != 0) {
            doc->LeaveLogView();
            input->Reset();
        }
        if (scroll_ < 0) {
            doc->ScrollLog(scroll_);
            PlaceAll();
            RebuildVoiceButtons();
        } else if (scroll_ > 0) {
            if (!doc->ScrollLog(scroll_)) {
                // The newest page was shown already: paging on closes the view.
                doc->LeaveLogView();
                // Left set, it would swallow the next request to open: stopping the automatic
                // scrolling also clears scroll_.
                autoScroll_ = 0;
            } else {
                PlaceAll();
                RebuildVoiceButtons();
            }
        }
    }

    // Repeated because the view may have opened or closed since, and newly built voice buttons are
    // still hidden.
    UpdateVisibility();
    AddToInterfaceLayer();
    return true;
}

// Only the placements are stored. The scroll request, the automatic scrolling and the voice
// buttons are not part of the section.
void LogViewDwarf::Serialize(TStateArchive& archive) {
    TSectionScope scope(archive, u"LogViewDwarf");
    for (int32_t i = 0; i < kPlacements; ++i) {
        placements_[static_cast<size_t>(i)].Serialize(archive, u"Offset X", u"Offset Y");
        if (archive.IsLoading()) Place(i);
    }
}
