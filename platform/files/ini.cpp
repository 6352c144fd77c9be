/*
 * Reads and edits INI-style settings files: `[section]` headers with `key=value` lines. A read
 * loads the whole file through ReadImage, turns it into a Document of text lines with Decode, and
 * searches those lines; nothing is cached between calls. A change goes through Update, which edits
 * the lines, encodes them again in the file's own encoding where that can hold the text, checks
 * that the old file may be replaced, and hands the bytes to WriteImage. Names without a folder
 * part live in the profile folder, shared by all threads behind a mutex, while the reason for a
 * refused write is kept per thread.
 */
#include "platform/files/ini.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/files/files.h"
#include "platform/text/codepage.h"
#include "platform/text/text.h"

namespace platform {
namespace {

// Settings files are small; anything larger is not one of ours and is left alone.
constexpr size_t kMaxProfileBytes = 64u << 20;
// ERROR_INVALID_DATA: what a refused rewrite of a file that would lose data reports.
constexpr uint32_t kErrorInvalidData = 13;

// Chosen by DecodeText from the byte-order mark, or from the content when there is none, and kept
// so that a rewrite uses the same form.
enum class Encoding { Utf16LE, Utf16BE, Utf8Bom, Utf8, Ansi };

// Lines are held without their line ends. Comments, blank lines and unknown text stay in place as
// lines, so an edit leaves them alone. The default encoding is what a new file gets: UTF-16LE with
// a mark.
struct Document {
    Encoding encoding = Encoding::Utf16LE;
    std::vector<std::u16string> lines;
};

// ---- decoding ----

bool IsValidUtf8WithNonAscii(std::string_view bytes) {
    // Stays false for plain ASCII, which DecodeText then treats as ANSI text.
    bool nonAscii = false;
    for (size_t i = 0; i < bytes.size();) {
        auto b = static_cast<uint8_t>(bytes[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        nonAscii = true;
        // The high bits of the lead byte give the sequence length: 0xE2 & 0xF0 is 0xE0, so 3
        // bytes. A stray continuation byte such as 0x80 fits no pattern and gives 0.
        size_t length = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        // C0 and C1 could only start overlong forms, and leads above F4 lie past U+10FFFF. The
        // length test also keeps the loop below inside the buffer.
        if (length == 0 || b == 0xC0 || b == 0xC1 || b > 0xF4 || i + length > bytes.size()) return false;
        for (size_t k = 1; k < length; ++k) {
            if ((static_cast<uint8_t>(bytes[i + k]) & 0xC0) != 0x80) return false;
        }
        i += length;
    }
    return nonAscii;
}

// Expects bytes without the mark. The bytes 41 00 give U+0041 in little-endian order and U+4100 in
// big-endian order; an odd last byte is ignored.
std::u16string DecodeUtf16(std::string_view bytes, bool bigEndian) {
    std::u16string text;
    text.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        auto a = static_cast<uint8_t>(bytes[i]), b = static_cast<uint8_t>(bytes[i + 1]);
        text.push_back(static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a)));
    }
    return text;
}

// CR LF, a lone CR and a lone LF each end one line, so "a\r\n\nb" gives "a", "" and "b". A line
// end at the very end of the text adds no empty line after it.
std::vector<std::u16string> SplitLines(std::u16string_view text) {
    std::vector<std::u16string> lines;
    std::u16string current;
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t unit = text[i];
        if (unit == u'\r' || unit == u'\n') {
            lines.push_back(std::move(current));
            // A moved-from string has unspecified content, so it is emptied before the next line
            // is gathered.
            current.clear();
            if (unit == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            continue;
        }
        current.push_back(unit);
    }
    if (!current.empty()) lines.push_back(std::move(current));
    return lines;
}

// The encoding of a file image, the bytes that hold its text (after any byte-order mark) and the whole
// text those bytes decode to.
struct DecodedText {
    Encoding encoding = Encoding::Ansi;
    // A view into the caller's bytes, which must outlive this object; `text` is a copy of its own.
    std::string_view body;
    std::u16string text;
};

// Marks are tested first because they settle the encoding. Without one, only valid UTF-8 holding
// at least one non-ASCII character counts as UTF-8, and everything else is ANSI.
DecodedText DecodeText(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE"))
        return {Encoding::Utf16LE, bytes.substr(2), DecodeUtf16(bytes.substr(2), false)};
    if (bytes.starts_with("\xFE\xFF"))
        return {Encoding::Utf16BE, bytes.substr(2), DecodeUtf16(bytes.substr(2), true)};
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return {Encoding::Utf8Bom, bytes.substr(3), Utf8ToUtf16(bytes.substr(3))};
    if (IsValidUtf8WithNonAscii(bytes)) return {Encoding::Utf8, bytes, Utf8ToUtf16(bytes)};
    return {Encoding::Ansi, bytes, AnsiToUtf16(bytes)};
}

// The lines are copies, so the document does not depend on `bytes` afterwards.
Document Decode(std::string_view bytes) {
    DecodedText decoded = DecodeText(bytes);
    // A NUL ends the text as it ends a C string.
    std::u16string_view text = decoded.text;
    if (auto nul = text.find(u'\0'); nul != std::u16string_view::npos) text = text.substr(0, nul);
    return {decoded.encoding, SplitLines(text)};
}

// ---- encoding ----

std::u16string JoinLines(const std::vector<std::u16string>& lines) {
    // The last line gets a line end too, so a file that had none there gains one when it is
    // rewritten.
    std::u16string text;
    for (const auto& line : lines) {
        text += line;
        text += u"\r\n";
    }
    return text;
}

// Always begins with the mark. U+0416 becomes 16 04 in little-endian order and 04 16 in big-endian
// order.
std::string EncodeUtf16(std::u16string_view text, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t unit : text) {
        char hi = static_cast<char>(unit >> 8), lo = static_cast<char>(unit & 0xFF);
        bytes.push_back(bigEndian ? hi : lo);
        bytes.push_back(bigEndian ? lo : hi);
    }
    return bytes;
}

