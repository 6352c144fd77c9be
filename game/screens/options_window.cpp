/*
 * Shows five rows of options, fades them in and out, and lets the pad or the pointer change them.
 * Show, Run and Hide set a step, and Update carries it out frame by frame. ReadOptions loads
 * values_ from the script variables and the host; a decision puts column_ into values_, and
 * ApplyOptions writes them all back. Redraw derives what the parts show from values_, opacities_
 * and the cursor in row_ and column_, so it has to follow a change to these.
 */
#include "game/screens/options_window.h"

#include <algorithm>
#include <vector>

#include "game/screens/script_variable_reader.h"
#include "game/ui/game_input.h"
#include "game/ui/game_options.h"
#include "sound_input/input/input_manager.h"

namespace {

// The option variables of rows 0-3; row 4, the display mode, is the application's.
constexpr const char16_t* kOptionVariables[] = {u"@OptionBGM", u"@OptionSFX", u"@OptionVoice",
                                                u"@OptionMessage"};

// Input substeps.
constexpr int kInputBegin = 0;
constexpr int kInputSelect = 10;
// InputFrame only sets the chosen and leaving substeps; the next Update acts on them.
constexpr int kInputChosen = 20;
constexpr int kInputLeaving = 30;
constexpr int kInputDone = 40;

// Fades: item i starts 2i frames after item 0 and takes 30 frames to appear; on the way out it
// starts i frames after item 0 and takes 10.
constexpr int32_t kFadeInDelay = 2;
constexpr float kFadeInFrames = 30;
constexpr int32_t kFadeOutDelay = 1;
constexpr float kFadeOutFrames = 10;

// Animations: a label plays its base (+1 under the cursor); a choice its base when it is the row's
// value, +1 when not, +2 under the cursor; the close button 8 (9 under the cursor).
constexpr int32_t kBackgroundAnimation = 11;
constexpr int32_t kCloseAnimation = 8;
constexpr int32_t kLabelBases[OptionsWindow::kRows] = {0, 2, 4, 6, 33};
// Each choice uses three animations from its base, such as 15-17 for the first. The later bases
// start at 35 because 18-34 belong to the message row, the display row and the display label.
constexpr int32_t kVolumeBases[] = {15, 35, 38, 41};
constexpr int32_t kMessageBases[] = {18, 21, 24};
constexpr int32_t kDisplayBases[] = {27, 30};
constexpr int32_t kChoiceCounts[OptionsWindow::kRows] = {4, 4, 4, 3, 2};

// The first choice of a volume row stands one pixel lower than the others.
constexpr int32_t kVolumeX[] = {300, 371, 419, 467};
constexpr int32_t kVolumeFirstY[] = {98, 158, 218};
constexpr int32_t kMessageX[] = {299, 369, 439};
constexpr int32_t kMessageY = 278;
constexpr int32_t kDisplayX[] = {299, 414};
constexpr int32_t kDisplayY = 337;

// The column must be valid for its row, as the tables are indexed unchecked.
int32_t ChoiceBase(int32_t row, int32_t column) {
    if (row < 3) return kVolumeBases[column];
    return row == 3 ? kMessageBases[column] : kDisplayBases[column];
}

UiSpecRow5 Row(int32_t animation, int32_t x, int32_t y) {
    return {OptionsWindow::kLayer, OptionsWindow::kDefinitionName, animation, x, y};
}

// The item rows in item order: background, five labels, close button, then the choices row by row.
std::vector<UiSpecRow5> ItemRows() {
    // This order is a contract with LabelItem, kCloseItem and ChoiceItem, which find the parts by
    // index; a row inserted here shifts the ones after it.
    std::vector<UiSpecRow5> rows = {Row(kBackgroundAnimation, 21, 15)};
    for (int32_t row = 0; row < OptionsWindow::kRows; ++row)
        rows.push_back(Row(kLabelBases[row], row == OptionsWindow::kDisplayRow ? 102 : 101, 87 + 60 * row));
    rows.push_back(Row(kCloseAnimation, 471, 394));
    for (int32_t row = 0; row < 3; ++row) {
        for (int32_t column = 0; column < 4; ++column)
            rows.push_back(
                Row(kVolumeBases[column], kVolumeX[column], kVolumeFirstY[row] - (column > 0 ? 1 : 0)));
    }
    for (int32_t column = 0; column < 3; ++column)
        rows.push_back(Row(kMessageBases[column], kMessageX[column], kMessageY));
    for (int32_t column = 0; column < 2; ++column)
        rows.push_back(Row(kDisplayBases[column], kDisplayX[column], kDisplayY));
    // Only a pointer is handed to the builder, so a row with a null name marks the end.
    rows.push_back({0, nullptr, 0, 0, 0});
    return rows;
}

bool IsUnderPointer(const UiItem& item, const platform::Point& pointer) {
    return HitTestRect(item.GetSprite().GetRect(), pointer.x, pointer.y);
}

}  // namespace

