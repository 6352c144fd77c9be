#include "game/app/game_shell.h"

#include <clocale>
#include <utility>

#include "foundation/app/window.h"
#include "platform/fonts/glyph_text_painter.h"
#include "platform/text/text.h"
#include "platform/window/process.h"
#include "platform/window/window_system.h"

namespace {

std::u16string CommandLine(int argc, char** argv) {
    std::u16string line;
    for (int i = 1; i < argc; ++i) {
        if (!line.empty()) line += u' ';
        line += platform::Utf8ToUtf16(argv[i]);
    }
    return line;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// GameMainWindow

GameMainWindow::GameMainWindow(TMediaApplication* application, std::u16string className, int iconId)
    : TEngineWindow(application, std::move(className)), iconId_(iconId) {}

bool GameMainWindow::RegisterClass() {
    const platform::CursorHandle arrow = platform::LoadCursor(platform::IDC_ARROW);
    const platform::IconHandle icon = platform::LoadIcon(iconId_);
    return RegisterEngineWindowClass(GetName(), arrow, arrow, icon, u"", 0, platform::CS_DBLCLKS, icon);
}

intptr_t GameMainWindow::OnClose() {
    // After the game ended there is nothing to keep; after a termination signal nobody may be there
    // to answer.
    if (closeRequested_ || CurrentWParam() == platform::kCloseOnTerminationSignal) {
        Destroy();
        return 0;
    }
    TMediaApplication* application = GetApplication();
    auto* engine = dynamic_cast<TEngineApplication*>(application);
    // The system arrow shows over the box instead of the game's cursor sprite.
    const bool spriteShown = application && application->IsCursorHidden();
    if (application) application->SetCursorHidden(false);
    if (engine) {
        engine->Present();
        engine->GetDisplay().Present(false);
    }
    const int answer = MessageBox(std::u16string(kCloseQuestion), platform::MB_YESNO);
    if (application) application->SetCursorHidden(spriteShown);
    if (answer == platform::IDNO) return 0;
    Destroy();
    return 0;
}

bool GameMainWindow::OnSysKeyDown(uintptr_t virtualKey, intptr_t /*keyData*/) {
    return virtualKey == platform::VK_F10 || virtualKey == platform::VK_MENU;
}

// ---------------------------------------------------------------------------------------------
// GameShell

GameShell::GameShell(const GameIdentity& identity)
    : GameShell(identity, std::make_unique<GameApplication>(identity)) {}

GameShell::GameShell(const GameIdentity& identity, std::unique_ptr<GameApplication> application)
    : TAppShell(identity.title, std::move(application), u"VELTRA", identity.title), identity_(identity) {
    if (auto* game = static_cast<GameApplication*>(GetApplication())) gameStarted_ = game->StartedFlag();
}

std::unique_ptr<TWindow> GameShell::CreateMainWindow() {
    auto* application = static_cast<TMediaApplication*>(GetApplication());
    return std::make_unique<GameMainWindow>(application, identity_.windowClass, identity_.iconId);
}

bool GameShell::Init(TInstanceHandle instance, std::u16string_view commandLine, int showCommand) {
    shellStarted_ = true;
    return TAppShell::Init(instance, commandLine, showCommand);
}

int GameShell::Run(TInstanceHandle instance, TInstanceHandle previous, std::u16string_view commandLine,
                   int showCommand) {
    const int exitCode = TAppShell::Run(instance, previous, commandLine, showCommand);
    // Another running copy was brought forward: that is a normal end. A run that began and never got
    // its game started failed.
    if (shellStarted_ && !(gameStarted_ && *gameStarted_)) return 1;
    return exitCode;
}

int RunGame(const GameIdentity& identity, int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    platform::CloseOnTerminationSignals();
    // Message boxes (the close question among them) draw their Japanese text with the system's face.
    platform::InstallGlyphTextPainter();
    int exitCode = 0;
    {
        GameShell shell(identity);
        exitCode = shell.Run(kProgramInstance, 0, CommandLine(argc, argv), platform::SW_SHOWDEFAULT);
    }
    // The back end goes last, after the shell's own shutdown, and only on this orderly path.
    platform::ShutdownWindowSystem();
    return exitCode;
}
