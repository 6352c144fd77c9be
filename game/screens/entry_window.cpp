/*
 * Collects two names, a daughter's birth date and blood type and a father's age and birth date on
 * a chain of pages, then asks for confirmation and hands the answers to the script. The step picks
 * the running page in Update and the substep picks the stage within it. Input changes only raw
 * members; Refresh then derives the years, pulls the days into range and updates the sprites. Draw
 * follows page_ instead of the step, so the last page stays up while the window is idle or fading.
 * Callers use RequestShow, wait for idle, use RequestRun, and use RequestHide once it is idle
 * again.
 */
#include "game/screens/entry_window.h"

#include <algorithm>

#include "foundation/core/exceptions.h"
#include "foundation/core/text_encoding.h"
#include "foundation/core/utilities.h"
#include "game/screens/name_entry_dialog.h"
#include "game/screens/script_variable_reader.h"
#include "game/ui/calendar.h"
#include "game/ui/game_input.h"
#include "script/engine/engine_core.h"
#include "script/engine/game_state_core.h"
#include "script/vm/variable_memory.h"
#include "sound_input/input/input_manager.h"

namespace {

constexpr int32_t kPageDepth = 40;
constexpr int32_t kDialogDepth = 41;
constexpr int32_t kLabelDepth = 42;
constexpr float kDialogX = 320;
constexpr float kDialogY = 168;
// Added or taken once per update, so a full fade takes about ten updates.
constexpr float kFadeStep = 0.1f;
constexpr int32_t kStartLabelSize = 30;
constexpr int32_t kTextSize = 24;

// The second number of each layout row below is a position in this list, for example 3 for
// entry3.spd and kDigits for num3.spd. Inserting or reordering names therefore shifts the art of
// all the pages; the null entry ends the list.
const char16_t* const kArt[] = {
    u"gd/sys/entry1.spd",  u"gd/sys/entry2a.spd",
    u"gd/sys/entry2b.spd", u"gd/sys/entry3.spd",
    u"gd/sys/entry4.spd",  u"gd/sys/entry5.spd",
    u"gd/sys/entry6.spd",  u"gd/sys/w_dialg.spd",
    u"gd/sys/num3.spd",    nullptr,
};
constexpr int32_t kDigits = 8;

// The names page is a single full picture, since the names themselves are typed in a separate
// dialog. The row with -1 closes the table, as in the other tables.
constexpr UiIndexRow5 kNamesRows[] = {{kPageDepth, 0, 0, 0, 0}, {0, -1, 0, 0, 0}};

// The daughter's page: page, title, date line, year digits (lowest first), month and day digits,
// the spinner, the blood-type title and row, the choice mark, back and next.
constexpr UiIndexRow5 kDaughterRows[] = {
    {kPageDepth, 3, 0, 0, 0},           {kPageDepth, 5, 2, 114, 81},
    {kPageDepth, 5, 14, 128, 150},      {kPageDepth, kDigits, 0, 219, 154},
    {kPageDepth, kDigits, 0, 191, 154}, {kPageDepth, kDigits, 0, 163, 154},
    {kPageDepth, kDigits, 0, 135, 154}, {kPageDepth, kDigits, 0, 329, 154},
    {kPageDepth, kDigits, 0, 301, 154}, {kPageDepth, kDigits, 0, 440, 154},
    {kPageDepth, kDigits, 0, 412, 154}, {kPageDepth, 5, 12, 316, 131},
    {kPageDepth, 5, 4, 114, 228},       {kPageDepth, 6, 11, 177, 295},
    {kPageDepth, 6, 2, 206, 321},       {kPageDepth, 6, 7, 375, 414},
    {kPageDepth, 6, 9, 464, 414},       {0, -1, 0, 0, 0},
};
// These are positions in kDaughterRows and must move with its rows. A number starts at its lowest
// digit: the year takes items 3-6, the month 7-8 and the day 9-10.
constexpr size_t kDYear = 3;
constexpr size_t kDMonth = 7;
constexpr size_t kDDay = 9;
constexpr size_t kDSpinner = 11;
constexpr size_t kDBloodRow = 13;
constexpr size_t kDMark = 14;
constexpr size_t kDBack = 15;
constexpr size_t kDNext = 16;

// The father's page: page, title, age line, age digits (units first), the age spinner, the birthday
// titles, year, month and day digits, the date spinner, back and next.
constexpr UiIndexRow5 kFatherRows[] = {
    {kPageDepth, 3, 0, 0, 0},           {kPageDepth, 5, 6, 114, 81},
    {kPageDepth, 5, 13, 284, 150},      {kPageDepth, kDigits, 0, 320, 154},
    {kPageDepth, kDigits, 0, 292, 154}, {kPageDepth, 5, 12, 293, 131},
    {kPageDepth, 5, 8, 114, 228},       {kPageDepth, 5, 14, 128, 297},
    {kPageDepth, kDigits, 0, 219, 301}, {kPageDepth, kDigits, 0, 191, 301},
    {kPageDepth, kDigits, 0, 163, 301}, {kPageDepth, kDigits, 0, 135, 301},
    {kPageDepth, kDigits, 0, 329, 301}, {kPageDepth, kDigits, 0, 301, 301},
    {kPageDepth, kDigits, 0, 440, 301}, {kPageDepth, kDigits, 0, 412, 301},
    {kPageDepth, 5, 12, 316, 278},      {kPageDepth, 6, 7, 375, 414},
    {kPageDepth, 6, 9, 464, 414},       {0, -1, 0, 0, 0},
};
// Positions in kFatherRows, under the same rule: the age takes items 3-4, the year 8-11, the month
// 12-13 and the day 14-15.
constexpr size_t kFAge = 3;
constexpr size_t kFAgeSpinner = 5;
constexpr size_t kFYear = 8;
constexpr size_t kFMonth = 12;
constexpr size_t kFDay = 14;
constexpr size_t kFDateSpinner = 16;
constexpr size_t kFBack = 17;
constexpr size_t kFNext = 18;

constexpr UiIndexRow5 kSummaryRows[] = {
    {kPageDepth, 4, 0, 0, 0}, {kPageDepth, 6, 3, 214, 337}, {kPageDepth, 6, 5, 348, 337}, {0, -1, 0, 0, 0}};
constexpr size_t kSummaryYes = 1;
constexpr size_t kSummaryNo = 2;

// The plain Yes/No dialog, relative to its place: top, body, body, bottom, Yes, No.
constexpr UiIndexRow5 kQuitRows[] = {
    {kDialogDepth, 7, 0, 0, 0},
    {kDialogDepth, 7, 1, 0, 46},
    {kDialogDepth, 7, 1, 0, 72},
    {kDialogDepth, 7, 2, 0, 98},
    {kDialogDepth, 7, 4, -88, 76},
    {kDialogDepth, 7, 5, 16, 76},
    {0, -1, 0, 0, 0},
};
constexpr size_t kQuitYes = 4;
constexpr size_t kQuitNo = 5;

// Animations of the Yes/No buttons and of the navigation buttons, plain and under the cursor.
constexpr int32_t kYesPlain = 3;
constexpr int32_t kYesLit = 4;
constexpr int32_t kNoPlain = 5;
constexpr int32_t kNoLit = 6;
constexpr int32_t kBackPlain = 7;
constexpr int32_t kBackLit = 8;
constexpr int32_t kNextPlain = 9;
constexpr int32_t kNextLit = 10;
// Four animations follow from here, one for each value of blood_, so type 2 shows animation 13.
constexpr int32_t kBloodRowFirst = 11;

// Digit frame bases: a plain field, the field being edited, a field already confirmed.
constexpr int32_t kDigitsPlain = 0;
// The bases lie ten apart to leave room for the digits 0-9 in each state.
constexpr int32_t kDigitsEdited = 10;
constexpr int32_t kDigitsConfirmed = 20;

// The first height serves the daughter's date and the father's age, the second the father's date.
constexpr float kSpinnerY[] = {131, 278};
// Month and day positions. The father's date spinner uses them too, because both date lines have
// the same columns.
constexpr float kDaughterSpinnerX[] = {316, 427};
constexpr float kAgeSpinnerX[] = {293, 321};
// Indexed by blood_, at a spacing of 76 pixels; the same places are probed for the pointer.
constexpr float kMarkX[] = {206, 282, 358, 434};
constexpr float kMarkY = 321;

// The order defines the meaning of blood_: 0 is A, 1 is B, 2 is O and 3 is AB. The same number
// goes to the script as $Blood, so a new order would change what scripts receive.
constexpr const char16_t* kBloodTexts[] = {u"Ａ", u"Ｂ", u"Ｏ", u"ＡＢ"};
// February has 28 days here whatever the year; the father's months use the calendar instead.
constexpr int32_t kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// "RESOURCE_TEXT" entries.
constexpr int32_t kTextQuit = 0;
constexpr int32_t kTextDate = 1;
constexpr int32_t kTextLabel1 = 2;
constexpr int32_t kTextLabel2 = 3;
constexpr int32_t kTextOk = 4;
constexpr int32_t kTextCancel = 5;
constexpr int32_t kTextNote = 8;

constexpr char16_t kDialogCaption[] = u"Tessaly";

// Substeps shared by the pages.
constexpr int kSubFirst = 0;
// A page is entered at kSubFirst when going forward and at kSubReturn when coming back from the
// page after it, which lets it start at its last field.
constexpr int kSubReturn = 1;
// Common exit of the four pages: it is set when a page is completed and carried out on the next
// update.
constexpr int kSubNext = 70;

// Without an input manager the pointer stays inactive at -1, -1, which lies outside the fixed
// click areas used below.
struct Pointer {
    bool active = false;
    int32_t x = -1;
    int32_t y = -1;
};

Pointer ReadPointer() {
    TInputManager* input = GetInputManager();
    if (!input) return {};
    const platform::Point point = input->GetMousePos();
    return {input->IsMouseActive(), point.x, point.y};
}

// Called when a field or question opens, because the spinner and Yes/No code lets the pointer
// choose only while the mouse counts as active.
void WakePointer() {
    if (TInputManager* input = GetInputManager()) input->ForceMouseActive();
}

bool Over(const UiItem& item, const Pointer& pointer) {
    return HitTestRect(item.GetSprite().GetRect(), pointer.x, pointer.y);
}

// For click areas that belong to no single sprite, such as a pair of digits; the edges are fixed
// places on the page.
bool Inside(int32_t left, int32_t top, int32_t right, int32_t bottom, const Pointer& pointer) {
    return HitTestRect(TRect::FromEdges(left, top, right, bottom), pointer.x, pointer.y);
}

// Refresh runs after many small changes, so an animation that is already showing is left to run
// and not started again.
void ShowAnimation(UiItem& item, int32_t animation) {
    if (item.GetAnimation() != animation) item.PlayAnimation(animation);
}

// False when the script did not declare the name or its storage refuses the write.
bool WriteString(gMemory* memory, std::u16string_view name, std::u16string_view value) {
    const TVarRef ref = memory->FindString(name);
    if (ref.Area < 0) return false;
    try {
        memory->SetString(ref, value);
    } catch (const TError&) {
        return false;
    }
    return true;
}

// Does nothing when there is no engine or no core.
void SetResult(int32_t value) {
    TEngineCore* engine = GetEngineCore();
    if (gCore* core = engine ? engine->GetCore() : nullptr) core->SetResult(value);
}

// Meant for single steps: 13 becomes 1 and 0 becomes 12. A larger jump is not carried round, so 15
// also gives 1.
int32_t WrapMonth(int32_t month) {
    if (month > 12) return 1;
    if (month < 1) return 12;
    return month;
}

// One day up or down inside a month of `last` days, wrapping at both ends.
int32_t StepDay(int32_t day, int32_t direction, int32_t last) {
    // With 30 days, going up from 30 gives 1 and going down from 1 gives 30. The minimum covers a
    // day left over from a longer month: 31 stepped down with 28 days gives 28, not 30.
    if (direction > 0) return day >= last ? 1 : day + 1;
    return day <= 1 ? last : std::min(day - 1, last);
}

// Expects fields to be numbered in the order they are filled in. With field 2 current, field 0 is
// confirmed, 2 is edited and 3 is plain. A current field of -1, used for a page that is not up,
// makes them all plain.
int32_t FieldBase(int32_t field, int32_t current) {
    if (field == current) return kDigitsEdited;
    return field < current ? kDigitsConfirmed : kDigitsPlain;
}

}  // namespace

