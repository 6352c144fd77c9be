#pragma once
// A real window for tests that check what the SDL back end shows: a private Xvfb, the process's
// DISPLAY pointed at it, the SDL back end installed and one visible popup window. Header-only; the
// test links X11. The caller skips first when Xvfb is not installed, and uninstalls the back end
// (InstallBackend(nullptr)) before the Xvfb goes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/window/window_backend.h"
#include "platform/window/window_system.h"
#include "tools/sdl_probe/x11_harness.h"

namespace fixtures {

// Use inside ASSERT_NO_FATAL_FAILURE. `installed` is set once the back end is in.
inline void OpenSdlWindowOnXvfb(std::unique_ptr<sdltest::Xvfb>& xvfb, bool& installed,
                                const std::u16string& className, const std::u16string& caption, int width,
                                int height, platform::WindowHandle& window) {
    xvfb = std::make_unique<sdltest::Xvfb>();
    ASSERT_TRUE(xvfb->Ok()) << "Xvfb did not start";
    setenv("DISPLAY", xvfb->Name().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    auto backend = platform::CreateSdlBackend();
    ASSERT_NE(backend, nullptr);
    platform::InstallBackend(std::move(backend));
    installed = true;
    platform::WindowClass cls;
    cls.name = className;
    cls.procedure = platform::DefWindowProc;
    ASSERT_TRUE(platform::RegisterClass(cls));
    window = platform::CreateWindow(0, className, caption, platform::WS_POPUP | platform::WS_VISIBLE, 100,
                                    100, width, height, nullptr, 0, 0);
    ASSERT_NE(window, nullptr);
}

}  // namespace fixtures
