#pragma once
// The bonus program's album: the game's, except for how the player browses it with Left and Right and
// the page keys.
// - Left and Right move only between the thumbnails of the page: Left in the left column turns to the
//   previous page (when there is one) onto the same row's right column, Right in the right column to
//   the next page (when there is one) onto the same row's left column; in the other columns they move
//   one thumbnail, Right only onto a thumbnail that exists.
// - On the row of category tabs (and on the back button) Left and Right do nothing: the category
//   changes only with the pointer.
// - The page keys are not read.
// Up, Down, the pointer, the arrows, the back button, decide, cancel and the picture view are the
// game's.

#include "game/screens/album_window.h"

class BonusAlbumWindow : public AlbumWindow {
  public:
    using AlbumWindow::AlbumWindow;

  protected:
    void BrowseLeftRight() override;
    void BrowsePageKeys() override {}
};
