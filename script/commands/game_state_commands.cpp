// The script's commands that steer the game-state core: leaving the game, the window title, the
// mouse cursor, presenting, the frame flag, the submenu, the save records and save points.
#include <memory>

#include "script/commands/script_commands.h"
#include "script/engine/game_state_core.h"
#include "script/ui/submenu_dwarf.h"
#include "script/vm/script_thread.h"
#include "script/vm/script_value.h"

namespace {

// The thread's host is the core that runs it.
gCore& Core(Thread& thread) {
    return *static_cast<gCore*>(thread.Host());
}

// 0x1201: the program ends without asking.
void ExitCommand(Thread& thread) {
    Core(thread).Exit(false);
}

// 0x1202 title: the title and the main window's caption.
void SetTitleCommand(Thread& thread) {
    Core(thread).SetTitle(thread.PopStringArg());
}

// 0x1203: back to the title at the next turn of the frame loop, without asking.
void RestartCommand(Thread& thread) {
    Core(thread).RequestRestart();
}

// 0x1204 / 0x1205: the mouse cursor shown / hidden.
void CursorOnCommand(Thread& thread) {
    Core(thread).SetCursor(true);
}

void CursorOffCommand(Thread& thread) {
    Core(thread).SetCursor(false);
}

// 0x1206: the frame is shown even when nothing changed.
void PresentCommand(Thread& thread) {
    Core(thread).RequestPresent();
}

// 0x1207 / 0x1208: the frame flag off (the host frame never ends for drawing) / on.
void FrameFlagOffCommand(Thread& thread) {
    Core(thread).SetFrameFlag(false);
}

void FrameFlagOnCommand(Thread& thread) {
    Core(thread).SetFrameFlag(true);
}

// 0x1281 enabled: the submenu (right click and the submenu buttons).
void SubmenuEnableCommand(Thread& thread) {
    Core(thread).SetSubmenuEnabled(thread.PopIntArg() != 0);
}

// 0x1282 button, align, [x], [y]: places one submenu button. Outside 2-4 arguments none is read and
// all four values are 0.
void SubmenuButtonCommand(Thread& thread) {
    int32_t button = 0;
    int32_t align = 0;
    int32_t x = 0;
    int32_t y = 0;
    const int32_t count = thread.ArgCount();
    if (count >= 2 && count <= 4) {
        if (count == 4) y = thread.PopIntArg();
        if (count >= 3) x = thread.PopIntArg();
        align = thread.PopIntArg();
        button = thread.PopIntArg();
    }
    if (SubmenuDwarf* submenu = Core(thread).GetSubmenuDwarf()) submenu->SetButton(button, align, x, y);
}

// 0x1301 info1, info2: the two argument values themselves (variable references, not copies of their
// contents) give a save its record texts. With another number of arguments nothing changes.
void RecordInfoCommand(Thread& thread) {
    if (thread.ArgCount() != 2) return;
    std::unique_ptr<TScriptValue> info2 = thread.Stack().Pop();
    std::unique_ptr<TScriptValue> info1 = thread.Stack().Pop();
    Core(thread).SetRecordInfoProviders(std::move(info1), std::move(info2));
}

// 0x1302 mode: which of the submenu's save and load buttons may be used.
void RecordEnableCommand(Thread& thread) {
    Core(thread).SetRecordEnabled(thread.PopIntArg());
}

// 0x1303: a present, as 0x1206.
void PresentMarkCommand(Thread& thread) {
    Core(thread).RequestPresentMark();
}

// 0x1304 slot: the last save-point snapshot into the save slot. Only the game's save screen scans
// the slot files, so a script that saves on its own has the slots scanned first.
void SaveCommand(Thread& thread) {
    gCore& core = Core(thread);
    const int32_t slot = thread.PopIntArg();
    if (!core.IsScanned()) core.ScanSaveSlots();
    core.Save(slot);
}

// 0x1305 mode: which save points take a snapshot (0 all, 1 those of kind 1, others none).
void StockRequestCommand(Thread& thread) {
    Core(thread).SetStockRequest(thread.PopIntArg());
}

}  // namespace

void InstallGameStateCommands(TCommandTable& table) {
    table.Set(0x1201, ExitCommand);
    table.Set(0x1202, SetTitleCommand);
    table.Set(0x1203, RestartCommand);
    table.Set(0x1204, CursorOnCommand);
    table.Set(0x1205, CursorOffCommand);
    table.Set(0x1206, PresentCommand);
    table.Set(0x1207, FrameFlagOffCommand);
    table.Set(0x1208, FrameFlagOnCommand);
    table.Set(0x1281, SubmenuEnableCommand);
    table.Set(0x1282, SubmenuButtonCommand);
    table.Set(0x1301, RecordInfoCommand);
    table.Set(0x1302, RecordEnableCommand);
    table.Set(0x1303, PresentMarkCommand);
    table.Set(0x1304, SaveCommand);
    table.Set(0x1305, StockRequestCommand);
}
