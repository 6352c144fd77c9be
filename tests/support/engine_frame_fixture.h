#pragma once
// A headless engine core that runs an assembled listing frame by frame as the application does: a
// main window, an input manager with two pads (the Z key bound to pad 0's decide bit), a 640 x 480
// screen canvas, the BMP filter, and fake clocks that move only when a frame says so. A frame polls
// the input, runs the engine's frame and presents what changed.
//
// Test programs that use it link tessaly_script_engine, tessaly_script_asm and
// tessaly_sprite_data_writer.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/app/window.h"
#include "foundation/core/exceptions.h"
#include "foundation/pictures/bmp_filter.h"
#include "graphics/display/screen_canvas.h"
#include "graphics/resources/resource_manager.h"
#include "graphics/stage/graphic_layer_manager.h"
#include "platform/headless/fake_clock.h"
#include "platform/headless/headless_backend.h"
#include "script/engine/engine_core.h"
#include "script/engine/engine_settings.h"
#include "script/engine/game_state_core.h"
#include "script/messages/document_manager.h"
#include "script/messages/message_window.h"
#include "script/vm/variable_memory.h"
#include "sound_input/input/input_manager.h"
#include "sound_input/sound/sound_master.h"
#include "tests/support/main_script.h"
#include "tests/support/picture_fixtures.h"
#include "tests/support/temp_folder.h"
#include "tools/sprite_data/anim_script_writer.h"

class EngineFrameFixture : public testing::Test {
  protected:
    static constexpr uint8_t kDecideKey = 0x2C;  // Z
    static constexpr uint32_t kFrameMs = 16;
    static constexpr const char* kDeclarations = "int game A\nint game B\nint game C\n";

    void SetUp() override {
        InstallEngineErrorTexts();
        resources_.AddFilter(std::make_unique<TBmpFilter>());
        resources_.SetBaseFolder(folder_.Win());
        window_.SetSize(640, 480);
        ASSERT_EQ(window_.Create(nullptr, 0, 0), 0);
        window_.Show(platform::SW_SHOW);
        ASSERT_TRUE(input_.Attach(kProgramInstance, &window_, TInputManager::kModePolling, 2));
        ASSERT_EQ(input_.GetPadDevice(0)->SetKeyBinding(16, kDecideKey), 1);
        ASSERT_TRUE(screen_.SetSizeAndLayers(640, 480, 4));
        WriteFiles();
        Assemble("");
        ASSERT_TRUE(engine_.Init(&window_, &screen_, &master_, &input_));
        core_ = engine_.GetCore();
        settings_ = engine_.GetSettings();
    }
    void TearDown() override {
        engine_.Shutdown();
        input_.Detach();
        InstallErrorTexts(nullptr);
    }
    // Files the engine reads at Init (the system folder's icons, say).
    virtual void WriteFiles() {}
    // A 16 x 16 animation of one colour in the system folder "data": data\<name>.as showing
    // data\<name>.bmp, with or without a size command of its own.
    void WriteIcon(const std::string& name, uint32_t rgb, bool withSize = true) {
        folder_.WriteHost("data/" + name + ".bmp", fixtures::FlatBmp(16, 16, rgb));
        const std::u16string picture(name.begin(), name.end());
        TAnimScriptWriter script;
        if (withSize) script.Size(0, 16, 16);
        folder_.WriteHost("data/" + name + ".as", script.Image(0, picture + u".bmp").Bytes());
    }

    // The listing's code after the fixture's variables (game integers A, B and C, which the memory
    // definition read at Init declares) and the label START.
    void Assemble(const std::string& code) {
        WriteMainScript(folder_, std::string(kDeclarations) + "label START\n" + code);
    }
    // Code that stores v in the game integer `name` (A, B or C).
    static std::string Store(const char* name, int v) {
        return std::string("    push ") + name + "\n    push.i " + std::to_string(v) +
               "\n    set\n    drop\n";
    }
    // The engine reset and thread 0 at the start of the code.
    void Start(const std::string& code) {
        Assemble(code);
        engine_.ResetAll();
        ASSERT_TRUE(engine_.StartScript());
    }

    // One host frame after the clock moved by ms: input polled, the engine's frame, the changed
    // part of the screen presented. False once the script is over.
    bool Frame(uint32_t ms = kFrameMs) {
        clocks_.ticks.Advance(ms);
        input_.Poll();
        screen_.Layers().ClearAll();
        const bool running = engine_.RunFrame(0);
        screen_.Layers().Present();
        return running;
    }
    void Frames(int count, uint32_t ms = kFrameMs) {
        for (int i = 0; i < count; ++i) Frame(ms);
    }
    // Frames until the condition holds (at most ten); whether it came to hold.
    template <typename Condition>
    bool FramesUntil(Condition condition) {
        for (int i = 0; i < 10 && !condition(); ++i) Frame();
        return condition();
    }
    void SetDecide(bool down) { backend_->Input().SetKey(kDecideKey, down); }
    // A click: a frame with the decide key down, then a frame in which it is let go.
    void Click() {
        SetDecide(true);
        Frame();
        SetDecide(false);
        Frame();
    }

    int32_t Int(const char16_t* name) { return engine_.GetMemory()->GetInt(name, 0); }
    gDocFrame& Window(int32_t i = 0) { return *engine_.GetDoc()->GetFrame(i); }
    uint32_t Pixel(int32_t x, int32_t y) { return *screen_.PixelPtr(x, y) & 0xFFFFFF; }
    // Whether layer 255 of the stage holds the object in this frame.
    bool InInterfaceLayer(const TGraphicObject* object) {
        for (const TGraphicObject* listed : *engine_.GetGraphic()->GetLayer(255))
            if (listed == object) return true;
        return false;
    }

    // The main window; full screen when a test says so, as the engine window of an application
    // that does not run windowed.
    class FixtureWindow : public TWindow {
      public:
        using TWindow::TWindow;
        bool IsFullScreen() const override { return fullScreen; }
        bool fullScreen = false;
    };

    platform::headless::ScopedFakeClocks clocks_{100000};
    platform::headless::ScopedHeadless backend_;
    TempFolder folder_;
    TResourceManager resources_;
    FixtureWindow window_{u"EngineFrameFixtureWindow"};
    TInputManager input_;
    TSoundMaster master_;
    TScreenCanvas screen_;
    TEngineCore engine_;
    gCore* core_ = nullptr;
    TEngineSettings* settings_ = nullptr;
};
