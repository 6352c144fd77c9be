#pragma once
// DateWindow: the panel that keeps the game date on screen, task 15. Year, month, day and weekday
// are digit and name sprites of a small panel that slides in from the left edge and out again. It
// takes no input: the game commands feed it $Year, $Month and $Day, and it works out the weekday.

#include <cstdint>
#include <vector>

#include "game/screens/sliding_panel.h"
#include "game/ui/local_spd_bank.h"
#include "game/ui/sprite_group.h"

class DateWindow : public SlidingPanel {
  public:
    static constexpr int kTaskId = 15;
    // Origin of the panel in place and where its first slide in starts.
    static constexpr float kShownX = 5;
    static constexpr float kStartX = -230;
    static constexpr float kHiddenX = -300;

    DateWindow() : SlidingPanel(kShownX, kHiddenX) {}

    // Loads the art and builds the parts, hidden at the start of the slide in; idle.
    bool Start() override;
    // Gives back the art.
    void End() override;
    void Update() override;
    void Draw() override;

    // Takes the date, works out its weekday and sets the sprites at once (also while sliding).
    void Feed(int32_t year, int32_t month, int32_t day);
    // Sets the sprites again and slides in; taken at any time.
    bool Show();

    bool RequestShow(int32_t /*argument*/) override { return Show(); }
    // Year, month and day in that order; figures that are not given keep their values.
    bool RequestFeed(const std::vector<int32_t>& figures) override;

    float GetX() const { return position_; }
    float GetY() const { return y_; }
    int32_t GetWeekday() const { return weekday_; }
    const SpriteGroup& GetParts() const { return parts_; }

  private:
    void SetAnimations();
    // The day as its two digit sprites can show it.
    int32_t ShownDay() const;

    LocalSpdBank bank_;
    SpriteGroup parts_;
    float y_ = 6;
    int32_t year_ = 0;
    int32_t month_ = 1;
    int32_t day_ = 1;
    int32_t weekday_ = 0;
};
