/*
 * Lets the player pick one destination button and hands its number to the script. Show chooses the
 * page as a range of button items (first_, count_) and starts the fade in; once idle, Run starts
 * the input, which TakeInput carries through choosing, the pressed animation and the write. The
 * cursor counts within the page while chosen_ is an item of the whole button group, so first_
 * converts between them. Redraw derives the animations and the visible plate from the cursor and
 * must follow a change of cursor or page.
 */
#include "game/screens/map_window.h"

#include <array>

#include "game/screens/script_variable_reader.h"
#include "game/ui/game_input.h"
#include "script/vm/variable_memory.h"
#include "sound_input/input/input_manager.h"

namespace {

// Bank positions: the name plates, then the buttons.
constexpr const char16_t* kArt[] = {u"gd/sys/w_map1.spd", u"gd/sys/w_map2.spd", nullptr};
constexpr int32_t kPlateArt = 0;
constexpr int32_t kButtonArt = 1;

// Button animations: destinations normal, highlighted, pressed; the back button likewise.
constexpr int32_t kButtonNormal = 3;
constexpr int32_t kButtonHighlighted = 4;
constexpr int32_t kButtonPressed = 5;
constexpr int32_t kBackNormal = 0;
constexpr int32_t kBackHighlighted = 1;
constexpr int32_t kBackPressed = 2;
constexpr int32_t kBackX = 558;
constexpr int32_t kBackY = 404;
// Every plate stands this far above its button.
constexpr int32_t kPlateRise = 46;

constexpr int32_t kPage0Count = 11;
constexpr int32_t kPage1Count = 6;
constexpr int32_t kPage1First = 11;

// One row places a button at x, y, picks its plate's animation and gives the number reported. Row
// 13 is page 1's position 2: button at (390, 284), plate animation 16 at (390, 238), result 5.
struct Destination {
    int32_t x;
    int32_t y;
    int32_t plate;
    int32_t result;
};
// Buttons 0-10 are page 0, 11-16 page 1.
constexpr std::array<Destination, MapWindow::kDestinations> kDestinationTable = {{
    {439, 170, 0, 0},
    {369, 225, 1, 1},
    {219, 180, 5, 5},
    {163, 133, 4, 4},
    {96, 210, 7, 7},
    {160, 220, 6, 6},
    {163, 332, 3, 3},
    {279, 279, 8, 8},
    {295, 368, 9, 9},
    {409, 276, 2, 2},
    {463, 340, 10, 10},
    {384, 203, 11, 0},
    {501, 223, 12, 1},
    {390, 284, 16, 5},
    {270, 260, 13, 2},
    {174, 344, 14, 3},
    {352, 409, 15, 4},
}};

// Member `item` of a group, or null outside it.
template <typename Group>
auto* MemberOf(Group& group, int32_t item) {
    auto& items = group.Items();
    return item >= 0 && item < group.GetCount() ? &items[static_cast<size_t>(item)] : nullptr;
}

// Page 1's destinations the flags may switch off.
constexpr int32_t kOptionalFirst = 4;
constexpr int32_t kOptionalSecond = 5;

constexpr float kFadeStep = 0.1f;

// Substeps of the input step.
constexpr int kInputStart = 0;
constexpr int kInputChoose = 10;
// The chosen button (a destination or the back button) plays its pressed animation, then its normal
// one.
constexpr int kInputPress = 20;
constexpr int kInputPressing = 21;
constexpr int kInputDone = 40;

// $SELECT: system variable -2 of area 0.
constexpr int32_t kSelectArea = 0;
constexpr int32_t kSelectIndex = -2;

}  // namespace

MapWindow::MapWindow(gMemory* memory) : FadingWindow(kFadeStep), memory_(memory) {}

int32_t MapWindow::ResultOf(int32_t item) {
    // An item outside the table gives -1, the same value WriteResult uses for the back button.
    if (item < 0 || item >= kDestinations) return -1;
    return kDestinationTable[static_cast<size_t>(item)].result;
}

