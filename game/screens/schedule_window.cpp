/*
 * Lets the player plan a month by giving each of its three periods one entry from the category
 * lists, and returns the plan to the script one day at a time. ReadVariables loads the script's
 * values, clears the plan and redraws, both when the window is shown and when input begins.
 * ChooseFrame then moves the selection and sets the substep with which UpdateInput paints a
 * period, takes the last one back or finishes. periodsSet_ ties these together: it counts the
 * finished periods and is also the index of the next one. Both sprite groups are addressed by item
 * number, so the order in which Start builds them must match the item constants.
 */
#include "game/screens/schedule_window.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/screens/script_variable_reader.h"
#include "game/ui/game_input.h"
#include "sound_input/input/input_manager.h"

namespace {

constexpr const char16_t* kCalendarArt = u"gd/sys/w_schd1.spd";
constexpr const char16_t* kListArt = u"gd/sys/w_schd2.spd";
constexpr const char16_t* kPictureArt = u"gd/sys/w_schd3.spd";
constexpr const char16_t* kDigitArt = u"gd/sys/num1.spd";

constexpr int32_t kLayer = 50;
// Where each group's origin sits on the screen.
constexpr float kCalendarX = 12;
constexpr float kCalendarY = 4;
// The two groups slide in opposite directions, so these places hold only at offset 0.
constexpr float kListX = 336;
constexpr float kListY = 74;
// The offset of both groups when slid out.
constexpr float kOffsetOut = -340;

// The categories' entries: the first global entry number and how many there are.
constexpr int32_t kCategoryFirst[ScheduleWindow::kCategories] = {0, 6, 20};
// Sizes and first numbers must agree: 0 + 6 = 6, 6 + 14 = 20, and 20 + 4 gives 24 entries,
// numbered 0-23 across the categories.
constexpr int32_t kCategorySize[ScheduleWindow::kCategories] = {6, 14, 4};
constexpr const char16_t* kTabFlags[ScheduleWindow::kCategories] = {u"$SchStudyTab", u"$SchJobTab",
                                                                    u"$SchRestTab"};
// A negative level keeps an entry out of the grid; for the first category the level also picks the
// large picture.
constexpr const char16_t* kLevelArrays[ScheduleWindow::kCategories] = {u"$SchStudy", u"$SchJob", u"$SchRest"};
constexpr const char16_t* kAmountArrays[ScheduleWindow::kCategories] = {u"$SchStudyG", u"$SchJobG",
                                                                        u"$SchRestG"};

// Small entry icons (grid and calendar) play animation entry + 45 of their file.
constexpr int32_t kIconBase = 45;
constexpr int32_t kCellFrameAnimation = 44;
constexpr int32_t kCursorAnimation = 70;
constexpr int32_t kCursorPlacingAnimation = 71;
constexpr int32_t kBackNormal = 18;
constexpr int32_t kBackHighlighted = 19;
constexpr int32_t kBackPressed = 20;
// While a period is being painted, the large picture plays its entry picture + 42.
constexpr int32_t kPicturePlacingShift = 42;
constexpr int32_t kAmountLabelAnimation = 23;
constexpr int32_t kSignPlus = 21;
constexpr int32_t kSignMinus = 22;
constexpr int32_t kAmountDigitsPlus = 60;
constexpr int32_t kAmountDigitsMinus = 70;
constexpr int32_t kYearDigitBase = 40;
// The calendar file's numbers lie close together: day numbers take 13-43, the cell frame 44, the
// entry icons 45-68, and the cursor 70 and 71. Another entry or day number would run into its
// neighbour.
constexpr int32_t kDayNumberBase = 13;

// Tested from the highest category down, so entry 13 belongs to category 1 and entry 20 to
// category 2.
int32_t CategoryOf(int32_t entry) {
    if (entry >= kCategoryFirst[2]) return 2;
    return entry >= kCategoryFirst[1] ? 1 : 0;
}

// Calendar cell n of 6 rows of 7, relative to the calendar's origin.
float CellX(int32_t cell) {
    // Cell 9 is column 2 of row 1, at x 15 + 82 = 97 and y 60 + 41 = 101.
    return static_cast<float>(15 + 41 * (cell % 7));
}
float CellY(int32_t cell) {
    // Six rows are needed at worst: 31 days starting in column 6 end in cell 36, which is in row
    // 5.
    return static_cast<float>(60 + 41 * (cell / 7));
}
// Grid position p of 3 rows of 6, relative to the list's origin.
float GridX(int32_t p) {
    return static_cast<float>(17 + 43 * (p % 6));
}
float GridY(int32_t p) {
    // Position 8 is column 2 of row 1, at x 17 + 86 = 103 and y 81 + 42 = 123.
    return static_cast<float>(81 + 42 * (p / 6));
}

bool PointerOver(const UiItem& item, int32_t x, int32_t y) {
    // The item's position is added to its local rectangle, so the test follows an item that was
    // moved; fractions are cut off.
    const TRect rect = item.GetSprite().GetLocalRect().Offset(static_cast<int32_t>(item.GetX()),
                                                              static_cast<int32_t>(item.GetY()));
    return HitTestRect(rect, x, y);
}

}  // namespace

