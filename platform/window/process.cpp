/*
 * Keeps hold of an instance name through the back end and turns termination signals into an
 * orderly close. The signal handler only raises a flag, which HandleTerminationRequest consumes at
 * the next message pump.
 */
#include "platform/window/process.h"

#include <csignal>

#include "platform/window/window_backend.h"
#include "platform/window/window_system.h"

namespace platform {

SingleInstance::~SingleInstance() {
    Release();
}

bool SingleInstance::Acquire(std::u16string_view name) {
    if (held_ || name.empty()) return false;
    // The name is stored only after the lock is taken, so Release gives back exactly what was
    // acquired.
    if (!Backend().AcquireInstance(name)) return false;
    name_ = name;
    held_ = true;
    return true;
}

void SingleInstance::Release() {
    if (!held_) return;
    Backend().ReleaseInstance(name_);
    held_ = false;
    name_.clear();
}

void RequestRaise(std::u16string_view name) {
    Backend().RequestRaise(name);
}

namespace {

volatile std::sig_atomic_t terminationRequested = 0;

extern "C" void OnTerminationSignal(int) {
    // Posting from here could deadlock on the queue's mutex, hence the bare flag.
    terminationRequested = 1;
}

}  // namespace

void CloseOnTerminationSignals() {
    std::signal(SIGINT, OnTerminationSignal);
    std::signal(SIGTERM, OnTerminationSignal);
}

namespace backend {

void HandleTerminationRequest() {
    if (!terminationRequested) return;
    // Cleared before posting; several signals between two pumps count as one.
    terminationRequested = 0;
    if (WindowHandle main = MainWindow()) {
        PostMessage(main, WM_CLOSE, kCloseOnTerminationSignal, 0);
    } else {
        PostQuitMessage(0);
    }
}

void RequestTerminationForTest() {
    terminationRequested = 1;
}

}  // namespace backend

}  // namespace platform
