#include "game/screens/save_load_window.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/app/window.h"
#include "foundation/core/stream.h"
#include "foundation/pictures/png_filter.h"
#include "game/ui/game_input.h"
#include "graphics/display/screen_canvas.h"
#include "graphics/resources/resource_manager.h"
#include "platform/headless/fake_clock.h"
#include "platform/headless/headless_backend.h"
#include "platform/time/clock.h"
#include "platform/window/window_system.h"
#include "script/engine/engine_core.h"
#include "script/engine/engine_settings.h"
#include "script/engine/game_state_core.h"
#include "script/state/save_files.h"
#include "script/vm/variable_memory.h"
#include "sound_input/input/input_manager.h"
#include "sound_input/input/virtual_pad.h"
#include "sound_input/sound/sound_master.h"
#include "tests/support/headless_input_actions.h"
#include "tests/support/one_character_spd.h"
#include "tests/support/picture_fixtures.h"
#include "tests/support/temp_folder.h"
#include "tools/script_asm/assembler.h"

namespace {

namespace headless = platform::headless;

// Keys bound on pad 0 as the game binds them.
constexpr uint8_t kUp = 200;
constexpr uint8_t kDown = 208;
constexpr uint8_t kLeft = 203;
constexpr uint8_t kRight = 205;
constexpr uint8_t kEnter = 28;
constexpr uint8_t kEscape = 1;

// Every piece of the screen's art is one 280 x 40 picture, so an item's rectangle is its place and
// that size: slot i of the left column covers (25, 79 + 51 i) to (305, 119 + 51 i).
constexpr int32_t kArtWidth = 280;
constexpr int32_t kArtHeight = 40;

constexpr std::string_view kListing =
    "str game $SaveSubject\n"
    "str game $SaveComment\n"
    "str game RESOURCE_TEXT[10]\n"
    "int game Gold\n"
    "label START\n"
    "idle:\n    sys.present\n    jmp @idle\n";

class TestTasks : public TTimedTaskList {
  public:
    uint32_t CurrentTime() override { return platform::TimeGetTime(); }
};

class SaveLoadWindowTest : public testing::Test, public HeadlessInputActions<SaveLoadWindowTest> {
  protected:
    friend HeadlessInputActions<SaveLoadWindowTest>;

    void SetUp() override {
        InstallEngineErrorTexts();
        resources_.AddFilter(std::make_unique<TPngFilter>());
        resources_.SetBaseFolder(folder_.Win());
        WriteArt();
        TAssembledScript out;
        std::string error;
        ASSERT_TRUE(AssembleListing(kListing, "save_load_test.q8s", out, error)) << error;
        folder_.WriteHost("data/main.q8", out.Script);
        folder_.WriteHost("data/main.q8m", out.Memory);

        ASSERT_EQ(window_.Create(nullptr, 0, 0), 0);
        window_.Show(platform::SW_SHOW);
        ASSERT_TRUE(input_.Attach(kProgramInstance, &window_, TInputManager::kModePolling, 2));
        TVirtualPad* pad = input_.GetPadDevice(0);
        ASSERT_NE(pad, nullptr);
        const uint8_t keys[] = {kUp, kDown, kLeft, kRight, kEnter, kEscape};
        for (int bit = 0; bit < 6; ++bit) pad->SetKeyBinding(bit * 4, keys[bit]);
        ASSERT_TRUE(screen_.SetSizeAndLayers(640, 480, 256));
        pad0_ = PadRef(&input_, 0);
        RegisterPadRefs(&pad0_, nullptr);
        NewEngine();
    }
    void TearDown() override {
        tasks_.KillAllAndClear();
        RegisterPadRefs(nullptr, nullptr);
        engine_->Shutdown();
        input_.Detach();
    }

    void WriteArt() {
        const std::string file = OneCharacterSpd(u"box.png", kArtWidth, kArtHeight, 40);
        folder_.WriteHost("box.png", fixtures::GreyPng(kArtWidth, kArtHeight, 0xFF));
        folder_.WriteHost("gd/sys/w_save.spd", file);
        folder_.WriteHost("gd/sys/w_dialg.spd", file);
    }

