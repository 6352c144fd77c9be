#pragma once
// BattleStatusWindow (task 95): the two fighters of a battle side by side, the opponent
// ($EnemyName) on the left and the daughter ($Name1) on the right, each with her name, her hit
// points as a number and a bar, and her attack, defence, magic attack and magic defence. The
// figures are elements 0 and 1 of $HP, $AT, $DF, $MAT and $MDF. The panels drop in from above,
// re-read the variables on a refresh and count each shown figure three units a frame toward its new
// value, and rise out again. The bar is full at the hit points read when the window was shown. It
// takes no input.

#include <array>
#include <cstdint>
#include <string>

#include "game/screens/sliding_panel.h"
#include "game/ui/local_spd_bank.h"
#include "game/ui/sprite_group.h"
#include "game/ui/text_label.h"

class gMemory;

class BattleStatusWindow : public SlidingPanel {
  public:
    static constexpr int kTaskId = 95;
    static constexpr int32_t kFighters = 2;
    // HP, AT, DF, MAT, MDF.
    static constexpr int32_t kFigures = 5;
    static constexpr int32_t kPanelItems = 13;
    static constexpr int32_t kBarItem = 1;
    static constexpr int32_t kLayer = 40;
    static constexpr int32_t kNameLayer = 41;
    // The panels' offset when risen out.
    static constexpr float kOffsetOut = -240;
    // Units a shown figure moves each frame of counting.
    static constexpr int32_t kCountStep = 3;

    enum Step : int { kStepIdle = 0, kStepSlideIn = 1, kStepSlideOut = 2, kStepKill = 3, kStepCount = 4 };

    // The variables are read through `memory`, or the engine core's when null.
    explicit BattleStatusWindow(gMemory* memory = nullptr);

    // Loads the art and builds both panels in place; idle and hidden.
    bool Start() override;
    // Releases the art.
    void End() override;
    void Update() override;
    // While visible: each panel, then its name.
    void Draw() override;

    // Reads the variables afresh (no counting), takes the hit points as the bars' full length and
    // drops in; taken at any time.
    bool Show();
    // Re-reads the variables and counts toward them (jump: shows them at once); refused unless idle.
    bool Refresh(bool jump);

    bool RequestShow(int32_t /*argument*/) override { return Show(); }
    bool RequestAnimate() override { return Refresh(false); }

    int32_t GetShown(int32_t fighter, int32_t figure) const { return Cell(shown_, fighter, figure); }
    int32_t GetTarget(int32_t fighter, int32_t figure) const { return Cell(target_, fighter, figure); }
    int32_t GetFull(int32_t fighter, int32_t figure) const { return Cell(full_, fighter, figure); }
    const std::u16string& GetName(int32_t fighter) const { return names_[fighter == 0 ? 0 : 1]; }
    float GetOffset() const { return offset_; }
    const SpriteGroup& Panel(int32_t fighter) const { return panels_[fighter == 0 ? 0 : 1]; }

  private:
    using Figures = std::array<std::array<int32_t, kFigures>, kFighters>;
    static int32_t Cell(const Figures& figures, int32_t fighter, int32_t figure) {
        if (fighter < 0 || fighter >= kFighters || figure < 0 || figure >= kFigures) return -1;
        return figures[static_cast<size_t>(fighter)][static_cast<size_t>(figure)];
    }
    void ReadVariables(bool forShow);
    void Redraw();
    // Moves both panels by the change of the offset.
    void SetOffset(float offset);
    void OnSlideInStart() override { position_ = kOffsetOut; }
    void Count();

    gMemory* memory_ = nullptr;
    LocalSpdBank bank_;
    std::array<SpriteGroup, kFighters> panels_;
    TextLabel label_;
    std::array<std::u16string, kFighters> names_;
    Figures full_{};
    Figures shown_{};
    Figures target_{};
    bool jump_ = false;
    // The offset the panels stand at.
    float offset_ = 0;
};
