// libFuzzer harness for saved games: the bytes of a slot save's body, of a whole slot file or of
// the common save are loaded into a running game (save_fuzz_game.h: the engine core on the headless
// platform, reading a data folder made for the run), which then plays a few frames. Each input
// starts from the same running game, restored from its own snapshot.
//
// A slot body or slot file that does not load must leave the running game exactly as it was: the
// harness stores the game before and after and stops (a finding) when the two differ, or when the
// snapshot a failed load was given is not the one the game had. Engine errors (TError) while the
// loaded game plays are the script machine's way to stop a broken script and are expected; anything
// else (a crash, a sanitizer report, another exception, a hang) is a finding.
//
// Build and a short run: tools/fuzz/smoke.sh (the test "fuzz_smoke" runs it).

#include <cstddef>
#include <cstdint>
#include <string>

#include <sanitizer/lsan_interface.h>
#include "foundation/core/exceptions.h"
#include "foundation/core/state_archive.h"
#include "foundation/core/stream.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "tools/fuzz/save_fuzz_game.h"

namespace {

// Frames played after a load, and jumps, calls and returns per step of a thread.
constexpr int kFrames = 8;
constexpr uint32_t kJumpsPerStep = 512;

// The data folder of the run, removed when the process exits (the harness itself is never
// destroyed).
std::string& FolderToRemove() {
    static std::string folder;
    return folder;
}

struct Harness {
    std::unique_ptr<save_fuzz::Game> made;
    // The running game every input starts from.
    std::string playing;

    Harness() {
        // The system's font configuration, loaded with the first font, keeps blocks the leak checker
        // cannot reach for the whole process; the checks run after the inputs would report them.
        __lsan_disable();
        made = std::make_unique<save_fuzz::Game>();
        made->Play();
        __lsan_enable();
        FolderToRemove() = made->Folder().string();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(FolderToRemove(), ignored);
        });
        made->Core().TakeSnapshot();
        playing = save_fuzz::StreamBytes(made->Core().GetSnapshot());
    }
};

Harness& TheHarness() {
    static Harness* harness = new Harness();
    return *harness;
}

std::string State(gCore& core) {
    TMemoryStream stream;
    {
        TStateArchive out(&stream, true, false);
        core.Serialize(out);
    }
    return save_fuzz::StreamBytes(stream);
}

void Replace(TMemoryStream& stream, const uint8_t* data, size_t size) {
    stream.Rewind();
    if (size > 0) stream.Write(data, static_cast<uint32_t>(size));
}

// The read-mark tables a common save adds are only ever appended: a common save's input starts
// without them and leaves none behind (after a reset no script and no skip gate points into the
// list).
void ForgetReadMarks(save_fuzz::Game& game) {
    game.Engine().ResetAll();
    game.Core().GetReadCheckList().Clear();
}

void Play(gCore& core, TEngineCore& engine) {
    try {
        for (int frame = 0; frame < kFrames; ++frame) {
            for (int32_t slot = 0; slot < gCore::kThreadSlots; ++slot) {
                if (Thread* thread = core.GetThread(slot)) thread->SetJumpLimit(kJumpsPerStep);
            }
            if (!engine.RunFrame(0)) break;
        }
    } catch (const TError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Harness& harness = TheHarness();
    save_fuzz::Game& game = *harness.made;
    gCore& core = game.Core();
    TEngineCore& engine = game.Engine();
    if (size == 0) return 0;
    const uint8_t kind = data[0] & save_fuzz::kKindMask;
    const bool variablesOnly = (data[0] & save_fuzz::kVariablesOnly) != 0;
    ++data;
    --size;

    if (kind == save_fuzz::kKindCommonSave) ForgetReadMarks(game);
    engine.GetSettings()->SetSaveVariablesOnly(false);
    Replace(core.GetSnapshot(), reinterpret_cast<const uint8_t*>(harness.playing.data()),
            harness.playing.size());
    if (!core.RestoreSnapshot()) __builtin_trap();
    engine.GetSettings()->SetSaveVariablesOnly(variablesOnly);

    const std::string before = State(core);
    bool loaded = true;
    if (kind == save_fuzz::kKindSnapshot) {
        Replace(core.GetSnapshot(), data, size);
        loaded = core.RestoreSnapshot();
    } else if (kind == save_fuzz::kKindSlotFile) {
        save_fuzz::WriteFile(game.SlotFile(), std::string(reinterpret_cast<const char*>(data), size));
        core.ScanSaveSlots();
        loaded = core.Load(0);
        if (!loaded && save_fuzz::StreamBytes(core.GetSnapshot()) != harness.playing) __builtin_trap();
    } else {
        save_fuzz::WriteFile(game.CommonFile(), std::string(reinterpret_cast<const char*>(data), size));
        core.ReadCommonSave();
    }
    if (!loaded && State(core) != before) __builtin_trap();
    Play(core, engine);
    if (kind == save_fuzz::kKindCommonSave) ForgetReadMarks(game);
    return 0;
}
