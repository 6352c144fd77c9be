// The game program: "Tessaly+", main window class "VELTRA TSY CLASS", icon 103, settings in "game.ini".

#include "game/app/game_shell.h"

int main(int argc, char** argv) {
    return RunGame(TessalyIdentity(), argc, argv);
}
