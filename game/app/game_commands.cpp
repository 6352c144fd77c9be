/*
 * Carries out the numbered game commands held in the root task's command_. Codes 100 to 105 act at
 * once on script variables, the options or the image table; the codes of the window table name a
 * window and a kind of request to make of it. DispatchGameCommand picks the path and sets command_
 * to -1 once the command is done. A window that is not open or does not accept a request can leave
 * the command pending, so the next dispatch tries the same code again. Script variables supply the
 * dates and figures and take the results, while argument_ goes to window factories, show requests
 * and the cursor.
 */
#include "game/app/game_commands.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "game/ui/calendar.h"
#include "game/app/game_application.h"
#include "game/app/root_game_task.h"
#include "platform/text/text.h"
#include "script/engine/engine_core.h"
#include "script/state/image_shown_table.h"
#include "script/vm/variable_memory.h"

namespace {

using Kind = WindowCommandKind;
namespace id = game_window_id;

// Every window command: its window and kind, and the wait step a run command enters.
constexpr WindowCommand kWindowCommands[] = {
    {110, id::kTitleMenu, Kind::kOpen, -1},
    {111, id::kTitleMenu, Kind::kShow, -1},
    {112, id::kTitleMenu, Kind::kRun, RootGameTask::kStepWaitTitleMenu},
    {113, id::kTitleMenu, Kind::kHideEnd, -1},
    {115, id::kOptions, Kind::kOpen, -1},
    {116, id::kOptions, Kind::kShow, -1},
    {117, id::kOptions, Kind::kRun, RootGameTask::kStepWaitOptions},
    {118, id::kOptions, Kind::kHideEnd, -1},
    {120, id::kDate, Kind::kOpenFeed, -1},
    {121, id::kDate, Kind::kFeedShow, -1},
    {122, id::kDate, Kind::kFeed, -1},
    {123, id::kDate, Kind::kHideKeep, -1},
    {124, id::kDate, Kind::kHideEnd, -1},
    {125, id::kDate, Kind::kIdleTest, -1},
    {130, id::kName, Kind::kOpenFeed, -1},
    {131, id::kName, Kind::kFeedShow, -1},
    {132, id::kName, Kind::kFeed, -1},
    {133, id::kName, Kind::kHideKeep, -1},
    {134, id::kName, Kind::kHideEnd, -1},
    {135, id::kName, Kind::kIdleTest, -1},
    {140, id::kBody, Kind::kOpenFeed, -1},
    {141, id::kBody, Kind::kFeedShow, -1},
    {142, id::kBody, Kind::kFeed, -1},
    {143, id::kBody, Kind::kHideKeep, -1},
    {144, id::kBody, Kind::kHideEnd, -1},
    {145, id::kBody, Kind::kIdleTest, -1},
    {150, id::kStatus, Kind::kOpen, -1},
    {151, id::kStatus, Kind::kShow, -1},
    {152, id::kStatus, Kind::kAnimate, -1},
    {153, id::kStatus, Kind::kHideKeep, -1},
    {154, id::kStatus, Kind::kHideEnd, -1},
    {155, id::kStatus, Kind::kIdleTest, -1},
    {160, id::kSchedule, Kind::kOpen, -1},
    {161, id::kSchedule, Kind::kShow, -1},
    {162, id::kSchedule, Kind::kRun, RootGameTask::kStepWaitSchedule},
    {163, id::kSchedule, Kind::kScheduleHide, RootGameTask::kStepWaitScheduleEnd},
    {164, id::kSchedule, Kind::kIdleTest, -1},
    {170, id::kMap, Kind::kOpen, -1},
    {171, id::kMap, Kind::kShow, -1},
    {172, id::kMap, Kind::kRun, RootGameTask::kStepWaitMap},
    {173, id::kMap, Kind::kHideKeep, -1},
    {174, id::kMap, Kind::kHideEnd, -1},
    {180, id::kShop, Kind::kOpen, -1},
    {181, id::kShop, Kind::kShow, -1},
    {182, id::kShop, Kind::kRun, RootGameTask::kStepWaitShop},
    {183, id::kShop, Kind::kHideKeep, -1},
    {184, id::kShop, Kind::kHideEnd, -1},
    {185, id::kShop, Kind::kIdleTest, -1},
    {186, id::kShop, Kind::kListReset, -1},
    {200, id::kEntry, Kind::kOpen, -1},
    {201, id::kEntry, Kind::kShow, -1},
    {202, id::kEntry, Kind::kRun, RootGameTask::kStepWaitEntry},
    {203, id::kEntry, Kind::kHideEnd, -1},
    {210, id::kCommandMenu, Kind::kOpen, -1},
    {211, id::kCommandMenu, Kind::kShow, -1},
    {212, id::kCommandMenu, Kind::kRun, RootGameTask::kStepWaitCommandMenu},
    {213, id::kCommandMenu, Kind::kHideKeep, -1},
    {214, id::kCommandMenu, Kind::kHideEnd, -1},
    {215, id::kCommandMenu, Kind::kIdleTest, -1},
    {216, id::kCommandMenu, Kind::kSetCursor, -1},
    {220, id::kSaveLoad, Kind::kOpen, -1},
    {221, id::kSaveLoad, Kind::kShow, -1},
    {222, id::kSaveLoad, Kind::kRun, RootGameTask::kStepWaitSaveLoad},
    {223, id::kSaveLoad, Kind::kHideKeep, -1},
    {224, id::kSaveLoad, Kind::kHideEnd, -1},
    {225, id::kSaveLoad, Kind::kIdleTest, -1},
    {226, id::kSaveLoad, Kind::kNothing, -1},
    {227, id::kSaveLoad, Kind::kNothing, -1},
    {240, id::kMoney, Kind::kOpen, -1},
    {241, id::kMoney, Kind::kShow, -1},
    {242, id::kMoney, Kind::kAnimate, -1},
    {243, id::kMoney, Kind::kHideKeep, -1},
    {244, id::kMoney, Kind::kHideEnd, -1},
    {245, id::kMoney, Kind::kIdleTest, -1},
    {250, id::kAlbum, Kind::kOpen, -1},
    {251, id::kAlbum, Kind::kShow, -1},
    {252, id::kAlbum, Kind::kRun, RootGameTask::kStepWaitAlbum},
    {253, id::kAlbum, Kind::kHideEnd, -1},
    {260, id::kBattleStatus, Kind::kOpen, -1},
    {261, id::kBattleStatus, Kind::kShow, -1},
    {262, id::kBattleStatus, Kind::kAnimate, -1},
    {263, id::kBattleStatus, Kind::kHideKeep, -1},
    {264, id::kBattleStatus, Kind::kHideEnd, -1},
    {265, id::kBattleStatus, Kind::kIdleTest, -1},
    {270, id::kTournament, Kind::kOpen, -1},
    {271, id::kTournament, Kind::kShow, -1},
    {272, id::kTournament, Kind::kAnimate, -1},
    {273, id::kTournament, Kind::kHideKeep, -1},
    {274, id::kTournament, Kind::kHideEnd, -1},
    {275, id::kTournament, Kind::kIdleTest, -1},
};

// The commands that need no window.
constexpr int32_t kMonthInformation = 100;
// These codes must stay clear of the window table, whose lowest code is 110: the dispatcher's
// switch tests them first, so a table row with the same code would never run.
constexpr int32_t kNextDay = 101;
constexpr int32_t kNoOperation = 102;
constexpr int32_t kApplyOptions = 103;
constexpr int32_t kShowAllImages = 104;
constexpr int32_t kAllImagesShown = 105;

// The warning code of a command that has waited long for a window nobody opened.
constexpr int32_t kWarningWindowNeverOpened = 0x1100;

// Keeps a month usable as a table index after subtracting 1: 0 becomes 1 and 13 becomes 12.
int32_t ClampMonth(int32_t month) {
    return std::clamp(month, 1, 12);
}

int32_t ReadInt(gMemory& memory, std::u16string_view name) {
    return memory.GetInt(name, 0);
}

// Stores the running month number and the whole years in it, so that both always come from the
// same date. The division drops the remainder: game month 11 gives year 0 and 12 gives year 1.
void WriteGameMonth(gMemory& memory, int32_t year, int32_t month) {
    const int32_t gameMonth = GameMonthOf(year, month);
    memory.SetInt(u"$GameM", gameMonth);
    memory.SetInt(u"$GameY", gameMonth / 12);
}

}  // namespace

