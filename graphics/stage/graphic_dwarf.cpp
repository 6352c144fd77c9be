/*
 * Keeps the link between an effect and the stage state it works on: destruction removes the
 * state's reference to it, and saving writes the state's number, which loading turns back into a
 * pointer.
 */
#include "graphics/stage/graphic_dwarf.h"

#include "foundation/core/state_archive.h"
#include "graphics/stage/graphic_layer_manager.h"
#include "graphics/stage/sprite_state.h"
#include "graphics/stage/stage_services.h"

GrDwarf::~GrDwarf() {
    // The state may meanwhile run another transition, whose reference must stay.
    if (layer_ != nullptr && layer_->GetTransition() == this) layer_->SetTransition(nullptr);
}

void GrDwarf::Serialize(TStateArchive& archive) {
    TSectionScope scope(archive, u"GrDwarf");
    Dwarf::Serialize(archive);
    int number = -1;
    if (archive.IsStoring() && layer_ != nullptr) number = layer_->No;
    archive.SerializeS16AsInt(u"Layer", number);
    if (archive.IsStoring() || number < 0) return;
    TStageServices* services = GetStageServices();
    gGraphic* stage = services ? services->GetStage() : nullptr;
    if (stage == nullptr) return;
    if (number < gGraphic::kSpriteCount) {
        layer_ = &stage->GetSprite(number);
    } else {
        layer_ = &stage->GetBackground();
    }
}
