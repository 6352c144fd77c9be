/*
 * Runs the picture album as a state machine: requests set a step, Update advances it, and Draw
 * shows the result. Start reads the entries and their unlocked flags once; browsing then works on
 * the category, the page of each category, the focused tab and the selected cell. Input changes
 * these values first, after which RefreshPage recomputes the page counts, corrects the selection
 * and updates the frame's sprites, while LoadPageThumbnails rebuilds the cells. Page limits come
 * from the last RefreshPage, so it has to run after a category change before the page is moved
 * again.
 */
#include "game/screens/album_window.h"

#include <algorithm>

#include "foundation/core/stream.h"
#include "foundation/pictures/file_manager.h"
#include "game/ui/game_input.h"
#include "script/engine/engine_core.h"
#include "script/state/image_shown_table.h"
#include "sound_input/input/input_manager.h"

namespace {

constexpr int32_t kFrameDepth = 40;
constexpr int32_t kPictureDepth = 41;

// Positions in the art bank.
constexpr int32_t kAlbum2 = 1;
constexpr int32_t kAlbum3 = 2;
constexpr int32_t kDigits = 3;

// ALBUM3 animations.
constexpr int32_t kCursorFrameAnimation = 12;
constexpr int32_t kBackNormal = 19;
constexpr int32_t kBackHighlighted = 20;
constexpr int32_t kBackPressed = 21;

// The page keys' auto-repeat bits of pad 0.
constexpr uint32_t kPageBackBit = 1u << 10;
constexpr uint32_t kPageForwardBit = 1u << 11;

// Added or taken once per update, so the album fades in about ten updates and a picture in about
// twenty.
constexpr float kFadeStep = 0.1f;
constexpr float kPictureFadeStep = 0.05f;

// Lines of the album file are read into a buffer of this many units.
constexpr size_t kLineUnits = 2048;

// The order is fixed by the bank positions above: ALBUM2 is 1, ALBUM3 is 2 and NUM4 is 3. The null
// entry ends the list.
const char16_t* const kArt[] = {u"gd/al/ALBUM1.SPD", u"gd/al/ALBUM2.SPD", u"gd/al/ALBUM3.SPD",
                                u"gd/sys/NUM4.SPD", nullptr};
constexpr char16_t kAlbumFile[] = u"script/album.txt";
constexpr char16_t kLockedThumbnail[] = u"gd/al/S_00.SPD";

// Background, current-tab overlays, tabs, arrows, page digits, back button.
constexpr UiIndexRow5 kFrameRows[] = {
    {kFrameDepth, kAlbum2, 0, 0, 0},
    {kFrameDepth, kAlbum3, 22, 53, 64},
    {kFrameDepth, kAlbum3, 23, 222, 64},
    {kFrameDepth, kAlbum3, 24, 392, 64},
    {kFrameDepth, kAlbum3, 6, 141, 89},
    {kFrameDepth, kAlbum3, 7, 311, 89},
    {kFrameDepth, kAlbum3, 8, 481, 89},
    {kFrameDepth, kAlbum3, 13, 81, 227},
    {kFrameDepth, kAlbum3, 14, 523, 227},
    {kFrameDepth, kDigits, 1, 286, 394},
    {kFrameDepth, kDigits, 1, 336, 394},
    {kFrameDepth, kAlbum3, kBackNormal, 470, 391},
    {0, -1, 0, 0, 0},
};

// Thumbnail cells: columns k mod 3, rows k div 3.
constexpr float kCellX[] = {124, 264, 404};
// Cell 5, for example, is column 2 and row 1, so it lies at 404, 205.
constexpr float kCellY[] = {116, 205, 294};

bool Contains(std::u16string_view line, std::u16string_view word) {
    return line.find(word) != std::u16string_view::npos;
}

}  // namespace

AlbumWindow::AlbumWindow(bool tabsHidden) : tabsHidden_(tabsHidden) {}

AlbumWindow::~AlbumWindow() = default;

