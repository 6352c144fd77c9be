#pragma once
// Dwarf: the base of the per-frame tasks of the script engine (text output, click waits, menus,
// fades, waits, screen transitions, the message-window buttons). A Dwarf may be bound to the script
// thread it blocks; its flags and its run rule live here. The game-state core keeps the list of
// running Dwarfs (script/engine/dwarf.h) and runs each once per pass of its frame loop; a Dwarf that
// blocks its thread makes the thread skip its next step after every update, so a script waits for a
// click, a fade or an effect without a waiting instruction of its own.

#include <cstdint>
#include <functional>

class TStateArchive;
class Thread;

class Dwarf {
  public:
    Dwarf() = default;
    virtual ~Dwarf();
    Dwarf(const Dwarf&) = delete;
    Dwarf& operator=(const Dwarf&) = delete;

    // Section "Dwarf": "ThreadNo" (the thread's No or -1; loading binds the thread of that number
    // through the installed thread lookup, null when there is none) and "Flag" (the five flags as
    // bits 0-4).
    virtual void Serialize(TStateArchive& archive);
    virtual void SetThread(Thread* thread) { thread_ = thread; }
    virtual Thread* GetThread() const { return thread_; }
    // The code under which the Dwarf is saved and made again.
    virtual int32_t JobCode() const = 0;
    // Never saved in the Dwarf list.
    virtual bool Transient() const = 0;
    // One of gCore's own Dwarfs: the list saves only its JobCode, gCore keeps its state.
    virtual bool CoreOwned() const = 0;
    virtual bool BlocksThread() const { return blocksThread_; }
    virtual bool StartPending() const { return startPending_; }
    virtual bool Held() const { return held_; }
    virtual bool Finished() const { return finished_; }
    virtual bool DeleteWhenFinished() const { return deleteWhenFinished_; }
    virtual void ClearHeld() { held_ = false; }
    // One step: nothing while Finished or Held (true); OnStart on the first step, then OnUpdate,
    // whose answer is returned. A blocking Dwarf then sets its thread's Skip, also in the update in
    // which it finishes, so the thread resumes one pass after its Dwarf ended.
    virtual bool Run();
    virtual void OnStart() = 0;
    virtual bool OnUpdate() = 0;
    // Ends the work at once and sets Finished.
    virtual void Finish() = 0;

  protected:
    // Back to the construction state (no thread, default flags), for reused Dwarfs.
    void ResetDwarf();

    Thread* thread_ = nullptr;
    bool blocksThread_ = true;
    bool startPending_ = true;
    bool held_ = false;
    bool finished_ = false;
    bool deleteWhenFinished_ = true;
};

// The thread of a saved thread number, for Dwarfs being loaded. The game-state core installs its
// lookup while it exists (an empty function removes it); without one loaded Dwarfs get no thread.
using TDwarfThreadLookup = std::function<Thread*(int32_t number)>;
void SetDwarfThreadLookup(TDwarfThreadLookup lookup);
