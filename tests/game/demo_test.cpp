// The demo that the README's first command starts: the game program on the build's demo data
// (tools/demo_data/main.q8s, with what tessaly_mkdemo writes). q8run plays it headless with
// scripted clicks and writes the frames it composes; those frames show the greeting in its message
// window, the page icon, the menu and the answer, and q8run's variables show that the choice landed
// in $SELECT. Then the game itself runs in a real window on a private Xvfb: xdotool clicks through
// the greeting's wait and picks a choice with the mouse, and the window must show what q8run
// composed for the same input, up to the end of the demo. The game commands are the game's own (q8run
// runs the engine alone): the first choice's date, moved on by them, is compared with a listing
// that writes the expected date into the same message window.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/game_on_xvfb.h"
#include "tests/tools/tool_process.h"
#include "tools/demo_support/demo_support.h"
#include "tools/sdl_probe/x11_harness.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// What main.q8s asks for: message window 0 at (40, 330), 560 x 120, text in 0xFFE070.
constexpr int kAreaLeft = 40, kAreaTop = 330, kAreaRight = 600, kAreaBottom = 450;
constexpr uint32_t kTextColour = 0xFFE070;
// The icons tessaly_mkdemo draws: 16 x 16, 0x80C0FF, bobbing down by up to 3 pixels.
constexpr uint32_t kIconColour = 0x80C0FF;
constexpr int kIconSize = 16, kIconBob = 3;

// The menu's default look: three choices of 384 x 36 with 12-pixel gaps make a block 132 high,
// centred and lifted by 40 pixels: (128, 134) at its top left. A normal choice is panel 1
// (0x808080 at opacity 128) over black, the highlighted one panel 0 (0x6060D4 at 192).
constexpr int kMenuLeft = 128, kMenuTop = 134, kChoiceWidth = 384, kChoiceHeight = 36, kChoiceStep = 48;
constexpr uint32_t kNormalPanel = 0x404040;     // 0x80 * 128 / 255
constexpr uint32_t kHighlightPanel = 0x48489F;  // 0x60 * 192 / 255, 0xD4 * 192 / 255

struct Point {
    int x, y;
};
// The centre of choice `index` (from 0): where the mouse picks it.
Point ChoiceCentre(int index) {
    return {kMenuLeft + kChoiceWidth / 2, kMenuTop + index * kChoiceStep + kChoiceHeight / 2};
}
// A point where no choice is, for the click that ends the greeting's wait.
constexpr Point kAside{320, 100};

// The frames of the scripted runs that the tests look at, and their inputs. The greeting is out
// long before frame 150; the clicks press and release in two frames as a hand does.
constexpr int kGreetingFrame = 149, kMenuFrame = 199, kHoverFrame = 210, kAnswerFrame = 349;
constexpr int kFarewellFrame = 649, kStopAfterAnswer = 360;

std::string Click(int frame, Point at) {
    const std::string where = std::to_string(at.x) + " " + std::to_string(at.y);
    return std::to_string(frame) + " mouse " + where + " left down\n" + std::to_string(frame + 1) +
           " mouse " + where + " left up\n";
}

std::string Move(int frame, Point to) {
    return std::to_string(frame) + " mouse " + std::to_string(to.x) + " " + std::to_string(to.y) + "\n";
}

// Through the greeting, then choice 2 (value 2, "Study at home") with the mouse.
std::string StudyInput() {
    return Click(150, kAside) + Move(200, ChoiceCentre(1)) + Click(220, ChoiceCentre(1));
}

// The same, then past the answer back to the greeting, the menu again, choice 3 (value 3, "End the
// demo") and past the farewell: the script ends.
std::string FarewellInput() {
    return StudyInput() + Click(350, kAside) + Click(500, kAside) + Move(520, ChoiceCentre(2)) +
           Click(530, ChoiceCentre(2)) + Click(650, kAside);
}

using Pixels = std::vector<uint32_t>;

uint32_t At(const Pixels& pixels, int x, int y) {
    return pixels[static_cast<size_t>(y) * kWidth + x] & 0xFFFFFF;
}

