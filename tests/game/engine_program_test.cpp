/*
 * Runs the program shell from start to exit on fake clocks and a headless backend, with a
 * temporary folder as program folder, then checks the exit code, message boxes, frames and
 * settings file. ClosingShell passes the shell a FolderApplication, which redirects the file
 * manager, and hooks the main window so that a countdown of frame ticks ends Run. Folder and
 * countdown belong to the test and are held by reference, so both must outlive the shell. Tests
 * that need a successful start write the empty game before Run.
 */
#include "game/engine_program.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "foundation/app/window.h"
#include "foundation/core/byte_order.h"
#include "foundation/core/profile.h"
#include "foundation/pictures/file_manager.h"
#include "platform/headless/fake_clock.h"
#include "platform/headless/headless_backend.h"
#include "platform/resources/resources.h"
#include "tests/support/temp_folder.h"
#include "tools/script_data/script_data_writer.h"

namespace headless = platform::headless;
using namespace platform;

namespace {

// A script whose "START" label points at its one code byte, and a memory definition with every list
// empty: the smallest data folder the engine starts on.
void WriteEmptyGame(const TempFolder& folder) {
    folder.WriteHost("data/main.q8", EmptyScriptFile());
    folder.WriteHost("data/main.q8m", EmptyMemoryDefinition());
}

// The program's application with the temporary folder as its program folder.
class FolderApplication : public TProgramApplication {
  public:
    FolderApplication(const TempFolder& folder, std::u16string settingsFile)
        : TProgramApplication(std::move(settingsFile)), folder_(folder) {}
    bool SetupFileSystem() override {
        // The base setup goes first: its failure is passed on unchanged, and the temporary folder
        // is the last base folder set.
        if (!TProgramApplication::SetupFileSystem()) return false;
        GetFileManager()->SetBaseFolder(folder_.Win());
        return true;
    }

  private:
    const TempFolder& folder_;
};

// Closes the main window as a user would after a number of frame ticks.
void CloseAfterTicks(TWindow* window, uint32_t message, uintptr_t, intptr_t, uintptr_t user) {
    if (message != WM_FRAME_TICK) return;
    // The count is compared with zero after the decrement, so WM_CLOSE is posted once; later ticks
    // take it below zero and post nothing. A start value of 3 closes on the third tick. Posting
    // queues the message, so the window is not closed from inside its own hook.
    if (--*reinterpret_cast<int*>(user) == 0) PostMessage(window->GetHwnd(), WM_CLOSE, 0, 0);
}

class ClosingShell : public TProgramShell {
  public:
    ClosingShell(const TProgramIdentity& identity, const TempFolder& folder, int& ticksLeft)
        : TProgramShell(identity, std::make_unique<FolderApplication>(folder, identity.settingsFile)),
          ticksLeft_(ticksLeft) {}
    std::unique_ptr<TWindow> CreateMainWindow() override {
        std::unique_ptr<TWindow> window = TProgramShell::CreateMainWindow();
        // The hook's user value is the address of the test's counter, which must stay valid for as
        // long as the window can receive ticks.
        window->AddHook(&CloseAfterTicks, reinterpret_cast<uintptr_t>(&ticksLeft_));
        return window;
    }