// The bank is loaded before the sprites built from it, and the file is read before the unlocked
// flags are looked up. No thumbnails are loaded yet; that waits for the first update of browsing.
bool AlbumWindow::Start() {
    bank_.LoadList(kArt);
    frame_.BuildFromIndexRows5(kFrameRows, bank_);
    thumbnails_.Items().clear();
    cursorFrame_.BuildFromIndex5(kFrameDepth, kAlbum3, kCursorFrameAnimation, 0, 0, bank_);
    cursorFrame_.SetVisible(false);
    for (std::vector<Entry>& entries : entries_) entries.clear();
    ReadAlbumFile();
    LookUpUnlocked();
    endFlag_ = false;
    visible_ = false;
    opacity_ = 0;
    category_ = 0;
    page_.fill(0);
    pictureShown_ = false;
    pictureOpacity_ = 0;
    focusedTab_ = kNone;
    selected_ = kNone;
    RefreshPage();
    SetStep(kStepIdle, 0);
    return true;
}

// The sprites let go of their data before the banks are cleared.
void AlbumWindow::End() {
    picture_.AttachData(nullptr);
    thumbnails_.Items().clear();
    cursorFrame_.AttachData(nullptr);
    frame_.Items().clear();
    pictureBank_.Clear();
    thumbnailBank_.Clear();
    bank_.Clear();
    TGameWindow::End();
}

// A file that cannot be opened leaves every category empty: the album then shows empty pages and
// still answers its commands, so the script never waits on it.
void AlbumWindow::ReadAlbumFile() {
    TFileManager* files = GetFileManager();
    std::unique_ptr<TStream> stream = files ? files->OpenStream(kAlbumFile) : nullptr;
    if (!stream) return;
    char16_t buffer[kLineUnits];
    size_t category = 0;
    bool first = true;
    while (!stream->IsEof()) {
        const size_t length = stream->ReadLine(buffer, sizeof buffer);
        std::u16string_view line(buffer, length);
        // A byte order mark would otherwise hide a leading ";" or become part of the first key.
        if (first && !line.empty() && line.front() == u'\uFEFF') line.remove_prefix(1);
        first = false;
        if (!line.empty() && line.front() == u';') continue;
        // The words are matched anywhere in the line, with case, and before the commas are looked
        // for, so a line holding one of them is a heading even if it has commas. Entries ahead of
        // the first heading go to category 0.
        if (Contains(line, u"EVENT")) {
            category = 0;
        } else if (Contains(line, u"VACANCES")) {
            category = 1;
        } else if (Contains(line, u"ENDING")) {
            category = 2;
        } else {
            // For "A01,t.SPD,p.SPD" the commas are at 3 and 9, giving "A01", "t.SPD" and "p.SPD".
            // Spaces are not trimmed, so they become part of the names.
            const size_t comma = line.find(u',');
            if (comma == std::u16string_view::npos) continue;
            const size_t second = line.find(u',', comma + 1);
            if (second == std::u16string_view::npos) continue;
            Entry entry;
            entry.key = std::u16string(line.substr(0, comma));
            entry.thumbnail = std::u16string(line.substr(comma + 1, second - comma - 1));
            entry.picture = std::u16string(line.substr(second + 1));
            entries_[category].push_back(std::move(entry));
        }
    }
}

// Without an engine or table every entry stays locked. The flags are a snapshot: a picture shown
// later counts after the next Start.
void AlbumWindow::LookUpUnlocked() {
    TEngineCore* engine = GetEngineCore();
    TImgDispTable* table = engine ? engine->GetImgDispTable() : nullptr;
    for (std::vector<Entry>& entries : entries_) {
        for (Entry& entry : entries) entry.unlocked = table && table->IsShownByName(entry.key);
    }
}

const std::vector<AlbumWindow::Entry>& AlbumWindow::GetEntries(int32_t category) const {
    // Static because the function returns a reference, which must stay valid for a category out of
    // range too.
    static const std::vector<Entry> kEmpty;
    if (category < 0 || category >= kCategoryCount) return kEmpty;
    return entries_[static_cast<size_t>(category)];
}

void AlbumWindow::SetPage(int32_t page) {
    // The inner max keeps the upper bound at 0 for an empty category, since clamp needs its low
    // bound not to exceed the high one.
    page_[static_cast<size_t>(category_)] = std::clamp(page, 0, std::max(pages_ - 1, 0));
}

