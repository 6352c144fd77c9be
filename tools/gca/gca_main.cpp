// tessaly_gca: packs a folder into a GCA or GCE archive, lists an archive, extracts its entries, and
// writes the fuzzer's seed corpus. Paths on the command line are host paths.
//
// A packed archive begins with the GCAX (GCEX) record unless --no-x is given: the archive filters
// through which the file manager, and so the programs, reach archive entries recognise an archive
// by that record's magic alone, while the archive library reads both forms.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/text/codepage.h"
#include "platform/text/text.h"
#include "tools/command_line/command_line.h"
#include "tools/gca/archive_tool.h"

namespace {

const tool_cli::TUsage kUsage{
    "tessaly_gca",
    "usage:\n"
    "  tessaly_gca pack [options] <folder> <archive>\n"
    "      --format gca0|gca1|gca3|gca3-solid|gce0|gce3   container (default gca0)\n"
    "      --no-x                no leading GCAX/GCEX record: the archive library reads such an\n"
    "                            archive, but the archive filters (and so the game) do not\n"
    "      --x                   leading GCAX/GCEX record (the default)\n"
    "      --blocks stored|gcf0|gcf1|gcf2|gce0|gce1        entry packing (default: not packed)\n"
    "      --model WORD          GCF2 model word (e.g. 0x11236500)\n"
    "      --block-size BYTES    block size (GCA up to 1 MiB, GCE up to 256 KiB)\n"
    "      --pack-directory      pack the directory with the same block kind\n"
    "      --encipher            encipher entries and directory (GCA)\n"
    "      --password-file FILE  password in the first line of FILE (GCA; default: the default key)\n"
    "  tessaly_gca list [--password-file FILE] <archive>\n"
    "  tessaly_gca extract [--password-file FILE] <archive> <folder> [entry names...]\n"
    "  tessaly_gca seeds <folder>\n"
    "Packs a folder into a GCA or GCE archive, lists an archive, extracts its entries (never outside\n"
    "the folder), or writes the fuzzer's seed archives.\n"
    "exit codes: 0 done, 1 a failure (one line), 2 a wrong command line\n"};

// A command line the program does not take: the reason and the usage on stderr, exit code 2.
[[noreturn]] void UsageFail(const std::string& reason) {
    // UsageError prints and hands back the exit code; ending the process here lets Parse,
    // PackingFor and the commands refuse a command line from any depth without passing an error
    // up.
    std::exit(tool_cli::UsageError(kUsage, reason));
}

// A number as strtoul reads it with base 0 (decimal, 0x hexadecimal, 0 octal), the whole text.
uint64_t ParseCount(const std::string& option, const std::string& text) {
    // The end pointer catches trailing text: "0x10" gives 16 and "010" gives 8, but "12k" stops at
    // the k and is refused.
    char* end = nullptr;
    // strtoull sets errno on overflow and leaves it alone on success, so a stale value would make
    // a good number look bad.
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 0);
    // A leading minus has to be refused by hand, because strtoull accepts it and wraps: "-1" would
    // come back as 18446744073709551615.
    if (text.empty() || *end != '\0' || errno != 0 || text.front() == '-')
        UsageFail(option + " needs a number");
    return value;
}

// Ends with exit code 1, for work that failed; a command line that makes no sense goes through
// UsageFail and ends with 2. Callers rely on it not returning, as Open does when it has no
// archive.
[[noreturn]] void Fail(const std::string& message) {
    std::cerr << "tessaly_gca: " << message << '\n';
    std::exit(1);
}

// Command-line paths pass through here before they reach archive_tool or platform calls; messages
// keep the host spelling the user typed.
std::u16string Win(const std::string& hostPath) {
    return platform::FromHostPath(hostPath);
}

// Takes the bytes up to the first CR or LF, so a CR LF line end does not become part of the
// password. Spaces stay in, and a file without a line end counts whole.
std::string ReadPassword(const std::string& hostPath) {
    std::vector<uint8_t> bytes;
    if (!archive_tool::ReadFile(Win(hostPath), bytes)) Fail("cannot read " + hostPath);
    std::string line(bytes.begin(), bytes.end());
    const size_t end = line.find_first_of("\r\n");
    if (end != std::string::npos) line.resize(end);
    return line;
}

