#include "game/screens/money_window.h"

#include <algorithm>

#include "game/screens/script_variable_reader.h"
#include "script/vm/variable_memory.h"

namespace {

constexpr int32_t kLayer = 30;
constexpr float kPanelX = 425;
constexpr float kPanelY = 14;
constexpr int32_t kFirstDigit = 1;
constexpr int32_t kDigits = 6;
// A count reaches the new gold in about this many frames.
constexpr int32_t kCountFrames = 30;

// The background, then the gold's digits units first.
constexpr const char16_t* kDigitFile = u"gd/sys/num1.spd";
const UiSpecRow4 kRows[] = {
    {u"gd/sys/w_money.spd", 0, 0, 0},
    {kDigitFile, MoneyWindow::kSteady, 156, 15},
    {kDigitFile, MoneyWindow::kSteady, 143, 15},
    {kDigitFile, MoneyWindow::kSteady, 130, 15},
    {kDigitFile, MoneyWindow::kSteady, 117, 15},
    {kDigitFile, MoneyWindow::kSteady, 104, 15},
    {kDigitFile, MoneyWindow::kSteady, 91, 15},
    {nullptr, 0, 0, 0},
};

}  // namespace

MoneyWindow::MoneyWindow(gMemory* memory) : SlidingPanel(kShownOffset, kHiddenOffset), memory_(memory) {}

bool MoneyWindow::Start() {
    parts_.BuildFromSpecRows4(kRows, bank_);
    parts_.MoveAll(kPanelX, kPanelY);
    parts_.SetLayerAll(kLayer);
    // No digit shows until there is a gold to show.
    for (int32_t i = kFirstDigit; i < parts_.GetCount(); ++i)
        parts_.Items()[static_cast<size_t>(i)].SetVisible(false);
    end_ = false;
    visible_ = false;
    position_ = placedOffset_ = kShownOffset;
    target_ = shown_ = -1;
    frameBase_ = kSteady;
    jump_ = false;
    ReadGold();
    SetStep(0, 0);
    return true;
}

void MoneyWindow::End() {
    parts_.BuildFromSpecRows4(nullptr, bank_);
    bank_.Clear();
    SlidingPanel::End();
}

bool MoneyWindow::Show() {
    shown_ = -1;
    ReadGold();
    SetStep(1, 0);
    return true;
}

bool MoneyWindow::Refresh(bool jump) {
    if (!IsIdle()) return false;
    jump_ = jump;
    ReadGold();
    SetStep(4, 0);
    return true;
}

void MoneyWindow::ReadGold() {
    gMemory* memory = ScriptMemoryOr(memory_);
    if (memory == nullptr || memory->FindInt(u"$Gold").Area < 0) return;
    // Gold below 0 shows as 0: the digits have no minus.
    target_ = std::max(memory->GetInt(u"$Gold", 0), 0);
    if (shown_ < 0 || jump_) shown_ = target_;
    // An odd step, never 0, so the count always moves and ends on the target.
    countStep_ = (target_ - shown_) / kCountFrames;
    if (countStep_ % 2 == 0) countStep_ += target_ < shown_ ? -1 : 1;
    if (jump_ || shown_ == target_) {
        frameBase_ = kSteady;
    } else {
        frameBase_ = target_ < shown_ ? kFalling : kRising;
    }
    DrawDigits();
}

void MoneyWindow::DrawDigits() {
    if (shown_ < 0) return;
    // Six digits: a larger gold shows all nines rather than its lowest six digits.
    DrawNumber(std::min(shown_, kLargestShown), parts_, kFirstDigit, kDigits, frameBase_, false);
}

void MoneyWindow::Update() {
    if (!RunSlideStep() && GetStep() == 4) Count();
    // The parts follow the offset: a lower offset stands further right.
    parts_.MoveAll(placedOffset_ - position_, 0);
    placedOffset_ = position_;
}

void MoneyWindow::Count() {
    if (GetSubstep() != 0) {
        SetStep(0, 0);
        return;
    }
    if (shown_ < target_) {
        shown_ = std::min(shown_ + countStep_, target_);
    } else if (shown_ > target_) {
        shown_ = std::max(shown_ + countStep_, target_);
    } else {
        SetSubstep(1, 0);
        return;
    }
    DrawDigits();
}

void MoneyWindow::Draw() {
    if (visible_) parts_.DrawAll();
}
