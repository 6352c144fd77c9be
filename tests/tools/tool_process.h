#pragma once
// Runs a built program as its users do: a process with its arguments, in a working folder, with some
// environment variables set, its standard input empty and its two outputs captured. A program still
// running after the limit is killed with its process group and reported as such, so that a test of a
// program that fails to end fails instead of hanging. Header-only.

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tool_process {

struct Call {
    std::vector<std::string> args{};  // the program first
    std::string folder{};             // working folder; empty: the test's own
    std::vector<std::pair<std::string, std::string>> env{};
    int limitMs = 120000;
};

struct Result {
    int exitCode = -1;  // -1 when killed or ended by a signal
    bool timedOut = false;
    std::string out;
    std::string err;
};

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline Result Run(const Call& call) {
    Result result;
    std::string outPath = (std::filesystem::temp_directory_path() / "tool-out-XXXXXX").string();
    std::string errPath = (std::filesystem::temp_directory_path() / "tool-err-XXXXXX").string();
    const int outFd = mkstemp(outPath.data());
    const int errFd = mkstemp(errPath.data());
    if (outFd < 0 || errFd < 0 || call.args.empty()) return result;
    std::vector<char*> argv;
    for (const std::string& arg : call.args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        const int nullFd = open("/dev/null", O_RDONLY);
        dup2(nullFd, 0);
        dup2(outFd, 1);
        dup2(errFd, 2);
        for (const auto& [name, value] : call.env) setenv(name.c_str(), value.c_str(), 1);
        if (!call.folder.empty() && chdir(call.folder.c_str()) != 0) _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(outFd);
    close(errFd);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(call.limitMs);
    while (pid > 0 && waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            result.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (pid > 0 && !result.timedOut && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    result.out = ReadAll(outPath);
    result.err = ReadAll(errPath);
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return result;
}

}  // namespace tool_process