EntryWindow::EntryWindow() = default;
EntryWindow::~EntryWindow() = default;

// Takes no year, so February gives 28.
int32_t EntryWindow::DaughterMonthDays(int32_t month) {
    return kDaysInMonth[WrapMonth(month) - 1];
}

// Needs the year because February depends on it; the month is wrapped first to stay within 1-12.
int32_t EntryWindow::FatherMonthDays(int32_t year, int32_t month) {
    return DaysInMonth(year, WrapMonth(month));
}

// The art list is loaded before the groups, whose rows refer to it by position. The window ends up
// invisible and idle, waiting for RequestShow. The dates, age and blood type return to their
// defaults here, while name1_ and name2_ are not touched.
bool EntryWindow::Start() {
    bank_.LoadList(kArt);
    namesPage_.BuildFromIndexRows5(kNamesRows, bank_);
    daughterPage_.BuildFromIndexRows5(kDaughterRows, bank_);
    fatherPage_.BuildFromIndexRows5(kFatherRows, bank_);
    summaryPage_.BuildFromIndexRows5(kSummaryRows, bank_);
    quitDialog_.BuildFromIndexRows5(kQuitRows, bank_);
    for (SpriteGroup* group : {&namesPage_, &daughterPage_, &fatherPage_, &summaryPage_})
        group->SetLayerAll(kPageDepth);
    quitDialog_.SetLayerAll(kDialogDepth);
    // The quit rows are offsets, so the dialog is moved to its place once, after it is built.
    quitDialog_.MoveAll(kDialogX, kDialogY);
    label_.SetFontSize(kStartLabelSize);
    label_.SetLayer(kLabelDepth);

    visible_ = false;
    endFlag_ = false;
    fade_ = 0.0f;
    quitShown_ = false;
    page_ = kStepNames;
    field_ = 0;
    birthYear_ = kBirthYearLate;
    birthMonth_ = 4;
    birthDay_ = 1;
    blood_ = 0;
    fatherAge_ = kFatherAgeMin;
    fatherMonth_ = 1;
    fatherDay_ = 1;
    // Must come before Refresh, which formats the summary dates with dateFormat_. Refresh in turn
    // works out fatherYear_, which has no default above.
    ReadTexts();
    Refresh();
    SetStep(kStepIdle, 0);
    return true;
}

