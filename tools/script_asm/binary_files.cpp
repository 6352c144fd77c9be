/*
 * Moves whole files through strings using binary streams, without newline translation.
 */
#include "tools/script_asm/binary_files.h"

#include <fstream>
#include <sstream>

bool ReadBinaryFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    // An empty file sets failbit on `text`, not `in`, so it still reads successfully.
    text << in.rdbuf();
    bytes = text.str();
    return static_cast<bool>(in) || in.eof();
}

bool WriteBinaryFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // After a failed open this writes nothing.
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}
