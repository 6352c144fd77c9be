#pragma once
// Process-level services: one running copy per instance name, and asking the running copy to come
// forward. The program's path in Windows form is platform::ModulePath() (platform/files/files.h). COM
// has no counterpart: callers treat its initialisation as having succeeded.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// A held instance name. Acquire succeeds for the first holder of a name on the machine (the sdl
// back end uses a lock file, so a crashed copy frees it; the headless back end an in-process
// registry); the name is released by Release or the destructor.
class SingleInstance {
  public:
    SingleInstance() = default;
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Takes the name; false when another copy holds it (or this object already holds a name).
    bool Acquire(std::u16string_view name);
    // Gives the name back; nothing when none is held.
    void Release();
    bool Held() const { return held_; }
    const std::u16string& Name() const { return name_; }

  private:
    std::u16string name_;
    bool held_ = false;
};

// Asks the copy that holds the name to bring its main window forward (it restores and raises it at
// its next message pump). Nothing happens when no copy listens.
void RequestRaise(std::u16string_view name);

// Makes SIGINT and SIGTERM (Ctrl+C in the terminal, a polite kill) ask the program to close as a
// user would: at the next message pump the main window receives WM_CLOSE (with no window, the loop
// gets WM_QUIT), so the program runs its normal shutdown. Programs call it once at start.
void CloseOnTerminationSignals();
// The wParam of the WM_CLOSE that a termination signal posts (the close button's is 0): a window that
// asks the player before closing closes without asking then, as nobody may be there to answer.
inline constexpr uintptr_t kCloseOnTerminationSignal = 1;

}  // namespace platform