struct Box {
    int left, top, right, bottom;  // right and bottom excluded
    bool Holds(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// The page icon's place: bottom right in the message window (placement 0x22), bobbing down.
constexpr Box kIconBox{kAreaRight - kIconSize, kAreaBottom - kIconSize, kAreaRight, kAreaBottom + kIconBob};
// The rows of text above the icon, and the menu's block.
constexpr Box kTextBox{0, kAreaTop, kWidth, kAreaBottom - kIconSize};
constexpr Box kMenuBox{kMenuLeft, kMenuTop, kMenuLeft + kChoiceWidth, kMenuTop + 3 * kChoiceStep};

// The positions of the pixels of one colour, and the box around every one of them.
struct ColourPlaces {
    std::vector<size_t> places;
    Box bounds{kWidth, kHeight, 0, 0};
};
ColourPlaces PlacesOf(const Pixels& pixels, uint32_t colour) {
    ColourPlaces found;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (At(pixels, x, y) != colour) continue;
            found.places.push_back(static_cast<size_t>(y) * kWidth + x);
            found.bounds = {std::min(found.bounds.left, x), std::min(found.bounds.top, y),
                            std::max(found.bounds.right, x + 1), std::max(found.bounds.bottom, y + 1)};
        }
    }
    return found;
}

bool Near(uint32_t seen, uint32_t expected) {
    for (int shift : {0, 8, 16}) {
        if (std::abs(static_cast<int>((seen >> shift) & 0xFF) -
                     static_cast<int>((expected >> shift) & 0xFF)) > 1)
            return false;
    }
    return true;
}

// Whether two pictures agree inside a box.
bool SameIn(const Pixels& a, const Pixels& b, const Box& box) {
    if (a.size() != b.size() || a.empty()) return false;
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x) {
            if (At(a, x, y) != At(b, x, y)) return false;
        }
    }
    return true;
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
                        const std::vector<int>& frames, int frameCount) {
    const std::string inputFile = folder.Path() + "/" + name + ".txt";
    std::ofstream(inputFile) << input;
    const std::string out = folder.Path() + "/" + name;
    std::string list;
    for (int frame : frames) list += (list.empty() ? "" : ",") + std::to_string(frame);
    const tool_process::Result run =
        tool_process::Run({{TESSALY_Q8RUN_EXE, "--frames", std::to_string(frameCount), "--input", inputFile,
                            "--png", out, "--png-frames", list, folder.Path(), "Choice", "$SELECT"}});
    ScriptedRun result{run.exitCode, run.out, run.err, {}};
    for (int frame : frames) {
        char file[32];
        std::snprintf(file, sizeof file, "/frame_%03d.png", frame);
        result.frames[frame] = demo::ReadPng(out + file, kWidth, kHeight);
    }
    return result;
}

