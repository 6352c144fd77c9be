/*
 * Turns saved job codes into Dwarfs, keeps the list of running ones and drives a sound channel for
 * its fade. A code leads either to a Dwarf the core owns and reuses or, through a process-wide
 * table of makers, to a new one. The list holds plain pointers: RunAll steps them by index, and
 * Unlink alone decides whether a leaving Dwarf is deleted. Entries removed during a walk become
 * null and are dropped when the outermost walk ends, so positions stay fixed under the loop.
 */
#include "script/engine/dwarf.h"

#include <algorithm>
#include <array>

#include "foundation/core/exceptions.h"
#include "foundation/core/state_archive.h"
#include "script/engine/engine_core.h"
#include "script/engine/game_state_core.h"
#include "script/ui/timed_dwarfs.h"
#include "sound_input/sound/audio_manager.h"

namespace {

// Makers of the graphic JobCodes: 0x4000, 0x4002, 0x4003, then 0xC000-0xC011.
constexpr size_t kCreatorSlots = 3 + (TDwarfList::kEffectLast - TDwarfList::kEffectFirst + 1);

// Built on first use, so a maker can be registered during static initialisation; slots without a
// maker stay null.
std::array<TDwarfCreator, kCreatorSlots>& Creators() {
    static std::array<TDwarfCreator, kCreatorSlots> creators{};
    return creators;
}

// The registry slot of a graphic JobCode, or -1.
int CreatorSlot(int32_t code) {
    if (code == TDwarfList::kZoomCode) return 0;
    if (code == TDwarfList::kBlendCode) return 1;
    if (code == TDwarfList::kSplitCode) return 2;
    // The effects follow the three single codes: 0xC000 takes slot 3 and 0xC011 slot 20, the last
    // of the 21.
    if (code >= TDwarfList::kEffectFirst && code <= TDwarfList::kEffectLast)
        return 3 + (code - TDwarfList::kEffectFirst);
    return -1;
}

Dwarf* MakeRegistered(int32_t code) {
    const int slot = CreatorSlot(code);
    if (slot < 0) return nullptr;
    TDwarfCreator creator = Creators()[static_cast<size_t>(slot)];
    if (creator == nullptr) return nullptr;
    // Ownership leaves the unique_ptr here, so the caller must list or delete the Dwarf.
    return creator().release();
}

bool IsCoreCode(int32_t code) {
    return (code >= 1 && code <= 14) ||
           (code >= 256 && code < SeFadeDwarf::kJobCodeBase + gCore::kSeFadeCount);
}

}  // namespace

// ---- SeFadeDwarf ----

SeFadeDwarf::SeFadeDwarf(int32_t channel) : channel_(channel) {}

// Looked up afresh on each call, so the fade keeps no pointer into the audio manager.
TSoundObject* SeFadeDwarf::Sound() const {
    gMusic* music = GetMusic();
    return music ? music->GetSeChannel(channel_) : nullptr;
}

void SeFadeDwarf::StartSound(std::u16string_view name, bool loop) {
    gMusic* music = GetMusic();
    gSe* channel = music ? music->GetSeChannel(channel_) : nullptr;
    if (channel == nullptr) return;
    channel->SetName(name, true);
    channel->Play(loop);
}

void SeFadeDwarf::StopSound() {
    gMusic* music = GetMusic();
    if (gSe* channel = music ? music->GetSeChannel(channel_) : nullptr) channel->Stop();
}

// ---- TDwarfList ----

TDwarfList::TDwarfList(gCore* core) : core_(core) {}

// Deletes no listed Dwarf; ReleaseAll must run first for those the list should delete.
TDwarfList::~TDwarfList() = default;

bool TDwarfList::RegisterCreator(int32_t code, TDwarfCreator creator) {
    const int slot = CreatorSlot(code);
    if (slot < 0) return false;
    Creators()[static_cast<size_t>(slot)] = creator;
    return true;
}

Dwarf* TDwarfList::CreateWithThread(int32_t code, Thread* thread) {
    Dwarf* dwarf = ByJobCode(code);
    if (dwarf != nullptr) dwarf->SetThread(thread);
    return dwarf;
}

Dwarf* TDwarfList::ByJobCode(int32_t code) {
    if (IsCoreCode(code)) return core_ ? core_->GetCoreDwarf(code) : nullptr;
    // These must be tested before the mask below: 0x4002 also has a bit of 0xC000, and the OR in
    // CreateGraphicDwarf would turn it into the effect 0xC002.
    if (code == kZoomCode || code == kBlendCode || code == kSplitCode) return MakeRegistered(code);
    if ((code & 0xC000) != 0) return CreateGraphicDwarf(code);
    return nullptr;
}

Dwarf* TDwarfList::CreateGraphicWithThread(int32_t code, Thread* thread) {
    Dwarf* dwarf = CreateGraphicDwarf(code);
    if (dwarf != nullptr) dwarf->SetThread(thread);
    return dwarf;
}

// Takes short codes as well as full ones: 5 becomes 0xC005, while 0x12 becomes 0xC012 and is
// refused.
Dwarf* TDwarfList::CreateGraphicDwarf(int32_t code) {
    // A negative code keeps its sign through the OR and is refused with the large ones.
    code |= kEffectFirst;
    if (code < kEffectFirst || code > kEffectLast) return nullptr;
    return MakeRegistered(code);
}

