#pragma once
// The game-state core's Dwarfs (the base class is script/vm/dwarf.h; the screen transitions derive
// from graphics/stage/graphic_dwarf.h):
//   SeFadeDwarf: gCore's per-channel sound-effect fade (one per channel, reused; the fade itself is
//                TSoundFadeDwarf of script/ui/timed_dwarfs.h).
//   TDwarfList:  gCore's list of running Dwarfs and the factory that makes a Dwarf from the code it
//                was saved under (its JobCode).

#include <cstdint>
#include <memory>
#include <vector>

#include "script/ui/timed_dwarfs.h"
#include "script/vm/dwarf.h"

class TStateArchive;
class Thread;
class gCore;

// The fade of one sound-effect channel (0-254; 255 is the voice channel) of the audio manager. gCore
// owns one per channel, reused; its JobCode is 257 + channel, its section "SeFadeDwarf". A fade to a
// volume keeps the channel's volume before the fade as Vol; a fade-out's finish looks every 1 ms
// whether the channel stopped.
class SeFadeDwarf : public TSoundFadeDwarf {
  public:
    static constexpr int32_t kJobCodeBase = 257;

    explicit SeFadeDwarf(int32_t channel);

    int32_t Channel() const { return channel_; }
    int32_t JobCode() const override { return kJobCodeBase + channel_; }

  protected:
    std::u16string_view SectionName() const override { return u"SeFadeDwarf"; }
    // The channel of the audio manager (null without one).
    TSoundObject* Sound() const override;
    // The channel takes the name, loads the sound and plays it.
    void StartSound(std::u16string_view name, bool loop) override;
    void StopSound() override;
    uint32_t StopPollMs() const override { return 1; }
    int32_t FadeToVol(int32_t current, int32_t /*target*/) const override { return current; }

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
    // added and nothing leaks). A Dwarf made here is the list's once it is added: the list deletes
    // it when it leaves, also when its saved flags say it is not to be deleted (nobody else holds it).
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
    // The Dwarfs Load made that are not deleted yet.
    std::vector<const Dwarf*> loaded_;
};
