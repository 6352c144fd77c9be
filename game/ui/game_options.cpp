/*
 * Holds one unowned pointer to the registered host and forwards the apply request when it is set.
 */
#include "game/ui/game_options.h"

namespace {

GameOptionsHost* gOptionsHost = nullptr;

}  // namespace

void RegisterGameOptionsHost(GameOptionsHost* host) {
    gOptionsHost = host;
}

GameOptionsHost* GetGameOptionsHost() {
    return gOptionsHost;
}

void ApplyGameOptions() {
    if (gOptionsHost) gOptionsHost->ApplyGameOptions();
}
