#pragma once
// The text-mode buttons beside the first message window (gCore owns one of each; each stays in the
// Dwarf list for the whole run, is never saved in it and survives gCore's Reset):
//   TextOffDwarf:  hides every message window until the player brings them back (JobCode 10).
//   TextSkipDwarf: switches message skipping ("SkipMessage") on and off, and stops it when the
//                  player presses a decide button while skipping (JobCode 11).
//   TextAutoDwarf: switches automatic text ("AutoText") on and off (JobCode 12).
// TButtonBarDwarf is their common base, shared with the submenu buttons and the log viewer: a Dwarf
// that never finishes, never blocks a thread and does nothing on start or finish.
//
// The buttons' pictures and their input arrive with the widgets; until then these keep their
// placement (what the script sets and saves), work out where each button goes, and TextSkipDwarf
// carries out the player's interruption of skipping.

#include <cstdint>
#include <string_view>

#include "graphics/pixels/geometry.h"
#include "script/vm/dwarf.h"

class TStateArchive;
class gDocFrame;

// Where one button goes: a placement code against a window's area, an offset, and the position
// that gives (for a button of 0 x 0 until the button pictures are loaded).
struct TButtonPlacement {
    // The placement code that shows nothing.
    static constexpr int32_t kHidden = 0xFFFF;

    int32_t align = kHidden;
    int32_t x = 0;
    int32_t y = 0;
    TPoint position;

    // Stores the placement, then Place.
    void Set(int32_t code, int32_t dx, int32_t dy, const gDocFrame* window);
    // position := the code against the window's area (the screen size from the graphic layer
    // manager), plus the offset; the offset alone without a window.
    void Place(const gDocFrame* window);
    // "Align" (compact int), then x and y (16-bit) under the given names.
    void Serialize(TStateArchive& archive, std::u16string_view xName, std::u16string_view yName);
};

class TButtonBarDwarf : public Dwarf {
  public:
    static constexpr int32_t kHidden = TButtonPlacement::kHidden;

    TButtonBarDwarf();
    bool Transient() const override { return true; }
    bool CoreOwned() const override { return true; }
    void OnStart() override {}
    void Finish() override {}
    // Message window 0, which the buttons beside the text are placed against, or null.
    static gDocFrame* FirstWindow();

  protected:
    // No thread, every Dwarf flag 0.
    void ClearDwarf();
};

// The buttons of one text mode beside message window 0, all at one placement.
class TTextModeDwarf : public TButtonBarDwarf {
  public:
    // Button pictures (not loaded yet: each button is 0 x 0), then Reset.
    virtual void LoadGraphics() { Reset(); }
    virtual void ReleaseGraphics() {}
    // No thread, flags 0, Align 0xFFFF, offset (0, 0), the buttons hidden.
    virtual void Reset();
    // Stores the placement, then Place.
    virtual void SetPlacement(int32_t align, int32_t x, int32_t y);
    // The buttons to their placed position.
    virtual void Place();
    virtual void HideButtons() {}
    bool OnUpdate() override { return true; }
    // "Align" (compact int), "X", "Y" (16-bit) in the section of the Dwarf's own name; loading
    // places the buttons again.
    void Serialize(TStateArchive& archive) override;

    int32_t GetAlign() const { return placement_.align; }
    int32_t GetX() const { return placement_.x; }
    int32_t GetY() const { return placement_.y; }
    // Where Place put the buttons.
    TPoint ButtonPosition() const { return placement_.position; }

  protected:
    // The section name of the saved placement.
    virtual const char16_t* SectionName() const = 0;

  private:
    TButtonPlacement placement_;
};

class TextAutoDwarf : public TTextModeDwarf {
  public:
    static constexpr int32_t kJobCode = 12;
    int32_t JobCode() const override { return kJobCode; }

  protected:
    const char16_t* SectionName() const override { return u"TextAutoDwarf"; }
};

class TextSkipDwarf : public TTextModeDwarf {
  public:
    static constexpr int32_t kJobCode = 11;
    int32_t JobCode() const override { return kJobCode; }

    void Reset() override;
    // The player pressed a decide button while skipping: skipping stops at the next update.
    // Nothing while skip mode is off or a stop is already pending.
    virtual void RequestStop();
    bool IsStopRequested() const { return stopRequested_; }
    // Without the game suspended, the windows shown and the log view closed: a pending stop turns
    // "SkipMessage" off at once, and once no decide button is held any more the stop ends and the
    // input is consumed, so the press does not also end the click wait that follows.
    bool OnUpdate() override;

  protected:
    const char16_t* SectionName() const override { return u"TextSkipDwarf"; }

  private:
    bool stopRequested_ = false;
};

class TextOffDwarf : public TTextModeDwarf {
  public:
    static constexpr int32_t kJobCode = 10;
    // What hid the windows, and so what brings them back.
    static constexpr int32_t kModeBottomRow = 0;
    static constexpr int32_t kModeButton = 1;
    static constexpr int32_t kModeOutside = 2;

    int32_t JobCode() const override { return kJobCode; }
    // Also not hiding.
    void Reset() override;
    // Message window 0's opacity is not 0.
    virtual bool IsTextShown() const;
    bool IsHidden() const { return textHidden_; }
    // While the text is shown: every window hidden, the game clock suspended (reason 3).
    virtual void HideText();
    // While this Dwarf hides the text: the windows shown again and the clock resumed.
    virtual void ShowText();
    int32_t GetMode() const { return mode_; }

  protected:
    const char16_t* SectionName() const override { return u"TextOffDwarf"; }

  private:
    bool textHidden_ = false;
    int32_t mode_ = kModeBottomRow;
};
