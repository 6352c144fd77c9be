// picture_to_bmp [--base <folder>] [--password <text>] [--gce] <picture name> <output.bmp>
//
// Loads a picture by name through the file manager with the game's filters (PNG, JPEG, GCA
// archives, raw ARGB, BMP; --gce takes GCE archives instead of GCA) and writes it as a BMP file.
// The name is resolved like the engine resolves it: against the base folder (default: the current
// folder), through archives ("data.gca\pic\a.png"), in any letter case. The base folder and the
// output are host paths, relative ones taken from the current folder; the name is an engine name,
// or a host path when it starts with '/'.
//
// Exit codes: 0 written, 1 the picture did not load, 2 a wrong command line, 3 the BMP could not be
// written.

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/core/stream.h"
#include "foundation/pictures/archive_filter.h"
#include "foundation/pictures/bmp_filter.h"
#include "foundation/pictures/dib.h"
#include "foundation/pictures/file_manager.h"
#include "foundation/pictures/jpeg_filter.h"
#include "foundation/pictures/png_filter.h"
#include "platform/files/files.h"
#include "platform/text/text.h"
#include "tools/command_line/command_line.h"

namespace {

const tool_cli::TUsage kUsage{
    "picture_to_bmp",
    "usage: picture_to_bmp [--base <folder>] [--password <text>] [--gce] <picture name> <output.bmp>\n"
    "Loads a picture by name through the file manager with the game's filters (PNG, JPEG, GCA archives,\n"
    "raw ARGB, BMP) and writes it as a BMP file. The name is resolved as the engine resolves it: against\n"
    "the base folder, through archives (\"data.gca\\pic\\a.png\"), in any letter case.\n"
    "  --base <folder>    the base folder (default: the current folder)\n"
    "  --password <text>  the password of enciphered GCA archives\n"
    "  --gce              GCE archives instead of GCA\n"
    "exit codes: 0 written, 1 the picture did not load, 2 a wrong command line, 3 the BMP was not written\n"};

// A host path becomes its Windows form; anything else is already an engine name.
std::u16string EngineName(std::string_view argument) {
    if (!argument.empty() && argument.front() == '/') return platform::FromHostPath(argument);
    return platform::Utf8ToUtf16(argument);
}

}  // namespace

int main(int argc, char** argv) {
    if (tool_cli::AsksForHelp(argc, argv)) return tool_cli::PrintHelp(kUsage);
    std::u16string base = platform::CurrentDirectory();
    std::u16string password;
    bool gce = false;
    std::vector<std::string> positional;
    bool optionsDone = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (optionsDone || !tool_cli::IsOption(argument)) {
            positional.emplace_back(argument);
        } else if (argument == "--") {
            optionsDone = true;
        } else if (argument == "--base" && hasValue) {
            // The folder is a host path; the engine's resolution joins names to it as it stands, so a
            // relative folder is made absolute here, from the current folder.
            base = platform::FromHostPath(argv[++i]);
        } else if (argument == "--password" && hasValue) {
            password = platform::Utf8ToUtf16(argv[++i]);
        } else if (argument == "--gce") {
            gce = true;
        } else if (argument == "--base" || argument == "--password") {
            return tool_cli::UsageError(kUsage, std::string(argument) + " needs a value");
        } else {
            return tool_cli::UsageError(kUsage, "unknown option " + std::string(argument));
        }
    }
    if (positional.size() != 2) {
        return tool_cli::UsageError(kUsage, positional.size() < 2
                                                ? "a picture name and an output file are needed"
                                                : "too many arguments");
    }

    TFileManager manager;
    manager.SetBaseFolder(base);
    manager.AddFilter(std::make_unique<TBmpFilter>());
    manager.AddFilter(std::make_unique<TArgbFilter>());
    if (gce) {
        manager.AddFilter(std::make_unique<TGceFilter>(4));
    } else {
        auto archives = std::make_unique<TGcaFilter>(2);
        archives->SetPassword(password);
        manager.AddFilter(std::move(archives));
    }
    manager.AddFilter(std::make_unique<TJpegFilter>());
    manager.AddFilter(std::make_unique<TPngFilter>());

    std::unique_ptr<TDib> dib = manager.PictureToDib(EngineName(positional[0]));
    if (!dib) {
        std::fprintf(stderr, "picture_to_bmp: cannot load %s\n", positional[0].c_str());
        return 1;
    }
    TFileStream out(kEncodingDefault);
    if (!out.Open(platform::FromHostPath(positional[1]),
                  TFileStream::kModeWrite | TFileStream::kModeCreateAlways) ||
        dib->SaveBmp(out) != 1) {
        std::fprintf(stderr, "picture_to_bmp: cannot write %s\n", positional[1].c_str());
        return 3;
    }
    std::printf("%s: %d x %d, %d bits\n", positional[0].c_str(), dib->GetWidth(), dib->GetAbsHeight(),
                dib->GetBitCount());
    return 0;
}
