#pragma once
// The script's choice menu: Menu is the list of choices the script builds before it opens a menu,
// MenuUnit one choice (a text or picture choice that sets $SELECT, jumps or calls, or the cancel
// choice). gCore owns one Menu; MenuDwarf shows it and acts on the chosen unit.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TGraphicObject;
class TStateArchive;

class MenuUnit {
  public:
    MenuUnit();
    virtual ~MenuUnit();
    MenuUnit(const MenuUnit&) = delete;
    MenuUnit& operator=(const MenuUnit&) = delete;

    // Hides the hit area, deletes the visual, gives the pictures back to their banks and deletes them.
    virtual void Release();
    // Section "MenuUnit".
    virtual void Serialize(TStateArchive& archive);

    int32_t Type = 0;
    int32_t Value = 0;
    std::u16string Text;
};

class Menu {
  public:
    Menu();
    virtual ~Menu();
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    // Each answers the new unit's index.
    int32_t AddText(int32_t type, int32_t value, std::u16string_view text);
    int32_t AddPicture(int32_t type, int32_t value, std::array<TGraphicObject*, 4> pictures);
    int32_t AddCancel(int32_t value);
    // Default := the last unit's index (-1 when empty); answers it.
    int32_t SetDefaultToLast();
    // Releases and removes every unit; Cancel and Default := -1.
    void Clear();
    // Section "Menu".
    virtual void Serialize(TStateArchive& archive);

    size_t Size() const { return units_.size(); }
    MenuUnit& Unit(size_t i) { return *units_[i]; }
    int32_t Cancel = -1;
    int32_t Default = -1;

  private:
    std::vector<std::unique_ptr<MenuUnit>> units_;
};
