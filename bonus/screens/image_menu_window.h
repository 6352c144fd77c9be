#pragma once
// ImageMenuWindow: the bonus program's picture menu, task 98. The script shows whatever art it likes;
// an index picture of the same size, named by the script variable $ImgMenuBmpName, tells which item
// lies under each pixel (the low 8 bits of the pixel's value: the palette index of an 8-bit
// picture). The window reads the item under the pointer and writes the one the player decides on to
// $SELECT: 0-255, or -1 for the cancel mark (a cancel press, or index 100 in the picture). It draws
// nothing.
//
// Steps: 0 idle, 1 close, 2 end the task, 3 selection.

#include <cstdint>
#include <memory>
#include <string_view>

#include "game/ui/game_window.h"

class TDib;

class ImageMenuWindow : public TGameWindow {
  public:
    static constexpr int kTaskId = 98;
    // The item a cancel press sets; written to $SELECT as -1.
    static constexpr int32_t kCancelMark = 100;
    static constexpr std::u16string_view kPictureVariable = u"$ImgMenuBmpName";

    enum Step : int { kStepIdle = 0, kStepClose = 1, kStepEnd = 2, kStepSelect = 3 };

    ImageMenuWindow();
    ~ImageMenuWindow() override;

    // Mode 0, the index picture loaded, idle.
    bool Start() override;
    // Releases the index picture.
    void End() override;
    void Update() override;

    // Starts a selection; refused unless idle.
    bool BeginSelect();
    // Closes: mode 0 returns to idle, 1 ends the window; refused unless idle.
    bool Request(int32_t mode);
    // The window protocol: the run command begins a selection, the close command requests mode 1.
    bool RequestRun() override { return BeginSelect(); }
    bool RequestHide(bool end) override { return Request(end ? 1 : 0); }

    // -1 none, 0-255 the index under the pointer, kCancelMark after a cancel press.
    int32_t GetItem() const { return item_; }
    bool HasPicture() const { return picture_ != nullptr; }
    // The item of a point of the picture, or -1 outside it or without a picture.
    int32_t ItemAt(int32_t x, int32_t y) const;

  private:
    // item := -1 and the picture named by $ImgMenuBmpName, or none when the name cannot be loaded or
    // would leave the game's folders.
    void LoadPicture();
    void Select();
    // One frame of the selection's input; true once a decide press met an item.
    bool SelectFrame();

    int32_t item_ = -1;
    int32_t mode_ = 0;
    std::unique_ptr<TDib> picture_;
};
