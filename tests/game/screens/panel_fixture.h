#pragma once
// The date, name, body and money panels on a data folder of their own: every file they load
// ("gd/sys/w_date.spd", "num1.spd", "num2.spd", "w_name.spd", "w_money.spd") is one generated
// definition with 80 animations, so every frame number the panels use is a real animation and a
// sprite's animation number reads back what the panel chose. A variable memory declares $Gold,
// $Name1 and $Name2; a screen of 64 layers and a text-sprite pool take what the panels draw.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/app/task_list.h"
#include "foundation/pictures/png_filter.h"
#include "game/ui/text_sprite_pool.h"
#include "graphics/display/layer_container.h"
#include "graphics/pixels/bitmap32.h"
#include "graphics/resources/resource_manager.h"
#include "graphics/sprites/spd_object.h"
#include "script/vm/variable_memory.h"
#include "tests/support/one_character_spd.h"
#include "tests/support/picture_fixtures.h"
#include "tests/support/temp_folder.h"
#include "tools/script_data/script_data_writer.h"

class PanelFixture : public testing::Test {
  protected:
    static constexpr int32_t kAnimations = 80;

    void SetUp() override {
        files_.AddFilter(std::make_unique<TPngFilter>());
        files_.SetBaseFolder(folder_.Win());
        const std::string file = OneCharacterSpd(u"white.png", 4, 2, kAnimations);
        folder_.WriteHost("gd/sys/white.png", fixtures::GreyPng(4, 2, 0xFF));
        for (const char* name : {"w_date", "num1", "num2", "w_name", "w_money"})
            folder_.WriteHost(std::string("gd/sys/") + name + ".spd", file);

        MemoryDefinition memory;
        memory.sizes[0][0] = 1;
        memory.sizes[0][2] = 2;
        memory.names[0][0] = {{0, u"$Gold", 0}};
        memory.names[0][2] = {{0, u"$Name1", 0}, {1, u"$Name2", 0}};
        folder_.WriteHost("main.q8m", WriteMemoryDefinition(memory));
        ASSERT_TRUE(memory_.LoadDefinition(u"main.q8m"));

        ASSERT_TRUE(screen_.SetSizeAndLayers(640, 480, 64));
        RegisterTextSpritePool(&pool_);
    }
    void TearDown() override {
        tasks_.KillAllAndClear();
        RegisterTextSpritePool(nullptr);
    }

    // Opens the panel under its id as the open commands do: its Start runs at once.
    template <typename Panel>
    Panel* Open(std::unique_ptr<Panel> panel) {
        Panel* opened = panel.get();
        EXPECT_EQ(tasks_.AddStart(Panel::kTaskId, std::move(panel), 0), Panel::kTaskId);
        return opened;
    }
    // One frame of the task list on a screen emptied first, as the engine's frame does.
    void Frame() {
        screen_.ClearAll();
        pool_.Reset();
        tasks_.RunFrame();
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) Frame();
    }
    // The visible sprites drawn into a layer this frame, in drawing order.
    std::vector<const SpdObj*> Drawn(int32_t layer) {
        std::vector<const SpdObj*> drawn;
        for (TGraphicObject* object : *screen_.GetLayer(layer))
            if (const auto* sprite = dynamic_cast<const SpdObj*>(object); sprite && sprite->IsVisible())
                drawn.push_back(sprite);
        return drawn;
    }

    TempFolder folder_;
    TResourceManager files_;
    gMemory memory_;
    TBitmap32 canvas_;
    TScreenLayers screen_{canvas_};
    TextSpritePool pool_;
    TTaskList tasks_{128, 128};
};
