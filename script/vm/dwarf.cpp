/*
 * Steps a task once per call and saves its thread link as a number, which a shared lookup turns
 * back into a pointer, so the lookup must be installed before Serialize loads.
 */
#include "script/vm/dwarf.h"

#include <utility>

#include "foundation/core/state_archive.h"
#include "script/vm/script_thread.h"

namespace {

TDwarfThreadLookup& ThreadLookup() {
    static TDwarfThreadLookup lookup;
    return lookup;
}

}  // namespace

void SetDwarfThreadLookup(TDwarfThreadLookup lookup) {
    ThreadLookup() = std::move(lookup);
}

Dwarf::~Dwarf() = default;

void Dwarf::Serialize(TStateArchive& archive) {
    TSectionScope scope(archive, u"Dwarf");
    int threadNo = -1;
    if (archive.IsStoring() && thread_ != nullptr) threadNo = thread_->No();
    archive.SerializeInt(u"ThreadNo", threadNo);
    // A loaded -1 leaves the current thread link untouched.
    if (archive.IsLoading() && threadNo >= 0) {
        const TDwarfThreadLookup& lookup = ThreadLookup();
        thread_ = lookup ? lookup(threadNo) : nullptr;
    }
    archive.SerializeBits(u"Flag", &blocksThread_, &startPending_, &held_, &finished_, &deleteWhenFinished_);
}

bool Dwarf::Run() {
    if (Finished() || Held()) return true;
    if (StartPending()) {
        OnStart();
        // Cleared after OnStart, so setting the flag inside OnStart has no effect.
        startPending_ = false;
    }
    const bool result = OnUpdate();
    // Checked after OnUpdate, so a thread bound or dropped during the update counts at once.
    if (BlocksThread() && thread_ != nullptr) thread_->SetSkip(true);
    return result;
}

void Dwarf::ResetDwarf() {
    thread_ = nullptr;
    blocksThread_ = true;
    startPending_ = true;
    held_ = false;
    finished_ = false;
    deleteWhenFinished_ = true;
}
