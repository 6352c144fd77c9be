#include "game/screens/tournament_window.h"

#include <algorithm>

#include "game/screens/script_variable_reader.h"

namespace {

// The bank's definitions, by position: the faces, the lines, the bracket.
constexpr int32_t kFaceArt = 0;
constexpr int32_t kLineArt = 1;
constexpr int32_t kBracketArt = 2;
constexpr const char16_t* kArt[] = {u"gd/har/h_face.spd", u"gd/har/hb2.spd", u"gd/har/hb1.spd", nullptr};

constexpr int32_t kLayer = TournamentWindow::kLayer;
// Every line is anchored where the bracket is; its frames draw the line in place.
constexpr int32_t kCentreX = 320;
constexpr int32_t kCentreY = 173;

constexpr UiIndexRow5 kChartRows[] = {
    {kLayer, kBracketArt, 0, kCentreX, kCentreY},
    // Places 0-3 on the left, 4-7 on the right.
    {kLayer, kFaceArt, 0, 143, 23},
    {kLayer, kFaceArt, 0, 143, 96},
    {kLayer, kFaceArt, 0, 143, 169},
    {kLayer, kFaceArt, 0, 143, 242},
    {kLayer, kFaceArt, 0, 415, 23},
    {kLayer, kFaceArt, 0, 415, 96},
    {kLayer, kFaceArt, 0, 415, 169},
    {kLayer, kFaceArt, 0, 415, 242},
    {kLayer, kLineArt, 0, kCentreX, kCentreY},
    {kLayer, kLineArt, 0, kCentreX, kCentreY},
    {kLayer, kLineArt, 0, kCentreX, kCentreY},
    {kLayer, kLineArt, 0, kCentreX, kCentreY},
    {kLayer, kLineArt, 0, kCentreX, kCentreY},
    {kLayer, kLineArt, 0, kCentreX, kCentreY},
    {kLayer, kLineArt, 0, kCentreX, kCentreY},
    {kLayer, kLineArt, 0, kCentreX, kCentreY},
    {0, -1, 0, 0, 0},
};

constexpr int32_t kStates = 5;
constexpr int32_t kAgeVariants = 3;
// Entrants 0-3 have a face for each age variant, 4-7 one face for all.
constexpr int32_t kEntrantsWithVariants = 4;
// The dimmed faces follow the 16 normal ones in the same order.
constexpr int32_t kDimmedFaces = 16;

// Per place: the counter a line starts from, then the counters of states 1-5.
constexpr int32_t kLineCounters[TournamentWindow::kPlaces][1 + kStates] = {
    {240, 170, 130, 40, 30, 0},           {500, 420, 380, 290, 280, 250},
    {750, 680, 640, 550, 540, 510},       {1010, 930, 890, 800, 790, 760},
    {1260, 1190, 1150, 1060, 1050, 1020}, {1520, 1440, 1400, 1310, 1300, 1270},
    {1770, 1700, 1660, 1570, 1560, 1530}, {2030, 1950, 1910, 1820, 1810, 1780},
};
// A line shows frame counter / 10.
constexpr int32_t kCounterPerFrame = 10;

int32_t ClampPlace(int32_t place) {
    return std::clamp(place, 0, TournamentWindow::kPlaces - 1);
}

}  // namespace

TournamentWindow::TournamentWindow(gMemory* memory) : FadingWindow(kFadeStep), memory_(memory) {
    shown_.fill(-1);
    target_.fill(-1);
}

int32_t TournamentWindow::FaceAnimation(int32_t entrant, int32_t ageVariant, bool dimmed) {
    entrant = ClampPlace(entrant);
    const int32_t face = entrant < kEntrantsWithVariants
                             ? entrant * kAgeVariants + std::clamp(ageVariant, 0, kAgeVariants - 1)
                             : kEntrantsWithVariants * kAgeVariants + entrant - kEntrantsWithVariants;
    return dimmed ? face + kDimmedFaces : face;
}

int32_t TournamentWindow::LineStart(int32_t place) {
    return kLineCounters[ClampPlace(place)][0];
}

