#pragma once
// The file layer of the platform. The engine names files the Windows way (`data\main.q8`,
// `Z:\opt\game\save\save01.sav`, `\x.png`); this layer translates those names to host paths:
//   - `Z:` is the host root; other drive letters are unmapped (not found) unless a drive root is set;
//   - `\` and `/` both separate components; a name without a drive or leading separator is relative
//     to the process working directory; a leading single separator means the root of the current drive;
//     `.` and `..` are resolved by text, never above the root;
//   - UNC names (`\\server\share`) are never found;
//   - each component is matched exactly first, then without regard to case (ASCII, Latin-1,
//     Latin Extended-A, Greek, Cyrillic and full-width Latin letters) against the directory listing;
//     a component that does not exist keeps the case it was given, so creating a file keeps its name;
//   - names are stored as UTF-8 on disk.
// Results follow the Win32 file functions the engine was written against: booleans plus a last-error
// value (Win32 error numbers, see kError*), attributes with the Win32 bits.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// ---- error numbers (the values of the Win32 last-error codes the engine may look at) ----
constexpr uint32_t kErrorSuccess = 0;
constexpr uint32_t kErrorFileNotFound = 2;
constexpr uint32_t kErrorPathNotFound = 3;
constexpr uint32_t kErrorAccessDenied = 5;
constexpr uint32_t kErrorInvalidHandle = 6;
constexpr uint32_t kErrorNotEnoughMemory = 8;
constexpr uint32_t kErrorWriteFault = 29;
constexpr uint32_t kErrorReadFault = 30;
constexpr uint32_t kErrorFileExists = 80;
constexpr uint32_t kErrorInvalidParameter = 87;
constexpr uint32_t kErrorDiskFull = 112;
constexpr uint32_t kErrorNegativeSeek = 131;
constexpr uint32_t kErrorDirNotEmpty = 145;
constexpr uint32_t kErrorAlreadyExists = 183;

// The last error set by a function of this layer on the calling thread (GetLastError).
uint32_t LastError();
void SetLastError(uint32_t error);

// ---- attributes ----
constexpr uint32_t kAttributeReadOnly = 0x01;
constexpr uint32_t kAttributeHidden = 0x02;
constexpr uint32_t kAttributeDirectory = 0x10;
constexpr uint32_t kAttributeArchive = 0x20;
constexpr uint32_t kAttributeNormal = 0x80;
constexpr uint32_t kAttributeTemporary = 0x100;
constexpr uint32_t kInvalidAttributes = 0xFFFFFFFFu;

// ---- path translation ----

// Whether a unit separates path components: `\` and `/` both do.
inline bool IsPathSeparator(char16_t unit) {
    return unit == u'\\' || unit == u'/';
}

// The host path for a Windows-form name: existing components in their case on disk, the rest as
// given. Nothing for an empty name, a UNC name or an unmapped drive (last error: path not found).
std::optional<std::string> ToHostPath(std::u16string_view path);
// The Windows form of a host path: `Z:\` followed by the absolute host path with backslashes
// (relative host paths are taken from the working directory first).
std::u16string FromHostPath(std::string_view hostPath);
// Maps a drive letter to a host folder ("" removes the mapping; `Z:` is `/` unless set otherwise).
void SetDriveRoot(char16_t letter, std::string hostRoot);
// The process working directory in Windows form (no trailing backslash except for a root).
std::u16string CurrentDirectory();

// Folding used for names that differ only in case (one UTF-16 unit to its upper-case form).
char16_t FoldNameUnit(char16_t unit);
// Whether two names are equal without regard to case, by FoldNameUnit.
bool NamesEqualIgnoringCase(std::u16string_view a, std::u16string_view b);

// The program file in Windows form (from /proc/self/exe), e.g. `Z:\opt\tessaly\tessaly`.
std::u16string ModulePath();
// Replaces the reported program file (tests, headless runs); empty restores the real one.
void SetModulePath(std::u16string path);

// ---- whole-file operations ----

// GetFileAttributesW: kAttributeDirectory for folders, kAttributeArchive for files, plus
// kAttributeReadOnly when nobody may write it; kInvalidAttributes when it does not exist.
uint32_t GetAttributes(std::u16string_view path);
// DeleteFileW: removes a file (not a folder). False with the last error on failure.
bool DeleteFile(std::u16string_view path);
// CreateDirectoryW: one folder whose parent must exist. False with kErrorAlreadyExists when the
// name exists, kErrorPathNotFound when the parent is missing.
bool CreateDirectory(std::u16string_view path);
// RemoveDirectoryW: an empty folder.
bool RemoveDirectory(std::u16string_view path);
// MoveFileExW with replace: renames a file, replacing an existing target.
bool MoveFile(std::u16string_view from, std::u16string_view to);

// ---- finding files ----