// The sprites go first and the bank whose art they were built from after them.
void EntryWindow::End() {
    for (SpriteGroup* group : {&namesPage_, &daughterPage_, &fatherPage_, &summaryPage_, &quitDialog_})
        group->Items().clear();
    bank_.Clear();
    TGameWindow::End();
}

// Accepted in any step, unlike the two requests below, and restarts the fade from zero. It does
// not choose a page: the one in page_ is what fades in.
bool EntryWindow::RequestShow(int32_t /*argument*/) {
    ReadTexts();
    SetStep(kStepFadeIn, 0);
    return true;
}

// Refused while a fade or a page is running. It does not make the window visible, so RequestShow
// has to come first for the pages to be seen.
bool EntryWindow::RequestRun() {
    if (!IsIdle()) return false;
    ReadTexts();
    SetStep(kStepNames, kSubFirst);
    return true;
}

// The flag is kept until the fade is over, when FadeOut uses it to choose between closing the
// window and leaving it idle for another show.
bool EntryWindow::RequestHide(bool end) {
    if (!IsIdle()) return false;
    endFlag_ = end;
    SetStep(kStepFadeOut, 0);
    return true;
}

// Runs at the start and again for each accepted show and run, so texts the script has changed in
// between are picked up.
void EntryWindow::ReadTexts() {
    quitQuestion_ = ReadScriptString(nullptr, u"RESOURCE_TEXT", kTextQuit);
    dateFormat_ = ReadScriptString(nullptr, u"RESOURCE_TEXT", kTextDate);
    dialogText1_ = ReadScriptString(nullptr, u"RESOURCE_TEXT", kTextLabel1);
    dialogText2_ = ReadScriptString(nullptr, u"RESOURCE_TEXT", kTextLabel2);
    dialogText3_ = ReadScriptString(nullptr, u"RESOURCE_TEXT", kTextNote);
    okText_ = ReadScriptString(nullptr, u"RESOURCE_TEXT", kTextOk);
    cancelText_ = ReadScriptString(nullptr, u"RESOURCE_TEXT", kTextCancel);
}

// Brings the dependent values in line with the chosen ones. The father's year has to be set before
// his day is limited: if his day is 29 February and a new age gives a common year, the day becomes
// 28.
void EntryWindow::DeriveValues() {
    // Months 4-12 belong to one birth year and 1-3 to the other, so the player never picks the
    // year directly.
    birthYear_ = birthMonth_ >= 4 ? kBirthYearLate : kBirthYearEarly;
    fatherYear_ = kGameStartYear - fatherAge_;
    // A day chosen before its month (or before the father's age, which decides his leap year) was
    // changed through the direct field choice or the back button can lie past the month's end.
    birthDay_ = std::clamp(birthDay_, 1, DaughterMonthDays(birthMonth_));
    fatherDay_ = std::clamp(fatherDay_, 1, FatherMonthDays(fatherYear_, fatherMonth_));
}

// The one way from the values to the screen: code that changes a value, field or cursor calls this
// afterwards. Deriving comes first because the pages show the derived years and days. Pages that
// are not up are refreshed too, in their neutral state.
void EntryWindow::Refresh() {
    DeriveValues();
    RefreshDaughter();
    RefreshFather();
    RefreshSummary();
    if (quitShown_) RefreshYesNo(quitDialog_, kQuitYes, kQuitNo);
}

