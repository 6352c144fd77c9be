// tessaly_gca: packs a folder into a GCA or GCE archive, lists an archive, extracts its entries, and
// writes the fuzzer's seed corpus. Paths on the command line are host paths.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/text/codepage.h"
#include "platform/text/text.h"
#include "tools/gca/archive_tool.h"

namespace {

const char kUsage[] =
    "usage:\n"
    "  tessaly_gca pack [options] <folder> <archive>\n"
    "      --format gca0|gca1|gca3|gca3-solid|gce0|gce3   container (default gca0)\n"
    "      --x                   leading GCAX/GCEX record\n"
    "      --blocks stored|gcf0|gcf1|gcf2|gce0|gce1        entry packing (default: not packed)\n"
    "      --model WORD          GCF2 model word (e.g. 0x11236500)\n"
    "      --block-size BYTES    block size (GCA up to 1 MiB, GCE up to 256 KiB)\n"
    "      --pack-directory      pack the directory with the same block kind\n"
    "      --encipher            encipher entries and directory (GCA)\n"
    "      --password-file FILE  password in the first line of FILE (GCA; default: the default key)\n"
    "  tessaly_gca list [--password-file FILE] <archive>\n"
    "  tessaly_gca extract [--password-file FILE] <archive> <folder> [entry names...]\n"
    "  tessaly_gca seeds <folder>\n";

[[noreturn]] void Fail(const std::string& message) {
    std::cerr << "tessaly_gca: " << message << '\n';
    std::exit(1);
}

std::u16string Win(const std::string& hostPath) {
    return platform::FromHostPath(hostPath);
}

std::string ReadPassword(const std::string& hostPath) {
    std::vector<uint8_t> bytes;
    if (!archive_tool::ReadFile(Win(hostPath), bytes)) Fail("cannot read " + hostPath);
    std::string line(bytes.begin(), bytes.end());
    const size_t end = line.find_first_of("\r\n");
    if (end != std::string::npos) line.resize(end);
    return line;
}

struct Arguments {
    std::vector<std::string> positional;
    std::string format = "gca0";
    std::string blocks = "stored";
    std::string password;
    bool extended = false;
    bool packDirectory = false;
    bool encipher = false;
    uint32_t model = 0;
    bool modelGiven = false;
    size_t blockSize = 0;
};

Arguments Parse(int argc, char** argv) {
    Arguments a;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) Fail("missing value after " + arg);
            return argv[++i];
        };
        if (arg == "--format") {
            a.format = value();
        } else if (arg == "--x") {
            a.extended = true;
        } else if (arg == "--blocks") {
            a.blocks = value();
        } else if (arg == "--model") {
            a.model = static_cast<uint32_t>(std::stoul(value(), nullptr, 0));
            a.modelGiven = true;
        } else if (arg == "--block-size") {
            a.blockSize = std::stoul(value(), nullptr, 0);
        } else if (arg == "--pack-directory") {
            a.packDirectory = true;
        } else if (arg == "--encipher") {
            a.encipher = true;
        } else if (arg == "--password-file") {
            a.password = ReadPassword(value());
        } else if (arg.starts_with("--")) {
            Fail("unknown option " + arg);
        } else {
            a.positional.push_back(arg);
        }
    }
    return a;
}

archive_writer::Packing PackingFor(const Arguments& a, bool gce) {
    archive_writer::Packing p;
    if (a.blockSize != 0) p.blockSize = a.blockSize;
    if (a.blocks == "stored") return p;
    p.packed = true;
    if (gce && (a.blocks == "gce0" || a.blocks == "gce1")) {
        p.lzp = a.blocks == "gce1";
        return p;
    }
    if (!gce && a.blocks == "gcf0") {
        p.kind = archive_writer::GcfKind::Gcf0;
    } else if (!gce && a.blocks == "gcf1") {
        p.kind = archive_writer::GcfKind::Gcf1;
    } else if (!gce && a.blocks == "gcf2") {
        p.kind = archive_writer::GcfKind::Gcf2;
        if (a.modelGiven) p.model = OrbGcfModel::FromWord(a.model);
    } else {
        Fail("block kind " + a.blocks + " does not fit the format " + a.format);
    }
    return p;
}

