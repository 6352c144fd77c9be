#pragma once
// The pack/list/extract operations of the tessaly_gca command, over the platform file layer. Paths
// are in Windows form (Z:\...); archive entry names are narrow text in the ANSI code page.

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/archive/orb_archive.h"
#include "tools/gca/archive_writer.h"

namespace archive_tool {

// The relative path an entry may be extracted to, with '\' between components; nothing for a name
// that is empty, absolute (leading '\' or '/'), names a drive (any ':'), has a '..' component or a
// NUL byte, or ends with a separator.
std::optional<std::u16string> SafeEntryPath(std::string_view entryName);

// Every file below a folder (sorted by name, sub-folders included), named relative to it.
// Throws std::runtime_error when a file cannot be read or a name has no ANSI form.
std::vector<archive_writer::Entry> CollectFolder(std::u16string_view folder);

// Reads or writes a whole file; false on failure.
bool ReadFile(std::u16string_view path, std::vector<uint8_t>& bytes);
bool WriteFile(std::u16string_view path, const std::vector<uint8_t>& bytes);

// A reader for the archive, chosen by its first bytes ("GCA..." or "GCE..."), opened; nothing when
// it is neither or does not open. GCA archives are opened with the password (empty: the default
// key text). Errors stop the reader; notices go on.
std::unique_ptr<OrbArchive> OpenArchive(std::u16string_view path, const std::string& password,
                                        std::string& error);

// One line per entry: index, size, stored size, CRC, UTC time, name (as UTF-8).
void List(OrbArchive& archive, std::ostream& out);

// Extracts the entries (all when `names` is empty) below the folder. Unsafe names are refused and
// counted as failures; an entry whose listed CRC is not 0 must match its extracted bytes. Returns
// the number of failures.
int Extract(OrbArchive& archive, std::u16string_view folder, const std::vector<std::string>& names,
            std::ostream& log);

// FILETIME as "YYYY-MM-DD hh:mm:ss" (UTC).
std::string FormatFileTime(uint64_t fileTime);

// Small archives of every container kind, for the fuzzer's seed corpus: (file name, bytes).
std::vector<std::pair<std::string, std::vector<uint8_t>>> SeedArchives();

}  // namespace archive_tool
