#pragma once
// The bonus program's identity: "Pellory Day" (instance name, shell title and caption), main window
// class "VELTRA TSY KIRRA CLASS", icon 104, settings in "kirra.ini", and a root task that adds the
// image menu's commands to the game's and opens the bonus program's title menu and album in place of
// the game's.

#include "game/app/game_application.h"

class RootGameTask;

GameIdentity BonusIdentity();

// Enters the game's windows, then the bonus program's image menu, title menu and album, in the root
// task's window table.
void RegisterBonusWindows(RootGameTask& root);
