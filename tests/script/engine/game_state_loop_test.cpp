#include "script/engine/game_state_core.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/pictures/file_manager.h"
#include "graphics/display/layer_container.h"
#include "graphics/pixels/bitmap32.h"
#include "platform/headless/fake_clock.h"
#include "platform/headless/headless_backend.h"
#include "script/engine/dwarf.h"
#include "script/engine/engine_core.h"
#include "script/vm/script_bank.h"
#include "script/vm/script_thread.h"
#include "sound_input/sound/sound_master.h"
#include "tests/support/temp_folder.h"
#include "tools/script_data/script_data_writer.h"

namespace headless = platform::headless;

namespace {

// A compiled script whose label "START" is its first code byte.
std::string Script(const ScriptCode& code, int32_t readMarks = 0) {
    CompiledScript script;
    script.readMarks = readMarks;
    script.labels = {{0, u"START"}};
    script.code = code;
    return WriteCompiledScript(script);
}

// Yields at every step, for ever.
ScriptCode YieldLoop() {
    return ScriptCode().Op(0x06).Op(0x07, 0);
}

// What the test Dwarfs did; outlives the engine, which deletes them.
struct Probe {
    int updates = 0;
    int deleted = 0;
};

class TestDwarf : public Dwarf {
  public:
    // life: updates until it finishes (0: never); presentAt: the update from which it asks for a
    // present (0: never).
    TestDwarf(Probe& probe, int life, int presentAt, bool blocks)
        : probe_(probe), life_(life), presentAt_(presentAt) {
        blocksThread_ = blocks;
    }
    ~TestDwarf() override { ++probe_.deleted; }
    int32_t JobCode() const override { return 0x100; }
    bool Transient() const override { return false; }
    bool CoreOwned() const override { return false; }
    void OnStart() override {}
    bool OnUpdate() override {
        ++probe_.updates;
        if (onUpdate) onUpdate();
        if (presentAt_ > 0 && probe_.updates >= presentAt_) GetEngineCore()->GetCore()->RequestPresent();
        if (life_ > 0 && probe_.updates >= life_) Finish();
        return true;
    }
    void Finish() override { finished_ = true; }

    std::function<void()> onUpdate;

  private:
    Probe& probe_;
    int life_;
    int presentAt_;
};

class CountingCore : public gCore {
  public:
    void TakeSnapshot() override { ++snapshots; }
    int snapshots = 0;
};

class LoopEngine : public TEngineCore {
  public:
    std::unique_ptr<gCore> NewGCore() override { return std::make_unique<CountingCore>(); }
};

class GameStateLoopTest : public testing::Test {
  protected:
    void SetUp() override {
        files_.SetBaseFolder(folder_.Win());
        folder_.WriteHost("data/main.q8m", EmptyMemoryDefinition());
        folder_.WriteHost("data/main.q8", Script(YieldLoop()));
        ASSERT_TRUE(engine_.Init(nullptr, nullptr, &master_, nullptr));
        core_ = static_cast<CountingCore*>(engine_.GetCore());
    }
    void Start(const ScriptCode& code, int32_t readMarks = 0) {
        folder_.WriteHost("data/main.q8", Script(code, readMarks));
        engine_.ResetAll();
        ASSERT_TRUE(engine_.StartScript());
    }
    // A Dwarf that asks for a present at every update and never ends.
    TestDwarf* AddPresenter(Probe& probe) {
        auto* dwarf = new TestDwarf(probe, 0, 1, false);
        core_->AddDwarf(dwarf);
        return dwarf;
    }

    // Probes outlive the engine, which deletes the Dwarfs that write to them.
    Probe& NewProbe() { return probes_.emplace_back(); }

