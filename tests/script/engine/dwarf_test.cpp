/*
 * Checks how jobs called Dwarfs are made, run, saved and loaded by the list in gCore. The list
 * finds or makes a Dwarf from its JobCode: some codes answer objects that gCore owns, others make
 * a new object through a registered creator, which the caller then owns. When run, a Dwarf starts
 * once, updates, may tell its thread to skip, and is unlinked after it finishes. Saving writes the
 * JobCode and, for Dwarfs gCore does not own, their sections; loading uses that code to find or
 * make the object again. Small test Dwarfs with counters make these steps visible.
 */
#include "script/engine/dwarf.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/core/exceptions.h"
#include "foundation/core/state_archive.h"
#include "foundation/core/stream.h"
#include "foundation/pictures/file_manager.h"
#include "graphics/stage/graphic_dwarf.h"
#include "graphics/stage/graphic_layer_manager.h"
#include "platform/headless/fake_clock.h"
#include "platform/headless/headless_backend.h"
#include "script/engine/engine_core.h"
#include "script/engine/game_state_core.h"
#include "script/ui/log_viewer.h"
#include "script/ui/menu_dwarf.h"
#include "script/ui/submenu_dwarf.h"
#include "script/ui/text_mode_buttons.h"
#include "script/ui/text_output.h"
#include "script/ui/timed_dwarfs.h"
#include "script/vm/script_thread.h"
#include "sound_input/sound/sound_master.h"
#include "tests/support/temp_folder.h"
#include "tools/script_data/script_data_writer.h"

namespace headless = platform::headless;

namespace {

// A Dwarf that counts its starts and updates and finishes after `life` updates.
class CountingDwarf : public GrDwarf {
  public:
    // blocksThread_ belongs to a base class, so it cannot stand in the initializer list and is set
    // in the body.
    CountingDwarf(int32_t code, int life, bool blocks) : code_(code), life_(life) { blocksThread_ = blocks; }
    int32_t JobCode() const override { return code_; }
    bool Transient() const override { return false; }
    bool CoreOwned() const override { return false; }
    void OnStart() override { ++starts; }
    // The count goes up before the comparison, so a life of 1 finishes within the first update and
    // a life of 3 within the third.
    bool OnUpdate() override {
        if (++updates >= life_) Finish();
        return true;
    }
    // Only marks the Dwarf. Unlinking it, and deleting it where that applies, is left to the
    // list's next run, so a pointer to it stays good until then.
    void Finish() override { finished_ = true; }
    void AddToLayer(TLayerContainer::Layer& /*list*/, int32_t /*alpha*/) override {}
    // Puts the Dwarf on hold: it can be in the list but does not start until ClearHeld or the
    // list's ReleaseHeld lets it go.
    void Park() { held_ = true; }

    int starts = 0;
    int updates = 0;

  private:
    int32_t code_;
    int life_;
};

// The screen effect registered for 0xC001 in these tests: a GrDwarf with a value of its own.
class TestEffect : public CountingDwarf {
  public:
    // The life of 1000 is far more than the updates any test gives it, so it finishes only when
    // told to.
    TestEffect() : CountingDwarf(0xC001, 1000, true) {}
    // One routine serves both saving and loading, so the order here is the stream layout: the
    // GrDwarf section comes first and Value after it, both inside the TestEffect section.
    // LayerNumberAndThreadNumberOnLoad writes this layout by hand and must be changed along with
    // it.
    void Serialize(TStateArchive& archive) override {
        TSectionScope scope(archive, u"TestEffect");
        GrDwarf::Serialize(archive);
        archive.SerializeInt(u"Value", value);
    }
    int value = 0;
};

std::unique_ptr<Dwarf> MakeTestEffect() {
    return std::make_unique<TestEffect>();
}

// A message-window button: always running, never saved.
class ButtonDwarf : public CountingDwarf {
  public:
    // The button lives on a test's stack, so the list must never delete it; that is what clearing
    // deleteWhenFinished_ ensures.
    ButtonDwarf() : CountingDwarf(0x20, 1000, false) { deleteWhenFinished_ = false; }
    bool Transient() const override { return true; }
};

// Registers the test effect for the life of a test.
struct ScopedEffect {
    ScopedEffect() { TDwarfList::RegisterCreator(0xC001, &MakeTestEffect); }
    // The creator table is static and outlives the fixture, so the entry is set back to null for
    // the tests that follow.
    ~ScopedEffect() { TDwarfList::RegisterCreator(0xC001, nullptr); }
};

// A compiled script whose "START" label points at a lone 06 byte.
std::string StartScript() {
    CompiledScript script;
    script.labels = {{0, u"START"}};
    script.code.Op(0x06);
    return WriteCompiledScript(script);
}

class DwarfTest : public testing::Test {
  protected:
    void SetUp() override {
        files_.SetBaseFolder(folder_.Win());
        folder_.WriteHost("data/main.q8m", EmptyMemoryDefinition());
        folder_.WriteHost("data/main.q8", StartScript());
        ASSERT_TRUE(engine_.Init(nullptr, nullptr, &master_, nullptr));
        core_ = engine_.GetCore();
        list_ = core_->GetDwarfList();
        // A fatal failure in SetUp keeps gtest from running the test body, so the tests can use
        // list_ without checking it.
        ASSERT_NE(list_, nullptr);
    }

