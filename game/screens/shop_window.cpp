/*
 * Runs a shop list in which the player picks an item or cancels, and writes the chosen list index,
 * or -1, to $SelectItemNo. Show reads the script variables and starts the slide in; Run starts the
 * input, and Update works through its substeps until the result is written and the window is idle.
 * The item under the cursor is top_ + cursor_, but cursor_ also takes special values for the
 * arrows, the cancel button and no row. Moves change these two fields and call RedrawList, which
 * prepares the sprites that Draw shows.
 */
#include "game/screens/shop_window.h"

#include <algorithm>
#include <memory>

#include "foundation/core/stream.h"
#include "foundation/pictures/file_manager.h"
#include "game/screens/script_variable_reader.h"
#include "game/ui/game_input.h"
#include "script/engine/engine_core.h"
#include "script/messages/document_manager.h"
#include "script/messages/message_window.h"
#include "script/vm/variable_memory.h"
#include "sound_input/input/input_manager.h"

namespace {

constexpr const char16_t* kShopArt = u"gd/sys/w_shop.spd";
constexpr const char16_t* kDigitArt = u"gd/sys/num1.spd";
// Positions of the two art files in the list that Start loads. The index rows pick their file by
// these numbers, so the order there must match.
constexpr int32_t kShopIndex = 0;
constexpr int32_t kDigitIndex = 1;
constexpr const char16_t* kNameFile = u"script/item_nam.txt";
constexpr const char16_t* kDescriptionFile = u"script/item_msg.txt";
constexpr const char16_t* kKindTable = u"ItemKindTbl";

constexpr int32_t kLayer = 40;
constexpr int32_t kTextLayer = 41;
constexpr int32_t kFontSize = 18;
// Where the group's origin sits on the screen, and the rows' spacing.
constexpr float kGroupX = 28;
constexpr float kGroupY = 43;
// Shared by the index rows in Start and by RowY, so icons, digits, names and the cursor frame stay
// in line.
constexpr int32_t kRowHeight = 38;
// The offset when slid out.
constexpr float kOffsetOut = -340;
// Screen places of a row's cursor frame and name (the name's Y is its baseline).
constexpr float kCursorFrameX = 99;
constexpr float kCursorFrameY = 77;
constexpr float kNameX = 116;
constexpr float kNameY = 107;
// A row's pointer rectangle is this tall.
constexpr int32_t kRowHitHeight = 36;

// Animations of w_shop.spd; the kind icons play kind + kIconBase, the price digits frames 50-59 of
// num1.spd.
constexpr int32_t kIconBase = 7;
constexpr int32_t kDigitBase = 50;
constexpr int32_t kDigitsPerRow = 4;
constexpr int32_t kPriceMark = 6;
// Three looks of the same button: RedrawList switches between the first two, and the cancelled
// substep shows the third.
constexpr int32_t kCancelNormal = 3;
constexpr int32_t kCancelHighlighted = 4;
constexpr int32_t kCancelPressed = 5;
constexpr int32_t kModeLabelOne = 14;
constexpr int32_t kModeLabelBoth = 15;

// Name colours of the cursor row and of the others.
constexpr int32_t kCursorColour[3] = {255, 246, 210};
constexpr int32_t kNormalColour[3] = {215, 199, 162};

// Lines 0-255 of a text file through the file manager: 256 entries (those past the file's last
// line empty), or none when the file does not open.
std::vector<std::u16string> ReadTextTable(const char16_t* name) {
    // A table left empty is harmless to the callers: TextOf answers every number with empty text,
    // so the rows are drawn without names.
    std::vector<std::u16string> table;
    TFileManager* files = GetFileManager();
    std::unique_ptr<TStream> stream = files ? files->OpenStream(name) : nullptr;
    if (!stream) return table;
    table.resize(ShopWindow::kTableSize);
    for (std::u16string& line : table) {
        if (stream->IsEof()) break;
        stream->ReadLine(line);
    }
    return table;
}

// The table's entry for an item number, empty for a number the table does not hold.
std::u16string_view TextOf(const std::vector<std::u16string>& table, int32_t item) {
    if (item < 0 || static_cast<size_t>(item) >= table.size()) return {};
    return table[static_cast<size_t>(item)];
}

// The elements of the kind table; 0 when it is not declared.
int32_t KindTableSize(gMemory* memory) {
    memory = ScriptMemoryOr(memory);
    const TVarNameEntry* entry = memory ? memory->FindEntry(0, kKindTable) : nullptr;
    // A declared entry counts as at least one element, which keeps 0 free to mean that the table
    // is not declared.
    return entry ? std::max(entry->Count, 1) : 0;
}

// The sprite's rectangle is relative to the item, so it is shifted to the item's place before the
// test. A hidden item is never hit, which keeps the pointer off an arrow that RedrawList has
// switched off.
bool PointerOver(const UiItem& item, int32_t x, int32_t y) {
    const TRect rect = item.GetSprite().GetLocalRect().Offset(static_cast<int32_t>(item.GetX()),
                                                              static_cast<int32_t>(item.GetY()));
    return item.IsVisible() && HitTestRect(rect, x, y);
}

float RowY(int32_t row) {
    return static_cast<float>(kRowHeight * row);
}

}  // namespace

