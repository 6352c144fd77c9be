// The log viewer: opening, paging and closing the backlog's view by wheel, keys and buttons, the
// viewer's buttons where their placements put them, and the voice buttons that replay the voices of
// the shown page; on the headless engine's frames with a fake clock, injected input and sound.

#include "script/ui/log_viewer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/headless/headless_audio.h"
#include "script/engine/dwarf.h"
#include "script/messages/backlog.h"
#include "sound_input/sound/audio_manager.h"
#include "sound_input/sound/sound_device.h"
#include "tests/script/ui/button_frame_fixture.h"
#include "tests/support/sound_fixtures.h"

namespace {

namespace audio = platform::audio;

constexpr uint32_t kCyan = 0x00FFFF;     // open
constexpr uint32_t kRed = 0xFF0000;      // up
constexpr uint32_t kGreen = 0x00FF00;    // down
constexpr uint32_t kBlue = 0x0000FF;     // skip
constexpr uint32_t kYellow = 0xFFFF00;   // close
constexpr uint32_t kMagenta = 0xFF00FF;  // voice

// Three pages in page mode: the first with voice v1, the second with v2 and, a line lower, v3,
// the third without a voice; the script then waits on the third page with A = 1.
const std::string kThreePages =
    "    log.mode 5\n"
    "    msg.show\n"
    "    text \"\\\\v(v1.wav)AB\"\n"
    "    click.page\n"
    "    text \"CD\\\\v(v2.wav)EF\\\\nG\\\\v(v3.wav)H\"\n"
    "    click.page\n"
    "    text \"IJ\"\n"
    "    push A\n    push.i 1\n    set\n    drop\n"
    "    click\n    click\n    click\n    click\n";

class LogViewerTest : public ButtonFrameFixture {
  protected:
    void SetUp() override {
        audio::SelectOutput(audio::OutputKind::Headless);
        platform::headless::Audio().Reset();
        ASSERT_EQ(TSoundDevice::Create(nullptr, nullptr, 44100, 16, true), 0);
        ButtonFrameFixture::SetUp();
        settings_->status.textInterval = 0;
        for (const char* name : {"v1.wav", "v2.wav", "v3.wav"})
            folder_.WriteHost(name, fixtures::PcmWave(fixtures::Ramp(4410, 2), 2, 44100));
    }
    void TearDown() override {
        ButtonFrameFixture::TearDown();
        TSoundDevice::RequestShutdown();
        platform::headless::Audio().Reset();
        audio::SelectOutput(audio::OutputKind::Auto);
    }
    // The normal state of every group (the other states are missing and fall back to it).
    void WriteFiles() override {
        WriteIcon("lgon", kCyan);
        WriteIcon("lgup", kRed);
        WriteIcon("lgdown", kGreen);
        WriteIcon("lgskip", kBlue);
        WriteIcon("lgoff", kYellow);
        WriteIcon("lgvoice", kMagenta);
    }

