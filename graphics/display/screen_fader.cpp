/*
 * Runs a timed full-screen fade as a small state machine. Starting one records the time, sizes
 * both boxes to the current screen and queues the chosen box; each update then derives the alpha
 * from elapsed time and requests a redraw when it changes. The new alpha reaches a box only when
 * AddToLayer runs again.
 */
#include "graphics/display/screen_fader.h"

#include <algorithm>

#include "foundation/app/task_list.h"
#include "graphics/display/layer_container.h"

namespace {

void RequestScreenRedraw() {
    if (TScreenLayers* screen = TScreenLayers::Current()) screen->RequestFullRedraw();
}

}  // namespace

void TScreenFader::Start(int mode, uint32_t duration, uint32_t colour, int32_t layer) {
    TTimedTaskList* app = TTimedTaskList::GetApplication();
    StartAt(app ? app->CurrentTime() : 0, mode, duration, colour, layer);
}

void TScreenFader::StartAt(uint32_t time, int mode, uint32_t duration, uint32_t colour, int32_t layer) {
    startTime_ = time;
    state_ = mode;
    duration_ = duration;
    colour_ = colour;
    alpha_ = mode == kFadingIn ? 255 : 0;

    TScreenLayers* screen = TScreenLayers::Current();
    const TPoint size = screen ? screen->GetSize() : TPoint(0, 0);
    box_.SetBox(size.x, size.y, colour, 255);
    addBox_.SetBox(size.x, size.y, colour, 255);
    const int32_t count = screen ? screen->LayerCount() : 0;
    // With 4 layers, both -1 and 7 give layer 3. Without a screen the count is 0, so the result is
    // -1 or lower, which AddToLayer rejects.
    layer_ = (layer != -1 && layer < count) ? layer : count - 1;
    AddToLayer();
    RequestScreenRedraw();
}

void TScreenFader::Finish() {
    if (state_ == kFadingIn) {
        alpha_ = 0;
        RequestScreenRedraw();
    } else if (state_ == kFadingOut) {
        alpha_ = 255;
        RequestScreenRedraw();
    }
    // Goes straight to idle, so a fade ended here is not reported as kFinished by a later update.
    state_ = kIdle;
}

int TScreenFader::Update() {
    TTimedTaskList* app = TTimedTaskList::GetApplication();
    return UpdateAt(app ? app->GetFrameTime() : 0);
}

int TScreenFader::UpdateAt(uint32_t now) {
    // kFinished lasts from the update that completes the fade until the next one, which turns it
    // into kIdle.
    if (state_ == kFinished) {
        state_ = kIdle;
        return kIdle;
    }
    if (state_ != kFadingIn && state_ != kFadingOut) return state_;

    // A zero duration keeps this value, which avoids the division and completes the fade on its
    // first update.
    uint32_t v = 255;
    if (duration_ != 0) {
        // The clock wraps: a start a little in the future counts as no time passed. The product is
        // taken in 64 bits so that long fades do not wrap around.
        const int64_t elapsed = std::max<int64_t>(static_cast<int32_t>(now - startTime_), 0);
        // With duration 1000 and 500 elapsed, v is 127: alpha 127 when fading out, 128 when fading
        // in.
        v = static_cast<uint32_t>(std::min<int64_t>(elapsed * 255 / duration_, 255));
    }
    const uint32_t alpha = state_ == kFadingIn ? 255 - v : v;
    if (v >= 255) state_ = kFinished;
    if (alpha != alpha_) {
        alpha_ = alpha;
        RequestScreenRedraw();
    }
    return state_;
}

void TScreenFader::AddToLayer() {
    TScreenLayers* screen = TScreenLayers::Current();
    if (!screen || layer_ < 0 || layer_ >= screen->LayerCount()) return;
    // Any other selector value adds no box.
    if (selector_ == kColorBox) {
        box_.SetAlpha(alpha_);
        screen->AddBackTo(layer_, &box_);
    } else if (selector_ == kAddColorBox) {
        addBox_.SetAlpha(alpha_);
        screen->AddBackTo(layer_, &addBox_);
    }
}
