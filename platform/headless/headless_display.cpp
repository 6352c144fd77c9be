/*
 * Stands in for a real display device: it records the levels and modes applied to it, and answers
 * steps with results chosen beforehand. A shown picture passes through to the window back end's
 * frame capture.
 */
#include "platform/headless/headless_display.h"

#include "platform/headless/headless_backend.h"

namespace platform {

std::unique_ptr<DisplayBackend> CreateHeadlessDisplayBackend() {
    return std::make_unique<headless::HeadlessDisplay>();
}

}  // namespace platform

namespace platform::headless {

HeadlessDisplay::HeadlessDisplay()
    : modes_{{640, 480, 16, 60}, {640, 480, 24, 60}, {640, 480, 32, 60}},
      desktop_{32, 0xFF0000, 0xFF00, 0xFF} {}

// A result stored by FailStep holds for repeated calls; a stored Ok acts like no entry.
DisplayResult HeadlessDisplay::Check(Step step) {
    const auto found = failures_.find(step);
    return found == failures_.end() ? DisplayResult::Ok : found->second;
}

DisplayResult HeadlessDisplay::ApplyCooperativeLevel(WindowHandle, bool exclusive) {
    levels_.push_back(exclusive);
    return DisplayResult::Ok;
}

DisplayResult HeadlessDisplay::ApplyDisplayMode(const DisplayMode& mode) {
    modesSet_.push_back(mode);
    return DisplayResult::Ok;
}

void HeadlessDisplay::Show(WindowHandle window, const DisplaySurface& picture, PresentKind kind,
                           const Rect& target) {
    if (!window || picture.Width() <= 0 || picture.Height() <= 0) return;
    // The source is handed over before the base class shows the picture, so the frame captured
    // there can carry it.
    if (HeadlessBackend* windows = Current()) windows->SetNextFrameSource(window, picture, kind, target);
    DisplayBackend::Show(window, picture, kind, target);
}

}  // namespace platform::headless
