/*
 * Runs the whole game program on a headless backend with fake clocks and a temporary game folder,
 * and checks what a user or a script would notice. A test prepares files and message box answers,
 * then hands Run a step that is called once per frame tick and acts on the live application.
 * Values captured in the step are compared after Run returns, when the window and the
 * application's globals should be gone. Most steps end by posting WM_CLOSE, which raises the close
 * question, so an answer has to be queued before the run starts.
 */
#include "game/app/game_application.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "foundation/app/window.h"
#include "foundation/core/profile.h"
#include "foundation/pictures/archive_filter.h"
#include "foundation/pictures/bmp_filter.h"
#include "foundation/pictures/file_manager.h"
#include "foundation/pictures/jpeg_filter.h"
#include "foundation/pictures/png_filter.h"
#include "game/app/game_shell.h"
#include "game/app/root_game_task.h"
#include "game/screens/save_load_window.h"
#include "game/screens/status_window.h"
#include "game/screens/title_menu_window.h"
#include "game/ui/game_input.h"
#include "game/ui/game_options.h"
#include "game/ui/text_sprite_pool.h"
#include "graphics/text/text_style.h"
#include "platform/headless/fake_clock.h"
#include "platform/headless/headless_backend.h"
#include "platform/resources/resources.h"
#include "script/engine/engine_core.h"
#include "script/engine/engine_settings.h"
#include "script/vm/variable_memory.h"
#include "sound_input/sound/audio_manager.h"
#include "tests/support/folder_game_application.h"
#include "tests/support/sound_fixtures.h"
#include "tests/support/temp_folder.h"
#include "tools/script_data/script_data_writer.h"

namespace headless = platform::headless;
using namespace platform;

namespace {

const GameIdentity kGame = TessalyIdentity();
// The bonus program differs from the game in its window class and settings file, which is how the
// tests tell whose window and whose settings a run has used.
const GameIdentity kBonus{u"Pellory Day", u"VELTRA TSY KIRRA CLASS", kBonusIconId, u"kirra.ini", nullptr};
constexpr char16_t kQuestion[] = u"要結束遊戲。這樣可以嗎？";
// Key data of a system key message with Alt held (bit 29).
constexpr intptr_t kAltKeyData = intptr_t{1} << 29;

// A memory definition whose area 0 declares the four option variables (all 0 at start).
std::string OptionMemory() {
    // Area 0 gets room for four variables and the other two areas none. The first number of each
    // entry is the variable's place in the area, so the four names fill places 0 to 3 exactly.
    MemoryDefinition definition = MemoryDefinitionOfSizes(4, 0, 0);
    definition.names[0][0] = {
        {0, u"@OptionBGM", 1}, {1, u"@OptionSFX", 1}, {2, u"@OptionVoice", 1}, {3, u"@OptionMessage", 1}};
    return WriteMemoryDefinition(definition);
}

// Runs `step` with the frame's number (from 1) after each good frame, as a user's actions between
// frames; optionally sends WM_CLOSE once the engine frame failed, as a click on the close button
// that arrives after the game ended.
class TestShell : public GameShell {
  public:
    using Step = std::function<void(int frame, GameApplication& application, TWindow& window)>;

    // The application reads its files from the test's folder instead of the real game folder, and
    // takes the settings file name from the identity, so each program keeps its own settings
    // there.
    TestShell(const GameIdentity& identity, const TempFolder& folder, Step step)
        : GameShell(identity, std::make_unique<FolderApplication>(folder, identity.settingsFile)),
          step_(std::move(step)) {}

    std::unique_ptr<TWindow> CreateMainWindow() override {
        std::unique_ptr<TWindow> window = GameShell::CreateMainWindow();
        // The hook can only carry a number, so the shell passes its own address and OnTick casts
        // it back. The shell must therefore stay at the same address while the window can still
        // tick.
        window->AddHook(&OnTick, reinterpret_cast<uintptr_t>(this));
        return window;
    }
    // The normal idle work runs first, so a frame that fails in it is noticed in the same call.
    // IsCloseRequested then tells that the game has ended by itself, and the late click is
    // delivered once; closedAfterEnd_ is set before the send so that a nested or later Idle cannot
    // send it again.
    void Idle() override {
        GameShell::Idle();
        // The cast gives null when there is no main window or it is of another type, and then
        // nothing is sent.
        auto* window = dynamic_cast<GameMainWindow*>(GetMainWindow());
        if (closeAfterEnd_ && window && window->IsCloseRequested() && !closedAfterEnd_) {
            closedAfterEnd_ = true;
            SendMessage(window->GetHwnd(), WM_CLOSE, 0, 0);
        }
    }
    void CloseAfterEnd() { closeAfterEnd_ = true; }
    int Frames() const { return frames_; }

