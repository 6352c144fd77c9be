// The message-window and backlog commands, run from assembled listings by a script thread of the
// headless engine's gCore. Text output is recorded by the core instead of being paced out.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/pictures/file_manager.h"
#include "platform/headless/fake_clock.h"
#include "platform/headless/headless_backend.h"
#include "platform/text/text.h"
#include "script/engine/engine_core.h"
#include "script/engine/game_state_core.h"
#include "script/messages/backlog.h"
#include "script/messages/document_manager.h"
#include "script/messages/message_window.h"
#include "script/ui/log_viewer.h"
#include "script/ui/text_mode_buttons.h"
#include "script/ui/text_output.h"
#include "script/vm/script_thread.h"
#include "sound_input/sound/sound_master.h"
#include "tests/support/main_script.h"
#include "tests/support/temp_folder.h"

namespace headless = platform::headless;

namespace {

// Keeps the texts the script puts out.
class RecordingCore : public gCore {
  public:
    // The view is copied into an owned string, because the tests read the texts long after the
    // call that delivered them has returned.
    void OutputText(Thread& /*thread*/, std::u16string_view text) override { texts.emplace_back(text); }
    std::vector<std::u16string> texts;
};

class RecordingEngine : public TEngineCore {
  public:
    // The engine gets its core from this factory, which is what makes the downcast to
    // RecordingCore in SetUp valid.
    std::unique_ptr<gCore> NewGCore() override { return std::make_unique<RecordingCore>(); }
};

// An escape followed by raw units, as the writers put them into the markup.
std::u16string Escape(std::u16string_view escape, std::initializer_list<char16_t> units = {}) {
    // The units are appended one by one from a list because some of them are 0. In a plain literal
    // turned into a view, the text would end at the first zero, and the markup for black could not
    // be written.
    std::u16string out(escape);
    out.append(units);
    return out;
}

std::string Utf8(std::u16string_view text) {
    return platform::Utf16ToUtf8(text);
}

class MessageCommandsTest : public testing::Test {
  protected:
    // The order matters: the base folder is set and a main script written before Init runs, and
    // the pointers to the core, document and backlog are fetched once Init has succeeded.
    void SetUp() override {
        files_.SetBaseFolder(folder_.Win());
        Assemble("");
        ASSERT_TRUE(engine_.Init(nullptr, nullptr, &master_, nullptr));
        core_ = static_cast<RecordingCore*>(engine_.GetCore());
        doc_ = engine_.GetDoc();
        log_ = doc_->GetLog();
    }

    void Assemble(const std::string& body) { WriteMainScript(folder_, "label START\n" + body); }
    // A fresh engine state with thread 0 at the start of the listing.
    void Load(const std::string& body) {
        Assemble(body);
        // The script file is replaced before the reset, and the thread is created last, on the new
        // code. The recorded texts belong to the test's own subclass, so they are emptied by hand.
        engine_.ResetAll();
        core_->texts.clear();
        ASSERT_TRUE(core_->CreateThread(0, u"data\\main.q8", u"START", 0));
    }
    // Steps thread 0 until its code ends.
    void RunToEnd() {
        Thread* thread = core_->GetThread(0);
        ASSERT_NE(thread, nullptr);
        // The step limit turns a listing that loops forever into a failed Finished() check instead
        // of a hang.
        for (int step = 0; step < 10000 && thread->Run(); ++step) {
        }
        ASSERT_TRUE(thread->Finished());
    }
    // Tests that have to change windows between loading and running call Load and RunToEnd
    // themselves.
    void Run(const std::string& body) {
        Load(body);
        RunToEnd();
    }
    std::u16string WindowText(int32_t index = 0) const {
        return std::u16string(doc_->GetFrame(index)->DocText());
    }

