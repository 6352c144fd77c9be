/*
 * Plays the whole entry screen, names, daughter, father and summary, with scripted dialogs, keys
 * and pointer on a headless platform. A small assembled script supplies the variables the screen
 * reads its texts from and writes its answers to, so a test starts the engine first, then opens
 * the window and runs it. Results reach the script memory only after Yes on the summary, and the
 * engine's result number tells finishing (1) from giving up (0). The last test goes through the
 * root task's script commands instead of calling the window.
 */
#include "game/screens/entry_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/app/window.h"
#include "foundation/pictures/png_filter.h"
#include "game/app/root_game_task.h"
#include "game/screens/name_entry_dialog.h"
#include "game/ui/game_input.h"
#include "graphics/display/screen_canvas.h"
#include "graphics/resources/resource_manager.h"
#include "platform/headless/fake_clock.h"
#include "platform/headless/headless_backend.h"
#include "platform/time/clock.h"
#include "platform/window/window_system.h"
#include "script/engine/engine_core.h"
#include "script/engine/game_state_core.h"
#include "script/vm/variable_memory.h"
#include "sound_input/input/input_manager.h"
#include "sound_input/input/virtual_pad.h"
#include "sound_input/sound/sound_master.h"
#include "tests/support/headless_input_actions.h"
#include "tests/support/one_character_spd.h"
#include "tests/support/picture_fixtures.h"
#include "tests/support/temp_folder.h"
#include "tools/script_asm/assembler.h"

namespace {

namespace headless = platform::headless;
using headless::DialogAction;

// Keys bound on pad 0 as the game binds them.
constexpr uint8_t kUp = 200;
constexpr uint8_t kDown = 208;
constexpr uint8_t kLeft = 203;
constexpr uint8_t kRight = 205;
constexpr uint8_t kEnter = 28;
constexpr uint8_t kEscape = 1;

// Every piece of art is one 40 x 40 picture, so an item covers its place and that size.
constexpr int32_t kArtSize = 40;

// The nine results in the order they are written, and the script's texts.
constexpr std::string_view kResults =
    "str game $Name1\nstr game $Name2\nint game $Blood\nint game $BirthY\nint game $BirthM\n"
    "int game $BirthD\nint game $FBirthY\nint game $FBirthM\nint game $FBirthD\n";
// The script loops on presenting for ever, so it stays alive with its variables while the test
// drives the window.
constexpr std::string_view kTextsAndIdle =
    "str game RESOURCE_TEXT[10]\nlabel START\nidle:\n    sys.present\n    jmp @idle\n";

// Takes the list's time from the platform clock, which the fixture's fake clocks stand in for, so
// timed tasks do not depend on real time.
class TestTasks : public TTimedTaskList {
  public:
    uint32_t CurrentTime() override { return platform::TimeGetTime(); }
};

class EntryWindowTest : public testing::Test, public HeadlessInputActions<EntryWindowTest> {
  protected:
    // The input helper is a base class that calls back into this fixture, whose frame function is
    // protected.
    friend HeadlessInputActions<EntryWindowTest>;

