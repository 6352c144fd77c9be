// The thread, string and speaker commands, run from assembled listings by the headless engine's
// gCore, frame by frame as the game runs them.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "foundation/core/exceptions.h"
#include "foundation/pictures/file_manager.h"
#include "platform/headless/fake_clock.h"
#include "platform/headless/headless_backend.h"
#include "platform/text/text.h"
#include "script/engine/engine_core.h"
#include "script/engine/game_state_core.h"
#include "script/messages/document_manager.h"
#include "script/messages/message_window.h"
#include "script/vm/script_thread.h"
#include "script/vm/variable_memory.h"
#include "sound_input/sound/sound_master.h"
#include "tests/support/main_script.h"
#include "tests/support/temp_folder.h"

namespace headless = platform::headless;

namespace {

// Both sides of a comparison go through this, so that a failed expectation prints readable UTF-8
// instead of raw UTF-16 units.
std::string Utf8(std::u16string_view text) {
    return platform::Utf16ToUtf8(text);
}

// An escape followed by raw units, as the window's writers put them into the markup.
std::u16string Escape(std::u16string_view escape, std::initializer_list<char16_t> units) {
    // The list carries its own length, so a unit of 0 would be appended like any other instead of
    // ending the text.
    std::u16string out(escape);
    out.append(units);
    return out;
}

// A test hands over a listing, which is written out as the main script and run from label START;
// the results are then read from the game variables, the thread slots, the speaker records or the
// windows. Run does it in one go. A test that must change engine state first calls Start, makes
// its change and then calls RunToEnd, since Start runs no frame.
class ThreadCommandsTest : public testing::Test {
  protected:
    // Game strings S and T, game integers A and B: the memory definition read at Init.
    static constexpr const char* kDeclarations = "str game S\nstr game T\nint game A\nint game B\n";

    // The order matters: the base folder and a main script must be there before Init, which reads
    // the variable declarations from it. The two pointers are fetched once, so the tests count on
    // ResetAll keeping the same core and document objects.
    void SetUp() override {
        InstallEngineErrorTexts();
        files_.SetBaseFolder(folder_.Win());
        Assemble("");
        ASSERT_TRUE(engine_.Init(nullptr, nullptr, &master_, nullptr));
        core_ = engine_.GetCore();
        doc_ = engine_.GetDoc();
    }
    // The texts are installed through a free function and not held by the fixture, so they have to
    // be taken out again by hand.
    void TearDown() override { InstallErrorTexts(nullptr); }

    // The declarations go in front of whatever code is given, so S, T, A and B exist in each
    // script, even in the bare one that SetUp writes for Init.
    void Assemble(const std::string& code) {
        WriteMainScript(folder_, std::string(kDeclarations) + "label START\n" + code);
    }
    // The engine reset and thread 0 at the start of the code.
    void Start(const std::string& code) {
        Assemble(code);
        engine_.ResetAll();
        // A failed ASSERT leaves only this helper: the calling test goes on, and Run would still
        // go on to RunToEnd.
        ASSERT_TRUE(engine_.StartScript());
    }
    // Host frames until the script is over.
    void RunToEnd() {
        // RunFrame returns false once the script is over. The limit turns a script that never ends
        // into a failure instead of a hanging test.
        for (int frame = 0; frame < 100; ++frame) {
            if (!engine_.RunFrame(0)) return;
        }
        ADD_FAILURE() << "the script did not end";
    }
    void Run(const std::string& code) {
        Start(code);
        RunToEnd();
    }

    std::u16string String(const char16_t* name) { return engine_.GetMemory()->GetString(name, 0); }
    int32_t Int(const char16_t* name) { return engine_.GetMemory()->GetInt(name, 0); }
    // The frame pointer is dereferenced unchecked, so i must be the number of an existing window.
    gDocFrame& Window(int32_t i) { return *doc_->GetFrame(i); }
    std::u16string WindowText(int32_t i) { return std::u16string(Window(i).DocText()); }

