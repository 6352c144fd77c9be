#pragma once
// OptionsWindow (task 40): five rows of choice buttons for the music, effect and voice volumes, the
// message speed and the display mode. A choice takes effect at once: the option variables are
// written (@OptionBGM, @OptionSFX, @OptionVoice, @OptionMessage) and the application applies them and
// switches the display when the mode changed (GameOptionsHost). The parts fade in one after another,
// item i two frames after item i - 1, and fade out the same way, one frame apart. The cursor moves
// by the pad's directions or follows the pointer; the close button, the cancel key or the last step
// of the input return the window to idle with nothing more to write.
//
// Steps: 0 idle, 1 fade in, 2 fade out, 3 end the task, 4 input.

#include <array>
#include <cstdint>

#include "game/ui/game_window.h"
#include "game/ui/local_spd_bank.h"
#include "game/ui/sprite_group.h"

class gMemory;

class OptionsWindow : public TGameWindow {
  public:
    static constexpr int kTaskId = 40;
    static constexpr int32_t kLayer = 20;
    static constexpr int32_t kItemCount = 24;
    static constexpr int32_t kRows = 5;
    // The rows: music, effects, voice, message speed, display mode (0 window, 1 full screen).
    static constexpr int32_t kDisplayRow = 4;
    // The cursor's row on the close button.
    static constexpr int32_t kCloseRow = 100;
    // Items 0-6 fade one by one: the background, the five row labels and the close button.
    static constexpr int32_t kFadedItems = 7;
    static constexpr int32_t kBackgroundItem = 0;
    static constexpr int32_t kCloseItem = 6;
    static constexpr const char16_t* kDefinitionName = u"gd/sys/w_opt.spd";

    enum Step : int { kStepIdle = 0, kStepFadeIn = 1, kStepFadeOut = 2, kStepKill = 3, kStepInput = 4 };

    // The variables are read and written through `memory`, or the engine core's when null.
    explicit OptionsWindow(gMemory* memory = nullptr);
    ~OptionsWindow() override;

    // Loads the definition and builds the 24 items; idle, hidden, every opacity 0, options read.
    bool Start() override;
    // Frees the items and the definition.
    void End() override;
    void Update() override;
    // The items while visible.
    void Draw() override;

    // Re-reads the options and fades in; taken at any time.
    bool Show();
    // Starts the input; refused unless idle.
    bool Run();
    // Fades out, then ends the task (end) or goes idle and hidden; taken at any time.
    bool Hide(bool end);

    bool RequestShow(int32_t /*argument*/) override { return Show(); }
    bool RequestRun() override { return Run(); }
    bool RequestHide(bool end) override { return Hide(end); }

    // The number of choices of a row (0 outside the rows).
    static int32_t ChoiceCount(int32_t row);
    // The item of a row's label and of a row's choice.
    static int32_t LabelItem(int32_t row) { return row + 1; }
    static int32_t ChoiceItem(int32_t row, int32_t column);

    int32_t GetValue(int32_t row) const { return InRow(row) ? values_[static_cast<size_t>(row)] : -1; }
    int32_t GetRow() const { return row_; }
    int32_t GetColumn() const { return column_; }
    float GetOpacity(int32_t item) const;
    bool IsShown() const { return visible_; }
    const SpriteGroup& Items() const { return parts_; }

  private:
    static bool InRow(int32_t row) { return row >= 0 && row < kRows; }
    void ReadOptions();
    void ApplyOptions();
    void Redraw();
    // One frame of a fade from opacity `from` to `to`: the first puts every part at `from`; each
    // later one counts a frame; item i starts `delay` x i frames after item 0 and takes `length`
    // frames. True once the close button, the last item, has reached `to`.
    bool FadeFrame(float from, float to, int32_t delay, float length);
    void FadeIn();
    void FadeOut();
    void TakeInput();
    void InputFrame();
    void MoveByKeys();
    void FollowPointer();
    // Plays animation n on the item unless it plays it already, so an animated part runs on.
    void ShowAnimation(int32_t item, int32_t n);

    gMemory* memory_ = nullptr;
    LocalSpdBank bank_;
    SpriteGroup parts_;
    bool end_ = false;
    bool visible_ = false;
    std::array<int32_t, kRows> values_{};
    int32_t row_ = -1;
    int32_t column_ = -1;
    std::array<float, kFadedItems> opacities_{};
};