    // A fresh engine as the game runs it (ten slots, saves of the variables only), the last one shut
    // down first; the screen's window goes with the old one.
    void NewEngine() {
        tasks_.KillAllAndClear();
        if (engine_) engine_->Shutdown();
        engine_ = std::make_unique<TEngineCore>();
        engine_->GetSettings()->SetRecordMax(10);
        engine_->GetSettings()->SetSaveVariablesOnly(true);
        ASSERT_TRUE(engine_->Init(&window_, &screen_, &master_, &input_));
        core_ = engine_->GetCore();
        memory_ = engine_->GetMemory();
        memory_->SetString(u"RESOURCE_TEXT", 6, u"ここにセーブしますか");
        memory_->SetString(u"RESOURCE_TEXT", 7, u"ロードしますか");
        memory_->SetString(u"RESOURCE_TEXT", 9, u"上書き\\nしますか");
    }

    // The screen opened (its Start runs at once) and shown in the mode.
    SaveLoadWindow& Open(int32_t mode) {
        auto owned = std::make_unique<SaveLoadWindow>();
        SaveLoadWindow* screen = owned.get();
        EXPECT_EQ(tasks_.AddStart(SaveLoadWindow::kTaskId, std::move(owned), 0), SaveLoadWindow::kTaskId);
        EXPECT_TRUE(screen->RequestShow(mode));
        Frame();
        EXPECT_TRUE(screen->IsIdle());
        return *screen;
    }
    // Shown in the mode and running: the pointer rests on no item.
    SaveLoadWindow& Run(int32_t mode) {
        PointAt(630, 470);
        SaveLoadWindow& screen = Open(mode);
        EXPECT_TRUE(screen.RequestRun());
        Frame();
        return screen;
    }

    void Frame() {
        input_.Poll();
        screen_.Layers().ClearAll();
        tasks_.RunFrame();
    }
    // A point inside slot i's item only.
    static int32_t SlotX(int32_t slot) { return (slot < 5 ? 25 : 323) + 10; }
    static int32_t SlotY(int32_t slot) { return 79 + 51 * (slot % 5) + 10; }
    void ClickSlot(int32_t slot) { Click(SlotX(slot), SlotY(slot)); }
    // Yes and No of the dialog placed at (320, 168): the plain one's buttons at y 76, the overwrite
    // one's at y 102; Yes at x -88, No at x 16 (only the part right of Yes is No alone).
    void ClickYes(bool overwrite) { Click(320 - 88 + 10, 168 + (overwrite ? 102 : 76) + 10); }
    void ClickNo(bool overwrite) { Click(320 - 88 + kArtWidth + 20, 168 + (overwrite ? 102 : 76) + 10); }

    // Slots saved straight through the core, with the variables as they stand.
    void SaveSlots(std::initializer_list<int32_t> slots, std::u16string_view subject = u"saved") {
        core_->ScanSaveSlots();
        core_->SetRecordTexts(subject, u"");
        core_->TakeSnapshot();
        for (int32_t slot : slots) ASSERT_TRUE(core_->Save(slot));
    }

    std::string SlotFile(int32_t fileNumber) {
        char name[32];
        std::snprintf(name, sizeof name, "save/save%02d.sav", fileNumber);
        return folder_.ReadHost(name);
    }

    headless::ScopedFakeClocks clocks_{100000};
    headless::ScopedHeadless backend_;
    TempFolder folder_;
    TResourceManager resources_;
    TWindow window_{u"SaveLoadWindowTest"};
    TInputManager input_;
    TSoundMaster master_;
    TScreenCanvas screen_;
    std::unique_ptr<TEngineCore> engine_;
    gCore* core_ = nullptr;
    gMemory* memory_ = nullptr;
    PadRef pad0_;
    TestTasks tasks_;
};

uint32_t Le32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
    return value;
}

std::u16string Utf16At(const std::string& bytes, size_t at, size_t count) {
    std::u16string text;
    for (size_t i = 0; i < count; ++i) {
        text.push_back(static_cast<char16_t>(static_cast<uint8_t>(bytes[at + 2 * i]) |
                                             (static_cast<uint8_t>(bytes[at + 2 * i + 1]) << 8)));
    }
    return text;
}

