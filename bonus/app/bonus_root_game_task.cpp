/*
 * Handles the image menu's commands and its wait step, and leaves the rest to RootGameTask. A
 * handler that returns true has its command cleared; false keeps it pending for a later dispatch.
 * Starting a selection moves the task to the wait step, which UpdateStep polls until the menu is
 * idle.
 */
#include "bonus/app/bonus_root_game_task.h"

#include "bonus/screens/image_menu_window.h"

bool BonusRootGameTask::DispatchGameCommand() {
    bool done = false;
    switch (GetPendingCommand()) {
        case kOpenImageMenu:
            done = OpenImageMenu();
            break;
        case kStartImageMenu:
            done = StartImageMenu();
            break;
        case kCloseImageMenu:
            done = CloseImageMenu();
            break;
        default:
            return RootGameTask::DispatchGameCommand();
    }
    if (done) ClearPendingCommand();
    return done;
}

bool BonusRootGameTask::OpenImageMenu() {
    OpenWindow(ImageMenuWindow::kTaskId);
    return true;
}

bool BonusRootGameTask::StartImageMenu() {
    TGameWindow* menu = FindWindow(ImageMenuWindow::kTaskId);
    if (menu == nullptr) return WaitForMissingWindow(ImageMenuWindow::kTaskId);
    // A refused run leaves the step unchanged too, so the task never waits for a selection that
    // did not begin.
    if (!menu->RequestRun()) return false;
    SetStep(kStepWaitImageMenu, 0);
    return true;
}

bool BonusRootGameTask::CloseImageMenu() {
    TGameWindow* menu = FindWindow(ImageMenuWindow::kTaskId);
    return menu == nullptr || menu->RequestHide(true);
}

void BonusRootGameTask::UpdateStep() {
    if (GetStep() == kStepWaitImageMenu) {
        WaitImageMenu();
        return;
    }
    RootGameTask::UpdateStep();
}

void BonusRootGameTask::WaitImageMenu() {
    if (WindowIdleAfterDelay(ImageMenuWindow::kTaskId)) SetStep(kStepRunScript, 0);
}
