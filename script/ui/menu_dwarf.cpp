#include "script/ui/menu_dwarf.h"

MenuDwarf::MenuDwarf() {
    SetDefaults();
}

MenuDwarf::~MenuDwarf() = default;

void MenuDwarf::LoadSounds() {}

void MenuDwarf::ReleaseAll() {
    SetDefaults();
}

void MenuDwarf::SetDefaults() {
    ResetDwarf();
    deleteWhenFinished_ = false;
    blocksThread_ = false;
    finished_ = true;
    menu_ = nullptr;
}

void MenuDwarf::Open(Thread* thread, Menu* menu, int32_t /*returnPointId*/, int32_t flags) {
    thread_ = thread;
    menu_ = menu;
    blocksThread_ = (flags & 3) == 0;
    startPending_ = true;
    finished_ = false;
}

void MenuDwarf::Close() {
    Finish();
}

void MenuDwarf::OnStart() {}

bool MenuDwarf::OnUpdate() {
    return true;
}

void MenuDwarf::Finish() {
    blocksThread_ = false;
    finished_ = true;
    menu_ = nullptr;
}

void MenuDwarf::Serialize(TStateArchive& /*archive*/) {}
