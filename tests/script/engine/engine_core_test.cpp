/*
 * Drives TEngineCore through start, script start, frames, reset and shutdown over a headless
 * backend, a fake clock and a temporary folder of generated game data. Tests that need a working
 * core write the game data first and then call Init, since Init reads the memory definition;
 * StartScript and RunFrame come after that. Subclasses of the core swap its subsystems through the
 * New... factories, and the recording ones write into one shared log, which makes the order of
 * resets and the point of a failed start visible. The error text table is process-wide state, so
 * it is installed before a test and taken out after it.
 */
#include "script/engine/engine_core.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/app/window.h"
#include "foundation/core/exceptions.h"
#include "foundation/pictures/file_manager.h"
#include "graphics/display/layer_container.h"
#include "graphics/display/screen_fader.h"
#include "graphics/pixels/bitmap32.h"
#include "graphics/stage/graphic_layer_manager.h"
#include "platform/headless/fake_clock.h"
#include "platform/headless/headless_backend.h"
#include "platform/window/window_system.h"
#include "script/engine/engine_settings.h"
#include "script/engine/game_state_core.h"
#include "script/messages/backlog.h"
#include "script/messages/document_manager.h"
#include "script/messages/message_window.h"
#include "script/vm/script_bank.h"
#include "script/vm/variable_memory.h"
#include "sound_input/sound/audio_manager.h"
#include "sound_input/sound/sound_master.h"
#include "tests/support/temp_folder.h"
#include "tools/script_data/script_data_writer.h"

namespace headless = platform::headless;

namespace {

// A compiled script with labels "START" at 2 and "other" at 4 over six code bytes, each a return.
std::string TwoLabelScript() {
    CompiledScript script;
    // Neither label sits at 0, so a start at a label (2 or 4) can be told from the fallback to the
    // first byte (0).
    script.labels = {{2, u"START"}, {4, u"other"}};
    script.code.Raw("\x0E\x0E\x0E\x0E\x0E\x0E");
    return WriteCompiledScript(script);
}

// A memory definition with one game integer whose initial value is 5, every other list empty.
std::string OneIntegerDefinition() {
    MemoryDefinition definition;
    // The size and the run describe the same single element; after Init it reads back as GetInt(0,
    // 0) == 5.
    definition.sizes[0][0] = 1;
    definition.runs[0][0] = {1, 5};  // a run of one element, the value 5
    return WriteMemoryDefinition(definition);
}

using Log = std::vector<std::string>;

// Gives the core a real window: its caption becomes the caption of the error box, and a successful
// Init replaces that caption with the setting "Title".
class WindowForBoxes : public TWindow {
  public:
    WindowForBoxes() : TWindow(u"EngineCoreTestWindow") {}
};

// Tests make their core as a local, so it is destroyed before the window and sound master whose
// pointers Init received.
class EngineCoreTest : public testing::Test {
  protected:
    void SetUp() override {
        InstallEngineErrorTexts();
        // Relative names such as data\main.q8m now resolve inside the temporary folder. The file
        // manager is not handed to Init, so the base folder has to be set here, before any core
        // starts.
        files_.SetBaseFolder(folder_.Win());
        window_.SetCaption(u"Tessaly test");
        ASSERT_EQ(window_.Create(nullptr, 0, 0), 0);
    }
    // Runs after the test's locals are gone and takes the table out again, so that later tests do
    // not inherit these texts.
    void TearDown() override { InstallErrorTexts(nullptr); }

    void WriteGame() {
        folder_.WriteHost("data/main.q8m", OneIntegerDefinition());
        folder_.WriteHost("data/main.q8", TwoLabelScript());
    }
    // Needs WriteGame first when success is expected; without the memory definition it returns
    // false after an error box.
    bool Init(TEngineCore& core) { return core.Init(&window_, nullptr, &master_, nullptr); }