    // The declaration order matters: the fake clocks, the backend, the file manager and the sound
    // master are built before the engine and destroyed after it, so the engine never outlives what
    // it works with.
    headless::ScopedFakeClocks clocks_{100000};
    headless::ScopedHeadless backend_;
    TempFolder folder_;
    TFileManager files_;
    TSoundMaster master_;
    TEngineCore engine_;
    gCore* core_ = nullptr;
    TDwarfList* list_ = nullptr;
    ScopedEffect effect_;
};

TEST_F(DwarfTest, FactoryAnswersCoreDwarfsRegisteredEffectsAndNullForTheRest) {
    struct Case {
        int32_t code;
        int32_t channel;  // -1: no sound-effect fade expected
    };
    for (const Case& c : {Case{300, 43}, Case{257, 0}, Case{512, 255}}) {
        // Fade codes are 257 plus the channel: 257 is channel 0, 300 is channel 43 and 512 is
        // channel 255. Code 513 would be channel 256 and is expected to answer null below.
        Dwarf* dwarf = list_->ByJobCode(c.code);
        ASSERT_NE(dwarf, nullptr) << c.code;
        EXPECT_EQ(dwarf, core_->GetSeFadeDwarf(c.channel)) << "gCore's own object, not a new one";
        EXPECT_EQ(dwarf->JobCode(), c.code);
        EXPECT_TRUE(dwarf->CoreOwned());
    }
    // Every user-interface code answers gCore's own object, which saves itself under that code.
    const std::pair<int32_t, Dwarf*> own[] = {
        {1, core_->GetTextOutDwarf()},   {2, core_->GetClickDwarf()},
        {3, core_->GetMenuDwarf()},      {4, core_->GetSoundWaitDwarf()},
        {5, core_->GetWaitDwarf()},      {6, core_->GetLogViewDwarf()},
        {7, core_->GetClickGotoDwarf()}, {8, core_->GetQuakeDwarf()},
        {9, core_->GetMediaDwarf()},     {10, core_->GetTextOffDwarf()},
        {11, core_->GetTextSkipDwarf()}, {12, core_->GetTextAutoDwarf()},
        {13, core_->GetSubmenuDwarf()},  {14, core_->GetTransitionWaitDwarf()},
        {256, core_->GetBgmFadeDwarf()},
    };
    for (const auto& [code, dwarf] : own) {
        ASSERT_NE(dwarf, nullptr) << code;
        EXPECT_EQ(list_->ByJobCode(code), dwarf) << code;
        EXPECT_EQ(dwarf->JobCode(), code);
        EXPECT_TRUE(dwarf->CoreOwned()) << code;
    }
    // Codes outside the table.
    for (int32_t code : {0, 15, 255, 513, 0xC012, 0x1C001, -1})
        EXPECT_EQ(list_->ByJobCode(code), nullptr) << std::hex << code;
    // The engine registers the screen transitions and the sprite tasks.
    for (int32_t code : {0x4000, 0x4002, 0x4003, 0xC002, 0xC011}) {
        // These codes make new objects that belong to the caller, so each goes into a unique_ptr.
        // The Dwarfs compared above belong to gCore and must not be deleted this way.
        std::unique_ptr<Dwarf> made(list_->ByJobCode(code));
        ASSERT_NE(made, nullptr) << std::hex << code;
        EXPECT_EQ(made->JobCode(), code);
    }

    // The registered effect is made anew for 0xC001 and for any code that ORs into it.
    for (int32_t code : {0xC001, 0x4001, 0x8001}) {
        // For example 0x4001 | 0xC000 and 0x8001 | 0xC000 both give 0xC001. The cast checks the
        // type, since the code alone would not show which creator ran.
        std::unique_ptr<Dwarf> made(list_->ByJobCode(code));
        ASSERT_NE(dynamic_cast<TestEffect*>(made.get()), nullptr) << std::hex << code;
    }
    Thread thread(nullptr, nullptr, nullptr, nullptr);
    // Code 1 means the text output Dwarf to ByJobCode, but the graphic variant must return an
    // object the caller may delete: 1 | 0xC000 is 0xC001, the registered effect.
    std::unique_ptr<Dwarf> bound(list_->CreateGraphicWithThread(1, &thread));
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->GetThread(), &thread);
    EXPECT_EQ(list_->CreateWithThread(15, &thread), nullptr);
    EXPECT_FALSE(TDwarfList::RegisterCreator(0x4001, &MakeTestEffect)) << "not a graphic JobCode";
}

