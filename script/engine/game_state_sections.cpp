// gCore's saved sections and save-point snapshots.
#include "foundation/core/state_archive.h"
#include "script/engine/game_state_core.h"

void gCore::TakeSnapshot() {}
bool gCore::RestoreSnapshot() {
    return false;
}
void gCore::Serialize(TStateArchive&) {}
void gCore::SerializeCommon(TStateArchive&) {}
