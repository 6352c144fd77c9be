#pragma once
// The game-state core's Dwarfs (the base class is script/vm/dwarf.h; the screen transitions derive
// from graphics/stage/graphic_dwarf.h):
//   SeFadeDwarf: gCore's per-channel sound-effect fade (one per channel, reused).
//   TDwarfList:  gCore's list of running Dwarfs and the factory that makes a Dwarf from the code it
//                was saved under (its JobCode).

#include <cstdint>
#include <memory>
#include <vector>

#include "script/vm/dwarf.h"

class TStateArchive;
class Thread;
class gCore;

// The fade of one sound-effect channel (0-254; 255 is the voice channel). gCore owns one per
// channel; its JobCode is 257 + channel. Until the fade itself exists it finishes at its first
// update.
class SeFadeDwarf : public Dwarf {
  public:
    static constexpr int32_t kJobCodeBase = 257;
    static constexpr int32_t kDefaultTime = 1000;

    explicit SeFadeDwarf(int32_t channel);

    int32_t Channel() const { return channel_; }
    int32_t JobCode() const override { return kJobCodeBase + channel_; }
    bool Transient() const override { return false; }
    bool CoreOwned() const override { return true; }
    void OnStart() override {}
    bool OnUpdate() override;
    // Not blocking, finished.
    void Finish() override;
    // Back to its idle state: no thread, finished, the other flags 0, DefTime 1000.
    virtual void Reset();
    // The fade time the sound commands use when the script gives none.
    int32_t GetDefTime() const { return defTime_; }
    void SetDefTime(int32_t ms) { defTime_ = ms; }
    // Differs from the idle state of Reset: only such a fade is saved in gCore's section.
    bool IsActive() const;
    // Section "SeFadeDwarf": the "Dwarf" section, "DefTime" (compact int); while running also
    // "Type", "Vol", "VolStart", "VolTarget", "Time" (16-bit) and "NowTime" (the elapsed time as a
    // compact int; loading puts StartTime that far back on the game clock).
    void Serialize(TStateArchive& archive) override;

  private:
    int32_t channel_;
    int32_t defTime_ = kDefaultTime;
    int32_t type_ = 0;
    int32_t vol_ = 0;
    int32_t volStart_ = 0;
    int32_t volTarget_ = 0;
    uint32_t startTime_ = 0;
    int32_t time_ = 0;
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
