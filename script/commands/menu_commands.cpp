#include "script/commands/script_commands.h"
#include "script/vm/script_thread.h"

void InstallMenuCommands(TCommandTable& /*table*/) {}
