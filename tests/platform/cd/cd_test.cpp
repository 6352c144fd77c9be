/*
 * Drives the cd calls from device open to close against a headless drive that holds a made-up
 * disc, and reads back what reached that drive. The fixture resets the shared drive around each
 * test and creates a window whose procedure collects play notices. A test opens a device, plays
 * ranges given as packed positions, then has the drive end the play or fail on demand. Notices are
 * posted rather than sent, so they show up in the fixture's list after the message queue has been
 * pumped.
 */
#include "platform/cd/cd.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/headless/headless_backend.h"
#include "platform/headless/headless_cd.h"
#include "platform/window/window_system.h"

namespace platform {
namespace {

using headless::Cd;
using headless::HeadlessCd;

// Points at the running fixture's list and is null between tests. A plain window procedure has no
// access to the fixture, hence the global.
std::vector<Message>* gNotices = nullptr;

// Records MM_MCINOTIFY and still hands it on, so the window otherwise behaves like a default one.
intptr_t ListenerProc(WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) {
    if (m == MM_MCINOTIFY && gNotices) gNotices->push_back({w, m, wp, lp});
    return DefWindowProc(w, m, wp, lp);
}

class CdTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Cd().Reset();
        // Set before the window exists, because creating it can already call ListenerProc.
        gNotices = &notices;
        WindowClass cls;
        cls.name = u"CdListener";
        cls.procedure = ListenerProc;
        RegisterClass(cls);
        window = CreateWindow(0, u"CdListener", u"", WS_CAPTION, 0, 0, 100, 100, nullptr, 0, 0);
        ASSERT_NE(window, nullptr);
        Pump();
    }
    void TearDown() override {
        // Cleared first: the list is destroyed before the headless member, and a late notice must
        // not be written to it.
        gNotices = nullptr;
        Cd().Reset();
    }
    // Removes and dispatches messages until the queue is empty, without waiting for new ones.
    void Pump() {
        Message m;
        while (PeekMessage(m, true)) DispatchMessage(m);
    }
    // An open device on a disc of three tracks: 4:00:10, 0:30:00 and 2:00:05.
    cd::DeviceId OpenDisc() {
        Cd().InsertDisc({cd::MakeMsf(4, 0, 10), cd::MakeMsf(0, 30, 0), cd::MakeMsf(2, 0, 5)});
        cd::DeviceId device = 0;
        EXPECT_EQ(cd::Open(-1, device), cd::kOk);
        EXPECT_NE(device, 0u);
        return device;
    }

    headless::ScopedHeadless headless;
    std::vector<Message> notices;
    WindowHandle window = nullptr;
};

TEST_F(CdTest, WithoutADriveOpenFailsWithItsText) {
    cd::InstallDriveBackend(nullptr);  // what a real run has: no back end offers a drive
    // Starts at a non-zero value so that the check for 0 proves a failed Open writes the id.
    cd::DeviceId device = 7;
    EXPECT_EQ(cd::Open(-1, device), cd::kErrorNoDrive);
    EXPECT_EQ(device, 0u);
    EXPECT_EQ(cd::ErrorText(cd::kErrorNoDrive), u"There is no CD drive.");

    // The reset has to bring the headless drive back after the null back end, or the open of drive
    // 3 below could not succeed.
    Cd().Reset();
    Cd().SetDrive(-1);
    EXPECT_EQ(cd::Open(-1, device), cd::kErrorNoDrive);
    Cd().SetDrive(3);
    // Drives count from A: as 0, so 3 is D: and 4 is E:.
    EXPECT_EQ(cd::Open(4, device), cd::kErrorNoDrive) << "E: is no drive";
    EXPECT_EQ(cd::Open(3, device), cd::kOk) << "a drive without a disc opens";
    int32_t count = 0;
    EXPECT_EQ(cd::GetNumberOfTracks(device, count), cd::kErrorNotReady);
    uint32_t length = 0;
    // The id after the one just handed out belongs to no device, and that is reported ahead of the
    // missing disc.
    EXPECT_EQ(cd::GetTrackLength(device + 1, 1, length), cd::kErrorInvalidDevice);
    for (cd::ErrorCode code = 0; code <= 7; ++code) EXPECT_FALSE(cd::ErrorText(code).empty());
}

