#pragma once
// One running copy per instance name on the desktop session: a lock file held with flock (freed by
// the system when the holder dies, so a crashed copy never blocks the next start) and, beside it,
// a local socket on which the holder hears "come forward" requests from later copies.
//
// The lock lives in $XDG_RUNTIME_DIR, or in a private per-user folder under /tmp when that is not
// set. The socket is in the abstract namespace and its name is derived from the lock file's full
// path, so copies run with different runtime folders (other users, tests) never meet. Requests
// from processes of another user are ignored.

#include <string>
#include <string_view>
#include <vector>

namespace platform::sdl {

class InstanceLock {
  public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the name; false when another holder has it or this object already holds a name. When
    // no lock file can be made at all the copy runs as the only one (a warning goes to stderr):
    // refusing to start would be worse than a second copy.
    bool Acquire(std::u16string_view name);
    // Gives the name back; nothing when none is held.
    void Release();
    bool Held() const { return held_; }

    // Answers whether a "come forward" request arrived since the last call. Never blocks.
    bool PollRaiseRequest();

    // Asks the holder of a name to come forward; false when nobody listens.
    static bool RequestRaise(std::u16string_view name);

    // The folder that holds the lock files (created private when it is the /tmp fallback); empty
    // when none can be used.
    static std::string LockFolder();
    // The lock file's name for an instance name: its UTF-8 bytes with everything but letters,
    // digits, '-', '_' and '.' written as %XX (so "a/b" cannot leave the folder), plus ".lock".
    static std::string LockFileName(std::u16string_view name);
    // The abstract socket name (without its leading 0 byte) the holder of a name listens on in
    // the current lock folder; empty when there is no lock folder.
    static std::string SocketName(std::u16string_view name);

  private:
    struct Pending {
        int fd = -1;
        std::string received;
    };
    void Listen(const std::string& lockPath);
    void ReadPending();

    bool held_ = false;
    int lockFd_ = -1;
    int listenFd_ = -1;
    std::vector<Pending> pending_;  // accepted connections whose request has not been read yet
    bool raiseRequested_ = false;
};

}  // namespace platform::sdl
