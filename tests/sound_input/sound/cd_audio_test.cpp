/*
 * Drives CDAudio against a simulated drive and checks what the drive was told to do, which calls
 * fail and which message boxes appear. The drive behind Cd() lies outside the fixture and records
 * opens, plays and stops, while headless_ records the boxes. An end of play reaches the player as
 * a window message, so a test has to call Pump before it can see the reaction. The usual order is
 * Attach, Open, then Play.
 */
#include "sound_input/sound/cd_audio.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/app/window.h"
#include "platform/headless/headless_backend.h"
#include "platform/headless/headless_cd.h"
#include "platform/window/window_system.h"

namespace {

namespace cd = platform::cd;
using platform::headless::Cd;
using platform::headless::HeadlessCd;

class CdAudioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Cd().Reset();
        ASSERT_EQ(window_.Create(nullptr, 0, 0), 0);
        // Creating the window may queue messages; draining them now means a later Pump handles
        // only what the test itself caused.
        Pump();
    }
    void TearDown() override { Cd().Reset(); }

    void Pump() {
        platform::Message m;
        while (platform::PeekMessage(m, true)) platform::DispatchMessage(m);
    }
    // Tracks of 4:00:10, 2:00:05 and 0:30:00.
    void InsertDisc() {
        Cd().InsertDisc({cd::MakeMsf(4, 0, 10), cd::MakeMsf(2, 0, 5), cd::MakeMsf(0, 30, 0)});
    }
    std::vector<std::u16string> BoxTexts() {
        std::vector<std::u16string> texts;
        for (const auto& box : headless_->MessageBoxes()) texts.push_back(box.text);
        return texts;
    }

    // Declared before window_, so it is set up before the window and torn down after it.
    platform::headless::ScopedHeadless headless_;
    TWindow window_{u"CdAudioWindow"};
};

TEST_F(CdAudioTest, WithoutADrivePlayFailsQuietly) {
    Cd().SetDrive(-1);
    CDAudio audio;
    audio.Attach(&window_, false);
    EXPECT_FALSE(audio.Open());
    EXPECT_FALSE(audio.Play(1, 1));
    EXPECT_FALSE(audio.IsPlaying());
    EXPECT_FALSE(audio.IsOpen());
    EXPECT_TRUE(headless_->MessageBoxes().empty());
    EXPECT_TRUE(audio.Close()) << "nothing open is closed";
    EXPECT_FALSE(audio.Stop());
}

TEST_F(CdAudioTest, FailuresAreShownWithTheDevicesTextWhenAsked) {
    Cd().SetDrive(-1);
    CDAudio audio;
    audio.Attach(&window_, true);
    EXPECT_FALSE(audio.Open());
    EXPECT_EQ(Cd().Opens(), 0) << "no drive to ask";
    // Play finds no open device and tries Open itself, so this one call shows two boxes, Open's
    // and then its own; with the box of the Open above that makes three.
    EXPECT_FALSE(audio.Play(2, 2));
    const std::u16string noDrive = u"\n[" + cd::ErrorText(cd::kErrorNoDrive) + u"]";
    EXPECT_EQ(BoxTexts(), (std::vector<std::u16string>{u"CDAudio:Open, MCI_OPENに失敗" + noDrive,
                                                       u"CDAudio:Open, MCI_OPENに失敗" + noDrive,
                                                       u"CDAudio:Play, Openに失敗"}));
    const auto& box = headless_->MessageBoxes().front();
    EXPECT_EQ(box.caption, u"Error");
    EXPECT_EQ(box.type, platform::MB_OK | platform::MB_ICONHAND);
    EXPECT_EQ(box.owner, window_.GetHwnd());

    // A drive letter without a drive is tried twice and reported once; the caption is ours.
    Cd().SetDrive(3);
    audio.SetCaption(u"Tessaly+");
    EXPECT_FALSE(audio.Open(4));
    EXPECT_EQ(headless_->MessageBoxes().size(), 4u);
    EXPECT_EQ(headless_->MessageBoxes().back().caption, u"Tessaly+");

    InsertDisc();
    ASSERT_TRUE(audio.Open(3));
    const size_t shown = headless_->MessageBoxes().size();
    struct Case {
        HeadlessCd::Operation operation;
        std::u16string text;
    };
    const std::u16string hardware = u"\n[" + cd::ErrorText(cd::kErrorHardware) + u"]";
    // The order is that of the calls below. Length and count both read the tracks, so the text
    // names the caller. Play uses the same words as for a failed open, but here the device's text
    // follows.
    const Case cases[] = {
        {HeadlessCd::Operation::ReadTracks, u"CDAudio:GetTrackLength, MCI_STATUS_ITEMに失敗" + hardware},
        {HeadlessCd::Operation::ReadTracks, u"CDAudio:GetNumTracks, MCI_STATUS_ITEMに失敗" + hardware},
        {HeadlessCd::Operation::Play, u"CDAudio:Play, Openに失敗" + hardware},
        {HeadlessCd::Operation::Stop, u"CDAudio:Stop, MCI_STOPに失敗" + hardware},
    };
    // An armed failure is used up by one operation: after the failed play below, the same Play
    // succeeds.
    Cd().FailNext(cases[0].operation, cd::kErrorHardware);
    EXPECT_EQ(audio.GetTrackLength(1), -1);
    Cd().FailNext(cases[1].operation, cd::kErrorHardware);
    EXPECT_EQ(audio.GetNumTracks(), -1);
    Cd().FailNext(cases[2].operation, cd::kErrorHardware);
    EXPECT_FALSE(audio.Play(1, 1));
    EXPECT_FALSE(audio.IsPlaying());
    // Stop asks the drive only while something plays, so a running play is needed for the armed
    // failure to be reached.
    ASSERT_TRUE(audio.Play(1, 1));
    Cd().FailNext(cases[3].operation, cd::kErrorHardware);
    EXPECT_FALSE(audio.Stop());
    ASSERT_EQ(headless_->MessageBoxes().size(), shown + 4);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(headless_->MessageBoxes()[shown + i].text, cases[i].text) << i;
}

