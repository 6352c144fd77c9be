#pragma once
// MoneyWindow: the panel with the gold ($Gold) as a six-digit number, task 75. It slides in from
// the right edge and out again and takes no input. When the gold has changed, a count moves the
// number shown toward the new gold in about thirty frames, in a rising or a falling colour (the
// digit frames from 60 and from 70; the steady colour's from 50).

#include <cstdint>

#include "game/screens/sliding_panel.h"
#include "game/ui/local_spd_bank.h"
#include "game/ui/sprite_group.h"

class gMemory;

class MoneyWindow : public SlidingPanel {
  public:
    static constexpr int kTaskId = 75;
    // The panel slides by an offset from its place: 0 in place, -340 out (340 pixels to the right).
    static constexpr float kShownOffset = 0;
    static constexpr float kHiddenOffset = -340;
    // Digit frame bases: steady, rising, falling.
    static constexpr int32_t kSteady = 50;
    static constexpr int32_t kRising = 60;
    static constexpr int32_t kFalling = 70;
    // The most the six digits show.
    static constexpr int32_t kLargestShown = 999999;

    // The gold comes from `memory`, or from the engine core's when null.
    explicit MoneyWindow(gMemory* memory = nullptr);

    // Builds the panel and shows the gold at once, steady; idle and hidden.
    bool Start() override;
    // Gives back the art.
    void End() override;
    void Update() override;
    void Draw() override;

    // Reads the gold, shows it at once in the steady colour and slides in; taken at any time.
    bool Show();
    // Reads the gold and counts toward it (jump: shows it at once); refused while busy.
    bool Refresh(bool jump);

    bool RequestShow(int32_t /*argument*/) override { return Show(); }
    bool RequestAnimate() override { return Refresh(false); }

    float GetOffset() const { return position_; }
    // Gold shown now (-1: nothing yet) and the gold it counts toward.
    int32_t GetShown() const { return shown_; }
    int32_t GetTarget() const { return target_; }
    // Change per frame while counting: odd, never 0.
    int32_t GetCountStep() const { return countStep_; }
    int32_t GetFrameBase() const { return frameBase_; }
    const SpriteGroup& GetParts() const { return parts_; }

  private:
    void ReadGold();
    void DrawDigits();
    void Count();
    void OnSlideInStart() override { position_ = kHiddenOffset; }

    gMemory* memory_;
    LocalSpdBank bank_;
    SpriteGroup parts_;
    int32_t shown_ = -1;
    int32_t target_ = -1;
    int32_t countStep_ = 1;
    int32_t frameBase_ = kSteady;
    bool jump_ = false;
    // The offset the parts stand at.
    float placedOffset_ = 0;
};
