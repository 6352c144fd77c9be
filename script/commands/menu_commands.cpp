// The choice-menu commands (0x1180-0x11A9): the script builds the list of choices, opens the menu
// (which the menu display task shows), closes it, and sets the look of every menu.

#include <array>
#include <cstddef>
#include <memory>
#include <string>

#include "foundation/core/byte_order.h"
#include "foundation/core/exceptions.h"
#include "foundation/core/stream.h"
#include "graphics/display/surface_sprite.h"
#include "graphics/sprites/engine_services.h"
#include "script/commands/script_commands.h"
#include "script/engine/game_state_core.h"
#include "script/ui/menu.h"
#include "script/ui/menu_dwarf.h"
#include "script/vm/script_bank.h"
#include "script/vm/script_thread.h"

namespace {

// A picture of a choice that cannot be made.
constexpr int32_t kWarningChoiceImage = 0x1005;
// The return-point instruction that must follow the command that opens a menu.
constexpr uint8_t kOpReturnPoint = 0x14;
constexpr uint32_t kOpaque = 0xFF000000;

gCore& Core(Thread& thread) {
    return *static_cast<gCore*>(thread.Host());
}

MenuDwarf* Look(Thread& thread) {
    return Core(thread).GetMenuDwarf();
}

// Integer arguments of a command that takes from `min` to N of them: the given ones fill the first
// slots in script order, the rest keep the defaults already in `values`. A count outside the range
// reads nothing and leaves every default. Answers whether the count was in range.
template <size_t N>
bool PopInts(Thread& thread, size_t min, std::array<int32_t, N>& values) {
    const int32_t argc = thread.ArgCount();
    if (argc < static_cast<int32_t>(min) || argc > static_cast<int32_t>(N)) return false;
    for (int32_t i = argc - 1; i >= 0; --i) values[static_cast<size_t>(i)] = thread.PopIntArg();
    return true;
}

// 0x1180-0x1182: value, x, y and one to four image specifiers.
void AddPictureChoice(Thread& thread, int32_t type) {
    const int32_t argc = thread.ArgCount();
    if (argc < 4 || argc > 7) return;
    std::array<std::u16string, MenuUnit::kPictures> specs;
    for (int32_t i = argc - 4; i >= 0; --i) specs[static_cast<size_t>(i)] = thread.PopStringArg();
    const int32_t y = thread.PopIntArg();
    const int32_t x = thread.PopIntArg();
    const int32_t value = thread.PopIntArg();

    std::array<TGraphicObject*, MenuUnit::kPictures> pictures{};
    for (size_t i = 0; i < specs.size(); ++i) {
        if (specs[i].empty()) continue;
        std::unique_ptr<TSpriteObject> picture = CreateGraphicObject(specs[i]);
        if (picture == nullptr) {
            Core(thread).Warning(kWarningChoiceImage, specs[i]);
            continue;
        }
        picture->PlaceOnScreen(x, y);
        pictures[i] = picture.release();
    }
    Core(thread).MenuAddPicture(type, value, pictures);
}

void AddPictureSelect(Thread& thread) {
    AddPictureChoice(thread, MenuUnit::kPictureSelect);
}
void AddPictureJump(Thread& thread) {
    AddPictureChoice(thread, MenuUnit::kPictureJump);
}
void AddPictureCall(Thread& thread) {
    AddPictureChoice(thread, MenuUnit::kPictureCall);
}

// 0x1187, 0x118F, 0x1190: value (or code position) and text.
void AddTextChoice(Thread& thread, int32_t type) {
    if (thread.ArgCount() != 2) return;
    const std::u16string text = thread.PopStringArg();
    const int32_t value = thread.PopIntArg();
    Core(thread).MenuAddText(type, value, text);
}

void AddTextSelect(Thread& thread) {
    AddTextChoice(thread, MenuUnit::kTextSelect);
}
void AddTextJump(Thread& thread) {
    AddTextChoice(thread, MenuUnit::kTextJump);
}
void AddTextCall(Thread& thread) {
    AddTextChoice(thread, MenuUnit::kTextCall);
}

void ClearMenu(Thread& thread) {
    Core(thread).MenuClear();
}

void AddCancel(Thread& thread) {
    if (thread.ArgCount() != 1) return;
    Core(thread).MenuAddCancel(thread.PopIntArg());
}

void DefaultToLast(Thread& thread) {
    Core(thread).MenuDefaultToLast();
}

// 0x1188 [flags]: the instruction after the command must be the return point whose id call choices
// push; the thread held by the menu stands on it until a choice is made.
void OpenMenu(Thread& thread) {
    std::array<int32_t, 1> flags = {0};
    PopInts(thread, 0, flags);
    TScriptCursor* code = thread.Code();
    if (code == nullptr) ThrowError(Thread::kErrorBadCode);
    TMemoryStream& stream = code->GetStream();
    const uint8_t* data = stream.GetBuffer();
    const uint32_t size = data ? stream.Size() : 0;
    const uint32_t pos = stream.Tell();
    if (pos > size || size - pos < 5 || data[pos] != kOpReturnPoint) ThrowError(Thread::kErrorBadCode);
    Core(thread).MenuOpen(&thread, LoadLeS32(data + pos + 1), flags[0]);
}

void CloseMenu(Thread& thread) {
    Core(thread).MenuClose();
}

// ---- the look ----

void SetMenuPlacement(Thread& thread) {
    std::array<int32_t, 3> values = {0, 0, 0};
    PopInts(thread, 1, values);
    if (MenuDwarf* look = Look(thread)) look->SetMenuPlacement(values[0], values[1], values[2]);
}

void SetChoiceSize(Thread& thread) {
    std::array<int32_t, 2> values{};
    if (!PopInts(thread, 2, values)) return;
    if (MenuDwarf* look = Look(thread)) look->SetSize(values[0], values[1]);
}

void SetGap(Thread& thread) {
    std::array<int32_t, 1> values{};
    if (!PopInts(thread, 1, values)) return;
    if (MenuDwarf* look = Look(thread)) look->SetGap(values[0]);
}

void SetTextPlacement(Thread& thread) {
    std::array<int32_t, 3> values = {0, 0, 0};
    PopInts(thread, 1, values);
    if (MenuDwarf* look = Look(thread)) look->SetTextPlacement(values[0], values[1], values[2]);
}

void SetTextColors(Thread& thread) {
    std::array<int32_t, 3> values = {0, 0, static_cast<int32_t>(kOpaque)};
    if (!PopInts(thread, 2, values)) return;
    if (MenuDwarf* look = Look(thread))
        look->SetTextColors(values[0], static_cast<uint32_t>(values[1]) | kOpaque,
                            static_cast<uint32_t>(values[2]) | kOpaque);
}

void SetPanel(Thread& thread) {
    std::array<int32_t, 3> values = {0, 0, 255};
    if (!PopInts(thread, 2, values)) return;
    if (MenuDwarf* look = Look(thread))
        look->SetPanel(values[0], static_cast<uint32_t>(values[1]) | kOpaque, values[2]);
}

// The placement and blend that follow an image specifier: [align=0], [x=0], [y=0], [blend=255].
// `given` of them were passed; they are popped, the last first.
std::array<int32_t, 4> PopImagePlacement(Thread& thread, int32_t given) {
    std::array<int32_t, 4> values = {0, 0, 0, 255};
    for (int32_t i = given - 1; i >= 0; --i) values[static_cast<size_t>(i)] = thread.PopIntArg();
    return values;
}

// 0x1199 panel, image, [align], [x], [y], [blend]: three to six arguments.
void AddPanelImage(Thread& thread) {
    const int32_t argc = thread.ArgCount();
    if (argc < 3 || argc > 6) return;
    const std::array<int32_t, 4> placement = PopImagePlacement(thread, argc - 2);
    const std::u16string spec = thread.PopStringArg();
    const int32_t panel = thread.PopIntArg();
    if (MenuDwarf* look = Look(thread))
        look->AddPanelImage(panel, spec, placement[0], placement[1], placement[2], placement[3]);
}

// 0x119B image, [align], [x], [y], [blend]: two to five arguments.
void AddMenuImage(Thread& thread) {
    const int32_t argc = thread.ArgCount();
    if (argc < 2 || argc > 5) return;
    const std::array<int32_t, 4> placement = PopImagePlacement(thread, argc - 1);
    const std::u16string spec = thread.PopStringArg();
    if (MenuDwarf* look = Look(thread))
        look->AddMenuImage(spec, placement[0], placement[1], placement[2], placement[3]);
}

void ClearPanels(Thread& thread) {
    if (MenuDwarf* look = Look(thread)) look->ClearPanels();
}

void ClearMenuImages(Thread& thread) {
    if (MenuDwarf* look = Look(thread)) look->ClearMenuImages();
}

void SetFont(Thread& thread) {
    if (thread.ArgCount() != 1) return;
    const std::u16string face = thread.PopStringArg();
    if (MenuDwarf* look = Look(thread)) look->SetFont(face);
}

void SetTextSize(Thread& thread) {
    std::array<int32_t, 1> values{};
    if (!PopInts(thread, 1, values)) return;
    if (MenuDwarf* look = Look(thread)) look->SetTextSize(values[0]);
}

template <uint32_t Bit, bool On>
void SetTextAttrBit(Thread& thread) {
    if (MenuDwarf* look = Look(thread)) look->SetTextAttrBit(Bit, On);
}

}  // namespace

