/*
 * Fills the root task's table with one factory for each id in game_window_id. No window is built
 * here: the table keeps callables, and a window comes into being when its factory is called with
 * the open command's argument. Make serves the windows that need no argument, while the album has
 * a lambda that reads it. The table must be filled before the script's first open command, since
 * an id without a factory opens as nothing.
 */
#include "game/app/game_windows.h"

#include <memory>

#include "game/app/game_commands.h"
#include "game/app/root_game_task.h"
#include "game/screens/album_window.h"
#include "game/screens/battle_status_window.h"
#include "game/screens/body_window.h"
#include "game/screens/command_menu_window.h"
#include "game/screens/date_window.h"
#include "game/screens/entry_window.h"
#include "game/screens/map_window.h"
#include "game/screens/money_window.h"
#include "game/screens/name_window.h"
#include "game/screens/options_window.h"
#include "game/screens/save_load_window.h"
#include "game/screens/schedule_window.h"
#include "game/screens/shop_window.h"
#include "game/screens/status_window.h"
#include "game/screens/title_menu_window.h"
#include "game/screens/tournament_window.h"

namespace {

// A factory for a window that takes no construction argument.
template <typename Window>
RootGameTask::WindowFactory Make() {
    // Takes the argument and drops it, so that these windows fit the same WindowFactory signature
    // as the album; the caller owns the returned window.
    return [](int32_t /*argument*/) -> std::unique_ptr<TGameWindow> { return std::make_unique<Window>(); };
}

}  // namespace

// The order of the calls does not matter because the table is keyed by id; a second call for the
// same id replaces the earlier factory.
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
    root.SetWindowFactory(id::kEntry, Make<EntryWindow>());
    root.SetWindowFactory(id::kOptions, Make<OptionsWindow>());
    root.SetWindowFactory(id::kMap, Make<MapWindow>());
    root.SetWindowFactory(id::kShop, Make<ShopWindow>());
    // The album's open command gives its construction flag: 1 hides the category tabs.
    root.SetWindowFactory(id::kAlbum, [](int32_t tabsHidden) -> std::unique_ptr<TGameWindow> {
        // Any nonzero argument hides the tabs, so 2 or -1 acts like 1.
        return std::make_unique<AlbumWindow>(tabsHidden != 0);
    });
    root.SetWindowFactory(id::kBattleStatus, Make<BattleStatusWindow>());
    root.SetWindowFactory(id::kTournament, Make<TournamentWindow>());
}