    std::deque<Probe> probes_;
    Probe& probe_ = NewProbe();
    headless::ScopedFakeClocks clocks_{100000};
    headless::ScopedHeadless backend_;
    TempFolder folder_;
    TFileManager files_;
    TSoundMaster master_;
    LoopEngine engine_;
    CountingCore* core_ = nullptr;
};

TEST_F(GameStateLoopTest, SelectThreadGoesRoundRobinAndStoresEverySlotIndex) {
    for (int32_t slot : {0, 5, 200}) ASSERT_TRUE(core_->CreateThread(slot, u"data\\main.q8", u"START", 0));
    EXPECT_EQ(core_->GetThreadCount(), 3);
    EXPECT_EQ(core_->SelectThread(5), 5);
    for (int32_t expected : {200, 0, 5}) {
        EXPECT_EQ(core_->SelectThread(-1), expected);
        EXPECT_EQ(core_->GetThreadNo(), expected);
    }
    // An empty slot is stored like any other; the round robin goes on from it.
    EXPECT_EQ(core_->SelectThread(3), 3);
    EXPECT_EQ(core_->GetThreadNo(), 3);
    EXPECT_EQ(core_->GetCurrentThread(), nullptr);
    EXPECT_EQ(core_->SelectThread(-1), 5);
    // No slot holds an index outside 0-255: the selection stays.
    for (int32_t refused : {-2, 256, 100000}) {
        EXPECT_EQ(core_->SelectThread(refused), 5) << refused;
        EXPECT_EQ(core_->GetThreadNo(), 5) << refused;
        EXPECT_EQ(core_->GetThread(refused), nullptr) << refused;
    }
    EXPECT_EQ(core_->GetCurrentThread(), core_->GetThread(5));
    EXPECT_EQ(core_->GetThread(5)->No(), 5);

    // Refused creations: outside the slots, a taken slot, a script that cannot be opened.
    EXPECT_FALSE(core_->CreateThread(-1, u"data\\main.q8", u"START", 0));
    EXPECT_FALSE(core_->CreateThread(256, u"data\\main.q8", u"START", 0));
    EXPECT_FALSE(core_->CreateThread(5, u"data\\main.q8", u"START", 0));
    EXPECT_FALSE(core_->CreateThread(6, u"data\\absent.q8", u"START", 0));
    for (int32_t slot : {0, 200, 200, -1, 256}) core_->KillThread(slot);
    EXPECT_EQ(core_->GetThreadCount(), 1);

    // With only thread 7 the selection stays and the answer is the last candidate.
    core_->Reset();
    EXPECT_EQ(core_->GetThreadCount(), 0);
    ASSERT_TRUE(core_->CreateThread(7, u"data\\main.q8", u"START", 0));
    EXPECT_EQ(core_->SelectThread(7), 7);
    EXPECT_EQ(core_->SelectThread(-1), 6);
    EXPECT_EQ(core_->GetThreadNo(), 7);
}

TEST_F(GameStateLoopTest, PlayTimeCountsTheGameClockAndSuspensionAddsNothing) {
    ASSERT_TRUE(engine_.StartScript());
    AddPresenter(probe_);
    ASSERT_TRUE(engine_.RunFrame(0));
    EXPECT_EQ(core_->GetPlayTime(), 10) << "the first frame after a reset counts 10";

    clocks_.ticks.Advance(5000);
    ASSERT_TRUE(engine_.RunFrame(0));
    core_->Suspend(gCore::kReasonApplication);
    clocks_.ticks.Advance(60000);
    EXPECT_TRUE(engine_.RunFrame(0)) << "a suspended core presents";
    core_->Resume(gCore::kReasonApplication);
    ASSERT_TRUE(engine_.RunFrame(0));
    EXPECT_EQ(core_->GetPlayTime(), 10) << "a minute of suspension adds nothing";
    clocks_.ticks.Advance(5000);
    ASSERT_TRUE(engine_.RunFrame(0));
    EXPECT_EQ(core_->GetPlayTime(), 20);
}

TEST_F(GameStateLoopTest, ExitEndsTheNextRunAlsoWithHold) {
    for (bool hold : {false, true}) {
        Start(YieldLoop());
        Probe& probe = NewProbe();
        AddPresenter(probe);
        ASSERT_TRUE(engine_.RunFrame(0));
        const int32_t position = core_->GetCurrentThread()->Position();
        core_->SetHold(hold);
        core_->Exit(false);
        EXPECT_FALSE(engine_.RunFrame(0)) << hold;
        EXPECT_EQ(probe.updates, 1) << "nothing ran after Exit";
        EXPECT_EQ(core_->GetCurrentThread()->Position(), position);
    }
}

TEST_F(GameStateLoopTest, RunPresentsOnScreenChangeUnlessHeldAndNeverWithoutFrameFlag) {
    TBitmap32 canvas;
    TScreenLayers screen(canvas);
    screen.RequestFullRedraw();
    struct Case {
        bool hold;
        bool frameFlag;
        bool answer;
        int turns;  // passes of the frame loop (Dwarf updates)
    };
    const Case cases[] = {
        {false, true, true, 1},    // the changed screen is shown at once
        {true, true, true, 3},     // held: the script goes on until a present is asked for
        {false, false, false, 5},  // no frame flag: never shown; the script ends after five yields
    };
    for (const Case& c : cases) {
        Start(ScriptCode().Op(0x06).Op(0x06).Op(0x06).Op(0x06).Op(0x06));
        Probe& probe = NewProbe();
        core_->AddDwarf(new TestDwarf(probe, 0, 3, false));
        core_->SetHold(c.hold);
        core_->SetFrameFlag(c.frameFlag);
        EXPECT_EQ(engine_.RunFrame(0), c.answer) << c.hold << c.frameFlag;
        EXPECT_EQ(probe.updates, c.turns) << c.hold << c.frameFlag;
    }
}

TEST_F(GameStateLoopTest, ReturnToTitleTakesTheNewStartsSnapshot) {
    // A save made right after the return must hold the title, not the game that was left.
    ASSERT_TRUE(engine_.StartScript());
    const int atStart = core_->snapshots;
    core_->ReturnToTitle(false);
    EXPECT_EQ(core_->snapshots, atStart + 1);
    // The restart request of the script goes the same way at the next turn.
    AddPresenter(probe_);
    core_->RequestRestart();
    ASSERT_TRUE(engine_.RunFrame(0));
    EXPECT_EQ(core_->snapshots, atStart + 2);
}

TEST_F(GameStateLoopTest, FinishedDwarfIsUnlinkedInTheSameWalkAndAddedOnesRunInIt) {
    ASSERT_TRUE(engine_.StartScript());
    // The message-window buttons are listed from the start.
    const size_t buttons = core_->GetDwarfList()->Count();
    Probe& once = NewProbe();
    Probe& adder = NewProbe();
    Probe& added = NewProbe();
    core_->AddDwarf(new TestDwarf(once, 1, 0, true));
    auto* parent = new TestDwarf(adder, 0, 0, false);
    parent->onUpdate = [&] {
        if (adder.updates == 1) core_->AddDwarf(new TestDwarf(added, 0, 1, false));
    };
    core_->AddDwarf(parent);
    ASSERT_TRUE(engine_.RunFrame(0));
    EXPECT_EQ(once.updates, 1);
    EXPECT_EQ(once.deleted, 1) << "unlinked and deleted in the walk in which it finished";
    EXPECT_EQ(added.updates, 1) << "added during the walk, run in it";
    EXPECT_EQ(core_->GetDwarfList()->Count(), buttons + 2);
    ASSERT_TRUE(engine_.RunFrame(0));
    EXPECT_EQ(once.updates, 1);
    EXPECT_EQ(added.updates, 2);
}

TEST_F(GameStateLoopTest, BlockingDwarfHoldsItsThreadOneStepPastItsEnd) {
    Start(ScriptCode().Op(0x06).Op(0x06).Op(0x06).Op(0x06).Op(0x06));
    Thread* thread = core_->GetCurrentThread();
    AddPresenter(probe_);
    ASSERT_TRUE(engine_.RunFrame(0));
    EXPECT_EQ(thread->Position(), 1);
    Probe& blocker = NewProbe();
    auto* dwarf = new TestDwarf(blocker, 2, 0, true);
    dwarf->SetThread(thread);
    core_->AddDwarf(dwarf);
    // Step 2: thread runs, the Dwarf's first update; 3: skipped, the Dwarf ends; 4: skipped once more.
    const int32_t positions[] = {2, 2, 2, 3};
    for (int32_t expected : positions) {
        ASSERT_TRUE(engine_.RunFrame(0));
        EXPECT_EQ(thread->Position(), expected);
    }
    EXPECT_EQ(blocker.deleted, 1);
}

TEST_F(GameStateLoopTest, TurnWithoutAThreadStepEndsTheHostFrameWhateverFrameFlagAndHold) {
    enum Why { kEmptySlot, kSuspended, kHeldByADwarf };
    struct Case {
        Why why;
        bool frameFlag;
        bool hold;
    };
    // (The holding Dwarf stays until the next case's reset, so those cases come first.)
    const Case cases[] = {{kHeldByADwarf, true, false}, {kHeldByADwarf, false, false},
                          {kHeldByADwarf, true, true},  {kEmptySlot, true, false},
                          {kEmptySlot, false, false},   {kEmptySlot, false, true},
                          {kSuspended, false, false},   {kSuspended, false, true}};
    for (const Case& c : cases) {
        Start(YieldLoop());
        ASSERT_TRUE(core_->CreateThread(1, u"data\\main.q8", u"START", 0));
        const int32_t position = core_->GetThread(0)->Position();
        Probe& probe = NewProbe();
        auto* dwarf = new TestDwarf(probe, 0, 0, false);
        // Ends the loop should a turn without a thread step not end it.
        dwarf->onUpdate = [&probe, this] {
            if (probe.updates == gCore::kHeldTurnsPerFrame + 5) core_->Exit(false);
        };
        core_->AddDwarf(dwarf);
        if (c.why == kEmptySlot) {
            EXPECT_EQ(core_->SelectThread(3), 3);
        } else if (c.why == kSuspended) {
            core_->Suspend(gCore::kReasonApplication);
        } else {
            // A Dwarf that holds the thread and changes nothing on the screen (a transition in a
            // stretch where no pixel moves, say), already holding it from an earlier turn.
            auto* holder = new TestDwarf(NewProbe(), 0, 0, true);
            holder->SetThread(core_->GetThread(0));
            core_->AddDwarf(holder);
            core_->GetThread(0)->SetSkip(true);
        }
        core_->SetFrameFlag(c.frameFlag);
        core_->SetHold(c.hold);
        const std::string what = std::to_string(c.why) + std::to_string(c.frameFlag) + std::to_string(c.hold);
        EXPECT_TRUE(engine_.RunFrame(0)) << what;
        EXPECT_EQ(probe.updates, c.why == kHeldByADwarf ? gCore::kHeldTurnsPerFrame : 1)
            << what << ": one turn (held: a bounded number of turns), the Dwarfs ran in each";
        EXPECT_EQ(core_->GetThread(0)->Position(), position) << what << ": no thread ran";
        core_->Resume(gCore::kReasonApplication);
    }

    // Selecting a thread again runs it.
    EXPECT_EQ(core_->SelectThread(0), 0);
    core_->SetFrameFlag(true);
    core_->RequestPresent();
    core_->SetHold(false);
    AddPresenter(NewProbe());
    const int32_t position = core_->GetThread(0)->Position();
    EXPECT_TRUE(engine_.RunFrame(0));
    EXPECT_NE(core_->GetThread(0)->Position(), position);
}

TEST_F(GameStateLoopTest, RunAnswersFalseWhenTheSelectedSlotHoldsNoThread) {
    EXPECT_FALSE(engine_.RunFrame(0)) << "never started";
    ASSERT_TRUE(engine_.StartScript());
    core_->KillThread(0);
    EXPECT_FALSE(engine_.RunFrame(0)) << "current thread killed";
    Start(ScriptCode().Op(0x06));
    EXPECT_FALSE(engine_.RunFrame(0)) << "the script ended";
    EXPECT_TRUE(core_->GetCurrentThread()->Finished());
}

TEST_F(GameStateLoopTest, KilledThreadsLeaveNoDanglingLinks) {
    ASSERT_TRUE(engine_.StartScript());
    AddPresenter(probe_);
    Probe& blocker = NewProbe();
    auto* dwarf = new TestDwarf(blocker, 0, 0, true);
    dwarf->SetThread(core_->GetThread(0));
    core_->AddDwarf(dwarf);
    core_->GetSeFadeDwarf(3)->SetThread(core_->GetThread(0));
    core_->KillThread(0);
    EXPECT_EQ(dwarf->GetThread(), nullptr);
    EXPECT_EQ(core_->GetSeFadeDwarf(3)->GetThread(), nullptr);

    // A thread whose own command kills it finishes its step before it goes.
    core_->GetCommandTable().Set(0x7777,
                                 [](Thread& thread) { GetEngineCore()->GetCore()->KillThread(thread.No()); });
    folder_.WriteHost("data/kill.q8", Script(ScriptCode().Op(0x06).Op(0x05, 0x7777).Op(0x06)));
    ASSERT_TRUE(core_->CreateThread(1, u"data\\kill.q8", u"START", 0));
    EXPECT_EQ(core_->SelectThread(1), 1);
    ASSERT_TRUE(engine_.RunFrame(0));
    ASSERT_TRUE(engine_.RunFrame(0));
    EXPECT_EQ(core_->GetThread(1), nullptr);
    EXPECT_EQ(core_->GetThreadCount(), 0);
    EXPECT_FALSE(engine_.RunFrame(0));
}

TEST_F(GameStateLoopTest, SavePointsFollowStockRequestAndAreTakenAtTheEndOfTheTurn) {
    struct Case {
        int32_t stock;
        int32_t kind;
        bool accepted;
    };
    for (const Case& c :
         {Case{0, 0, true}, Case{0, 1, true}, Case{1, 0, false}, Case{1, 1, true}, Case{2, 1, false}}) {
        core_->Reset();
        core_->SetStockRequest(c.stock);
        EXPECT_EQ(core_->RequestSnapshot(c.kind), c.accepted) << c.stock << c.kind;
        EXPECT_EQ(core_->IsSnapshotPending(), c.accepted);
    }
    // The answer is this request's own, also while an earlier one is still pending.
    core_->Reset();
    core_->SetStockRequest(1);
    EXPECT_TRUE(core_->RequestSnapshot(1));
    EXPECT_FALSE(core_->RequestSnapshot(0));
    EXPECT_TRUE(core_->IsSnapshotPending());
    core_->Reset();
    EXPECT_FALSE(core_->IsSnapshotPending());

    // StockRequest 1: the kind-0 save point neither yields nor snapshots, the kind-1 one does both.
    Start(ScriptCode().Op(0x21, 0).Op(0x22, 0).Op(0x07, 0), 1);
    core_->SetStockRequest(1);
    AddPresenter(probe_);
    const int atStart = core_->snapshots;  // the engine's start takes one
    ASSERT_TRUE(engine_.RunFrame(0));
    EXPECT_EQ(core_->snapshots, atStart + 1);
    EXPECT_EQ(core_->GetCurrentThread()->Position(), 10) << "stopped after the kind-1 save point";
    EXPECT_FALSE(core_->IsSnapshotPending());
}

struct HookCall {
    int32_t a, b, c;
    std::vector<int32_t> record;
};

int RecordHook(int32_t a, int32_t b, int32_t c, void* datum) {
    const int32_t* record = GetEngineCore()->GetHookRecord();
    std::vector<int32_t> copy;
    if (record != nullptr) copy.assign(record, record + 3);
    static_cast<std::vector<HookCall>*>(datum)->push_back({a, b, c, copy});
    // What the game does with a request: the frame is shown and the game takes over.
    GetEngineCore()->GetCore()->RequestPresent();
    return 0;
}

TEST_F(GameStateLoopTest, GameRequestReachesTheEngineHookWithItsRecord) {
    std::vector<HookCall> calls;
    engine_.SetHook(&RecordHook, &calls);
    Start(ScriptCode().Op(0x06).Op(0x03, 5).Op(0x03, 7).Op(0x03, 9).Op(0x05, 0xE000).Op(0x07, 0));
    ASSERT_TRUE(engine_.RunFrame(0));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].a, 99);
    EXPECT_EQ(calls[0].b, 3);
    EXPECT_EQ(calls[0].record, (std::vector<int32_t>{5, 7, 9}));
    EXPECT_EQ(engine_.GetHookRecord(), nullptr) << "only while the hook runs";
}

