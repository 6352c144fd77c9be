// The backlog: what reaches it, how it indexes lines and pages, scrolling the view, Capacity, and
// laying out again after a load.

#include "script/messages/backlog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/core/state_archive.h"
#include "foundation/core/stream.h"
#include "script/messages/document_manager.h"

namespace {

constexpr int32_t kLineMode = gDocLog::kModeRecord;
constexpr int32_t kPageMode = gDocLog::kModeRecord | gDocLog::kModePage;

// A manager that records the text pace the windows set.
class PacedDoc : public gDoc {
  public:
    void SetTextInterval(int32_t interval) override { intervals.push_back(interval); }
    void SetIntervalEnable(bool on) override { enables.push_back(on); }

    std::vector<int32_t> intervals;
    std::vector<bool> enables;
};

class BacklogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(doc_.Init());
        window_ = doc_.GetFrame(0);
        log_ = doc_.GetLog();
        ASSERT_NE(window_, nullptr);
        ASSERT_NE(log_, nullptr);
    }

    // The voice markers of what the view shows: each page or line below carries one.
    std::vector<std::u16string> Shown() const {
        std::vector<std::u16string> texts;
        for (const TVoiceMarker& marker : log_->VoiceMarkers()) texts.push_back(marker.text);
        return texts;
    }

    PacedDoc doc_;
    gDocFrame* window_ = nullptr;
    gDocLog* log_ = nullptr;
};

std::u16string Repeat(char16_t ch, size_t count) {
    return std::u16string(count, ch);
}

TEST_F(BacklogTest, NothingArrivesUntilTheRecordBitIsSet) {
    EXPECT_EQ(log_->Mode, 6);
    window_->AppendText(u"あいう");
    EXPECT_TRUE(log_->DocText().empty());

    log_->Mode = kLineMode;
    window_->AppendText(u"え");
    EXPECT_EQ(log_->DocText(), u"え");
    EXPECT_EQ(log_->DocNum, 1);
}

TEST_F(BacklogTest, LineModeDropsEmptyLines) {
    log_->Mode = kLineMode;
    window_->AppendText(u"A\n\n\nB");
    EXPECT_EQ(log_->EntryCount(), 2);
    // Entry 1 begins right after the first line break.
    EXPECT_EQ(log_->EntryIndex(), std::vector<int32_t>{4});
}