    // The script of three pages, run until it waits on the third; `before` runs first.
    void StartThreePages(const std::string& before = "") {
        Start(before + kThreePages);
        for (int i = 0; i < 20 && Int(u"A") != 1; ++i) Click();
        ASSERT_EQ(Int(u"A"), 1);
        Frame();
        ASSERT_EQ(Backlog().EntryCount(), 3);
    }
    LogViewDwarf& Viewer() { return *core_->GetLogViewDwarf(); }
    gDocLog& Backlog() { return *engine_.GetDoc()->GetLog(); }
    bool Open() { return engine_.GetDoc()->IsLogViewOpen(); }
    // One notch of the wheel (positive: forward), then a frame.
    void Wheel(int16_t notches) {
        platform::SendMessage(window_.GetHwnd(), platform::WM_MOUSEWHEEL,
                              platform::MakeWParam(0, static_cast<uint16_t>(notches * 120)),
                              platform::MakeLParam(10, 10));
        Frame();
    }
    // The text of the page the view shows: the characters of the backlog's markup that Scroll drew
    // are not kept, so the voice buttons' names stand for the page.
    std::vector<std::u16string> VoiceNames() {
        std::vector<std::u16string> names;
        for (const auto& button : Viewer().VoiceButtons()) names.push_back(button->GetName());
        return names;
    }
    gSe& Voice() { return *engine_.GetMusic()->GetVoiceChannel(); }
};

TEST_F(LogViewerTest, TheFirstNotchBackOpensAtTheNewestPageAndTheNextOnesPageBack) {
    StartThreePages();
    ASSERT_FALSE(Open());
    Wheel(-1);
    EXPECT_FALSE(Open()) << "a notch backward pages forward, which opens nothing";

    Wheel(1);
    ASSERT_TRUE(Open()) << "the first notch back opens the view";
    EXPECT_TRUE(core_->IsSuspendedFor(gCore::kReasonBacklog));
    EXPECT_EQ(Backlog().ScrollBack(), 0) << "opening uses up the step: the newest page";
    EXPECT_TRUE(VoiceNames().empty()) << "the third page has no voice";

    Wheel(1);
    EXPECT_EQ(Backlog().ScrollBack(), 1);
    EXPECT_EQ(VoiceNames(), (std::vector<std::u16string>{u"v2.wav", u"v3.wav"}));
    Wheel(1);
    EXPECT_EQ(Backlog().ScrollBack(), 2);
    EXPECT_EQ(VoiceNames(), (std::vector<std::u16string>{u"v1.wav"}));
    Wheel(1);
    EXPECT_EQ(Backlog().ScrollBack(), 2) << "the oldest page stays";
    EXPECT_TRUE(Open());

    // The wheel backward pages forward.
    Wheel(-1);
    EXPECT_EQ(Backlog().ScrollBack(), 1);
    EXPECT_EQ(Viewer().GetScroll(), 1);
}

TEST_F(LogViewerTest, TheLogKeysPageBackAndForwardWhenLetGo) {
    constexpr uint8_t kBackKey = 0x1E;     // A, pad bit 6
    constexpr uint8_t kForwardKey = 0x1F;  // S, pad bit 7
    ASSERT_EQ(input_.GetPadDevice(0)->SetKeyBinding(6 * 4, kBackKey), 1);
    ASSERT_EQ(input_.GetPadDevice(0)->SetKeyBinding(7 * 4, kForwardKey), 1);
    StartThreePages();
    const auto tap = [&](uint8_t key) {
        backend_->Input().SetKey(key, true);
        Frame();
        EXPECT_EQ(Viewer().GetScroll(), 0) << "nothing while the key is held";
        backend_->Input().SetKey(key, false);
        Frame();
    };
    tap(kBackKey);
    ASSERT_TRUE(Open());
    EXPECT_EQ(Backlog().ScrollBack(), 0);
    tap(kBackKey);
    EXPECT_EQ(Backlog().ScrollBack(), 1);
    tap(kForwardKey);
    EXPECT_EQ(Backlog().ScrollBack(), 0);
    tap(kForwardKey);
    EXPECT_FALSE(Open()) << "forward past the newest page closes the view";
}

TEST_F(LogViewerTest, DecidePagesForwardAndClosesOnTheNewestPageAndCancelCloses) {
    StartThreePages();
    const int32_t position = core_->GetThread(0)->Position();
    Wheel(1);
    Wheel(1);
    ASSERT_EQ(Backlog().ScrollBack(), 1);
    Click();
    EXPECT_EQ(Backlog().ScrollBack(), 0);
    EXPECT_TRUE(Open());
    Click();
    EXPECT_FALSE(Open()) << "decide on the newest page closes the view";
    EXPECT_FALSE(core_->IsSuspended());
    Frames(3);
    EXPECT_EQ(core_->GetThread(0)->Position(), position) << "the click was the viewer's, not the wait's";

    // Cancel (the right button) closes the view at once.
    Wheel(1);
    Wheel(1);
    ASSERT_TRUE(Open());
    backend_->Input().SetMouseButton(platform::VK_RBUTTON, true);
    Frame();
    backend_->Input().SetMouseButton(platform::VK_RBUTTON, false);
    Frame();
    EXPECT_FALSE(Open());
}

TEST_F(LogViewerTest, NothingOpensWithoutTextOrWhileTheWindowIsHidden) {
    Start("    log.mode 5\n    msg.show\n    click\n");
    Frames(2);
    Wheel(1);
    EXPECT_FALSE(Open()) << "an empty backlog does not open";

    StartThreePages();
    Window(0).SetBlend(0);
    Wheel(1);
    EXPECT_FALSE(Open()) << "window 0 not shown";
    Window(0).SetBlend(255);
    Backlog().SetBlend(0);
    Wheel(1);
    EXPECT_FALSE(Open()) << "the backlog's opacity is 0";
}

TEST_F(LogViewerTest, TheButtonsSitWhereTheirPlacementsPutThemAndAreDrawnOnlyWhileTheyMayAct) {
    // The open button at the backlog area's top left, 4 pixels in.
    StartThreePages("    log.button 0, 0x11, 4, 4\n");
    // The backlog's area is (16, 16)-(608, 448); the buttons are 16 x 16.
    struct Expected {
        int32_t index;
        TPoint at;
        uint32_t colour;
    };
    const Expected buttons[] = {
        {LogViewDwarf::kOpen, {20, 20}, kCyan},      // 0x11: left, top; + (4, 4)
        {LogViewDwarf::kUp, {616, -8}, kRed},        // 0x12: right - 16, top; + (24, -24)
        {LogViewDwarf::kDown, {616, 16}, kGreen},    // 0x12; + (24, 0)
        {LogViewDwarf::kSkip, {40, 432}, kBlue},     // 0x21: left, bottom - 16; + (24, 0)
        {LogViewDwarf::kClose, {616, 432}, kYellow}  // 0x22: right - 16, bottom - 16; + (24, 0)
    };
    for (const Expected& b : buttons) EXPECT_EQ(Viewer().ButtonPosition(b.index), b.at) << b.index;
    // A pixel of each button that lies on the screen (the up button reaches 8 rows down).
    const auto inside = [](const Expected& b) { return TPoint(b.at.x + 8, std::max(b.at.y + 8, 2)); };

    Frame();
    EXPECT_EQ(Pixel(inside(buttons[0]).x, inside(buttons[0]).y), kCyan) << "closed: the open button";
    for (int i = 1; i < 5; ++i)
        EXPECT_NE(Pixel(inside(buttons[i]).x, inside(buttons[i]).y), buttons[i].colour) << i;

    ClickAt(inside(buttons[0]).x, inside(buttons[0]).y);
    ASSERT_TRUE(Open()) << "the open button opens the view";
    Frame();
    EXPECT_NE(Pixel(inside(buttons[0]).x, inside(buttons[0]).y), kCyan) << "open: no open button";
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(Pixel(inside(buttons[i]).x, inside(buttons[i]).y), buttons[i].colour) << i;

    // Up pages back, down forward, close closes.
    ClickAt(inside(buttons[1]).x, inside(buttons[1]).y);
    EXPECT_EQ(Backlog().ScrollBack(), 1);
    ClickAt(inside(buttons[2]).x, inside(buttons[2]).y);
    EXPECT_EQ(Backlog().ScrollBack(), 0);
    EXPECT_TRUE(Open());
    ClickAt(inside(buttons[4]).x, inside(buttons[4]).y);
    EXPECT_FALSE(Open());
}

TEST_F(LogViewerTest, SkipPagesForwardEveryFrameUntilTheViewClosesAndAnyInputStopsIt) {
    StartThreePages();
    for (int i = 0; i < 3; ++i) Wheel(1);
    ASSERT_EQ(Backlog().ScrollBack(), 2);
    ClickAt(48, 440);  // the skip button
    EXPECT_TRUE(Viewer().IsAutoScrolling());
    EXPECT_EQ(Backlog().ScrollBack(), 2) << "the click's frame had read its scroll already";
    Frame();
    EXPECT_EQ(Backlog().ScrollBack(), 1);
    Frame();
    EXPECT_EQ(Backlog().ScrollBack(), 0);
    Frame();
    EXPECT_FALSE(Open()) << "skipping past the newest page closes the view";
    EXPECT_FALSE(Viewer().IsAutoScrolling());

    for (int i = 0; i < 3; ++i) Wheel(1);
    ClickAt(48, 440);
    ASSERT_TRUE(Viewer().IsAutoScrolling());
    Wheel(1);
    EXPECT_FALSE(Viewer().IsAutoScrolling()) << "a scroll of the player's stops it";
    EXPECT_TRUE(Open());
}

TEST_F(LogViewerTest, VoiceButtonsSitBesideTheirMarksAndReplayTheirOwnVoices) {
    StartThreePages();
    Wheel(1);
    Wheel(1);
    const auto& voices = Viewer().VoiceButtons();
    ASSERT_EQ(voices.size(), 2u);
    const std::vector<TVoiceMarker>& marks = Backlog().VoiceMarkers();
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_LT(marks[0].y, marks[1].y) << "the second voice is a line lower";
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(voices[i]->GetId(), static_cast<int32_t>(5 + i));
        // 0x31: the area's left, the mark's height; then (-24, 0).
        EXPECT_EQ(voices[i]->GetPosition(), TPoint(16 - 24, 16 + marks[i].y)) << i;
    }
    Frame();
    const int32_t y0 = 16 + marks[0].y + 8;
    const int32_t y1 = 16 + marks[1].y + 8;
    EXPECT_EQ(Pixel(2, y0), kMagenta);
    EXPECT_EQ(Pixel(2, y1), kMagenta);