    void SetUp() override {
        InstallEngineErrorTexts();
        resources_.AddFilter(std::make_unique<TPngFilter>());
        resources_.SetBaseFolder(folder_.Win());
        // One definition with 32 animations serves all nine files. Tests can therefore check
        // animation numbers and work out hit areas from an item's corner plus 40 pixels.
        const std::string file = OneCharacterSpd(u"box.png", kArtSize, kArtSize, 32);
        folder_.WriteHost("box.png", fixtures::GreyPng(kArtSize, kArtSize, 0xFF));
        for (const char* name :
             {"entry1", "entry2a", "entry2b", "entry3", "entry4", "entry5", "entry6", "w_dialg", "num3"})
            folder_.WriteHost(std::string("gd/sys/") + name + ".spd", file);
        ASSERT_EQ(window_.Create(nullptr, 0, 0), 0);
        window_.Show(platform::SW_SHOW);
        ASSERT_TRUE(input_.Attach(kProgramInstance, &window_, TInputManager::kModePolling, 2));
        TVirtualPad* pad = input_.GetPadDevice(0);
        ASSERT_NE(pad, nullptr);
        const uint8_t keys[] = {kUp, kDown, kLeft, kRight, kEnter, kEscape};
        // The six keys go to bindings 0, 4, 8, 12, 16 and 20 in the order of the array.
        for (int bit = 0; bit < 6; ++bit) pad->SetKeyBinding(bit * 4, keys[bit]);
        ASSERT_TRUE(screen_.SetSizeAndLayers(640, 480, 256));
        pad0_ = PadRef(&input_, 0);
        // This registers the address of a fixture member, so TearDown has to take it back before
        // the fixture goes away.
        RegisterPadRefs(&pad0_, nullptr);
    }
    void TearDown() override {
        // Tasks end first, while the engine, the pads and the screen they work with still exist.
        // The engine is checked because a test can stop before it has started one.
        tasks_.KillAllAndClear();
        RegisterPadRefs(nullptr, nullptr);
        if (engine_) engine_->Shutdown();
        input_.Detach();
    }

    // The engine on a script declaring `variables`, the texts the screen reads set.
    void StartEngine(std::string_view variables = kResults) {
        TAssembledScript out;
        std::string error;
        const std::string listing = std::string(variables) + std::string(kTextsAndIdle);
        ASSERT_TRUE(AssembleListing(listing, "entry_test.q8s", out, error)) << error;
        folder_.WriteHost("data/main.q8", out.Script);
        folder_.WriteHost("data/main.q8m", out.Memory);
        engine_ = std::make_unique<TEngineCore>();
        ASSERT_TRUE(engine_->Init(&window_, &screen_, &master_, &input_));
        memory_ = engine_->GetMemory();
        // Element 1 is the date format of the summary, 2 and 8 are texts of the name dialog, and 5
        // labels its cancel button.
        const char16_t* texts[] = {u"やめますか", u"%d年%d月%d日", u"名前", u"姓", u"決定", u"取消", u"",
                                   u"",           u"全角で"};
        for (int32_t i = 0; i < 9; ++i) memory_->SetString(u"RESOURCE_TEXT", i, texts[i]);
    }

    // Opened, shown and running with the pointer resting on nothing; the dialog's script is queued.
    EntryWindow& Run(std::vector<DialogAction> dialog) {
        // Set before the window opens, so that no item takes the cursor from the keys.
        PointAt(630, 470);
        auto owned = std::make_unique<EntryWindow>();
        // Kept before ownership moves to the task list; the pointer is good only as long as the
        // list holds the window.
        window85_ = owned.get();
        EXPECT_EQ(tasks_.AddStart(EntryWindow::kTaskId, std::move(owned), 0), EntryWindow::kTaskId);
        EXPECT_TRUE(window85_->RequestShow(0));
        Frames(12);
        EXPECT_TRUE(window85_->IsIdle());
        // The dialog answers from this queue, so its actions must be there before the run request
        // leads to it.
        backend_->QueueDialogScript(std::move(dialog));
        EXPECT_TRUE(window85_->RequestRun());
        Frames(4);
        return *window85_;
    }
    static std::vector<DialogAction> Names(std::u16string first, std::u16string second) {
        return {DialogAction::SetText(NameEntryDialog::kName1Edit, std::move(first)),
                DialogAction::SetText(NameEntryDialog::kName2Edit, std::move(second)),
                DialogAction::Click(platform::IDOK)};
    }
    // The names accepted, then frames until the daughter's month field takes input.
    EntryWindow& RunToDaughter() {
        EntryWindow& w = Run(Names(u"マリー", u"アン"));
        Frames(3);
        EXPECT_EQ(w.GetStep(), EntryWindow::kStepDaughter);
        EXPECT_EQ(w.GetField(), 0);
        return w;
    }
    // Keys tapped in order, each a press frame and a release frame; the page changes get frames
    // to settle.
    void Keys(std::initializer_list<uint8_t> keys) {
        for (uint8_t key : keys) Tap(key);
        Frames(3);
    }