ScheduleWindow::ScheduleWindow(gMemory* memory) : SlidingPanel(0, kOffsetOut, kStepSlideIn), memory_(memory) {
    // -1 stands for empty throughout: a day without an entry, a period not chosen, a grid cell not
    // in use.
    days_.fill(-1);
    periodChoices_.fill(-1);
    for (auto& list : entryLists_) list.fill(-1);
}

int32_t ScheduleWindow::GetDay(int32_t day) const {
    // Days count from 1 here and from 0 in the array. A day outside 1-31 answers the same -1 as an
    // unplanned one.
    if (day < 1 || day > kMonthDays) return -1;
    return days_[static_cast<size_t>(day - 1)];
}

bool ScheduleWindow::Start() {
    std::vector<UiSpecRow5> rows;
    rows.push_back({kLayer, kCalendarArt, 0, 0, 0});
    // The digits are laid from right to left, lowest first, which is the order DrawNumber and the
    // sign's placing rely on.
    for (int32_t i = 0; i < 4; ++i) rows.push_back({kLayer, kDigitArt, kYearDigitBase, 53 - 13 * i, 23});
    rows.push_back({kLayer, kCalendarArt, 1, 69, 17});
    // Icons and day numbers start at the origin, because their cells depend on the month;
    // RedrawCalendar puts them in place.
    for (int32_t d = 0; d < kMonthDays; ++d) rows.push_back({kLayer, kCalendarArt, kIconBase, 0, 0});
    for (int32_t d = 0; d < kMonthDays; ++d) rows.push_back({kLayer, kCalendarArt, kDayNumberBase + d, 0, 0});
    // The row with a null name ends the list.
    rows.push_back({0, nullptr, 0, 0, 0});
    calendar_.BuildFromSpecRows5(rows.data(), bank_);
    calendar_.MoveAll(kCalendarX, kCalendarY);
    calendar_.SetLayerAll(kLayer);

    rows.clear();
    rows.push_back({kLayer, kListArt, 0, 0, 0});
    for (int32_t i = 0; i < kCategories; ++i) rows.push_back({kLayer, kListArt, i + 3, 44 + 68 * i, 24});
    for (int32_t p = 0; p < kGridCells; ++p) {
        rows.push_back({kLayer, kCalendarArt, kCellFrameAnimation, static_cast<int32_t>(GridX(p)),
                        static_cast<int32_t>(GridY(p))});
    }
    for (int32_t p = 0; p < kGridCells; ++p) {
        rows.push_back({kLayer, kCalendarArt, kIconBase, static_cast<int32_t>(GridX(p)),
                        static_cast<int32_t>(GridY(p))});
    }
    // The cursor's place is set by RedrawLists, which copies it from the icon it stands on.
    rows.push_back({kLayer, kCalendarArt, kCursorAnimation, 0, 0});
    rows.push_back({kLayer, kListArt, kBackNormal, 201, 211});
    rows.push_back({kLayer, kPictureArt, 0, 26, 47});
    rows.push_back({kLayer, kListArt, kAmountLabelAnimation, 248, 50});
    for (int32_t i = 0; i < 4; ++i) rows.push_back({kLayer, kDigitArt, kAmountDigitsPlus, 235 - 13 * i, 50});
    rows.push_back({kLayer, kListArt, kSignPlus, 0, 50});
    rows.push_back({0, nullptr, 0, 0, 0});
    list_.BuildFromSpecRows5(rows.data(), bank_);
    list_.MoveAll(kListX, kListY);
    list_.SetLayerAll(kLayer);

    end_ = false;
    visible_ = false;
    // Both groups were just built at their resting places, so the recorded offset must be 0 here:
    // SetOffset moves by differences, and RedrawCalendar, called below, adds offset_ to its
    // positions.
    position_ = offset_ = 0;
    ReadVariables();
    SetStep(kStepIdle, 0);
    return true;
}

