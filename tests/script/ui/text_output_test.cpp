// The text-output, click-wait and click-jump Dwarfs, driven by assembled listings through the
// headless engine's frames with a fake clock and injected keys.

#include "script/ui/text_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/core/state_archive.h"
#include "foundation/core/stream.h"
#include "graphics/stage/graphic_layer_manager.h"
#include "script/engine/dwarf.h"
#include "tests/support/engine_frame_fixture.h"

namespace {

constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kBlue = 0x0000FF;

// Text at once: a text speed of 0 has no pacing.
class TextOutputTest : public EngineFrameFixture {
  protected:
    void WriteFiles() override {
        WriteIcon("line", kRed);
        WriteIcon("page", kBlue);
        // Window 0's own line icon; the other windows fall back to line.as.
        WriteIcon("line1", kGreen);
    }
    ClickDwarf& ClickWait() { return *core_->GetClickDwarf(); }
    TextOutDwarf& TextOut() { return *core_->GetTextOutDwarf(); }
    // The icon's colour at the bottom right of window 0, where placement 0x22 puts a 16 x 16 icon.
    uint32_t IconCorner() { return Pixel(584 + 8, 440 + 8); }
    // Frames until the click wait has had its first update.
    void FramesUntilWaiting() {
        ASSERT_TRUE(FramesUntil([&] { return !ClickWait().Finished(); }));
    }
};

TEST_F(TextOutputTest, TextAppearsUnitByUnitAtTheTextSpeed) {
    struct Case {
        int textInterval;
        uint32_t frameMs;
        std::vector<int> rendered;  // characters in the window after each frame
    };
    // Interval 40: a unit is due every TextInterval x 40 / 100 ms.
    const Case cases[] = {
        // 20 ms a unit, frames of 50 ms: the elapsed time pays for as many units as it covers.
        {50, 50, {1, 3, 5}},
        // 40 ms a unit, frames of 16 ms.
        // The next unit is due a delay after the frame that wrote the last one.
        {100, 16, {1, 1, 1, 2, 2, 2, 3}},
        // From 100 up never more than one unit a frame, however late the frame is.
        {100, 1000, {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.textInterval);
        settings_->status.textInterval = c.textInterval;
        Start("    text \"ABCDE\"\n" + Store("A", 1) + "    click\n");
        TextOut().SetInterval(40);
        std::vector<int> rendered;
        for (size_t i = 0; i < c.rendered.size(); ++i) {
            Frame(c.frameMs);
            rendered.push_back(Window().DocNum);
        }
        EXPECT_EQ(rendered, c.rendered);
        EXPECT_EQ(Int(u"A"), 0) << "the thread waits for the text";
        Frames(12, c.frameMs);
        EXPECT_EQ(Int(u"A"), 1);
        EXPECT_EQ(Window().DocText(), u"ABCDE");
    }
}

TEST_F(TextOutputTest, TheMarkupSetsThePaceOfTheTextOutput) {
    settings_->status.textInterval = 100;
    // \q: what follows goes out at once; \Q paces it again; \m sets the interval.
    Start("    text \"A\\\\qBCD\"\n    click\n    text \"\\\\m(40)\\\\QE\"\n    click\n");
    TextOut().SetInterval(1000);
    std::vector<int> rendered;
    for (int i = 0; i < 3; ++i) {
        Frame(1000);
        rendered.push_back(Window().DocNum);
    }
    // A; then the \\q unit, and as it draws nothing the host frame goes on and the rest goes out at
    // once.
    EXPECT_EQ(rendered, (std::vector<int>{1, 4, 4}));
    EXPECT_FALSE(TextOut().GetIntervalEnable());
    // The next text starts unpaced until its \\Q.
    Click();
    Frames(3);
    EXPECT_TRUE(TextOut().GetIntervalEnable());
    EXPECT_EQ(TextOut().GetInterval(), 40);
    EXPECT_EQ(Window().DocNum, 5);
}

TEST_F(TextOutputTest, MarkupEscapesGoOutAsOneUnit) {
    settings_->status.textInterval = 100;
    const struct {
        const char* text;
        std::u16string firstUnit;
    } cases[] = {
        {"\\\\c(FF0000)AB", u"\\c(FF0000)"},
        {"\\\\bAB", u"\\b"},
        // No ")" closes the argument: the rest of the text is the unit.
        {"\\\\f(IPAGothicAB", u"\\f(IPAGothicAB"},
        {"\\\\", u"\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Start(std::string("    text \"") + c.text + "\"\n    click\n");
        // A unit every second: the first frame writes the first unit alone.
        TextOut().SetInterval(1000);
        Frame();
        EXPECT_EQ(Window().DocText(), c.firstUnit);
    }
}

TEST_F(TextOutputTest, AtTextSpeedZeroTheWholeTextIsOutAndTheScriptGoesOnInTheSameFrame) {
    settings_->status.textInterval = 0;
    Start("    text \"ABCDE\"\n" + Store("A", 1) + "    text \"FG\"\n" + Store("B", 1) + "    click\n");
    Frame();
    // Both texts and both stores ran in the first frame: no frame was drawn in between.
    EXPECT_EQ(Window().DocNum, 7);
    EXPECT_EQ(Int(u"A"), 1);
    EXPECT_EQ(Int(u"B"), 1);
}

TEST_F(TextOutputTest, WhileSkippingTextIsOutAtOnceAndClickWaitsEndByThemselves) {
    settings_->status.textInterval = 100;
    Start("    text \"ABCDEFGH\"\n    click.page\n" + Store("A", 1) + "    text \"XY\"\n    click.line\n" +
          Store("B", 1) + "    click.mode 0\n    click\n");
    TextOut().SetInterval(1000);
    // The skip key is held and the script does not suspend skipping.
    settings_->skipHeld = true;
    core_->SuspendSkip(gCore::kSkipSuspendScript, false);
    // Paced, the first text alone would take eight seconds; skipped, all of it takes a few frames.
    ASSERT_TRUE(FramesUntil([&] { return Int(u"B") == 1; }));
    EXPECT_EQ(Window().DocText(), u"XY\\n") << "the page was cleared and the line broken";
}

TEST_F(TextOutputTest, ReleasingDecideFlushesTheTextAndTheNextWaitNeedsANewClick) {
    settings_->status.textInterval = 100;
    Start("    text \"ABCDEFGH\"\n    click.page\n" + Store("A", 1) + "    click\n");
    TextOut().SetInterval(100);
    Frame();
    ASSERT_EQ(Window().DocNum, 1);
    SetDecide(true);
    Frame();
    EXPECT_EQ(Window().DocNum, 1) << "pressing does nothing; the release acts";
    SetDecide(false);
    Frame();
    EXPECT_EQ(Window().DocNum, 8) << "the rest at once";
    EXPECT_FALSE(core_->GetDwarfList()->Contains(&TextOut()));
    EXPECT_TRUE(core_->GetDwarfList()->Contains(&ClickWait())) << "the page wait started in the same frame";
    EXPECT_EQ(input_.GetCombined().ReleasedBits(), 0u) << "the release was consumed";

    Frames(3);
    EXPECT_EQ(Int(u"A"), 0) << "the page wait needs a click of its own";
    EXPECT_EQ(Window().DocNum, 8);
    Click();
    Frame();
    EXPECT_EQ(Int(u"A"), 1);
    EXPECT_EQ(Window().DocText(), u"") << "the page wait's click cleared the window";
}

TEST_F(TextOutputTest, ADecideKeyHeldAcrossAClickWaitIsNoNewPress) {
    settings_->status.textInterval = 0;
    // A wait that ends by itself after 100 ms, then a click-only wait.
    Start("    click.mode 2, 100\n    text \"AB\"\n    click\n" + Store("A", 1) +
          "    click.mode 0\n    click\n" + Store("B", 1) + "    click\n");
    Frame();
    SetDecide(true);
    Frame();
    ASSERT_NE(input_.GetCombined().PressedBits() & kPadDecide, 0u);
    // Held on while the timed wait ends, which resets the input.
    for (int i = 0; i < 20 && !ClickWait().Finished(); ++i) Frame();
    ASSERT_TRUE(ClickWait().Finished()) << "the timed wait ended by itself";
    for (int i = 0; i < 3; ++i) {
        Frame();
        EXPECT_EQ(input_.GetCombined().PressedBits(), 0u) << "the held key is no new press";
        EXPECT_NE(input_.GetCombined().HeldBits() & kPadDecide, 0u);
    }
    ASSERT_EQ(Int(u"A"), 1);
    EXPECT_FALSE(ClickWait().Finished()) << "the click-only wait runs";
    // Let go: the press never acted, so its release ends the click wait, once.
    SetDecide(false);
    Frames(2);
    EXPECT_EQ(Int(u"B"), 1);
    SetDecide(true);
    Frame();
    EXPECT_NE(input_.GetCombined().PressedBits() & kPadDecide, 0u) << "pressed again: a new press";
}

TEST_F(TextOutputTest, LineAndPageWaitsShowTheirIconAndEndOnAClick) {
    settings_->status.textInterval = 0;
    // Window 0 takes line1.as; the other windows fall back to line.as and page.as.
    EXPECT_EQ(ClickWait().Icon(0).GetScriptName(), u"data\\line1.as");
    EXPECT_EQ(ClickWait().Icon(2).GetScriptName(), u"data\\line.as");
    EXPECT_EQ(ClickWait().Icon(1).GetScriptName(), u"data\\page.as");
    EXPECT_EQ(ClickWait().Icon(15).GetScriptName(), u"data\\page.as");

    const struct {
        const char* wait;
        int32_t icon;
        uint32_t colour;
        std::u16string after;  // the window's document after the click
    } cases[] = {
        {"click.line", 0, kGreen, u"AB\\n"},
        {"click.page", 1, kBlue, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wait);
        Start(std::string("    text \"AB\"\n    ") + c.wait + "\n" + Store("A", 1) + "    click\n");
        Frames(3);
        EXPECT_TRUE(InInterfaceLayer(&ClickWait().Icon(c.icon)));
        EXPECT_EQ(ClickWait().Icon(c.icon).GetBasePosition(), TPoint(584, 440)) << "placement 0x22";
        EXPECT_EQ(IconCorner(), c.colour);
        EXPECT_EQ(Int(u"A"), 0);
        Click();
        Frame();
        EXPECT_EQ(Int(u"A"), 1);
        EXPECT_FALSE(InInterfaceLayer(&ClickWait().Icon(c.icon))) << "the icon goes with the wait";
        EXPECT_NE(IconCorner(), c.colour) << "and off the screen";
        EXPECT_EQ(Window().DocText(), c.after);
    }

    // A plain click wait without an icon shows none.
    Start("    click\n");
    Frames(2);
    EXPECT_TRUE(engine_.GetGraphic()->GetLayer(255)->empty());
}

TEST_F(TextOutputTest, AWaitEndsOnce) {
    settings_->status.textInterval = 0;
    Start("    text \"AB\"\n    click.line\n    click\n");
    ASSERT_TRUE(FramesUntil([&] { return !ClickWait().Finished(); }));
    // gCore finishing every running Dwarf may reach a wait that has already ended.
    ClickWait().Finish();
    ClickWait().Finish();
    EXPECT_EQ(Window().DocText(), u"AB\\n") << "one line break";
}

TEST_F(TextOutputTest, AnIconAppearingByItselfIsDrawnAndGoesWithItsWait) {
    settings_->status.textInterval = 0;
    // The text is out and the window unchanged when the icon first shows.
    Start("    text \"AB\"\n    click\n    click.line\n    click\n");
    Frames(3);
    Click();
    Frames(2);
    EXPECT_EQ(IconCorner(), kGreen) << "the line icon appears where it is placed";
    Click();
    Frames(2);
    EXPECT_NE(IconCorner(), kGreen) << "and goes with its wait";
}

TEST_F(TextOutputTest, IconPlacementAndHiddenIcon) {
    settings_->status.textInterval = 0;
    // Placement 3 follows the window's pen; 0xFFFF hides the icon while the wait runs on.
    Start("    text \"AB\"\n    click.icon 0, 0x33, 5, 7\n    click.line\n" + Store("A", 1) +
          "    click.icon 1, 0xFFFF\n    click.page\n" + Store("B", 1) + "    click\n");
    Frames(2);
    const TPoint pen(Window().X, Window().Y);
    EXPECT_EQ(ClickWait().Icon(0).GetBasePosition(), TPoint(24 + pen.x + 5, 320 + pen.y + 7));
    EXPECT_EQ(ClickWait().GetAlign(0), 0x33);
    EXPECT_EQ(ClickWait().GetOffset(0), TPoint(5, 7));
    Click();
    Frames(3);
    ASSERT_EQ(Int(u"A"), 1);
    EXPECT_FALSE(ClickWait().Icon(1).IsVisible());
    EXPECT_NE(IconCorner(), kBlue);
    EXPECT_EQ(Int(u"B"), 0) << "the wait runs on without its icon";
    Click();
    Frame();
    EXPECT_EQ(Int(u"B"), 1);
}

TEST_F(TextOutputTest, AutomaticTextWaitsByTheLengthOfTheText) {
    settings_->status.textInterval = 0;
    settings_->status.autoText = true;
    const struct {
        int autoTextTimeout;
        int64_t waitMs;
    } cases[] = {
        // 30 characters: 1 x (30 x 80 + 300) and 2 x (30 x 80 + 300).
        {-1, 2700},
        {-2, 5400},
        // Given in ms: 1,500 (the 1,000 ms of silence after the voice are over by then).
        {1500, 1500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.autoTextTimeout);
        settings_->status.autoTextTimeout = c.autoTextTimeout;
        Start("    text \"ABCDEFGHIJKLMNOPQRSTUVWXYZ1234\"\n    click.page\n" + Store("A", 1) +
              "    click\n");
        Frame();
        ASSERT_EQ(Window().DocNum, 30);
        EXPECT_EQ(ClickWait().GetAutoTimeoutMs(), c.waitMs);
        // The voice counts as silent from the first update; 1,000 ms of silence are long passed.
        Frames(static_cast<int>(c.waitMs / 100) - 1, 100);
        EXPECT_FALSE(ClickWait().Finished());
        Frames(3, 100);
        EXPECT_EQ(Int(u"A"), 1) << "no click was needed";
    }
    // Type 0 waits for a click whatever the automatic text says.
    Start("    click.mode 0\n    click\n" + Store("A", 1) + "    click\n");
    Frames(40, 100);
    EXPECT_EQ(Int(u"A"), 0);
}

TEST_F(TextOutputTest, ATimedWaitEndsAfterItsTimeOut) {
    settings_->status.textInterval = 0;
    const struct {
        const char* mode;
        int framesBefore;  // 100 ms frames the wait still runs after its first
    } cases[] = {
        {"click.mode 2, 500", 4},
        // Timeout -1 follows the text's length: 1 x (2 x 80 + 300) = 460 ms.
        {"click.mode 2, -1", 4},
        // ... and the voice must have been silent for 600 ms.
        {"click.mode 2, -1, 600", 5},
        // The first update tests nothing: even a time-out of 0 ends the wait only a frame later.
        {"click.mode 2, 0", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        Start(std::string("    ") + c.mode + "\n    text \"AB\"\n    click\n" + Store("A", 1) +
              "    click\n");
        FramesUntilWaiting();
        Frames(c.framesBefore, 100);
        EXPECT_FALSE(ClickWait().Finished());
        Frames(3, 100);
        EXPECT_EQ(Int(u"A"), 1);
    }
}

TEST_F(TextOutputTest, AnArmedClickJumpMovesItsThreadAtTheNextClick) {
    // The second arming replaces the first position; the click ends the wait and jumps.
    Start("    click.goto @first\n    click.goto @second\n    click\n" + Store("A", 1) + "    click\n" +
          "first:\n" + Store("A", 2) + "    click\n" + "second:\n" + Store("A", 3) + "    click\n");
    Frames(3);
    EXPECT_NE(core_->GetClickGotoDwarf()->GetPosition(), -1);
    EXPECT_FALSE(core_->GetClickGotoDwarf()->Finished());
    Click();
    Frames(2);
    EXPECT_EQ(Int(u"A"), 3);
    EXPECT_TRUE(core_->GetClickGotoDwarf()->Finished());

    // Disarmed, the click only ends the wait.
    Start("    click.goto @jump\n    click.goto.off\n    click\n" + Store("A", 1) + "    click\n" +
          "jump:\n" + Store("A", 2) + "    click\n");
    Frames(3);
    EXPECT_EQ(core_->GetClickGotoDwarf()->GetPosition(), -1);
    Click();
    Frames(2);
    EXPECT_EQ(Int(u"A"), 1);
}

TEST_F(TextOutputTest, SectionsKeepTheirFieldsAndStopVoiceRidesOnTheTopBitOfVoiceTimeout) {
    // By hand: "ClickDwarf" with Type 2, Timeout 300, VoiceTimeout 7 with the top bit (the voice is
    // left playing), icon 3 placed 0x11 at (-4, 9), the others 0x22 at (0, 0).
    for (bool topBit : {true, false}) {
        TMemoryStream stream;
        {
            TStateArchive out(&stream, true, false);
            TSectionScope section(out, u"ClickDwarf");
            out.WriteInt(2);
            out.WriteInt(300);
            out.WriteInt(static_cast<int>(7u | (topBit ? 0x80000000u : 0u)));
            for (int i = 0; i < ClickDwarf::kIconCount; ++i) {
                out.WriteInt(i == 3 ? 0x11 : 0x22);
                out.WriteS16(i == 3 ? -4 : 0);
                out.WriteS16(i == 3 ? 9 : 0);
            }
        }
        stream.Seek(0, kSeekBegin);
        TStateArchive in(&stream, false, false);
        ClickDwarf loaded;
        loaded.Serialize(in);
        EXPECT_EQ(stream.Tell(), stream.Size());
        EXPECT_EQ(loaded.GetType(), 2);
        EXPECT_EQ(loaded.GetTimeout(), 300);
        EXPECT_EQ(loaded.GetVoiceTimeout(), 7);
        EXPECT_EQ(loaded.GetStopVoice(), !topBit);
        EXPECT_EQ(loaded.GetAlign(3), 0x11);
        EXPECT_EQ(loaded.GetOffset(3), TPoint(-4, 9));
        EXPECT_EQ(loaded.GetAlign(4), 0x22);

        // Stored again: the same bytes.
        TMemoryStream again;
        {
            TStateArchive out(&again, true, false);
            loaded.Serialize(out);
        }
        ASSERT_EQ(again.Size(), stream.Size());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(again.GetBuffer()), again.Size()),
                  std::string(reinterpret_cast<const char*>(stream.GetBuffer()), stream.Size()));
    }

