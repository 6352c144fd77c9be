#pragma once
// The parts of a menu window: a fixed number of UiParts made from one SPD definition, which the
// menu's own bank loads, all on one layer. The title menu's items and the command menu's icons.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "game/ui/local_spd_bank.h"
#include "game/ui/ui_part.h"

// Where a part stands relative to the menu's origin.
struct MenuPlace {
    float x;
    float y;
};

class MenuParts {
  public:
    explicit MenuParts(int32_t count) : parts_(static_cast<size_t>(count)) {}

    // Loads the definition and makes the parts on `layer`.
    void Make(const char16_t* definitionName, int32_t layer);
    // Frees the parts and the definition.
    void Free();

    // Part i, or null outside the parts, before Make and after Free.
    UiPart* Get(int32_t i) const;
    // Puts each part at its place moved by (dx, dy).
    void PlaceAll(std::span<const MenuPlace> places, float dx, float dy);
    // The last of the first `count` parts under the pointer, or -1 (also without input).
    int32_t UnderPointer(int32_t count) const;

  private:
    LocalSpdBank bank_;
    std::vector<std::unique_ptr<UiPart>> parts_;
};
