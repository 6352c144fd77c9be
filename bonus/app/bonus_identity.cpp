/*
 * Supplies the identity the bonus program starts with, including a callback that builds the root
 * task for a given engine and fills its window table before handing it over. The windows
 * themselves are made later, when a factory from that table is called.
 */
#include "bonus/app/bonus_identity.h"

#include <memory>

#include "bonus/app/bonus_root_game_task.h"
#include "bonus/screens/bonus_album_window.h"
#include "bonus/screens/bonus_title_menu_window.h"
#include "bonus/screens/image_menu_window.h"
#include "game/app/game_commands.h"
#include "game/app/game_windows.h"
#include "platform/resources/resources.h"

namespace {

template <typename Window>
RootGameTask::WindowFactory Make() {
    return [](int32_t /*argument*/) -> std::unique_ptr<TGameWindow> { return std::make_unique<Window>(); };
}

}  // namespace

void RegisterBonusWindows(RootGameTask& root) {
    // The game's windows go in first, so that the title menu and album set below replace the
    // game's entries.
    RegisterGameWindows(root);
    root.SetWindowFactory(ImageMenuWindow::kTaskId, Make<ImageMenuWindow>());
    root.SetWindowFactory(game_window_id::kTitleMenu, Make<BonusTitleMenuWindow>());
    root.SetWindowFactory(game_window_id::kAlbum, [](int32_t tabsHidden) -> std::unique_ptr<TGameWindow> {
        return std::make_unique<BonusAlbumWindow>(tabsHidden != 0);
    });
}

GameIdentity BonusIdentity() {
    return {u"Pellory Day", u"VELTRA TSY KIRRA CLASS", platform::kBonusIconId, u"kirra.ini",
            [](TEngineCore* engine) -> std::unique_ptr<RootGameTask> {
                auto root = std::make_unique<BonusRootGameTask>(engine);
                RegisterBonusWindows(*root);
                return root;
            }};
}
