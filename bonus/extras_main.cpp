// The bonus program: the game application under its own identity, with its image menu and its
// variants of the title menu and the album.

#include "bonus/app/bonus_identity.h"
#include "game/app/game_shell.h"

int main(int argc, char** argv) {
    return RunGame(BonusIdentity(), argc, argv);
}
