#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/core/exceptions.h"
#include "script/engine/dwarf.h"
#include "script/ui/log_viewer.h"
#include "script/ui/menu.h"
#include "script/ui/submenu_dwarf.h"
#include "script/ui/text_mode_buttons.h"
#include "script/ui/timed_dwarfs.h"
#include "script/vm/script_bank.h"
#include "script/vm/script_value.h"
#include "tests/support/game_state_fixture.h"

using game_state_fixture::GameStateFixture;

namespace {

// An already-read table: the marks below `firstUnread` are read. It notes every mark it is told
// the player went past.
class MarkTable : public ReadCheck {
  public:
    explicit MarkTable(int32_t firstUnread) : firstUnread_(firstUnread) {}
    bool Test(int32_t mark) const override { return mark < firstUnread_; }
    void Set(int32_t mark) override { marked.push_back(mark); }
    std::vector<int32_t> marked;

  private:
    int32_t firstUnread_;
};

class GameStateServicesTest : public GameStateFixture {
  protected:
    void SetUp() override {
        GameStateFixture::SetUp();
        // Two yields, then a loop on a third.
        Start(ScriptCode().Op(0x06).Op(0x06).Op(0x06).Op(0x07, 2), false);
    }
    void AddPresenter() { core_->AddDwarf(new game_state_fixture::Presenter); }
    const platform::headless::MessageBoxRecord& LastBox() { return backend_->MessageBoxes().back(); }
};

TEST_F(GameStateServicesTest, ReturnToTitleAsksThroughTheMainWindowAndNoChangesNothing) {
    AddPresenter();
    ASSERT_TRUE(engine_.RunFrame(0));
    ASSERT_TRUE(engine_.RunFrame(0));
    Thread* thread = core_->GetThread(0);
    const int32_t position = thread->Position();
    ASSERT_GT(position, 0);
    core_->SetResult(5);

    backend_->QueueMessageBoxAnswer(platform::IDNO);
    EXPECT_EQ(core_->ReturnToTitle(true), platform::IDNO);
    EXPECT_EQ(LastBox().text, u"タイトルに戻ります。\nよろしいですか？");
    EXPECT_EQ(LastBox().caption, u"Q8") << "the setting \"Product\"";
    EXPECT_EQ(LastBox().type, platform::MB_YESNO);
    EXPECT_EQ(LastBox().owner, window_.GetHwnd());
    EXPECT_EQ(core_->GetResult(), 5);
    EXPECT_EQ(core_->GetThread(0)->Position(), position);

    backend_->QueueMessageBoxAnswer(platform::IDYES);
    EXPECT_EQ(core_->ReturnToTitle(true), platform::IDYES);
    EXPECT_EQ(core_->GetResult(), 0) << "the engine was reset";
    ASSERT_NE(core_->GetThread(0), nullptr);
    EXPECT_EQ(core_->GetThread(0)->Position(), 0) << "thread 0 at \"START\" of the setting \"Name\"";
    EXPECT_EQ(core_->GetThreadCount(), 1);
    EXPECT_TRUE(core_->IsPresentRequested());

    // Without asking no box is shown; a main script that cannot start raises 0x1008.
    const size_t boxes = backend_->MessageBoxes().size();
    settings_->name = u"data\\absent.q8";
    try {
        core_->ReturnToTitle(false);
        ADD_FAILURE() << "started a missing script";
    } catch (const TError& error) {
        EXPECT_EQ(error.GetCode(), gCore::kErrorThreadLoad);
    }
    EXPECT_EQ(backend_->MessageBoxes().size(), boxes);
}

TEST_F(GameStateServicesTest, ExitAsksAndYesEndsTheNextRun) {
    AddPresenter();
    ASSERT_TRUE(engine_.RunFrame(0));
    const int32_t position = core_->GetThread(0)->Position();

    backend_->QueueMessageBoxAnswer(platform::IDNO);
    EXPECT_EQ(core_->Exit(true), platform::IDNO);
    EXPECT_EQ(LastBox().text, u"ゲームを終了します。\nよろしいですか？");
    EXPECT_EQ(LastBox().caption, u"Q8");
    EXPECT_EQ(LastBox().type, platform::MB_YESNO);
    EXPECT_FALSE(core_->IsQuitRequested());
    EXPECT_TRUE(engine_.RunFrame(0)) << "No: the game goes on";
    EXPECT_EQ(core_->GetThread(0)->Position(), position + 1);

    backend_->QueueMessageBoxAnswer(platform::IDYES);
    EXPECT_EQ(core_->Exit(true), platform::IDYES);
    EXPECT_FALSE(engine_.RunFrame(0));
    EXPECT_FALSE(engine_.RunFrame(0));
    EXPECT_EQ(core_->GetThread(0)->Position(), position + 1) << "the script does not run again";
}

TEST_F(GameStateServicesTest, SkippingFollowsSuspensionSkipModeUnreadTextAndTheSkipKey) {
    struct Case {
        int32_t suspendBits;
        bool skipMode;
        bool unread;
        bool keyHeld;
        bool skipping;
        bool skipModeAfter;
    };
    const Case cases[] = {
        {0, true, false, false, true, true},     // skip mode skips read text
        {0, true, true, false, false, false},    // unread text switches skip mode off
        {0, true, true, true, true, false},      // ... while the held skip key still skips
        {0, false, true, true, true, false},     // the skip key skips unread text
        {0, false, false, false, false, false},  // nothing asks for skipping
        {2, true, false, true, false, true},     // suspended: nothing skips, skip mode stays
        {1, false, false, true, false, false},   // the menu's bit suspends too
    };
    MarkTable table(10);
    for (const Case& c : cases) {
        core_->Reset();
        EXPECT_EQ(core_->GetSkipSuspendBits(), gCore::kSkipSuspendScript) << "Reset suspends skipping";
        core_->SuspendSkip(gCore::kSkipSuspendScript, false);
        core_->SuspendSkip(c.suspendBits, true);
        core_->SetSkipGate(&table, c.unread ? 10 : 3);
        settings_->status.skipMessage = c.skipMode;
        settings_->skipHeld = c.keyHeld;
        const std::string what = std::to_string(c.suspendBits) + std::to_string(c.skipMode) +
                                 std::to_string(c.unread) + std::to_string(c.keyHeld);
        EXPECT_EQ(core_->IsSkipping(), c.skipping) << what;
        EXPECT_EQ(engine_.IsSkipping(), c.skipping) << what << ": the stage asks the engine core";
        EXPECT_EQ(settings_->status.skipMessage, c.skipModeAfter) << what;
    }
    settings_->skipHeld = false;

    // Each new gate marks the previous gate's mark as read in its own table.
    MarkTable other(0);
    core_->Reset();
    core_->SetSkipGate(&table, 4);
    EXPECT_TRUE(table.marked.empty());
    core_->SetSkipGate(&other, 7);
    EXPECT_EQ(table.marked, (std::vector<int32_t>{4}));
    EXPECT_TRUE(core_->IsUnreadTextStop());
    core_->SetSkipGate(nullptr, 2);
    EXPECT_EQ(other.marked, (std::vector<int32_t>{7}));
    core_->Reset();
    core_->SetSkipGate(&table, 5);
    EXPECT_EQ(table.marked, (std::vector<int32_t>{4})) << "Reset forgets the gate";
}

TEST_F(GameStateServicesTest, SkipModeStopsAtTheScriptsNextReadMark) {
    // A mark never gone past opens unread text.
    Start(ScriptCode().Op(0x06).Op(0x20, 0).Op(0x06).Op(0x07, 6), true, 1);
    core_->SuspendSkip(gCore::kSkipSuspendScript, false);
    settings_->status.skipMessage = true;
    ASSERT_TRUE(engine_.RunFrame(0));
    EXPECT_TRUE(core_->IsSkipping()) << "no read mark passed yet";
    ASSERT_TRUE(engine_.RunFrame(0));
    EXPECT_EQ(core_->GetThread(0)->LastReadPoint(), 0);
    EXPECT_FALSE(core_->IsSkipping());
    EXPECT_FALSE(settings_->status.skipMessage) << "skip mode switched off";
}

TEST_F(GameStateServicesTest, SkippingPassesTheMarksGonePastAndStopsAtUnreadOnesInTheNextGame) {
    // Read marks 0, 1 and 2, each followed by a yield, then a loop on the last yield (at 17).
    const ScriptCode code =
        ScriptCode().Op(0x20, 0).Op(0x06).Op(0x20, 1).Op(0x06).Op(0x20, 2).Op(0x06).Op(0x07, 17);
    struct Pass {
        int32_t readMarks;
        std::vector<bool> skipping;  // at marks 0, 1, 2
    };
    // The first game reads everything for the first time. In the next one (after a reset that
    // reloads the script, here a newer version with more marks) marks 0 and 1 were gone past, and
    // mark 2, the last one reached, stays unread.
    const Pass passes[] = {{3, {false, false, false}}, {20, {true, true, false}}};
    for (const Pass& pass : passes) {
        Start(code, true, pass.readMarks);
        core_->SuspendSkip(gCore::kSkipSuspendScript, false);
        for (int32_t mark = 0; mark < 3; ++mark) {
            settings_->status.skipMessage = true;
            ASSERT_TRUE(engine_.RunFrame(0));
            ASSERT_EQ(core_->GetThread(0)->LastReadPoint(), mark);
            EXPECT_EQ(core_->IsSkipping(), pass.skipping[static_cast<size_t>(mark)])
                << pass.readMarks << " marks, at mark " << mark;
        }
    }
    // The script got its table from gCore's list when it was loaded; the list kept it over the reset.
    const ReadCheck* table = core_->GetScriptCursor()->GetFile()->GetReadCheck();
    ASSERT_EQ(core_->GetReadCheckList().Count(), 1u);
    EXPECT_EQ(table, core_->GetReadCheckList().At(0));
    EXPECT_EQ(table->Name(), u"data\\main.q8");
    EXPECT_EQ(table->CheckData(), (std::vector<uint8_t>{0x03, 0x00, 0x00})) << "grown to 20 marks";
}

TEST_F(GameStateServicesTest, AScriptWithMoreReadMarksThanATableCanHoldStillRuns) {
    const ScriptCode code = ScriptCode().Op(0x20, 0).Op(0x06).Op(0x20, 1).Op(0x06).Op(0x07, 11);
    for (int pass = 0; pass < 2; ++pass) {
        Start(code, true, 0x7FFFFFFF);
        core_->SuspendSkip(gCore::kSkipSuspendScript, false);
        for (int32_t mark = 0; mark < 2; ++mark) {
            settings_->status.skipMessage = true;
            ASSERT_TRUE(engine_.RunFrame(0));
            EXPECT_EQ(core_->GetThread(0)->LastReadPoint(), mark);
            EXPECT_FALSE(core_->IsSkipping()) << "no mark is ever kept";
        }
    }
    EXPECT_EQ(core_->GetScriptCursor()->GetFile()->GetReadCheck()->Size(), 0);
}

int NoteHook(int32_t a, int32_t /*b*/, int32_t /*c*/, void* datum) {
    static_cast<std::vector<int32_t>*>(datum)->push_back(a);
    return 0;
}

TEST_F(GameStateServicesTest, RightClickAsksTheApplicationForItsSubmenuWhileTheScriptAllowsIt) {
    std::vector<int32_t> calls;
    engine_.SetHook(&NoteHook, &calls);
    AddPresenter();
    for (bool enabled : {false, true}) {
        calls.clear();
        core_->SetSubmenuEnabled(enabled);
        backend_->Input().SetMouseButton(platform::VK_RBUTTON, true);
        input_.Poll();
        ASSERT_TRUE(engine_.RunFrame(0));
        backend_->Input().SetMouseButton(platform::VK_RBUTTON, false);
        input_.Poll();
        ASSERT_NE(input_.GetCombined().ReleasedBits() & gCore::kCancelMask, 0u);
        ASSERT_TRUE(engine_.RunFrame(0));
        EXPECT_EQ(calls, enabled ? std::vector<int32_t>{0} : std::vector<int32_t>{}) << enabled;
        EXPECT_EQ(input_.GetCombined().ReleasedBits() & gCore::kCancelMask,
                  enabled ? 0u : gCore::kCancelMask & 0x20000000u)
            << enabled << ": the click is forgotten once it asked";
    }
}

TEST_F(GameStateServicesTest, ResetClearsRecordsActorAndSkipStateAndResetsEveryUserInterfaceDwarf) {
    core_->SetRecordEnabled(2);
    core_->SetRecordCodes(3, 4);
    core_->SetRecordInfoProviders(std::make_unique<TIntConstant>(1), std::make_unique<TIntConstant>(2));
    core_->SetActor(9);
    core_->SuspendSkip(gCore::kSkipSuspendScript, false);
    core_->SetSkipGate(nullptr, 1);
    core_->MenuAddText(0, 1, u"one");
    core_->GetTextSkipDwarf()->SetPlacement(0x12, 1, 2);
    core_->GetWaitDwarf()->Start(core_->GetThread(0), 5);
    core_->AddDwarf(core_->GetWaitDwarf());
    const size_t listed = core_->GetDwarfList()->Count();

    core_->Reset();
    EXPECT_EQ(core_->GetRecordEnabled(), 0);
    EXPECT_EQ(core_->GetRecordCode(1), 0);
    EXPECT_EQ(core_->GetRecordCode(2), 0);
    EXPECT_EQ(core_->GetRecordInfo(1), nullptr);
    EXPECT_EQ(core_->GetRecordInfo(2), nullptr);
    EXPECT_EQ(core_->GetActor(), 0);
    EXPECT_EQ(core_->GetSkipSuspendBits(), 2);
    EXPECT_FALSE(core_->IsUnreadTextStop());
    EXPECT_EQ(core_->GetMenu()->Size(), 0u);
    EXPECT_EQ(core_->GetTextSkipDwarf()->GetAlign(), 0xFFFF);
    EXPECT_TRUE(core_->GetWaitDwarf()->Finished());
    EXPECT_EQ(core_->GetDwarfList()->Count(), listed - 1) << "the wait is unlinked, the buttons stay";
    for (Dwarf* button :
         {static_cast<Dwarf*>(core_->GetLogViewDwarf()), static_cast<Dwarf*>(core_->GetTextOffDwarf()),
          static_cast<Dwarf*>(core_->GetTextSkipDwarf()), static_cast<Dwarf*>(core_->GetTextAutoDwarf()),
          static_cast<Dwarf*>(core_->GetSubmenuDwarf())})
        EXPECT_TRUE(core_->GetDwarfList()->Contains(button)) << button->JobCode();
}

}  // namespace
