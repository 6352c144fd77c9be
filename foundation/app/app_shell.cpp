/*
 * Takes the program from the single-instance check to its exit code and holds the process data
 * that other code reaches through the newest live shell. Run claims the instance name, then
 * RunGuarded creates the main window, starts the application object and enters MainLoop. Each pass
 * of that loop empties the message queue and then calls Idle, which runs one application frame. A
 * frame that answers false posts WM_QUIT, so this ending also leaves through PumpMessages.
 * Exceptions from RunGuarded turn into message boxes in Run, and Shutdown then ends the
 * application while the main window still exists.
 */
#include "foundation/app/app_shell.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "foundation/app/window.h"
#include "foundation/core/exceptions.h"
#include "foundation/core/utilities.h"
#include "platform/files/files.h"
#include "platform/resources/resources.h"
#include "platform/time/clock.h"
#include "platform/window/window_system.h"

namespace {

// Live shells, newest last; normally there is exactly one.
std::vector<TAppShellBase*>& LiveShells() {
    // Built on first use, so a shell constructed as a global in another source file finds the list
    // ready. The list is complete before such a shell is, so it also outlives it and the
    // destructor can still erase from it.
    static std::vector<TAppShellBase*> live;
    return live;
}

// GetModuleFileNameW's limit in the engine.
constexpr int32_t kModulePathLimit = 519;
// Size of the temporary buffer in LoadString(int), which trims the string to the length reported.
constexpr int32_t kStringBufferUnits = 1023;

}  // namespace

// ---------------------------------------------------------------------------------------------
// TShellApplication, TNamedMutex

uint32_t TShellApplication::CurrentTime() {
    return platform::TimeGetTime();
}

// Null also when the newest application object is a task list of another type, since the cast is
// checked at run time.
TShellApplication* TShellApplication::Get() {
    return dynamic_cast<TShellApplication*>(TTimedTaskList::GetApplication());
}

bool TNamedMutex::Acquire(std::u16string_view name) {
    return instance_.Acquire(name);
}

// ---------------------------------------------------------------------------------------------
// TAppShellBase

TAppShellBase::TAppShellBase(std::u16string companyName, std::u16string title)
    : companyName_(std::move(companyName)), title_(std::move(title)) {
    LiveShells().push_back(this);
}

// Erases by value, so shells may go in any order; the newest one left becomes the process's shell
// again.
TAppShellBase::~TAppShellBase() {
    std::erase(LiveShells(), this);
}

TAppShellBase* TAppShellBase::GetShell() {
    return LiveShells().empty() ? nullptr : LiveShells().back();
}

bool TAppShellBase::Init(TInstanceHandle instance, std::u16string_view commandLine, int showCommand) {
    instance_ = instance;
    commandLine_ = commandLine;
    showCommand_ = showCommand;
    std::u16string path(static_cast<size_t>(kModulePathLimit), u'\0');
    const int32_t length = GetModuleFileName(path.data(), kModulePathLimit);
    // A path that was cut reports the full buffer size, 519, though only 518 units and the
    // terminator were written. The clamp to 518 keeps that terminator out of the string; a path of
    // 40 units stays 40.
    path.resize(static_cast<size_t>(std::clamp(length, 0, kModulePathLimit - 1)));
    const size_t slash = path.rfind(u'\\');
    if (slash == std::u16string::npos) {
        exeFolder_.clear();
        exeName_ = path;
    } else {
        // The folder is kept without its trailing backslash: C:\Game\play.exe gives C:\Game and
        // play.exe. A path with no backslash leaves the folder empty.
        exeFolder_ = path.substr(0, slash);
        exeName_ = path.substr(slash + 1);
    }
    return true;
}

int32_t TAppShellBase::GetModuleFileName(char16_t* buffer, int32_t size) const {
    if (!buffer || size <= 0) return 0;
    const std::u16string path = platform::ModulePath();
    const int32_t copied = static_cast<int32_t>(std::min<size_t>(path.size(), static_cast<size_t>(size - 1)));
    std::copy_n(path.data(), copied, buffer);
    buffer[copied] = 0;
    return static_cast<size_t>(copied) < path.size() ? size : copied;
}

