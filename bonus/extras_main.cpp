// The bonus program: the game application under its own identity: "Pellory Day", main window class
// "VELTRA TSY KIRRA CLASS", icon 104, settings in "kirra.ini".

#include "game/app/game_shell.h"
#include "platform/resources/resources.h"

int main(int argc, char** argv) {
    return RunGame({u"Pellory Day", u"VELTRA TSY KIRRA CLASS", platform::kBonusIconId, u"kirra.ini"}, argc,
                   argv);
}