OptionsWindow::OptionsWindow(gMemory* memory) : memory_(memory) {}

OptionsWindow::~OptionsWindow() = default;

int32_t OptionsWindow::ChoiceCount(int32_t row) {
    return InRow(row) ? kChoiceCounts[row] : 0;
}

int32_t OptionsWindow::ChoiceItem(int32_t row, int32_t column) {
    // Counts on from the faded items: row 3, column 1 is kFadedItems + 4 + 4 + 4 + 1.
    int32_t item = kFadedItems;
    for (int32_t r = 0; r < row; ++r) item += kChoiceCounts[r];
    return item + column;
}

float OptionsWindow::GetOpacity(int32_t item) const {
    // Choices have no opacity of their own and answer 0 here; Redraw gives them their label's.
    if (item < 0 || item >= kFadedItems) return 0;
    return opacities_[static_cast<size_t>(item)];
}

bool OptionsWindow::Start() {
    const char16_t* const names[] = {kDefinitionName, nullptr};
    bank_.LoadList(names);
    const std::vector<UiSpecRow5> rows = ItemRows();
    parts_.BuildFromSpecRows5(rows.data(), bank_);
    end_ = false;
    visible_ = false;
    row_ = -1;
    opacities_.fill(0);
    // Comes after the parts are built and the opacities cleared, because it ends in Redraw, which
    // uses both.
    ReadOptions();
    SetStep(kStepIdle, 0);
    return true;
}

void OptionsWindow::End() {
    parts_.Items().clear();
    bank_.Clear();
    TGameWindow::End();
}

// ---- Requests -------------------------------------------------------------------------------------

bool OptionsWindow::Show() {
    visible_ = true;
    ReadOptions();
    SetStep(kStepFadeIn, 0);
    return true;
}

bool OptionsWindow::Run() {
    // Input starts only from idle, so it cannot cut a fade short.
    if (!IsIdle()) return false;
    SetStep(kStepInput, 0);
    return true;
}

bool OptionsWindow::Hide(bool end) {
    // Remembered until the fade is over, when FadeOut chooses between ending the task and going
    // idle.
    end_ = end;
    SetStep(kStepFadeOut, 0);
    return true;
}

// ---- Options --------------------------------------------------------------------------------------

void OptionsWindow::ReadOptions() {
    ScriptVariableReader reader(memory_);
    for (int32_t row = 0; row < kDisplayRow; ++row)
        reader.ReadInt(kOptionVariables[row], values_[static_cast<size_t>(row)]);
    const GameOptionsHost* host = GetGameOptionsHost();
    // Column 1 is full screen. Without a host the row shows column 0, windowed.
    values_[kDisplayRow] = host && !host->IsWindowed() ? 1 : 0;
    row_ = -1;
    column_ = -1;
    Redraw();
}

void OptionsWindow::ApplyOptions() {
    for (int32_t row = 0; row < kDisplayRow; ++row)
        WriteScriptInt(memory_, kOptionVariables[row], 0, values_[static_cast<size_t>(row)]);
    if (GameOptionsHost* host = GetGameOptionsHost()) {
        const bool fullScreen = values_[kDisplayRow] == 1;
        // The host is called only when the mode differs: column 1 while windowed gives
        // SetWindowed(false), while a changed volume leaves the display alone.
        if (fullScreen != !host->IsWindowed()) host->SetWindowed(!fullScreen);
    }
    ApplyGameOptions();
}

// ---- Drawing --------------------------------------------------------------------------------------

