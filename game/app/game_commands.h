#pragma once
// The game commands: numbered requests the script makes through script command 0xE000 (hook code
// 99). The root game task keeps a command pending until its handler reports it done; while one is
// pending the script does not run. Codes 110-275 drive the game windows, each a task under a fixed id
// that answers the window protocol (TGameWindow); codes 100-105 need no window. Any other code is
// done at once with no effect.

#include <cstdint>
#include <vector>

class gMemory;

// The game windows' task ids.
namespace game_window_id {
constexpr int32_t kTitleMenu = 10;
constexpr int32_t kDate = 15;
constexpr int32_t kName = 20;
constexpr int32_t kBody = 25;
constexpr int32_t kCommandMenu = 30;
constexpr int32_t kOptions = 40;
constexpr int32_t kSchedule = 45;
constexpr int32_t kMap = 50;
constexpr int32_t kShop = 55;
constexpr int32_t kSaveLoad = 65;
constexpr int32_t kMoney = 75;
constexpr int32_t kStatus = 80;
constexpr int32_t kEntry = 85;
constexpr int32_t kAlbum = 90;
constexpr int32_t kBattleStatus = 95;
constexpr int32_t kTournament = 97;
}  // namespace game_window_id

// What a window command does, and when it is done:
//   open: done (creates the window unless its id is taken); open-feed also feeds the new window;
//   show, feed, feed-show, animate, run: pending while the window is missing or refuses;
//   hide (keep or end): done when the window is missing, else when it accepts;
//   idle test: done when the window is missing or idle;
//   schedule hide (163): done at once; the root task waits for the schedule's end only when the
//   schedule took the hide;
//   list reset (186), set cursor (216), nothing (226, 227): done at once.
enum class WindowCommandKind {
    kOpen,
    kOpenFeed,
    kShow,
    kFeedShow,
    kFeed,
    kAnimate,
    kRun,
    kHideKeep,
    kHideEnd,
    kIdleTest,
    kScheduleHide,
    kListReset,
    kSetCursor,
    kNothing,
};

struct WindowCommand {
    int32_t code;
    int32_t windowId;
    WindowCommandKind kind;
    // The root task's wait step for a run command (and the schedule's hide), else -1.
    int32_t waitStep;
};

// The window command of the code, or null for a code that drives no window.
const WindowCommand* FindWindowCommand(int32_t code);

// The figures the feed passes to the date, name and body windows, read from the script's variables in
// the order the window takes them; empty for any other window.
std::vector<int32_t> ReadWindowFeed(gMemory& memory, int32_t windowId);

// Season of a month for $Season: 0 spring (3-5), 1 summer, 2 autumn, 3 winter (12-2). A month outside
// 1-12 is brought into that range first, as the calendar does.
int32_t SeasonOfMonth(int32_t month);
// Months since April 1440, the game's first month: Y * 12 + M - 17284.
int32_t GameMonthOf(int32_t year, int32_t month);

// Command 100: $MonthStartWeek, $MonthDays, $Season, $GameM and $GameY from $Year and $Month.
void RunMonthInformation(gMemory& memory);
// Command 101: $Year, $Month, $Day advanced by one day, $Week of the new date, $GameM and $GameY.
void RunNextDay(gMemory& memory);