TEST_F(GameStateLoopTest, WarningsNameTheRunningScriptAndReadMarksStayInTheTable) {
    Start(ScriptCode().Text(0x02, u"nowhere").Op(0x15).Op(0x20, 0).Op(0x20, 1).Op(0x20, -1).Op(0x06), 1);
    AddPresenter(probe_);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(engine_.RunFrame(0));
    core_->Warning(0x1006, u"FillSurface");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("warning 0x100c: #sgoto で指定された\"data\\main.q8 : "
                       "nowhere\"を開くことができません。 (data\\main.q8 @ "),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find(" : 0 ("), std::string::npos) << "mark 0 is in the table";
    EXPECT_NE(err.find("warning 0x10ff: data\\main.q8 : 1 ("), std::string::npos) << err;
    EXPECT_NE(err.find("warning 0x10ff: data\\main.q8 : -1 ("), std::string::npos) << err;
    EXPECT_NE(err.find("warning 0x1006: 画像ファイル\"FillSurface\"を開くことができません。\n"),
              std::string::npos)
        << "outside a step: no position";
    EXPECT_EQ(core_->GetCurrentThread()->LastReadPoint(), -1) << "the last mark passed, kept by the thread";
}

// Commands that end the thread running them, each followed by a warning, which names the running
// script: the killed thread must still be whole until its step returns.
void KillOwnThread(Thread& thread) {
    GetEngineCore()->GetCore()->KillThread(thread.No());
    GetEngineCore()->Warning(0x1009, u"after");
}