    // The tick counter of a machine that has been up for a while.
    headless::ScopedFakeClocks clocks_{100000};
    // Declared before the window because members are destroyed in reverse order: the window goes
    // while the backend still exists.
    headless::ScopedHeadless backend_;
    TempFolder folder_;
    TFileManager files_;
    WindowForBoxes window_;
    TSoundMaster master_;
};

TEST_F(EngineCoreTest, MissingMemoryDefinitionShowsTheErrorBoxAndFails) {
    TEngineCore core;
    backend_->QueueMessageBoxAnswer(platform::IDOK);
    EXPECT_FALSE(Init(core));

    ASSERT_EQ(backend_->MessageBoxes().size(), 1u);
    const headless::MessageBoxRecord& box = backend_->MessageBoxes().back();
    // The code 0x100B appears as lowercase hex, followed by the table text with the file name put
    // in quotes.
    EXPECT_EQ(box.text,
              u"error 100b: \u30E1\u30E2\u30EA\u30DE\u30C3\u30D7\u30D5\u30A1\u30A4\u30EB"
              u"\"data\\main.q8m\"\u306B\u554F\u984C\u304C\u3042\u308A\u307E\u3059");
    EXPECT_EQ(box.caption, u"Tessaly test");
    EXPECT_EQ(box.type, platform::MB_OK);

    // What was created stays for Shutdown, which may run twice.
    EXPECT_NE(core.GetMemory(), nullptr);
    // The memory definition is read before the graphic layer manager is made, so a failure there
    // leaves the later subsystems null. The calls below must cope with that and answer false.
    EXPECT_EQ(core.GetGraphic(), nullptr);
    EXPECT_EQ(core.GetCore(), nullptr);
    EXPECT_FALSE(core.RunFrame(0));
    EXPECT_FALSE(core.StartScript());
    core.Shutdown();
    core.Shutdown();
    EXPECT_EQ(core.GetMemory(), nullptr);
}

TEST_F(EngineCoreTest, ValidGameStartsRunsAndShutsDown) {
    WriteGame();
    TEngineCore core;
    // Settings are filled in before Init because Init takes the volume over to the sound master
    // and sizes the layer manager from the screen size.
    core.GetSettings()->status.volume = 200;
    core.GetSettings()->screenWidth = 800;
    core.GetSettings()->screenHeight = 600;
    ASSERT_TRUE(Init(core));
    EXPECT_TRUE(backend_->MessageBoxes().empty());

    ASSERT_NE(core.GetGraphic(), nullptr);
    EXPECT_EQ(core.GetGraphic()->LayerCount(), 256);
    EXPECT_EQ(core.GetSize(), TPoint(800, 600)) << "the core's size is the layer manager's";
    EXPECT_EQ(master_.GetVolume(false), 200);
    EXPECT_EQ(core.GetMemory()->GetInt(0, 0), 5);
    EXPECT_EQ(window_.GetCaption(), u"Q8") << "the reset puts the setting \"Title\" on the window";
    EXPECT_EQ(core.GetKind(), kKindEngineCore);
    EXPECT_TRUE(core.IsMovieStopped());
    EXPECT_FALSE(core.IsFullScreen());

    ASSERT_TRUE(core.StartScript());
    TScriptCursor* script = core.GetCore()->GetScriptCursor();
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->GetFile()->GetName(), u"data\\main.q8");
    // "START" is at 2 in TwoLabelScript, and the byte there is 0x0E, a return, so the first frame
    // already ends the thread and RunFrame gives false.
    EXPECT_EQ(script->GetPosition(), 2u) << "the setting \"Name\" from its label \"START\"";
    EXPECT_FALSE(core.RunFrame(0)) << "the script's first instruction returns from the thread";

    core.Shutdown();
    EXPECT_EQ(core.GetCore(), nullptr);
    EXPECT_EQ(core.GetMemory(), nullptr);
    EXPECT_EQ(core.GetMusic(), nullptr);
    EXPECT_EQ(core.GetDoc(), nullptr);
    EXPECT_EQ(core.GetGraphic(), nullptr);
    // The bank itself can still be asked after Shutdown, unlike the subsystems above, whose
    // getters give null.
    EXPECT_EQ(core.GetScriptBank()->GetCount(), 0u) << "the script went back to its bank";
    EXPECT_FALSE(core.RunFrame(0));
    core.Shutdown();
}

