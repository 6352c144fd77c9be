#pragma once
// The text-mode buttons beside the first message window (gCore owns one of each; each stays in the
// Dwarf list for the whole run, is never saved in it and survives gCore's Reset):
//   TextOffDwarf:  hides every message window until the player brings them back (JobCode 10).
//   TextSkipDwarf: switches message skipping ("SkipMessage") on and off, and stops it when the
//                  player presses a decide button while skipping (JobCode 11).
//   TextAutoDwarf: switches automatic text ("AutoText") on and off (JobCode 12).
// TButtonBarDwarf is their common base, shared with the submenu buttons and the log viewer: a Dwarf
// that never finishes, never blocks a thread and does nothing on start or finish, with the steps
// every button of these Dwarfs shares (its four pictures from the system folder, its placement, its
// turn in the frame).
//
// Each button is a widget with four animations (normal, pressed, disabled, hover): while shown it
// is fed the input manager's snapshot once a frame and drawn from the topmost layer (255) of the
// stage. A left click on it acts, and the input of that frame is consumed.

#include <array>
#include <cstdint>
#include <string_view>

#include "graphics/pixels/geometry.h"
#include "script/ui/widget.h"
#include "script/vm/dwarf.h"

class TStateArchive;
class gDocFrame;

// Where one button goes: a placement code against a window's area, an offset, and the position
// that gives for a button of the given size.
struct TButtonPlacement {
    // The placement code that shows nothing.
    static constexpr int32_t kHidden = 0xFFFF;

    int32_t align = kHidden;
    int32_t x = 0;
    int32_t y = 0;
    TPoint position;

    // Stores the placement, then Place.
    void Set(int32_t code, int32_t dx, int32_t dy, const gDocFrame* window, TPoint size = TPoint(0, 0));
    // position := the code for a box of `size` against the window's area (the screen size from the
    // graphic layer manager), plus the offset; the offset alone without a window.
    void Place(const gDocFrame* window, TPoint size = TPoint(0, 0));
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
    // The game runs, message window 0 is on screen (the windows shown and its opacity not 0) and
    // the log view is closed: the buttons beside the text may show.
    static bool TextButtonsMayShow();

  protected:
    // No thread, every Dwarf flag 0.
    void ClearDwarf();

    // Loads the button's animations "<stem>.as", "<stem>_on.as", "<stem>_disable.as" and
    // "<stem>_over.as" from the system folder (normal, pressed, disabled, hover), then sets the
    // button up: no owner, the listener and id, depth 1 at (0, 0), as large as the largest state
    // that loaded, the images moved to the button when drawn, hidden.
    static void LoadButton(TAnimButton& button, TWidgetListener* listener, int32_t id,
                           std::u16string_view stem);
    // Enables or disables the button, redrawing it when its look changes.
    static void SetButtonEnabled(TAnimButton& button, bool enabled);
    // Releases the button's animations.
    static void ReleaseButton(TAnimButton& button);
    // Moves the button where the placement puts a box of its size; a visible button is redrawn
    // where it was and where it goes.
    static void PlaceButton(TAnimButton& button, TButtonPlacement& placement, const gDocFrame* window);
    // The button's turn in a frame: fed the input manager's snapshot, then added at the back of the
    // stage's layer 255.
    static void RunButton(TAnimButton& button);
    // Consumes the input of the frame (after a click has acted).
    static void ConsumeInput();
};

// The buttons of one text mode beside message window 0, all at one placement: button id 0 switches
// the mode on, id 1 (when there is one) switches it off.
class TTextModeDwarf : public TButtonBarDwarf, public TWidgetListener {
  public:
    static constexpr int32_t kNormalButton = 0;
    static constexpr int32_t kStopButton = 1;

