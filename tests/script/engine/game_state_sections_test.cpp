// gCore's saved sections and save-point snapshots: the order and encodings of the slot section, the
// variables-only section, which save points take a snapshot and when, a whole game taken and
// restored (threads, message text, the menu, Dwarfs and the presented frame), and snapshots that do
// not load, which leave the running game as it was.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/core/state_archive.h"
#include "foundation/core/stream.h"
#include "graphics/stage/graphic_layer_manager.h"
#include "graphics/transitions/screen_transitions.h"
#include "graphics/transitions/sprite_tasks.h"
#include "script/engine/dwarf.h"
#include "script/messages/document_manager.h"
#include "script/messages/message_window.h"
#include "script/ui/log_viewer.h"
#include "script/ui/menu.h"
#include "script/ui/menu_dwarf.h"
#include "script/ui/submenu_dwarf.h"
#include "script/ui/text_mode_buttons.h"
#include "script/ui/text_output.h"
#include "script/ui/timed_dwarfs.h"
#include "script/vm/script_value.h"
#include "script/vm/variable_memory.h"
#include "sound_input/sound/audio_manager.h"
#include "tests/support/engine_frame_fixture.h"
#include "tests/support/game_state_fixture.h"

namespace {

using game_state_fixture::GameStateFixture;

// The bytes a part writes when it is stored on its own.
template <typename Serialize>
std::string Stored(Serialize&& serialize) {
    // The stored parts are compared as plain strings, so two parts written by separate archives
    // can be joined with + to build the expected bytes of a larger section.
    TMemoryStream stream;
    {
        // The second argument true makes the archive store; the load further down passes false
        // there. The inner block destroys the archive before the stream is read, so nothing it
        // might still do on destruction comes too late.
        TStateArchive out(&stream, true, false);
        serialize(out);
    }
    if (stream.Size() == 0) return {};
    return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), stream.Size());
}

// Unlike Stored, this reads a stream that already exists, such as gCore's snapshot, and returns a
// copy, so the result stays valid when the stream is later overwritten.
std::string Bytes(TMemoryStream& stream) {
    if (stream.Size() == 0) return {};
    return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), stream.Size());
}

