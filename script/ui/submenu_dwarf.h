#pragma once
// SubmenuDwarf: the save, load and configuration buttons beside the first message window (JobCode
// 13). A click hands the game the engine core's script hook with code 1, 2 or 3; which buttons can
// be pressed follows gCore's SubmenuEnabled and RecordEnabled. gCore owns it; it stays in the Dwarf
// list for the whole run, is never saved in it and survives gCore's Reset.

#include <array>
#include <cstdint>

#include "script/ui/text_mode_buttons.h"

class SubmenuDwarf : public TButtonBarDwarf, public TWidgetListener {
  public:
    static constexpr int32_t kJobCode = 13;
    static constexpr int32_t kButtons = 3;  // 0 save, 1 load, 2 configuration

    SubmenuDwarf();
    int32_t JobCode() const override { return kJobCode; }
    // While the game runs beside a shown window 0 and the log view is closed: each button enabled
    // as SubmenuEnabled and RecordEnabled say, visible at a placement other than 0xFFFF, fed the
    // input and drawn; otherwise all hidden.
    bool OnUpdate() override;

    // The buttons' pictures ("smsave", "smload", "smcfg" and their states), then Reset.
    virtual void LoadGraphics();
    virtual void ReleaseGraphics();
    // No thread, flags 0, every placement 0xFFFF with offset (0, 0), the buttons hidden.
    virtual void Reset();
    // Stores the placement of button index (0-2; others ignored) and places it.
    virtual void SetButton(int32_t index, int32_t align, int32_t x, int32_t y);
    virtual void PlaceAll();
    virtual void Place(int32_t index);
    virtual void HideButtons();
    // Section "SubmenuDwarf": per button "Align" (compact int), "X", "Y" (16-bit); loading places
    // all three again.
    void Serialize(TStateArchive& archive) override;
    // A left click on button i calls the engine core's hook with code i + 1 and consumes the
    // frame's input; other events nothing.
    void OnWidgetEvent(int32_t id, int32_t event, int32_t argument) override;

    // Button index (0-2) placement and where Place put it; index outside 0-2 answers button 0's.
    int32_t GetAlign(int32_t index) const { return placements_[Index(index)].align; }
    int32_t GetX(int32_t index) const { return placements_[Index(index)].x; }
    int32_t GetY(int32_t index) const { return placements_[Index(index)].y; }
    TPoint ButtonPosition(int32_t index) const { return placements_[Index(index)].position; }
    TAnimButton& Button(int32_t index) { return buttons_[Index(index)]; }

  private:
    static size_t Index(int32_t index) {
        return index >= 0 && index < kButtons ? static_cast<size_t>(index) : 0;
    }
    // Whether button index may be pressed now.
    static bool IsButtonEnabled(int32_t index);

    std::array<TButtonPlacement, kButtons> placements_;
    std::array<TAnimButton, kButtons> buttons_;
};
