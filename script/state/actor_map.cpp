#include "script/state/actor_map.h"

void ActorMap::SerializeGame(TStateArchive&) {}
void ActorMap::SerializeCommon(TStateArchive&) {}
