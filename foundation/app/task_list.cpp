/*
 * Keeps tasks in a table ordered by id and runs them frame by frame. RunFrame visits them in that
 * order, starts new ones, ends and deletes those marked for killing, and updates and draws the
 * rest. Kill, KillAll and KillAllBut only set the mark, so the task lives on until its next visit.
 * Tasks removed directly during a frame wait in retired_ until the outermost frame is over,
 * because their code may still be running. TTimedTaskList adds the frame clock and the list of
 * live application objects.
 */
#include "foundation/app/task_list.h"

#include <utility>

// ---------------------------------------------------------------------------------------------
// TTask

TTask::~TTask() {
    state_ = kFinished;
}

// A negative step means the next one: from step 3, SetStep(-1, 0) gives 4. The substep is stored
// as given, and the third level restarts at 0.
int TTask::SetStep(int step, int substep) {
    substep_ = substep;
    subSubstep_ = 0;
    step_ = step < 0 ? step_ + 1 : step;
    return step_;
}

int TTask::SetSubstep(int substep, int subSubstep) {
    subSubstep_ = subSubstep;
    substep_ = substep < 0 ? substep_ + 1 : substep;
    return substep_;
}

int TTask::SetSubSubstep(int value) {
    subSubstep_ = value < 0 ? subSubstep_ + 1 : value;
    return subSubstep_;
}

// Switches only between running and paused. A new task or one marked for killing keeps its state,
// so pausing cannot cancel a kill. Answers the state before the call.
int TTask::Pause(bool pause) {
    const int before = state_;
    if (pause && state_ == kRunning) state_ = kPaused;
    if (!pause && state_ == kPaused) state_ = kRunning;
    return before;
}

// Only marks the task, so Update may carry on after this call. Does nothing before the task was
// added to a list.
void TTask::KillSelf() {
    if (owner_) owner_->Kill(id_);
}

// ---------------------------------------------------------------------------------------------
// TTaskList

TTaskList::~TTaskList() {
    TTaskList::KillAllAndClear();
    retired_.clear();
}

TTask* TTaskList::Find(int id) const {
    const auto it = table_.find(id);
    return it == table_.end() ? nullptr : it->second.get();
}

void TTaskList::Retire(std::unique_ptr<TTask> task) {
    if (!task) return;
    // During a frame the task may be the one whose Update is on the call stack; deleting it now
    // would pull the object away from under its own code.
    if (frameDepth_ > 0) {
        retired_.push_back(std::move(task));
        return;
    }
    task.reset();
}

void TTaskList::FlushRetired() {
    // Deleting a task may retire further tasks (a destructor that kills others); take the list first.
    while (!retired_.empty()) {
        std::vector<std::unique_ptr<TTask>> batch;
        batch.swap(retired_);
        batch.clear();
    }
}

void TTaskList::KillAllAndClear() {
    Table ending;
    // The table is emptied first, so an End method finds no other tasks, and a task it adds goes
    // into the fresh table and survives this call.
    ending.swap(table_);
    for (auto& [id, task] : ending) {
        if (!task) continue;
        task->End();
        Retire(std::move(task));
    }
}

// Picks the lowest free id of the automatic range, or -1 when it is full. With a first id of 128
// and a count of 128, the range is 128 to 255.
int TTaskList::FreeAutoId() const {
    for (int i = 0; i < autoIdCount_; ++i) {
        if (!Find(firstAutoId_ + i)) return firstAutoId_ + i;
    }
    return -1;
}

int TTaskList::Add(int id, std::unique_ptr<TTask>&& task, int step) {
    if (!task) return -1;
    task->owner_ = this;
    task->id_ = id;
    task->state_ = TTask::kNew;
    task->SetStep(step, 0);
    std::unique_ptr<TTask>& slot = table_[id];
    // The new task takes the slot before the old one is ended, so the old End already finds its
    // successor under this id.
    std::unique_ptr<TTask> previous = std::exchange(slot, std::move(task));
    if (previous) {
        previous->End();
        Retire(std::move(previous));
    }
    return id;
}

int TTaskList::AddStart(int id, std::unique_ptr<TTask>&& task, int step) {
    if (Add(id, std::move(task), step) < 0) return -1;
    // Looked up again because the End of a replaced task may have removed or marked the new one;
    // Start runs only if it is still new.
    TTask* added = Find(id);
    if (added && added->state_ == TTask::kNew) {
        added->Start();
        // A task that asked for its own end in Start keeps that request.
        if (added->state_ == TTask::kNew) added->state_ = TTask::kRunning;
    }
    return id;
}