    // The text output keeps its pace, the click jump its position and its finished flag.
    TextOutDwarf text;
    text.SetInterval(250);
    text.SetIntervalEnable(false);
    ClickGotoDwarf jump;
    jump.Start(nullptr, 1234);
    TMemoryStream stream;
    {
        TStateArchive out(&stream, true, false);
        text.Serialize(out);
        jump.Serialize(out);
    }
    stream.Seek(0, kSeekBegin);
    TStateArchive in(&stream, false, false);
    TextOutDwarf textCopy;
    ClickGotoDwarf jumpCopy;
    textCopy.Serialize(in);
    jumpCopy.Serialize(in);
    EXPECT_EQ(textCopy.GetInterval(), 250);
    EXPECT_FALSE(textCopy.GetIntervalEnable());
    EXPECT_EQ(jumpCopy.GetPosition(), 1234);
    EXPECT_FALSE(jumpCopy.Finished());
}

TEST_F(TextOutputTest, ARestoredClickJumpWithoutItsThreadFiresWithoutMovingAThread) {
    Start("    click\n" + Store("A", 1) + "    click\n");
    // What a load restores: armed at a position, without a thread.
    ClickGotoDwarf& jump = *core_->GetClickGotoDwarf();
    jump.Start(nullptr, 0);
    core_->AddDwarf(&jump);
    Frames(2);
    Click();
    Frames(2);
    EXPECT_TRUE(jump.Finished());
    EXPECT_EQ(Int(u"A"), 1) << "the click wait was finished with the others; the thread went on";
}

}  // namespace