  private:
    static void OnTick(TWindow* window, uint32_t message, uintptr_t, intptr_t, uintptr_t user) {
        if (message != WM_FRAME_TICK) return;
        auto* self = reinterpret_cast<TestShell*>(user);
        // The counter is raised before the call, so the first step sees frame 1 and Frames()
        // equals the number of steps run.
        self->step_(++self->frames_, *static_cast<GameApplication*>(self->GetApplication()), *window);
    }

    Step step_;
    int frames_ = 0;
    bool closeAfterEnd_ = false;
    bool closedAfterEnd_ = false;
};

// Posting puts the message in the queue, so the step returns before the close question appears. A
// direct send would run the question and the shutdown inside the step, while it still uses the
// window and the application.
void Close(TWindow& window) {
    PostMessage(window.GetHwnd(), WM_CLOSE, 0, 0);
}

// Members are destroyed in reverse order, so the fake clocks, declared first, outlive the backend
// and the folder. Each test starts with a fresh folder, clock and message box list, but several
// runs inside one test share them.
class GameApplicationTest : public testing::Test {
  protected:
    // The default game declares no variables. A test that needs the option variables calls
    // WriteGame again before Run, which replaces both files.
    void SetUp() override { WriteGame(EmptyMemoryDefinition()); }
    // A script that presents frames until the program is closed.
    void WriteGame(const std::string& memory) {
        folder_.WriteHost("data/main.q8", PresentLoopScriptFile());
        folder_.WriteHost("data/main.q8m", memory);
    }
    // Each call builds a new shell and application on the same folder, so settings written by one
    // run are there for the next. The returned value is the program's exit code.
    int Run(TestShell::Step step, const GameIdentity& identity = kGame) {
        TestShell shell(identity, folder_, std::move(step));
        return shell.Run(kProgramInstance, 0, u"", SW_SHOWNORMAL);
    }
    std::vector<std::u16string> BoxTexts() {
        std::vector<std::u16string> texts;
        for (const auto& box : backend_->MessageBoxes()) texts.push_back(box.text);
        return texts;
    }

