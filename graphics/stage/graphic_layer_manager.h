#pragma once
// gGraphic: the graphic layer manager of the script engine, a layer container of 256 sprite layers
// (layer 255 is the topmost, used by the user-interface tasks). Everything the script shows is added
// to these layers each frame and drawn in layer order into the screen canvas. The sprite slots, the
// background, the fader and the movie player arrive with their script commands.

#include <cstdint>

#include "graphics/display/layer_container.h"

class gGraphic : public TLayerContainer {
  public:
    static constexpr int32_t kLayerCount = 256;

    gGraphic() = default;
    ~gGraphic() override;

    // Sizes the container to the screen and makes its 256 layers; false for a size that is not
    // positive.
    virtual bool Init(int32_t width, int32_t height);
    // Empties every layer and puts the sprite offset back to (0, 0).
    virtual void Reset();
    // Empties every layer before deletion.
    virtual void Release();
    // The sprite offset by which every layer is drawn (also moved by the screen quake).
    void SetOffset(int32_t x, int32_t y) { SetPosition(x, y); }

    // There is no movie player yet: never playing, always stopped.
    virtual bool IsMoviePlaying() const { return false; }
    bool IsMovieStopped() const { return !IsMoviePlaying(); }
};
