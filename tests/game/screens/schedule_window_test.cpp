/*
 * Drives the month-plan window frame by frame with key presses and checks what it selects, paints
 * and writes. A typical test opens the window, starts its input, decides on an entry, lets the
 * period fill one day per frame and then compares $SchBuf with an expected plan. The script
 * variables are the state both sides share: the tests put the month and the offered entries there,
 * and the window hands its result back through the buffer. A test that wants another month
 * therefore sets it before it starts the window.
 */
#include "game/screens/schedule_window.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/game/screens/status_schedule_fixture.h"

namespace {

class ScheduleWindowTest : public StatusScheduleFixture {
  protected:
    void SetUp() override {
        StatusScheduleFixture::SetUp();
        DeclareVariables({{u"$Year", 1},
                          {u"$Month", 1},
                          {u"$MonthDays", 1},
                          {u"$MonthStartWeek", 1},
                          {u"$SchStudy", 6},
                          {u"$SchStudyG", 6},
                          {u"$SchJob", 14},
                          {u"$SchJobG", 14},
                          {u"$SchRest", 4},
                          {u"$SchRestG", 4},
                          {u"$SchBuf", 31}},
                         {{u"$SchStudyTab", 1}, {u"$SchJobTab", 1}, {u"$SchRestTab", 1}});
        Month(31, 3);
        for (auto flag : {u"$SchStudyTab", u"$SchJobTab", u"$SchRestTab"}) SetFlag(flag, true);
        // Study entries 0-2 are offered (levels 1, 0, 2), jobs 6 and 9, rest 20.
        const int32_t study[6] = {1, 0, 2, -1, -1, -1};
        for (int32_t k = 0; k < 6; ++k) Set(u"$SchStudy", k, study[k]);
        // An entry's number is its index plus the sizes of the categories before it: job index 3
        // is 6 + 3 = 9, and rest index 0 is 6 + 14 = 20. A value of -1 keeps an entry out of the
        // offer.
        for (int32_t k = 0; k < 14; ++k) Set(u"$SchJob", k, k == 0 || k == 3 ? 0 : -1);
        for (int32_t k = 0; k < 4; ++k) Set(u"$SchRest", k, k == 0 ? 0 : -1);
        // 77 is neither an entry number nor the -1 of an empty day, so a buffer still full of it
        // proves that nothing has been written yet.
        for (int32_t k = 0; k < 31; ++k) Set(u"$SchBuf", k, 77);
    }
    void Month(int32_t days, int32_t startWeekday) {
        Set(u"$Year", 1441);
        Set(u"$Month", 5);
        Set(u"$MonthDays", days);
        Set(u"$MonthStartWeek", startWeekday);
    }
    // Starts the input without showing the window first: Run is accepted all the same, and the
    // items already stand at their resting places. The frame run here carries no key, so a test's
    // first key press falls in a later frame.
    ScheduleWindow& Running() {
        ScheduleWindow* window = Open<ScheduleWindow>();
        EXPECT_TRUE(window->Run());
        Frame();
        return *window;
    }
    // Decides on the selected entry and lets the period paint itself (a frame per day).
    void SetPeriod(int32_t days) {
        // The deciding frame paints no day itself, so a period of n days needs this frame and n
        // more. With too small a count the period would still be painting when the next key
        // arrives.
        Frame(kDecide);
        Frames(days);
    }
    std::vector<int32_t> Buffer() {
        std::vector<int32_t> days;
        for (int32_t k = 0; k < 31; ++k) days.push_back(Get(u"$SchBuf", k));
        return days;
    }
    // The expected buffer: days 1-10, 11-20 and 21 to the month's end take one entry each, and the
    // places past the end keep -1. Plan(0, 0, 1, 28) gives twenty 0s, eight 1s and three -1s.
    static std::vector<int32_t> Plan(int32_t first, int32_t second, int32_t third, int32_t monthDays) {
        std::vector<int32_t> days(31, -1);
        for (int32_t d = 1; d <= monthDays; ++d)
            days[static_cast<size_t>(d - 1)] = d <= 10 ? first : d <= 20 ? second : third;
        return days;
    }
};

TEST_F(ScheduleWindowTest, ThreePeriodsArePaintedDayByDayAndWrittenToTheBuffer) {
    ScheduleWindow& window = Running();
    Frame(kDown);
    ASSERT_EQ(window.GetSelected(), 0);
    Frame(kDecide);
    Frame();
    EXPECT_EQ(window.GetDay(1), 0);
    EXPECT_EQ(window.GetDay(2), -1);
    Frames(9);
    EXPECT_EQ(window.GetPeriodsSet(), 1);
    EXPECT_EQ(window.GetDay(10), 0);
    EXPECT_EQ(window.GetDay(11), -1);

    Frame(kRight);
    SetPeriod(10);
    Frame(kRight);
    ASSERT_EQ(window.GetSelected(), 2);
    // The third period runs to the end of the month, here days 21 to 31, hence eleven frames. Its
    // last day completes the count of periods, but the window turns idle and writes the buffer
    // only in the frame after.
    SetPeriod(11);
    EXPECT_EQ(window.GetPeriodsSet(), 3);
    EXPECT_FALSE(window.IsIdle());
    EXPECT_EQ(Buffer(), std::vector<int32_t>(31, 77)) << "written only when the input ends";
    Frame();
    EXPECT_TRUE(window.IsIdle());
    EXPECT_EQ(Buffer(), Plan(0, 1, 2, 31));

    // Day 1 falls in cell 3 (a Wednesday start), day 31 in row 4, column 5; the calendar's origin is
    // (12, 4) and a cell (15 + 41 c, 60 + 41 r).
    const auto& items = window.Calendar().Items();
    const UiItem& first = items[ScheduleWindow::kCalendarFirstDayIcon];
    EXPECT_TRUE(first.IsVisible());
    EXPECT_EQ(first.GetAnimation(), 45);
    EXPECT_FLOAT_EQ(first.GetX(), 12 + 15 + 41 * 3);
    EXPECT_FLOAT_EQ(first.GetY(), 4 + 60);
    // Day 31 lies 30 cells after day 1: 3 + 30 = 33 = 4 x 7 + 5, which gives the row and column.
    // Its icon is 45 plus entry number 2, and its number picture is 13 plus the day's zero-based
    // index.
    const UiItem& last = items[ScheduleWindow::kCalendarFirstDayIcon + 30];
    EXPECT_EQ(last.GetAnimation(), 2 + 45);
    EXPECT_FLOAT_EQ(last.GetX(), 12 + 15 + 41 * 5);
    EXPECT_FLOAT_EQ(last.GetY(), 4 + 60 + 41 * 4);
    EXPECT_EQ(items[ScheduleWindow::kCalendarFirstDayNumber + 30].GetAnimation(), 13 + 30);
}

TEST_F(ScheduleWindowTest, InATwentyEightDayMonthTheLastDaysStayEmpty) {
    Month(28, 0);
    ScheduleWindow& window = Running();
    Frame(kDown);
    SetPeriod(10);
    // No key moves the selection between the two periods, so entry 0 is still selected and fills
    // days 11-20 as well.
    SetPeriod(10);
    Frame(kRight);
    SetPeriod(8);
    EXPECT_EQ(window.GetPeriodsSet(), 3);
    Frame();
    EXPECT_TRUE(window.IsIdle());
    EXPECT_EQ(Buffer(), Plan(0, 0, 1, 28));
    const auto& items = window.Calendar().Items();
    for (int32_t d = 29; d <= 31; ++d) {
        EXPECT_FALSE(items[static_cast<size_t>(ScheduleWindow::kCalendarFirstDayIcon + d - 1)].IsVisible())
            << d;
        EXPECT_FALSE(items[static_cast<size_t>(ScheduleWindow::kCalendarFirstDayNumber + d - 1)].IsVisible())
            << d;
    }
}

TEST_F(ScheduleWindowTest, BackTakesTheLastPeriodAwayADayAFrameFromItsEnd) {
    ScheduleWindow& window = Running();
    Frame(kDown);
    SetPeriod(10);
    Frame(kRight);
    SetPeriod(10);
    ASSERT_EQ(window.GetPeriodsSet(), 2);

    // As with painting, the frame of the key press changes no day. The ten frames after it clear
    // days 20 down to 11, and the count of periods drops only with the last of them.
    Frame(kCancel);
    Frame();
    EXPECT_EQ(window.GetDay(20), -1);
    EXPECT_EQ(window.GetDay(19), 1);
    Frames(8);
    EXPECT_EQ(window.GetDay(12), -1);
    EXPECT_EQ(window.GetDay(11), 1);
    EXPECT_EQ(window.GetPeriodsSet(), 2);
    Frame();
    EXPECT_EQ(window.GetDay(11), -1);
    EXPECT_EQ(window.GetDay(10), 0);
    EXPECT_EQ(window.GetPeriodsSet(), 1);
    EXPECT_EQ(window.GetStep(), ScheduleWindow::kStepInput) << "the input goes on";
    EXPECT_EQ(window.GetSubstep(), ScheduleWindow::kInputChoose);

    // The back button, from the grid's last row, takes back the remaining period the same way.
    Frame(kDown);
    ASSERT_EQ(window.GetSelected(), ScheduleWindow::kBackButton);
    Frame(kDecide);
    Frames(10);
    EXPECT_EQ(window.GetPeriodsSet(), 0);
    EXPECT_EQ(window.GetDay(1), -1);
    // Taking periods back, even the last one, does not end the input, so the buffer still holds
    // its marker values.
    EXPECT_EQ(Buffer(), std::vector<int32_t>(31, 77));
}

TEST_F(ScheduleWindowTest, CancelOrBackWithNoPeriodSetEndsAndWritesAnEmptyMonth) {
    for (uint32_t key : {kCancel, kDecide}) {
        // Refilled in each round, because the round before has left -1 everywhere and would hide a
        // missing write.
        for (int32_t k = 0; k < 31; ++k) Set(u"$SchBuf", k, 77);
        ScheduleWindow& window = Running();
        if (key == kDecide) {
            Frame(kDown);
            // A frame without a key separates the two presses of Down. The first goes from the
            // tabs to entry 0, the second from the grid's only row to the back button.
            Frame();
            Frame(kDown);
            ASSERT_EQ(window.GetSelected(), ScheduleWindow::kBackButton);
        }
        Frame(key);
        Frame();
        EXPECT_TRUE(window.IsIdle());
        EXPECT_EQ(Buffer(), std::vector<int32_t>(31, -1)) << key;
        // Removes the window so that the next round can open a new one under the same task id; the
        // reference from this round must not be used afterwards.
        tasks_.KillAllAndClear();
    }
}

TEST_F(ScheduleWindowTest, UpFromTheBackButtonGoesToTheLastEntry) {
    ScheduleWindow& window = Running();
    // Study offers three entries in one row: down from it is the back button, up is entry 2.
    Frame(kDown);
    Frame();
    Frame(kDown);
    ASSERT_EQ(window.GetSelected(), ScheduleWindow::kBackButton);
    Frame(kUp);
    EXPECT_EQ(window.GetSelected(), 2);
    Frame();
    Frame(kUp);
    EXPECT_EQ(window.GetSelected(), -1);
    EXPECT_EQ(window.GetFocusedTab(), 0);
    Frame(kRight);
    EXPECT_EQ(window.GetCategory(), 1) << "the focused tab becomes the category";
}

TEST_F(ScheduleWindowTest, HideIsTakenOnlyWhenIdleAndEndsTheTaskAfterTheSlide) {
    ScheduleWindow& window = *Open<ScheduleWindow>();
    ASSERT_TRUE(window.Show());
    Frame();
    EXPECT_FALSE(window.RequestHide(true)) << "refused while sliding in";
    // With the frame above, the slide in has had 22 frames, the same number the slide out is given
    // below.
    Frames(21);
    ASSERT_TRUE(window.IsIdle());
    EXPECT_FLOAT_EQ(window.GetOffset(), 0);
    EXPECT_FLOAT_EQ(window.Calendar().Items()[0].GetX(), 12);
    EXPECT_FLOAT_EQ(window.List().Items()[0].GetX(), 336);

    ASSERT_TRUE(window.Run());
    Frame();
    EXPECT_FALSE(window.RequestHide(true)) << "refused during the input";
    Frame(kCancel);
    Frame();
    ASSERT_TRUE(window.IsIdle());

    ASSERT_TRUE(window.RequestHide(true));
    Frames(22);
    // The two halves part in opposite directions by the same offset: the calendar goes left to 12
    // - 340 = -328 and the list right to 336 + 340 = 676. The task outlives the slide by a few
    // frames, so its end is checked separately.
    EXPECT_FLOAT_EQ(window.GetOffset(), -340);
    EXPECT_FLOAT_EQ(window.Calendar().Items()[0].GetX(), 12 - 340);
    EXPECT_FLOAT_EQ(window.List().Items()[0].GetX(), 336 + 340);
    EXPECT_TRUE(IsOpen(ScheduleWindow::kTaskId));
    Frames(3);
    EXPECT_FALSE(IsOpen(ScheduleWindow::kTaskId));
}

TEST_F(ScheduleWindowTest, TheSelectedEntryShowsItsPictureAndSignedAmount) {
    // The amount is set before the window starts; only entry 1 gets one, so moving back to entry 0
    // shows the case of no amount.
    Set(u"$SchStudyG", 1, -35);
    ScheduleWindow& window = Running();
    Frame(kDown);
    Frame(kRight);
    const auto& items = window.List().Items();
    // Study entry 1 at level 0: picture 14 + 4 + 0; amount -35 in two digits of base 70, the minus
    // sign 13 left of the higher digit.
    EXPECT_EQ(items[ScheduleWindow::kListPicture].GetAnimation(), 18);
    EXPECT_TRUE(items[ScheduleWindow::kListAmountLabel].IsVisible());
    // Digit items count from the lowest place: the first shows 70 + 5, the second 70 + 3, and the
    // third stays hidden because 35 has no hundreds.
    EXPECT_EQ(items[ScheduleWindow::kListFirstAmountDigit].GetAnimation(), 75);
    EXPECT_EQ(items[ScheduleWindow::kListFirstAmountDigit + 1].GetAnimation(), 73);
    EXPECT_FALSE(items[ScheduleWindow::kListFirstAmountDigit + 2].IsVisible());
    const UiItem& sign = items[ScheduleWindow::kListSign];
    EXPECT_EQ(sign.GetAnimation(), 22);
    EXPECT_FLOAT_EQ(sign.GetX(), 336 + 222 - 13);
    Frame(kLeft);
    EXPECT_FALSE(items[ScheduleWindow::kListAmountLabel].IsVisible()) << "an amount of 0 shows nothing";
    EXPECT_FALSE(items[ScheduleWindow::kListSign].IsVisible());
}

// Month lengths and first weekdays come from the script: a month longer than the 31 day items, or
// too short for a third period, is taken as the nearest length the calendar can paint.
TEST_F(ScheduleWindowTest, MonthLengthAndFirstWeekdayFromTheScriptAreClamped) {
    struct Case {
        int32_t days;
        int32_t weekday;
        int32_t clampedDays;
        int32_t clampedWeekday;
    };
    // Each case breaks both limits on one side: 40 days and weekday 9 come down to 31 and 6, 0
    // days and weekday -4 go up to 21 and 0. With 21 days the third period still has one day to
    // paint.
    for (const Case& c : {Case{40, 9, 31, 6}, Case{0, -4, 21, 0}}) {
        Month(c.days, c.weekday);
        ScheduleWindow& window = Running();
        EXPECT_EQ(window.GetMonthDays(), c.clampedDays);
        EXPECT_EQ(window.GetStartWeekday(), c.clampedWeekday);
        Frame(kDown);
        SetPeriod(10);
        SetPeriod(10);
        // Uses the clamped length, so the third period gets 31 - 20 = 11 frames in the first case
        // and 21 - 20 = 1 in the second.
        SetPeriod(c.clampedDays - 20);
        Frame();
        EXPECT_TRUE(window.IsIdle()) << c.days;
        EXPECT_EQ(Buffer(), Plan(0, 0, 0, c.clampedDays)) << c.days;
        tasks_.KillAllAndClear();
    }
}

}  // namespace
