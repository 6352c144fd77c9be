/*
 * Shows two fighters' panels whose numbers move step by step from the values on screen (shown_) to
 * the values last read from the script variables (target_). Start must come first, since it loads
 * the art and builds the sprites. Show and Refresh then both go through ReadVariables, which fills
 * names_ and target_, and they set the step that Update carries on with. Update either slides the
 * panels or lets Count bring shown_ nearer to target_, and Redraw turns shown_ into digits and a
 * bar length.
 */
#include "game/screens/battle_status_window.h"

#include <algorithm>
#include <cstdint>

#include "foundation/core/exceptions.h"
#include "game/screens/script_variable_reader.h"
#include "script/vm/variable_memory.h"

namespace {

// Bank positions: the panel's art, then the digits.
constexpr const char16_t* kArt[] = {u"gd/har/hb3.spd", u"gd/sys/num1.spd", nullptr};
constexpr int32_t kPanelArt = 0;
constexpr int32_t kDigitArt = 1;

constexpr int32_t kHpDigitBase = 30;
constexpr int32_t kFigureDigitBase = 20;
constexpr int32_t kHpDigits = 3;
constexpr int32_t kFigureDigits = 2;
// Item numbers follow the row order of kPanelRows: HP has items 2 to 4, and the later figures have
// two items each from 5. Figure 4 (MDF) therefore starts at 5 + 2 * 3 = 11 and ends at 12, the
// last of the 13 items.
constexpr int32_t kFirstHpDigit = 2;
// Items of the figures after HP, two digits each.
constexpr int32_t kFirstFigureDigit = 5;

// Where each panel stands when in place.
constexpr float kPanelX[BattleStatusWindow::kFighters] = {15, 381};
constexpr float kPanelY = 14;
// The name is centred on panel x + 118 for 20-pixel characters, its baseline 29 below the panel.
constexpr float kNameCentre = 118;
constexpr float kNameHalfWidth = 10;
constexpr float kNameBaseline = 29;
constexpr int32_t kNameSize = 20;

// A full bar is 116 pixels of an 8-pixel sprite.
constexpr double kFullBar = 116;
constexpr float kBarPicture = 8;

// The index is the fighter. Each name is a variable of its own, read at element 0, while a figure
// variable holds both fighters and is read at the fighter's index.
constexpr const char16_t* kNameVariables[BattleStatusWindow::kFighters] = {u"$EnemyName", u"$Name1"};
constexpr const char16_t* kFigureVariables[BattleStatusWindow::kFigures] = {u"$HP", u"$AT", u"$DF", u"$MAT",
                                                                            u"$MDF"};

// The panel's rows: background, HP bar, HP digits (units first), then AT, DF, MAT and MDF.
constexpr UiIndexRow5 kPanelRows[BattleStatusWindow::kPanelItems + 1] = {
    {BattleStatusWindow::kLayer, kPanelArt, 0, 0, 0},
    {BattleStatusWindow::kLayer, kPanelArt, 1, 103, 44},
    {BattleStatusWindow::kLayer, kDigitArt, kHpDigitBase, 84, 41},
    {BattleStatusWindow::kLayer, kDigitArt, kHpDigitBase, 71, 41},
    {BattleStatusWindow::kLayer, kDigitArt, kHpDigitBase, 58, 41},
    {BattleStatusWindow::kLayer, kDigitArt, kFigureDigitBase, 56, 67},
    {BattleStatusWindow::kLayer, kDigitArt, kFigureDigitBase, 43, 67},
    {BattleStatusWindow::kLayer, kDigitArt, kFigureDigitBase, 108, 67},
    {BattleStatusWindow::kLayer, kDigitArt, kFigureDigitBase, 95, 67},
    {BattleStatusWindow::kLayer, kDigitArt, kFigureDigitBase, 160, 67},
    {BattleStatusWindow::kLayer, kDigitArt, kFigureDigitBase, 147, 67},
    {BattleStatusWindow::kLayer, kDigitArt, kFigureDigitBase, 212, 67},
    {BattleStatusWindow::kLayer, kDigitArt, kFigureDigitBase, 199, 67},
    {0, -1, 0, 0, 0},
};

// Element `element` of an integer variable by name: an undeclared name reads 0, and so does an
// element past the end of the variable memory, where the memory would raise and end the frame.
int32_t ReadFigure(gMemory& memory, const char16_t* name, int32_t element) {
    try {
        return memory.GetInt(name, element);
    } catch (const TError&) {
        return 0;
    }
}

}  // namespace

