#pragma once
// The root game task on a real engine core: the headless back end with a fake clock, a window with
// its input manager, a 640 x 480 screen canvas, and a task list standing in for the application with
// the root task under id 0. The script hook goes to the root task as the game application hands it
// over. Listings are assembled by q8asm with the game's variables declared; fake windows are made
// through the root task's window factories, each writing its requests into a log the test keeps.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/app/window.h"
#include "foundation/core/exceptions.h"
#include "game/app/root_game_task.h"
#include "graphics/display/screen_canvas.h"
#include "graphics/resources/resource_manager.h"
#include "platform/headless/fake_clock.h"
#include "platform/headless/headless_backend.h"
#include "platform/time/clock.h"
#include "platform/window/window_system.h"
#include "script/engine/engine_core.h"
#include "script/engine/game_state_core.h"
#include "script/vm/variable_memory.h"
#include "sound_input/input/input_manager.h"
#include "sound_input/sound/sound_master.h"
#include "tests/game/app/fake_game_window.h"
#include "tests/support/temp_folder.h"
#include "tools/script_asm/assembler.h"

namespace root_task_fixture {

namespace headless = platform::headless;

// The variables the game commands read and write, and Step, which the listings set as they go. The
// memory definition is read once, when the engine starts, so every listing declares the same ones.
constexpr std::string_view kVariables =
    "int game Step\n"
    "int game $Year\n"
    "int game $Month\n"
    "int game $Day\n"
    "int game $Week\n"
    "int game $MonthStartWeek\n"
    "int game $MonthDays\n"
    "int game $Season\n"
    "int game $GameM\n"
    "int game $GameY\n"
    "int game $RoomMenuResult\n"
    "int game $Age\n"
    "int game $Gold\n"
    "int game $Policy\n"
    "int game $Height\n"
    "int game $Weight\n"
    "int game $Bust\n"
    "int game $Waist\n"
    "int game $Hip\n";

// The listing's end: the script shows a frame at a time for ever.
constexpr std::string_view kIdle = "idle:\n    sys.present\n    jmp @idle\n";

// Stands in for the application: the task list the root task and the windows live in.
class TestTasks : public TTimedTaskList {
  public:
    uint32_t CurrentTime() override { return platform::TimeGetTime(); }
};

class RootTaskTest : public testing::Test {
  protected:
    void SetUp() override {
        InstallEngineErrorTexts();
        resources_.SetBaseFolder(folder_.Win());
        ASSERT_EQ(window_.Create(nullptr, 0, 0), 0);
        window_.Show(platform::SW_SHOW);
        ASSERT_TRUE(input_.Attach(kProgramInstance, &window_, TInputManager::kModePolling, 2));
        ASSERT_TRUE(screen_.SetSizeAndLayers(640, 480, 256));
        ASSERT_TRUE(Assemble("label START\n    sys.present\n"));
        ASSERT_TRUE(engine_.Init(&window_, &screen_, &master_, &input_));
        engine_.SetHook(&Hook, this);
    }
    void TearDown() override {
        tasks_.KillAllAndClear();
        engine_.Shutdown();
        input_.Detach();
    }

    bool Assemble(std::string_view listing) {
        TAssembledScript out;
        std::string error;
        if (!AssembleListing(std::string(kVariables) + std::string(listing), "root_test.q8s", out, error)) {
            ADD_FAILURE() << error;
            return false;
        }
        folder_.WriteHost("data/main.q8", out.Script);
        folder_.WriteHost("data/main.q8m", out.Memory);
        return true;
    }

    // The root task under id 0 on the listing (the idle loop appended). Its first frame starts the
    // script; the script runs from the second.
    RootGameTask& Start(std::string_view listing) {
        EXPECT_TRUE(Assemble(std::string(listing) + std::string(kIdle)));
        auto root = std::make_unique<RootGameTask>();
        root_ = root.get();
        for (const auto& [id, showFrames] : showFrames_) {
            root_->SetWindowFactory(id, [this, id = id, showFrames = showFrames](int32_t argument) {
                auto& log = logs_[id];
                log = std::make_shared<FakeGameWindow::Log>();
                return std::make_unique<FakeGameWindow>(log, argument, showFrames);
            });
        }
        EXPECT_EQ(tasks_.Add(RootGameTask::kTaskId, std::move(root), 0), RootGameTask::kTaskId);
        return *root_;
    }
    // A fake window can be opened under the id; its show and animate requests keep it busy for the
    // frames given. Register before Start.
    void Openable(int32_t id, int showFrames = 0) { showFrames_[id] = showFrames; }

    // One application frame: input, the screen's layers emptied, every task.
    void Frame() {
        input_.Poll();
        screen_.Layers().ClearAll();
        tasks_.RunFrame();
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) Frame();
    }
    // Frames until the condition holds (checked after each); false when it does not within the bound.
    template <typename Condition>
    bool FramesUntil(Condition condition, int bound = 20) {
        for (int i = 0; i < bound; ++i) {
            Frame();
            if (condition()) return true;
        }
        return false;
    }

    FakeGameWindow* Window(int32_t id) { return dynamic_cast<FakeGameWindow*>(tasks_.Find(id)); }
    FakeGameWindow::Log& Log(int32_t id) {
        auto& log = logs_[id];
        if (!log) log = std::make_shared<FakeGameWindow::Log>();
        return *log;
    }
    int32_t Variable(std::u16string_view name) { return engine_.GetMemory()->GetInt(name, 0); }
    void SetVariable(std::u16string_view name, int32_t value) { engine_.GetMemory()->SetInt(name, value); }
    int32_t Step() { return Variable(u"Step"); }

    // The script's hook call for a game command, then one run of the command runner: true when done.
    bool Command(int32_t code, int32_t argument = 0) {
        const int32_t record[3] = {code, argument, 0};
        root_->OnScriptHook(RootGameTask::kGameCommandHook, 3, record);
        return root_->DispatchGameCommand();
    }

    static int Hook(int32_t code, int32_t count, int32_t /*unused*/, void* datum) {
        auto* self = static_cast<RootTaskTest*>(datum);
        if (self->root_ == nullptr) return 1;
        return self->root_->OnScriptHook(code, count, self->engine_.GetHookRecord());
    }

    headless::ScopedFakeClocks clocks_{100000};
    headless::ScopedHeadless backend_;
    TempFolder folder_;
    TResourceManager resources_;
    TWindow window_{u"RootTaskTest"};
    TInputManager input_;
    TSoundMaster master_;
    TScreenCanvas screen_;
    TEngineCore engine_;
    TestTasks tasks_;
    RootGameTask* root_ = nullptr;
    std::map<int32_t, int> showFrames_;
    std::map<int32_t, std::shared_ptr<FakeGameWindow::Log>> logs_;
};

}  // namespace root_task_fixture