void AlbumWindow::TurnPage(int32_t delta) {
    SetPage(GetPage() + delta);
    RefreshPage();
    LoadPageThumbnails();
}

// Brings everything that depends on category, page and selection into line, and may itself change
// the selection. It does not load thumbnails, so a caller that changed the page or category must
// also call LoadPageThumbnails.
void AlbumWindow::RefreshPage() {
    std::vector<UiItem>& items = frame_.Items();
    const auto item = [&](int32_t n) -> UiItem* {
        return n < static_cast<int32_t>(items.size()) ? &items[static_cast<size_t>(n)] : nullptr;
    };
    for (int32_t i = 0; i < kCategoryCount; ++i) {
        if (UiItem* overlay = item(kFirstOverlayItem + i))
            overlay->SetVisible(!tabsHidden_ && category_ == i);
        UiItem* tab = item(kFirstTabItem + i);
        if (!tab) continue;
        tab->SetVisible(!tabsHidden_);
        const bool focused = focusedTab_ == i && selected_ < 0;
        // Tab 1 plays 1 when current and 4 when current and focused, otherwise 7, or 10 when
        // focused.
        const int32_t animation = category_ == i ? (focused ? i + 3 : i) : (focused ? i + 9 : i + 6);
        // Started only on a change, so a refresh does not restart an animation already playing.
        if (tab->GetAnimation() != animation) tab->PlayAnimation(animation);
    }
    const int32_t entries = EntryCount();
    // Rounds up: 20 entries make (20 + 8) / 9 = 3 pages, and none make 0. On page index 2 of those
    // 20, rest is 20 - 18 = 2, so two cells are filled; on page 0 it is 20 and is cut to 9.
    pages_ = (entries + kPerPage - 1) / kPerPage;
    const int32_t rest = entries - GetPage() * kPerPage;
    onPage_ = rest < kPerPage + 1 ? rest : kPerPage;
    if (UiItem* previous = item(kPreviousItem)) previous->SetVisible(HasPreviousPage());
    if (UiItem* next = item(kNextItem)) next->SetVisible(HasNextPage());
    DrawNumber(GetPage() + 1, frame_, kPageItem, 1, 0, false);
    DrawNumber(pages_, frame_, kPagesItem, 1, 0, false);

    cursorFrame_.SetVisible(false);
    // Pulls the cursor onto a filled cell, staying in its column where it can. With two entries,
    // cell 7 goes to 4 and then 1; cell 8 goes to 5, 2 and -1, so the last entry, cell 1, is taken
    // instead.
    if (selected_ >= 0 && selected_ < kBack) {
        while (selected_ >= onPage_) selected_ -= 3;
        if (selected_ < 0) selected_ = onPage_ - 1;
    }
    // An empty page leaves the selection at -1, on no cell: the frame then stays hidden.
    if (selected_ >= 0 && selected_ < kPerPage) {
        cursorFrame_.SetPos(kCellX[selected_ % 3], kCellY[selected_ / 3]);
        cursorFrame_.SetVisible(true);
    }
    if (UiItem* back = item(kBackItem))
        back->PlayAnimation(selected_ == kBack ? kBackHighlighted : kBackNormal);
}

// Item k of the group is cell k of the page, which UpdatePointer relies on when it turns a hit
// into a selection. Old items go before their bank is cleared.
void AlbumWindow::LoadPageThumbnails() {
    std::vector<UiItem>& items = thumbnails_.Items();
    items.clear();
    thumbnailBank_.Clear();
    const std::vector<Entry>& entries = CurrentEntries();
    const int32_t first = GetPage() * kPerPage;
    const int32_t count = std::clamp(EntryCount() - first, 0, kPerPage);
    items.resize(static_cast<size_t>(count));
    for (int32_t k = 0; k < count; ++k) {
        const Entry& entry = entries[static_cast<size_t>(first + k)];
        const std::u16string_view spec =
            entry.unlocked ? std::u16string_view(entry.thumbnail) : kLockedThumbnail;
        items[static_cast<size_t>(k)].BuildFromSpec5(kFrameDepth, spec, 0, kCellX[k % 3], kCellY[k / 3],
                                                     thumbnailBank_);
    }
}