TEST_F(DwarfTest, HeldDwarfNeitherStartsUpdatesNorBlocksUntilReleased) {
    Thread thread(nullptr, nullptr, nullptr, nullptr);
    struct Case {
        int32_t code;
        bool releasedByList;  // ReleaseHeld takes only the graphic codes
    };
    for (const Case& c : {Case{0xC001, true}, Case{0x4002, true}, Case{0x100, false}}) {
        // Allocated with new because the list deletes it once it has finished; the test never
        // frees it.
        auto* dwarf = new CountingDwarf(c.code, 1000, true);
        dwarf->SetThread(&thread);
        dwarf->Park();
        core_->AddDwarf(dwarf);
        list_->RunAll();
        EXPECT_EQ(dwarf->starts + dwarf->updates, 0) << std::hex << c.code;
        EXPECT_FALSE(thread.Skip());

        list_->ReleaseHeld();
        EXPECT_EQ(dwarf->Held(), !c.releasedByList);
        // Needed for code 0x100, which ReleaseHeld leaves on hold. For the two graphic codes the
        // hold is already gone, so from here on all three cases go the same way.
        dwarf->ClearHeld();
        list_->RunAll();
        // The first run after the hold both starts and updates the Dwarf, and a start is not
        // repeated in later runs.
        EXPECT_EQ(dwarf->starts, 1);
        EXPECT_EQ(dwarf->updates, 1);
        EXPECT_TRUE(thread.Skip());
        // The skip mark stays on the thread until someone clears it, so it is reset by hand here.
        thread.SetSkip(false);
        dwarf->Finish();
        list_->RunAll();
        // The object is already deleted at this point; the pointer may serve only as an address to
        // look for.
        EXPECT_FALSE(list_->Contains(dwarf)) << "a finished Dwarf is unlinked (and deleted)";
    }
}

TEST_F(DwarfTest, BlockingDwarfSkipsItsThreadEvenInTheUpdateThatFinishesIt) {
    struct Case {
        bool blocks;
        int life;
        bool skip;
    };
    for (const Case& c : {Case{true, 1, true}, Case{false, 1, false}, Case{false, 3, false}}) {
        Thread thread(nullptr, nullptr, nullptr, nullptr);
        CountingDwarf dwarf(0x100, c.life, c.blocks);
        dwarf.SetThread(&thread);
        // Run is called directly, without the list, so the Dwarf can live on the stack. In the
        // first case this single run starts it, updates it and finishes it, and the thread must
        // still be told to skip.
        for (int i = 0; i < c.life; ++i) dwarf.Run();
        EXPECT_TRUE(dwarf.Finished());
        EXPECT_EQ(thread.Skip(), c.skip) << c.blocks;
        thread.SetSkip(false);
        EXPECT_TRUE(dwarf.Run()) << "a finished Dwarf does nothing";
        // With the mark cleared beforehand, this shows that a finished Dwarf no longer holds its
        // thread, even one that blocks.
        EXPECT_FALSE(thread.Skip());
        EXPECT_EQ(dwarf.starts, 1);
    }
}

