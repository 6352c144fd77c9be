/*
 * Runs a vertical menu as a step machine: a request sets the step, and Update then advances that
 * step by one frame per call. The fades change opacity_, which Draw hands to the items. The input
 * step moves cursor_ by keys or pointer, swaps the items' normal and highlighted animations, and
 * leaves its result in choice_ before the step goes back to idle. The idle countdown set by a show
 * ends the input when nothing happens.
 */
#include "game/screens/title_menu_window.h"

#include "game/ui/game_input.h"
#include "script/engine/engine_core.h"
#include "script/vm/variable_memory.h"
#include "sound_input/input/input_manager.h"

namespace {

// Must stay 0: TGameWindow::IsIdle takes step 0 as ready for requests.
constexpr int kStepIdle = 0;
constexpr int kStepFadeIn = 1;
constexpr int kStepInput = 2;
constexpr int kStepFadeOut = 3;
constexpr int kStepEnd = 4;

constexpr float kFadeInStep = 0.1f;
constexpr float kFadeOutStep = 0.05f;
// One frame of the game's screens, for turning the show command's milliseconds into frames.
constexpr int32_t kFrameMs = 16;

constexpr MenuPlace kPlaces[TitleMenuWindow::kItemCount] = {{320, 298}, {320, 325}, {320, 352}, {320, 379}};

// Cursor -> target for up and down; with the album disabled the keys skip item 3.
constexpr int32_t kNavAlbum[TitleMenuWindow::kItemCount][2] = {{3, 1}, {0, 2}, {1, 3}, {2, 0}};
// Rows are the current item, columns up then down: from item 0 up gives 2, and from item 2 down
// gives 0.
constexpr int32_t kNavNoAlbum[TitleMenuWindow::kItemCount][2] = {{2, 1}, {0, 2}, {1, 0}, {2, 0}};

// Highlighted item i plays animation i, normal i + 4; the album item's normal one depends on the gate.
constexpr int32_t kNormalOffset = 4;
constexpr int32_t kAlbumEnabledAnimation = 7;
constexpr int32_t kAlbumDisabledAnimation = 11;

// The sounds of a decision: of the first two items; of the last two.
constexpr int32_t kSeDecideFirst = 0;
constexpr int32_t kSeDecideLast = 2;

bool ReadAlbumEnabled() {
    TEngineCore* engine = GetEngineCore();
    gMemory* memory = engine ? engine->GetMemory() : nullptr;
    return memory && memory->GetBool(u"@AlbumEnable", 0);
}

}  // namespace

// The gate is read here and kept, so a change of the variable while the window lives does not
// reach it.
TitleMenuWindow::TitleMenuWindow() : albumEnabled_(ReadAlbumEnabled()) {}

TitleMenuWindow::~TitleMenuWindow() = default;

bool TitleMenuWindow::Start() {
    offsetX_ = 0.0f;
    offsetY_ = 0.0f;
    items_.Make(kDefinitionName, kLayer);
    for (int32_t i = 0; i < kItemCount; ++i) ShowNormal(i);
    PlaceItems();
    return true;
}

void TitleMenuWindow::End() {
    items_.Free();
    TGameWindow::End();
}

bool TitleMenuWindow::RequestShow(int32_t time) {
    visible_ = true;
    // Whole frames: 1000 ms gives 62, and 0 to 15 ms gives 0, which ends the input on its first
    // frame.
    idleTime_ = time / kFrameMs;
    idleCountdown_ = idleTime_;
    SetStep(kStepFadeIn, 0);
    return true;
}

bool TitleMenuWindow::RequestRun() {
    if (GetStep() != kStepIdle) return false;
    choice_ = -1;
    SetStep(kStepInput, 0);
    return true;
}

bool TitleMenuWindow::RequestHide(bool end) {
    // Kept until the fade is over, when FadeOut picks the end step or the idle step by it.
    endAfterHide_ = end;
    SetStep(kStepFadeOut, 0);
    return true;
}

void TitleMenuWindow::Update() {
    switch (GetStep()) {
        case kStepFadeIn:
            FadeIn();
            break;
        case kStepInput:
            TakeInput();
            break;
        case kStepFadeOut:
            FadeOut();
            break;
        case kStepEnd:
            KillSelf();
            break;
        default:
            break;
    }
}

void TitleMenuWindow::Draw() {
    if (!visible_) return;
    PlaceItems();
    for (int32_t i = 0; i < kItemCount; ++i) {
        UiPart* item = items_.Get(i);
        if (!item) continue;
        item->SetOpacity(opacity_);
        item->Draw();
    }
}