// The text in an encoding, without a byte-order mark; units the ANSI code page lacks are dropped.
std::string EncodeBody(std::u16string_view text, Encoding encoding) {
    switch (encoding) {
        case Encoding::Utf16LE:
        case Encoding::Utf16BE:
            // Cuts off the two mark bytes that EncodeUtf16 puts in front.
            return EncodeUtf16(text, encoding == Encoding::Utf16BE).substr(2);
        case Encoding::Utf8Bom:
        case Encoding::Utf8:
            return Utf16ToUtf8(text);
        case Encoding::Ansi:
            return Utf16ToAnsi(text, 0);
    }
    return {};
}

// Gives the full file image, mark included, so Update can compare it directly with the bytes it
// read.
std::string Encode(const Document& doc) {
    std::u16string text = JoinLines(doc.lines);
    switch (doc.encoding) {
        case Encoding::Utf16LE:
        case Encoding::Utf16BE:
            return EncodeUtf16(text, doc.encoding == Encoding::Utf16BE);
        case Encoding::Utf8Bom:
            return "\xEF\xBB\xBF" + EncodeBody(text, doc.encoding);
        case Encoding::Utf8:
            return EncodeBody(text, doc.encoding);
        case Encoding::Ansi: {
            std::string bytes = EncodeBody(text, doc.encoding);
            // Text the code page cannot hold would be lost: such a file becomes UTF-16.
            if (AnsiToUtf16(bytes, 0) == text) return bytes;
            return EncodeUtf16(text, false);
        }
    }
    return {};
}

// Whether writing the file image back would keep everything it holds: its text is cut at no NUL and
// encodes to the very bytes it was read from (an odd trailing byte, a broken UTF-8 sequence or bytes
// the ANSI code page has no character for would all be lost or replaced). Line ends do not count:
// they are written as CR LF whatever they were.
bool RewritesLosslessly(std::string_view bytes) {
    DecodedText decoded = DecodeText(bytes);
    if (decoded.text.find(u'\0') != std::u16string::npos) return false;
    // Both sides are without a mark. A UTF-16 body of 5 bytes decodes to 2 units and encodes back
    // to 4 bytes, so the comparison fails and the file is left as it is.
    return EncodeBody(decoded.text, decoded.encoding) == decoded.body;
}

// ---- line classification ----

bool IsBlank(char16_t unit) {
    return unit == u' ' || unit == u'\t';
}

