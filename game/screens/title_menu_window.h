#pragma once
// TitleMenuWindow: the four-item menu of the title screen, task 10. The open command creates it
// (reading once whether the album item may be chosen), the show command fades it in and sets how
// many frames it waits without input before it gives up, the run command takes one choice by keys
// or mouse, and the hide command fades it out and ends it. Its choice is 0-3, or -1 when the player
// did nothing for the whole idle time; the root task copies it to $SELECT once the menu is idle.
//
// Steps: 0 idle, 1 fade in, 2 input, 3 fade out, 4 end the task.

#include <cstdint>

#include "game/screens/menu_parts.h"
#include "game/ui/game_window.h"

class TitleMenuWindow : public TGameWindow {
  public:
    static constexpr int kTaskId = 10;
    static constexpr int32_t kItemCount = 4;
    // The album entry: it answers keys and pointer only when @AlbumEnable was set at construction.
    static constexpr int32_t kAlbumItem = 3;
    static constexpr int32_t kLayer = 20;
    // Frames without input before the time-out, until a show sets another.
    static constexpr int32_t kDefaultIdleFrames = 240;
    static constexpr const char16_t* kDefinitionName = u"gd/sys/tmenu2.spd";

    // Reads @AlbumEnable through the engine's variable memory (false without one).
    TitleMenuWindow();
    ~TitleMenuWindow() override;

    // Loads the menu's definition and makes its four items, each showing its normal animation so
    // that the pointer finds them even when the script runs the menu without showing it.
    bool Start() override;
    // Frees the items and the definition.
    void End() override;
    void Update() override;
    // Draws the items while the menu is visible.
    void Draw() override;

    // Fades in; the idle time becomes `time` milliseconds in 16 ms frames (truncated). Always taken.
    bool RequestShow(int32_t time) override;
    // Starts the input (choice -1 until made); refused unless idle.
    bool RequestRun() override;
    // Fades out, then ends the task (end) or goes idle; always taken, restarting a fade in progress.
    bool RequestHide(bool end) override;
    int32_t GetChoice() const override { return choice_; }

    int32_t GetCursor() const { return cursor_; }
    float GetOpacity() const { return opacity_; }
    bool IsShown() const { return visible_; }
    bool IsAlbumEnabled() const { return albumEnabled_; }
    int32_t GetIdleTime() const { return idleTime_; }
    // Item 0-3, or null before Start and after End.
    const UiPart* GetItem(int32_t i) const { return items_.Get(i); }

  protected:
    // One frame of the input step without a time-out passes: the idle countdown goes down by one.
    virtual void CountIdleDown() { --idleCountdown_; }

  private:
    void FadeIn();
    void TakeInput();
    void FadeOut();
    // The input step's frame after its start; true when the menu is done with it.
    bool InputFrame();
    // The album item's normal animation: 7 when it may be chosen, else 11.
    int32_t AlbumAnimation() const;
    // Normal and highlighted animations of item i.
    void ShowNormal(int32_t i);
    void ShowHighlighted(int32_t i);
    // The last item under the pointer (the album item only when enabled), or -1.
    int32_t ItemAtPointer() const;
    void PlaceItems();

    MenuParts items_{kItemCount};
    float offsetX_ = 0.0f;
    float offsetY_ = 0.0f;
    float opacity_ = 0.0f;
    bool visible_ = false;
    bool endAfterHide_ = false;
    int32_t cursor_ = 0;
    int32_t previousCursor_ = 0;
    int32_t choice_ = -1;
    bool albumEnabled_ = false;
    int32_t idleTime_ = kDefaultIdleFrames;
    int32_t idleCountdown_ = kDefaultIdleFrames;
};
