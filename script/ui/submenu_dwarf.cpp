#include "script/ui/submenu_dwarf.h"

#include "foundation/core/state_archive.h"

SubmenuDwarf::SubmenuDwarf() {
    Reset();
}

void SubmenuDwarf::Reset() {
    ClearDwarf();
    buttons_.fill(Button{});
    HideButtons();
}

void SubmenuDwarf::SetButton(int32_t index, int32_t align, int32_t x, int32_t y) {
    if (index < 0 || index >= kButtons) return;
    Button& button = buttons_[static_cast<size_t>(index)];
    button.align = align;
    button.x = x;
    button.y = y;
    Place(index);
}

void SubmenuDwarf::PlaceAll() {
    for (int32_t i = 0; i < kButtons; ++i) Place(i);
}

void SubmenuDwarf::Place(int32_t index) {
    if (index < 0 || index >= kButtons) return;
    Button& button = buttons_[static_cast<size_t>(index)];
    button.position = PlaceAgainst(FirstWindow(), button.align, 0, 0, button.x, button.y);
}

void SubmenuDwarf::Serialize(TStateArchive& archive) {
    TSectionScope scope(archive, u"SubmenuDwarf");
    for (Button& button : buttons_) {
        archive.SerializeInt(u"Align", button.align);
        archive.SerializeS16AsInt(u"X", button.x);
        archive.SerializeS16AsInt(u"Y", button.y);
    }
    if (archive.IsLoading()) PlaceAll();
}
