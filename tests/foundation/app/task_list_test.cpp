/*
 * Drives a timed task list by hand, one RunFrame at a time, and checks the life of its tasks from
 * being added to being deleted. Probe tasks write their calls into a Log shared with the test, so
 * the order of entries shows when each task starts, updates, draws, ends and is deleted. A hook
 * called from Update lets a test change the list in the middle of a frame. TestApplication takes
 * the time from a plain field, so the clock moves only when a test sets it.
 */
#include "foundation/app/task_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// A task that records its calls as "<name>.<call>" and can run a hook from its Update.
class Probe : public TTask {
  public:
    Probe(Log& log, std::string name, int step = 0) : TTask(step), log_(log), name_(std::move(name)) {}
    // Deletion is logged apart from End, since the two can happen at different moments. The Log
    // must outlive the task, so the tests declare it before the list, which may still delete tasks
    // in its destructor.
    ~Probe() override { log_.push_back(name_ + ".delete"); }
    bool Start() override {
        log_.push_back(name_ + ".start");
        return true;
    }
    void End() override {
        log_.push_back(name_ + ".end");
        TTask::End();
    }
    void Update() override {
        log_.push_back(name_ + ".update");
        // Calling an empty std::function would throw, and probes without a hook are the usual
        // case.
        if (onUpdate) onUpdate();
    }
    void Draw() override { log_.push_back(name_ + ".draw"); }

    std::function<void()> onUpdate;

  private:
    Log& log_;
    std::string name_;
};

class TestApplication : public TTimedTaskList {
  public:
    uint32_t CurrentTime() override { return now; }
    uint32_t now = 1000;
};

std::unique_ptr<TTask> MakeProbe(Log& log, const std::string& name) {
    return std::make_unique<Probe>(log, name);
}

TEST(TaskList, AutomaticIdsStartAt128AndRunOut) {
    Log log;
    TestApplication app;
    EXPECT_EQ(app.AddAuto(MakeProbe(log, "a"), 0), 128);
    EXPECT_EQ(app.AddAuto(MakeProbe(log, "b"), 0), 129);
    EXPECT_EQ(app.Add(130, MakeProbe(log, "c"), 0), 130);
    // Kill alone does not free the id; the task stays in the list until the next frame ends and
    // deletes it.
    app.Kill(128);
    EXPECT_TRUE(app.RunFrame());
    // 128 is free again after its task was deleted; 129 and 130 are taken.
    EXPECT_EQ(app.AddAuto(MakeProbe(log, "d"), 0), 128);
    EXPECT_EQ(app.AddAuto(MakeProbe(log, "e"), 0), 131);
    // Automatic ids stop at 255. This fills 132 to 255, so with 128 to 131 in use the next request
    // has to fail.
    for (int id = 132; id < 256; ++id) ASSERT_EQ(app.AddAuto(MakeProbe(log, "x"), 0), id);
    std::unique_ptr<TTask> refused = MakeProbe(log, "refused");
    EXPECT_EQ(app.AddAuto(std::move(refused), 0), -1);
    EXPECT_NE(refused, nullptr);  // the caller keeps a task that was not added
    EXPECT_EQ(app.AddAutoStart(std::move(refused), 0), -1);
    EXPECT_NE(refused, nullptr);
    EXPECT_EQ(app.Add(5, nullptr, 0), -1);
    EXPECT_EQ(app.Kill(999), nullptr);
}

// Tasks run in ascending id order, not in the order they were added, and each one finishes its
// start, update and draw before the next begins. The step of 3 comes from Add, as the probe itself
// was built with 0.
TEST(TaskList, FrameOrderAndStates) {
    Log log;
    TestApplication app;
    app.Add(20, MakeProbe(log, "b"), 3);
    app.Add(10, MakeProbe(log, "a"), 0);
    EXPECT_EQ(app.Find(20)->GetState(), TTask::kNew);
    EXPECT_EQ(app.Find(20)->GetStep(), 3);
    EXPECT_EQ(app.Find(20)->GetOwner(), &app);
    EXPECT_TRUE(app.RunFrame());
    EXPECT_EQ(log, (Log{"a.start", "a.update", "a.draw", "b.start", "b.update", "b.draw"}));
    EXPECT_EQ(app.Find(10)->GetState(), TTask::kRunning);
    log.clear();
    app.RunFrame();
    EXPECT_EQ(log, (Log{"a.update", "a.draw", "b.update", "b.draw"}));
}

