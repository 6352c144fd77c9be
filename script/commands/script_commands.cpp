/*
 * Fills one shared command table family by family; the header's code ranges are disjoint, so no
 * family replaces another's handler.
 */
#include "script/commands/script_commands.h"

void InstallScriptCommands(TCommandTable& table) {
    InstallMessageCommands(table);
    InstallWaitCommands(table);
    InstallMenuCommands(table);
    InstallGameStateCommands(table);
    InstallSoundCommands(table);
    InstallSpriteCommands(table);
    InstallThreadCommands(table);
    InstallMiscCommands(table);
}
