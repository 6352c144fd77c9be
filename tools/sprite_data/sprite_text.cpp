/*
 * Puts the low byte of each UTF-16 unit first, so "A" becomes FF FE 41 00; surrogate pairs pass
 * through unit by unit.
 */
#include "tools/sprite_data/sprite_text.h"

std::string Utf16LeWithBom(std::u16string_view text) {
    std::string bytes;
    bytes.reserve(2 + text.size() * 2);
    bytes.push_back(static_cast<char>(0xFF));
    bytes.push_back(static_cast<char>(0xFE));
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}