// Returns a view into the given text, with spaces and tabs removed at both ends only.
std::u16string_view Trim(std::u16string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Text after the bracket is ignored and a missing bracket is accepted: both "[ Main ] x" and
// "[Main" give "Main". "[]" is a header with an empty name, which differs from nullopt for a line
// that is no header.
std::optional<std::u16string_view> SectionName(std::u16string_view line) {
    std::u16string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() != u'[') return std::nullopt;
    trimmed.remove_prefix(1);
    if (auto close = trimmed.find(u']'); close != std::u16string_view::npos)
        trimmed = trimmed.substr(0, close);
    return Trim(trimmed);
}

// Both views point into the parsed line and are valid only while that line is neither changed nor
// destroyed.
struct KeyLine {
    std::u16string_view key;
    std::u16string_view value;
};

// Splits at the first equals sign: "a = b = c" gives key "a" and value "b = c". Only a leading
// semicolon makes a comment, so "a=1 ; x" has the value "1 ; x".
std::optional<KeyLine> ParseKey(std::u16string_view line) {
    std::u16string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == u';' || trimmed.front() == u'[') return std::nullopt;
    auto equals = trimmed.find(u'=');
    if (equals == std::u16string_view::npos) return std::nullopt;
    return KeyLine{Trim(trimmed.substr(0, equals)), Trim(trimmed.substr(equals + 1))};
}

// Removes one matching pair of double or single quotes. The size test keeps a lone quote character
// from being taken as both ends.
std::u16string_view Unquote(std::u16string_view value) {
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// Index of the first section header with that name, or npos.
size_t FindSection(const Document& doc, std::u16string_view section) {
    // When a name occurs twice, the later section is neither read nor edited through this search.
    for (size_t i = 0; i < doc.lines.size(); ++i) {
        auto name = SectionName(doc.lines[i]);
        if (name && NamesEqualIgnoringCase(*name, section)) return i;
    }
    return std::u16string::npos;
}

// One past the last line of the section whose header is at `header`.
size_t SectionEnd(const Document& doc, size_t header) {
    // Gives the line count for the last section, so header and result form a half-open range that
    // can be erased as it stands.
    size_t i = header + 1;
    while (i < doc.lines.size() && !SectionName(doc.lines[i])) ++i;
    return i;
}

// Returns an index into the whole document, not into the section. Of repeated keys the first one
// counts, for reading as well as for writing.
size_t FindKey(const Document& doc, size_t header, std::u16string_view key) {
    size_t end = SectionEnd(doc, header);
    for (size_t i = header + 1; i < end; ++i) {
        auto parsed = ParseKey(doc.lines[i]);
        if (parsed && NamesEqualIgnoringCase(parsed->key, key)) return i;
    }
    return std::u16string::npos;
}

std::optional<std::u16string> Lookup(const Document& doc, std::u16string_view section,
                                     std::u16string_view key) {
    size_t header = FindSection(doc, section);
    if (header == std::u16string::npos) return std::nullopt;
    size_t line = FindKey(doc, header, key);
    if (line == std::u16string::npos) return std::nullopt;
    // ParseKey cannot fail here, since FindKey only returns lines it parsed. The value is copied
    // because the view would die with the document; "key=" gives an empty string, not nullopt.
    return std::u16string(Unquote(ParseKey(doc.lines[line])->value));
}

// A value is one line: anything from a line break on would turn into lines of its own.
std::u16string_view OneLine(std::u16string_view value) {
    // npos is the largest size_t, so the minimum picks the earlier break, or the whole value when
    // there is none: "a\nb" gives "a".
    return value.substr(0, std::min(value.find(u'\r'), value.find(u'\n')));
}

// Applies one change; false when nothing changes.
bool Apply(Document& doc, std::u16string_view section, std::u16string_view key,
           std::optional<std::u16string_view> value) {
    size_t header = FindSection(doc, section);
    if (header == std::u16string::npos) {
        // A missing value means delete, and a key in a section that does not exist is already
        // gone.
        if (!value) return false;
        doc.lines.push_back(u"[" + std::u16string(section) + u"]");
        doc.lines.push_back(std::u16string(key) + u"=" + std::u16string(OneLine(*value)));
        return true;
    }
    size_t line = FindKey(doc, header, key);
    if (line != std::u16string::npos) {
        if (!value) {
            // Removes only the first line with this key; the header stays even when the section is
            // left without keys.
            doc.lines.erase(doc.lines.begin() + static_cast<ptrdiff_t>(line));
            return true;
        }
        // The key must be copied before its line is overwritten, as the parsed view points into
        // it. The spelling in the file wins: setting "volume" to 5 over "Volume = 3" stores
        // "Volume=5".
        std::u16string stored(ParseKey(doc.lines[line])->key);
        doc.lines[line] = stored + u"=" + std::u16string(OneLine(*value));
        return true;
    }
    if (!value) return false;
    // A new key goes after the last key line, so trailing blank lines and comments stay below it.
    // With the header at 0, keys at 1 and 2 and a blank line at 3, it is inserted at 3. A section
    // without keys gets it right under the header.
    size_t insertAt = header + 1;
    size_t end = SectionEnd(doc, header);
    for (size_t i = header + 1; i < end; ++i) {
        if (ParseKey(doc.lines[i])) insertAt = i + 1;
    }
    doc.lines.insert(doc.lines.begin() + static_cast<ptrdiff_t>(insertAt),
                     std::u16string(key) + u"=" + std::u16string(OneLine(*value)));
    return true;
}

// ---- files ----

std::mutex gFolderMutex;
// Read and written under gFolderMutex; empty means that DefaultProfileFolder applies.
std::u16string gProfileFolder;

// A relative or empty XDG_CONFIG_HOME is ignored. With HOME=/home/a the result is the Windows form
// of /home/a/.config/tessaly.
std::u16string DefaultProfileFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (config && *config == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : "/tmp") + "/.config";
    }
    return FromHostPath(base + "/tessaly");
}