    // Input is polled first so that the tasks see this frame's keys, and the layers are emptied so
    // that only this frame's sprites are in them.
    void Frame() {
        input_.Poll();
        screen_.Layers().ClearAll();
        tasks_.RunFrame();
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) Frame();
    }
    int32_t Result() { return engine_->GetCore()->GetResult(); }

    // The clocks and the headless platform come first because members are destroyed in reverse
    // order, so they outlast everything that uses them.
    headless::ScopedFakeClocks clocks_{100000};
    headless::ScopedHeadless backend_;
    TempFolder folder_;
    TResourceManager resources_;
    TWindow window_{u"EntryWindowTest"};
    TInputManager input_;
    TSoundMaster master_;
    TScreenCanvas screen_;
    std::unique_ptr<TEngineCore> engine_;
    gMemory* memory_ = nullptr;
    PadRef pad0_;
    TestTasks tasks_;
    // Not owned; the task list deletes the window when its task ends.
    EntryWindow* window85_ = nullptr;
};

TEST_F(EntryWindowTest, BirthMonthDecidesTheBirthYearAndBackFromTheDayResetsIt) {
    StartEngine();
    EntryWindow& w = RunToDaughter();
    EXPECT_EQ(w.GetBirthMonth(), 4);
    EXPECT_EQ(w.GetBirthYear(), 1430);
    const struct {
        uint8_t key;
        int32_t month;
        int32_t year;
    } steps[] = {{kDown, 3, 1431}, {kDown, 2, 1431}, {kDown, 1, 1431}, {kDown, 12, 1430},
                 {kUp, 1, 1431},   {kUp, 2, 1431},   {kUp, 3, 1431},   {kUp, 4, 1430}};
    // January to March belong to 1431, April and December to 1430. Stepping down from January
    // wraps to December and so also takes the year back by one.
    for (const auto& s : steps) {
        Tap(s.key);
        EXPECT_EQ(w.GetBirthMonth(), s.month);
        EXPECT_EQ(w.GetBirthYear(), s.year);
    }
    // April has 30 days: the day wraps both ways; back to the month puts it to 1.
    Keys({kEnter});
    EXPECT_EQ(w.GetField(), 1);
    Keys({kDown});
    EXPECT_EQ(w.GetBirthDay(), 30);
    // From 30 the first press wraps to 1, the next two give 2 and 3.
    Keys({kUp, kUp, kUp});
    EXPECT_EQ(w.GetBirthDay(), 3);
    Keys({kEscape});
    EXPECT_EQ(w.GetField(), 0);
    EXPECT_EQ(w.GetBirthDay(), 1);
}

