// The demo that the README's first command starts: the game program on the build's demo data
// (tools/demo_data/main.q8s, with what tessaly_mkdemo writes). q8run runs the game's root task and
// its windows headless, so scripted clicks play the demo's road: the title menu, a new game, a
// month planned in the schedule and played, the status window, a save, back to the title and a
// load; and, in a new process, a load from the title. The variables printed after the save and
// after each load must agree, and the frames at the road's stops have checked-in checksums
// (tests/game/demo_golden.txt; TESSALY_UPDATE_GOLDEN=1 writes them anew). Then the game itself
// runs in a real window on a private Xvfb: xdotool clicks through the same road up to the title
// and the demo's end, and a second start loads the save from the title; the window must show what
// q8run composed for the same input at each stop.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/game_on_xvfb.h"
#include "tests/support/golden_frames.h"
#include "tests/tools/tool_process.h"
#include "tools/demo_support/demo_support.h"
#include "tools/sdl_probe/x11_harness.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 640;
constexpr int kHeight = 480;

struct Point {
    int x, y;
};

// Where the demo's screens take their clicks: the title menu's items, the command menu's icons,
// the schedule's first study entry, the save/load screen's first slot and its question's yes.
constexpr Point kNewGame{320, 297}, kLoad{320, 324}, kEndDemo{320, 351};
constexpr Point kPlanMonth{502, 220}, kShowStatus{603, 220}, kSaveGame{502, 253}, kBackToTitle{603, 253};
constexpr Point kFirstStudy{372, 175}, kFirstSlot{170, 103}, kYes{268, 256};
// Where the pointer rests at first: on none of the screens' parts; and a click beside the menus
// for the status window's page wait.
constexpr Point kRest{600, 460}, kAside{320, 400};

// A click as a hand does it: onto the point, press, release two frames apart each.
std::string Click(int frame, Point at) {
    const std::string where = " mouse " + std::to_string(at.x) + " " + std::to_string(at.y);
    return std::to_string(frame) + where + "\n" + std::to_string(frame + 2) + where + " left down\n" +
           std::to_string(frame + 4) + where + " left up\n";
}
std::string Rest() {
    return "1 mouse " + std::to_string(kRest.x) + " " + std::to_string(kRest.y) + "\n";
}

// The road's input and the frames it stops at: each screen has settled by its frame.
constexpr int kTitleFrame = 59, kNewGameFrame = 299, kScheduleFrame = 599, kStatusFrame = 1440,
              kSaveScreenFrame = 1899, kSavedFrame = 2599, kLoadedFrame = 3899;
constexpr int kSavedFrames = 2600, kRoadFrames = 3900;
// New game; the schedule with the first study entry for each of the month's three periods; the
// status window until a click; the save screen, its first slot and yes; then back to the title.
std::string RoadToTheTitle() {
    return Rest() + Click(60, kNewGame) + Click(300, kPlanMonth) + Click(620, kFirstStudy) +
           Click(800, kFirstStudy) + Click(980, kFirstStudy) + Click(1250, kShowStatus) +
           Click(1450, kAside) + Click(1650, kSaveGame) + Click(1950, kFirstSlot) + Click(2150, kYes) +
           Click(2650, kBackToTitle);
}
// Then the load screen, its first slot and yes.
std::string RoadInput() {
    return RoadToTheTitle() + Click(2950, kLoad) + Click(3250, kFirstSlot) + Click(3450, kYes);
}
// A new process on the saved game: the title menu's load, the first slot and yes.
constexpr int kRestartLoadedFrame = 999, kRestartFrames = 1000;
std::string RestartInput() {
    return Rest() + Click(60, kLoad) + Click(360, kFirstSlot) + Click(560, kYes);
}

// What a saved game holds and a loaded one must have back: the calendar, the daughter and her
// figures.
const std::vector<std::string> kGameVariables = {
    "$Year",         "$Month",    "$Day",    "$Week",   "$MonthStartWeek", "$MonthDays", "$Season", "$GameM",
    "$GameY",        "$Name1",    "$Name2",  "$Age",    "$BirthY",         "$BirthM",    "$BirthD", "$Blood",
    "$Gold",         "$Policy",   "$Height", "$Weight", "$Bust",           "$Waist",     "$Hip",    "$Param",
    "$numParamList", "$ParamList"};

using Pixels = std::vector<uint32_t>;

