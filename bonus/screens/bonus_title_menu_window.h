#pragma once
// The bonus program's title menu: the game's, except that its idle countdown is tested but never
// counted down. A menu shown with an idle time below 16 ms (no frame) gives up with -1 in the first
// frame of its input, as the game's does; any other waits for the player for ever.

#include "game/screens/title_menu_window.h"

class BonusTitleMenuWindow : public TitleMenuWindow {
  protected:
    void CountIdleDown() override {}
};
