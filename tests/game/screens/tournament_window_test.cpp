#include "game/screens/tournament_window.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "tests/game/screens/panel_fixture.h"

namespace {

using Places = std::array<int32_t, TournamentWindow::kPlaces>;

// The chart's three files ("gd/har/h_face.spd", "hb2.spd", "hb1.spd") are each one generated
// definition with an animation for every line frame up to 2030 / 10, so the face and line
// animations the window picks read back; the memory declares $ageWidth, $BT_TLIST[8], $BT_TSTATE[8].
class TournamentWindowTest : public PanelFixture {
  protected:
    static constexpr int32_t kLayer = 20;

    void SetUp() override {
        PanelFixture::SetUp();
        const std::string file = OneCharacterSpd(u"white.png", 4, 2, 204);
        folder_.WriteHost("gd/har/white.png", fixtures::GreyPng(4, 2, 0xFF));
        for (const char* name : {"h_face", "hb2", "hb1"})
            folder_.WriteHost(std::string("gd/har/") + name + ".spd", file);

        MemoryDefinition memory;
        memory.sizes[0][0] = 17;
        memory.names[0][0] = {{0, u"$ageWidth", 1}, {1, u"$BT_TLIST", 8}, {9, u"$BT_TSTATE", 8}};
        folder_.WriteHost("chart.q8m", WriteMemoryDefinition(memory));
        ASSERT_TRUE(chartMemory_.LoadDefinition(u"chart.q8m"));
    }

    void SetChart(int32_t age, const Places& entrants, const Places& states) {
        chartMemory_.SetInt(u"$ageWidth", age);
        for (int32_t place = 0; place < TournamentWindow::kPlaces; ++place) {
            chartMemory_.SetInt(u"$BT_TLIST", place, entrants[static_cast<size_t>(place)]);
            chartMemory_.SetInt(u"$BT_TSTATE", place, states[static_cast<size_t>(place)]);
        }
    }
    TournamentWindow* OpenChart() { return Open(std::make_unique<TournamentWindow>(&chartMemory_)); }
    // Runs frames until the window is idle (at most `limit`); answers how many ran.
    int RunUntilIdle(TournamentWindow& window, int limit = 200) {
        int frames = 0;
        while (!window.IsIdle() && frames < limit) {
            Frame();
            ++frames;
        }
        return frames;
    }
    TournamentWindow* ShownChart(int32_t age, const Places& entrants, const Places& states) {
        SetChart(age, entrants, states);
        TournamentWindow* window = OpenChart();
        EXPECT_TRUE(window->Show());
        RunUntilIdle(*window);
        return window;
    }

    // The faces' animations, places 0-7.
    static Places Faces(const TournamentWindow& window) {
        Places faces{};
        for (size_t i = 0; i < faces.size(); ++i)
            faces[i] = window.GetChart().Items()[TournamentWindow::kFirstFace + i].GetAnimation();
        return faces;
    }
    // The lines' animations, places 0-7, -1 for a hidden line.
    static Places Lines(const TournamentWindow& window) {
        Places lines{};
        for (size_t i = 0; i < lines.size(); ++i) {
            const UiItem& line = window.GetChart().Items()[TournamentWindow::kFirstLine + i];
            lines[i] = line.IsVisible() ? line.GetAnimation() : -1;
        }
        return lines;
    }
    static Places Shown(const TournamentWindow& window) {
        Places shown{};
        for (int32_t place = 0; place < TournamentWindow::kPlaces; ++place)
            shown[static_cast<size_t>(place)] = window.GetShown(place);
        return shown;
    }