// The pixels in a square about the point, where a part under the pointer shows its highlight (the
// schedule's entries frame themselves, the menus light up).
Pixels Around(const Pixels& pixels, Point at) {
    constexpr int kReach = 24;
    Pixels square;
    for (int y = std::max(at.y - kReach, 0); y <= std::min(at.y + kReach, kHeight - 1); ++y) {
        for (int x = std::max(at.x - kReach, 0); x <= std::min(at.x + kReach, kWidth - 1); ++x)
            square.push_back(pixels[static_cast<size_t>(y) * kWidth + x] & 0xFFFFFF);
    }
    return square;
}

// The named frames' checksums against tests/game/demo_golden.txt.
void ExpectGoldenFrames(const std::vector<std::pair<std::string, const Pixels*>>& frames) {
    std::vector<std::string> seen;
    for (const auto& [name, pixels] : frames) seen.push_back(name + ' ' + FrameChecksum(*pixels));
    ExpectGoldenLines(std::string(TESSALY_SOURCE_DIR) + "/tests/game/demo_golden.txt", seen);
}

// A game folder of our own for one test, beside the build's programs: the build's demo script,
// what tessaly_mkdemo writes and the game program.
using DemoFolder = GameDemoFolder;

// A q8run of the demo folder with scripted input: its exit code and printed variables, and the
// frames asked for.
struct ScriptedRun {
    int exitCode = -1;
    std::string out;
    std::string err;
    std::map<int, Pixels> frames;
};

ScriptedRun RunScripted(const DemoFolder& folder, const std::string& name, const std::string& input,
                        const std::vector<int>& frames, int frameCount,
                        const std::vector<std::string>& variables = kGameVariables) {
    const std::string inputFile = folder.Path() + "/" + name + ".txt";
    std::ofstream(inputFile) << input;
    const std::string out = folder.Path() + "/" + name;
    std::string list;
    for (int frame : frames) list += (list.empty() ? "" : ",") + std::to_string(frame);
    std::vector<std::string> command = {TESSALY_Q8RUN_EXE, "--frames", std::to_string(frameCount), "--input",
                                        inputFile};
    if (!frames.empty()) command.insert(command.end(), {"--png", out, "--png-frames", list});
    command.push_back(folder.Path());
    command.insert(command.end(), variables.begin(), variables.end());
    const tool_process::Result run = tool_process::Run({command});
    ScriptedRun result{run.exitCode, run.out, run.err, {}};
    for (int frame : frames) {
        char file[32];
        std::snprintf(file, sizeof file, "/frame_%03d.png", frame);
        result.frames[frame] = demo::ReadPng(out + file, kWidth, kHeight);
    }
    return result;
}

std::string SaveFile(const DemoFolder& folder) {
    return folder.Path() + "/save/save01.sav";
}

TEST(Demo, AMonthPlayedAndSavedComesBackTheSameFromTheLoadScreen) {
    DemoFolder folder;
    ASSERT_NO_FATAL_FAILURE(folder.Fill());
    // Up to the save: the game on 1 May 1440 after April's 30 days of the first study entry, which
    // raised parameter 0 from 10 by 2 a day; the rest as the new game set them.
    const ScriptedRun saved = RunScripted(folder, "saved", RoadInput(), {}, kSavedFrames);
    ASSERT_EQ(saved.exitCode, 3) << saved.err;  // the demo goes on: the run stops at its frame limit
    const std::string expectedStart = "$Year=1440\n$Month=5\n$Day=1\n";
    EXPECT_EQ(saved.out.substr(0, expectedStart.size()), expectedStart) << saved.out;
    for (const char* line : {"\n$Name1=Kirra\n", "\n$Name2=Tessaly\n", "\n$Gold=500\n", "\n$Param[0]=70\n",
                             "\n$Param[1]=15\n", "\n$Param[12]=70\n", "\n$Height=137\n"})
        EXPECT_NE(saved.out.find(line), std::string::npos) << line << saved.out;
    ASSERT_TRUE(fs::exists(SaveFile(folder)));

    // The whole road from a new start: after the save, back to the title and a load, the same
    // variables and the same screen as right after the save.
    fs::remove_all(folder.Path() + "/save");
    const std::vector<int> stops = {kTitleFrame,      kNewGameFrame, kScheduleFrame, kStatusFrame,
                                    kSaveScreenFrame, kSavedFrame,   kLoadedFrame};
    ScriptedRun road = RunScripted(folder, "road", RoadInput(), stops, kRoadFrames);
    ASSERT_EQ(road.exitCode, 3) << road.err;
    EXPECT_EQ(road.out, saved.out);
    for (int frame : stops) ASSERT_EQ(road.frames[frame].size(), size_t{kWidth} * kHeight) << frame;
    EXPECT_EQ(road.frames[kLoadedFrame], road.frames[kSavedFrame]);
    EXPECT_NE(road.frames[kTitleFrame], road.frames[kNewGameFrame]);

    // The program run anew on the save: the title's load puts the same game back.
    ScriptedRun restart =
        RunScripted(folder, "restart", RestartInput(), {kRestartLoadedFrame}, kRestartFrames);
    ASSERT_EQ(restart.exitCode, 3) << restart.err;
    EXPECT_EQ(restart.out, saved.out);
    ASSERT_FALSE(restart.frames[kRestartLoadedFrame].empty());

    ExpectGoldenFrames({{"title", &road.frames[kTitleFrame]},
                        {"new_game", &road.frames[kNewGameFrame]},
                        {"schedule", &road.frames[kScheduleFrame]},
                        {"status", &road.frames[kStatusFrame]},
                        {"save_screen", &road.frames[kSaveScreenFrame]},
                        {"saved", &road.frames[kSavedFrame]},
                        {"loaded", &road.frames[kLoadedFrame]},
                        {"restart_loaded", &restart.frames[kRestartLoadedFrame]}});
}

