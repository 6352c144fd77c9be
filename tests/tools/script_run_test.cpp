// q8run as its users run it: a process on a listing or a game folder, its printed variables, its
// error lines, its exit codes and the frames it writes, with the game's windows the script opens.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/main_script.h"
#include "tests/support/one_character_spd.h"
#include "tests/support/picture_fixtures.h"
#include "tests/support/temp_folder.h"
#include "tools/demo_support/demo_support.h"
#include "tools/script_data/script_data_writer.h"

namespace {

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class ScriptRunTest : public testing::Test {
  protected:
    // Runs q8run with the arguments; its two outputs land in the test's folder.
    RunResult Run(const std::vector<std::string>& args) {
        std::string command = Quote(Q8RUN_PATH);
        for (const std::string& arg : args) command += " " + Quote(arg);
        command += " >" + Quote(folder_.Host("out.txt")) + " 2>" + Quote(folder_.Host("err.txt"));
        const int status = std::system(command.c_str());
        RunResult result;
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = folder_.ReadHost("out.txt");
        result.err = folder_.ReadHost("err.txt");
        return result;
    }
    std::string Listing(const std::string& name, const std::string& text) {
        folder_.WriteHost(name, text);
        return folder_.Host(name);
    }
    static std::string Quote(const std::string& text) {
        std::string quoted = "'";
        for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return quoted + "'";
    }

    TempFolder folder_;
};

// Integer, array, boolean and string variables in the three areas; the array is filled through a
// computed subscript.
const char kComputeListing[] = R"(
int game total
int game squares[4]
int temp k
bool common done
str temp greeting = "こんにちは, q8run"
label START
    push total
    push.i 2
    push.i 3
    push.i 4
    mul
    add
    set
    drop
    push k
    push.i 0
    set
    drop
loop:
    push k
    push.i 4
    lt
    jz @filled
    push squares
    push k
    index
    push k
    push k
    mul
    set
    drop
    push k
    push k
    inc
    set
    drop
    jmp @loop
filled:
    push done
    push.i 7
    set
    drop
)";