int TTaskList::AddAuto(std::unique_ptr<TTask>&& task, int step) {
    if (!task) return -1;
    const int id = FreeAutoId();
    // The task has not been moved yet, so the caller still owns it when no id is free.
    if (id < 0) return -1;
    return Add(id, std::move(task), step);
}

int TTaskList::AddAutoStart(std::unique_ptr<TTask>&& task, int step) {
    if (!task) return -1;
    const int id = FreeAutoId();
    if (id < 0) return -1;
    return AddStart(id, std::move(task), step);
}

TTask* TTaskList::Kill(int id) {
    TTask* task = Find(id);
    if (task) task->state_ = TTask::kKillRequested;
    return task;
}

void TTaskList::KillAll() {
    for (auto& [id, task] : table_) {
        if (task) task->state_ = TTask::kKillRequested;
    }
}

void TTaskList::KillAllBut(int id) {
    for (auto& [key, task] : table_) {
        if (task && task->GetId() != id) task->state_ = TTask::kKillRequested;
    }
}

// Answers whether any visited task was not a background one: 3 visited with 2 in the background
// gives true, 2 with 2 or an empty table gives false.
bool TTaskList::RunFrame() {
    // Keeps the depth right when a task's Update throws (a TError unwinds to the shell).
    struct FrameScope {
        TTaskList& list;
        ~FrameScope() {
            if (--list.frameDepth_ == 0) list.FlushRetired();
        }
    } scope{*this};
    // A task may run a nested frame from its Update; the depth makes only the outermost one delete
    // the retired tasks.
    ++frameDepth_;
    int count = 0;
    int background = 0;
    // The next entry is looked up by id after each visit, so tasks may add, replace or clear entries
    // from their own Update; a task added behind the current id runs in this frame, one added before
    // it in the next, and none twice.
    auto it = table_.begin();
    while (it != table_.end()) {
        const int id = it->first;
        TTask* task = it->second.get();
        if (!task) {
            table_.erase(it);
        } else if (task->state_ == TTask::kKillRequested) {
            // Taken out of the table before End, so that End may add a successor under the same
            // id. That one is first visited in the next frame.
            std::unique_ptr<TTask> owned = std::move(it->second);
            table_.erase(it);
            owned->End();
            owned.reset();
        } else {
            if (task->state_ == TTask::kNew) {
                task->Start();
                if (task->state_ == TTask::kNew) task->state_ = TTask::kRunning;
            }
            ++count;
            if (task->IsBackground()) ++background;
            // A paused task is neither updated nor drawn but has been counted above, so it still
            // keeps the program alive. With updates disabled, drawing goes on.
            if (task->state_ != TTask::kPaused) {
                if (updateEnabled_) task->Update();
                task->Draw();
            }
        }
        it = table_.upper_bound(id);
    }
    return count > background;
}

// ---------------------------------------------------------------------------------------------
// TTimedTaskList

namespace {
// Live application objects, newest last; normally there is exactly one.
std::vector<TTimedTaskList*>& LiveApplications() {
    static std::vector<TTimedTaskList*> live;
    return live;
}
}  // namespace

TTimedTaskList::TTimedTaskList() : TTaskList(128, 128) {
    LiveApplications().push_back(this);
}

// Runs before the base destructor ends the remaining tasks, so their End no longer gets this
// object from GetApplication.
TTimedTaskList::~TTimedTaskList() {
    std::erase(LiveApplications(), this);
}

TTimedTaskList* TTimedTaskList::GetApplication() {
    const auto& live = LiveApplications();
    return live.empty() ? nullptr : live.back();
}

bool TTimedTaskList::ResetClock() {
    frameTime_ = CurrentTime();
    frameCounter_ = 0;
    stopped_ = false;
    return true;
}

bool TTimedTaskList::RunFrame() {
    // The clock is read once, before the tasks, so they share one frame time however long each
    // takes.
    frameTime_ = CurrentTime();
    ++frameCounter_;
    const bool alive = TTaskList::RunFrame();
    if (!alive) stopped_ = true;
    return alive;
}