// Returns a pointer into the constant table, valid for the whole run and not to be freed, or null
// for a code without a row. The search takes the first match, so codes must be unique.
const WindowCommand* FindWindowCommand(int32_t code) {
    const auto it = std::find_if(std::begin(kWindowCommands), std::end(kWindowCommands),
                                 [code](const WindowCommand& command) { return command.code == code; });
    return it == std::end(kWindowCommands) ? nullptr : &*it;
}

// The figures come out in the order of the name lists below, and the receiving window can tell
// them apart only by position. Windows other than date, name and body get an empty list.
std::vector<int32_t> ReadWindowFeed(gMemory& memory, int32_t windowId) {
    static constexpr std::u16string_view kDate[] = {u"$Year", u"$Month", u"$Day"};
    static constexpr std::u16string_view kName[] = {u"$Age", u"$Gold"};
    static constexpr std::u16string_view kBody[] = {u"$Policy", u"$Height", u"$Weight",
                                                    u"$Bust",   u"$Waist",  u"$Hip"};
    std::vector<int32_t> figures;
    const auto read = [&](const auto& names) {
        for (std::u16string_view name : names) figures.push_back(ReadInt(memory, name));
    };
    if (windowId == id::kDate) read(kDate);
    if (windowId == id::kName) read(kName);
    if (windowId == id::kBody) read(kBody);
    return figures;
}