void ResetAndStartAgain(Thread& /*thread*/) {
    TEngineCore* engine = GetEngineCore();
    engine->ResetAll();
    engine->StartScript();
    engine->Warning(0x1009, u"after");
}

TEST_F(GameStateLoopTest, CommandThatKillsOrResetsItsOwnThreadLeavesNothingDangling) {
    struct Case {
        const char* name;
        TCommandHandler command;
        int32_t threadsAfter;
    };
    for (const Case& c : {Case{"kill", &KillOwnThread, 0}, Case{"reset", &ResetAndStartAgain, 1}}) {
        core_->GetCommandTable().Set(0x7777, c.command);
        Start(ScriptCode().Op(0x06).Op(0x05, 0x7777).Op(0x06).Op(0x07, 0));
        AddPresenter(NewProbe());
        ASSERT_TRUE(engine_.RunFrame(0)) << c.name;
        testing::internal::CaptureStderr();
        const bool shown = engine_.RunFrame(0);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("\"after\"を開くことができません。 (data\\main.q8 @ "), std::string::npos)
            << c.name << err;
        EXPECT_EQ(core_->GetThreadCount(), c.threadsAfter) << c.name;

        EXPECT_TRUE(shown) << c.name << ": the step's turn ends as usual";

        const ScriptBankEntry* entry = engine_.GetScriptBank()->Find(u"data\\main.q8");
        if (c.threadsAfter == 0) {
            EXPECT_EQ(core_->GetThread(0), nullptr);
            EXPECT_EQ(entry, nullptr) << "the killed thread gave its file back";
            EXPECT_FALSE(engine_.RunFrame(0)) << "no thread left: the script is over";
            continue;
        }
        // The new thread 0 holds the file alone; the old one gave its reference back.
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->RefCount, 1);
        EXPECT_EQ(engine_.GetScriptBank()->GetCount(), 1u);
        ASSERT_NE(core_->GetThread(0), nullptr);
        EXPECT_EQ(core_->GetThread(0)->Position(), 0) << "started again at START";
        AddPresenter(NewProbe());
        ASSERT_TRUE(engine_.RunFrame(0));
        EXPECT_EQ(core_->GetThread(0)->Position(), 1) << "the new thread runs";
        EXPECT_EQ(core_->GetThread(0)->ScriptName(), u"data\\main.q8");
    }
}

}  // namespace