// cursor_ is 0 for Yes and 1 for No; -1, when the pointer is on neither, leaves both plain.
void EntryWindow::RefreshYesNo(SpriteGroup& group, size_t yes, size_t no) {
    std::vector<UiItem>& items = group.Items();
    // A group that is not built or already cleared has too few items to index.
    if (items.size() <= std::max(yes, no)) return;
    ShowAnimation(items[yes], cursor_ == 0 ? kYesLit : kYesPlain);
    ShowAnimation(items[no], cursor_ == 1 ? kNoLit : kNoPlain);
}

void EntryWindow::RefreshDaughter() {
    std::vector<UiItem>& items = daughterPage_.Items();
    if (items.size() <= kDNext) return;
    const bool here = page_ == kStepDaughter;
    // On any other page the field becomes -1, which makes the digits plain and hides the spinner.
    const int32_t field = here ? field_ : -1;
    // The year follows the month it is worked out from.
    DrawNumber(birthYear_, daughterPage_, static_cast<int32_t>(kDYear), 4, FieldBase(0, field), false);
    DrawNumber(birthMonth_, daughterPage_, static_cast<int32_t>(kDMonth), 2, FieldBase(0, field), false);
    DrawNumber(birthDay_, daughterPage_, static_cast<int32_t>(kDDay), 2, FieldBase(1, field), false);
    UiItem& spinner = items[kDSpinner];
    // Only month and day have a spinner; field 2 is the blood type and field 3 the Back and Next
    // buttons.
    spinner.SetVisible(field == 0 || field == 1);
    if (field == 0 || field == 1) spinner.SetPos(kDaughterSpinnerX[field], kSpinnerY[0]);
    ShowAnimation(items[kDBloodRow], kBloodRowFirst + blood_);
    items[kDMark].SetPos(kMarkX[blood_], kMarkY);
    ShowAnimation(items[kDBack], here && navCursor_ == 0 ? kBackLit : kBackPlain);
    ShowAnimation(items[kDNext], here && navCursor_ == 1 ? kNextLit : kNextPlain);
}

void EntryWindow::RefreshFather() {
    std::vector<UiItem>& items = fatherPage_.Items();
    if (items.size() <= kFNext) return;
    const bool here = page_ == kStepFather;
    const int32_t field = here ? field_ : -1;
    // Both age fields edit the one number; the year follows the age.
    const int32_t ageBase = field < 0 ? kDigitsPlain : (field <= 1 ? kDigitsEdited : kDigitsConfirmed);
    // Fields 0 and 1 are the tens and units of the age, so the age and the year light up for
    // either of them and count as confirmed from field 2 on.
    DrawNumber(fatherAge_, fatherPage_, static_cast<int32_t>(kFAge), 2, ageBase, false);
    DrawNumber(fatherYear_, fatherPage_, static_cast<int32_t>(kFYear), 4, ageBase, false);
    DrawNumber(fatherMonth_, fatherPage_, static_cast<int32_t>(kFMonth), 2, FieldBase(2, field), false);
    DrawNumber(fatherDay_, fatherPage_, static_cast<int32_t>(kFDay), 2, FieldBase(3, field), false);
    UiItem& ageSpinner = items[kFAgeSpinner];
    ageSpinner.SetVisible(field == 0 || field == 1);
    if (field == 0 || field == 1) ageSpinner.SetPos(kAgeSpinnerX[field], kSpinnerY[0]);
    UiItem& dateSpinner = items[kFDateSpinner];
    dateSpinner.SetVisible(field == 2 || field == 3);
    // Fields 2 and 3 become 0 and 1 in the shared column table: the day, field 3, takes x 427 at
    // height 278.
    if (field == 2 || field == 3) dateSpinner.SetPos(kDaughterSpinnerX[field - 2], kSpinnerY[1]);
    ShowAnimation(items[kFBack], here && navCursor_ == 0 ? kBackLit : kBackPlain);
    ShowAnimation(items[kFNext], here && navCursor_ == 1 ? kNextLit : kNextPlain);
}

void EntryWindow::RefreshSummary() {
    // The date format comes from the script: the formatter never reads past its arguments and the
    // texts grow as long as the format makes them.
    summary_[0] = ToFullWidthString(FormatWide(dateFormat_, birthYear_, birthMonth_, birthDay_));
    summary_[1] = kBloodTexts[std::clamp(blood_, 0, 3)];
    summary_[2] = ToFullWidthString(FormatWide(dateFormat_, fatherYear_, fatherMonth_, fatherDay_));
    summary_[3] = ToFullWidthString(FormatWide(u"%2d", fatherAge_));
    // cursor_ is shared with the quit question and the number fields, so it may light these
    // buttons only while the summary is up.
    if (page_ == kStepSummary) RefreshYesNo(summaryPage_, kSummaryYes, kSummaryNo);
}

// A page may change the step while it runs; the new step is first handled on the next update.
// While idle nothing happens here.
void EntryWindow::Update() {
    switch (GetStep()) {
        case kStepFadeIn:
            FadeIn();
            return;
        case kStepFadeOut:
            FadeOut();
            return;
        case kStepEnd:
            KillSelf();
            return;
        case kStepNames:
            UpdateNames();
            return;
        case kStepDaughter:
            UpdateDaughter();
            return;
        case kStepFather:
            UpdateFather();
            return;
        case kStepSummary:
            UpdateSummary();
            return;
        default:
            return;
    }
}

// The first update only makes the window visible at zero opacity; the climb starts on the one
// after.
void EntryWindow::FadeIn() {
    if (GetSubstep() == 0) {
        fade_ = 0.0f;
        visible_ = true;
        SetSubstep(1, 0);
        return;
    }
    fade_ += kFadeStep;
    if (fade_ < 1.0f) return;
    fade_ = 1.0f;
    // Only from here on is RequestRun accepted.
    SetStep(kStepIdle, 0);
}

// fade_ counts down from where it stands, so a window that is already at zero finishes in one
// update.
void EntryWindow::FadeOut() {
    fade_ -= kFadeStep;
    if (fade_ > 0.0f) return;
    fade_ = 0.0f;
    visible_ = false;
    SetStep(endFlag_ ? kStepEnd : kStepIdle, 0);
}