// Callers need Rewind to drop the old content and not just move the position: with an empty string
// the Write adds nothing, and the stream must then have size 0. A shorter replacement must not
// keep a tail of the longer old bytes either.
void Replace(TMemoryStream& stream, const std::string& bytes) {
    stream.Rewind();
    stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// The archive's encodings: a section marker (the name's first unit, 16 bits), a compact int (one
// byte for -126..127, else 0x80 and the int32), a 16-bit value.
std::string Marker(char16_t unit) {
    // The low byte comes first, so u'g' (0x67) gives the bytes 67 00.
    return {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
}
// For example -5 is the single byte FB, while 300 (0x12C) becomes 80 2C 01 00 00. The short range
// stops at -126, so the byte 80, which -128 would give, stays free to announce the long form.
std::string Compact(int32_t v) {
    if (v >= -126 && v <= 127) return std::string(1, static_cast<char>(v));
    const auto u = static_cast<uint32_t>(v);
    return {'\x80', static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16),
            static_cast<char>(u >> 24)};
}
// Low byte first, with negative values in two's complement: -1 gives FF FF and 256 gives 00 01.
std::string S16(int32_t v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}

// Never saved; asks for every frame, so each RunFrame is one turn of gCore's loop.
class Presenter : public Dwarf {
  public:
    // With the flag cleared, the thread goes on executing its code while the presenter sits in the
    // list, so a test can run opcodes and ask for frames at the same time.
    Presenter() { blocksThread_ = false; }
    int32_t JobCode() const override { return 0; }
    bool Transient() const override { return true; }
    bool CoreOwned() const override { return false; }
    void OnStart() override {}
    bool OnUpdate() override {
        GetGameStateCore()->RequestPresent();
        return true;
    }
    void Finish() override {}
};

class GameStateSectionsTest : public GameStateFixture {
  protected:
    // The Dwarf list holds a plain pointer to presenter_, a member of the test. It has to be let
    // go before the base fixture takes the engine down and before the member is destroyed. The
    // null check covers a core that has no list.
    void TearDown() override {
        if (core_->GetDwarfList() != nullptr && core_->GetDwarfList()->Contains(&presenter_))
            core_->GetDwarfList()->ReleaseAll();
        GameStateFixture::TearDown();
    }
    // Thread 0 on the code, with a Presenter unless the code ends by itself.
    void Begin(const ScriptCode& code, bool present = true) {
        // The tests that pass false for present run no frames; they call TakeSnapshot or Serialize
        // directly, so the thread stays at its start and the bytes depend on what the test set.
        Start(code, false);
        if (present) core_->AddDwarf(&presenter_);
    }
    gMemory& Memory() { return *engine_.GetMemory(); }
    // The whole running game as gCore stores it.
    std::string State() {
        // Used for comparing the game before and after a load that fails: equal strings mean that
        // every stored field came back.
        return Stored([&](TStateArchive& a) { core_->Serialize(a); });
    }
    // The bytes of the user-interface Dwarfs' sections, in the section's order.
    std::string InterfaceSections() {
        // Each Dwarf is stored through its own archive and the results are joined. The order of
        // this list must match the order in which gCore stores them, or the comparison of the slot
        // section fails.
        std::string bytes;
        for (Dwarf* dwarf :
             {static_cast<Dwarf*>(core_->GetTextOutDwarf()), static_cast<Dwarf*>(core_->GetClickDwarf()),
              static_cast<Dwarf*>(core_->GetClickGotoDwarf()), static_cast<Dwarf*>(core_->GetMenuDwarf()),
              static_cast<Dwarf*>(core_->GetLogViewDwarf()), static_cast<Dwarf*>(core_->GetMediaDwarf()),
              static_cast<Dwarf*>(core_->GetTextOffDwarf()), static_cast<Dwarf*>(core_->GetTextSkipDwarf()),
              static_cast<Dwarf*>(core_->GetTextAutoDwarf()), static_cast<Dwarf*>(core_->GetBgmFadeDwarf()),
              static_cast<Dwarf*>(core_->GetSubmenuDwarf())})
            bytes += Stored([&](TStateArchive& a) { dwarf->Serialize(a); });
        return bytes;
    }
    // The marker and the sections before the threads: game variables, stage, windows, audio.
    std::string HeadSections() {
        // The opening marker is included but not the closing one, so a slot section begins with
        // exactly these bytes. The parts are stored from the game as it is now; call this while
        // the game still matches the snapshot it is compared with.
        return Marker(u'g') + Stored([&](TStateArchive& a) { Memory().SerializeGame(a); }) +
               Stored([&](TStateArchive& a) { engine_.GetGraphic()->Serialize(a); }) +
               Stored([&](TStateArchive& a) { engine_.GetDoc()->Serialize(a); }) +
               Stored([&](TStateArchive& a) { engine_.GetMusic()->Serialize(a); });
    }
    std::string ThreadSection(int32_t slot) {
        // The slot must hold a thread, since the pointer is used without a check.
        return Stored([&](TStateArchive& a) { core_->GetThread(slot)->Serialize(a); });
    }

    Presenter presenter_;
};

// The fields that gCore writes itself are spelled out byte by byte, while the parts owned by other
// classes come from their own Serialize. The test therefore checks order and gCore's encodings,
// not the inside of those parts.
TEST_F(GameStateSectionsTest, SlotSectionWritesItsFieldsInOrder) {
    Begin(ScriptCode().Op(0x06).Op(0x06), false);
    // 300 does not fit the one-byte form, so the actor also exercises the five-byte encoding.
    core_->SetActor(300);
    core_->SetRecordEnabled(1);
    core_->SetStockRequest(2);
    core_->SetRecordInfoProviders(std::make_unique<TIntConstant>(5), nullptr);
    core_->SetRecordCodes(-5, 1000);
    core_->SetResult(7);
    core_->SetSelect(9);
    // The section is expected to hold 3 after this call, not the 1 passed here.
    core_->SuspendSkip(1, true);
    core_->SetCursor(false);
    core_->SetSubmenuEnabled(true);
    core_->SetTitle(u"");
    // A fade that differs from its idle state gets an entry in the SEFadeID list; the others are
    // left out, so the list below has a single entry and then its end mark -1.
    core_->GetSeFadeDwarf(3)->SetDefTime(500);
    core_->TakeSnapshot();

    // Nothing plays: "SEID" -1, then the idle voice channel ("gSe": no name, volume 255, not
    // looping, stopped), the idle music ("gBgm", the same fields) and the idle CD ("gCd": track -1,
    // volume 255, no flags).
    const std::string idlePlayer = std::string(4, '\0') + S16(255) + std::string(1, '\0') + S16(1);
    // HeadSections calls the same Serialize for the audio part, so the comparison of the whole
    // section could not notice a wrong encoding there. Here the bytes are written out by hand.
    EXPECT_EQ(Stored([&](TStateArchive& a) { engine_.GetMusic()->Serialize(a); }),
              Marker(u'g') + S16(-1) + Marker(u'g') + idlePlayer + Marker(u'g') + Marker(u'g') + idlePlayer +
                  Marker(u'g') + Marker(u'g') + Compact(-1) + Compact(255) + std::string(1, '\0') +
                  Marker(u'g') + Marker(u'g'))
        << "the audio section of a game without sound";
    // Fade 3 differs from its idle state by its default time: its section is the Dwarf section
    // (no thread, only the finished flag) and DefTime; a finished fade has nothing more.
    const std::string fade =
        Marker(u'S') + Marker(u'D') + Compact(-1) + "\x08" + Marker(u'D') + Compact(500) + Marker(u'S');
    // Strings that contain zero bytes are built with an explicit length, because a conversion from
    // a plain literal would stop at the first zero; the integer constant 5 starts with one.
    const std::string expected =
        HeadSections() + Compact(0) + ThreadSection(0) + Compact(-1)  // ThreadID 0, the thread, -1
        + Compact(0)                                                  // ThreadNo
        + Compact(0)                                                  // no Dwarf running: the end mark
        + InterfaceSections()                                         //
        + S16(3) + fade + S16(-1)                                     // SEFadeID 3, its section, -1
        + Stored([&](TStateArchive& a) { core_->GetMenu()->Serialize(a); }) + "\x01"  // SubmenuEnabled
        + Stored([&](TStateArchive& a) { core_->GetActorMap().SerializeGame(a); }) + Compact(300)  // Actor
        + S16(1) + S16(2)                          // RecordEnabled, StockRequest
        + "\x01" + std::string("\x00\x03\x05", 3)  // RecordInfo1: an integer constant 5
        + std::string(1, '\0')                     // RecordInfo2: none
        + Compact(-5) + Compact(1000)              // RecordCode1, RecordCode2
        + Compact(7) + Compact(9)                  // $RESULT, $SELETE
        + Compact(3)                               // SuspendSkip
        + std::string(1, '\0')                     // Cursor
        + std::string(4, '\0')                     // Title: no units
        + Marker(u'g');
    EXPECT_EQ(Bytes(core_->GetSnapshot()), expected);
}

// The values differ from those a reset game would be expected to have, and the checks after the
// load go through the public getters instead of the bytes.
TEST_F(GameStateSectionsTest, RestoredSlotSectionGivesBackGCoresFields) {
    Begin(ScriptCode().Op(0x06).Op(0x06), false);
    ASSERT_TRUE(core_->CreateThread(7, u"data\\main.q8", u"START", 4));
    core_->SelectThread(7);
    core_->SetActor(12);
    core_->SetRecordEnabled(2);
    core_->SetStockRequest(1);
    // The first provider is null and the second is set, the reverse of the slot section test, so
    // both the present and the absent form are covered for each of the two places.
    core_->SetRecordInfoProviders(nullptr, std::make_unique<TStringVariable>(&Memory(), 0, 1));
    core_->SetRecordCodes(3, 4);
    core_->SetResult(-300);
    core_->SetSelect(2);
    core_->SetCursor(false);
    core_->SetTitle(u"saved title");
    // 255 is the last fade slot: an id of 256 is refused in the test of snapshots that do not
    // load. Its neighbour 254 is checked below to make sure that the entry went to the right fade.
    core_->GetSeFadeDwarf(255)->SetDefTime(250);
    core_->GetMenu()->AddText(0, 1, u"one");
    core_->GetMenu()->AddCancel(9);
    core_->TakeSnapshot();

    // The reset and the other title wipe out what the test set, so the values checked below can
    // come only from the snapshot. The reset leaves the snapshot itself in place.
    engine_.ResetAll();
    core_->SetTitle(u"other");
    ASSERT_TRUE(core_->RestoreSnapshot());
    EXPECT_EQ(core_->GetThreadCount(), 2);
    ASSERT_NE(core_->GetThread(7), nullptr);
    EXPECT_EQ(core_->GetThread(7)->Type(), 4);
    EXPECT_EQ(core_->GetThreadNo(), 7);
    EXPECT_EQ(core_->GetActor(), 12);
    EXPECT_EQ(core_->GetRecordEnabled(), 2);
    EXPECT_EQ(core_->GetStockRequest(), 1);
    EXPECT_EQ(core_->GetRecordInfo(1), nullptr);
    ASSERT_NE(core_->GetRecordInfo(2), nullptr);
    EXPECT_EQ(core_->GetRecordInfo(2)->Type(), TScriptValue::kTypeString);
    EXPECT_EQ(core_->GetRecordInfo(2)->Area(), 0);
    EXPECT_EQ(core_->GetRecordCode(1), 3);
    EXPECT_EQ(core_->GetRecordCode(2), 4);
    EXPECT_EQ(core_->GetResult(), -300);
    EXPECT_EQ(core_->GetSelect(), 2);
    EXPECT_FALSE(core_->GetCursor());
    EXPECT_EQ(core_->GetTitle(), u"saved title");
    EXPECT_EQ(window_.GetCaption(), u"saved title") << "the window takes the loaded title";
    EXPECT_EQ(core_->GetSeFadeDwarf(255)->GetDefTime(), 250);
    EXPECT_FALSE(core_->GetSeFadeDwarf(254)->IsActive());
    ASSERT_EQ(core_->GetMenu()->Size(), 2u);
    EXPECT_EQ(core_->GetMenu()->Unit(0).Text, u"one");
    // Cancel is the position of the cancel entry among the units: one text was added before it, so
    // it is 1 and not the 9 given to AddCancel.
    EXPECT_EQ(core_->GetMenu()->Cancel, 1);
}

TEST_F(GameStateSectionsTest, CommonSectionHoldsReadMarksSpeakersVoicesAndTotalTime) {
    Begin(ScriptCode().Op(0x06).Op(0x06), false);
    ASSERT_NE(core_->FindOrAddReadCheck(u"data\\other.q8", 9), nullptr);
    core_->GetActorRecord(4).VoiceVolume = 100;
    // 70000 is 0x11170, too large for 16 bits, so the section must hold all four bytes: 70 11 01
    // 00, low byte first.
    core_->SetTotalGameTime(70000);
    const std::string section = Stored([&](TStateArchive& a) { core_->SerializeCommon(a); });
    // The read-check list, the speakers' common part, then TotalGameTime as a 32-bit value.
    EXPECT_EQ(section, Marker(u'g') + Stored([&](TStateArchive& a) {
                           core_->GetReadCheckList().Serialize(a);
                       }) + Stored([&](TStateArchive& a) { core_->GetActorMap().SerializeCommon(a); }) +
                           std::string("\x70\x11\x01\x00", 4) + Marker(u'g'));

    // Both values are overwritten before the load, so a load that did nothing would fail the two
    // checks at the end.
    core_->SetTotalGameTime(0);
    core_->GetActorRecord(4).VoiceVolume = 255;
    TMemoryStream stream;
    stream.Write(section.data(), static_cast<uint32_t>(section.size()));
    // Writing left the position at the end of the stream. Seek moves it back and keeps the
    // content; Replace relies on Rewind for the opposite effect.
    stream.Seek(0, kSeekBegin);
    TStateArchive in(&stream, false, false);
    core_->SerializeCommon(in);
    EXPECT_EQ(core_->GetTotalGameTime(), 70000);
    EXPECT_EQ(core_->GetActorRecord(4).VoiceVolume, 100);
}

TEST_F(GameStateSectionsTest, VariablesOnlySectionHoldsTheGameAreaAndLoadsNothingElse) {
    Begin(ScriptCode().Op(0x06).Op(0x06), false);
    // The setting stays on until the end of the test, so it applies to the load as well as to the
    // snapshot.
    settings_->SetSaveVariablesOnly(true);
    Memory().SetInt(0, 1, 11);
    Memory().SetString(0, 0, u"saved");
    core_->TakeSnapshot();
    EXPECT_EQ(Bytes(core_->GetSnapshot()),
              Marker(u'g') + Stored([&](TStateArchive& a) { Memory().SerializeGame(a); }) + Marker(u'g'));

    // Area 0 is the one in the section. Areas 1 and 2, the title, the cursor, the result and a new
    // thread are changed too, and must keep these later values when the snapshot is loaded.
    Memory().SetInt(0, 1, 22);
    Memory().SetString(0, 0, u"changed");
    Memory().SetInt(1, 0, 33);
    Memory().SetInt(2, 0, 44);
    ASSERT_TRUE(core_->CreateThread(3, u"data\\main.q8", u"START", 0));
    // The pointer is kept to compare identity: a load that rebuilt the threads could give equal
    // contents but not be relied on to give the same object.
    Thread* thread0 = core_->GetThread(0);
    core_->SetTitle(u"playing");
    core_->SetCursor(false);
    core_->SetResult(5);
    ASSERT_TRUE(core_->RestoreSnapshot());

    EXPECT_EQ(Memory().GetInt(0, 1), 11);
    EXPECT_EQ(Memory().GetString(0, 0), u"saved");
    EXPECT_EQ(Memory().GetInt(1, 0), 33) << "the common area is not in the section";
    EXPECT_EQ(Memory().GetInt(2, 0), 44);
    EXPECT_EQ(core_->GetThread(0), thread0) << "no reset: the running threads go on";
    EXPECT_NE(core_->GetThread(3), nullptr);
    EXPECT_EQ(core_->GetTitle(), u"playing");
    EXPECT_FALSE(core_->GetCursor());
    EXPECT_EQ(core_->GetResult(), 5);
}

// A request of 0 lets both opcodes take a snapshot, 1 leaves just 0x22, and 2 stops both.
TEST_F(GameStateSectionsTest, SavePointsTakeSnapshotsByStockRequest) {
    struct Case {
        int32_t stockRequest;
        uint8_t opcode;
        bool taken;
    };
    const Case cases[] = {{0, 0x21, true}, {0, 0x22, true},  {1, 0x21, false},
                          {1, 0x22, true}, {2, 0x21, false}, {2, 0x22, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "StockRequest " << c.stockRequest << ", opcode " << int(c.opcode));
        Begin(ScriptCode().Op(c.opcode, 0).Op(0x06).Op(0x06));
        core_->SetStockRequest(c.stockRequest);
        // Starting the code already took a snapshot. It is emptied here, so a size above 0 after
        // the frame can come only from the save point.
        Replace(core_->GetSnapshot(), "");
        engine_.RunFrame(0);
        EXPECT_EQ(core_->GetSnapshot().Size() > 0, c.taken);
        // Nothing may stay pending after the turn, whether the snapshot was taken or suppressed;
        // otherwise a later turn could take one that was not asked for.
        EXPECT_FALSE(core_->IsSnapshotPending());
        // The next round adds the same presenter_ again, so it has to leave the list first.
        core_->GetDwarfList()->ReleaseAll();
    }
}

// Writes game integer 0 on its first update: a Dwarf that runs after the thread's step.
class Writer : public Presenter {
  public:
    // The write happens once, so further frames would not overwrite a value the test sets later.
    // The base call asks for the frame that ends the turn.
    bool OnUpdate() override {
        if (!written) GetEngineCore()->GetMemory()->SetInt(0, 0, 42);
        written = true;
        return Presenter::OnUpdate();
    }
    bool written = false;
};

// The save point opcode runs before the writer's update in the same turn. A snapshot taken at the
// opcode would hold the value from before the write, one taken at the end of the turn holds 42.
TEST_F(GameStateSectionsTest, SnapshotIsTakenAtTheEndOfTheTurnAfterTheDwarfs) {
    Start(ScriptCode().Op(0x22, 0).Op(0x06).Op(0x06), false);
    Writer writer;
    core_->AddDwarf(&writer);
    engine_.RunFrame(0);
    ASSERT_TRUE(writer.written);
    // The running value is changed to 1, so the 42 checked at the end must come from the snapshot.
    Memory().SetInt(0, 0, 1);
    // The writer is a local object and the list points to it, so it must be out of the list before
    // the function returns.
    core_->GetDwarfList()->ReleaseAll();
    ASSERT_TRUE(core_->RestoreSnapshot());
    EXPECT_EQ(Memory().GetInt(0, 0), 42);
}

TEST_F(GameStateSectionsTest, StartTakesTheFirstSnapshotAndResetKeepsIt) {
    Start(ScriptCode().Op(0x03, 1).Op(0x06).Op(0x06), false);
    // No frame has run yet, so this snapshot is the one Start took, with thread 0 still at
    // position 0.
    const std::string first = Bytes(core_->GetSnapshot());
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, State()) << "thread 0 at its start";
    engine_.ResetAll();
    EXPECT_EQ(Bytes(core_->GetSnapshot()), first) << "a reset keeps the snapshot";
    ASSERT_TRUE(core_->RestoreSnapshot());
    ASSERT_NE(core_->GetThread(0), nullptr);
    EXPECT_EQ(core_->GetThread(0)->Position(), 0);
    EXPECT_EQ(Bytes(core_->GetSnapshot()), first) << "a load keeps the bytes it loaded";
}