void OptionsWindow::ShowAnimation(int32_t item, int32_t n) {
    UiItem& part = parts_.Items()[static_cast<size_t>(item)];
    // Redraw runs on every frame of a fade, so an animation that is already set is not played
    // again.
    if (part.GetAnimation() != n) part.PlayAnimation(n);
}

void OptionsWindow::Redraw() {
    // Show can get here without built parts, and the indexing below is unchecked.
    if (parts_.GetCount() < kItemCount) return;
    std::vector<UiItem>& items = parts_.Items();
    for (int32_t item = 0; item < kFadedItems; ++item)
        items[static_cast<size_t>(item)].SetOpacity(opacities_[static_cast<size_t>(item)]);
    for (int32_t row = 0; row < kRows; ++row) {
        const bool onRow = row == row_;
        ShowAnimation(LabelItem(row), kLabelBases[row] + (onRow ? 1 : 0));
        const float opacity = opacities_[static_cast<size_t>(LabelItem(row))];
        for (int32_t column = 0; column < kChoiceCounts[row]; ++column) {
            const int32_t item = ChoiceItem(row, column);
            items[static_cast<size_t>(item)].SetOpacity(opacity);
            // The cursor wins over the value. In the message row with value 1 and the cursor on
            // column 2, the animations are 19, 21 and 26.
            int32_t offset = column == values_[static_cast<size_t>(row)] ? 0 : 1;
            if (onRow && column == column_) offset = 2;
            ShowAnimation(item, ChoiceBase(row, column) + offset);
        }
    }
    ShowAnimation(kCloseItem, kCloseAnimation + (row_ == kCloseRow ? 1 : 0));
}

void OptionsWindow::Draw() {
    if (visible_) parts_.DrawAll();
}

// ---- Frames ---------------------------------------------------------------------------------------

void OptionsWindow::Update() {
    switch (GetStep()) {
        case kStepFadeIn:
            FadeIn();
            break;
        case kStepFadeOut:
            FadeOut();
            break;
        case kStepKill:
            KillSelf();
            break;
        case kStepInput:
            TakeInput();
            break;
        default:
            break;
    }
}

bool OptionsWindow::FadeFrame(float from, float to, int32_t delay, float length) {
    // The first call only sets the starting opacity; the counting begins with the next one.
    if (GetSubstep() == 0) {
        opacities_.fill(from);
        SetSubstep(1, 0);
        Redraw();
        return false;
    }
    const int32_t frames = SetSubSubstep(-1);
    for (int32_t item = 0; item < kFadedItems; ++item) {
        // The clamp holds an item at `from` until its turn. Fading in at frame 21, item 3 has (21
        // - 6) / 30 = 0.5, while item 0 is at 0.7.
        const float progress = std::clamp(static_cast<float>(frames - delay * item) / length, 0.0f, 1.0f);
        opacities_[static_cast<size_t>(item)] = from + (to - from) * progress;
    }
    Redraw();
    // The close button is the last faded item and so the last to start; once it arrives, the
    // others have too. The clamp reaches exactly 1, so the comparison with `to` is exact.
    return opacities_[kCloseItem] == to;
}

void OptionsWindow::FadeIn() {
    visible_ = true;
    if (FadeFrame(0, 1, kFadeInDelay, kFadeInFrames)) SetStep(kStepIdle, 0);
}

void OptionsWindow::FadeOut() {
    if (!FadeFrame(1, 0, kFadeOutDelay, kFadeOutFrames)) return;
    visible_ = false;
    SetStep(end_ ? kStepKill : kStepIdle, 0);
}

void OptionsWindow::TakeInput() {
    switch (GetSubstep()) {
        case kInputBegin:
            row_ = 0;
            Redraw();
            // Set before InputFrame runs, since that may already move on to the chosen or leaving
            // substep, which a later call would overwrite.
            SetSubstep(kInputSelect, 0);
            // The pointer's place is taken at once, even if the mouse does not move.
            if (TInputManager* input = GetInputManager()) input->ForceMouseActive();
            InputFrame();
            break;
        case kInputSelect:
            InputFrame();
            break;
        case kInputChosen:
            // InputFrame enters this substep only with an option row and a column of 0 or more, so
            // both can be used as they are.
            values_[static_cast<size_t>(row_)] = column_;
            ApplyOptions();
            Redraw();
            SetSubstep(kInputSelect, 0);
            break;
        case kInputLeaving:
            SetSubstep(kInputDone, 0);
            break;
        default:
            // Input ends but the window stays visible; taking it away is left to Hide.
            SetStep(kStepIdle, 0);
            Redraw();
            break;
    }
}

