#pragma once
// MapWindow (task 50): destination buttons with their name plates over the map picture the script
// shows. Page 0 offers eleven destinations, page 1 six, the last two of which the script may switch
// off. The show command picks the page and fades the buttons in, the run command takes one choice by
// keys or mouse and writes it to $SELECT (the destination's number, -1 for the back button) once the
// chosen button's pressed animation has played, and the hide commands fade out, keeping the window
// or ending it.
//
// Steps: 0 idle, 1 fade in, 2 fade out, 3 end the task, 4 input.

#include <cstdint>

#include "game/screens/fading_window.h"
#include "game/ui/local_spd_bank.h"
#include "game/ui/sprite_group.h"

class gMemory;

class MapWindow : public FadingWindow {
  public:
    static constexpr int kTaskId = 50;
    // Destination buttons of both pages; the back button is the button group's next item.
    static constexpr int32_t kDestinations = 17;
    static constexpr int32_t kBackItem = 17;
    // Cursor values besides a destination of the page.
    static constexpr int32_t kCursorBack = 100;
    static constexpr int32_t kCursorNone = -1;
    static constexpr int32_t kLayer = 40;
    // Show flags: page 1, and page 1's destinations 4 and 5 offered.
    static constexpr int32_t kFlagPage1 = 0x1;
    static constexpr int32_t kFlagOffer4 = 0x2;
    static constexpr int32_t kFlagOffer5 = 0x4;

    enum Step : int { kStepIdle = 0, kStepFadeIn = 1, kStepFadeOut = 2, kStepKill = 3, kStepInput = 4 };

    // $SELECT is written through `memory`, or the engine core's when null.
    explicit MapWindow(gMemory* memory = nullptr);

    // Loads the art and builds the buttons and plates; idle and hidden.
    bool Start() override;
    // Releases the art.
    void End() override;
    void Update() override;
    // While visible: the buttons, then the plates.
    void Draw() override;

    // Picks the page from the flags, clears the cursor and fades in; taken at any time.
    bool Show(int32_t flags);
    // Starts the input; refused unless idle.
    bool Run();

    bool RequestShow(int32_t flags) override { return Show(flags); }
    bool RequestRun() override { return Run(); }

    int32_t GetShowFlags() const { return flags_; }
    int32_t GetFirst() const { return first_; }
    int32_t GetCount() const { return count_; }
    int32_t GetCursor() const { return cursor_; }
    const SpriteGroup& Buttons() const { return buttons_; }
    const SpriteGroup& Plates() const { return plates_; }
    // What choosing button `item` (0-16) writes to $SELECT.
    static int32_t ResultOf(int32_t item);

  private:
    void ApplyOpacity() override;
    void TakeInput();
    // One frame of choosing (substep 10).
    void ChooseFrame();
    // Waits while the chosen button's pressed animation plays; then it shows its normal animation and
    // the result is written.
    void WaitForPress();
    void WriteResult();
    // Animations of the page's buttons and the back button, and the plate under the cursor.
    void Redraw();
    // Page 1's destination 4 or 5 while its flag is clear.
    bool IsSwitchedOff(int32_t destination) const;
    void CursorUp();
    void CursorDown();
    // The destination of the page under the pointer (the last one), else the back button's 100, else -1.
    int32_t UnderPointer() const;
    void PlayIfChanged(UiItem* item, int32_t animation);

    gMemory* memory_ = nullptr;
    LocalSpdBank bank_;
    SpriteGroup buttons_;
    SpriteGroup plates_;
    int32_t flags_ = 0;
    int32_t first_ = 0;
    int32_t count_ = 0;
    int32_t cursor_ = kCursorNone;
    int32_t previousCursor_ = kCursorNone;
    // The button item being pressed, fixed at the decision.
    int32_t chosen_ = kCursorNone;
};
