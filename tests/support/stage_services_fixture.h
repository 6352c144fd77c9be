#pragma once
// Engine and stage services for tests of the stage and the transitions: the sprite services (real
// banks, a resource manager over a temporary folder, a settable game clock, recorded warnings and
// marks) and what the stage asks of the engine core, with its calls counted. Registered while it
// lives. Also a test base with a 640 x 480 stage attached (and a save-then-load of a running
// transition), and helpers that draw what a sprite state or a transition adds to a layer list.
//
// Header-only: include it from tests that link the stage library (graphics/stage).

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string_view>

#include "foundation/core/state_archive.h"
#include "foundation/core/stream.h"
#include "graphics/display/layer_container.h"
#include "graphics/pixels/bitmap32.h"
#include "graphics/stage/graphic_layer_manager.h"
#include "graphics/stage/sprite_state.h"
#include "graphics/stage/stage_services.h"
#include "graphics/stage/transition_record.h"
#include "tests/support/sprite_services_fixture.h"

namespace fixtures {

class StageServices : public SpriteServices, public TStageServices {
  public:
    StageServices() { SetStageServices(this); }
    ~StageServices() override {
        if (GetStageServices() == this) SetStageServices(nullptr);
    }
    StageServices(const StageServices&) = delete;
    StageServices& operator=(const StageServices&) = delete;

    // Runs the task (a transition or a sprite task) with the clock at `first`, where its first update
    // starts its clock, and again at `second`.
    template <typename Task>
    void RunAt(Task& task, uint32_t first, uint32_t second) {
        now = first;
        task.Run();
        now = second;
        task.Run();
    }

    // ---- TStageServices ----
    gGraphic* GetStage() override { return stage; }
    bool IsSkipping() override { return skipping; }
    bool IsScreenEffectOn() override { return screenEffect; }
    void ClearHold() override { ++holdClears; }
    void FlushInput() override { ++inputFlushes; }
    void ReleaseHeldGraphics() override {
        ++heldReleases;
        if (onReleaseHeld) onReleaseHeld();
    }
    Dwarf* CreateGraphicDwarf(int32_t code, Thread* thread) override {
        return makeDwarf ? makeDwarf(code, thread) : nullptr;
    }

    gGraphic* stage = nullptr;
    bool skipping = false;
    bool screenEffect = true;
    int holdClears = 0;
    int inputFlushes = 0;
    int heldReleases = 0;
    std::function<void()> onReleaseHeld;
    std::function<Dwarf*(int32_t, Thread*)> makeDwarf;
};

// A test with the services and a 640 x 480 stage they hand out. A fixture that adds its own SetUp
// calls this one first.
class StageTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(stage_.Init(640, 480));
        services_.stage = &stage_;
    }

    // Saves the transition running on the slot, then leaves the slot as a load finds it (the
    // transition finished and gone, the old picture shown again) and loads the saved record into
    // `loaded` with the clock at `loadAt`.
    void SaveAndLoad(GrDwarfEffect& running, GrDwarfEffect& loaded, gSprite& slot,
                     std::u16string_view oldPicture, uint32_t loadAt) {
        TMemoryStream stream;
        {
            TStateArchive out(&stream, true, false);
            running.Serialize(out);
        }
        running.Finish();
        slot.Clear();
        slot.SetObject(services_.PictureSprite(oldPicture).release());

        services_.now = loadAt;
        stream.Seek(0, kSeekBegin);
        TStateArchive in(&stream, false, false);
        loaded.Serialize(in);
    }

    StageServices services_;
    gGraphic stage_;
};

// Draws what the source (a sprite state or a graphic Dwarf) adds to a layer list at the alpha, in the
// list's order, into the canvas as it is (its clip included).
template <typename Source>
void DrawLayerList(Source& source, TBitmap32& canvas, int32_t alpha = 255) {
    TLayerContainer::Layer list;
    source.AddToLayer(list, alpha);
    for (TGraphicObject* object : list) object->Draw(canvas);
}

// Makes the canvas w x h of opaque black and draws the source's layer list over it; false when the
// canvas cannot be made.
template <typename Source>
bool DrawOverBlack(Source& source, TBitmap32& canvas, int32_t w, int32_t h, int32_t alpha = 255) {
    if (!canvas.CreateFilled(w, h, 0xFF000000u)) return false;
    DrawLayerList(source, canvas, alpha);
    return true;
}

}  // namespace fixtures
