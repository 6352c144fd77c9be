// The demo that the README's first command starts: the game program on the build's demo data
// (tools/demo_data/main.q8s, with what tessaly_mkdemo writes). q8run runs the game's root task and
// its windows headless, so scripted clicks, keys and the name dialog's typing play the demo's road:
// the title menu, a new game through the entry screen, a month planned in the schedule and played,
// the status window, the town map and the market's shop, a match of the arena's tournament, a save,
// back to the title, the options, the album and a load; and, in a new process, a load from the
// title. The variables printed after the save and after each load must agree, and the frames at the
// road's stops have checked-in checksums (tests/game/demo_golden.txt; TESSALY_UPDATE_GOLDEN=1 writes
// them anew). Then the game itself runs in a real window on a private Xvfb: xdotool clicks, types
// and presses keys through the same road up to the title and the options, the window's close box
// ends it, and a second start loads the save from the title; the window must show what q8run
// composed for the same input at each stop.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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
// the schedule's first study entry, the map's market, the shop's fourth row (a ribbon for 25 gold),
// the save/load screen's first slot and its question's yes, the options' music off and close, and
// the album's back button.
constexpr Point kNewGame{320, 297}, kLoad{320, 324}, kOptions{320, 351}, kAlbum{320, 378};
constexpr Point kPlanMonth{502, 220}, kShowStatus{603, 220}, kSaveGame{502, 253}, kBackToTitle{603, 253},
    kTown{502, 286}, kArena{603, 286};
constexpr Point kFirstStudy{372, 175}, kMarket{439, 170}, kRibbon{200, 215}, kFirstSlot{170, 103},
    kYes{268, 256};
constexpr Point kMusicOff{332, 112}, kCloseOptions{521, 412}, kAlbumBack{520, 407};
// Where the pointer rests at first: on none of the screens' parts; and a click beside the menus
// for the status window's page wait.
constexpr Point kRest{600, 460}, kAside{320, 400};

// A click as a hand does it: onto the point, press, release two frames apart each.
std::string Click(int frame, Point at) {
    const std::string where = " mouse " + std::to_string(at.x) + " " + std::to_string(at.y);
    return std::to_string(frame) + where + "\n" + std::to_string(frame + 2) + where + " left down\n" +
           std::to_string(frame + 4) + where + " left up\n";
}
std::string Rest(int frame = 1) {
    return std::to_string(frame) + " mouse " + std::to_string(kRest.x) + " " + std::to_string(kRest.y) + "\n";
}

// The names the player types into the entry's dialog (her name, the family's), in full-width kana.
constexpr const char* kHerName = "キラ";
constexpr const char* kFamilyName = "テサリー";

// The keys of the entry screen after the names, each taken on its own: her birthday two months
// later (June) on the first day, blood type B; the father's age 21 (born 1419) on 1 January; then
// Yes on the summary.
constexpr const char* kEntryKeys[] = {"up", "up",    "enter", "enter", "right", "enter", "enter", "enter",
                                      "up", "enter", "enter", "enter", "enter", "left",  "enter"};
constexpr int kEntryKeysFrom = 150, kEntryKeyFrames = 12;
// The entry screen after the key k of kEntryKeys (the last one starts the game).
constexpr int EntryKeyFrame(int k) {
    return kEntryKeysFrom + (k + 1) * kEntryKeyFrames - 1;
}

// The road's input and the frames it stops at: each screen has settled by its frame.
constexpr int kTitleFrame = 59, kDaughterPageFrame = 149, kSummaryFrame = EntryKeyFrame(13),
              kNewGameFrame = 599, kScheduleFrame = 899, kStatusFrame = 1740, kMapFrame = 2099,
              kShopFrame = 2199, kBoughtFrame = 2399, kTournamentFrame = 2449, kBattleFrame = 2549,
              kChartFrame = 2699, kAfterArenaFrame = 2799, kSaveScreenFrame = 3049, kSaveQuestionFrame = 3299,
              kSavedFrame = 3749, kTitleAgainFrame = 4099, kOptionsFrame = 4199, kMusicOffFrame = 4249,
              kOptionsClosedFrame = 4349, kAlbumFrame = 4449, kLoadedFrame = 5499;
