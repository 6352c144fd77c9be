#pragma once
// The root game task: the one task that runs the script engine, under id 0 of the application's task
// list from program start to exit. Each frame it first finishes the game command the script handed
// over through the script hook (script command 0xE000), then lets the engine run the script for one
// frame, or, while a game window owns the player's input, waits for that window and copies its result
// into the script's variables. The engine core knows nothing of game commands and the game windows know
// nothing of the script thread; this task joins them.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "foundation/app/task_list.h"
#include "game/ui/game_window.h"

class TEngineCore;

class RootGameTask : public TTask {
  public:
    static constexpr int kTaskId = 0;
    // The hook code that carries a game command.
    static constexpr int32_t kGameCommandHook = 99;

    // The task's steps: starting and running the script, and one wait per window whose input the
    // script started.
    enum Step : int {
        kStepStartScript = 0,
        kStepRunScript = 1,
        kStepWaitCommandMenu = 2,
        kStepWaitSchedule = 3,
        kStepWaitScheduleEnd = 4,
        kStepWaitMap = 5,
        kStepWaitShop = 6,
        kStepWaitEntry = 7,
        kStepWaitTitleMenu = 8,
        kStepWaitOptions = 9,
        kStepWaitAlbum = 10,
        kStepWaitSaveLoad = 11,
    };

    // Makes a game window; given the open command's argument (the album's construction flag).
    using WindowFactory = std::function<std::unique_ptr<TGameWindow>(int32_t argument)>;

    // Frames a command may wait for a window that was never opened before the wait is reported.
    static constexpr int32_t kMissingWindowReportFrames = 600;

    // The engine is the process's engine core (GetEngineCore) unless one is given.
    explicit RootGameTask(TEngineCore* engine = nullptr);
    ~RootGameTask() override;

    // No command pending.
    bool Start() override;
    // Resets the engine, then ends.
    void End() override;
    void Update() override;
    // From step 1 on, joins the engine core to the screen's layers for this frame.
    void Draw() override;

    // The script hook. Code 99 stores record[0] as the pending command, record[1] and record[2] as its
    // two arguments, and asks gCore to end the script's turn after the current step; other codes are
    // ignored. Always 0.
    int OnScriptHook(int32_t code, int32_t count, const int32_t* record);

    // Runs the pending game command once: true when none was pending or it is done (none is pending
    // then), false while it stays pending. A program with commands of its own runs them here and
    // hands the others to this one.
    virtual bool DispatchGameCommand();

    int32_t GetPendingCommand() const { return command_; }
    int32_t GetArgument() const { return argument_; }
    int32_t GetArgument2() const { return argument2_; }
    // The script is over: its main thread ended or it asked to exit, and it is not run again.
    bool IsScriptOver() const { return GetStep() == kStepRunScript && GetSubstep() == 1; }
    // The script could not be started (its error was shown).
    bool ScriptStartFailed() const { return startFailed_; }

    // The table the open commands create their windows through; a window id without a factory is
    // opened as nothing.
    void SetWindowFactory(int32_t windowId, WindowFactory factory);

  protected:
    TEngineCore* Engine() const;
    TTaskList* Tasks() const;
    TGameWindow* FindWindow(int32_t windowId) const;
    // The pending command is done: none is pending any more.
    void ClearPendingCommand() { command_ = -1; }
    // Pending on a window that does not exist: counts the frames and reports the wait once.
    bool WaitForMissingWindow(int32_t windowId);
    // The wait steps: one frame passes, then the watched window must be idle.
    bool WindowIdleAfterDelay(int32_t windowId);
    // The frame's work of the current step, after the command runner let the script's side go on. A
    // program with wait steps of its own handles them and hands the others to this one.
    virtual void UpdateStep();
    // Creates the window of the id through its factory and starts it, unless the id is taken; true
    // when it made one.
    bool OpenWindow(int32_t windowId);

  private:
    // One command of a window (open, show, run, hide, idle test...); true when done.
    bool RunWindowCommand(int32_t code);
    bool FeedWindow(TGameWindow& window, int32_t windowId);

    TEngineCore* engine_ = nullptr;
    int32_t command_ = -1;
    int32_t argument_ = 0;
    int32_t argument2_ = 0;
    // Frames the pending command has waited for a missing window, and whether that was reported.
    int32_t missingWindowFrames_ = 0;
    bool missingWindowReported_ = false;
    bool startFailed_ = false;
    std::map<int32_t, WindowFactory> factories_;
};
