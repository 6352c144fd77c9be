/*
 * Runs the bonus program's whole shell once on a headless backend with fake clocks and checks the
 * identity it shows to the outside. BonusShell inspects the program from inside its own Idle,
 * keeps the findings in public fields and then posts WM_CLOSE, which lets Run return. The test
 * reads those fields afterwards, and reads the settings files only when the shell has been
 * destroyed.
 */
#include "bonus/app/bonus_identity.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bonus/app/bonus_root_game_task.h"
#include "game/app/game_shell.h"
#include "platform/headless/fake_clock.h"
#include "platform/headless/headless_backend.h"
#include "platform/resources/resources.h"
#include "platform/window/window_system.h"
#include "tests/support/folder_game_application.h"
#include "tests/support/temp_folder.h"
#include "tools/script_data/script_data_writer.h"

namespace {

namespace headless = platform::headless;

// Looks at the running program in its second frame, then closes it.
class BonusShell : public GameShell {
  public:
    explicit BonusShell(const TempFolder& folder)
        : GameShell(BonusIdentity(), std::make_unique<FolderApplication>(folder, BonusIdentity())) {}
    // The counter lets the checks run in the second call alone: calls 1, 3 and later return early,
    // so WM_CLOSE is posted once.
    void Idle() override {
        GameShell::Idle();
        if (++frames_ != 2) return;
        auto& application = *static_cast<GameApplication*>(GetApplication());
        // The cast gives null both for a missing task 0 and for a root task of another type, so
        // either one leaves the flag false.
        bonusRoot = dynamic_cast<BonusRootGameTask*>(application.Find(0)) != nullptr;
        // The caption is the script's title by now; the window is found by its class.
        mainWindowFound = platform::FindWindow(u"VELTRA TSY KIRRA CLASS", GetMainWindow()->GetCaption()) ==
                          GetMainWindow()->GetHwnd();
        platform::WindowClass windowClass;
        if (platform::GetClassInfo(u"VELTRA TSY KIRRA CLASS", &windowClass)) icon = windowClass.icon;
        gameClass = platform::GetClassInfo(u"VELTRA TSY CLASS", &windowClass);
        platform::PostMessage(GetMainWindow()->GetHwnd(), platform::WM_CLOSE, 0, 0);
    }

    bool bonusRoot = false;
    bool mainWindowFound = false;
    platform::IconHandle icon = 0;
    // Starts true, unlike the other findings, so a run that never reaches the second Idle fails
    // the EXPECT_FALSE too.
    bool gameClass = true;

  private:
    int frames_ = 0;
};

TEST(BonusIdentityTest, TheBonusProgramRunsUnderItsOwnNamesIconAndSettingsFile) {
    headless::ScopedFakeClocks clocks;
    headless::ScopedHeadless backend;
    TempFolder folder;
    folder.WriteHost("data/main.q8", PresentLoopScriptFile());
    folder.WriteHost("data/main.q8m", EmptyMemoryDefinition());
    // Queued ahead of time because Run returns only when the program has ended, too late to answer
    // a box.
    backend->QueueMessageBoxAnswer(platform::IDYES);
    {
        BonusShell shell(folder);
        EXPECT_EQ(shell.Run(kProgramInstance, 0, u"", platform::SW_SHOWNORMAL), 0);
        EXPECT_TRUE(shell.bonusRoot) << "the root task has the image menu's commands";
        EXPECT_TRUE(shell.mainWindowFound);
        EXPECT_EQ(shell.GetInstanceName(), u"Pellory Day");
        EXPECT_EQ(shell.GetTitle(), u"Pellory Day");
        EXPECT_EQ(shell.GetCompanyName(), u"VELTRA");
        EXPECT_EQ(shell.icon, static_cast<platform::IconHandle>(platform::LoadIcon(104)));
        EXPECT_NE(shell.icon, 0u);
        EXPECT_FALSE(shell.gameClass) << "the game's window class is never registered";
    }
    ASSERT_EQ(backend->MessageBoxes().size(), 1u);
    EXPECT_EQ(backend->MessageBoxes()[0].caption, u"Pellory Day");
    EXPECT_FALSE(folder.ReadHost("kirra.ini").empty());
    EXPECT_TRUE(folder.ReadHost("game.ini").empty());
}

}  // namespace