TEST_F(CdTest, StatusGivesTheTrackTable) {
    const cd::DeviceId device = OpenDisc();
    int32_t count = 0;
    ASSERT_EQ(cd::GetNumberOfTracks(device, count), cd::kOk);
    EXPECT_EQ(count, 3);
    uint32_t msf = 0;
    ASSERT_EQ(cd::GetTrackLength(device, 1, msf), cd::kOk);
    // 4 minutes, 0 seconds and 10 frames pack as 4 + (0 << 8) + (10 << 16) = 0x0A0004.
    EXPECT_EQ(msf, 0x0A0004u) << "4:00:10, minutes in the lowest byte";
    ASSERT_EQ(cd::GetTrackLength(device, 3, msf), cd::kOk);
    EXPECT_EQ(msf, cd::MakeMsf(2, 0, 5));
    // Track numbers run from 1 to the track count, so both 4 and 0 are refused on this disc.
    EXPECT_EQ(cd::GetTrackLength(device, 4, msf), cd::kErrorOutOfRange);
    EXPECT_EQ(cd::GetTrackLength(device, 0, msf), cd::kErrorOutOfRange);
}

TEST_F(CdTest, PlayPositionsInEitherFormat) {
    const cd::DeviceId device = OpenDisc();
    HeadlessCd& drive = Cd();
    // Tmsf after Open: track-relative positions.
    ASSERT_EQ(cd::Play(device, {cd::MakeTmsf(2, 0, 0, 0), cd::MakeTmsf(2, 0, 29, 0), nullptr}), cd::kOk);
    ASSERT_EQ(drive.Plays().size(), 1u);
    // Track 2 starts where track 1 ends: 4 * 60 seconds at 75 frames each plus 10 frames is frame
    // 18010.
    EXPECT_EQ(drive.Plays()[0].fromFrame, (4u * 60 + 0) * 75 + 10);
    EXPECT_EQ(drive.Plays()[0].toFrame, drive.FrameAt(2, 0, 29, 0));
    // Without `to` the play runs to the end of the disc.
    ASSERT_EQ(cd::Play(device, {cd::MakeTmsf(3, 0, 1, 0), std::nullopt, nullptr}), cd::kOk);
    EXPECT_EQ(drive.Plays().back().toFrame, drive.DiscEnd());
    // Msf: positions from the start of the disc.
    ASSERT_EQ(cd::SetTimeFormat(device, cd::TimeFormat::Msf), cd::kOk);
    ASSERT_EQ(cd::Play(device, {cd::MakeMsf(1, 2, 3), cd::MakeMsf(4, 0, 10), nullptr}), cd::kOk);
    EXPECT_EQ(drive.Plays().back().fromFrame, (1u * 60 + 2) * 75 + 3);
    // 4:00:10 from the start of the disc is the same frame 18010 at which track 2 begins, so both
    // formats must meet there.
    EXPECT_EQ(drive.Plays().back().toFrame, drive.FrameAt(2, 0, 0, 0));

    struct Case {
        cd::TimeFormat format;
        uint32_t from;
        uint32_t to;
    };
    // Each row breaks one range rule. In the fourth, 255 is what 0 - 1 leaves in an unsigned
    // minute byte; it must count as a huge minute and not as minus one.
    const Case refused[] = {
        {cd::TimeFormat::Tmsf, cd::MakeTmsf(4, 0, 0, 0), cd::MakeTmsf(3, 0, 1, 0)},     // no track 4
        {cd::TimeFormat::Tmsf, cd::MakeTmsf(2, 0, 0, 0), cd::MakeTmsf(2, 0, 31, 0)},    // past track 2
        {cd::TimeFormat::Tmsf, cd::MakeTmsf(2, 0, 10, 0), cd::MakeTmsf(2, 0, 5, 0)},    // backwards
        {cd::TimeFormat::Tmsf, cd::MakeTmsf(2, 255, 59, 0), cd::MakeTmsf(2, 0, 5, 0)},  // a borrowed minute
        {cd::TimeFormat::Msf, cd::MakeMsf(9, 0, 0), cd::MakeMsf(9, 1, 0)},              // past the disc
        {cd::TimeFormat::Msf, cd::MakeMsf(0, 60, 0), cd::MakeMsf(1, 1, 0)},             // 60 seconds
    };
    const size_t plays = drive.Plays().size();
    for (const Case& c : refused) {
        ASSERT_EQ(cd::SetTimeFormat(device, c.format), cd::kOk);
        EXPECT_EQ(cd::Play(device, {c.from, c.to, nullptr}), cd::kErrorOutOfRange);
    }
    EXPECT_EQ(drive.Plays().size(), plays) << "a refused play never reaches the drive";
}

