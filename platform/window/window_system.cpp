// The window system as a whole: which back end runs, and resetting or shutting down the parts of
// the core (window table, queue, timers, activation, cursor) together with it. The parts keep
// their own state in their own files.

#include "platform/window/window_system.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/window/window_backend.h"
#include "platform/window/window_internal.h"

namespace platform {
namespace {

// The back end in use, behind a plain pointer that no static destructor deletes (the state of the
// other parts is never destroyed either). A library may end the process with exit() while the
// back end is up: Xlib does so when the display connection is lost. The device is gone then, and
// a call into it from a static destructor blocks or spins instead of ending the process. The
// system takes back what is left when the process ends; ShutdownWindowSystem is the orderly end.
WindowBackend*& Installed() {
    static WindowBackend* backend = nullptr;
    return backend;
}

bool EnvironmentSet(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0];
}

// Without a display the programs could only run invisibly for ever: the headless back end runs
// when it is asked for, and otherwise the run ends here with one line that says why.
[[noreturn]] void EndWithoutDisplay(const char* reason) {
    // The line starts with the name the program was started by, as a shell's messages do.
    std::fprintf(stderr, "%s: %s; to run without a display, set TESSALY_PLATFORM=headless\n",
                 program_invocation_short_name, reason);
    std::exit(EXIT_FAILURE);
}

std::unique_ptr<WindowBackend> SelectBackend() {
    const char* env = std::getenv("TESSALY_PLATFORM");
    const std::string wanted = env ? env : "";
    if (wanted == "headless") return CreateHeadlessBackend();
    if (wanted != "sdl" && !EnvironmentSet("DISPLAY") && !EnvironmentSet("WAYLAND_DISPLAY")) {
        EndWithoutDisplay("no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    }
    std::string whyNot;
    if (auto sdl = CreateSdlBackend(&whyNot)) return sdl;
    EndWithoutDisplay(("the display could not be opened (" + whyNot + ")").c_str());
}

}  // namespace

WindowBackend& Backend() {
    WindowBackend*& installed = Installed();
    if (!installed) installed = SelectBackend().release();
    return *installed;
}

void InstallBackend(std::unique_ptr<WindowBackend> backend) {
    WindowBackend*& installed = Installed();
    core::ResetWindowTable(installed);
    core::ResetQueue();
    core::ResetTimers();
    core::ResetActivation();
    core::ResetCursor();
    // The new back end is in place before the old one's destructor runs.
    std::unique_ptr<WindowBackend> previous(installed);
    installed = backend.release();
    previous.reset();
}

void ShutdownWindowSystem() {
    InstallBackend(nullptr);
}

const char* BackendName() {
    return Backend().Name();
}

}  // namespace platform
