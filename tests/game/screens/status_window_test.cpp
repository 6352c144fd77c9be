/*
 * Runs the status window frame by frame in a task list and checks what its sprite groups show for
 * given script variables. The usual path sets variables, opens the window, requests a page and
 * runs 22 frames, after which the window is idle and its digits, bars and labels can be read back.
 * The script memory is shared, so a test can change a value under an open window and then ask it
 * to count towards the new one. Values needed from the start are set before the window is shown.
 */
#include "game/screens/status_window.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/game/screens/status_schedule_fixture.h"

namespace {

class StatusWindowTest : public StatusScheduleFixture {
  protected:
    void SetUp() override {
        StatusScheduleFixture::SetUp();
        DeclareVariables({{u"$BirthY", 1},
                          {u"$BirthM", 1},
                          {u"$BirthD", 1},
                          {u"$Blood", 1},
                          {u"$Param", 13},
                          {u"$Height", 1},
                          {u"$Weight", 1},
                          {u"$Bust", 1},
                          {u"$Waist", 1},
                          {u"$Hip", 1},
                          {u"$numParamList", 1},
                          {u"$ParamList", 9}});
        Set(u"$BirthY", 1426);
        Set(u"$BirthM", 7);
        Set(u"$BirthD", 15);
        Set(u"$Blood", 2);
        // Parameter k is 10k + 3, from 3 to 123, so the values differ from row to row and a
        // mixed-up row shows in its digits. They also cover one, two and three digits.
        for (int32_t k = 0; k < 13; ++k) Set(u"$Param", k, 10 * k + 3);
        Set(u"$Height", 158);
        Set(u"$Weight", 45);
        Set(u"$Bust", 80);
        Set(u"$Waist", 56);
        Set(u"$Hip", 82);
    }
    // Opens the window and shows the page until it is in place.
    StatusWindow& Shown(int32_t page) {
        StatusWindow* window = Open<StatusWindow>();
        EXPECT_TRUE(window->RequestShow(page));
        // The slide fits steps of 16 from an offset of -340: -324 after one frame, and 340 / 16 =
        // 21.25, so it takes 22 frames to arrive.
        Frames(22);
        EXPECT_TRUE(window->IsIdle());
        return *window;
    }
    // The animations of a row's three digits, lowest first; -1 for a hidden digit.
    static std::vector<int32_t> RowDigits(const StatusWindow& window, int32_t row) {
        std::vector<int32_t> digits;
        for (int32_t i = 0; i < 3; ++i) {
            // The digits of all rows lie in one group, three to a row: row 12 owns items 36 to 38,
            // with 38 its hundreds.
            const UiItem& digit = window.Digits().Items()[static_cast<size_t>(3 * row + i)];
            digits.push_back(digit.IsVisible() ? digit.GetAnimation() : -1);
        }
        return digits;
    }
    // Hidden items read as -1, which keeps them apart from a visible item on animation 0, such as
    // the label of parameter 0.
    static std::vector<int32_t> Animations(const SpriteGroup& group, int32_t first, int32_t count) {
        std::vector<int32_t> animations;
        for (int32_t i = first; i < first + count; ++i) {
            const UiItem& item = group.Items()[static_cast<size_t>(i)];
            animations.push_back(item.IsVisible() ? item.GetAnimation() : -1);
        }
        return animations;
    }
};

TEST_F(StatusWindowTest, PageZeroShowsEveryParameterTheBodyAndTheBirthday) {
    StatusWindow* window = Open<StatusWindow>();
    ASSERT_TRUE(window->RequestShow(0));
    Frame();
    // One frame into the slide the offset is -324: the parameters stand right of their place, the
    // body values left of theirs.
    EXPECT_FLOAT_EQ(window->Labels().Items()[0].GetX(), 520 + 324);
    EXPECT_FLOAT_EQ(window->Labels().Items()[13].GetX(), 120 - 324);
    Frames(21);
    ASSERT_TRUE(window->IsIdle());
    EXPECT_TRUE(window->IsShown());

    // Rows 0 to 12 are the parameters, rows 13 to 17 height, weight, bust, waist and hip. Steady
    // digits use frames from 80: height 158 in row 13 gives 88, 85, 81, lowest digit first.
    EXPECT_EQ(window->GetRowCount(), 18);
    EXPECT_EQ(RowDigits(*window, 0), (std::vector<int32_t>{83, -1, -1}));
    EXPECT_EQ(RowDigits(*window, 12), (std::vector<int32_t>{83, 82, 81}));
    EXPECT_EQ(RowDigits(*window, 13), (std::vector<int32_t>{88, 85, 81}));
    EXPECT_EQ(RowDigits(*window, 17), (std::vector<int32_t>{82, 88, -1}));
    // Row 12's label stands at (520, 416): digits at +11, -2, -15 and 9 up, the bar at (29, -5).
    const UiItem& digit = window->Digits().Items()[3 * 12 + 2];
    EXPECT_FLOAT_EQ(digit.GetX(), 520 - 15);
    EXPECT_FLOAT_EQ(digit.GetY(), 416 - 9);
    EXPECT_FLOAT_EQ(window->Bars().Items()[12].GetX(), 549);
    EXPECT_FLOAT_EQ(window->Bars().Items()[12].GetY(), 411);
    EXPECT_FLOAT_EQ(window->Digits().Items()[3 * 13].GetX(), 131);
    EXPECT_FLOAT_EQ(window->Digits().Items()[3 * 13].GetY(), 307);

    // 1426 / 7 / 15 in frames 40-49 without zero fill, blood type 2 as animation 3.
    EXPECT_EQ(Animations(window->BirthdayPanel(), 1, 8),
              (std::vector<int32_t>{46, 42, 44, 41, 47, -1, 45, 41}));
    EXPECT_EQ(window->BirthdayPanel().Items()[9].GetAnimation(), 3);
    EXPECT_FLOAT_EQ(window->BirthdayPanel().Items()[1].GetX(), 19 + 110);
    EXPECT_FLOAT_EQ(window->BirthdayPanel().Items()[1].GetY(), 225 + 17);
}

TEST_F(StatusWindowTest, BarsScaleAgainstFiveHundredTwoHundredAndOneHundred) {
    struct Case {
        const char16_t* name;
        int32_t subscript;
        int32_t row;
        int32_t value;
        float zoom;  // bar length / 16; 0: no bar
    };
    // A bar is 64 long at full scale: 500 for parameters, 200 for height and 100 for the other
    // body values. Param 250 gives 250 * 64 / 500 = 32, a zoom of 2 on the 16 wide character.
    // Larger values stop at zoom 4, and a negative one hides the bar.
    const Case cases[] = {
        {u"$Param", 0, 0, 250, 2.0f},   {u"$Param", 1, 1, 600, 4.0f},  {u"$Param", 2, 2, 500, 4.0f},
        {u"$Height", 0, 13, 100, 2.0f}, {u"$Weight", 0, 14, 50, 2.0f}, {u"$Bust", 0, 15, 150, 4.0f},
        {u"$Waist", 0, 16, -5, 0.0f},   {u"$Hip", 0, 17, 25, 1.0f},
    };
    for (const Case& c : cases) Set(c.name, c.subscript, c.value);
    StatusWindow& window = Shown(0);
    for (const Case& c : cases) {
        const UiItem& bar = window.Bars().Items()[static_cast<size_t>(c.row)];
        EXPECT_EQ(bar.IsVisible(), c.zoom > 0) << c.row;
        if (c.zoom > 0) {
            EXPECT_FLOAT_EQ(bar.GetSprite().GetZoomX(), c.zoom) << c.row;
            EXPECT_FLOAT_EQ(bar.GetSprite().GetZoomY(), 1.0f) << c.row;
        }
    }
    // The upper limit applies to the bar alone, while a negative value is shown as 0 in the digits
    // as well.
    EXPECT_EQ(RowDigits(window, 1), (std::vector<int32_t>{80, 80, 86})) << "600 shows its number";
    EXPECT_EQ(RowDigits(window, 16), (std::vector<int32_t>{80, -1, -1})) << "a negative value shows 0";
}

TEST_F(StatusWindowTest, PageOneListsTheParametersOfParamListInTheLowestSlots) {
    Set(u"$numParamList", 3);
    // Neither sorted nor starting at 0, so the expected labels prove that the order of the list is
    // kept.
    const int32_t listed[] = {4, 0, 12};
    for (int32_t m = 0; m < 3; ++m) Set(u"$ParamList", m, listed[m]);
    StatusWindow& window = Shown(1);

    EXPECT_EQ(window.GetRowCount(), 3);
    // The list fills the nine label slots from the end: entry m of 3 sits in slot 9 - 3 + m, here
    // 6 to 8. Digits and bars still count their rows from 0, so slot 6 belongs to row 0.
    EXPECT_EQ(Animations(window.ListLabels(), 0, 9),
              (std::vector<int32_t>{-1, -1, -1, -1, -1, -1, 4, 0, 12}));
    for (int32_t k = 6; k < 9; ++k)
        EXPECT_FLOAT_EQ(window.ListLabels().Items()[static_cast<size_t>(k)].GetY(), 244 + 25 * (k - 6));
    EXPECT_EQ(RowDigits(window, 0), (std::vector<int32_t>{83, 84, -1}));
    EXPECT_EQ(RowDigits(window, 1), (std::vector<int32_t>{83, -1, -1}));
    EXPECT_EQ(RowDigits(window, 2), (std::vector<int32_t>{83, 82, 81}));
    EXPECT_EQ(RowDigits(window, 3), (std::vector<int32_t>{-1, -1, -1}));
    EXPECT_FALSE(window.Bars().Items()[3].IsVisible());
    // Row 0 lines up with the label in slot 6 at (520, 244), using the same digit offsets as page
    // zero: 11 to the right and 9 up.
    EXPECT_FLOAT_EQ(window.Digits().Items()[0].GetX(), 531);
    EXPECT_FLOAT_EQ(window.Digits().Items()[0].GetY(), 235);
}

TEST_F(StatusWindowTest, RefreshCountsOneUnitAFrameInTheRisingAndFallingColours) {
    Set(u"$Param", 0, 120);
    StatusWindow& window = Shown(0);
    // Changed after the window has taken up 120 and 13, so there is a distance to count: five up
    // in row 0 and two down in row 1.
    Set(u"$Param", 0, 125);
    Set(u"$Param", 1, 11);  // from 13
    ASSERT_TRUE(window.RequestAnimate());
    EXPECT_FALSE(window.RequestAnimate()) << "refused while counting";
    Frame();
    EXPECT_EQ(window.GetShown(0), 121);
    // Rising digits use frames from 90 and falling ones from 100: 121 reads 91, 92, 91 and 12
    // reads 102, 101 with the hundreds hidden.
    EXPECT_EQ(RowDigits(window, 0), (std::vector<int32_t>{91, 92, 91}));
    EXPECT_EQ(RowDigits(window, 1), (std::vector<int32_t>{102, 101, -1}));
    // Row 0 needs all five frames. Row 1 arrives after two and must hold at 11 instead of counting
    // on.
    Frames(4);
    EXPECT_EQ(window.GetShown(0), 125);
    EXPECT_EQ(window.GetShown(1), 11);
    // Reaching the targets does not end the count at once: the window stays busy through the sixth
    // frame and is idle after the seventh.
    EXPECT_FALSE(window.IsIdle());
    Frame();
    EXPECT_FALSE(window.IsIdle());
    Frame();
    EXPECT_TRUE(window.IsIdle());
    EXPECT_EQ(RowDigits(window, 0), (std::vector<int32_t>{95, 92, 91}))
        << "the colour stays until the next read";
    EXPECT_EQ(window.GetDigitBase(0), StatusWindow::kDigitsRising);
    // Parameter 2 did not change, so its row keeps the steady digits while its neighbours are
    // coloured.
    EXPECT_EQ(window.GetDigitBase(2), StatusWindow::kDigitsSteady);
}

// The list's count and parameter numbers come from the script; the nine label slots and the
// thirteen parameters bound them.
TEST_F(StatusWindowTest, ListCountAndParameterNumbersFromTheScriptAreClamped) {
    Set(u"$numParamList", 20);
    Set(u"$ParamList", 0, 50);
    Set(u"$ParamList", 1, -3);
    Set(u"$ParamList", 2, 7);
    StatusWindow& window = Shown(1);
    // The count 20 becomes 9. Parameter 50 becomes 12, the last one, and -3 becomes 0, so the
    // targets are those parameters' values, 123 and 3. With nine rows the labels start in slot 0.
    EXPECT_EQ(window.GetRowCount(), 9);
    EXPECT_EQ(window.GetParameterOf(0), 12);
    EXPECT_EQ(window.GetParameterOf(1), 0);
    EXPECT_EQ(window.GetParameterOf(2), 7);
    EXPECT_EQ(window.GetTarget(0), 123);
    EXPECT_EQ(window.GetTarget(1), 3);
    EXPECT_EQ(window.GetTarget(2), 73);
    EXPECT_EQ(Animations(window.ListLabels(), 0, 3), (std::vector<int32_t>{12, 0, 7}));
}

TEST_F(StatusWindowTest, HideSlidesOutThenKeepsOrEndsTheWindow) {
    for (bool end : {false, true}) {
        StatusWindow& window = Shown(0);
        ASSERT_TRUE(window.RequestHide(end));
        EXPECT_FALSE(window.RequestHide(end)) << "refused while sliding out";
        // The window is still in the task list after 23 frames in both rounds, so it can be read
        // here. With end set it is gone two frames later, and the reference must not be used after
        // that.
        Frames(23);
        EXPECT_FALSE(window.IsShown());
        EXPECT_FLOAT_EQ(window.Labels().Items()[0].GetX(), 520 + 340);
        Frames(2);
        EXPECT_EQ(IsOpen(StatusWindow::kTaskId), !end);
        // Empties the list so that the next round can open a new window under the same id.
        tasks_.KillAllAndClear();
    }
}

}  // namespace