// The initial values are what pack uses when no option is given: a gca0 archive with the leading
// record, entries not packed and nothing enciphered.
struct Arguments {
    std::vector<std::string> positional;
    std::string format = "gca0";
    std::string blocks = "stored";
    std::string password;
    bool extended = true;
    bool packDirectory = false;
    bool encipher = false;
    uint32_t model = 0;
    // Tells "no --model" from "--model 0", since 0 is itself a word that can be given.
    bool modelGiven = false;
    // Zero means that the writer's own default block size stays, so --block-size 0 is the same as
    // leaving the option out.
    size_t blockSize = 0;
};

// Starts at 2 because argv[0] is the program and argv[1] the command that main has already
// checked. Options and positional arguments may be mixed, and a repeated option takes its last
// value. How many positional arguments are right is left to each command.
Arguments Parse(int argc, char** argv) {
    Arguments a;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // Moves i on to the value, so the outer loop resumes after it. The next argument is taken
        // whatever it looks like: "--format --x" makes "--x" the format.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) UsageFail(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--") {
            // After "--" the rest is positional, which lets a folder or entry name begin with a
            // dash. This loop runs i to argc and so ends the outer one too.
            for (++i; i < argc; ++i) a.positional.push_back(argv[i]);
        } else if (arg == "--format") {
            a.format = value();
        } else if (arg == "--x") {
            a.extended = true;
        } else if (arg == "--no-x") {
            a.extended = false;
        } else if (arg == "--blocks") {
            a.blocks = value();
        } else if (arg == "--model") {
            const uint64_t model = ParseCount(arg, value());
            // The range is tested on the 64-bit value, before the cast; 0x100000000 would
            // otherwise be cut to 0 and accepted.
            if (model > 0xFFFFFFFFu) UsageFail("--model needs a 32-bit word");
            a.model = static_cast<uint32_t>(model);
            a.modelGiven = true;
        } else if (arg == "--block-size") {
            a.blockSize = static_cast<size_t>(ParseCount(arg, value()));
        } else if (arg == "--pack-directory") {
            a.packDirectory = true;
        } else if (arg == "--encipher") {
            a.encipher = true;
        } else if (arg == "--password-file") {
            // The file is read while parsing, so an unreadable one ends the program with code 1
            // before the command checks its own arguments.
            a.password = ReadPassword(value());
        } else if (tool_cli::IsOption(arg)) {
            UsageFail("unknown option " + arg);
        } else {
            a.positional.push_back(arg);
        }
    }
    return a;
}

// Turns the block options into a Packing, starting from the writer's defaults. "stored" returns
// before packed is set but still carries the block size. The gce kinds go only with GCE and the
// gcf kinds only with GCA; another pairing, such as gcf1 with gce3, is a usage error.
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
        // Without --model the Packing keeps its default model instead of one built from the word
        // 0.
        if (a.modelGiven) p.model = OrbGcfModel::FromWord(a.model);
    } else {
        UsageFail("block kind " + a.blocks + " does not fit the format " + a.format);
    }
    return p;
}

