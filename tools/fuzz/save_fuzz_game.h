#pragma once
// The game that save_fuzz loads its inputs into, shared with the seed writer (save_fuzz_seeds) so
// that the seeds are saves of this very game. An engine core on the headless platform reads a data
// folder made for the run in the system's temporary folder: a script with a message, a menu, a save
// point and a click wait, a second thread's code, a picture, the list of image ids. The running
// game every input starts from (Playing) shows the message, holds the menu's choices, waits for the
// click, moves a picture across the stage, runs a second thread and a sound-effect fade, and has
// its speakers, records and read marks set: a save of it reaches every section of the slot save
// and of the common save.
//
// Input of save_fuzz (and form of each seed): byte 0 bits 0-1 choose what the rest is: 0 a slot
// body (a snapshot) restored with gCore::RestoreSnapshot, 1 a slot file loaded from slot 0 with
// gCore::Load, 2 the common save read with gCore::ReadCommonSave; bit 2 sets SaveVariablesOnly.
//
// Header-only; the programs link tessaly_script_engine and tessaly_script_asm.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "foundation/core/stream.h"
#include "foundation/pictures/bmp_filter.h"
#include "foundation/pictures/dib.h"
#include "graphics/resources/resource_manager.h"
#include "graphics/stage/graphic_layer_manager.h"
#include "graphics/transitions/sprite_tasks.h"
#include "platform/files/files.h"
#include "platform/headless/fake_clock.h"
#include "platform/headless/headless_backend.h"
#include "script/engine/dwarf.h"
#include "script/engine/engine_core.h"
#include "script/engine/engine_settings.h"
#include "script/engine/game_state_core.h"
#include "script/ui/text_output.h"
#include "script/vm/dwarf.h"
#include "script/vm/script_value.h"
#include "sound_input/sound/sound_master.h"
#include "tools/fuzz/fuzz_engine.h"
#include "tools/script_asm/assembler.h"

namespace save_fuzz {

constexpr uint8_t kKindMask = 3;
constexpr uint8_t kKindSnapshot = 0;
constexpr uint8_t kKindSlotFile = 1;
constexpr uint8_t kKindCommonSave = 2;
constexpr uint8_t kVariablesOnly = 4;

// The script of the game: thread 0 shows a message, builds a menu, passes a save point and waits
// for a click; then a second message and the menu. Thread 1 runs at SECOND.
inline constexpr const char* kListing = R"(int game A = 1
int game B
str game S = "saved"
int common C = 5
bool common SEEN[3]
label START
    text "Hello"
    menu.text 1, "One"
    menu.text 2, "Two"
    menu.cancel 9
    mark.save 0
    click.page
    msg.clear
    text "Later"
    menu.open
    click
label SECOND
    push B
    push.i 1
    set.add
    drop
    frame
)";

using fuzz_engine::Presenter;
using fuzz_engine::QuietEngine;

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string StreamBytes(TMemoryStream& stream) {
    if (stream.Size() == 0) return {};
    return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), stream.Size());
}

// A 24-bit BMP of one colour.
inline std::string FlatBmp(int32_t width, int32_t height, uint32_t rgb) {
    TDib dib;
    if (!dib.Create(width, height, 24)) return {};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) dib.SetPixel(x, y, rgb);
    TMemoryStream stream;
    dib.SaveBmp(stream);
    return StreamBytes(stream);
}

// "ImgDisp": UTF-16LE with its byte-order mark, records "id,name".
inline std::string ImageList() {
    std::string out = "\xFF\xFE";
    for (char c : std::string("5,data\\pic.bmp\r\n7,data\\other.bmp\r\n")) {
        out += c;
        out += '\0';
    }
    return out;
}

class Game {
  public:
    Game() {
        char pattern[] = "/tmp/tessaly_save_fuzz.XXXXXX";
        if (mkdtemp(pattern) == nullptr) std::abort();
        folder_ = pattern;
        TAssembledScript script;
        std::string error;
        if (!AssembleListing(kListing, "save_fuzz.q8s", script, error)) std::abort();
        WriteFile(folder_ / "data" / "main.q8", script.Script);
        WriteFile(folder_ / "data" / "main.q8m", script.Memory);
        WriteFile(folder_ / "data" / "pic.bmp", FlatBmp(40, 30, 0xC04020));
        WriteFile(folder_ / "data" / "imgdisp.csv", ImageList());
        resources_.AddFilter(std::make_unique<TBmpFilter>());
        resources_.SetBaseFolder(platform::FromHostPath(folder_.string()));
        engine_.GetSettings()->imgDisp = u"data\\imgdisp.csv";
        // A quarter of the game's screen: every load builds the stage's and the windows' canvases
        // anew, and their size is most of a run's time.
        engine_.GetSettings()->screenWidth = 320;
        engine_.GetSettings()->screenHeight = 240;
        if (!engine_.Init(nullptr, nullptr, &master_, nullptr)) std::abort();
        core_ = engine_.GetCore();
        presenter_ = std::make_unique<Presenter>(*core_);
        core_->AddDwarf(presenter_.get());
    }
    ~Game() {
        engine_.Shutdown();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // Starts the game and plays it up to the click wait after the save point (see the top).
    void Play() {
        engine_.ResetAll();
        engine_.GetSettings()->SetSaveVariablesOnly(false);
        if (!engine_.StartScript()) std::abort();
        core_->CreateThread(1, engine_.GetSettings()->name, u"SECOND", 3);
        gSprite& sprite = engine_.GetGraphic()->GetSprite(5);
        sprite.LoadImage(u"data\\pic.bmp", 100, 60, gSpriteState::kFlagNoBlock);
        if (auto* move =
                dynamic_cast<GrZomeDwarf*>(core_->GetDwarfList()->ByJobCode(GrZomeDwarf::kJobCode))) {
            move->Start(sprite, 200, 60, 2.0f, 1.5f, 100000);
            core_->AddDwarf(move);
        }
        core_->GetSeFadeDwarf(4)->SetDefTime(600);
        core_->GetActorRecord(3).Name = u"Tessa";
        core_->GetActorRecord(3).VoiceVolume = 128;
        core_->SetActor(3);
        core_->SetRecordInfoProviders(std::make_unique<TStringConstant>(u"record"), nullptr);
        core_->SetRecordCodes(11, 12);
        core_->SetSaveTitle(u"title");
        core_->GetImgDispTable().SetShown(7);
        for (int frame = 0; frame < 200 && !core_->GetDwarfList()->Contains(core_->GetClickDwarf()); ++frame)
            engine_.RunFrame(0);
        engine_.RunFrame(0);
    }

    QuietEngine& Engine() { return engine_; }
    gCore& Core() { return *core_; }
    const std::filesystem::path& Folder() const { return folder_; }
    // The files the settings name, in the data folder of the run.
    std::filesystem::path SlotFile() const { return folder_ / "save" / "save01.sav"; }
    std::filesystem::path CommonFile() const { return folder_ / "save" / "save00.sav"; }

  private:
    platform::headless::ScopedFakeClocks clocks_{100000};
    platform::headless::ScopedHeadless backend_;
    std::filesystem::path folder_;
    TResourceManager resources_;
    TSoundMaster master_;
    QuietEngine engine_{true};
    gCore* core_ = nullptr;
    std::unique_ptr<Presenter> presenter_;
};

}  // namespace save_fuzz
