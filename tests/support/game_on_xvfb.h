#pragma once
// The demo folder's programs in a real window on a private Xvfb: started as a player starts them
// and their windows looked up by the captions the demo's settings give them ("Tessaly+", "Pellory
// Day").

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/game_demo_folder.h"
#include "tools/sdl_probe/x11_harness.h"

// A program of the folder (the game, or the bonus program beside it) started on the Xvfb's display:
// SDL and the platform layer pick their own back ends, the folder is its runtime folder, the locale
// takes UTF-8 text, and its output goes to game.log there.
inline std::unique_ptr<sdltest::Child> StartProgramOnXvfb(const std::string& program,
                                                          const GameDemoFolder& folder,
                                                          const sdltest::Xvfb& xvfb) {
    return std::make_unique<sdltest::Child>(std::vector<std::string>{program},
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

inline std::unique_ptr<sdltest::Child> StartGameOnXvfb(const GameDemoFolder& folder,
                                                       const sdltest::Xvfb& xvfb) {
    return StartProgramOnXvfb(folder.Game(), folder, xvfb);
}

// The program's windows of that caption once one is shown ("Tessaly+" the game's, "Pellory Day"
// the bonus program's), or none once the program has ended or the wait ran out.
inline std::vector<Window> WaitForGameWindows(const sdltest::Xvfb& xvfb, sdltest::Child& game,
                                              const std::string& caption = "Tessaly+") {
    std::vector<Window> found;
    sdltest::WaitFor([&] {
        found = sdltest::FindWindows(xvfb.Dpy(), caption);
        return !found.empty() || !game.Running();
    });
    return found;
}