// ---------------------------------------------------------------------------------------------
// In a real window

// The window's road: the headless road up to the title, whose stops are the same frames, with stops
// between its clicks too, as the window waits for each screen; then the title's item that ends the
// demo, whose farewell waits for a click.
constexpr int kSecondPeriodFrame = 799, kThirdPeriodFrame = 979, kMonthPlayedFrame = 1249,
              kStatusClosedFrame = 1649, kSaveQuestionFrame = 2149, kTitleAgainFrame = 2949,
              kFarewellFrame = 3149, kWindowFrames = 3550;
std::string WindowInput() {
    return RoadToTheTitle() + Click(2950, kEndDemo) + Click(3150, kAside);
}
// The second start on its save: the restart's road, then back to the title and the demo's end.
constexpr int kLoadScreenFrame = 359, kLoadQuestionFrame = 559, kRestartTitleFrame = 1299,
              kRestartFarewellFrame = 1499, kRestartEndFrames = 1900;
std::string RestartToTheEndInput() {
    return RestartInput() + Click(1000, kBackToTitle) + Click(1300, kEndDemo) + Click(1500, kAside);
}

// A checked-in checksum of tests/game/demo_golden.txt by its name.
std::string GoldenChecksum(const std::string& name) {
    std::ifstream in(std::string(TESSALY_SOURCE_DIR) + "/tests/game/demo_golden.txt");
    std::string line, sum;
    while (in >> line >> sum) {
        if (line == name) return sum;
    }
    return "(none)";
}

