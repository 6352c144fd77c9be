/*
 * Scans and joins narrow paths with Shift-JIS pairs kept whole, and resolves relative ones against
 * a single process-wide base folder. OrbFindLastChar makes the separator tests for joining, for
 * taking the drive part and for spotting a trailing backslash. OrbPathExists resolves its path
 * first and converts it to UTF-16 only for the search.
 */
#include "foundation/archive/orb_path.h"

#include "foundation/core/cpu_features.h"
#include "platform/files/files.h"
#include "platform/text/codepage.h"

namespace {

OrbCriticalSection& BaseFolderLock() {
    static OrbCriticalSection lock;
    return lock;
}

std::string& BaseFolder() {
    static std::string folder;
    return folder;
}

}  // namespace

bool OrbIsSjisLeadByte(uint8_t byte) {
    return platform::IsSjisLeadByte(byte);
}
bool OrbIsSjisTrailByte(uint8_t byte) {
    return platform::IsSjisTrailByte(byte);
}

int OrbFindLastChar(std::string_view text, char c) {
    int found = -1;
    for (size_t i = 0; i < text.size() && text[i] != '\0'; ++i) {
        const uint8_t byte = static_cast<uint8_t>(text[i]);
        // A lead byte at the end of the text, or one without a valid trail byte after it, is
        // compared as a single byte.
        if (OrbIsSjisLeadByte(byte) && i + 1 < text.size() &&
            OrbIsSjisTrailByte(static_cast<uint8_t>(text[i + 1]))) {
            ++i;
            continue;
        }
        if (text[i] == c) found = static_cast<int>(i);
    }
    return found;
}

std::string OrbJoinPath(std::string_view folder, std::string_view name) {
    std::string joined(folder);
    const int backslash = OrbFindLastChar(folder, '\\');
    const int colon = OrbFindLastChar(folder, ':');
    const int last = static_cast<int>(folder.size()) - 1;
    if (!folder.empty() && backslash != last && colon != last) joined += '\\';
    joined += name;
    return joined;
}

void OrbSetBaseFolder(std::string folder) {
    std::lock_guard<OrbCriticalSection> guard(BaseFolderLock());
    BaseFolder() = std::move(folder);
}

std::string OrbAbsolutePath(std::string_view path) {
    std::string base;
    {
        std::lock_guard<OrbCriticalSection> guard(BaseFolderLock());
        base = BaseFolder();
    }
    // A plain search is enough for the colon, since 0x3A is below the range of Shift-JIS trail
    // bytes.
    if (path.starts_with("\\\\") || path.find(':') != std::string_view::npos) return std::string(path);
    if (path.starts_with('\\')) {
        // With base "D:\data" the colon is at 1 and the prefix is "D:"; without a colon, -1 + 1
        // gives an empty prefix.
        const int colon = OrbFindLastChar(base, ':');
        return base.substr(0, static_cast<size_t>(colon + 1)) + std::string(path);
    }
    return OrbJoinPath(base, path);
}

bool OrbPathExists(std::string_view path) {
    std::string absolute = OrbAbsolutePath(path);
    // For an empty path both sides would be -1, and the search would turn into "*.*"; hence the
    // emptiness test.
    if (!absolute.empty() && OrbFindLastChar(absolute, '\\') == static_cast<int>(absolute.size()) - 1) {
        absolute = OrbJoinPath(absolute, "*.*");
    }
    platform::FindData found;
    return platform::FindFirst(platform::AnsiToUtf16(absolute), found);
}

bool OrbHasMmx() {
    return cpu::HasMmx();
}
