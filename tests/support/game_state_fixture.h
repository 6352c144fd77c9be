#pragma once
// An engine core on the headless back end as the game runs it: a main window (the owner of the
// message boxes), an input manager on that window, a memory definition with two integers and two
// strings per area, and thread 0 started on a compiled script written for the test. A Presenter
// Dwarf asks for the frame at every update, so that each RunFrame is one turn of gCore's loop.
// Programs that use it link tessaly_script_data_writer.

#include <gtest/gtest.h>

#include <string>

#include "foundation/app/window.h"
#include "foundation/pictures/file_manager.h"
#include "platform/headless/fake_clock.h"
#include "platform/headless/headless_backend.h"
#include "platform/window/window_system.h"
#include "script/engine/engine_core.h"
#include "script/engine/engine_settings.h"
#include "script/engine/game_state_core.h"
#include "script/vm/dwarf.h"
#include "script/vm/script_thread.h"
#include "sound_input/input/input_manager.h"
#include "sound_input/sound/sound_master.h"
#include "tests/support/temp_folder.h"
#include "tools/script_data/script_data_writer.h"

namespace game_state_fixture {

// Asks for the frame at every update and counts its updates.
class Presenter : public Dwarf {
  public:
    int32_t JobCode() const override { return 0x100; }
    bool Transient() const override { return false; }
    bool CoreOwned() const override { return false; }
    void OnStart() override {}
    bool OnUpdate() override {
        ++updates;
        GetEngineCore()->GetCore()->RequestPresent();
        return true;
    }
    void Finish() override { finished_ = true; }
    int updates = 0;
};

class InputOwner : public TInputOwner {
  public:
    TWindow* GetWindow() const override { return window; }
    bool IsWindowed() const override { return true; }
    TWindow* window = nullptr;
};

// A compiled script whose label "START" is its first code byte.
inline std::string Script(const ScriptCode& code, int32_t readMarks = 0) {
    CompiledScript script;
    script.readMarks = readMarks;
    script.labels = {{0, u"START"}};
    script.code = code;
    return WriteCompiledScript(script);
}

class GameStateFixture : public testing::Test {
  protected:
    void SetUp() override {
        files_.SetBaseFolder(folder_.Win());
        folder_.WriteHost("data/main.q8m", WriteMemoryDefinition(MemoryDefinitionOfSizes(2, 0, 2)));
        folder_.WriteHost("data/main.q8", Script(ScriptCode().Op(0x06)));
        window_.SetSize(640, 480);
        ASSERT_EQ(window_.Create(nullptr, 0, 0), 0);
        window_.Show(platform::SW_SHOW);
        owner_.window = &window_;
        ASSERT_TRUE(input_.AttachToOwner(kProgramInstance, &owner_, TInputManager::kModePolling, 2));
        ASSERT_TRUE(engine_.Init(&window_, nullptr, &master_, &input_));
        core_ = engine_.GetCore();
        settings_ = engine_.GetSettings();
    }
    void TearDown() override { input_.Detach(); }

    // Resets the engine and starts thread 0 on the code; with `present` a Presenter is added.
    Presenter* Start(const ScriptCode& code, bool present = true, int32_t readMarks = 0) {
        folder_.WriteHost("data/main.q8", Script(code, readMarks));
        engine_.ResetAll();
        EXPECT_TRUE(engine_.StartScript());
        if (!present) return nullptr;
        auto* presenter = new Presenter;
        core_->AddDwarf(presenter);
        return presenter;
    }
    // The left mouse button (a decide button) down or up, then the frame's poll.
    void Mouse(bool down) {
        backend_->Input().SetMouseButton(platform::VK_LBUTTON, down);
        input_.Poll();
    }

    platform::headless::ScopedFakeClocks clocks_{100000};
    platform::headless::ScopedHeadless backend_;
    TempFolder folder_;
    TFileManager files_;
    TWindow window_{u"GameStateFixtureWindow"};
    InputOwner owner_;
    TInputManager input_;
    TSoundMaster master_;
    TEngineCore engine_;
    gCore* core_ = nullptr;
    TEngineSettings* settings_ = nullptr;
};

}  // namespace game_state_fixture
