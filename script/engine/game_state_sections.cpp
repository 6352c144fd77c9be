// gCore's saved sections and save-point snapshots.
//
// A slot save holds the state as it stood at the last save point: Serialize writes it into the
// snapshot stream there, and a load reads the stream back after resetting the engine. A load that
// stops half-way (a damaged or foreign file) would leave a game that is neither the old one nor the
// saved one, so RestoreSnapshot first writes the running game into a stream of its own and puts it
// back when the snapshot does not load.

#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "foundation/core/exceptions.h"
#include "foundation/core/state_archive.h"
#include "graphics/stage/graphic_layer_manager.h"
#include "platform/text/text.h"
#include "platform/time/clock.h"
#include "script/engine/dwarf.h"
#include "script/engine/engine_core.h"
#include "script/engine/engine_settings.h"
#include "script/engine/game_state_core.h"
#include "script/messages/document_manager.h"
#include "script/ui/log_viewer.h"
#include "script/ui/menu.h"
#include "script/ui/menu_dwarf.h"
#include "script/ui/submenu_dwarf.h"
#include "script/ui/text_mode_buttons.h"
#include "script/ui/text_output.h"
#include "script/ui/timed_dwarfs.h"
#include "script/vm/script_value.h"
#include "script/vm/variable_memory.h"
#include "sound_input/sound/audio_manager.h"

namespace {

// The warning that reports a snapshot that did not load (not one of the warning box's coded texts).
constexpr int32_t kWarningRestore = 0x10FE;

// A value no save of ours holds (a thread slot outside the slots or named twice, a thread whose
// number is not its slot's, a sound-effect channel outside the channels): the load fails as it does
// on a section marker that does not match.
[[noreturn]] void RefuseLoad() {
    ThrowError(kErrorArchiveMismatch);
}

bool SavesVariablesOnly() {
    const TEngineSettings* settings = GetEngineSettings();
    return settings != nullptr && settings->saveVariablesOnly;
}

// "RecordInfo1" / "RecordInfo2": one byte, 1 when the value exists, then the value.
void SerializeRecordInfo(TStateArchive& archive, std::u16string_view name,
                         std::unique_ptr<TScriptValue>& value, gMemory* memory) {
    uint8_t present = value != nullptr ? 1 : 0;
    archive.SerializeU8(name, present);
    if (present == 0) return;
    if (archive.IsStoring()) {
        value->Store(archive);
    } else {
        value = LoadScriptValue(archive, memory);
    }
}

// Runs the load; the text of what stopped it, or nothing when it went through. The errors are those
// a stream of bad bytes can raise: the engine's errors, the foundation's, and a count that asks for
// more memory than there is.
template <typename Load>
std::optional<std::u16string> TryLoad(Load&& load) {
    try {
        load();
        return std::nullopt;
    } catch (TError& error) {
        return error.GetMessage();
    } catch (const TException& exception) {
        return exception.GetText();
    } catch (const std::bad_alloc&) {
        return u"out of memory";
    }
}

}  // namespace

