#pragma once
// The handlers of the script's numbered commands, one family per file. gCore installs them all into
// its command table when it is made; a code without a handler is ignored by the dispatcher.
//   message_commands.cpp     message windows and the backlog (0x1001-0x1094)
//   wait_commands.cpp        waits and click handling (0x1101-0x1109)
//   menu_commands.cpp        choice menus and their look (0x1180-0x11A9)
//   game_state_commands.cpp  the game-state core, the submenu switch, records and save points
//                            (0x1201-0x1282, 0x1301-0x1305)

class TCommandTable;

void InstallScriptCommands(TCommandTable& table);

void InstallMessageCommands(TCommandTable& table);
void InstallWaitCommands(TCommandTable& table);
void InstallMenuCommands(TCommandTable& table);
void InstallGameStateCommands(TCommandTable& table);