constexpr int kSavedFrames = 3750, kRoadFrames = 5500;
// A new game: the names in the dialog, which the entry opens once it has faded in, and the keys.
std::string NewGame() {
    std::string input = Click(60, kNewGame) + Rest(70) + "60 dialog click 1001\n60 dialog type " + kHerName +
                        "\n60 dialog click 1002\n60 dialog type " + kFamilyName + "\n60 dialog click 1\n";
    int frame = kEntryKeysFrom;
    for (const std::string key : kEntryKeys) {
        input += std::to_string(frame) + " key " + key + " down\n" + std::to_string(frame + 2) + " key " +
                 key + " up\n";
        frame += kEntryKeyFrames;
    }
    return input;
}
// The new game; the schedule with the first study entry for each of the month's three periods; the
// status window until a click; the town map, the market and the ribbon; the arena; the save screen,
// its first slot and yes.
std::string RoadToTheSave() {
    return Rest() + NewGame() + Click(600, kPlanMonth) + Click(920, kFirstStudy) + Click(1100, kFirstStudy) +
           Click(1280, kFirstStudy) + Click(1550, kShowStatus) + Click(1750, kAside) + Click(1950, kTown) +
           Click(2100, kMarket) + Click(2200, kRibbon) + Click(2400, kArena) + Click(2800, kSaveGame) +
           Click(3100, kFirstSlot) + Click(3300, kYes);
}
// Then back to the title, the options with the music switched off, and the title again.
std::string RoadToTheOptions() {
    return RoadToTheSave() + Click(3800, kBackToTitle) + Click(4100, kOptions) + Click(4200, kMusicOff) +
           Click(4250, kCloseOptions);
}
// Then the album and back, the load screen, its first slot and yes.
std::string RoadInput() {
    return RoadToTheOptions() + Click(4350, kAlbum) + Click(4450, kAlbumBack) + Click(4550, kLoad) +
           Click(4850, kFirstSlot) + Click(5050, kYes);
}
// A new process on the saved game: the title menu's load, the first slot and yes.
constexpr int kRestartLoadedFrame = 999, kRestartFrames = 1000;
std::string RestartInput() {
    return Rest() + Click(60, kLoad) + Click(360, kFirstSlot) + Click(560, kYes);
}

// What a saved game holds and a loaded one must have back: the calendar, the daughter as the entry
// screen made her, her figures and what she bought.
const std::vector<std::string> kGameVariables = {
    "$Year",    "$Month",   "$Day",     "$Week",         "$MonthStartWeek", "$MonthDays", "$Season", "$GameM",
    "$GameY",   "$Name1",   "$Name2",   "$Age",          "$BirthY",         "$BirthM",    "$BirthD", "$Blood",
    "$FBirthY", "$FBirthM", "$FBirthD", "$Gold",         "$Policy",         "$Height",    "$Weight", "$Bust",
    "$Waist",   "$Hip",     "$Param",   "$numParamList", "$ParamList",      "$Owned"};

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

