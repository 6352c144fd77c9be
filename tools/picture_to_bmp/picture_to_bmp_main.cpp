// picture_to_bmp [--base <folder>] [--password <text>] [--gce] <picture name> <output.bmp>
//
// Loads a picture by name through the file manager with the game's filters (PNG, JPEG, GCA
// archives, raw ARGB, BMP; --gce takes GCE archives instead of GCA) and writes it as a BMP file.
// The name is resolved like the engine resolves it: against the base folder (default: the current
// folder), through archives ("data.gca\pic\a.png"), in any letter case. Host paths (starting with
// '/') are accepted for the folder, the name and the output.
//
// Exit codes: 0 written, 1 usage, 2 the picture did not load, 3 the BMP could not be written.

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/core/stream.h"
#include "foundation/pictures/archive_filter.h"
#include "foundation/pictures/bmp_filter.h"
#include "foundation/pictures/dib.h"
#include "foundation/pictures/file_manager.h"
#include "foundation/pictures/jpeg_filter.h"
#include "foundation/pictures/png_filter.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace {

int Usage() {
    std::fputs(
        "usage: picture_to_bmp [--base <folder>] [--password <text>] [--gce] <picture name> <output.bmp>\n",
        stderr);
    return 1;
}

// A host path becomes its Windows form; anything else is already an engine name.
std::u16string EngineName(std::string_view argument) {
    if (!argument.empty() && argument.front() == '/') return platform::FromHostPath(argument);
    return platform::Utf8ToUtf16(argument);
}

}  // namespace

int main(int argc, char** argv) {
    std::u16string base = platform::CurrentDirectory();
    std::u16string password;
    bool gce = false;
    std::string positional[2];
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--base" && i + 1 < argc) {
            base = EngineName(argv[++i]);
        } else if (argument == "--password" && i + 1 < argc) {
            password = platform::Utf8ToUtf16(argv[++i]);
        } else if (argument == "--gce") {
            gce = true;
        } else if (argument.starts_with("--") || count == 2) {
            return Usage();
        } else {
            positional[count++] = std::string(argument);
        }
    }
    if (count != 2) return Usage();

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
        return 2;
    }
    TFileStream out(kEncodingDefault);
    if (!out.Open(EngineName(positional[1]), TFileStream::kModeWrite | TFileStream::kModeCreateAlways) ||
        dib->SaveBmp(out) != 1) {
        std::fprintf(stderr, "picture_to_bmp: cannot write %s\n", positional[1].c_str());
        return 3;
    }
    std::printf("%s: %d x %d, %d bits\n", positional[0].c_str(), dib->GetWidth(), dib->GetAbsHeight(),
                dib->GetBitCount());
    return 0;
}