int Pack(const Arguments& a) {
    if (a.positional.size() != 2) UsageFail("pack needs a folder and an archive");
    const std::vector<archive_writer::Entry> entries = archive_tool::CollectFolder(Win(a.positional[0]));
    std::vector<uint8_t> bytes;
    // The prefix only picks the family. The chains below check the full name, so "gce9" is refused
    // in the GCE branch and "zip" in the GCA branch.
    const bool gce = a.format.starts_with("gce");
    archive_writer::Packing packing = PackingFor(a, gce);
    // The directory takes the entries' block kind, model and block size; only whether it is packed
    // is decided separately.
    archive_writer::Packing directory = packing;
    directory.packed = a.packDirectory;
    // Stored entries leave no block kind to copy, so the directory gets one of its own. For
    // example, gca0 with --pack-directory alone keeps the entries stored and packs the directory
    // as gcf1, with the block size still taken from the options.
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
            UsageFail("unknown format " + a.format);
        o.extendedRecord = a.extended;
        o.entries = packing;
        o.directory = directory;
        bytes = archive_writer::WriteGce(entries, o);
    } else {
        archive_writer::GcaOptions o;
        // "gca3-solid" is no version of its own: it is version 3 with the solid flag.
        if (a.format == "gca0")
            o.version = 0;
        else if (a.format == "gca1")
            o.version = 1;
        else if (a.format == "gca3")
            o.version = 3;
        else if (a.format == "gca3-solid")
            o.version = 3, o.solid = true;
        else
            UsageFail("unknown format " + a.format);
        o.extendedRecord = a.extended;
        o.entries = packing;
        o.directory = directory;
        // One switch covers entries and directory. Only this branch reads encipher and password,
        // which the usage marks as GCA options.
        o.encipherEntries = o.encipherDirectory = a.encipher;
        o.password = a.password;
        bytes = archive_writer::WriteGca(entries, o);
    }
    // The archive is complete in memory before the output file is touched, so an exception while
    // it is built leaves an existing file as it was.
    if (!archive_tool::WriteFile(Win(a.positional[1]), bytes)) Fail("cannot write " + a.positional[1]);
    std::cout << entries.size() << " entries, " << bytes.size() << " bytes\n";
    return 0;
}

// Reads positional[0], so the caller must have checked the count first. The result is not null,
// because a failed open ends the program with the archive's name and the error text.
std::unique_ptr<OrbArchive> Open(const Arguments& a) {
    std::string error;
    std::unique_ptr<OrbArchive> archive = archive_tool::OpenArchive(Win(a.positional[0]), a.password, error);
    if (!archive) Fail(a.positional[0] + ": " + error);
    return archive;
}

// Stops at the first file that cannot be written; seeds written before it stay in the folder.
int Seeds(const Arguments& a) {
    if (a.positional.size() != 1) UsageFail("seeds needs a folder");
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
    if (tool_cli::AsksForHelp(argc, argv)) return tool_cli::PrintHelp(kUsage);
    if (argc < 2) return tool_cli::UsageError(kUsage, "");
    const std::string command = argv[1];
    // Checked before Parse, so a mistyped command is reported ahead of its options and before a
    // password file is read.
    if (command != "pack" && command != "seeds" && command != "list" && command != "extract")
        return tool_cli::UsageError(
            kUsage, (tool_cli::IsOption(command) ? "unknown option " : "unknown command ") + command);
    // An exception from the work below becomes one line on stderr and exit code 1. UsageFail and
    // Fail leave through std::exit, so this handler does not see them.
    try {
        const Arguments a = Parse(argc, argv);
        if (command == "pack") return Pack(a);
        if (command == "seeds") return Seeds(a);
        if (command == "list") {
            if (a.positional.size() != 1) UsageFail("list needs an archive");
            // The temporary pointer from Open lives to the end of the full expression, so the
            // archive stays open while List runs.
            archive_tool::List(*Open(a), std::cout);
            return 0;
        }
        if (command == "extract") {
            if (a.positional.size() < 2) UsageFail("extract needs an archive and a folder");
            // Entry names are given as UTF-8, with '/' or '\' between folders.
            std::vector<std::string> names;
            // Positional arguments 0 and 1 are the archive and the folder; with no more than
            // those, names stays empty.
            for (size_t i = 2; i < a.positional.size(); ++i) {
                std::u16string name = platform::Utf8ToUtf16(a.positional[i]);
                // "cg/title.png" is looked up as "cg\title.png".
                std::replace(name.begin(), name.end(), u'/', u'\\');
                names.push_back(platform::Utf16ToAnsi(name));
            }
            const int failures = archive_tool::Extract(*Open(a), Win(a.positional[1]), names, std::cerr);
            // The count is reduced to 0 or 1, because a system that keeps only the low eight bits
            // of an exit code would show 256 failures as success.
            return failures == 0 ? 0 : 1;
        }
    } catch (const std::exception& e) {
        Fail(e.what());
    }
    return tool_cli::UsageError(kUsage, "");
}
