/*
 * Checks the skip, automatic-text and text-off buttons, along with the placements of the submenu
 * and log viewer, at two levels. The first fixture works on the core's objects directly: it
 * changes settings or placements, runs single engine frames and reads back state, positions and
 * saved bytes. The second writes button pictures, has a script place the buttons, then moves a
 * pointer, clicks and taps keys and reads colours off the screen. Settings, input and core are
 * shared by the steps of a test, so their order matters: input takes effect in the frame run after
 * it, and skipping reacts only once the script's suspension is lifted.
 */
#include "script/ui/text_mode_buttons.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/core/state_archive.h"
#include "foundation/core/stream.h"
#include "script/engine/dwarf.h"
#include "script/messages/document_manager.h"
#include "script/ui/log_viewer.h"
#include "script/ui/submenu_dwarf.h"
#include "tests/script/ui/button_frame_fixture.h"
#include "tests/support/game_state_fixture.h"

using game_state_fixture::GameStateFixture;

namespace {

// The bytes of a stream, for comparing saved sections.
std::string Bytes(TMemoryStream& stream) {
    std::string bytes(static_cast<size_t>(stream.Size()), '\0');
    // Writing leaves the stream at its end, so it is rewound before the read. The read leaves it
    // at the end again, and a caller that wants to load from the same stream has to seek back
    // first.
    stream.Seek(0, kSeekBegin);
    stream.Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return bytes;
}

// No button pictures are written for these tests, and the expected positions are plain window edge
// plus offset with no button size taken off. The frame tests further down have 16 x 16 buttons and
// subtract that size at right and bottom edges.
class TextModeButtonsTest : public GameStateFixture {
  protected:
    void SetUp() override {
        GameStateFixture::SetUp();
        Start(ScriptCode().Op(0x06).Op(0x07, 0));
        // Message window 0 on screen (24,320-600,456 on the 640 x 480 screen).
        core_->ShowWindows(1, true, nullptr);
    }
    // Masks the released bits down to decide, so the release of some other button cannot satisfy
    // or spoil a check.
    uint32_t Decide() const { return settings_->decideMask; }
};

TEST_F(TextModeButtonsTest, DecidePressedWhileSkippingStopsSkipModeAndIsConsumedWhenLetGo) {
    // The script's hold on skipping is lifted first; skip mode is then set straight in the
    // settings, so no click is involved whose own press or release could mix with the ones tested.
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
    // Proves that the release really arrived before the frame runs. Without this, the check for
    // zero after the frame would also pass if no release had been reported at all.
    ASSERT_NE(input_.GetCombined().ReleasedBits() & Decide(), 0u);
    ASSERT_TRUE(engine_.RunFrame(0));
    EXPECT_FALSE(skip->IsStopRequested());
    EXPECT_EQ(input_.GetCombined().ReleasedBits() & Decide(), 0u) << "the release acts no further";

    // Without skip mode a press is left to the others.
    Mouse(true);
    // Skip mode is off by now, so the same press raises no stop request, and the release bits must
    // survive the frame for whoever reads them next.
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
    // 0x21 takes the left and bottom edges: 24 - 3 = 21 and 456 + 0 = 456.
    core_->GetTextOffDwarf()->SetPlacement(0x21, -3, 0);
    EXPECT_EQ(core_->GetTextOffDwarf()->ButtonPosition(), TPoint(21, 456));

    SubmenuDwarf* submenu = core_->GetSubmenuDwarf();
    // 0x22 takes the right and bottom edges: 600 + 0 = 600 and 456 - 8 = 448.
    submenu->SetButton(2, 0x22, 0, -8);
    EXPECT_EQ(submenu->ButtonPosition(2), TPoint(600, 448));
    // Index 3 lies past the last submenu button, 2. The call must be harmless, and the two buttons
    // not yet placed must still read 0xFFFF after it.
    submenu->SetButton(3, 0x11, 1, 1);
    for (int32_t i = 0; i < 2; ++i) EXPECT_EQ(submenu->GetAlign(i), 0xFFFF) << i;

    LogViewDwarf* log = core_->GetLogViewDwarf();
    struct Default {
        int32_t align, x, y;
    };
    // One entry per placement, in index order; the loop below reads it up to kPlacements, so the
    // table has to grow with that constant.
    const Default defaults[] = {{0xFFFF, 0, 0}, {0x12, 24, -24}, {0x12, 24, 0},
                                {0x21, 24, 0},  {0x22, 24, 0},   {0x31, -24, 0}};
    // 0x44 with offsets 1, 1 matches no default, so each value found after Reset must have been
    // put there by Reset.
    for (int32_t i = 0; i < LogViewDwarf::kPlacements; ++i) {
        log->SetButton(i, 0x44, 1, 1);
    }
    core_->Reset();
    for (int32_t i = 0; i < LogViewDwarf::kPlacements; ++i) {
        EXPECT_EQ(log->GetAlign(i), defaults[i].align) << i;
        EXPECT_EQ(log->GetX(i), defaults[i].x) << i;
        EXPECT_EQ(log->GetY(i), defaults[i].y) << i;
    }
    // The backlog's frame is the reference here, not window 0: right edge 500 + 24 = 524, bottom
    // edge 400 + 0 = 400. Measured from window 0 the same placement would give (624, 456).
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
        // The marker is written a second time to close the section.
        out.WriteU16(u'T');
    }
    EXPECT_EQ(Bytes(stored), Bytes(expected));

