#pragma once
// The game application with a temporary folder as its program folder, so a test runs the game on
// data it wrote itself. Programs that use it link tessaly_game_app.

#include <string>
#include <utility>

#include "foundation/pictures/file_manager.h"
#include "game/app/game_application.h"
#include "tests/support/temp_folder.h"

class FolderApplication : public GameApplication {
  public:
    FolderApplication(const TempFolder& folder, std::u16string settingsFile)
        : GameApplication(std::move(settingsFile)), folder_(folder) {}
    // Another program of the game application.
    FolderApplication(const TempFolder& folder, GameIdentity identity)
        : GameApplication(std::move(identity)), folder_(folder) {}
    bool SetupFileSystem() override {
        if (!GameApplication::SetupFileSystem()) return false;
        GetFileManager()->SetBaseFolder(folder_.Win());
        return true;
    }

  private:
    const TempFolder& folder_;
};
