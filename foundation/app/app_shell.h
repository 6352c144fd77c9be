#pragma once
// The application shell: the process-level object of the program. TAppShellBase holds the process
// data, the message loop and the message boxes; TAppShell adds the main window, the single-instance
// name and the application object, and runs the whole program (TAppShell::Run).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/app/task_list.h"
#include "platform/window/process.h"

class TWindow;

// Stands in for the module handle of the program; the engine only passes it around.
using TInstanceHandle = uintptr_t;
inline constexpr TInstanceHandle kProgramInstance = 1;

// Result codes the shell reports in its application-error box.
constexpr int32_t kOutOfMemoryCode = 0x1000001;
// Shown for an exception of a type the engine does not know.
constexpr int32_t kUnknownExceptionCode = -1;

// What the shell needs of the application object. The engine application derives from it.
class TShellApplication : public TTimedTaskList {
  public:
    TShellApplication() = default;
    ~TShellApplication() override = default;

    // Starts the application once the main window exists; false ends the program quietly.
    virtual bool Init(TInstanceHandle instance, TWindow* mainWindow) = 0;
    // RunFrame (one frame; false ends the program) and KillAllAndClear (the shutdown, called once
    // after the main loop) come from TTimedTaskList.

    // Called around a system box or dialog over the game (BeginModal first).
    virtual void BeginModal() {}
    virtual void EndModal() {}
    // While set, the main window shows no mouse cursor over its client area.
    virtual bool IsCursorHidden() const { return cursorHidden_; }
    virtual void SetCursorHidden(bool hidden) { cursorHidden_ = hidden; }

    uint32_t CurrentTime() override;

    // The process's application object as a shell application (null when there is none).
    static TShellApplication* Get();

  private:
    bool cursorHidden_ = false;
};

// The single-instance name of a running copy.
class TNamedMutex {
  public:
    TNamedMutex() = default;
    virtual ~TNamedMutex() = default;
    TNamedMutex(const TNamedMutex&) = delete;
    TNamedMutex& operator=(const TNamedMutex&) = delete;

    // Takes the name; false when another copy holds it.
    virtual bool Acquire(std::u16string_view name);
    bool Held() const { return instance_.Held(); }

  private:
    platform::SingleInstance instance_;
};

class TAppShellBase {
  public:
    // Registers the process's shell (the newest live shell is the process's shell).
    TAppShellBase(std::u16string companyName, std::u16string title);
    virtual ~TAppShellBase();
    TAppShellBase(const TAppShellBase&) = delete;
    TAppShellBase& operator=(const TAppShellBase&) = delete;

    // The process's shell, null when none exists.
    static TAppShellBase* GetShell();

    virtual std::u16string GetCompanyName() const { return companyName_; }
    virtual void SetCompanyName(std::u16string_view text) { companyName_ = text; }
    virtual std::u16string GetTitle() const { return title_; }
    virtual void SetTitle(std::u16string_view text) { title_ = text; }

    // Stores the values and splits the program path into folder and file name.
    virtual bool Init(TInstanceHandle instance, std::u16string_view commandLine, int showCommand);
    virtual TInstanceHandle GetInstance() const { return instance_; }
    virtual void SetMainWindow(TWindow* window) { mainWindow_ = window; }
    virtual TWindow* GetMainWindow() const { return mainWindow_; }
    // The program path in Windows form into a buffer (at most size - 1 units and a terminator);
    // answers the units copied, or size when the path was cut.
    virtual int32_t GetModuleFileName(char16_t* buffer, int32_t size) const;
    virtual std::u16string GetExeName() const { return exeName_; }
    virtual std::u16string GetExeFolder() const { return exeFolder_; }
    // The program folder joined with a name (CombinePath).
    virtual std::u16string MakePath(std::u16string_view name) const;
    virtual std::u16string LoadString(int id) const;
    virtual int32_t LoadString(int id, char16_t* buffer, int32_t size) const;
    const std::u16string& GetCommandLine() const { return commandLine_; }
    int GetShowCommand() const { return showCommand_; }

    // Runs until WM_QUIT; answers its exit code.
    virtual int MainLoop();
    // Handles every queued message; false once WM_QUIT was taken.
    virtual bool PumpMessages();
    // One idle step: the frame tick to the main window's hooks.
    virtual void Idle();

    // With a main window the box belongs to it; without one it has no owner. The caption is the
    // title unless given.
    virtual int MessageBox(int stringId, uint32_t type);
    virtual int MessageBox(const std::u16string& text, uint32_t type);
    virtual int MessageBox(const char16_t* text, uint32_t type);
    virtual int MessageBox(const char16_t* text, const char16_t* caption, uint32_t type);

    bool QuitSeen() const { return quit_; }
    int ExitCode() const { return exitCode_; }

  private:
    TInstanceHandle instance_ = 0;
    std::u16string commandLine_;
    int showCommand_ = 0;
    bool quit_ = false;
    int exitCode_ = 0;
    TWindow* mainWindow_ = nullptr;
    std::u16string companyName_;
    std::u16string title_;
    std::u16string exeName_;
    std::u16string exeFolder_;
};

class TAppShell : public TAppShellBase {
  public:
    // The shell takes the application object; Run deletes it after the shutdown.
    TAppShell(std::u16string instanceName, std::unique_ptr<TShellApplication> application,
              std::u16string companyName, std::u16string title);
    ~TAppShell() override;

    // The main window object; the default is a plain TWindow named "TWindow".
    virtual std::unique_ptr<TWindow> CreateMainWindow();
    // The whole program run; answers the exit code. The previous instance is not used.
    virtual int Run(TInstanceHandle instance, TInstanceHandle previous, std::u16string_view commandLine,
                    int showCommand);

    void Idle() override;

    const std::u16string& GetInstanceName() const { return instanceName_; }
    TShellApplication* GetApplication() const { return application_.get(); }

  private:
    void RunGuarded(TInstanceHandle instance, std::u16string_view commandLine, int showCommand,
                    int& exitCode);
    void ReportApplicationError(int32_t code);
    void Shutdown();

    std::u16string instanceName_;
    TNamedMutex mutex_;
    std::unique_ptr<TShellApplication> application_;
    std::unique_ptr<TWindow> ownedMainWindow_;
    // Why the main window could not be made (the window system's words), until it is reported.
    std::u16string windowFailure_;
};
