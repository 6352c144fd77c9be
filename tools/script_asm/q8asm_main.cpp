// q8asm <listing> <script.q8> [<memory.q8m>]: assembles a script listing (see assembler.h) into a
// compiled script and its memory definition (by default the script's name with "m" appended).
// Exits 0 on success; 1 with one line "<file>:<line>: <message>" for a bad listing or a file that
// cannot be read or written; 2 for a wrong command line.

#include <cstdio>
#include <string>
#include <vector>

#include "tools/command_line/command_line.h"
#include "tools/script_asm/assembler.h"
#include "tools/script_asm/binary_files.h"

namespace {

const tool_cli::TUsage kUsage{
    "q8asm",
    "usage: q8asm <listing.q8s> <script.q8> [<memory.q8m>]\n"
    "Assembles a script listing (the language is described in tools/script_asm/assembler.h) into a\n"
    "compiled script and its memory definition (default: the script's name with \"m\" appended).\n"
    "exit codes: 0 written, 1 a bad listing or a file that cannot be read or written, 2 a wrong command "
    "line\n"};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    if (const auto exit = tool_cli::TakePlainArguments(argc, argv, kUsage, 2, 3, args)) return *exit;
    const std::string listingPath = args[0];
    const std::string scriptPath = args[1];
    const std::string memoryPath = args.size() == 3 ? args[2] : scriptPath + "m";
    std::string source;
    if (!ReadBinaryFile(listingPath, source)) {
        std::fprintf(stderr, "%s: cannot be read\n", listingPath.c_str());
        return 1;
    }
    TAssembledScript result;
    std::string error;
    if (!AssembleListing(source, listingPath, result, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (!WriteBinaryFile(scriptPath, result.Script)) {
        std::fprintf(stderr, "%s: cannot be written\n", scriptPath.c_str());
        return 1;
    }
    if (!WriteBinaryFile(memoryPath, result.Memory)) {
        std::fprintf(stderr, "%s: cannot be written\n", memoryPath.c_str());
        return 1;
    }
    return 0;
}
