#include "platform/files/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/text/text.h"

namespace platform {
namespace {

thread_local uint32_t gLastError = 0;

// ---- settings shared by every thread ----

struct Settings {
    std::mutex mutex;
    std::map<char16_t, std::string> driveRoots{{u'Z', "/"}};
    std::u16string modulePath;
    FileFaults faults;
    bool faultsActive = false;
};

Settings& TheSettings() {
    static Settings settings;
    return settings;
}

// ---- case folding ----

std::u16string FoldName(std::u16string_view name) {
    std::u16string folded(name);
    for (char16_t& unit : folded) unit = FoldNameUnit(unit);
    return folded;
}

// ---- folder listings, cached ----

struct Listing {
    // (name on disk, folded UTF-16 form), sorted by the bytes on disk.
    std::vector<std::pair<std::string, std::u16string>> entries;
    // The folder's change times when it was read, and whether they were old enough then that any
    // later change of its entries must show as different times (see Settled).
    timespec modified{};
    timespec changed{};
    bool settled = false;
};

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Every change of a folder's entries sets its modification (and status change) time to the clock of
// that moment, in the file system's steps (up to two seconds). A listing read well after the
// folder's last modification therefore sees any later change as a different time; one read within
// that window could share the time of a change that follows it. The status change time also
// catches a modification time set back by hand.
constexpr time_t kTimestampStepSeconds = 2;

bool Settled(const struct stat& folder) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return folder.st_mtim.tv_sec + kTimestampStepSeconds < now.tv_sec;
}

class NameCache {
  public:
    // The name on disk in `folder` that equals `folded` without regard to case, if any.
    std::optional<std::string> Find(const std::string& folder, const std::u16string& folded) {
        std::lock_guard lock(mutex_);
        if (auto it = listings_.find(folder); it != listings_.end()) {
            auto name = Search(it->second, folded);
            if (name && Exists(folder, *name)) return name;
            // A miss from a listing of a folder that has not changed since stays a miss: probing
            // for files that are not there must not read the whole folder each time.
            if (!name && Unchanged(folder, it->second)) return std::nullopt;
        }
        // A miss may come from a listing older than the folder: read it again once.
        Listing& listing = Reload(folder);
        return Search(listing, folded);
    }

    void Forget(const std::string& folder) {
        std::lock_guard lock(mutex_);
        listings_.erase(folder);
    }

    void Clear() {
        std::lock_guard lock(mutex_);
        listings_.clear();
    }

  private:
    static bool Exists(const std::string& folder, const std::string& name) {
        struct stat info;
        return lstat((folder + "/" + name).c_str(), &info) == 0;
    }

    static std::optional<std::string> Search(const Listing& listing, const std::u16string& folded) {
        for (const auto& [name, foldedName] : listing.entries) {
            if (foldedName == folded) return name;
        }
        return std::nullopt;
    }

    static bool Unchanged(const std::string& folder, const Listing& listing) {
        struct stat info;
        return listing.settled && stat(folder.empty() ? "/" : folder.c_str(), &info) == 0 &&
               SameTime(info.st_mtim, listing.modified) && SameTime(info.st_ctim, listing.changed);
    }

    Listing& Reload(const std::string& folder) {
        if (listings_.size() >= kMaxFolders) listings_.clear();
        Listing& listing = listings_[folder];
        listing.entries.clear();
        // The times are taken before the reading, so a change during it shows as a later time.
        struct stat info;
        listing.settled = stat(folder.empty() ? "/" : folder.c_str(), &info) == 0 && Settled(info);
        if (listing.settled) {
            listing.modified = info.st_mtim;
            listing.changed = info.st_ctim;
        }
        DIR* dir = opendir(folder.empty() ? "/" : folder.c_str());
        if (!dir) return listing;
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            std::u16string folded = FoldName(Utf8ToUtf16(name));
            listing.entries.emplace_back(std::move(name), std::move(folded));
        }
        closedir(dir);
        std::sort(listing.entries.begin(), listing.entries.end());
        return listing;
    }