void gCore::Serialize(TStateArchive& archive) {
    TSectionScope scope(archive, u"gCore");
    TEngineCore* engine = GetEngineCore();
    gMemory* memory = engine ? engine->GetMemory() : nullptr;
    if (memory != nullptr) memory->SerializeGame(archive);
    if (SavesVariablesOnly()) return;
    if (engine != nullptr) {
        if (gGraphic* graphic = engine->GetGraphic()) graphic->Serialize(archive);
        if (gDoc* doc = engine->GetDoc()) doc->Serialize(archive);
        if (gMusic* music = engine->GetMusic()) music->Serialize(archive);
    }

    // The threads in slot order, each after its slot number; -1 ends the list. A loaded thread goes
    // into an empty slot only (the engine was reset before).
    if (archive.IsStoring()) {
        for (int32_t slot = 0; slot < kThreadSlots; ++slot) {
            Thread* thread = threads_[static_cast<size_t>(slot)].get();
            if (thread == nullptr) continue;
            int id = slot;
            archive.SerializeInt(u"ThreadID", id);
            thread->Serialize(archive);
        }
        int end = -1;
        archive.SerializeInt(u"ThreadID", end);
    } else {
        for (;;) {
            int id = -1;
            archive.SerializeInt(u"ThreadID", id);
            if (id == -1) break;
            if (id < 0 || id >= kThreadSlots || threads_[static_cast<size_t>(id)] != nullptr) RefuseLoad();
            auto thread = std::make_unique<Thread>(engine ? engine->GetScriptBank() : nullptr, memory, this,
                                                   &commands_);
            thread->Serialize(archive);
            // Dwarfs and commands find a thread by its number: it must be its slot's.
            if (thread->No() != id) RefuseLoad();
            threads_[static_cast<size_t>(id)] = std::move(thread);
            ++threadCount_;
        }
    }
    int threadNo = threadNo_;
    archive.SerializeInt(u"ThreadNo", threadNo);
    if (threadNo < 0 || threadNo >= kThreadSlots) RefuseLoad();
    threadNo_ = threadNo;

    // The running Dwarfs as the list writes them (the transient ones leave nothing), then the end
    // mark; gCore's own Dwarfs are found again by their JobCode and keep their state below.
    if (dwarfList_ != nullptr) {
        if (archive.IsStoring()) {
            for (Dwarf* dwarf : dwarfList_->Items()) dwarfList_->Save(archive, dwarf);
            dwarfList_->Save(archive, nullptr);
        } else {
            while (Dwarf* dwarf = dwarfList_->Load(archive)) AddDwarf(dwarf);
        }
    }

    // The user-interface Dwarfs with a section of their own; the sound wait, the wait, the quake and
    // the screen-fade wait have none and come back in their reset state.
    for (Dwarf* dwarf : {static_cast<Dwarf*>(textOut_.get()), static_cast<Dwarf*>(click_.get()),
                         static_cast<Dwarf*>(clickGoto_.get()), static_cast<Dwarf*>(menuDwarf_.get()),
                         static_cast<Dwarf*>(logView_.get()), static_cast<Dwarf*>(media_.get()),
                         static_cast<Dwarf*>(textOff_.get()), static_cast<Dwarf*>(textSkip_.get()),
                         static_cast<Dwarf*>(textAuto_.get()), static_cast<Dwarf*>(bgmFade_.get()),
                         static_cast<Dwarf*>(submenu_.get())}) {
        if (dwarf != nullptr) dwarf->Serialize(archive);
    }

    // The sound-effect fades that are not idle, each after its channel; -1 ends the list.
    if (archive.IsStoring()) {
        for (const std::unique_ptr<SeFadeDwarf>& fade : seFades_) {
            if (!fade->IsActive()) continue;
            int16_t channel = static_cast<int16_t>(fade->Channel());
            archive.SerializeS16(u"SEFadeID", channel);
            fade->Serialize(archive);
        }
        int16_t end = -1;
        archive.SerializeS16(u"SEFadeID", end);
    } else {
        for (;;) {
            int16_t channel = -1;
            archive.SerializeS16(u"SEFadeID", channel);
            if (channel == -1) break;
            SeFadeDwarf* fade = GetSeFadeDwarf(channel);
            if (fade == nullptr) RefuseLoad();
            fade->Serialize(archive);
        }
    }

    if (menu_ != nullptr) menu_->Serialize(archive);
    archive.SerializeBits(u"SubmenuEnabled", &submenuEnabled_);
    actors_.SerializeGame(archive);
    archive.SerializeInt(u"Actor", actor_);
    archive.SerializeS16AsInt(u"RecordEnabled", recordEnabled_);
    archive.SerializeS16AsInt(u"StockRequest", stockRequest_);
    SerializeRecordInfo(archive, u"RecordInfo1", recordInfo1_, memory);
    SerializeRecordInfo(archive, u"RecordInfo2", recordInfo2_, memory);
    archive.SerializeInt(u"RecordCode1", recordCode1_);
    archive.SerializeInt(u"RecordCode2", recordCode2_);
    archive.SerializeInt(u"$RESULT", result_);
    archive.SerializeInt(u"$SELETE", select_);
    archive.SerializeInt(u"SuspendSkip", skipSuspend_);
    archive.SerializeBits(u"Cursor", &cursor_);
    archive.SerializeString(u"Title", title_);
    if (archive.IsLoading()) {
        // The window takes the loaded title and cursor.
        SetTitle(std::u16string(title_));
        SetCursor(cursor_);
    }
}