void ScheduleWindow::End() {
    calendar_.Items().clear();
    list_.Items().clear();
    bank_.Clear();
    TGameWindow::End();
}

// ---- Requests -------------------------------------------------------------------------------------

bool ScheduleWindow::Show() {
    // Reading also empties the plan, so a month planned earlier is gone when the window slides in
    // again.
    ReadVariables();
    SetStep(kStepSlideIn, 0);
    return true;
}

bool ScheduleWindow::Run() {
    if (!IsIdle()) return false;
    // Read again because the script may have changed its variables since the window was shown; the
    // input therefore starts from an empty plan.
    ReadVariables();
    SetStep(kStepInput, kInputBegin);
    return true;
}

// ---- Variables ------------------------------------------------------------------------------------

void ScheduleWindow::ReadVariables() {
    ScriptVariableReader reader(memory_);
    // Month, month length and weekday are read into copies and stored only after a successful
    // read, so a failed one leaves the former value.
    int32_t month = month_;
    reader.ReadInt(u"$Year", year_);
    if (reader.ReadInt(u"$Month", month)) month_ = month;
    int32_t monthDays = monthDays_;
    int32_t startWeekday = startWeekday_;
    // The third period needs at least one day and the calendar has 31 day items; the first day
    // falls in the first row of seven cells.
    if (reader.ReadInt(u"$MonthDays", monthDays)) monthDays_ = std::clamp(monthDays, 21, kMonthDays);
    if (reader.ReadInt(u"$MonthStartWeek", startWeekday)) startWeekday_ = std::clamp(startWeekday, 0, 6);
    for (int32_t c = 0; c < kCategories; ++c) {
        bool flag = tabs_[static_cast<size_t>(c)];
        if (reader.ReadBool(kTabFlags[c], flag)) tabs_[static_cast<size_t>(c)] = flag;
    }
    if (reader.IsGood()) {
        // -1 is the level that BuildEntryLists leaves out, so old levels do not keep an entry on
        // offer when fresh ones are being read.
        for (auto& row : levels_) row.fill(-1);
        for (auto& row : amounts_) row.fill(-1);
    }
    for (int32_t c = 0; c < kCategories; ++c) {
        auto& levels = levels_[static_cast<size_t>(c)];
        auto& amounts = amounts_[static_cast<size_t>(c)];
        for (int32_t k = 0; k < kCategorySize[c]; ++k)
            reader.ReadInt(kLevelArrays[c], k, levels[static_cast<size_t>(k)]);
        for (int32_t k = 0; k < kCategorySize[c]; ++k)
            reader.ReadInt(kAmountArrays[c], k, amounts[static_cast<size_t>(k)]);
    }
    // Needs the tabs, levels and amounts read above, and has to run before the redraws, which take
    // their entries from these lists.
    BuildEntryLists();

    periodChoices_.fill(-1);
    days_.fill(-1);
    periodsSet_ = 0;
    focusedTab_ = -1;
    selected_ = -1;
    // The first category on offer becomes the open one, so the window does not start on a tab that
    // is switched off.
    const auto first = std::find(tabs_.begin(), tabs_.end(), true);
    // With no category offered the window opens on the first, with an empty grid.
    category_ = first == tabs_.end() ? 0 : static_cast<int32_t>(first - tabs_.begin());
    RedrawCalendar();
    RedrawLists();
}

