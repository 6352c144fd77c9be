// tessaly_mkdemo <folder>: writes into <folder>, when they do not exist yet, the two programs' settings
// files naming their window titles (the engine sets the caption from the setting "Title" whenever it
// resets). The build runs it into the build folder, next to the programs and the demo script that
// q8asm assembles from tools/demo_data/main.q8s.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "tests/support/utf16_text.h"

namespace {

bool WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool WriteSettingsOnce(const std::filesystem::path& path, std::u16string_view title) {
    if (std::filesystem::exists(path)) return true;
    return WriteFile(path, Utf16LeBytes(u"[Q8Setting]\r\nTitle=" + std::u16string(title) + u"\r\n"));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tessaly_mkdemo <folder>\n");
        return 2;
    }
    if (!WriteSettingsOnce(std::filesystem::path(argv[1]) / "game.ini", u"Tessaly+") ||
        !WriteSettingsOnce(std::filesystem::path(argv[1]) / "kirra.ini", u"Pellory Day")) {
        std::fprintf(stderr, "tessaly_mkdemo: cannot write the settings files into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