// A drive prefix counts even without a separator, so `c:x.ini` is not looked for in the profile
// folder.
bool HasFolderPart(std::u16string_view file) {
    return file.find_first_of(u"\\/") != std::u16string_view::npos || (file.size() >= 2 && file[1] == u':');
}

// A relative name with a folder, such as `data\x.ini`, is returned as given and so resolves
// against the working directory.
std::u16string FullName(std::u16string_view file) {
    if (HasFolderPart(file)) return std::u16string(file);
    return ProfileFolder() + u"\\" + std::u16string(file);
}

// Missing is the one result that lets Update start a new file. Taking Failed for Missing would
// replace settings that merely could not be read.
enum class ReadResult { Ok, Missing, Failed, TooLarge };

ReadResult ReadImage(std::u16string_view file, std::string& bytes) {
    bytes.clear();
    File handle;
    if (!handle.Open(FullName(file), File::kRead | File::kOpenExisting)) {
        uint32_t error = handle.LastError();
        return error == kErrorFileNotFound || error == kErrorPathNotFound ? ReadResult::Missing
                                                                          : ReadResult::Failed;
    }
    int64_t size = handle.Size();
    if (size < 0) return ReadResult::Failed;
    // Tested before the buffer grows, so an oversized file costs no memory; negative sizes are
    // gone by now, which makes the cast valid.
    if (static_cast<uint64_t>(size) > kMaxProfileBytes) return ReadResult::TooLarge;
    bytes.resize(static_cast<size_t>(size));
    bytes.resize(handle.Read(bytes.data(), bytes.size()));
    return ReadResult::Ok;
}

// Creates each level in turn: for "/a/b" first "/a", then "/a/b". The search starts at 1 to skip
// the root slash, and EEXIST is the normal case for the upper levels.
bool MakeFolders(const std::string& hostFolder) {
    std::string partial;
    size_t start = 1;
    while (start <= hostFolder.size()) {
        size_t slash = hostFolder.find('/', start);
        if (slash == std::string::npos) slash = hostFolder.size();
        partial = hostFolder.substr(0, slash);
        if (!partial.empty() && mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST) return false;
        start = slash + 1;
    }
    return true;
}

// Reset at the start of each Update, so it describes this thread's latest write or delete; reads
// leave it alone.
thread_local ProfileWriteFailure tLastFailure = ProfileWriteFailure::None;

// Records why nothing was written; the last error stays what the failing step set, or `error`.
bool Refuse(ProfileWriteFailure failure, uint32_t error = kErrorSuccess) {
    tLastFailure = failure;
    if (error != kErrorSuccess) SetLastError(error);
    return false;
}

