#pragma once
// GrDwarf: a Dwarf of the game-state core that works on one sprite state of the stage (a sprite
// slot or the composed background): the screen transitions, the move-and-zoom, the opacity fade and
// the background split. While it runs, the state's running-transition reference points back at it
// and the state lets it add its own objects to the layer lists in the state's place.

#include <cstdint>

#include "graphics/display/layer_container.h"
#include "script/vm/dwarf.h"

class gDwarfSprite;

class GrDwarf : public Dwarf {
  public:
    GrDwarf() = default;
    // Clears the bound state's running-transition reference when it points here.
    ~GrDwarf() override;

    // Section "GrDwarf": the "Dwarf" section, then "Layer" (16-bit): the bound state's No or -1.
    // Loading binds sprite slot 0-255 or, for 256 and above, the background of the registered
    // stage; a negative value binds nothing.
    void Serialize(TStateArchive& archive) override;
    virtual gDwarfSprite* GetLayer() const { return layer_; }
    virtual bool SetLayer(gDwarfSprite* state) {
        layer_ = state;
        return true;
    }
    // Puts the Dwarf's objects into the layer list in the place of the state's object, drawn with
    // the layer alpha (0-255).
    virtual void AddToLayer(TLayerContainer::Layer& list, int32_t alpha) = 0;

  protected:
    // The state it works on, or null.
    gDwarfSprite* layer_ = nullptr;
};