ShopWindow::ShopWindow(gMemory* memory) : SlidingPanel(0, kOffsetOut, kStepSlideIn), memory_(memory) {}

bool ShopWindow::Start() {
    const char16_t* const art[] = {kShopArt, kDigitArt, nullptr};
    bank_.LoadList(art);

    // The order of these rows fixes the item numbers that PartAt takes, so a row added or moved
    // here must be matched in the window's item constants. Each row gives layer, art file,
    // animation, x and y, with the place relative to the group's origin: the first icon at 39, 40
    // ends up at 67, 83 on the screen.
    std::vector<UiIndexRow5> rows;
    rows.push_back({kLayer, kShopIndex, 0, 0, 0});
    for (int32_t r = 0; r < kRows; ++r)
        rows.push_back({kLayer, kShopIndex, kIconBase, 39, 40 + kRowHeight * r});
    for (int32_t r = 0; r < kRows; ++r) {
        // Digit 0 is the rightmost, at x 324, and each further one stands 13 to the left, so digit
        // 3 is at 285.
        for (int32_t d = 0; d < kDigitsPerRow; ++d)
            rows.push_back({kLayer, kDigitIndex, kDigitBase, 324 - 13 * d, 44 + kRowHeight * r});
    }
    for (int32_t r = 0; r < kRows; ++r)
        rows.push_back({kLayer, kShopIndex, kPriceMark, 337, 47 + kRowHeight * r});
    rows.push_back({kLayer, kShopIndex, 1, 178, 5});
    rows.push_back({kLayer, kShopIndex, 2, 178, 221});
    rows.push_back({kLayer, kShopIndex, kCancelNormal, 296, 227});
    rows.push_back({kLayer, kShopIndex, 13, 0, 0});
    rows.push_back({kLayer, kShopIndex, kModeLabelOne, 33, 224});
    // The row with file index -1 ends the list.
    rows.push_back({0, -1, 0, 0, 0});
    parts_.BuildFromIndexRows5(rows.data(), bank_);
    parts_.MoveAll(kGroupX, kGroupY);
    parts_.SetLayerAll(kLayer);

    label_.SetFontSize(kFontSize);
    label_.SetColour(0.9f, 1.0f, 0.88f);
    label_.SetLayer(kTextLayer);

    names_ = ReadTextTable(kNameFile);
    descriptions_ = ReadTextTable(kDescriptionFile);

    end_ = false;
    visible_ = false;
    cursorFrameOn_ = false;
    // The parts have just been built in place, so the offset must be 0 here. SetOffset moves by
    // differences, and a stale value would leave the panel displaced after the next slide.
    position_ = offset_ = 0;
    mode_ = 0;
    ReadVariables();
    SetStep(kStepIdle, 0);
    return true;
}

void ShopWindow::End() {
    // With the parts gone, the count checks in the drawing and input methods keep PartAt from
    // being called on items that no longer exist.
    parts_.Items().clear();
    bank_.Clear();
    TGameWindow::End();
}

// ---- Requests -------------------------------------------------------------------------------------

bool ShopWindow::Show(int32_t mode) {
    // Set before ReadVariables, which uses the mode to decide whether the cancel button and the
    // mode label are shown.
    mode_ = mode;
    ReadVariables();
    SetStep(kStepSlideIn, 0);
    return true;
}

bool ShopWindow::Run() {
    if (!IsIdle()) return false;
    SetStep(kStepInput, kInputBegin);
    return true;
}

void ShopWindow::ResetList() {
    cursor_ = 0;
    top_ = 0;
    rememberedRow_ = 0;
}

