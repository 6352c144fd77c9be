/*
 * Turns folders into entry lists for the archive writer, and drives an OrbArchive to list and
 * extract. Names and the archive path pass through the ANSI code page, and text from the disk that
 * does not survive the round trip is rejected rather than altered. List and Extract work on an
 * archive that OpenArchive has already opened and reach entries by index. Extract puts an entry
 * through the name check, size limit, unpacking and CRC before it creates a folder or file for it,
 * and carries on with the next entry after a failure.
 */
#include "tools/gca/archive_tool.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "foundation/archive/orb_crc32.h"
#include "foundation/archive/orb_gca_archive.h"
#include "foundation/archive/orb_gce_archive.h"
#include "platform/files/files.h"
#include "platform/text/codepage.h"
#include "platform/text/text.h"

namespace archive_tool {

namespace {

// Narrow ANSI text for a name, only when it converts back unchanged.
std::optional<std::string> ToAnsi(std::u16string_view text) {
    std::string narrow = platform::Utf16ToAnsi(text, 0);
    if (platform::AnsiToUtf16(narrow, 0) != text) return std::nullopt;
    return narrow;
}

// The prefix is empty or ends in '\', so it can be joined to a name directly. For Z:\in holding
// sub\a.txt, the nested call gets the folder Z:\in\sub and the prefix "sub\", and names the entry
// "sub\a.txt". A folder adds no entry of its own, so an empty one leaves no trace.
void CollectInto(std::u16string_view folder, const std::u16string& prefix,
                 std::vector<archive_writer::Entry>& out) {
    std::vector<platform::FindData> found = platform::FindAll(std::u16string(folder) + u"\\*.*");
    // The order of a directory listing is up to the file system; sorting makes the entry order
    // repeatable.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    for (const platform::FindData& item : found) {
        // Following "." would recurse into the same folder without end, and ".." would climb out
        // of it.
        if (item.name == u"." || item.name == u"..") continue;
        const std::u16string path = std::u16string(folder) + u"\\" + item.name;
        const std::u16string relative = prefix + item.name;
        if (item.attributes & platform::kAttributeDirectory) {
            CollectInto(path, relative + u"\\", out);
            continue;
        }
        const std::optional<std::string> name = ToAnsi(relative);
        if (!name) throw std::runtime_error("no ANSI form for the name " + platform::Utf16ToUtf8(relative));
        archive_writer::Entry entry;
        entry.name = *name;
        entry.time = item.lastWriteTime;
        if (!ReadFile(path, entry.data))
            throw std::runtime_error("cannot read " + platform::Utf16ToUtf8(path));
        out.push_back(std::move(entry));
    }
}

// An existing folder counts as success, because CreateFolders asks for the same folders again for
// each entry.
bool CreateFolder(const std::u16string& folder) {
    return platform::CreateDirectory(folder) || platform::LastError() == platform::kErrorAlreadyExists;
}

// The destination folder and the folders of the entry's path below it.
bool CreateFolders(std::u16string_view root, std::u16string_view relativeFile) {
    // For a\b\c.txt this makes the root, root\a and root\a\b, parents first; the part after the
    // last '\' is the file and is left alone. The root is made with a single call, so its own
    // parent must exist.
    if (!CreateFolder(std::u16string(root))) return false;
    size_t at = 0;
    for (;;) {
        const size_t cut = relativeFile.find(u'\\', at);
        if (cut == std::u16string_view::npos) return true;
        if (!CreateFolder(std::u16string(root) + u"\\" + std::u16string(relativeFile.substr(0, cut))))
            return false;
        at = cut + 1;
    }
}

std::string ErrorText(uint32_t code) {
    switch (code) {
        case kOrbReportBadHeader:
            return "damaged header";
        case kOrbReportNoPassword:
            return "the directory is enciphered and no password was given";
        case kOrbReportWrongPassword:
            return "wrong password";
        case kOrbReportDirectoryCrc:
            return "directory CRC mismatch";
        case kOrbReportTooLarge:
            return "entry of 4 GiB or more";
        case kOrbReportEntryCrc:
            return "entry CRC mismatch";
        default: {
            char text[32];
            std::snprintf(text, sizeof text, "report 0x%08X", code);
            return text;
        }
    }
}

}  // namespace