TEST(Demo, ANewGamePlayedAndSavedComesBackTheSameFromTheLoadScreen) {
    DemoFolder folder;
    ASSERT_NO_FATAL_FAILURE(folder.Fill());
    // Up to the save: the entry's names and birthdays; the game on 1 May 1440 after April's 30 days
    // of the first study entry, which raised parameter 0 from 10 by 2 a day; the ribbon (item 3)
    // bought for 25 of the 500 gold; the rest as the new game set them.
    const ScriptedRun saved = RunScripted(folder, "saved", RoadToTheSave(), {}, kSavedFrames);
    ASSERT_EQ(saved.exitCode, 3) << saved.err;  // the demo goes on: the run stops at its frame limit
    const std::string expectedStart = "$Year=1440\n$Month=5\n$Day=1\n";
    EXPECT_EQ(saved.out.substr(0, expectedStart.size()), expectedStart) << saved.out;
    for (const std::string& line :
         {"\n$Name1=" + std::string(kHerName) + "\n", "\n$Name2=" + std::string(kFamilyName) + "\n",
          std::string("\n$BirthY=1430\n$BirthM=6\n$BirthD=1\n$Blood=1\n"),
          std::string("\n$FBirthY=1419\n$FBirthM=1\n$FBirthD=1\n$Gold=475\n"),
          std::string("\n$Param[0]=70\n"), std::string("\n$Param[1]=15\n"),
          std::string("\n$Owned[2]=0\n$Owned[3]=1\n$Owned[4]=0\n")})
        EXPECT_NE(saved.out.find(line), std::string::npos) << line << saved.out;
    ASSERT_TRUE(fs::exists(SaveFile(folder)));

    // The whole road from a new start: after the save, back to the title, the options (the music
    // switched off stays off: a common variable) and the album, and a load: the same variables and
    // the same screen as right after the save.
    fs::remove_all(folder.Path() + "/save");
    const std::vector<int> stops = {kTitleFrame,      kDaughterPageFrame, kSummaryFrame,    kNewGameFrame,
                                    kScheduleFrame,   kStatusFrame,       kMapFrame,        kShopFrame,
                                    kBoughtFrame,     kTournamentFrame,   kBattleFrame,     kChartFrame,
                                    kSaveScreenFrame, kSavedFrame,        kTitleAgainFrame, kOptionsFrame,
                                    kAlbumFrame,      kLoadedFrame};
    std::vector<std::string> variables = kGameVariables;
    variables.push_back("@OptionBGM");
    ScriptedRun road = RunScripted(folder, "road", RoadInput(), stops, kRoadFrames, variables);
    ASSERT_EQ(road.exitCode, 3) << road.err;
    EXPECT_EQ(road.out, saved.out + "@OptionBGM=0\n");
    for (int frame : stops) ASSERT_EQ(road.frames[frame].size(), size_t{kWidth} * kHeight) << frame;
    EXPECT_EQ(road.frames[kLoadedFrame], road.frames[kSavedFrame]);
    EXPECT_NE(road.frames[kTitleFrame], road.frames[kNewGameFrame]);
    // The market's picture opened the album: its title item is no longer the closed one.
    EXPECT_NE(road.frames[kTitleAgainFrame], road.frames[kTitleFrame]);

    // The program run anew on the save: the title's load puts the same game back.
    ScriptedRun restart =
        RunScripted(folder, "restart", RestartInput(), {kRestartLoadedFrame}, kRestartFrames);
    ASSERT_EQ(restart.exitCode, 3) << restart.err;
    EXPECT_EQ(restart.out, saved.out);
    ASSERT_FALSE(restart.frames[kRestartLoadedFrame].empty());

    ExpectGoldenFrames({{"title", &road.frames[kTitleFrame]},
                        {"entry_daughter", &road.frames[kDaughterPageFrame]},
                        {"entry_summary", &road.frames[kSummaryFrame]},
                        {"new_game", &road.frames[kNewGameFrame]},
                        {"schedule", &road.frames[kScheduleFrame]},
                        {"status", &road.frames[kStatusFrame]},
                        {"map", &road.frames[kMapFrame]},
                        {"shop", &road.frames[kShopFrame]},
                        {"bought", &road.frames[kBoughtFrame]},
                        {"tournament", &road.frames[kTournamentFrame]},
                        {"battle", &road.frames[kBattleFrame]},
                        {"chart", &road.frames[kChartFrame]},
                        {"save_screen", &road.frames[kSaveScreenFrame]},
                        {"saved", &road.frames[kSavedFrame]},
                        {"title_again", &road.frames[kTitleAgainFrame]},
                        {"options", &road.frames[kOptionsFrame]},
                        {"album", &road.frames[kAlbumFrame]},
                        {"loaded", &road.frames[kLoadedFrame]},
                        {"restart_loaded", &restart.frames[kRestartLoadedFrame]}});
}

// ---------------------------------------------------------------------------------------------
// In a real window

// The window's road: the headless road up to the options and back at the title, whose stops are
// the same frames, with stops between its clicks and keys too, as the window waits for each screen;
// then the window's close box ends the game.
constexpr int kSecondPeriodFrame = 1099, kThirdPeriodFrame = 1279, kMonthPlayedFrame = 1549,
              kStatusClosedFrame = 1949, kWindowFrames = 4350;
constexpr int kEntryKeyCount = static_cast<int>(std::size(kEntryKeys));
// The second start on its save: the restart's road, then back to the title.
constexpr int kLoadScreenFrame = 359, kLoadQuestionFrame = 559, kRestartTitleFrame = 1299,
              kRestartWindowFrames = 1300;
