#pragma once
// The script's choice menu: Menu is the list of choices the script builds before it opens a menu,
// MenuUnit one choice (a text or picture choice that sets $SELECT, jumps or calls, or the cancel
// choice). gCore owns one Menu; MenuDwarf shows it and acts on the chosen unit. The units stay after
// a choice is made until the script clears them. The menu is saved inside gCore's section; the hit
// areas and visuals are not stored, MenuDwarf builds them again whenever a menu opens.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "script/ui/widget.h"

class TGraphicObject;
class TMenuChoiceVisual;
class TSpriteObject;
class TStateArchive;

class MenuUnit {
  public:
    // Unit types: a text choice whose value goes to $SELECT, that jumps the thread to its value, or
    // that calls its value as a subroutine; the same three for a picture choice; the cancel choice.
    static constexpr int32_t kTextSelect = 0;
    static constexpr int32_t kTextJump = 1;
    static constexpr int32_t kTextCall = 2;
    static constexpr int32_t kPictureSelect = 3;
    static constexpr int32_t kPictureJump = 4;
    static constexpr int32_t kPictureCall = 5;
    static constexpr int32_t kCancel = 6;
    static constexpr size_t kPictures = 4;

    MenuUnit();
    // Deletes what Release has not given back yet.
    virtual ~MenuUnit();
    MenuUnit(const MenuUnit&) = delete;
    MenuUnit& operator=(const MenuUnit&) = delete;

    // Hides the hit area, deletes the visual, gives the pictures back to their banks and deletes them.
    virtual void Release();
    // Section "MenuUnit": Type and Value as compact integers, Text, then the four pictures in the
    // sprite-object form (a kind code, 0 for none, then the object's own section).
    virtual void Serialize(TStateArchive& archive);

    bool IsText() const { return Type >= kTextSelect && Type <= kTextCall; }
    bool IsPicture() const { return Type >= kPictureSelect && Type <= kPictureCall; }
    bool IsCancel() const { return Type == kCancel; }

    TWidget& HitArea() { return hitArea_; }
    TMenuChoiceVisual* Visual() const { return visual_.get(); }
    void SetVisual(std::unique_ptr<TMenuChoiceVisual> visual);

    int32_t Type = 0;
    int32_t Value = 0;
    std::u16string Text;
    // The pictures of a picture choice (owned, null for none): highlighted, normal, pressed, and
    // one drawn under the others in every state.
    std::array<TSpriteObject*, kPictures> Sprite{};

  private:
    TWidget hitArea_;
    std::unique_ptr<TMenuChoiceVisual> visual_;
};

class Menu {
  public:
    Menu();
    virtual ~Menu();
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    // Each answers the new unit's index. A text choice takes type 0-2, a picture choice 3-5 and its
    // four pictures (null for none; the menu owns them from now on, and deletes at once a picture
    // that is not a sprite object, which it could not save).
    int32_t AddText(int32_t type, int32_t value, std::u16string_view text);
    int32_t AddPicture(int32_t type, int32_t value, std::array<TGraphicObject*, 4> pictures);
    // A unit of type 6 that becomes the menu's Cancel.
    int32_t AddCancel(int32_t value);
    // Default := the last unit's index (-1 when empty); answers it.
    int32_t SetDefaultToLast();
    // Releases and removes every unit; Cancel and Default := -1.
    void Clear();
    // Section "Menu": Cancel as a compact integer, Default and "Size" as 16-bit values, then each
    // unit. Loading replaces the units by Size new ones read from the archive.
    virtual void Serialize(TStateArchive& archive);

    size_t Size() const { return units_.size(); }
    MenuUnit& Unit(size_t i) { return *units_[i]; }
    // The unit of index i, or null outside the units.
    MenuUnit* UnitAt(int32_t i) const;
    int32_t Cancel = -1;
    int32_t Default = -1;

  private:
    std::vector<std::unique_ptr<MenuUnit>> units_;
};