std::optional<std::u16string> SafeEntryPath(std::string_view entryName) {
    if (entryName.empty() || entryName.find('\0') != std::string_view::npos) return std::nullopt;
    // Converted before separators are looked for: in a double-byte code page the second byte of a
    // character can equal '\', and a search over the bytes would split that character.
    const std::u16string name = platform::AnsiToUtf16(entryName);
    if (platform::IsPathSeparator(name.front()) || platform::IsPathSeparator(name.back()))
        return std::nullopt;
    // A colon can name a drive or, on NTFS, another stream of a file.
    if (name.find(u':') != std::u16string::npos) return std::nullopt;
    std::u16string path;
    size_t start = 0;
    // Rebuilds the path from its components, dropping empty ones and joining with '\': "a//b"
    // gives "a", "" and "b", and so a\b. Once the last component is done, start is size + 1, which
    // ends the loop.
    while (start <= name.size()) {
        size_t end = start;
        while (end < name.size() && !platform::IsPathSeparator(name[end])) ++end;
        const std::u16string_view component(name.data() + start, end - start);
        if (component == u"..") return std::nullopt;
        if (!component.empty()) {
            if (!path.empty()) path += u'\\';
            path += component;
        }
        start = end + 1;
    }
    if (path.empty()) return std::nullopt;
    return path;
}

std::vector<archive_writer::Entry> CollectFolder(std::u16string_view folder) {
    std::vector<archive_writer::Entry> entries;
    CollectInto(folder, u"", entries);
    return entries;
}

// The vector is resized before the read, so after a false result its contents may be incomplete. A
// file that yields fewer bytes than its reported size counts as a failure.
bool ReadFile(std::u16string_view path, std::vector<uint8_t>& bytes) {
    platform::File file;
    if (!file.Open(path, platform::File::kRead | platform::File::kOpenExisting)) return false;
    const int64_t size = file.Size();
    if (size < 0) return false;
    bytes.assign(static_cast<size_t>(size), 0);
    return file.Read(bytes.data(), bytes.size()) == bytes.size();
}

// Replaces the contents of an existing file; a short write gives false.
bool WriteFile(std::u16string_view path, const std::vector<uint8_t>& bytes) {
    platform::File file;
    if (!file.Open(path, platform::File::kWrite | platform::File::kCreateAlways)) return false;
    return file.Write(bytes.data(), bytes.size()) == bytes.size();
}

// Each null return sets the error text first. The password, buffers, callback and path are all in
// place before Open, which needs them while it reads the directory.
std::unique_ptr<OrbArchive> OpenArchive(std::u16string_view path, const std::string& password,
                                        std::string& error) {
    const std::optional<std::string> narrowPath = ToAnsi(path);
    if (!narrowPath) {
        error = "the archive path has no ANSI form";
        return nullptr;
    }
    uint8_t magic[3] = {};
    {
        // The block limits the life of this handle, so it is gone before the reader opens the same
        // path.
        platform::File file;
        if (!file.Open(path, platform::File::kRead | platform::File::kOpenExisting) ||
            file.Read(magic, 3) != 3) {
            error = "cannot read the archive";
            return nullptr;
        }
    }
    std::unique_ptr<OrbArchive> archive;
    if (magic[0] == 'G' && magic[1] == 'C' && magic[2] == 'A') {
        auto gca = std::make_unique<OrbGcaArchive>();
        // Set for an empty password too, since that selects the default key text.
        gca->SetPasswordGiven(true);
        gca->SetPassword(password);
        archive = std::move(gca);
    } else if (magic[0] == 'G' && magic[1] == 'C' && magic[2] == 'E') {
        archive = std::make_unique<OrbGceArchive>();
    } else {
        error = "not a GCA or GCE archive";
        return nullptr;
    }
    if (!archive->AllocateBuffers()) {
        error = "out of memory";
        return nullptr;
    }
    // Stays 0 until a report that is not informational arrives, so 0 later means that no such
    // report explains the failure. The callback returns 0 to go on and 1 to stop.
    uint32_t lastReport = 0;
    archive->SetErrorCallback([&lastReport](uint32_t code, const std::string&, OrbArchive*) {
        if (OrbIsInformationalReport(code)) return 0;
        lastReport = code;
        return 1;
    });
    archive->SetPath(*narrowPath);
    if (!archive->Open()) {
        // The most specific cause wins: a report first, then the reader's own error code, then a
        // plain failure to open.
        error = lastReport != 0                 ? ErrorText(lastReport)
                : archive->LastErrorCode() != 0 ? "damaged archive"
                                                : "cannot open the archive";
        return nullptr;
    }
    // The earlier callback holds a reference to the local lastReport, and the archive outlives
    // this function. It has to be replaced before the return, or a report during extraction would
    // write to a dead variable.
    archive->SetErrorCallback([](uint32_t code, const std::string&, OrbArchive*) {
        return OrbIsInformationalReport(code) ? 0 : 1;
    });
    return archive;
}

