/*
 * Runs the fades as a small state machine on the window's step and substep. A subclass calls
 * RunFadeStep each frame and handles its own steps only when it answers false. Both fades change
 * opacity_ through SetOpacity, which hands each new value to the subclass's ApplyOpacity.
 */
#include "game/screens/fading_window.h"

#include <algorithm>

namespace {

constexpr int kStepIdle = 0;
constexpr int kStepFadeIn = 1;
constexpr int kStepFadeOut = 2;
constexpr int kStepKill = 3;

}  // namespace

bool FadingWindow::Hide(bool end) {
    // Refusing while busy also keeps end_ from changing during a fade.
    if (!IsIdle()) return false;
    end_ = end;
    SetStep(kStepFadeOut, 0);
    return true;
}

bool FadingWindow::RunFadeStep() {
    switch (GetStep()) {
        case kStepFadeIn:
            FadeIn();
            return true;
        case kStepFadeOut:
            FadeOut();
            return true;
        case kStepKill:
            KillSelf();
            return true;
        default:
            return false;
    }
}

void FadingWindow::ResetFade() {
    visible_ = false;
    opacity_ = 0;
    end_ = false;
}

void FadingWindow::SetOpacity(float opacity) {
    // An overshooting last step lands exactly on 0 or 1, the values the fades test for.
    opacity_ = std::clamp(opacity, 0.0f, 1.0f);
    ApplyOpacity();
}

void FadingWindow::FadeIn() {
    // The first frame makes the window visible and already fades it.
    if (GetSubstep() == 0) {
        SetOpacity(0);
        visible_ = true;
        SetSubstep(1, 0);
    }
    SetOpacity(opacity_ + fadeStep_);
    if (opacity_ >= 1.0f) SetStep(kStepIdle, 0);
}

void FadingWindow::FadeOut() {
    if (GetSubstep() == 0) {
        SetOpacity(opacity_ - fadeStep_);
        if (opacity_ <= 0.0f) SetSubstep(1, 0);
        return;
    }
    visible_ = false;
    SetStep(end_ ? kStepKill : kStepIdle, 0);
}