// Packs the offered entries to the front of each grid without gaps, so a grid position is not an
// entry number. If only the third and sixth entries of category 1 have a level of 0 or more, its
// list is 8, 11 and then -1, with a count of 2.
void ScheduleWindow::BuildEntryLists() {
    for (int32_t c = 0; c < kCategories; ++c) {
        const size_t category = static_cast<size_t>(c);
        auto& list = entryLists_[category];
        list.fill(-1);
        int32_t count = 0;
        for (int32_t k = 0; k < kCategorySize[c]; ++k) {
            const int32_t entry = kCategoryFirst[c] + k;
            const int32_t level = levels_[category][static_cast<size_t>(k)];
            // Levels and amounts are also stored by global entry number, for offered entries or
            // not, so that drawing can look them up without knowing the category.
            entryLevels_[static_cast<size_t>(entry)] = level;
            entryAmounts_[static_cast<size_t>(entry)] = amounts_[category][static_cast<size_t>(k)];
            if (tabs_[category] && level >= 0) list[static_cast<size_t>(count++)] = entry;
        }
        entryCounts_[category] = count;
    }
}

void ScheduleWindow::WriteResult() {
    // All 31 places are written, so days after the month's end, or a plan given up, reach the
    // script as -1. The first failed write stops the loop.
    for (int32_t k = 0; k < kMonthDays; ++k) {
        if (!WriteScriptInt(memory_, u"$SchBuf", k, days_[static_cast<size_t>(k)])) return;
    }
}

// ---- Drawing --------------------------------------------------------------------------------------

int32_t ScheduleWindow::EntryAt(int32_t position) const {
    // Positions off the grid answer -1, so ChooseFrame can pass selected_ even when nothing is
    // selected.
    if (position < 0 || position >= kGridCells) return -1;
    return entryLists_[static_cast<size_t>(category_)][static_cast<size_t>(position)];
}

int32_t ScheduleWindow::EntryPicture(int32_t entry) const {
    switch (CategoryOf(entry)) {
        case 0:
            // Each entry of the first category has four pictures, one per level 0-3: entry 2 at
            // level 3 plays 14 + 8 + 3 = 25. The categories then fill 14-37, 0-13 and 38-41, which
            // makes 42 pictures, the shift to their placing versions.
            return 14 + 4 * entry + entryLevels_[static_cast<size_t>(entry)];
        case 1:
            return entry - kCategoryFirst[1];
        default:
            return entry + 18;
    }
}

void ScheduleWindow::SetOffset(float offset) {
    // The groups are moved by the change since the last call, so offset_ must match where they
    // really are. At -340 the calendar's origin is at 12 - 340 = -328 and the list's at 336 + 340
    // = 676.
    const float d = offset - offset_;
    offset_ = offset;
    if (d == 0) return;
    calendar_.MoveAll(d, 0);
    list_.MoveAll(-d, 0);
}

void ScheduleWindow::RedrawCalendar() {
    if (calendar_.GetCount() < kCalendarItems) return;
    DrawNumber(year_, calendar_, kCalendarFirstYearDigit, 4, kYearDigitBase, false);
    CalendarItemAt(kCalendarMonth).PlayAnimation(month_);
    for (int32_t d = 1; d <= kMonthDays; ++d) {
        UiItem& icon = CalendarItemAt(kCalendarFirstDayIcon + d - 1);
        UiItem& number = CalendarItemAt(kCalendarFirstDayNumber + d - 1);
        // Shorter months hide their surplus day items, which are there because 31 are built once
        // in Start.
        if (d > monthDays_) {
            icon.SetVisible(false);
            number.SetVisible(false);
            continue;
        }
        // The first weekday shifts the days along: with a start of 3, day 1 is in cell 3 and day
        // 10 in cell 12, column 5 of row 1.
        const int32_t cell = d - 1 + startWeekday_;
        // SetPos takes a screen position, so the slide offset has to be added; otherwise a redraw
        // while slid out would leave the days at their resting place, apart from the rest of the
        // calendar.
        const float x = kCalendarX + offset_ + CellX(cell);
        const float y = kCalendarY + CellY(cell);
        icon.SetPos(x, y);
        number.SetPos(x, y);
        number.SetVisible(true);
        const int32_t entry = days_[static_cast<size_t>(d - 1)];
        icon.SetVisible(entry >= 0);
        // Painting redraws the calendar on each frame, so an icon is restarted only when its entry
        // has changed.
        if (entry >= 0 && icon.GetAnimation() != entry + kIconBase) icon.PlayAnimation(entry + kIconBase);
    }
}