// Shared setup of a field. cursor_ 0 means the value itself, not an arrow of its spinner, and
// `substep` is the one that will read the input from the next update on.
void EntryWindow::EnterField(int32_t field, int substep) {
    field_ = field;
    cursor_ = 0;
    Refresh();
    SetSubstep(substep, 0);
    WakePointer();
}

// Changes the raw number only. A month change can leave the day too high until the caller's
// Refresh limits it.
void EntryWindow::StepNumber(NumberField which, int32_t direction) {
    switch (which) {
        case NumberField::DaughterMonth:
            birthMonth_ = WrapMonth(birthMonth_ + direction);
            return;
        case NumberField::DaughterDay:
            birthDay_ = StepDay(birthDay_, direction, DaughterMonthDays(birthMonth_));
            return;
        case NumberField::FatherTens:
            fatherAge_ += 10 * direction;
            // The wrap is a multiple of ten, so it keeps the units: an age ending in 7 still ends
            // in 7 after passing either limit.
            if (fatherAge_ > kFatherAgeMax) fatherAge_ -= 80;
            if (fatherAge_ < kFatherAgeMin) fatherAge_ += 80;
            return;
        case NumberField::FatherUnits: {
            // The units turn within their ten and never carry: 39 goes up to 30, and 30 goes down
            // to 39.
            const int32_t units = fatherAge_ % 10;
            if (direction > 0) {
                fatherAge_ += units == 9 ? -9 : 1;
            } else {
                fatherAge_ += units == 0 ? 9 : -1;
            }
            return;
        }
        case NumberField::FatherMonth:
            fatherMonth_ = WrapMonth(fatherMonth_ + direction);
            return;
        case NumberField::FatherDay:
            // fatherYear_ is current here because Refresh has run after the last change of the
            // age.
            fatherDay_ = StepDay(fatherDay_, direction, FatherMonthDays(fatherYear_, fatherMonth_));
            return;
    }
}

// Runs one frame of an edited number and returns 1 when it is confirmed, -1 when it is cancelled
// and 0 otherwise. The caller decides which field follows. cursor_ is 0 on the value, 1 on the
// spinner's upper half and 2 on its lower half.
int EntryWindow::UpdateNumberField(NumberField which, UiItem& spinner) {
    const PadRef& pad = *GetPad(0);
    // Indexed by NumberField, so the entries must stand in the order of its enumerators. The
    // father's age appears twice because tens and units edit the same number.
    const auto value = [&] {
        return std::array<int32_t, 6>{birthMonth_, birthDay_,    fatherAge_,
                                      fatherAge_,  fatherMonth_, fatherDay_}[static_cast<size_t>(which)];
    };
    const int32_t before = value();
    const int32_t cursorBefore = cursor_;
    int outcome = 0;
    if (pad.IsUpRepeat()) StepNumber(which, 1);
    if (pad.IsDownRepeat()) StepNumber(which, -1);
    const Pointer pointer = ReadPointer();
    if (pointer.active) {
        // Set anew on each frame with an active mouse, so leaving the spinner makes the decide
        // button confirm again.
        cursor_ = 0;
        const TRect rect = spinner.GetSprite().GetRect();
        // The middle of the sprite divides the arrows: with edges at 131 and 191, a pointer above
        // 161 steps up and one from 161 on steps down.
        if (spinner.IsVisible() && HitTestRect(rect, pointer.x, pointer.y))
            cursor_ = pointer.y < rect.top + (rect.bottom - rect.top) / 2 ? 1 : 2;
    }
    // The same button clicks an arrow or confirms the value, depending on cursor_.
    if (pad.IsDecidePressed() && cursor_ >= 0) {
        PlaySystemSe(kSeDecide, 0);
        if (cursor_ == 1) {
            StepNumber(which, 1);
        } else if (cursor_ == 2) {
            StepNumber(which, -1);
        } else {
            outcome = 1;
        }
    }
    // Checked last, so cancel wins when both buttons are pressed in one frame.
    if (pad.IsCancelPressed()) {
        PlaySystemSe(kSeCancel, 0);
        outcome = -1;
    }
    // Compares the value before and after the whole frame, so up and down together that end on the
    // old value cause no sound.
    const bool changed = value() != before;
    if (changed) PlaySystemSe(kSeCursor, 0);
    if (changed || cursor_ != cursorBefore) Refresh();
    return outcome;
}

// Returns 0 for Yes, 1 for No, 2 for cancel and -1 while there is no answer. Callers treat 1 and 2
// alike.
int EntryWindow::UpdateYesNo(SpriteGroup& group, size_t yes, size_t no) {
    const PadRef& pad = *GetPad(0);
    const int32_t before = cursor_;
    int answer = -1;
    // From neither button the keys go to Yes first; otherwise they swap 0 and 1.
    if (pad.IsLeftRepeat() || pad.IsRightRepeat()) cursor_ = cursor_ < 0 ? 0 : 1 - cursor_;
    const Pointer pointer = ReadPointer();
    std::vector<UiItem>& items = group.Items();
    if (pointer.active && items.size() > std::max(yes, no)) {
        // An active mouse overrides the keys. Away from both buttons cursor_ becomes -1, and a
        // click there answers nothing.
        cursor_ = -1;
        if (Over(items[yes], pointer)) cursor_ = 0;
        if (Over(items[no], pointer)) cursor_ = 1;
    }
    if (pad.IsDecidePressed() && cursor_ >= 0) {
        PlaySystemSe(kSeDecide, 0);
        answer = cursor_;
    } else if (pad.IsCancelPressed()) {
        PlaySystemSe(kSeCancel, 0);
        answer = 2;
    }
    if (cursor_ != before) {
        // Moving off both buttons changes the cursor too, but silently.
        if (cursor_ >= 0) PlaySystemSe(kSeCursor, 0);
        Refresh();
    }
    return answer;
}

