#pragma once
// Dwarfs: the per-frame tasks of the script engine (text output, click waits, menus, fades, waits,
// screen transitions, the message-window buttons).
//   Dwarf:       the base: the thread it may block, its flags and the run rule.
//   GrDwarf:     a Dwarf working on one sprite layer of gGraphic (the screen effects).
//   SeFadeDwarf: gCore's per-channel sound-effect fade (one per channel, reused).
//   TDwarfList:  gCore's list of running Dwarfs and the factory that makes a Dwarf from the code it
//                was saved under (its JobCode).
//
// gCore runs every listed Dwarf once per pass of its frame loop; a Dwarf that blocks its thread
// makes the thread skip its next step after every update, so a script waits for a click, a fade or
// an effect without a waiting instruction of its own.

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/display/layer_container.h"

class TStateArchive;
class Thread;
class gCore;

class Dwarf {
  public:
    Dwarf() = default;
    virtual ~Dwarf();
    Dwarf(const Dwarf&) = delete;
    Dwarf& operator=(const Dwarf&) = delete;

    // Section "Dwarf": "ThreadNo" (the thread's No or -1; loading binds gCore's thread of that slot,
    // null when there is none) and "Flag" (the five flags as bits 0-4).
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

class GrDwarf : public Dwarf {
  public:
    using Layer = TLayerContainer::Layer;

    GrDwarf() = default;
    ~GrDwarf() override;

    // Section "GrDwarf": the "Dwarf" section, then "Layer" (signed 16-bit): the layer's number in
    // gGraphic or -1. Loading: a negative value leaves Layer as it is, 0-255 takes gGraphic's sprite
    // layer of that number.
    void Serialize(TStateArchive& archive) override;
    virtual Layer* GetLayer() const { return layer_; }
    virtual bool SetLayer(Layer* layer) {
        layer_ = layer;
        return true;
    }
    // Puts the Dwarf's pictures into the layer list in the place of what it works on, drawn with
    // the opacity (0-255).
    virtual void AddToLayer(Layer& list, int32_t alpha) = 0;

  protected:
    // The sprite layer it works on (gGraphic's), or null.
    Layer* layer_ = nullptr;
};

// The fade of one sound-effect channel (0-254; 255 is the voice channel). gCore owns one per
// channel; its JobCode is 257 + channel. Until the fade itself exists it finishes at its first
// update.
class SeFadeDwarf : public Dwarf {
  public:
    static constexpr int32_t kJobCodeBase = 257;

    explicit SeFadeDwarf(int32_t channel);

    int32_t Channel() const { return channel_; }
    int32_t JobCode() const override { return kJobCodeBase + channel_; }
    bool Transient() const override { return false; }
    bool CoreOwned() const override { return true; }
    void OnStart() override {}
    bool OnUpdate() override;
    void Finish() override { finished_ = true; }
    // Back to its idle state (no thread, default flags) so that it can be started again.
    virtual void Reset();

  private:
    int32_t channel_;
};

// Makes a new Dwarf of one graphic JobCode; the caller owns it.
using TDwarfCreator = std::unique_ptr<Dwarf> (*)();

class TDwarfList {
  public:
    // JobCodes of the graphic Dwarfs that the screen effects register.
    static constexpr int32_t kZoomCode = 0x4000;
    static constexpr int32_t kBlendCode = 0x4002;
    static constexpr int32_t kSplitCode = 0x4003;
    static constexpr int32_t kEffectFirst = 0xC000;
    static constexpr int32_t kEffectLast = 0xC011;
    static constexpr int32_t kGraphicBit = 0x4000;
    // A save that names a Dwarf the factory cannot make.
    static constexpr int32_t kErrorUnknownDwarf = 0x100C;

    // The core answers its own Dwarfs (JobCodes 1-14 and 256-512); null answers none.
    explicit TDwarfList(gCore* core);
    virtual ~TDwarfList();
    TDwarfList(const TDwarfList&) = delete;
    TDwarfList& operator=(const TDwarfList&) = delete;

    // Installs (null: removes) the maker of a graphic JobCode: 0x4000, 0x4002, 0x4003 or
    // 0xC000-0xC011; false for any other code. Process-wide: the screen-effect library registers
    // its classes once at engine start.
    static bool RegisterCreator(int32_t code, TDwarfCreator creator);

    // The factory. New Dwarfs belong to the caller until they are added to the list; gCore's own
    // Dwarfs stay gCore's. Null for a code outside the table.
    virtual Dwarf* CreateWithThread(int32_t code, Thread* thread);
    virtual Dwarf* ByJobCode(int32_t code);
    virtual Dwarf* CreateGraphicWithThread(int32_t code, Thread* thread);
    // code OR 0xC000 must lie in 0xC000-0xC011; null otherwise or while the code has no maker.
    virtual Dwarf* CreateGraphicDwarf(int32_t code);
    // "JobCode" (compact int; 0 for null), then the Dwarf's own section unless it is gCore's.
    // Transient Dwarfs write nothing. True.
    virtual bool Save(TStateArchive& archive, Dwarf* dwarf);
    // Reads "JobCode": 0 is the end mark (null). Otherwise the Dwarf of that code, its own section
    // read unless it is gCore's. A code the factory cannot make raises TError 0x100C (nothing is
    // added and nothing leaks).
    virtual Dwarf* Load(TStateArchive& archive);

    // Clears Held on every listed graphic Dwarf (JobCode bit 0x4000), so parked effects start
    // together.
    void ReleaseHeld();

    // Appends the Dwarf (it runs in the walk in progress too). A Dwarf already listed is not
    // added again: it would run twice per pass and be deleted twice.
    void Add(Dwarf* dwarf);
    bool Contains(const Dwarf* dwarf) const;
    // The listed Dwarfs in the order they were added.
    std::vector<Dwarf*> Items() const;
    size_t Count() const;
    // Runs every listed Dwarf once; one that reports itself finished is unlinked at once (deleted
    // when it asks to be). Dwarfs added meanwhile run in the same walk.
    void RunAll();
    // Finish on every listed Dwarf except the given one.
    void FinishOthers(const Dwarf* keep);
    // Unlinks the Dwarfs that are not transient, deleting those that ask to be deleted.
    void RemoveNonTransient();
    // Deletes the non-transient Dwarfs that ask to be deleted and empties the list.
    void ReleaseAll();
    // A thread that is going away: the listed Dwarfs bound to it lose their link.
    void ForgetThread(const Thread* thread);

  private:
    // Unlinks entry i (deleting the Dwarf when asked and allowed); safe during a walk.
    void Unlink(size_t i, bool deleteIt);
    // Drops the entries unlinked during a walk.
    void Compact();

    gCore* core_;
    // Null entries were unlinked during the walk in progress.
    std::vector<Dwarf*> dwarfs_;
    bool walking_ = false;
};