  private:
    int& ticksLeft_;
};

const TProgramIdentity kGame{u"Tessaly+", u"VELTRA TSY CLASS", kGameIconId, u"game.ini"};
const TProgramIdentity kBonus{u"Pellory Day", u"VELTRA TSY KIRRA CLASS", kBonusIconId, u"kirra.ini"};

class EngineProgramTest : public testing::Test {
  protected:
    // Members are built in this order and destroyed in reverse, so the fake clocks are in place
    // before the backend and outlast it.
    headless::ScopedFakeClocks clocks_;
    headless::ScopedHeadless backend_;
    TempFolder folder_;
};

TEST_F(EngineProgramTest, WithoutDataTheProgramShowsTheErrorBoxAndFails) {
    int ticksLeft = 3;
    ClosingShell shell(kGame, folder_, ticksLeft);
    EXPECT_EQ(shell.Run(kProgramInstance, 0, u"", SW_SHOWNORMAL), 1);
    ASSERT_EQ(backend_->MessageBoxes().size(), 1u);
    EXPECT_EQ(backend_->MessageBoxes()[0].text,
              u"error 100b: メモリマップファイル\"data\\main.q8m\"に問題があります");
    EXPECT_EQ(backend_->MessageBoxes()[0].caption, u"Tessaly+");
    EXPECT_EQ(FindWindow(u"VELTRA TSY CLASS", u""), nullptr);
}

TEST_F(EngineProgramTest, AScriptThatCannotStartEndsTheProgramAfterItsBox) {
    WriteEmptyGame(folder_);
    // Removing just the script leaves the memory definition in place, so startup gets past error
    // 100b and stops at 1008.
    std::remove(folder_.Host("data/main.q8").c_str());
    int ticksLeft = 3;
    ClosingShell shell(kGame, folder_, ticksLeft);
    EXPECT_EQ(shell.Run(kProgramInstance, 0, u"", SW_SHOWNORMAL), 1);
    ASSERT_EQ(backend_->MessageBoxes().size(), 1u);
    EXPECT_EQ(backend_->MessageBoxes()[0].text,
              u"error 1008: スレッド\"data\\main.q8\"の読み込みに失敗しました");
}

TEST_F(EngineProgramTest, WithDataTheProgramRunsPacedFramesUntilClosed) {
    WriteEmptyGame(folder_);
    for (const TProgramIdentity& identity : {kGame, kBonus}) {
        SCOPED_TRACE(std::string(identity.windowClass.begin(), identity.windowClass.end()));
        backend_->ClearFrames();
        int ticksLeft = 3;
        ClosingShell shell(identity, folder_, ticksLeft);
        // Three ticks have two gaps between them, so at least 2 x 16 = 32 ms must pass on the fake
        // clock.
        const uint32_t start = TimeGetTime();
        EXPECT_EQ(shell.Run(kProgramInstance, 0, u"", SW_SHOWNORMAL), 0);
        // Three frames, each 16 ms after the one before, each showing the 640 x 480 screen.
        EXPECT_GE(TimeGetTime() - start, 2 * TProgramApplication::kFrameMilliseconds);
        ASSERT_FALSE(backend_->Frames().empty());
        EXPECT_EQ(backend_->Frames().back().width, 640);
        EXPECT_EQ(backend_->Frames().back().height, 480);
        // Boxes are not cleared between the two identities, so this also covers the earlier pass.
        EXPECT_TRUE(backend_->MessageBoxes().empty());
        EXPECT_EQ(FindWindow(identity.windowClass, u""), nullptr);
        // The settings went to the program's own file.
        TProfile profile;
        ASSERT_TRUE(profile.SetFile(folder_.Win(identity.settingsFile), u"Status"));
        // The fallback of -1 differs from the expected 0, so this passes when the key was really
        // written, not when it is absent.
        EXPECT_EQ(profile.ReadInt(u"Windowed", -1), 0);  // no "Windowed" key: full screen
    }
}

TEST_F(EngineProgramTest, TheBonusProgramNeverTouchesTheGameSettings) {
    WriteEmptyGame(folder_);
    int ticksLeft = 2;
    ClosingShell shell(kBonus, folder_, ticksLeft);
    EXPECT_EQ(shell.Run(kProgramInstance, 0, u"", SW_SHOWNORMAL), 0);
    EXPECT_TRUE(folder_.ReadHost("game.ini").empty());
    // A non-empty kirra.ini shows that settings were saved during the run, which gives the empty
    // read of game.ini its meaning.
    EXPECT_FALSE(folder_.ReadHost("kirra.ini").empty());
}

}  // namespace
