#include "script/ui/submenu_dwarf.h"

#include "foundation/core/state_archive.h"

SubmenuDwarf::SubmenuDwarf() {
    Reset();
}

void SubmenuDwarf::Reset() {
    ClearDwarf();
    buttons_.fill(TButtonPlacement());
    HideButtons();
}

void SubmenuDwarf::SetButton(int32_t index, int32_t align, int32_t x, int32_t y) {
    if (index < 0 || index >= kButtons) return;
    buttons_[static_cast<size_t>(index)].Set(align, x, y, FirstWindow());
}

void SubmenuDwarf::PlaceAll() {
    for (int32_t i = 0; i < kButtons; ++i) Place(i);
}

void SubmenuDwarf::Place(int32_t index) {
    if (index < 0 || index >= kButtons) return;
    buttons_[static_cast<size_t>(index)].Place(FirstWindow());
}

void SubmenuDwarf::Serialize(TStateArchive& archive) {
    {
        TSectionScope scope(archive, u"SubmenuDwarf");
        for (TButtonPlacement& button : buttons_) button.Serialize(archive, u"X", u"Y");
    }
    if (archive.IsLoading()) PlaceAll();
}