void TitleMenuWindow::FadeIn() {
    switch (GetSubstep()) {
        case 0:
            for (int32_t i = 0; i < kItemCount; ++i) ShowNormal(i);
            visible_ = true;
            SetSubstep(1, 0);
            break;
        case 1:
            // Continues from the opacity the last fade left, so a show that interrupts a hide
            // brightens from there without a jump.
            opacity_ += kFadeInStep;
            if (opacity_ > 1.0f) {
                opacity_ = 1.0f;
                SetSubstep(2, 0);
            }
            ShowNormal(kAlbumItem);
            break;
        default:
            SetStep(kStepIdle, 0);
            break;
    }
}

void TitleMenuWindow::FadeOut() {
    if (GetSubstep() == 0) {
        opacity_ -= kFadeOutStep;
        if (opacity_ < 0.0f) {
            opacity_ = 0.0f;
            SetSubstep(1, 0);
        }
        return;
    }
    visible_ = false;
    SetStep(endAfterHide_ ? kStepEnd : kStepIdle, 0);
}

void TitleMenuWindow::TakeInput() {
    if (GetSubstep() == 0) {
        if (cursor_ >= 0) ShowHighlighted(cursor_);
        SetSubstep(1, 0);
        // The pointer's place is taken at once, even if the mouse does not move.
        if (TInputManager* input = GetInputManager()) input->ForceMouseActive();
    }
    if (GetSubstep() == 1) {
        if (InputFrame()) SetSubstep(2, 0);
        return;
    }
    SetStep(kStepIdle, 0);
}

bool TitleMenuWindow::InputFrame() {
    // Tested before the count goes down: a countdown of 2 lets two frames pass and times out on
    // the third.
    if (idleCountdown_ == 0) {
        choice_ = -1;
        return true;
    }
    CountIdleDown();
    // Saved before keys and pointer act, so the frame's net move is what counts: a key step from 1
    // to 2 that the pointer sets back to 1 makes no sound.
    previousCursor_ = cursor_;

    const PadRef& pad = *GetPad(0);
    int32_t direction = -1;
    if (pad.IsUpRepeat()) {
        direction = 0;
    } else if (pad.IsDownRepeat()) {
        direction = 1;
    }
    if (direction >= 0) {
        ShowNormal(kAlbumItem);
        // With nothing selected the keys start from item 0, so down selects item 1.
        if (cursor_ < 0) cursor_ = 0;
        const auto& table = albumEnabled_ ? kNavAlbum : kNavNoAlbum;
        cursor_ = table[cursor_][direction];
    }

    const TInputManager* input = GetInputManager();
    if (input && input->IsMouseActive()) {
        idleCountdown_ = idleTime_;
        // An active mouse overrules the keys of the same frame; -1 means the pointer is on no
        // item.
        cursor_ = ItemAtPointer();
    }

    if (cursor_ != previousCursor_) {
        idleCountdown_ = idleTime_;
        if (previousCursor_ >= 0) ShowNormal(previousCursor_);
        if (cursor_ >= 0) {
            PlaySystemSe(kSeCursor, 0);
            ShowHighlighted(cursor_);
        }
    }

    // A decide press with the cursor at -1, as when the pointer is beside the items, is ignored
    // and the menu keeps waiting.
    if (cursor_ < 0 || !pad.IsDecidePressed()) return false;
    idleCountdown_ = idleTime_;
    PlaySystemSe(cursor_ < 2 ? kSeDecideFirst : kSeDecideLast, 0);
    choice_ = cursor_;
    return true;
}

int32_t TitleMenuWindow::AlbumAnimation() const {
    return albumEnabled_ ? kAlbumEnabledAnimation : kAlbumDisabledAnimation;
}

void TitleMenuWindow::ShowNormal(int32_t i) {
    UiPart* item = items_.Get(i);
    if (!item) return;
    // Items 0-2 give 4-6; the album item gives 7 or 11.
    item->PlayAnimation(i == kAlbumItem ? AlbumAnimation() : i + kNormalOffset);
}

void TitleMenuWindow::ShowHighlighted(int32_t i) {
    if (UiPart* item = items_.Get(i)) item->PlayAnimation(i);
}

int32_t TitleMenuWindow::ItemAtPointer() const {
    return items_.UnderPointer(albumEnabled_ ? kItemCount : kAlbumItem);
}

void TitleMenuWindow::PlaceItems() {
    items_.PlaceAll(kPlaces, offsetX_, offsetY_);
}