class DemoWindowTest : public testing::Test {
  protected:
    void SetUp() override {
        if (!sdltest::FindInPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        if (!sdltest::FindInPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
        ASSERT_NO_FATAL_FAILURE(folder_.Fill());
    }

    // Starts the game in its folder on the Xvfb as the README's first command starts it (the tests
    // themselves run headless), and finds its window by the title the settings give it.
    void StartGame() {
        if (!xvfb_) xvfb_ = std::make_unique<sdltest::Xvfb>();
        ASSERT_TRUE(xvfb_->Ok()) << "Xvfb did not start";
        game_ = StartGameOnXvfb(folder_, *xvfb_);
        ASSERT_TRUE(game_->Started());
        const std::vector<Window> found = WaitForGameWindows(*xvfb_, *game_);
        ASSERT_EQ(found.size(), 1u) << game_->Log();
        window_ = found[0];
        ASSERT_EQ(sdltest::ClientSize(xvfb_->Dpy(), window_), std::make_pair(kWidth, kHeight));
    }

    Pixels Shown() { return sdltest::ClientPixels(xvfb_->Dpy(), window_, kWidth, kHeight); }
    static bool Same(const Pixels& a, const Pixels& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i) {
            if ((a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF)) return false;
        }
        return true;
    }

    // Waits until the window shows the frame; a failure names the step and keeps what it showed.
    void ExpectShows(const Pixels& frame, const std::string& step) {
        Pixels seen;
        if (sdltest::WaitFor([&] { return Same(seen = Shown(), frame); })) return;
        const std::string file = (fs::temp_directory_path() / "tessaly-demo-test-seen.png").string();
        demo::WritePng(file, seen, kWidth, kHeight);
        ADD_FAILURE() << "the window does not show " << step << " (it shows " << file << ")\n"
                      << game_->Log();
    }

    // A menu takes a click only once it is idle and takes input, which it shows by highlighting
    // the part under the pointer: the pointer goes onto the point, and the click follows once the
    // picture there has changed.
    void ClickWhenTaken(Point at, const std::string& step) {
        ASSERT_NO_FATAL_FAILURE(PressWhenTaken(at, step));
        usleep(100 * 1000);
        ASSERT_EQ(Xdo("mouseup 1"), 0);
    }
    // A click where the pointer is, on a screen already seen to take it.
    void ClickHere() {
        ASSERT_EQ(Xdo("mousedown 1"), 0);
        usleep(100 * 1000);
        ASSERT_EQ(Xdo("mouseup 1"), 0);
    }
    // The same up to the press: the button stays down.
    void PressWhenTaken(Point at, const std::string& step) {
        const Pixels before = Around(Shown(), at);
        ASSERT_NO_FATAL_FAILURE(MoveTo(at));
        ASSERT_TRUE(sdltest::WaitFor([&] { return Around(Shown(), at) != before; }))
            << "no highlight under the pointer on " << step << "\n"
            << game_->Log();
        ASSERT_EQ(Xdo("mousedown 1"), 0);
    }
    // Clicks, each once taken, and the screen each leads to, named by what was clicked.
    struct Step {
        Point at;
        std::string clicked;
        const Pixels* shows;
    };
    void Walk(const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            ASSERT_NO_FATAL_FAILURE(ClickWhenTaken(step.at, step.clicked));
            ASSERT_NO_FATAL_FAILURE(ExpectShows(*step.shows, "what " + step.clicked + " leads to"));
        }
    }
    // The title's item that ends the demo: the menu takes the press; its release, once the farewell
    // is up, ends the farewell's page wait and with it the game, cleanly.
    void EndTheDemo(const Pixels& farewell) {
        ASSERT_NO_FATAL_FAILURE(PressWhenTaken(kEndDemo, "the title's item that ends the demo"));
        ASSERT_NO_FATAL_FAILURE(ExpectShows(farewell, "the farewell"));
        ASSERT_EQ(Xdo("mouseup 1"), 0);
        EXPECT_EQ(game_->WaitExit(), 0) << game_->Log();
        EXPECT_EQ(game_->Log().find("Sanitizer"), std::string::npos) << game_->Log();
        EXPECT_EQ(game_->Log().find("runtime error"), std::string::npos) << game_->Log();
    }
    void MoveTo(Point at) {
        ASSERT_EQ(Xdo("mousemove --window " + std::to_string(window_) + " " + std::to_string(at.x) + " " +
                      std::to_string(at.y)),
                  0);
    }
    int Xdo(const std::string& arguments) { return sdltest::Xdotool(xvfb_->Name(), arguments); }

    DemoFolder folder_;
    std::unique_ptr<sdltest::Xvfb> xvfb_;
    std::unique_ptr<sdltest::Child> game_;
    Window window_ = 0;
};