    // The skip button's bytes are loaded into the automatic-text button, which works because both
    // use the same marker and field layout. The position follows from window 0: 600 + 4 = 604 and
    // 320 - 5 = 315.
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
    // Reset wipes the placements, so the values checked below can come only from the stream. The
    // sections are read in the order they were written, since they simply follow one another.
    core_->Reset();
    buttons.Seek(0, kSeekBegin);
    TStateArchive back(&buttons, false, false);
    core_->GetSubmenuDwarf()->Serialize(back);
    core_->GetLogViewDwarf()->Serialize(back);
    // Both loads together must use up the stream exactly; a record too many or too few on either
    // side shows here.
    EXPECT_EQ(buttons.Tell(), buttons.Size());
    EXPECT_EQ(core_->GetSubmenuDwarf()->GetAlign(1), 0x21);
    // Left edge 24 + 2 = 26, bottom edge 456 + 3 = 459.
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
        // Each button is tied to thread 0 and then told to finish, the two things that could make
        // it hold the thread or drop out of the list in the next frame.
        button->SetThread(core_->GetThread(0));
        button->Finish();
    }
    const int32_t position = core_->GetThread(0)->Position();
    ASSERT_TRUE(engine_.RunFrame(0));
    EXPECT_NE(core_->GetThread(0)->Position(), position) << "no button held the thread";
    EXPECT_TRUE(core_->GetDwarfList()->Contains(core_->GetSubmenuDwarf()))
        << "finishing does not end a button";

    gDoc* doc = engine_.GetDoc();
    // Entering the log view also suspends the game under the backlog reason. FinishOthers has to
    // undo both, so the last check asks for no suspension of any kind.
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
    // Hiding and showing take effect at once, without a frame in between: the flag, the document's
    // visibility and the suspension change together.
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

// ---- the buttons on screen ----

constexpr ButtonFrameFixture::StateColours kAuto{0xFF0000, 0x800000, 0x400000, 0xC00000};
// Every button form has its own hue and every state its own brightness, so a single pixel tells
// both which button is drawn and in which state.
constexpr ButtonFrameFixture::StateColours kAutoStop{0x00FF00, 0x008000, 0x004000, 0x00C000};
constexpr ButtonFrameFixture::StateColours kSkip{0x0000FF, 0x000080, 0x000040, 0x0000C0};
constexpr ButtonFrameFixture::StateColours kSkipStop{0xFFFF00, 0x808000, 0x404000, 0xC0C000};
constexpr ButtonFrameFixture::StateColours kOff{0xFF00FF, 0x800080, 0x400040, 0xC000C0};

