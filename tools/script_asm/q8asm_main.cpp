// q8asm <listing> <script.q8> [<memory.q8m>]: assembles a script listing (see assembler.h) into a
// compiled script and its memory definition (by default the script's name with "m" appended).
// Exits 0 on success; 1 with one line "<file>:<line>: <message>" for a bad listing or a file that
// cannot be read or written; 2 for a wrong command line.

#include <cstdio>
#include <string>

#include "tools/script_asm/assembler.h"
#include "tools/script_asm/binary_files.h"

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: q8asm <listing.q8s> <script.q8> [<memory.q8m>]\n");
        return 2;
    }
    const std::string listingPath = argv[1];
    const std::string scriptPath = argv[2];
    const std::string memoryPath = argc == 4 ? argv[3] : scriptPath + "m";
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
