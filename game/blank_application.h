#pragma once
// The stand-in application object of both programs until the engine application exists: it keeps
// one task that presents a blank 640x480 frame in the main window each frame, paced at 16 ms.

#include <cstdint>
#include <vector>

#include "foundation/app/app_shell.h"

#include <string>

class TBlankApplication : public TShellApplication {
  public:
    static constexpr int32_t kFrameWidth = 640;
    static constexpr int32_t kFrameHeight = 480;
    static constexpr uint32_t kFrameColour = 0xFF000000;
    static constexpr uint32_t kFrameMilliseconds = 16;
    // The id of the frame task.
    static constexpr int kFrameTaskId = 0;

    TBlankApplication();

    bool Init(TInstanceHandle instance, TWindow* mainWindow) override;
    // Waits for the next 16 ms boundary, then runs the task list.
    bool RunFrame() override;

    TWindow* GetWindow() const { return window_; }
    // Shows the blank frame in the main window (nothing while it is minimised or gone).
    void PresentBlankFrame();

  private:
    TWindow* window_ = nullptr;
    std::vector<uint32_t> frame_;
    uint32_t nextFrame_ = 0;
    bool paced_ = false;
};

// What tells the two programs apart: the product (instance name, title and caption), the main
// window's class and its icon.
struct TProgramIdentity {
    std::u16string product;
    std::u16string windowClass;
    int iconId = 0;
};

// The whole run of a program with the blank application: its shell (company "VELTRA") on the stack,
// TAppShell::Run, then the window system's shutdown, and Run's result as the exit code.
int RunBlankProgram(const TProgramIdentity& identity, int argc, char** argv);
