// tessaly_input_probe <folder>: runs the game application as the programs do (their shell, main
// window and frame pacing) on an empty script and memory definition it writes into <folder>, which
// also holds its settings file. Pad 0 gets the keys a game binds (Up and the arrows; Z and Return
// decide; X and Escape cancel). Once the engine runs the probe prints "ready", and after every frame
// in which the input manager's snapshot changed one line on stdout:
//   pad=<held bits> pressed=<bits pressed this frame> mouse=<x>,<y>
// (hexadecimal bits, the cursor as the input manager reads it). Its picture is black but for a white
// square at (100,50)-(109,59). It runs until its window is closed (without the game's question).

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/pictures/file_manager.h"
#include "game/app/game_shell.h"
#include "graphics/pixels/geometry.h"
#include "platform/files/files.h"
#include "platform/resources/resources.h"
#include "platform/window/process.h"
#include "platform/window/window_system.h"
#include "sound_input/input/input_manager.h"
#include "sound_input/input/virtual_pad.h"
#include "tests/support/utf16_text.h"
#include "tools/command_line/command_line.h"
#include "tools/script_data/script_data_writer.h"

namespace {

const tool_cli::TUsage kUsage{
    "tessaly_input_probe",
    "usage: tessaly_input_probe <folder>\n"
    "Writes an empty script with its settings into the folder, runs the engine application on it in a\n"
    "window and prints \"ready\", then one line whenever the input manager's snapshot changes:\n"
    "  pad=<held bits> pressed=<bits pressed this frame> mouse=<x>,<y>\n"
    "It runs until its window is closed.\n"};

constexpr char16_t kProduct[] = u"Tessaly Input Probe";
constexpr char16_t kWindowClass[] = u"VELTRA TSY PROBE CLASS";
constexpr char16_t kSettingsFile[] = u"input_probe.ini";

// Scan codes of the bound keys.
constexpr uint8_t kScanEscape = 0x01;
constexpr uint8_t kScanReturn = 0x1C;
constexpr uint8_t kScanZ = 0x2C;
constexpr uint8_t kScanX = 0x2D;
constexpr uint8_t kScanUp = 0xC8;
constexpr uint8_t kScanLeft = 0xCB;
constexpr uint8_t kScanRight = 0xCD;
constexpr uint8_t kScanDown = 0xD0;

bool WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// The settings file as the programs read it (UTF-16LE with a byte-order mark): the title the engine
// gives the window, and a window rather than full screen.
std::string SettingsFile() {
    const std::u16string text =
        u"[Q8Setting]\r\nTitle=" + std::u16string(kProduct) + u"\r\n[Status]\r\nWindowed=1\r\n";
    return Utf16LeBytes(text);
}

bool WriteDataFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder / "data", error);
    return !error && WriteFile(folder / "data" / "main.q8", PresentLoopScriptFile()) &&
           WriteFile(folder / "data" / "main.q8m", EmptyMemoryDefinition()) &&
           WriteFile(folder / "input_probe.ini", SettingsFile());
}

class TProbeApplication : public GameApplication {
  public:
    explicit TProbeApplication(std::u16string folder)
        : GameApplication(kSettingsFile), folder_(std::move(folder)) {}

    // The program folder is the probe's data folder, not the one the probe binary sits in.
    bool SetupFileSystem() override {
        if (!GameApplication::SetupFileSystem()) return false;
        GetFileManager()->SetBaseFolder(folder_);
        return true;
    }

    bool Init(TInstanceHandle instance, TWindow* mainWindow) override {
        if (!GameApplication::Init(instance, mainWindow)) return false;
        TVirtualPad* pad = GetInputManager().GetPadDevice(0);
        if (!pad) {
            std::fprintf(stderr, "tessaly_input_probe: the input manager has no pad 0\n");
            return false;
        }
        // Binding code: pad-bit index x 4 + alternative.
        const struct {
            int bit;
            int alternative;
            uint8_t scanCode;
        } bindings[] = {{0, 0, kScanUp}, {1, 0, kScanDown},   {2, 0, kScanLeft}, {3, 0, kScanRight},
                        {4, 0, kScanZ},  {4, 1, kScanReturn}, {5, 0, kScanX},    {5, 1, kScanEscape}};
        for (const auto& binding : bindings) {
            if (pad->SetKeyBinding(binding.bit * 4 + binding.alternative, binding.scanCode) != 1) {
                std::fprintf(stderr, "tessaly_input_probe: cannot bind scan code 0x%02X\n", binding.scanCode);
                return false;
            }
        }
        std::printf("ready\n");
        std::fflush(stdout);
        return true;
    }

    // The picture carries a white square at logical (100,50)-(109,59), so that how the window shows
    // the 640x480 picture (scaled or not) can be seen from outside.
    bool Present() override {
        if (!GameApplication::Present()) return false;
        GetDisplay().FillBackRect(TRect(100, 50, 10, 10), 0xFFFFFFFFu);
        return true;
    }

    bool RunFrame() override {
        if (!GameApplication::RunFrame()) return false;
        const TInputManager& input = GetInputManager();
        const TPadState* pad = input.GetPadState(0);
        if (!pad) return true;
        const platform::Point mouse = input.GetMousePos();
        const uint32_t held = pad->HeldBits();
        const uint32_t pressed = pad->PressedBits();
        if (held == lastHeld_ && pressed == 0 && mouse == lastMouse_) return true;
        lastHeld_ = held;
        lastMouse_ = mouse;
        std::printf("pad=%X pressed=%X mouse=%d,%d\n", held, pressed, mouse.x, mouse.y);
        std::fflush(stdout);
        return true;
    }

  private:
    std::u16string folder_;
    uint32_t lastHeld_ = 0;
    platform::Point lastMouse_{-1, -1};
};

// The probe's window closes when asked, as a test that drives it closes it.
class TProbeWindow : public GameMainWindow {
  public:
    using GameMainWindow::GameMainWindow;
    intptr_t OnClose() override {
        Destroy();
        return 0;
    }
};

class TProbeShell : public GameShell {
  public:
    using GameShell::GameShell;
    std::unique_ptr<TWindow> CreateMainWindow() override {
        auto* application = static_cast<TMediaApplication*>(GetApplication());
        return std::make_unique<TProbeWindow>(application, Identity().windowClass, Identity().iconId);
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    if (const auto exit = tool_cli::TakePlainArguments(argc, argv, kUsage, 1, 1, args)) return *exit;
    const std::filesystem::path folder = std::filesystem::absolute(args[0]);
    if (!WriteDataFolder(folder)) {
        std::fprintf(stderr, "tessaly_input_probe: cannot write the data into %s\n", folder.string().c_str());
        return 1;
    }
    platform::CloseOnTerminationSignals();
    const GameIdentity identity{kProduct, kWindowClass, platform::kGameIconId, kSettingsFile};
    int exitCode = 0;
    {
        TProbeShell shell(identity,
                          std::make_unique<TProbeApplication>(platform::FromHostPath(folder.string())));
        exitCode = shell.Run(kProgramInstance, 0, u"", platform::SW_SHOWDEFAULT);
    }
    platform::ShutdownWindowSystem();
    return exitCode;
}