void ScheduleWindow::RedrawTabs() {
    for (int32_t i = 0; i < kCategories; ++i) {
        // A tab has four looks, each base plus i: i + 9 closed, i + 15 not on offer, i + 3 open, i
        // + 6 open and focused during input. Tab 1 thus plays 10, 16, 4 or 7. Not being on offer
        // comes before the others.
        int32_t animation = i + 9;
        if (!tabs_[static_cast<size_t>(i)])
            animation = i + 15;
        else if (i == category_)
            animation = (focusedTab_ == i && GetStep() == kStepInput) ? i + 6 : i + 3;
        ListItemAt(kListFirstTab + i).PlayAnimation(animation);
    }
}

void ScheduleWindow::RedrawLists() {
    if (list_.GetCount() < kListItems) return;
    ListItemAt(kListBackground).PlayAnimation(category_);
    RedrawTabs();
    // Tells a grid position from nothing selected (-1) and from the back button.
    const bool onEntry = selected_ >= 0 && selected_ < kBackButton;
    UiItem& cursor = ListItemAt(kListCursor);
    cursor.SetVisible(onEntry);
    // Also brings the cursor back from the placing animation after a period was painted; the back
    // button at the end is reset from its pressed look in the same way.
    cursor.PlayAnimation(kCursorAnimation);
    for (int32_t p = 0; p < kGridCells; ++p) {
        UiItem& icon = ListItemAt(kListFirstIcon + p);
        UiItem& frame = ListItemAt(kListFirstFrame + p);
        const int32_t entry = EntryAt(p);
        icon.SetVisible(entry >= 0);
        frame.SetVisible(entry >= 0);
        if (entry < 0) continue;
        icon.PlayAnimation(entry + kIconBase);
        // The cursor copies the icon's current position, so it needs no offset of its own while
        // the list is slid.
        if (p == selected_) cursor.SetPos(icon.GetX(), icon.GetY());
    }
    const int32_t entry = onEntry ? EntryAt(selected_) : -1;
    UiItem& picture = ListItemAt(kListPicture);
    picture.SetVisible(onEntry);
    if (entry >= 0) picture.PlayAnimation(EntryPicture(entry));
    RedrawAmount(entry);
    ListItemAt(kListBack).PlayAnimation(selected_ == kBackButton ? kBackHighlighted : kBackNormal);
}

void ScheduleWindow::RedrawAmount(int32_t entry) {
    // Everything is hidden first, so a shorter number or an amount of 0 leaves no digits of the
    // last entry behind.
    ListItemAt(kListAmountLabel).SetVisible(false);
    ListItemAt(kListSign).SetVisible(false);
    for (int32_t i = 0; i < 4; ++i) ListItemAt(kListFirstAmountDigit + i).SetVisible(false);
    const int32_t amount = entry >= 0 ? entryAmounts_[static_cast<size_t>(entry)] : 0;
    if (amount == 0) return;
    ListItemAt(kListAmountLabel).SetVisible(true);
    // The absolute value is drawn; the sign is shown by the digit set and by a separate sprite.
    const int32_t shown = DrawNumber(std::abs(amount), list_, kListFirstAmountDigit, 4,
                                     amount > 0 ? kAmountDigitsPlus : kAmountDigitsMinus, false);
    // The sign goes one digit width left of the highest digit. For -250, three digits stand at
    // 235, 222 and 209 within the list, so the sign comes to 196.
    const UiItem& highest = ListItemAt(kListFirstAmountDigit + shown - 1);
    UiItem& sign = ListItemAt(kListSign);
    sign.SetVisible(true);
    sign.PlayAnimation(amount > 0 ? kSignPlus : kSignMinus);
    sign.SetPos(highest.GetX() - 13, highest.GetY());
}

void ScheduleWindow::Draw() {
    if (!visible_) return;
    calendar_.DrawAll();
    list_.DrawAll();
}

// ---- Frames ---------------------------------------------------------------------------------------

void ScheduleWindow::Update() {
    // While sliding, the groups follow the offset.
    if (RunSlideStep())
        SetOffset(position_);
    else if (GetStep() == kStepInput)
        UpdateInput();
}