TEST_F(EngineCoreTest, ScriptThatCannotStartRaisesThreadError) {
    WriteGame();
    TEngineCore core;
    ASSERT_TRUE(Init(core));
    struct Case {
        std::u16string name;
        std::u16string label;
    };
    // A script cut inside its last instruction is refused like a missing one.
    std::string cut = TwoLabelScript();
    // The length stays the same: the last byte, a complete return, gives way to an instruction
    // that would need more bytes than are left. The refusal is thus due to the instruction, not to
    // a missing byte in the file's size.
    cut.pop_back();
    cut += '\x03';
    folder_.WriteHost("data/cut.q8", cut);
    for (const Case& c :
         {Case{u"data\\absent.q8", u""}, Case{u"data\\absent.q8", u"START"}, Case{u"data\\cut.q8", u""}}) {
        try {
            core.StartScript(c.name, c.label);
            ADD_FAILURE() << "no error";
        } catch (TError& error) {
            EXPECT_EQ(error.GetCode(), 0x1008);
            EXPECT_EQ(error.GetArgument(), c.name);
        }
        // A failed start must leave thread 0 free. The start right after this loop relies on it,
        // as it comes without a ResetAll.
        EXPECT_EQ(core.GetCore()->GetScriptCursor(), nullptr);
    }
    EXPECT_TRUE(core.StartScript(u"data\\main.q8", u"other"));
    EXPECT_EQ(core.GetCore()->GetScriptCursor()->GetPosition(), 4u);
    // A label the script does not have starts it at its first byte.
    core.ResetAll();
    EXPECT_TRUE(core.StartScript(u"data\\main.q8", u"nowhere"));
    EXPECT_EQ(core.GetCore()->GetScriptCursor()->GetPosition(), 0u);
    // Thread 0 exists: a second start needs a reset first.
    EXPECT_THROW(core.StartScript(), TError);
    core.ResetAll();
    EXPECT_TRUE(core.StartScript());
}

// Subsystems that record their resets, and fail their Init when told to.
struct Recorder {
    Log log;
    // Names the subsystem whose Init fails: "graphic", "doc", "audio" or "core"; empty lets them
    // all start. The audio manager fails as "audio" but logs its reset as "music".
    std::string failing;
};

class RecGraphic : public gGraphic {
  public:
    explicit RecGraphic(Recorder& r) : r_(r) {}
    // A chosen failure short-circuits, so the real Init does not run at all; otherwise the real
    // result is passed on.
    bool Init(int32_t w, int32_t h) override { return r_.failing != "graphic" && gGraphic::Init(w, h); }
    void ClearStage() override { r_.log.push_back("graphic"); }
    Recorder& r_;
};
class RecDoc : public gDoc {
  public:
    explicit RecDoc(Recorder& r) : r_(r) {}
    bool Init() override { return r_.failing != "doc" && gDoc::Init(); }
    void Reset() override { r_.log.push_back("doc"); }
    Recorder& r_;
};
class RecMusic : public gMusic {
  public:
    explicit RecMusic(Recorder& r) : r_(r) {}
    bool Init(TSoundMaster* m) override { return r_.failing != "audio" && gMusic::Init(m); }
    void StopAll() override { r_.log.push_back("music"); }
    Recorder& r_;
};
class RecMemory : public gMemory {
  public:
    explicit RecMemory(Recorder& r) : r_(r) {}
    void Reset() override { r_.log.push_back("memory"); }
    Recorder& r_;
};
class RecCore : public gCore {
  public:
    explicit RecCore(Recorder& r) : r_(r) {}
    bool Init() override { return r_.failing != "core" && gCore::Init(); }
    void Reset() override {
        r_.log.push_back("core");
        // This recorder also runs the real reset; the other four just log theirs and leave their
        // state untouched.
        gCore::Reset();
    }
    Recorder& r_;
};

// Init asks these factories for its subsystems, so each one made here carries the same recorder.
// Init runs after construction, when r_ is already bound.
class RecordingEngineCore : public TEngineCore {
  public:
    explicit RecordingEngineCore(Recorder& r) : r_(r) {}
    std::unique_ptr<gMemory> NewMemory() override { return std::make_unique<RecMemory>(r_); }
    std::unique_ptr<gGraphic> NewGraphic() override { return std::make_unique<RecGraphic>(r_); }
    std::unique_ptr<gDoc> NewDoc() override { return std::make_unique<RecDoc>(r_); }
    std::unique_ptr<gMusic> NewAudio() override { return std::make_unique<RecMusic>(r_); }
    std::unique_ptr<gCore> NewGCore() override { return std::make_unique<RecCore>(r_); }
    void OnInit() override { r_.log.push_back("on init"); }
    Recorder& r_;
};

