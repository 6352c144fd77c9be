// tessaly_mkdemo <folder>: writes into <folder>, when they do not exist yet, the two programs' settings
// files naming their window titles (the engine sets the caption from the setting "Title" whenever it
// resets) and asking for a window (the engine starts full screen when "Windowed" is missing from
// section "Status"). A settings file that exists already is left as it is but for "Windowed", which
// is added when it is missing, so that a build folder made before keeps opening a window. Into
// <folder>/data, the engine's system folder, it writes the click-wait icons the demo script shows:
// the animations "line.as" and "page.as" and their pictures (every time, as generated data). The build
// runs it into the build folder, next to the programs and the demo script that q8asm assembles from
// tools/demo_data/main.q8s.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/files.h"
#include "platform/files/ini.h"
#include "tests/support/utf16_text.h"
#include "tools/command_line/command_line.h"
#include "tools/demo_support/demo_support.h"
#include "tools/sprite_data/anim_script_writer.h"

namespace {

const tool_cli::TUsage kUsage{
    "tessaly_mkdemo",
    "usage: tessaly_mkdemo <folder>\n"
    "Writes the settings files of the two programs (game.ini, kirra.ini) into the folder when they are\n"
    "missing: their window titles and Windowed=1 in section \"Status\", so the demo opens a window.\n"
    "A settings file that exists gets Windowed=1 only when it has no \"Windowed\" yet.\n"
    "Into <folder>/data it writes the line and page icons of the click waits: line.as and page.as\n"
    "with their pictures line.png and page.png.\n"
    "exit codes: 0 written, 1 a file that cannot be written, 2 a wrong command line\n"};

bool WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool WriteSettings(const std::filesystem::path& path, std::u16string_view title) {
    if (!std::filesystem::exists(path)) {
        return WriteFile(path, Utf16LeBytes(u"[Status]\r\nWindowed=1\r\n[Q8Setting]\r\nTitle=" +
                                            std::u16string(title) + u"\r\n"));
    }
    const std::u16string file = platform::FromHostPath(std::filesystem::absolute(path).string());
    for (const std::u16string& key : platform::GetProfileKeys(file, u"Status")) {
        if (platform::NamesEqualIgnoringCase(key, u"Windowed")) return true;
    }
    return platform::WriteProfileString(file, u"Status", u"Windowed", u"1");
}

// The icons are 16 x 16 pictures on black, which their animations key out through the corner pixel
// (";t0"), drawn in a pale blue that no text of the demo uses.
constexpr int kIconSize = 16;
constexpr uint32_t kIconColour = 0x80C0FF;

// The line icon: a triangle pointing down, the next line comes.
std::vector<uint32_t> LineIconPixels() {
    std::vector<uint32_t> pixels(kIconSize * kIconSize, 0);
    for (int y = 3; y <= 10; ++y) {
        const int half = 10 - y;
        for (int x = 7 - half; x <= 8 + half; ++x) pixels[y * kIconSize + x] = kIconColour;
    }
    return pixels;
}

// The page icon: a sheet with a folded corner, the next page comes.
std::vector<uint32_t> PageIconPixels() {
    std::vector<uint32_t> pixels(kIconSize * kIconSize, 0);
    for (int y = 2; y < 14; ++y) {
        for (int x = 3; x < 13; ++x) {
            const bool folded = x - 9 > y - 2;  // the top right corner is cut off
            if (!folded) pixels[y * kIconSize + x] = kIconColour;
        }
    }
    return pixels;
}

// An icon that bobs: down three pixels for a quarter second, then back.
std::string BobbingAnimation(std::u16string_view picture) {
    TAnimScriptWriter script;
    const std::u16string name = std::u16string(picture) + u";t0";
    script.Comment(u"click-wait icon of the demo, written by tessaly_mkdemo")
        .Image(0, name, 0, 0)
        .Image(250, name, 0, 3)
        .Jump(500, 0);
    return script.Bytes();
}

bool WriteIcons(const std::filesystem::path& data) {
    std::error_code error;
    std::filesystem::create_directories(data, error);
    return !error && demo::WritePng((data / "line.png").string(), LineIconPixels(), kIconSize, kIconSize) &&
           demo::WritePng((data / "page.png").string(), PageIconPixels(), kIconSize, kIconSize) &&
           WriteFile(data / "line.as", BobbingAnimation(u"line.png")) &&
           WriteFile(data / "page.as", BobbingAnimation(u"page.png"));
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    if (const auto exit = tool_cli::TakePlainArguments(argc, argv, kUsage, 1, 1, args)) return *exit;
    const std::filesystem::path folder = args[0];
    if (!WriteSettings(folder / "game.ini", u"Tessaly+") ||
        !WriteSettings(folder / "kirra.ini", u"Pellory Day")) {
        std::fprintf(stderr, "tessaly_mkdemo: cannot write the settings files into %s\n", args[0].c_str());
        return 1;
    }
    if (!WriteIcons(folder / "data")) {
        std::fprintf(stderr, "tessaly_mkdemo: cannot write the icons into %s\n", (folder / "data").c_str());
        return 1;
    }
    return 0;
}
