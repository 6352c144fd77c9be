/*
 * Runs a program whose window shows one unchanging frame of a single colour. RunBlankProgram puts
 * the shell on the stack; the shell owns the application and creates the main window. Init stores
 * that window and adds the drawing task, RunFrame paces the frames, and the task's Draw calls back
 * into PresentBlankFrame.
 */
#include "game/blank_application.h"

#include <memory>

#include "foundation/app/window.h"
#include "foundation/core/exceptions.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/window_system.h"

namespace {

// Draws the blank frame once per frame for as long as the program runs.
class TBlankFrameTask : public TTask {
  public:
    explicit TBlankFrameTask(TBlankApplication& application) : application_(application) {}
    void Update() override {}
    void Draw() override { application_.PresentBlankFrame(); }

  private:
    // Not owned: the task sits in this same application's list and must not draw after the
    // application is gone.
    TBlankApplication& application_;
};

class TProgramShell : public TAppShell {
  public:
    // The base class is built before identity_, so its arguments come from the parameter and not
    // from the member.
    explicit TProgramShell(const TProgramIdentity& identity)
        : TAppShell(identity.product, std::make_unique<TBlankApplication>(), u"VELTRA", identity.product),
          identity_(identity) {}

    std::unique_ptr<TWindow> CreateMainWindow() override {
        auto window = std::make_unique<TWindow>(identity_.windowClass);
        window->SetIcon(platform::LoadIcon(identity_.iconId));
        window->SetSize(TBlankApplication::kFrameWidth, TBlankApplication::kFrameHeight);
        return window;
    }

  private:
    TProgramIdentity identity_;
};

// Starts at 1 to leave out the program's own name; the arguments "-w" and "2" give "-w 2", with no
// quoting added.
std::u16string CommandLine(int argc, char** argv) {
    std::u16string line;
    for (int i = 1; i < argc; ++i) {
        if (!line.empty()) line += u' ';
        line += platform::Utf8ToUtf16(argv[i]);
    }
    return line;
}

}  // namespace

int RunBlankProgram(const TProgramIdentity& identity, int argc, char** argv) {
    platform::CloseOnTerminationSignals();
    int exitCode = 0;
    {
        // The inner block ends the shell's life while the window system is still up.
        TProgramShell shell(identity);
        exitCode = shell.Run(kProgramInstance, 0, CommandLine(argc, argv), platform::SW_SHOWDEFAULT);
    }
    // The back end goes last, after the shell's own shutdown, and only on this orderly path.
    platform::ShutdownWindowSystem();
    return exitCode;
}

TBlankApplication::TBlankApplication()
    : frame_(static_cast<size_t>(kFrameWidth) * kFrameHeight, kFrameColour) {
    InstallErrorTexts(kEngineErrorTexts);
}

// Succeeds only when the task list grants the requested id. Clearing paced_ lets the first
// RunFrame start the schedule at its own time, so slow startup does not count as lateness.
bool TBlankApplication::Init(TInstanceHandle /*instance*/, TWindow* mainWindow) {
    window_ = mainWindow;
    paced_ = false;
    ResetClock();
    return Add(kFrameTaskId, std::make_unique<TBlankFrameTask>(*this), 0) == kFrameTaskId;
}

bool TBlankApplication::RunFrame() {
    // Frames are due every 16 ms; a frame more than one period late restarts the schedule.
    const uint32_t now = platform::TimeGetTime();
    if (!paced_) {
        nextFrame_ = now;
        paced_ = true;
    }
    // The signed difference stays right when the millisecond counter wraps. Due at 1000 and now
    // 990 sleeps 10; now 1010 skips the sleep and keeps 1016 as the next due time; now 1020 is 20
    // late, so the next is 1036.
    const int32_t wait = static_cast<int32_t>(nextFrame_ - now);
    if (wait > 0) platform::Sleep(static_cast<uint32_t>(wait));
    if (wait < -static_cast<int32_t>(kFrameMilliseconds)) nextFrame_ = now;
    nextFrame_ += kFrameMilliseconds;
    return TShellApplication::RunFrame();
}

void TBlankApplication::PresentBlankFrame() {
    const platform::WindowHandle handle = TWindow::GetHwnd(window_);
    // The handle is tested first, so window_ is followed only once a handle exists.
    if (!handle || window_->IsMinimized()) return;
    platform::PresentFrame(handle, frame_.data(), kFrameWidth, kFrameHeight, kFrameWidth);
}