TEST_F(EngineCoreTest, ResetAllGoesCoreGraphicDocMusicMemoryThenBanks) {
    WriteGame();
    Recorder r;
    RecordingEngineCore core(r);
    ASSERT_TRUE(Init(core));
    // Ten entries: four from the starts, one from OnInit and five from ResetAll. The first four
    // hold no "graphic", since starting the layer manager does not clear its stage.
    EXPECT_EQ(r.log,
              (Log{"memory", "doc", "music", "core", "on init", "core", "graphic", "doc", "music", "memory"}))
        << "each subsystem resets inside its own start; then OnInit and ResetAll";

    ASSERT_TRUE(core.StartScript());
    // Makes sure a script is in the bank, or the count of 0 after the reset would prove nothing.
    ASSERT_EQ(core.GetScriptBank()->GetCount(), 1u);
    r.log.clear();
    core.ResetAll();
    EXPECT_EQ(r.log, (Log{"core", "graphic", "doc", "music", "memory"}));
    EXPECT_EQ(core.GetScriptBank()->GetCount(), 0u) << "the banks are cleared last";
}

TEST_F(EngineCoreTest, FailingSubsystemEndsInitWithItsResourceError) {
    WriteGame();
    const std::u16string kResources =
        u"\u30B7\u30B9\u30C6\u30E0\u306E\u30EA\u30BD\u30FC\u30B9\u304C\u4E0D\u8DB3\u3057\u3066"
        u"\u3044\u307E\u3059\u3002";
    struct Case {
        std::string failing;
        std::u16string code;
        // The failing subsystem counts too, as it is kept for Shutdown: when "graphic" fails,
        // memory and graphic exist, which makes 2.
        int created;  // subsystems that exist afterwards, in creation order
    };
    for (const Case& c : {Case{"graphic", u"2001", 2}, Case{"doc", u"2002", 3}, Case{"audio", u"2003", 4},
                          Case{"core", u"2004", 5}}) {
        Recorder r;
        r.failing = c.failing;
        RecordingEngineCore core(r);
        // The backend keeps the boxes of earlier cases, so each case compares with the count
        // before its own Init.
        const size_t boxes = backend_->MessageBoxes().size();
        EXPECT_FALSE(Init(core)) << c.failing;
        ASSERT_EQ(backend_->MessageBoxes().size(), boxes + 1) << c.failing;
        EXPECT_EQ(backend_->MessageBoxes().back().text, u"error " + c.code + u": " + kResources);
        const bool exists[] = {core.GetMemory() != nullptr, core.GetGraphic() != nullptr,
                               core.GetDoc() != nullptr, core.GetMusic() != nullptr,
                               core.GetCore() != nullptr};
        // For "doc", created is 3: memory, graphic and doc must exist, music and core must be
        // null.
        for (int i = 0; i < 5; ++i) EXPECT_EQ(exists[i], i < c.created) << c.failing << " " << i;
        core.Shutdown();
        EXPECT_EQ(core.GetMemory(), nullptr);
    }
}

struct HookCall {
    int32_t a, b, c;
    void* datum;
};

int RecordHook(int32_t a, int32_t b, int32_t c, void* datum) {
    static_cast<std::vector<HookCall>*>(datum)->push_back({a, b, c, datum});
    // Differs from the 0 that CallHook gives without a callback, which shows that the callback's
    // result is handed back.
    return 17;
}

TEST_F(EngineCoreTest, CallHookReachesTheCallbackOnlyOnceSet) {
    TEngineCore core;
    EXPECT_EQ(core.CallHook(99, 1, 2), 0);
    std::vector<HookCall> calls;
    core.SetHook(&RecordHook, &calls);
    EXPECT_EQ(core.CallHook(99, 1, 2), 17);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].a, 99);
    EXPECT_EQ(calls[0].b, 1);
    EXPECT_EQ(calls[0].c, 2);
    EXPECT_EQ(calls[0].datum, &calls);
}

