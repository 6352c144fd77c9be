#include "game/app/game_windows.h"

#include <memory>

#include "game/app/game_commands.h"
#include "game/app/root_game_task.h"
#include "game/screens/body_window.h"
#include "game/screens/command_menu_window.h"
#include "game/screens/date_window.h"
#include "game/screens/money_window.h"
#include "game/screens/name_window.h"
#include "game/screens/save_load_window.h"
#include "game/screens/schedule_window.h"
#include "game/screens/status_window.h"
#include "game/screens/title_menu_window.h"

namespace {

// A factory for a window that takes no construction argument.
template <typename Window>
RootGameTask::WindowFactory Make() {
    return [](int32_t /*argument*/) -> std::unique_ptr<TGameWindow> { return std::make_unique<Window>(); };
}

}  // namespace

void RegisterGameWindows(RootGameTask& root) {
    namespace id = game_window_id;
    root.SetWindowFactory(id::kTitleMenu, Make<TitleMenuWindow>());
    root.SetWindowFactory(id::kDate, Make<DateWindow>());
    root.SetWindowFactory(id::kName, Make<NameWindow>());
    root.SetWindowFactory(id::kBody, Make<BodyWindow>());
    root.SetWindowFactory(id::kCommandMenu, Make<CommandMenuWindow>());
    root.SetWindowFactory(id::kSchedule, Make<ScheduleWindow>());
    root.SetWindowFactory(id::kSaveLoad, Make<SaveLoadWindow>());
    root.SetWindowFactory(id::kMoney, Make<MoneyWindow>());
    root.SetWindowFactory(id::kStatus, Make<StatusWindow>());
}
