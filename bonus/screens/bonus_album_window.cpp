/*
 * Moves the album selection through rows of three, where the index modulo 3 is the column, and
 * turns pages at the outer columns.
 */
#include "bonus/screens/bonus_album_window.h"

#include "game/ui/game_input.h"

void BonusAlbumWindow::BrowseLeftRight() {
    const int32_t selected = GetSelected();
    // The tab row (nothing selected) and the buttons take no Left or Right.
    if (selected < 0 || selected >= kPerPage) return;
    if (GetPad(0)->IsLeftRepeat()) {
        if (selected % 3 != 0) {
            SetSelected(selected - 1);
        } else if (HasPreviousPage()) {
            SetPage(GetPage() - 1);
            SetSelected(selected + 2);
        }
        return;
    }
    if (selected % 3 != 2) {
        if (selected + 1 < GetOnPage()) SetSelected(selected + 1);
    } else if (HasNextPage()) {
        SetPage(GetPage() + 1);
        // From index 5, the second row's right column, this gives 3, its left column.
        SetSelected(selected - 2);
    }
}