// Returns 0 for Back, 1 for Next and -1 for neither. Only the position is used, whether or not the
// mouse is active.
int32_t EntryWindow::NavigationUnderPointer(SpriteGroup& page, size_t back, size_t next) {
    const Pointer pointer = ReadPointer();
    std::vector<UiItem>& items = page.Items();
    if (items.size() <= std::max(back, next)) return -1;
    if (Over(items[back], pointer)) return 0;
    if (Over(items[next], pointer)) return 1;
    return -1;
}

// The buttons act as a field after the last value, 3 for the daughter and 4 for the father. Next
// is preselected, so another decide moves on.
void EntryWindow::EnterButtons(int32_t field, int substep) {
    field_ = field;
    navCursor_ = 1;
    Refresh();
    SetSubstep(substep, 0);
}

// Handles moving and cancelling only. Decide is left to UpdateButtons, which the page calls later
// in the same update.
void EntryWindow::UpdateButtonKeys(int cancelSubstep) {
    const PadRef& pad = *GetPad(0);
    if (pad.IsLeftRepeat() || pad.IsRightRepeat()) {
        PlaySystemSe(kSeCursor, 0);
        navCursor_ = (navCursor_ + 1) % 2;
        Refresh();
    }
    if (pad.IsCancelPressed()) {
        PlaySystemSe(kSeCancel, 0);
        SetSubstep(cancelSubstep, 0);
    }
}

// Returns 1 for Next, 0 for Back and -1 for neither. Back works from any field, but Next only once
// `buttonsField` has been reached, so no value can be skipped by clicking it early.
int EntryWindow::UpdateButtons(SpriteGroup& page, size_t back, size_t next, int32_t buttonsField) {
    const int32_t over = NavigationUnderPointer(page, back, next);
    // On the buttons' own field the cursor stays where it is when the pointer leaves them.
    if (!(field_ == buttonsField && over < 0) && over != navCursor_) {
        navCursor_ = over;
        Refresh();
    }
    if (!GetPad(0)->IsDecidePressed()) return -1;
    if (navCursor_ == 1 && field_ == buttonsField) {
        PlaySystemSe(kSeDecide, 0);
        return 1;
    }
    if (navCursor_ == 0) {
        PlaySystemSe(kSeCancel, 0);
        return 0;
    }
    return -1;
}

// Opens with the names held so far, so a player who comes back finds the earlier entry. Any result
// but IDOK leaves both names as they were.
bool EntryWindow::RunNameDialog() {
    NameEntryDialog dialog;
    dialog.SetCaption(kDialogCaption);
    dialog.SetText1(dialogText1_);
    dialog.SetText2(dialogText2_);
    dialog.SetText3(dialogText3_);
    dialog.SetOkText(okText_);
    dialog.SetCancelText(cancelText_);
    dialog.SetNames(name1_, name2_);
    if (dialog.Run(nullptr) != platform::IDOK) return false;
    name1_ = dialog.GetName1();
    name2_ = dialog.GetName2();
    return true;
}

// The dialog's OK leads to the daughter's page. Its cancel leads to the quit question, where Yes
// ends the run and any other answer starts again with the dialog.
void EntryWindow::UpdateNames() {
    constexpr int kSubDialog = 2;
    constexpr int kSubCancelled = 50;
    constexpr int kSubAskQuit = 51;
    constexpr int kSubQuitQuestion = 52;
    constexpr int kSubQuit = 80;
    switch (GetSubstep()) {
        case kSubFirst:
        case kSubReturn:
            // The page is shown for two frames before the dialog comes up over it.
            page_ = kStepNames;
            Refresh();
            // Counts 0, 1, 2 and so reaches the dialog. A return from the daughter's page starts
            // at 1 and has one pass less.
            SetSubstep(GetSubstep() + 1, 0);
            return;
        case kSubDialog:
            SetSubstep(RunNameDialog() ? kSubNext : kSubCancelled, 0);
            return;
        case kSubCancelled:
            SetSubstep(kSubAskQuit, 0);
            return;
        case kSubAskQuit:
            quitShown_ = true;
            // No is preselected, so a hasty decide does not quit. quitShown_ is set before
            // Refresh, which skips the dialog's buttons without it.
            cursor_ = 1;
            Refresh();
            SetSubstep(kSubQuitQuestion, 0);
            WakePointer();
            // The question already reads input in the update that opens it.
            [[fallthrough]];
        case kSubQuitQuestion: {
            const int answer = UpdateYesNo(quitDialog_, kQuitYes, kQuitNo);
            if (answer < 0) return;
            quitShown_ = false;
            SetSubstep(answer == 0 ? kSubQuit : kSubFirst, 0);
            Refresh();
            return;
        }
        case kSubNext:
            SetStep(kStepDaughter, kSubFirst);
            return;
        case kSubQuit:
            // 0 tells the script that the entry was given up; WriteResults reports 1. The window
            // stays visible until it is asked to hide.
            SetResult(0);
            SetStep(kStepIdle, 0);
            Refresh();
            return;
        default:
            return;
    }
}