    // Members are destroyed in reverse order, so the clocks, the backend, the folder and the sound
    // master declared ahead of the engine outlive it.
    headless::ScopedFakeClocks clocks_{100000};
    headless::ScopedHeadless backend_;
    TempFolder folder_;
    TFileManager files_;
    TSoundMaster master_;
    TEngineCore engine_;
    // Both point into engine_ and are not owned here; they are null until SetUp has run Init.
    gCore* core_ = nullptr;
    gDoc* doc_ = nullptr;
};

// ---- threads ----

TEST_F(ThreadCommandsTest, ThreadsAreCreatedSelectedAndKilledByTheScript) {
    // Thread 0 starts threads 1 and 2 and hands over to 1; each hands on round robin (1 to 2, 2 to
    // 0), and thread 0 ends them both.
    Run("    thread.create 1, \"data\\\\main.q8\", \"SUB1\", 0\n"
        "    thread.create 2, \"data\\\\main.q8\", \"SUB2\", 0\n"
        "    thread.select 1\n"
        "    thread.kill 1\n"
        "    thread.kill 2\n"
        "    push B\n    push 1\n    set\n    drop\n"
        "    jmp @end\n"
        "label SUB1\n"
        "    push A\n    push 1\n    set\n    drop\n"
        "    thread.select\n"
        "    push A\n    push 99\n    set\n    drop\n"
        "label SUB2\n"
        "    push A\n    push A\n    push 10\n    add\n    set\n    drop\n"
        "    thread.select\n"
        "    push A\n    push 99\n    set\n    drop\n"
        "end:\n");
    // Thread 1 sets A to 1, then thread 2 adds 10, giving 11; in the opposite order A would end as
    // 1. A value of 99 would mean that a thread ran on past its selection.
    EXPECT_EQ(Int(u"A"), 11) << "thread 1, then thread 2, each up to its selection of the next";
    // B is written behind the two kills, so 1 shows that the round robin came back to thread 0
    // where it had left off.
    EXPECT_EQ(Int(u"B"), 1);
    EXPECT_EQ(core_->GetThreadNo(), 0);
    EXPECT_EQ(core_->GetThread(1), nullptr);
    EXPECT_EQ(core_->GetThread(2), nullptr);
    // The thread left is thread 0: reaching the end of its code ends the script but does not empty
    // its slot, as a kill does.
    EXPECT_EQ(core_->GetThreadCount(), 1);

    // The new thread has the type it was given.
    Run("    thread.create 200, \"data\\\\main.q8\", \"SUB\", 7\n"
        "label SUB\n");
    // Thread 200 is never selected. It outlasts the end of thread 0's code, so its record can
    // still be read here.
    ASSERT_NE(core_->GetThread(200), nullptr);
    EXPECT_EQ(core_->GetThread(200)->Type(), 7);
}

TEST_F(ThreadCommandsTest, SelectingTheNextThreadOfAOneThreadScriptKeepsIt) {
    Run("    thread.select\n"
        "    push A\n    push 1\n    set\n    drop\n");
    EXPECT_EQ(core_->GetThreadNo(), 0);
    EXPECT_EQ(Int(u"A"), 1) << "the same thread went on";
}

TEST_F(ThreadCommandsTest, AThreadThatKillsItselfEndsItsStepAndTheScript) {
    Run("    thread.kill 0\n"
        "    push A\n    push 1\n    set\n    drop\n");
    // Run has come back without a failure, so a script with no thread left counts as over.
    EXPECT_EQ(core_->GetThread(0), nullptr);
    EXPECT_EQ(core_->GetThreadCount(), 0);
    EXPECT_EQ(Int(u"A"), 0) << "nothing after the kill ran";
}

// The file and the label exist in the first three cases, so only the thread number can be at fault
// there; the last has a free number and lacks the file.
TEST_F(ThreadCommandsTest, AThreadThatCannotStartStopsTheScriptWithError1008) {
    for (const char* create : {"thread.create 0, \"data\\\\main.q8\", \"START\", 0",  // slot taken
                               "thread.create 256, \"data\\\\main.q8\", \"START\", 0",
                               "thread.create -1, \"data\\\\main.q8\", \"START\", 0",
                               "thread.create 1, \"data\\\\absent.q8\", \"START\", 0"}) {
        Start(std::string("    ") + create + "\n    push A\n    push 1\n    set\n    drop\n");
        try {
            // A single frame is enough: the create is the first command, and its error leaves
            // RunFrame as an exception.
            engine_.RunFrame(0);
            ADD_FAILURE() << create << ": no error";
        } catch (TError& error) {
            EXPECT_EQ(error.GetCode(), 0x1008) << create;
            EXPECT_EQ(error.GetMessage(), u"error 1008: スレッド\"\"の読み込みに失敗しました") << create;
        }
        EXPECT_EQ(Int(u"A"), 0) << create << ": the script stopped";
        // The failed create leaves no half-made thread behind and does not remove thread 0 either.
        EXPECT_EQ(core_->GetThreadCount(), 1) << create;
    }
}

// ---- strings ----

TEST_F(ThreadCommandsTest, StringCommandsWriteTheirVariable) {
    // The wide commands format first and widen the result afterwards: "%d/%d" with 1 and 2 becomes
    // "1/2", then U+FF11 U+FF0F U+FF12. Widened first, the percent signs would no longer be
    // conversions.
    const struct {
        const char* listing;
        std::u16string expected;
    } cases[] = {
        {"str.set S, \"abc\"", u"abc"},
        {"str.set S, \"ab\"\n str.append S, \"cd\"", u"abcd"},
        {"str.set S, \"ab\"\n str.clear S", u""},
        // A string variable given as the text is read for its value.
        {"str.set T, \"x\"\n str.set S, T\n str.append S, T", u"xx"},
        {"str.wnumber S, 123", u"\uFF11\uFF12\uFF13"},
        {"str.number S, 123", u"123"},
        {"str.number S, 5, \"%03d\"", u"005"},
        {"str.number S, 255, \"%X h\"", u"FF h"},
        // Full width: ASCII (the space becomes U+3000) and half-width katakana, other text kept.
        {"str.wnumber S, 7, \"\\uFF76%d \\u3042\"", u"\u30AB\uFF17\u3000\u3042"},
        {"str.format S, \"%d-%d:%x\", 1, 2, 255", u"1-2:ff"},
        {"str.wformat S, \"%d/%d\", 1, 2", u"\uFF11\uFF0F\uFF12"},
        {"str.format S, \"%d%d%d%d%d%d%d%d\", 1, 2, 3, 4, 5, 6, 7, 8", u"12345678"},
        {"str.format S, \"none\"", u"none"},
        // The ninth value and on are not read.
        {"frame\n push S\n push.s \"%d%d%d%d%d%d%d%d\"\n push 1\n push 2\n push 3\n push 4\n push 5\n"
         " push 6\n push 7\n push 8\n push 9\n push 10\n exec! 0x1809",
         u"12345678"},
    };
    for (const auto& c : cases) {
        Run(std::string(" ") + c.listing + "\n");
        EXPECT_EQ(Utf8(String(u"S")), Utf8(c.expected)) << c.listing;
    }
}

TEST_F(ThreadCommandsTest, ConversionsBeyondTheGivenValuesReadZero) {
    // The number command has one value to give, so the second conversion gets 0. In a plain C
    // printf a missing argument is undefined; here zero is the fixed result.
    Run(" str.number S, 5, \"%d-%d\"\n");
    EXPECT_EQ(Utf8(String(u"S")), "5-0");
    Run(" str.format S, \"%d %d %d\", 1, 2\n");
    EXPECT_EQ(Utf8(String(u"S")), "1 2 0");
}

TEST_F(ThreadCommandsTest, FormatsThatReadAnythingButIntegersArePutOutAsTheyStand) {
    // One conversion that is not allowed rejects the whole format: "%d %s" stays as it is and does
    // not become "1 %s". "%*d" is refused too, since the star would read a further value as the
    // width. The wide commands still widen the rejected text.
    const struct {
        const char* listing;
        std::u16string expected;
    } cases[] = {
        {"str.number S, 5, \"%s\"", u"%s"},
        {"str.number S, 5, \"%f\"", u"%f"},
        {"str.number S, 5, \"%c\"", u"%c"},
        {"str.number S, 5, \"%*d\"", u"%*d"},
        {"str.wnumber S, 5, \"%s\"", u"\uFF05\uFF53"},
        {"str.format S, \"%d %s\", 1, 2", u"%d %s"},
        {"str.wformat S, \"%p\", 1", u"\uFF05\uFF50"},
    };
    for (const auto& c : cases) {
        Run(std::string(" ") + c.listing + "\n");
        EXPECT_EQ(Utf8(String(u"S")), Utf8(c.expected)) << c.listing;
    }
}

TEST_F(ThreadCommandsTest, CompareAndLengthGiveTheirResult) {
    const struct {
        const char* listing;
        // Only the sign of a comparison is fixed, not its size. A length counts bytes of UTF-16
        // text, two per unit: "abc" gives 6 and two hiragana give 4.
        int32_t sign;  // of $RESULT; for the length the value itself
        bool length;
    } cases[] = {
        {"str.compare \"abc\", \"abd\"", -1, false},
        {"str.compare \"abd\", \"abc\"", 1, false},
        {"str.compare \"abc\", \"abc\"", 0, false},
        {"str.compare \"ab\", \"abc\"", -1, false},
        {"str.compare \"abc\", \"ab\"", 1, false},
        {"str.compare \"\", \"\"", 0, false},
        {"str.length \"abc\"", 6, true},
        {"str.length \"\"", 0, true},
        {"str.length \"\\u3042\\u3044\"", 4, true},
    };
    for (const auto& c : cases) {
        Start(std::string(" ") + c.listing + "\n");
        // Seeded after Start and before the first frame, so that a command leaving the result
        // untouched cannot pass where zero, a negative value or a length is expected.
        core_->SetResult(12345);
        RunToEnd();
        const int32_t result = core_->GetResult();
        if (c.length) {
            EXPECT_EQ(result, c.sign) << c.listing;
        } else {
            // Reduces the result to -1, 0 or 1: for -5 it is 0 - 1 = -1.
            EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.listing;
        }
    }
}

// ---- speakers ----

TEST_F(ThreadCommandsTest, SpeakerCommandsFillTheRecords) {
    Start(
        " actor.define 7, 0x123456, \"Eve\", 3\n"
        " actor.define 8, 0x123456, \"Fay\"\n"
        " actor.color 9, 0x00FF00\n"
        " actor.name 9, \"Gil\"\n"
        " actor.frame 9, 5\n");
    // Record 0 gets values of its own before any frame runs, so a command that wrote to speaker 0
    // instead of its own speaker would show.
    TActor& zero = core_->GetActorRecord(0);
    zero.Name = u"kept?";
    zero.FrameNo = 4;
    RunToEnd();
    const TActor& eve = core_->GetActorRecord(7);
    EXPECT_TRUE(eve.Flag);
    // The script gives 0x123456 without alpha; the command adds the opaque 0xFF on top.
    EXPECT_EQ(eve.Color, 0xFF123456u);
    EXPECT_EQ(eve.Name, u"Eve");
    EXPECT_EQ(eve.FrameNo, 3);
    // Speaker 8 was defined without the fourth argument, and -1 stands for no name window.
    EXPECT_EQ(core_->GetActorRecord(8).FrameNo, -1);
    const TActor& gil = core_->GetActorRecord(9);
    // Speaker 9 has no actor.define: the separate colour, name and frame commands fill the same
    // record, its flag included.
    EXPECT_TRUE(gil.Flag);
    EXPECT_EQ(gil.Color, 0xFF00FF00u);
    EXPECT_EQ(gil.Name, u"Gil");
    EXPECT_EQ(gil.FrameNo, 5);
    EXPECT_EQ(core_->GetActorRecord(0).Name, u"kept?") << "untouched by the other commands";

    // 2101 with two arguments defines speaker 0: colour 0 not made opaque, no name, frame -1.
    Run(" frame\n push 7\n push 0x123456\n exec! 0x2101\n");
    const TActor& defined = core_->GetActorRecord(0);
    EXPECT_TRUE(defined.Flag);
    EXPECT_EQ(defined.Color, 0u);
    EXPECT_EQ(defined.Name, u"");
    EXPECT_EQ(defined.FrameNo, -1);
    // Eve comes from the first script, although Run has reset the engine since. Speaker records
    // outlive ResetAll, so a later script in the same test must not count on empty ones.
    EXPECT_EQ(core_->GetActorRecord(7).Name, u"Eve") << "speaker 7 is not touched";
}

TEST_F(ThreadCommandsTest, SpeakingWritesTheNameIntoTheSpeakersWindowInItsColours) {
    // Speaker 3: colour 0x102030 (shadow (0xFF102030 >> 5) & 0x070707 = 0x000101), name window 2.
    Start(
        " actor.define 3, 0x102030, \"Alice\", 2\n"
        " actor.speak 3\n");
    // The old text tells the two windows apart afterwards: the name window loses it to a new page,
    // while the current window keeps it and gets the colour escapes behind it.
    Window(0).AppendText(u"old");
    Window(2).AppendText(u"old");
    RunToEnd();
    EXPECT_EQ(core_->GetActor(), 3);
    EXPECT_EQ(Utf8(WindowText(2)), "Alice") << "a new page with the name";
    // The mask drops the top byte, so only the red, green and blue parts are compared.
    EXPECT_EQ(Window(2).Color & 0xFFFFFFu, 0x102030u);
    EXPECT_EQ(Window(2).BkCol & 0xFFFFFFu, 0x000101u);
    EXPECT_EQ(Window(2).Blend, 255);
    // The current window is current again, shown, and in the speaker's colours.
    EXPECT_EQ(doc_->GetFrameNo(), 0);
    // Each colour is written as two units, the first with green above red and the second with
    // blue: 0x102030 gives 0x2010 and 0x0030, and the shadow 0x000101 gives 0x0100 and 0x0001.
    EXPECT_EQ(Utf8(WindowText(0)),
              Utf8(u"old" + Escape(u"\\c:", {0x2010, 0x0030}) + Escape(u"\\k:", {0x0100, 0x0001})));
    EXPECT_EQ(Window(0).Blend, 255);
}

TEST_F(ThreadCommandsTest, SpeakingWithoutANameWindowWritesIntoTheCurrentWindow) {
    // The shadow is the colour shifted down by 5 and masked to three bits a channel, so 0xFF gives
    // 7 and white 0x070707. 0x0F is the highest channel value still below 16, so 0x0F0F0F takes
    // the same light shadow as black.
    const struct {
        const char* listing;
        std::u16string text;
        uint32_t colour;
        uint32_t shadow;
    } cases[] = {
        // Black has no channel of 16 or more: the shadow is 0xF0F0F0.
        {" actor.define 4, 0, \"Bob\"\n actor.speak 4", u"Bob", 0x000000, 0xF0F0F0},
        {" actor.define 4, 0xFFFFFF, \"Bob\"\n actor.speak 4, \"Robert\"", u"Robert", 0xFFFFFF, 0x070707},
        // The stored name when the name given is empty.
        {" actor.define 4, 0x0F0F0F, \"Bob\"\n actor.speak 4, \"\"", u"Bob", 0x0F0F0F, 0xF0F0F0},
    };
    for (const auto& c : cases) {
        Start(std::string(c.listing) + "\n");
        // Window 1 is made current before the first frame, so that writing to the current window
        // can be told from writing to window 0, which has to stay empty.
        doc_->SetFrameNo(1);
        RunToEnd();
        EXPECT_EQ(Utf8(WindowText(1)), Utf8(c.text)) << c.listing;
        EXPECT_EQ(Window(1).Color & 0xFFFFFFu, c.colour) << c.listing;
        EXPECT_EQ(Window(1).BkCol & 0xFFFFFFu, c.shadow) << c.listing;
        EXPECT_EQ(Window(1).Blend, 255) << c.listing;
        EXPECT_EQ(Utf8(WindowText(0)), "") << c.listing;
    }

    // A speaker never defined writes its name uncoloured; with no argument it is speaker 0.
    Start(" actor.name 0, \"Zed\"\n actor.speak 5, \"Carol\"\n");
    Window(0).AppendText(u"old");
    // Read before the first frame, so the check needs no knowledge of the window's default colour.
    const uint32_t colour = Window(0).Color;
    RunToEnd();
    // The old text is gone, so an undefined speaker also gets a new page, and no colour escapes
    // are added to it.
    EXPECT_EQ(Utf8(WindowText(0)), "Carol");
    EXPECT_EQ(Window(0).Color, colour);
    Run(" actor.name 0, \"Zed\"\n actor.speak 5\n actor.speak\n");
    // The last command has no argument and makes speaker 0 current in place of 5, so the window
    // ends with the name stored for 0.
    EXPECT_EQ(core_->GetActor(), 0);
    EXPECT_EQ(Utf8(WindowText(0)), "Zed");
}

TEST_F(ThreadCommandsTest, AnActorVoiceThatCannotBeOpenedWarnsWithItsNameAndTheScriptGoesOn) {
    Start(
        " actor.voice 3, \"voice\\\\v001.ogg\", 0\n"
        " actor.voice 3, \"v002\"\n"
        " push A\n push 1\n set\n drop\n");
    // The capture begins after Start, so it holds only what the frames print.
    testing::internal::CaptureStderr();
    RunToEnd();
    const std::string err = testing::internal::GetCapturedStderr();
    // The match stops at the opening bracket, leaving the detail behind it open. The name appears
    // as the script gave it, folder and extension included.
    EXPECT_NE(
        err.find("warning 0x100b: #act.voice で指定された\"voice\\v001.ogg\"を開くことができません。 ("),
        std::string::npos)
        << err;
    // This call leaves out the third argument and the extension; the warning adds neither a folder
    // nor an extension to the name.
    EXPECT_NE(err.find("warning 0x100b: #act.voice で指定された\"v002\"を開くことができません。 ("),
              std::string::npos)
        << err;
    // A is set behind both voice commands, so a voice that cannot be opened only warns, unlike the
    // thread error 0x1008, which stops the script.
    EXPECT_EQ(Int(u"A"), 1);
}

}  // namespace