// Covers a running, a paused and a never started task: all three get End and are deleted in one
// frame, even the one whose Start was never called.
TEST(TaskList, KillAllThenRunFrameEndsEverythingWithoutUpdates) {
    Log log;
    TestApplication app;
    app.Add(1, MakeProbe(log, "a"), 0);
    app.Add(2, MakeProbe(log, "b"), 0);
    app.RunFrame();
    app.Find(2)->Pause(true);
    app.Add(3, MakeProbe(log, "new"), 0);
    log.clear();
    app.KillAll();
    EXPECT_FALSE(app.RunFrame());
    EXPECT_EQ(log, (Log{"a.end", "a.delete", "b.end", "b.delete", "new.end", "new.delete"}));
    EXPECT_EQ(app.GetCount(), 0);
    EXPECT_TRUE(app.IsStopped());
}

// KillSelf only marks the task, so the current frame still draws it and the pointer stays valid.
// The next frame deletes it, after which it must not be used.
TEST(TaskList, KilledInOwnUpdateIsDrawnOnceMore) {
    Log log;
    TestApplication app;
    auto probe = std::make_unique<Probe>(log, "a");
    Probe* a = probe.get();
    app.Add(1, std::move(probe), 0);
    a->onUpdate = [a] { a->KillSelf(); };
    app.RunFrame();
    EXPECT_EQ(log, (Log{"a.start", "a.update", "a.draw"}));
    EXPECT_EQ(a->GetState(), TTask::kKillRequested);
    EXPECT_TRUE(a->IsEnding());
    log.clear();
    EXPECT_FALSE(app.RunFrame());
    EXPECT_EQ(log, (Log{"a.end", "a.delete"}));
}

TEST(TaskList, UpdatesDisabledStillStartsAndDraws) {
    Log log;
    TestApplication app;
    app.Add(1, MakeProbe(log, "a"), 0);
    app.SetUpdateEnabled(false);
    app.RunFrame();
    EXPECT_EQ(log, (Log{"a.start", "a.draw"}));
    app.KillAllAndClear();
    EXPECT_FALSE(app.IsUpdateEnabled());  // KillAllAndClear leaves the flag alone
}

// Pause and Resume return the state the task had before the call, which is why Resume yields
// kPaused.
TEST(TaskList, PauseAndResume) {
    Log log;
    TestApplication app;
    app.Add(1, MakeProbe(log, "a"), 0);
    TTask* a = app.Find(1);
    EXPECT_EQ(a->Pause(true), TTask::kNew);  // a new task stays new
    EXPECT_EQ(a->GetState(), TTask::kNew);
    app.RunFrame();
    EXPECT_EQ(a->Pause(true), TTask::kRunning);
    EXPECT_TRUE(a->IsPaused());
    log.clear();
    EXPECT_TRUE(app.RunFrame());  // a paused task still counts as live
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(a->Resume(), TTask::kPaused);
    app.RunFrame();
    EXPECT_EQ(log, (Log{"a.update", "a.draw"}));
}