// Fields are 0 month, 1 day, 2 blood type and 3 buttons. Each takes two substeps: the round number
// sets it up and the one after it reads input.
void EntryWindow::UpdateDaughter() {
    constexpr int kSubMonth = 10;
    constexpr int kSubDay = 20;
    constexpr int kSubBlood = 30;
    constexpr int kSubToNext = 40;
    const PadRef& pad = *GetPad(0);
    std::vector<UiItem>& items = daughterPage_.Items();
    if (items.size() <= kDNext) return;

    const Pointer pointer = ReadPointer();
    // A press on another field's area jumps straight to that field. This comes before the switch
    // so that the press sets up the new field and does not also confirm the old one. The current
    // field is left out, since a press there is its own confirmation.
    if (pad.IsDecidePressed()) {
        int chosen = -1;
        if (Inside(302, 156, 358, 194, pointer) && field_ != 0) {
            chosen = kSubMonth;
        } else if (Inside(416, 156, 470, 194, pointer) && field_ != 1) {
            chosen = kSubDay;
        } else if (Inside(178, 295, 480, 347, pointer) && field_ != 2) {
            chosen = kSubBlood;
        }
        if (chosen >= 0) {
            PlaySystemSe(kSeDecide, 0);
            SetSubstep(chosen, 0);
        }
    }

    switch (GetSubstep()) {
        case kSubFirst:
        case kSubReturn: {
            // Coming back from the father's page resumes at the blood type, the last value here; a
            // forward entry starts at the month.
            const bool back = GetSubstep() == kSubReturn;
            page_ = kStepDaughter;
            field_ = back ? 2 : 0;
            navCursor_ = -1;
            Refresh();
            SetSubstep(back ? kSubBlood : kSubMonth, 0);
            break;
        }
        case kSubMonth:
            EnterField(0, kSubMonth + 1);
            break;
        case kSubMonth + 1: {
            const int outcome = UpdateNumberField(NumberField::DaughterMonth, items[kDSpinner]);
            if (outcome > 0) SetSubstep(kSubDay, 0);
            if (outcome < 0) SetStep(kStepNames, kSubReturn);
            break;
        }
        case kSubDay:
            EnterField(1, kSubDay + 1);
            break;
        case kSubDay + 1: {
            const int outcome = UpdateNumberField(NumberField::DaughterDay, items[kDSpinner]);
            if (outcome > 0) SetSubstep(kSubBlood, 0);
            if (outcome < 0) {
                // Cancelling the day puts it back to 1, while the Back button below leaves it as
                // chosen.
                birthDay_ = 1;
                SetSubstep(kSubMonth, 0);
            }
            break;
        }
        case kSubBlood:
            EnterField(2, kSubBlood + 1);
            break;
        case kSubBlood + 1: {
            const int32_t before = blood_;
            // Adding 3 is one step left without going negative: from 0 it gives 3.
            if (pad.IsLeftRepeat()) blood_ = (blood_ + 3) % 4;
            if (pad.IsRightRepeat()) blood_ = (blood_ + 1) % 4;
            if (pointer.active) {
                // The mark itself serves as the probe: it is moved to each of the four places and
                // its rectangle is tested there. It must then go back to the chosen type, or it
                // would be drawn at the last place tried.
                for (int32_t type = 0; type < 4; ++type) {
                    items[kDMark].SetPos(kMarkX[type], kMarkY);
                    if (Over(items[kDMark], pointer)) blood_ = type;
                }
                items[kDMark].SetPos(kMarkX[blood_], kMarkY);
            }
            if (pad.IsDecidePressed()) {
                PlaySystemSe(kSeDecide, 0);
                SetSubstep(kSubToNext, 0);
            } else if (pad.IsCancelPressed()) {
                PlaySystemSe(kSeCancel, 0);
                SetSubstep(kSubDay, 0);
            }
            if (blood_ != before) {
                PlaySystemSe(kSeCursor, 0);
                Refresh();
            }
            break;
        }
        case kSubToNext:
            EnterButtons(3, kSubToNext + 1);
            break;
        case kSubToNext + 1:
            UpdateButtonKeys(kSubBlood);
            break;
        case kSubNext:
            SetStep(kStepFather, kSubFirst);
            return;
        default:
            break;
    }
    // If the switch has left the page, the buttons must not run, since a substep set now would
    // land in the other page's step.
    if (GetStep() != kStepDaughter) return;

    // The navigation buttons have the last word in the frame.
    const int button = UpdateButtons(daughterPage_, kDBack, kDNext, 3);
    if (button == 1) {
        SetSubstep(kSubNext, 0);
    } else if (button == 0 && field_ == 0) {
        SetStep(kStepNames, kSubReturn);
    } else if (button == 0) {
        // Indexed by the field being left: the day goes to the month, the blood type to the day,
        // the buttons to the blood type. Entry 0 only fills the gap, as the month leaves the page
        // above. field_ still names the old field even if the same press has just confirmed it, so
        // Back overrides that move.
        constexpr int kBackTo[] = {0, kSubMonth, kSubDay, kSubBlood};
        SetSubstep(kBackTo[std::clamp(field_, 1, 3)], 0);
    }
}

// Built like the daughter's page, with fields 0 and 1 for the age's tens and units, 2 for the
// month, 3 for the day and 4 for the buttons.
void EntryWindow::UpdateFather() {
    constexpr int kSubAge = 10;
    constexpr int kSubMonth = 20;
    constexpr int kSubDay = 30;
    constexpr int kSubToNext = 40;
    const PadRef& pad = *GetPad(0);
    std::vector<UiItem>& items = fatherPage_.Items();
    if (items.size() <= kFNext) return;

    const Pointer pointer = ReadPointer();
    if (pad.IsDecidePressed()) {
        int chosen = -1;
        // Tens and units share one area, so it reacts only from the later fields and then starts
        // at the tens.
        if (Inside(293, 154, 348, 194, pointer) && field_ > 1) {
            chosen = kSubAge;
        } else if (Inside(303, 301, 359, 344, pointer) && field_ != 2) {
            chosen = kSubMonth;
        } else if (Inside(416, 301, 471, 344, pointer) && field_ != 3) {
            chosen = kSubDay;
        }
        if (chosen >= 0) {
            PlaySystemSe(kSeDecide, 0);
            SetSubstep(chosen, 0);
        }
    }

    switch (GetSubstep()) {
        case kSubFirst:
        case kSubReturn: {
            const bool back = GetSubstep() == kSubReturn;
            page_ = kStepFather;
            // Returning from the summary resumes at the day.
            field_ = back ? 3 : 0;
            navCursor_ = -1;
            Refresh();
            SetSubstep(back ? kSubDay : kSubAge, 0);
            break;
        }
        case kSubAge:
            EnterField(0, kSubAge + 1);
            break;
        case kSubAge + 1: {
            // Both digits of the age run in this one substep; field_ alone tells which is edited.
            const bool tens = field_ == 0;
            const int outcome = UpdateNumberField(tens ? NumberField::FatherTens : NumberField::FatherUnits,
                                                  items[kFAgeSpinner]);
            if (outcome > 0 && tens) {
                // Moving between the digits changes just the field, and Refresh shifts the spinner
                // under the other digit.
                field_ = 1;
                Refresh();
            } else if (outcome > 0) {
                SetSubstep(kSubMonth, 0);
            } else if (outcome < 0 && !tens) {
                field_ = 0;
                Refresh();
            } else if (outcome < 0) {
                SetStep(kStepDaughter, kSubReturn);
            }
            break;
        }
        case kSubMonth:
            EnterField(2, kSubMonth + 1);
            break;
        case kSubMonth + 1: {
            const int outcome = UpdateNumberField(NumberField::FatherMonth, items[kFDateSpinner]);
            if (outcome > 0) SetSubstep(kSubDay, 0);
            // Goes to the age's tens, because setting up the age always selects field 0.
            if (outcome < 0) SetSubstep(kSubAge, 0);
            break;
        }
        case kSubDay:
            EnterField(3, kSubDay + 1);
            break;
        case kSubDay + 1: {
            const int outcome = UpdateNumberField(NumberField::FatherDay, items[kFDateSpinner]);
            if (outcome > 0) SetSubstep(kSubToNext, 0);
            if (outcome < 0) {
                fatherDay_ = 1;
                SetSubstep(kSubMonth, 0);
            }
            break;
        }
        case kSubToNext:
            EnterButtons(4, kSubToNext + 1);
            break;
        case kSubToNext + 1:
            UpdateButtonKeys(kSubDay);
            break;
        case kSubNext:
            SetStep(kStepSummary, kSubFirst);
            return;
        default:
            break;
    }
    if (GetStep() != kStepFather) return;

    const int button = UpdateButtons(fatherPage_, kFBack, kFNext, 4);
    if (button == 1) {
        SetSubstep(kSubNext, 0);
    } else if (button == 0 && field_ <= 1) {
        SetStep(kStepDaughter, kSubReturn);
    } else if (button == 0) {
        // The month goes back to the age, the day to the month and the buttons to the day. The
        // first two entries are fillers, since either age digit leaves the page above.
        constexpr int kBackTo[] = {0, 0, kSubAge, kSubMonth, kSubDay};
        SetSubstep(kBackTo[std::clamp(field_, 2, 4)], 0);
    }
}

