/*
 * Hands only the after_ picture to the layer, blended by its alpha, and finishes on the first
 * effect update.
 */
#include "graphics/transitions/switch_transition.h"

#include "graphics/display/surface_sprite.h"

void GrDwarfEffectC000::AddToLayer(TLayerContainer::Layer& list, int32_t alpha) {
    if (after_ == nullptr) return;
    after_->SetBlend(static_cast<uint32_t>(alpha));
    list.push_back(after_.get());
}

bool GrDwarfEffectC000::UpdateEffect(uint32_t /*now*/) {
    Finish();
    return false;
}
