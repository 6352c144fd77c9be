#include "platform/sdl/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/text/text.h"

namespace platform::sdl {
namespace {

constexpr char kRequest[] = "raise\n";
constexpr size_t kMaxPending = 16;

bool IsPlainNameByte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
}

// A folder we may keep the lock in: a real directory (not a link) owned by us and closed to others.
bool IsPrivateFolder(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == getuid() && (info.st_mode & 077) == 0;
}

// The abstract socket name of a lock file: a hash of its full path keeps the name short and tied
// to the folder the lock lives in.
std::string SocketNameOf(const std::string& lockPath) {
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (unsigned char c : lockPath) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char name[64];
    std::snprintf(name, sizeof(name), "tessaly-instance/%016llx", static_cast<unsigned long long>(hash));
    return name;
}

sockaddr_un SocketAddress(const std::string& lockPath, socklen_t* length) {
    const std::string name = SocketNameOf(lockPath);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path[0] stays 0: the abstract namespace.
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    *length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return address;
}

std::string LockPath(std::u16string_view name) {
    const std::string folder = InstanceLock::LockFolder();
    if (folder.empty()) return {};
    return folder + "/" + InstanceLock::LockFileName(name);
}

bool FromSameUser(int fd) {
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
    return credentials.uid == getuid();
}

}  // namespace

InstanceLock::~InstanceLock() {
    Release();
}

std::string InstanceLock::LockFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') {
        struct stat info {};
        if (stat(runtime, &info) == 0 && S_ISDIR(info.st_mode)) return runtime;
    }
    // /tmp is shared by every user: use a folder of our own there, and refuse one that somebody
    // else made or left open (they could otherwise take or fake our lock).
    const std::string folder = "/tmp/tessaly-" + std::to_string(getuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    return IsPrivateFolder(folder) ? folder : std::string();
}

std::string InstanceLock::LockFileName(std::u16string_view name) {
    std::string file;
    for (unsigned char c : platform::Utf16ToUtf8(name)) {
        if (IsPlainNameByte(c)) {
            file += static_cast<char>(c);
            continue;
        }
        char escaped[4];
        std::snprintf(escaped, sizeof(escaped), "%%%02X", c);
        file += escaped;
    }
    return file + ".lock";
}

std::string InstanceLock::SocketName(std::u16string_view name) {
    const std::string path = LockPath(name);
    return path.empty() ? std::string() : SocketNameOf(path);
}

bool InstanceLock::Acquire(std::u16string_view name) {
    if (held_) return false;
    const std::string path = LockPath(name);
    const int fd = path.empty() ? -1 : open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        std::fprintf(stderr, "tessaly: no instance lock for \"%s\" (%s); running without one\n",
                     platform::Utf16ToUtf8(name).c_str(),
                     path.empty() ? "no private folder" : std::strerror(errno));
        held_ = true;
        return true;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK) {
            close(fd);
            return false;
        }
        std::fprintf(stderr, "tessaly: cannot lock %s (%s); running without a lock\n", path.c_str(),
                     std::strerror(error));
    }
    lockFd_ = fd;
    held_ = true;
    Listen(path);
    return true;
}

void InstanceLock::Listen(const std::string& lockPath) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    socklen_t length = 0;
    const sockaddr_un address = SocketAddress(lockPath, &length);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 || listen(fd, 8) != 0) {
        close(fd);
        return;
    }
    listenFd_ = fd;
}

void InstanceLock::Release() {
    for (Pending& pending : pending_) close(pending.fd);
    pending_.clear();
    if (listenFd_ >= 0) close(listenFd_);
    listenFd_ = -1;
    // The file stays: removing it would let a third copy lock a fresh file while a second one
    // still waits on the old.
    if (lockFd_ >= 0) close(lockFd_);
    lockFd_ = -1;
    held_ = false;
    raiseRequested_ = false;
}

bool InstanceLock::PollRaiseRequest() {
    while (listenFd_ >= 0) {
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) break;
        if (!FromSameUser(fd)) {
            close(fd);
            continue;
        }
        if (pending_.size() >= kMaxPending) {
            close(pending_.front().fd);
            pending_.erase(pending_.begin());
        }
        pending_.push_back({fd, {}});
    }
    ReadPending();
    const bool requested = raiseRequested_;
    raiseRequested_ = false;
    return requested;
}

void InstanceLock::ReadPending() {
    for (size_t i = 0; i < pending_.size();) {
        Pending& pending = pending_[i];
        char buffer[16];
        const ssize_t got = recv(pending.fd, buffer, sizeof(buffer), MSG_DONTWAIT);
        bool done = true;
        if (got > 0) {
            pending.received.append(buffer, static_cast<size_t>(got));
            const std::string_view wanted(kRequest, sizeof(kRequest) - 1);
            if (pending.received.size() >= wanted.size()) {
                raiseRequested_ = raiseRequested_ || pending.received.compare(0, wanted.size(), wanted) == 0;
            } else {
                done = false;
            }
        } else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            done = false;
        }
        if (!done) {
            ++i;
            continue;
        }
        close(pending.fd);
        pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

bool InstanceLock::RequestRaise(std::u16string_view name) {
    const std::string path = LockPath(name);
    if (path.empty()) return false;
    // Non-blocking: a first copy that has stopped answering (its queue of callers full) must not
    // hold this one up; the poke is then simply not delivered.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    socklen_t length = 0;
    const sockaddr_un address = SocketAddress(path, &length);
    bool sent = false;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
        sent = send(fd, kRequest, sizeof(kRequest) - 1, MSG_NOSIGNAL | MSG_DONTWAIT) ==
               static_cast<ssize_t>(sizeof(kRequest) - 1);
    }
    close(fd);
    return sent;
}

}  // namespace platform::sdl
