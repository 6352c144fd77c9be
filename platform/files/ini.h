#pragma once
// Settings files with the private-profile rules the engine relies on (GetPrivateProfileStringW and
// friends), on plain files named the Windows way:
//   - section and key names compare without regard to case; blanks around names and values are
//     trimmed; a value wrapped in matching single or double quotes is read without them;
//   - a missing file, section or key gives the default (its trailing blanks trimmed);
//   - the first of duplicate sections or keys is the one read and written;
//   - comments (';') and lines that are neither sections nor keys are kept when the file is written;
//     a new key goes after the last key of its section, a new section at the end of the file;
//   - lines end in CR LF when written; LF, CR LF and CR are read.
// Encodings: a file is read as UTF-16 when it starts with a byte-order mark (either order), as UTF-8
// when it starts with the UTF-8 mark or is valid UTF-8 holding non-ASCII text, else in the ANSI code
// page. A new file is written as UTF-16LE with a byte-order mark; an existing file keeps its encoding,
// except that an ANSI file is turned into UTF-16LE when a text would not survive the ANSI code page.
// Every write replaces the file atomically (a temporary file in the same folder, then a rename) and
// keeps the file's permission bits. A write that would change nothing leaves the file untouched.
// An existing file is never replaced when it is read-only (no write bit at all, as Windows' read-only
// attribute), when this user may not write it, or when it would not read back as it is written
// (text that does not survive its own encoding, or a NUL): rewriting such a file would lose what it
// holds. LastProfileWriteFailure says why a write did not happen.
// A name without a folder part (e.g. "win.ini") lies in the profile folder (see SetProfileFolder).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// GetPrivateProfileStringW with a key: the value, or the default.
std::u16string GetProfileString(std::u16string_view file, std::u16string_view section,
                                std::u16string_view key, std::u16string_view defaultValue);
// The buffer form: at most size - 1 units and a NUL; returns the units stored (0 for size 0).
size_t GetProfileString(std::u16string_view file, std::u16string_view section, std::u16string_view key,
                        std::u16string_view defaultValue, char16_t* buffer, size_t size);
// The key names of a section (GetPrivateProfileStringW with no key), in file order.
std::vector<std::u16string> GetProfileKeys(std::u16string_view file, std::u16string_view section);
// The section names of a file (GetPrivateProfileStringW with no section), in file order.
std::vector<std::u16string> GetProfileSections(std::u16string_view file);

// WritePrivateProfileStringW: sets the key; no value deletes the key. False (last error set) when
// the file cannot be written; the file is left as it was then.
bool WriteProfileString(std::u16string_view file, std::u16string_view section, std::u16string_view key,
                        std::optional<std::u16string_view> value);
// WritePrivateProfileStringW with no key: removes the whole section.
bool DeleteProfileSection(std::u16string_view file, std::u16string_view section);
// WritePrivateProfileStructW: the bytes as upper-case hexadecimal pairs followed by a checksum pair
// (the sum of the bytes modulo 256).
bool WriteProfileStruct(std::u16string_view file, std::u16string_view section, std::u16string_view key,
                        const void* data, size_t size);
// GetPrivateProfileStructW: true when the key holds exactly size bytes with a matching checksum.
bool GetProfileStruct(std::u16string_view file, std::u16string_view section, std::u16string_view key,
                      void* data, size_t size);

// Why the last WriteProfileString, DeleteProfileSection or WriteProfileStruct of the calling thread
// wrote nothing (None after a success).
enum class ProfileWriteFailure {
    None,
    ReadOnly,           // the file is read-only: not replaced
    FileNotWritable,    // this user may not write the file: not replaced
    WouldLoseData,      // the file would not read back as it is written: left as it is
    Unreadable,         // the file exists but cannot be read
    TooLarge,           // the file is far larger than any settings file: left as it is
    FolderNotWritable,  // the new file cannot be made in the file's folder
    DiskFull,           // the new file could not be written: the disk is full
    WriteFailed,        // writing the new file or putting it in place failed otherwise
};
ProfileWriteFailure LastProfileWriteFailure();
// A short English phrase for a message, e.g. "the file is read-only"; empty for None.
std::u16string DescribeProfileWriteFailure(ProfileWriteFailure failure);

// The folder (Windows form) where names without a folder part are kept. The default is the user's
// configuration folder ($XDG_CONFIG_HOME or ~/.config, then "tessaly"), created on first write.
std::u16string ProfileFolder();
// Empty restores the default.
void SetProfileFolder(std::u16string folder);

// The parser and writer on bytes, for tests and the fuzz harness: reads a file image and answers
// what GetProfileString would.
std::optional<std::u16string> LookupProfileValue(std::string_view fileBytes, std::u16string_view section,
                                                 std::u16string_view key);
// The file image after WriteProfileString (the image itself when nothing changes). The checks of
// files that are not replaced (read-only, lossy) are not made here.
std::string UpdateProfileImage(std::string_view fileBytes, std::u16string_view section,
                               std::u16string_view key, std::optional<std::u16string_view> value);

}  // namespace platform
