/*
 * Gives the test plug-ins their byte-level helpers: little-endian loads and stores, answers to
 * information requests, and input from host files, memory or a descriptor. The reading helpers
 * report failure as false, which a plug-in turns into its own error code. Results leave as
 * malloc'ed copies, independent of the vectors they were built in.
 */
#pragma once
// Small helpers shared by the test plug-ins (they link nothing of the engine).

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#define TESSALY_PLUGIN_IMPLEMENTATION
#include "foundation/pictures/plugin_filter_abi.h"

namespace test_plugin {

// Each byte is widened before its shift; as a promoted int, a top byte of 0x80 or more would run
// into the sign bit.
inline uint32_t Load32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void Store32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void Store16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

inline int32_t CopyInfo(int32_t info, const char16_t* const texts[4], char16_t* buffer, int32_t length) {
    if (info < 0 || info > 3 || !buffer || length <= 0) return 0;
    int32_t i = 0;
    // One place is kept for the closing zero, so a long text is cut: length 5 takes four
    // characters.
    for (; i < length - 1 && texts[info][i]; ++i) buffer[i] = texts[info][i];
    buffer[i] = 0;
    return info;
}

// Host paths arrive as UTF-16; the tests only use ASCII and UTF-8-clean names.
inline std::string ToUtf8(const char16_t* text) {
    std::string out;
    for (; text && *text; ++text) {
        char16_t c = *text;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // Two-byte form: 0xE9 becomes C3 A9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The bytes of a host file from `offset` on; false when it cannot be read.
inline bool ReadFile(const char16_t* path, int64_t offset, std::vector<uint8_t>& out) {
    FILE* f = std::fopen(ToUtf8(path).c_str(), "rb");
    if (!f) return false;
    out.clear();
    // An offset of zero or less reads from the start.
    if (offset > 0 && std::fseek(f, static_cast<long>(offset), SEEK_SET) != 0) {
        std::fclose(f);
        return false;
    }
    uint8_t chunk[4096];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.insert(out.end(), chunk, chunk + got);
    std::fclose(f);
    return true;
}

// The first `count` bytes the source offers: from memory, or read from the descriptor.
inline bool SourceBytes(const TessalyPluginSource* source, uint8_t* out, uint32_t count) {
    if (!source) return false;
    if (source->kind == TESSALY_SOURCE_MEMORY) {
        if (!source->bytes || source->length < count) return false;
        std::memcpy(out, source->bytes, count);
        return true;
    }
    if (source->kind != TESSALY_SOURCE_FILE_DESCRIPTOR) return false;
    // A short read counts as failure, though it has moved the descriptor's position.
    return ::read(source->fd, out, count) == static_cast<ssize_t>(count);
}

// The copy must be released with free. Empty input still allocates one byte, because malloc(0) may
// return null and look like a failure; the size stays 0.
inline bool HandOut(const std::vector<uint8_t>& bytes, TessalyPluginBlock* block) {
    block->data = std::malloc(bytes.empty() ? 1 : bytes.size());
    if (!block->data) return false;
    if (!bytes.empty()) std::memcpy(block->data, bytes.data(), bytes.size());
    block->size = static_cast<uint32_t>(bytes.size());
    return true;
}

}  // namespace test_plugin
