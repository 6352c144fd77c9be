/*
 * Forwards requests from sprite code to the one services object held in a file-level pointer.
 * Picture requests go through Loader, which prefers the loader the services supply and otherwise
 * shares a single fallback. Releasing works out whether an object holds a picture or an SPD
 * definition and gives that to the matching bank, leaving the object itself to the caller.
 */
#include "graphics/sprites/engine_services.h"

#include "graphics/display/surface_sprite.h"
#include "graphics/sprites/graphic_banks.h"
#include "graphics/sprites/graphic_loader.h"
#include "graphics/sprites/spd_object.h"

namespace {

TEngineServices* gServices = nullptr;

// The loader of services that bring none: it takes its pictures from the services' surface bank.
TGraphicLoader* Loader() {
    if (gServices == nullptr) return nullptr;
    if (TGraphicLoader* loader = gServices->GetGraphicLoader()) return loader;
    // Built on the first call that needs it and then kept, so later calls reuse the same loader.
    static TGraphicLoader fallback;
    return &fallback;
}

}  // namespace

TEngineServices* GetEngineServices() {
    return gServices;
}

void SetEngineServices(TEngineServices* services) {
    // Only the pointer is stored: the previous services are not deleted, and the new ones must
    // stay alive until they are replaced or set to null.
    gServices = services;
}

std::unique_ptr<TSpriteObject> CreateGraphicObject(std::u16string_view spec) {
    TGraphicLoader* loader = Loader();
    return loader ? loader->CreateGraphicObject(spec) : nullptr;
}

bool LoadPictureInto(TSurfaceSprite& sprite, std::u16string_view spec) {
    TGraphicLoader* loader = Loader();
    return loader && loader->LoadInto(sprite, spec);
}

bool PreloadPicture(std::u16string_view spec) {
    TGraphicLoader* loader = Loader();
    return loader && loader->Preload(spec);
}

void ReleaseGraphicObject(TGraphicObject* object) {
    if (object == nullptr || gServices == nullptr) return;
    if (IsSurfaceObject(object)) {
        auto* sprite = dynamic_cast<TSurfaceSprite*>(object);
        SurfaceBank* bank = gServices->GetSurfaceBank();
        if (sprite == nullptr || bank == nullptr) return;
        bank->Release(sprite->GetBitmap());
        // The reference is given back once: an animation object would give its picture back again
        // when it is deleted.
        sprite->ClearPicture();
        return;
    }
    if (object->GetKind() != kKindSpd) return;
    auto* spd = dynamic_cast<SpdObj*>(object);
    SpdBank* bank = gServices->GetSpdBank();
    if (spd == nullptr || bank == nullptr) return;
    // SPD data of another class did not come from the bank, so the cast filters it out.
    if (auto* data = dynamic_cast<TBankedSpdData*>(spd->GetData())) bank->Release(data);
}

void DeleteGraphicObject(TGraphicObject* object) {
    if (object == nullptr) return;
    // Invalidate runs while the object still has its picture, because the release may clear it.
    // Without services the release returns early, but the object is still deleted.
    object->Invalidate();
    ReleaseGraphicObject(object);
    delete object;
}

uint32_t GetGameTime() {
    return gServices ? gServices->GetGameTime() : 0;
}

void MarkImageShown(std::u16string_view text) {
    if (gServices != nullptr) gServices->MarkImageShown(text);
}