TEST_F(DwarfTest, ListSavesAndLoadsDwarfsUnderTheirJobCodes) {
    // The slot number 3 is what gets saved for the effect's thread, so the slot must be filled
    // both now and when the stream is loaded.
    ASSERT_TRUE(core_->CreateThread(3, u"data\\main.q8", u"START", 0));
    gGraphic* graphic = engine_.GetGraphic();

    ButtonDwarf button;
    auto* effect = new TestEffect;
    effect->SetThread(core_->GetThread(3));
    effect->SetLayer(&graphic->GetSprite(7));
    effect->value = 1234;
    effect->Park();
    SeFadeDwarf* fade = core_->GetSeFadeDwarf(43);
    core_->AddDwarf(&button);
    core_->AddDwarf(effect);
    core_->AddDwarf(fade);

    TMemoryStream stream;
    {
        TStateArchive out(&stream, true, false);
        for (Dwarf* dwarf : list_->Items()) EXPECT_TRUE(list_->Save(out, dwarf));
        // Saving null writes the end mark, which Load later answers with null.
        EXPECT_TRUE(list_->Save(out, nullptr));
    }
    // The button writes nothing; the effect its code and sections; the fade only its code.
    stream.Seek(0, kSeekBegin);
    // The first byte belongs to the effect, which also proves that the button, added before it,
    // left nothing in the stream.
    EXPECT_EQ(stream.ReadU8(), 0x80) << "0xC001 needs the long compact form";

    // The thread is replaced before loading, so the copy has to look up slot 3 anew and cannot
    // rely on the thread that was there when it was saved.
    core_->KillThread(3);
    ASSERT_TRUE(core_->CreateThread(3, u"data\\main.q8", u"START", 0));
    stream.Seek(0, kSeekBegin);
    TStateArchive in(&stream, false, false);
    std::unique_ptr<Dwarf> loaded(list_->Load(in));
    auto* copy = dynamic_cast<TestEffect*>(loaded.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->value, 1234);
    EXPECT_EQ(copy->GetThread(), core_->GetThread(3)) << "bound by slot number";
    EXPECT_EQ(copy->GetLayer(), &graphic->GetSprite(7));
    EXPECT_TRUE(copy->Held());
    EXPECT_TRUE(copy->BlocksThread());
    // This pointer is only compared and never put in a unique_ptr, because the fade belongs to
    // gCore.
    EXPECT_EQ(list_->Load(in), fade) << "gCore's own Dwarf is found again";
    EXPECT_EQ(list_->Load(in), nullptr) << "end mark";
    EXPECT_EQ(stream.Tell(), stream.Size());
    // The list lives on in the fixture while the button ends with this function, so the list has
    // to let go of it first.
    list_->ReleaseAll();
}

TEST_F(DwarfTest, SaveNamingTheUserInterfaceDwarfsLoadsGCoresOwnObjects) {
    // Every one of gCore's own Dwarfs running: the buttons are transient and write nothing, the
    // others only their JobCode.
    const std::vector<int32_t> codes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 256};
    TMemoryStream stream;
    {
        TStateArchive out(&stream, true, false);
        // Save returns true for transient Dwarfs too, although they write nothing: skipping one is
        // not a failure.
        for (int32_t code : codes) EXPECT_TRUE(list_->Save(out, core_->GetCoreDwarf(code)));
        EXPECT_TRUE(list_->Save(out, nullptr));
    }
    stream.Seek(0, kSeekBegin);
    TStateArchive in(&stream, false, false);
    std::vector<int32_t> loaded;
    while (Dwarf* dwarf = list_->Load(in)) {
        EXPECT_EQ(dwarf, core_->GetCoreDwarf(dwarf->JobCode())) << dwarf->JobCode();
        loaded.push_back(dwarf->JobCode());
    }
    // Codes 6, 10, 11, 12 and 13 are missing because those Dwarfs are transient, so fifteen saved
    // Dwarfs come back as ten, in the order they were saved.
    EXPECT_EQ(loaded, (std::vector<int32_t>{1, 2, 3, 4, 5, 7, 8, 9, 14, 256}));
    EXPECT_EQ(stream.Tell(), stream.Size());
}