int Pack(const Arguments& a) {
    if (a.positional.size() != 2) Fail("pack needs a folder and an archive");
    const std::vector<archive_writer::Entry> entries = archive_tool::CollectFolder(Win(a.positional[0]));
    std::vector<uint8_t> bytes;
    const bool gce = a.format.starts_with("gce");
    archive_writer::Packing packing = PackingFor(a, gce);
    archive_writer::Packing directory = packing;
    directory.packed = a.packDirectory;
    if (a.packDirectory && !packing.packed) {
        Arguments packed = a;
        packed.blocks = gce ? "gce1" : "gcf1";
        directory = PackingFor(packed, gce);
    }
    if (gce) {
        archive_writer::GceOptions o;
        if (a.format == "gce0")
            o.version = 0;
        else if (a.format == "gce3")
            o.version = 3;
        else
            Fail("unknown format " + a.format);
        o.extendedRecord = a.extended;
        o.entries = packing;
        o.directory = directory;
        bytes = archive_writer::WriteGce(entries, o);
    } else {
        archive_writer::GcaOptions o;
        if (a.format == "gca0")
            o.version = 0;
        else if (a.format == "gca1")
            o.version = 1;
        else if (a.format == "gca3")
            o.version = 3;
        else if (a.format == "gca3-solid")
            o.version = 3, o.solid = true;
        else
            Fail("unknown format " + a.format);
        o.extendedRecord = a.extended;
        o.entries = packing;
        o.directory = directory;
        o.encipherEntries = o.encipherDirectory = a.encipher;
        o.password = a.password;
        bytes = archive_writer::WriteGca(entries, o);
    }
    if (!archive_tool::WriteFile(Win(a.positional[1]), bytes)) Fail("cannot write " + a.positional[1]);
    std::cout << entries.size() << " entries, " << bytes.size() << " bytes\n";
    return 0;
}

std::unique_ptr<OrbArchive> Open(const Arguments& a) {
    std::string error;
    std::unique_ptr<OrbArchive> archive = archive_tool::OpenArchive(Win(a.positional[0]), a.password, error);
    if (!archive) Fail(a.positional[0] + ": " + error);
    return archive;
}

int Seeds(const Arguments& a) {
    if (a.positional.size() != 1) Fail("seeds needs a folder");
    const std::u16string folder = Win(a.positional[0]);
    platform::CreateDirectory(folder);
    for (const auto& [name, bytes] : archive_tool::SeedArchives()) {
        if (!archive_tool::WriteFile(folder + u"\\" + platform::Utf8ToUtf16(name), bytes))
            Fail("cannot write " + name);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << kUsage;
        return 2;
    }
    const std::string command = argv[1];
    try {
        const Arguments a = Parse(argc, argv);
        if (command == "pack") return Pack(a);
        if (command == "seeds") return Seeds(a);
        if (command == "list") {
            if (a.positional.size() != 1) Fail("list needs an archive");
            archive_tool::List(*Open(a), std::cout);
            return 0;
        }
        if (command == "extract") {
            if (a.positional.size() < 2) Fail("extract needs an archive and a folder");
            // Entry names are given as UTF-8, with '/' or '\' between folders.
            std::vector<std::string> names;
            for (size_t i = 2; i < a.positional.size(); ++i) {
                std::u16string name = platform::Utf8ToUtf16(a.positional[i]);
                std::replace(name.begin(), name.end(), u'/', u'\\');
                names.push_back(platform::Utf16ToAnsi(name));
            }
            const int failures = archive_tool::Extract(*Open(a), Win(a.positional[1]), names, std::cerr);
            return failures == 0 ? 0 : 1;
        }
    } catch (const std::exception& e) {
        Fail(e.what());
    }
    std::cerr << kUsage;
    return 2;
}