void ScheduleWindow::OnSlideInStart() {
    // Only the number is set here; Update passes it to SetOffset, which moves the sprites.
    position_ = kOffsetOut;
}

void ScheduleWindow::UpdateInput() {
    switch (GetSubstep()) {
        case kInputBegin:
            // Redrawn after the step has become input, because RedrawTabs shows a focused tab
            // differently then.
            RedrawCalendar();
            RedrawLists();
            SetSubstep(kInputChoose, 0);
            if (TInputManager* input = GetInputManager()) input->ForceMouseActive();
            [[fallthrough]];
        case kInputChoose:
            ChooseFrame();
            return;
        case kInputTakeBack: {
            ListItemAt(kListBack).PlayAnimation(kBackPressed);
            // Reached only with at least one finished period, since ChooseFrame finishes instead
            // when periodsSet_ is 0; the index is therefore valid.
            const int32_t period = periodsSet_ - 1;
            periodChoices_[static_cast<size_t>(period)] = -1;
            // The offset of the period's last day: 9 for the first two periods of ten days, and 31
            // - 21 = 10 for the third in a month of 31.
            dayCounter_ = period == 2 ? monthDays_ - 21 : 9;
            SetSubstep(kInputClearing, 0);
            [[fallthrough]];
        }
        case kInputClearing: {
            const int32_t period = periodsSet_ - 1;
            // One day is cleared per frame, from the last back to the first, undoing the painting
            // in reverse.
            days_[static_cast<size_t>(PeriodFirstDay(period) + dayCounter_ - 1)] = -1;
            --dayCounter_;
            RedrawCalendar();
            // The counter passes below 0 once the period's first day is cleared. Only then is the
            // period given up, because the lines above still derive its index from periodsSet_.
            if (dayCounter_ < 0) {
                --periodsSet_;
                RedrawLists();
                SetSubstep(kInputChoose, 0);
            }
            return;
        }
        case kInputSetPeriod: {
            const int32_t entry = EntryAt(selected_);
            // The placing looks of cursor and picture last while days are painted, since only the
            // calendar is redrawn until the period is full.
            ListItemAt(kListCursor).PlayAnimation(kCursorPlacingAnimation);
            ListItemAt(kListPicture).PlayAnimation(EntryPicture(entry) + kPicturePlacingShift);
            // Stored for the frames that follow, which paint from this choice and not from the
            // selection.
            periodChoices_[static_cast<size_t>(periodsSet_)] = entry;
            dayCounter_ = 0;
            SetSubstep(kInputPainting, 0);
            [[fallthrough]];
        }
        case kInputPainting: {
            const int32_t period = periodsSet_;
            const int32_t entry = periodChoices_[static_cast<size_t>(period)];
            // The first day is painted in the same frame as the choice, and one more in each later
            // frame.
            days_[static_cast<size_t>(PeriodFirstDay(period) + dayCounter_ - 1)] = entry;
            ++dayCounter_;
            RedrawCalendar();
            if (dayCounter_ < PeriodLength(period)) return;
            // Counted only when the whole period is painted, as this number is also the index used
            // above.
            ++periodsSet_;
            if (periodsSet_ < kPeriods) {
                RedrawLists();
                SetSubstep(kInputChoose, 0);
                return;
            }
            // With all periods set there is nothing left to choose, so the cursor and picture are
            // hidden. The full calendar stands for one frame before the result is written.
            selected_ = -1;
            RedrawCalendar();
            RedrawLists();
            SetSubstep(kInputFinish, 0);
            return;
        }
        case kInputFinish:
            // The plan is written before the window turns idle, so it is complete for whoever
            // waits on that.
            WriteResult();
            SetStep(kStepIdle, 0);
            // Redrawn after the step change, so that the open tab loses its focused look.
            RedrawCalendar();
            RedrawLists();
            return;
        default:
            return;
    }
}