TEST_F(SaveLoadWindowTest, SavingToSlotOneWritesTheFileAndAFreshEngineLoadsItBack) {
    memory_->SetString(u"$SaveSubject", u"第一章");
    memory_->SetString(u"$SaveComment", u"森へ");
    memory_->SetInt(u"Gold", 1234);
    core_->TakeSnapshot();
    core_->SetResult(7);

    SaveLoadWindow& saver = Run(SaveLoadWindow::kModeSave);
    ClickSlot(0);
    ASSERT_TRUE(saver.IsDialogShown());
    EXPECT_FALSE(saver.IsOverwrite());
    EXPECT_EQ(saver.GetMessage(), u"ここにセーブしますか");
    ClickYes(false);
    Frame();
    EXPECT_TRUE(saver.IsIdle());
    EXPECT_EQ(core_->GetResult(), 1);

    // "Q8SV" "046" "1" 0x1B, N = 24 + 2 x (3 + 2 + 0), then the texts from offset 31.
    const std::string file = SlotFile(1);
    ASSERT_GE(file.size(), 41u);
    EXPECT_EQ(file.substr(0, 9), std::string("Q8SV0461\x1B"));
    EXPECT_EQ(Le32(file, 9), 34u);
    EXPECT_EQ(Utf16At(file, 31, 4), std::u16string(u"第一章\0", 4));
    EXPECT_EQ(Utf16At(file, 39, 3), std::u16string(u"森へ\0", 3));

    NewEngine();
    EXPECT_EQ(memory_->GetInt(u"Gold", 0), 0);
    SaveLoadWindow& loader = Run(SaveLoadWindow::kModeLoad);
    EXPECT_TRUE(loader.HoldsSave(0));
    EXPECT_EQ(loader.GetSubject(0), u"第一章");
    EXPECT_EQ(loader.GetComment(0), u"森へ");
    ClickSlot(0);
    ASSERT_TRUE(loader.IsDialogShown());
    EXPECT_EQ(loader.GetMessage(), u"ロードしますか");
    // The information box of the slot under the cursor shows while the list has the cursor.
    ClickNo(false);
    EXPECT_FALSE(loader.IsDialogShown());
    PointAt(SlotX(0), SlotY(0));
    Frame();
    EXPECT_EQ(loader.GetCursor(), 0);
    EXPECT_EQ(loader.GetInfoLabel().GetX(), 73);
    EXPECT_EQ(loader.GetInfoLabel().GetY(), 408);
    ClickSlot(0);
    ClickYes(false);
    Frame();
    EXPECT_TRUE(loader.IsIdle());
    EXPECT_EQ(core_->GetResult(), 1);
    EXPECT_EQ(memory_->GetInt(u"Gold", 0), 1234);
    EXPECT_EQ(memory_->GetString(u"$SaveSubject", 0), u"第一章");
}

// Cursor moves of the save mode: rows wrap within a column, slot 5 and slot 9 lead to the back
// button, Left and Right change columns on the same row. The pointer rests on nothing, so the list
// starts without a cursor.
TEST_F(SaveLoadWindowTest, SaveModeKeysWalkBothColumnsAndTheBackButton) {
    SaveLoadWindow& screen = Run(SaveLoadWindow::kModeSave);
    EXPECT_EQ(screen.GetCursor(), SaveLoadWindow::kNone);
    const struct {
        uint8_t key;
        int32_t cursor;
    } kMoves[] = {
        {kDown, -1}, {kRight, 4}, {kDown, 0}, {kUp, 4}, {kRight, 9}, {kDown, 100}, {kDown, 5},
        {kUp, 100},  {kUp, 9},    {kLeft, 4}, {kUp, 3}, {kRight, 8}, {kLeft, 3},
    };
    for (const auto& move : kMoves) {
        Tap(move.key);
        EXPECT_EQ(screen.GetCursor(), move.cursor) << "key " << int(move.key);
    }
}

TEST_F(SaveLoadWindowTest, LoadModeSkipsEmptySlotsForKeysAndPointer) {
    SaveSlots({1, 6, 8});
    SaveLoadWindow& screen = Run(SaveLoadWindow::kModeLoad);
    const struct {
        uint8_t key;
        int32_t cursor;
    } kMoves[] = {
        {kUp, 1},   {kRight, 6}, {kDown, 8}, {kDown, 100}, {kUp, 8},
        {kLeft, 8}, {kUp, 6},    {kLeft, 1}, {kDown, 1},
    };
    for (const auto& move : kMoves) {
        Tap(move.key);
        EXPECT_EQ(screen.GetCursor(), move.cursor) << "key " << int(move.key);
    }
    // The pointer on an empty slot selects nothing, and a click there opens no question.
    ClickSlot(3);
    EXPECT_EQ(screen.GetCursor(), SaveLoadWindow::kNone);
    EXPECT_FALSE(screen.IsDialogShown());
    PointAt(SlotX(6), SlotY(6));
    Frame();
    EXPECT_EQ(screen.GetCursor(), 6);
}

