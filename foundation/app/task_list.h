#pragma once
// Per-frame tasks. A task lives in an id-keyed task list; each frame the list starts new tasks, ends
// and deletes the ones whose end was requested, and updates and draws the others. The application
// object is the process's one TTimedTaskList.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class TTaskList;

class TTask {
  public:
    enum State : int {
        kEmpty = 0,
        kNew = 1,
        kRunning = 2,
        kKillRequested = 3,
        kFinished = 4,
        kPaused = 5,
    };
    // Flag bit 0: a background task, which does not keep the frame loop running.
    static constexpr uint32_t kBackground = 0x1;

    explicit TTask(int initialStep = 0) : step_(initialStep) {}
    virtual ~TTask();
    TTask(const TTask&) = delete;
    TTask& operator=(const TTask&) = delete;

    virtual TTaskList* GetOwner() const { return owner_; }
    virtual int GetId() const { return id_; }
    virtual uint32_t GetFlags() const { return flags_; }
    virtual bool IsBackground() const { return (flags_ & kBackground) != 0; }
    virtual int GetState() const { return state_; }
    virtual bool IsEnding() const { return state_ == kKillRequested || IsFinished(); }
    virtual bool IsFinished() const { return state_ == kFinished; }
    virtual bool IsPaused() const { return state_ == kPaused; }
    virtual void SetFlags(uint32_t flags) { flags_ = flags; }

    virtual int GetStep() const { return step_; }
    virtual int GetSubstep() const { return substep_; }
    virtual int GetSubSubstep() const { return subSubstep_; }
    // A negative value advances by one instead of setting.
    virtual int SetStep(int step, int substep);
    virtual int SetSubstep(int substep, int subSubstep);
    virtual int SetSubSubstep(int value);

    // Returns the state before the call; only running <-> paused changes.
    virtual int Pause(bool pause);
    virtual int Resume() { return Pause(false); }
    virtual void KillSelf();

    // Called once when the task first runs; the result is not used.
    virtual bool Start() { return true; }
    // Called once before the list deletes the task.
    virtual void End() { state_ = kFinished; }
    virtual void Update() = 0;
    virtual void Draw() {}

  private:
    friend class TTaskList;

    TTaskList* owner_ = nullptr;
    int id_ = 0;
    uint32_t flags_ = 0;
    int state_ = kEmpty;
    int step_ = 0;
    int substep_ = 0;
    int subSubstep_ = 0;
};

class TTaskList {
  public:
    using Table = std::map<int, std::unique_ptr<TTask>>;

    TTaskList(int firstAutoId, int autoIdCount) : firstAutoId_(firstAutoId), autoIdCount_(autoIdCount) {}
    virtual ~TTaskList();
    TTaskList(const TTaskList&) = delete;
    TTaskList& operator=(const TTaskList&) = delete;

    // The table is visited in ascending id order.
    virtual const Table& GetTable() const { return table_; }
    virtual int GetCount() const { return static_cast<int>(table_.size()); }
    virtual TTask* Find(int id) const;
    virtual bool IsUpdateEnabled() const { return updateEnabled_; }
    virtual void SetUpdateEnabled(bool enabled) { updateEnabled_ = enabled; }
    virtual bool ResetClock() { return true; }
    // Ends and deletes every task, started or not, and empties the table.
    virtual void KillAllAndClear();

    // Each returns the id used, or -1 (null task, or no free automatic id). The list takes the task
    // only on success; after -1 it is still in the caller's pointer. Adding under an id that holds a
    // task ends and deletes that task (it would otherwise be unreachable and never ended).
    virtual int AddAuto(std::unique_ptr<TTask>&& task, int step);
    virtual int Add(int id, std::unique_ptr<TTask>&& task, int step);
    virtual int AddAutoStart(std::unique_ptr<TTask>&& task, int step);
    virtual int AddStart(int id, std::unique_ptr<TTask>&& task, int step);

    // Requests the end of the task under id; it is ended and deleted by the next frame that reaches it.
    virtual TTask* Kill(int id);
    virtual void KillAll();
    virtual void KillAllBut(int id);

    // Runs one frame of every task; false when no live task other than background tasks is left.
    virtual bool RunFrame();

  private:
    int FreeAutoId() const;
    // Deletes a task that has been ended; while a frame runs the deletion waits until the frame is
    // over, because the task may be the one whose Update is on the stack.
    void Retire(std::unique_ptr<TTask> task);
    void FlushRetired();

    Table table_;
    int firstAutoId_;
    int autoIdCount_;
    bool updateEnabled_ = true;
    int frameDepth_ = 0;
    std::vector<std::unique_ptr<TTask>> retired_;
};

class TTimedTaskList : public TTaskList {
  public:
    // Becomes the process-wide application object.
    TTimedTaskList();
    ~TTimedTaskList() override;

    // The process-wide application object: the most recently constructed one still alive.
    static TTimedTaskList* GetApplication();

    bool ResetClock() override;
    bool RunFrame() override;
    virtual uint32_t GetFrameTime() const { return frameTime_; }
    // The application's clock in milliseconds (timeGetTime for the engine).
    virtual uint32_t CurrentTime() = 0;

    int GetFrameCounter() const { return frameCounter_; }
    bool IsStopped() const { return stopped_; }

  private:
    int frameCounter_ = 0;
    uint32_t frameTime_ = 0;
    bool stopped_ = false;
};