BattleStatusWindow::BattleStatusWindow(gMemory* memory) : SlidingPanel(0, kOffsetOut), memory_(memory) {
    // -1 marks a figure that has not been read yet.
    for (Figures* figures : {&full_, &shown_, &target_})
        for (auto& fighter : *figures) fighter.fill(-1);
}

bool BattleStatusWindow::Start() {
    // The bank is filled before the panels are built, because the rows name their art by its
    // position in kArt.
    bank_.LoadList(kArt);
    for (int32_t f = 0; f < kFighters; ++f) {
        SpriteGroup& panel = panels_[static_cast<size_t>(f)];
        panel.BuildFromIndexRows5(kPanelRows, bank_);
        // The rows hold places relative to the panel, so the whole group is moved once to where it
        // stands.
        panel.MoveAll(kPanelX[f], kPanelY);
        panel.SetLayerAll(kLayer);
    }
    label_.SetFontSize(kNameSize);
    label_.SetLayer(kNameLayer);
    label_.SetColour(253, 220, 233);
    end_ = false;
    visible_ = false;
    // offset_ is set directly, not through SetOffset: the panels were just built at offset 0, and
    // moving them by the change from an older offset would displace them.
    position_ = offset_ = 0;
    for (Figures* figures : {&full_, &shown_, &target_})
        for (auto& fighter : *figures) fighter.fill(-1);
    jump_ = false;
    SetStep(kStepIdle, 0);
    return true;
}

void BattleStatusWindow::End() {
    // The items go before the bank that holds the art they were built from.
    for (SpriteGroup& panel : panels_) panel.Items().clear();
    bank_.Clear();
    SlidingPanel::End();
}

// ---- Requests -------------------------------------------------------------------------------------

bool BattleStatusWindow::Show() {
    // Clearing the shown figures makes ReadVariables take the new values at once instead of
    // counting from the old ones.
    for (auto& fighter : shown_) fighter.fill(-1);
    ReadVariables(true);
    SetStep(kStepSlideIn, 0);
    return true;
}

bool BattleStatusWindow::Refresh(bool jump) {
    if (!IsIdle()) return false;
    jump_ = jump;
    ReadVariables(false);
    // This step is set even for a jump. The shown figures already equal their targets then, so
    // Count finds nothing to move and goes back to idle.
    SetStep(kStepCount, 0);
    return true;
}

// ---- Variables ------------------------------------------------------------------------------------

void BattleStatusWindow::ReadVariables(bool forShow) {
    // Without a memory the names and targets keep their last values, and the rest still runs.
    if (gMemory* memory = ScriptMemoryOr(memory_)) {
        for (int32_t f = 0; f < kFighters; ++f) {
            const size_t i = static_cast<size_t>(f);
            names_[i] = memory->GetString(kNameVariables[f], 0);
            for (int32_t k = 0; k < kFigures; ++k)
                target_[i][static_cast<size_t>(k)] = ReadFigure(*memory, kFigureVariables[k], f);
        }
    }
    for (int32_t f = 0; f < kFighters; ++f) {
        const size_t i = static_cast<size_t>(f);
        for (size_t k = 0; k < kFigures; ++k) {
            // A shown figure below 0 takes its target at once, whether it was unread or really
            // negative. If nothing was ever read, the target is -1 too and the figure stays
            // unread.
            if (shown_[i][k] < 0 || jump_) shown_[i][k] = target_[i][k];
            // Only a show sets the full values, so after a refresh the bar still measures against
            // the hit points at the show.
            if (forShow) full_[i][k] = std::max(target_[i][k], 1);
        }
    }
    position_ = 0;
    SetOffset(0);
    Redraw();
}

// ---- Drawing --------------------------------------------------------------------------------------