    static constexpr size_t kMaxFolders = 64;
    std::mutex mutex_;
    std::map<std::string, Listing> listings_;
};

NameCache& TheNameCache() {
    static NameCache cache;
    return cache;
}

// ---- path parsing ----

std::string HostCwd() {
    std::string buffer(PATH_MAX, '\0');
    if (!getcwd(buffer.data(), buffer.size())) return "/";
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    return buffer;
}

std::vector<std::u16string> SplitComponents(std::u16string_view text) {
    std::vector<std::u16string> parts;
    std::u16string current;
    for (char16_t unit : text) {
        if (IsPathSeparator(unit)) {
            if (!current.empty()) parts.push_back(std::move(current));
            current.clear();
            continue;
        }
        current.push_back(unit);
    }
    if (!current.empty()) parts.push_back(std::move(current));
    return parts;
}

// Applies "." and ".." by text; ".." never climbs above the root.
void AppendNormalised(std::vector<std::u16string>& out, std::vector<std::u16string> parts) {
    for (auto& part : parts) {
        if (part == u".") continue;
        if (part == u"..") {
            if (!out.empty()) out.pop_back();
            continue;
        }
        out.push_back(std::move(part));
    }
}

std::optional<std::string> DriveRoot(char16_t letter) {
    Settings& settings = TheSettings();
    std::lock_guard lock(settings.mutex);
    auto it = settings.driveRoots.find(AsciiUpper(letter));
    if (it == settings.driveRoots.end()) return std::nullopt;
    return it->second;
}

std::string WithoutTrailingSlash(std::string root) {
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    if (root == "/") return "";
    return root;
}

struct ParsedPath {
    std::string root;  // host folder of the drive, without a trailing slash ("" for "/")
    std::vector<std::u16string> components;
};

std::optional<ParsedPath> Parse(std::u16string_view path) {
    if (auto nul = path.find(u'\0'); nul != std::u16string_view::npos) path = path.substr(0, nul);
    if (path.empty()) return std::nullopt;
    if (path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1])) return std::nullopt;  // UNC

    ParsedPath parsed;
    if (path.size() >= 2 && path[1] == u':') {
        char16_t letter = AsciiUpper(path[0]);
        if (letter < u'A' || letter > u'Z') return std::nullopt;
        auto root = DriveRoot(letter);
        if (!root) return std::nullopt;
        parsed.root = WithoutTrailingSlash(*root);
        AppendNormalised(parsed.components, SplitComponents(path.substr(2)));
        return parsed;
    }
    if (IsPathSeparator(path[0])) {
        // The root of the current drive: the working directory is always reported on Z:.
        auto root = DriveRoot(u'Z');
        if (!root) return std::nullopt;
        parsed.root = WithoutTrailingSlash(*root);
        AppendNormalised(parsed.components, SplitComponents(path));
        return parsed;
    }
    parsed.root = "";
    AppendNormalised(parsed.components, SplitComponents(Utf8ToUtf16(HostCwd())));
    AppendNormalised(parsed.components, SplitComponents(path));
    return parsed;
}

// The host path of the components exactly as given.
std::string JoinAsGiven(const ParsedPath& parsed) {
    std::string whole = parsed.root;
    for (const auto& component : parsed.components) whole += "/" + Utf16ToUtf8(component);
    return whole;
}

