#pragma once
// AlbumWindow: the picture album. Three categories (0 EVENT, 1 VACANCES, 2 ENDING) of pictures
// listed in "script/album.txt", shown as pages of nine thumbnails in a 3 x 3 grid with category
// tabs, page arrows, page digits and a back button. A picture is unlocked when the image-shown
// table holds its key; a locked entry shows a placeholder and cannot be opened. Deciding on an
// unlocked thumbnail fades its full picture in over the album and out again on the next decide or
// cancel. The album writes no result: its run ends when the player leaves with the back button or
// cancel. The script drives it through the game commands of window 90: open (with the tabs-hidden
// flag), show (fade in), run (browse; the root task waits until it is idle again), hide and end.
//
// Album file, read line by line through the file manager at Start: a line starting with ";" is a
// comment; a line containing "EVENT", else "VACANCES", else "ENDING" switches the category; else a
// line with two commas or more is "key,thumbnail,picture" (the picture is everything after the
// second comma); other lines are ignored.
//
// Extension points: a variant of the album (the bonus program's) derives from this class and
// replaces the browse step's Left/Right handling and its page keys through the two protected hooks
// below. Both are called in the browse step's input frame, in the order of the game's input
// priority: Up, Down, then Left/Right (when set and the cursor is not on the back button), else the
// page keys. A hook changes the cursor and the page only through SetSelected, SetFocusedTab and
// SetPage; after the hook the frame compares category, focused tab, selected and page with their
// values at the frame's start and, when one changed, plays the move sound, refreshes and (on a new
// page or category) loads the page's thumbnails. TurnPage is the immediate form that refreshes and
// loads at once.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/ui/game_window.h"
#include "game/ui/local_spd_bank.h"
#include "game/ui/sprite_group.h"
#include "game/ui/ui_part.h"

class AlbumWindow : public TGameWindow {
  public:
    static constexpr int32_t kTaskId = 90;
    static constexpr int32_t kCategoryCount = 3;
    static constexpr int32_t kPerPage = 9;
    // Selected values besides the thumbnails 0-8.
    static constexpr int32_t kNone = -1;
    static constexpr int32_t kBack = 100;
    static constexpr int32_t kPreviousArrow = 101;
    static constexpr int32_t kNextArrow = 102;
    // Frame group members.
    static constexpr int32_t kBackgroundItem = 0;
    static constexpr int32_t kFirstOverlayItem = 1;
    static constexpr int32_t kFirstTabItem = 4;
    static constexpr int32_t kPreviousItem = 7;
    static constexpr int32_t kNextItem = 8;
    static constexpr int32_t kPageItem = 9;
    static constexpr int32_t kPagesItem = 10;
    static constexpr int32_t kBackItem = 11;

    enum Step : int { kStepIdle = 0, kStepBrowse = 1, kStepFadeIn = 2, kStepFadeOut = 3, kStepKill = 4 };
    enum Substep : int {
        kSubEnter = 0,
        kSubInput = 10,
        kSubBack = 20,
        kSubOpenPicture = 30,
        kSubPictureStart = 31,
        kSubPictureIn = 32,
        kSubPictureWait = 33,
        kSubPictureOut = 34,
        kSubPictureClose = 35,
        kSubLeave = 40,
    };

    struct Entry {
        // Looked up by name in the image-shown table.
        std::u16string key;
        std::u16string thumbnail;
        std::u16string picture;
        bool unlocked = false;
    };

    // tabsHidden: the open command's argument is not 0; the category tabs are neither drawn nor hit.
    explicit AlbumWindow(bool tabsHidden);
    ~AlbumWindow() override;

    // Loads the art, reads the album file and the unlocked flags; idle, hidden, category 0.
    bool Start() override;
    // Gives all three banks back.
    void End() override;
    void Update() override;
    // The frame, the thumbnails, the cursor frame and the opened picture, while visible.
    void Draw() override;