TEST_F(SaveLoadWindowTest, BackAndCancelEndWithResultZero) {
    // Load mode without any save: every direction goes to the back button, decide ends.
    for (uint8_t key : {kUp, kDown, kLeft, kRight}) {
        core_->SetResult(7);
        SaveLoadWindow& screen = Run(SaveLoadWindow::kModeLoad);
        Tap(key);
        EXPECT_EQ(screen.GetCursor(), SaveLoadWindow::kBack);
        Tap(kEnter);
        Frame();
        EXPECT_TRUE(screen.IsIdle());
        EXPECT_EQ(core_->GetResult(), 0);
        tasks_.KillAllAndClear();
    }
    // Cancel in the dialog goes back to the list; cancel in the list ends.
    core_->SetResult(7);
    SaveLoadWindow& screen = Run(SaveLoadWindow::kModeSave);
    ClickSlot(2);
    ASSERT_TRUE(screen.IsDialogShown());
    Tap(kEscape);
    EXPECT_FALSE(screen.IsDialogShown());
    EXPECT_FALSE(screen.IsIdle());
    Tap(kEscape);
    Frame();
    EXPECT_TRUE(screen.IsIdle());
    EXPECT_EQ(core_->GetResult(), 0);
    EXPECT_TRUE(SlotFile(3).empty());
}

// A save or load the core could not carry out is reported as not done.
TEST_F(SaveLoadWindowTest, FailedSaveOrLoadReportsFailure) {
    // No folder "save" can be made where a file of that name stands.
    folder_.WriteHost("save", "not a folder");
    core_->TakeSnapshot();
    core_->SetResult(7);
    SaveLoadWindow& saver = Run(SaveLoadWindow::kModeSave);
    ClickSlot(0);
    ClickYes(false);
    Frame();
    EXPECT_TRUE(saver.IsIdle());
    EXPECT_EQ(core_->GetResult(), 0);
    tasks_.KillAllAndClear();

    // A slot file with a sound header and a body that does not load.
    std::filesystem::remove(folder_.Host("save"));
    TSaveSlotInfo info;
    info.text1 = u"壊れた";
    TMemoryStream stream;
    ASSERT_TRUE(save_files::WriteSlotHeader(stream, info));
    const std::string body = "garbage, not a state archive";
    stream.Write(body.data(), static_cast<uint32_t>(body.size()));
    folder_.WriteHost("save/save01.sav",
                      std::string(reinterpret_cast<const char*>(stream.GetBuffer()), stream.Size()));
    memory_->SetInt(u"Gold", 55);
    core_->SetResult(7);
    SaveLoadWindow& loader = Run(SaveLoadWindow::kModeLoad);
    ASSERT_TRUE(loader.HoldsSave(0));
    ClickSlot(0);
    ClickYes(false);
    Frame();
    EXPECT_TRUE(loader.IsIdle());
    EXPECT_EQ(core_->GetResult(), 0);
    EXPECT_EQ(memory_->GetInt(u"Gold", 0), 55);
}

// A slot whose file holds an empty subject is a save all the same: it can be loaded, and saving
// over it asks the overwrite question (whose "\n" pairs become line breaks).
TEST_F(SaveLoadWindowTest, SlotSavedWithAnEmptySubjectCountsAsUsed) {
    SaveSlots({2}, u"");
    SaveLoadWindow& loader = Run(SaveLoadWindow::kModeLoad);
    EXPECT_TRUE(loader.HoldsSave(2));
    Tap(kUp);
    EXPECT_EQ(loader.GetCursor(), 2);
    tasks_.KillAllAndClear();

    SaveLoadWindow& saver = Run(SaveLoadWindow::kModeSave);
    ClickSlot(2);
    ASSERT_TRUE(saver.IsDialogShown());
    EXPECT_TRUE(saver.IsOverwrite());
    EXPECT_EQ(saver.GetMessage(), u"上書き\nしますか");
    Frame();
    // The first line's three characters are centred at 320 for 24-pixel characters.
    EXPECT_EQ(saver.GetMessageLabel().GetX(), 320 - 12 * 3);
    EXPECT_EQ(saver.GetMessageLabel().GetY(), 238);
}

