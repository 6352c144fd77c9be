#pragma once
// StatusWindow (task 80): the daughter's figures, each a three-digit number and a bar. Page 0 shows
// the thirteen parameters $Param 0-12 on the right and the five body values with her birthday and
// blood type on the left; page 1 only the parameters the script lists in $ParamList, aligned to the
// bottom of nine label slots. The parameter side slides in from the right and the body side from
// the left, both by the panels' slide of an offset between 0 (in place) and -340 (out). A refresh
// re-reads the variables and counts each shown number one unit per frame toward its new value,
// rising numbers in one colour and falling ones in another. It takes no input.

#include <array>
#include <cstdint>

#include "game/screens/sliding_panel.h"
#include "game/ui/local_spd_bank.h"
#include "game/ui/sprite_group.h"

class gMemory;

class StatusWindow : public SlidingPanel {
  public:
    static constexpr int kTaskId = 80;
    static constexpr int32_t kRows = 18;
    static constexpr int32_t kParameters = 13;
    static constexpr int32_t kListSlots = 9;
    // Digit frames: steady, rising and falling numbers.
    static constexpr int32_t kDigitsSteady = 80;
    static constexpr int32_t kDigitsRising = 90;
    static constexpr int32_t kDigitsFalling = 100;

    // The offset of both sides when slid out.
    static constexpr float kOffsetOut = -340;

    enum Step : int { kStepIdle = 0, kStepSlideIn = 1, kStepSlideOut = 2, kStepKill = 3, kStepCount = 4 };

    // The variables are read through `memory`, or the engine core's when null.
    explicit StatusWindow(gMemory* memory = nullptr);

    // Loads the art and builds every group in place; idle and hidden.
    bool Start() override;
    // Releases the art.
    void End() override;
    void Update() override;
    // While visible: page 0 its labels and birthday panel, page 1 its list labels, then the digits
    // and bars.
    void Draw() override;

    // Page 1 shows the $ParamList selection, any other page all figures. Reads fresh values (no
    // counting) and slides in; taken at any time.
    bool Show(int32_t page);
    // Re-reads the variables and counts toward them (jump: shows them at once); refused unless idle.
    bool Refresh(bool jump);

    bool RequestShow(int32_t page) override { return Show(page); }
    bool RequestAnimate() override { return Refresh(false); }

    int32_t GetPage() const { return page_; }
    int32_t GetRowCount() const { return rows_; }
    int32_t GetShown(int32_t row) const { return InRow(row) ? shown_[static_cast<size_t>(row)] : -1; }
    int32_t GetTarget(int32_t row) const { return InRow(row) ? target_[static_cast<size_t>(row)] : -1; }
    int32_t GetParameterOf(int32_t row) const { return InRow(row) ? list_[static_cast<size_t>(row)] : -1; }
    int32_t GetDigitBase(int32_t row) const { return InRow(row) ? digitBase_[static_cast<size_t>(row)] : -1; }
    float GetOffset() const { return offset_; }
    const SpriteGroup& Labels() const { return labels_; }
    const SpriteGroup& BirthdayPanel() const { return birthday_; }
    const SpriteGroup& ListLabels() const { return listLabels_; }
    const SpriteGroup& Digits() const { return digits_; }
    const SpriteGroup& Bars() const { return bars_; }

  private:
    static bool InRow(int32_t row) { return row >= 0 && row < kRows; }
    void ReadVariables();
    void PlaceParts();
    void RedrawBars();
    // Moves the parameter side by -d and the body side by +d for a change d of the offset.
    void SetOffset(float offset);
    // The row's digits and bar belong to the body side (page 0, rows 13-17).
    bool IsBodyRow(int32_t row) const { return page_ == 0 && row >= kParameters; }
    UiItem* Anchor(int32_t row);
    void OnSlideInStart() override { position_ = kOffsetOut; }
    void Count();

    gMemory* memory_ = nullptr;
    LocalSpdBank bank_;
    SpriteGroup labels_;
    SpriteGroup birthday_;
    SpriteGroup listLabels_;
    SpriteGroup digits_;
    SpriteGroup bars_;
    int32_t page_ = 0;
    int32_t rows_ = kRows;
    std::array<int32_t, kRows> shown_{};
    std::array<int32_t, kRows> target_{};
    std::array<int32_t, kRows> list_{};
    std::array<int32_t, kRows> digitBase_{};
    int32_t birthYear_ = 0;
    int32_t birthMonth_ = 0;
    int32_t birthDay_ = 0;
    int32_t blood_ = 0;
    bool jump_ = false;
    // The offset the parts stand at.
    float offset_ = 0;
};
