/*
 * Shows script figures as numbers with bars on two pages and animates them. Show and Refresh both
 * go through ReadVariables, which fills target_, decides for each row whether shown_ takes the new
 * value at once or counts to it, and then places the parts. Update afterwards runs either the
 * slide, passing position_ to SetOffset, or the count, which moves shown_ and redraws numbers and
 * bars. Start has to build the five groups first, because digits and bars take their places from
 * the labels.
 */
#include "game/screens/status_window.h"

#include <algorithm>
#include <string>
#include <vector>

#include "game/screens/script_variable_reader.h"

namespace {

constexpr const char16_t* kStatusArt = u"gd/sys/w_stat1.spd";
constexpr const char16_t* kBirthdayArt = u"gd/sys/w_stat2.spd";
constexpr const char16_t* kDigitArt = u"gd/sys/num1.spd";

constexpr int32_t kLayer = 40;
constexpr float kBirthdayX = 19;
constexpr float kBirthdayY = 225;
constexpr int32_t kBarAnimation = 18;
constexpr int32_t kBirthDigitBase = 40;
constexpr int32_t kDigitsPerRow = 3;
// A full bar is 64 pixels: the bar picture is 16 wide and is stretched by length / 16.
constexpr int32_t kFullBar = 64;
constexpr float kBarPicture = 16;

// The birthday panel's members.
constexpr int32_t kFirstYearDigit = 1;
constexpr int32_t kFirstMonthDigit = 5;
constexpr int32_t kFirstDayDigit = 7;
constexpr int32_t kBloodItem = 9;

constexpr const char16_t* kBodyVariables[] = {u"$Height", u"$Weight", u"$Bust", u"$Waist", u"$Hip"};

// The value a row's bar is full at: parameters 500, height 200, the other body values 100.
int32_t BarScale(int32_t page, int32_t row) {
    // Page 1 lists parameters only, so its rows all fill at 500.
    if (page != 0 || row < StatusWindow::kParameters) return 500;
    return row == StatusWindow::kParameters ? 200 : 100;
}

UiSpecRow5 Row(const char16_t* art, int32_t animation, int32_t x, int32_t y) {
    return {kLayer, art, animation, x, y};
}

}  // namespace

// The base gets the default slide-in step 1, so its slide-in, slide-out and kill steps are 1, 2
// and 3, matching Step here. A -1 in shown_ means the row has no number yet.
StatusWindow::StatusWindow(gMemory* memory) : SlidingPanel(0, kOffsetOut), memory_(memory) {
    shown_.fill(-1);
    target_.fill(-1);
    digitBase_.fill(kDigitsSteady);
}

bool StatusWindow::Start() {
    std::vector<UiSpecRow5> rows;
    for (int32_t row = 0; row < kRows; ++row) {
        rows.push_back(row < kParameters ? Row(kStatusArt, row, 520, 116 + 25 * row)
                                         : Row(kStatusArt, row, 120, 316 + 25 * (row - kParameters)));
    }
    // The builder is given no row count, so the row with null art ends each list.
    rows.push_back({0, nullptr, 0, 0, 0});
    labels_.BuildFromSpecRows5(rows.data(), bank_);

    rows.clear();
    rows.push_back(Row(kBirthdayArt, 0, 0, 0));
    // Digit places run from right to left, the year's first member at x 110 and its fourth at x
    // 71, and the rows must keep the order of the member constants above.
    for (int32_t i = 0; i < 4; ++i) rows.push_back(Row(kDigitArt, kBirthDigitBase, 110 - 13 * i, 17));
    for (int32_t i = 0; i < 2; ++i) rows.push_back(Row(kDigitArt, kBirthDigitBase, 141 - 13 * i, 17));
    for (int32_t i = 0; i < 2; ++i) rows.push_back(Row(kDigitArt, kBirthDigitBase, 176 - 13 * i, 17));
    rows.push_back(Row(kBirthdayArt, 1, 71, 41));
    rows.push_back({0, nullptr, 0, 0, 0});
    birthday_.BuildFromSpecRows5(rows.data(), bank_);
    birthday_.MoveAll(kBirthdayX, kBirthdayY);

    rows.clear();
    for (int32_t k = 0; k < kListSlots; ++k) rows.push_back(Row(kStatusArt, k, 520, 94 + 25 * k));
    rows.push_back({0, nullptr, 0, 0, 0});
    listLabels_.BuildFromSpecRows5(rows.data(), bank_);

    rows.assign(kRows * kDigitsPerRow, Row(kDigitArt, kDigitsSteady, 0, 0));
    rows.push_back({0, nullptr, 0, 0, 0});
    digits_.BuildFromSpecRows5(rows.data(), bank_);
    rows.assign(kRows, Row(kStatusArt, kBarAnimation, 0, 0));
    rows.push_back({0, nullptr, 0, 0, 0});
    bars_.BuildFromSpecRows5(rows.data(), bank_);

    end_ = false;
    visible_ = false;
    position_ = offset_ = 0;
    shown_.fill(-1);
    target_.fill(-1);
    jump_ = false;
    SetStep(kStepIdle, 0);
    return true;
}

