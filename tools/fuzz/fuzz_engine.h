#pragma once
// The engine core the script-engine harnesses run: quiet, and showing every frame.
//   QuietCore:   gCore without its warning lines (a harness raises them by the thousand); it writes
//                the common save only when asked to keep saves.
//   QuietEngine: the engine core that makes a QuietCore.
//   Presenter:   asks for every frame to be shown, so each RunFrame is one turn of gCore's loop
//                whatever the script or a loaded game does. It never finishes (also not when a
//                command finishes the other Dwarfs) and, being transient, is never saved and stays
//                listed across the engine's resets.
//
// Header-only; the harnesses link tessaly_script_engine.

#include <memory>
#include <string_view>

#include "script/engine/engine_core.h"
#include "script/engine/game_state_core.h"
#include "script/vm/dwarf.h"

namespace fuzz_engine {

class QuietCore : public gCore {
  public:
    explicit QuietCore(bool keepsSaves) : keepsSaves_(keepsSaves) {}
    void Warning(int32_t, std::u16string_view) override {}
    bool WriteCommonSave() override { return keepsSaves_ ? gCore::WriteCommonSave() : true; }

  private:
    bool keepsSaves_;
};

class QuietEngine : public TEngineCore {
  public:
    explicit QuietEngine(bool keepsSaves) : keepsSaves_(keepsSaves) {}
    std::unique_ptr<gCore> NewGCore() override { return std::make_unique<QuietCore>(keepsSaves_); }

  private:
    bool keepsSaves_;
};

class Presenter : public Dwarf {
  public:
    explicit Presenter(gCore& core) : core_(core) { blocksThread_ = false; }
    int32_t JobCode() const override { return 0; }
    bool Transient() const override { return true; }
    bool CoreOwned() const override { return false; }
    void OnStart() override {}
    bool OnUpdate() override {
        core_.SetFrameFlag(true);
        core_.SetHold(false);
        core_.RequestPresent();
        return true;
    }
    void Finish() override {}

  private:
    gCore& core_;
};

}  // namespace fuzz_engine
