/*
 * Implements string, integer and byte-block settings over the platform's INI functions. Integers
 * travel as text through the string operations, so both kinds share one path for reading and one
 * for writing. SetFile must come first, as it sets the path and section that every later access
 * uses; the writes and deletions pass their result through NoteWrite, which remembers the first
 * failure until SetFile is called again.
 */
#include "foundation/core/profile.h"

#include <vector>

#include "foundation/core/utilities.h"
#include "platform/files/ini.h"
#include "platform/text/text.h"

namespace {
constexpr size_t kStringUnits = 1024;
constexpr size_t kIntUnits = 512;
}  // namespace

std::u16string TProfileBase::ReadString(std::u16string_view key, std::u16string_view defaultValue) {
    std::vector<char16_t> buffer(kStringUnits, 0);
    ReadString(key, buffer.data(), buffer.size(), defaultValue);
    // Copies up to the first NUL, so the unused rest of the buffer is left out.
    return std::u16string(buffer.data());
}

std::unique_ptr<uint8_t[]> TProfileBase::ReadBlob(std::u16string_view key, size_t* size) {
    size_t needed = 0;
    // The first call only learns the size; the second fills the array and may correct the size
    // that the caller receives.
    if (!ReadBinary(key, nullptr, &needed)) return nullptr;
    auto blob = std::make_unique<uint8_t[]>(needed);
    if (!ReadBinary(key, blob.get(), &needed)) return nullptr;
    if (size) *size = needed;
    return blob;
}

bool TProfile::SetSection(std::u16string_view name) {
    section_ = name.empty() ? u"Main" : std::u16string(name);
    return true;
}

int32_t TProfile::ReadInt(std::u16string_view key, int32_t defaultValue) {
    char16_t buffer[kIntUnits];
    // The default takes the same way as a stored value: -1 becomes "-1" and is converted back. A
    // stored text without digits gives 0, not the default.
    ReadString(key, buffer, kIntUnits, platform::Format(u"%d", defaultValue));
    return platform::WideToLong(buffer, 0);
}

char16_t* TProfile::ReadString(std::u16string_view key, char16_t* buffer, size_t size,
                               std::u16string_view defaultValue) {
    SetMode(1);
    platform::GetProfileString(path_, section_, key, defaultValue, buffer, size);
    return buffer;
}

bool TProfile::ReadBinary(std::u16string_view, void*, size_t*) {
    return false;
}

bool TProfile::WriteInt(std::u16string_view key, int32_t value) {
    return WriteString(key, platform::Format(u"%d", value));
}

bool TProfile::WriteString(std::u16string_view key, std::u16string_view text) {
    SetMode(2);
    return NoteWrite(platform::WriteProfileString(path_, section_, key, text));
}

bool TProfile::WriteStruct(std::u16string_view key, const void* data, size_t size) {
    SetMode(2);
    return NoteWrite(platform::WriteProfileStruct(path_, section_, key, data, size));
}

bool TProfile::DeleteKey(std::u16string_view key) {
    // An absent text, unlike an empty one, asks for the key to be removed.
    return NoteWrite(platform::WriteProfileString(path_, section_, key, std::nullopt));
}

bool TProfile::NoteWrite(bool written) {
    // Later failures do not replace the first reason. The fallback phrase keeps writeFailure_ from
    // staying empty after a failure, since empty means that none happened.
    if (!written && writeFailure_.empty()) {
        writeFailure_ = platform::DescribeProfileWriteFailure(platform::LastProfileWriteFailure());
        if (writeFailure_.empty()) writeFailure_ = u"the file cannot be written";
    }
    return written;
}

std::u16string TProfile::GetStoreName() const {
    const size_t slash = path_.find_last_of(u"\\/");
    // Either slash counts as a separator; a path without one is already the name.
    return slash == std::u16string::npos ? path_ : path_.substr(slash + 1);
}

bool TProfile::SetFile(std::u16string_view path, std::u16string_view section) {
    path_ = path.empty() ? u"win.ini" : std::u16string(path);
    writeFailure_.clear();
    SetSection(section);
    std::u16string folder = DirectoryPart(path_);
    // A bare name such as "win.ini" has no folder to create.
    if (folder.empty()) return true;
    return CreateDirectoryPath(folder);
}