// The first update falls through to the question, so input counts at once. Yes writes the results
// on the next update; No and cancel both return to the father's day.
void EntryWindow::UpdateSummary() {
    constexpr int kSubAsk = 10;
    constexpr int kSubQuestion = 11;
    switch (GetSubstep()) {
        case kSubFirst:
            page_ = kStepSummary;
            Refresh();
            SetSubstep(kSubAsk, 0);
            [[fallthrough]];
        case kSubAsk:
            // Starts on No, so the data is accepted only by a deliberate choice.
            cursor_ = 1;
            Refresh();
            SetSubstep(kSubQuestion, 0);
            WakePointer();
            [[fallthrough]];
        case kSubQuestion: {
            const int answer = UpdateYesNo(summaryPage_, kSummaryYes, kSummaryNo);
            if (answer == 0) {
                SetSubstep(kSubNext, 0);
            } else if (answer > 0) {
                SetStep(kStepFather, kSubReturn);
            }
            return;
        }
        case kSubNext:
            WriteResults();
            SetStep(kStepIdle, 0);
            Refresh();
            return;
        default:
            return;
    }
}

// Days are limited once more before anything is handed over. The father's age is not written; the
// script gets the birth year worked out from it.
void EntryWindow::WriteResults() {
    DeriveValues();
    // Set before the variables, so the script learns of the confirmation even when a later write
    // stops.
    SetResult(1);
    gMemory* memory = ScriptMemoryOr(nullptr);
    if (!memory) return;
    // In this order; a variable the script did not declare stops the writing there.
    if (!WriteString(memory, u"$Name1", name1_) || !WriteString(memory, u"$Name2", name2_)) return;
    const std::pair<std::u16string_view, int32_t> figures[] = {
        {u"$Blood", blood_},       {u"$BirthY", birthYear_},   {u"$BirthM", birthMonth_},
        {u"$BirthD", birthDay_},   {u"$FBirthY", fatherYear_}, {u"$FBirthM", fatherMonth_},
        {u"$FBirthD", fatherDay_},
    };
    for (const auto& [name, value] : figures)
        if (!WriteScriptInt(memory, name, 0, value)) return;
}

// Nothing is drawn before the first fade in or after a fade out has finished.
void EntryWindow::Draw() {
    if (!visible_) return;
    switch (page_) {
        case kStepNames:
            // This page ignores fade_ and appears at full strength, while the other pages and the
            // quit dialog follow the fade.
            namesPage_.SetOpacityAll(1.0f);
            namesPage_.DrawAll();
            if (!quitShown_) return;
            quitDialog_.SetOpacityAll(fade_);
            quitDialog_.DrawAll();
            // label_ is shared by the quit question and the summary, so size, colour and opacity
            // are set again before each use.
            label_.SetFontSize(kTextSize);
            label_.SetColour(185, 160, 117);
            label_.SetOpacity(fade_);
            label_.SetPos(164, 238);
            label_.DrawText(quitQuestion_);
            return;
        case kStepDaughter:
            daughterPage_.SetOpacityAll(fade_);
            daughterPage_.DrawAll();
            return;
        case kStepFather:
            fatherPage_.SetOpacityAll(fade_);
            fatherPage_.DrawAll();
            return;
        case kStepSummary:
            break;
        default:
            return;
    }
    summaryPage_.SetOpacityAll(fade_);
    summaryPage_.DrawAll();
    label_.SetFontSize(kTextSize);
    label_.SetColour(178, 158, 122);
    label_.SetOpacity(fade_);
    // The table points at the strings, so nothing is copied per frame. Lines are 36 pixels apart,
    // and name2_ is drawn twice, beside name1_ and again at 203 above the father's date.
    const std::pair<const std::u16string*, std::pair<float, float>> lines[] = {
        {&name1_, {260, 95}},       {&name2_, {428, 95}},  {&summary_[0], {260, 131}},
        {&summary_[1], {260, 167}}, {&name2_, {260, 203}}, {&summary_[2], {260, 239}},
        {&summary_[3], {260, 275}},
    };
    for (const auto& [text, place] : lines) {
        label_.SetPos(place.first, place.second);
        label_.DrawText(*text);
    }
}
