#pragma once
// Engine and stage services for tests of the sprite kinds, the stage and the transitions: real
// banks, a resource manager over a temporary folder (BMP pictures), a settable game clock, and a
// record of the warnings, image-shown marks and core calls. Registered while it lives.
//
// Header-only: include it from tests that link the stage library (graphics/stage).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/pictures/bmp_filter.h"
#include "foundation/resources/resource_manager.h"
#include "graphics/sprites/engine_services.h"
#include "graphics/sprites/graphic_banks.h"
#include "graphics/stage/stage_services.h"
#include "tests/support/picture_fixtures.h"
#include "tests/support/temp_folder.h"

namespace fixtures {

class StageServices : public TEngineServices, public TStageServices {
  public:
    struct Warned {
        int32_t code;
        std::u16string text;
    };

    StageServices() {
        resources.AddFilter(std::make_unique<TBmpFilter>());
        resources.SetBaseFolder(folder.Win());
        SetEngineServices(this);
        SetStageServices(this);
    }
    ~StageServices() override {
        // The banks go while the services are still registered: SPD definitions give their
        // textures back through them.
        spdBank.Clear();
        surfaceBank.Clear();
        alphaBank.Clear();
        if (GetStageServices() == this) SetStageServices(nullptr);
        if (GetEngineServices() == this) SetEngineServices(nullptr);
    }
    StageServices(const StageServices&) = delete;
    StageServices& operator=(const StageServices&) = delete;

    // A w x h BMP of one colour (0xRRGGBB) in the folder, named as the engine names it.
    void WriteBmp(const std::string& name, int32_t w, int32_t h, uint32_t rgb) {
        BmpSpec bmp;
        bmp.width = w;
        bmp.height = h;
        bmp.bitCount = 24;
        std::string row;
        for (int32_t x = 0; x < w; ++x) {
            row.push_back(static_cast<char>(rgb & 0xFF));
            row.push_back(static_cast<char>((rgb >> 8) & 0xFF));
            row.push_back(static_cast<char>((rgb >> 16) & 0xFF));
        }
        while (row.size() % 4 != 0) row.push_back('\0');
        for (int32_t y = 0; y < h; ++y) bmp.pixels += row;
        folder.WriteHost(name, MakeBmp(bmp));
    }

    // ---- TEngineServices ----
    SurfaceBank* GetSurfaceBank() override { return &surfaceBank; }
    SpdBank* GetSpdBank() override { return &spdBank; }
    AlphaChBank* GetAlphaChBank() override { return &alphaBank; }
    void Warning(int32_t code, std::u16string_view text) override {
        warnings.push_back({code, std::u16string(text)});
    }
    uint32_t GetGameTime() override { return now; }
    void MarkImageShown(std::u16string_view text) override { marks.emplace_back(text); }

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

    TempFolder folder;
    TResourceManager resources;
    SurfaceBank surfaceBank;
    SpdBank spdBank;
    AlphaChBank alphaBank;
    gGraphic* stage = nullptr;
    uint32_t now = 0;
    bool skipping = false;
    bool screenEffect = true;
    int holdClears = 0;
    int inputFlushes = 0;
    int heldReleases = 0;
    std::function<void()> onReleaseHeld;
    std::function<Dwarf*(int32_t, Thread*)> makeDwarf;
    std::vector<Warned> warnings;
    std::vector<std::u16string> marks;
};

}  // namespace fixtures