TEST_F(GameStateSectionsTest, SnapshotThatDoesNotLoadLeavesTheRunningGame) {
    Begin(ScriptCode().Op(0x06).Op(0x06));
    Memory().SetInt(0, 0, 1);
    core_->TakeSnapshot();
    const std::string good = Bytes(core_->GetSnapshot());
    // The head and the thread are measured before the game is changed further down, while they
    // still equal the bytes in the snapshot.
    const std::string head = HeadSections();
    const std::string thread = ThreadSection(0);
    // This proves the cut points before the cases use them. The slot number 0 and the end mark -1
    // take one byte each, which accounts for the two 1s here and for the 2 skipped to reach
    // ThreadNo.
    ASSERT_EQ(good.substr(0, head.size() + 1 + thread.size() + 1), head + Compact(0) + thread + Compact(-1));
    // From ThreadNo on, and from the SEFadeID list on.
    const std::string afterThreads = good.substr(head.size() + thread.size() + 2);
    // The 2 stands for ThreadNo and the end mark of the running Dwarfs, one byte each. The
    // presenter adds nothing between them because it is not saved.
    const size_t fadeList = 2 + InterfaceSections().size();
    // No fade has been changed, so the list holds just its 16-bit end mark, and the fields after
    // it start two bytes on.
    ASSERT_EQ(afterThreads.substr(fadeList, 2), S16(-1));
    const std::string afterFades = afterThreads.substr(fadeList + 2);

    // The running game differs from the snapshot in its variables, threads, title, play time and
    // save counter.
    engine_.RunFrame(0);
    Memory().SetInt(0, 0, 2);
    ASSERT_TRUE(core_->CreateThread(9, u"data\\main.q8", u"START", 0));
    core_->SetTitle(u"running");
    // Play time and clock are not among the fields of the slot section, so comparing State() would
    // not notice a change in them. They are remembered and checked separately.
    ASSERT_EQ(core_->GetPlayTime(), 10);
    const uint32_t clock = core_->GetClock();

    struct Case {
        const char* what;
        std::string bytes;
    };
    // There is no end mark here yet, so a case can append a second thread entry or close the list
    // itself.
    const std::string withThread = head + Compact(0) + thread;
    // Each splice keeps the rest of the good bytes. For ThreadNo 256 the five bytes 80 00 01 00 00
    // take the place of one byte, hence substr(1); the JobCode case keeps ThreadNo, puts 15 where
    // the end mark was and goes on from substr(2). The values 256 and -2 lie just outside the
    // slots and the end mark -1.
    const Case cases[] = {
        {"empty", ""},
        {"cut short", good.substr(0, good.size() / 2)},
        {"last byte missing", good.substr(0, good.size() - 1)},
        {"another section marker", "h" + good.substr(1)},
        {"thread slot 256", head + Compact(256) + thread + Compact(-1) + afterThreads},
        {"thread slot -2", head + Compact(-2) + thread + Compact(-1) + afterThreads},
        {"thread slot loaded twice",
         withThread + withThread.substr(head.size()) + Compact(-1) + afterThreads},
        {"thread numbered for another slot", head + Compact(1) + thread + Compact(-1) + afterThreads},
        {"ThreadNo 256", withThread + Compact(-1) + Compact(256) + afterThreads.substr(1)},
        {"ThreadNo -1", withThread + Compact(-1) + Compact(-1) + afterThreads.substr(1)},
        {"JobCode the factory cannot make",
         withThread + Compact(-1) + afterThreads.substr(0, 1) + Compact(15) + afterThreads.substr(2)},
        {"SEFadeID 256", withThread + Compact(-1) + afterThreads.substr(0, fadeList) + S16(256) + afterFades},
        {"SEFadeID -2", withThread + Compact(-1) + afterThreads.substr(0, fadeList) + S16(-2) + afterFades},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The state is taken afresh in each round, so a case is judged by what it changes itself.
        const std::string before = State();
        Thread* thread0 = core_->GetThread(0);
        // The position is read before the load, and thread 0 is looked up again afterwards,
        // because putting the game back may replace the thread object and leave the old pointer
        // invalid.
        const int32_t position = thread0->Position();
        Replace(core_->GetSnapshot(), c.bytes);
        EXPECT_FALSE(core_->RestoreSnapshot());
        EXPECT_EQ(State(), before) << "the game is back as it was";
        EXPECT_EQ(Memory().GetInt(0, 0), 2);
        EXPECT_NE(core_->GetThread(9), nullptr);
        ASSERT_NE(core_->GetThread(0), nullptr);
        EXPECT_EQ(core_->GetThread(0)->Position(), position);
        EXPECT_EQ(core_->GetTitle(), u"running");
        EXPECT_EQ(core_->GetPlayTime(), 10);
        EXPECT_EQ(core_->GetClock(), clock);
        EXPECT_EQ(Bytes(core_->GetSnapshot()), c.bytes) << "the snapshot is not changed";
        // The presenter is never saved, so it cannot come back from stored bytes; a failed load
        // has to keep it in the list by other means.
        EXPECT_TRUE(core_->GetDwarfList()->Contains(&presenter_));
    }
    // A control for the cases above: with the good bytes the same game does load, variable 0
    // returns to 1 and thread 9, created after the snapshot, is gone.
    Replace(core_->GetSnapshot(), good);
    ASSERT_TRUE(core_->RestoreSnapshot()) << "the cases differ from a good snapshot only where they say";
    EXPECT_EQ(Memory().GetInt(0, 0), 1);
    EXPECT_EQ(core_->GetThread(9), nullptr);
}