// An existing file's permission bits, or why it must not be replaced. Root may write anything, so
// the mode bits are read rather than trusting a failed open.
std::optional<ProfileWriteFailure> CheckReplaceable(std::u16string_view file, std::optional<mode_t>& mode) {
    auto host = ToHostPath(FullName(file));
    struct stat info;
    if (!host || stat(host->c_str(), &info) != 0) return std::nullopt;  // gone: a new file is made
    mode = info.st_mode & 07777;
    // A rename needs write permission on the folder, not on the file, so the file's own protection
    // has to be checked here. Mode 0444 is refused even for root, for whom access() would succeed.
    if ((info.st_mode & 0222) == 0) return ProfileWriteFailure::ReadOnly;
    if (access(host->c_str(), W_OK) != 0) return ProfileWriteFailure::FileNotWritable;
    return std::nullopt;
}

// Writes the whole image next to the file and renames it over the file. `mode`: the permission bits
// the file keeps, or none for a new file.
bool WriteImage(std::u16string_view file, const std::string& bytes, std::optional<mode_t> mode) {
    std::u16string full = FullName(file);
    auto host = ToHostPath(full);
    if (!host) return Refuse(ProfileWriteFailure::FolderNotWritable);
    size_t slash = host->find_last_of('/');
    // A file directly in the root has its only slash at 0, where the substring would be empty.
    std::string folder = slash == 0 ? "/" : host->substr(0, slash);
    // Only the profile folder is created on demand; a folder the caller named must exist. The
    // result can be ignored because opening the temporary file fails if the folder is still
    // missing.
    if (!HasFolderPart(file)) MakeFolders(folder);

    // Writing goes through File so that the test switches for failing writes apply here too.
    File probe;
    static std::atomic<uint32_t> serial{0};
    // The process id and the serial keep writers in other processes and threads apart, as in
    // "/a/.ui.ini.tmp812-0". The same folder is used so that the rename stays on one file system.
    std::string temp = folder + "/." + host->substr(slash + 1) + ".tmp" + std::to_string(getpid()) + "-" +
                       std::to_string(serial.fetch_add(1));
    std::u16string tempName = FromHostPath(temp);
    if (!probe.Open(tempName, File::kWrite | File::kCreateAlways)) {
        return Refuse(ProfileWriteFailure::FolderNotWritable, probe.LastError());
    }
    // The permissions go on before the data, so a private file is never readable by others.
    uint32_t error = kErrorSuccess;
    if (mode && chmod(temp.c_str(), *mode) != 0) error = kErrorAccessDenied;
    if (error == kErrorSuccess && probe.Write(bytes.data(), bytes.size()) != bytes.size())
        error = probe.LastError();
    // The data must reach the disk before the rename, or a crash could leave the real name on an
    // incomplete file.
    if (error == kErrorSuccess && !probe.Flush()) error = probe.LastError();
    probe.Close();
    // MoveFile is a free function, so its error comes from the thread's last error, not from
    // `probe`.
    if (error == kErrorSuccess && !MoveFile(tempName, full)) error = LastError();
    if (error != kErrorSuccess) {
        // The cause is already held in `error`, so whatever the deletion does to the last error,
        // Refuse sets the right one again.
        DeleteFile(tempName);
        return Refuse(
            error == kErrorDiskFull ? ProfileWriteFailure::DiskFull : ProfileWriteFailure::WriteFailed,
            error);
    }
    return true;
}

// With `wholeSection` the key and value are ignored. Returns true when the file already says what
// was asked, not only when something was written.
bool Update(std::u16string_view file, std::u16string_view section, std::u16string_view key,
            std::optional<std::u16string_view> value, bool wholeSection) {
    tLastFailure = ProfileWriteFailure::None;
    std::string bytes;
    ReadResult read = ReadImage(file, bytes);
    // No error number is passed, so the one set by the failed read stays visible to the caller.
    if (read == ReadResult::Failed) return Refuse(ProfileWriteFailure::Unreadable);
    if (read == ReadResult::TooLarge) return Refuse(ProfileWriteFailure::TooLarge, kErrorAccessDenied);
    Document doc = read == ReadResult::Ok ? Decode(bytes) : Document{};
    bool changed;
    if (wholeSection) {
        size_t header = FindSection(doc, section);
        changed = header != std::u16string::npos;
        if (changed) {
            doc.lines.erase(doc.lines.begin() + static_cast<ptrdiff_t>(header),
                            doc.lines.begin() + static_cast<ptrdiff_t>(SectionEnd(doc, header)));
        }
    } else {
        changed = Apply(doc, section, key, value);
    }
    // Deleting something absent succeeds and does not create a missing file.
    if (!changed) return true;
    std::string image = Encode(doc);
    if (read == ReadResult::Missing) return WriteImage(file, image, std::nullopt);
    // Comes before the checks below, so storing a value that is already there succeeds even on a
    // read-only file.
    if (image == bytes) return true;
    // Tests the old bytes, not the new image: what matters is whether decoding lost anything that
    // the rewrite would then drop.
    if (!RewritesLosslessly(bytes)) return Refuse(ProfileWriteFailure::WouldLoseData, kErrorInvalidData);
    std::optional<mode_t> mode;
    if (auto refused = CheckReplaceable(file, mode)) return Refuse(*refused, kErrorAccessDenied);
    return WriteImage(file, image, mode);
}