bool MapWindow::Start() {
    bank_.LoadList(kArt);
    // Both arrays have room for a closing row with art -1, as they are passed without a count; the
    // buttons also need one for the back button. A destination's button and plate share one index,
    // which Redraw relies on.
    std::array<UiIndexRow5, kDestinations + 2> buttonRows{};
    std::array<UiIndexRow5, kDestinations + 1> plateRows{};
    for (int32_t i = 0; i < kDestinations; ++i) {
        const Destination& d = kDestinationTable[static_cast<size_t>(i)];
        buttonRows[static_cast<size_t>(i)] = {kLayer, kButtonArt, kButtonNormal, d.x, d.y};
        plateRows[static_cast<size_t>(i)] = {kLayer, kPlateArt, d.plate, d.x, d.y - kPlateRise};
    }
    buttonRows[kBackItem] = {kLayer, kButtonArt, kBackNormal, kBackX, kBackY};
    buttonRows[kBackItem + 1] = {0, -1, 0, 0, 0};
    plateRows[kDestinations] = {0, -1, 0, 0, 0};
    buttons_.BuildFromIndexRows5(buttonRows.data(), bank_);
    plates_.BuildFromIndexRows5(plateRows.data(), bank_);

    ResetFade();
    // ResetFade leaves the parts' opacity alone, so the new sprites get their 0 here.
    ApplyOpacity();
    cursor_ = kCursorNone;
    count_ = first_ = 0;
    Redraw();
    SetStep(kStepIdle, 0);
    return true;
}

void MapWindow::End() {
    // The items were built from the bank, so they go before it is cleared.
    buttons_.Items().clear();
    plates_.Items().clear();
    bank_.Clear();
    TGameWindow::End();
}

// ---- Requests -------------------------------------------------------------------------------------

bool MapWindow::Show(int32_t flags) {
    flags_ = flags;
    const bool page1 = (flags & kFlagPage1) != 0;
    first_ = page1 ? kPage1First : 0;
    count_ = page1 ? kPage1Count : kPage0Count;
    // Buttons of the other page are hidden, which also takes them out of the pointer test. The
    // back button lies past this range and serves both pages.
    for (int32_t i = 0; i < kDestinations; ++i) {
        if (UiItem* button = MemberOf(buttons_, i)) button->SetVisible((i >= kPage1First) == page1);
    }
    if (page1) {
        // The optional positions 4 and 5 count within page 1, so these are items 15 and 16. Flags
        // 0x3 show item 15 and hide item 16.
        if (UiItem* button = MemberOf(buttons_, kPage1First + kOptionalFirst))
            button->SetVisible((flags & kFlagOffer4) != 0);
        if (UiItem* button = MemberOf(buttons_, kPage1First + kOptionalSecond))
            button->SetVisible((flags & kFlagOffer5) != 0);
    }
    cursor_ = kCursorNone;
    Redraw();
    SetStep(kStepFadeIn, 0);
    return true;
}

bool MapWindow::Run() {
    if (!IsIdle()) return false;
    SetStep(kStepInput, kInputStart);
    return true;
}

// ---- Frames ---------------------------------------------------------------------------------------

void MapWindow::Update() {
    if (!RunFadeStep() && GetStep() == kStepInput) TakeInput();
}

void MapWindow::ApplyOpacity() {
    buttons_.SetOpacityAll(opacity_);
    plates_.SetOpacityAll(opacity_);
}

void MapWindow::TakeInput() {
    switch (GetSubstep()) {
        case kInputStart:
            Redraw();
            SetSubstep(kInputChoose, 0);
            // The pointer's place is taken at once, even if the mouse does not move.
            if (TInputManager* input = GetInputManager()) input->ForceMouseActive();
            // Choosing begins in this same frame, so a press made now already counts.
            ChooseFrame();
            break;
        case kInputChoose:
            ChooseFrame();
            break;
        case kInputPress:
            if (UiItem* button = MemberOf(buttons_, chosen_))
                button->PlayAnimation(chosen_ == kBackItem ? kBackPressed : kButtonPressed);
            SetSubstep(kInputPressing, 0);
            break;
        case kInputPressing:
            WaitForPress();
            break;
        case kInputDone:
            // The result is written before the step turns idle, because idle is what lets Run and
            // Hide be accepted again.
            WriteResult();
            SetStep(kStepIdle, 0);
            Redraw();
            break;
        default:
            break;
    }
}

// The order settles conflicts: an active mouse overrides the keys, and cancel overrides both. The
// decide check comes last, so it acts on the cursor as it stands after this frame's moves.
void MapWindow::ChooseFrame() {
    previousCursor_ = cursor_;
    const PadRef& pad = *GetPad(0);
    if (pad.IsUpRepeat()) CursorUp();
    if (pad.IsDownRepeat()) CursorDown();
    const TInputManager* input = GetInputManager();
    // A pointer over no button clears the cursor, so a decide there does nothing.
    if (input && input->IsMouseActive()) cursor_ = UnderPointer();
    // Cancel only moves the cursor to the back button; a decision must still follow.
    if (pad.IsCancelPressed()) cursor_ = kCursorBack;
    if (cursor_ != previousCursor_) {
        // Losing the cursor is silent; only landing on a button makes the sound.
        if (cursor_ >= 0) PlaySystemSe(kSeCursor, 0);
        Redraw();
    }
    if (cursor_ < 0 || !pad.IsDecidePressed()) return;
    PlaySystemSe(kSeDecide, 0);
    // On page 1, cursor 2 becomes item 11 + 2 = 13, which reports 5.
    chosen_ = cursor_ == kCursorBack ? kBackItem : first_ + cursor_;
    SetSubstep(kInputPress, 0);
}