std::u16string TAppShellBase::MakePath(std::u16string_view name) const {
    return CombinePath(exeFolder_, name);
}

std::u16string TAppShellBase::LoadString(int id) const {
    std::u16string buffer(static_cast<size_t>(kStringBufferUnits), u'\0');
    const int32_t length = LoadString(id, buffer.data(), kStringBufferUnits);
    // A negative length counts as an empty string; resizing with it directly would ask for an
    // enormous size.
    buffer.resize(static_cast<size_t>(std::max(length, 0)));
    return buffer;
}

int32_t TAppShellBase::LoadString(int id, char16_t* buffer, int32_t size) const {
    return platform::LoadString(id, buffer, size);
}

int TAppShellBase::MainLoop() {
    quit_ = false;
    for (;;) {
        if (!PumpMessages()) break;
        Idle();
        platform::Sleep(0);
        // PumpMessages is public, so code running inside Idle may pump and take WM_QUIT itself.
        // That message is then gone from the queue, and without this test the loop would go on.
        if (quit_) break;
    }
    return exitCode_;
}

bool TAppShellBase::PumpMessages() {
    for (;;) {
        platform::Message message;
        if (!platform::PeekMessage(message, true)) break;
        if (message.message == platform::WM_QUIT) {
            // Goes through the signed type so that a negative exit code posted as a wide unsigned
            // value comes back as the same number.
            exitCode_ = static_cast<int>(static_cast<intptr_t>(message.wParam));
            quit_ = true;
            return false;
        }
        platform::TranslateMessage(message);
        platform::DispatchMessage(message);
    }
    return true;
}

void TAppShellBase::Idle() {
    if (mainWindow_) mainWindow_->SendFrameTick();
}

int TAppShellBase::MessageBox(int stringId, uint32_t type) {
    if (mainWindow_) return mainWindow_->MessageBox(stringId, type);
    return platform::MessageBox(nullptr, LoadString(stringId), title_, type);
}

int TAppShellBase::MessageBox(const std::u16string& text, uint32_t type) {
    if (mainWindow_) return mainWindow_->MessageBox(text, type);
    return platform::MessageBox(nullptr, text, title_, type);
}

// A null text is shown as an empty box when there is no main window; with one, the pointer is
// handed on as it is.
int TAppShellBase::MessageBox(const char16_t* text, uint32_t type) {
    if (mainWindow_) return mainWindow_->MessageBox(text, type);
    return platform::MessageBox(nullptr, text ? std::u16string_view(text) : std::u16string_view(), title_,
                                type);
}

int TAppShellBase::MessageBox(const char16_t* text, const char16_t* caption, uint32_t type) {
    if (mainWindow_) return mainWindow_->MessageBox(text, caption, type);
    return platform::MessageBox(nullptr, text ? std::u16string_view(text) : std::u16string_view(),
                                caption ? std::u16string_view(caption) : std::u16string_view(title_), type);
}

// ---------------------------------------------------------------------------------------------
// TAppShell

TAppShell::TAppShell(std::u16string instanceName, std::unique_ptr<TShellApplication> application,
                     std::u16string companyName, std::u16string title)
    : TAppShellBase(std::move(companyName), std::move(title)),
      instanceName_(std::move(instanceName)),
      application_(std::move(application)) {
    // The floating-point unit and the C locale are left as they are: the engine's number and text
    // functions never depend on the process locale.
}

// Defined here because the header only declares TWindow, and deleting the owned window needs the
// complete type.
TAppShell::~TAppShell() = default;

std::unique_ptr<TWindow> TAppShell::CreateMainWindow() {
    return std::make_unique<TWindow>(u"TWindow");
}

