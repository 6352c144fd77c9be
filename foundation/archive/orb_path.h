#pragma once
// Narrow (ANSI) path helpers of the archive library, aware of Shift-JIS double-byte characters, the
// library's base folder with its lock, and the processor test the cipher's generator records.

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

// A lock with the four operations the library uses (it is also a BasicLockable).
class OrbCriticalSection {
  public:
    void Initialize() {}
    void Delete() {}
    void Enter() { mutex_.lock(); }
    void Leave() { mutex_.unlock(); }
    void lock() { Enter(); }
    void unlock() { Leave(); }

  private:
    std::mutex mutex_;
};

bool OrbIsSjisLeadByte(uint8_t byte);
bool OrbIsSjisTrailByte(uint8_t byte);
// Index of the last byte `c` in the text (up to its first NUL), -1 when absent. A lead byte and the
// trail byte after it are stepped over together, so a backslash inside a double-byte character is
// never found.
int OrbFindLastChar(std::string_view text, char c);
// folder + name when the folder is empty or ends with '\' or ':', else folder + '\' + name.
std::string OrbJoinPath(std::string_view folder, std::string_view name);
// UNC paths and paths with a colon stay as they are; a leading '\' gets the base folder's drive
// part; other paths are joined to the base folder (empty unless set, so they stay relative).
std::string OrbAbsolutePath(std::string_view path);
void OrbSetBaseFolder(std::string folder);
// Whether a file or folder matches the path; a path ending in '\' is searched as "folder\*.*".
bool OrbPathExists(std::string_view path);
// CPUID leaf 1, EDX bit 23.
bool OrbHasMmx();