std::string FormatFileTime(uint64_t fileTime) {
    int64_t seconds = platform::FileTimeToUnixSeconds(fileTime);
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    // Division truncates toward zero, so times before 1970 need a borrow: -1 second gives day 0
    // and rest -1, which become day -1 and 86399, that is 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Civil date from days since 1970-01-01 (proleptic Gregorian calendar).
    days += 719468;
    // The shift by 719468 counts days from 0000-03-01, so years start in March and a leap day
    // falls at their end. An era is 400 years, or 146097 days; subtracting 146096 first makes the
    // division round down for negative days. For 1970-01-01, era is 4, dayOfEra 135080, yearOfEra
    // 369 and dayOfYear 306.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months count from March as 0, and each five from there span 153 days. Day 306 gives mp 10,
    // so day 1 of month 1; January and February belong to the next calendar year, hence 369 + 1600
    // + 1 = 1970.
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld",
                  static_cast<long long>(year), static_cast<long long>(month), static_cast<long long>(day),
                  static_cast<long long>(rest / 3600), static_cast<long long>(rest / 60 % 60),
                  static_cast<long long>(rest % 60));
    return text;
}

void List(OrbArchive& archive, std::ostream& out) {
    const int32_t count = archive.GetCount();
    for (int32_t i = 0; i < count; ++i) {
        char line[128];
        std::snprintf(line, sizeof line, "%5d %12llu %12llu %08X %s  ", static_cast<int>(i),
                      static_cast<unsigned long long>(archive.GetSize(i)),
                      static_cast<unsigned long long>(archive.GetPackedSize(i)), archive.GetCrc(i),
                      FormatFileTime(archive.GetTime(i)).c_str());
        // The name is written outside the fixed buffer because its length has no bound here.
        out << line << platform::Utf16ToUtf8(platform::AnsiToUtf16(archive.GetName(i))) << '\n';
    }
}

int Extract(OrbArchive& archive, std::u16string_view folder, const std::vector<std::string>& names,
            std::ostream& log) {
    int failures = 0;
    const int32_t count = archive.GetCount();
    // With no names given, every entry starts out wanted; otherwise only the matches below are.
    std::vector<bool> wanted(static_cast<size_t>(count), names.empty());
    for (const std::string& name : names) {
        bool found = false;
        // The loop does not stop at the first match, so entries that share a name are all
        // extracted, and the later one replaces the earlier on disk. The comparison is exact,
        // including case and the kind of separator.
        for (int32_t i = 0; i < count; ++i) {
            if (archive.GetName(i) != name) continue;
            wanted[static_cast<size_t>(i)] = true;
            found = true;
        }
        if (!found) {
            log << "not in the archive: " << name << '\n';
            ++failures;
        }
    }
    OrbCrc32 crc;
    for (int32_t i = 0; i < count; ++i) {
        if (!wanted[static_cast<size_t>(i)]) continue;
        const std::string name = archive.GetName(i);
        const std::string shown = platform::Utf16ToUtf8(platform::AnsiToUtf16(name));
        const std::optional<std::u16string> relative = SafeEntryPath(name);
        if (!relative) {
            log << "refused (unsafe name): " << shown << '\n';
            ++failures;
            continue;
        }
        const uint64_t size = archive.GetSize(i);
        // Checked before the vector is sized, so an oversized entry costs no memory and the size
        // still fits a 32-bit size_t.
        if (size >= (1ull << 32)) {
            log << "too large: " << shown << '\n';
            ++failures;
            continue;
        }
        std::vector<uint8_t> data(static_cast<size_t>(size));
        if (!archive.ExtractToMemory(i, data.data())) {
            log << "damaged: " << shown << '\n';
            ++failures;
            continue;
        }
        const uint32_t listed = archive.GetCrc(i);
        // A listed CRC of 0 is taken as none to compare, so unpacking alone decides for such an
        // entry.
        if (listed != 0 && crc.Compute(data.data(), data.size()) != listed) {
            log << "CRC mismatch: " << shown << '\n';
            ++failures;
            continue;
        }
        const std::u16string path = std::u16string(folder) + u"\\" + *relative;
        // The folders must exist before the file is created; if they cannot be made, the write is
        // not tried.
        if (!CreateFolders(folder, *relative) || !WriteFile(path, data)) {
            log << "cannot write: " << platform::Utf16ToUtf8(path) << '\n';
            ++failures;
        }
    }
    return failures;
}