TEST_F(EngineCoreTest, JoinLayerPutsTheCoreIntoLayerZeroAndKeepsTheScreenFadeOnScreen) {
    TBitmap32 canvas;
    TScreenLayers screen(canvas);
    // Four layers are numbered 0 to 3, so the 3 given to JoinLayer below is the last one.
    ASSERT_TRUE(screen.SetSizeAndLayers(64, 48, 4));
    WriteGame();
    TEngineCore core;
    ASSERT_TRUE(Init(core));
    TScreenFader& fader = core.GetGraphic()->GetFader();
    // Counts one object's entries in a layer, so a box put in twice shows as 2 where a mere
    // presence check would pass.
    const auto count = [&](int32_t layer, const TGraphicObject* object) {
        const TLayerContainer::Layer& list = *screen.GetLayer(layer);
        return std::count(list.begin(), list.end(), object);
    };

    // The frame a fade to blue starts in: the fader puts its box into the last layer itself.
    screen.ClearAll();
    fader.StartAt(0, TScreenFader::kFadingOut, 0, 0x0000FF, -1);
    core.JoinLayer(screen, 3);
    EXPECT_EQ(count(0, &core), 1);
    EXPECT_EQ(count(3, &fader.ColorBox()), 1) << "not twice in the frame it started in";

    // Every later frame starts from empty layers; the finished fade still covers the screen.
    EXPECT_EQ(fader.UpdateAt(0), TScreenFader::kFinished);
    for (int frame = 0; frame < 2; ++frame) {
        screen.ClearAll();
        core.JoinLayer(screen, 3);
        ASSERT_EQ(screen.GetLayer(0)->size(), 1u);
        EXPECT_EQ(screen.GetLayer(0)->front(), &core);
        EXPECT_EQ(count(3, &fader.ColorBox()), 1) << frame;
        // Opaque black underneath means blue can only come from the fade's box: colour 0x0000FF
        // with full alpha reads as 0xFF0000FF.
        canvas.Fill(0xFF000000);
        screen.DrawAllLayers(canvas);
        EXPECT_EQ(canvas.GetPixel(10, 10), 0xFF0000FFu) << frame;
    }
}

TEST_F(EngineCoreTest, DocumentWindowsComeFromTheCoreFactoriesAndAreReachedByIndex) {
    // A frame or log of a marked type can only have come from the factories below, which the
    // dynamic_casts check. The stored index also shows that each frame was asked for with its own
    // position.
    struct MarkedFrame : gDocFrame {
        explicit MarkedFrame(int32_t i) : gDocFrame(i), index(i) {}
        int32_t index;
    };
    struct MarkedLog : gDocLog {};
    class FactoryCore : public TEngineCore {
      public:
        std::unique_ptr<gDocFrame> NewDocFrame(int32_t index) override {
            return std::make_unique<MarkedFrame>(index);
        }
        std::unique_ptr<gDocLog> NewLogFrame() override { return std::make_unique<MarkedLog>(); }
    };
    WriteGame();
    FactoryCore core;
    EXPECT_EQ(core.GetCurrentDocFrame(), nullptr) << "before Init";
    EXPECT_EQ(GetDocFrame(), nullptr);
    ASSERT_TRUE(Init(core));
    for (int32_t i = 0; i < gDoc::kFrameCount; ++i) {
        const auto* frame = dynamic_cast<MarkedFrame*>(core.GetDocFrameAt(i));
        ASSERT_NE(frame, nullptr) << i;
        EXPECT_EQ(frame->index, i);
    }
    // Indexes outside 0 to kFrameCount - 1 give null instead of reaching past the frames.
    EXPECT_EQ(core.GetDocFrameAt(-1), nullptr);
    EXPECT_EQ(core.GetDocFrameAt(8), nullptr);
    EXPECT_NE(dynamic_cast<MarkedLog*>(core.GetDoc()->GetLog()), nullptr);

    EXPECT_EQ(core.GetCurrentDocFrame(), core.GetDocFrameAt(0));
    ASSERT_TRUE(core.GetDoc()->SetFrameNo(5));
    EXPECT_EQ(core.GetCurrentDocFrame(), core.GetDocFrameAt(5));
    // The free function follows the same selection as the core's own getter, and like it gives
    // null before Init.
    EXPECT_EQ(GetDocFrame(), core.GetDocFrameAt(5));
    core.Shutdown();
    EXPECT_EQ(core.GetCurrentDocFrame(), nullptr);
    EXPECT_EQ(core.GetDocFrameAt(0), nullptr);
}