TEST_F(EntryWindowTest, FatherAgeFieldsWrapAndFebruaryFollowsTheLeapRule) {
    // Century years are leap years only when divisible by 400, so 1400 has 28 days and 1600 has
    // 29. The daughter's function takes no year: neither 1430 nor 1431 is a leap year.
    EXPECT_EQ(EntryWindow::FatherMonthDays(1420, 2), 29);
    EXPECT_EQ(EntryWindow::FatherMonthDays(1421, 2), 28);
    EXPECT_EQ(EntryWindow::FatherMonthDays(1400, 2), 28);
    EXPECT_EQ(EntryWindow::FatherMonthDays(1600, 2), 29);
    EXPECT_EQ(EntryWindow::DaughterMonthDays(2), 28);

    StartEngine();
    EntryWindow& w = RunToDaughter();
    Keys({kEnter, kEnter, kEnter, kEnter});  // month, day, blood type, next
    ASSERT_EQ(w.GetStep(), EntryWindow::kStepFather);
    EXPECT_EQ(w.GetField(), 0);
    EXPECT_EQ(w.GetFatherAge(), 20);
    // The birth year is 1440 minus the age, and so the age also decides how long February is.
    EXPECT_EQ(w.GetFatherYear(), 1420);
    // February of 1420 has 29 days.
    Keys({kEnter, kEnter, kUp, kEnter, kDown});  // tens, units, month 2, day 1 down
    EXPECT_EQ(w.GetFatherMonth(), 2);
    EXPECT_EQ(w.GetFatherDay(), 29);

    // Going back from the month skips the units and lands on the tens, field 0.
    Keys({kEscape, kEscape});  // day (back to 1) and month: back to the tens
    EXPECT_EQ(w.GetFatherDay(), 1);
    ASSERT_EQ(w.GetField(), 0);
    const struct {
        uint8_t key;
        int32_t age;
    } steps[] = {
        {kDown, 90}, {kUp, 20}, {kEnter, 20}, {kDown, 29},   {kUp, 20},   {kUp, 21}, {kUp, 22},
        {kUp, 23},   {kUp, 24}, {kUp, 25},    {kEscape, 25}, {kDown, 95}, {kUp, 25},
    };
    // The tens run from 2 to 9 and wrap without touching the units: 20 down gives 90, 25 down
    // gives 95. The units wrap within their ten, so 20 down gives 29 and not 19.
    for (const auto& s : steps) {
        Tap(s.key);
        EXPECT_EQ(w.GetFatherAge(), s.age);
        EXPECT_EQ(w.GetFatherYear(), 1440 - s.age);
    }
}

TEST_F(EntryWindowTest, YesOnTheSummaryWritesTheNineResultsAndResultOne) {
    StartEngine();
    EntryWindow& w = RunToDaughter();
    ASSERT_FALSE(backend_->DialogRuns().empty());
    EXPECT_EQ(backend_->DialogRuns()[0].caption, u"Tessaly");
    EXPECT_EQ(backend_->LastControlText(NameEntryDialog::kText1Static), u"名前");
    EXPECT_EQ(backend_->LastControlText(NameEntryDialog::kText3Static), u"全角で");
    EXPECT_EQ(backend_->LastControlText(platform::IDCANCEL), u"取消");

    Keys({kDown, kEnter, kUp, kEnter, kRight, kEnter, kEnter});  // March 2, blood B, next
    ASSERT_EQ(w.GetStep(), EntryWindow::kStepFather);
    // The tens go from 20 to 30 and the units to 31, which makes the year 1409. That is no leap
    // year, so one step down from February 1 wraps to 28.
    Keys({kUp, kEnter, kUp, kEnter, kUp, kEnter, kDown, kEnter, kEnter});  // 31, February 28, next
    ASSERT_EQ(w.GetStep(), EntryWindow::kStepSummary);
    EXPECT_EQ(w.GetSummaryText(0), u"１４３１年３月２日");
    EXPECT_EQ(w.GetSummaryText(1), u"Ｂ");
    EXPECT_EQ(w.GetSummaryText(2), u"１４０９年２月２８日");
    EXPECT_EQ(w.GetSummaryText(3), u"３１");
    EXPECT_EQ(Result(), 0);
    // Enter alone would not confirm: the cursor has to be moved to Yes first.
    Keys({kLeft, kEnter});  // Yes

    EXPECT_TRUE(w.IsIdle());
    EXPECT_EQ(Result(), 1);
    EXPECT_EQ(memory_->GetString(u"$Name1", 0), u"マリー");
    EXPECT_EQ(memory_->GetString(u"$Name2", 0), u"アン");
    // Blood types are stored by position from 0, so B is 1.
    const struct {
        const char16_t* name;
        int32_t value;
    } written[] = {{u"$Blood", 1},      {u"$BirthY", 1431}, {u"$BirthM", 3},  {u"$BirthD", 2},
                   {u"$FBirthY", 1409}, {u"$FBirthM", 2},   {u"$FBirthD", 28}};
    for (const auto& v : written) EXPECT_EQ(memory_->GetInt(v.name, 0), v.value) << "variable";
}

