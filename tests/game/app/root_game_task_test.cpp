#include "game/app/root_game_task.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/core/utilities.h"
#include "game/app/game_commands.h"
#include "script/ui/menu_dwarf.h"
#include "script/vm/dwarf.h"
#include "tests/game/app/root_task_fixture.h"

namespace {

using root_task_fixture::RootTaskTest;
namespace id = game_window_id;

// Counts its updates: any Dwarf of the engine runs only when the engine's frame runs.
class CountingDwarf : public Dwarf {
  public:
    int32_t JobCode() const override { return 0x100; }
    bool Transient() const override { return false; }
    bool CoreOwned() const override { return false; }
    void OnStart() override {}
    bool OnUpdate() override {
        ++updates;
        return true;
    }
    void Finish() override {}
    int updates = 0;
};

// "push Step, n; set": the script records how far it got.
std::string SetStep(int n) {
    return "    push Step\n    push " + std::to_string(n) + "\n    set\n    drop\n";
}

int CoreInBottomLayer(TScreenCanvas& screen, TEngineCore& engine) {
    const auto* bottom = screen.Layers().GetLayer(0);
    return static_cast<int>(
        std::count(bottom->begin(), bottom->end(), static_cast<TGraphicObject*>(&engine)));
}

TEST_F(RootTaskTest, FirstFrameStartsTheScriptWhichRunsFromTheNextAndIsDrawnOnce) {
    RootGameTask& root = Start(SetStep(1));
    Frame();
    EXPECT_EQ(root.GetStep(), RootGameTask::kStepRunScript);
    EXPECT_EQ(root.GetPendingCommand(), -1);
    EXPECT_EQ(engine_.GetCore()->GetMenuDwarf()->GetDepth(), -255);
    EXPECT_EQ(Step(), 0);
    EXPECT_EQ(CoreInBottomLayer(screen_, engine_), 1);
    Frame();
    EXPECT_EQ(Step(), 1);
    EXPECT_EQ(CoreInBottomLayer(screen_, engine_), 1);
}

TEST_F(RootTaskTest, HookKeepsCode99AndIgnoresEveryOtherCode) {
    RootGameTask& root = Start("");
    Frames(2);
    const int32_t record[3] = {120, 7, 9};
    for (int32_t code : {0, 98, 100, 120}) EXPECT_EQ(root.OnScriptHook(code, 3, record), 0);
    EXPECT_EQ(root.GetPendingCommand(), -1);
    root.OnScriptHook(RootGameTask::kGameCommandHook, 3, record);
    EXPECT_EQ(root.GetPendingCommand(), 120);
    EXPECT_EQ(root.GetArgument(), 7);
    EXPECT_EQ(root.GetArgument2(), 9);
}

// 120 opens and feeds the date panel, 121 feeds and shows it: each is carried out in the frame the
// script issued it, and the script goes on in the next frame.
TEST_F(RootTaskTest, CommandIsCarriedOutInTheFrameTheScriptIssuedIt) {
    Openable(id::kDate);
    RootGameTask& root = Start(SetStep(1) + "    game 120\n" + SetStep(2) + "    game 121, 5\n" + SetStep(3));
    Frame();  // the new game resets the variables
    SetVariable(u"$Year", 1440);
    SetVariable(u"$Month", 4);
    SetVariable(u"$Day", 1);
    ASSERT_TRUE(FramesUntil([&] { return Window(id::kDate) != nullptr; }));
    EXPECT_EQ(root.GetPendingCommand(), -1);
    EXPECT_EQ(Step(), 1);
    EXPECT_EQ(Log(id::kDate).feeds, (std::vector<std::vector<int32_t>>{{1440, 4, 1}}));
    EXPECT_TRUE(Log(id::kDate).shows.empty());
    Frame();
    EXPECT_EQ(Step(), 2);
    ASSERT_TRUE(FramesUntil([&] { return !Log(id::kDate).shows.empty(); }));
    EXPECT_EQ(root.GetPendingCommand(), -1);
    EXPECT_EQ(Step(), 2);
    EXPECT_EQ(Log(id::kDate).feeds.size(), 2u);
    EXPECT_EQ(Log(id::kDate).shows, std::vector<int32_t>{5});
    Frame();
    EXPECT_EQ(Step(), 3);
}

// While a show waits for a window nobody opened, the script, its random numbers and the engine's
// Dwarfs all stand still; the engine is still drawn.
TEST_F(RootTaskTest, PendingCommandFreezesTheRandomSequenceAndTheDwarfs) {
    RootGameTask& root = Start("    game 121\n" + SetStep(1));
    ASSERT_TRUE(FramesUntil([&] { return root.GetPendingCommand() == 121; }));
    auto* dwarf = new CountingDwarf;
    engine_.GetCore()->AddDwarf(dwarf);
    TMt19937 expected;
    expected.Seed(7);
    engine_.GetCore()->GetRandom().Seed(7);
    Frames(5);
    EXPECT_EQ(dwarf->updates, 0);
    EXPECT_EQ(Step(), 0);
    EXPECT_EQ(CoreInBottomLayer(screen_, engine_), 1);
    EXPECT_EQ(engine_.GetCore()->GetRandom().Next(), expected.Next());

    // Once the command is gone, every frame draws one number and runs the Dwarfs.
    const int32_t none[3] = {102, 0, 0};
    root.OnScriptHook(RootGameTask::kGameCommandHook, 3, none);
    engine_.GetCore()->GetRandom().Seed(7);
    expected.Seed(7);
    Frames(3);
    EXPECT_GT(dwarf->updates, 0);
    EXPECT_EQ(Step(), 1);
    for (int i = 0; i < 3; ++i) expected.Next();
    EXPECT_EQ(engine_.GetCore()->GetRandom().Next(), expected.Next());
}

struct WaitCase {
    int32_t open;
    int32_t run;
    int32_t window;
    int waitStep;
};

// Every window whose input the script starts: the root task waits in the window's step, lets one
// frame pass first even when the window is idle at once, and then runs the script again.
TEST_F(RootTaskTest, WaitStepsLetOneFramePassThenEndWhenTheWindowIsIdle) {
    const WaitCase cases[] = {
        {160, 162, id::kSchedule, RootGameTask::kStepWaitSchedule},
        {170, 172, id::kMap, RootGameTask::kStepWaitMap},
        {180, 182, id::kShop, RootGameTask::kStepWaitShop},
        {200, 202, id::kEntry, RootGameTask::kStepWaitEntry},
        {115, 117, id::kOptions, RootGameTask::kStepWaitOptions},
        {250, 252, id::kAlbum, RootGameTask::kStepWaitAlbum},
        {220, 222, id::kSaveLoad, RootGameTask::kStepWaitSaveLoad},
    };
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.run);
        tasks_.KillAllAndClear();
        Frame();
        Openable(c.window);
        RootGameTask& root = Start("    game " + std::to_string(c.open) + "\n" + SetStep(1) + "    game " +
                                   std::to_string(c.run) + "\n" + SetStep(2));
        ASSERT_TRUE(FramesUntil([&] { return root.GetStep() == c.waitStep; }));
        EXPECT_EQ(Log(c.window).runs, 1);
        Window(c.window)->Decide(0);  // idle at once
        Frame();
        EXPECT_EQ(root.GetStep(), c.waitStep);
        Frame();
        EXPECT_EQ(root.GetStep(), RootGameTask::kStepRunScript);
        EXPECT_EQ(Step(), 1);
        EXPECT_TRUE(FramesUntil([&] { return Step() == 2; }, 2));
    }
}