TEST_F(CdAudioTest, PlaysToOneSecondBeforeTheTracksEnd) {
    InsertDisc();
    CDAudio audio;
    audio.Attach(&window_, false);
    ASSERT_TRUE(audio.Open());
    EXPECT_EQ(audio.GetNumTracks(), 3);
    EXPECT_EQ(audio.GetTrackLength(1), static_cast<int32_t>(cd::MakeMsf(4, 0, 10)));
    EXPECT_EQ(audio.GetTrackLength(4), -1);

    struct Case {
        int32_t track;
        uint32_t toFrame;
    };
    const HeadlessCd& drive = Cd();
    // One second is 75 frames: for track 2, 2:00:05 is 9005 frames into the track and 1:59:05 is
    // 8930. The frame part stays as it is.
    const Case cases[] = {
        {1, drive.FrameAt(1, 3, 59, 10)},  // 4:00:10 is played to 3:59:10
        {2, drive.FrameAt(2, 1, 59, 5)},   // 2:00:05: no seconds, a minute is borrowed
        {3, drive.DiscEnd()},              // the disc's last track: no end position
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(audio.Play(c.track, c.track)) << c.track;
        EXPECT_TRUE(audio.IsPlaying());
        EXPECT_EQ(drive.Plays().back().fromFrame, drive.FrameAt(c.track, 0, 0, 0)) << c.track;
        EXPECT_EQ(drive.Plays().back().toFrame, c.toFrame) << c.track;
    }
    // A range starts at the first track's beginning and ends by the last track's rule, here track
    // 2 at 1:59:05 instead of 2:00:05.
    ASSERT_TRUE(audio.Play(1, 2));
    EXPECT_EQ(drive.Plays().back().fromFrame, 0u);
    EXPECT_EQ(drive.Plays().back().toFrame, drive.FrameAt(2, 1, 59, 5));
    EXPECT_EQ(drive.Stops(), 0) << "a new play replaces the running one without a stop";
}