    headless::ScopedFakeClocks clocks_;
    headless::ScopedHeadless backend_;
    TempFolder folder_;
};

// ---- program runs ----

TEST_F(GameApplicationTest, WithoutDataTheProgramShowsTheErrorBoxAndFails) {
    // The script itself stays in place, so only the absent memory definition can cause the
    // failure.
    std::remove(folder_.Host("data/main.q8m").c_str());
    EXPECT_EQ(Run([](int, GameApplication&, TWindow& window) { Close(window); }), 1);
    ASSERT_EQ(backend_->MessageBoxes().size(), 1u);
    EXPECT_EQ(backend_->MessageBoxes()[0].text,
              u"error 100b: メモリマップファイル\"data\\main.q8m\"に問題があります");
    EXPECT_EQ(backend_->MessageBoxes()[0].caption, u"Tessaly+");
    // The failed start must not leave its window behind.
    EXPECT_EQ(FindWindow(u"VELTRA TSY CLASS", u""), nullptr);
}

TEST_F(GameApplicationTest, AScriptThatCannotStartIsReportedAndTheProgramFails) {
    std::remove(folder_.Host("data/main.q8").c_str());
    backend_->QueueMessageBoxAnswer(IDOK);
    int frames = 0;
    EXPECT_EQ(Run([&](int frame, GameApplication&, TWindow&) { frames = frame; }), 1);
    // The failure has to come up by the second frame; a program that kept running without its
    // script would count further.
    EXPECT_LE(frames, 2);
    EXPECT_EQ(
        BoxTexts(),
        (std::vector<std::u16string>{u"error 1008: スレッド\"data\\main.q8\"の読み込みに失敗しました"}));
}

TEST_F(GameApplicationTest, TheScriptsEndIsTheGamesEndWithoutTheCloseQuestion) {
    // The main thread returns at once; the exit command (0x1201) ends the script the same way.
    CompiledScript exitCommand;
    // After the exit command the code presents and goes back to position 0, so a script whose exit
    // was ignored would loop on instead of ending. That separates this case from the empty script,
    // which ends by itself.
    exitCommand.labels = {{0, u"START"}};
    exitCommand.code.Command(0x1201, {}).Command(0x1206, {}).Op(0x07, 0);
    for (const std::string& script : {EmptyScriptFile(), WriteCompiledScript(exitCommand)}) {
        folder_.WriteHost("data/main.q8", script);
        int frames = 0;
        EXPECT_EQ(Run([&](int frame, GameApplication&, TWindow&) { frames = frame; }), 0);
        EXPECT_LE(frames, 3);  // the first frame starts the script, the next runs it
    }
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(GameApplicationTest, BothProgramsRunPacedFramesUntilClosedWithTheirOwnSettings) {
    for (const GameIdentity& identity : {kGame, kBonus}) {
        SCOPED_TRACE(std::string(identity.windowClass.begin(), identity.windowClass.end()));
        // Forgets the frames of the program before, so that the size check below cannot pass on an
        // old picture.
        backend_->ClearFrames();
        backend_->QueueMessageBoxAnswer(IDYES);
        const uint32_t start = TimeGetTime();
        bool rootTask = false;
        EXPECT_EQ(Run(
                      [&](int frame, GameApplication& application, TWindow& window) {
                          // Overwritten in each frame, so the value checked after the run is the
                          // one from the last frame.
                          rootTask = dynamic_cast<RootGameTask*>(application.Find(0)) != nullptr;
                          if (frame == 3) Close(window);
                      },
                      identity),
                  0);
        EXPECT_TRUE(rootTask) << "the root game task runs under id 0";
        // Three frames, each 16 ms after the one before, each showing the 640 x 480 screen.
        EXPECT_GE(TimeGetTime() - start, 2 * GameApplication::kFrameMilliseconds);
        ASSERT_FALSE(backend_->Frames().empty());
        EXPECT_EQ(backend_->Frames().back().width, 640);
        EXPECT_EQ(backend_->Frames().back().height, 480);
        ASSERT_FALSE(backend_->MessageBoxes().empty());
        // The message box list keeps growing over both programs, so back() is the question of the
        // program that has just run.
        EXPECT_EQ(backend_->MessageBoxes().back().caption, identity.title);
        EXPECT_EQ(FindWindow(identity.windowClass, u""), nullptr);
        TProfile profile;
        ASSERT_TRUE(profile.SetFile(folder_.Win(identity.settingsFile), u"Status"));
        // The default of -1 tells a key that was never written from a stored 0: reading 0 proves
        // that the run saved the setting.
        EXPECT_EQ(profile.ReadInt(u"Windowed", -1), 0);  // no "Windowed" key: full screen
    }
    EXPECT_EQ(BoxTexts(), (std::vector<std::u16string>{kQuestion, kQuestion}));
}

TEST_F(GameApplicationTest, TheOpenCommandsCreateTheGameScreens) {
    // Game command 110 opens the title menu, 220 the save/load screen, 150 the status window.
    CompiledScript script;
    script.labels = {{0, u"START"}};
    // Here() is taken after the three open commands, so the loop below repeats only the presenting
    // and each screen is opened once.
    const int32_t loop =
        script.code.Command(0xE000, {110}).Command(0xE000, {220}).Command(0xE000, {150}).Here();
    script.code.Command(0x1206, {}).Op(0x07, loop);
    folder_.WriteHost("data/main.q8", WriteCompiledScript(script));
    backend_->QueueMessageBoxAnswer(IDYES);
    bool title = false, saveLoad = false, status = false;
    Run([&](int frame, GameApplication& application, TWindow& window) {
        // The ids are the places where the root task's commands put their screens. All three are
        // looked up anew in each frame, so they have to exist at the same time for the test to
        // pass.
        title = dynamic_cast<TitleMenuWindow*>(application.Find(10)) != nullptr;
        saveLoad = dynamic_cast<SaveLoadWindow*>(application.Find(65)) != nullptr;
        status = dynamic_cast<StatusWindow*>(application.Find(80)) != nullptr;
        // Frame 20 is a limit for the failing case: without it a screen that never opens would
        // keep the run going forever.
        if ((title && saveLoad && status) || frame == 20) Close(window);
    });
    EXPECT_TRUE(title);
    EXPECT_TRUE(saveLoad);
    EXPECT_TRUE(status);
}

TEST_F(GameApplicationTest, TheBonusProgramNeverTouchesTheGameSettings) {
    backend_->QueueMessageBoxAnswer(IDYES);
    EXPECT_EQ(Run(
                  [](int frame, GameApplication&, TWindow& window) {
                      if (frame == 2) Close(window);
                  },
                  kBonus),
              0);
    // An absent or empty game.ini shows that the bonus run wrote nothing there, while the next
    // line proves that it did write its own file, so the first check does not pass merely because
    // saving failed.
    EXPECT_TRUE(folder_.ReadHost("game.ini").empty());
    EXPECT_FALSE(folder_.ReadHost("kirra.ini").empty());
}

TEST_F(GameApplicationTest, TheConstructorConfiguresTheEngineForTheGame) {
    // Nothing is run here: the settings must already hold after construction, before any window or
    // frame exists.
    FolderApplication application(folder_, u"game.ini");
    const TEngineSettings& settings = *application.GetEngineCore()->GetSettings();
    EXPECT_EQ(settings.seOn, u"sound\\sys_se\\SE_01.ogg");
    EXPECT_EQ(settings.seDecide, u"sound\\sys_se\\SE_02.ogg");
    EXPECT_EQ(settings.recordMax, 10);
    EXPECT_EQ(settings.status.textOff, 4);
    EXPECT_TRUE(settings.saveVariablesOnly);
    EXPECT_EQ(GetGameApplication(), &application);
}

TEST_F(GameApplicationTest, FilesAreOfferedToPngJpegGcaArgbAndBmpWithThePasswordFromTheSettings) {
    folder_.WriteHost("game.ini", "[Status]\r\nWindowed=1\r\nArchivePassword=k7\r\n");
    backend_->QueueMessageBoxAnswer(IDYES);
    std::vector<std::string> order;
    Run([&](int frame, GameApplication& application, TWindow& window) {
        // The list is complete in the first frame, and walking it once avoids adding the same
        // names again.
        if (frame != 1) return;
        TFileManager& files = *application.GetFileManager();
        // NextFilter continues from a position kept in the file manager, so nothing else may
        // restart the walk inside this loop. Filters of other types add no name; the test fixes
        // the order of these five among themselves.
        for (TPluginFilter* filter = files.FirstFilter(); filter; filter = files.NextFilter()) {
            if (dynamic_cast<TPngFilter*>(filter)) order.push_back("PNG");
            if (dynamic_cast<TJpegFilter*>(filter)) order.push_back("JPEG");
            if (dynamic_cast<TArgbFilter*>(filter)) order.push_back("ARGB");
            if (dynamic_cast<TBmpFilter*>(filter)) order.push_back("BMP");
            if (auto* gca = dynamic_cast<TGcaFilter*>(filter)) {
                order.push_back("GCA");
                // Checks that the archive filter received its limit and the password from the
                // [Status] section written above.
                EXPECT_EQ(gca->MaximumOpen(), 2);
                EXPECT_EQ(gca->GetPassword(), u"k7");
            }
        }
        Close(window);
    });
    EXPECT_EQ(order, (std::vector<std::string>{"PNG", "JPEG", "GCA", "ARGB", "BMP"}));
}

// ---- frame pacing ----

TEST_F(GameApplicationTest, ALateFrameKeepsTheScheduleUntilAWholeFrameLate) {
    // How late the frame starts after its due time, and when the frame after it is then due,
    // counted from the late frame's start.
    struct Case {
        uint32_t late;
        uint32_t nextDueAfterStart;
    };
    // With D as the due time of frame 4 and 16 ms per frame, the frame after is due at D + 16
    // while the delay is below a whole frame: a start at D + 15 leaves 1 ms. At 16 late, D + 16 is
    // the start itself, so 0 remains. At 40 late, D + 16 would lie 24 ms in the past, so the
    // schedule begins again at the start, which also gives 0.
    for (const Case c : {Case{0, 16}, Case{15, 1}, Case{16, 0}, Case{40, 0}}) {
        SCOPED_TRACE(c.late);
        backend_->QueueMessageBoxAnswer(IDYES);
        uint32_t lateStart = 0;
        uint32_t nextDue = 0;
        Run([&](int frame, GameApplication& application, TWindow& window) {
            if (frame == 3) {
                // During a step, GetNextFrameTime is the due time of the following frame. Moving
                // the clock from here makes frame 4 start exactly that late.
                lateStart = application.GetNextFrameTime() + c.late;
                clocks_.ticks.Set(lateStart);
            }
            if (frame == 4) {
                nextDue = application.GetNextFrameTime();
                Close(window);
            }
        });
        // The unsigned subtraction gives the distance from the late start, whatever the clock's
        // absolute value is.
        EXPECT_EQ(nextDue - lateStart, c.nextDueAfterStart);
    }
}

TEST_F(GameApplicationTest, AnEarlyFrameSleepsUntilItsDueTime) {
    backend_->QueueMessageBoxAnswer(IDYES);
    uint32_t due = 0;
    uint32_t started = 0;
    Run([&](int frame, GameApplication& application, TWindow& window) {
        if (frame == 3) due = application.GetNextFrameTime();
        if (frame == 4) {
            // Frame 4 has already moved the due time on by one frame, so taking 16 ms off gives
            // the moment it was scheduled for. Equality with the time noted in frame 3 shows that
            // the early frame neither shifted nor restarted the schedule.
            started = application.GetNextFrameTime() - GameApplication::kFrameMilliseconds;
            Close(window);
        }
    });
    EXPECT_EQ(started, due);
    // The clock is fake, so reaching the due time means that the program really slept up to it.
    EXPECT_GE(TimeGetTime(), due);
}

TEST_F(GameApplicationTest, AFrameLateAcrossTheTickCounterWrapRestartsTheScheduleWithoutWaiting) {
    backend_->QueueMessageBoxAnswer(IDYES);
    uint32_t nextDue = 0;
    uint32_t clockAfter = 0;
    Run([&](int frame, GameApplication& application, TWindow& window) {
        // Frame 3 comes due just before the counter wraps; frame 4 starts 20 ms after that, past 0.
        if (frame == 2) clocks_.ticks.Set(0xFFFFFFF0u);
        // 0xFFFFFFF0 + 20 wraps to 4. A plain comparison of the two numbers would take the due
        // time for one far ahead, although it passed 20 ms ago.
        if (frame == 3) clocks_.ticks.Set(application.GetNextFrameTime() + 20);
        if (frame == 4) {
            nextDue = application.GetNextFrameTime();
            clockAfter = TimeGetTime();
            Close(window);
        }
    });
    // The clock reads about 4 when frame 4 runs. Had the program slept until 0xFFFFFFF0, the value
    // would be far above this bound.
    EXPECT_LT(clockAfter, 0x1000u) << "the frame waited for a due time 49 days away";
    EXPECT_EQ(nextDue, static_cast<uint32_t>(0xFFFFFFF0u + 20)) << "due at the late frame's start";
}

// ---- the close button and the system keys ----

TEST_F(GameApplicationTest, NoToTheCloseQuestionKeepsTheGameAndYesEndsItWithExitZero) {
    // Answers are used in the order they are queued: the close in frame 2 gets No, the one in
    // frame 5 gets Yes.
    backend_->QueueMessageBoxAnswer(IDNO);
    backend_->QueueMessageBoxAnswer(IDYES);
    int frames = 0;
    EXPECT_EQ(Run([&](int frame, GameApplication&, TWindow& window) {
                  frames = frame;
                  if (frame == 2 || frame == 5) Close(window);
              }),
              0);
    EXPECT_EQ(frames, 5) << "the game ran on after No";
    ASSERT_EQ(backend_->MessageBoxes().size(), 2u);
    EXPECT_EQ(backend_->MessageBoxes()[0].text, kQuestion);
    // The low four bits of the type select the buttons; icon and default button flags lie above
    // them and are left out of the comparison.
    EXPECT_EQ(backend_->MessageBoxes()[0].type & 0xF, MB_YESNO);
}

TEST_F(GameApplicationTest, AfterTheEngineFrameFailedClosingAsksNothing) {
    TestShell shell(kGame, folder_, [](int frame, GameApplication& application, TWindow&) {
        // No task that keeps the program alive is left: the next frame fails.
        if (frame == 2) application.Kill(GameApplication::kRootTaskId);
    });
    // Without this call the shell would end without ever receiving a WM_CLOSE, and the missing
    // question would prove nothing.
    shell.CloseAfterEnd();
    EXPECT_EQ(shell.Run(kProgramInstance, 0, u"", SW_SHOWNORMAL), 0);
    // The step of frame 2 is the last one: the frame that fails sends no tick to the hook.
    EXPECT_EQ(shell.Frames(), 2);
    EXPECT_TRUE(backend_->MessageBoxes().empty());
}

TEST_F(GameApplicationTest, ATerminationSignalClosesWithoutTheQuestion) {
    EXPECT_EQ(Run([](int frame, GameApplication&, TWindow&) {
                  // No answer is queued, since the signal must end the program without a message
                  // box and still with exit code 0.
                  if (frame == 2) backend::RequestTerminationForTest();
              }),
              0);
    EXPECT_TRUE(backend_->MessageBoxes().empty());
}

TEST_F(GameApplicationTest, AltEnterTogglesTheWindowOnReleaseAndF10AndAltAreHandled) {
    backend_->QueueMessageBoxAnswer(IDYES);
    std::vector<bool> windowed;
    Run([&](int frame, GameApplication& application, TWindow& window) {
        // Recorded before this frame's key action, so each entry shows the effect of the frame
        // before. The release in frame 2 is seen as true in frame 3, and Alt+Enter in frame 4 as
        // false in frame 5.
        windowed.push_back(application.IsWindowed());
        auto& main = static_cast<GameMainWindow&>(window);
        switch (frame) {
            case 1:
                backend_->InjectKey(window.GetHwnd(), VK_RETURN, true, true);
                break;
            case 2:
                backend_->InjectKey(window.GetHwnd(), VK_RETURN, false, true);
                break;
            case 3:
                backend_->PressKey(window.GetHwnd(), VK_RETURN);
                break;
            case 4:
                backend_->PressKey(window.GetHwnd(), VK_RETURN, true);
                break;
            case 5:
                // Called directly, because the return value is what matters: true keeps the key
                // from the default handling, which for F10 and Alt would enter the window menu.
                // Alt+F4 must return false so that the default handling can turn it into a close.
                EXPECT_TRUE(main.OnSysKeyDown(VK_F10, 0));
                EXPECT_TRUE(main.OnSysKeyDown(VK_MENU, kAltKeyData));
                EXPECT_FALSE(main.OnSysKeyDown(VK_F4, kAltKeyData)) << "Alt+F4 still closes";
                Close(window);
                break;
        }
    });
    // Full screen at start; the press alone changes nothing, the release switches to a window; Enter
    // without Alt does nothing; Alt+Enter again goes back to full screen.
    EXPECT_EQ(windowed, (std::vector<bool>{false, false, true, true, false}));
}

// ---- input, options, hooks, sounds ----

TEST_F(GameApplicationTest, SkipHeldFollowsCtrlAndTheMiddleButtonFrameByFrame) {
    backend_->QueueMessageBoxAnswer(IDYES);
    std::vector<bool> skip;
    Run([&](int frame, GameApplication& application, TWindow& window) {
        // Read before this frame changes the input, so every entry belongs to the key state set
        // one frame earlier: Ctrl pressed in frame 1 shows in frame 2, and its release in frame 2
        // shows in frame 3.
        skip.push_back(application.GetEngineCore()->GetSettings()->skipHeld);
        headless::HeadlessInput& input = backend_->Input();
        switch (frame) {
            case 1:
                input.SetKey(29, true);
                break;  // left Ctrl
            case 2:
                input.SetKey(29, false);
                break;
            case 3:
                input.SetKey(157, true);
                break;  // right Ctrl
            case 4:
                input.SetKey(157, false);
                break;
            case 5:
                input.SetMouseButton(VK_MBUTTON, true);
                break;
            case 6:
                input.SetMouseButton(VK_MBUTTON, false);
                break;
            case 7:
                Close(window);
                break;
        }
    });
    EXPECT_EQ(skip, (std::vector<bool>{false, true, false, true, false, true, false}));
}

TEST_F(GameApplicationTest, OptionVariablesSetTheSoundAndTextOptionsAndOutOfRangeValuesChangeNothing) {
    WriteGame(OptionMemory());
    backend_->QueueMessageBoxAnswer(IDYES);
    Run([&](int frame, GameApplication& application, TWindow& window) {
        // All checks run inside the first frame and call ApplyOptions themselves, so no further
        // frame is needed between setting a variable and reading the result.
        if (frame != 1) return;
        TEngineCore& core = *application.GetEngineCore();
        gMusic& music = *core.GetMusic();
        gMemory& memory = *core.GetMemory();
        const TEngineSettings& settings = *core.GetSettings();
        // At start every option variable is 0: the options were applied after Init.
        EXPECT_TRUE(music.GetMute(2));
        EXPECT_TRUE(music.GetMute(1));
        EXPECT_TRUE(music.GetMute(4));
        EXPECT_EQ(settings.status.textInterval, 0);

        // Indexed by the option's value from 0 to 3. Value 0 also mutes its sound type; music has
        // a table of its own, while effects and voices share one.
        const int32_t musicVolumes[] = {0, 60, 120, 200};
        const int32_t effectVolumes[] = {0, 84, 170, 255};
        struct Option {
            const char16_t* name;
            int32_t type;
            const int32_t* volumes;
        };
        for (const Option option :
             {Option{u"@OptionBGM", 2, musicVolumes}, Option{u"@OptionSFX", 1, effectVolumes},
              Option{u"@OptionVoice", 4, effectVolumes}}) {
            for (int32_t value = 0; value < 4; ++value) {
                memory.SetInt(option.name, value);
                EXPECT_TRUE(application.ApplyOptions());
                EXPECT_EQ(music.GetMute(option.type), value == 0) << option.type << " " << value;
                EXPECT_EQ(music.GetVolume(option.type), option.volumes[value]) << option.type << " " << value;
            }
            // The loop above ended with value 3, so an ignored value must leave the sound unmuted
            // at volumes[3]: 200 for music and 255 for effects and voices.
            for (int32_t value : {4, -1, 1000}) {
                memory.SetInt(option.name, value);
                application.ApplyOptions();
                EXPECT_FALSE(music.GetMute(option.type)) << value;
                EXPECT_EQ(music.GetVolume(option.type), option.volumes[3]) << value;
            }
        }
        // The order of the pairs matters: 0 follows 2, so the interval has to come back down from
        // 6600, and it is already 0 when 3 and -1 are applied.
        for (const auto& [value, interval] :
             {std::pair{1, 3300}, std::pair{2, 6600}, std::pair{0, 0}, std::pair{3, 0}, std::pair{-1, 0}}) {
            memory.SetInt(u"@OptionMessage", value);
            application.ApplyOptions();
            EXPECT_EQ(settings.status.textInterval, interval) << value;
        }
        Close(window);
    });
}

TEST_F(GameApplicationTest, TheOptionsHostSwitchesTheDisplayAndAppliesTheOptionsWhileTheGameRuns) {
    WriteGame(OptionMemory());
    backend_->QueueMessageBoxAnswer(IDYES);
    Run([&](int frame, GameApplication& application, TWindow& window) {
        GameOptionsHost* host = GetGameOptionsHost();
        ASSERT_EQ(host, &application.OptionsHost());
        if (frame == 1) {
            EXPECT_FALSE(host->IsWindowed());
            // The switch must show at once both in the application and through the host, without
            // waiting for a frame.
            host->SetWindowed(true);
            EXPECT_TRUE(application.IsWindowed());
            EXPECT_TRUE(host->IsWindowed());
            gMusic& music = *application.GetEngineCore()->GetMusic();
            // Setting the variable alone is not enough; ApplyGameOptions carries it to the music.
            // Value 2 gives volume 120 and lifts the mute that value 0 set at the start.
            application.GetEngineCore()->GetMemory()->SetInt(u"@OptionBGM", 2);
            host->ApplyGameOptions();
            EXPECT_FALSE(music.GetMute(2));
            EXPECT_EQ(music.GetVolume(2), 120);
            Close(window);
        }
    });
    // The host belongs to the application, so the global pointer has to be cleared when the run is
    // over.
    EXPECT_EQ(GetGameOptionsHost(), nullptr);
}

TEST_F(GameApplicationTest, AScriptHookBeforeTheRootTaskExistsIsAnsweredOneAndDropped) {
    // This application is never run, so it has no root task yet. A hook arriving now must be
    // answered without creating one, which the empty id 0 confirms.
    FolderApplication application(folder_, u"game.ini");
    EXPECT_EQ(application.OnScriptHook(RootGameTask::kGameCommandHook, 3, 0), 1);
    EXPECT_EQ(application.Find(0), nullptr);

    backend_->QueueMessageBoxAnswer(IDYES);
    Run([](int frame, GameApplication& application, TWindow& window) {
        if (frame != 1) return;
        // With the root task the hook reaches it: command 120 with its two values is pending.
        const int32_t record[3] = {120, 7, 9};
        // The record starts with the command number, so its length of 3 covers the command and two
        // values. They are checked at once, while the command is still pending and no later frame
        // has taken it.
        application.GetEngineCore()->CallHookWithRecord(RootGameTask::kGameCommandHook, 3, record);
        auto* root = dynamic_cast<RootGameTask*>(application.Find(0));
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->GetPendingCommand(), 120);
        EXPECT_EQ(root->GetArgument(), 7);
        EXPECT_EQ(root->GetArgument2(), 9);
        Close(window);
    });
}

TEST_F(GameApplicationTest, SystemSoundsLoadWhatExistsAndFollowTheEffectMute) {
    // The files carry .ogg names but hold PCM wave data, so loading them must not depend on the
    // extension.
    const std::string wave = fixtures::PcmWave(fixtures::Ramp(64, 1), 1, 22050);
    folder_.WriteHost("sound/sys_se/SE_01.ogg", wave);
    folder_.WriteHost("sound/sys_se/SE_14.ogg", wave);
    backend_->QueueMessageBoxAnswer(IDYES);
    Run([&](int frame, GameApplication& application, TWindow& window) {
        if (frame != 1) return;
        TChannelBank& bank = application.GetSystemSounds();
        EXPECT_EQ(GetSystemSeBank(), &bank);
        // The number in the file name is the channel number: SE_01 fills channel 1 and SE_14
        // channel 14, while the channels between them stay empty.
        EXPECT_NE(bank.GetChannel(1), nullptr);
        EXPECT_NE(bank.GetChannel(14), nullptr);
        EXPECT_EQ(bank.GetChannel(0), nullptr) << "a missing file leaves its channel empty";
        EXPECT_EQ(bank.GetChannel(2), nullptr);
        gMusic& music = *application.GetEngineCore()->GetMusic();
        // The bank hangs below the effect group of the music, so the mute and volume set there for
        // type 1 apply to system sounds without being copied by hand.
        EXPECT_EQ(bank.GetParent(), &music.GetVolumeGroup());
        music.SetMute(1, true);
        EXPECT_TRUE(bank.IsMuted());
        music.SetMute(1, false);
        music.SetVolume(1, 170);
        EXPECT_FALSE(bank.IsMuted());
        EXPECT_EQ(bank.GetVolume(), music.GetVolumeGroup().GetVolume());
        // Playing has no result to compare; these two calls check that an existing sound and an
        // absent one both return normally.
        application.PlaySystemSe(1, 0);
        application.PlaySystemSe(15, 0);  // no such sound: nothing
        Close(window);
    });
}

TEST_F(GameApplicationTest, ThePadsAndTheTextPoolAreHandedToTheScreensAndTakenBack) {
    // Keys of pad 0 (scan codes) and the pad bits they hold; Backspace cancels and is bit 6 too.
    struct Binding {
        uint8_t key;
        uint32_t bits;
    };
    const Binding bindings[] = {{200, 0x1},  {72, 0x1},   {208, 0x2},   {80, 0x2},     {203, 0x4},
                                {205, 0x8},  {28, 0x10},  {156, 0x10},  {1, 0x20},     {14, 0x60},
                                {201, 0x40}, {209, 0x80}, {29, 0x100},  {157, 0x100},  {57, 0x200},
                                {63, 0x200}, {59, 0x800}, {61, 0x2000}, {66, 0x10000}, {88, 0x40000},
                                {68, 0x0}};  // F10: no bit
    backend_->QueueMessageBoxAnswer(IDYES);
    // Declared outside the step because the pool is given its address in every frame, so it has to
    // outlive the run.
    TTextStyle style;
    std::vector<uint32_t> held;
    // Each binding takes two frames, one to press and one to read and release, and a last frame
    // closes: 21 bindings give 2 x 21 + 1 = 43.
    const int last = 2 * static_cast<int>(std::size(bindings)) + 1;
    Run([&](int frame, GameApplication& application, TWindow& window) {
        // The lines drawn in one frame take sprites; the next frame starts at the first sprite again.
        ASSERT_EQ(GetTextSpritePool(), &application.TextSprites());
        // Three sprites are taken in every frame, so a count of 0 at the next step shows that the
        // pool was rewound in between.
        EXPECT_EQ(application.TextSprites().Used(), 0u) << frame;
        for (int line = 0; line < 3; ++line) EXPECT_NE(GetTextSpritePool()->Next(&style), nullptr);
        // Must come before the lookup below: in frame 43 the index would be (43 - 1) / 2 = 21, one
        // past the last binding.
        if (frame == last) return Close(window);
        // Frames 1 and 2 both give index 0, frames 3 and 4 index 1, so the press and the read of a
        // pair use the same key.
        const Binding& binding = bindings[(frame - 1) / 2];
        if (frame % 2 == 1) return backend_->Input().SetKey(binding.key, true);
        // The mask keeps the low 28 bits and drops the top four, which the table does not cover.
        // The key is released in the same step so that the next binding starts with nothing held.
        held.push_back(GetPad(0)->HeldBits() & 0xFFFFFFF);
        backend_->Input().SetKey(binding.key, false);
    });
    std::vector<uint32_t> expected;
    for (const Binding& binding : bindings) expected.push_back(binding.bits);
    EXPECT_EQ(held, expected);
    // The globals pointed into the application, so they must be empty after it is gone. Pad 0
    // itself still exists and only loses its state.
    EXPECT_EQ(GetSystemSeBank(), nullptr);
    EXPECT_EQ(GetPad(0)->GetState(), nullptr);
    EXPECT_EQ(GetTextSpritePool(), nullptr);
}

}  // namespace
