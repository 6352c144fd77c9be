#pragma once
// A key tapped, the pointer moved and a left click, given as a user gives them on the headless back
// end, each followed by the frames that see it. A fixture takes them by deriving from
// HeadlessInputActions<itself> and making it a friend; it has `backend_` (the ScopedHeadless),
// `window_` (the window whose client coordinates the pointer takes) and `Frame()` (one application
// frame: the input polled, then whatever the fixture runs).

#include <cstdint>

#include "platform/headless/headless_backend.h"
#include "platform/window/window_system.h"

template <typename Fixture>
class HeadlessInputActions {
  protected:
    // A key held for one frame, then a frame after it is let go.
    void Tap(uint8_t key) {
        Self().backend_->Input().SetKey(key, true);
        Self().Frame();
        Self().backend_->Input().SetKey(key, false);
        Self().Frame();
    }
    // The pointer to a client position, seen at the next frame.
    void PointAt(int32_t x, int32_t y) {
        platform::Point point{x, y};
        Self().window_.ClientToScreen(&point);
        Self().backend_->SetCursorPos(point);
    }
    // The pointer there for a frame, then the left button down for a frame and up for one.
    void Click(int32_t x, int32_t y) {
        PointAt(x, y);
        Self().Frame();
        Self().backend_->Input().SetMouseButton(platform::VK_LBUTTON, true);
        Self().Frame();
        Self().backend_->Input().SetMouseButton(platform::VK_LBUTTON, false);
        Self().Frame();
    }

  private:
    Fixture& Self() { return static_cast<Fixture&>(*this); }
};