// Times are Win32 FILETIME values: 100-nanosecond steps since 1601-01-01 UTC.
constexpr uint64_t kFileTimeUnixEpoch = 116444736000000000ull;
inline int64_t FileTimeToUnixSeconds(uint64_t fileTime) {
    return static_cast<int64_t>(fileTime / 10000000ull) -
           static_cast<int64_t>(kFileTimeUnixEpoch / 10000000ull);
}
inline uint64_t UnixSecondsToFileTime(int64_t seconds) {
    return static_cast<uint64_t>(seconds) * 10000000ull + kFileTimeUnixEpoch;
}

// What FindFirstFileW reports of one entry.
struct FindData {
    uint32_t attributes = 0;
    uint64_t creationTime = 0;  // birth time when the file system knows it, else the last-write time
    uint64_t lastAccessTime = 0;
    uint64_t lastWriteTime = 0;
    uint64_t size = 0;
    std::u16string name;       // the name on disk
    std::u16string shortName;  // 8.3 names do not exist here: always empty
};

// FindFirstFileW + FindClose: the first entry matching the name. The last component may hold the
// wildcards `*` and `?` (matched without regard to case; `*.*` matches every name, and a folder
// listed by pattern starts with `.` and `..` unless it is a drive root). False when nothing matches.
bool FindFirst(std::u16string_view pattern, FindData& data);
// Every entry matching the pattern, in the order FindFirst/FindNext would give them.
std::vector<FindData> FindAll(std::u16string_view pattern);

// ---- open files ----

enum class SeekOrigin { Begin = 0, Current = 1, End = 2 };

// CreateFileW/ReadFile/WriteFile/SetFilePointer/GetFileSize/CloseHandle over one host file.
class File {
  public:
    // Access: the low four bits of a stream's open mode.
    static constexpr uint32_t kRead = 0x0;
    static constexpr uint32_t kWrite = 0x1;
    static constexpr uint32_t kReadWrite = 0x2;
    // Creation: the next four bits.
    static constexpr uint32_t kOpenExisting = 0x00;
    static constexpr uint32_t kCreateNew = 0x10;
    static constexpr uint32_t kOpenAlways = 0x20;
    static constexpr uint32_t kCreateAlways = 0x30;

    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens with a mode word (access | creation). A mode outside those values fails with
    // kErrorInvalidParameter without touching the disk. Opening a folder fails (access denied).
    // A file that is open is closed first.
    bool Open(std::u16string_view path, uint32_t mode);
    bool IsOpen() const { return fd_ >= 0; }
    void Close();

    // Bytes read (fewer at the end of the file; 0 with the last error set on a failure). A handle
    // opened for reading only reads ahead: small reads (a parser's two bytes at a time) are served
    // from one larger read instead of one system call each. What it read ahead is not read again,
    // so a change another handle makes inside that stretch shows only after a Seek.
    size_t Read(void* buffer, size_t count);
    // Bytes written (fewer only on a failure, with the last error set).
    size_t Write(const void* buffer, size_t count);
    // SetFilePointerEx: a position before the start fails with kErrorNegativeSeek and leaves the
    // position; a position past the end is allowed (a later write extends the file).
    bool Seek(int64_t offset, SeekOrigin origin, int64_t* newPosition = nullptr);
    int64_t Tell() const;
    // The current size of the file (GetFileSize); -1 when closed.
    int64_t Size() const;
    // FlushFileBuffers: the written data reach the disk.
    bool Flush();
    // The Win32 error of the last failed operation on this object.
    uint32_t LastError() const { return lastError_; }
    // The host path that was opened.
    const std::string& HostPath() const { return hostPath_; }

  private:
    bool Fail(uint32_t error);
    size_t ReadThrough(uint8_t* bytes, size_t count);
    size_t Buffered() const { return aheadEnd_ - aheadPos_; }
    void DropAhead();

    // Reads smaller than this go through the read-ahead buffer.
    static constexpr size_t kAheadBytes = 16 * 1024;

    int fd_ = -1;
    bool writable_ = false;
    uint32_t lastError_ = 0;
    std::string hostPath_;
    // Read-ahead of a read-only handle: bytes [aheadPos_, aheadEnd_) of `ahead_` come next; the
    // descriptor's own position stands at their end.
    std::unique_ptr<uint8_t[]> ahead_;
    size_t aheadPos_ = 0;
    size_t aheadEnd_ = 0;
    // The size of a regular file when it was opened (-1 for anything else) and the descriptor's own
    // position, which let a short read at that size end the reading without a read that answers 0.
    int64_t endAtOpen_ = -1;
    int64_t position_ = 0;
};

// ---- test seams ----

// Makes creating files for writing, or writing to them, fail, for names whose Windows form
// contains `match` without regard to case (empty: every name). Used to test the error paths of
// savers (e.g. a thumbnail that cannot be created).
struct FileFaults {
    bool failCreate = false;  // File::Open with write access fails with kErrorAccessDenied
    bool failWrite = false;   // File::Write writes nothing and fails with kErrorDiskFull
    std::u16string match;
};
void SetFileFaults(const FileFaults& faults);
void ClearFileFaults();

}  // namespace platform