void InstallMenuCommands(TCommandTable& table) {
    table.Set(0x1180, AddPictureSelect);
    table.Set(0x1181, AddPictureJump);
    table.Set(0x1182, AddPictureCall);
    table.Set(0x1186, ClearMenu);
    table.Set(0x1187, AddTextSelect);
    table.Set(0x1188, OpenMenu);
    table.Set(0x118C, SetMenuPlacement);
    table.Set(0x118E, SetChoiceSize);
    table.Set(0x118F, AddTextJump);
    table.Set(0x1190, AddTextCall);
    table.Set(0x1191, CloseMenu);
    table.Set(0x1194, SetGap);
    table.Set(0x1195, AddCancel);
    table.Set(0x1196, SetTextPlacement);
    table.Set(0x1197, SetTextColors);
    table.Set(0x1198, SetPanel);
    table.Set(0x1199, AddPanelImage);
    table.Set(0x119A, ClearPanels);
    table.Set(0x119B, AddMenuImage);
    table.Set(0x119C, ClearMenuImages);
    table.Set(0x119D, DefaultToLast);
    table.Set(0x11A0, SetFont);
    table.Set(0x11A1, SetTextSize);
    table.Set(0x11A2, SetTextAttrBit<0x1, true>);
    table.Set(0x11A3, SetTextAttrBit<0x1, false>);
    table.Set(0x11A4, SetTextAttrBit<0x20, true>);
    table.Set(0x11A5, SetTextAttrBit<0x20, false>);
    table.Set(0x11A6, SetTextAttrBit<0x10, true>);
    table.Set(0x11A7, SetTextAttrBit<0x10, false>);
    table.Set(0x11A8, SetTextAttrBit<0x200, true>);
    table.Set(0x11A9, SetTextAttrBit<0x200, false>);
}