TEST_F(EntryWindowTest, WritingStopsAtTheFirstVariableTheScriptLacks) {
    // The month is missing from this list. It would be written after the year, so the names, the
    // blood type and the year arrive and the rest keeps 0, yet the screen still reports 1.
    StartEngine(
        "str game $Name1\nstr game $Name2\nint game $Blood\nint game $BirthY\n"
        "int game $BirthD\nint game $FBirthY\nint game $FBirthM\nint game $FBirthD\n");
    EntryWindow& w = RunToDaughter();
    Keys({kEnter, kEnter, kEnter, kEnter});
    // Tens, units, month, day and next, all left at their defaults.
    Keys({kEnter, kEnter, kEnter, kEnter, kEnter});
    ASSERT_EQ(w.GetStep(), EntryWindow::kStepSummary);
    Keys({kLeft, kEnter});
    EXPECT_EQ(Result(), 1);
    EXPECT_EQ(memory_->GetString(u"$Name1", 0), u"マリー");
    EXPECT_EQ(memory_->GetInt(u"$BirthY", 0), 1430);
    for (const char16_t* after : {u"$BirthD", u"$FBirthY", u"$FBirthM", u"$FBirthD"})
        EXPECT_EQ(memory_->GetInt(after, 0), 0);
}

TEST_F(EntryWindowTest, QuittingAtTheNamesGivesResultZeroAndWritesNothingElse) {
    StartEngine();
    // Values the screen would not produce by itself, so that a stray write is noticed. The 7
    // likewise shows that the 0 read at the end was really set.
    memory_->SetString(u"$Name1", u"まえ");
    memory_->SetInt(u"$Blood", 3);
    memory_->SetInt(u"$BirthY", 1500);
    engine_->GetCore()->SetResult(7);
    EntryWindow& w = Run({DialogAction::SetText(NameEntryDialog::kName1Edit, u"マリー"),
                          DialogAction::Click(platform::IDCANCEL)});
    // The question comes up with No under the cursor; the dialog at (320, 168) has No at (336, 244).
    PointAt(346, 254);
    Frames(3);
    ASSERT_TRUE(w.IsQuitDialogShown());
    EXPECT_EQ(w.GetStep(), EntryWindow::kStepNames);
    EXPECT_EQ(w.GetCursor(), 1);
    EXPECT_EQ(w.GetQuitGroup().Items()[5].GetAnimation(), 6);
    EXPECT_EQ(w.GetQuitGroup().Items()[4].GetAnimation(), 3);
    // Off the buttons the cursor becomes -1, and Left must still find Yes from there.
    PointAt(630, 470);
    Frame();
    EXPECT_EQ(w.GetCursor(), -1);
    Keys({kLeft, kEnter});  // Yes: give up
    EXPECT_FALSE(w.IsQuitDialogShown());
    EXPECT_TRUE(w.IsIdle());
    EXPECT_EQ(Result(), 0);
    EXPECT_EQ(w.GetName1(), u"");
    EXPECT_EQ(memory_->GetString(u"$Name1", 0), u"まえ");
    EXPECT_EQ(memory_->GetString(u"$Name2", 0), u"");
    EXPECT_EQ(memory_->GetInt(u"$Blood", 0), 3);
    EXPECT_EQ(memory_->GetInt(u"$BirthY", 0), 1500);
    EXPECT_EQ(memory_->GetInt(u"$FBirthD", 0), 0);
}