int OpenRetrying(const std::string& hostPath, int flags) {
    int fd;
    do {
        fd = open(hostPath.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Resolves the components one by one against the disk. With `followed`, a path that exists as given
// is checked with stat rather than lstat and `followed` receives what it reported, so that a caller
// who wants the attributes of the target does not look the same path up a second time; `followed`
// stays empty when the path had to be walked or does not exist.
std::string Resolve(const ParsedPath& parsed, std::optional<struct stat>* followed = nullptr) {
    // A path that exists as given resolves to itself: each of its folders then exists as given too,
    // so the walk below would match every component at once. One call instead of one per component.
    if (!parsed.components.empty()) {
        const std::string whole = JoinAsGiven(parsed);
        struct stat info;
        // A name that stat finds exists for lstat as well; only a dangling link needs the second call.
        if (followed && stat(whole.c_str(), &info) == 0) {
            *followed = info;
            return whole;
        }
        if (lstat(whole.c_str(), &info) == 0) return whole;
    }
    std::string current = parsed.root;
    bool matching = true;
    for (const auto& component : parsed.components) {
        std::string given = Utf16ToUtf8(component);
        if (matching) {
            std::string candidate = current + "/" + given;
            struct stat info;
            if (lstat(candidate.c_str(), &info) == 0) {
                current = std::move(candidate);
                continue;
            }
            if (auto found = TheNameCache().Find(current, FoldName(component))) {
                current += "/" + *found;
                continue;
            }
            matching = false;
        }
        current += "/" + given;
    }
    return current.empty() ? "/" : current;
}

// ToHostPath together with the stat of the result when the path exists as given (see Resolve).
std::optional<std::string> ToHostPathAndStat(std::u16string_view path, std::optional<struct stat>& followed) {
    followed.reset();
    auto parsed = Parse(path);
    if (!parsed) {
        gLastError = kErrorPathNotFound;
        return std::nullopt;
    }
    return Resolve(*parsed, &followed);
}

std::string ParentOf(const std::string& hostPath) {
    auto slash = hostPath.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return hostPath.substr(0, slash);
}

void ForgetParent(const std::string& hostPath) {
    std::string parent = ParentOf(hostPath);
    TheNameCache().Forget(parent == "/" ? "" : parent);
}

uint32_t ErrorFromErrno(int error, bool parentMissing = false) {
    switch (error) {
        case ENOENT:
            return parentMissing ? kErrorPathNotFound : kErrorFileNotFound;
        case ENOTDIR:
            return kErrorPathNotFound;
        case EEXIST:
            return kErrorFileExists;
        case ENOSPC:
        case EDQUOT:
            return kErrorDiskFull;
        case ENOMEM:
            return kErrorNotEnoughMemory;
        case ENOTEMPTY:
            return kErrorDirNotEmpty;
        case EBADF:
            return kErrorInvalidHandle;
        case EIO:
            return kErrorWriteFault;
        default:
            return kErrorAccessDenied;
    }
}

bool ParentMissing(const std::string& hostPath) {
    struct stat info;
    return stat(ParentOf(hostPath).c_str(), &info) != 0 || !S_ISDIR(info.st_mode);
}

bool FailWith(uint32_t error) {
    gLastError = error;
    return false;
}

bool FaultApplies(std::u16string_view path, bool create) {
    Settings& settings = TheSettings();
    std::lock_guard lock(settings.mutex);
    if (!settings.faultsActive) return false;
    if (create ? !settings.faults.failCreate : !settings.faults.failWrite) return false;
    if (settings.faults.match.empty()) return true;
    return FoldName(path).find(FoldName(settings.faults.match)) != std::u16string::npos;
}

// ---- find data ----

bool FillFindData(const std::string& hostPath, std::u16string name, FindData& data) {
    struct statx info;
    if (statx(AT_FDCWD, hostPath.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) return false;
    auto toTime = [](const struct statx_timestamp& stamp) {
        return UnixSecondsToFileTime(stamp.tv_sec) + stamp.tv_nsec / 100;
    };
    bool directory = S_ISDIR(info.stx_mode);
    data.attributes = directory ? kAttributeDirectory : kAttributeArchive;
    if ((info.stx_mode & 0222) == 0) data.attributes |= kAttributeReadOnly;
    data.lastWriteTime = toTime(info.stx_mtime);
    data.lastAccessTime = toTime(info.stx_atime);
    data.creationTime = (info.stx_mask & STATX_BTIME) ? toTime(info.stx_btime) : data.lastWriteTime;
    data.size = directory ? 0 : info.stx_size;
    data.name = std::move(name);
    data.shortName.clear();
    return true;
}

bool HasWildcards(std::u16string_view name) {
    return name.find_first_of(u"*?") != std::u16string_view::npos;
}

bool GlobMatch(std::u16string_view pattern, std::u16string_view name) {
    size_t p = 0, n = 0, starP = std::u16string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (starP != std::u16string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    return p == pattern.size();
}

// Windows lets "name.*" also match "name" (no extension), which makes "*.*" match everything.
bool WildcardMatch(std::u16string_view pattern, std::u16string_view name) {
    std::u16string p = FoldName(pattern), n = FoldName(name);
    if (GlobMatch(p, n)) return true;
    if (p.size() >= 2 && p.ends_with(u".*") && n.find(u'.') == std::u16string::npos) {
        return GlobMatch(std::u16string_view(p).substr(0, p.size() - 2), n);
    }
    return false;
}

}  // namespace

// ---- public functions ----

uint32_t LastError() {
    return gLastError;
}
void SetLastError(uint32_t error) {
    gLastError = error;
}

char16_t FoldNameUnit(char16_t u) {
    if (u < 0x80) return (u >= u'a' && u <= u'z') ? static_cast<char16_t>(u - 0x20) : u;
    if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return static_cast<char16_t>(u - 0x20);
    if (u == 0xFF) return 0x178;
    if (u >= 0x100 && u <= 0x17F) {
        bool oddLower = (u <= 0x137) || (u >= 0x14A && u <= 0x177);
        bool evenLower = (u >= 0x139 && u <= 0x148) || (u >= 0x179 && u <= 0x17E);
        if (oddLower && (u & 1)) return static_cast<char16_t>(u - 1);
        if (evenLower && !(u & 1)) return static_cast<char16_t>(u - 1);
        return u;
    }
    if (u >= 0x3B1 && u <= 0x3CB && u != 0x3C2) return static_cast<char16_t>(u - 0x20);
    if (u == 0x3C2) return 0x3A3;
    if (u == 0x3AC) return 0x386;
    if (u >= 0x3AD && u <= 0x3AF) return static_cast<char16_t>(u - 0x25);
    if (u == 0x3CC) return 0x38C;
    if (u == 0x3CD || u == 0x3CE) return static_cast<char16_t>(u - 0x3F);
    if (u >= 0x430 && u <= 0x44F) return static_cast<char16_t>(u - 0x20);
    if (u >= 0x450 && u <= 0x45F) return static_cast<char16_t>(u - 0x50);
    if (((u >= 0x460 && u <= 0x481) || (u >= 0x48A && u <= 0x4BF)) && (u & 1))
        return static_cast<char16_t>(u - 1);
    if (u >= 0xFF41 && u <= 0xFF5A) return static_cast<char16_t>(u - 0x20);
    return u;
}

bool NamesEqualIgnoringCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldNameUnit(a[i]) != FoldNameUnit(b[i])) return false;
    }
    return true;
}

std::optional<std::string> ToHostPath(std::u16string_view path) {
    auto parsed = Parse(path);
    if (!parsed) {
        gLastError = kErrorPathNotFound;
        return std::nullopt;
    }
    return Resolve(*parsed);
}

std::u16string FromHostPath(std::string_view hostPath) {
    std::string absolute(hostPath);
    if (absolute.empty() || absolute[0] != '/') absolute = HostCwd() + "/" + absolute;
    std::string zRoot = WithoutTrailingSlash(DriveRoot(u'Z').value_or("/"));
    std::string rest = absolute;
    if (!zRoot.empty() && (absolute == zRoot || absolute.starts_with(zRoot + "/"))) {
        rest = absolute.substr(zRoot.size());
    }
    std::u16string result = u"Z:";
    std::u16string wide = Utf8ToUtf16(rest);
    bool lastWasSeparator = false;
    for (char16_t unit : wide) {
        bool separator = unit == u'/';
        if (separator && lastWasSeparator) continue;
        result.push_back(separator ? u'\\' : unit);
        lastWasSeparator = separator;
    }
    if (result.size() > 3 && result.back() == u'\\') result.pop_back();
    if (result.size() == 2) result.push_back(u'\\');
    return result;
}

void SetDriveRoot(char16_t letter, std::string hostRoot) {
    Settings& settings = TheSettings();
    std::lock_guard lock(settings.mutex);
    char16_t key = AsciiUpper(letter);
    if (hostRoot.empty()) {
        settings.driveRoots.erase(key);
    } else {
        settings.driveRoots[key] = std::move(hostRoot);
    }
}

std::u16string CurrentDirectory() {
    return FromHostPath(HostCwd());
}

std::u16string ModulePath() {
    {
        Settings& settings = TheSettings();
        std::lock_guard lock(settings.mutex);
        if (!settings.modulePath.empty()) return settings.modulePath;
    }
    std::string buffer(PATH_MAX, '\0');
    ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0) return u"Z:\\tessaly";
    buffer.resize(static_cast<size_t>(length));
    return FromHostPath(buffer);
}