// A screen effect of the test: counts its deletions. The one the test makes is its own (the list
// must not delete it); the one a load makes belongs to the list whatever the save's flag says.
class CountedEffect : public Dwarf {
  public:
    static constexpr int32_t kJobCode = 0xC011;
    // The counter is shared by all instances and is not reset by itself, so a test has to set it
    // to zero before the part it measures.
    static inline int deleted = 0;
    CountedEffect() { blocksThread_ = false; }
    ~CountedEffect() override { ++deleted; }
    int32_t JobCode() const override { return kJobCode; }
    // It has to be written to the snapshot, or the load would have nothing to make again through
    // the registered creator.
    bool Transient() const override { return false; }
    bool CoreOwned() const override { return false; }
    void OnStart() override {}
    bool OnUpdate() override { return true; }
    void Finish() override { finished_ = true; }
    // Stands for a Dwarf owned by someone else: the list may drop its pointer but must not delete
    // the object.
    void KeepWhenFinished() { deleteWhenFinished_ = false; }
    static std::unique_ptr<Dwarf> Make() { return std::make_unique<CountedEffect>(); }
};

TEST_F(GameStateSectionsTest, LoadedDwarfBelongsToTheListWhateverItsSavedFlag) {
    ASSERT_TRUE(TDwarfList::RegisterCreator(CountedEffect::kJobCode, &CountedEffect::Make));
    Begin(ScriptCode().Op(0x06).Op(0x06), false);
    {
        // The effect lives in this block, and the reset takes it out of the list before the block
        // ends and destroys it.
        CountedEffect own;
        own.KeepWhenFinished();
        core_->AddDwarf(&own);
        core_->TakeSnapshot();
        engine_.ResetAll();
        EXPECT_EQ(CountedEffect::deleted, 0) << "a Dwarf that is not deleted when finished stays its owner's";
    }
    // The destruction of the test's own effect at the end of the block has just been counted, so
    // the count starts again for the loaded one.
    CountedEffect::deleted = 0;
    ASSERT_TRUE(core_->RestoreSnapshot());
    ASSERT_EQ(core_->GetDwarfList()->Count(), 6u) << "the five buttons and the loaded effect";
    engine_.ResetAll();
    EXPECT_EQ(CountedEffect::deleted, 1) << "nobody but the list holds the effect a load made";
    // The creator table outlives this test. If a screen transition uses the same code, its maker
    // is registered again so that later tests in the process get the real effect.
    for (const TTransitionMaker& maker : ScreenTransitionMakers())
        if (maker.code == CountedEffect::kJobCode) TDwarfList::RegisterCreator(maker.code, maker.make);
}