// The click that picks a saved slot opens the overwrite question in the next frame, so where that
// point also lies on the question's Yes, the same click does not answer it.
TEST_F(SaveLoadWindowTest, ThePressThatOpensTheQuestionDoesNotAnswerIt) {
    SaveSlots({3}, u"old");
    const std::string before = SlotFile(4);
    memory_->SetString(u"$SaveSubject", u"new");
    core_->TakeSnapshot();
    SaveLoadWindow& saver = Run(SaveLoadWindow::kModeSave);
    // Slot 3 covers y 232-271, the overwrite dialog's Yes starts at (232, 270).
    Click(240, 271);
    EXPECT_TRUE(saver.IsDialogShown());
    EXPECT_FALSE(saver.IsIdle());
    EXPECT_EQ(saver.GetSelected(), 3);
    EXPECT_EQ(SlotFile(4), before);
}

// Frames of the list: title 1 save / 2 load; slot i i + 3 saved, i + 13 under the cursor (in save
// mode also when empty), i + 23 empty; back 33, 34 under the cursor. A saved slot's subject is drawn
// at its item's place plus (101, 33).
TEST_F(SaveLoadWindowTest, ListFramesFollowCursorAndSavedSlots) {
    SaveSlots({2, 5});
    SaveLoadWindow& saver = Run(SaveLoadWindow::kModeSave);
    PointAt(SlotX(6), SlotY(6));
    Frame();
    ASSERT_EQ(saver.GetCursor(), 6);
    const auto frame = [](SaveLoadWindow& screen, size_t item) {
        return screen.GetMainGroup().Items()[item].GetAnimation();
    };
    EXPECT_EQ(frame(saver, 1), 1);
    EXPECT_EQ(frame(saver, 2 + 0), 23);
    EXPECT_EQ(frame(saver, 2 + 2), 5);
    EXPECT_EQ(frame(saver, 2 + 5), 8);
    EXPECT_EQ(frame(saver, 2 + 6), 19);
    EXPECT_EQ(frame(saver, 12), 33);
    EXPECT_EQ(saver.GetSlotLabel().GetX(), 323 + 101);
    EXPECT_EQ(saver.GetSlotLabel().GetY(), 79 + 33);
    EXPECT_EQ(saver.GetSlotLabel().GetColour(), 0xFFFFE2CFu);
    tasks_.KillAllAndClear();

    SaveLoadWindow& loader = Run(SaveLoadWindow::kModeLoad);
    PointAt(SlotX(2), SlotY(2));
    Frame();
    ASSERT_EQ(loader.GetCursor(), 2);
    EXPECT_EQ(frame(loader, 1), 2);
    EXPECT_EQ(frame(loader, 2 + 2), 15);
    EXPECT_EQ(frame(loader, 2 + 6), 29);
    Tap(kDown);
    Tap(kDown);
    Tap(kDown);
    EXPECT_EQ(loader.GetCursor(), 2);
}

TEST_F(SaveLoadWindowTest, CommonSaveAndNothingModesEndAtOnceUnseen) {
    SaveLoadWindow& screen = Open(SaveLoadWindow::kModeCommonSave);
    EXPECT_FALSE(screen.IsVisible());
    std::filesystem::remove(folder_.Host("save/save00.sav"));
    ASSERT_TRUE(screen.RequestRun());
    Frame();
    EXPECT_TRUE(screen.IsIdle());
    EXPECT_FALSE(folder_.ReadHost("save/save00.sav").empty());

    EXPECT_TRUE(screen.RequestShow(SaveLoadWindow::kModeNothing));
    Frame();
    ASSERT_TRUE(screen.RequestRun());
    Frame();
    EXPECT_TRUE(screen.IsIdle());
    EXPECT_FALSE(screen.IsVisible());
}

TEST_F(SaveLoadWindowTest, HideKeepsOrEndsTheScreenAndIsRefusedWhileChoosing) {
    SaveLoadWindow& screen = Run(SaveLoadWindow::kModeSave);
    EXPECT_TRUE(screen.IsVisible());
    EXPECT_FALSE(screen.RequestHide(false));
    Tap(kEscape);
    Frame();
    ASSERT_TRUE(screen.IsIdle());
    EXPECT_TRUE(screen.RequestHide(false));
    Frame();
    EXPECT_TRUE(screen.IsIdle());
    EXPECT_FALSE(screen.IsVisible());
    EXPECT_EQ(tasks_.Find(SaveLoadWindow::kTaskId), &screen);
    // Hidden in one frame, ended in the next, gone from the list in the one after.
    EXPECT_TRUE(screen.RequestHide(true));
    Frame();
    Frame();
    Frame();
    EXPECT_EQ(tasks_.Find(SaveLoadWindow::kTaskId), nullptr);
}

}  // namespace