int32_t TournamentWindow::LineTarget(int32_t place, int32_t state) {
    return kLineCounters[ClampPlace(place)][std::clamp(state, 1, kStates)];
}

bool TournamentWindow::Start() {
    bank_.LoadList(kArt);
    chart_.BuildFromIndexRows5(kChartRows, bank_);
    ResetFade();
    started_ = false;
    shown_.fill(-1);
    target_.fill(-1);
    SetStep(kStepIdle, 0);
    return true;
}

void TournamentWindow::End() {
    chart_.Items().clear();
    bank_.Clear();
    TGameWindow::End();
}

// ---- Requests -------------------------------------------------------------------------------------

bool TournamentWindow::Show() {
    // Later Shows of the same window keep the lines where they are.
    if (!started_) shown_.fill(-1);
    started_ = true;
    ReadVariables();
    SetStep(kStepFadeIn, 0);
    return true;
}

bool TournamentWindow::Refresh() {
    if (!IsIdle()) return false;
    ReadVariables();
    SetStep(kStepCount, 0);
    return true;
}

// ---- Chart ----------------------------------------------------------------------------------------

void TournamentWindow::ReadVariables() {
    // The reading stops at the first variable the script did not declare; the rest keep their values.
    ScriptVariableReader reader(memory_);
    int32_t ageVariant = 0;
    if (reader.ReadInt(u"$ageWidth", ageVariant)) ageVariant_ = std::clamp(ageVariant, 0, kAgeVariants - 1);
    for (int32_t place = 0; place < kPlaces; ++place) {
        const auto i = static_cast<size_t>(place);
        int32_t entrant = 0;
        int32_t state = 0;
        if (reader.ReadInt(u"$BT_TLIST", place, entrant)) entrant_[i] = ClampPlace(entrant);
        if (!reader.ReadInt(u"$BT_TSTATE", place, state)) break;
        // Any negative state means out; above the table's last state the line is at its longest.
        state_[i] = std::min(state, kStates);
        if (state_[i] <= 0) continue;
        target_[i] = LineTarget(place, state_[i]);
        if (shown_[i] < 0) shown_[i] = LineStart(place);
    }
    Redraw();
}

void TournamentWindow::Redraw() {
    std::vector<UiItem>& items = chart_.Items();
    if (items.size() < static_cast<size_t>(kFirstLine + kPlaces)) return;
    for (int32_t place = 0; place < kPlaces; ++place) {
        const auto i = static_cast<size_t>(place);
        UiItem& face = items[static_cast<size_t>(kFirstFace + place)];
        face.PlayAnimation(FaceAnimation(entrant_[i], ageVariant_, state_[i] < 0));
        face.SetVisible(true);
        UiItem& line = items[static_cast<size_t>(kFirstLine + place)];
        if (state_[i] <= 0 || shown_[i] < 0) {
            line.SetVisible(false);
            continue;
        }
        line.PlayAnimation(shown_[i] / kCounterPerFrame);
        line.SetVisible(true);
    }
}

void TournamentWindow::ApplyOpacity() {
    chart_.SetOpacityAll(opacity_);
}

// ---- Frame ----------------------------------------------------------------------------------------

void TournamentWindow::Update() {
    if (!RunFadeStep() && GetStep() == kStepCount) Count();
}

void TournamentWindow::Count() {
    if (GetSubstep() != 0) {
        SetStep(kStepIdle, 0);
        return;
    }
    bool moved = false;
    for (size_t i = 0; i < shown_.size(); ++i) {
        if (state_[i] < 1 || shown_[i] == target_[i]) continue;
        shown_[i] = shown_[i] < target_[i] ? std::min(shown_[i] + kCountStep, target_[i])
                                           : std::max(shown_[i] - kCountStep, target_[i]);
        moved = true;
    }
    if (moved) {
        Redraw();
    } else {
        SetSubstep(1, 0);
    }
}

void TournamentWindow::Draw() {
    if (visible_) chart_.DrawAll();
}
