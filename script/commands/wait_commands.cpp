// Waits and click handling (0x1101-0x1109): timed waits, the click waits of the message windows and
// the armed click jump. A wait hands one of gCore's Dwarfs to its list of running Dwarfs; a Dwarf
// that blocks its thread holds the script until it finishes.

#include "script/commands/script_commands.h"
#include "script/engine/game_state_core.h"
#include "script/ui/text_output.h"
#include "script/ui/timed_dwarfs.h"
#include "script/vm/script_thread.h"

namespace {

gCore& Core(Thread& thread) {
    return *static_cast<gCore*>(thread.Host());
}

// 0x1101 time: waits the given milliseconds of game clock.
void WaitTime(Thread& thread) {
    gCore& core = Core(thread);
    SoundWaitDwarf* wait = core.GetSoundWaitDwarf();
    if (wait == nullptr || thread.ArgCount() < 1) return;
    wait->Start(&thread, SoundWaitDwarf::kTypeTime, thread.PopIntArg());
    core.AddDwarf(wait);
}

// 0x1102 time: waits until the game clock reaches the given time.
void WaitUntil(Thread& thread) {
    gCore& core = Core(thread);
    WaitDwarf* wait = core.GetWaitDwarf();
    if (wait == nullptr || thread.ArgCount() < 1) return;
    wait->Start(&thread, thread.PopIntArg());
    core.AddDwarf(wait);
}

// 0x1103 [icon=0]: a click wait that leaves the text as it is; icon 1 shows the line icon, 2 (or
// more) the page icon.
void ClickWait(Thread& thread) {
    gCore& core = Core(thread);
    ClickDwarf* click = core.GetClickDwarf();
    if (click == nullptr) return;
    const int32_t icon = thread.ArgCount() == 1 ? thread.PopIntArg() : 0;
    click->Start(&thread, ClickDwarf::kActionNone, icon);
    core.AddDwarf(click);
}

// The line and page waits: the current window is shown, and the click breaks the line or clears
// the window.
void WindowWait(Thread& thread, int32_t action, int32_t icon) {
    gCore& core = Core(thread);
    ClickDwarf* click = core.GetClickDwarf();
    if (click == nullptr) return;
    click->Start(&thread, action, icon);
    core.ShowWindows(1, true, click);
}

// 0x1104: the line wait.
void LineWait(Thread& thread) {
    WindowWait(thread, ClickDwarf::kActionLineBreak, 1);
}

// 0x1105: the page wait.
void PageWait(Thread& thread) {
    WindowWait(thread, ClickDwarf::kActionNewPage, 2);
}

// 0x1106 pos: arms the click jump (an armed one takes the new position), which the thread does not
// wait for.
void ArmClickJump(Thread& thread) {
    gCore& core = Core(thread);
    ClickGotoDwarf* jump = core.GetClickGotoDwarf();
    if (jump == nullptr || thread.ArgCount() < 1) return;
    const int32_t pos = thread.PopIntArg();
    if (jump->Finished()) {
        core.AddDwarf(jump);
    } else {
        jump->Finish();
    }
    jump->Start(&thread, pos);
}

// 0x1107 type, [timeout=0], [voiceTimeout=0]: what else ends a click wait.
void ClickMode(Thread& thread) {
    ClickDwarf* click = Core(thread).GetClickDwarf();
    const int32_t count = thread.ArgCount();
    if (click == nullptr || count < 1 || count > 3) return;
    const int32_t voiceTimeout = count == 3 ? thread.PopIntArg() : 0;
    const int32_t timeout = count >= 2 ? thread.PopIntArg() : 0;
    const int32_t type = thread.PopIntArg();
    click->SetMode(type, timeout, voiceTimeout);
}

// 0x1108 icon, align, [x=0], [y=0]: the place of the current window's line (0) or page (1) icon;
// with fewer than 2 or more than 4 arguments all four are 0.
void ClickIconPlacement(Thread& thread) {
    ClickDwarf* click = Core(thread).GetClickDwarf();
    if (click == nullptr) return;
    const int32_t count = thread.ArgCount();
    int32_t values[4] = {0, 0, 0, 0};
    if (count >= 2 && count <= 4) {
        for (int32_t i = count - 1; i >= 0; --i) values[i] = thread.PopIntArg();
    }
    click->SetIconPlacement(values[0], values[1], values[2], values[3]);
}

// 0x1109: disarms the click jump.
void DisarmClickJump(Thread& thread) {
    ClickGotoDwarf* jump = Core(thread).GetClickGotoDwarf();
    if (jump == nullptr) return;
    if (!jump->Finished()) jump->Finish();
    jump->Start(&thread, -1);
}

}  // namespace

void InstallWaitCommands(TCommandTable& table) {
    table.Set(0x1101, WaitTime);
    table.Set(0x1102, WaitUntil);
    table.Set(0x1103, ClickWait);
    table.Set(0x1104, LineWait);
    table.Set(0x1105, PageWait);
    table.Set(0x1106, ArmClickJump);
    table.Set(0x1107, ClickMode);
    table.Set(0x1108, ClickIconPlacement);
    table.Set(0x1109, DisarmClickJump);
}
