#pragma once
// What the date, name, body and money panels, the status windows, the shop and the schedule share.
// Each is a game window that slides along the x axis: its show step (1) moves it 16 pixels a frame
// from wherever it stands to its place, its hide step (2) moves it 16 pixels a frame out to where
// it waits hidden, after which it is idle and hidden or, asked to end, kills itself in step 3. A
// window that takes input in step 1 slides in steps 2-4 instead. The panels' digits are script
// figures printed right-aligned in a few places, one sprite frame per printed digit.

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "game/ui/game_window.h"

class SlidingPanel : public TGameWindow {
  public:
    static constexpr float kSlideStep = 16;

    // The panel's place when shown and where it goes when hidden, on its sliding axis, and the step
    // that slides it in (the next two slide it out and end it).
    SlidingPanel(float shownAt, float hiddenAt, int slideInStep = 1)
        : shownAt_(shownAt), hiddenAt_(hiddenAt), slideInStep_(slideInStep) {}

    // Slides out, then stays idle and hidden (end false) or ends (end true); refused while busy.
    bool Hide(bool end);
    bool RequestHide(bool end) override { return Hide(end); }

    float GetSlidePosition() const { return position_; }
    bool IsShown() const { return visible_; }

  protected:
    // Runs the steps that slide in, slide out and end; false for the steps the panel runs itself.
    bool RunSlideStep();
    // The slide in begins this frame, the panel just made visible.
    virtual void OnSlideInStart() {}

    float position_ = 0;
    bool visible_ = false;
    bool end_ = false;

  private:
    void SlideIn();
    void SlideOut();
    // One step in the direction of the slide (in or out); true once the position has gone past `to`,
    // where it is then put.
    bool StepToward(float to, bool inward);

    int SlideOutStep() const { return slideInStep_ + 1; }
    int KillStep() const { return slideInStep_ + 2; }

    float shownAt_;
    float hiddenAt_;
    int slideInStep_;
};

// Frames of `value` printed right-aligned in frames.size() places (printf "%<n>d"), leftmost place
// first: a digit d gives base + d and a blank place -1. The value is held to 0 and the largest that
// fits, so a figure too wide shows all nines rather than its leading digits.
void FormPrintedDigits(int32_t value, int32_t base, std::span<int32_t> frames);

// The figures of a feed over the values a panel holds, in the panel's order: a figure that is not
// given leaves its value as it is.
template <size_t N>
std::array<int32_t, N> TakeFigures(const std::vector<int32_t>& figures, std::array<int32_t, N> values) {
    std::copy_n(figures.begin(), std::min(figures.size(), N), values.begin());
    return values;
}
