/*
 * Guards a named single-instance claim through the window backend. Acquire refuses while a claim
 * is held; Release needs the stored name, does nothing without a claim, and also runs on
 * destruction.
 */
#include "platform/process.h"

#include "platform/window_backend.h"

namespace platform {

SingleInstance::~SingleInstance() {
    Release();
}

bool SingleInstance::Acquire(std::u16string_view name) {
    if (held_ || name.empty()) return false;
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

}  // namespace platform
