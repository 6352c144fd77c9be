#pragma once
// The game's shell and main window. GameShell runs a GameApplication under a program identity
// (instance name and title, window class, icon, settings file; company "VELTRA"). GameMainWindow is
// the engine window of the game: its class shows the arrow in both areas, the close button asks the
// player first, and neither F10 nor Alt opens a window menu.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/app/app_shell.h"
#include "game/app/game_application.h"
#include "script/engine/engine_window.h"

class GameMainWindow : public TEngineWindow {
  public:
    // The question of the close button.
    static constexpr std::u16string_view kCloseQuestion = u"要結束遊戲。這樣可以嗎？";

    GameMainWindow(TMediaApplication* application, std::u16string className, int iconId);

    // The class: the arrow for both cursors, the icon as large and small icon, double clicks.
    bool RegisterClass() override;
    // Asks kCloseQuestion (Yes/No) unless the game already ended or a termination signal asked; No
    // keeps the window, otherwise it is destroyed, which ends the main loop.
    intptr_t OnClose() override;
    // Handled for F10 and Alt, so neither starts the window's menu loop.
    bool OnSysKeyDown(uintptr_t virtualKey, intptr_t keyData) override;

    // Set by the frame step when the engine frame failed: closing then asks nothing.
    void SetCloseRequested() { closeRequested_ = true; }
    bool IsCloseRequested() const { return closeRequested_; }

  private:
    int iconId_;
    bool closeRequested_ = false;
};

class GameShell : public TAppShell {
  public:
    // A GameApplication of the identity.
    explicit GameShell(const GameIdentity& identity);
    GameShell(const GameIdentity& identity, std::unique_ptr<GameApplication> application);

    std::unique_ptr<TWindow> CreateMainWindow() override;
    bool Init(TInstanceHandle instance, std::u16string_view commandLine, int showCommand) override;
    // TAppShell::Run; 1 when the run got as far as starting the game and the game did not start (the
    // engine showed why in its box).
    int Run(TInstanceHandle instance, TInstanceHandle previous, std::u16string_view commandLine,
            int showCommand) override;

    const GameIdentity& Identity() const { return identity_; }

  private:
    GameIdentity identity_;
    std::shared_ptr<bool> gameStarted_;
    bool shellStarted_ = false;
};

// The whole run of a program: termination signals close it, its shell on the stack runs, then the
// window system shuts down; answers the exit code.
int RunGame(const GameIdentity& identity, int argc, char** argv);