// The table starts at January, so March to May give 0, June to August 1, September to November 2,
// and December to February 3. Clamping first keeps the index within 0 to 11.
int32_t SeasonOfMonth(int32_t month) {
    static constexpr int32_t kSeasons[12] = {3, 3, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3};
    return kSeasons[ClampMonth(month) - 1];
}

// Counts months from April 1440, which is month 0: 1440 * 12 + 4 = 17284. March 1441 gives 11 and
// April 1441 gives 12; earlier dates give negative numbers.
int32_t GameMonthOf(int32_t year, int32_t month) {
    return year * 12 + month - 17284;
}

void RunMonthInformation(gMemory& memory) {
    const int32_t year = ReadInt(memory, u"$Year");
    // A month outside 1-12 is taken as the nearest month, the same for every value written here.
    const int32_t month = ClampMonth(ReadInt(memory, u"$Month"));
    memory.SetInt(u"$MonthStartWeek", DayOfWeek(year, month, 1));
    memory.SetInt(u"$MonthDays", DaysInMonth(year, month));
    memory.SetInt(u"$Season", SeasonOfMonth(month));
    WriteGameMonth(memory, year, month);
}

// Moves the stored date on by one day, then derives the weekday and game month from the new date.
// The month length, its first weekday and the season are not refreshed here; RunMonthInformation
// writes those.
void RunNextDay(gMemory& memory) {
    int32_t year = ReadInt(memory, u"$Year");
    int32_t month = ReadInt(memory, u"$Month");
    int32_t day = ReadInt(memory, u"$Day");
    // Works on the three locals in place, so everything written below must come after this call to
    // describe the new day.
    NextDay(year, month, day);
    memory.SetInt(u"$Year", year);
    memory.SetInt(u"$Month", month);
    memory.SetInt(u"$Day", day);
    memory.SetInt(u"$Week", DayOfWeek(year, month, day));
    WriteGameMonth(memory, year, month);
}

// ---------------------------------------------------------------------------------------------
// RootGameTask's command runner

bool RootGameTask::DispatchGameCommand() {
    // A negative code means no command is pending, which counts as done.
    if (command_ < 0) return true;
    bool done = true;
    TEngineCore* engine = Engine();
    // Without an engine both pointers are null; the commands that need them then finish without
    // effect instead of holding up the script.
    gMemory* memory = engine != nullptr ? engine->GetMemory() : nullptr;
    TImgDispTable* images = engine != nullptr ? engine->GetImgDispTable() : nullptr;
    switch (command_) {
        case kMonthInformation:
            if (memory != nullptr) RunMonthInformation(*memory);
            break;
        case kNextDay:
            if (memory != nullptr) RunNextDay(*memory);
            break;
        case kNoOperation:
            break;
        case kApplyOptions:
            if (GameApplication* application = GetGameApplication()) application->ApplyOptions();
            break;
        case kShowAllImages:
            if (images != nullptr) images->SetAll();
            break;
        case kAllImagesShown:
            // The answer is 1 only when the whole table is set, otherwise 0. If the memory or the
            // table is absent, $RESULT keeps its former value.
            if (memory != nullptr && images != nullptr) memory->SetInt(u"$RESULT", images->AllSet() ? 1 : 0);
            break;
        default:
            // A code of no table is done with no effect.
            if (FindWindowCommand(command_) != nullptr) done = RunWindowCommand(command_);
            break;
    }
    // Clearing the code only on success is what makes a refused window command repeat: while it
    // stays set, the next call dispatches it again.
    if (done) command_ = -1;
    return done;
}