TEST_F(EntryWindowTest, SummaryTextsTakeTheScriptsDateFormatWholeAndSafely) {
    StartEngine();
    const std::u16string tail(60, u'の');
    const struct {
        std::u16string format;
        std::u16string daughter;
        std::u16string father;
    } cases[] = {
        // Longer than any fixed buffer would hold.
        {u"%d年%d月%d日" + tail, u"１４３０年４月１日" + tail, u"１４２０年１月１日" + tail},
        // A text conversion and more conversions than values.
        {u"%s年%d月%d日%s%d", u"１４３０年４月１日", u"１４２０年１月１日"},
    };
    bool first = true;
    for (const auto& c : cases) {
        // Set before the run, because the summary builds its texts from the format when it is
        // reached.
        memory_->SetString(u"RESOURCE_TEXT", 1, c.format);
        if (first) {
            RunToDaughter();
            first = false;
        } else {
            // The second round reuses the window, idle after its first run, so it needs new dialog
            // actions and another run request. The 7 frames equal the 4 and 3 that the helpers
            // spend on the first round.
            backend_->QueueDialogScript(Names(u"マリー", u"アン"));
            ASSERT_TRUE(window85_->RequestRun());
            Frames(7);
        }
        EntryWindow& w = *window85_;
        Keys({kEnter, kEnter, kEnter, kEnter});
        Keys({kEnter, kEnter, kEnter, kEnter, kEnter});
        ASSERT_EQ(w.GetStep(), EntryWindow::kStepSummary);
        EXPECT_EQ(w.GetSummaryText(0), c.daughter);
        EXPECT_EQ(w.GetSummaryText(2), c.father);
        EXPECT_EQ(w.GetSummaryText(3), u"２０");
        Keys({kLeft, kEnter});
        ASSERT_TRUE(w.IsIdle());
    }
}

TEST_F(EntryWindowTest, ADayPastTheLaterChosenMonthIsClampedBeforeItIsWritten) {
    StartEngine();
    EntryWindow& w = RunToDaughter();
    // In March, one step down from day 1 wraps to 31, a day that April lacks.
    Keys({kDown, kEnter, kDown, kEnter});  // March 31, on to the blood type
    ASSERT_EQ(w.GetBirthDay(), 30 + 1);
    ASSERT_EQ(w.GetField(), 2);
    // Going back by key would reset the day to 1; clicking the month keeps the 31, which is what
    // this test needs.
    Click(305, 185);  // the month, chosen directly
    ASSERT_EQ(w.GetField(), 0);
    // Moved off the field so that the pointer does not interfere with the key that follows.
    PointAt(630, 470);
    Keys({kUp});  // April has 30 days
    EXPECT_EQ(w.GetBirthMonth(), 4);
    EXPECT_EQ(w.GetBirthDay(), 30);
    // The rest straight on to the summary (the month field goes on to the day field).
    Keys({kEnter, kEnter, kEnter, kEnter});
    Keys({kEnter, kEnter, kEnter, kEnter, kEnter});
    ASSERT_EQ(w.GetStep(), EntryWindow::kStepSummary);
    Keys({kLeft, kEnter});
    // The script receives the day as shortened, not the 31 chosen first.
    EXPECT_EQ(memory_->GetInt(u"$BirthM", 0), 4);
    EXPECT_EQ(memory_->GetInt(u"$BirthD", 0), 30);
}

TEST_F(EntryWindowTest, PointerWorksTheSpinnerTheBloodTypesAndTheNextButton) {
    StartEngine();
    EntryWindow& w = RunToDaughter();
    // The month's spinner covers (316, 131)-(356, 171): the upper half adds, the lower subtracts.
    Click(326, 140);
    EXPECT_EQ(w.GetBirthMonth(), 5);
    EXPECT_EQ(w.GetCursor(), 1);
    Click(326, 160);
    Click(326, 160);
    EXPECT_EQ(w.GetBirthMonth(), 3);
    EXPECT_EQ(w.GetCursor(), 2);
    // The blood-type row, chosen directly; the pointer over the fourth mark picks AB.
    Click(200, 300);
    ASSERT_EQ(w.GetField(), 2);
    // No click is needed here: within the chosen row, resting on a mark selects it, and the fourth
    // mark is number 3.
    PointAt(440, 330);
    Frame();
    EXPECT_EQ(w.GetBlood(), 3);
    // Next: the first press leaves the blood type, the second turns the page.
    Click(470, 420);
    EXPECT_EQ(w.GetField(), 3);
    EXPECT_EQ(w.GetNavCursor(), 1);
    Click(470, 420);
    Frames(3);
    EXPECT_EQ(w.GetStep(), EntryWindow::kStepFather);
    // The month set by the spinner moved the year just as the keys do: March means 1431.
    EXPECT_EQ(w.GetBirthYear(), 1431);
}

