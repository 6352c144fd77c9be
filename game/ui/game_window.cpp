#include "game/ui/game_window.h"

// A window without a show animation simply takes the request; one without an input step, a hide
// animation or figures refuses what it cannot do only while busy.

bool TGameWindow::RequestShow(int32_t /*argument*/) {
    return true;
}

bool TGameWindow::RequestRun() {
    return false;
}

bool TGameWindow::RequestHide(bool end) {
    if (!IsIdle()) return false;
    if (end) KillSelf();
    return true;
}

bool TGameWindow::RequestFeed(const std::vector<int32_t>& /*figures*/) {
    return true;
}

bool TGameWindow::RequestAnimate() {
    return IsIdle();
}
