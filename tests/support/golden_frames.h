#pragma once
// Checked-in checksums of frames: FNV-1a of a frame's pixels and a list of "name checksum" lines
// compared with a file, which TESSALY_UPDATE_GOLDEN=1 writes anew instead.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

// FNV-1a of the pixels' RGB bytes, in hex.
inline std::string FrameChecksum(const std::vector<uint32_t>& pixels) {
    uint64_t hash = 1469598103934665603ull;
    for (uint32_t p : pixels) {
        for (int shift = 16; shift >= 0; shift -= 8) {
            hash ^= (p >> shift) & 0xFF;
            hash *= 1099511628211ull;
        }
    }
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// The "name checksum" lines against the file at `path`. Use inside ASSERT_NO_FATAL_FAILURE.
inline void ExpectGoldenLines(const std::string& path, const std::vector<std::string>& seen) {
    const char* update = std::getenv("TESSALY_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        std::ofstream out(path);
        for (const std::string& line : seen) out << line << '\n';
        GTEST_SKIP() << "golden frames written to " << path;
    }
    std::ifstream in(path);
    ASSERT_TRUE(in.good()) << "no golden frames; run with TESSALY_UPDATE_GOLDEN=1";
    std::vector<std::string> golden;
    std::string name, sum;
    while (in >> name >> sum) golden.push_back(name + ' ' + sum);
    EXPECT_EQ(seen, golden);
}
