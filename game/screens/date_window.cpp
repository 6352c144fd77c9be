#include "game/screens/date_window.h"

#include <algorithm>

#include "game/ui/calendar.h"

namespace {

constexpr int32_t kLayer = 50;

// The items and their places relative to the panel's origin. Items 3-6 are the year's units, tens,
// hundreds and thousands; 7 and 8 the day's units and tens; 9 is built but never drawn.
constexpr const char16_t* kPanelFile = u"gd/sys/w_date.spd";
constexpr const char16_t* kYearFile = u"gd/sys/num1.spd";
constexpr const char16_t* kDayFile = u"gd/sys/num2.spd";
const UiSpecRow5 kRows[] = {
    {kLayer, kPanelFile, 0, 0, 0},  {kLayer, kPanelFile, 8, 87, 45}, {kLayer, kPanelFile, 1, 36, 45},
    {kLayer, kYearFile, 0, 97, 23}, {kLayer, kYearFile, 0, 82, 23},  {kLayer, kYearFile, 0, 67, 23},
    {kLayer, kYearFile, 0, 52, 23}, {kLayer, kDayFile, 0, 163, 30},  {kLayer, kDayFile, 0, 133, 30},
    {kLayer, kDayFile, 0, 163, 30}, {kLayer, nullptr, 0, 0, 0},
};
constexpr size_t kMonthItem = 1;
constexpr size_t kWeekdayItem = 2;
constexpr size_t kYearItem = 3;
constexpr size_t kDayUnitsItem = 7;
constexpr size_t kDayTensItem = 8;
// Items 0-6 always stand at their row's place; the day's units move left when the day has one digit.
constexpr size_t kFixedItems = 7;
constexpr int32_t kOneDigitDayX = 139;

}  // namespace

bool DateWindow::Start() {
    end_ = false;
    position_ = kStartX;
    y_ = 6;
    parts_.BuildFromSpecRows5(kRows, bank_);
    visible_ = false;
    SetStep(0, 0);
    return true;
}

void DateWindow::End() {
    parts_.BuildFromSpecRows5(nullptr, bank_);
    bank_.Clear();
    TGameWindow::End();
}

void DateWindow::Feed(int32_t year, int32_t month, int32_t day) {
    year_ = year;
    month_ = month;
    day_ = day;
    // A remainder of a serial day before year 1 is negative; the weekday is brought into 0-6.
    weekday_ = (DayOfWeek(year, month, day) % 7 + 7) % 7;
    SetAnimations();
}

bool DateWindow::Show() {
    SetAnimations();
    SetStep(1, 0);
    return true;
}

bool DateWindow::RequestFeed(const std::vector<int32_t>& figures) {
    const std::array date = TakeFigures(figures, std::array{year_, month_, day_});
    Feed(date[0], date[1], date[2]);
    return true;
}

void DateWindow::SetAnimations() {
    std::vector<UiItem>& items = parts_.Items();
    if (items.size() <= kDayTensItem) return;
    // The script's figures become animation numbers: each is held to what the panel can show.
    items[kMonthItem].PlayAnimation(std::clamp(month_, 1, 12) + 7);
    items[kWeekdayItem].PlayAnimation(weekday_ + 1);
    int32_t year = std::clamp(year_, 0, 9999);
    for (size_t i = 0; i < 4; ++i, year /= 10) items[kYearItem + i].PlayAnimation(year % 10);
    const int32_t day = ShownDay();
    items[kDayUnitsItem].PlayAnimation(day % 10);
    items[kDayTensItem].PlayAnimation(day / 10);
}

void DateWindow::Update() {
    RunSlideStep();
}

void DateWindow::Draw() {
    std::vector<UiItem>& items = parts_.Items();
    if (!visible_ || items.size() <= kDayTensItem) return;
    const auto place = [&](size_t item, int32_t x) {
        items[item].SetPos(position_ + static_cast<float>(x), y_ + static_cast<float>(kRows[item].y));
    };
    for (size_t i = 0; i < kFixedItems; ++i) {
        place(i, kRows[i].x);
        items[i].Draw();
    }
    if (ShownDay() > 9) {
        place(kDayUnitsItem, kRows[kDayUnitsItem].x);
        place(kDayTensItem, kRows[kDayTensItem].x);
        items[kDayTensItem].Draw();
    } else {
        place(kDayUnitsItem, kOneDigitDayX);
    }
    items[kDayUnitsItem].Draw();
}

int32_t DateWindow::ShownDay() const {
    return std::clamp(day_, 0, 99);
}
