#include "graphics/stage/graphic_layer_manager.h"

gGraphic::~gGraphic() = default;

bool gGraphic::Init(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return false;
    return SetSizeAndLayers(width, height, kLayerCount);
}

void gGraphic::Reset() {
    ClearAll();
    SetOffset(0, 0);
}

void gGraphic::Release() {
    ClearAll();
}