// 0x22 puts a 16 x 16 button at the bottom right of window 0 (24,320-600,456): (584, 440), then
// the offset.
const TPoint kOffAt(544, 420);
// 584 - 20 = 564 and 440 - 20 = 420. Steps of 20 between buttons 16 wide leave 4 pixels free, so
// no button covers its neighbour.
const TPoint kSkipAt(564, 420);
const TPoint kAutoAt(584, 420);

class TextModeButtonFrames : public ButtonFrameFixture {
  protected:
    void WriteFiles() override {
        WriteButton("txauto", kAuto);
        WriteButton("txauto_stop", kAutoStop);
        WriteButton("txskip", kSkip);
        WriteButton("txskip_stop", kSkipStop);
        // The text-off button has one set of pictures and no stop form, because it disappears with
        // the text it hides.
        WriteButton("txoff", kOff);
    }
    // The three buttons placed by the script's placement command, 0x22 each.
    void StartPlaced() {
        // 34 is 0x22. The first number picks the button: 0 is text-off, 1 skip and 2 automatic
        // text, which gives the x positions 544, 564 and 584.
        StartIdle(
            "    msg.button 0, 34, -40, -20\n"
            "    msg.button 1, 34, -20, -20\n"
            "    msg.button 2, 34, 0, -20\n");
    }
    TextAutoDwarf& Auto() { return *core_->GetTextAutoDwarf(); }
    TextSkipDwarf& Skip() { return *core_->GetTextSkipDwarf(); }
    TextOffDwarf& Off() { return *core_->GetTextOffDwarf(); }
};

TEST_F(TextModeButtonFrames, ButtonsAppearWhereThePlacementCommandPutsThemAndFollowTheSettings) {
    EXPECT_EQ(Auto().Button(0).GetSize(), TPoint(16, 16)) << "as large as its pictures";
    StartPlaced();
    // Skipping starts suspended by the script.
    EXPECT_EQ(ButtonColour(kSkipAt), kSkip.disabled);
    core_->SuspendSkip(gCore::kSkipSuspendScript, false);
    Frame();
    EXPECT_EQ(Off().ButtonPosition(), kOffAt);
    EXPECT_EQ(Skip().ButtonPosition(), kSkipAt);
    EXPECT_EQ(Auto().ButtonPosition(), kAutoAt);
    std::vector<std::string> names;
    std::vector<std::string> sums;
    // Name and checksum are added together so that both lists stay in step for the golden
    // comparison. The checksum is of the screen as last drawn, so a frame has to run before each
    // shot.
    const auto shot = [&](const char* name) {
        names.push_back(name);
        sums.push_back(ScreenChecksum());
    };

    EXPECT_EQ(ButtonColour(kOffAt), kOff.normal);
    EXPECT_EQ(ButtonColour(kSkipAt), kSkip.normal);
    EXPECT_EQ(ButtonColour(kAutoAt), kAuto.normal);
    EXPECT_TRUE(InInterfaceLayer(&Auto().Button(TTextModeDwarf::kNormalButton)));
    shot("normal");

    // The pointer over a button shows its hover picture, a held button its pressed one.
    PointAt(kAutoAt.x + 3, kAutoAt.y + 3);
    Frame();
    EXPECT_EQ(ButtonColour(kAutoAt), kAuto.hover);
    shot("auto_hover");
    // The pointer gets a frame of its own before the button goes down, so the press starts on the
    // skip button.
    PointAt(kSkipAt.x + 3, kSkipAt.y + 3);
    Frame();
    SetLeft(true);
    Frame();
    EXPECT_EQ(ButtonColour(kSkipAt), kSkip.pressed);
    EXPECT_EQ(ButtonColour(kAutoAt), kAuto.normal);
    shot("skip_pressed");
    // Let go off the button: no click.
    PointAt(1, 1);
    // The pointer leaves while the button is still held, and the release comes a frame later, well
    // away from where the press began.
    Frame();
    SetLeft(false);
    Frame();
    EXPECT_FALSE(settings_->status.skipMessage);

    // The stop buttons follow the settings; skipping suspended disables the skip button.
    settings_->status.autoText = true;
    core_->SuspendSkip(gCore::kSkipSuspendScript, true);
    Frame();
    // The stop form takes the place of the normal one at the same position. The pointer is still
    // at (1, 1), so the normal colour is expected and not the hover one.
    EXPECT_EQ(ButtonColour(kAutoAt), kAutoStop.normal);
    EXPECT_EQ(ButtonColour(kSkipAt), kSkip.disabled);
    EXPECT_FALSE(InInterfaceLayer(&Auto().Button(TTextModeDwarf::kNormalButton)));
    shot("auto_on_skip_suspended");
    ExpectGoldenFrames("text_mode_buttons", names, sums);
}

