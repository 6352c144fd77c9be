#pragma once
// NameWindow: the panel with the daughter's two names, her age and the gold, task 20. It slides in
// from the right edge and out again and takes no input. The game commands feed it $Age and $Gold;
// the names ($Name1, $Name2) it reads itself when it starts, so a new name shows in a new panel.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/screens/sliding_panel.h"
#include "game/ui/local_spd_bank.h"
#include "game/ui/text_label.h"
#include "game/ui/ui_part.h"

class gMemory;

class NameWindow : public SlidingPanel {
  public:
    static constexpr int kTaskId = 20;
    static constexpr float kShownX = 419;
    static constexpr float kHiddenX = 640;
    // A name is drawn with at most this many characters.
    static constexpr size_t kNameLength = 12;
    static constexpr size_t kAgeDigits = 2;
    static constexpr size_t kGoldDigits = 6;

    // The names come from `memory`, or from the engine core's when null.
    explicit NameWindow(gMemory* memory = nullptr);
    ~NameWindow() override;

    // Loads the art, makes the panel's sprites and takes the names; hidden at the right edge, idle.
    bool Start() override;
    // Gives back the art and the sprites.
    void End() override;
    void Update() override { RunSlideStep(); }
    void Draw() override;

    // Takes the age and the gold and sets their digits at once.
    void Feed(int32_t age, int32_t gold);
    // Slides in; taken at any time.
    bool Show();

    bool RequestShow(int32_t /*argument*/) override { return Show(); }
    // Age and gold in that order; figures that are not given keep their values.
    bool RequestFeed(const std::vector<int32_t>& figures) override;

    float GetX() const { return position_; }
    float GetY() const { return y_; }
    const std::u16string& GetFirstName() const { return firstName_; }
    const std::u16string& GetSecondName() const { return secondName_; }
    // Frame of each digit, the age's two then the gold's six, left to right; -1 hidden.
    const std::array<int32_t, kAgeDigits + kGoldDigits>& GetDigitFrames() const { return frames_; }

  private:
    void FormDigits();
    std::u16string ReadName(gMemory* memory, std::u16string_view variable) const;

    gMemory* memory_;
    LocalSpdBank bank_;
    TSpdData* panelData_ = nullptr;
    TSpdData* digitData_ = nullptr;
    std::unique_ptr<UiPart> panel_;
    std::array<std::unique_ptr<UiPart>, kAgeDigits + kGoldDigits> digits_;
    TextLabel label_;
    std::array<int32_t, kAgeDigits + kGoldDigits> frames_{};
    float y_ = 19;
    int32_t age_ = 0;
    int32_t gold_ = 0;
    std::u16string firstName_;
    std::u16string secondName_;
};
