// Writes the seed corpus of save_fuzz: saves of the harness's own game (save_fuzz_game.h) made by
// the engine itself, each behind the selector byte the harness reads first: the snapshot of the
// game at its save point, the snapshot taken at its start, a variables-only snapshot, the slot file
// gCore::Save writes, and the common save gCore::WriteCommonSave writes.
//
//   save_fuzz_seeds <folder>

#include <cstdint>
#include <filesystem>
#include <string>

#include "tools/fuzz/save_fuzz_game.h"

namespace {

void Seed(const std::filesystem::path& folder, const std::string& name, uint8_t selector,
          const std::string& bytes) {
    save_fuzz::WriteFile(folder / name, std::string(1, static_cast<char>(selector)) + bytes);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 1;
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    save_fuzz::Game game;
    gCore& core = game.Core();

    game.Engine().ResetAll();
    if (!game.Engine().StartScript()) return 1;
    Seed(folder, "start", save_fuzz::kKindSnapshot, save_fuzz::StreamBytes(core.GetSnapshot()));

    game.Play();
    core.TakeSnapshot();
    const std::string playing = save_fuzz::StreamBytes(core.GetSnapshot());
    Seed(folder, "playing", save_fuzz::kKindSnapshot, playing);

    core.ScanSaveSlots();
    if (!core.Save(0)) return 1;
    Seed(folder, "slot", save_fuzz::kKindSlotFile, save_fuzz::ReadFile(game.SlotFile()));

    if (!core.WriteCommonSave()) return 1;
    Seed(folder, "common", save_fuzz::kKindCommonSave, save_fuzz::ReadFile(game.CommonFile()));

    game.Engine().GetSettings()->SetSaveVariablesOnly(true);
    core.TakeSnapshot();
    Seed(folder, "variables", save_fuzz::kKindSnapshot | save_fuzz::kVariablesOnly,
         save_fuzz::StreamBytes(core.GetSnapshot()));
    return 0;
}
