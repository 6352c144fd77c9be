#include "script/ui/text_mode_buttons.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/core/state_archive.h"
#include "foundation/core/stream.h"
#include "script/engine/dwarf.h"
#include "script/messages/document_manager.h"
#include "script/ui/log_viewer.h"
#include "script/ui/submenu_dwarf.h"
#include "tests/support/game_state_fixture.h"

using game_state_fixture::GameStateFixture;

namespace {

// The bytes of a stream, for comparing saved sections.
std::string Bytes(TMemoryStream& stream) {
    std::string bytes(static_cast<size_t>(stream.Size()), '\0');
    stream.Seek(0, kSeekBegin);
    stream.Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return bytes;
}

class TextModeButtonsTest : public GameStateFixture {
  protected:
    void SetUp() override {
        GameStateFixture::SetUp();
        Start(ScriptCode().Op(0x06).Op(0x07, 0));
        // Message window 0 on screen (24,320-600,456 on the 640 x 480 screen).
        core_->ShowWindows(1, true, nullptr);
    }
    uint32_t Decide() const { return settings_->decideMask; }
};

TEST_F(TextModeButtonsTest, DecidePressedWhileSkippingStopsSkipModeAndIsConsumedWhenLetGo) {
    core_->SuspendSkip(gCore::kSkipSuspendScript, false);
    settings_->status.skipMessage = true;
    TextSkipDwarf* skip = core_->GetTextSkipDwarf();

    Mouse(true);
    ASSERT_TRUE(engine_.RunFrame(0));
    EXPECT_FALSE(settings_->status.skipMessage) << "skipping stops in the frame of the press";
    EXPECT_TRUE(skip->IsStopRequested());

    Mouse(true);
    ASSERT_TRUE(engine_.RunFrame(0));
    EXPECT_TRUE(skip->IsStopRequested()) << "held: the stop waits for the release";

    Mouse(false);
    ASSERT_NE(input_.GetCombined().ReleasedBits() & Decide(), 0u);
    ASSERT_TRUE(engine_.RunFrame(0));
    EXPECT_FALSE(skip->IsStopRequested());
    EXPECT_EQ(input_.GetCombined().ReleasedBits() & Decide(), 0u) << "the release acts no further";

    // Without skip mode a press is left to the others.
    Mouse(true);
    ASSERT_TRUE(engine_.RunFrame(0));
    EXPECT_FALSE(skip->IsStopRequested());
    Mouse(false);
    ASSERT_TRUE(engine_.RunFrame(0));
    EXPECT_NE(input_.GetCombined().ReleasedBits() & Decide(), 0u);
}

TEST_F(TextModeButtonsTest, PlacementsGoAgainstMessageWindowZeroAndTheLogViewerAgainstTheBacklog) {
    // 0x12: right edge, top edge of window 0 (24,320-600,456), then the offset.
    for (TTextModeDwarf* buttons : {static_cast<TTextModeDwarf*>(core_->GetTextSkipDwarf()),
                                    static_cast<TTextModeDwarf*>(core_->GetTextAutoDwarf())}) {
        EXPECT_EQ(buttons->GetAlign(), 0xFFFF) << "not shown after Reset";
        buttons->SetPlacement(0x12, 4, 5);
        EXPECT_EQ(buttons->ButtonPosition(), TPoint(604, 325));
    }
    core_->GetTextOffDwarf()->SetPlacement(0x21, -3, 0);
    EXPECT_EQ(core_->GetTextOffDwarf()->ButtonPosition(), TPoint(21, 456));

    SubmenuDwarf* submenu = core_->GetSubmenuDwarf();
    submenu->SetButton(2, 0x22, 0, -8);
    EXPECT_EQ(submenu->ButtonPosition(2), TPoint(600, 448));
    submenu->SetButton(3, 0x11, 1, 1);
    for (int32_t i = 0; i < 2; ++i) EXPECT_EQ(submenu->GetAlign(i), 0xFFFF) << i;

    LogViewDwarf* log = core_->GetLogViewDwarf();
    struct Default {
        int32_t align, x, y;
    };
    const Default defaults[] = {{0xFFFF, 0, 0}, {0x12, 24, -24}, {0x12, 24, 0},
                                {0x21, 24, 0},  {0x22, 24, 0},   {0x31, -24, 0}};
    for (int32_t i = 0; i < LogViewDwarf::kPlacements; ++i) {
        log->SetButton(i, 0x44, 1, 1);
    }
    core_->Reset();
    for (int32_t i = 0; i < LogViewDwarf::kPlacements; ++i) {
        EXPECT_EQ(log->GetAlign(i), defaults[i].align) << i;
        EXPECT_EQ(log->GetX(i), defaults[i].x) << i;
        EXPECT_EQ(log->GetY(i), defaults[i].y) << i;
    }
    gDocFrame* backlog = engine_.GetDoc()->GetLog();
    backlog->SetArea(TRect::FromEdges(100, 50, 500, 400));
    log->SetButton(4, 0x22, 24, 0);
    EXPECT_EQ(log->ButtonPosition(4), TPoint(524, 400));
}

TEST_F(TextModeButtonsTest, SavedSectionsHoldAlignAndOffsetsAndPlaceTheButtonsAgain) {
    core_->GetTextSkipDwarf()->SetPlacement(0x12, 4, -5);
    TMemoryStream stored;
    {
        TStateArchive out(&stored, true, false);
        core_->GetTextSkipDwarf()->Serialize(out);
    }
    // Section "TextSkipDwarf": its first letter as the marker, "Align" compact, "X" and "Y" 16-bit.
    TMemoryStream expected;
    {
        TStateArchive out(&expected, true, false);
        out.WriteU16(u'T');
        out.WriteInt(0x12);
        out.WriteS16(4);
        out.WriteS16(-5);
        out.WriteU16(u'T');
    }
    EXPECT_EQ(Bytes(stored), Bytes(expected));

    expected.Seek(0, kSeekBegin);
    TStateArchive in(&expected, false, false);
    TextAutoDwarf* automatic = core_->GetTextAutoDwarf();
    automatic->Serialize(in);
    EXPECT_EQ(automatic->GetAlign(), 0x12);
    EXPECT_EQ(automatic->ButtonPosition(), TPoint(604, 315)) << "placed again on load";

    // The submenu and the log viewer: one record per button.
    core_->GetSubmenuDwarf()->SetButton(1, 0x21, 2, 3);
    core_->GetLogViewDwarf()->SetButton(5, 0x33, -7, 6);
    TMemoryStream buttons;
    {
        TStateArchive out(&buttons, true, false);
        core_->GetSubmenuDwarf()->Serialize(out);
        core_->GetLogViewDwarf()->Serialize(out);
    }
    core_->Reset();
    buttons.Seek(0, kSeekBegin);
    TStateArchive back(&buttons, false, false);
    core_->GetSubmenuDwarf()->Serialize(back);
    core_->GetLogViewDwarf()->Serialize(back);
    EXPECT_EQ(buttons.Tell(), buttons.Size());
    EXPECT_EQ(core_->GetSubmenuDwarf()->GetAlign(1), 0x21);
    EXPECT_EQ(core_->GetSubmenuDwarf()->ButtonPosition(1), TPoint(26, 459));
    EXPECT_EQ(core_->GetLogViewDwarf()->GetAlign(5), 0x33);
    EXPECT_EQ(core_->GetLogViewDwarf()->GetX(5), -7);
    EXPECT_EQ(core_->GetLogViewDwarf()->GetY(5), 6);
}

TEST_F(TextModeButtonsTest, ButtonsStayListedNeverBlockAndTheLogViewerClosesTheLogViewWhenFinished) {
    for (Dwarf* button :
         {static_cast<Dwarf*>(core_->GetLogViewDwarf()), static_cast<Dwarf*>(core_->GetTextOffDwarf()),
          static_cast<Dwarf*>(core_->GetTextSkipDwarf()), static_cast<Dwarf*>(core_->GetTextAutoDwarf()),
          static_cast<Dwarf*>(core_->GetSubmenuDwarf())}) {
        EXPECT_TRUE(button->Transient()) << button->JobCode();
        EXPECT_TRUE(button->CoreOwned()) << button->JobCode();
        EXPECT_FALSE(button->BlocksThread()) << button->JobCode();
        button->SetThread(core_->GetThread(0));
        button->Finish();
    }
    const int32_t position = core_->GetThread(0)->Position();
    ASSERT_TRUE(engine_.RunFrame(0));
    EXPECT_NE(core_->GetThread(0)->Position(), position) << "no button held the thread";
    EXPECT_TRUE(core_->GetDwarfList()->Contains(core_->GetSubmenuDwarf()))
        << "finishing does not end a button";

    gDoc* doc = engine_.GetDoc();
    doc->EnterLogView();
    ASSERT_TRUE(doc->IsLogViewOpen());
    EXPECT_TRUE(core_->IsSuspendedFor(gCore::kReasonBacklog));
    core_->FinishOthers(nullptr);
    EXPECT_FALSE(doc->IsLogViewOpen()) << "a click jump's FinishOthers closes the log view";
    EXPECT_FALSE(core_->IsSuspended());
}

TEST_F(TextModeButtonsTest, HidingTheTextSuspendsTheGameUntilItIsShownAgain) {
    TextOffDwarf* off = core_->GetTextOffDwarf();
    ASSERT_TRUE(off->IsTextShown());
    off->HideText();
    EXPECT_TRUE(off->IsHidden());
    EXPECT_FALSE(engine_.GetDoc()->IsShown());
    EXPECT_TRUE(core_->IsSuspendedFor(gCore::kReasonTextHidden));
    off->ShowText();
    EXPECT_FALSE(off->IsHidden());
    EXPECT_TRUE(engine_.GetDoc()->IsShown());
    EXPECT_FALSE(core_->IsSuspended());
    off->ShowText();
    EXPECT_FALSE(core_->IsSuspended()) << "showing twice resumes once";
}

}  // namespace