// The backlog's area is 16-608 wide: 592 pixels, 24-pixel cells; a line closes when fewer than
// three cells remain, after its 22nd full-width character.
TEST_F(BacklogTest, LineModeIndexesWrappedLines) {
    struct Case {
        const char* name;
        std::u16string text;
        int32_t entries;
        std::vector<int32_t> index;
    };
    const Case cases[] = {
        {"one line", Repeat(u'あ', 21), 1, {}},
        {"wrap after 22", Repeat(u'あ', 23), 2, {44}},
        {"two wraps", Repeat(u'あ', 45), 3, {44, 88}},
        // Two cells were left: the full stop goes back onto the closed line, whose entry grows.
        {"hung stop", Repeat(u'あ', 22) + u"。い", 2, {46}},
        // An x position starts a new line in line mode.
        {"position", u"あ\\x:\x0005い", 2, {10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log_->ClearLog(0);
        log_->Mode = kLineMode;
        log_->AppendText(c.text);
        EXPECT_EQ(log_->EntryCount(), c.entries);
        EXPECT_EQ(log_->EntryIndex(), c.index);
    }
}

TEST_F(BacklogTest, PageModeBeginsOneEntryPerPage) {
    log_->Mode = kPageMode;
    window_->AppendText(u"\\v(p1)一ページ目");
    window_->ClearText();
    window_->WriteBold(true);
    window_->AppendText(u"\\v(p2)二");
    window_->ClearText();
    window_->AppendText(u"\\v(p3)三");

    EXPECT_EQ(log_->EntryCount(), 3);
    EXPECT_NE(log_->DocText().find(u"\\p"), std::u16string_view::npos) << "a page mark, not emptied";
    ASSERT_EQ(log_->PageAttributes().size(), 3u);
    // Each page keeps the attributes it began with in its window: the bold set on page 2 carries
    // over into page 3.
    EXPECT_EQ(log_->PageAttributes()[1].FontAttr & gDocAttr::kBold, 0u);
    EXPECT_EQ(log_->PageAttributes()[2].FontAttr & gDocAttr::kBold, gDocAttr::kBold);
}

TEST_F(BacklogTest, ScrollPagesThroughTheViewAndStopsAtTheEnds) {
    log_->Mode = kPageMode;
    for (const char16_t* page : {u"\\v(p1)一", u"\\v(p2)二", u"\\v(p3)三"}) {
        if (!window_->DocText().empty()) window_->ClearText();
        window_->AppendText(page);
    }
    EXPECT_FALSE(doc_.ScrollLog(-1)) << "the view is closed";

    doc_.EnterLogView();
    EXPECT_EQ(Shown(), std::vector<std::u16string>{u"p3"});
    EXPECT_TRUE(doc_.ScrollLog(-1));
    EXPECT_EQ(Shown(), std::vector<std::u16string>{u"p2"});
    EXPECT_TRUE(doc_.ScrollLog(-5));
    EXPECT_EQ(Shown(), std::vector<std::u16string>{u"p1"});
    EXPECT_FALSE(doc_.ScrollLog(-1)) << "oldest page";
    EXPECT_EQ(Shown(), std::vector<std::u16string>{u"p1"});
    EXPECT_TRUE(doc_.ScrollLog(0)) << "0 always redraws";
    EXPECT_TRUE(doc_.ScrollLog(2));
    EXPECT_EQ(Shown(), std::vector<std::u16string>{u"p3"});
    EXPECT_FALSE(doc_.ScrollLog(1)) << "newest page";
}

TEST_F(BacklogTest, LineModeViewShowsTheLastScreenOfLines) {
    log_->Mode = kLineMode;
    // 432 pixels high, 33-pixel line step: 13 lines a screen.
    for (int i = 0; i < 20; ++i) window_->AppendText(u"\\v(" + std::u16string(1, u'a' + i) + u")行\n");
    doc_.EnterLogView();
    std::vector<std::u16string> shown = Shown();
    ASSERT_FALSE(shown.empty());
    // The screen holds the newest 13 entries: the last twelve lines and the empty one after them.
    EXPECT_EQ(shown.back(), u"t");
    EXPECT_EQ(shown.size(), 12u);
    EXPECT_TRUE(doc_.ScrollLog(-100));
    EXPECT_EQ(Shown().front(), u"a");
    EXPECT_FALSE(doc_.ScrollLog(-1));
}

// Capacity is kept and saved but limits nothing: old entries stay.
TEST_F(BacklogTest, CapacityLimitsNothing) {
    log_->Mode = kLineMode;
    log_->Capacity = 3;
    std::u16string all;
    for (int i = 0; i < 10; ++i) {
        const std::u16string line = u"L" + std::u16string(1, u'0' + i) + u"\n";
        window_->AppendText(line);
        all += line;
    }
    EXPECT_EQ(log_->DocText(), all);
    EXPECT_EQ(log_->EntryCount(), 11);
    EXPECT_EQ(log_->DocNum, 20);

    log_->ClearLog(0);
    log_->Mode = kPageMode;
    log_->Capacity = 0;
    for (int i = 0; i < 5; ++i) {
        window_->AppendText(u"\\v(" + std::u16string(1, u'0' + i) + u")頁");
        window_->ClearText();
    }
    EXPECT_EQ(log_->EntryCount(), 6);  // five pages and the one begun after them
    EXPECT_EQ(log_->PageAttributes().size(), 6u);
    doc_.EnterLogView();
    EXPECT_TRUE(doc_.ScrollLog(-10));
    EXPECT_EQ(Shown(), std::vector<std::u16string>{u"0"});
}

// One line of the backlog: a voice marker naming it and one character, 16 bytes of markup.
std::u16string Line(int n) {
    return u"\\v(" +
           std::u16string{static_cast<char16_t>(u'0' + n / 10), static_cast<char16_t>(u'0' + n % 10)} +
           u")行\n";
}

// Past the document ceiling the oldest entries go, leaving half the ceiling with the new line, and
// the index, DocNum and the view follow the cut.
TEST_F(BacklogTest, PastTheCeilingTheOldestEntriesGoAndTheViewFollows) {
    log_->Mode = kLineMode;
    log_->SetDocCeiling(200);
    // Two lines a screen: 66 pixels at a 33-pixel line step.
    log_->SetArea(TRect::FromEdges(16, 16, 608, 82));
    // Lines 0-11 fill 192 bytes; line 12 cuts at the first entry from 108 bytes on (112: lines
    // 0-6 go); lines 13-18 fill it again and line 19 cuts the same way (lines 7-13 go).
    for (int n = 0; n < 20; ++n) window_->AppendText(Line(n));
    std::u16string kept;
    for (int n = 14; n < 20; ++n) kept += Line(n);
    EXPECT_EQ(log_->DocText(), kept);
    EXPECT_EQ(log_->DocNum, 6);
    EXPECT_EQ(log_->LastPos, 96);
    EXPECT_EQ(log_->EntryIndex(), (std::vector<int32_t>{16, 32, 48, 64, 80, 96}));

    doc_.EnterLogView();
    EXPECT_EQ(Shown(), std::vector<std::u16string>{u"19"});
    EXPECT_TRUE(doc_.ScrollLog(-100));
    EXPECT_EQ(Shown(), (std::vector<std::u16string>{u"14", u"15", u"16"}));
    EXPECT_FALSE(doc_.ScrollLog(-1));
    doc_.LeaveLogView();

    // Page mode: the page attributes go with their pages. Page n is bold when n is odd, so it
    // begins with the attributes of page n - 1.
    log_->ClearLog(0);
    log_->Mode = kPageMode;
    for (int n = 0; n < 20; ++n) {
        window_->WriteBold(n % 2 == 1);
        window_->AppendText(Line(n));
        window_->ClearText();
    }
    const std::u16string_view text = log_->DocText();
    EXPECT_LE(text.size() * 2, 200u);
    EXPECT_EQ(log_->PageAttributes().size(), static_cast<size_t>(log_->EntryCount()));
    EXPECT_EQ(log_->DocNum, log_->EntryCount() - 1) << "one character a finished page";
    doc_.EnterLogView();
    EXPECT_TRUE(doc_.ScrollLog(-100));
    const std::vector<std::u16string> shown = Shown();
    ASSERT_EQ(shown.size(), 1u);
    const int oldest = std::stoi(std::string(shown[0].begin(), shown[0].end()));
    EXPECT_EQ(text.substr(0, 10), (oldest % 2 == 1 ? u"\\b" : u"\\B") + Line(oldest))
        << "the oldest page kept starts the document";
    EXPECT_EQ(log_->PageAttributes()[0].FontAttr & gDocAttr::kBold, oldest % 2 == 0 ? gDocAttr::kBold : 0u);
}

// An entry that alone does not fit under the ceiling is not cut into: the append is dropped and
// the backlog stays as it was.
TEST_F(BacklogTest, AnAppendThatCannotFitIsDroppedAndNothingIsLost) {
    log_->Mode = kPageMode;
    log_->SetDocCeiling(200);
    window_->AppendText(Repeat(u'a', 90));
    window_->AppendText(Repeat(u'b', 20));
    EXPECT_EQ(log_->DocText(), Repeat(u'a', 90));
    EXPECT_EQ(log_->DocNum, 90);
    EXPECT_EQ(window_->DocNum, 110) << "the window has no such ceiling problem";
}

// Line steps of 0 or less (and cells below one pixel) still index, and the view still scrolls.
TEST_F(BacklogTest, StepsOfZeroOrLessIndexAndScroll) {
    struct Case {
        const char* name;
        int32_t pitch, lineHeight, size;
    };
    const Case cases[] = {{"pitch 0", 0, 140, 24},
                          {"height 0", 100, 0, 24},
                          {"size 0", 100, 140, 0},
                          {"negative", -100, -140, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log_->Reset();
        log_->Mode = kLineMode;
        log_->LS = c.pitch;
        log_->LH = c.lineHeight;
        log_->FontSize = c.size;
        log_->Relayout();
        log_->AppendText(u"あいう\nえお");
        EXPECT_GE(log_->EntryCount(), 2);
        doc_.EnterLogView();
        EXPECT_TRUE(doc_.ScrollLog(0));
        doc_.ScrollLog(-1);
        doc_.LeaveLogView();
    }
}

TEST_F(BacklogTest, ALoadLaysTheBacklogOutAgain) {
    log_->Mode = kLineMode;
    log_->Capacity = 50;
    for (int i = 0; i < 5; ++i)
        window_->AppendText(u"\\v(" + std::u16string(1, u'a' + i) + u")" + Repeat(u'字', 30));
    const std::vector<int32_t> index = log_->EntryIndex();
    ASSERT_GE(index.size(), 5u);

    TMemoryStream stream;
    {
        TStateArchive out(&stream, true, false);
        doc_.Serialize(out);
    }
    gDoc loaded;
    ASSERT_TRUE(loaded.Init());
    stream.Seek(0, kSeekBegin);
    TStateArchive in(&stream, false, false);
    loaded.Serialize(in);

    gDocLog* log = loaded.GetLog();
    EXPECT_EQ(log->Mode, kLineMode);
    EXPECT_EQ(log->Capacity, 50);
    EXPECT_EQ(log->DocText(), log_->DocText());
    EXPECT_EQ(log->EntryIndex(), index);
    loaded.EnterLogView();
    ASSERT_FALSE(log->VoiceMarkers().empty());
    EXPECT_EQ(log->VoiceMarkers().back().text, u"e") << "the view opens at the newest entries";

    // Text appended after the load continues the index.
    loaded.GetFrame(0)->AppendText(u"\n末");
    EXPECT_EQ(log->EntryCount(), static_cast<int32_t>(index.size()) + 2);
}

TEST_F(BacklogTest, ANewAreaKeepsTheTextAndRelayoutIndexesItAgain) {
    log_->Mode = kLineMode;
    window_->AppendText(Repeat(u'あ', 30));
    EXPECT_EQ(log_->EntryCount(), 2);
    // 240 pixels: ten cells, a line closes after its eighth character.
    log_->SetArea(TRect::FromEdges(0, 0, 240, 200));
    log_->Relayout();
    EXPECT_EQ(log_->DocText(), Repeat(u'あ', 30));
    EXPECT_EQ(log_->EntryIndex(), (std::vector<int32_t>{16, 32, 48}));
    EXPECT_EQ(log_->LastPos, 60);
}

TEST_F(BacklogTest, AnUnclosedEscapeWaitsForItsCloseParenthesis) {
    log_->Mode = kLineMode;
    window_->AppendText(u"前\\r(かん");
    window_->AppendText(u"字");
    window_->AppendText(u"\n");
    EXPECT_EQ(log_->DocNum, 1) << "the open escape waits";
    EXPECT_EQ(log_->LastPos, 2);
    EXPECT_EQ(log_->EntryCount(), 1);
    window_->AppendText(u")漢\n");
    EXPECT_EQ(log_->LastPos, static_cast<int32_t>(log_->DocText().size() * 2)) << "all indexed";
    EXPECT_EQ(log_->DocNum, 2);
    EXPECT_EQ(log_->DocNum, window_->DocNum);
    EXPECT_EQ(log_->EntryCount(), 2);

    // Emptied while an escape waits at its start: what comes next is indexed from the start again.
    log_->ClearLog(0);
    window_->AppendText(u"\\v(");
    log_->ClearLog(0);
    window_->AppendText(u"新");
    EXPECT_EQ(log_->DocText(), u"新");
    EXPECT_EQ(log_->DocNum, 1);
}

TEST_F(BacklogTest, ReleasingTheSurfaceClearsTheLog) {
    log_->Mode = kLineMode;
    window_->AppendText(u"一\n二\n");
    ASSERT_EQ(log_->EntryCount(), 3);
    log_->ReleaseSurface();
    EXPECT_EQ(log_->Surface(), nullptr);
    EXPECT_TRUE(log_->DocText().empty());
    EXPECT_EQ(log_->DocNum, 0);
    EXPECT_EQ(log_->LastPos, 0);
    EXPECT_EQ(log_->EntryCount(), 1);
    window_->AppendText(u"三");
    EXPECT_EQ(log_->DocText(), u"三");
}

TEST_F(BacklogTest, DrawingTheViewLeavesTheTextPaceAlone) {
    log_->Mode = kPageMode;
    window_->AppendText(u"\\m(300)\\q遅い");
    ASSERT_EQ(doc_.intervals, std::vector<int32_t>{300});
    ASSERT_EQ(doc_.enables, std::vector<bool>{false});
    doc_.EnterLogView();
    doc_.ScrollLog(0);
    EXPECT_EQ(doc_.intervals, std::vector<int32_t>{300});
    EXPECT_EQ(doc_.enables, std::vector<bool>{false});
    EXPECT_EQ(log_->DocNum, 2);
}

TEST_F(BacklogTest, ResetSetsTheBacklogArea) {
    EXPECT_EQ(log_->Area(), (TRect::FromEdges(16, 16, 608, 448)));
    EXPECT_EQ(log_->VisibleMode, 0);
    EXPECT_EQ(log_->Blend, 255);
    EXPECT_FALSE(log_->RecLog);
    EXPECT_EQ(log_->Capacity, 4096);
}

}  // namespace