void MapWindow::WaitForPress() {
    UiItem* button = MemberOf(buttons_, chosen_);
    // A missing button has nothing to wait for and goes straight on, so the input still finishes.
    if (button && button->IsPlaying()) return;
    if (button) button->PlayAnimation(chosen_ == kBackItem ? kBackNormal : kButtonNormal);
    SetSubstep(kInputDone, 0);
}

void MapWindow::WriteResult() {
    gMemory* memory = ScriptMemoryOr(memory_);
    // Without memory nothing is written, yet TakeInput still returns the window to idle.
    if (!memory) return;
    const int32_t result = chosen_ == kBackItem ? -1 : ResultOf(chosen_);
    memory->SetInt(kSelectArea, kSelectIndex, result);
}

// ---- Cursor ---------------------------------------------------------------------------------------

bool MapWindow::IsSwitchedOff(int32_t destination) const {
    // Positions 4 and 5 of page 0 are ordinary destinations, whatever the flags say.
    if (first_ != kPage1First) return false;
    if (destination == kOptionalFirst) return (flags_ & kFlagOffer4) == 0;
    if (destination == kOptionalSecond) return (flags_ & kFlagOffer5) == 0;
    return false;
}

void MapWindow::CursorUp() {
    // Starting one past the end makes the first decrement land on the last destination. On page 1
    // with both optional ones off, the cursor goes 6, 5, 4 and stops at 3. From position 0 or no
    // cursor, up leads to the back button.
    if (cursor_ == kCursorBack) cursor_ = count_;
    do {
        if (cursor_ <= 0) {
            cursor_ = kCursorBack;
            return;
        }
        --cursor_;
    } while (IsSwitchedOff(cursor_));
}

void MapWindow::CursorDown() {
    if (cursor_ == kCursorBack) {
        cursor_ = 0;
        return;
    }
    // No cursor (-1) steps to 0. With only position 4 off, down from 3 skips to 5; with both off
    // it runs to 6, the page's count, and wraps to the back button.
    do {
        ++cursor_;
        if (cursor_ >= count_) {
            cursor_ = kCursorBack;
            return;
        }
    } while (IsSwitchedOff(cursor_));
}

int32_t MapWindow::UnderPointer() const {
    const TInputManager* input = GetInputManager();
    if (!input) return kCursorNone;
    const platform::Point pointer = input->GetMousePos();
    const auto hit = [&](int32_t item) {
        const UiItem* button = MemberOf(buttons_, item);
        return button && button->IsVisible() &&
               HitTestRect(button->GetSprite().GetRect(), pointer.x, pointer.y);
    };
    int32_t found = kCursorNone;
    // The loop runs on after a hit, so where buttons overlap the higher item wins. The back button
    // is tried only when no destination was hit.
    for (int32_t d = 0; d < count_; ++d) {
        if (hit(first_ + d)) found = d;
    }
    if (found == kCursorNone && hit(kBackItem)) found = kCursorBack;
    return found;
}

// ---- Drawing --------------------------------------------------------------------------------------

void MapWindow::PlayIfChanged(UiItem* item, int32_t animation) {
    // Redraw asks for the same animation repeatedly; skipping those calls leaves one already set
    // undisturbed.
    if (item && item->GetAnimation() != animation) item->PlayAnimation(animation);
}

void MapWindow::Redraw() {
    for (int32_t d = 0; d < count_; ++d)
        PlayIfChanged(MemberOf(buttons_, first_ + d), d == cursor_ ? kButtonHighlighted : kButtonNormal);
    PlayIfChanged(MemberOf(buttons_, kBackItem), cursor_ == kCursorBack ? kBackHighlighted : kBackNormal);
    for (UiItem& plate : plates_.Items()) plate.SetVisible(false);
    // The range test leaves out both -1 and the back button's 100, so neither shows a plate.
    if (cursor_ >= 0 && cursor_ < count_) {
        if (UiItem* plate = MemberOf(plates_, first_ + cursor_)) plate->SetVisible(true);
    }
}

void MapWindow::Draw() {
    if (!visible_) return;
    buttons_.DrawAll();
    plates_.DrawAll();
}
