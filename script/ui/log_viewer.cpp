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

constexpr DefaultPlacement kDefaults[LogViewDwarf::kPlacements] = {
    {0xFFFF, 0, 0}, {0x12, 24, -24}, {0x12, 24, 0}, {0x21, 24, 0}, {0x22, 24, 0}, {0x31, -24, 0},
};

// The groups' file stems and the states' suffixes, in the order of the animation table.
constexpr const char16_t* kStems[LogViewDwarf::kPlacements] = {u"lgon",   u"lgup",  u"lgdown",
                                                               u"lgskip", u"lgoff", u"lgvoice"};
constexpr const char16_t* kSuffixes[LogViewDwarf::kStates] = {u"", u"_on", u"_disable", u"_over"};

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

// The top-left point of a w x h button placed by the code against the backlog's area.
TPoint PlaceInBacklog(int32_t align, int32_t width, int32_t height) {
    const gGraphic* stage = Stage();
    const gDocLog* log = Backlog();
    if (stage == nullptr || log == nullptr) return TPoint(0, 0);
    return AlignPlacement(*stage, align, width, height, log->Area());
}

// Moves a widget, redrawing where it was and where it goes while it is on screen.
void MoveWidget(TWidget& widget, const TPoint& at) {
    const bool shown = widget.IsVisible();
    if (shown) widget.Invalidate();
    widget.SetPosition(at);
    if (shown) widget.Invalidate();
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

AnisObjEx* LogViewDwarf::LoadedState(int32_t group, int32_t state) {
    const size_t i = static_cast<size_t>(group * kStates + state);
    return loaded_[i] ? &animations_[i] : nullptr;
}

TPoint LogViewDwarf::GroupSize(int32_t group) const {
    TPoint size(0, 0);
    for (int32_t state = 0; state < kStates; ++state) {
        const size_t i = static_cast<size_t>(group * kStates + state);
        if (!loaded_[i]) continue;
        const TPoint own = animations_[i].GetSize();
        size.x = std::max(size.x, own.x);
        size.y = std::max(size.y, own.y);
    }
    return size;
}

void LogViewDwarf::LoadGraphics() {
    const TEngineSettings* settings = GetEngineSettings();
    const std::u16string folder = (settings ? settings->systemFolder : std::u16string(u"data")) + u"\\";
    for (int32_t group = 0; group < kPlacements; ++group) {
        for (int32_t state = 0; state < kStates; ++state) {
            const size_t i = static_cast<size_t>(group * kStates + state);
            loaded_[i] = animations_[i].Load(folder + kStems[group] + kSuffixes[state] + u".as");
        }
    }
    for (int32_t id = 0; id < kButtons; ++id) {
        const TPoint size = GroupSize(id);
        TCompositeWidget& button = buttons_[static_cast<size_t>(id)];
        button.SetupWithImages(nullptr, this, id, kButtonDepth, 0, 0, size.x, size.y, LoadedState(id, 0),
                               LoadedState(id, 1), LoadedState(id, 2), LoadedState(id, 3));
        button.SetImagePlacement(TCompositeWidget::kImagesAtWidget);
        button.SetVisible(false);
    }
    Reset();
}

void LogViewDwarf::ReleaseGraphics() {
    voiceButtons_.clear();
    for (TCompositeWidget& button : buttons_) button.SetVisible(false);
    for (AnisObjEx& animation : animations_) {
        animation.Dismiss();
        animation.ClearCommands();
    }
    loaded_.fill(false);
}

void LogViewDwarf::Reset() {
    ClearDwarf();
    autoScroll_ = 0;
    scroll_ = 0;
    for (size_t i = 0; i < placements_.size(); ++i)
        placements_[i] = Placement{kDefaults[i].align, kDefaults[i].x, kDefaults[i].y};
    HideButtons();
    voiceButtons_.clear();
    PlaceAll();
}

bool LogViewDwarf::CanOpen() const {
    const gDocLog* log = Backlog();
    return log != nullptr && log->Blend != 0 && log->DocNum > 0;
}

void LogViewDwarf::SetButton(int32_t index, int32_t align, int32_t x, int32_t y) {
    if (index < 0 || index >= kPlacements) return;
    placements_[static_cast<size_t>(index)] = Placement{align, x, y};
    Place(index);
}

void LogViewDwarf::Place(int32_t index) {
    if (index < 0 || index >= kButtons) return;
    TCompositeWidget& button = buttons_[static_cast<size_t>(index)];
    const Placement& placement = placements_[static_cast<size_t>(index)];
    const TPoint size = button.GetSize();
    const TPoint at = PlaceInBacklog(placement.align, size.x, size.y);
    MoveWidget(button, TPoint(at.x + placement.x, at.y + placement.y));
}

void LogViewDwarf::PlaceAll() {
    for (int32_t i = 0; i < kButtons; ++i) Place(i);
}

TPoint LogViewDwarf::ButtonPosition(int32_t index) const {
    return buttons_[Index(index) % kButtons].GetPosition();
}

void LogViewDwarf::HideButtons() {
    for (TCompositeWidget& button : buttons_) button.SetVisible(false);
    for (const auto& voice : voiceButtons_) voice->SetVisible(false);
}

void LogViewDwarf::UpdateVisibility() {
    const bool open = LogViewOpen();
    for (int32_t i = 0; i < kButtons; ++i) {
        const bool placed = placements_[static_cast<size_t>(i)].align != kHidden;
        buttons_[static_cast<size_t>(i)].SetVisible(placed && (i == kOpen ? !open : open));
    }
    const bool voices = open && placements_[kVoice].align != kHidden;
    for (const auto& voice : voiceButtons_) voice->SetVisible(voices);
}

void LogViewDwarf::RebuildVoiceButtons() {
    voiceButtons_.clear();
    const gDocLog* log = Backlog();
    if (log == nullptr) return;
    const Placement& placement = placements_[kVoice];
    const TPoint size = GroupSize(kVoice);
    int32_t id = kVoice;
    for (const TVoiceMarker& mark : log->VoiceMarkers()) {
        auto button = std::make_unique<TAnimButton>();
        button->SetName(mark.text);
        std::array<TGraphicObject*, kStates> images{};
        for (int32_t state = 0; state < kStates; ++state) {
            const AnisObjEx* source = LoadedState(kVoice, state);
            if (source == nullptr) continue;
            button->Animation(state).CopyExState(*source);
            images[static_cast<size_t>(state)] = &button->Animation(state);
        }
        button->SetupWithImages(nullptr, this, id++, kButtonDepth, 0, 0, size.x, size.y, images[0], images[1],
                                images[2], images[3]);
        button->SetImagePlacement(TCompositeWidget::kImagesAtWidget);
        button->SetVisible(false);
        // Placement 3 in a nibble follows the mark: the pen position where the voice stood.
        TPoint at = PlaceInBacklog(placement.align, size.x, size.y);
        if ((placement.align & 0xF) == 3) at.x = log->AreaLeft() + mark.x;
        if ((placement.align & 0xF0) == 0x30) at.y = log->AreaTop() + mark.y;
        button->SetPosition(at.x + placement.x, at.y + placement.y);
        voiceButtons_.push_back(std::move(button));
    }
}

void LogViewDwarf::ReplayVoice(size_t index) {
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
        case kOpen:
        case kUp:
            scroll_ = -1;
            break;
        case kDown:
            scroll_ = 1;
            break;
        case kSkip:
            autoScroll_ = 1;
            break;
        case kClose:
            if (gDoc* doc = GetDoc()) doc->LeaveLogView();
            break;
        default:
            if (id >= kVoice) ReplayVoice(static_cast<size_t>(id - kVoice));
            break;
    }
    if (TInputManager* input = GetEngineInput()) input->Reset();
}