TEST(TaskList, TaskAddedDuringUpdateStartsExactlyOnce) {
    // The adding task has id 10 and another has 20, so the new one lands before both, between them
    // or behind both.
    for (const int newId : {5, 15, 50}) {
        Log log;
        TestApplication app;
        auto probe = std::make_unique<Probe>(log, "a");
        Probe* a = probe.get();
        app.Add(10, std::move(probe), 0);
        app.Add(20, MakeProbe(log, "c"), 0);
        bool added = false;
        a->onUpdate = [&] {
            // The hook runs in all three frames; without the flag each later call would replace b
            // with a fresh task and b.start would be counted again.
            if (!std::exchange(added, true)) app.Add(newId, MakeProbe(log, "b"), 0);
        };
        app.RunFrame();
        app.RunFrame();
        app.RunFrame();
        EXPECT_EQ(std::count(log.begin(), log.end(), "b.start"), 1) << newId;
        EXPECT_EQ(std::count(log.begin(), log.end(), "a.start"), 1) << newId;
        EXPECT_EQ(std::count(log.begin(), log.end(), "c.start"), 1) << newId;
        // Behind the adding task it runs in the same frame, before it in the next one.
        EXPECT_EQ(std::count(log.begin(), log.end(), "b.update"), newId > 10 ? 3 : 2) << newId;
    }
}

// RunFrame's result tells whether a foreground task is still live. The background task stays in
// the list although the result is false.
TEST(TaskList, BackgroundTasksDoNotKeepTheLoopRunning) {
    Log log;
    TestApplication app;
    EXPECT_FALSE(app.RunFrame());  // no tasks at all
    auto bg = MakeProbe(log, "bg");
    bg->SetFlags(TTask::kBackground);
    app.Add(1, std::move(bg), 0);
    EXPECT_FALSE(app.RunFrame());
    EXPECT_TRUE(app.Find(1)->IsBackground());
    app.Add(2, MakeProbe(log, "fg"), 0);
    EXPECT_TRUE(app.RunFrame());
    app.Kill(2);
    EXPECT_FALSE(app.RunFrame());
}

// Outside a frame the old task is ended and deleted within Add itself, before any RunFrame.
TEST(TaskList, AddingUnderALiveIdEndsAndDeletesTheOldTask) {
    Log log;
    TestApplication app;
    app.Add(7, MakeProbe(log, "old"), 0);
    app.RunFrame();
    log.clear();
    app.Add(7, MakeProbe(log, "new"), 0);
    EXPECT_EQ(log, (Log{"old.end", "old.delete"}));
    log.clear();
    app.RunFrame();
    EXPECT_EQ(log, (Log{"new.start", "new.update", "new.draw"}));
}

TEST(TaskList, TaskReplacingItselfDuringUpdateIsDeletedAfterTheFrame) {
    Log log;
    TestApplication app;
    auto probe = std::make_unique<Probe>(log, "old");
    Probe* old = probe.get();
    app.Add(7, std::move(probe), 0);
    // This function object belongs to the task being replaced, so deleting that task inside Add
    // would destroy the hook while it runs. End is called at once, but deletion waits for the end
    // of the frame, and the new task first starts in the next one.
    old->onUpdate = [&] {
        app.Add(7, MakeProbe(log, "new"), 0);
        log.push_back("still alive");  // the replaced task's Update keeps running safely
    };
    app.RunFrame();
    EXPECT_EQ(log, (Log{"old.start", "old.update", "old.end", "still alive", "old.draw", "old.delete"}));
    log.clear();
    app.RunFrame();
    EXPECT_EQ(log, (Log{"new.start", "new.update", "new.draw"}));
}

TEST(TaskList, KillAllAndClearEndsUnstartedTasksToo) {
    Log log;
    TestApplication app;
    app.Add(1, MakeProbe(log, "a"), 0);
    app.RunFrame();
    app.Add(2, MakeProbe(log, "b"), 0);
    log.clear();
    app.KillAllAndClear();
    EXPECT_EQ(log, (Log{"a.end", "a.delete", "b.end", "b.delete"}));
    EXPECT_EQ(app.GetCount(), 0);
}

// Start is called inside AddStart, so the following frame goes straight to the update and does not
// start the task again.
TEST(TaskList, AddStartStartsAtOnce) {
    Log log;
    TestApplication app;
    EXPECT_EQ(app.AddStart(3, MakeProbe(log, "a"), 0), 3);
    EXPECT_EQ(log, (Log{"a.start"}));
    EXPECT_EQ(app.Find(3)->GetState(), TTask::kRunning);
    EXPECT_EQ(app.AddAutoStart(MakeProbe(log, "b"), 0), 128);
    log.clear();
    app.RunFrame();
    EXPECT_EQ(log, (Log{"a.update", "a.draw", "b.update", "b.draw"}));
}

