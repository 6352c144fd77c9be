#include "script/ui/menu.h"

MenuUnit::MenuUnit() = default;
MenuUnit::~MenuUnit() = default;

void MenuUnit::Release() {}

void MenuUnit::Serialize(TStateArchive& /*archive*/) {}

Menu::Menu() = default;

Menu::~Menu() {
    Clear();
}

int32_t Menu::AddText(int32_t type, int32_t value, std::u16string_view text) {
    auto unit = std::make_unique<MenuUnit>();
    unit->Type = type;
    unit->Value = value;
    unit->Text = text;
    units_.push_back(std::move(unit));
    return static_cast<int32_t>(units_.size()) - 1;
}

int32_t Menu::AddPicture(int32_t type, int32_t value, std::array<TGraphicObject*, 4> /*pictures*/) {
    auto unit = std::make_unique<MenuUnit>();
    unit->Type = type;
    unit->Value = value;
    units_.push_back(std::move(unit));
    return static_cast<int32_t>(units_.size()) - 1;
}

int32_t Menu::AddCancel(int32_t value) {
    auto unit = std::make_unique<MenuUnit>();
    unit->Type = 6;
    unit->Value = value;
    units_.push_back(std::move(unit));
    Cancel = static_cast<int32_t>(units_.size()) - 1;
    return Cancel;
}

int32_t Menu::SetDefaultToLast() {
    Default = static_cast<int32_t>(units_.size()) - 1;
    return Default;
}

void Menu::Clear() {
    for (auto& unit : units_) unit->Release();
    units_.clear();
    Cancel = -1;
    Default = -1;
}

void Menu::Serialize(TStateArchive& /*archive*/) {}