int TAppShell::Run(TInstanceHandle instance, TInstanceHandle /*previous*/, std::u16string_view commandLine,
                   int showCommand) {
    int exitCode = 0;
    // The name is claimed before anything is created. A second copy therefore returns 0 without
    // Init or Shutdown, and its application object goes with the shell.
    if (!mutex_.Acquire(instanceName_)) {
        // Another copy runs: bring its window forward (in this process when it is ours, else by
        // asking the copy that holds the name).
        if (platform::WindowHandle running = platform::FindWindow(u"", instanceName_)) {
            platform::SetForegroundWindow(running);
        } else {
            platform::RequestRaise(instanceName_);
        }
        return 0;
    }
    // COM has no counterpart here; its initialisation always succeeds.
    try {
        // exitCode is passed by reference and set only when MainLoop returns, so a failed start or
        // an exception leaves it at 0.
        RunGuarded(instance, commandLine, showCommand, exitCode);
    } catch (TException& exception) {
        ReportApplicationError(exception.GetCode());
    } catch (TError& error) {
        MessageBox(error.GetMessage(), 0);
    } catch (const std::bad_alloc&) {
        ReportApplicationError(kOutOfMemoryCode);
    } catch (...) {
        ReportApplicationError(kUnknownExceptionCode);
    }
    Shutdown();
    return exitCode;
}

void TAppShell::RunGuarded(TInstanceHandle instance, std::u16string_view commandLine, int showCommand,
                           int& exitCode) {
    if (!Init(instance, commandLine, showCommand)) return;
    ownedMainWindow_ = CreateMainWindow();
    if (!ownedMainWindow_) throw TException(kOutOfMemoryCode);
    // Registered before Create, so code running during creation can already reach the window
    // through the shell. From here on the message boxes go through it too, including the one that
    // reports a failed creation.
    SetMainWindow(ownedMainWindow_.get());
    ownedMainWindow_->SetCaption(instanceName_);
    const int32_t created = ownedMainWindow_->Create(nullptr, 0, 0);
    if (created != 0) {
        // The reason is fetched before the throw and waits in windowFailure_ until
        // ReportApplicationError adds it to the code; it is emptied there so that a later error
        // does not repeat it.
        windowFailure_ = platform::WindowCreationFailure();
        throw TException(created);
    }
    if (!application_ || !application_->Init(instance, ownedMainWindow_.get())) return;
    ownedMainWindow_->Show(showCommand);
    exitCode = MainLoop();
}

void TAppShell::ReportApplicationError(int32_t code) {
    std::u16string text = platform::Format(u"アプリケーションエラー (CODE:0x%x)", code);
    // A main window that could not be made says why beside the code: the display's own reason.
    if (!windowFailure_.empty()) text += u": " + std::exchange(windowFailure_, {});
    MessageBox(text, 0);
}

// Tasks get their End call while the main window still exists, so the application has to go first.
// Either object may be missing after a failed start, and each is skipped then.
void TAppShell::Shutdown() {
    if (application_) {
        // The shutdown itself may fail (settings or saves written at exit); it is reported like any
        // other failure and the objects are still deleted.
        try {
            application_->KillAllAndClear();
        } catch (TException& exception) {
            ReportApplicationError(exception.GetCode());
        } catch (TError& error) {
            MessageBox(error.GetMessage(), 0);
        } catch (...) {
            ReportApplicationError(kUnknownExceptionCode);
        }
        application_.reset();
    }
    if (ownedMainWindow_) {
        // Cleared before the window is deleted, so that the shell never hands out a dangling
        // pointer and later boxes appear without an owner.
        SetMainWindow(nullptr);
        ownedMainWindow_.reset();
    }
}

void TAppShell::Idle() {
    if (!application_) {
        TAppShellBase::Idle();
        return;
    }
    if (application_->RunFrame()) {
        TAppShellBase::Idle();
    } else {
        // Only posts the message: the loop ends when the next PumpMessages takes it, with exit
        // code 0. The window gets no frame tick for this last frame.
        platform::PostQuitMessage(0);
    }
}