TEST_F(EntryWindowTest, HideIsRefusedWhileRunningAndEndsTheWindowWhenIdle) {
    StartEngine();
    EntryWindow& w = RunToDaughter();
    EXPECT_FALSE(w.RequestHide(true));
    EXPECT_FALSE(w.RequestRun());
    // Back to the names (the dialog again, cancelled), then Yes on the question.
    backend_->QueueDialogScript({DialogAction::Click(platform::IDCANCEL)});
    // Escape on the first field of the daughter's page returns to the names, which opens the
    // dialog again and uses up the actions queued above.
    Keys({kEscape});
    Frames(3);
    ASSERT_TRUE(w.IsQuitDialogShown());
    Keys({kLeft, kEnter});
    ASSERT_TRUE(w.IsIdle());
    EXPECT_TRUE(w.RequestHide(true));
    // Enough frames for the window to go away and for the list to drop its task.
    Frames(12);
    EXPECT_EQ(tasks_.Find(EntryWindow::kTaskId), nullptr);
}

TEST_F(EntryWindowTest, RootTaskWaitsForTheScreenThroughItsCommands) {
    StartEngine();
    PointAt(630, 470);
    auto owned = std::make_unique<RootGameTask>();
    RootGameTask& root = *owned;
    // The root task creates its windows through factories, so the entry window must be registered
    // before command 200 asks for it.
    root.SetWindowFactory(EntryWindow::kTaskId, [](int32_t) { return std::make_unique<EntryWindow>(); });
    ASSERT_EQ(tasks_.Add(RootGameTask::kTaskId, std::move(owned), 0), RootGameTask::kTaskId);
    Frame();
    // Works in two stages: the hook stores the record, then dispatching tries to carry it out.
    // False means that the window refused and the command stays pending.
    const auto command = [&](int32_t code) {
        const int32_t record[3] = {code, 0, 0};
        root.OnScriptHook(RootGameTask::kGameCommandHook, 3, record);
        return root.DispatchGameCommand();
    };
    EXPECT_TRUE(command(200));
    auto* w = dynamic_cast<EntryWindow*>(tasks_.Find(EntryWindow::kTaskId));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(command(201));
    EXPECT_FALSE(command(202));  // still fading in
    Frames(12);
    backend_->QueueDialogScript({DialogAction::Click(platform::IDCANCEL)});
    // No new record is passed: the pending 202 is tried again and succeeds now that the window is
    // idle.
    EXPECT_TRUE(root.DispatchGameCommand());
    EXPECT_EQ(root.GetStep(), RootGameTask::kStepWaitEntry);
    Frames(6);
    ASSERT_TRUE(w->IsQuitDialogShown());
    // The quit question is part of the screen's run, so the root task goes on waiting until it is
    // answered.
    EXPECT_EQ(root.GetStep(), RootGameTask::kStepWaitEntry);
    Keys({kLeft, kEnter});
    EXPECT_TRUE(w->IsIdle());
    EXPECT_EQ(root.GetStep(), 1);
    EXPECT_EQ(Result(), 0);
    // Hides the window and ends its task, which is gone within the following 12 frames.
    EXPECT_TRUE(command(203));
    Frames(12);
    EXPECT_EQ(tasks_.Find(EntryWindow::kTaskId), nullptr);
}

}  // namespace
