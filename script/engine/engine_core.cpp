#include "script/engine/engine_core.h"

#include <cstdio>
#include <string>

#include "graphics/display/graphic_object.h"
#include "graphics/display/surface_sprite.h"
#include "graphics/sprites/spd_object.h"
#include "platform/text.h"

namespace {
TEngineCore* gEngineCore = nullptr;
}

TEngineCore* GetEngineCore() {
    return gEngineCore;
}

TEngineCore::TEngineCore() : bankSet_(std::make_unique<TBankSet>()) {
    gEngineCore = this;
    SetEngineServices(this);
    loader_.SetSurfaceBank(&bankSet_->GetSurfaceBank());
}

TEngineCore::~TEngineCore() {
    // The banks are emptied while the core is still registered and the bank set still reachable:
    // SPD definitions give their textures back through the engine services as they are deleted.
    loader_.SetSurfaceBank(nullptr);
    bankSet_->ClearAll();
    bankSet_.reset();
    if (GetEngineServices() == this) SetEngineServices(nullptr);
    if (gEngineCore == this) gEngineCore = nullptr;
}

void TEngineCore::Warning(int32_t code, std::u16string_view text) {
    std::fprintf(stderr, "warning 0x%04x: %s\n", static_cast<unsigned>(code),
                 platform::Utf16ToUtf8(text).c_str());
}

bool TEngineCore::LoadPictureInto(TSurfaceSprite& sprite, std::u16string_view spec) {
    return loader_.LoadInto(sprite, spec);
}

bool TEngineCore::PreloadPicture(std::u16string_view spec) {
    return loader_.Preload(spec);
}

void TEngineCore::ReleaseGraphicObject(TGraphicObject* object) {
    if (object == nullptr) return;
    const int16_t kind = object->GetKind();
    if (kind == kKindPicture || kind == kKindAnimation) {
        if (auto* sprite = dynamic_cast<TSurfaceSprite*>(object))
            GetSurfaceBank()->Release(sprite->GetBitmap());
        return;
    }
    if (kind == kKindSpd) {
        auto* spd = dynamic_cast<SpdObj*>(object);
        if (spd == nullptr) return;
        if (auto* data = dynamic_cast<TBankedSpdData*>(spd->GetData())) GetSpdBank()->Release(data);
    }
}

bool IsSurfaceObject(const TGraphicObject* object) {
    if (object == nullptr) return false;
    const int16_t kind = object->GetKind();
    return kind == kKindPicture || kind == kKindAnimation;
}
