#pragma once
// The status and schedule windows on a data folder of their own: every file they load
// ("gd/sys/w_stat1.spd", "w_stat2.spd", "w_schd1.spd", "w_schd2.spd", "w_schd3.spd", "num1.spd")
// is one generated definition of 112 animations on a 16 x 4 character, so every animation number
// the windows choose is a real one and reads back. The test declares the integer and boolean
// variables it needs (DeclareVariables), presses pad 0's keys through a pad state of its own, and
// runs frames of a task list the window is opened in.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/app/task_list.h"
#include "foundation/pictures/png_filter.h"
#include "game/ui/game_input.h"
#include "graphics/display/layer_container.h"
#include "graphics/pixels/bitmap32.h"
#include "graphics/resources/resource_manager.h"
#include "script/vm/variable_memory.h"
#include "sound_input/input/input_manager.h"
#include "tests/support/one_character_spd.h"
#include "tests/support/picture_fixtures.h"
#include "tests/support/temp_folder.h"
#include "tools/script_data/script_data_writer.h"

class StatusScheduleFixture : public testing::Test {
  protected:
    static constexpr int32_t kAnimations = 112;
    // Pad bits: the directions, decide and cancel.
    static constexpr uint32_t kUp = 0x1;
    static constexpr uint32_t kDown = 0x2;
    static constexpr uint32_t kLeft = 0x4;
    static constexpr uint32_t kRight = 0x8;
    static constexpr uint32_t kDecide = 0x10;
    static constexpr uint32_t kCancel = 0x20;

    // A declared variable: its name and element count (1 for a single one).
    using Declared = std::vector<std::pair<std::u16string, int32_t>>;

    void SetUp() override {
        files_.AddFilter(std::make_unique<TPngFilter>());
        files_.SetBaseFolder(folder_.Win());
        const std::string file = OneCharacterSpd(u"white.png", 16, 4, kAnimations);
        folder_.WriteHost("gd/sys/white.png", fixtures::GreyPng(16, 4, 0xFF));
        for (const char* name : {"w_stat1", "w_stat2", "w_schd1", "w_schd2", "w_schd3", "num1"})
            folder_.WriteHost(std::string("gd/sys/") + name + ".spd", file);
        RegisterPadRefs(&pad_, nullptr);
    }
    void TearDown() override {
        tasks_.KillAllAndClear();
        RegisterPadRefs(nullptr, nullptr);
    }

    // Loads a memory that declares these integer and boolean variables, all 0 (false).
    void DeclareVariables(const Declared& ints, const Declared& bools = {}) {
        MemoryDefinition memory;
        for (int type : {0, 1}) {
            int32_t index = 0;
            for (const auto& [name, count] : type == 0 ? ints : bools) {
                memory.names[0][static_cast<size_t>(type)].push_back({index, name, count});
                index += count;
            }
            memory.sizes[0][static_cast<size_t>(type)] = index;
        }
        folder_.WriteHost("main.q8m", WriteMemoryDefinition(memory));
        ASSERT_TRUE(memory_.LoadDefinition(u"main.q8m"));
    }
    void Set(std::u16string_view name, int32_t value) { memory_.SetInt(name, value); }
    void Set(std::u16string_view name, int32_t subscript, int32_t value) {
        memory_.SetInt(name, subscript, value);
    }
    void SetFlag(std::u16string_view name, bool value) { memory_.SetBool(name, value); }
    int32_t Get(std::u16string_view name, int32_t subscript = 0) { return memory_.GetInt(name, subscript); }

    // Opens the window under its id as the open commands do: its Start runs at once.
    template <typename Window>
    Window* Open() {
        auto window = std::make_unique<Window>(&memory_);
        Window* opened = window.get();
        EXPECT_EQ(tasks_.AddStart(Window::kTaskId, std::move(window), 0), Window::kTaskId);
        return opened;
    }
    bool IsOpen(int id) const { return tasks_.Find(id) != nullptr; }

    // One frame of the task list on an emptied screen, with these pad bits held (pressed, and a
    // direction repeating, on the first frame they are held; the next Frame() lets them go).
    void Frame(uint32_t held = 0) {
        pad0_.SetButtons(held);
        screen_.ClearAll();
        tasks_.RunFrame();
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) Frame();
    }

    TempFolder folder_;
    TResourceManager files_;
    gMemory memory_;
    TBitmap32 canvas_;
    TScreenLayers screen_{canvas_};
    TTaskList tasks_{128, 128};
    TPadState pad0_;
    PadRef pad_{&pad0_};
};
