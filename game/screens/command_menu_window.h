#pragma once
// CommandMenuWindow: the room menu of the raising simulation, task 30. Seven icons in three rows of
// two and one centred below slide in from the right edge; the player picks one with keys or mouse
// and the choice (0-6) is what the root task writes to $RoomMenuResult. There is no cancel. After a
// choice the menu stays in its input step until the script hides it; the cursor survives hiding and
// showing, so the next run starts on the last icon chosen unless the script sets another.
//
// The bottom icon (6) remembers from which column it was reached, so up and down from it return to
// that column.
//
// Steps: 0 idle, 1 slide in, 2 input, 3 slide out, 4 end the task.

#include <cstdint>

#include "game/screens/menu_parts.h"
#include "game/ui/game_window.h"

class CommandMenuWindow : public TGameWindow {
  public:
    static constexpr int kTaskId = 30;
    static constexpr int32_t kIconCount = 7;
    static constexpr int32_t kBottomIcon = 6;
    static constexpr int32_t kLayer = 20;
    // The origin off screen and where the slide stops.
    static constexpr float kHiddenX = 640.0f;
    static constexpr float kShownX = 470.0f;
    static constexpr float kOriginY = 206.0f;
    static constexpr const char16_t* kDefinitionName = u"gd/sys/w_cmd.spd";

    CommandMenuWindow();
    ~CommandMenuWindow() override;

    // Places the origin off screen, loads the icons' definition and makes the icons, each showing its
    // normal animation.
    bool Start() override;
    // Frees the icons and the definition.
    void End() override;
    void Update() override;
    // Draws the icons while the menu is visible.
    void Draw() override;

    // Slides in; always taken.
    bool RequestShow(int32_t argument) override;
    // Starts the input (choice -1 until made); refused unless idle.
    bool RequestRun() override;
    // Slides out, then ends the task (end) or goes idle; always taken, restarting a slide in progress.
    bool RequestHide(bool end) override;
    int32_t GetChoice() const override { return choice_; }
    // Puts the cursor on icon n and highlights it at once (-1: no icon). The number comes from the
    // script: one below -1 counts as -1 and one above 6 as 6.
    void SetCursor(int32_t n) override;

    int32_t GetCursor() const { return cursor_; }
    int32_t GetColumn() const { return column_; }
    float GetX() const { return x_; }
    bool IsShown() const { return visible_; }
    // Icon 0-6, or null before Start and after End.
    const UiPart* GetIcon(int32_t i) const { return icons_.Get(i); }

  private:
    void SlideIn();
    void TakeInput();
    void SlideOut();
    // One frame of the input; true when an icon was chosen.
    bool InputFrame();
    void MoveByKeys(int32_t direction);
    void FollowPointer();
    void ShowNormal(int32_t i);
    void ShowHighlighted(int32_t i);
    void PlaceIcons();

    MenuParts icons_{kIconCount};
    float x_ = kHiddenX;
    float y_ = kOriginY;
    bool visible_ = false;
    bool endAfterHide_ = false;
    int32_t cursor_ = 0;
    int32_t previousCursor_ = 0;
    int32_t column_ = 0;
    int32_t choice_ = -1;
};
