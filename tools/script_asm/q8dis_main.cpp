// q8dis <script.q8> [<memory.q8m>]: prints the listing of a compiled script (with the variables of
// its memory definition when given) on standard output; q8asm turns it back into the same files.
// Exits 0 on success; 1 with one line for a file that cannot be read or listed; 2 for a wrong
// command line.

#include <cstdio>
#include <string>
#include <vector>

#include "tools/command_line/command_line.h"
#include "tools/script_asm/binary_files.h"
#include "tools/script_asm/disassembler.h"

namespace {

const tool_cli::TUsage kUsage{
    "q8dis",
    "usage: q8dis <script.q8> [<memory.q8m>]\n"
    "Prints a compiled script (with the variables of its memory definition when given) as a listing\n"
    "that q8asm turns back into the same files.\n"
    "exit codes: 0 listed, 1 a file that cannot be read or listed, 2 a wrong command line\n"};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    if (const auto exit = tool_cli::TakePlainArguments(argc, argv, kUsage, 1, 2, args)) return *exit;
    const bool withMemory = args.size() == 2;
    std::string script, memory;
    if (!ReadBinaryFile(args[0], script)) {
        std::fprintf(stderr, "%s: cannot be read\n", args[0].c_str());
        return 1;
    }
    if (withMemory && !ReadBinaryFile(args[1], memory)) {
        std::fprintf(stderr, "%s: cannot be read\n", args[1].c_str());
        return 1;
    }
    std::string listing, error;
    if (!DisassembleScript(script, withMemory ? &memory : nullptr, listing, error)) {
        std::fprintf(stderr, "%s: %s\n", args[0].c_str(), error.c_str());
        return 1;
    }
    std::fwrite(listing.data(), 1, listing.size(), stdout);
    return 0;
}