TEST(Demo, TheGreetingWaitsForAClickAndTheMenuPutsTheChoiceInSelect) {
    DemoFolder folder;
    ASSERT_NO_FATAL_FAILURE(folder.Fill());
    ScriptedRun study =
        RunScripted(folder, "study", StudyInput(), {kGreetingFrame, kMenuFrame, kHoverFrame, kAnswerFrame},
                    kStopAfterAnswer);
    // The demo goes on after the answer: the run stops at its frame limit.
    ASSERT_EQ(study.exitCode, 3) << study.err;
    EXPECT_EQ(study.out, "Choice=2\n$SELECT=2\n");
    for (const auto& [frame, pixels] : study.frames) ASSERT_FALSE(pixels.empty()) << "frame " << frame;

    // The greeting: text of its colour inside the message window's area, the page icon at the
    // window's bottom right corner.
    const Pixels& greeting = study.frames[kGreetingFrame];
    const ColourPlaces text = PlacesOf(greeting, kTextColour);
    ASSERT_GT(text.places.size(), 300u);
    EXPECT_GE(text.bounds.left, kAreaLeft);
    EXPECT_GE(text.bounds.top, kAreaTop);
    EXPECT_LE(text.bounds.right, kAreaRight);
    EXPECT_LE(text.bounds.bottom, kAreaBottom);
    // Two lines: text in the first line's band and in the second's.
    EXPECT_LT(text.bounds.top, kAreaTop + 24);
    EXPECT_GT(text.bounds.bottom, kAreaTop + 48);
    const ColourPlaces icon = PlacesOf(greeting, kIconColour);
    ASSERT_FALSE(icon.places.empty());
    EXPECT_TRUE(kIconBox.Holds(icon.bounds.left, icon.bounds.top) &&
                kIconBox.Holds(icon.bounds.right - 1, icon.bounds.bottom - 1))
        << icon.bounds.left << "," << icon.bounds.top << " - " << icon.bounds.right << ","
        << icon.bounds.bottom;

    // The click ended the wait and cleared the window; the menu's three choices stand where the
    // default layout puts them, none highlighted while the pointer rests beside them.
    const Pixels& menu = study.frames[kMenuFrame];
    EXPECT_TRUE(PlacesOf(menu, kTextColour).places.empty());
    for (int choice = 0; choice < 3; ++choice) {
        const int top = kMenuTop + choice * kChoiceStep;
        SCOPED_TRACE(choice);
        EXPECT_TRUE(Near(At(menu, kMenuLeft + 2, top + 2), kNormalPanel))
            << std::hex << At(menu, kMenuLeft + 2, top + 2);
        EXPECT_TRUE(Near(At(menu, kMenuLeft + kChoiceWidth - 3, top + kChoiceHeight - 3), kNormalPanel));
        EXPECT_EQ(At(menu, kMenuLeft - 1, top + 2), 0u);
        EXPECT_EQ(At(menu, kMenuLeft + 2, top + kChoiceHeight + 2), 0u);
    }
    // The pointer on the second choice highlights it alone.
    const Pixels& hover = study.frames[kHoverFrame];
    EXPECT_TRUE(Near(At(hover, kMenuLeft + 2, kMenuTop + 2), kNormalPanel));
    EXPECT_TRUE(Near(At(hover, kMenuLeft + 2, kMenuTop + kChoiceStep + 2), kHighlightPanel))
        << std::hex << At(hover, kMenuLeft + 2, kMenuTop + kChoiceStep + 2);
    EXPECT_TRUE(Near(At(hover, kMenuLeft + 2, kMenuTop + 2 * kChoiceStep + 2), kNormalPanel));

    // The answer replaces the menu: one line of text in the window, not the greeting's.
    const Pixels& answer = study.frames[kAnswerFrame];
    const ColourPlaces answerText = PlacesOf(answer, kTextColour);
    ASSERT_GT(answerText.places.size(), 100u);
    EXPECT_LT(answerText.bounds.bottom, kAreaTop + 40);
    EXPECT_FALSE(SameIn(answer, greeting, kTextBox));
    EXPECT_TRUE(Near(At(answer, kMenuLeft + 2, kMenuTop + 2), 0));

    // Past the answer the demo starts over; the third choice ends it after its farewell.
    const ScriptedRun farewell = RunScripted(folder, "farewell", FarewellInput(), {kFarewellFrame}, 2000);
    EXPECT_EQ(farewell.exitCode, 0) << farewell.err;
    EXPECT_EQ(farewell.out, "Choice=3\n$SELECT=3\n");
}

