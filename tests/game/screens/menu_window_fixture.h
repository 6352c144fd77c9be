#pragma once
// The title menu and the command menu on a headless engine core, driven as the application drives
// them: a window whose input manager has two pads (pad 0 with the arrow keys, Z as decide and the
// mouse buttons), the pads and a recording system-sound bank handed to the game's input helpers, a
// 640 x 480 screen, and a task list standing in for the application with the root game task under
// id 0. Every menu definition ("gd/sys/tmenu2.spd", "gd/sys/w_cmd.spd") is one generated file whose
// 32 animations all show one 90 x 20 character at the sprite's position, so a sprite's animation
// number reads back what the menu chose and its rectangle is known.
//
// Test programs that use it link tessaly_game_app, tessaly_script_asm and tessaly_sprite_data_writer.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/app/window.h"
#include "foundation/core/exceptions.h"
#include "foundation/pictures/png_filter.h"
#include "game/app/root_game_task.h"
#include "game/ui/game_input.h"
#include "graphics/display/screen_canvas.h"
#include "graphics/resources/resource_manager.h"
#include "graphics/sprites/spd_object.h"
#include "platform/headless/fake_clock.h"
#include "platform/headless/headless_backend.h"
#include "platform/time/clock.h"
#include "script/engine/engine_core.h"
#include "script/vm/variable_memory.h"
#include "sound_input/input/input_manager.h"
#include "sound_input/sound/channel_bank.h"
#include "sound_input/sound/sound_master.h"
#include "tests/support/headless_input_actions.h"
#include "tests/support/main_script.h"
#include "tests/support/one_character_spd.h"
#include "tests/support/picture_fixtures.h"
#include "tests/support/temp_folder.h"

namespace menu_window_fixture {

namespace headless = platform::headless;

// Remembers which system sounds were asked for, in order.
class RecordingSeBank : public TChannelBank {
  public:
    bool Play(int32_t id, bool /*loop*/) override {
        played.push_back(id);
        return true;
    }
    std::vector<int32_t> played;
};

// Stands in for the application: the task list the root task and the menus live in.
class TestTasks : public TTimedTaskList {
  public:
    uint32_t CurrentTime() override { return platform::TimeGetTime(); }
};

class MenuWindowFixture : public testing::Test, public HeadlessInputActions<MenuWindowFixture> {
  protected:
    friend HeadlessInputActions<MenuWindowFixture>;

    static constexpr uint8_t kKeyUp = 0xC8;
    static constexpr uint8_t kKeyDown = 0xD0;
    static constexpr uint8_t kKeyLeft = 0xCB;
    static constexpr uint8_t kKeyRight = 0xCD;
    static constexpr uint8_t kKeyDecide = 0x2C;
    static constexpr int32_t kWidth = 90;
    static constexpr int32_t kHeight = 20;
    static constexpr int32_t kAnimations = 32;

    void SetUp() override {
        InstallEngineErrorTexts();
        resources_.AddFilter(std::make_unique<TPngFilter>());
        resources_.SetBaseFolder(folder_.Win());
        ASSERT_EQ(window_.Create(nullptr, 0, 0), 0);
        window_.Show(platform::SW_SHOW);
        ASSERT_TRUE(input_.Attach(kProgramInstance, &window_, TInputManager::kModePolling, 2));
        // Binding codes are the pad bit's index x 4: up, down, left, right, decide.
        const uint8_t keys[] = {kKeyUp, kKeyDown, kKeyLeft, kKeyRight, kKeyDecide};
        for (int bit = 0; bit < 5; ++bit)
            ASSERT_EQ(input_.GetPadDevice(0)->SetKeyBinding(bit * 4, keys[bit]), 1);
        ASSERT_TRUE(screen_.SetSizeAndLayers(640, 480, 64));
        WriteDefinitions();
        WriteMainScript(folder_,
                        "bool common \"@AlbumEnable\"\nint game $RoomMenuResult\n"
                        "label START\nidle:\n    sys.present\n    jmp @idle\n");
        ASSERT_TRUE(engine_.Init(&window_, &screen_, &master_, &input_));
        RegisterPadRefs(&pad0_, &pad1_);
        RegisterSystemSeBank(&sounds_);
        PointAt(0, 0);
    }
    void TearDown() override {
        tasks_.KillAllAndClear();
        RegisterSystemSeBank(nullptr);
        RegisterPadRefs(nullptr, nullptr);
        engine_.Shutdown();
        input_.Detach();
        InstallErrorTexts(nullptr);
    }

    void WriteDefinitions() {
        const std::string file =
            OneCharacterSpd(u"gd\\sys\\cell.png", kWidth, kHeight, kAnimations, u"pause");
        folder_.WriteHost("gd/sys/cell.png", fixtures::GreyPng(kWidth, kHeight, 0xFF));
        folder_.WriteHost("gd/sys/tmenu2.spd", file);
        folder_.WriteHost("gd/sys/w_cmd.spd", file);
    }

    // Opens the menu under its id as the open commands do: its Start runs at once.
    template <typename Menu>
    Menu& Open(std::unique_ptr<Menu> menu) {
        Menu& opened = *menu;
        EXPECT_EQ(tasks_.AddStart(Menu::kTaskId, std::move(menu), 0), Menu::kTaskId);
        return opened;
    }

    // One application frame: input, the screen's layers emptied, every task.
    void Frame() {
        input_.Poll();
        screen_.Layers().ClearAll();
        tasks_.RunFrame();
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) Frame();
    }

    // The sprites drawn into a layer this frame.
    std::vector<const SpdObj*> Drawn(int32_t layer) {
        std::vector<const SpdObj*> drawn;
        for (TGraphicObject* object : *screen_.Layers().GetLayer(layer))
            if (const auto* sprite = dynamic_cast<const SpdObj*>(object)) drawn.push_back(sprite);
        return drawn;
    }

    // The root game task under id 0, making the menu of `id` through its factory; its first frame
    // starts the script.
    template <typename Menu>
    RootGameTask& StartRoot() {
        auto root = std::make_unique<RootGameTask>();
        root_ = root.get();
        root_->SetWindowFactory(Menu::kTaskId, [](int32_t) { return std::make_unique<Menu>(); });
        EXPECT_EQ(tasks_.Add(RootGameTask::kTaskId, std::move(root), 0), RootGameTask::kTaskId);
        Frame();
        return *root_;
    }
    // The script's hook call for a game command, then one run of the command runner: true when done.
    bool Command(int32_t code, int32_t argument = 0) {
        const int32_t record[3] = {code, argument, 0};
        root_->OnScriptHook(RootGameTask::kGameCommandHook, 3, record);
        return root_->DispatchGameCommand();
    }
    gMemory& Memory() { return *engine_.GetMemory(); }

    headless::ScopedFakeClocks clocks_{100000};
    headless::ScopedHeadless backend_;
    TempFolder folder_;
    TResourceManager resources_;
    TWindow window_{u"MenuWindowFixture"};
    TInputManager input_;
    TSoundMaster master_;
    TScreenCanvas screen_;
    TEngineCore engine_;
    PadRef pad0_{&input_, 0};
    PadRef pad1_{&input_, 1};
    RecordingSeBank sounds_;
    TestTasks tasks_;
    RootGameTask* root_ = nullptr;
};

}  // namespace menu_window_fixture
