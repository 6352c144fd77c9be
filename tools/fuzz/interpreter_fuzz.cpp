// libFuzzer harness for the bytecode interpreter: random code inside a valid compiled script (its
// label, return-point and read-mark tables also from the input, see interpreter_fuzz_input.h) runs
// on the engine as it starts a game: the engine core on the headless platform, gCore as the
// threads' host with its command table, thread 0 started at "START" of "data\main.q8", and gCore's
// frame loop run for a bounded number of frames. A Dwarf of the harness asks for every frame to be
// shown, so each frame is one turn of the loop (one step of the selected thread and one pass of the
// Dwarfs), and each thread's step ends after a bounded number of jumps, so code that loops without
// yielding still returns. Half-way the selected thread is saved and restored in place, as a save
// point would. Every script name opens the same file; memory is a fixed definition with
// a few variables of each kind in each area. Each input starts from a reset of what the script
// reaches.
//
// Engine errors (TError) are the interpreter's way to stop a broken script and are expected;
// anything else (a crash, a sanitizer report, another exception, a hang) is a finding.
//
// Build and a short run: tools/fuzz/smoke.sh (the test "fuzz_smoke" runs it).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/core/exceptions.h"
#include "foundation/core/state_archive.h"
#include "foundation/core/stream.h"
#include "foundation/pictures/file_manager.h"
#include "platform/headless/fake_clock.h"
#include "platform/headless/headless_backend.h"
#include "script/engine/bank_set.h"
#include "script/engine/engine_core.h"
#include "script/engine/game_state_core.h"
#include "script/messages/document_manager.h"
#include "script/vm/dwarf.h"
#include "script/vm/script_thread.h"
#include "script/vm/variable_memory.h"
#include "sound_input/sound/sound_master.h"
#include "tools/fuzz/fuzz_engine.h"
#include "tools/fuzz/interpreter_fuzz_input.h"
#include "tools/script_data/script_data_writer.h"

namespace {

// Frames run per input, and jumps, calls and returns per step of a thread.
constexpr int kFrames = 64;
constexpr uint32_t kJumpsPerStep = 512;

// The memory definition for names ending in "m" (".q8m"), the current script for every other.
class InputFiles : public TFileManager {
  public:
    InputFiles() : memory_(WriteMemoryDefinition(MemoryDefinitionOfSizes(8, 8, 8))) {}

    std::unique_ptr<TStream> OpenStream(std::u16string_view name) override {
        const std::string& bytes =
            !name.empty() && (name.back() == u'm' || name.back() == u'M') ? memory_ : script_;
        return std::make_unique<TMemoryStream>(reinterpret_cast<const uint8_t*>(bytes.data()),
                                               static_cast<uint32_t>(bytes.size()));
    }
    void SetScript(std::string script) { script_ = std::move(script); }

  private:
    std::string memory_;
    std::string script_;
};

using fuzz_engine::Presenter;

struct Harness {
    platform::headless::ScopedFakeClocks clocks{100000};
    platform::headless::ScopedHeadless backend;
    InputFiles files;
    TSoundMaster master;
    // The harness keeps no saves: its engine writes no common save when the process ends.
    fuzz_engine::QuietEngine engine{false};
    gCore* core = nullptr;

    Harness() {
        files.SetScript(EmptyScriptFile());
        if (!engine.Init(nullptr, nullptr, &master, nullptr)) __builtin_trap();
        core = engine.GetCore();
        core->AddDwarf(new Presenter(*core));
    }
};

Harness& TheHarness() {
    static Harness* harness = new Harness();
    return *harness;
}

// Saves the thread and restores it in place, as a save point does: the cursor is reopened by name
// and the stack (frame markers included, which come back as plain constants) read back.
void SaveAndRestore(Thread& thread) {
    TMemoryStream stream;
    {
        TStateArchive out(&stream, true, false);
        thread.Serialize(out);
    }
    stream.Seek(0, kSeekBegin);
    TStateArchive in(&stream, false, false);
    thread.Serialize(in);
}

// Threads started by the script itself get the same bound before they first run.
void BoundThreads(gCore& core) {
    for (int32_t slot = 0; slot < gCore::kThreadSlots; ++slot) {
        if (Thread* thread = core.GetThread(slot)) thread->SetJumpLimit(kJumpsPerStep);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Harness& harness = TheHarness();
    const interpreter_fuzz::Input input = interpreter_fuzz::Parse(data, size);
    harness.files.SetScript(WriteCompiledScript(input.script));
    // The parts of the engine's reset that the installed commands reach: the threads and Dwarfs, the
    // message windows and the backlog, the variables and the banks (so the new script is read
    // again). The stage and the music take most of a full reset to rebuild and no installed command
    // touches them; a command that does is reset here too when it is installed.
    gCore& core = *harness.core;
    core.Reset();
    harness.engine.GetDoc()->Reset();
    harness.engine.GetMemory()->Reset();
    harness.engine.GetBankSet()->ClearAll();
    core.SetStockRequest(input.stockRequestOne ? 1 : 0);
    try {
        harness.engine.StartScript();
        for (int frame = 0; frame < kFrames; ++frame) {
            BoundThreads(core);
            if (frame == kFrames / 2 && core.GetCurrentThread() != nullptr)
                SaveAndRestore(*core.GetCurrentThread());
            if (!harness.engine.RunFrame(0)) break;
        }
    } catch (const TError&) {
    }
    return 0;
}