void BattleStatusWindow::Redraw() {
    for (int32_t f = 0; f < kFighters; ++f) {
        const size_t i = static_cast<size_t>(f);
        SpriteGroup& panel = panels_[i];
        // Digits cannot show a sign: a figure below 0 shows 0 rather than digits of other frames.
        const auto digits = [&](int32_t figure) {
            return std::max(shown_[i][static_cast<size_t>(figure)], 0);
        };
        DrawNumber(digits(0), panel, kFirstHpDigit, kHpDigits, kHpDigitBase, false);
        for (int32_t k = 1; k < kFigures; ++k)
            DrawNumber(digits(k), panel, kFirstFigureDigit + kFigureDigits * (k - 1), kFigureDigits,
                       kFigureDigitBase, false);
        // A panel without items, as after End, has no bar to scale.
        if (panel.GetCount() <= kBarItem) continue;
        UiItem& bar = panel.Items()[kBarItem];
        const int32_t hp = shown_[i][0];
        // Negative hit points hide the bar, while 0 leaves it visible at zero length.
        if (hp < 0) {
            bar.SetVisible(false);
            continue;
        }
        bar.SetVisible(true);
        // The full value is at least 1 once shown; a refresh before any show has none yet.
        const double length = hp * kFullBar / std::max(full_[i][0], 1);
        // With 50 of 200 hit points the length is 50 * 116 / 200 = 29 pixels, a scale of 29 / 8 =
        // 3.625. Hit points above the full value make the bar longer than 116 pixels.
        bar.Scale(static_cast<float>(length) / kBarPicture, 1.0f);
    }
}

void BattleStatusWindow::SetOffset(float offset) {
    // MoveAll shifts sprites by a distance, so offset_ must match where they stand. Going from
    // -240 to -224 moves them down by 16.
    const float d = offset - offset_;
    offset_ = offset;
    if (d == 0) return;
    for (SpriteGroup& panel : panels_) panel.MoveAll(0, d);
}

void BattleStatusWindow::Draw() {
    if (!visible_) return;
    for (int32_t f = 0; f < kFighters; ++f) {
        const size_t i = static_cast<size_t>(f);
        panels_[i].DrawAll();
        // Each UTF-16 unit counts as one 20-pixel character: three of them on the left panel start
        // at 15 + 118 - 30 = 103.
        const float length = static_cast<float>(names_[i].size());
        // One label serves both names, so it is placed anew for each. It is not part of the sprite
        // group and needs the slide offset added here.
        label_.SetPos(kPanelX[f] + kNameCentre - kNameHalfWidth * length, kPanelY + kNameBaseline + offset_);
        label_.DrawText(names_[i]);
    }
}

// ---- Frames ---------------------------------------------------------------------------------------

void BattleStatusWindow::Update() {
    // While sliding, the panels follow the offset.
    if (RunSlideStep())
        SetOffset(position_);
    else if (GetStep() == kStepCount)
        Count();
}

void BattleStatusWindow::Count() {
    // Substep 1 means the previous frame found every figure at its target. Going idle lets the
    // next Refresh be accepted.
    if (GetSubstep() != 0) {
        SetStep(kStepIdle, 0);
        return;
    }
    bool moved = false;
    for (int32_t f = 0; f < kFighters; ++f) {
        for (int32_t k = 0; k < kFigures; ++k) {
            int32_t& shown = shown_[static_cast<size_t>(f)][static_cast<size_t>(k)];
            const int32_t target = target_[static_cast<size_t>(f)][static_cast<size_t>(k)];
            if (shown == target) continue;
            // The sum is made in 64 bits because adding 3 near the int32_t limits would overflow.
            // It is held to the target before it is narrowed, so a count from 20 to 13 shows 17,
            // 14 and 13.
            const int64_t step = shown < target ? kCountStep : -kCountStep;
            const int64_t next = int64_t{shown} + step;
            shown = static_cast<int32_t>(step > 0 ? std::min<int64_t>(next, target)
                                                  : std::max<int64_t>(next, target));
            moved = true;
        }
    }
    // The frame that makes the last move still redraws; the one after it finds no change and sets
    // the substep, and the next goes idle.
    if (moved)
        Redraw();
    else
        SetSubstep(1, 0);
}
