#pragma once
// Helpers of the archive library tests: entries to pack, archives written to a temporary folder,
// and a recorder of the readers' reports.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/archive/orb_archive.h"
#include "foundation/archive/orb_stream.h"
#include "platform/text/codepage.h"
#include "tests/support/temp_folder.h"
#include "tools/gca/archive_tool.h"
#include "tools/gca/archive_writer.h"

namespace orb_test {

inline std::vector<uint8_t> Bytes(std::string_view text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Deterministic bytes: text with long repeats (LZP matches), noise, and a picture-like gradient.
inline std::vector<uint8_t> TextLike(size_t size, uint32_t seed = 1) {
    static const char* const kWords[] = {"raising ", "daughter ", "month ", "schedule ", "study ", "work ",
                                         "rest ",    "status ",   "money ", "\r\n",      "the ",   "of "};
    std::vector<uint8_t> out;
    uint32_t x = seed;
    std::string line;
    while (out.size() < size) {
        x = x * 1103515245u + 12345u;
        if ((x >> 28) == 0 && !line.empty()) {
            out.insert(out.end(), line.begin(), line.end());  // a repeated line
            continue;
        }
        const std::string word = kWords[(x >> 16) % 12];
        line += word;
        if (line.size() > 90) line.clear();
        out.insert(out.end(), word.begin(), word.end());
    }
    out.resize(size);
    return out;
}

// Marsaglia's 32-bit xorshift: a fixed sequence for each nonzero seed.
struct XorShift {
    uint32_t x;
    uint32_t operator()() {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    }
};

inline std::vector<uint8_t> Noise(size_t size, uint32_t seed = 7) {
    std::vector<uint8_t> out(size);
    XorShift next{seed};
    for (uint8_t& b : out) b = static_cast<uint8_t>(next() >> 24);
    return out;
}

inline std::vector<uint8_t> PictureLike(size_t width, size_t height) {
    std::vector<uint8_t> out;
    out.reserve(width * height * 4);
    for (size_t y = 0; y < height; ++y) {
        for (size_t x = 0; x < width; ++x) {
            out.push_back(static_cast<uint8_t>((x * 255) / width));
            out.push_back(static_cast<uint8_t>((y * 255) / height));
            out.push_back(static_cast<uint8_t>(((x / 16 + y / 16) & 1) ? 0xC0 : 0x40));
            out.push_back(0xFF);
        }
    }
    return out;
}

// Writes an archive's bytes below the folder and answers its narrow (ANSI) path for the readers.
inline std::string WriteArchive(const TempFolder& folder, const std::string& name,
                                const std::vector<uint8_t>& bytes) {
    const std::u16string path = folder.Win(platform::AnsiToUtf16(name));
    archive_tool::WriteFile(path, bytes);
    return platform::Utf16ToAnsi(path);
}

// Answers reports like the engine's archive filters (errors stop, notices go on) unless told
// otherwise, and keeps every code it saw.
struct ReportLog {
    std::vector<uint32_t> codes;
    bool goOnAlways = false;

    OrbErrorCallback Callback() {
        return [this](uint32_t code, const std::string&, OrbArchive*) {
            codes.push_back(code);
            if (goOnAlways) return 0;
            return OrbIsInformationalReport(code) ? 0 : 1;
        };
    }
    int Count(uint32_t code) const {
        int n = 0;
        for (uint32_t c : codes) n += c == code;
        return n;
    }
};

}  // namespace orb_test
