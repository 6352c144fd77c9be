#pragma once
// The engine core: the one container of the script engine's subsystems, reachable through
// GetEngineCore(). This part holds what the banks and the graphic loader need: the bank set, the
// embedded graphic loader pointed at the surface bank, the bank getters, the script warning and
// the forwarders by which sprite code loads, preloads and gives back bank pictures. The core
// registers itself as the graphics library's engine services while it exists.

#include <cstdint>
#include <memory>
#include <string_view>

#include "graphics/sprites/engine_services.h"
#include "graphics/sprites/graphic_loader.h"
#include "script/engine/bank_set.h"

class TGraphicObject;
class TSurfaceSprite;

class TEngineCore : public TEngineServices {
  public:
    TEngineCore();
    ~TEngineCore() override;
    TEngineCore(const TEngineCore&) = delete;
    TEngineCore& operator=(const TEngineCore&) = delete;

    ScriptBank* GetScriptBank() { return &bankSet_->GetScriptBank(); }
    SurfaceBank* GetSurfaceBank() override { return &bankSet_->GetSurfaceBank(); }
    SpdBank* GetSpdBank() override { return &bankSet_->GetSpdBank(); }
    AlphaChBank* GetAlphaChBank() override { return &bankSet_->GetAlphaChBank(); }
    TBankSet* GetBankSet() { return bankSet_.get(); }
    TGraphicLoader& GetGraphicLoader() { return loader_; }

    // Until the game-state core's warning box exists: one line "warning 0x%04x: <text>" (UTF-8) on
    // the error output.
    void Warning(int32_t code, std::u16string_view text) override;

    // The picture of the specifier from the surface bank (one reference) into the sprite; false
    // (sprite unchanged) when it cannot be loaded.
    bool LoadPictureInto(TSurfaceSprite& sprite, std::u16string_view spec);
    // Caches the specifier's picture in the surface bank without a reference.
    bool PreloadPicture(std::u16string_view spec);
    // Gives back the bank reference an object holds (kinds 1 and 10: its picture; kind 20: its SPD
    // definition); the object itself stays the caller's. Null does nothing.
    void ReleaseGraphicObject(TGraphicObject* object);

  private:
    std::unique_ptr<TBankSet> bankSet_;
    TGraphicLoader loader_;
};

// The process's engine core, or null.
TEngineCore* GetEngineCore();
// True for a picture sprite or an animation-script sprite (kinds 1 and 10).
bool IsSurfaceObject(const TGraphicObject* object);
