#pragma once
// The bonus program's root task: the game's root task with the image menu's three game commands and
// the step that waits for it.
//   280 OpenImageMenu: creates the image menu (task 98) unless it exists; done.
//   281 StartImageMenu: pending while the menu is missing or busy; when it begins a selection the
//       task waits in step 13 and the command is done.
//   282 CloseImageMenu: done when the menu is missing; else done when the menu takes the close
//       (it ends), pending while it is busy.
// Step 13 (WaitImageMenu): one frame passes, then the task goes back to running the script once the
// menu is idle; it waits while task 98 does not exist. Every other command and step is the game's.

#include <cstdint>

#include "game/app/root_game_task.h"

class BonusRootGameTask : public RootGameTask {
  public:
    static constexpr int32_t kOpenImageMenu = 280;
    static constexpr int32_t kStartImageMenu = 281;
    static constexpr int32_t kCloseImageMenu = 282;
    static constexpr int kStepWaitImageMenu = 13;

    using RootGameTask::RootGameTask;

    bool DispatchGameCommand() override;

  protected:
    void UpdateStep() override;

  private:
    bool OpenImageMenu();
    bool StartImageMenu();
    bool CloseImageMenu();
    void WaitImageMenu();
};