void SetModulePath(std::u16string path) {
    Settings& settings = TheSettings();
    std::lock_guard lock(settings.mutex);
    settings.modulePath = std::move(path);
}

uint32_t GetAttributes(std::u16string_view path) {
    std::optional<struct stat> followed;
    auto host = ToHostPathAndStat(path, followed);
    if (!host) return kInvalidAttributes;
    if (!followed) {
        struct stat fresh;
        if (stat(host->c_str(), &fresh) != 0) {
            gLastError = ErrorFromErrno(errno, ParentMissing(*host));
            return kInvalidAttributes;
        }
        followed = fresh;
    }
    const struct stat& info = *followed;
    uint32_t attributes = S_ISDIR(info.st_mode) ? kAttributeDirectory : kAttributeArchive;
    if ((info.st_mode & 0222) == 0) attributes |= kAttributeReadOnly;
    return attributes;
}

bool DeleteFile(std::u16string_view path) {
    auto host = ToHostPath(path);
    if (!host) return false;
    if (unlink(host->c_str()) != 0) {
        int error = errno;
        return FailWith(error == EISDIR ? kErrorAccessDenied : ErrorFromErrno(error, ParentMissing(*host)));
    }
    ForgetParent(*host);
    return true;
}

bool CreateDirectory(std::u16string_view path) {
    auto host = ToHostPath(path);
    if (!host) return false;
    if (mkdir(host->c_str(), 0777) != 0) {
        int error = errno;
        if (error == EEXIST) return FailWith(kErrorAlreadyExists);
        return FailWith(error == ENOENT ? kErrorPathNotFound : ErrorFromErrno(error));
    }
    ForgetParent(*host);
    return true;
}

