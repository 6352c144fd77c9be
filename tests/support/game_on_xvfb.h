#pragma once
// The demo folder's game program in a real window on a private Xvfb: started as a player starts it
// and its window looked up by the caption the demo's settings give it ("Tessaly+").

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/game_demo_folder.h"
#include "tools/sdl_probe/x11_harness.h"

// The game started in the folder on the Xvfb's display: SDL and the platform layer pick their own
// back ends, the folder is its runtime folder, the locale takes UTF-8 text, and its output goes to
// game.log there.
inline std::unique_ptr<sdltest::Child> StartGameOnXvfb(const GameDemoFolder& folder,
                                                       const sdltest::Xvfb& xvfb) {
    return std::make_unique<sdltest::Child>(std::vector<std::string>{folder.Game()},
                                            std::map<std::string, std::string>{
                                                {"DISPLAY", xvfb.Name()},
                                                {"WAYLAND_DISPLAY", ""},
                                                {"SDL_VIDEODRIVER", ""},
                                                {"TESSALY_PLATFORM", ""},
                                                {"XDG_RUNTIME_DIR", folder.Path()},
                                                // Text typed into the game's dialogs arrives as UTF-8.
                                                {"LANG", "C.UTF-8"},
                                            },
                                            folder.Path() + "/game.log");
}

// The game's windows once one is shown, or none once the game has ended or the wait ran out.
inline std::vector<Window> WaitForGameWindows(const sdltest::Xvfb& xvfb, sdltest::Child& game) {
    std::vector<Window> found;
    sdltest::WaitFor([&] {
        found = sdltest::FindWindows(xvfb.Dpy(), "Tessaly+");
        return !found.empty() || !game.Running();
    });
    return found;
}
