#pragma once
// The bytes of a UTF-16LE text file, as the engine's text formats (settings files, SPD files,
// animation scripts) are stored: the byte-order mark FF FE, then each unit low byte first. Header-only,
// for the tests and the fixture builders.

#include <string>
#include <string_view>

inline std::string Utf16LeBytes(std::u16string_view text, bool mark = true) {
    std::string bytes;
    bytes.reserve((mark ? 2 : 0) + text.size() * 2);
    if (mark) bytes.append("\xFF\xFE", 2);
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}