bool RemoveDirectory(std::u16string_view path) {
    auto host = ToHostPath(path);
    if (!host) return false;
    if (rmdir(host->c_str()) != 0) return FailWith(ErrorFromErrno(errno, ParentMissing(*host)));
    ForgetParent(*host);
    TheNameCache().Forget(*host);
    return true;
}

bool MoveFile(std::u16string_view from, std::u16string_view to) {
    auto hostFrom = ToHostPath(from);
    auto hostTo = ToHostPath(to);
    if (!hostFrom || !hostTo) return false;
    if (rename(hostFrom->c_str(), hostTo->c_str()) != 0) {
        return FailWith(ErrorFromErrno(errno, ParentMissing(*hostFrom)));
    }
    ForgetParent(*hostFrom);
    ForgetParent(*hostTo);
    return true;
}

std::vector<FindData> FindAll(std::u16string_view pattern) {
    std::vector<FindData> results;
    if (auto nul = pattern.find(u'\0'); nul != std::u16string_view::npos) pattern = pattern.substr(0, nul);
    size_t cut = pattern.find_last_of(u"\\/");
    std::u16string_view last = cut == std::u16string_view::npos ? pattern : pattern.substr(cut + 1);
    // "C:name" keeps its drive in the folder part.
    if (cut == std::u16string_view::npos && pattern.size() >= 2 && pattern[1] == u':') {
        cut = 1;
        last = pattern.substr(2);
    }
    if (last.empty() || last == u"." || last == u"..") {
        gLastError = kErrorFileNotFound;
        return results;
    }
    if (!HasWildcards(last)) {
        auto host = ToHostPath(pattern);
        FindData data;
        if (!host) return results;
        std::string onDisk = host->substr(host->find_last_of('/') + 1);
        if (!FillFindData(*host, Utf8ToUtf16(onDisk), data)) {
            gLastError = ErrorFromErrno(errno, ParentMissing(*host));
            return results;
        }
        results.push_back(std::move(data));
        return results;
    }

    std::u16string folder;
    if (cut == std::u16string_view::npos) {
        folder = u".";
    } else if (cut == 1 && pattern[1] == u':') {
        folder.assign(pattern.substr(0, 2));
        folder.push_back(u'\\');
    } else {
        folder = std::u16string(pattern.substr(0, cut + 1));
    }
    auto hostFolder = ToHostPath(folder);
    if (!hostFolder) return results;
    DIR* dir = opendir(hostFolder->c_str());
    if (!dir) {
        gLastError = errno == ENOENT || errno == ENOTDIR ? kErrorPathNotFound : ErrorFromErrno(errno);
        return results;
    }
    auto parsedFolder = Parse(folder);
    bool root = parsedFolder && parsedFolder->components.empty();
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if ((name == "." || name == "..") && root) continue;
        names.push_back(std::move(name));
    }
    closedir(dir);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        bool aDot = a == "." || a == "..", bDot = b == "." || b == "..";
        if (aDot != bDot) return aDot;
        auto fa = FoldName(Utf8ToUtf16(a)), fb = FoldName(Utf8ToUtf16(b));
        return fa != fb ? fa < fb : a < b;
    });
    std::string base = *hostFolder == "/" ? "" : *hostFolder;
    for (const auto& name : names) {
        std::u16string wide = Utf8ToUtf16(name);
        if (!WildcardMatch(last, wide)) continue;
        FindData data;
        if (FillFindData(base + "/" + name, std::move(wide), data)) results.push_back(std::move(data));
    }
    if (results.empty()) gLastError = kErrorFileNotFound;
    return results;
}