// ---------------------------------------------------------------------------------------------
// In a real window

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
        xvfb_ = std::make_unique<sdltest::Xvfb>();
        ASSERT_TRUE(xvfb_->Ok()) << "Xvfb did not start";
        game_ = StartGameOnXvfb(folder_, *xvfb_);
        ASSERT_TRUE(game_->Started());
        const std::vector<Window> found = WaitForGameWindows(*xvfb_, *game_);
        ASSERT_EQ(found.size(), 1u) << game_->Log();
        window_ = found[0];
        ASSERT_EQ(sdltest::ClientSize(xvfb_->Dpy(), window_), std::make_pair(kWidth, kHeight));
    }

    Pixels Shown() { return sdltest::ClientPixels(xvfb_->Dpy(), window_, kWidth, kHeight); }

    // Waits until the window shows what the frame shows inside the box (and, the text being paced,
    // keeps showing it); a failure names the step.
    void ExpectShows(const Pixels& frame, const Box& box, const std::string& step) {
        Pixels seen;
        const bool shown = sdltest::WaitFor([&] {
            seen = Shown();
            return SameIn(seen, frame, box);
        });
        if (shown) return;
        // What the window showed instead, to look at.
        const std::string file = (fs::temp_directory_path() / "tessaly-demo-test-seen.png").string();
        demo::WritePng(file, seen, kWidth, kHeight);
        ADD_FAILURE() << "the window does not show " << step << " (it shows " << file << ")\n"
                      << game_->Log();
    }

    // Waits for the page icon, which the click wait draws from its first update on; a click is
    // taken from its second update on, so a click after the icon is seen ends the wait.
    void ExpectWaiting(const std::string& step) {
        const bool shown = sdltest::WaitFor([&] {
            const Pixels seen = Shown();
            for (int y = kIconBox.top; y < kIconBox.bottom; ++y) {
                for (int x = kIconBox.left; x < kIconBox.right; ++x) {
                    if (At(seen, x, y) == kIconColour) return true;
                }
            }
            return false;
        });
        if (!shown) ADD_FAILURE() << "no page icon after " << step << "\n" << game_->Log();
    }

    // A press and a release apart, as a hand clicks, at a point of the window.
    void ClickAt(Point at) {
        MoveTo(at);
        ASSERT_EQ(Xdo("mousedown 1"), 0);
        usleep(100 * 1000);
        ASSERT_EQ(Xdo("mouseup 1"), 0);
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

TEST_F(DemoWindowTest, TheGameShowsTheGreetingTakesTheClicksAndTheChoiceAndEnds) {
    // What the window must show, composed by q8run from the same data and input.
    ScriptedRun study =
        RunScripted(folder_, "study", StudyInput(), {kGreetingFrame, kMenuFrame, kHoverFrame, kAnswerFrame},
                    kStopAfterAnswer);
    ASSERT_EQ(study.out, "Choice=2\n$SELECT=2\n") << study.err;
    const ScriptedRun farewell = RunScripted(folder_, "farewell", FarewellInput(), {kFarewellFrame}, 2000);
    ASSERT_EQ(farewell.out, "Choice=3\n$SELECT=3\n") << farewell.err;
    for (const auto& [frame, pixels] : study.frames) ASSERT_FALSE(pixels.empty()) << "frame " << frame;
    ASSERT_FALSE(farewell.frames.at(kFarewellFrame).empty());

    ASSERT_NO_FATAL_FAILURE(StartGame());
    // The greeting in the window's text colour, where q8run put it.
    const Pixels& greeting = study.frames[kGreetingFrame];
    ASSERT_NO_FATAL_FAILURE(ExpectShows(greeting, kTextBox, "the greeting"));
    const Pixels shown = Shown();
    for (size_t place : PlacesOf(greeting, kTextColour).places)
        ASSERT_EQ(shown[place] & 0xFFFFFF, kTextColour);
    ASSERT_NO_FATAL_FAILURE(ExpectWaiting("the greeting"));

    // A click ends the wait: the menu.
    ASSERT_NO_FATAL_FAILURE(ClickAt(kAside));
    ASSERT_NO_FATAL_FAILURE(ExpectShows(study.frames[kMenuFrame], kMenuBox, "the menu"));
    ASSERT_NO_FATAL_FAILURE(ExpectShows(study.frames[kMenuFrame], kTextBox, "the cleared window"));
    // The mouse on the second choice highlights it; its click answers "Study at home", the answer
    // q8run showed after $SELECT became 2.
    ASSERT_NO_FATAL_FAILURE(MoveTo(ChoiceCentre(1)));
    ASSERT_NO_FATAL_FAILURE(ExpectShows(study.frames[kHoverFrame], kMenuBox, "the highlighted choice"));
    ASSERT_NO_FATAL_FAILURE(ClickAt(ChoiceCentre(1)));
    ASSERT_NO_FATAL_FAILURE(ExpectShows(study.frames[kAnswerFrame], kTextBox, "the answer to choice 2"));
    ASSERT_NO_FATAL_FAILURE(ExpectShows(study.frames[kAnswerFrame], kMenuBox, "the closed menu"));
    ASSERT_NO_FATAL_FAILURE(ExpectWaiting("the answer"));

    // On to the greeting again, the menu, the third choice and its farewell; past it the demo ends
    // and with it the game.
    ASSERT_NO_FATAL_FAILURE(ClickAt(kAside));
    ASSERT_NO_FATAL_FAILURE(ExpectShows(greeting, kTextBox, "the greeting again"));
    ASSERT_NO_FATAL_FAILURE(ExpectWaiting("the greeting again"));
    ASSERT_NO_FATAL_FAILURE(ClickAt(kAside));
    ASSERT_NO_FATAL_FAILURE(ExpectShows(study.frames[kMenuFrame], kMenuBox, "the menu again"));
    ASSERT_NO_FATAL_FAILURE(ClickAt(ChoiceCentre(2)));
    ASSERT_NO_FATAL_FAILURE(ExpectShows(farewell.frames.at(kFarewellFrame), kTextBox, "the farewell"));
    ASSERT_NO_FATAL_FAILURE(ExpectWaiting("the farewell"));
    ASSERT_NO_FATAL_FAILURE(ClickAt(kAside));
    EXPECT_EQ(game_->WaitExit(), 0) << game_->Log();
    EXPECT_EQ(game_->Log().find("Sanitizer"), std::string::npos) << game_->Log();
    EXPECT_EQ(game_->Log().find("runtime error"), std::string::npos) << game_->Log();
}

// The first choice's answer as the game must show it: the demo starts on 31 March 1441 and asks
// for the month's information (command 100); the walk moves on one day (command 101) to 1 April
// 1441, month 12 of the game (months since April 1440). The same message window, text and figures,
// written by a listing of its own.
constexpr const char* kTownAnswerListing = R"(label START
    msg.window 0
    msg.area 40, 330, 560, 120
    msg.size 24
    msg.color 0xFFE070
    text "The market is busy today."
    msg.newline
    text "Next day: "
    msg.number 1441
    text "/"
    msg.number 4
    text "/"
    msg.number 1
    text ", month "
    msg.number 12
    click.page
)";