TEST(TaskList, KillAllButSparesOne) {
    Log log;
    TestApplication app;
    app.Add(1, MakeProbe(log, "a"), 0);
    app.Add(2, MakeProbe(log, "b"), 0);
    app.KillAllBut(2);
    app.RunFrame();
    EXPECT_EQ(app.Find(1), nullptr);
    EXPECT_NE(app.Find(2), nullptr);
}

TEST(TaskList, ThrowingUpdateLeavesTheListUsable) {
    Log log;
    TestApplication app;
    auto probe = std::make_unique<Probe>(log, "a");
    Probe* a = probe.get();
    app.Add(1, std::move(probe), 0);
    // The exception leaves RunFrame with a replaced task still waiting to be deleted. The
    // replacement was not started in that frame and runs normally in the next.
    a->onUpdate = [&] {
        app.Add(1, MakeProbe(log, "b"), 0);  // retires a until the frame is over
        throw 42;
    };
    EXPECT_THROW(app.RunFrame(), int);
    EXPECT_EQ(log.back(), "a.delete");  // the frame's cleanup still ran
    log.clear();
    app.RunFrame();
    EXPECT_EQ(log, (Log{"b.start", "b.update", "b.draw"}));
}

// A negative value means one more than the current count, whatever its size: -1 takes step 4 to 5,
// and -5 takes 1 to 2. Setting a level also sets the one below it from the second argument, and
// SetStep clears the lowest, so the 9 becomes 0.
TEST(TaskSteps, StepCounters) {
    Log log;
    Probe t(log, "t", 4);
    EXPECT_EQ(t.GetStep(), 4);
    t.SetSubSubstep(9);
    EXPECT_EQ(t.SetStep(-1, 2), 5);
    EXPECT_EQ(t.GetSubstep(), 2);
    EXPECT_EQ(t.GetSubSubstep(), 0);
    EXPECT_EQ(t.SetStep(1, 0), 1);
    EXPECT_EQ(t.SetSubstep(-1, 6), 1);
    EXPECT_EQ(t.GetSubSubstep(), 6);
    EXPECT_EQ(t.SetSubstep(8, 0), 8);
    EXPECT_EQ(t.SetSubSubstep(-1), 1);
    EXPECT_EQ(t.SetSubSubstep(-5), 2);
    EXPECT_EQ(t.SetSubSubstep(7), 7);
}

TEST(TimedTaskList, ClockAndApplicationPointer) {
    Log log;
    {
        TestApplication app;
        EXPECT_EQ(TTimedTaskList::GetApplication(), &app);
        app.Add(1, MakeProbe(log, "a"), 0);
        app.now = 2000;
        EXPECT_TRUE(app.RunFrame());
        EXPECT_EQ(app.GetFrameTime(), 2000u);
        EXPECT_EQ(app.GetFrameCounter(), 1);
        app.KillAll();
        app.now = 2016;
        EXPECT_FALSE(app.RunFrame());
        EXPECT_EQ(app.GetFrameCounter(), 2);
        EXPECT_TRUE(app.IsStopped());
        app.now = 3000;
        // ResetClock takes the current time as frame time, zeroes the counter and lifts the
        // stopped state that the frame after KillAll had left.
        EXPECT_TRUE(app.ResetClock());
        EXPECT_EQ(app.GetFrameTime(), 3000u);
        EXPECT_EQ(app.GetFrameCounter(), 0);
        EXPECT_FALSE(app.IsStopped());
        app.Add(2, MakeProbe(log, "left"), 0);
    }
    // The destructor ends and deletes what is left.
    EXPECT_EQ(log.back(), "left.delete");
    EXPECT_EQ(TTimedTaskList::GetApplication(), nullptr);
}

}  // namespace