    // Fades in; taken at any time.
    bool RequestShow(int32_t argument) override;
    // Starts browsing; refused unless idle.
    bool RequestRun() override;
    // Fades out, then idle (end false) or ends the task (end true); refused unless idle.
    bool RequestHide(bool end) override;

    bool AreTabsHidden() const { return tabsHidden_; }
    bool IsVisible() const { return visible_; }
    float GetOpacity() const { return opacity_; }
    int32_t GetCategory() const { return category_; }
    int32_t GetFocusedTab() const { return focusedTab_; }
    int32_t GetSelected() const { return selected_; }
    int32_t GetPage() const { return page_[static_cast<size_t>(category_)]; }
    int32_t GetPageCount() const { return pages_; }
    int32_t GetOnPage() const { return onPage_; }
    bool HasPreviousPage() const { return GetPage() > 0; }
    bool HasNextPage() const { return GetPage() < pages_ - 1; }
    bool IsPictureShown() const { return pictureShown_; }
    float GetPictureOpacity() const { return pictureOpacity_; }
    // The entries of a category as read at Start (empty for a number outside 0-2).
    const std::vector<Entry>& GetEntries(int32_t category) const;
    SpriteGroup& GetFrameGroup() { return frame_; }
    SpriteGroup& GetThumbnailGroup() { return thumbnails_; }
    UiItem& GetCursorFrame() { return cursorFrame_; }
    UiItem& GetPictureItem() { return picture_; }

  protected:
    // The browse step's Left/Right, called when Left or Right (auto-repeat) is set and the cursor is
    // not on the back button. The game's form moves the tab cursor on the tab row and the thumbnail
    // cursor in the grid, turning the page from the first or last column.
    virtual void BrowseLeftRight();
    // The browse step's page keys, called when none of Up, Down, Left/Right acted: pad bit 10
    // (auto-repeat) a page back, else bit 11 a page forward.
    virtual void BrowsePageKeys();

    // For the hooks: changes take effect through the frame's change check (see above).
    void SetSelected(int32_t selected) { selected_ = selected; }
    void SetFocusedTab(int32_t tab) { focusedTab_ = tab; }
    // The current category's page, kept within 0 .. pages - 1.
    void SetPage(int32_t page);
    // Moves the page by delta (kept in range), then refreshes and loads the page's thumbnails.
    void TurnPage(int32_t delta);
    // Frame group, tabs, arrows, digits, back button and cursor frame from the current state.
    void RefreshPage();
    // Releases the thumbnails and loads those of the current page.
    void LoadPageThumbnails();

  private:
    void ReadAlbumFile();
    void LookUpUnlocked();
    void UpdateBrowse();
    void UpdateInput();
    void UpdatePointer();
    void DecideSelected();
    void UpdateFadeIn();
    void UpdateFadeOut();
    const Entry* SelectedEntry() const;
    std::vector<Entry>& CurrentEntries() { return entries_[static_cast<size_t>(category_)]; }
    int32_t EntryCount() const {
        return static_cast<int32_t>(entries_[static_cast<size_t>(category_)].size());
    }

    LocalSpdBank bank_;
    LocalSpdBank thumbnailBank_;
    LocalSpdBank pictureBank_;
    SpriteGroup frame_;
    SpriteGroup thumbnails_;
    UiItem cursorFrame_;
    UiItem picture_;
    std::array<std::vector<Entry>, kCategoryCount> entries_;
    int32_t focusedTab_ = kNone;
    int32_t selected_ = kNone;
    int32_t pages_ = 0;
    int32_t onPage_ = 0;
    std::array<int32_t, kCategoryCount> page_{};
    int32_t category_ = 0;
    bool pictureShown_ = false;
    float pictureOpacity_ = 0;
    bool tabsHidden_ = false;
    bool endFlag_ = false;
    bool visible_ = false;
    float opacity_ = 0;
};
