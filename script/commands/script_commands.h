#pragma once
// The handlers of the script's numbered commands, one family per file. gCore installs them all into
// its command table when it is made; a code without a handler is ignored by the dispatcher.
//   message_commands.cpp     message windows and the backlog (0x1001-0x1094)
//   wait_commands.cpp        waits and click handling (0x1101-0x1109)
//   menu_commands.cpp        choice menus and their look (0x1180-0x11A9)
//   game_state_commands.cpp  the game-state core, the submenu switch, records and save points
//                            (0x1201-0x1282, 0x1301-0x1305)
//   sound_commands.cpp       sound effects, the voice, music, CD audio and movies (0x1601-0x1605,
//                            0x1620-0x1623, 0x1681-0x1685, 0x1691-0x1693, 0x16A0-0x16A2)
//   sprite_commands.cpp      sprite slots and the composed background's parts (0x1501-0x1511,
//                            0x1540-0x1553)
//   thread_commands.cpp      script threads, string variables and the speakers (0x1701-0x1703,
//                            0x1801-0x1809, 0x2100-0x2105)
//   misc_commands.cpp        transition styles, the graphic banks, the image-shown marks, the
//                            screen quake and colour fades, and the commands that do nothing
//                            (0x1581-0x15C1, 0x1900-0x1911, 0x2001-0x2003, 0xF000, 0xF001)

#include <cstdint>
#include <string_view>

class TCommandTable;
class Thread;

void InstallScriptCommands(TCommandTable& table);

void InstallMessageCommands(TCommandTable& table);
void InstallWaitCommands(TCommandTable& table);
void InstallMenuCommands(TCommandTable& table);
void InstallGameStateCommands(TCommandTable& table);
void InstallSoundCommands(TCommandTable& table);
void InstallSpriteCommands(TCommandTable& table);
void InstallThreadCommands(TCommandTable& table);
void InstallMiscCommands(TCommandTable& table);

// The voice procedure that "#voice" and "#act.voice" share (sound_commands.cpp): plays the voice
// `name` on the voice channel at the speaker's voice volume (id -1: the current speaker) with the
// sound flags (0x1 loop, 0x8 nothing when that voice already plays, 0x10 no voice mark in the
// message window). A speaker whose voice is off plays and marks nothing. False only when the voice
// could not be opened; the caller raises its own warning with the name.
bool PlaySpeakerVoice(Thread& thread, int32_t speaker, std::u16string_view name, int32_t flags);