// ---- Variables ------------------------------------------------------------------------------------

void ShopWindow::ReadVariables() {
    ScriptVariableReader reader(memory_);
    // Starts from the present count and is stored only after a successful read. If $ItemNum is
    // missing, the reader also refuses what follows, so the old list stays as it was.
    int32_t count = count_;
    // The tables hold 256 items; a count beyond them would read and draw past their end.
    if (reader.ReadInt(u"$ItemNum", count)) count_ = std::clamp(count, 0, kTableSize);
    const int32_t kindTableSize = KindTableSize(memory_);
    for (int32_t i = 0; i < count_ && reader.IsGood(); ++i) {
        const size_t at = static_cast<size_t>(i);
        // Item and price are read as a pair. A failure ends the loop, and this entry's kind and
        // all later entries keep their earlier contents.
        if (!reader.ReadInt(u"$ItemBuf", i, items_[at]) || !reader.ReadInt(u"$ItemPrice", i, prices_[at]))
            break;
        const int32_t item = items_[at];
        // A number outside the kind table has no kind: reading there would take another
        // variable's value. An undeclared table stops the reading as any missing variable does.
        hasKind_[at] = kindTableSize == 0 || (item >= 0 && item < kindTableSize);
        if (hasKind_[at]) reader.ReadInt(kKindTable, item, kinds_[at]);
    }
    // The new list may be shorter than the old one, so the cursor and scroll position go back to
    // the start rather than point past its end.
    cursor_ = 0;
    top_ = 0;
    rememberedRow_ = 0;
    if (parts_.GetCount() < kItems) return;
    PartAt(kCancelItem).SetVisible(CancelAllowed());
    UiItem& label = PartAt(kModeLabel);
    // The label appears when at least one of its mode bits is set, and uses the second picture
    // only when all of them are.
    label.SetVisible((mode_ & kModeLabelBits) != 0);
    label.PlayAnimation((mode_ & kModeLabelBits) == kModeLabelBits ? kModeLabelBoth : kModeLabelOne);
    RedrawList();
}

void ShopWindow::WriteResult() {
    // The script receives a position in its own $ItemBuf, not the item number: with top_ 5 and
    // cursor_ 2 it gets 7.
    WriteScriptInt(memory_, u"$SelectItemNo", 0, cursor_ == kCancelButton ? -1 : top_ + cursor_);
}

// ---- Drawing --------------------------------------------------------------------------------------

int32_t ShopWindow::RowsInUse() const {
    // The clamp covers both ends: a short remainder gives fewer rows, and a top_ at or past count_
    // gives 0 rather than a negative number.
    return std::clamp(count_ - top_, 0, kRows);
}

void ShopWindow::SetOffset(float offset) {
    // The parts know only their current places, so they are moved by the change: going from -340
    // to -300 shifts them 40 to the right.
    const float d = offset - offset_;
    offset_ = offset;
    if (d != 0) parts_.MoveAll(d, 0);
}

void ShopWindow::RedrawList() {
    if (parts_.GetCount() < kItems) return;
    for (int32_t r = 0; r < kRows; ++r) {
        UiItem& icon = PartAt(kFirstIcon + r);
        UiItem& mark = PartAt(kFirstMark + r);
        const int32_t firstDigit = kFirstDigit + kDigitsPerRow * r;
        const bool inUse = IsRowInUse(r);
        const size_t at = static_cast<size_t>(top_ + r);
        // The row test comes first because for an unused row the index may lie past the list's
        // entries.
        const bool hasKind = inUse && hasKind_[at];
        icon.SetVisible(hasKind);
        // The animation is started only when the kind differs, so moving the cursor does not
        // restart the icons. Kind 3 plays animation 10.
        if (hasKind && icon.GetAnimation() != kinds_[at] + kIconBase)
            icon.PlayAnimation(kinds_[at] + kIconBase);
        // A negative price means that none is shown: the mark and all digits are hidden, while the
        // row keeps its name and can still be chosen.
        const bool priced = inUse && prices_[at] >= 0;
        mark.SetVisible(priced);
        if (priced) {
            DrawNumber(prices_[at], parts_, firstDigit, kDigitsPerRow, kDigitBase, false);
            continue;
        }
        for (int32_t d = 0; d < kDigitsPerRow; ++d) PartAt(firstDigit + d).SetVisible(false);
    }
    PartAt(kUpArrowItem).SetVisible(top_ > 0);
    PartAt(kDownArrowItem).SetVisible(top_ + kRows < count_);
    PartAt(kCancelItem).PlayAnimation(cursor_ == kCancelButton ? kCancelHighlighted : kCancelNormal);
    // The message window is written to only during input, so a redraw while idle or sliding leaves
    // its text alone.
    if (GetStep() == kStepInput) WriteDescription();
}

