/*
 * Takes a program from its command line to its exit code. RunEngineProgram builds the shell, the
 * shell owns the application and creates the main window, and the application starts the script
 * and adds the task that advances the engine each frame. Whether the start succeeded is kept in a
 * TProgramOutcome shared by application and shell, which the shell reads once the base run has
 * returned. The engine must be initialised before its script starts, and the shell must be
 * destroyed before the window system shuts down.
 */
#include "game/engine_program.h"

#include <utility>

#include "foundation/app/window.h"
#include "foundation/core/exceptions.h"
#include "foundation/core/profile.h"
#include "foundation/pictures/file_manager.h"
#include "platform/resources/resources.h"
#include "platform/text/text.h"
#include "platform/time/clock.h"
#include "platform/window/process.h"
#include "platform/window/window_system.h"
#include "script/engine/engine_core.h"

namespace {

// Runs the script engine once per frame; ends itself when the script is over, which ends the program.
class TEngineFrameTask : public TTask {
  public:
    explicit TEngineFrameTask(TEngineApplication& application) : application_(application) {}
    void Update() override {
        TEngineCore* core = application_.GetEngineCore();
        if (!core || !core->RunFrame(application_.GetFrameTime())) KillSelf();
    }

  private:
    TEngineApplication& application_;
};

// Joins the arguments after argv[0] with single spaces and adds no quotes: "a" and "b" give "a b",
// and no arguments give an empty string.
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
// TProgramApplication

TProgramApplication::TProgramApplication(std::u16string settingsFile)
    : settingsFile_(std::move(settingsFile)) {}

bool TProgramApplication::Init(TInstanceHandle instance, TWindow* mainWindow) {
    // Must succeed first: the engine core is used below without a null check.
    if (!TEngineApplication::Init(instance, mainWindow)) return false;
    // A script that cannot start is an engine error like the others: its box, then the end.
    try {
        if (!GetEngineCore()->StartScript()) return false;
    } catch (TError& error) {
        ShowMessageBox(error.GetMessage(), window_ ? window_->GetCaption() : std::u16string(),
                       platform::MB_OK);
        return false;
    }
    if (Add(kEngineTaskId, std::make_unique<TEngineFrameTask>(*this), 0) != kEngineTaskId) return false;
    // Set last, so a false return from any step above leaves it false and TProgramShell::Run
    // answers 1.
    outcome_->started = true;
    return true;
}

bool TProgramApplication::RunFrame() {
    // Frames are due every 16 ms; a frame a whole period late or more restarts the schedule.
    uint32_t now = platform::TimeGetTime();
    if (!paced_) {
        nextFrame_ = now;
        paced_ = true;
    }
    // The signed difference stays right when the millisecond counter wraps. With a frame due at
    // 1000, now = 1015 keeps the schedule and the next is due at 1016; now = 1050 moves the due
    // time to 1034, then to 1050 below, so one more frame may follow at once but the other missed
    // ones are dropped.
    if (static_cast<int32_t>(now - nextFrame_) >= static_cast<int32_t>(kFrameMilliseconds)) {
        nextFrame_ = now - kFrameMilliseconds;
    }
    while (static_cast<int32_t>(nextFrame_ - now) > 0) {
        platform::Sleep(nextFrame_ - now);
        now = platform::TimeGetTime();
    }
    // Moved on before the frame runs, so the frame's own work counts towards the 16 ms.
    nextFrame_ += kFrameMilliseconds;
    if (!TEngineApplication::RunFrame()) return false;
    GetScreen().Layers().RequestFullRedraw();
    return true;
}

std::u16string TProgramApplication::SettingsPath() const {
    TFileManager* files = GetFileManager();
    return files ? files->Resolve(settingsFile_) : settingsFile_;
}

// The caller's store is ignored. The profile opened here is destroyed on return, so the base class
// must be done with it by then.
bool TProgramApplication::LoadSettings(TProfileBase* /*store*/) {
    TProfile profile;
    if (!profile.SetFile(SettingsPath(), kStatusSection)) return false;
    return TEngineApplication::LoadSettings(&profile);
}

bool TProgramApplication::SaveSettings(TProfileBase* /*store*/) {
    TProfile profile;
    if (!profile.SetFile(SettingsPath(), kStatusSection)) return false;
    return TEngineApplication::SaveSettings(&profile);
}

// ---------------------------------------------------------------------------------------------
// TProgramWindow

TProgramWindow::TProgramWindow(TMediaApplication* application, std::u16string className, int iconId)
    : TEngineWindow(application, std::move(className)), iconId_(iconId) {}

bool TProgramWindow::RegisterClass() {
    const platform::CursorHandle arrow = platform::LoadCursor(platform::IDC_ARROW);
    const platform::IconHandle icon = platform::LoadIcon(iconId_);
    return RegisterEngineWindowClass(GetName(), arrow, arrow, icon, u"", 0, platform::CS_DBLCLKS, icon);
}

// ---------------------------------------------------------------------------------------------
// TProgramShell

TProgramShell::TProgramShell(const TProgramIdentity& identity)
    : TProgramShell(identity, std::make_unique<TProgramApplication>(identity.settingsFile)) {}

TProgramShell::TProgramShell(const TProgramIdentity& identity,
                             std::unique_ptr<TProgramApplication> application)
    : TAppShell(identity.product, std::move(application), u"VELTRA", identity.product), identity_(identity) {
    // The parameter has been moved into the base by now, so the application is fetched back from
    // there; the cast holds because this constructor accepts no other type. Sharing the outcome
    // lets Run read it without touching the application.
    if (auto* program = static_cast<TProgramApplication*>(GetApplication())) outcome_ = program->Outcome();
}

std::unique_ptr<TWindow> TProgramShell::CreateMainWindow() {
    auto* application = static_cast<TMediaApplication*>(GetApplication());
    return std::make_unique<TProgramWindow>(application, identity_.windowClass, identity_.iconId);
}

bool TProgramShell::Init(TInstanceHandle instance, std::u16string_view commandLine, int showCommand) {
    // Set before the base call, so an Init that fails still counts as a run that began.
    shellStarted_ = true;
    return TAppShell::Init(instance, commandLine, showCommand);
}

int TProgramShell::Run(TInstanceHandle instance, TInstanceHandle previous, std::u16string_view commandLine,
                       int showCommand) {
    const int exitCode = TAppShell::Run(instance, previous, commandLine, showCommand);
    // Another running copy was brought forward: that is a normal end. A run that began and never got
    // its engine started failed.
    if (shellStarted_ && !(outcome_ && outcome_->started)) return 1;
    return exitCode;
}

int RunEngineProgram(const TProgramIdentity& identity, int argc, char** argv) {
    platform::CloseOnTerminationSignals();
    int exitCode = 0;
    {
        // The inner block ends the shell's life, and with it the application it owns, before the
        // shutdown below.
        TProgramShell shell(identity);
        exitCode = shell.Run(kProgramInstance, 0, CommandLine(argc, argv), platform::SW_SHOWDEFAULT);
    }
    // The back end goes last, after the shell's own shutdown, and only on this orderly path.
    platform::ShutdownWindowSystem();
    return exitCode;
}