TEST_F(CdAudioTest, LoopReplaysOnTheEndNotificationOnly) {
    InsertDisc();
    CDAudio audio;
    audio.Attach(&window_, false);
    ASSERT_TRUE(audio.Open());
    audio.SetLoop(true);
    ASSERT_TRUE(audio.Play(2, 2));
    // FinishPlay ends the play at the drive, and the player replays only when Pump delivers the
    // notification.
    ASSERT_TRUE(Cd().FinishPlay());
    Pump();
    ASSERT_EQ(Cd().Plays().size(), 2u) << "replayed";
    EXPECT_EQ(Cd().Plays()[1].fromFrame, Cd().Plays()[0].fromFrame);
    EXPECT_EQ(Cd().Plays()[1].toFrame, Cd().Plays()[0].toFrame);
    EXPECT_TRUE(audio.IsPlaying());

    // Aborted and superseded plays, and other devices' ends, replay nothing.
    const intptr_t device = static_cast<intptr_t>(audio.GetDevice());
    platform::PostMessage(window_.GetHwnd(), platform::MM_MCINOTIFY, cd::kNotifyAborted, device);
    platform::PostMessage(window_.GetHwnd(), platform::MM_MCINOTIFY, cd::kNotifySuperseded, device);
    platform::PostMessage(window_.GetHwnd(), platform::MM_MCINOTIFY, cd::kNotifySuccessful, device + 1);
    Pump();
    EXPECT_EQ(Cd().Plays().size(), 2u);

    // Without loop the end stops the play.
    audio.SetLoop(false);
    ASSERT_TRUE(Cd().FinishPlay());
    Pump();
    EXPECT_EQ(Cd().Plays().size(), 2u);
    EXPECT_FALSE(audio.IsPlaying());
}

TEST_F(CdAudioTest, StopAndCloseOnlyActOnWhatRuns) {
    InsertDisc();
    CDAudio audio;
    // Boxes are switched on so that the empty list at the end proves the refused Stop and the
    // second Close stay silent.
    audio.Attach(&window_, true);
    ASSERT_TRUE(audio.Open());
    EXPECT_FALSE(audio.Stop()) << "nothing plays";
    EXPECT_EQ(Cd().Stops(), 0);
    ASSERT_TRUE(audio.Play(1, 1));
    EXPECT_TRUE(audio.Stop());
    EXPECT_EQ(Cd().Stops(), 1);
    EXPECT_FALSE(audio.IsPlaying());

    ASSERT_TRUE(audio.Play(1, 1));
    EXPECT_TRUE(audio.Close());
    EXPECT_EQ(Cd().Stops(), 2) << "Close stops a running play first";
    EXPECT_FALSE(audio.IsOpen());
    EXPECT_EQ(audio.GetDevice(), 0u);
    EXPECT_TRUE(audio.Close());
    EXPECT_TRUE(headless_->MessageBoxes().empty());
}

TEST_F(CdAudioTest, PlayWithoutAnOpenDeviceOpensItButDoesNotPlay) {
    InsertDisc();
    CDAudio audio;
    audio.Attach(&window_, true);
    // A closed device makes Play open it and still answer false, without a box; a caller that
    // wants sound must open first or ask again.
    EXPECT_FALSE(audio.Play(1, 1));
    EXPECT_TRUE(audio.IsOpen());
    EXPECT_TRUE(Cd().Plays().empty());
    EXPECT_TRUE(audio.Play(1, 1)) << "the next request plays";
    EXPECT_TRUE(headless_->MessageBoxes().empty());
}

TEST_F(CdAudioTest, DetachingClosesAndLeavesTheWindow) {
    InsertDisc();
    auto audio = std::make_unique<CDAudio>();
    audio->Attach(&window_, false);
    ASSERT_TRUE(audio->Open());
    audio->SetLoop(true);
    ASSERT_TRUE(audio->Play(1, 1));
    // Read before the player goes, because the message below must carry the id it would have
    // accepted.
    const intptr_t device = static_cast<intptr_t>(audio->GetDevice());
    audio.reset();
    EXPECT_EQ(Cd().Stops(), 1);
    EXPECT_FALSE(Cd().IsPlaying());
    platform::PostMessage(window_.GetHwnd(), platform::MM_MCINOTIFY, cd::kNotifySuccessful, device);
    Pump();
    EXPECT_EQ(Cd().Plays().size(), 1u) << "the hook is gone with the player";

    CDAudio reattached;
    reattached.Attach(&window_, false);
    // Attaching again must not add a second hook, or one end of play would be answered twice.
    reattached.Attach(&window_, false);
    ASSERT_TRUE(reattached.Open());
    reattached.SetLoop(true);
    ASSERT_TRUE(reattached.Play(1, 1));
    ASSERT_TRUE(Cd().FinishPlay());
    Pump();
    // One play by the destroyed player, one asked for here and one replay.
    EXPECT_EQ(Cd().Plays().size(), 3u) << "attached twice, replayed once";
    reattached.Detach();
    EXPECT_FALSE(reattached.IsOpen());
}

}  // namespace
