#pragma once
// Whole-file reads and writes of the script tools' command lines (listings, compiled scripts, memory
// definitions), byte for byte.

#include <string>

// The file's bytes; false when it cannot be opened or read to its end.
bool ReadBinaryFile(const std::string& path, std::string& bytes);
// Replaces the file with `bytes`; false when it cannot be written.
bool WriteBinaryFile(const std::string& path, const std::string& bytes);