TEST_F(DemoWindowTest, TheWalkIntoTownMovesTheCalendarOnThroughTheGameCommands) {
    const std::string listing = folder_.Path() + "/town_answer.q8s";
    std::ofstream(listing) << kTownAnswerListing;
    const std::string out = folder_.Path() + "/town_answer";
    const tool_process::Result reference = tool_process::Run(
        {{TESSALY_Q8RUN_EXE, "--frames", "150", "--png", out, "--png-frames", "149", listing}});
    ASSERT_EQ(reference.exitCode, 3) << reference.err;
    const Pixels expected = demo::ReadPng(out + "/frame_149.png", kWidth, kHeight);
    ASSERT_FALSE(expected.empty());
    ASSERT_GT(PlacesOf(expected, kTextColour).places.size(), 200u);

    ASSERT_NO_FATAL_FAILURE(StartGame());
    ASSERT_NO_FATAL_FAILURE(ExpectWaiting("the greeting"));
    ASSERT_NO_FATAL_FAILURE(ClickAt(kAside));
    ASSERT_NO_FATAL_FAILURE(ExpectShows(Pixels(kWidth * kHeight, 0), kTextBox, "the cleared window"));
    // Once the menu is up, the mouse moved onto the first choice highlights it, and the menu takes
    // the click.
    const auto firstChoice = [&] { return At(Shown(), kMenuLeft + 4, kMenuTop + 4) & 0xFFFFFF; };
    ASSERT_TRUE(sdltest::WaitFor([&] { return firstChoice() == kNormalPanel; })) << "no menu";
    ASSERT_NO_FATAL_FAILURE(MoveTo(ChoiceCentre(0)));
    const bool highlighted = sdltest::WaitFor([&] { return firstChoice() == kHighlightPanel; });
    ASSERT_TRUE(highlighted) << "the first choice is not highlighted under the mouse\n" << game_->Log();
    ASSERT_NO_FATAL_FAILURE(ClickAt(ChoiceCentre(0)));
    ASSERT_NO_FATAL_FAILURE(ExpectShows(expected, kTextBox, "the next day, 1441/4/1, month 12"));
}

}  // namespace
