// tessaly_mkdemo <folder>: writes into <folder>, when they do not exist yet, the two programs' settings
// files naming their window titles (the engine sets the caption from the setting "Title" whenever it
// resets) and asking for a window (the engine starts full screen when "Windowed" is missing from
// section "Status"). A settings file that exists already is left as it is but for "Windowed", which
// is added when it is missing, so that a build folder made before keeps opening a window. The build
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

namespace {

const tool_cli::TUsage kUsage{
    "tessaly_mkdemo",
    "usage: tessaly_mkdemo <folder>\n"
    "Writes the settings files of the two programs (game.ini, kirra.ini) into the folder when they are\n"
    "missing: their window titles and Windowed=1 in section \"Status\", so the demo opens a window.\n"
    "A settings file that exists gets Windowed=1 only when it has no \"Windowed\" yet.\n"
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
    return 0;
}