// At most one of focusedTab_ and selected_ is set: the pad is either on the tabs or in the grid
// and back button, and each move between them clears the other. Pad moves come first, an active
// pointer replaces them, and the buttons act on the result.
void ScheduleWindow::ChooseFrame() {
    const int32_t oldCategory = category_;
    const int32_t oldFocus = focusedTab_;
    const int32_t oldSelected = selected_;
    const PadRef& pad = *GetPad(0);
    const int32_t count = ListCount();

    if (pad.IsUpRepeat()) {
        if (selected_ == kBackButton) {
            // Up from the back button goes to the last entry; with an empty grid this gives -1,
            // nothing selected.
            selected_ = count - 1;
        } else if (selected_ >= 0) {
            selected_ -= 6;
            // Up from the first row leaves the grid for the open category's tab.
            if (selected_ < 0) {
                selected_ = -1;
                focusedTab_ = category_;
            }
        }
    }
    if (pad.IsDownRepeat() && selected_ != kBackButton) {
        if (selected_ >= 0) {
            selected_ += 6;
            // With 8 entries, down from position 1 reaches 7, while down from 2 would be 8, past
            // the last entry, and goes to the back button.
            if (selected_ >= count) selected_ = kBackButton;
        } else if (count > 0) {
            selected_ = 0;
            focusedTab_ = -1;
        }
    }
    if (pad.IsLeftRepeat() && selected_ != kBackButton) {
        if (selected_ < 0) {
            // Without a focused tab the move starts from the open one. It stops at the first tab
            // and does not wrap.
            if (focusedTab_ < 0) focusedTab_ = category_;
            if (focusedTab_ > 0) --focusedTab_;
        } else if (selected_ % 6 != 0) {
            --selected_;
        }
    }
    if (pad.IsRightRepeat() && selected_ != kBackButton) {
        if (selected_ < 0) {
            focusedTab_ = std::min((focusedTab_ < 0 ? category_ : focusedTab_) + 1, kCategories - 1);
        } else if (selected_ % 6 != 5 && selected_ < count - 1) {
            ++selected_;
        }
    }
    TInputManager* input = GetInputManager();
    if (input && input->IsMouseActive()) {
        // The pointer's place is worked out afresh each frame, so leaving an item drops its
        // selection. The loops stop at the first hit, tabs before entries before the back button.
        focusedTab_ = -1;
        selected_ = -1;
        const auto mouse = input->GetMousePos();
        for (int32_t i = 0; i < kCategories && focusedTab_ < 0; ++i) {
            if (PointerOver(ListItemAt(kListFirstTab + i), mouse.x, mouse.y)) focusedTab_ = i;
        }
        for (int32_t p = 0; p < kGridCells && focusedTab_ < 0 && selected_ < 0; ++p) {
            const UiItem& icon = ListItemAt(kListFirstIcon + p);
            // Unused cells have hidden icons and are passed over.
            if (icon.IsVisible() && PointerOver(icon, mouse.x, mouse.y)) selected_ = p;
        }
        const UiItem& back = ListItemAt(kListBack);
        if (focusedTab_ < 0 && selected_ < 0 && back.IsVisible() && PointerOver(back, mouse.x, mouse.y))
            selected_ = kBackButton;
    }
    // Focus alone opens a category; no press is needed. This must come before the comparison
    // below, which redraws the grid for it.
    if (focusedTab_ >= 0) category_ = focusedTab_;
    if (category_ != oldCategory || focusedTab_ != oldFocus || selected_ != oldSelected) {
        if (focusedTab_ >= 0 || selected_ >= 0) PlaySystemSe(kSeCursor, 0);
        RedrawLists();
    }

    if (pad.IsDecidePressed()) {
        if (selected_ == kBackButton) {
            PlaySystemSe(kSeDecide, 0);
            // With no period planned, back ends the input with an empty plan; otherwise it takes
            // back the latest period only.
            SetSubstep(periodsSet_ == 0 ? kInputFinish : kInputTakeBack, 0);
        } else if (EntryAt(selected_) >= 0 && periodsSet_ < kPeriods) {
            PlaySystemSe(kSeDecide, 0);
            SetSubstep(kInputSetPeriod, 0);
        }
    }
    // Works like the back button from any place. It is tested last, so it overrides a decide press
    // of the same frame.
    if (pad.IsCancelPressed()) {
        PlaySystemSe(kSeCancel, 0);
        SetSubstep(periodsSet_ == 0 ? kInputFinish : kInputTakeBack, 0);
    }
}