void gCore::SerializeCommon(TStateArchive& archive) {
    TSectionScope scope(archive, u"gCore");
    readChecks_.Serialize(archive);
    actors_.SerializeCommon(archive);
    uint32_t total = static_cast<uint32_t>(totalGameTime_);
    archive.SerializeU32(u"TotalGameTime", total);
    totalGameTime_ = static_cast<int32_t>(total);
}

void gCore::TakeSnapshot() {
    // Taken aside first: a snapshot that cannot be written whole leaves the last one in place.
    TMemoryStream taken;
    {
        TStateArchive archive(&taken, true, false);
        // A value the save cannot hold (a sound fade longer than its 16-bit field) refuses the
        // store: the game goes on with the last snapshot.
        if (TryLoad([&] { Serialize(archive); })) return;
        if (archive.HasWriteError()) return;
    }
    const uint32_t size = taken.Size();
    snapshot_.Attach(taken.Detach(false), size, true);
}

bool gCore::RestoreSnapshot() {
    TEngineCore* engine = GetEngineCore();
    const bool resets = engine != nullptr && !SavesVariablesOnly();
    auto load = [&](TMemoryStream& stream) {
        if (resets) engine->ResetAll();
        stream.Seek(0, kSeekBegin);
        TStateArchive archive(&stream, false, false);
        Serialize(archive);
    };

    // The running game, to go back to. A game that cannot even be written is left alone.
    TMemoryStream running;
    const std::optional<std::u16string> unsaved = TryLoad([&] {
        TStateArchive archive(&running, true, false);
        Serialize(archive);
        if (archive.HasWriteError()) throw std::bad_alloc();
    });
    if (unsaved) {
        Warning(kWarningRestore, u"the running game cannot be kept aside, nothing is loaded: " + *unsaved);
        return false;
    }

    // What the reset clears and the sections do not hold: the play time and save counter, the
    // generator, the game clock and the host's suspensions, the skip gate, the frame and save-point
    // flags; and the speakers' records as they were. A load that fails gives them back, so the game
    // goes on as it would after a save and load of the moment before.
    const uint32_t gameClock = UpdateClock();
    const bool engineSuspended = suspended_[kReasonEngine];
    const bool applicationSuspended = suspended_[kReasonApplication];
    const int32_t playTime = playTime_;
    const uint32_t lastTick = lastTick_;
    const int32_t saveCounter = saveCounter_;
    const TMt19937 random = random_;
    const bool quit = quit_;
    const bool restart = restart_;
    const bool frameFlag = frameFlag_;
    const bool hold = hold_;
    const bool snapshotPending = snapshotPending_;
    const bool unreadStop = unreadStop_;
    ReadCheck* const gateTable = gateTable_;
    const int32_t gateMark = gateMark_;
    // Loading the speakers adds the records a save names: a failed load must not leave any behind.
    const ActorMap actors = actors_;

    const std::optional<std::u16string> failure = TryLoad([&] { load(snapshot_); });
    if (!failure) return true;

    if (resets) {
        engine->ResetAll();
        // The clock goes on from where it stood, so the Dwarfs read back below count from it.
        suspended_[kReasonEngine] = engineSuspended;
        suspended_[kReasonApplication] = applicationSuspended;
        clock_ = gameClock;
        suspendedAt_ = gameClock;
        clockOffset_ = platform::TimeGetTime() - gameClock;
    }
    actors_ = actors;
    // Our own state, written a moment ago: it loads (an error here is the engine's and stops it).
    running.Seek(0, kSeekBegin);
    {
        TStateArchive archive(&running, false, false);
        Serialize(archive);
    }
    if (resets) {
        playTime_ = playTime;
        lastTick_ = lastTick;
        saveCounter_ = saveCounter;
        random_ = random;
        quit_ = quit;
        restart_ = restart;
        frameFlag_ = frameFlag;
        hold_ = hold;
        snapshotPending_ = snapshotPending;
        unreadStop_ = unreadStop;
        gateTable_ = gateTable;
        gateMark_ = gateMark;
        RequestPresent();
    }
    Warning(kWarningRestore, u"the saved game does not load, the game goes on as it was: " + *failure);
    return false;
}