// A file that is missing, unreadable or too large looks the same to the caller as a missing key.
std::optional<std::u16string> ReadValue(std::u16string_view file, std::u16string_view section,
                                        std::u16string_view key) {
    std::string bytes;
    if (ReadImage(file, bytes) != ReadResult::Ok) return std::nullopt;
    return Lookup(Decode(bytes), section, key);
}

// Drops blanks at the end only; those in front stay, so "  x  " gives "  x".
std::u16string TrimmedDefault(std::u16string_view value) {
    while (!value.empty() && IsBlank(value.back())) value.remove_suffix(1);
    return std::u16string(value);
}

int HexDigit(char16_t unit) {
    if (unit >= u'0' && unit <= u'9') return unit - u'0';
    if (unit >= u'A' && unit <= u'F') return unit - u'A' + 10;
    if (unit >= u'a' && unit <= u'f') return unit - u'a' + 10;
    return -1;
}

}  // namespace

// The default stands in only for a missing key; a key that is present with an empty value gives an
// empty string.
std::u16string GetProfileString(std::u16string_view file, std::u16string_view section,
                                std::u16string_view key, std::u16string_view defaultValue) {
    auto value = ReadValue(file, section, key);
    return value ? *value : TrimmedDefault(defaultValue);
}

// `size` counts UTF-16 units including the terminator, and the result leaves the terminator out:
// "hello" with size 4 stores "hel" and returns 3.
size_t GetProfileString(std::u16string_view file, std::u16string_view section, std::u16string_view key,
                        std::u16string_view defaultValue, char16_t* buffer, size_t size) {
    if (!buffer || size == 0) return 0;
    std::u16string value = GetProfileString(file, section, key, defaultValue);
    size_t count = std::min(value.size(), size - 1);
    std::copy_n(value.begin(), count, buffer);
    buffer[count] = 0;
    return count;
}

// Keys come in file order with the file's spelling, repeats included. An empty list may also mean
// that the file or section is missing.
std::vector<std::u16string> GetProfileKeys(std::u16string_view file, std::u16string_view section) {
    std::vector<std::u16string> keys;
    std::string bytes;
    if (ReadImage(file, bytes) != ReadResult::Ok) return keys;
    Document doc = Decode(bytes);
    size_t header = FindSection(doc, section);
    if (header == std::u16string::npos) return keys;
    size_t end = SectionEnd(doc, header);
    for (size_t i = header + 1; i < end; ++i) {
        if (auto parsed = ParseKey(doc.lines[i])) keys.emplace_back(parsed->key);
    }
    return keys;
}

// Lists every header, so a section name that occurs twice is listed twice.
std::vector<std::u16string> GetProfileSections(std::u16string_view file) {
    std::vector<std::u16string> sections;
    std::string bytes;
    if (ReadImage(file, bytes) != ReadResult::Ok) return sections;
    for (const auto& line : Decode(bytes).lines) {
        if (auto name = SectionName(line)) sections.emplace_back(*name);
    }
    return sections;
}

// nullopt deletes the key, while an empty string keeps it as "key=".
bool WriteProfileString(std::u16string_view file, std::u16string_view section, std::u16string_view key,
                        std::optional<std::u16string_view> value) {
    return Update(file, section, key, value, false);
}

bool DeleteProfileSection(std::u16string_view file, std::u16string_view section) {
    return Update(file, section, {}, std::nullopt, true);
}

