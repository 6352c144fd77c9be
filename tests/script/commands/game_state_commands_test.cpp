/*
 * Assembles short scripts from raw opcodes and runs them on the engine one host frame at a time,
 * then checks what each command left behind in the core, the window, the variable memory or the
 * save folder. Start puts a script on thread 0, each RunFrame call moves it on, and the thread's
 * Position() tells how far it got. Several commands merely set a request that a later turn carries
 * out, so the number of RunFrame calls between two checks is part of what is tested. The later
 * tests write real save files and read them back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "script/state/save_files.h"
#include "script/ui/submenu_dwarf.h"
#include "script/vm/script_value.h"
#include "script/vm/variable_memory.h"
#include "tests/support/game_state_fixture.h"

using game_state_fixture::GameStateFixture;

namespace {

class GameStateCommandsTest : public GameStateFixture {
  protected:
    // Runs the commands (each a frame 06 ... 05) one turn each.
    void RunCommands(const ScriptCode& code) {
        // The work is done in the loop condition. RunFrame comes first, so the thread is looked at
        // only after a frame that returned true; when the script ends inside a frame, the loop
        // stops there. Otherwise it stops at the end of the code. There is no frame limit, so a
        // listing that jumps back or waits for input must not be run through here.
        Start(code);
        while (engine_.RunFrame(0) && !core_->GetThread(0)->Finished() &&
               core_->GetThread(0)->Position() < code.Here()) {
        }
    }
};

TEST_F(GameStateCommandsTest, SwitchesAndRegistersTakeTheirArguments) {
    struct Case {
        const char* name;
        ScriptCode code;
        std::function<bool(gCore&)> holds;
    };
    // Where a default could hide a command that does nothing, the case first drives the state the
    // other way: 1205 hides the cursor before 1204 shows it, and 1281 with 5 comes before 1281
    // with 0. The last case adds a save point (0x21) after 1305 with 2, to show that no snapshot
    // becomes pending there.
    const Case cases[] = {
        {"1204 cursor shown", ScriptCode().Command(0x1205, {}).Command(0x1204, {}),
         [](gCore& c) { return c.GetCursor(); }},
        {"1205 cursor hidden", ScriptCode().Command(0x1205, {}), [](gCore& c) { return !c.GetCursor(); }},
        {"1281 submenu on", ScriptCode().Command(0x1281, {5}), [](gCore& c) { return c.IsSubmenuEnabled(); }},
        {"1281 submenu off", ScriptCode().Command(0x1281, {5}).Command(0x1281, {0}),
         [](gCore& c) { return !c.IsSubmenuEnabled(); }},
        {"1302 load only", ScriptCode().Command(0x1302, {2}),
         [](gCore& c) { return c.GetRecordEnabled() == 2 && !c.IsRecordEnabled() && c.IsRecordAllowed(); }},
        {"1302 save and load", ScriptCode().Command(0x1302, {1}),
         [](gCore& c) { return c.IsRecordEnabled() && c.IsRecordAllowed(); }},
        {"1305 kind 1 only", ScriptCode().Command(0x1305, {1}),
         [](gCore& c) { return c.GetStockRequest() == 1; }},
        {"1305 none", ScriptCode().Command(0x1305, {2}).Op(0x21, 0),
         [](gCore& c) { return c.GetStockRequest() == 2 && !c.IsSnapshotPending(); }},
    };
    for (const Case& c : cases) {
        RunCommands(c.code);
        // A plain expectation, so one failing case is reported by name and the remaining ones
        // still run.
        EXPECT_TRUE(c.holds(*core_)) << c.name;
    }
}

TEST_F(GameStateCommandsTest, TitleGoesToTheCoreAndTheWindowCaption) {
    // The argument is a text, so the frame is written out op by op: 06 opens it, 02 carries the
    // text and 05 runs the command.
    RunCommands(ScriptCode().Op(0x06).Text(0x02, u"第一章").Op(0x05, 0x1202));
    EXPECT_EQ(core_->GetTitle(), u"第一章");
    EXPECT_EQ(window_.GetCaption(), u"第一章");
}

TEST_F(GameStateCommandsTest, PresentRequestsEndTheHeldHostFrame) {
    for (uint32_t code : {0x1206u, 0x1303u}) {
        // Held, with nothing else asking for the frame: only the command's request presents.
        const ScriptCode script =
            ScriptCode().Op(0x06).Op(0x06).Op(0x05, static_cast<int32_t>(code)).Op(0x06);
        Start(script, false);
        core_->SetHold(true);
        EXPECT_TRUE(engine_.RunFrame(0)) << std::hex << code;
        // The closing 06 is one byte long, so Here() - 1 is its offset: the frame ended after the
        // command had run and before that 06 was executed.
        EXPECT_EQ(core_->GetThread(0)->Position(), script.Here() - 1) << std::hex << code;
        // Without the request the held loop runs to the script's end.
        Start(ScriptCode().Op(0x06).Op(0x06).Op(0x05, 0x7777).Op(0x06), false);
        core_->SetHold(true);
        // The control case differs in the command code alone. With 0x7777 in its place the same
        // held script ends inside the call, which proves that the stop above came from the command
        // and not from one of the 06 ops.
        EXPECT_FALSE(engine_.RunFrame(0));
    }
}

TEST_F(GameStateCommandsTest, FrameFlagOffKeepsRunFromPresentingUntilItIsOnAgain) {
    // 1207 then three yields and the end: no frame is ever shown although every turn asks for one.
    game_state_fixture::Presenter* presenter =
        Start(ScriptCode().Command(0x1207, {}).Op(0x06).Op(0x06).Op(0x06));
    EXPECT_TRUE(engine_.RunFrame(0)) << "the 06 before 1207 is shown";
    EXPECT_FALSE(engine_.RunFrame(0)) << "the script ended without a frame";
    // Five updates in two calls: the second RunFrame kept taking turns instead of handing back a
    // frame for each 06.
    EXPECT_EQ(presenter->updates, 5);

    // 1208 turns it back on: the host frame after 1207 ends right after 1208.
    const ScriptCode code = ScriptCode().Command(0x1207, {}).Op(0x06).Command(0x1208, {});
    // Op appends to the object it is called on, so the extra 06 goes onto a copy. That keeps
    // code.Here() at the offset right after 1208, the position expected below.
    Start(ScriptCode(code).Op(0x06));
    EXPECT_TRUE(engine_.RunFrame(0));
    EXPECT_TRUE(engine_.RunFrame(0));
    EXPECT_EQ(core_->GetThread(0)->Position(), code.Here());
    EXPECT_TRUE(core_->GetFrameFlag());
}

TEST_F(GameStateCommandsTest, ExitEndsTheProgramWithoutAsking) {
    Start(ScriptCode().Command(0x1201, {}).Op(0x06).Op(0x07, 0));
    EXPECT_TRUE(engine_.RunFrame(0));
    EXPECT_TRUE(engine_.RunFrame(0)) << "the turn of 1201 ends as usual";
    // Taken before the last frame, so that the comparison afterwards shows that the thread took no
    // further step once the quit request was there.
    const int32_t position = core_->GetThread(0)->Position();
    EXPECT_FALSE(engine_.RunFrame(0)) << "the next turn ends the script engine";
    EXPECT_EQ(core_->GetThread(0)->Position(), position);
    EXPECT_TRUE(core_->IsQuitRequested());
    // Reports one failure for each box that was shown. With no boxes the body never runs and the
    // test passes.
    for (const auto& box : backend_->MessageBoxes()) ADD_FAILURE() << "asked: " << box.text.size();
}

TEST_F(GameStateCommandsTest, RestartReturnsToTheTitleAtTheNextTurnWithoutAsking) {
    const ScriptCode code = ScriptCode().Command(0x1203, {}).Op(0x06).Op(0x07, 0);
    Start(code);
    // 9 is a marker: it must outlive the turn in which 1203 runs and be back at 0 once the engine
    // has been reset.
    core_->SetResult(9);
    EXPECT_TRUE(engine_.RunFrame(0));
    EXPECT_TRUE(engine_.RunFrame(0));
    EXPECT_TRUE(core_->IsRestartRequested()) << "1203 ran";
    EXPECT_EQ(core_->GetResult(), 9) << "nothing happens before the next turn";
    EXPECT_TRUE(engine_.RunFrame(0)) << "the return to the title presents";
    EXPECT_FALSE(core_->IsRestartRequested());
    EXPECT_EQ(core_->GetResult(), 0) << "the engine was reset";
    // Position 1 is just past the one-byte 06 that opens the script.
    EXPECT_EQ(core_->GetThread(0)->Position(), 1) << "thread 0 started again and took its first step";
    EXPECT_TRUE(backend_->MessageBoxes().empty());
}

TEST_F(GameStateCommandsTest, SubmenuButtonTakesTwoToFourArguments) {
    struct Case {
        std::vector<int32_t> args;
        int32_t button, align, x, y;
    };
    // Each row gives the arguments and the button whose placement is then read. A missing x or y
    // counts as 0, so {2, 0x21, -3} gives button 2 the placement 0x21, -3, 0. With one or five
    // arguments the button number is zeroed too, so the result lands on button 0, whatever the
    // first argument was.
    const Case cases[] = {
        {{1, 0x12, 4, 5}, 1, 0x12, 4, 5}, {{2, 0x21, -3}, 2, 0x21, -3, 0},
        {{2, 0x22}, 2, 0x22, 0, 0},       {{1}, 0, 0, 0, 0},  // too few: all four 0
        {{1, 2, 3, 4, 5}, 0, 0, 0, 0},                        // too many: all four 0
    };
    for (const Case& c : cases) {
        // Button 0 is first given 0x44, 9, 9. Without that, the zeros expected for a wrong
        // argument count could not be told from a button nobody had touched.
        RunCommands(ScriptCode().Command(0x1282, {0, 0x44, 9, 9}).Command(0x1282, c.args));
        const SubmenuDwarf* submenu = core_->GetSubmenuDwarf();
        EXPECT_EQ(submenu->GetAlign(c.button), c.align) << c.args.size();
        EXPECT_EQ(submenu->GetX(c.button), c.x) << c.args.size();
        EXPECT_EQ(submenu->GetY(c.button), c.y) << c.args.size();
    }
    // A button outside 0-2 changes nothing.
    RunCommands(ScriptCode().Command(0x1282, {0, 0x44, 9, 9}).Command(0x1282, {3, 0x11, 1, 1}));
    // All three buttons are searched for 0x11, so a 3 that was clamped or wrapped onto a valid
    // button would be noticed.
    for (int32_t button = 0; button < 3; ++button) {
        EXPECT_NE(core_->GetSubmenuDwarf()->GetAlign(button), 0x11) << button;
    }
}

TEST_F(GameStateCommandsTest, RecordInfoKeepsTheVariablesThemselves) {
    gMemory* memory = engine_.GetMemory();
    // Op 0x42 names a string variable by its index. Both variables get their texts after the
    // command has run, which is what shows that the core holds on to the variables.
    RunCommands(ScriptCode().Op(0x06).Op(0x42, 0).Op(0x42, 1).Op(0x05, 0x1301));
    ASSERT_NE(core_->GetRecordInfo(1), nullptr);
    ASSERT_NE(core_->GetRecordInfo(2), nullptr);
    memory->SetString(0, 0, u"第三話");
    memory->SetString(0, 1, u"城下町");
    EXPECT_EQ(core_->GetRecordInfo(1)->GetString(), u"第三話") << "the variable, not a copy of it";
    EXPECT_EQ(core_->GetRecordInfo(2)->GetString(), u"城下町");

    // A new pair replaces the old; another number of arguments changes nothing.
    RunCommands(
        ScriptCode().Op(0x06).Op(0x42, 1).Op(0x42, 0).Op(0x05, 0x1301).Op(0x06).Op(0x42, 1).Op(0x05, 0x1301));
    // The second pair was given as variable 1, then variable 0, so info 1 now reads 夏 and info 2
    // reads 春. The one-argument call after it named variable 1 alone and must leave this order as
    // it is.
    memory->SetString(0, 0, u"春");
    memory->SetString(0, 1, u"夏");
    ASSERT_NE(core_->GetRecordInfo(1), nullptr);
    EXPECT_EQ(core_->GetRecordInfo(1)->GetString(), u"夏");
    EXPECT_EQ(core_->GetRecordInfo(2)->GetString(), u"春");
}

TEST_F(GameStateCommandsTest, TheSaveCommandScansTheSlotsFirstSoAScriptCanSaveOnItsOwn) {
    ASSERT_FALSE(core_->IsScanned());
    // Slots count from 0 and file names from 1: slot 2 becomes save03.sav. Slot 8 would be
    // save09.sav, but with a maximum of 8 the last slot is 7.
    RunCommands(ScriptCode().Command(0x1304, {2}).Command(0x1304, {8}));
    EXPECT_TRUE(core_->IsScanned());
    TMemoryStream file;
    ASSERT_TRUE(file.LoadFile(folder_.Win(u"save\\save03.sav")));
    TSaveSlotInfo info;
    EXPECT_TRUE(save_files::ReadSlotHeader(file, info));
    EXPECT_EQ(info.saveCounter, 1);
    EXPECT_FALSE(std::filesystem::exists(folder_.Host("save/save09.sav"))) << "beyond RecordMax 8";
}

TEST_F(GameStateCommandsTest, AScriptSavesAtItsSavePointAndALoadBringsBackOnlyTheGameVariables) {
    settings_->SetSaveVariablesOnly(true);
    const auto store = [](ScriptCode& code, uint8_t variable, int32_t value) {
        // Emits one assignment: the variable, the value, then 0x9A and 0x04. The same helper
        // serves the game area (0x40) and the common area (0x44).
        code.Op(variable, 0).Op(0x03, value).Op(0x9A).Op(0x04);
    };
    ScriptCode code;
    // 11 is stored before the save point and 99 after the save, so the value found after loading
    // tells which moment was saved.
    store(code, 0x40, 11);                                   // game integer 0
    code.Op(0x06).Op(0x42, 0).Op(0x42, 1).Op(0x05, 0x1301);  // record texts
    code.Op(0x21, 0);                                        // a save point
    code.Command(0x1304, {0});
    store(code, 0x40, 99);
    store(code, 0x44, 33);  // common integer 0
    // Offset of the click wait. Once the thread's position is past it, all the stores and the save
    // have run.
    const int32_t wait = code.Here();
    code.Command(0x1103, {});
    Start(code, true, 1);
    gMemory* memory = engine_.GetMemory();
    // Set before the first frame, so this is the text the variable holds at the save point.
    memory->SetString(0, 0, u"第一話");
    // Limited to 20 frames, so a script that never gets to the wait fails the assertion below
    // instead of hanging.
    for (int i = 0; i < 20 && core_->GetThread(0)->Position() <= wait; ++i) engine_.RunFrame(0);
    const int32_t position = core_->GetThread(0)->Position();
    ASSERT_GT(position, wait) << "the script waits for a click";

    ASSERT_EQ(memory->GetInt(0, 0), 99);
    // Changed after the save, so that the slot text and the loaded variable can each be told from
    // the current value.
    memory->SetString(0, 0, u"第二話");
    ASSERT_TRUE(core_->ScanSaveSlots());
    EXPECT_EQ(core_->GetSlotInfo(0).text1, u"第一話") << "the record text at save time";
    ASSERT_TRUE(core_->Load(0));
    EXPECT_EQ(memory->GetInt(0, 0), 11);
    EXPECT_EQ(memory->GetString(0, 0), u"第一話");
    EXPECT_EQ(memory->GetInt(1, 0), 33) << "the common area is not in a save";
    ASSERT_NE(core_->GetThread(0), nullptr);
    EXPECT_EQ(core_->GetThread(0)->Position(), position) << "the thread goes on where it was";
}

}  // namespace
