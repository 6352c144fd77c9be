/*
 * Makes a set of parts from a single loaded definition, moves them together and finds the one
 * under the pointer. The constructor fixes the number of slots and Make fills them; the other
 * methods accept empty slots.
 */
#include "game/screens/menu_parts.h"

#include "game/ui/game_input.h"
#include "sound_input/input/input_manager.h"

void MenuParts::Make(const char16_t* definitionName, int32_t layer) {
    TSpdData* definition = bank_.Load(definitionName, -1);
    for (auto& part : parts_) {
        part = std::make_unique<UiPart>();
        part->AttachData(definition);
        part->SetLayer(layer);
    }
}

void MenuParts::Free() {
    // The parts go first, because they were attached to a definition that the bank holds.
    for (auto& part : parts_) part.reset();
    bank_.Clear();
}

UiPart* MenuParts::Get(int32_t i) const {
    if (i < 0 || static_cast<size_t>(i) >= parts_.size()) return nullptr;
    return parts_[static_cast<size_t>(i)].get();
}

void MenuParts::PlaceAll(std::span<const MenuPlace> places, float dx, float dy) {
    for (size_t i = 0; i < parts_.size() && i < places.size(); ++i) {
        if (parts_[i]) parts_[i]->SetPos(places[i].x + dx, places[i].y + dy);
    }
}

int32_t MenuParts::UnderPointer(int32_t count) const {
    const TInputManager* input = GetInputManager();
    if (!input) return -1;
    const platform::Point pointer = input->GetMousePos();
    int32_t found = -1;
    for (int32_t i = 0; i < count; ++i) {
        // Get answers null past the last part, so `count` may exceed the number of parts.
        const UiPart* part = Get(i);
        if (part && HitTestRect(part->GetSprite().GetRect(), pointer.x, pointer.y)) found = i;
    }
    return found;
}
