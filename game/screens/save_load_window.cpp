/*
 * Runs the save and load screen as a small state machine: a request sets the step, and Update
 * carries it out on later frames. While a choice is being made, UpdateSelection walks the substeps
 * from the slot list to the question and on to Commit, which calls the game-state core and reports
 * the result. cursor_ serves both the slot list and the Yes/No buttons, so the chosen slot is kept
 * apart in selected_. ReadSlotHeaders fills slots_, which Refresh, the cursor moves and Draw
 * consult through HoldsSave. Refresh must follow a change of cursor_, mode or dialog, because the
 * sprites hold their last animation until told otherwise.
 */
#include "game/screens/save_load_window.h"

#include "foundation/core/exceptions.h"
#include "foundation/core/utilities.h"
#include "game/screens/script_variable_reader.h"
#include "game/ui/game_input.h"
#include "script/engine/engine_core.h"
#include "script/engine/game_state_core.h"
#include "script/vm/variable_memory.h"
#include "sound_input/input/input_manager.h"

namespace {

// The layers rise in the order in which Draw puts the parts down: sprites, slot and information
// texts, dialog, question.
constexpr int32_t kMainDepth = 40;
constexpr int32_t kLabelDepth = 41;
constexpr int32_t kDialogDepth = 42;
constexpr int32_t kMessageDepth = 43;
// The dialog's x is also the line on which Draw centres the question, and the Yes and No buttons
// sit to its left and right.
constexpr float kDialogX = 320;
constexpr float kDialogY = 168;

// Main group items.
constexpr size_t kInfoItem = 0;
constexpr size_t kTitleItem = 1;
constexpr size_t kFirstSlotItem = 2;
constexpr size_t kBackItem = 12;
// Dialog items.
constexpr size_t kYesItem = 4;
constexpr size_t kNoItem = 5;

// Animations.
constexpr int32_t kTitleSave = 1;
constexpr int32_t kTitleLoad = 2;
// Slot i plays base + i, so each slot base needs ten numbers of its own: 3-12 normal, 13-22 under
// the cursor, 23-32 empty. The back button follows at 33. Slot 4 under the cursor plays 17.
constexpr int32_t kSlotNormal = 3;
constexpr int32_t kSlotUnderCursor = 13;
constexpr int32_t kSlotEmpty = 23;
constexpr int32_t kBackNormal = 33;
constexpr int32_t kBackUnderCursor = 34;
// These numbers belong to the dialog's file, so they may overlap the slot numbers above.
constexpr int32_t kYesNormal = 3;
constexpr int32_t kYesUnderCursor = 4;
constexpr int32_t kNoNormal = 5;
constexpr int32_t kNoUnderCursor = 6;

// The order counts: the index rows below use 0 for the main art and 1 for the dialog art. The null
// entry ends the list.
const char16_t* const kArt[] = {u"gd/sys/w_save.spd", u"gd/sys/w_dialg.spd", nullptr};

// The screen: information box, title, slots 0-4 (left), slots 5-9 (right), back button.
constexpr UiIndexRow5 kMainRows[] = {
    {kMainDepth, 0, 0, 32, 335},   {kMainDepth, 0, 1, 21, 15},
    {kMainDepth, 0, 3, 25, 79},    {kMainDepth, 0, 4, 25, 130},
    {kMainDepth, 0, 5, 25, 181},   {kMainDepth, 0, 6, 25, 232},
    {kMainDepth, 0, 7, 25, 283},   {kMainDepth, 0, 8, 323, 79},
    {kMainDepth, 0, 9, 323, 130},  {kMainDepth, 0, 10, 323, 181},
    {kMainDepth, 0, 11, 323, 232}, {kMainDepth, 0, 12, 323, 283},
    {kMainDepth, 0, 33, 513, 338}, {0, -1, 0, 0, 0},
};
// The dialogs, relative to their place: top, body, body, bottom, Yes, No (and one more body in
// the taller overwrite dialog).
constexpr UiIndexRow5 kPlainDialogRows[] = {
    {kDialogDepth, 1, 0, 0, 0},
    {kDialogDepth, 1, 1, 0, 46},
    {kDialogDepth, 1, 1, 0, 72},
    {kDialogDepth, 1, 2, 0, 98},
    {kDialogDepth, 1, 4, -88, 76},
    {kDialogDepth, 1, 5, 16, 76},
    {0, -1, 0, 0, 0},
};
// The third body piece stands last although it is drawn in the middle (y 72), so that Yes and No
// remain items 4 and 5 in both dialogs. Bottom and buttons lie 26 lower than in the plain dialog,
// the step between body pieces.
constexpr UiIndexRow5 kOverwriteDialogRows[] = {
    {kDialogDepth, 1, 0, 0, 0},     {kDialogDepth, 1, 1, 0, 46},
    {kDialogDepth, 1, 1, 0, 98},    {kDialogDepth, 1, 2, 0, 124},
    {kDialogDepth, 1, 4, -88, 102}, {kDialogDepth, 1, 5, 16, 102},
    {kDialogDepth, 1, 1, 0, 72},    {0, -1, 0, 0, 0},
};

// Entries of the script's "RESOURCE_TEXT" that ask the questions.
constexpr int32_t kAskSaveEmpty = 6;
constexpr int32_t kAskLoad = 7;
constexpr int32_t kAskOverwrite = 9;

const char16_t kDateFormat[] = u"%Y／%m／%d %H:%M:%S";

// $RESULT after the screen: a slot saved or loaded, or not.
constexpr int32_t kResultDone = 1;
constexpr int32_t kResultNone = 0;

// Null while there is no engine; the callers test for it and then skip the core's work.
gCore* Core() {
    TEngineCore* engine = GetEngineCore();
    return engine ? engine->GetCore() : nullptr;
}

// Every two-character sequence backslash, 'n' becomes a line break.
std::u16string ExpandLineBreaks(std::u16string_view text) {
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // The bound test keeps a backslash at the very end of the text as an ordinary character; a
        // backslash before another letter is copied too.
        if (text[i] == u'\\' && i + 1 < text.size() && text[i + 1] == u'n') {
            out.push_back(u'\n');
            ++i;
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

// Playing an animation only when it differs lets Refresh be called freely without restarting the
// ones already running.
void ShowAnimation(UiItem& item, int32_t animation) {
    if (item.GetAnimation() != animation) item.PlayAnimation(animation);
}

bool IsSlot(int32_t cursor) {
    return cursor >= 0 && cursor < SaveLoadWindow::kSlotCount;
}

// Slots in a column: 0-4 on the left, 5-9 on the right.
constexpr int32_t kColumnSlots = 5;

// The place one row up (dir -1) or down (dir 1) from a slot or the back button: the left column
// wraps around at its ends, while the right column and the back button below it make one ring.
int32_t RowStep(int32_t place, int32_t dir) {
    // From the back button, up leads to slot 9 and down wraps to slot 5.
    if (place == SaveLoadWindow::kBack) return dir < 0 ? SaveLoadWindow::kSlotCount - 1 : kColumnSlots;
    const int32_t top = place < kColumnSlots ? 0 : kColumnSlots;
    // The row is counted within the column. Slot 9 down gives row 5, outside the column, so the
    // back button is next; slot 0 up gives row -1 and wraps to slot 4.
    const int32_t row = place - top + dir;
    if (row >= 0 && row < kColumnSlots) return top + row;
    if (top > 0) return SaveLoadWindow::kBack;
    return row < 0 ? kColumnSlots - 1 : 0;
}

}  // namespace

SaveLoadWindow::SaveLoadWindow() = default;
SaveLoadWindow::~SaveLoadWindow() = default;

bool SaveLoadWindow::Start() {
    bank_.LoadList(kArt);
    main_.BuildFromIndexRows5(kMainRows, bank_);
    plainDialog_.BuildFromIndexRows5(kPlainDialogRows, bank_);
    overwriteDialog_.BuildFromIndexRows5(kOverwriteDialogRows, bank_);
    main_.SetLayerAll(kMainDepth);
    plainDialog_.SetLayerAll(kDialogDepth);
    overwriteDialog_.SetLayerAll(kDialogDepth);
    // The dialog rows are relative, so both groups are shifted to the dialog's place once, after
    // building.
    plainDialog_.MoveAll(kDialogX, kDialogY);
    overwriteDialog_.MoveAll(kDialogX, kDialogY);

    slotLabel_.SetFontSize(19);
    slotLabel_.SetLayer(kLabelDepth);
    infoLabel_.SetFontSize(20);
    infoLabel_.SetColour(255, 243, 187);
    infoLabel_.SetLayer(kLabelDepth);
    messageLabel_.SetFontSize(24);
    messageLabel_.SetColour(185, 160, 117);
    messageLabel_.SetLayer(kMessageDepth);

    visible_ = false;
    endFlag_ = false;
    dialogShown_ = false;
    cursor_ = kNone;
    // With the mode still unset this returns at once; RequestShow does the reading once it knows
    // the mode.
    ReadSlotHeaders();
    cursor_ = 0;
    Refresh();
    SetStep(kStepIdle, 0);
    return true;
}

// The items go before the bank whose art they were built from.
void SaveLoadWindow::End() {
    main_.Items().clear();
    plainDialog_.Items().clear();
    overwriteDialog_.Items().clear();
    bank_.Clear();
    TGameWindow::End();
}

// The slots and sprites are brought up to date here, before the show step makes the window
// visible, so the first drawn frame already has the new contents.
bool SaveLoadWindow::RequestShow(int32_t mode) {
    mode_ = mode;
    ReadSlotHeaders();
    cursor_ = 0;
    Refresh();
    SetStep(kStepShow, 0);
    return true;
}

bool SaveLoadWindow::RequestRun() {
    if (!IsIdle()) return false;
    // The entry substep lets UpdateSelection deal with the modes that need no player before it
    // starts the list.
    SetStep(kStepSelect, kSubEntry);
    return true;
}

bool SaveLoadWindow::RequestHide(bool end) {
    if (!IsIdle()) return false;
    // Remembered for the hide step, which runs in a later Update and then picks between ending and
    // idling.
    endFlag_ = end;
    SetStep(kStepHide, 0);
    return true;
}

// Any number is accepted: kNone and kBack answer false, so callers can pass a cursor value
// unchecked.
bool SaveLoadWindow::HoldsSave(int32_t slot) const {
    return IsSlot(slot) && slots_[static_cast<size_t>(slot)].used;
}

void SaveLoadWindow::ReadSlotHeaders() {
    if (!IsSaveMode() && !IsLoadMode()) return;
    // Cleared before the core is asked, so that without a core, or with fewer than ten slots in
    // its table, the remaining slots count as unused.
    slots_ = {};
    gCore* core = Core();
    if (!core) return;
    // The scan has to come first, since the slot information read below is what it found.
    core->ScanSaveSlots();
    for (int32_t i = 0; i < kSlotCount && i < core->GetSlotCount(); ++i) {
        const TSaveSlotInfo& info = core->GetSlotInfo(i);
        Slot& slot = slots_[static_cast<size_t>(i)];
        slot.subject = info.text1;
        slot.comment = info.text2;
        slot.date = TTimeValue(info.saveTime).Format(kDateFormat);
        // The scan found a valid file: an empty subject does not make the slot free to take.
        slot.used = !info.path.empty();
    }
}

void SaveLoadWindow::Refresh() {
    std::vector<UiItem>& items = main_.Items();
    // Before Start and after End the group has no items, and indexing it would run past the end.
    if (items.size() <= kBackItem) return;
    ShowAnimation(items[kTitleItem], IsSaveMode() ? kTitleSave : kTitleLoad);
    const int32_t c = DrawnCursor();
    for (int32_t i = 0; i < kSlotCount; ++i) {
        int32_t animation = i + kSlotNormal;
        // While saving, an empty slot can be chosen and so shows the cursor; while loading it
        // keeps its empty look. Empty slot 2 under the cursor plays 15 when saving and 25 when
        // loading.
        if (IsSaveMode() && c == i) {
            animation = i + kSlotUnderCursor;
        } else if (!HoldsSave(i)) {
            animation = i + kSlotEmpty;
        } else if (c == i) {
            animation = i + kSlotUnderCursor;
        }
        ShowAnimation(items[kFirstSlotItem + static_cast<size_t>(i)], animation);
    }
    ShowAnimation(items[kBackItem], c == kBack ? kBackUnderCursor : kBackNormal);
    // The buttons are touched only while the dialog is up, because cursor_ means a slot otherwise:
    // slot 0 has the same value as Yes.
    if (!dialogShown_) return;
    std::vector<UiItem>& buttons = GetDialogGroup().Items();
    if (buttons.size() <= kNoItem) return;
    ShowAnimation(buttons[kYesItem], cursor_ == kYes ? kYesUnderCursor : kYesNormal);
    ShowAnimation(buttons[kNoItem], cursor_ == kNo ? kNoUnderCursor : kNoNormal);
}

void SaveLoadWindow::Update() {
    switch (GetStep()) {
        case kStepShow:
            // Modes 0 and 1 go through the same steps but leave the screen hidden.
            visible_ = IsSaveMode() || IsLoadMode();
            SetStep(kStepIdle, 0);
            return;
        case kStepHide:
            visible_ = false;
            // The end step is taken in the next Update, so the window is hidden one frame before
            // its task is killed.
            SetStep(endFlag_ ? kStepEnd : kStepIdle, 0);
            return;
        case kStepEnd:
            KillSelf();
            return;
        case kStepSelect:
            UpdateSelection();
            return;
        default:
            return;
    }
}

void SaveLoadWindow::UpdateSelection() {
    // Modes other than load and save finish here in a single frame: mode 1 writes the common save,
    // and the rest do nothing. They leave the script's result untouched, since Commit is not
    // reached.
    if (GetSubstep() == kSubEntry) {
        if (!IsSaveMode() && !IsLoadMode()) {
            if (mode_ == kModeCommonSave) {
                if (gCore* core = Core()) core->WriteCommonSave();
            }
            SetStep(kStepIdle, 0);
            return;
        }
        // The substep is read again by the switch below, so the list starts in this same frame.
        SetSubstep(kSubStart, 0);
    }
    switch (GetSubstep()) {
        // Also the way back from a dialog answered No or cancelled, so the list starts again from
        // slot 0 and not from the slot that was asked about.
        case kSubStart:
            cursor_ = 0;
            Refresh();
            savedCount_ = 0;
            leftSavedCount_ = 0;
            // The counts serve MoveVertically and MoveAcross while loading: no save at all sends
            // the cursor to the back button, and none on the left changes where a move without a
            // cursor begins.
            for (int32_t i = 0; i < kSlotCount; ++i) {
                if (!HoldsSave(i)) continue;
                ++savedCount_;
                if (i < 5) ++leftSavedCount_;
            }
            if (TInputManager* input = GetInputManager()) input->ForceMouseActive();
            SetSubstep(kSubSlots, 0);
            [[fallthrough]];
        case kSubSlots:
            UpdateSlots();
            return;
        case kSubBack:
            // Without a selected slot, Commit touches no save and reports the "none" result.
            selected_ = kNone;
            SetSubstep(kSubCommit, 0);
            return;
        // UpdateSlots only sets these substeps, so the dialog opens in the Update after the decide
        // press. OpenDialog then moves on to the waiting substep, so the question is fetched and
        // set up once.
        case kSubAskSave:
        case kSubAskLoad:
            OpenDialog(GetSubstep() == kSubAskSave);
            UpdateDialog();
            return;
        case kSubSaveDialog:
        case kSubLoadDialog:
            UpdateDialog();
            return;
        case kSubCommit:
            Commit();
            return;
        default:
            return;
    }
}

void SaveLoadWindow::UpdateSlots() {
    const PadRef& pad = *GetPad(0);
    const int32_t before = cursor_;
    if (pad.IsUpRepeat()) cursor_ = MoveVertically(cursor_, -1);
    if (pad.IsDownRepeat()) cursor_ = MoveVertically(cursor_, 1);
    if (pad.IsLeftRepeat()) cursor_ = MoveAcross(cursor_, -5);
    if (pad.IsRightRepeat()) cursor_ = MoveAcross(cursor_, 5);
    TInputManager* input = GetInputManager();
    // An active mouse overrides the pad's move of this frame, and resting on nothing leaves no
    // cursor.
    if (input && input->IsMouseActive()) {
        const platform::Point pointer = input->GetMousePos();
        cursor_ = SlotUnderPointer(pointer.x, pointer.y);
    }
    // Tested after the pointer, so the pointer cannot take the cursor off the back button again.
    // If decide is pressed in the same frame, it also finds the back button and leaves.
    if (pad.IsCancelPressed()) {
        cursor_ = kBack;
        selected_ = kNone;
        SetSubstep(kSubBack, 0);
    }
    if (cursor_ != before) {
        if (cursor_ >= 0) PlaySystemSe(kSeCursor, 0);
        Refresh();
    }
    if (!pad.IsDecidePressed() || cursor_ < 0) return;
    PlaySystemSe(kSeDecide, 0);
    if (cursor_ == kBack) {
        selected_ = kNone;
        SetSubstep(kSubBack, 0);
        return;
    }
    // Kept here because the dialog is about to use cursor_ for its buttons.
    selected_ = cursor_;
    SetSubstep(IsSaveMode() ? kSubAskSave : kSubAskLoad, 0);
}

int32_t SaveLoadWindow::MoveVertically(int32_t cursor, int32_t dir) const {
    // While saving, empty slots are valid stops, so one step is enough. Without a cursor nothing
    // moves.
    if (IsSaveMode()) return IsSlot(cursor) || cursor == kBack ? RowStep(cursor, dir) : cursor;
    if (savedCount_ == 0) return kBack;
    // Loading passes over the slots without a save. Without a cursor the move enters the left
    // column at its far end, or, when the left column holds no save, moves on from slot 5.
    int32_t t = cursor == kNone && leftSavedCount_ == 0 ? kColumnSlots : cursor;
    // Ten steps are enough to go round either path: five slots on the left, or five slots and the
    // back button on the right.
    for (int32_t n = 0; n < kSlotCount; ++n) {
        if (t < 0) {
            t = dir < 0 ? kColumnSlots - 1 : 0;
        } else if (IsSlot(t) || t == kBack) {
            t = RowStep(t, dir);
        } else {
            break;
        }
        // With saves in slots 1 and 3, down from 1 skips 2 and stops at 3; down again passes 4 and
        // 0 and returns to 1.
        if (t == kBack || HoldsSave(t)) return t;
        // Ends a full round that found nothing. With saves only on the right, a cursor on slot 0
        // tries 1, 2, 3, 4 and 0 and stays where it was.
        if (t == cursor) break;
    }
    return cursor;
}

int32_t SaveLoadWindow::MoveAcross(int32_t cursor, int32_t delta) const {
    if (IsLoadMode() && savedCount_ == 0) return kBack;
    if (cursor == kBack) return cursor;
    // A delta of 5 either way lands on the same row of the other column: 7 - 5 = 2, and 2 - 5 = -3
    // wraps to 7. Without a cursor (-1) both directions come to slot 4.
    int32_t t = cursor + delta;
    if (t < 0) t += kSlotCount;
    if (t >= kSlotCount) t -= kSlotCount;
    // While loading, a move onto an unused slot is dropped rather than carried on to another row.
    if (IsSaveMode() || HoldsSave(t)) return t;
    return cursor;
}

int32_t SaveLoadWindow::SlotUnderPointer(int32_t x, int32_t y) const {
    const std::vector<UiItem>& items = main_.Items();
    if (items.size() <= kBackItem) return kNone;
    int32_t found = kNone;
    for (int32_t i = 0; i < kSlotCount; ++i) {
        // While loading, an unused slot does not react to the pointer, so it cannot be chosen with
        // the mouse either.
        if (IsLoadMode() && !HoldsSave(i)) continue;
        if (HitTestRect(items[kFirstSlotItem + static_cast<size_t>(i)].GetSprite().GetRect(), x, y))
            found = i;
    }
    if (found == kNone && HitTestRect(items[kBackItem].GetSprite().GetRect(), x, y)) found = kBack;
    return found;
}

int32_t SaveLoadWindow::ButtonUnderPointer(int32_t x, int32_t y) {
    const std::vector<UiItem>& buttons = GetDialogGroup().Items();
    if (buttons.size() <= kNoItem) return kNone;
    int32_t found = kNone;
    if (HitTestRect(buttons[kYesItem].GetSprite().GetRect(), x, y)) found = kYes;
    if (HitTestRect(buttons[kNoItem].GetSprite().GetRect(), x, y)) found = kNo;
    return found;
}

void SaveLoadWindow::OpenDialog(bool save) {
    // Set before Refresh, because GetDialogGroup uses it to choose which dialog's buttons are
    // updated and drawn.
    overwrite_ = save && HoldsSave(selected_);
    dialogShown_ = true;
    if (!save) {
        message_ = ReadScriptString(nullptr, u"RESOURCE_TEXT", kAskLoad);
    } else if (overwrite_) {
        message_ = ExpandLineBreaks(ReadScriptString(nullptr, u"RESOURCE_TEXT", kAskOverwrite));
    } else {
        message_ = ReadScriptString(nullptr, u"RESOURCE_TEXT", kAskSaveEmpty);
    }
    // The question starts on No, so overwriting or loading takes a deliberate move to Yes.
    cursor_ = kNo;
    Refresh();
    SetSubstep(save ? kSubSaveDialog : kSubLoadDialog, 0);
    if (TInputManager* input = GetInputManager()) input->ForceMouseActive();
}

void SaveLoadWindow::UpdateDialog() {
    const PadRef& pad = *GetPad(0);
    const int32_t before = cursor_;
    // 1 - cursor_ swaps Yes (0) and No (1); with no button under the cursor the first press goes
    // to Yes.
    if (pad.IsLeftRepeat() || pad.IsRightRepeat()) cursor_ = cursor_ < 0 ? kYes : 1 - cursor_;
    TInputManager* input = GetInputManager();
    if (input && input->IsMouseActive()) {
        const platform::Point pointer = input->GetMousePos();
        cursor_ = ButtonUnderPointer(pointer.x, pointer.y);
    }
    if (pad.IsDecidePressed() && cursor_ >= 0) {
        PlaySystemSe(kSeDecide, 0);
        // The answer has to be read before cursor_ is cleared on the next line.
        SetSubstep(cursor_ == kYes ? kSubCommit : kSubStart, 0);
        cursor_ = kNone;
        dialogShown_ = false;
    }
    // Tested after decide, so when both are pressed cancel wins: its substep replaces the commit
    // and nothing is saved or loaded.
    if (pad.IsCancelPressed()) {
        PlaySystemSe(kSeCancel, 0);
        dialogShown_ = false;
        SetSubstep(kSubStart, 0);
    }
    if (cursor_ != before) {
        if (cursor_ >= 0) PlaySystemSe(kSeCursor, 0);
        Refresh();
    }
    // A cancel can close the dialog without changing cursor_, yet DrawnCursor then answers
    // differently, so the list needs a redraw of its own.
    if (!dialogShown_) Refresh();
}

void SaveLoadWindow::Commit() {
    gCore* core = Core();
    int32_t result = kResultNone;
    if (core && IsSlot(selected_) && IsSaveMode()) {
        // The script's subject and comment are handed to the core before Save, so that they are in
        // place when the slot is written.
        core->SetRecordTexts(ReadScriptString(nullptr, u"$SaveSubject", 0),
                             ReadScriptString(nullptr, u"$SaveComment", 0));
        // A save that could not be written is reported as not saved, so the script does not go on
        // as though the game were safe.
        result = core->Save(selected_) ? kResultDone : kResultNone;
    } else if (core && IsSlot(selected_) && IsLoadMode()) {
        result = core->Load(selected_) ? kResultDone : kResultNone;
    }
    // The result is set before the window turns idle, because idle is what the waiting script goes
    // on.
    if (core) core->SetResult(result);
    SetStep(kStepIdle, 0);
    Refresh();
}

void SaveLoadWindow::Draw() {
    if (!visible_) return;
    main_.DrawAll();
    const std::vector<UiItem>& items = main_.Items();
    const int32_t c = DrawnCursor();
    if (items.size() > kBackItem) {
        for (int32_t i = 0; i < kSlotCount; ++i) {
            if (!HoldsSave(i)) continue;
            const UiItem& item = items[kFirstSlotItem + static_cast<size_t>(i)];
            if (c == i) {
                slotLabel_.SetColour(153, 239, 181);
            } else {
                slotLabel_.SetColour(255, 226, 207);
            }
            // The text is placed from the slot's own sprite, so it follows if the group is moved.
            slotLabel_.SetPos(item.GetX() + 101, item.GetY() + 33);
            slotLabel_.DrawText(GetSubject(i));
        }
        // False for no cursor and for the back button, which leaves the box without text. While
        // the dialog is up DrawnCursor answers none, so the box is bare then too.
        if (HoldsSave(c)) {
            const UiItem& box = items[kInfoItem];
            infoLabel_.SetPos(box.GetX() + 41, box.GetY() + 47);
            infoLabel_.DrawText(GetComment(c));
            infoLabel_.SetPos(box.GetX() + 41, box.GetY() + 73);
            infoLabel_.DrawText(GetDate(c));
        }
    }
    if (!dialogShown_) return;
    GetDialogGroup().DrawAll();
    // The first line is centred for 24-pixel characters.
    size_t firstLine = message_.find(u'\n');
    // Without a line break, or with one at the very start, the whole length is used for centring.
    if (firstLine == std::u16string::npos || firstLine == 0) firstLine = message_.size();
    messageLabel_.SetColour(185, 160, 117);
    // 12 is half a character's width: a first line of 10 characters starts at 320 - 120 = 200 and
    // ends at 440.
    messageLabel_.SetPos(kDialogX - 12.0f * static_cast<float>(firstLine), 238);
    messageLabel_.DrawText(message_);
}