void LogViewDwarf::AddToInterfaceLayer() {
    gGraphic* stage = Stage();
    if (stage == nullptr) return;
    for (TCompositeWidget& button : buttons_) stage->AddBackTo(kInterfaceLayer, &button);
    for (const auto& voice : voiceButtons_) stage->AddBackTo(kInterfaceLayer, voice.get());
}

bool LogViewDwarf::OnUpdate() {
    const gCore* core = GetGameStateCore();
    const gDocFrame* first = FirstWindow();
    TInputManager* input = GetEngineInput();
    gDoc* doc = GetDoc();
    if ((core != nullptr && core->IsSuspendedExcept(gCore::kReasonBacklog)) || first == nullptr ||
        first->GetShownBlend() <= 0 || input == nullptr || doc == nullptr) {
        HideButtons();
        return true;
    }
    const TEngineSettings* settings = GetEngineSettings();
    const uint32_t decide = settings ? settings->decideMask : 0;
    const auto released = [input] { return input->GetCombined().ReleasedBits(); };

    // The wheel forward (positive notches) and the log-back key page back; the wheel backward and
    // the forward key page forward.
    scroll_ = 0;
    if (input->GetWheel() < 0) scroll_ = 1;
    if (input->GetWheel() > 0) scroll_ = -1;
    if ((released() & kLogBackBit) != 0) scroll_ = -1;
    if ((released() & kLogForwardBit) != 0) scroll_ = 1;
    if (autoScroll_ != 0) {
        if (scroll_ == 0 && (released() & (decide | gCore::kCancelMask)) == 0) {
            scroll_ = autoScroll_;
        } else {
            autoScroll_ = 0;
            scroll_ = 0;
        }
    }

    UpdateVisibility();
    for (TCompositeWidget& button : buttons_) button.OnInput(*input);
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
                autoScroll_ = 0;
            } else {
                PlaceAll();
                RebuildVoiceButtons();
            }
        }
    }

    UpdateVisibility();
    AddToInterfaceLayer();
    return true;
}

void LogViewDwarf::Serialize(TStateArchive& archive) {
    TSectionScope scope(archive, u"LogViewDwarf");
    for (int32_t i = 0; i < kPlacements; ++i) {
        Placement& placement = placements_[static_cast<size_t>(i)];
        archive.SerializeInt(u"Align", placement.align);
        archive.SerializeS16AsInt(u"Offset X", placement.x);
        archive.SerializeS16AsInt(u"Offset Y", placement.y);
        if (archive.IsLoading()) Place(i);
    }
}