TEST_F(ScriptRunTest, PrintsTheVariablesAScriptComputed) {
    const std::string listing = Listing("compute.q8s", kComputeListing);
    const RunResult run = Run({listing, "total", "squares[3]", "done", "greeting", "squares"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out,
              "total=14\n"
              "squares[3]=9\n"
              "done=1\n"
              "greeting=こんにちは, q8run\n"
              "squares[0]=0\nsquares[1]=1\nsquares[2]=4\nsquares[3]=9\n");
}

TEST_F(ScriptRunTest, UnknownNamesAndSubscriptsFailAfterTheKnownOnesArePrinted) {
    const std::string listing = Listing("compute.q8s", kComputeListing);
    const RunResult run = Run({listing, "nope", "total", "squares[4]"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "total=14\n");
    EXPECT_NE(run.err.find("nope: unknown variable\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("squares[4]: subscript out of range"), std::string::npos) << run.err;
}

TEST_F(ScriptRunTest, WarningsGoToStandardErrorAndTheScriptGoesOn) {
    const std::string listing = Listing("warn.q8s", R"(
int game after
label START
    sgoto "NOWHERE"
    push after
    push.i 1
    set
    drop
)");
    const RunResult run = Run({listing, "after"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "after=1\n");
    EXPECT_NE(run.err.find("warning 0x100c: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("NOWHERE"), std::string::npos) << run.err;
}

TEST_F(ScriptRunTest, AFileTheEngineRefusesGivesItsCodeAndExitCode1) {
    // A folder whose script file is no compiled script, beside a good memory definition.
    folder_.WriteHost("broken/data/main.q8", "not a script");
    folder_.WriteHost("broken/data/main.q8m", EmptyMemoryDefinition());
    // And one whose memory definition ends early.
    folder_.WriteHost("short/data/main.q8", EmptyScriptFile());
    folder_.WriteHost("short/data/main.q8m", EmptyMemoryDefinition().substr(0, 20));
    const std::string badListing = Listing("bad.q8s", "label START\n    frobnicate 1\n");

    struct Case {
        const char* what;
        std::string target;
        std::string expected;
    };
    const Case cases[] = {
        {"missing folder", folder_.Host("no-such-game"), "error 100b: "},
        {"broken script", folder_.Host("broken"), "error 1008: "},
        {"short memory definition", folder_.Host("short"), "error 100b: "},
        {"listing that does not assemble", badListing, "bad.q8s:2: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult run = Run({c.target, "anything"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, "");
        // One line, naming the error.
        EXPECT_NE(run.err.find(c.expected), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    }
}

TEST_F(ScriptRunTest, AFatalScriptErrorStillPrintsTheValuesStoredBeforeIt) {
    // Writing into a constant is a fatal script error; the two stores before it stay.
    const std::string fatal = Listing("fatal.q8s", R"(
int game before
str game text = "kept"
int game after
label START
    push before
    push.i 5
    set
    drop
    push.i 3
    push.i 4
    set
    push after
    push.i 1
    set
    drop
)");
    const RunResult run = Run({fatal, "before", "text", "after", "nope"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "before=5\ntext=kept\nafter=0\n");
    // The unknown name, then the error that ended the run, last.
    EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), "nope: unknown variable\n");
    EXPECT_TRUE(run.err.ends_with("\n") && run.err.find("\nq8run: error 1004: ") != std::string::npos)
        << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
}

TEST_F(ScriptRunTest, StringValuesArePrintedWithEscapesOnOneLine) {
    const std::string listing = Listing("text.q8s", R"(
str game lines = "one\ntwo\r\tthree\\four\u0001five"
str game plain = "こんにちは"
label START
)");
    const RunResult run = Run({listing, "lines", "plain"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "lines=one\\ntwo\\r\\tthree\\\\four\\x01five\nplain=こんにちは\n");
}

TEST_F(ScriptRunTest, TheDataFolderItselfIsRefusedNamingTheGameFolderAboveIt) {
    folder_.WriteHost("game/Data/MAIN.Q8", EmptyScriptFile());
    folder_.WriteHost("game/Data/main.q8m", EmptyMemoryDefinition());
    for (const std::string& given : {folder_.Host("game/Data"), folder_.Host("game/Data/")}) {
        SCOPED_TRACE(given);
        const RunResult run = Run({given});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "q8run: " + folder_.Host("game/Data") +
                               " is a data folder: give the game folder above it (" + folder_.Host("game") +
                               "), which holds data\\main.q8\n");
    }
    const RunResult run = Run({folder_.Host("game")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
}

TEST_F(ScriptRunTest, AScriptThatRunsOutOfFramesStopsWithExitCode3) {
    // Each pass counts and then yields at a save point: one pass per frame.
    const std::string listing = Listing("forever.q8s", R"(
int game passes
label START
again:
    push passes
    push passes
    inc
    set
    drop
    mark.save 0
    jmp @again
)");
    const RunResult run = Run({"--frames", "5", listing, "passes"});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.out, "passes=5\n");
    EXPECT_EQ(run.err, "q8run: the script did not end within 5 frames\n");

    // A loop that never yields never ends its frame: the real-time limit ends the run.
    const std::string spin = Listing("spin.q8s", "label START\nspin:\n    jmp @spin\n");
    const RunResult stuck = Run({"--frame-timeout", "1", spin, "passes"});
    EXPECT_EQ(stuck.exitCode, 3);
    EXPECT_EQ(stuck.out, "");
    EXPECT_EQ(stuck.err,
              "q8run: frame 0 did not end within 1 s of real time (a script loop that never yields?)\n");
}

TEST_F(ScriptRunTest, MalformedCommandLinesAndInputFilesAreRefused) {
    const std::string listing = Listing("compute.q8s", kComputeListing);
    folder_.WriteHost("input.txt",
                      "# comment\n0 key enter down\n3 mouse 10 20 left down\n4 key nosuchkey up\n");
    const RunResult badInput = Run({"--input", folder_.Host("input.txt"), listing});
    EXPECT_EQ(badInput.exitCode, 1);
    EXPECT_NE(badInput.err.find("input.txt:4: "), std::string::npos) << badInput.err;

    folder_.WriteHost("wheel.txt", "0 wheel 1\n1 wheel -2\n2 wheel\n");
    const RunResult badWheel = Run({"--input", folder_.Host("wheel.txt"), listing});
    EXPECT_EQ(badWheel.exitCode, 1);
    EXPECT_NE(badWheel.err.find("wheel.txt:3: "), std::string::npos) << badWheel.err;

    // A command line q8run does not take: the reason, then the usage. A window takes its input
    // from the display, not from a file.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--frames", "0", listing},
          {"--frames"},
          {},
          {"--fames", "3", listing},
          {"--window", "--input", folder_.Host("input.txt"), listing}}) {
        const RunResult run = Run(args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.err.starts_with("q8run: ")) << run.err;
        EXPECT_NE(run.err.find("\nusage: q8run "), std::string::npos) << run.err;
    }
}

// Each pass stores the pointer and the pad bits and yields at a save point, until a button is held.
const char kPointerListing[] = R"(
int game pad
int game x
int game y
int game passes
label START
again:
    push passes
    push passes
    inc
    set
    drop
    push pad
    var.gi -12004
    set
    drop
    push x
    var.gi -12005
    set
    drop
    push y
    var.gi -12006
    set
    drop
    push pad
    jnz @done
    mark.save 0
    jmp @again
done:
)";

TEST_F(ScriptRunTest, ScriptedInputReachesTheScriptBeforeTheFrameItNames) {
    const std::string listing = Listing("pointer.q8s", kPointerListing);
    folder_.WriteHost("input.txt", "4 mouse 120 60 left down\n2 mouse 100 50\n");
    const RunResult run = Run({"--input", folder_.Host("input.txt"), listing, "pad", "x", "y", "passes"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Frames count from 0: the press before frame 4 is seen in the fifth pass. Bit 28 is the left
    // button of the first pad.
    EXPECT_EQ(run.out, "pad=268435456\nx=120\ny=60\npasses=5\n");

    // Without input the pointer rests at the picture's corner and the script runs out of frames.
    const RunResult idle = Run({"--frames", "3", listing, "x", "y", "passes"});
    EXPECT_EQ(idle.exitCode, 3);
    EXPECT_EQ(idle.out, "x=0\ny=0\npasses=3\n");
}

}  // namespace

namespace {

// Each pass counts and yields at a save point; after `passes` passes the script ends.
std::string CountingListing(int passes) {
    return "int game passes\n"
           "label START\n"
           "again:\n"
           "    push passes\n"
           "    push passes\n"
           "    inc\n"
           "    set\n"
           "    drop\n"
           "    mark.save 0\n"
           "    push passes\n"
           "    push.i " +
           std::to_string(passes) +
           "\n"
           "    lt\n"
           "    jnz @again\n";
}

// The frame numbers of the frame_NNN.png files in the folder; every one must be a 640x480 PNG.
std::set<int> FramesIn(const std::string& folder) {
    std::set<int> frames;
    if (!std::filesystem::is_directory(folder)) return frames;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        int frame = -1;
        char tail = 0;
        if (std::sscanf(name.c_str(), "frame_%d.pn%c", &frame, &tail) != 2 || tail != 'g' ||
            !name.ends_with(".png")) {
            ADD_FAILURE() << "unexpected file " << name;
            continue;
        }
        EXPECT_FALSE(demo::ReadPng(entry.path().string(), 640, 480).empty()) << name;
        frames.insert(frame);
    }
    return frames;
}

TEST_F(ScriptRunTest, WritesTheFramesItsListNamesAsPngFiles) {
    const std::string forever = Listing("forever.q8s", CountingListing(1000));
    struct Case {
        std::vector<std::string> list;  // the --png-frames option, if any
        std::set<int> frames;
    };
    // Six frames, 0 to 5: "last" is frame 5, and an open range runs to it.
    const Case cases[] = {
        {{}, {0, 1, 2, 3, 4, 5}},
        {{"--png-frames", "1,3-4,last"}, {1, 3, 4, 5}},
        {{"--png-frames", "4-,0"}, {0, 4, 5}},
        {{"--png-frames", "2-2,last,5"}, {2, 5}},
        {{"--png-frames", "9"}, {}},
    };
    int run = 0;
    for (const Case& c : cases) {
        const std::string out = folder_.Host("frames" + std::to_string(run++));
        std::vector<std::string> args = {"--frames", "6", "--png", out};
        args.insert(args.end(), c.list.begin(), c.list.end());
        args.push_back(forever);
        SCOPED_TRACE(c.list.empty() ? "every frame" : c.list[1]);
        const RunResult result = Run(args);
        EXPECT_EQ(result.exitCode, 3) << result.err;
        EXPECT_EQ(FramesIn(out), c.frames);
    }

    // A script that ends by itself: its last frame is the last one composed with every frame written.
    const std::string ending = Listing("ending.q8s", CountingListing(4));
    const RunResult all = Run({"--png", folder_.Host("all"), ending, "passes"});
    ASSERT_EQ(all.exitCode, 0) << all.err;
    EXPECT_EQ(all.out, "passes=4\n");
    const std::set<int> every = FramesIn(folder_.Host("all"));
    ASSERT_GE(every.size(), 4u);
    const RunResult last = Run({"--png", folder_.Host("last"), "--png-frames", "last", ending});
    ASSERT_EQ(last.exitCode, 0) << last.err;
    EXPECT_EQ(FramesIn(folder_.Host("last")), std::set<int>{*every.rbegin()});
}

TEST_F(ScriptRunTest, EachPngFileHoldsThePictureOfItsFrame) {
    // A few frames of nothing, then a menu of one choice that is only shown (flags 2), so the script
    // goes on running. With the default look its choice is a 384 x 36 panel (0x808080 at opacity
    // 128: 0x404040 on black), centred and lifted by 40 pixels: from (128, 182) to (511, 217).
    const std::string listing = Listing("menu.q8s", R"(
label START
    mark.save 0
    mark.save 0
    mark.save 0
    menu.clear
    menu.text 1, "A"
    menu.open 2
again:
    mark.save 0
    jmp @again
)");
    const std::string out = folder_.Host("frames");
    const RunResult run = Run({"--frames", "30", "--png", out, "--png-frames", "0,last", listing});
    EXPECT_EQ(run.exitCode, 3) << run.err;
    const std::vector<uint32_t> first = demo::ReadPng(out + "/frame_000.png", 640, 480);
    const std::vector<uint32_t> last = demo::ReadPng(out + "/frame_029.png", 640, 480);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(last.empty());
    EXPECT_EQ(std::count(first.begin(), first.end(), 0u), 640 * 480);
    auto at = [&](int x, int y) { return last[static_cast<size_t>(y) * 640 + x]; };
    for (const auto& [x, y] : {std::pair{128, 182}, {511, 182}, {128, 217}, {511, 217}, {300, 200}}) {
        EXPECT_EQ(at(x, y), 0x404040u) << x << "," << y;
    }
    for (const auto& [x, y] : {std::pair{127, 182}, {512, 182}, {128, 181}, {128, 218}}) {
        EXPECT_EQ(at(x, y), 0u) << x << "," << y;
    }
}

TEST_F(ScriptRunTest, PngOptionsThatCannotBeUsedAreRefused) {
    const std::string listing = Listing("ending.q8s", CountingListing(2));
    const std::string out = folder_.Host("out");
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--png-frames", "1", listing},
             {"--png", "", listing},
             {"--png", out, "--png-frames", "", listing},
             {"--png", out, "--png-frames", "1,", listing},
             {"--png", out, "--png-frames", ",1", listing},
             {"--png", out, "--png-frames", "3-1", listing},
             {"--png", out, "--png-frames", "-2", listing},
             {"--png", out, "--png-frames", "1-2-3", listing},
             {"--png", out, "--png-frames", "1 2", listing},
             {"--png", out, "--png-frames", "first", listing},
         }) {
        SCOPED_TRACE(args[1] + " " + (args.size() > 3 ? args[3] : ""));
        const RunResult run = Run(args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find("\nusage: q8run "), std::string::npos) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(out));

    // A file where the folder should be: the run does not start.
    folder_.WriteHost("taken", "a file");
    const RunResult taken = Run({"--png", folder_.Host("taken"), listing, "passes"});
    EXPECT_EQ(taken.exitCode, 1);
    EXPECT_EQ(taken.out, "");
    EXPECT_EQ(taken.err, "q8run: cannot make the folder " + folder_.Host("taken") + "\n");
}

}  // namespace

namespace {

// q8run plays the game: the script's game commands open the game's windows through the root task,
// they draw into the frames, and the title menu's choice reaches the script's $SELECT.
//
// A game folder of its own: the date panel's three definitions show one 40 x 16 picture of
// kPanelColour, the title menu's definition a 90 x 20 white cell, 32 animations each.
constexpr uint32_t kPanelColour = 0x3070C0;
// The date panel's place once slid in, and the title menu's items (x, and y of the first; 27 apart).
constexpr int kPanelX = 5, kPanelY = 6, kPanelWidth = 40, kPanelHeight = 16;
constexpr int kItemX = 320, kItemY = 298, kItemStep = 27;

std::string FlatPng(uint32_t width, uint32_t height, uint32_t rgb) {
    fixtures::PngSpec spec;
    spec.width = width;
    spec.height = height;
    const uint8_t pixel[3] = {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                              static_cast<uint8_t>(rgb)};
    std::vector<uint8_t> row;
    for (uint32_t x = 0; x < width; ++x) row.insert(row.end(), pixel, pixel + 3);
    spec.rows.assign(height, row);
    return fixtures::MakePng(spec);
}

// Opens the date panel fed with 1441/4/1 and the title menu, takes the menu's choice and keeps it.
const char kTitleListing[] = R"(
bool common "@AlbumEnable"
int game $Year = 1441
int game $Month = 4
int game $Day = 1
int game Choice = -5
label START
    game 120
    game 121
    game 110
    game 111, 60000
    game 112
    push Choice
    var.gi -2
    set
    drop
)";

TEST_F(ScriptRunTest, TheGameCommandsOpenTheGameWindowsAndTheTitleMenuChoiceLandsInSelect) {
    TempFolder game;
    const std::string panel = OneCharacterSpd(u"gd\\sys\\panel.png", kPanelWidth, kPanelHeight, 32, u"pause");
    game.WriteHost("gd/sys/panel.png", FlatPng(kPanelWidth, kPanelHeight, kPanelColour));
    for (const char* name : {"w_date", "num1", "num2"})
        game.WriteHost(std::string("gd/sys/") + name + ".spd", panel);
    game.WriteHost("gd/sys/cell.png", FlatPng(90, 20, 0xFFFFFF));
    game.WriteHost("gd/sys/tmenu2.spd", OneCharacterSpd(u"gd\\sys\\cell.png", 90, 20, 32, u"pause"));
    ASSERT_NO_FATAL_FAILURE(WriteMainScript(game, kTitleListing));

    // The panel has slid in and the menu faded in long before frame 40; then the pointer goes onto
    // the third item and clicks it.
    const int pointY = kItemY + 2 * kItemStep + 10;
    folder_.WriteHost("input.txt", "45 mouse 330 " + std::to_string(pointY) + "\n47 mouse 330 " +
                                       std::to_string(pointY) + " left down\n49 mouse 330 " +
                                       std::to_string(pointY) + " left up\n");
    const std::string out = folder_.Host("frames");
    const RunResult run = Run({"--frames", "200", "--input", folder_.Host("input.txt"), "--png", out,
                               "--png-frames", "40", game.Host(), "$SELECT", "Choice"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "$SELECT=2\nChoice=2\n");

    const std::vector<uint32_t> frame = demo::ReadPng(out + "/frame_040.png", 640, 480);
    ASSERT_FALSE(frame.empty());
    auto at = [&](int x, int y) { return frame[static_cast<size_t>(y) * 640 + x]; };
    // The panel at its place, nothing to its left or above it.
    for (const auto& [x, y] :
         {std::pair{kPanelX, kPanelY}, {kPanelX + 30, kPanelY + 10}, {kPanelX, kPanelY + 15}})
        EXPECT_EQ(at(x, y), kPanelColour) << x << "," << y;
    for (const auto& [x, y] : {std::pair{kPanelX - 1, kPanelY + 5}, {kPanelX + 10, kPanelY - 1}})
        EXPECT_EQ(at(x, y), 0u) << x << "," << y;
    // The menu's four items, fully faded in.
    for (int item = 0; item < 4; ++item)
        EXPECT_EQ(at(kItemX + 45, kItemY + item * kItemStep + 10), 0xFFFFFFu) << item;
}

}  // namespace
