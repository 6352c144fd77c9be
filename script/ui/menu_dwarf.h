#pragma once
// MenuDwarf: the task that shows the script's choice menu (JobCode 3), takes the cursor keys, the
// decide and cancel buttons and the mouse, and acts on the chosen unit: $SELECT, a jump or a call of
// the menu's thread. Its fields are the look of every menu; they are saved with the game.

#include <cstdint>

#include "script/vm/dwarf.h"

class Menu;
class TStateArchive;
class Thread;

class MenuDwarf : public Dwarf {
  public:
    static constexpr int32_t kJobCode = 3;

    MenuDwarf();
    ~MenuDwarf() override;
    int32_t JobCode() const override { return kJobCode; }
    bool Transient() const override { return false; }
    bool CoreOwned() const override { return true; }
    void OnStart() override;
    bool OnUpdate() override;
    void Finish() override;

    // The cursor and decide sounds named by "SeOn" and "SeDecide".
    virtual void LoadSounds();
    // SetDefaults, then both sounds deleted.
    virtual void ReleaseAll();
    // Every look field to its default, no pictures, not blocking and finished.
    virtual void SetDefaults();
    // flags bit 0: takes input without holding the thread; bit 1: only shown.
    virtual void Open(Thread* thread, Menu* menu, int32_t returnPointId, int32_t flags);
    // $SELECT := -1, then Finish.
    virtual void Close();
    // Section "MenuDwarf".
    void Serialize(TStateArchive& archive) override;

  private:
    Menu* menu_ = nullptr;
};