    gMemory chartMemory_;
};

constexpr Places kInOrder = {0, 1, 2, 3, 4, 5, 6, 7};

TEST_F(TournamentWindowTest, PlaceZeroCountsFrom240To170InTwentyFourFrames) {
    TournamentWindow* window = ShownChart(0, kInOrder, {1, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(window->GetShown(0), 240);
    EXPECT_EQ(window->GetTarget(0), 170);
    EXPECT_EQ(Lines(*window)[0], 24);

    ASSERT_TRUE(window->Refresh());
    EXPECT_FALSE(window->Refresh());  // counting
    std::vector<int32_t> shown;
    std::vector<int32_t> lines;
    for (int frame = 0; frame < 24; ++frame) {
        Frame();
        shown.push_back(window->GetShown(0));
        lines.push_back(Lines(*window)[0]);
    }
    // 70 / 3: 23 steps of 3 reach 171, the last step is cut to 170.
    EXPECT_EQ(shown.front(), 237);
    EXPECT_EQ(shown[22], 171);
    EXPECT_EQ(shown[23], 170);
    EXPECT_EQ(lines.front(), 23);
    EXPECT_EQ(lines.back(), 17);
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_EQ(shown[i - 1] - shown[i], i < 23 ? 3 : 1);
    EXPECT_FALSE(window->IsIdle());
    EXPECT_EQ(RunUntilIdle(*window), 2);  // a frame finds nothing to move, the next is idle
    EXPECT_EQ(window->GetShown(0), 170);
}

TEST_F(TournamentWindowTest, EveryPlaceCountsFromItsStartToTheLengthOfItsState) {
    // Place p in state p % 5 + 1.
    TournamentWindow* window = ShownChart(0, kInOrder, {1, 2, 3, 4, 5, 1, 2, 3});
    EXPECT_EQ(Shown(*window), (Places{240, 500, 750, 1010, 1260, 1520, 1770, 2030}));
    EXPECT_EQ(Lines(*window), (Places{24, 50, 75, 101, 126, 152, 177, 203}));

    ASSERT_TRUE(window->Refresh());
    RunUntilIdle(*window);
    EXPECT_EQ(Shown(*window), (Places{170, 380, 550, 790, 1020, 1440, 1660, 1820}));
    EXPECT_EQ(Lines(*window), (Places{17, 38, 55, 79, 102, 144, 166, 182}));

    // The next match: the lines go on from where they stand, toward the new states; a place now out
    // keeps its counter but shows no line.
    SetChart(0, kInOrder, {5, 4, 3, 2, 1, -1, 0, 5});
    ASSERT_TRUE(window->Refresh());
    RunUntilIdle(*window);
    EXPECT_EQ(Shown(*window), (Places{0, 280, 550, 890, 1190, 1440, 1660, 1780}));
    EXPECT_EQ(Lines(*window), (Places{0, 28, 55, 89, 119, -1, -1, 178}));
}

TEST_F(TournamentWindowTest, FacesFollowEntrantAgeAndDimmingAndLinesFollowTheState) {
    // Places 0-3 in state 0 (a normal face, no line), 4-7 out.
    const Places stateZeroThenOut = {0, 0, 0, 0, -1, -1, -1, -1};
    // Entrants in reverse; places 0-3 in state 1, 4-7 out.
    const Places reversed = {7, 6, 5, 4, 3, 2, 1, 0};
    const Places stateOneThenOut = {1, 1, 1, 1, -2, -2, -2, -2};
    const Places firstFaces[] = {
        {0, 3, 6, 9, 28, 29, 30, 31},
        {1, 4, 7, 10, 28, 29, 30, 31},
        {2, 5, 8, 11, 28, 29, 30, 31},
    };
    const Places secondFaces[] = {
        {15, 14, 13, 12, 25, 22, 19, 16},
        {15, 14, 13, 12, 26, 23, 20, 17},
        {15, 14, 13, 12, 27, 24, 21, 18},
    };
    TournamentWindow* window = OpenChart();
    for (int32_t age = 0; age < 3; ++age) {
        SCOPED_TRACE(age);
        SetChart(age, kInOrder, stateZeroThenOut);
        ASSERT_TRUE(window->Show());
        EXPECT_EQ(Faces(*window), firstFaces[age]);
        EXPECT_EQ(Lines(*window), (Places{-1, -1, -1, -1, -1, -1, -1, -1}));

        SetChart(age, reversed, stateOneThenOut);
        ASSERT_TRUE(window->Show());
        EXPECT_EQ(Faces(*window), secondFaces[age]);
        EXPECT_EQ(Lines(*window), (Places{24, 50, 75, 101, -1, -1, -1, -1}));
    }
    RunUntilIdle(*window);
    for (size_t i = 0; i < TournamentWindow::kPlaces; ++i)
        EXPECT_TRUE(window->GetChart().Items()[TournamentWindow::kFirstFace + i].IsVisible());
}

TEST_F(TournamentWindowTest, NumbersOutsideTheTablesAreTakenAsTheNearestInThem) {
    // Entrants -1 and 8 and beyond, age variant 5, states above 5 and far below 0.
    TournamentWindow* window =
        ShownChart(5, {-1, 8, 100, -100, 2, 3, 9, 1}, {9, 7, 0, -7, 0, 1000, -2147483647 - 1, 0});
    EXPECT_EQ(window->GetAgeVariant(), 2);
    EXPECT_EQ(window->GetEntrant(0), 0);
    EXPECT_EQ(window->GetEntrant(1), 7);
    EXPECT_EQ(window->GetState(0), 5);
    EXPECT_EQ(Faces(*window), (Places{2, 15, 15, 18, 8, 11, 31, 5}));
    EXPECT_EQ(Lines(*window), (Places{24, 50, -1, -1, -1, 152, -1, -1}));
    ASSERT_TRUE(window->Refresh());
    RunUntilIdle(*window);
    // Each as in state 5.
    EXPECT_EQ(Shown(*window), (Places{0, 250, -1, -1, -1, 1270, -1, -1}));

    // An age variant below 0 is variant 0.
    SetChart(-4, kInOrder, {});
    ASSERT_TRUE(window->Show());
    EXPECT_EQ(window->GetAgeVariant(), 0);
    EXPECT_EQ(Faces(*window)[3], 9);
}

TEST_F(TournamentWindowTest, FadesInAndOutKeepingTheCountersOverLaterShows) {
    SetChart(0, kInOrder, {1, 0, 0, 0, 0, 0, 0, 0});
    TournamentWindow* window = OpenChart();
    Frame();
    EXPECT_TRUE(Drawn(kLayer).empty());
    EXPECT_TRUE(window->IsIdle());

    ASSERT_TRUE(window->Show());
    Frame();
    EXPECT_FLOAT_EQ(window->GetOpacity(), 0.05f);
    // The bracket, eight faces and place 0's line, all at the chart's opacity (0.05 of 255).
    const std::vector<const SpdObj*> drawn = Drawn(kLayer);
    ASSERT_EQ(drawn.size(), 10u);
    EXPECT_EQ(drawn[0]->GetX(), 320);
    EXPECT_EQ(drawn[0]->GetY(), 173);
    EXPECT_EQ(drawn[1]->GetX(), 143);
    EXPECT_EQ(drawn[1]->GetY(), 23);
    EXPECT_EQ(drawn[8]->GetX(), 415);
    EXPECT_EQ(drawn[8]->GetY(), 242);
    for (const SpdObj* sprite : drawn) EXPECT_EQ(sprite->GetOpacity(), 12u);
    EXPECT_FALSE(window->Hide(false));     // fading in
    EXPECT_EQ(RunUntilIdle(*window), 19);  // twenty steps of 0.05 in all
    EXPECT_FLOAT_EQ(window->GetOpacity(), 1.0f);

    ASSERT_TRUE(window->Refresh());
    RunUntilIdle(*window);
    ASSERT_TRUE(window->Hide(false));
    EXPECT_FALSE(window->Refresh());  // fading out
    RunUntilIdle(*window);
    EXPECT_FALSE(window->IsShown());
    EXPECT_TRUE(Drawn(kLayer).empty());
    ASSERT_NE(tasks_.Find(TournamentWindow::kTaskId), nullptr);

    // Shown again: the line stays where the count left it.
    ASSERT_TRUE(window->Show());
    EXPECT_EQ(window->GetShown(0), 170);
    EXPECT_EQ(Lines(*window)[0], 17);
    RunUntilIdle(*window);

    ASSERT_TRUE(window->Hide(true));
    Frames(25);
    EXPECT_EQ(tasks_.Find(TournamentWindow::kTaskId), nullptr);

    // A new window starts its lines again.
    window = OpenChart();
    ASSERT_TRUE(window->Show());
    EXPECT_EQ(window->GetShown(0), 240);
}

}  // namespace