std::string RestartToTheTitleInput() {
    return RestartInput() + Click(1000, kBackToTitle);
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
        const Pixels before = Around(Shown(), at);
        ASSERT_NO_FATAL_FAILURE(MoveTo(at));
        ASSERT_TRUE(sdltest::WaitFor([&] { return Around(Shown(), at) != before; }))
            << "no highlight under the pointer on " << step << "\n"
            << game_->Log();
        ASSERT_NO_FATAL_FAILURE(ClickHere());
    }
    // A click where the pointer is, on a screen already seen to take it.
    void ClickHere() {
        ASSERT_EQ(Xdo("mousedown 1"), 0);
        usleep(100 * 1000);
        ASSERT_EQ(Xdo("mouseup 1"), 0);
    }
    // A key held for a few frames, as the game reads the keyboard once a frame, and let go in the
    // same xdotool run, well before the pad's auto-repeat would start (nine frames held).
    void PressKey(const std::string& key) {
        ASSERT_EQ(Xdo("keydown " + key + " sleep 0.07 keyup " + key), 0);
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
    // The name dialog is up when the window shows its face, a colour none of the demo's art uses.
    bool DialogShown() {
        const Pixels pixels = Shown();
        return std::count_if(pixels.begin(), pixels.end(),
                             [](uint32_t p) { return (p & 0xFFFFFF) == 0xF0F0F0; }) > 5000;
    }
    // The names typed into the dialog, her name, Tab, the family's, and Return for OK.
    void TypeNames() {
        ASSERT_TRUE(sdltest::WaitFor([&] { return DialogShown(); })) << "no name dialog\n" << game_->Log();
        ASSERT_TRUE(sdltest::BindCharacters(xvfb_->Dpy(), std::string(kHerName) + kFamilyName));
        ASSERT_EQ(Xdo("windowfocus --sync " + std::to_string(window_)), 0);
        ASSERT_EQ(Xdo(std::string("type --delay 40 '") + kHerName + "'"), 0);
        ASSERT_EQ(Xdo("key --delay 40 Tab"), 0);
        ASSERT_EQ(Xdo(std::string("type --delay 40 '") + kFamilyName + "'"), 0);
        ASSERT_EQ(Xdo("key --delay 40 Return"), 0);
    }
    // The close box asks first; once the question is up, Y ends the game, cleanly.
    void CloseTheGame() {
        const Pixels before = Shown();
        sdltest::SendDeleteWindow(xvfb_->Dpy(), window_);
        ASSERT_TRUE(sdltest::WaitFor([&] { return !Same(Shown(), before); })) << "no question\n"
                                                                              << game_->Log();
        ASSERT_EQ(Xdo("windowfocus --sync " + std::to_string(window_)), 0);
        ASSERT_EQ(Xdo("key y"), 0);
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

// The X key names of the entry's keys.
std::string XKeyName(const std::string& key) {
    if (key == "enter") return "Return";
    std::string name = key;
    name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return name;
}

TEST_F(DemoWindowTest, TheGamePlaysTheRoadAndLoadsItsSaveOnASecondStartAsQ8runShowed) {
    // What the window must show, composed by q8run from the same data and input: the road to the
    // options and the title, and a second process that loads its save and goes back to the title.
    // The stops the headless road shares are its checked-in frames.
    std::vector<int> stops = {
        kTitleFrame,       kDaughterPageFrame, kNewGameFrame,    kScheduleFrame,     kSecondPeriodFrame,
        kThirdPeriodFrame, kMonthPlayedFrame,  kStatusFrame,     kStatusClosedFrame, kMapFrame,
        kShopFrame,        kBoughtFrame,       kAfterArenaFrame, kSaveScreenFrame,   kSaveQuestionFrame,
        kSavedFrame,       kTitleAgainFrame,   kOptionsFrame,    kMusicOffFrame,     kOptionsClosedFrame};
    for (int k = 0; k + 1 < kEntryKeyCount; ++k) stops.push_back(EntryKeyFrame(k));
    ScriptedRun road = RunScripted(folder_, "window", RoadToTheOptions(), stops, kWindowFrames, {"$Year"});
    ASSERT_EQ(road.exitCode, 3) << road.err;
    for (int frame : stops) ASSERT_EQ(road.frames[frame].size(), size_t{kWidth} * kHeight) << frame;
    ASSERT_TRUE(fs::exists(SaveFile(folder_)));
    const std::vector<int> restartStops = {kTitleFrame, kLoadScreenFrame, kLoadQuestionFrame,
                                           kRestartLoadedFrame, kRestartTitleFrame};
    ScriptedRun restart = RunScripted(folder_, "window_restart", RestartToTheTitleInput(), restartStops,
                                      kRestartWindowFrames, {"$Year"});
    ASSERT_EQ(restart.exitCode, 3) << restart.err;
    for (int frame : restartStops) ASSERT_EQ(restart.frames[frame].size(), size_t{kWidth} * kHeight) << frame;
    for (const auto& [name, pixels] : {std::pair{"title", &road.frames[kTitleFrame]},
                                       {"entry_daughter", &road.frames[kDaughterPageFrame]},
                                       {"new_game", &road.frames[kNewGameFrame]},
                                       {"schedule", &road.frames[kScheduleFrame]},
                                       {"status", &road.frames[kStatusFrame]},
                                       {"map", &road.frames[kMapFrame]},
                                       {"shop", &road.frames[kShopFrame]},
                                       {"bought", &road.frames[kBoughtFrame]},
                                       {"save_screen", &road.frames[kSaveScreenFrame]},
                                       {"saved", &road.frames[kSavedFrame]},
                                       {"title_again", &road.frames[kTitleAgainFrame]},
                                       {"options", &road.frames[kOptionsFrame]},
                                       {"restart_loaded", &restart.frames[kRestartLoadedFrame]}})
        EXPECT_EQ(FrameChecksum(*pixels), GoldenChecksum(name)) << name;
    fs::remove_all(folder_.Path() + "/save");

    ASSERT_NO_FATAL_FAILURE(StartGame());
    ASSERT_NO_FATAL_FAILURE(MoveTo(kRest));
    ASSERT_NO_FATAL_FAILURE(ExpectShows(road.frames[kTitleFrame], "the title menu"));
    // A new game: the names in the entry's dialog, then her page, and each key once the screen
    // shows what the one before it did.
    ASSERT_NO_FATAL_FAILURE(ClickWhenTaken(kNewGame, "the title's new game"));
    ASSERT_NO_FATAL_FAILURE(MoveTo(kRest));
    ASSERT_NO_FATAL_FAILURE(TypeNames());
    ASSERT_NO_FATAL_FAILURE(ExpectShows(road.frames[kDaughterPageFrame], "the entry after the names"));
    for (int k = 0; k < kEntryKeyCount; ++k) {
        ASSERT_NO_FATAL_FAILURE(PressKey(XKeyName(kEntryKeys[k])));
        const bool last = k + 1 == kEntryKeyCount;
        ASSERT_NO_FATAL_FAILURE(
            ExpectShows(road.frames[last ? kNewGameFrame : EntryKeyFrame(k)],
                        "the entry after key " + std::to_string(k) + " " + kEntryKeys[k]));
    }
    // The month: the schedule, and its first study entry for each period. The pointer stays on the
    // entry, so the highlight a period's frame shows there is the sign that it takes the click.
    ASSERT_NO_FATAL_FAILURE(
        Walk({{kPlanMonth, "the command menu's schedule", &road.frames[kScheduleFrame]},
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
    // The town: the market's shop and its ribbon; the arena's match; the save in the first slot;
    // the title, the options with the music off, and the title again.
    ASSERT_NO_FATAL_FAILURE(Walk({{kTown, "the command menu's town", &road.frames[kMapFrame]},
                                  {kMarket, "the map's market", &road.frames[kShopFrame]},
                                  {kRibbon, "the shop's ribbon", &road.frames[kBoughtFrame]},
                                  {kArena, "the command menu's arena", &road.frames[kAfterArenaFrame]},
                                  {kSaveGame, "the command menu's save", &road.frames[kSaveScreenFrame]},
                                  {kFirstSlot, "the first slot", &road.frames[kSaveQuestionFrame]},
                                  {kYes, "the question's yes", &road.frames[kSavedFrame]}}));
    EXPECT_TRUE(fs::exists(SaveFile(folder_)));
    ASSERT_NO_FATAL_FAILURE(
        Walk({{kBackToTitle, "the command menu's back to the title", &road.frames[kTitleAgainFrame]},
              {kOptions, "the title's options", &road.frames[kOptionsFrame]},
              {kMusicOff, "the options' music off", &road.frames[kMusicOffFrame]},
              {kCloseOptions, "the options' close", &road.frames[kOptionsClosedFrame]}}));
    ASSERT_NO_FATAL_FAILURE(CloseTheGame());

    // The game started anew in the same folder: the title's load puts the saved game back.
    ASSERT_NO_FATAL_FAILURE(StartGame());
    ASSERT_NO_FATAL_FAILURE(MoveTo(kRest));
    ASSERT_NO_FATAL_FAILURE(ExpectShows(restart.frames[kTitleFrame], "the title menu"));
    ASSERT_NO_FATAL_FAILURE(
        Walk({{kLoad, "the title's load", &restart.frames[kLoadScreenFrame]},
              {kFirstSlot, "the saved slot", &restart.frames[kLoadQuestionFrame]},
              {kYes, "the load question's yes", &restart.frames[kRestartLoadedFrame]},
              {kBackToTitle, "the loaded game's back to the title", &restart.frames[kRestartTitleFrame]}}));
    ASSERT_NO_FATAL_FAILURE(CloseTheGame());
}

// ---------------------------------------------------------------------------------------------
// The bonus program

// The bonus program's picture menu (cg\imgmenu.png over its index picture): the album, the title
// menu, and back, which ends it.
constexpr Point kMenuAlbum{150, 230}, kMenuTitle{320, 230}, kMenuBack{550, 420};
// Colours of the demo's art: the picture menu's ground; a title item's ground; the frame of an
// unlocked album thumbnail (a picture's white edge) and of a locked one.
constexpr uint32_t kMenuGround = 0x101828, kTitleItem = 0x2E4A7A, kUnlockedEdge = 0xFFFFFF,
                   kLockedEdge = 0x707070;
// The album's ground, and the ground of its second picture (the demo's pictures take the colours of
// its art in turn).
constexpr uint32_t kAlbumGround = 0x2E4A7A, kSecondPicture = 0x7A2E4A;
// The ink of the demo's message text.
constexpr uint32_t kTextInk = 0xFFE070;
// A point on the edge of the album's second thumbnail (cells from (124, 116), 140 apart), one inside
// it near the corner its cursor frame passes, and one on the title menu's first item (200 wide,
// centred on x 320, from y 286).
constexpr Point kSecondThumbnailEdge{264, 150}, kSecondThumbnail{270, 125}, kFirstTitleItem{225, 298};

class BonusWindowTest : public DemoWindowTest {
  protected:
    void SetUp() override {
        DemoWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The bonus program beside the game, on its own script, which its settings name.
        std::error_code error;
        for (const char* name : {"kirra.q8", "kirra.q8m"}) {
            fs::copy_file(fs::path(TESSALY_BINARY_DIR) / "data" / name,
                          fs::path(folder_.Path()) / "data" / name, fs::copy_options::overwrite_existing,
                          error);
            ASSERT_FALSE(error) << name << ": " << error.message();
        }
        fs::create_hard_link(TESSALY_EXTRAS_EXE, Program(), error);
        if (error) fs::copy_file(TESSALY_EXTRAS_EXE, Program(), error);
        ASSERT_FALSE(error) << error.message();
    }
    std::string Program() const { return folder_.Path() + "/tessaly_extras"; }

    void StartBonus() {
        xvfb_ = std::make_unique<sdltest::Xvfb>();
        ASSERT_TRUE(xvfb_->Ok()) << "Xvfb did not start";
        game_ = StartProgramOnXvfb(Program(), folder_, *xvfb_);
        ASSERT_TRUE(game_->Started());
        const std::vector<Window> found = WaitForGameWindows(*xvfb_, *game_, "Pellory Day");
        ASSERT_EQ(found.size(), 1u) << game_->Log();
        window_ = found[0];
    }
    uint32_t At(Point at) { return Shown()[static_cast<size_t>(at.y) * kWidth + at.x] & 0xFFFFFF; }
    // Waits until the point shows the colour; a failure names the step.
    void ExpectColourAt(Point at, uint32_t colour, const std::string& step) {
        uint32_t seen = 0;
        if (sdltest::WaitFor([&] { return (seen = At(at)) == colour; })) return;
        ADD_FAILURE() << step << ": " << std::hex << seen << " at " << std::dec << at.x << "," << at.y << "\n"
                      << game_->Log();
    }
    // The farewell's text is up; a failure keeps what the window showed.
    void ExpectFarewell() {
        Pixels seen;
        if (sdltest::WaitFor([&] {
                seen = Shown();
                return std::count_if(seen.begin(), seen.end(),
                                     [](uint32_t p) { return (p & 0xFFFFFF) == kTextInk; }) > 50;
            }))
            return;
        const std::string file = (fs::temp_directory_path() / "tessaly-bonus-test-seen.png").string();
        demo::WritePng(file, seen, kWidth, kHeight);
        ADD_FAILURE() << "no farewell (the window shows " << file << ")\n" << game_->Log();
    }
    // The picture menu takes a choice while its picture shows (the demo script shows it from the
    // frame in which the menu starts to take one): a click; or only its press, held (back's
    // release, once the farewell is up, ends the farewell's page wait).
    void ChooseInMenu(Point at, const std::string& step, bool release = true) {
        ASSERT_NO_FATAL_FAILURE(ExpectColourAt({10, 10}, kMenuGround, "the picture menu before " + step));
        ASSERT_NO_FATAL_FAILURE(MoveTo(at));
        if (release) {
            ASSERT_NO_FATAL_FAILURE(ClickHere());
        } else {
            ASSERT_EQ(Xdo("mousedown 1"), 0);
        }
    }
};

TEST_F(BonusWindowTest, ThePictureMenuLeadsToTheWholeAlbumAndATitleMenuThatWaitsAndBackEndsTheProgram) {
    ASSERT_NO_FATAL_FAILURE(StartBonus());
    // The album: every picture counts as seen in the bonus program, so its thumbnails are unlocked;
    // the cancel key leaves it.
    ASSERT_NO_FATAL_FAILURE(ChooseInMenu(kMenuAlbum, "the album"));
    ASSERT_NO_FATAL_FAILURE(
        ExpectColourAt(kSecondThumbnailEdge, kUnlockedEdge, "the album's unlocked thumbnail"));
    EXPECT_NE(At(kSecondThumbnailEdge), kLockedEdge);
    // Its second picture opens over the album (the cursor frame about the thumbnail shows that the
    // album takes the click), and the cancel key closes it and then leaves the album.
    ASSERT_NO_FATAL_FAILURE(ClickWhenTaken(kSecondThumbnail, "the album's second thumbnail"));
    ASSERT_NO_FATAL_FAILURE(ExpectColourAt({10, 10}, kSecondPicture, "the album's second picture"));
    ASSERT_NO_FATAL_FAILURE(PressKey("Escape"));
    ASSERT_NO_FATAL_FAILURE(ExpectColourAt({10, 10}, kAlbumGround, "the album after its picture"));
    ASSERT_NO_FATAL_FAILURE(PressKey("Escape"));
    // The title menu, asked to wait one second: the game's would give up after it, the bonus
    // program's waits for the player.
    ASSERT_NO_FATAL_FAILURE(ChooseInMenu(kMenuTitle, "the title menu"));
    ASSERT_NO_FATAL_FAILURE(ExpectColourAt(kFirstTitleItem, kTitleItem, "the title menu"));
    usleep(2000 * 1000);
    EXPECT_EQ(At(kFirstTitleItem), kTitleItem) << "the title menu gave up";
    ASSERT_NO_FATAL_FAILURE(MoveTo(kOptions));
    ASSERT_NO_FATAL_FAILURE(ClickHere());
    // Back: the farewell waits for a click, and the program ends.
    ASSERT_NO_FATAL_FAILURE(ChooseInMenu(kMenuBack, "back", false));
    ASSERT_NO_FATAL_FAILURE(ExpectFarewell());
    ASSERT_EQ(Xdo("mouseup 1"), 0);
    EXPECT_EQ(game_->WaitExit(), 0) << game_->Log();
    EXPECT_EQ(game_->Log().find("Sanitizer"), std::string::npos) << game_->Log();
    EXPECT_TRUE(fs::exists(folder_.Path() + "/save/kirra00.sav")) << "the bonus program's own common save";
    EXPECT_FALSE(fs::exists(folder_.Path() + "/save/save00.sav")) << "the game's common save";
}

}  // namespace