// Stands outside the fixture, so it installs and removes the text table itself.
TEST(EngineErrorTexts, FormatTheCodeInLowercaseHexWithTheTableText) {
    InstallEngineErrorTexts();
    struct Case {
        int32_t code;
        std::u16string argument;
        std::u16string message;
    };
    // The rows cover a text that takes the argument, texts without one, a hex letter (0x100F
    // prints as 100f), and a code with no table row, 0x1234, where the argument itself serves as
    // the text.
    const Case cases[] = {
        {0x1008, u"data\\a.q8",
         u"error 1008: \u30B9\u30EC\u30C3\u30C9\"data\\a.q8\"\u306E\u8AAD\u307F\u8FBC\u307F\u306B"
         u"\u5931\u6557\u3057\u307E\u3057\u305F"},
        {0x1012, u"",
         u"error 1012: \u4E0D\u6B63\u306A\u5909\u6570\u3078\u306E\u30A2\u30AF\u30BB\u30B9\u3067\u3059"},
        {0x1009, u"", u"error 1009: #sel.close\u304C\u591A\u3044\u3067\u3059\u3002"},
        {0x100F, u"", u"error 100f: Bank\u306E\u4E0D\u6B63\u64CD\u4F5C"},
        {0x1234, u"no row", u"error 1234: no row"},
    };
    for (const Case& c : cases) {
        TError error(c.code, c.argument);
        EXPECT_EQ(error.GetMessage(), c.message) << std::hex << c.code;
    }
    try {
        ThrowErrorText(0x100B, u"x.q8m");
    } catch (TError& error) {
        EXPECT_EQ(error.GetArgument(), u"x.q8m");
    }
    InstallErrorTexts(nullptr);
}

TEST_F(EngineCoreTest, SuspendedTimeNeverCountsOnTheGameClock) {
    WriteGame();
    TEngineCore core;
    ASSERT_TRUE(Init(core));
    gCore* game = core.GetCore();
    EXPECT_FALSE(core.RunFrame(0)) << "no script to run";
    EXPECT_EQ(game->GetPlayTime(), 10) << "the first turn after a reset counts 10 seconds";

    clocks_.ticks.Advance(5000);
    // Brings the game clock up to the 5000 ticks just passed, so the later difference holds
    // suspended time alone.
    const uint32_t before = game->UpdateClock();
    // Pausing and suspending set separate reasons. ResumeCore lifts one and leaves
    // kReasonApplication, so the clock stays frozen for both advances of 30000 ticks, 60000 in
    // all.
    core.PauseGame();
    ASSERT_TRUE(core.SuspendCore());
    clocks_.ticks.Advance(30000);
    core.ResumeCore();
    EXPECT_TRUE(game->IsSuspendedFor(gCore::kReasonApplication)) << "one reason is still set";
    clocks_.ticks.Advance(30000);
    // While suspended the frame reports true even though no script runs, whereas the same call
    // before the pause gave false. A paused game therefore does not end.
    EXPECT_TRUE(core.RunFrame(0));
    EXPECT_EQ(game->GetPlayTime(), 10) << "the frozen clock adds no play time";
    core.ResumeGame();
    EXPECT_FALSE(game->IsSuspended());
    const uint32_t after = game->GetClock();
    EXPECT_GE(after, before);
    EXPECT_LT(after - before, 1000u) << "a minute of suspension added nothing";

    // An unmatched resume must not move the clock.
    core.ResumeGame();
    EXPECT_LT(game->UpdateClock() - before, 1000u);
}

TEST_F(EngineCoreTest, ExitEndsTheNextFrameUnlessTheAnswerIsNo) {
    WriteGame();
    TEngineCore core;
    ASSERT_TRUE(Init(core));
    gCore* game = core.GetCore();
    // Queued beforehand, because Exit(true) asks the player and returns the answer within the same
    // call.
    backend_->QueueMessageBoxAnswer(platform::IDNO);
    EXPECT_EQ(game->Exit(true), platform::IDNO);
    EXPECT_EQ(backend_->MessageBoxes().back().caption, u"Q8") << "the setting \"Product\"";
    EXPECT_FALSE(game->IsQuitRequested());
    // No answer is queued this time: Exit(false) gives IDYES by itself, and the next frame then
    // reports the end.
    EXPECT_EQ(game->Exit(false), platform::IDYES);
    EXPECT_FALSE(core.RunFrame(0));
}

}  // namespace
