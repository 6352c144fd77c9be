/*
 * Keeps the choices of a script menu together with the pictures, visuals and hit areas hanging on
 * them. The Add calls append a unit and answer its index, and Cancel and Default refer to units by
 * such indices. Units are never removed singly, only all together by Clear, so an index holds
 * until then.
 */
#include "script/ui/menu.h"

#include "foundation/core/exceptions.h"
#include "foundation/core/state_archive.h"
#include "graphics/display/surface_sprite.h"
#include "graphics/sprites/engine_services.h"
#include "graphics/sprites/savable_sprites.h"
#include "script/ui/menu_dwarf.h"

// ---- MenuUnit ----

MenuUnit::MenuUnit() {
    // A hit area takes part in hit tests only once the menu display task has set it up.
    hitArea_.SetVisible(false);
}

MenuUnit::~MenuUnit() {
    Release();
}

void MenuUnit::SetVisual(std::unique_ptr<TMenuChoiceVisual> visual) {
    visual_ = std::move(visual);
}

// Type, value and text stay. The pictures are set to null as they go, so the destructor's call
// after Clear's does not delete them twice.
void MenuUnit::Release() {
    hitArea_.SetVisible(false);
    visual_.reset();
    for (TSpriteObject*& picture : Sprite) {
        DeleteGraphicObject(picture);
        picture = nullptr;
    }
}

void MenuUnit::Serialize(TStateArchive& archive) {
    TSectionScope scope(archive, u"MenuUnit");
    archive.SerializeInt(u"Type", Type);
    archive.SerializeInt(u"Value", Value);
    archive.SerializeString(u"Text", Text);
    for (TSpriteObject*& picture : Sprite) SerializeSpriteObject(archive, u"Sprite", picture);
}

// ---- Menu ----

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

int32_t Menu::AddPicture(int32_t type, int32_t value, std::array<TGraphicObject*, 4> pictures) {
    auto unit = std::make_unique<MenuUnit>();
    unit->Type = type;
    unit->Value = value;
    // A null or refused picture leaves its slot null. The others do not move up, because the slot
    // decides in which state a picture is drawn.
    for (size_t i = 0; i < pictures.size(); ++i) {
        if (pictures[i] == nullptr) continue;
        auto* sprite = dynamic_cast<TSpriteObject*>(pictures[i]);
        if (sprite == nullptr) {
            DeleteGraphicObject(pictures[i]);
            continue;
        }
        unit->Sprite[i] = sprite;
    }
    units_.push_back(std::move(unit));
    return static_cast<int32_t>(units_.size()) - 1;
}

int32_t Menu::AddCancel(int32_t value) {
    auto unit = std::make_unique<MenuUnit>();
    unit->Type = MenuUnit::kCancel;
    unit->Value = value;
    units_.push_back(std::move(unit));
    // A second cancel choice takes this over, while the earlier one stays in the list as a unit of
    // type 6.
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

MenuUnit* Menu::UnitAt(int32_t i) const {
    // Negative indices are turned away before the cast, so the -1 that stands for no unit gives
    // null.
    if (i < 0 || static_cast<size_t>(i) >= units_.size()) return nullptr;
    return units_[static_cast<size_t>(i)].get();
}

void Menu::Serialize(TStateArchive& archive) {
    TSectionScope scope(archive, u"Menu");
    archive.SerializeInt(u"Cancel", Cancel);
    archive.SerializeS16AsInt(u"Default", Default);
    int size = static_cast<int>(units_.size());
    archive.SerializeS16AsInt(u"Size", size);
    if (archive.IsLoading()) {
        // No save holds a negative count.
        if (size < 0) ThrowError(kErrorArchiveMismatch);
        // Clear sets both to -1, so the values just loaded are put aside and restored after it.
        const int32_t cancel = Cancel;
        const int32_t defaultUnit = Default;
        Clear();
        Cancel = cancel;
        Default = defaultUnit;
        for (int i = 0; i < size; ++i) units_.push_back(std::make_unique<MenuUnit>());
    }
    // Serves both directions: when loading, the units are the empty ones just made, and each fills
    // itself from the archive.
    for (auto& unit : units_) unit->Serialize(archive);
}