bool TDwarfList::Save(TStateArchive& archive, Dwarf* dwarf) {
    int code = 0;
    if (dwarf == nullptr) {
        archive.SerializeInt(u"JobCode", code);
        return true;
    }
    // Not even a code is written, since a 0 here would read back as the end mark.
    if (dwarf->Transient()) return true;
    code = dwarf->JobCode();
    archive.SerializeInt(u"JobCode", code);
    if (!dwarf->CoreOwned()) dwarf->Serialize(archive);
    return true;
}

Dwarf* TDwarfList::Load(TStateArchive& archive) {
    int code = 0;
    archive.SerializeInt(u"JobCode", code);
    if (code == 0) return nullptr;
    Dwarf* dwarf = ByJobCode(code);
    // The engine never saves a code it cannot make: the save is damaged or from another build.
    if (dwarf == nullptr) ThrowError(kErrorUnknownDwarf);
    if (dwarf->CoreOwned()) return dwarf;
    // Holds the new Dwarf until it is noted in loaded_, so an exception while reading its section
    // frees it.
    std::unique_ptr<Dwarf> made(dwarf);
    made->Serialize(archive);
    loaded_.push_back(made.get());
    return made.release();
}

void TDwarfList::ReleaseHeld() {
    for (Dwarf* dwarf : dwarfs_) {
        if (dwarf != nullptr && (dwarf->JobCode() & kGraphicBit) != 0 && dwarf->Held()) dwarf->ClearHeld();
    }
}

void TDwarfList::Add(Dwarf* dwarf) {
    if (dwarf == nullptr || Contains(dwarf)) return;
    dwarfs_.push_back(dwarf);
}

bool TDwarfList::Contains(const Dwarf* dwarf) const {
    return dwarf != nullptr && std::find(dwarfs_.begin(), dwarfs_.end(), dwarf) != dwarfs_.end();
}

std::vector<Dwarf*> TDwarfList::Items() const {
    std::vector<Dwarf*> items;
    for (Dwarf* dwarf : dwarfs_) {
        if (dwarf != nullptr) items.push_back(dwarf);
    }
    return items;
}

size_t TDwarfList::Count() const {
    return static_cast<size_t>(
        std::count_if(dwarfs_.begin(), dwarfs_.end(), [](Dwarf* d) { return d != nullptr; }));
}

void TDwarfList::RunAll() {
    // A nested walk (a Dwarf running the list) must not compact under the outer one.
    const bool outer = !walking_;
    walking_ = true;
    struct WalkEnd {
        TDwarfList& list;
        bool outer;
        // Runs also when a Dwarf throws, so the list is not left marked as walking.
        ~WalkEnd() {
            if (!outer) return;
            list.walking_ = false;
            list.Compact();
        }
    } end{*this, outer};
    // Indices stay valid while walking (unlinked entries become null), and the size is read again
    // each turn so that Dwarfs added meanwhile run in this walk.
    for (size_t i = 0; i < dwarfs_.size(); ++i) {
        Dwarf* dwarf = dwarfs_[i];
        if (dwarf == nullptr) continue;
        dwarf->Run();
        // The entry is compared before the Dwarf is touched: its own Run may have unlinked and
        // deleted it.
        if (dwarfs_[i] == dwarf && dwarf->Finished()) Unlink(i, true);
    }
}

// Finished Dwarfs stay listed here; RunAll unlinks them after their next Run. A null keep finishes
// all.
void TDwarfList::FinishOthers(const Dwarf* keep) {
    for (size_t i = 0; i < dwarfs_.size(); ++i) {
        Dwarf* dwarf = dwarfs_[i];
        if (dwarf != nullptr && dwarf != keep) dwarf->Finish();
    }
}

void TDwarfList::RemoveNonTransient() {
    for (size_t i = 0; i < dwarfs_.size(); ++i) {
        if (dwarfs_[i] != nullptr && !dwarfs_[i]->Transient()) Unlink(i, true);
    }
    if (!walking_) Compact();
}

void TDwarfList::ReleaseAll() {
    for (size_t i = 0; i < dwarfs_.size(); ++i) {
        if (dwarfs_[i] == nullptr) continue;
        // Transient Dwarfs leave the list too, but are not deleted.
        Unlink(i, !dwarfs_[i]->Transient());
    }
    if (!walking_) Compact();
}

void TDwarfList::ForgetThread(const Thread* thread) {
    if (thread == nullptr) return;
    for (Dwarf* dwarf : dwarfs_) {
        if (dwarf != nullptr && dwarf->GetThread() == thread) dwarf->SetThread(nullptr);
    }
}

void TDwarfList::Unlink(size_t i, bool deleteIt) {
    Dwarf* dwarf = dwarfs_[i];
    // Cleared before any delete, so the list never shows a Dwarf that is being destroyed.
    dwarfs_[i] = nullptr;
    // gCore's own Dwarfs are reused: the list never deletes them, whatever their flag says.
    if (!deleteIt || dwarf->CoreOwned()) return;
    const auto made = std::find(loaded_.begin(), loaded_.end(), dwarf);
    const bool loaded = made != loaded_.end();
    // The address must go from loaded_, or a later Dwarf allocated at the same place would pass
    // for a loaded one and be deleted against its flag.
    if (loaded) loaded_.erase(made);
    if (loaded || dwarf->DeleteWhenFinished()) delete dwarf;
}

void TDwarfList::Compact() {
    std::erase(dwarfs_, nullptr);
}