bool FindFirst(std::u16string_view pattern, FindData& data) {
    auto all = FindAll(pattern);
    if (all.empty()) return false;
    data = std::move(all.front());
    return true;
}

// ---- File ----

File::~File() {
    Close();
}

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      writable_(other.writable_),
      lastError_(other.lastError_),
      hostPath_(std::move(other.hostPath_)),
      ahead_(std::move(other.ahead_)),
      aheadPos_(std::exchange(other.aheadPos_, 0)),
      aheadEnd_(std::exchange(other.aheadEnd_, 0)),
      endAtOpen_(other.endAtOpen_),
      position_(other.position_) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        writable_ = other.writable_;
        lastError_ = other.lastError_;
        hostPath_ = std::move(other.hostPath_);
        ahead_ = std::move(other.ahead_);
        aheadPos_ = std::exchange(other.aheadPos_, 0);
        aheadEnd_ = std::exchange(other.aheadEnd_, 0);
        endAtOpen_ = other.endAtOpen_;
        position_ = other.position_;
    }
    return *this;
}

bool File::Fail(uint32_t error) {
    lastError_ = error;
    gLastError = error;
    return false;
}

bool File::Open(std::u16string_view path, uint32_t mode) {
    Close();
    uint32_t access = mode & 0x0F;
    uint32_t creation = mode >> 4;
    if (access > kReadWrite || creation > (kCreateAlways >> 4)) return Fail(kErrorInvalidParameter);
    bool write = access != kRead;
    bool existed = false;
    std::optional<std::string> host;
    int fd = -1;
    // Reading an existing file tries the name as given first: when that opens, the name exists as
    // given and its translation would be that same host path, so neither the stat that would prove
    // it nor the walk is needed.
    if (!write && creation << 4 == kOpenExisting) {
        if (auto parsed = Parse(path); parsed && !parsed->components.empty()) {
            std::string given = JoinAsGiven(*parsed);
            fd = OpenRetrying(given, O_CLOEXEC | O_RDONLY);
            if (fd >= 0) host = std::move(given);
        }
    }
    if (fd < 0) {
        std::optional<struct stat> followed;
        host = ToHostPathAndStat(path, followed);
        if (!host) return Fail(kErrorPathNotFound);
        if (write && FaultApplies(path, true)) return Fail(kErrorAccessDenied);

        int flags = O_CLOEXEC | (access == kRead ? O_RDONLY : access == kWrite ? O_WRONLY : O_RDWR);
        switch (creation << 4) {
            case kCreateNew:
                flags |= O_CREAT | O_EXCL;
                break;
            case kOpenAlways:
                flags |= O_CREAT;
                break;
            case kCreateAlways:
                flags |= O_CREAT | O_TRUNC;
                break;
            default:
                break;
        }
        // Whether the name existed before decides the reported error of the creating modes and
        // whether the folder's cached listing is stale. Opening an existing file needs neither: when
        // the translation did not already stat the path, the open itself finds out, and a folder is
        // refused by the check after it.
        existed = followed.has_value();
        if (!existed && creation << 4 != kOpenExisting) {
            struct stat before;
            existed = stat(host->c_str(), &before) == 0;
            if (existed) followed = before;
        }
        if (existed && S_ISDIR(followed->st_mode)) return Fail(kErrorAccessDenied);
        fd = OpenRetrying(*host, flags);
        if (fd < 0) {
            int error = errno;
            return Fail(ErrorFromErrno(error, ParentMissing(*host)));
        }
    }
    struct stat after;
    const bool statted = fstat(fd, &after) == 0;
    if (statted && S_ISDIR(after.st_mode)) {
        ::close(fd);
        return Fail(kErrorAccessDenied);
    }
    // Opening an existing file succeeds only when it existed.
    if (creation << 4 == kOpenExisting) existed = true;
    if (!existed) ForgetParent(*host);
    fd_ = fd;
    writable_ = write;
    endAtOpen_ = statted && S_ISREG(after.st_mode) ? static_cast<int64_t>(after.st_size) : -1;
    position_ = 0;
    hostPath_ = std::move(*host);
    lastError_ = 0;
    // Win32 reports an existing file that OPEN_ALWAYS / CREATE_ALWAYS opened.
    gLastError = existed && (creation << 4 == kOpenAlways || creation << 4 == kCreateAlways)
                     ? kErrorAlreadyExists
                     : kErrorSuccess;
    return true;
}

