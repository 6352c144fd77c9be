#include "game/screens/command_menu_window.h"

#include <algorithm>

#include "game/ui/game_input.h"
#include "sound_input/input/input_manager.h"

namespace {

constexpr int kStepIdle = 0;
constexpr int kStepSlideIn = 1;
constexpr int kStepInput = 2;
constexpr int kStepSlideOut = 3;
constexpr int kStepEnd = 4;

constexpr float kSlideStep = 16.0f;

// Icon places relative to the origin: three rows of two and one centred below.
constexpr MenuPlace kCells[CommandMenuWindow::kIconCount] = {{0, 0},  {101, 0},  {0, 33}, {101, 33},
                                                             {0, 66}, {101, 66}, {50, 99}};

// Directions in the order the keys are tested.
enum Direction : int32_t { kLeft = 0, kRight = 1, kUp = 2, kDown = 3 };
// Icon -> target per direction; -1 does not move. For the bottom icon the column it was reached
// from is added to the target.
constexpr int32_t kNavigation[CommandMenuWindow::kIconCount][4] = {
    {-1, 1, 6, 2}, {0, -1, 6, 3}, {-1, 3, 0, 4}, {2, -1, 1, 5}, {-1, 5, 2, 6}, {4, -1, 3, 6}, {-1, -1, 4, 0},
};

// Icon i plays animation 4i when normal and 4i + 1 when highlighted.
constexpr int32_t kAnimationsPerIcon = 4;

}  // namespace

CommandMenuWindow::CommandMenuWindow() = default;

CommandMenuWindow::~CommandMenuWindow() = default;

bool CommandMenuWindow::Start() {
    x_ = kHiddenX;
    y_ = kOriginY;
    icons_.Make(kDefinitionName, kLayer);
    for (int32_t i = 0; i < kIconCount; ++i) ShowNormal(i);
    PlaceIcons();
    return true;
}

void CommandMenuWindow::End() {
    icons_.Free();
    TGameWindow::End();
}

bool CommandMenuWindow::RequestShow(int32_t /*argument*/) {
    visible_ = true;
    SetStep(kStepSlideIn, 0);
    return true;
}

bool CommandMenuWindow::RequestRun() {
    if (GetStep() != kStepIdle) return false;
    choice_ = -1;
    SetStep(kStepInput, 0);
    return true;
}

bool CommandMenuWindow::RequestHide(bool end) {
    endAfterHide_ = end;
    SetStep(kStepSlideOut, 0);
    return true;
}

void CommandMenuWindow::SetCursor(int32_t n) {
    // The icon number is the script's: one outside the seven icons must not index past them.
    cursor_ = std::clamp(n, -1, kIconCount - 1);
    if (cursor_ >= 0) ShowHighlighted(cursor_);
}

void CommandMenuWindow::Update() {
    switch (GetStep()) {
        case kStepSlideIn:
            SlideIn();
            break;
        case kStepInput:
            TakeInput();
            break;
        case kStepSlideOut:
            SlideOut();
            break;
        case kStepEnd:
            KillSelf();
            break;
        default:
            break;
    }
}

void CommandMenuWindow::Draw() {
    if (!visible_) return;
    PlaceIcons();
    for (int32_t i = 0; i < kIconCount; ++i)
        if (UiPart* icon = icons_.Get(i)) icon->Draw();
}

void CommandMenuWindow::SlideIn() {
    if (GetSubstep() == 0) {
        for (int32_t i = 0; i < kIconCount; ++i) ShowNormal(i);
        visible_ = true;
        SetSubstep(1, 0);
    }
    x_ -= kSlideStep;
    if (x_ < kShownX) {
        x_ = kShownX;
        SetStep(kStepIdle, 0);
    }
}

void CommandMenuWindow::SlideOut() {
    if (GetSubstep() == 0) {
        x_ += kSlideStep;
        if (x_ > kHiddenX) {
            x_ = kHiddenX;
            SetSubstep(1, 0);
        }
        return;
    }
    visible_ = false;
    SetStep(endAfterHide_ ? kStepEnd : kStepIdle, 0);
}

void CommandMenuWindow::TakeInput() {
    if (GetSubstep() == 0) {
        if (cursor_ >= 0) ShowHighlighted(cursor_);
        SetSubstep(1, 0);
        // The pointer's place is taken at once, even if the mouse does not move.
        if (TInputManager* input = GetInputManager()) input->ForceMouseActive();
    }
    // After the choice the menu waits in this step for the script to hide it.
    if (GetSubstep() == 1 && InputFrame()) SetSubstep(2, 0);
}

bool CommandMenuWindow::InputFrame() {
    const PadRef& pad = *GetPad(0);
    if (pad.IsLeftRepeat()) {
        MoveByKeys(kLeft);
    } else if (pad.IsRightRepeat()) {
        MoveByKeys(kRight);
    } else if (pad.IsUpRepeat()) {
        MoveByKeys(kUp);
    } else if (pad.IsDownRepeat()) {
        MoveByKeys(kDown);
    }
    FollowPointer();
    if (cursor_ < 0 || !pad.IsDecidePressed()) return false;
    PlaySystemSe(kSeDecide, 0);
    choice_ = cursor_;
    return true;
}

void CommandMenuWindow::MoveByKeys(int32_t direction) {
    int32_t target = cursor_ < 0 ? 0 : kNavigation[cursor_][direction];
    if (target < 0) return;
    previousCursor_ = cursor_;
    if (previousCursor_ == kBottomIcon) target += column_;
    cursor_ = target;
    if (cursor_ == kBottomIcon) column_ = previousCursor_ & 1;
    PlaySystemSe(kSeCursor, 0);
    if (previousCursor_ >= 0) ShowNormal(previousCursor_);
    ShowHighlighted(cursor_);
}

void CommandMenuWindow::FollowPointer() {
    const TInputManager* input = GetInputManager();
    if (!input || !input->IsMouseActive()) return;
    previousCursor_ = cursor_;
    cursor_ = icons_.UnderPointer(kIconCount);
    if (cursor_ == previousCursor_) return;
    if (cursor_ >= 0) PlaySystemSe(kSeCursor, 0);
    if (previousCursor_ >= 0) ShowNormal(previousCursor_);
    if (cursor_ >= 0) ShowHighlighted(cursor_);
}

void CommandMenuWindow::ShowNormal(int32_t i) {
    if (UiPart* icon = icons_.Get(i)) icon->PlayAnimation(kAnimationsPerIcon * i);
}

void CommandMenuWindow::ShowHighlighted(int32_t i) {
    if (UiPart* icon = icons_.Get(i)) icon->PlayAnimation(kAnimationsPerIcon * i + 1);
}

void CommandMenuWindow::PlaceIcons() {
    icons_.PlaceAll(kCells, x_, y_);
}