// The room command menu's wait ends in the first frame its choice is 0 or more, busy or not.
TEST_F(RootTaskTest, CommandMenuWaitEndsAtOnceWithTheChoice) {
    Openable(id::kCommandMenu);
    RootGameTask& root = Start("    game 210\n    game 212\n" + SetStep(1));
    ASSERT_TRUE(FramesUntil([&] { return root.GetStep() == RootGameTask::kStepWaitCommandMenu; }));
    Frame();
    EXPECT_EQ(root.GetStep(), RootGameTask::kStepWaitCommandMenu);
    Window(id::kCommandMenu)->SetChoice(4);
    Frame();
    EXPECT_EQ(root.GetStep(), RootGameTask::kStepRunScript);
    EXPECT_EQ(Variable(u"$RoomMenuResult"), 4);
    EXPECT_TRUE(FramesUntil([&] { return Step() == 1; }, 2));
}

// 112 while the title menu fades in stays pending; once it runs, $SELECT is written only when the
// menu is idle, with the choice it holds then.
TEST_F(RootTaskTest, TitleMenuRunWaitsForTheFadeAndWritesSelectOnceIdle) {
    Openable(id::kTitleMenu, 4);
    RootGameTask& root = Start("    game 110\n    game 111, 320\n    game 112\n" + SetStep(1));
    ASSERT_TRUE(FramesUntil([&] { return root.GetPendingCommand() == 112; }));
    EXPECT_EQ(Log(id::kTitleMenu).shows, std::vector<int32_t>{320});
    ASSERT_FALSE(Window(id::kTitleMenu)->IsIdle());
    Frame();
    EXPECT_EQ(root.GetPendingCommand(), 112);
    EXPECT_EQ(root.GetStep(), RootGameTask::kStepRunScript);
    ASSERT_TRUE(FramesUntil([&] { return root.GetStep() == RootGameTask::kStepWaitTitleMenu; }, 4));
    EXPECT_EQ(root.GetPendingCommand(), -1);
    engine_.GetMemory()->SetInt(0, -2, -7);
    Window(id::kTitleMenu)->SetChoice(2);  // still in its input step
    Frames(3);
    EXPECT_EQ(root.GetStep(), RootGameTask::kStepWaitTitleMenu);
    EXPECT_EQ(engine_.GetMemory()->GetInt(0, -2), -7);
    Window(id::kTitleMenu)->Decide(5);
    Frame();
    EXPECT_EQ(root.GetStep(), RootGameTask::kStepRunScript);
    EXPECT_EQ(engine_.GetMemory()->GetInt(0, -2), 5);
    EXPECT_TRUE(FramesUntil([&] { return Step() == 1; }, 2));
}

}  // namespace