// Each options object is changed step by step between writes, so a setting stays in force for the
// later archives built from it until it is changed.
std::vector<std::pair<std::string, std::vector<uint8_t>>> SeedArchives() {
    using namespace archive_writer;
    std::vector<Entry> entries;
    std::string text;
    for (int i = 0; i < 12; ++i) text += "The seed archive repeats a line of text so that matches appear. ";
    entries.push_back(
        {"data\\text.txt", std::vector<uint8_t>(text.begin(), text.end()), 0x01D0000000000000ull, 1});
    // Covers an entry without data and with a time of 0.
    entries.push_back({"empty.bin", {}, 0, 0});
    std::vector<uint8_t> picture;
    for (int y = 0; y < 24; ++y) {
        // Masking the low four bits makes short runs: in row 0, x = 0 to 2 give 0 and x = 3 and 4
        // give 16.
        for (int x = 0; x < 24; ++x) picture.push_back(static_cast<uint8_t>((x * 7 + y * 3) & 0xF0));
    }
    // In code page 932 the bytes 95 5C form one character whose second byte equals '\', so this
    // name checks that paths are split by character.
    entries.push_back({"bg\\\x95\x5C.png", picture, 0x01D1000000000000ull, 2});

    Packing gcf1{true, GcfKind::Gcf1, {}, true, 300};
    Packing gcf2 = gcf1;
    gcf2.kind = GcfKind::Gcf2;
    gcf2.model.symbolContextMode = 2;
    gcf2.model.symbolContextShift = 4;
    gcf2.model.runContextWeight = 2;
    gcf2.model.runContextShift = 5;
    gcf2.model.xorStep = true;

    std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
    GcaOptions a;
    seeds.emplace_back("gca0_plain.gca", WriteGca(entries, a));
    a.entries = gcf1;
    a.directory = gcf1;
    a.encipherEntries = a.encipherDirectory = true;
    seeds.emplace_back("gca0_gcf1_cipher.gca", WriteGca(entries, a));
    GcaOptions b;
    b.version = 1;
    b.extendedRecord = true;
    b.entries = gcf2;
    seeds.emplace_back("gca1_gcf2.gca", WriteGca(entries, b));
    b.encipherEntries = b.encipherDirectory = true;
    b.longNames = true;
    seeds.emplace_back("gca1_gcf2_cipher.gca", WriteGca(entries, b));
    GcaOptions c;
    c.version = 3;
    c.extendedRecord = true;
    c.solid = true;
    c.entries = gcf1;
    c.directory = gcf2;
    c.encipherEntries = c.encipherDirectory = true;
    seeds.emplace_back("gca3_solid_cipher.gca", WriteGca(entries, c));
    c.solid = false;
    c.encipherEntries = c.encipherDirectory = false;
    seeds.emplace_back("gca3_separate.gca", WriteGca(entries, c));

    GceOptions e;
    seeds.emplace_back("gce0_plain.gce", WriteGce(entries, e));
    e.extendedRecord = true;
    e.entries = Packing{true, GcfKind::Gcf0, {}, true, 200};
    e.directory = e.entries;
    seeds.emplace_back("gce0_lzp.gce", WriteGce(entries, e));
    e.version = 3;
    seeds.emplace_back("gce3_lzp.gce", WriteGce(entries, e));
    // Only the entries lose this flag; e.directory is a copy made earlier and keeps it set.
    e.entries.lzp = false;
    e.version = 1;
    seeds.emplace_back("gce1_layout1.gce", WriteGce(entries, e));
    return seeds;
}

}  // namespace archive_tool