    // Members are destroyed in reverse order of declaration. The engine comes after the clocks,
    // the backend, the folder, the file manager and the sound master, so it goes away while all of
    // them still exist.
    headless::ScopedFakeClocks clocks_{100000};
    headless::ScopedHeadless backend_;
    TempFolder folder_;
    TFileManager files_;
    TSoundMaster master_;
    RecordingEngine engine_;
    RecordingCore* core_ = nullptr;
    gDoc* doc_ = nullptr;
    gDocLog* log_ = nullptr;
};

TEST_F(MessageCommandsTest, WriterCommandsLeaveTheirMarkupInTheCurrentWindow) {
    // Colours are expected with red and blue swapped, the low 16 bits first: 0x123456 becomes
    // 0x563412 and is written as 0x3412, 0x0056. An explicit shadow such as 0xAB405060 loses its
    // top byte and gives 0x5040, 0x0060. The raw exec! rows pass wrong argument counts: 0x1003
    // then writes an empty ruby, while 0x1009 writes nothing.
    const struct {
        const char* listing;
        std::u16string markup;
    } cases[] = {
        {"msg.newline", u"\\n"},
        {"msg.ruby \"かん-じ\"", u"\\r(かん-じ)"},
        {"msg.ruby \"かん\", 7", u"\\r(かん)"},
        {"frame\n exec! 0x1003", u"\\r()"},
        {"frame\n push.s \"a\"\n push.i 1\n push.i 2\n exec! 0x1003", u"\\r()"},
        {"msg.pitch 90", Escape(u"\\w", {90})},
        {"msg.lineheight 150", Escape(u"\\h", {150})},
        {"msg.x 10", Escape(u"\\x:", {10})},
        {"msg.y 20", Escape(u"\\y:", {20})},
        // [06] [03 10] [03 20] [05 1006]: the y escape with 20 comes before the x escape with 10.
        {"frame\n push.i 10\n push.i 20\n exec 0x1006", Escape(u"\\y:", {20}) + Escape(u"\\x:", {10})},
        {"msg.indent \"「\"", u"\\t(「)"},
        {"msg.indent \"「\", \"」\"", u"\\T(」)\\t(「)"},
        {"frame\n exec! 0x1009", u""},
        {"frame\n push.s \"a\"\n push.s \"b\"\n push.s \"c\"\n exec! 0x1009", u""},
        {"msg.size 30", Escape(u"\\s:", {30})},
        // 0x102030: colour 0xFF102030 as 0x00302010; shadow (0xFF102030 >> 5) & 0x070707 = 0x000101.
        {"msg.color 0x102030", Escape(u"\\c:", {0x2010, 0x0030}) + Escape(u"\\k:", {0x0100, 0x0001})},
        // Black has no bit of 0xF0F0F0: the shadow is 0xF0F0F0.
        {"msg.color 0", Escape(u"\\c:", {0, 0}) + Escape(u"\\k:", {0xF0F0, 0x00F0})},
        {"msg.color 0x123456, 0xAB405060",
         Escape(u"\\c:", {0x3412, 0x0056}) + Escape(u"\\k:", {0x5040, 0x0060})},
        {"msg.font \"IPAGothic\"", u"\\f(IPAGothic)"},
        {"msg.bold.on\n msg.bold.off", u"\\b\\B"},
        {"msg.shadow.on\n msg.shadow.off", u"\\a\\A"},
        {"msg.outline.on\n msg.outline.off", u"\\g\\G"},
        {"msg.attr200.on\n msg.attr200.off", u"\\l\\L"},
        {"msg.bold.on\n msg.clear", u""},
    };
    for (const auto& c : cases) {
        Run(c.listing);
        // Compared twice: the UTF-8 form makes a failure readable, and the UTF-16 form checks the
        // exact units.
        EXPECT_EQ(Utf8(WindowText()), Utf8(c.markup)) << c.listing;
        EXPECT_EQ(WindowText(), c.markup) << c.listing;
    }
}

TEST_F(MessageCommandsTest, AreaAndDepthChangeTheWindowBeforeANewPage) {
    Run("msg.bold.on\n msg.area 100, 50, 200, 80");
    gDocFrame* window = doc_->GetFrame(0);
    // The command takes position and size while the rectangle is built from edges: 100 + 200 = 300
    // and 50 + 80 = 130.
    EXPECT_EQ(window->Area(), TRect::FromEdges(100, 50, 300, 130));
    EXPECT_NE(window->Surface(), nullptr);
    EXPECT_EQ(WindowText(), u"");
    EXPECT_EQ(window->FontAttr & gDocAttr::kBold, gDocAttr::kBold) << "the attributes carry over";
    EXPECT_EQ(window->StartAttr().FontAttr & gDocAttr::kBold, gDocAttr::kBold)
        << "the new page starts with the area's attributes";

    Run("msg.bold.on\n msg.depth 150");
    EXPECT_EQ(doc_->GetFrame(0)->Depth, 150);
    // The bold command had left its markup in the window, so an empty text shows that changing the
    // depth started a new page.
    EXPECT_EQ(WindowText(), u"");
}

TEST_F(MessageCommandsTest, WindowSelectionBlendVisibilityAndHalfWidthSpace) {
    // 1020 picks the window the writers reach; outside 0-7 FrameNo stays.
    Run("msg.window 3\n msg.newline\n msg.window 8\n msg.window -1\n msg.show");
    EXPECT_EQ(doc_->FrameNo, 3);
    EXPECT_EQ(WindowText(3), u"\\n");
    EXPECT_EQ(WindowText(0), u"");
    EXPECT_EQ(doc_->GetFrame(3)->Blend, 255);
    EXPECT_EQ(doc_->GetFrame(0)->Blend, 0);
    Run("msg.show\n msg.hide");
    EXPECT_EQ(doc_->GetFrame(0)->Blend, 0);

    // 101E: bits 1-4 from the argument, the others or-ed in.
    Run("msg.visible 0x42");
    // 63 without bits 1-4 is 0x21, and or-ing in 0x42 gives 0x63. Bits 1-4 come from the argument
    // alone, while bits 0 and 5 end up set whatever it holds.
    EXPECT_EQ(doc_->GetFrame(0)->VisibleMode, 0x42 | (63 & ~0x1E));

    Run("msg.halfspace 5");
    EXPECT_TRUE(doc_->IsHalfWidthSpace());
    Run("msg.halfspace 5\n msg.halfspace 0");
    EXPECT_FALSE(doc_->IsHalfWidthSpace());
}

TEST_F(MessageCommandsTest, GroupHideAndShowReachOnlyWindowsWithBit0x20) {
    // Loaded without running, because the reset inside Load would undo the blends and modes set by
    // hand next.
    Load("msg.group.hide");
    for (int32_t i = 0; i < gDoc::kFrameCount; ++i) doc_->GetFrame(i)->SetBlend(255);
    // 0x1F has every bit below 0x20 set but not 0x20 itself, so window 1 is the one the group
    // commands must pass over.
    doc_->GetFrame(1)->VisibleMode = 0x1F;
    RunToEnd();
    for (int32_t i = 0; i < gDoc::kFrameCount; ++i)
        EXPECT_EQ(doc_->GetFrame(i)->Blend, i == 1 ? 255 : 0) << "window " << i;

    Load("msg.group.show");
    doc_->GetFrame(1)->VisibleMode = 0x1F;
    RunToEnd();
    for (int32_t i = 0; i < gDoc::kFrameCount; ++i)
        EXPECT_EQ(doc_->GetFrame(i)->Blend, i == 1 ? 0 : 255) << "window " << i;
}

TEST_F(MessageCommandsTest, TextPaceCommandsSetTheTextOutputDwarf) {
    Run("msg.interval 40\n msg.interval.off");
    EXPECT_EQ(core_->GetTextOutDwarf()->GetInterval(), 40);
    // Switching the interval off leaves its value of 40 in place; the two are kept apart.
    EXPECT_FALSE(core_->GetTextOutDwarf()->GetIntervalEnable());
    Run("msg.interval.off\n msg.interval.on");
    EXPECT_TRUE(core_->GetTextOutDwarf()->GetIntervalEnable());
}

// The bit runs opposite to the argument: 1 clears the suspension and 0 sets it. Only the script's
// own bit is masked out, so other reasons for suspending skip do not affect the result.
TEST_F(MessageCommandsTest, SkipCommandSetsAndLiftsTheScriptsSkipSuspension) {
    Run("msg.skip 1");
    EXPECT_EQ(core_->GetSkipSuspendBits() & gCore::kSkipSuspendScript, 0);
    Run("msg.skip 1\n msg.skip 0");
    EXPECT_EQ(core_->GetSkipSuspendBits() & gCore::kSkipSuspendScript, gCore::kSkipSuspendScript);
}

TEST_F(MessageCommandsTest, ButtonCommandsPlaceTheTextModeAndLogViewButtons) {
    TextOffDwarf* off = core_->GetTextOffDwarf();
    TextSkipDwarf* skip = core_->GetTextSkipDwarf();
    TextAutoDwarf* automatic = core_->GetTextAutoDwarf();
    // A generic lambda, since the three button Dwarfs are of different types that share these
    // getters.
    auto placement = [](const auto* dwarf) {
        return std::vector<int32_t>{dwarf->GetAlign(), dwarf->GetX(), dwarf->GetY()};
    };
    using P = std::vector<int32_t>;

    Run("msg.button 1, 0x12");
    EXPECT_EQ(placement(skip), (P{0x12, 0, 0}));
    // Gives all three buttons distinct placements, so that the cases after it show both what
    // changed and what was left alone.
    const std::string three = "msg.button 0, 0x21, 5, 6\n msg.button 1, 0x12\n msg.button 2, 0x33, 7\n";
    Run(three);
    EXPECT_EQ(placement(off), (P{0x21, 5, 6}));
    EXPECT_EQ(placement(automatic), (P{0x33, 7, 0}));

    // Another which places nothing; five arguments act as which 0 with align, x and y 0.
    Run(three + "msg.button 3, 0x44, 1, 1");
    EXPECT_EQ(placement(off), (P{0x21, 5, 6}));
    EXPECT_EQ(placement(skip), (P{0x12, 0, 0}));
    EXPECT_EQ(placement(automatic), (P{0x33, 7, 0}));
    Run(three + "frame\n push.i 2\n push.i 0x55\n push.i 1\n push.i 2\n push.i 3\n exec! 0x101F");
    // The arguments were 2, 0x55, 1, 2, 3. The leading 2 does not count: button 0 goes from 0x21,
    // 5, 6 to zeros, and button 2 keeps its placement.
    EXPECT_EQ(placement(off), (P{0, 0, 0}));
    EXPECT_EQ(placement(automatic), (P{0x33, 7, 0}));

    LogViewDwarf* view = core_->GetLogViewDwarf();
    auto button = [view](int32_t index) {
        return std::vector<int32_t>{view->GetAlign(index), view->GetX(index), view->GetY(index)};
    };
    Run("log.button 2, 0x12, 10, 20\n log.button 4, 0x21\n log.button 5, 0x31, -8");
    EXPECT_EQ(button(2), (P{0x12, 10, 20}));
    EXPECT_EQ(button(4), (P{0x21, 0, 0}));
    EXPECT_EQ(button(5), (P{0x31, -8, 0}));
    Run("frame\n push.i 3\n exec! 0x1088");
    EXPECT_EQ(button(0), (P{0, 0, 0})) << "one argument: the button is set with (0, 0, 0, 0)";
    // The single argument 3 did not pick button 3. Its default of 0x21, 24, 0 is still there, and
    // the zeros went to button 0.
    EXPECT_EQ(button(3), (P{0x21, 24, 0})) << "button 3 keeps its default";
}

TEST_F(MessageCommandsTest, SymbolTakesTheFirstUnitOfItsText) {
    Run("msg.symbol \"★☆\", \"star.png\"\n msg.symbol \"♪\", \"note.png\"\n msg.symbol \"★\", \"other.png\"");
    // ☆ is dropped because just the first unit of a text counts, and the second ★ adds no entry
    // because it is already in the table.
    EXPECT_EQ(doc_->GetSymbolTable(), u"★♪");
}

TEST_F(MessageCommandsTest, TextAndNumbersAreOutput) {
    Run("msg.text \"こんにちは\\n\"\n msg.number 123");
    ASSERT_EQ(core_->texts.size(), 2u);
    // The number arrives as a text of its own, converted to full-width digits, while the message
    // text is passed on unchanged.
    EXPECT_EQ(core_->texts[0], u"こんにちは\n");
    EXPECT_EQ(Utf8(core_->texts[1]), "１２３");
}

// The format a script gives 100B may read the one integer and nothing else; any other format is
// put out as it stands (in full-width characters).
TEST_F(MessageCommandsTest, NumberFormatsReadOnlyTheOneInteger) {
    // A format counts as a whole: "%d%d" asks for two integers, so even its first %d stays
    // literal. Accepted formats follow printf and are widened afterwards: "%+.3i" with 5 gives
    // +005, and "%-4d|" with 7 gives the digit, three spaces and the bar, all in full width.
    const struct {
        const char* format;
        int32_t n;
        const char* output;
    } cases[] = {
        {"%d", -45, "－４５"},
        {"%05d", 123, "００１２３"},
        {"%-4d|", 7, "７　　　｜"},
        {"%+.3i", 5, "＋００５"},
        {"%x/%%", 255, "ｆｆ／％"},
        {"%#X", 255, "０ＸＦＦ"},
        {"%o", 8, "１０"},
        {"%u", 12, "１２"},
        {"%ld点", 30, "３０点"},
        {"no number", 1, "ｎｏ　ｎｕｍｂｅｒ"},
        // Anything else is literal.
        {"%s", 123, "％ｓ"},
        {"%n", 123, "％ｎ"},
        {"%f", 123, "％ｆ"},
        {"%p", 123, "％ｐ"},
        {"%c", 65, "％ｃ"},
        {"%*d", 123, "％＊ｄ"},
        {"%d%d", 123, "％ｄ％ｄ"},
        {"%d %s", 123, "％ｄ　％ｓ"},
        {"100%", 123, "１００％"},
    };
    for (const auto& c : cases) {
        // The format is placed between quotes in the listing as it is, so a new row containing a
        // quote or a backslash would have to escape it for the assembler.
        Run(std::string("msg.number ") + std::to_string(c.n) + ", \"" + c.format + "\"");
        ASSERT_EQ(core_->texts.size(), 1u) << c.format;
        EXPECT_EQ(Utf8(core_->texts[0]), c.output) << c.format;
    }
}

TEST_F(MessageCommandsTest, BacklogFieldsAreSetAndLaidOutAgain) {
    Run("log.mode 5\n log.capacity 99\n log.depth 210");
    EXPECT_EQ(log_->Mode, 5);
    EXPECT_EQ(log_->Capacity, 99);
    EXPECT_EQ(log_->Depth, 210);

    // Relayout takes the current attributes as the backlog's start attributes.
    Run("log.area 10, 20, 300, 200\n log.pitch 90\n log.lineheight 160\n log.font \"IPAMincho\"\n"
        " log.size 20\n log.indent \"「\", \"」\"");
    // As with the message area, position and size become edges: 10 + 300 = 310 and 20 + 200 = 220.
    EXPECT_EQ(log_->Area(), TRect::FromEdges(10, 20, 310, 220));
    const gDocAttr& start = log_->StartAttr();
    EXPECT_EQ(start.LS, 90);
    EXPECT_EQ(start.LH, 160);
    EXPECT_EQ(start.Font, u"IPAMincho");
    EXPECT_EQ(start.FontSize, 20);
    EXPECT_EQ(start.IndentHead, u"「");
    EXPECT_EQ(start.IndentTail, u"」");

    Run("log.indent \"『\"");
    EXPECT_EQ(log_->StartAttr().IndentHead, u"『");
    // With one argument there is no closing text. The 」 set earlier does not carry over either,
    // since each Run starts from a reset engine.
    EXPECT_EQ(log_->StartAttr().IndentTail, u"");

    Run("log.color 0x102030");
    EXPECT_EQ(log_->StartAttr().Color, 0xFF102030u);
    // The derived shadow follows the same rule as msg.color: (0xFF102030 >> 5) & 0x070707 =
    // 0x000101. It is stored without an opaque top byte, unlike the explicit shadow checked below.
    EXPECT_EQ(log_->StartAttr().BkCol, 0x000101u);
    Run("log.color 0x102030, 0x405060");
    EXPECT_EQ(log_->StartAttr().BkCol, 0xFF405060u);

    // The backlog starts at 0x220, shadow (0x20) plus 0x200. Bold adds 0x1 and outline 0x10, so
    // each row shows one bit changing and, in the paired listings, changing back.
    const struct {
        const char* listing;
        uint32_t attr;
    } styles[] = {
        {"log.bold.on", 0x221},    {"log.bold.on\n log.bold.off", 0x220},
        {"log.shadow.off", 0x200}, {"log.shadow.off\n log.shadow.on", 0x220},
        {"log.outline.on", 0x230}, {"log.outline.on\n log.outline.off", 0x220},
        {"log.attr200.off", 0x20}, {"log.attr200.off\n log.attr200.on", 0x220},
    };
    for (const auto& s : styles) {
        Run(s.listing);
        EXPECT_EQ(log_->StartAttr().FontAttr, s.attr) << s.listing;
    }
}

TEST_F(MessageCommandsTest, BacklogTextAndClear) {
    Run("log.text \"一行目\\n二行目\"");
    EXPECT_EQ(std::u16string(log_->DocText()), u"一行目\n二行目");
    // DocNum counts three characters on each of the two lines, 3 + 3 = 6. The line break is part
    // of the text but is not counted.
    EXPECT_EQ(log_->DocNum, 6);
    Run("log.text \"一行目\"\n log.clear");
    EXPECT_EQ(std::u16string(log_->DocText()), u"");
    EXPECT_EQ(log_->DocNum, 0);
}

}  // namespace
