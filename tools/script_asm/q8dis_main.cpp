// q8dis <script.q8> [<memory.q8m>]: prints the listing of a compiled script (with the variables of
// its memory definition when given) on standard output; q8asm turns it back into the same files.
// Exits 0 on success; 1 with one line for a file that cannot be read or listed; 2 for a wrong
// command line.

#include <cstdio>
#include <string>

#include "tools/script_asm/binary_files.h"
#include "tools/script_asm/disassembler.h"

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: q8dis <script.q8> [<memory.q8m>]\n");
        return 2;
    }
    std::string script, memory;
    if (!ReadBinaryFile(argv[1], script)) {
        std::fprintf(stderr, "%s: cannot be read\n", argv[1]);
        return 1;
    }
    if (argc == 3 && !ReadBinaryFile(argv[2], memory)) {
        std::fprintf(stderr, "%s: cannot be read\n", argv[2]);
        return 1;
    }
    std::string listing, error;
    if (!DisassembleScript(script, argc == 3 ? &memory : nullptr, listing, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::fwrite(listing.data(), 1, listing.size(), stdout);
    return 0;
}