bool AlbumWindow::RequestShow(int32_t /*argument*/) {
    SetStep(kStepFadeIn, 0);
    return true;
}

bool AlbumWindow::RequestRun() {
    if (GetStep() != kStepIdle) return false;
    SetStep(kStepBrowse, kSubEnter);
    return true;
}

bool AlbumWindow::RequestHide(bool end) {
    if (GetStep() != kStepIdle) return false;
    // Kept until the fade has finished, where it decides between idle and the end of the task.
    endFlag_ = end;
    SetStep(kStepFadeOut, 0);
    return true;
}

void AlbumWindow::Update() {
    switch (GetStep()) {
        case kStepBrowse:
            UpdateBrowse();
            return;
        case kStepFadeIn:
            UpdateFadeIn();
            return;
        case kStepFadeOut:
            UpdateFadeOut();
            return;
        case kStepKill:
            KillSelf();
            return;
        default:
            return;
    }
}

void AlbumWindow::UpdateFadeIn() {
    // The first update makes the album visible and already takes the first step, to 0.1.
    if (GetSubstep() == 0) {
        opacity_ = 0;
        visible_ = true;
        SetSubstep(1, 0);
    }
    opacity_ = std::min(opacity_ + kFadeStep, 1.0f);
    if (opacity_ >= 1.0f) SetStep(kStepIdle, 0);
}

void AlbumWindow::UpdateFadeOut() {
    // Starts from the current opacity, so hiding an album that was not shown finishes in one
    // update.
    opacity_ = std::max(opacity_ - kFadeStep, 0.0f);
    if (opacity_ > 0) return;
    visible_ = false;
    SetStep(endFlag_ ? kStepKill : kStepIdle, 0);
}

// One update may pass through several substeps where a case falls through; a return leaves the
// rest for a later update. Opening a picture loads it in one update and begins its fade in the
// next, then waits for a press, fades out and goes back to input.
void AlbumWindow::UpdateBrowse() {
    const PadRef& pad = *GetPad(0);
    switch (GetSubstep()) {
        case kSubEnter:
            RefreshPage();
            LoadPageThumbnails();
            SetSubstep(kSubInput, 0);
            if (TInputManager* input = GetInputManager()) input->ForceMouseActive();
            [[fallthrough]];
        case kSubInput:
            UpdateInput();
            return;
        case kSubBack:
            // Leaving waits for the next update, so the pressed look stays in place until then.
            if (frame_.GetCount() > kBackItem) frame_.Items()[kBackItem].PlayAnimation(kBackPressed);
            SetSubstep(kSubLeave, 0);
            return;
        case kSubOpenPicture:
            // The previous picture stays loaded after it closes and is released here or in End.
            picture_.AttachData(nullptr);
            pictureBank_.Clear();
            if (const Entry* entry = SelectedEntry())
                picture_.BuildFromSpec5(kPictureDepth, entry->picture, 0, 0, 0, pictureBank_);
            SetSubstep(kSubPictureStart, 0);
            return;
        case kSubPictureStart:
            pictureShown_ = true;
            pictureOpacity_ = 0;
            SetSubstep(kSubPictureIn, 0);
            [[fallthrough]];
        case kSubPictureIn:
            pictureOpacity_ += kPictureFadeStep;
            if (pictureOpacity_ < 1.0f) return;
            pictureOpacity_ = 1.0f;
            SetSubstep(kSubPictureWait, 0);
            [[fallthrough]];
        case kSubPictureWait:
            // Presses during the fade-in are not looked at until the update that reaches full
            // opacity. A press accepted here takes the first fade-out step in the same update.
            if (!pad.IsDecidePressed() && !pad.IsCancelPressed()) return;
            SetSubstep(kSubPictureOut, 0);
            [[fallthrough]];
        case kSubPictureOut:
            pictureOpacity_ -= kPictureFadeStep;
            if (pictureOpacity_ > 0) return;
            pictureOpacity_ = 0;
            SetSubstep(kSubPictureClose, 0);
            return;
        case kSubPictureClose:
            pictureShown_ = false;
            SetSubstep(kSubInput, 0);
            return;
        case kSubLeave:
            SetStep(kStepIdle, 0);
            // Takes the back button out of its pressed look. The selection and page are kept for
            // the next run.
            RefreshPage();
            return;
        default:
            return;
    }
}

