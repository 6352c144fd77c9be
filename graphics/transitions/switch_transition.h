#pragma once
// GrDwarfEffectC000: the style that changes a sprite state's picture at once. Until its first update
// it shows only the new object; that update ends it.

#include <cstdint>

#include "graphics/stage/transition_record.h"

class GrDwarfEffectC000 : public GrDwarfEffect {
  public:
    static constexpr int32_t kJobCode = 0xC000;

    GrDwarfEffectC000() = default;
    ~GrDwarfEffectC000() override = default;

    int32_t JobCode() const override { return kJobCode; }
    int32_t DefaultTime() const override { return 0; }
    // The new object alone, blended by the layer alpha.
    void AddToLayer(TLayerContainer::Layer& list, int32_t alpha) override;

  protected:
    // Finishes on the first update that gets past the common one.
    bool UpdateEffect(uint32_t now) override;
};
