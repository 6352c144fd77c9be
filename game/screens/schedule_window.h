#pragma once
// ScheduleWindow (task 45): the player plans one month. The month has three periods, days 1-10,
// 11-20 and 21 to the month's end; for each the player picks an entry of one of three categories
// (study, job, rest) in a grid, and the entry is painted day by day into a month calendar. When the
// third period is set (or the player backs out with none set) the plan of all 31 days goes into the
// script array $SchBuf and the window is idle again.
//
// The calendar slides in from the left and the list from the right (22 frames), and out the same
// way, by the panels' slide of an offset between 0 (in place) and -340 (out). Entries are numbered across the
// categories: study 0-5, job 6-19, rest 20-23.

#include <array>
#include <cstdint>

#include "game/screens/sliding_panel.h"
#include "game/ui/local_spd_bank.h"
#include "game/ui/sprite_group.h"

class gMemory;

class ScheduleWindow : public SlidingPanel {
  public:
    static constexpr int kTaskId = 45;
    static constexpr int32_t kCategories = 3;
    static constexpr int32_t kEntries = 24;
    static constexpr int32_t kGridCells = 18;
    static constexpr int32_t kMonthDays = 31;
    static constexpr int32_t kPeriods = 3;
    // The selected position of the back button.
    static constexpr int32_t kBackButton = 100;

    enum Step : int { kStepIdle = 0, kStepInput = 1, kStepSlideIn = 2, kStepSlideOut = 3, kStepKill = 4 };
    // Substeps of the input step.
    enum InputSubstep : int {
        kInputBegin = 0,
        kInputChoose = 10,
        kInputTakeBack = 20,
        kInputClearing = 21,
        kInputSetPeriod = 30,
        kInputPainting = 31,
        kInputFinish = 40,
    };
    // Members of the list group.
    enum ListItem : int32_t {
        kListBackground = 0,
        kListFirstTab = 1,
        kListFirstFrame = 4,
        kListFirstIcon = 22,
        kListCursor = 40,
        kListBack = 41,
        kListPicture = 42,
        kListAmountLabel = 43,
        kListFirstAmountDigit = 44,
        kListSign = 48,
        kListItems = 49,
    };
    // Members of the calendar group.
    enum CalendarItem : int32_t {
        kCalendarBackground = 0,
        kCalendarFirstYearDigit = 1,
        kCalendarMonth = 5,
        kCalendarFirstDayIcon = 6,
        kCalendarFirstDayNumber = 37,
        kCalendarItems = 68,
    };

    // The variables are read through `memory`, or the engine core's when null.
    explicit ScheduleWindow(gMemory* memory = nullptr);

    // Loads the art, builds both groups in place and reads the variables; idle and hidden.
    bool Start() override;
    // Releases the art.
    void End() override;
    void Update() override;
    // Both groups while visible.
    void Draw() override;

    // Reads the variables (the plan starts empty) and slides in; taken at any time.
    bool Show();
    // Reads the variables and starts the input; refused unless idle.
    bool Run();
    bool RequestShow(int32_t /*argument*/) override { return Show(); }
    bool RequestRun() override { return Run(); }

    // The plan: entry of day 1-31, -1 for none.
    int32_t GetDay(int32_t day) const;
    int32_t GetPeriodsSet() const { return periodsSet_; }
    int32_t GetSelected() const { return selected_; }
    int32_t GetFocusedTab() const { return focusedTab_; }
    int32_t GetCategory() const { return category_; }
    int32_t GetMonthDays() const { return monthDays_; }
    int32_t GetStartWeekday() const { return startWeekday_; }
    float GetOffset() const { return offset_; }
    const SpriteGroup& Calendar() const { return calendar_; }
    const SpriteGroup& List() const { return list_; }

  private:
    void ReadVariables();
    void BuildEntryLists();
    // Moves the calendar by +d and the list by -d for a change d of the offset.
    void SetOffset(float offset);
    void RedrawCalendar();
    void RedrawLists();
    void RedrawTabs();
    void RedrawAmount(int32_t entry);
    void WriteResult();
    void UpdateInput();
    void ChooseFrame();
    void OnSlideInStart() override;

    // The entry at a grid position of the current category, -1 for none.
    int32_t EntryAt(int32_t position) const;
    int32_t EntryPicture(int32_t entry) const;
    static int32_t PeriodFirstDay(int32_t period) { return 1 + 10 * period; }
    int32_t PeriodLength(int32_t period) const { return period == 2 ? monthDays_ - 20 : 10; }
    int32_t ListCount() const { return entryCounts_[static_cast<size_t>(category_)]; }
    UiItem& ListItemAt(int32_t n) { return list_.Items()[static_cast<size_t>(n)]; }
    UiItem& CalendarItemAt(int32_t n) { return calendar_.Items()[static_cast<size_t>(n)]; }

    gMemory* memory_ = nullptr;
    LocalSpdBank bank_;
    SpriteGroup calendar_;
    SpriteGroup list_;
    int32_t year_ = 0;
    int32_t month_ = 1;
    int32_t monthDays_ = kMonthDays;
    int32_t startWeekday_ = 0;
    std::array<bool, kCategories> tabs_{};
    std::array<std::array<int32_t, kGridCells>, kCategories> levels_{};
    std::array<std::array<int32_t, kGridCells>, kCategories> amounts_{};
    std::array<int32_t, kEntries> entryAmounts_{};
    std::array<int32_t, kEntries> entryLevels_{};
    std::array<std::array<int32_t, kGridCells>, kCategories> entryLists_{};
    std::array<int32_t, kCategories> entryCounts_{};
    std::array<int32_t, kPeriods> periodChoices_{};
    std::array<int32_t, kMonthDays> days_{};
    int32_t periodsSet_ = 0;
    int32_t focusedTab_ = -1;
    int32_t selected_ = -1;
    int32_t category_ = 0;
    int32_t dayCounter_ = 0;
    // Where the groups stand: the slide position they were last moved to.
    float offset_ = 0;
};