void OptionsWindow::InputFrame() {
    const int32_t previousRow = row_;
    const int32_t previousColumn = column_;
    MoveByKeys();
    const TInputManager* input = GetInputManager();
    // The pointer is read after the keys, so while the mouse is active its position replaces
    // whatever they chose.
    if (input && input->IsMouseActive()) FollowPointer();

    const PadRef& pad = *GetPad(0);
    if (pad.IsCancelPressed()) {
        // Cancel puts the cursor on the close button and leaves without needing a decision.
        row_ = kCloseRow;
        SetSubstep(kInputLeaving, 0);
    }
    if (row_ != previousRow || column_ != previousColumn) {
        // Silent when the pointer moves off everything, as both are then -1; the redraw is still
        // needed to clear the highlight.
        if (row_ >= 0 || column_ >= 0) PlaySystemSe(kSeCursor, 0);
        Redraw();
    }
    // An option row also needs a column: with the pointer on a label but on no choice, column_ is
    // -1 and the press does nothing.
    if (row_ < 0 || !pad.IsDecidePressed()) return;
    if (row_ == kCloseRow) {
        PlaySystemSe(kSeDecide, 0);
        SetSubstep(kInputLeaving, 0);
    } else if (column_ >= 0) {
        PlaySystemSe(kSeDecide, 0);
        SetSubstep(kInputChosen, 0);
    }
}

void OptionsWindow::MoveByKeys() {
    const PadRef& pad = *GetPad(0);
    // The rows and the close button form a ring: up from row 0 gives the close button, and up
    // again the display row. With no row selected, up gives the close button and down gives row 0.
    const int32_t before = row_;
    if (pad.IsUpRepeat()) {
        if (row_ == kCloseRow)
            row_ = kDisplayRow;
        else
            row_ = row_ <= 0 ? kCloseRow : row_ - 1;
    }
    if (pad.IsDownRepeat()) {
        if (row_ == kCloseRow)
            row_ = 0;
        else
            row_ = row_ == kDisplayRow ? kCloseRow : (row_ < 0 ? 0 : row_ + 1);
    }
    // On a new row the cursor starts at the current value, so deciding at once keeps that setting.
    if (row_ != before) column_ = InRow(row_) ? values_[static_cast<size_t>(row_)] : -1;

    // Counted after the row has moved, so left and right act on the new row. They wrap: with three
    // choices, left from column 0 gives 2 and right from 2 gives 0.
    const int32_t count = ChoiceCount(row_);
    if (pad.IsLeftRepeat()) column_ = count == 0 ? 0 : (column_ <= 0 ? count - 1 : column_ - 1);
    if (pad.IsRightRepeat())
        column_ = count == 0 ? 0 : (column_ < 0 || column_ >= count - 1 ? 0 : column_ + 1);
}

void OptionsWindow::FollowPointer() {
    row_ = -1;
    column_ = -1;
    if (parts_.GetCount() < kItemCount) return;
    const std::vector<UiItem>& items = parts_.Items();
    // InputFrame calls this only after finding an input manager, so the pointer is not tested
    // again.
    const platform::Point pointer = GetInputManager()->GetMousePos();
    for (int32_t row = 0; row < kRows; ++row) {
        // A choice counts only while the pointer is also inside its row's label rectangle. The
        // loop does not stop at a hit, so the later of two overlapping rows wins.
        if (!IsUnderPointer(items[static_cast<size_t>(LabelItem(row))], pointer)) continue;
        row_ = row;
        // The column is one of this row's choices, so a decision never writes another row's choice.
        column_ = -1;
        for (int32_t column = 0; column < kChoiceCounts[row]; ++column)
            if (IsUnderPointer(items[static_cast<size_t>(ChoiceItem(row, column))], pointer))
                column_ = column;
    }
    // Tried only when no label was hit, so a row takes precedence over the close button.
    if (row_ < 0 && IsUnderPointer(items[kCloseItem], pointer)) row_ = kCloseRow;
}
