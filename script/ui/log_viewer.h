#pragma once
// LogViewDwarf: lets the player page back through the message backlog (JobCode 6). It opens the
// document manager's log view, scrolls it page by page and closes it, with five buttons (open, up,
// down, skip, close) placed against the backlog's area and a replay button beside every voice of
// the shown page. gCore owns it; it stays in the Dwarf list for the whole run, is never saved in it
// and survives gCore's Reset. Its Finish closes the log view, so a click jump that finishes the
// other Dwarfs also closes it.
//
// The buttons' pictures, the wheel and key input and the voice buttons arrive with the widgets;
// until then it keeps each button's placement (what the script sets and saves) and works out where
// each one goes.

#include <array>
#include <cstdint>

#include "script/ui/text_mode_buttons.h"

class LogViewDwarf : public TButtonBarDwarf {
  public:
    static constexpr int32_t kJobCode = 6;
    // Placements 0-4 are the open, up, down, skip and close buttons, 5 the voice buttons.
    static constexpr int32_t kButtons = 5;
    static constexpr int32_t kPlacements = 6;

    LogViewDwarf();
    int32_t JobCode() const override { return kJobCode; }
    bool OnUpdate() override { return true; }
    // Closes the log view when it is open.
    void Finish() override;

    virtual void LoadGraphics() { Reset(); }
    virtual void ReleaseGraphics() {}
    // No thread, flags 0, no automatic scrolling, the default placements (open 0xFFFF (0, 0); up
    // 0x12 (24, -24); down 0x12 (24, 0); skip 0x21 (24, 0); close 0x22 (24, 0); voices 0x31 (-24, 0)),
    // the buttons hidden.
    virtual void Reset();
    // The backlog is on screen (opacity not 0) and has rendered at least one character.
    virtual bool CanOpen() const;
    // Stores placement index (0-5; others ignored), then places that button.
    virtual void SetButton(int32_t index, int32_t align, int32_t x, int32_t y);
    // Button index 0-4 to its placed position against the backlog's area; other indices nothing.
    virtual void Place(int32_t index);
    virtual void PlaceAll();
    virtual void HideButtons() {}
    // Section "LogViewDwarf": per placement "Align" (compact int), "Offset X", "Offset Y" (16-bit);
    // each button is placed again as it is loaded.
    void Serialize(TStateArchive& archive) override;

    // Placement index (0-5) and where Place put button index (0-4); other indices answer index 0's.
    int32_t GetAlign(int32_t index) const { return placements_[Index(index)].align; }
    int32_t GetX(int32_t index) const { return placements_[Index(index)].x; }
    int32_t GetY(int32_t index) const { return placements_[Index(index)].y; }
    TPoint ButtonPosition(int32_t index) const { return placements_[Index(index)].position; }
    bool IsAutoScrolling() const { return autoScroll_ != 0; }

  private:
    static size_t Index(int32_t index) {
        return index >= 0 && index < kPlacements ? static_cast<size_t>(index) : 0;
    }

    std::array<TButtonPlacement, kPlacements> placements_;
    int32_t autoScroll_ = 0;
};