TEST_F(DemoWindowTest, TheGamePlaysTheRoadAndLoadsItsSaveOnASecondStartAsQ8runShowed) {
    // What the window must show, composed by q8run from the same data and input: the road to the
    // demo's end, and a second process that loads its save and ends too. The stops the headless road
    // shares are its checked-in frames.
    const std::vector<int> stops = {kTitleFrame,       kNewGameFrame,      kScheduleFrame, kSecondPeriodFrame,
                                    kThirdPeriodFrame, kMonthPlayedFrame,  kStatusFrame,   kStatusClosedFrame,
                                    kSaveScreenFrame,  kSaveQuestionFrame, kSavedFrame,    kTitleAgainFrame,
                                    kFarewellFrame};
    ScriptedRun road = RunScripted(folder_, "window", WindowInput(), stops, kWindowFrames, {"$Year"});
    ASSERT_EQ(road.exitCode, 0) << road.err;
    for (int frame : stops) ASSERT_EQ(road.frames[frame].size(), size_t{kWidth} * kHeight) << frame;
    ASSERT_TRUE(fs::exists(SaveFile(folder_)));
    const std::vector<int> restartStops = {kTitleFrame,         kLoadScreenFrame,   kLoadQuestionFrame,
                                           kRestartLoadedFrame, kRestartTitleFrame, kRestartFarewellFrame};
    ScriptedRun restart = RunScripted(folder_, "window_restart", RestartToTheEndInput(), restartStops,
                                      kRestartEndFrames, {"$Year"});
    ASSERT_EQ(restart.exitCode, 0) << restart.err;
    for (int frame : restartStops) ASSERT_EQ(restart.frames[frame].size(), size_t{kWidth} * kHeight) << frame;
    for (const auto& [name, pixels] : {std::pair{"title", &road.frames[kTitleFrame]},
                                       {"new_game", &road.frames[kNewGameFrame]},
                                       {"schedule", &road.frames[kScheduleFrame]},
                                       {"status", &road.frames[kStatusFrame]},
                                       {"save_screen", &road.frames[kSaveScreenFrame]},
                                       {"saved", &road.frames[kSavedFrame]},
                                       {"restart_loaded", &restart.frames[kRestartLoadedFrame]}})
        EXPECT_EQ(FrameChecksum(*pixels), GoldenChecksum(name)) << name;
    fs::remove_all(folder_.Path() + "/save");

    ASSERT_NO_FATAL_FAILURE(StartGame());
    ASSERT_NO_FATAL_FAILURE(MoveTo(kRest));
    ASSERT_NO_FATAL_FAILURE(ExpectShows(road.frames[kTitleFrame], "the title menu"));
    // A new game and the month: the schedule, and its first study entry for each period. The
    // pointer stays on the entry, so the highlight a period's frame shows there is the sign that it
    // takes the click.
    ASSERT_NO_FATAL_FAILURE(
        Walk({{kNewGame, "the title's new game", &road.frames[kNewGameFrame]},
              {kPlanMonth, "the command menu's schedule", &road.frames[kScheduleFrame]},
              {kFirstStudy, "the first period's study", &road.frames[kSecondPeriodFrame]}}));
    ASSERT_NO_FATAL_FAILURE(ClickHere());
    ASSERT_NO_FATAL_FAILURE(ExpectShows(road.frames[kThirdPeriodFrame], "the schedule's third period"));
    ASSERT_NO_FATAL_FAILURE(ClickHere());
    ASSERT_NO_FATAL_FAILURE(ExpectShows(road.frames[kMonthPlayedFrame], "the command menu after the month"));
    // The status window, until a click beside the menus.
    ASSERT_NO_FATAL_FAILURE(Walk({{kShowStatus, "the command menu's status", &road.frames[kStatusFrame]}}));
    ASSERT_NO_FATAL_FAILURE(MoveTo(kAside));
    ASSERT_NO_FATAL_FAILURE(ClickHere());
    ASSERT_NO_FATAL_FAILURE(
        ExpectShows(road.frames[kStatusClosedFrame], "the command menu after the status window"));
    // The save in the first slot, and back to the title to end the demo.
    ASSERT_NO_FATAL_FAILURE(Walk({{kSaveGame, "the command menu's save", &road.frames[kSaveScreenFrame]},
                                  {kFirstSlot, "the first slot", &road.frames[kSaveQuestionFrame]},
                                  {kYes, "the question's yes", &road.frames[kSavedFrame]}}));
    EXPECT_TRUE(fs::exists(SaveFile(folder_)));
    ASSERT_NO_FATAL_FAILURE(
        Walk({{kBackToTitle, "the command menu's back to the title", &road.frames[kTitleAgainFrame]}}));
    ASSERT_NO_FATAL_FAILURE(EndTheDemo(road.frames[kFarewellFrame]));

    // The game started anew in the same folder: the title's load puts the saved game back.
    ASSERT_NO_FATAL_FAILURE(StartGame());
    ASSERT_NO_FATAL_FAILURE(MoveTo(kRest));
    ASSERT_NO_FATAL_FAILURE(ExpectShows(restart.frames[kTitleFrame], "the title menu"));
    ASSERT_NO_FATAL_FAILURE(
        Walk({{kLoad, "the title's load", &restart.frames[kLoadScreenFrame]},
              {kFirstSlot, "the saved slot", &restart.frames[kLoadQuestionFrame]},
              {kYes, "the load question's yes", &restart.frames[kRestartLoadedFrame]},
              {kBackToTitle, "the loaded game's back to the title", &restart.frames[kRestartTitleFrame]}}));
    ASSERT_NO_FATAL_FAILURE(EndTheDemo(restart.frames[kRestartFarewellFrame]));
}

}  // namespace