TEST_F(CdTest, TheEndOfAPlayIsPostedToItsWindow) {
    const cd::DeviceId device = OpenDisc();
    ASSERT_EQ(cd::Play(device, {cd::MakeTmsf(1, 0, 0, 0), std::nullopt, window}), cd::kOk);
    EXPECT_TRUE(cd::IsPlaying(device));
    // Ends the play at once in place of real playing time. It returns false when there is no play
    // to end, as checked further down.
    EXPECT_TRUE(Cd().FinishPlay());
    EXPECT_FALSE(cd::IsPlaying(device));
    Pump();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].window, window);
    EXPECT_EQ(notices[0].wParam, cd::kNotifySuccessful);
    // The low word of lParam carries the device id, which lets a window tell several devices
    // apart.
    EXPECT_EQ(LoWord(static_cast<uintptr_t>(notices[0].lParam)), device);
    EXPECT_FALSE(Cd().FinishPlay()) << "nothing plays any more";

    // A new play supersedes the running one; Stop and Close abort theirs.
    notices.clear();
    // Three plays start and three notices follow in that order: the second play supersedes the
    // first, Stop aborts the second and Close aborts the third.
    ASSERT_EQ(cd::Play(device, {cd::MakeTmsf(1, 0, 0, 0), std::nullopt, window}), cd::kOk);
    ASSERT_EQ(cd::Play(device, {cd::MakeTmsf(2, 0, 0, 0), std::nullopt, window}), cd::kOk);
    ASSERT_EQ(cd::Stop(device), cd::kOk);
    ASSERT_EQ(cd::Play(device, {cd::MakeTmsf(3, 0, 0, 0), std::nullopt, window}), cd::kOk);
    ASSERT_EQ(cd::Close(device), cd::kOk);
    Pump();
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_EQ(notices[0].wParam, cd::kNotifySuperseded);
    EXPECT_EQ(notices[1].wParam, cd::kNotifyAborted);
    EXPECT_EQ(notices[2].wParam, cd::kNotifyAborted);
    // Stop and Close reach the drive as one stop each; superseding a play adds none.
    EXPECT_EQ(Cd().Stops(), 2);
    EXPECT_EQ(cd::Stop(device), cd::kErrorInvalidDevice) << "closed";
}

TEST_F(CdTest, InjectedFailuresReachTheCaller) {
    const cd::DeviceId device = OpenDisc();
    // The failure is armed for a single call of the named operation, so the same play succeeds
    // when repeated.
    Cd().FailNext(HeadlessCd::Operation::Play, cd::kErrorHardware);
    EXPECT_EQ(cd::Play(device, {cd::MakeTmsf(1, 0, 0, 0), std::nullopt, window}), cd::kErrorHardware);
    EXPECT_FALSE(cd::IsPlaying(device));
    ASSERT_EQ(cd::Play(device, {cd::MakeTmsf(1, 0, 0, 0), std::nullopt, window}), cd::kOk) << "once only";
    Cd().FailNext(HeadlessCd::Operation::Stop, cd::kErrorHardware);
    EXPECT_EQ(cd::Stop(device), cd::kErrorHardware);
    Cd().FailNext(HeadlessCd::Operation::ReadTracks, cd::kErrorNotReady);
    int32_t count = 0;
    EXPECT_EQ(cd::GetNumberOfTracks(device, count), cd::kErrorNotReady);
    // Fails an open while another device is already open, then lets the next one through on the
    // same drive.
    Cd().FailNext(HeadlessCd::Operation::Open, cd::kErrorHardware);
    cd::DeviceId other = 0;
    EXPECT_EQ(cd::Open(-1, other), cd::kErrorHardware);
    EXPECT_EQ(cd::Open(-1, other), cd::kOk);
    EXPECT_NE(other, device) << "devices share the drive under their own ids";
}

}  // namespace
}  // namespace platform