void StatusWindow::End() {
    for (SpriteGroup* group : {&labels_, &birthday_, &listLabels_, &digits_, &bars_}) group->Items().clear();
    bank_.Clear();
    TGameWindow::End();
}

// ---- Requests -------------------------------------------------------------------------------------

bool StatusWindow::Show(int32_t page) {
    page_ = page == 1 ? 1 : 0;
    // Forgetting the old numbers makes ReadVariables take every new one at once, in steady digits.
    // This matters on a page change, where a row comes to stand for another figure.
    shown_.fill(-1);
    ReadVariables();
    SetStep(kStepSlideIn, 0);
    return true;
}

bool StatusWindow::Refresh(bool jump) {
    if (!IsIdle()) return false;
    jump_ = jump;
    ReadVariables();
    // With jump the numbers already match, so the count step just runs two frames and returns to
    // idle.
    SetStep(kStepCount, 0);
    return true;
}

// ---- Variables ------------------------------------------------------------------------------------

void StatusWindow::ReadVariables() {
    ScriptVariableReader reader(memory_);
    reader.ReadInt(u"$BirthY", birthYear_);
    reader.ReadInt(u"$BirthM", birthMonth_);
    reader.ReadInt(u"$BirthD", birthDay_);
    reader.ReadInt(u"$Blood", blood_);
    if (page_ == 0) {
        rows_ = kRows;
        for (int32_t row = 0; row < kParameters; ++row)
            reader.ReadInt(u"$Param", row, target_[static_cast<size_t>(row)]);
        for (int32_t i = 0; i < 5; ++i)
            reader.ReadInt(kBodyVariables[i], target_[static_cast<size_t>(kParameters + i)]);
    } else {
        // The list has nine label slots and names parameters 0-12: a count or a parameter number
        // outside those would place a label before the first slot or read past $Param.
        reader.ReadInt(u"$numParamList", rows_);
        rows_ = std::clamp(rows_, 0, kListSlots);
        for (int32_t m = 0; m < rows_; ++m) {
            int32_t& parameter = list_[static_cast<size_t>(m)];
            if (reader.ReadInt(u"$ParamList", m, parameter))
                parameter = std::clamp(parameter, 0, kParameters - 1);
        }
        for (int32_t m = 0; m < rows_; ++m)
            reader.ReadInt(u"$Param", list_[static_cast<size_t>(m)], target_[static_cast<size_t>(m)]);
    }
    for (int32_t row = 0; row < rows_; ++row) {
        const size_t r = static_cast<size_t>(row);
        digitBase_[r] = kDigitsSteady;
        // A row without a number takes its target directly. Otherwise the digit colour is chosen
        // here for the whole count: 40 shown with 43 as target uses base 90 and keeps it until the
        // next read.
        if (shown_[r] < 0 || jump_)
            shown_[r] = target_[r];
        else if (shown_[r] < target_[r])
            digitBase_[r] = kDigitsRising;
        else if (shown_[r] > target_[r])
            digitBase_[r] = kDigitsFalling;
    }
    // Undoes a slide in progress, since Show may come at any time; the slide then moves the parts
    // from their home places.
    SetOffset(0);
    PlaceParts();
}

// ---- Drawing --------------------------------------------------------------------------------------

UiItem* StatusWindow::Anchor(int32_t row) {
    if (page_ == 0) return &labels_.Items()[static_cast<size_t>(row)];
    // Aligns the list to the bottom: with 3 rows, row 0 uses slot 6 and row 2 uses slot 8.
    return &listLabels_.Items()[static_cast<size_t>(row + kListSlots - rows_)];
}

