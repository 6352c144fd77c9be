// The SDL back end's instance lock: one holder per name and runtime folder, "come forward"
// requests from later copies, and lock file names that stay inside their folder.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/sdl/instance_lock.h"

namespace {

using platform::sdl::InstanceLock;

// Points XDG_RUNTIME_DIR at a fresh private folder for the test and puts the old value back.
class RuntimeFolder {
  public:
    RuntimeFolder() {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        if (old) {
            old_ = old;
            hadOld_ = true;
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "tessaly-lock-XXXXXX").string();
        path_ = mkdtemp(pattern.data()) ? pattern : std::string();
        Use();
    }
    ~RuntimeFolder() {
        if (hadOld_)
            setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    void Use() const { setenv("XDG_RUNTIME_DIR", path_.c_str(), 1); }
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
    std::string old_;
    bool hadOld_ = false;
};

// Requests travel through a socket: give the holder a moment to see one (a guard, not a timing check).
bool HearsRaise(InstanceLock& lock, int tries = 500) {
    for (int i = 0; i < tries; ++i) {
        if (lock.PollRaiseRequest()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

TEST(SdlInstanceLockTest, LockFileNamesCannotLeaveTheFolder) {
    struct Case {
        std::u16string name;
        std::string file;
    } cases[] = {
        {u"Tessaly+", "Tessaly%2B.lock"},
        {u"Pellory Day", "Pellory%20Day.lock"},
        {u"../../etc/passwd", "..%2F..%2Fetc%2Fpasswd.lock"},
        {u"a\\b%", "a%5Cb%25.lock"},
        {u"育成", "%E8%82%B2%E6%88%90.lock"},
        {u"", ".lock"},
    };
    for (const Case& c : cases) EXPECT_EQ(InstanceLock::LockFileName(c.name), c.file);
}

TEST(SdlInstanceLockTest, SecondHolderIsRefusedAndItsRequestReachesTheFirst) {
    RuntimeFolder folder;
    InstanceLock first, second;
    ASSERT_TRUE(first.Acquire(u"Tessaly+"));
    EXPECT_TRUE(std::filesystem::exists(folder.Path() + "/Tessaly%2B.lock"));
    EXPECT_FALSE(first.Acquire(u"Tessaly+"));  // already holds it
    EXPECT_FALSE(second.Acquire(u"Tessaly+"));
    EXPECT_FALSE(second.Held());
    InstanceLock other;
    EXPECT_TRUE(other.Acquire(u"Pellory Day"));  // names are independent

    EXPECT_FALSE(first.PollRaiseRequest());
    EXPECT_TRUE(InstanceLock::RequestRaise(u"Tessaly+"));
    EXPECT_TRUE(HearsRaise(first));
    EXPECT_FALSE(first.PollRaiseRequest());  // one request, one answer
    EXPECT_FALSE(other.PollRaiseRequest());

    first.Release();
    EXPECT_FALSE(InstanceLock::RequestRaise(u"Tessaly+"));  // nobody listens any more
    EXPECT_TRUE(second.Acquire(u"Tessaly+"));
}

TEST(SdlInstanceLockTest, ACrashedHolderDoesNotBlockTheNextStart) {
    RuntimeFolder folder;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        InstanceLock lock;
        const char answer = lock.Acquire(u"Tessaly+") ? 'y' : 'n';
        if (write(ready[1], &answer, 1) != 1) _exit(1);
        pause();  // held until killed
        _exit(0);
    }
    char answer = 0;
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    ASSERT_EQ(answer, 'y');
    InstanceLock next;
    EXPECT_FALSE(next.Acquire(u"Tessaly+"));
    kill(holder, SIGKILL);
    int status = 0;
    waitpid(holder, &status, 0);
    EXPECT_TRUE(next.Acquire(u"Tessaly+"));
    close(ready[0]);
    close(ready[1]);
}

TEST(SdlInstanceLockTest, AHolderThatNeverAnswersDoesNotHoldUpTheNextStart) {
    RuntimeFolder folder;
    InstanceLock holder;
    ASSERT_TRUE(holder.Acquire(u"Tessaly+"));
    // The holder never polls: later copies' requests fill its queue of callers.
    const pid_t asker = fork();
    ASSERT_GE(asker, 0);
    if (asker == 0) {
        alarm(20);  // a request that blocks would end the child by the alarm's signal
        for (int i = 0; i < 64; ++i) InstanceLock::RequestRaise(u"Tessaly+");
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(asker, &status, 0), asker);
    EXPECT_TRUE(WIFEXITED(status)) << "the requests blocked on a holder that never answers";
    EXPECT_TRUE(HearsRaise(holder));  // the first requests were still queued
}

TEST(SdlInstanceLockTest, CopiesWithAnotherRuntimeFolderNeverMeet) {
    RuntimeFolder one;
    InstanceLock first;
    ASSERT_TRUE(first.Acquire(u"Tessaly+"));
    RuntimeFolder two;
    InstanceLock second;
    EXPECT_TRUE(second.Acquire(u"Tessaly+"));
    EXPECT_TRUE(InstanceLock::RequestRaise(u"Tessaly+"));
    EXPECT_TRUE(HearsRaise(second));
    EXPECT_FALSE(first.PollRaiseRequest());
}

TEST(SdlInstanceLockTest, AnythingButARaiseRequestIsIgnored) {
    RuntimeFolder folder;
    InstanceLock holder;
    ASSERT_TRUE(holder.Acquire(u"Tessaly+"));
    const std::string name = InstanceLock::SocketName(u"Tessaly+");
    ASSERT_FALSE(name.empty());
    for (const std::string junk : {"hello there", "", "rais", "RAISE\n"}) {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, name.data(), name.size());
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        ASSERT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), length), 0);
        if (!junk.empty()) {
            ASSERT_EQ(send(fd, junk.data(), junk.size(), 0), static_cast<ssize_t>(junk.size()));
        }
        close(fd);
    }
    EXPECT_FALSE(HearsRaise(holder, 50));
    // The junk left nothing behind that would swallow the next genuine request.
    EXPECT_TRUE(InstanceLock::RequestRaise(u"Tessaly+"));
    EXPECT_TRUE(HearsRaise(holder));
}

TEST(SdlInstanceLockTest, WithoutARuntimeFolderAPrivateFolderUnderTmpIsUsed) {
    RuntimeFolder folder;
    unsetenv("XDG_RUNTIME_DIR");
    const std::string path = InstanceLock::LockFolder();
    EXPECT_EQ(path, "/tmp/tessaly-" + std::to_string(getuid()));
    struct stat info {};
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 077, 0u);
    setenv("XDG_RUNTIME_DIR", "relative/folder", 1);  // not usable: the /tmp folder again
    EXPECT_EQ(InstanceLock::LockFolder(), path);
}

}  // namespace