// ---- a whole game on the screen ----

class GameStateSectionsFrameTest : public EngineFrameFixture {
  protected:
    void WriteFiles() override {
        WriteIcon("page", 0x80C0FF);
        // A flat 40 by 30 picture that the script side loads under the name data\pic.bmp.
        folder_.WriteHost("data/pic.bmp", fixtures::FlatBmp(40, 30, 0xC04020));
    }
    void TearDown() override {
        if (core_->GetDwarfList()->Contains(&presenter_)) core_->GetDwarfList()->ReleaseAll();
        EngineFrameFixture::TearDown();
    }
    std::vector<uint32_t> Screen() {
        std::vector<uint32_t> pixels;
        // Row by row from the top left, 640 by 480, so two results are equal only if every pixel
        // of the screen is.
        for (int32_t y = 0; y < 480; ++y)
            for (int32_t x = 0; x < 640; ++x) pixels.push_back(Pixel(x, y));
        return pixels;
    }
    // The 30th frame from now, as presented.
    std::vector<uint32_t> ThirtiethFrame() {
        // The same number of frames is run after the save point and after the restore, so
        // animations and the moving sprite have advanced equally when the two pictures are
        // compared.
        Frames(30);
        return Screen();
    }

    Presenter presenter_;
};

TEST_F(GameStateSectionsFrameTest, RestoredGameShowsTheFrameOfItsSnapshot) {
    // The save point comes after the menu texts but before menu.open, so the snapshot holds a
    // filled menu that is not showing. The text after click.page and the opened menu give the game
    // something to move on to.
    Start(
        "    text \"Hello\"\n"
        "    menu.text 1, \"One\"\n"
        "    menu.text 2, \"Two\"\n"
        "    mark.save1 0\n"
        "    click.page\n"
        "    msg.clear\n"
        "    text \"Later\"\n"
        "    menu.open\n"
        "    click\n"
        "label SECOND\n"
        "    frame\n");
    core_->AddDwarf(&presenter_);
    ASSERT_TRUE(core_->CreateThread(1, u"data\\main.q8", u"SECOND", 3));
    gSprite& sprite = engine_.GetGraphic()->GetSprite(5);
    sprite.LoadImage(u"data\\pic.bmp", 100, 60, gSpriteState::kFlagNoBlock);
    ASSERT_NE(sprite.GetObject(), nullptr);
    auto* move = dynamic_cast<GrZomeDwarf*>(core_->GetDwarfList()->ByJobCode(GrZomeDwarf::kJobCode));
    ASSERT_NE(move, nullptr);
    // 200 pixels in 100 s: a frame of 16 ms moves it by less than a pixel.
    move->Start(sprite, 300, 60, 1.0f, 1.0f, 100000);
    core_->AddDwarf(move);

    // Frames up to the one whose turn took the save point's snapshot, then 30 more.
    const std::string first = Bytes(core_->GetSnapshot());
    // The loop compares with the snapshot Start took and stops at the first change. The limit of
    // 300 frames turns a save point that is never reached into a failed check instead of an
    // endless loop.
    for (int i = 0; i < 300 && Bytes(core_->GetSnapshot()) == first; ++i) Frame();
    ASSERT_NE(Bytes(core_->GetSnapshot()), first) << "the save point";
    const std::vector<uint32_t> saved = ThirtiethFrame();
    ASSERT_TRUE(core_->GetDwarfList()->Contains(core_->GetClickDwarf())) << "waiting for the click";
    ASSERT_EQ(Window().DocText(), u"Hello");
    const int32_t position = core_->GetThread(0)->Position();
    // By now the sprite has moved about one pixel: 200 pixels in 100000 ms is 0.032 a frame, over
    // 30 frames.
    const TPoint spriteAt(sprite.GetObject()->GetX(), sprite.GetObject()->GetY());

    // The game moves on: another text, the menu opens, the second thread goes.
    Click();
    Frames(30);
    ASSERT_EQ(Window().DocText(), u"Later");
    ASSERT_TRUE(core_->GetDwarfList()->Contains(core_->GetMenuDwarf()));
    core_->KillThread(1);
    // Without a visible difference here, the equal pictures at the end would prove nothing about
    // the restore.
    ASSERT_NE(Screen(), saved);

    ASSERT_TRUE(core_->RestoreSnapshot());
    EXPECT_EQ(Window().DocText(), u"Hello");
    EXPECT_FALSE(core_->GetDwarfList()->Contains(core_->GetMenuDwarf()));
    ASSERT_EQ(core_->GetMenu()->Size(), 2u);
    EXPECT_EQ(core_->GetMenu()->Unit(1).Text, u"Two");
    ASSERT_NE(core_->GetThread(1), nullptr);
    EXPECT_EQ(core_->GetThread(1)->Type(), 3);
    // The load makes a new Dwarf for the movement, so it is searched for by type in the list; the
    // pointer move belongs to the game before the load. Its layer must be the live sprite 5, not a
    // copy.
    GrZomeDwarf* running = nullptr;
    for (Dwarf* dwarf : core_->GetDwarfList()->Items())
        if (auto* found = dynamic_cast<GrZomeDwarf*>(dwarf)) running = found;
    ASSERT_NE(running, nullptr) << "the moving sprite's Dwarf is running again";
    EXPECT_EQ(running->GetLayer(), &engine_.GetGraphic()->GetSprite(5));

    const std::vector<uint32_t> restored = ThirtiethFrame();
    EXPECT_TRUE(core_->GetDwarfList()->Contains(core_->GetClickDwarf()));
    EXPECT_EQ(core_->GetThread(0)->Position(), position);
    // The reference to sprite 5 is used across the load, but its object is asked for again, since
    // loading may have replaced it.
    ASSERT_NE(sprite.GetObject(), nullptr);
    EXPECT_EQ(TPoint(sprite.GetObject()->GetX(), sprite.GetObject()->GetY()), spriteAt);
    EXPECT_EQ(restored, saved) << "the frame after restoring is the frame after the save point";
}

}  // namespace