// Creates the window through the factory registered for its id and hands ownership to the task
// list. True means a new window was started under exactly that id; an id already in use, an id
// without a factory or a factory that returns null gives false.
bool RootGameTask::OpenWindow(int32_t windowId) {
    TTaskList* tasks = Tasks();
    // A task already under this id is left untouched, so opening twice neither replaces nor
    // restarts the window.
    if (tasks == nullptr || tasks->Find(windowId) != nullptr) return false;
    const auto factory = factories_.find(windowId);
    if (factory == factories_.end()) return false;
    std::unique_ptr<TGameWindow> window = factory->second(argument_);
    if (!window) return false;
    return tasks->AddStart(windowId, std::move(window), 0) == windowId;
}

// Reads the variables afresh on each call, so a retried feed carries the current values. Without
// script memory the window is offered an empty list. The result is the window's own answer, which
// decides whether a feed command is done.
bool RootGameTask::FeedWindow(TGameWindow& window, int32_t windowId) {
    TEngineCore* engine = Engine();
    gMemory* memory = engine != nullptr ? engine->GetMemory() : nullptr;
    return window.RequestFeed(memory != nullptr ? ReadWindowFeed(*memory, windowId) : std::vector<int32_t>{});
}

// Always returns false, which keeps the command pending until the window turns up.
bool RootGameTask::WaitForMissingWindow(int32_t windowId) {
    // The script waits as long as it takes; a wait this long means the script never opened the window,
    // which is worth one line.
    if (!missingWindowReported_ && ++missingWindowFrames_ >= kMissingWindowReportFrames) {
        missingWindowReported_ = true;
        const std::string line = "game command " + std::to_string(command_) + " has waited " +
                                 std::to_string(missingWindowFrames_) + " frames for window " +
                                 std::to_string(windowId) + ", which is not open";
        if (TEngineCore* engine = Engine())
            engine->Warning(kWarningWindowNeverOpened, platform::Utf8ToUtf16(line));
        else
            std::fprintf(stderr, "warning: %s\n", line.c_str());
    }
    return false;
}

// The code must have a row in the window table, since the lookup is dereferenced unchecked;
// DispatchGameCommand tests for that first. The result tells whether the command is done, false
// meaning it is to be tried again.
bool RootGameTask::RunWindowCommand(int32_t code) {
    const WindowCommand& command = *FindWindowCommand(code);
    switch (command.kind) {
        case Kind::kOpen:
        case Kind::kOpenFeed:
            // Opening is handled before the window lookup because the window need not exist yet.
            // Only a newly created window is fed here, and the command is done even if the opening
            // or the feed fails.
            if (OpenWindow(command.windowId) && command.kind == Kind::kOpenFeed)
                FeedWindow(*FindWindow(command.windowId), command.windowId);
            return true;
        case Kind::kNothing:
            return true;
        default:
            break;
    }
    TGameWindow* window = FindWindow(command.windowId);
    // Requests that need a window to act on wait for it. Hiding, idle tests, list resets and
    // cursor moves have nothing left to do without one and count as done, so code 125 passes at
    // once when the date window is closed.
    if (window == nullptr) {
        switch (command.kind) {
            case Kind::kShow:
            case Kind::kFeedShow:
            case Kind::kFeed:
            case Kind::kAnimate:
            case Kind::kRun:
                return WaitForMissingWindow(command.windowId);
            default:
                return true;
        }
    }
    switch (command.kind) {
        case Kind::kShow:
            return window->RequestShow(argument_);
        case Kind::kFeedShow:
            // The show is requested only after the feed was accepted. If the feed succeeds but the
            // show is refused, the next try feeds the window again.
            return FeedWindow(*window, command.windowId) && window->RequestShow(argument_);
        case Kind::kFeed:
            return FeedWindow(*window, command.windowId);
        case Kind::kAnimate:
            return window->RequestAnimate();
        case Kind::kRun:
            // The wait step is entered only once the window has accepted the run; a refusal leaves
            // the step alone and the command pending. Code 112, for example, then moves the task
            // to kStepWaitTitleMenu.
            if (!window->RequestRun()) return false;
            SetStep(command.waitStep, 0);
            return true;
        case Kind::kHideKeep:
        case Kind::kHideEnd:
            // The flag separates the two hides: code 123 passes false and code 124 passes true to
            // the same date window.
            return window->RequestHide(command.kind == Kind::kHideEnd);
        case Kind::kIdleTest:
            // The test writes no variable: a busy window keeps the command pending, so the command
            // acts as a wait until the window is idle.
            return window->IsIdle();
        case Kind::kScheduleHide:
            // Done either way; only a schedule that took the hide is waited for.
            if (window->RequestHide(true)) SetStep(command.waitStep, 0);
            return true;
        case Kind::kListReset:
            window->ResetList();
            return true;
        case Kind::kSetCursor:
            window->SetCursor(argument_);
            return true;
        default:
            return true;
    }
}