TEST_F(DwarfTest, LayerNumberAndThreadNumberOnLoad) {
    gGraphic* graphic = engine_.GetGraphic();
    struct Case {
        int threadNo;
        int layer;
        bool layerSeven;  // the Dwarf had layer 7 before loading
        gDwarfSprite* expected;
    };
    const Case cases[] = {
        {-1, -1, false, nullptr},                       // -1 leaves Layer null
        {-1, -1, true, &graphic->GetSprite(7)},         // ... and a set Layer as it was
        {-1, 200, false, &graphic->GetSprite(200)},     // a sprite slot by number
        {300, 256, false, &graphic->GetBackground()},   // 256 and above: the background
        {300, 1000, false, &graphic->GetBackground()},  // no thread 300
    };
    for (const Case& c : cases) {
        TMemoryStream stream;
        {
            // Writes by hand the nesting that TestEffect::Serialize reads. Each inner block closes
            // its section before the next field of the outer one is written: thread number and
            // byte inside Dwarf, then the layer inside GrDwarf, then Value.
            TStateArchive out(&stream, true, false);
            TSectionScope effect(out, u"TestEffect");
            {
                TSectionScope gr(out, u"GrDwarf");
                {
                    TSectionScope dwarf(out, u"Dwarf");
                    out.WriteInt(c.threadNo);
                    out.WriteU8(0x03);
                }
                out.WriteS16(c.layer);
            }
            out.WriteInt(0);
        }
        stream.Seek(0, kSeekBegin);
        TStateArchive in(&stream, false, false);
        TestEffect dwarf;
        // Set before loading, so the second case can tell "left as it was" from "set to null",
        // which the first case alone could not.
        if (c.layerSeven) dwarf.SetLayer(&graphic->GetSprite(7));
        dwarf.Serialize(in);
        EXPECT_EQ(dwarf.GetLayer(), c.expected) << c.layer;
        // Both -1 and the unused slot 300 leave the thread null, without an error.
        EXPECT_EQ(dwarf.GetThread(), nullptr) << c.threadNo;
        EXPECT_TRUE(dwarf.StartPending());
        EXPECT_FALSE(dwarf.Held());
    }
}

TEST_F(DwarfTest, SaveNamingAJobCodeWithoutMakerFailsTheLoadCleanly) {
    // Taken before the failing loads and compared at the end: a load that throws must not leave an
    // entry in the list.
    const size_t listed = list_->Count();
    for (int32_t code : {15, 16, 0xC002, 0x4000, 513}) {
        TMemoryStream stream;
        {
            TStateArchive out(&stream, true, false);
            out.WriteInt(code);
        }
        stream.Seek(0, kSeekBegin);
        TStateArchive in(&stream, false, false);
        try {
            list_->Load(in);
            // Reached only if Load returns without throwing; without it such a load would pass
            // unnoticed.
            ADD_FAILURE() << "loaded " << code;
        } catch (TError& error) {
            EXPECT_EQ(error.GetCode(), TDwarfList::kErrorUnknownDwarf);
        }
    }
    // A known code whose section is cut short: the half-made Dwarf is not leaked.
    TMemoryStream stream;
    {
        TStateArchive out(&stream, true, false);
        out.WriteInt(0xC001);
        // One 16-bit unit, the first letter of the section name "TestEffect", and then the stream
        // ends. The code itself is known, so the failure comes only after the object has been
        // made.
        out.WriteU16(u'T');
    }
    stream.Seek(0, kSeekBegin);
    TStateArchive in(&stream, false, false);
    EXPECT_THROW(list_->Load(in), TError);
    EXPECT_EQ(list_->Count(), listed);
}

}  // namespace
