/*
 * Resolves paths below the demo's root, writes whole files there and keeps the first failed path
 * for the final message; a separate helper encodes text files.
 */
#include "tools/mkdemo/demo_files.h"

#include <fstream>

namespace mkdemo {

std::filesystem::path TDemoFolder::PathOf(std::string_view relative) {
    const std::filesystem::path path = root_ / std::filesystem::path(std::string(relative));
    // The error is dropped here; a folder that cannot be made shows when the file fails to open.
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    return path;
}

bool TDemoFolder::Write(std::string_view relative, const std::string& bytes) {
    std::ofstream out(PathOf(relative), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes buffered bytes, so a late write error still reaches the test below.
    out.close();
    return out ? true : Fail(relative);
}

bool TDemoFolder::Fail(std::string_view relative) {
    // Later failures leave the first path in place.
    if (failed_.empty()) failed_ = (root_ / std::filesystem::path(std::string(relative))).string();
    return false;
}

std::string Utf16File(std::u16string_view text) {
    std::string bytes = "\xFF\xFE";
    auto put = [&bytes](char16_t unit) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    };
    for (char16_t unit : text) {
        if (unit == u'\n') put(u'\r');
        put(unit);
    }
    return bytes;
}

}  // namespace mkdemo