void AlbumWindow::UpdateInput() {
    const PadRef& pad = *GetPad(0);
    // Values from the start of the frame, compared further down to find out whether keys, hooks or
    // pointer changed anything.
    const int32_t category = category_;
    const int32_t focusedTab = focusedTab_;
    const int32_t selected = selected_;
    const int32_t page = GetPage();

    if (pad.IsUpRepeat()) {
        if (selected_ == kBack) {
            // On an empty page this gives -1, which is kNone.
            selected_ = onPage_ - 1;
        } else if (selected_ >= 0) {
            selected_ -= 3;
            // From the top row the cursor moves up to the current tab, or stays where it is when
            // the tabs are hidden.
            if (selected_ < 0 && tabsHidden_) {
                selected_ += 3;
            } else if (selected_ < 0) {
                selected_ = kNone;
                focusedTab_ = category_;
            }
        }
    } else if (pad.IsDownRepeat()) {
        if (selected_ < 0) {
            selected_ = 0;
            focusedTab_ = kNone;
        } else if (selected_ != kBack) {
            selected_ += 3;
            // With five entries, cell 1 moves to 4, but cell 3 would reach 6 and so goes to the
            // back button.
            if (selected_ >= onPage_) selected_ = kBack;
        }
    } else if (selected_ != kBack && (pad.IsLeftRepeat() || pad.IsRightRepeat())) {
        BrowseLeftRight();
    } else {
        BrowsePageKeys();
    }
    // Comes after the keys, so while the mouse is active its position overrides what they chose.
    UpdatePointer();

    // Focusing a tab is enough to switch category, with no decide needed. Each category keeps its
    // own page.
    if (focusedTab_ >= 0) category_ = focusedTab_;
    const bool newPage = category_ != category || GetPage() != page;
    if (newPage || focusedTab_ != focusedTab || selected_ != selected) {
        // Silent when the pointer has merely left everything, as neither a tab nor a cell is then
        // chosen.
        if (focusedTab_ >= 0 || selected_ >= 0) PlaySystemSe(kSeCursor, 0);
        RefreshPage();
        if (newPage) LoadPageThumbnails();
    }

    if (selected_ >= 0 && pad.IsDecidePressed()) DecideSelected();
    // The substep is checked again because a decide in this same frame may already have moved on
    // to a picture or the back button.
    if (GetSubstep() == kSubInput && pad.IsCancelPressed()) {
        PlaySystemSe(kSeCancel, 0);
        SetSubstep(kSubBack, 0);
    }
}

void AlbumWindow::BrowseLeftRight() {
    const PadRef& pad = *GetPad(0);
    if (pad.IsLeftRepeat()) {
        if (selected_ < 0) {
            if (focusedTab_ < 0) focusedTab_ = category_;
            if (focusedTab_ > 0) --focusedTab_;
        } else if (selected_ < kBack) {
            if (selected_ % 3 != 0) {
                --selected_;
            } else if (HasPreviousPage()) {
                // Lands in the last column of the same row, cell 3 becoming 5. That cell is
                // filled, because every page before the last holds nine entries.
                SetPage(GetPage() - 1);
                selected_ += 2;
            }
        }
        return;
    }
    if (selected_ < 0) {
        if (focusedTab_ < 0) focusedTab_ = category_;
        if (focusedTab_ < kCategoryCount - 1) ++focusedTab_;
    } else if (selected_ < kBack) {
        // The last entry stops the cursor even in the first or second column; the page turns only
        // from the third.
        if (selected_ % 3 != 2 && selected_ != onPage_ - 1) {
            ++selected_;
        } else if (selected_ % 3 == 2 && HasNextPage()) {
            SetPage(GetPage() + 1);
            // Cell 5 becomes 3 on the next page. If that page holds just two entries, RefreshPage
            // then moves it up to 0.
            selected_ -= 2;
        }
    }
}

