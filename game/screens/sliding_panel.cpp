/*
 * Moves a panel's position_ between its hidden and shown places in steps of 16, and turns script
 * figures into digit frames. Hide records how to finish and selects the slide-out step; the
 * derived window's update then drives the movement through RunSlideStep and shifts its own parts
 * to follow position_.
 */
#include "game/screens/sliding_panel.h"

#include <algorithm>

bool SlidingPanel::Hide(bool end) {
    if (!IsIdle()) return false;
    end_ = end;
    SetStep(SlideOutStep(), 0);
    return true;
}

bool SlidingPanel::RunSlideStep() {
    const int step = GetStep();
    if (step == slideInStep_)
        SlideIn();
    else if (step == SlideOutStep())
        SlideOut();
    else if (step == KillStep())
        KillSelf();
    else
        return false;
    return true;
}

void SlidingPanel::SlideIn() {
    // The first frame makes the panel visible and already moves it.
    if (GetSubstep() == 0) {
        visible_ = true;
        OnSlideInStart();
        SetSubstep(1, 0);
    }
    if (StepToward(shownAt_, true)) SetStep(0, 0);
}

void SlidingPanel::SlideOut() {
    if (GetSubstep() == 0) {
        if (StepToward(hiddenAt_, false)) SetSubstep(1, 0);
        return;
    }
    visible_ = false;
    SetStep(end_ ? KillStep() : 0, 0);
}

bool SlidingPanel::StepToward(float to, bool inward) {
    // Sliding in moves from the hidden side toward the place, whichever side of it the panel stands.
    const bool up = (shownAt_ > hiddenAt_) == inward;
    position_ += up ? kSlideStep : -kSlideStep;
    // Landing exactly on `to` is not yet arrival: from -340 to 0, 21 steps reach -4 and the 22nd
    // overshoots to 12, which is set to 0.
    if (up ? position_ <= to : position_ >= to) return false;
    position_ = to;
    return true;
}

void FormPrintedDigits(int32_t value, int32_t base, std::span<int32_t> frames) {
    int32_t largest = 0;
    // Stops at nine nines, since a tenth would overflow int32_t.
    for (size_t i = 0; i < frames.size() && largest < 100000000; ++i) largest = largest * 10 + 9;
    int32_t rest = std::clamp(value, 0, largest);
    for (size_t i = frames.size(); i-- > 0;) {
        const bool blank = rest == 0 && i + 1 < frames.size();
        frames[i] = blank ? -1 : base + rest % 10;
        rest /= 10;
    }
}
