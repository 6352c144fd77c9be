#pragma once
// TournamentWindow (task 97): the bracket of an eight-entrant tournament. A face for each place in
// two columns of four, and for each place a bracket line: one frame of "gd/har/hb2.spd" chosen by a
// counter (frame = counter / 10). The script says who stands in each place ($BT_TLIST), how far each
// place has come ($BT_TSTATE: 0 no line, 1-5 a line length, below 0 out, face dimmed and no line)
// and the faces' age variant ($ageWidth). A refresh counts every place's line three units a frame
// toward the length of its state, so the lines grow after each match. The chart fades in and out
// and takes no input.
//
// The script's numbers index the face and line tables: an entrant outside 0-7 is taken as the
// nearest of them, an age variant outside 0-2 likewise, and a state above 5 as 5.

#include <array>
#include <cstdint>

#include "game/screens/fading_window.h"
#include "game/ui/local_spd_bank.h"
#include "game/ui/sprite_group.h"

class gMemory;

class TournamentWindow : public FadingWindow {
  public:
    static constexpr int kTaskId = 97;
    static constexpr int32_t kPlaces = 8;
    static constexpr int32_t kLayer = 20;
    // Chart members: the bracket, the faces of places 0-7, the lines of places 0-7.
    static constexpr int32_t kFirstFace = 1;
    static constexpr int32_t kFirstLine = 9;
    // Change of a line counter per frame while counting, and of the opacity while fading.
    static constexpr int32_t kCountStep = 3;
    static constexpr float kFadeStep = 0.05f;

    enum Step : int { kStepIdle = 0, kStepFadeIn = 1, kStepFadeOut = 2, kStepKill = 3, kStepCount = 4 };

    // The variables are read through `memory`, or the engine core's when null.
    explicit TournamentWindow(gMemory* memory = nullptr);

    // Loads the art and builds the chart; idle, hidden and not yet started.
    bool Start() override;
    // Releases the art.
    void End() override;
    void Update() override;
    // The chart, while visible.
    void Draw() override;

    // The first Show of the window clears the line counters; every Show reads the variables and fades
    // in. Taken at any time.
    bool Show();
    // Reads the variables and counts the lines toward their new lengths; refused unless idle.
    bool Refresh();

    bool RequestShow(int32_t /*argument*/) override { return Show(); }
    bool RequestAnimate() override { return Refresh(); }

    // Entrant, state, line counter shown (-1: none yet) and its target, for place 0-7.
    int32_t GetEntrant(int32_t place) const { return At(entrant_, place); }
    int32_t GetState(int32_t place) const { return At(state_, place); }
    int32_t GetShown(int32_t place) const { return At(shown_, place); }
    int32_t GetTarget(int32_t place) const { return At(target_, place); }
    int32_t GetAgeVariant() const { return ageVariant_; }
    const SpriteGroup& GetChart() const { return chart_; }

    // The face animation of an entrant in an age variant, dimmed or not (both clamped to the table).
    static int32_t FaceAnimation(int32_t entrant, int32_t ageVariant, bool dimmed);
    // The line counter a place starts from, and the one it counts toward in a state (1-5; clamped).
    static int32_t LineStart(int32_t place);
    static int32_t LineTarget(int32_t place, int32_t state);

  private:
    using PlaceValues = std::array<int32_t, kPlaces>;
    static int32_t At(const PlaceValues& values, int32_t place) {
        return place >= 0 && place < kPlaces ? values[static_cast<size_t>(place)] : -1;
    }

    void ReadVariables();
    void Redraw();
    void ApplyOpacity() override;
    void Count();

    gMemory* memory_;
    LocalSpdBank bank_;
    SpriteGroup chart_;
    PlaceValues entrant_{};
    PlaceValues state_{};
    PlaceValues shown_{};
    PlaceValues target_{};
    int32_t ageVariant_ = 0;
    bool started_ = false;
};