    ClickAt(2, y1);
    EXPECT_EQ(Voice().GetName(), u"v3.wav");
    EXPECT_TRUE(Voice().IsPlaying());
    ClickAt(2, y0);
    EXPECT_EQ(Voice().GetName(), u"v2.wav");
    EXPECT_TRUE(Open()) << "a voice button leaves the view as it is";
    EXPECT_EQ(Backlog().ScrollBack(), 1);

    Wheel(1);
    ASSERT_EQ(VoiceNames(), (std::vector<std::u16string>{u"v1.wav"}));
    EXPECT_EQ(Viewer().VoiceButtons()[0]->GetId(), 5) << "ids start at 5 on every page";
}

TEST_F(LogViewerTest, AVoiceNameThatLeavesTheGameFoldersIsNotReplayed) {
    Start("    log.mode 5\n    msg.show\n    text \"\\\\v(../outside.wav)AB\"\n" + Store("A", 1) +
          "    click\n");
    ASSERT_TRUE(FramesUntil([&] { return Int(u"A") == 1; }));
    Wheel(1);
    ASSERT_EQ(VoiceNames(), (std::vector<std::u16string>{u"../outside.wav"}));
    const TPoint at = Viewer().VoiceButtons()[0]->GetPosition();
    ClickAt(at.x + 12, at.y + 8);
    EXPECT_TRUE(Voice().GetName().empty());
    EXPECT_FALSE(Voice().IsPlaying());
}

TEST_F(LogViewerTest, FramesOfTheViewMatchTheirChecksums) {
    StartThreePages("    log.button 0, 0x11, 4, 4\n");
    std::vector<std::string> sums;
    Frame();
    sums.push_back(ScreenChecksum());  // closed: the third page in window 0, the open button
    Wheel(1);
    Frame();
    sums.push_back(ScreenChecksum());  // open at the newest page: the viewer's four buttons
    Wheel(1);
    Frame();
    sums.push_back(ScreenChecksum());  // the second page with its two voice buttons
    ExpectGoldenFrames("log_viewer", {"closed", "newest", "voices"}, sums);
}

}  // namespace