    // The buttons' pictures, then Reset.
    virtual void LoadGraphics();
    virtual void ReleaseGraphics();
    // No thread, flags 0, Align 0xFFFF, offset (0, 0), the buttons hidden.
    virtual void Reset();
    // Stores the placement, then Place.
    virtual void SetPlacement(int32_t align, int32_t x, int32_t y);
    // The buttons to their placed position.
    virtual void Place();
    virtual void HideButtons();
    bool OnUpdate() override { return true; }
    // "Align" (compact int), "X", "Y" (16-bit) in the section of the Dwarf's own name; loading
    // places the buttons again.
    void Serialize(TStateArchive& archive) override;
    // A left click runs the button's action and consumes the frame's input; other events nothing.
    void OnWidgetEvent(int32_t id, int32_t event, int32_t argument) override;

    int32_t GetAlign() const { return placement_.align; }
    int32_t GetX() const { return placement_.x; }
    int32_t GetY() const { return placement_.y; }
    // Where Place put the buttons.
    TPoint ButtonPosition() const { return placement_.position; }
    int32_t ButtonCount() const { return buttonCount_; }
    TAnimButton& Button(int32_t id) { return buttons_[id == kStopButton ? 1u : 0u]; }

  protected:
    // buttonCount (1 or 2) buttons, hidden and without pictures.
    explicit TTextModeDwarf(int32_t buttonCount = 2);
    // The section name of the saved placement.
    virtual const char16_t* SectionName() const = 0;
    // The stem of the normal button's files ("txauto"); the stop button's add "_stop".
    virtual const char16_t* FileStem() const = 0;
    // What a left click on button id does.
    virtual void OnClick(int32_t id) = 0;
    // Shows button `shown` (hiding the other); false when nothing may show this frame (the buttons
    // are then all hidden).
    bool ShowModeButton(int32_t shown);

  private:
    int32_t buttonCount_ = 2;
    TButtonPlacement placement_;
    std::array<TAnimButton, 2> buttons_;
};

class TextAutoDwarf : public TTextModeDwarf {
  public:
    static constexpr int32_t kJobCode = 12;
    int32_t JobCode() const override { return kJobCode; }
    // While the game runs beside a shown window 0 and the log view is closed: the stop button
    // while "AutoText" is on, else the normal one, shown at a placement other than 0xFFFF.
    bool OnUpdate() override;

  protected:
    const char16_t* SectionName() const override { return u"TextAutoDwarf"; }
    const char16_t* FileStem() const override { return u"txauto"; }
    // "AutoText" on (id 0) or off (id 1).
    void OnClick(int32_t id) override;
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
    // input is consumed, so the press does not also end the click wait that follows; no button
    // shows meanwhile. Otherwise the stop button while skipping, else the normal one, visible at a
    // placement other than 0xFFFF and disabled while skipping is suspended.
    bool OnUpdate() override;

  protected:
    const char16_t* SectionName() const override { return u"TextSkipDwarf"; }
    const char16_t* FileStem() const override { return u"txskip"; }
    // "SkipMessage" on (id 0) or off (id 1).
    void OnClick(int32_t id) override;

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

    TextOffDwarf();
    int32_t JobCode() const override { return kJobCode; }
    // Also not hiding.
    void Reset() override;
    // Unless the game is suspended for another reason than the hidden text: while the text shows,
    // the "TextOff" trigger bits hide it (1: the pointer on the bottom row in full screen; 2: the
    // pointer outside the screen in a window; 4: a hide key let go), else the button takes the
    // input; while this Dwarf hides the text, the rule of the Mode brings it back. The button shows
    // while the text does.
    bool OnUpdate() override;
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
    const char16_t* FileStem() const override { return u"txoff"; }
    // HideText, Mode 1.
    void OnClick(int32_t id) override;

  private:
    // The pointer rule of Mode 0 or 2 (or the released word of Mode 1) lets the text come back.
    bool MayShowAgain(TPoint pointer, uint32_t released) const;

    bool textHidden_ = false;
    int32_t mode_ = kModeBottomRow;
};
