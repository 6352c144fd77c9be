#pragma once
// The game's screens as the open commands create them: one factory per window id in the root task's
// table.

class RootGameTask;

// Enters every game window built so far in the root task's window table.
void RegisterGameWindows(RootGameTask& root);
