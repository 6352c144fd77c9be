#include "script/state/image_shown_table.h"

void TImgDispTable::Reset() {
    entries_.clear();
}
bool TImgDispTable::Load(std::u16string_view) {
    return false;
}
bool TImgDispTable::IsShown(int32_t) const {
    return false;
}
void TImgDispTable::SetShown(int32_t) {}
bool TImgDispTable::IsShownByName(std::u16string_view) const {
    return false;
}
void TImgDispTable::SetShownByName(std::u16string_view) {}
bool TImgDispTable::AllSet(std::u16string_view) const {
    return true;
}
void TImgDispTable::SetAll(std::u16string_view) {}
const std::vector<std::u16string>* TImgDispTable::NamesOf(int32_t) const {
    return nullptr;
}
const TImgDispTable::Entry* TImgDispTable::FindByName(std::u16string_view) const {
    return nullptr;
}