void ShopWindow::WriteDescription() {
    gDoc* doc = GetDoc();
    if (!doc) return;
    doc->ShowWindows(true);
    gDocFrame* frame = doc->CurrentFrame();
    if (!frame) return;
    frame->SetBlend(255);
    frame->ClearText();
    // Stays empty when the cursor is on no item, so the description of the row just left does not
    // linger.
    std::u16string_view text;
    if (IsRowInUse(cursor_)) text = TextOf(descriptions_, ItemAt(top_ + cursor_));
    frame->AppendText(text);
}

void ShopWindow::Draw() {
    if (!visible_) return;
    const int32_t rows = RowsInUse();
    if (parts_.GetCount() >= kItems) {
        UiItem& frame = PartAt(kCursorFrame);
        // Hidden first, so the frame does not stay on its last row when the cursor goes to a
        // button or to no row.
        frame.SetVisible(false);
        if (IsRowInUse(cursor_)) {
            // Placed absolutely on every draw, so the shifts that SetOffset gave this item do not
            // add up; offset_ is added to keep it with the sliding panel.
            frame.SetPos(kCursorFrameX + offset_, kCursorFrameY + RowY(cursor_));
            frame.SetVisible(cursorFrameOn_);
        }
    }
    parts_.DrawAll();
    for (int32_t r = 0; r < rows; ++r) {
        const int32_t* colour = r == cursor_ ? kCursorColour : kNormalColour;
        label_.SetColour(colour[0], colour[1], colour[2]);
        label_.SetPos(kNameX + offset_, kNameY + RowY(r));
        label_.DrawText(TextOf(names_, ItemAt(top_ + r)));
    }
}

// ---- Frames ---------------------------------------------------------------------------------------

void ShopWindow::Update() {
    if (RunSlideStep()) {
        // While sliding the cursor frame is off and the parts follow the offset.
        cursorFrameOn_ = false;
        SetOffset(position_);
    } else if (GetStep() == kStepInput) {
        UpdateInput();
    }
}

void ShopWindow::OnSlideInStart() {
    // Each slide in begins fully out, even when Show is called while the panel is already in
    // place.
    position_ = kOffsetOut;
}

void ShopWindow::UpdateInput() {
    switch (GetSubstep()) {
        case kInputBegin:
            cursorFrameOn_ = true;
            RedrawList();
            // The substep changes before the fall through, so choosing starts in this same frame
            // and the setup runs once per Run.
            SetSubstep(kInputChoose, 0);
            if (TInputManager* input = GetInputManager()) input->ForceMouseActive();
            [[fallthrough]];
        case kInputChoose:
            ChooseFrame();
            return;
        case kInputCancelled:
            if (parts_.GetCount() >= kItems) PartAt(kCancelItem).PlayAnimation(kCancelPressed);
            // The cancel key may be pressed with the cursor on a row, and WriteResult recognises a
            // cancel only by this value.
            cursor_ = kCancelButton;
            SetSubstep(kInputFinish, 0);
            return;
        case kInputChosen:
            SetSubstep(kInputFinish, 0);
            return;
        case kInputFinish:
            WriteResult();
            // Leaving the input step before the redraw keeps RedrawList from writing the
            // description again.
            SetStep(kStepIdle, 0);
            RedrawList();
            return;
        default:
            return;
    }
}

