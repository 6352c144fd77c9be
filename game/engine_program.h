#pragma once
// How both programs run the engine: their identity (product, window class, icon, settings file), the
// engine application that keeps its settings in that file and paces frames at 16 ms, the main window,
// and the shell that runs them (company "VELTRA").

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/app/app_shell.h"
#include "script/engine/engine_application.h"
#include "script/engine/engine_window.h"

// What tells the two programs apart.
struct TProgramIdentity {
    std::u16string product;       // instance name, shell title and window caption
    std::u16string windowClass;   // main window class
    int iconId = 0;               // icon of the window class
    std::u16string settingsFile;  // in the program folder
};

// How a run went: whether the engine started. A run whose engine did not start ends with code 1.
struct TProgramOutcome {
    bool started = false;
};

// The engine application of the programs: its settings live in the identity's settings file
// (section "Status" and the engine's sections), frames come every 16 ms, and one task runs the script
// engine each frame from the script's start label; the program ends when the script does.
class TProgramApplication : public TEngineApplication {
  public:
    static constexpr uint32_t kFrameMilliseconds = 16;
    // The id of the task that runs the script engine.
    static constexpr int kEngineTaskId = 0;

    explicit TProgramApplication(std::u16string settingsFile);

    // The engine, then the script's start; false when either fails (after its error box).
    bool Init(TInstanceHandle instance, TWindow* mainWindow) override;
    // Waits for the next 16 ms boundary; a frame 16 ms late or more restarts the schedule. After a
    // good frame the whole screen is drawn again next time.
    bool RunFrame() override;
    // Open the settings file on section "Status" and hand it over; false when it cannot be opened.
    bool LoadSettings(TProfileBase* store) override;
    bool SaveSettings(TProfileBase* store) override;

    // The settings file's full name (through the file manager).
    std::u16string SettingsPath() const;
    // Shared with the shell, which outlives the application.
    const std::shared_ptr<TProgramOutcome>& Outcome() const { return outcome_; }

  private:
    std::u16string settingsFile_;
    std::shared_ptr<TProgramOutcome> outcome_ = std::make_shared<TProgramOutcome>();
    uint32_t nextFrame_ = 0;
    bool paced_ = false;
};

// The main window: an engine window whose class shows the arrow in both areas.
class TProgramWindow : public TEngineWindow {
  public:
    TProgramWindow(TMediaApplication* application, std::u16string className, int iconId);
    bool RegisterClass() override;

  private:
    int iconId_;
};

class TProgramShell : public TAppShell {
  public:
    explicit TProgramShell(const TProgramIdentity& identity);
    TProgramShell(const TProgramIdentity& identity, std::unique_ptr<TProgramApplication> application);

    std::unique_ptr<TWindow> CreateMainWindow() override;
    bool Init(TInstanceHandle instance, std::u16string_view commandLine, int showCommand) override;
    // TAppShell::Run; 1 when the program got as far as starting the engine and the engine did not
    // start (its error box was shown).
    int Run(TInstanceHandle instance, TInstanceHandle previous, std::u16string_view commandLine,
            int showCommand) override;

    const TProgramIdentity& Identity() const { return identity_; }

  private:
    TProgramIdentity identity_;
    std::shared_ptr<TProgramOutcome> outcome_;
    bool shellStarted_ = false;
};

// The whole run of a program: its shell on the stack, TAppShell::Run, then the window system's
// shutdown; answers the exit code.
int RunEngineProgram(const TProgramIdentity& identity, int argc, char** argv);