void File::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    writable_ = false;
    hostPath_.clear();
    DropAhead();
}

void File::DropAhead() {
    aheadPos_ = 0;
    aheadEnd_ = 0;
}

size_t File::Read(void* buffer, size_t count) {
    if (fd_ < 0) {
        Fail(kErrorInvalidHandle);
        return 0;
    }
    auto* bytes = static_cast<uint8_t*>(buffer);
    if (writable_) return ReadThrough(bytes, count);
    // Served from what was read ahead first; a large rest goes straight into the caller's buffer.
    size_t done = std::min(count, Buffered());
    if (done > 0) std::memcpy(bytes, ahead_.get() + aheadPos_, done);
    aheadPos_ += done;
    if (done == count) return done;
    if (count - done >= kAheadBytes) return done + ReadThrough(bytes + done, count - done);
    if (!ahead_) ahead_ = std::make_unique<uint8_t[]>(kAheadBytes);
    DropAhead();
    // The end of the file is not remembered: a later read tries again and sees what was appended.
    aheadEnd_ = ReadThrough(ahead_.get(), kAheadBytes);
    const size_t more = std::min(count - done, aheadEnd_);
    std::memcpy(bytes + done, ahead_.get(), more);
    aheadPos_ = more;
    return done + more;
}

size_t File::ReadThrough(uint8_t* bytes, size_t count) {
    size_t done = 0;
    while (done < count) {
        ssize_t got = ::read(fd_, bytes + done, count - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            Fail(errno == EBADF ? kErrorAccessDenied : kErrorReadFault);
            return done;
        }
        if (got == 0) break;
        done += static_cast<size_t>(got);
        position_ += got;
        // A short read of a regular file that has reached the size the file had when it was opened
        // is its end: asking again would only answer 0 (a small file read whole costs one read, not
        // two). A file that has grown since is read on until a read answers 0.
        if (done < count && !writable_ && endAtOpen_ >= 0 && position_ >= endAtOpen_) break;
    }
    return done;
}