void ShopWindow::MoveByKeys() {
    const PadRef& pad = *GetPad(0);
    if (pad.IsUpRepeat()) {
        if (cursor_ == kCancelButton) {
            // Up from the cancel button goes to the last row in use: with 2 items left from top_
            // and more rows than that, it is row 1.
            cursor_ = count_ - top_ < kRows ? count_ - 1 - top_ : kRows - 1;
        } else if (cursor_ < 1 || cursor_ > kCancelButton) {
            // On an arrow there is no row either: Up must not step from the up arrow onto the
            // cancel button, which a list without cancel does not offer.
            cursor_ = 0;
            // At the first row the cursor stays put and the list scrolls under it instead.
            if (top_ > 0) --top_;
        } else {
            --cursor_;
        }
    }
    if (pad.IsDownRepeat() && cursor_ != kCancelButton) {
        if (cursor_ >= 0 && cursor_ < kRows - 1 && top_ + cursor_ + 1 < count_) {
            ++cursor_;
        } else {
            // From the last row, or from no row, the cursor settles on the lowest usable row and
            // the list scrolls one line if it can. The limit keeps the final page full: with two
            // more items than rows, top_ stops at 2.
            cursor_ = count_ < kRows ? count_ - 1 : kRows - 1;
            if (top_ < count_ - kRows) ++top_;
        }
    }
    if (pad.IsLeftRepeat() && cursor_ == kCancelButton) cursor_ = rememberedRow_;
    if (pad.IsRightRepeat() && CancelAllowed() && cursor_ != kCancelButton) {
        rememberedRow_ = cursor_;
        cursor_ = kCancelButton;
    }
}

void ShopWindow::PointAtRows() {
    TInputManager* input = GetInputManager();
    if (!input || !input->IsMouseActive() || parts_.GetCount() < kItems) return;
    // Remembers the last position before it is cleared, so that a frame with the pointer over
    // nothing does not lose it.
    if (cursor_ >= 0) rememberedRow_ = cursor_;
    // While the mouse is active the pointer alone decides the cursor, replacing what the keys set
    // this frame; a scroll made by the keys remains.
    cursor_ = kNoRow;
    const auto mouse = input->GetMousePos();
    for (int32_t r = 0; r < RowsInUse() && cursor_ < 0; ++r) {
        const UiItem& icon = PartAt(kFirstIcon + r);
        const TRect rect(static_cast<int32_t>(icon.GetX()), static_cast<int32_t>(icon.GetY()),
                         static_cast<int32_t>(PartAt(kFirstMark + r).GetX()), kRowHitHeight);
        // Rows are 38 apart but only 36 tall for the pointer, so a narrow gap between two rows
        // selects neither.
        if (HitTestRect(rect, mouse.x, mouse.y)) cursor_ = r;
    }
    if (cursor_ < 0 && PointerOver(PartAt(kUpArrowItem), mouse.x, mouse.y)) cursor_ = kUpArrow;
    if (cursor_ < 0 && PointerOver(PartAt(kDownArrowItem), mouse.x, mouse.y)) cursor_ = kDownArrow;
    if (cursor_ < 0 && CancelAllowed() && PointerOver(PartAt(kCancelItem), mouse.x, mouse.y))
        cursor_ = kCancelButton;
}

void ShopWindow::ChooseFrame() {
    const int32_t oldTop = top_;
    const int32_t oldCursor = cursor_;
    // Keys go first and the pointer second, so an active mouse has the last word. The comparison
    // below sees only the net change, giving one sound and one redraw per frame.
    MoveByKeys();
    PointAtRows();
    if (top_ != oldTop || cursor_ != oldCursor) {
        if (cursor_ >= 0) PlaySystemSe(kSeCursor, 0);
        RedrawList();
    }

    const PadRef& pad = *GetPad(0);
    if (cursor_ >= 0 && pad.IsDecidePressed()) {
        if (cursor_ == kCancelButton) {
            PlaySystemSe(kSeDecide, 0);
            SetSubstep(kInputCancelled, 0);
        } else if (IsRowInUse(cursor_)) {
            // Only a row that holds an item is a choice: Up on an empty list puts the cursor on
            // row 0 all the same.
            PlaySystemSe(kSeDecide, 0);
            SetSubstep(kInputChosen, 0);
        }
    }
    // The arrows use the repeat bits instead of the single press used for rows and cancel, so
    // holding the button keeps scrolling. The cursor stays on the arrow, and the limits on top_
    // stop it at either end.
    if (cursor_ >= 0 && (pad.RepeatBits() & PadRef::kDecideMask) != 0) {
        if (cursor_ == kUpArrow && top_ > 0) {
            PlaySystemSe(kSeDecide, 0);
            --top_;
            RedrawList();
        } else if (cursor_ == kDownArrow && top_ < count_ - kRows) {
            PlaySystemSe(kSeDecide, 0);
            ++top_;
            RedrawList();
        }
    }
    // Tested last, so when decide and cancel are pressed in the same frame the cancel replaces the
    // choice.
    if (CancelAllowed() && pad.IsCancelPressed()) {
        PlaySystemSe(kSeCancel, 0);
        SetSubstep(kInputCancelled, 0);
    }
}
