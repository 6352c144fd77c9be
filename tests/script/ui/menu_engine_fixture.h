#pragma once
// The engine the menu tests run scripts on: the headless back end with a fake clock, a window whose
// input manager reads a keyboard bound to up, down, decide and cancel and the mouse, a 640 x 480
// screen canvas with 256 layers of its own, and a temporary game folder that the listings assembled
// by q8asm are written into. Frame runs one host frame as the application does: poll the input,
// empty the screen's layers, run the engine's frame, redraw the whole canvas.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "foundation/app/app_shell.h"
#include "foundation/app/window.h"
#include "foundation/core/exceptions.h"
#include "foundation/pictures/bmp_filter.h"
#include "graphics/display/screen_canvas.h"
#include "graphics/pixels/bitmap32.h"
#include "graphics/resources/resource_manager.h"
#include "platform/headless/fake_clock.h"
#include "platform/headless/headless_backend.h"
#include "platform/window/window_system.h"
#include "script/engine/engine_core.h"
#include "script/engine/game_state_core.h"
#include "script/ui/menu.h"
#include "script/ui/menu_dwarf.h"
#include "script/vm/variable_memory.h"
#include "sound_input/input/input_manager.h"
#include "sound_input/input/virtual_pad.h"
#include "sound_input/sound/sound_master.h"
#include "tests/support/headless_input_actions.h"
#include "tests/support/temp_folder.h"
#include "tools/script_asm/assembler.h"

namespace menu_fixture {

namespace headless = platform::headless;

// Scan codes of the keys bound to the pad bits the menu reads.
constexpr uint8_t kKeyUp = 0xC8;
constexpr uint8_t kKeyDown = 0xD0;
constexpr uint8_t kKeyDecide = 0x2C;  // Z
constexpr uint8_t kKeyCancel = 0x2D;  // X

// The variables every listing may use: the memory definition is read once, when the engine starts,
// so each listing is assembled with the same ones.
constexpr std::string_view kVariables =
    "int game Went\n"
    "int game InSub\n"
    "int game After\n"
    "int game Landed\n"
    "int game Wrong\n";

class MenuEngineTest : public testing::Test, public HeadlessInputActions<MenuEngineTest> {
  protected:
    friend HeadlessInputActions<MenuEngineTest>;

    void SetUp() override {
        InstallEngineErrorTexts();
        resources_.AddFilter(std::make_unique<TBmpFilter>());
        resources_.SetBaseFolder(folder_.Win());
        ASSERT_EQ(window_.Create(nullptr, 0, 0), 0);
        window_.Show(platform::SW_SHOW);
        ASSERT_TRUE(input_.Attach(kProgramInstance, &window_, TInputManager::kModePolling, 2));
        TVirtualPad* pad = input_.GetPadDevice(0);
        ASSERT_NE(pad, nullptr);
        // Binding codes are pad bit x 4.
        ASSERT_EQ(pad->SetKeyBinding(0 * 4, kKeyUp), 1);
        ASSERT_EQ(pad->SetKeyBinding(1 * 4, kKeyDown), 1);
        ASSERT_EQ(pad->SetKeyBinding(4 * 4, kKeyDecide), 1);
        ASSERT_EQ(pad->SetKeyBinding(5 * 4, kKeyCancel), 1);
        ASSERT_TRUE(screen_.SetSizeAndLayers(640, 480, 256));
        ASSERT_TRUE(Assemble("label START\n    sys.present\n"));
        ASSERT_TRUE(engine_.Init(&window_, &screen_, &master_, &input_));
        core_ = engine_.GetCore();
        ASSERT_NE(core_, nullptr);
    }
    void TearDown() override {
        engine_.Shutdown();
        input_.Detach();
    }

    // Assembles the variables and the listing into data\main.q8 and data\main.q8m.
    bool Assemble(std::string_view listing) {
        TAssembledScript out;
        std::string error;
        const std::string source = std::string(kVariables) + std::string(listing);
        if (!AssembleListing(source, "menu_test.q8s", out, error)) {
            ADD_FAILURE() << error;
            return false;
        }
        folder_.WriteHost("data/main.q8", out.Script);
        folder_.WriteHost("data/main.q8m", out.Memory);
        return true;
    }
    // A new game on the listing: the engine reset, thread 0 at START.
    bool Start(std::string_view listing) {
        if (!Assemble(listing)) return false;
        engine_.ResetAll();
        return engine_.StartScript();
    }

    // One host frame; answers whether the script still runs.
    bool Frame() {
        input_.Poll();
        screen_.Layers().ClearAll();
        screen_.Layers().RequestFullRedraw();
        bool running = false;
        try {
            running = engine_.RunFrame(0);
        } catch (const TError& error) {
            ADD_FAILURE() << "TError " << std::hex << error.GetCode();
            throw;
        }
        screen_.Layers().Present();
        return running;
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) Frame();
    }
    // Frames until the menu is open (each command of the script may take a frame of its own); false
    // when it does not open within a hundred frames.
    bool FramesUntilOpen() {
        for (int i = 0; i < 100; ++i) {
            Frame();
            if (MenuOpen()) return true;
        }
        return false;
    }

    MenuDwarf& MenuTask() { return *core_->GetMenuDwarf(); }
    Menu& Choices() { return *core_->GetMenu(); }
    // The menu Dwarf runs in the core's list.
    bool MenuOpen() const { return !core_->GetMenuDwarf()->Finished(); }
    int32_t Variable(std::u16string_view name) { return engine_.GetMemory()->GetInt(name, 0); }
    uint32_t Pixel(int32_t x, int32_t y) { return *screen_.PixelPtr(x, y) & 0xFFFFFF; }

    headless::ScopedFakeClocks clocks_{100000};
    headless::ScopedHeadless backend_;
    TempFolder folder_;
    TResourceManager resources_;
    TWindow window_{u"MenuEngineTest"};
    TInputManager input_;
    TSoundMaster master_;
    TScreenCanvas screen_;
    TEngineCore engine_;
    gCore* core_ = nullptr;
};

}  // namespace menu_fixture