size_t File::Write(const void* buffer, size_t count) {
    if (fd_ < 0) {
        Fail(kErrorInvalidHandle);
        return 0;
    }
    if (!writable_) {
        Fail(kErrorAccessDenied);
        return 0;
    }
    if (count > 0 && FaultApplies(FromHostPath(hostPath_), false)) {
        Fail(kErrorDiskFull);
        return 0;
    }
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
        ssize_t put = ::write(fd_, bytes + done, count - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            Fail(put < 0 ? ErrorFromErrno(errno) : kErrorDiskFull);
            return done;
        }
        done += static_cast<size_t>(put);
        position_ += put;
    }
    return done;
}

bool File::Seek(int64_t offset, SeekOrigin origin, int64_t* newPosition) {
    if (fd_ < 0) return Fail(kErrorInvalidHandle);
    int64_t base = 0;
    if (origin == SeekOrigin::Current) base = Tell();
    if (origin == SeekOrigin::End) base = Size();
    if (base < 0) return Fail(kErrorInvalidHandle);
    if ((offset < 0 && base < -offset) || (offset > 0 && base > INT64_MAX - offset))
        return Fail(kErrorNegativeSeek);
    int64_t target = base + offset;
    if (lseek(fd_, static_cast<off_t>(target), SEEK_SET) < 0) return Fail(kErrorInvalidParameter);
    position_ = target;
    DropAhead();
    if (newPosition) *newPosition = target;
    return true;
}

int64_t File::Tell() const {
    if (fd_ < 0) return -1;
    const off_t position = lseek(fd_, 0, SEEK_CUR);
    if (position < 0) return -1;
    return static_cast<int64_t>(position) - static_cast<int64_t>(Buffered());
}

int64_t File::Size() const {
    if (fd_ < 0) return -1;
    struct stat info;
    if (fstat(fd_, &info) != 0) return -1;
    return static_cast<int64_t>(info.st_size);
}

bool File::Flush() {
    if (fd_ < 0) return Fail(kErrorInvalidHandle);
    if (fsync(fd_) != 0 && errno != EINVAL) return Fail(ErrorFromErrno(errno));
    return true;
}

// ---- test seams ----

void SetFileFaults(const FileFaults& faults) {
    Settings& settings = TheSettings();
    std::lock_guard lock(settings.mutex);
    settings.faults = faults;
    settings.faultsActive = true;
}

void ClearFileFaults() {
    Settings& settings = TheSettings();
    std::lock_guard lock(settings.mutex);
    settings.faults = FileFaults{};
    settings.faultsActive = false;
}

}  // namespace platform