TEST_F(TextModeButtonFrames, ClicksSwitchAutomaticTextAndSkipping) {
    StartPlaced();
    core_->SuspendSkip(gCore::kSkipSuspendScript, false);
    // Adding 8 to both coordinates hits the middle of a 16 x 16 button.
    ClickAt(kAutoAt.x + 8, kAutoAt.y + 8);
    EXPECT_TRUE(settings_->status.autoText);
    EXPECT_EQ(input_.GetCombined().ReleasedBits(), 0u) << "the click is consumed";
    ClickAt(kAutoAt.x + 8, kAutoAt.y + 8);
    EXPECT_FALSE(settings_->status.autoText) << "the stop button switches it off";

    ClickAt(kSkipAt.x + 8, kSkipAt.y + 8);
    EXPECT_TRUE(settings_->status.skipMessage);
    Frame();
    EXPECT_EQ(ButtonColour(kSkipAt), kSkipStop.hover);
    // While skipping, the press itself stops skipping.
    ClickAt(kSkipAt.x + 8, kSkipAt.y + 8);
    // The click's release lands on the button as well. Skipping staying off shows that the release
    // was used up by the stop and did not switch it on again.
    EXPECT_FALSE(settings_->status.skipMessage);

    // Without a placement the automatic-text button is neither drawn nor clickable.
    Auto().SetPlacement(TButtonPlacement::kHidden, 0, 0);
    // (8, 8) would be the middle of a 16 x 16 button at the screen's origin, so this click catches
    // a hidden button that had merely dropped to 0, 0.
    ClickAt(8, 8);
    ClickAt(kAutoAt.x + 8, kAutoAt.y + 8);
    EXPECT_FALSE(settings_->status.autoText);
    EXPECT_FALSE(InInterfaceLayer(&Auto().Button(TTextModeDwarf::kNormalButton)));
    EXPECT_NE(ButtonColour(kAutoAt), kAuto.normal);
}