// Stores two hex digits per byte, then the sum of the bytes modulo 256. The bytes 01 FF add up to
// 0x100, so the text is "01FF00".
bool WriteProfileStruct(std::u16string_view file, std::u16string_view section, std::u16string_view key,
                        const void* data, size_t size) {
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::u16string text;
    uint8_t sum = 0;
    for (size_t i = 0; i < size; ++i) {
        text.push_back(kHex[bytes[i] >> 4]);
        text.push_back(kHex[bytes[i] & 15]);
        sum = static_cast<uint8_t>(sum + bytes[i]);
    }
    text.push_back(kHex[sum >> 4]);
    text.push_back(kHex[sum & 15]);
    return WriteProfileString(file, section, key, std::u16string_view(text));
}

// The stored length must fit exactly: 2 bytes need 6 digits, counting the checksum. `data` is
// written only after the digits and the sum have passed, so a failure leaves it untouched.
bool GetProfileStruct(std::u16string_view file, std::u16string_view section, std::u16string_view key,
                      void* data, size_t size) {
    auto value = ReadValue(file, section, key);
    if (!value || value->size() != 2 * (size + 1)) return false;
    std::vector<uint8_t> bytes(size + 1);
    // Runs up to and including `size`, because the last pair is the checksum.
    for (size_t i = 0; i <= size; ++i) {
        int hi = HexDigit((*value)[2 * i]), lo = HexDigit((*value)[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    uint8_t sum = 0;
    for (size_t i = 0; i < size; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
    if (sum != bytes[size]) return false;
    std::memcpy(data, bytes.data(), size);
    return true;
}

// None after a successful write and also after one that found nothing to change.
ProfileWriteFailure LastProfileWriteFailure() {
    return tLastFailure;
}

// Gives a phrase to place inside a longer message, and an empty string for None.
std::u16string DescribeProfileWriteFailure(ProfileWriteFailure failure) {
    switch (failure) {
        case ProfileWriteFailure::None:
            return {};
        case ProfileWriteFailure::ReadOnly:
            return u"the file is read-only";
        case ProfileWriteFailure::FileNotWritable:
            return u"this user may not write the file";
        case ProfileWriteFailure::WouldLoseData:
            return u"the file is not settings text that can be rewritten without loss";
        case ProfileWriteFailure::Unreadable:
            return u"the file cannot be read";
        case ProfileWriteFailure::TooLarge:
            return u"the file is too large for a settings file";
        case ProfileWriteFailure::FolderNotWritable:
            return u"its folder cannot be written";
        case ProfileWriteFailure::DiskFull:
            return u"the disk is full";
        case ProfileWriteFailure::WriteFailed:
            return u"the file cannot be written";
    }
    return {};
}

// Returns a copy taken under the lock. The mutex is not recursive, so this must not be called
// while holding it.
std::u16string ProfileFolder() {
    std::lock_guard lock(gFolderMutex);
    return gProfileFolder.empty() ? DefaultProfileFolder() : gProfileFolder;
}

// FullName adds its own backslash, so trailing separators are removed. The limit of 3 keeps a
// drive root such as `Z:\` whole. An empty folder brings the default back.
void SetProfileFolder(std::u16string folder) {
    std::lock_guard lock(gFolderMutex);
    while (folder.size() > 3 && (folder.back() == u'\\' || folder.back() == u'/')) folder.pop_back();
    gProfileFolder = std::move(folder);
}

// The edit of WriteProfileString done in memory, without touching the disk or the recorded
// failure. When nothing changes, the bytes come back exactly as given.
std::string UpdateProfileImage(std::string_view fileBytes, std::u16string_view section,
                               std::u16string_view key, std::optional<std::u16string_view> value) {
    // Empty input would decode as ANSI; a fresh Document makes it UTF-16LE instead, like a file
    // that did not exist.
    Document doc = fileBytes.empty() ? Document{} : Decode(fileBytes);
    if (!Apply(doc, section, key, value)) return std::string(fileBytes);
    return Encode(doc);
}

// Empty input needs no special case here, as it decodes to no lines and so finds nothing.
std::optional<std::u16string> LookupProfileValue(std::string_view fileBytes, std::u16string_view section,
                                                 std::u16string_view key) {
    return Lookup(Decode(fileBytes), section, key);
}

}  // namespace platform