void StatusWindow::PlaceParts() {
    if (labels_.GetCount() < kRows || listLabels_.GetCount() < kListSlots ||
        birthday_.GetCount() <= kBloodItem || digits_.GetCount() < kRows * kDigitsPerRow ||
        bars_.GetCount() < kRows)
        return;
    if (page_ == 1) {
        for (int32_t k = 0; k < kListSlots - rows_; ++k)
            listLabels_.Items()[static_cast<size_t>(k)].SetVisible(false);
    }
    for (int32_t row = 0; row < kRows; ++row) {
        UiItem& bar = bars_.Items()[static_cast<size_t>(row)];
        bar.SetLayer(kLayer);
        // Page 1 may use fewer rows than the last read did, so the digits and bars left over are
        // hidden.
        if (row >= rows_) {
            bar.SetVisible(false);
            for (int32_t i = 0; i < kDigitsPerRow; ++i)
                digits_.Items()[static_cast<size_t>(row * kDigitsPerRow + i)].SetVisible(false);
            continue;
        }
        UiItem& anchor = *Anchor(row);
        if (page_ == 1) {
            anchor.SetVisible(true);
            // Animations 0-12 of the status art are the parameter labels, as in labels_, so the
            // parameter number picks the picture.
            anchor.PlayAnimation(list_[static_cast<size_t>(row)]);
        }
        const float x = anchor.GetX();
        const float y = anchor.GetY();
        for (int32_t i = 0; i < kDigitsPerRow; ++i) {
            UiItem& digit = digits_.Items()[static_cast<size_t>(row * kDigitsPerRow + i)];
            digit.SetLayer(kLayer);
            digit.SetVisible(true);
            digit.SetPos(x + 11 - 13 * static_cast<float>(i), y - 9);
        }
        bar.SetVisible(true);
        bar.SetPos(x + 29, y - 5);
    }
    if (page_ == 0) {
        DrawNumber(birthYear_, birthday_, kFirstYearDigit, 4, kBirthDigitBase, false);
        DrawNumber(birthMonth_, birthday_, kFirstMonthDigit, 2, kBirthDigitBase, false);
        DrawNumber(birthDay_, birthday_, kFirstDayDigit, 2, kBirthDigitBase, false);
        // Animation 0 of this art is the panel itself (member 0), so blood value 0 starts at
        // animation 1.
        birthday_.Items()[kBloodItem].PlayAnimation(blood_ + 1);
    }
    RedrawBars();
}

void StatusWindow::RedrawBars() {
    if (digits_.GetCount() < kRows * kDigitsPerRow || bars_.GetCount() < kRows) return;
    for (int32_t row = 0; row < rows_; ++row) {
        const int32_t value = shown_[static_cast<size_t>(row)];
        const int32_t base = digitBase_[static_cast<size_t>(row)];
        UiItem& bar = bars_.Items()[static_cast<size_t>(row)];
        if (value < 0) {
            bar.SetVisible(false);
            DrawNumber(0, digits_, row * kDigitsPerRow, kDigitsPerRow, base, false);
            continue;
        }
        const int32_t full = BarScale(page_, row);
        // Whole pixels, multiplied before dividing: a parameter of 250 gives 250 * 64 / 500 = 32,
        // a stretch of 2. Dividing first would give 0 for every value below full.
        const int32_t length = std::min(value, full) * kFullBar / full;
        bar.SetVisible(true);
        bar.Scale(static_cast<float>(length) / kBarPicture, 1.0f);
        DrawNumber(value, digits_, row * kDigitsPerRow, kDigitsPerRow, base, false);
    }
}

void StatusWindow::SetOffset(float offset) {
    // Parts move by the difference, not to absolute places. On the first slide-in frame the
    // position is -324, so the parameter side goes 324 right and the body side 324 left; later
    // frames bring them back by 16, the last one by 4.
    const float d = offset - offset_;
    offset_ = offset;
    if (d == 0 || labels_.GetCount() < kRows) return;
    for (int32_t row = 0; row < kRows; ++row) {
        const float dx = row >= kParameters ? d : -d;
        labels_.Items()[static_cast<size_t>(row)].MoveBy(dx, 0);
    }
    for (int32_t row = 0; row < kRows && row * kDigitsPerRow < digits_.GetCount() && row < bars_.GetCount();
         ++row) {
        // Labels belong to a side by row alone, digits and bars also by page, because on page 1
        // every row is a parameter.
        const float dx = IsBodyRow(row) ? d : -d;
        for (int32_t i = 0; i < kDigitsPerRow; ++i)
            digits_.Items()[static_cast<size_t>(row * kDigitsPerRow + i)].MoveBy(dx, 0);
        bars_.Items()[static_cast<size_t>(row)].MoveBy(dx, 0);
    }
    listLabels_.MoveAll(-d, 0);
    birthday_.MoveAll(d, 0);
}

void StatusWindow::Draw() {
    if (!visible_) return;
    if (page_ == 0) {
        labels_.DrawAll();
        birthday_.DrawAll();
    } else {
        listLabels_.DrawAll();
    }
    digits_.DrawAll();
    bars_.DrawAll();
}

// ---- Frames ---------------------------------------------------------------------------------------

void StatusWindow::Update() {
    // While sliding, the parts follow the offset.
    if (RunSlideStep())
        SetOffset(position_);
    else if (GetStep() == kStepCount)
        Count();
}

// Takes one frame per unit: from 40 to 43, three frames move, the fourth finds nothing to move and
// sets substep 1, and the fifth goes idle. Rows count side by side, so the largest difference sets
// the length.
void StatusWindow::Count() {
    if (GetSubstep() != 0) {
        SetStep(kStepIdle, 0);
        return;
    }
    bool moved = false;
    for (int32_t row = 0; row < rows_; ++row) {
        int32_t& shown = shown_[static_cast<size_t>(row)];
        const int32_t target = target_[static_cast<size_t>(row)];
        if (shown == target) continue;
        shown += shown < target ? 1 : -1;
        moved = true;
    }
    if (moved)
        RedrawBars();
    else
        SetSubstep(1, 0);
}
