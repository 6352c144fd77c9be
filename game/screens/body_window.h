#pragma once
// BodyWindow: the panel with the education policy and the five body measurements (height, weight,
// bust, waist, hip) as three-digit numbers, task 25. It slides in from the right edge and out again
// and takes no input; the game commands feed it $Policy, $Height, $Weight, $Bust, $Waist and $Hip.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "game/screens/sliding_panel.h"
#include "game/ui/local_spd_bank.h"
#include "game/ui/ui_part.h"

class BodyWindow : public SlidingPanel {
  public:
    static constexpr int kTaskId = 25;
    static constexpr float kShownX = 419;
    static constexpr float kHiddenX = 640;
    static constexpr size_t kMeasures = 5;
    static constexpr size_t kDigitsEach = 3;
    static constexpr size_t kDigits = kMeasures * kDigitsEach;

    BodyWindow() : SlidingPanel(kShownX, kHiddenX) {}
    ~BodyWindow() override;

    // Loads the art and makes the panel's sprites; hidden at the right edge, idle.
    bool Start() override;
    // Gives back the art and the sprites.
    void End() override;
    // An idle panel forms its digits again every frame.
    void Update() override;
    void Draw() override;

    // Takes the figures and sets the digits at once.
    void Feed(int32_t policy, int32_t height, int32_t weight, int32_t bust, int32_t waist, int32_t hip);
    // Slides in; taken at any time.
    bool Show();

    bool RequestShow(int32_t /*argument*/) override { return Show(); }
    // Policy, height, weight, bust, waist and hip in that order; figures that are not given keep
    // their values.
    bool RequestFeed(const std::vector<int32_t>& figures) override;

    float GetX() const { return position_; }
    float GetY() const { return y_; }
    // Frame of each digit, three per measure in the order height, weight, bust, waist, hip, each
    // left to right; -1 hidden.
    const std::array<int32_t, kDigits>& GetDigitFrames() const { return frames_; }
    // The policy sprite's animation (the policy + 2).
    int32_t GetPolicyAnimation() const;

  private:
    void FormDigits();

    LocalSpdBank bank_;
    TSpdData* panelData_ = nullptr;
    TSpdData* digitData_ = nullptr;
    std::unique_ptr<UiPart> panel_;
    std::array<std::unique_ptr<UiPart>, kDigits> digits_;
    std::unique_ptr<UiPart> policySprite_;
    std::array<int32_t, kDigits> frames_ = MakeHidden();
    float y_ = 104;
    // The measures in the order height, weight, bust, waist, hip.
    std::array<int32_t, kMeasures> measures_{};
    int32_t policy_ = 0;

    static std::array<int32_t, kDigits> MakeHidden() {
        std::array<int32_t, kDigits> frames;
        frames.fill(-1);
        return frames;
    }
};