void AlbumWindow::BrowsePageKeys() {
    const uint32_t repeat = GetPad(0)->RepeatBits();
    // Back wins when both bits are set. The selected cell is kept, and RefreshPage corrects it if
    // the new page is shorter.
    if ((repeat & kPageBackBit) != 0) {
        if (HasPreviousPage()) SetPage(GetPage() - 1);
    } else if ((repeat & kPageForwardBit) != 0) {
        if (HasNextPage()) SetPage(GetPage() + 1);
    }
}

// Rebuilds focus and selection from the pointer alone: tabs come first, then thumbnails, then the
// back button and arrows. While the mouse is inactive the choice made by keys is left as it was.
void AlbumWindow::UpdatePointer() {
    TInputManager* input = GetInputManager();
    if (!input || !input->IsMouseActive()) return;
    const platform::Point pointer = input->GetMousePos();
    const auto hit = [&](const UiItem& item) {
        return item.IsVisible() && HitTestRect(item.GetSprite().GetRect(), pointer.x, pointer.y);
    };
    focusedTab_ = kNone;
    selected_ = kNone;
    const std::vector<UiItem>& items = frame_.Items();
    const auto frameHit = [&](int32_t n) {
        return n < static_cast<int32_t>(items.size()) && hit(items[static_cast<size_t>(n)]);
    };
    if (!tabsHidden_) {
        for (int32_t i = 0; i < kCategoryCount; ++i)
            if (frameHit(kFirstTabItem + i)) focusedTab_ = i;
    }
    if (focusedTab_ >= 0) return;
    const std::vector<UiItem>& cells = thumbnails_.Items();
    for (size_t k = 0; k < cells.size(); ++k)
        if (hit(cells[k])) selected_ = static_cast<int32_t>(k);
    if (selected_ >= 0) return;
    if (frameHit(kBackItem)) selected_ = kBack;
    if (HasPreviousPage() && frameHit(kPreviousItem)) selected_ = kPreviousArrow;
    if (HasNextPage() && frameHit(kNextItem)) selected_ = kNextArrow;
}

void AlbumWindow::DecideSelected() {
    if (selected_ == kBack) {
        PlaySystemSe(kSeDecide, 0);
        SetSubstep(kSubBack, 0);
        return;
    }
    if (selected_ == kPreviousArrow || selected_ == kNextArrow) {
        const bool previous = selected_ == kPreviousArrow;
        // An arrow can stay selected after its last possible page turn, so the page is checked
        // again before the sound plays.
        if (previous ? !HasPreviousPage() : !HasNextPage()) return;
        PlaySystemSe(kSeDecide, 0);
        // The change check of this frame has already run, so the page is refreshed and loaded at
        // once here.
        TurnPage(previous ? -1 : 1);
        return;
    }
    const Entry* entry = SelectedEntry();
    if (!entry) return;
    if (!entry->unlocked) {
        PlaySystemSe(kSeRefused, 0);
        return;
    }
    PlaySystemSe(kSeDecide, 0);
    SetSubstep(kSubOpenPicture, 0);
}

const AlbumWindow::Entry* AlbumWindow::SelectedEntry() const {
    if (selected_ < 0 || selected_ >= kPerPage) return nullptr;
    const std::vector<Entry>& entries = entries_[static_cast<size_t>(category_)];
    // Cell 1 on page index 2 is entry 2 * 9 + 1 = 19. The test below turns an unfilled cell into
    // null.
    const size_t at = static_cast<size_t>(GetPage() * kPerPage + selected_);
    return at < entries.size() ? &entries[at] : nullptr;
}

// The cursor frame is drawn over the thumbnails and the opened picture over all of them. The
// picture has its own opacity, so it fades while the album behind it stays as it is.
void AlbumWindow::Draw() {
    if (!visible_) return;
    frame_.SetOpacityAll(opacity_);
    frame_.DrawAll();
    thumbnails_.SetOpacityAll(opacity_);
    thumbnails_.DrawAll();
    cursorFrame_.SetOpacity(opacity_);
    cursorFrame_.Draw();
    if (!pictureShown_) return;
    picture_.SetOpacity(pictureOpacity_);
    picture_.Draw();
}