TEST_F(TextModeButtonFrames, TheHideKeyHidesTheTextAndTheNextReleaseOfAnyKeyBringsItBack) {
    StartPlaced();
    // The hide key works through trigger bit 4, so the test relies on this starting value.
    ASSERT_EQ(settings_->status.textOff, 4);
    gDoc& doc = *engine_.GetDoc();
    Tap(kHideKey);
    EXPECT_TRUE(Off().IsHidden());
    // The key shares its mode with a click on the button, and that mode ends at the release of any
    // key.
    EXPECT_EQ(Off().GetMode(), TextOffDwarf::kModeButton);
    EXPECT_FALSE(doc.IsShown());
    EXPECT_TRUE(core_->IsSuspendedFor(gCore::kReasonTextHidden));
    EXPECT_NE(ButtonColour(kOffAt), kOff.normal) << "the button goes with the text";
    EXPECT_NE(ButtonColour(kAutoAt), kAuto.normal);

    // The press of the next key does nothing; its release brings the text back and is consumed.
    backend_->Input().SetKey(kDecideKey, true);
    Frame();
    EXPECT_TRUE(Off().IsHidden());
    backend_->Input().SetKey(kDecideKey, false);
    Frame();
    EXPECT_FALSE(Off().IsHidden());
    EXPECT_TRUE(doc.IsShown());
    EXPECT_FALSE(core_->IsSuspended());
    EXPECT_EQ(input_.GetCombined().ReleasedBits(), 0u);
    Frame();
    EXPECT_EQ(ButtonColour(kOffAt), kOff.normal) << "back at its placed position";
    EXPECT_EQ(Off().ButtonPosition(), kOffAt);

    // The button hides the text too; without trigger bit 4 the key does not.
    ClickAt(kOffAt.x + 8, kOffAt.y + 8);
    EXPECT_TRUE(Off().IsHidden());
    Tap(kDecideKey);
    EXPECT_FALSE(Off().IsHidden());
    settings_->status.textOff = 0;
    Tap(kHideKey);
    EXPECT_FALSE(Off().IsHidden());
}

TEST_F(TextModeButtonFrames, InFullScreenThePointerOnTheBottomRowHidesTheTextWithTriggerBitOne) {
    // Set before the script starts, so the whole run takes place in full screen.
    window_.fullScreen = true;
    StartPlaced();
    ASSERT_TRUE(engine_.IsFullScreen());
    // Without bit 1 the bottom row does nothing; bit 2 is the window's rule.
    settings_->status.textOff = 2 | 4;
    PointAt(320, 479);
    Frame();
    EXPECT_FALSE(Off().IsHidden());

    settings_->status.textOff = 1;
    // On a screen 480 high the bottom row is 479; one row above it must not trigger.
    PointAt(320, 478);
    Frame();
    EXPECT_FALSE(Off().IsHidden());
    PointAt(320, 479);
    Frame();
    EXPECT_TRUE(Off().IsHidden());
    EXPECT_EQ(Off().GetMode(), TextOffDwarf::kModeBottomRow);
    EXPECT_FALSE(engine_.GetDoc()->IsShown());
    Tap(kDecideKey);
    EXPECT_TRUE(Off().IsHidden()) << "only the pointer brings it back";
    // Leaving the row by a single pixel is enough, and x plays no part.
    PointAt(0, 478);
    Frame();
    EXPECT_FALSE(Off().IsHidden());
    EXPECT_TRUE(engine_.GetDoc()->IsShown());
}

TEST_F(TextModeButtonFrames, InAWindowThePointerOutsideTheScreenHidesTheTextWithTriggerBitTwo) {
    StartPlaced();
    ASSERT_FALSE(engine_.IsFullScreen());
    settings_->status.textOff = 2;
    PointAt(-5, 100);
    Frame();
    EXPECT_TRUE(Off().IsHidden());
    EXPECT_EQ(Off().GetMode(), TextOffDwarf::kModeOutside);
    Tap(kDecideKey);
    EXPECT_TRUE(Off().IsHidden()) << "only the pointer brings it back";
    // Row 479 hides the text in full screen under bit 1, but here it is simply inside the screen
    // and brings the text back.
    PointAt(320, 479);
    Frame();
    EXPECT_FALSE(Off().IsHidden());

    // While the log view is open the button is hidden and the pointer does nothing.
    engine_.GetDoc()->EnterLogView();
    PointAt(-5, 100);
    Frame();
    EXPECT_FALSE(Off().IsHidden());
    EXPECT_FALSE(Off().Button(0).IsVisible());
}

}  // namespace
